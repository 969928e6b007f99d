/*
 * Draws progress in one of two modes, chosen once at construction by whether the stream is a
 * terminal. On a terminal, a bar is rewritten in place after a carriage return and padded to 80
 * columns. Otherwise each distinct text is written once as its own line. m_barShown lets line()
 * erase a bar before writing. Firmware versions and the answered identifier are recorded before
 * CommandView handles them.
 */
#include "ConsoleView.h"

#include <unistd.h>

namespace {

constexpr int kBarWidth = 30;

QString bar(int value) {
    // Integer division: 50 gives 50*30/100 = 15 '#' and 15 blanks; 33 gives 9.
    const int filled = value * kBarWidth / 100;
    return QStringLiteral("[%1%2] %3%")
        .arg(QString(filled, QLatin1Char('#')), QString(kBarWidth - filled, QLatin1Char(' ')))
        .arg(value, 3);
}

} // namespace

ConsoleView::ConsoleView(std::FILE* stream, bool quiet)
    : m_stream(stream), m_terminal(isatty(fileno(stream)) != 0), m_quiet(quiet) {}

void ConsoleView::showProgress(int value, const QString& status) {
    // Stored even when quiet, so statusText() still answers.
    m_value = value;
    m_status = status;
    if (m_quiet)
        return;
    // A value of 0 with no status is the clearing call that endCommand() makes.
    if (value == 0 && status.isEmpty()) {
        clearBar();
        return;
    }
    if (m_terminal) {
        const QString text = QStringLiteral("\r%1 %2").arg(bar(value), status.left(40));
        // Padding overwrites what a longer earlier line left behind; the status is cut to 40
        // characters.
        std::fprintf(m_stream, "%-80s", text.toLocal8Bit().constData());
        m_barShown = true;
    } else {
        const QString text = QStringLiteral("%1% %2").arg(value).arg(status);
        // Repeated identical texts are dropped so a log gets one line per change.
        if (text == m_lastLine)
            return;
        m_lastLine = text;
        std::fprintf(m_stream, "%s\n", text.toLocal8Bit().constData());
    }
    std::fflush(m_stream);
}

void ConsoleView::endCommand() {
    showProgress(0, QString());
}

void ConsoleView::line(const QString& text) {
    // Written even when quiet, since quiet only silences progress.
    m_messages << text;
    clearBar();
    std::fprintf(m_stream, "%s\n", text.toLocal8Bit().constData());
    std::fflush(m_stream);
}

void ConsoleView::showFailureDetail(const QString& detail) {
    line(QStringLiteral("quellmar-cli: ") + detail);
}

void ConsoleView::clearBar() {
    if (!m_barShown)
        return;
    // Blanks 80 columns, then returns the cursor to the line start for the next text.
    std::fprintf(m_stream, "\r%-80s\r", "");
    std::fflush(m_stream);
    m_barShown = false;
}

void ConsoleView::showFirmwareVersion(const FirmwareVersion& version) {
    m_versions << version.text();
    CommandView::showFirmwareVersion(version);
}

void ConsoleView::showAnsweredAs(const QString& id) {
    m_answeredAs = id;
    CommandView::showAnsweredAs(id);
}
