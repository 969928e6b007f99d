#pragma once
#include <QMainWindow>

class QAction;
class SerialPort;

// The main window: it owns the controls under their own names and wires each
// menu entry to its command; the commands live in their subsystem's folder.
class frmTerminal : public QMainWindow {
    Q_OBJECT
public:
    explicit frmTerminal(QWidget* parent = nullptr);
    ~frmTerminal() override;

    SerialPort* MSComm1;
    QAction* mnuProperties;
};
