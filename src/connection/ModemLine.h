#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class SerialPort;
struct ConnectionSettings;

// The dial-up modem on the serial port: one line for the whole program,
// shared by every window.  A window's channel uses it while it is connected;
// no window closes it.  The number typed is remembered for the session, so
// after the first call a lost carrier is dialled again without asking.
//
// Dialling: "AT" CR, answer "OK"; "ATDT" number CR, answer a line starting
// with "CONNECT".  Answers are whole lines (ended by CR or LF); a failure line
// ("ERROR", "NO CARRIER", "BUSY", "NO DIALTONE", "NO ANSWER") ends the wait.
// Hanging up: guardSeconds of quiet, "+++", the modem answers "OK" after its
// own guard time, then "ATH" CR, answer "OK"; the port is closed after it.
// Once connected every byte is data for the unit: the modem itself only
// speaks again with "NO CARRIER", which is reported once.  The port is open
// only while a call is up or being made.
class ModemLine : public QObject {
    Q_OBJECT
public:
    static inline const QString kNumberPrompt =
        QStringLiteral("Digite o numero do telefone a ser conectado");
    static inline const QString kCarrierLost = QStringLiteral("Conexão do modem perdida.");
    static constexpr double kCommandAnswerSeconds = 3.0;
    static constexpr double kConnectAnswerSeconds = 60.0;

    // The quiet the escape "+++" needs before and after it.
    double guardSeconds = 1.0;

    explicit ModemLine(QObject* parent = nullptr);

    bool isConnected() const { return m_connected; }
    // The number of the call that is up, or of the last one made.
    const QString& dialledNumber() const { return m_number; }
    // Dials unless connected, on the port and line settings of the command;
    // true when connected.  waitFirst: the reply wait ("Tempo de espera")
    // passes before each answer is looked for.  cancelled ends the waits.  A
    // port that cannot be opened throws its Failure.
    bool Connect(const ConnectionSettings& settings, bool waitFirst,
                 const std::function<bool()>& cancelled);
    // Hangs up when connected, and closes the port.
    void HangUp();
    // Hangs up and forgets the number (the tool closes).
    void EndSession();

    void write(const QByteArray& bytes);
    QByteArray readAll();
    int inBufferCount();
    int outBufferCount() const;
    void clearInput();

signals:
    // Data for the unit's window arrived while connected.
    void received();
    // The connection ended without the tool hanging up (carrier lost or the
    // device gone); the operator has been told.
    void lost();

private:
    bool Dial(double waitFirstSeconds, const std::function<bool()>& cancelled);
    enum class Answer { Expected, Failed, None };
    Answer awaitAnswer(const QByteArray& expected, double seconds, double waitFirstSeconds,
                       const std::function<bool()>& cancelled);
    void openPort(const ConnectionSettings& settings);
    void takeReceived();
    void endConnection(const QString& report);

    SerialPort* m_port;
    QByteArray m_inbox; // received and not yet read by a window
    QByteArray m_tail;  // the end of what was searched for "NO CARRIER" last
    bool m_connected = false;
    QString m_number;
};

// The program's modem line, created on first use and kept for the program's life.
ModemLine& Modem();
