#include "Paths.h"

#include "installdirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace Paths {

QString DataFile(const QString& name) {
    const QDir binary(QCoreApplication::applicationDirPath());
    const QString beside = binary.filePath(name);
    if (QFileInfo::exists(beside))
        return beside;
    const QString data = QString::fromUtf8(installdirs::DataFromBinary);
    return QDir::cleanPath(binary.filePath(data + QLatin1Char('/') + name));
}

} // namespace Paths
