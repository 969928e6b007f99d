#pragma once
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

// "Realizando comandos...": sends a queue of read requests one by one and
// collects, for each, everything the unit sent back, with escapes undone.
//
// Use it through ProgressBar2() (created once, hidden between jobs):
//   frmProgressBar2& runner = ProgressBar2();
//   runner.dados_clean(); runner.resp_clean(); runner.string_clean();
//   runner.dados_add(MontaComando(id, 63, 1, Vetor(58)));
//   runner.string_add(QStringLiteral("Lendo ID..."));
//   runner.i_timeout = WaitSeconds();
//   runner.exec();                      // returns when the window hides itself
//   if (runner.m_bOK) decode(runner.col_resp); // entry k answers request k
//
// Unlike frmProgressBar it neither checks nor retries: each request is sent
// once, and a request without an answer gets the one-byte entry 0x00.  The
// request and caption queues are left as they were; the caller empties them.
class frmProgressBar2 : public QDialog {
    Q_OBJECT
public:
    static inline const QString kTimerProcedure = QStringLiteral("frmProgressBar.Timer1_Timer");

    explicit frmProgressBar2(QWidget* parent = nullptr);
    ~frmProgressBar2() override;

    // Controls.
    QLabel* lbl1;
    QLabel* lbl2;
    QProgressBar* ProgressBar1;
    QPushButton* cmdCancel;
    QTimer* Timer1;

    // Inputs: requests and their captions.  Output: one reply entry per request.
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
    float i_timeout = 0.0f;         // seconds; quiet ticks allowed are i_timeout × 50
    std::int16_t m_iRetries = 0;    // accepted, not used: every request goes out once
    bool b_ComparaRespostas = true; // accepted, not used: replies are not checked here
    // Result: true once the last request has been handled, whatever the replies.
    bool m_bOK = false;

    // Internal state, readable for whoever needs to follow a run.
    std::int16_t est_estado = 0; // 0 start, 1 send, 2 collect the reply, 3 finish
    std::int32_t i_dado = 0;     // position, from 1, of the request being handled
    std::int16_t i_counter = 0;  // quiet ticks spent waiting for the current reply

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
    void closeEvent(QCloseEvent* event) override; // the close box ends the run
    void reject() override;                       // Esc is "Cancelar"

private:
    void Start();
    void SendRequest();
    void CollectReply();
    void Finish();
    bool StillArriving();
    void StoreReply(QByteArray content, int count);
    void NextRequest();

    // One fallible statement of the tick: a failure is logged and the tick goes on.
    template <typename Step> void Statement(Step&& step);
    void TimerOn();
    void ShowProgress(const QString& text, int stepsDone);

    PortChannel* m_channel;
    bool m_cancelled = false;
    std::int16_t m_previousCount = 0; // the byte count seen at the previous tick
    int m_mostSeen = 0;               // the most bytes seen waiting for this request
};

// The bulk read runner, created on first use and kept for the program's life.
frmProgressBar2& ProgressBar2();
// Destroys it (on shut-down); the next use creates it again.
void UnloadProgressBar2();
