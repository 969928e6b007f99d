#pragma once
#include <QByteArray>
#include <QString>

// The SHA-256 of bytes as 64 lower-case hexadecimal digits: how a file's
// content is named in records and in the unit history.
QString Sha256Text(const QByteArray& bytes);
