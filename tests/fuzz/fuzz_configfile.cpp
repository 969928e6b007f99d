// Loads arbitrary bytes as a configuration file into a stored set: no file
// may make the loader read outside its buffer or leave a value it cannot hold.
#include "FuzzSupport.h"
#include "config/ConfigFile.h"
#include "platform/SerialPort.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietReports();
    static const QString path = QDir::temp().filePath(
        QStringLiteral("quellmar-fuzz-%1.k57").arg(QCoreApplication::applicationPid()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(fuzz::Bytes(data, size));
    file.close();
    StoredParameters s;
    CarregaArquivo(path, s);
    // Every list index and port value the load gave is one a window or port can take.
    const bool holdable =
        s.unit.speed >= -1 && s.unit.speed < SpeedEntries().size() && s.unit.parity() >= -1 &&
        s.unit.parity() < ParityEntries().size() && s.connection.commPort >= 1 &&
        s.connection.commPort <= 16 &&
        SerialPort::CheckedSettings(s.connection.lineSettings) == s.connection.lineSettings;
    if (!holdable)
        __builtin_trap();
    return 0;
}
