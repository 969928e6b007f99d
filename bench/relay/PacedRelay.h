#pragma once
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

namespace sim {
class PtyPair;
}

// A serial line of a given speed between the tool and the unit: the tool
// opens toolPath() (a pty of the relay's own), the relay opens the unit's
// serial device, and every byte goes across one character time (10 bits)
// after the one before it in its direction, as on a real wire.  It runs on a
// thread of its own, so the pacing holds while the tool's thread is busy.
class PacedRelay {
public:
    explicit PacedRelay(int bitsPerSecond);
    ~PacedRelay();
    PacedRelay(const PacedRelay&) = delete;
    PacedRelay& operator=(const PacedRelay&) = delete;

    // Opens the unit's side and starts forwarding; false with errorString() on failure.
    bool start(const QString& unitPath);
    QString toolPath() const;
    QString errorString() const { return m_error; }

    // Bytes delivered so far towards the unit and towards the tool.
    long long bytesToUnit() const { return m_toUnit; }
    long long bytesToTool() const { return m_toTool; }

private:
    void run();

    long long m_charNs;
    std::unique_ptr<sim::PtyPair> m_tool;
    int m_unitFd = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_toUnit{0};
    std::atomic<long long> m_toTool{0};
    QString m_error;
};
