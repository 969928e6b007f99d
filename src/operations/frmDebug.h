#pragma once
#include <QDateTime>
#include <QDialog>
#include <QString>

class PortChannel;
class QPushButton;
class QTextEdit;
class QTimer;

// "Debugger": shows, as plain text, whatever the unit sends while the window
// is open, each chunk under a bold time stamp on a line of its own.  It sends
// nothing.
//
// Users load it, show it modally and unload it when it has hidden itself:
//   DebugWindow().exec();      // loading empties the text and the close request
//   UnloadDebugWindow();
// "OK" sets the close request; the window closes its channel and hides at the
// second tick after it.  Text written into txtRecv1 before exec() is kept, so
// the window also serves as a viewer.
//
// Each tick takes what has arrived.  A chunk that stops in the middle of a
// line is completed as the rest arrives: it is shown the moment its line ends,
// or once the line has been quiet for the quiet gap, so one line is not torn
// across two stamps.  With tick pacing ("[Runner] TickPacing=1") each tick
// shows what it found, as before.  A line that goes away ends the window as
// "OK" does.
class frmDebug : public QDialog {
    Q_OBJECT
public:
    static inline const QString kTimerProcedure = QStringLiteral("frmDebug.Timer1_Timer");
    static constexpr int kFirstTickMs = 200;
    static constexpr int kTickMs = 300;

    explicit frmDebug(QWidget* parent = nullptr);
    ~frmDebug() override;

    QTextEdit* txtRecv1;
    QPushButton* Command1; // "OK"
    QPushButton* cmdCopy;  // "Copy"
    QTimer* Timer1;

    // 0 channel closed, 1 listening, 2 closing.
    int est_estado = 0;

    PortChannel& channel() { return *m_channel; }

    void Command1_Click();
    void cmdCopy_Click();
    void Timer1_Timer();

    // The stamp put above each chunk: date and time in the system's format.
    static QString StampText(const QDateTime& at);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override; // no close box, no Esc: only "OK" ends the window

private:
    void Listen();
    void Arrived();
    void TakeChunk(const QString& text);
    void ShowPending();
    void AppendChunk(const QString& text);
    void Close();
    int Twips(int twips) const;

    PortChannel* m_channel;
    QTimer* m_quiet;   // the quiet gap that ends an unfinished line
    QString m_pending; // a chunk whose line has not ended yet
};

// Set by the debugger's "OK", cleared when the window loads.
bool& DebugCloseRequest();

// The debugger window: loaded on first use, destroyed by UnloadDebugWindow().
frmDebug& DebugWindow();
bool DebugWindowLoaded();
void UnloadDebugWindow();
