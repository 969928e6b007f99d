#pragma once
#include "UnitRun.h"

#include <QElapsedTimer>
#include <QList>
#include <QTimer>

#include <cstdio>

// A batch shown while it runs: how many units are running, done, failed
// and left, the time gone and an estimate of the time left, and the unit
// running longest.  On a terminal one status line redrawn every second;
// otherwise a plain line every ten seconds, for a log.
class BatchWatch {
public:
    BatchWatch(const QList<UnitOutcome>& outcomes, int jobs, std::FILE* stream);
    ~BatchWatch() { clear(); }
    BatchWatch(const BatchWatch&) = delete;
    BatchWatch& operator=(const BatchWatch&) = delete;

    // The status as it stands.
    QString statusText() const;
    // Clears the terminal's status line before a line of the batch's own is printed.
    void clear();

private:
    void tick();

    const QList<UnitOutcome>& m_outcomes;
    int m_jobs;
    std::FILE* m_stream;
    bool m_terminal;
    bool m_shown = false;
    QElapsedTimer m_clock;
    QTimer m_timer;
};
