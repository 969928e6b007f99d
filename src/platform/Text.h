#pragma once
#include <QByteArray>
#include <QString>

// The unit speaks the single-byte Windows-1252 code page in both directions.
// A character it cannot represent is sent as "?".
QByteArray ToCp1252(const QString& text);
QString FromCp1252(const QByteArray& bytes);
