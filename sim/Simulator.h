#pragma once

#include "CommandHandlers.h"
#include "Faults.h"
#include "ModemDialogue.h"
#include "SimFrame.h"
#include "UnitState.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

namespace sim {

class Endpoint;
class PtyPair;
class TcpListener;

// The Fieldbeacon unit, reachable over TCP (playing the relay too), a serial
// device, a pty, or a modem on either serial line.
class Simulator : public QObject {
    Q_OBJECT
public:
    explicit Simulator(QObject* parent = nullptr);
    ~Simulator() override;

    UnitState& state() { return m_state; }
    Faults& faults() { return m_faults; }

    // Transports. Port 0 picks a free port; tcpPort() tells which.
    bool listenTcp(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 tcpPort() const;
    void dropConnection(); // closes the current TCP client
    // Makes a pty pair and serves its master; returns the slave path, empty on failure.
    QString openPty();
    // Serves a pty master made elsewhere; some slave descriptor must stay open.
    void attachPtyMaster(int fd);
    bool openSerial(const QString& path);
    // Serial lines (pty or device) answer the modem dialogue before the unit speaks.
    void setModemMode(bool on);
    bool modemConnected() const { return m_modem.connected(); }
    ModemDialogue& modem() { return m_modem; } // its guard time, the commands it saw
    // The modem loses the carrier: it tells the tool "NO CARRIER" on its line.
    void dropCarrier();
    QString errorString() const { return m_error; }

    // What happened on the line, for tests.
    const QList<Frame>& receivedFrames() const { return m_received; }
    int receivedCount(quint8 code) const { return m_receivedCounts.value(code); }
    int rejectedCount() const { return m_rejected; } // bad CRC or broken frames
    // Frames that came while the unit was restarting: heard by nobody, not recorded.
    int unheardCount() const { return m_unheard; }
    const QList<Frame>& sentFrames() const { return m_sent; }
    void clearRecords();

signals:
    void frameReceived(const sim::Frame& frame);
    void frameSent(const sim::Frame& frame);

private:
    void attachSerialLine(Endpoint* line);
    void attach(Endpoint* line);
    void receive(Endpoint* line, const QByteArray& bytes);
    void receiveOnModem(Endpoint* line, const QByteArray& bytes);
    void receiveData(Endpoint* line, const QByteArray& bytes);
    void escapeModem();
    void handleFrame(Endpoint* line, const Frame& frame);
    bool restarting();
    void afterReply(Endpoint* line, int code);
    void sendReply(Endpoint* line, quint16 id, const Reply& reply);
    std::optional<FrameFault> takeFrameFault(quint8 code);
    void followDebugMode();
    void writeTraceLine();

    UnitState m_state;
    Faults m_faults;
    ModemDialogue m_modem;
    bool m_modemMode = false;
    QPointer<Endpoint> m_modemLine; // the serial line the modem talks on last
    QTimer m_escapeTimer;           // the guard time after "+++"
    TcpListener* m_tcp;
    std::vector<std::unique_ptr<PtyPair>> m_ptys;
    QList<QPointer<Endpoint>> m_serialLines;
    QPointer<Endpoint> m_activeLine; // where the debug trace goes
    QTimer m_traceTimer;
    QElapsedTimer m_clock;
    QString m_error;

    QList<Frame> m_received;
    QList<Frame> m_sent;
    QMap<quint8, int> m_receivedCounts;
    int m_rejected = 0;
    int m_unheard = 0;
    std::optional<qint64> m_restartedAt;    // when the last acknowledged reset left (m_clock)
    std::optional<FrameFault> m_replyFault; // what befalls the reply under way
};

} // namespace sim
