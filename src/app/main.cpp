#include "app/Startup.h"
#include "app/WindowOptions.h"
#include "platform/CoreDumps.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    ForbidCoreDumps();
    // Answered before the application object, which needs a display.
    if (const auto answered = AnswerWithoutWindow(argc, argv))
        return *answered;
    QApplication app(argc, argv);
    return RunQuellmar(app);
}
