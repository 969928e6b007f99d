/*
 * Reports a running batch's progress on a stream. On a terminal a timer rewrites one status line
 * in place every second, using a carriage return and an erase-to-end-of-line escape; on any other
 * stream it appends a prefixed line every ten seconds. clear erases the in-place line so other
 * output can start on a clean line.
 */
#include "BatchWatch.h"

#include <QDateTime>

#include <algorithm>
#include <unistd.h>

namespace {

// Minutes and zero-padded seconds, with minutes not wrapped at the hour: 125 gives "2:05", and
// 3725 gives "62:05".
QString clockText(qint64 seconds) {
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// A unit counts as running once it has a start time but still holds the exit code -1.
bool running(const UnitOutcome& outcome) {
    return outcome.start.isValid() && outcome.exitCode == -1;
}

} // namespace

BatchWatch::BatchWatch(const QList<UnitOutcome>& outcomes, int jobs, std::FILE* stream)
    : m_outcomes(outcomes), m_jobs(jobs), m_stream(stream), m_terminal(::isatty(::fileno(stream))) {
    m_clock.start();
    m_timer.setInterval(m_terminal ? 1000 : 10000);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { tick(); });
    m_timer.start();
}

QString BatchWatch::statusText() const {
    const QDateTime now = QDateTime::currentDateTime();
    int done = 0, failed = 0, left = 0;
    double spent = 0.0;
    QList<const UnitOutcome*> busy;
    for (const UnitOutcome& outcome : m_outcomes) {
        // Skipped units count in none of the totals.
        if (outcome.skipped)
            continue;
        if (running(outcome)) {
            busy << &outcome;
        } else if (!outcome.start.isValid()) {
            ++left;
        } else {
            ++(outcome.exitCode == 0 ? done : failed);
            spent += outcome.seconds;
        }
    }
    QString text = QStringLiteral("em curso %1, ok %2, falharam %3, faltam %4, %5 decorridos")
                       .arg(busy.size())
                       .arg(done)
                       .arg(failed)
                       .arg(left)
                       .arg(clockText(m_clock.elapsed() / 1000));
    // Each unit not ended takes what the ended ones took on average, less
    // what a running one has had already, spread over the jobs.
    if (done + failed > 0 && busy.size() + left > 0) {
        const double mean = spent / (done + failed);
        // With 2 ended units spending 100 s, the mean is 50, so 3 left add 150. One busy unit 20 s
        // in adds 30, for 180, and 4 jobs give "0:45". A job count below 1 counts as 1.
        double rest = mean * left;
        for (const UnitOutcome* outcome : std::as_const(busy))
            rest += std::max(0.0, mean - static_cast<double>(outcome->start.secsTo(now)));
        text += QStringLiteral(", cerca de %1 restantes")
                    .arg(clockText(static_cast<qint64>(rest / std::max(1, m_jobs))));
    }
    // The earliest start is the longest-running unit; with none busy the clause is left out.
    const auto longest = std::min_element(busy.cbegin(), busy.cend(),
                                          [](auto a, auto b) { return a->start < b->start; });
    if (longest != busy.cend())
        text += QStringLiteral("; mais longa: linha %1 (%2)")
                    .arg((*longest)->unit.line)
                    .arg(clockText((*longest)->start.secsTo(now)));
    return text;
}

void BatchWatch::clear() {
    // Erases only after an in-place line was written, so a non-terminal stream or an
    // already-cleared line gets no stray escape.
    if (m_terminal && m_shown) {
        std::fputs("\r\x1b[K", m_stream);
        std::fflush(m_stream);
        m_shown = false;
    }
}

void BatchWatch::tick() {
    const QByteArray status = statusText().toLocal8Bit();
    if (m_terminal) {
        std::fprintf(m_stream, "\r%s\x1b[K", status.constData());
        m_shown = true;
    } else {
        std::fprintf(m_stream, "quellmar-cli: %s\n", status.constData());
    }
    std::fflush(m_stream);
}
