// Loads arbitrary bytes as a configuration file into the main window: no file
// may make the loader read outside its buffer or leave a field it cannot hold.
#include "FuzzSupport.h"
#include "app/frmTerminal.h"
#include "config/ConfigFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietReports();
    frmTerminal& w = fuzz::Window();
    static const QString path = QDir::temp().filePath(
        QStringLiteral("quellmar-fuzz-%1.k57").arg(QCoreApplication::applicationPid()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(fuzz::Bytes(data, size));
    file.close();
    CarregaArquivo(w, path);
    return 0;
}
