/*
 * Keeps, once per process, what the fuzz targets share. That is a log sink that drops every entry,
 * installed once; a prompt script whose answers are cleared on each input; and one offscreen
 * application with one main window, made on first use.
 */
#include "FuzzSupport.h"

#include "app/frmTerminal.h"
#include "link/ErrorLog.h"
#include "platform/Prompts.h"

#include <QApplication>

#include <memory>

namespace fuzz {

void QuietReports() {
    static const bool quiet = [] {
        SetLogSink([](const QDateTime&, const QString&) {});
        return true;
    }();
    static Prompts::Script prompts;
    (void)quiet;
    prompts.clear(); // answered; keeping every record would grow without end
}

frmTerminal& Window() {
    // Static because QApplication keeps its argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static const auto app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QApplication>(argc, argv);
    }();
    static frmTerminal window;
    return window;
}

QByteArray Bytes(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

} // namespace fuzz
