#pragma once
#include <QByteArray>
#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class PortChannel;
class QCheckBox;
class QPushButton;
class QTimer;

// The first valid frame among the bytes read, as the I/O window looks at it.
// Without one: not valid, numbers 0 and the payload the single byte 0.
struct IoFrame {
    bool valid = false;
    int id = 0;
    int code = 0;
    int length = 0;
    QByteArray payload = QByteArray(1, '\0');
};
IoFrame ReadIoFrame(QByteArray bytes);

// "Entradas e Saídas": the unit's inputs E1 to E4 and outputs S1 to S4, asked
// every second tick over the window's own channel, opened at the first tick
// and kept open until "Ok".  The reply is taken the moment a valid frame has
// arrived; the tick after the send only counts a reply that never came.  With
// tick pacing ("[Runner] TickPacing=1") that tick reads the reply, as before.
// Releasing the mouse on an output box sends the four output boxes as the
// new output mask.  From the third reading in a row without a usable reply
// all eight boxes turn grey.  A line that goes away ends the window as "Ok" does.
//
// Shown modally; "Ok" closes it at the next tick:
//   frmIO window([&w] { return SetUnitIdFromField(FormParameters(w)); }, &w);
//   window.exec();
class frmIO : public QDialog {
    Q_OBJECT
public:
    static inline const QString kTimerProcedure = QStringLiteral("frmIO.Timer1_Timer");
    static constexpr int kTickMs = 1000;

    // unitId gives the identifier each frame is addressed to, taken afresh per frame.
    explicit frmIO(std::function<std::int16_t()> unitId, QWidget* parent = nullptr);
    ~frmIO() override;

    std::array<QCheckBox*, 4> ckEntrada;
    std::array<QCheckBox*, 4> ckSaida;
    QPushButton* Command1; // "Ok"
    QTimer* Timer1;

    // 0 open, 1 send, 2 receive, 3 close.
    int est_estado = 0;
    bool b_OutputPending = false;
    bool b_CloseRequested = false;
    // The reply to the last request has been taken (and shown) on its arrival.
    bool b_ReplyTaken = false;

    PortChannel& channel() { return *m_channel; }
    // Bits 0 to 3: S1 to S4 ticked (a grey box counts as clear).
    int OutputMask() const;

    void Command1_Click();
    void Timer1_Timer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override; // like "Ok"
    void reject() override;                       // Esc does nothing

private:
    void SendRequest();
    void Arrived();
    bool Receive();
    void Answer(const IoFrame& frame);
    void ShowReading(const QByteArray& payload);
    void ShowNoReply();
    void Close();

    std::function<std::int16_t()> m_unitId;
    PortChannel* m_channel;
    QByteArray m_waiting;    // received on arrival, not yet a whole frame
    int m_ticksArriving = 0; // ticks the reply under way has been waited for
};

// Readings in a row without a usable reply; only a usable reply resets it,
// so it carries over from one showing of the window to the next.
int& IoMissCount();
