#pragma once
#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

class CommandRunner;
class PortChannel;
class QLabel;
class QProgressBar;
class QPushButton;

// "Realizando comandos...": runs a queue of command frames against the unit.
//
// The main window owns one (hidden between jobs); its job runner uses it so:
//   frmProgressBar& runner = *w.progressBar;
//   const ConnectionSettings settings = RunSettings();
//   const bool bypass = settings.bypassChecksum;
//   runner.dados_clean(); runner.resp_clean(); runner.string_clean();
//   runner.dados_add(MontaComando(id, Command::kRunStop, 1, Vetor(1), bypass));
//   runner.resp_add(MontaComando(id, Reply::kAck, 1, Vetor(Command::kRunStop), bypass));
//   runner.string_add(QStringLiteral("..."));
//   runner.i_timeout = settings.waitSeconds; runner.m_iRetries = settings.retryCount();
//   runner.b_ComparaRespostas = !settings.ignoreAnswer;
//   runner.exec();                      // returns when the window hides itself
//   if (runner.m_bOK) use(runner.b_Answerdata);
//
// The window shows a CommandRunner at work on its own channel: each frame
// goes out, the step's own reply (ReplyMatcher) completes it or the step is
// retried; at the end the channel is closed (unless a CommandConnection
// keeps it for the command's next run), the queues are emptied and the
// window hides.  A cancel ends the run at once and empties the queues, so a
// job queued right after it runs alone; i_acknowledged tells how many steps
// of the run, from the head, the unit acknowledged.
class frmProgressBar : public QDialog {
    Q_OBJECT
public:
    explicit frmProgressBar(QWidget* parent = nullptr);
    ~frmProgressBar() override;

    // Controls.
    QLabel* lbl1;
    QLabel* lbl2;
    QProgressBar* ProgressBar1;
    QPushButton* cmdCancel;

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
    std::int32_t i_dado = 0;         // steps done

    // The window's own channel and the machine that runs the job on it.
    PortChannel& channel() { return *m_channel; }
    CommandRunner& runner() { return *m_runner; }
    // A job is under way (from the show until the channel is given back).
    bool running() const;
    bool OpenPort();
    void ClosePort();
    void SendData(const QByteArray& frame);
    QByteArray GetData();
    int InBufferCount();

    void cmdCancel_Click();

signals:
    // lbl1 got a new text; the progress bar's value with it.
    void progressShown(const QString& text, int value);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override; // Esc is "Cancelar"

private:
    void StartRun();
    void RunOpened(int steps);
    void StepSent(int index, const QString& caption, double stepsDone);
    void StepDone(int index, double stepsDone);
    void RunFinished(bool ok);
    void CloseChannel();
    void EmptyQueues();
    void ShowProgress(double stepsDone);

    PortChannel* m_channel;
    CommandRunner* m_runner;
    int m_shows = 0; // the show a pending start belongs to
    bool m_starting = false;
};
