/*
 * Builds the connection-properties dialog, fills it from the settings store and the main window's
 * serial-port object, and writes both back on OK. One instance is held through a guarded pointer.
 * Properties() creates it on demand, and UnloadProperties() clears the pointer and hands the
 * object to Unload, which defers deletion while a box of the dialog is still open.
 * CurrentConnectionSettings reads the live widgets on every call, so callers see unsaved edits,
 * and it creates the dialog if none exists. A one-second timer, running only while the dialog
 * shows, re-lists the detected serial ports and rebuilds the device choices when that set changes.
 */
#include "frmProperties.h"

#include "ConnectionSettings.h"

#include "ConnectionFlags.h"
#include "link/Frame.h"
#include "link/Numbers.h"
#include "link/Report.h"
#include "platform/PortProbe.h"
#include "platform/Prompts.h"
#include "platform/SerialPort.h"
#include "platform/SettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kApp = QStringLiteral("Quellmar");
const QString kSection = QStringLiteral("Properties");
// The order matters: LoadPropertySettings selects a speed by its index in this list, and the speed
// combo is filled from it in the same order.
const QStringList kSpeeds = {
    QStringLiteral("600"),   QStringLiteral("1200"),  QStringLiteral("2400"),
    QStringLiteral("4800"),  QStringLiteral("9600"),  QStringLiteral("19200"),
    QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("115200")};
// Index 0, 1 and 2 line up with the letters "neo" when loading and with parityLetters in
// CurrentConnectionSettings.
const QStringList kParities = {QStringLiteral("None"), QStringLiteral("Even"),
                               QStringLiteral("Odd")};

// Becomes null by itself when the dialog object is destroyed, which PropertiesLoaded relies on.
QPointer<frmProperties> g_properties;
// Not owned here; set by SetMainWindowPort and used instead of the standalone port while non-null.
SerialPort* g_mainPort = nullptr;

// Failures while filling or storing are skipped step by step, without a report.
template <typename Step> void skipOnFailure(Step&& step) {
    Attempt(QString(), ReportVariant::Silent, std::forward<Step>(step));
}

QString stored(const QString& key) {
    return SettingsStore::GetSetting(kApp, kSection, key);
}

void store(const QString& key, const QString& value) {
    skipOnFailure([&] { SettingsStore::SaveSetting(kApp, kSection, key, value); });
}

// A stored check-box state: "0" or "1"; anything else leaves the box unticked.
void loadCheckBox(QCheckBox* box, const QString& key) {
    // Any other stored value, including a missing key, keeps the box as constructed, so ckOverlap
    // stays ticked unless "0" is stored.
    bool ok = false;
    const int state = stored(key).toInt(&ok);
    if (ok && (state == 0 || state == 1))
        box->setChecked(state == 1);
}

QString checkState(const QCheckBox* box) {
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

QLineEdit* field() {
    return new QLineEdit;
}

} // namespace

// A function-local static, built on first call and shared by every caller for the rest of the
// program.
ConnectionFlags& Flags() {
    static ConnectionFlags flags;
    return flags;
}

