#pragma once
#include "FrameLog.h"

#include <QString>
#include <QStringList>

// How a logged frame reads wherever it is shown or saved: the frame monitor's
// rows, its CSV file and the service report share these texts.

// "Login", "Leitura", … by the code byte, a parameter write by its parameter
// ("PIN Number"); "" for a code the tool never uses.
QString FrameCommandName(int code);
// The same for a logged frame: a code the tool sends is named as a command
// (58 sent is the new identifier, 58 received the alternative reply).
QString FrameCommandName(const LoggedFrame& entry);
// The command a reply answers (its first payload byte); -1 for anything else.
int FrameAnsweredCommand(const LoggedFrame& entry);
// The payload in hexadecimal, bytes apart; each run of masked bytes reads as
// the secret mask, whatever its length.
QString FramePayloadHex(const LoggedFrame& entry);
// The column captions, and one entry's texts in the same order.  An entry
// that carries a secret shows its size masked too.
QStringList FrameColumns();
QStringList FrameRow(const LoggedFrame& entry);
// The column of the payload ("Dados"), the one long text of a row.
int FrameDataColumn();
// A CSV text of the entries: the column captions, then one line per entry;
// every field quoted, quotes doubled, lines ended by CR LF.
QString FramesCsv(const QList<LoggedFrame>& entries);
