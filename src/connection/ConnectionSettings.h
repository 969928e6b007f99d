#pragma once
#include <QString>

// How a command reaches the unit, read once from the connection settings when
// the command starts and handed down to whatever talks to the unit for it.
// Nothing below the windows reads the settings dialog itself.
enum class TransportKind { None, Serial, Tcp, Modem };

// How a runner paces its steps.  Events: a step ends the moment its reply is
// complete and the next goes out at once.  Ticks: the older pacing, a step per
// timer tick, for a unit or relay that cannot take frames back to back.
enum class Pacing { Events, Ticks };

// Requests in flight on a relay unless told otherwise: a round trip there
// costs far more than the bytes.
inline constexpr int kRelayOverlap = 16;

struct ConnectionSettings {
    TransportKind transport = TransportKind::None;
    int commPort = 1;                                    // cboPort: COM number 1 … 16
    QString lineSettings = QStringLiteral("9600,n,8,1"); // speed, parity, data bits, stop bits
    QString host;                                        // txtHostIp
    QString hostPort;                                    // txtHostPort, as typed
    double waitSeconds = 0.0;  // leading number of txtWait: the reply time-out unit
    double retries = 0.0;      // the leading number of txtRetry
    bool ignoreAnswer = false; // ckIgnoreAnswer: any valid frame is a reply
    // The stored "IgnoreAnswer" flag (not the box): the synchronous exchange
    // takes whatever arrives as the reply.
    bool exchangeIgnoresAnswer = false;
    bool bypassChecksum = false; // ckBypassChecksum
    Pacing pacing = Pacing::Events;
    // The per-parameter read of firmware whose replies name their parameter:
    // the most requests in flight at once (below 2: one at a time).
    int overlap = 0;
    // A round of several requests whose replies stopped coming this long has
    // lost the rest (0: the reply time-out); the read sets it from the round
    // trip it measured.
    int overlapQuietMs = 0;
    // Named directly on the command line instead of through the COM number.
    QString devicePath;
    // The number a modem dials without asking (the command line).
    QString phone;

    // Retries per runner step: the retries rounded; Failure when out of range.
    int retryCount() const;
    // The leading number of the line settings (bit/s).
    int lineSpeed() const;
    // The runners' tick: 500 ms at 1200 bit/s or less, else 50 ms.
    int tickIntervalMs() const;
    // How long a step may wait for its reply: waitSeconds × 50 ticks.
    int replyTimeoutMs() const;
    // Sets the reply wait so that replyTimeoutMs() is ms.
    void setReplyTimeoutMs(int ms);
    // The quiet that ends a reply which is not a frame: three character times
    // at the line's speed, at least 5 ms; 20 ms over TCP.
    int quietGapMs() const;
};

// Where the unit is reached, to tell one line from another: "tcp host:port",
// "serial <the device's stable path>" or "modem <the number dialled>".
QString LineAddress(const ConnectionSettings& settings);

// The settings as the connection dialog holds them now, with the pacing of
// the settings store (or the command line).
ConnectionSettings CurrentConnectionSettings();

// The pacing of the settings store, "[Runner] TickPacing" ("1": ticks), unless
// the command line chose one.
Pacing StoredPacing();

// The pacing chosen on the command line wins over the stored one for the
// rest of the session.
void ForcePacing(Pacing pacing);
