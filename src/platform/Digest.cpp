/*
 * Hashes the bytes with SHA-256 and returns lower-case hexadecimal text.
 */
#include "Digest.h"

#include <QCryptographicHash>

QString Sha256Text(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}
