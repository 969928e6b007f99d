#pragma once
#include "FrameLog.h"

#include <QString>
#include <QStringList>

// How a logged frame reads wherever it is shown or saved: the frame monitor's
// rows, its CSV file and the service report share these texts.

// "Login", "Leitura", … by the code byte; "" for a code the tool never uses.
QString FrameCommandName(int code);
// The payload in hexadecimal, bytes apart, "**" for each masked byte.
QString FramePayloadHex(const LoggedFrame& entry);
// The column captions, and one entry's texts in the same order.
QStringList FrameColumns();
QStringList FrameRow(const LoggedFrame& entry);
