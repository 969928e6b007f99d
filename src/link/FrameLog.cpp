/*
 * Keeps the newest kKept entries, oldest first, announcing each one, in one program-wide instance.
 */
#include "FrameLog.h"

void FrameLog::keep(const LoggedFrame& entry) {
    m_entries.append(entry);
    while (m_entries.size() > kKept)
        m_entries.removeFirst();
    emit logged(entry);
}

FrameLog& Frames() {
    static FrameLog log;
    return log;
}
