#include "app/Startup.h"
#include "platform/CoreDumps.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    ForbidCoreDumps();
    QApplication app(argc, argv);
    return RunQuellmar(app);
}
