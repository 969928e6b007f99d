/*
 * Lets a command share one open channel across its runs, inside a scope object. Only the outermost
 * CommandConnection registers itself in g_active, and OpenChannelForRun sends opens through it.
 * The scope reopens a lost line up to a limit and then gives up for the rest of the command. It
 * also keeps the channel's unit lock and closes the held channel when the outermost scope ends.
 * Without a scope, each run opens its channel directly through OpenForRun.
 */
#include "CommandConnection.h"

#include "CommandRunner.h"
#include "connection/PortChannel.h"
#include "link/ErrorLog.h"
#include "platform/Socket.h"

#include <QEventLoop>
#include <QTimer>

namespace {
// Points to the outermost live scope only; nested scopes never replace it.
CommandConnection* g_active = nullptr;
} // namespace

// A scope inside another takes the outer scope's settings and holds nothing.
CommandConnection::CommandConnection()
    : m_outermost(g_active == nullptr),
      m_settings(m_outermost ? CurrentConnectionSettings() : g_active->m_settings) {
    if (m_outermost)
        g_active = this;
}

// As in the default constructor, the settings given are used only by an outermost scope; a nested
// one ignores them and copies the outer scope's.
CommandConnection::CommandConnection(const ConnectionSettings& settings)
    : m_outermost(g_active == nullptr), m_settings(m_outermost ? settings : g_active->m_settings) {
    if (m_outermost)
        g_active = this;
}

// Only the outermost scope closes the channel and clears g_active, so inner scopes can end without
// affecting the command.
CommandConnection::~CommandConnection() {
    if (!m_outermost)
        return;
    CloseHeld();
    g_active = nullptr;
}

CommandConnection* CommandConnection::Active() {
    return g_active;
}

const KeptVersion* CommandConnection::keptVersion(std::int16_t id) const {
    const auto found = m_versions.find(id);
    return found == m_versions.end() ? nullptr : &found->second;
}

void CommandConnection::Open(PortChannel& channel, const CommandRunner& runner) {
    // A line lost more often than the command allows stays closed for the
    // rest of the command: its runs fail at once.
    if (m_gaveUp)
        return;
    // With a reopen limit of 3, the first three losses reopen the line. The fourth finds
    // m_reopenings at 3, gives up and closes the channel. Only the first kReopenings reopenings
    // are logged.
    if (m_held == &channel) {
        if (channel.LineOpen())
            return;
        // The line went away since the last run: open it again, within the limit.
        if (m_reopenings >= m_reopenLimit) {
            m_gaveUp = true;
            CloseHeld();
            return;
        }
        if (++m_reopenings <= kReopenings)
            LogError(QStringLiteral("CommandConnection: linha perdida, aberta de novo (%1): %2")
                         .arg(m_reopenings)
                         .arg(LineAddress(m_settings)));
    }
    // Any other channel that is held is closed first, so the scope holds at most one channel.
    CloseHeld();
    if (OpenForRun(channel, m_settings, runner)) {
        m_held = &channel;
        // The unit lock is taken from the channel when it has one, so the lock stays in the scope
        // between runs.
        if (channel.unitLock())
            m_unitLock = channel.unitLock();
    }
}

void CommandConnection::Release(PortChannel& channel) {
    if (m_held == &channel)
        CloseHeld();
}

void CommandConnection::CloseHeld() {
    if (m_held)
        m_held->ClosePort();
    m_held = nullptr;
}

// Inside a scope, every run uses the settings captured when the outermost scope was made, even if
// the current settings change later.
ConnectionSettings RunSettings() {
    if (const CommandConnection* scope = CommandConnection::Active())
        return scope->settings();
    return CurrentConnectionSettings();
}

void OpenChannelForRun(PortChannel& channel, const ConnectionSettings& settings,
                       const CommandRunner& runner) {
    if (CommandConnection* scope = CommandConnection::Active())
        scope->Open(channel, runner);
    else
        OpenForRun(channel, settings, runner);
}

// A TCP connection finishes later. The local loop waits until it connects, fails, the runner
// finishes, or the reply timeout passes. It returns true in all of these cases, so the socket's
// state tells whether the connection came up.
bool OpenForRun(PortChannel& channel, const ConnectionSettings& settings,
                const CommandRunner& runner) {
    channel.Use(settings);
    channel.ForUnit(runner.unitId());
    if (!channel.OpenPort())
        return false;
    Socket& socket = channel.socket();
    if (settings.transport != TransportKind::Tcp || socket.state() == Socket::kConnected)
        return true;
    QEventLoop loop;
    QObject::connect(&socket, &Socket::connected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &Socket::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&runner, &CommandRunner::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(settings.replyTimeoutMs(), &loop, &QEventLoop::quit);
    loop.exec();
    return true;
}