frmProperties::frmProperties(QWidget* parent)
    : QDialog(parent), cboPort(new QComboBox), cboSpeed(new QComboBox), cboParity(new QComboBox),
      txtWait(field()), txtRetry(field()),
      ckIgnoreAnswer(new QCheckBox(QStringLiteral("Ignora resposta do hardware"))),
      ckAutoLoadFile(new QCheckBox(
          QStringLiteral("Carregar último arquivo automaticamente na inicialização"))),
      ckEnableSerial(new QCheckBox(QStringLiteral("Comunica via porta serial"))),
      ckEnableTCP(new QCheckBox(QStringLiteral("Comunica via porta TCP"))),
      ckBypassChecksum(new QCheckBox(QStringLiteral("Bypass Checksum"))),
      ckEnableModem(new QCheckBox(QStringLiteral("Comunica via modem na porta serial"))),
      ckOverlap(new QCheckBox(QStringLiteral("Leitura com pedidos sobrepostos"))),
      txtHostIp(field()), txtHostPort(field()), txtLocalPort(field()), cboDevice(new QComboBox),
      lblDevice(new QLabel), lstPorts(new QTreeWidget), tmrPorts(new QTimer(this)),
      cmdTest(new QPushButton(QStringLiteral("Testar"))) {
    setWindowTitle(QStringLiteral("CommPort Properties"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ckAutoLoadFile->setEnabled(false);
    cboDevice->setEditable(true);
    // A stable name is a long path: the field shows its start, and the
    // dialog's width follows the ports list, not the longest path.
    cboDevice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cboDevice->setMinimumContentsLength(24);
    txtHostPort->setToolTip(QStringLiteral("Porta de serviço configurada no Quorvix."));
    // Started in showEvent and stopped in hideEvent, so ports are polled only while the dialog
    // shows.
    tmrPorts->setInterval(1000);
    connect(tmrPorts, &QTimer::timeout, this, &frmProperties::RefreshPorts);
    connect(cmdTest, &QPushButton::clicked, this, &frmProperties::cmdTest_Click);

    tabs = new QTabWidget;
    tabs->addTab(buildSerialTab(), QStringLiteral("Porta Serial"));
    tabs->addTab(buildGeneralTab(), QStringLiteral("Geral "));
    tabs->addTab(buildTcpTab(), QStringLiteral("Porta TCP"));
    // Index 1 is the general tab, since the tabs are added serial, general, TCP.
    tabs->setCurrentIndex(1);

    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &frmProperties::cmdOK_Click);
    connect(cancel, &QPushButton::clicked, this, &frmProperties::cmdCancel_Click);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);

    // The exclusivity rules must be connected before the stored states are loaded. When several
    // transports are stored as ticked, the last one loaded wins. For example, EnableTCP=1 and
    // EnableSerial=1 end with only serial ticked.
    applyClickRules();
    connect(cboPort, &QComboBox::currentIndexChanged, this,
            &frmProperties::showDeviceOfSelectedPort);
    connect(cboDevice, &QComboBox::currentTextChanged, this, &frmProperties::showChosenDevice);
    LoadPropertySettings();

    adjustSize();
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

QWidget* frmProperties::buildSerialTab() {
    auto* speedFrame = new QGroupBox(QStringLiteral("Maximum Speed"));
    (new QVBoxLayout(speedFrame))->addWidget(cboSpeed);

    auto* device = new QHBoxLayout;
    device->addWidget(cboDevice, 1);
    device->addWidget(cmdTest);

    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->addRow(QStringLiteral("Port:"), cboPort);
    form->addRow(QStringLiteral("Dispositivo:"), device);
    form->addRow(QString(), lblDevice);
    form->addRow(buildPortList());
    form->addRow(speedFrame);
    form->addRow(QStringLiteral("Paridade:"), cboParity);
    form->addRow(QStringLiteral("Tempo de espera (seg):"), txtWait);
    form->addRow(QStringLiteral("Retentativas:"), txtRetry);
    form->addRow(ckIgnoreAnswer);
    return page;
}

// Choosing a detected port makes its stable name (or its tty) the device of the COM number.
QWidget* frmProperties::buildPortList() {
    lstPorts->setHeaderLabels({QStringLiteral("Dispositivo"), QStringLiteral("Nome estável"),
                               QStringLiteral("Descrição"), QStringLiteral("Fabricante"),
                               QStringLiteral("Nº de série")});
    lstPorts->setRootIsDecorated(false);
    lstPorts->setMaximumHeight(120);
    lstPorts->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The item's user data is the path set in RefreshPorts. Changing the combo text fires
    // currentTextChanged, which updates the label through showChosenDevice.
    const auto choose = [this](QTreeWidgetItem* item) {
        cboDevice->setCurrentText(item->data(0, Qt::UserRole).toString());
    };
    // Both a click and an activation (Enter or a double-click) choose the row.
    connect(lstPorts, &QTreeWidget::itemClicked, this, choose);
    connect(lstPorts, &QTreeWidget::itemActivated, this, choose);
    auto* frame = new QGroupBox(QStringLiteral("Portas detectadas"));
    (new QVBoxLayout(frame))->addWidget(lstPorts);
    return frame;
}

QWidget* frmProperties::buildGeneralTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    for (QCheckBox* box :
         {ckAutoLoadFile, ckEnableSerial, ckEnableTCP, ckBypassChecksum, ckEnableModem})
        layout->addWidget(box);
    layout->addStretch();
    return page;
}

