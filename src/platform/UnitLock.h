#pragma once
#include <QString>

#include <memory>

// One command per unit at a time, across every Quellmar process of the user:
// an advisory lock (flock) on a file named after the unit, in
// $XDG_RUNTIME_DIR/quellmar, else in a folder of the user's own (0700) under
// the temporary folder.  The kernel frees it when the holder ends, however it
// ends (SIGKILL too): no stale lock to clean.  Within one process the same
// unit's lock is shared, so that a command's runs and reconnections hold it
// together.
class UnitLock {
public:
    // The outcome of taking a unit's lock: held, or refused with the
    // holder's process id (0 when it could not be learnt).
    struct Taken {
        std::shared_ptr<UnitLock> lock;
        long holder = 0;
        QString fault; // the lock could not even be tried (no folder, no file)
    };
    // key names the unit: its line address and identifier.
    static Taken Take(const QString& key);
    // The file whose lock stands for the unit named key.
    static QString FilePath(const QString& key);

    ~UnitLock();
    UnitLock(const UnitLock&) = delete;
    UnitLock& operator=(const UnitLock&) = delete;

private:
    UnitLock(QString key, int fd) : m_key(std::move(key)), m_fd(fd) {}
    QString m_key;
    int m_fd;
};
