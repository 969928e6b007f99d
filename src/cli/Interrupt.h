#pragma once
#include <QObject>

class QSocketNotifier;

// Ctrl-C (SIGINT), a closed terminal (SIGHUP) and SIGTERM turned into a signal
// of the event loop, so that a running command ends its steps, hangs up a
// modem and reports cleanly instead of dying mid-frame.  One per program.
class Interrupt : public QObject {
    Q_OBJECT
public:
    explicit Interrupt(QObject* parent = nullptr);
    ~Interrupt() override;

    bool raised() const { return m_signal != 0; }
    // The signal that was raised (SIGINT, SIGHUP, SIGTERM), 0 while none was.
    int signalNumber() const { return m_signal; }
    // Readable once a signal arrived, for a wait outside the event loop (poll).
    int descriptor() const;

signals:
    void interrupted();

private:
    QSocketNotifier* m_notifier;
    int m_signal = 0;
};

enum class ExitCode;
// How a program ends that a signal stopped, as shells count it (128 + the
// signal): 130 for SIGINT, 129 for SIGHUP, 143 for SIGTERM.
ExitCode InterruptedExit(const Interrupt& interrupt);