QWidget* frmProperties::buildTcpTab() {
    auto* frame = new QGroupBox(QStringLiteral("Configurações de Conexão Remota "));
    auto* form = new QFormLayout(frame);
    form->addRow(QStringLiteral("IP do host:"), txtHostIp);
    form->addRow(QStringLiteral("Porta de serviço:"), txtHostPort);
    form->addRow(QStringLiteral("Porta local:"), txtLocalPort);
    // Ticked by default. loadCheckBox changes it only for a stored "0" or "1".
    ckOverlap->setChecked(true);
    ckOverlap->setToolTip(QStringLiteral(
        "Com firmware que identifica o parâmetro na resposta, a leitura envia "
        "vários pedidos de uma vez e volta a um por vez se a unidade perder algum."));
    form->addRow(ckOverlap);

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(frame);
    layout->addStretch();
    return page;
}

// Ticking one transport unticks the other two; unticking changes nothing else.
void frmProperties::applyClickRules() {
    // Unticking the other boxes fires their toggled(false), which returns at once, so the rules do
    // not chain. Ticking serial resets the wait to 1 second and TCP resets it to 3. The modem
    // leaves the wait alone.
    connect(ckEnableSerial, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            return;
        ckEnableTCP->setChecked(false);
        ckEnableModem->setChecked(false);
        txtWait->setText(QStringLiteral("1"));
    });
    connect(ckEnableTCP, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            return;
        ckEnableSerial->setChecked(false);
        ckEnableModem->setChecked(false);
        txtWait->setText(QStringLiteral("3"));
    });
    connect(ckEnableModem, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            return;
        ckEnableTCP->setChecked(false);
        ckEnableSerial->setChecked(false);
    });
}

void frmProperties::LoadPropertySettings() {
    skipOnFailure([&] {
        for (int n = 1; n <= 16; ++n)
            cboPort->addItem(QStringLiteral("COM%1").arg(n), n);
        cboSpeed->addItems(kSpeeds);
        cboParity->clear();
        cboParity->addItems(kParities);
    });
    const SerialPort& port = MainWindowPort();
    const QString s = port.settings();
    // The port settings are parsed from the end, assuming a six-character tail such as ",n,8,1",
    // with two more for a decimal stop-bit part. For "9600,n,8,1" (size 10, a=0), the speed is
    // left(4) = "9600", giving index 4, and the parity letter is s[5] = 'n', giving index 0. For
    // "9600,n,8,1.5" (size 12, a=2), the same positions result.
    const int a = s.contains(QLatin1Char('.')) ? 2 : 0;
    // An unknown speed makes indexOf return -1, which leaves no speed selected.
    skipOnFailure([&] { cboSpeed->setCurrentIndex(kSpeeds.indexOf(s.left(s.size() - a - 6))); });
    // A port number of 0 gives index -1, so no port is selected.
    skipOnFailure([&] { cboPort->setCurrentIndex(port.commPort() - 1); });
    skipOnFailure([&] {
        const int at = s.size() - a - 5;
        const QChar letter = at >= 0 && at < s.size() ? s[at] : QChar();
        // A letter other than n, e or o gives -1 and leaves no parity selected.
        cboParity->setCurrentIndex(QStringLiteral("neo").indexOf(letter));
    });
    Flags().echo = false;
    loadCheckBox(ckIgnoreAnswer, QStringLiteral("IgnoreAnswer"));
    loadCheckBox(ckEnableTCP, QStringLiteral("EnableTCP"));
    loadCheckBox(ckEnableSerial, QStringLiteral("EnableSerial"));
    loadCheckBox(ckEnableModem, QStringLiteral("EnableModem"));
    loadCheckBox(ckBypassChecksum, QStringLiteral("BypassChecksum"));
    loadCheckBox(ckOverlap, QStringLiteral("OverlapReads"));
    // The text fields come after the check boxes, because ticking serial or TCP rewrites txtWait
    // and the stored Wait must win.
    for (auto [box, key] :
         {std::pair{txtWait, "Wait"}, std::pair{txtRetry, "Retry"}, std::pair{txtHostIp, "HostIp"},
          std::pair{txtHostPort, "HostPort"}, std::pair{txtLocalPort, "LocalPort"}})
        box->setText(stored(QString::fromLatin1(key)));
    // setCurrentIndex fires the connected slot only when the index actually changes. This call
    // covers a stored COM1, which is already current after filling.
    showDeviceOfSelectedPort();
}

