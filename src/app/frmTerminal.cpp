#include "frmTerminal.h"

#include "connection/frmProperties.h"
#include "platform/SerialPort.h"

#include <QMenuBar>

frmTerminal::frmTerminal(QWidget* parent) : QMainWindow(parent), MSComm1(new SerialPort(this)) {
    setWindowTitle(QStringLiteral("Quellmar"));
    SetMainWindowPort(MSComm1);
    QMenu* settings = menuBar()->addMenu(QStringLiteral("&Configurações"));
    mnuProperties = settings->addAction(QStringLiteral("Porta Serial"));
    connect(mnuProperties, &QAction::triggered, this, [] { Properties().exec(); });
}

frmTerminal::~frmTerminal() { SetMainWindowPort(nullptr); }
