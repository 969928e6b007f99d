#pragma once
#include "SignalReading.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

class PortChannel;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// "Nível de sinal da antena...": asks the unit for its signal level over and
// over on its own channel and shows each answer, until "Ok" is pressed.
//
// Use it through CommunicationWindow() (destroyed after each use):
//   frmCommunication& monitor = CommunicationWindow();
//   monitor.dados_add(request); monitor.resp_add(ack); monitor.string_add(caption);
//   monitor.i_timeout = 1000; monitor.m_iRetries = 3; monitor.m_bCSQ = true;
//   monitor.exec();               // returns when the window hides itself
//   UnloadCommunicationWindow();
//
// "Ok" takes effect at the end of the cycle under way, after the answer or
// the time-out.  While nothing is arriving it ends the wait at once, so that
// a silent unit cannot hold the window for the whole time-out.  A cycle ends
// the moment a whole valid frame has arrived; with tick pacing ("[Runner]
// TickPacing=1") it ends at the tick after the byte count stops growing.  A
// line that goes away ends the monitor as "Ok" does.
class frmCommunication : public QDialog {
    Q_OBJECT
public:
    static inline const QString kTimerProcedure = QStringLiteral("frmCommunication.Timer1_Timer");
    static constexpr int kDesignIntervalMs = 100;
    static constexpr int kTickMs = 200;
    static constexpr int kTicksPerTimeoutUnit = 10;

    explicit frmCommunication(QWidget* parent = nullptr);
    ~frmCommunication() override;

    QLabel* lblStatus;
    QProgressBar* ProgressBar1;
    QPushButton* Command1; // "Ok"
    QTimer* Timer1;

    // Queues as in the command runner; only the first step is used.
    QList<QByteArray> col_dados;
    QList<QByteArray> col_resp;
    QStringList col_strings;
    void dados_add(const QByteArray& frame) { col_dados.append(frame); }
    void resp_add(const QByteArray& frame) { col_resp.append(frame); }
    void string_add(const QString& caption) { col_strings.append(caption); }

    // Set by the caller.
    bool m_bCSQ = false;         // true: byte layout; false: text layout
    std::int16_t i_timeout = 0;  // a cycle waits at most i_timeout × 10 ticks
    std::int16_t m_iRetries = 0; // accepted, not used
    // Internal state, readable for whoever follows a run.
    bool m_bStop = false;        // "Ok" was pressed
    bool m_bOK = false;          // the monitor has stopped
    std::int16_t est_estado = 0; // 0 open, 1 send, 2 wait for the answer, 3 close
    std::int16_t i_counter = 0;  // ticks waited in this cycle

    PortChannel& channel() { return *m_channel; }
    bool OpenPort();
    void ClosePort();
    void SendData(const QByteArray& frame);
    QByteArray GetData();
    int InBufferCount();

    void Command1_Click();
    void Timer1_Timer();

signals:
    // A level was shown, with the label it shows.
    void readingShown(const QString& label);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override; // Esc acts as "Ok": the channel is always closed by the timer

private:
    void Open();
    void Request();
    bool ByEvents() const;
    void Arrived();
    void AwaitAnswer();
    void AwaitByEvents();
    void Close();
    bool StillArriving();
    void ShowAnswer(QByteArray content, int count);
    void TakeOwnReply(QByteArray& content, int& count, int& bytesMsg, QByteArray& frame, bool log);
    void ShowReading(const SignalReading& reading);
    void EndCycle();
    template <typename Step> void Statement(Step&& step);

    PortChannel* m_channel;
    int m_previousCount = 0; // the byte count seen at the previous tick
    QByteArray m_arrived;    // the answer so far, read as it arrived
};

// The signal monitor, created on first use.
frmCommunication& CommunicationWindow();
bool CommunicationWindowLoaded();
void UnloadCommunicationWindow();