void frmProperties::showDeviceOfSelectedPort() {
    const int number = cboPort->currentData().toInt();
    // With no port selected, currentData is invalid and reads as 0.
    if (number < 1)
        return;
    // The device combo is refilled with the present ports before the mapped path goes into its
    // editable text.
    RefreshPorts();
    cboDevice->setCurrentText(SerialPort::DevicePathFor(number));
    // Called directly because setCurrentText with unchanged text emits no currentTextChanged.
    showChosenDevice();
}

// "COMn = path", with the tty it leads to now when the path is a stable name.
void frmProperties::showChosenDevice() {
    const int number = cboPort->currentData().toInt();
    const QString path = cboDevice->currentText().trimmed();
    const QString real = SerialPort::RealDevice(path);
    // When RealDevice returns the path itself, only "COMn = path" shows.
    lblDevice->setText(real == path
                           ? QStringLiteral("COM%1 = %2").arg(number).arg(path)
                           : QStringLiteral("COM%1 = %2 → %3").arg(number).arg(path, real));
}

void frmProperties::RefreshPorts() {
    const QList<SerialPortEntry> ports = PortList::Available();
    // The list and combo are rebuilt only when the set of ports changes. Rebuilding every second
    // would reset the list selection and disturb the typing.
    if (ports == m_ports)
        return;
    m_ports = ports;
    const QString typed = cboDevice->currentText();
    lstPorts->clear();
    cboDevice->clear();
    for (const SerialPortEntry& port : ports) {
        auto* row =
            new QTreeWidgetItem(lstPorts, {port.device, QFileInfo(port.stableName).fileName(),
                                           port.description, port.manufacturer, port.serialNumber});
        row->setData(0, Qt::UserRole, port.path());
        cboDevice->addItem(port.path());
        // The port description shows as the tooltip of its choice.
        cboDevice->setItemData(cboDevice->count() - 1, port.description, Qt::ToolTipRole);
    }
    cboDevice->setCurrentText(typed);
    fitPortColumns();
}

// The list is as wide as its five columns need, within the screen: a stable
// name is long, and the serial number comes last.  Measured from the texts,
// so that it holds before the list is first laid out.
void frmProperties::fitPortColumns() {
    const QFontMetrics metrics = lstPorts->fontMetrics();
    constexpr int kCellMargins = 24;
    // Example: a frame width of 1 and five columns whose widest texts measure 60, 320, 140, 90 and
    // 110 pixels give 2 + 720 + 5×24 = 842. On a 1366-pixel-wide screen the cap is 1246, so 842
    // stays.
    int wanted = 2 * lstPorts->frameWidth();
    for (int column = 0; column < lstPorts->columnCount(); ++column) {
        int width = metrics.horizontalAdvance(lstPorts->headerItem()->text(column));
        for (int row = 0; row < lstPorts->topLevelItemCount(); ++row)
            width =
                qMax(width, metrics.horizontalAdvance(lstPorts->topLevelItem(row)->text(column)));
        wanted += width + kCellMargins;
    }
    // Room for the dialog's own frame, tabs and margins beside the list.
    constexpr int kAround = 120;
    if (const QScreen* shown = screen())
        wanted = qMin(wanted, shown->availableGeometry().width() - kAround);
    lstPorts->setMinimumWidth(wanted);
    // The list's tab may not be the one in front, and a hidden tab does not
    // tell the dialog that it grew: every widget above it is told here.
    for (QWidget* above = lstPorts->parentWidget(); above; above = above->parentWidget())
        above->updateGeometry();
}

