#pragma once
#include "connection/ConnectionSettings.h"

#include <QByteArray>
#include <QPointer>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

class CommandRunner;
class UnitLock;
class PortChannel;

// A unit's answer to the version query, and how long it took to come.
struct KeptVersion {
    QByteArray reply;
    std::optional<int> roundTripMs;
};

// The connection of one command, from its first runner run to its last.
// Created where a command starts, it reads the connection settings once;
// while it lives, every runner run of the command uses those settings, and
// the channel a run opened stays open for the next run, so that back-to-back
// runs (the blocks of a firmware transfer, the parts of a memory read) do not
// close and reconnect the line between them.  Only one channel is held at a
// time: the serial port can be open in one place only.  Its end closes the
// channel held.  A scope made while another lives adds nothing.
//
//   CommandConnection connection;   // at the top of the command's handler
//   RunCommandJob(...); RunCommandJob(...);
//
// A held channel whose line went away (a relay that hung up, a device pulled
// and plugged back, a modem's carrier lost) is opened again before the next
// run with the command's settings: at most three times in a command, each
// time written to the error log.
//
// Without a scope each run reads the settings itself and closes its channel
// at its end.
class CommandConnection {
public:
    static constexpr int kReopenings = 3;

    CommandConnection();
    // The same with settings given (the command line), not read from the dialog.
    explicit CommandConnection(const ConnectionSettings& settings);
    ~CommandConnection();
    CommandConnection(const CommandConnection&) = delete;
    CommandConnection& operator=(const CommandConnection&) = delete;

    // The scope under way, or none.
    static CommandConnection* Active();

    const ConnectionSettings& settings() const { return m_settings; }
    // What the command's later runs read (a command that times its own tries).
    void setSettings(const ConnectionSettings& settings) { m_settings = settings; }
    // Makes channel ready for a run: opened with the command's settings,
    // unless it is the channel held open from the previous run.
    void Open(PortChannel& channel, const CommandRunner& runner);
    // The run on channel was cut short: close it, the next run opens it again.
    void Release(PortChannel& channel);
    // How many times a lost line is opened again (3); a wait that tries a
    // restarting unit again and again lifts it.
    int reopenLimit() const { return m_reopenLimit; }
    void setReopenLimit(int limit) { m_reopenLimit = limit; }
    // The version each identifier told on this connection: the unit is asked
    // once per connection (another unit may be behind the same settings next
    // time), and again after it restarted.
    const KeptVersion* keptVersion(std::int16_t id) const;
    void keepVersion(std::int16_t id, const KeptVersion& version) { m_versions[id] = version; }
    void forgetVersions() { m_versions.clear(); }
    // The unit lost requests sent several at once: the rest of the command
    // asks one at a time, and whoever keeps the unit's history is told.
    void refuseOverlap() {
        m_settings.overlap = 0;
        m_overlapRefused = true;
    }
    bool overlapRefused() const { return m_overlapRefused; }

private:
    void CloseHeld();

    bool m_outermost;
    ConnectionSettings m_settings;
    QPointer<PortChannel> m_held;
    int m_reopenings = 0;
    bool m_gaveUp = false; // the limit was passed: nothing more is opened
    int m_reopenLimit = kReopenings;
    // The unit's lock, kept from the first run to the command's end, across
    // the runs' channels and reopened lines.
    std::shared_ptr<UnitLock> m_unitLock;
    std::map<std::int16_t, KeptVersion> m_versions;
    bool m_overlapRefused = false;
};

// The settings a run reads: the scope's, or the dialog's when no scope lives.
ConnectionSettings RunSettings();

// Opens channel with settings for runner's run.  A TCP connection is waited
// for (while events are served, up to the reply time-out, or until the run
// ends), so that the first frame does not find it still connecting.
bool OpenForRun(PortChannel& channel, const ConnectionSettings& settings,
                const CommandRunner& runner);

// Makes channel ready for runner's run: through the command's scope when one
// lives, else opened with settings for this run alone.
void OpenChannelForRun(PortChannel& channel, const ConnectionSettings& settings,
                       const CommandRunner& runner);
