#pragma once
#include "CommandRunner.h"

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

// "Realizando comandos...": sends a queue of read requests one by one and
// collects, for each, everything the unit sent back, with escapes undone.
//
// The main window owns one (hidden between jobs); its job runner uses it so:
//   frmProgressBar2& runner = *w.progressBar2;
//   runner.dados_clean(); runner.resp_clean(); runner.string_clean();
//   const ConnectionSettings settings = RunSettings();
//   runner.dados_add(MontaComando(id, Command::kRead, 1, Vetor(58), settings.bypassChecksum));
//   runner.string_add(QStringLiteral("Lendo ID..."));
//   runner.i_timeout = settings.waitSeconds;
//   runner.exec();                      // returns when the window hides itself
//   if (runner.m_bOK) decode(runner.col_resp); // entry k answers request k
//
// The window shows a CommandRunner collecting on its own channel.  Unlike
// frmProgressBar it neither checks nor retries: each request is sent once,
// and a request without an answer gets the one-byte entry 0x00.  The request
// and caption queues are left as they were; the caller empties them.
class frmProgressBar2 : public QDialog {
    Q_OBJECT
public:
    explicit frmProgressBar2(QWidget* parent = nullptr);
    ~frmProgressBar2() override;

    // Controls.
    QLabel* lbl1;
    QLabel* lbl2;
    QProgressBar* ProgressBar1;
    QPushButton* cmdCancel;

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
    // Overlap: read requests whose replies name their parameter, several in
    // flight as the settings allow; the entries come in request order all the same.
    RunnerPolicy policy = RunnerPolicy::Collect;
    // Result: true once the last request has been handled, whatever the replies.
    bool m_bOK = false;

    std::int32_t i_dado = 0; // position, from 1, of the request being handled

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
    void closeEvent(QCloseEvent* event) override; // the close box ends the run
    void reject() override;                       // Esc is "Cancelar"

private:
    void StartRun();
    void RunOpened(int steps);
    void StepSent(int index, const QString& caption, double stepsDone);
    void StepDone(int index);
    void RunFinished();
    void ShowProgress(const QString& text, double stepsDone);

    PortChannel* m_channel;
    CommandRunner* m_runner;
    int m_shows = 0; // the show a pending start belongs to
    bool m_starting = false;
};