void frmProperties::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Refreshes at once so the list is current when the dialog appears, without waiting a timer
    // tick.
    RefreshPorts();
    tmrPorts->start();
}

void frmProperties::hideEvent(QHideEvent* event) {
    tmrPorts->stop();
    QDialog::hideEvent(event);
}

void frmProperties::cmdTest_Click() {
    // Tests the unsaved choices: the typed device and the line settings as the combos show them
    // now. Nothing is stored.
    const PortProbe::Report report =
        PortProbe::Test(cboPort->currentData().toInt(), cboDevice->currentText().trimmed(),
                        CurrentConnectionSettings().lineSettings);
    tell(report.text, report.works ? Prompts::Icon::Information : Prompts::Icon::Warning);
}

// OK or Cancel may be pressed under the box; the dialog then closes at once
// and is destroyed here, once its box is gone.
void frmProperties::tell(const QString& text, Prompts::Icon icon) {
    // A count rather than a flag, because boxes can nest. Example: Unload runs while one box is
    // open, so the count is 1 and deletion is skipped. When the box closes the count drops to 0
    // and deleteLater runs.
    ++m_boxesOpen;
    Prompts::MsgBox(text, Prompts::Buttons::Ok, icon);
    if (--m_boxesOpen == 0 && m_unloaded)
        deleteLater();
}

// Hides instead of deleting. deleteLater destroys the object from the event loop, not inside a
// handler still running on it.
void frmProperties::Unload() {
    m_unloaded = true;
    hide();
    if (m_boxesOpen == 0)
        deleteLater();
}

bool frmProperties::applyLineSettings() {
    SerialPort& port = MainWindowPort();
    QString failure;
    // Each step runs even if an earlier one failed, and failure keeps the last description caught.
    // Only Failure is caught; anything else propagates.
    auto attempt = [&](auto&& step) {
        try {
            step();
        } catch (const Failure& f) {
            failure = f.description();
        }
    };
    attempt([&] {
        // For 9600 and "None" this gives "9600,N,8,2".
        port.setSettings(cboSpeed->currentText().trimmed() + QLatin1Char(',') +
                         cboParity->currentText().left(1) + QStringLiteral(",8,2"));
    });
    attempt([&] { port.setCommPort(cboPort->currentIndex() + 1); });
    // Handshaking is set only when the speed, parity and port all took.
    if (failure.isEmpty())
        attempt([&] { port.setHandshaking(0); });
    if (failure.isEmpty())
        return true;
    // Returning false keeps the dialog open, since cmdOK_Click then stores nothing.
    tell(failure, Prompts::Icon::Warning);
    return false;
}

