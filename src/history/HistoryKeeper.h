#pragma once
#include "UnitHistory.h"

#include <functional>

// The unit history as one command keeps it: every event it keeps starts from
// the same base (who ran it, on which machine, with which tool, on which
// line, for which unit).  Keeping never fails the command: the history is
// opened at the first event, and a history that cannot be opened or written
// is told once through tell and left alone for the rest of the command.
class HistoryKeeper {
public:
    // path empty: the history is off and nothing is kept.
    HistoryKeeper(const QString& path, HistoryEvent base, std::function<void(const QString&)> tell);
    HistoryKeeper(const HistoryKeeper&) = delete;
    HistoryKeeper& operator=(const HistoryKeeper&) = delete;
    ~HistoryKeeper();

    bool on() const { return !m_path.isEmpty(); }
    // An event of this command, the rest to be filled in.
    HistoryEvent event(const QString& command) const;
    void keep(HistoryEvent event);
    // The new identifier a write on this line sent the unit that no event
    // has shown taken yet; empty when there is none.
    QString pendingIdentifier();
    // The unit on this line once lost requests sent several at once: read it
    // one request at a time.
    bool readOneAtATime();

private:
    UnitHistory* store();
    void fail(const QString& fault);

    const QString m_path;
    const HistoryEvent m_base;
    const std::function<void(const QString&)> m_tell;
    std::unique_ptr<UnitHistory> m_store;
    bool m_failed = false;
};

// What a write's event says when no backup was kept before it.
inline const QString kWithoutBackup = QStringLiteral("gravado sem cópia de segurança");

// The result an event keeps: "ok", "failed" or "interrupted".
QString ResultWord(bool ok, bool interrupted = false);

// The login name of the user running the program: who an event says ran it
// when no operator is named.
QString LoginName();
