#include "frmTerminal.h"

#include "runner/frmProgressBar.h"
#include "runner/frmProgressBar2.h"

#include "TerminalClose.h"
#include "TerminalCommands.h"
#include "TerminalGroups.h"
#include "TerminalMenus.h"
#include "TerminalToolBar.h"
#include "UnitMarks.h"
#include "app/ParameterWindowRules.h"
#include "connection/MainWindowPorts.h"
#include "connection/frmProperties.h"
#include "platform/SerialPort.h"
#include "platform/Socket.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

const QStringList kSpeeds = {QStringLiteral("600"),    QStringLiteral("1200"),
                             QStringLiteral("2400"),   QStringLiteral("4800"),
                             QStringLiteral("9600"),   QStringLiteral("19200"),
                             QStringLiteral("38400"),  QStringLiteral("57600"),
                             QStringLiteral("115200"), QString()};
const QStringList kParities = {QStringLiteral("None"), QStringLiteral("Even"),
                               QStringLiteral("Odd")};

// The lists offer only their entries, and nothing is selected until a value is loaded or chosen.
void fillList(QComboBox* list, const QStringList& entries) {
    list->addItems(entries);
    list->setCurrentIndex(-1);
}

// The parameter groups scroll when the window is smaller than they are, yet the
// window still asks for their whole size, so it opens at that size where the
// screen allows.
class GroupsScrollArea : public QScrollArea {
public:
    QSize sizeHint() const override {
        const int frame = 2 * frameWidth();
        return widget()->sizeHint() + QSize(frame, frame);
    }
};

} // namespace

frmTerminal::frmTerminal(QWidget* parent)
    : QMainWindow(parent), comTerminal(new SerialPort(this)), sckTerminal(new Socket(this)),
      progressBar(std::make_unique<frmProgressBar>()),
      progressBar2(std::make_unique<frmProgressBar2>()) {
    SetMainWindowPort(comTerminal);
    SetMainWindowSocket(sckTerminal);
    AttachMainWindowPortEvents(*comTerminal, *sckTerminal, unitWait);
    buildWindow();
    ConnectParameterWindowRules(*this);
    ConnectUnitMarks(*this);
    ConnectCommands(*this);
}

frmTerminal::~frmTerminal() {
    SetMainWindowPort(nullptr);
    SetMainWindowSocket(nullptr);
}

void frmTerminal::buildWindow() {
    setWindowTitle(QStringLiteral("Quellmar"));
    setWindowIcon(QIcon(QStringLiteral(":/quellmar.svg")));
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    BuildMenuBar(*this);
    BuildToolBar(*this);

    lblFirmware = new QLabel(QStringLiteral("Versão Firmware:"));
    lblSinal = new QLabel(QStringLiteral("Nível Sinal:"));
    auto* labels = new QHBoxLayout;
    labels->addWidget(lblFirmware, 1);
    labels->addWidget(lblSinal, 1);

    ProgressBar1 = new QProgressBar;
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->addLayout(labels);
    auto* groups = new GroupsScrollArea;
    groups->setFrameShape(QFrame::NoFrame);
    groups->setWidgetResizable(true);
    groups->setWidget(BuildParameterGroups(*this));
    layout->addWidget(groups, 1);
    layout->addWidget(ProgressBar1);
    setCentralWidget(central);

    sbrStatus = new QStatusBar;
    sbrStatus->setSizeGripEnabled(false);
    setStatusBar(sbrStatus);

    fillList(cboSpeed, kSpeeds);
    fillList(cboParity, kParities);
}

void frmTerminal::tbToolBar_ButtonClick(const QString& key) {
    // The same handler as the menu item of that command, whatever its check mark.
    if (QAction* command = ToolbarCommand(*this, key))
        emit command->triggered(command->isChecked());
}

bool frmTerminal::event(QEvent* e) {
    // The status bar carries the commands' status text; hovering a menu must not clear it.
    if (e->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::event(e);
}

void frmTerminal::closeEvent(QCloseEvent* e) {
    if (CloseTerminal(*this))
        e->accept();
    else
        e->ignore();
}