void frmProperties::storeKeys() {
    // Settings and CommPort are read back from the port after applyLineSettings, so the stored
    // values are what the port reports. Handshaking and Echo are written as fixed values.
    const SerialPort& port = MainWindowPort();
    const std::pair<const char*, QString> keys[] = {
        {"Settings", port.settings()},
        {"CommPort", QString::number(port.commPort())},
        {"Handshaking", QStringLiteral("0")},
        {"Echo", QStringLiteral("False")},
        {"Wait", txtWait->text()},
        {"Retry", txtRetry->text()},
        {"IgnoreAnswer", checkState(ckIgnoreAnswer)},
        {"EnableSerial", checkState(ckEnableSerial)},
        {"EnableTCP", checkState(ckEnableTCP)},
        {"EnableModem", checkState(ckEnableModem)},
        {"BypassChecksum", checkState(ckBypassChecksum)},
        {"OverlapReads", checkState(ckOverlap)},
        {"Parity", cboParity->currentText()},
        {"HostIp", txtHostIp->text()},
        {"HostPort", txtHostPort->text()},
        {"LocalPort", txtLocalPort->text()},
    };
    for (const auto& [key, value] : keys)
        store(QString::fromLatin1(key), value);
    const int number = cboPort->currentData().toInt();
    // A blank device or no selected port leaves the stored "Ports" mapping as it was.
    if (number >= 1 && !cboDevice->currentText().trimmed().isEmpty())
        skipOnFailure([&] {
            SettingsStore::SaveSetting(kApp, QStringLiteral("Ports"),
                                       QStringLiteral("COM%1").arg(number),
                                       cboDevice->currentText().trimmed());
        });
}

void frmProperties::cmdOK_Click() {
    Flags().echo = false;
    // The order matters: apply to the port, then store (which reads from the port), then close.
    if (!applyLineSettings())
        return;
    storeKeys();
    accept();
    UnloadProperties();
}

void frmProperties::cmdCancel_Click() {
    // Nothing is stored. The next Properties() call rebuilds the dialog from the store, so the
    // edits are dropped.
    reject();
    UnloadProperties();
}

frmProperties& Properties() {
    // After UnloadProperties, this creates a fresh dialog even while the old one still waits for
    // its box to close.
    if (!g_properties)
        g_properties = new frmProperties;
    return *g_properties;
}

bool PropertiesLoaded() {
    return !g_properties.isNull();
}

void UnloadProperties() {
    if (frmProperties* dialog = g_properties) {
        // The pointer is cleared first, so a Properties() call during a box that Unload waits on
        // gets a new dialog.
        g_properties = nullptr;
        dialog->Unload();
    }
}

SerialPort& MainWindowPort() {
    // Until the main window hands over its own, a program-lifetime object carries the values.
    static SerialPort standalone;
    return g_mainPort ? *g_mainPort : standalone;
}

void SetMainWindowPort(SerialPort* port) {
    g_mainPort = port;
}

ConnectionSettings CurrentConnectionSettings() {
    static const QStringList parityLetters = {QStringLiteral("n"), QStringLiteral("e"),
                                              QStringLiteral("o")};
    const frmProperties& p = Properties();
    ConnectionSettings s;
    // Serial takes precedence over TCP, then modem. With none ticked, transport keeps its default.
    if (p.ckEnableSerial->isChecked())
        s.transport = TransportKind::Serial;
    else if (p.ckEnableTCP->isChecked())
        s.transport = TransportKind::Tcp;
    else if (p.ckEnableModem->isChecked())
        s.transport = TransportKind::Modem;
    s.commPort = p.cboPort->currentData().toInt();
    s.lineSettings = p.cboSpeed->currentText() + QLatin1Char(',') +
                     parityLetters.value(p.cboParity->currentIndex()) + QStringLiteral(",8,1");
    s.host = p.txtHostIp->text();
    s.hostPort = p.txtHostPort->text();
    s.waitSeconds = LeadingNumber(p.txtWait->text());
    s.retries = LeadingNumber(p.txtRetry->text());
    s.ignoreAnswer = p.ckIgnoreAnswer->isChecked();
    s.bypassChecksum = p.ckBypassChecksum->isChecked();
    s.exchangeIgnoresAnswer = Flags().ignoreAnswer;
    s.pacing = StoredPacing();
    // On a serial line the wire itself sets the pace: one request at a time.
    s.overlap = s.transport == TransportKind::Tcp && p.ckOverlap->isChecked() ? kRelayOverlap : 0;
    return s;
}
