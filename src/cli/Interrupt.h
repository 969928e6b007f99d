#pragma once
#include <QObject>

class QSocketNotifier;

// Ctrl-C (SIGINT) and SIGTERM turned into a signal of the event loop, so that
// a running command ends its steps, hangs up a modem and reports cleanly
// instead of dying mid-frame.  One per program.
class Interrupt : public QObject {
    Q_OBJECT
public:
    explicit Interrupt(QObject* parent = nullptr);
    ~Interrupt() override;

    bool raised() const { return m_raised; }

signals:
    void interrupted();

private:
    QSocketNotifier* m_notifier;
    bool m_raised = false;
};
