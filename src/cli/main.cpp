/*
 * Turns off core dumps first, then hands the Qt application to the command-line runner.
 */
#include "cli/CliMain.h"
#include "platform/CoreDumps.h"

#include <QCoreApplication>

int main(int argc, char* argv[]) {
    ForbidCoreDumps();
    QCoreApplication app(argc, argv);
    return RunQuellmarCli(app);
}
