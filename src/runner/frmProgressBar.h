#pragma once
#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include "ReplyMatcher.h"

#include <cstdint>

class PortChannel;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// "Realizando comandos...": runs a queue of command frames against the unit.
//
// Use it through ProgressBar() (created once, hidden between jobs):
//   frmProgressBar& runner = ProgressBar();
//   runner.dados_clean(); runner.resp_clean(); runner.string_clean();
//   runner.dados_add(MontaComando(id, 17, 1, Vetor(1)));
//   runner.resp_add(MontaComando(id, 254, 1, Vetor(17)));
//   runner.string_add(QStringLiteral("..."));
//   runner.i_timeout = WaitSeconds(); runner.m_iRetries = RetryCount();
//   runner.b_ComparaRespostas = !Properties().ckIgnoreAnswer->isChecked();
//   runner.exec();                      // returns when the window hides itself
//   if (runner.m_bOK) use(runner.b_Answerdata);
//
// The window opens its own channel, sends each frame from its timer, waits
// until the received byte count stops growing, accepts the step's own reply
// (ReplyMatcher) or retries the step, then closes the channel, empties the
// queues and hides.  A cancel empties the queues at once, so a job queued
// right after it runs alone; i_acknowledged tells how many steps of the run,
// from the head, the unit acknowledged.
class frmProgressBar : public QDialog {
    Q_OBJECT
public:
    static inline const QString kTimerProcedure = QStringLiteral("frmProgressBar.Timer1_Timer");

    explicit frmProgressBar(QWidget* parent = nullptr);
    ~frmProgressBar() override;

    // Controls.
    QLabel* lbl1;
    QLabel* lbl2;
    QProgressBar* ProgressBar1;
    QPushButton* cmdCancel;
    QTimer* Timer1;

    // Queues: frame to send, expected reply, caption; position 0 is the head.
    QList<QByteArray> col_dados;
    QList<QByteArray> col_resp;
    QStringList col_strings;

    void dados_clean() { col_dados.clear(); }
    void resp_clean() { col_resp.clear(); }
    void string_clean() { col_strings.clear(); }
    void dados_add(const QByteArray& frame) { col_dados.append(frame); }
    void resp_add(const QByteArray& frame) { col_resp.append(frame); }
    void string_add(const QString& caption) { col_strings.append(caption); }

    // Set by the caller.
    float i_timeout = 0.0f;         // seconds; the time-out is i_timeout × 50 ticks
    std::int16_t m_iRetries = 0;    // retries per step
    bool b_ComparaRespostas = true; // false: any valid frame is accepted
    // Results, kept after the window hides.
    bool m_bOK = false;
    QByteArray b_Answerdata;         // the accepted reply of the last step, unescaped
    std::int32_t i_acknowledged = 0; // steps of this run acknowledged, from the head

    // Internal state, readable for whoever needs to follow a run.
    std::int16_t est_estado = 0;  // 0 start, 1 send, 2 wait for the reply, 3 finish
    std::int32_t i_dado = 0;      // steps done
    std::int16_t n_retryDado = 0; // retries of the current step
    std::int16_t i_counter = 0;   // ticks spent waiting for the current reply

    // The window's own channel.
    PortChannel& channel() { return *m_channel; }
    bool OpenPort();
    void ClosePort();
    void SendData(const QByteArray& frame);
    QByteArray GetData();
    int InBufferCount();

    void cmdCancel_Click();
    void Timer1_Timer();

signals:
    // lbl1 got a new text; the progress bar's value with it.
    void progressShown(const QString& text, int value);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override; // Esc is "Cancelar"

private:
    // What the frames read at one tick amount to for the step waited for.
    enum class Examined {
        Nothing,     // no frame, or only replies owed by earlier steps: keep waiting
        Accepted,    // the step's reply
        NotAccepted, // frames, none of them the step's reply: a failed try
    };

    void Start();
    void SendHeadStep();
    void AwaitReply();
    void Finish();
    void CloseChannel();
    void EmptyQueues();
    bool StillArriving();
    bool TakeReply(QByteArray& buffer, int& count);
    Examined ExamineReply(QByteArray& buffer, int& count, QByteArray& accepted);
    void SettleRest(QByteArray& buffer, int& count);
    QByteArray ExpectedReply();
    void FailedTry();
    void AcceptStep(const QByteArray& frame);

    // One fallible statement of the tick: a failure is logged and the tick goes on.
    template <typename Step> void Statement(Step&& step);
    void TimerOn();
    void ShowProgress(double stepsDone);
    // Pumps pending events; true when a cancel arrived meanwhile (it wins).
    bool PumpAndCheckCancel();

    PortChannel* m_channel;
    ReplyMatcher m_matcher;
    bool m_cancelled = false;
    std::int16_t m_previousCount = 0; // the byte count seen at the previous tick
};

// The command queue runner, created on first use and kept for the program's life.
frmProgressBar& ProgressBar();
// Destroys it (on shut-down); the next use creates it again.
void UnloadProgressBar();
