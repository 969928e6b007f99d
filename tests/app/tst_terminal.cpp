/*
 * Tests the main window as frmTerminal builds it: group and field captions, password echo, list
 * contents, menu and toolbar layout, the enabled sets when logged in and logged out,
 * toolbar-to-menu dispatch, and closing with unsaved work or unsent serial data. It also covers
 * the help viewer, long host names, and keyboard focus after a job run against a simulated unit.
 * Helpers flatten the menu bar and the toolbar into string lists, so one QCOMPARE checks order,
 * text and shortcuts together. Prompts::Script stands between the window and its message boxes: it
 * takes answers queued in advance and records what it was asked. init deletes the settings file
 * and unloads the properties window before each test, because closing a window writes settings.
 */
#include "app/ParameterForm.h"
#include "app/ShellCommands.h"
#include "app/TerminalStates.h"
#include "app/frmTerminal.h"
#include "connection/frmProperties.h"
#include "platform/HelpViewer.h"
#include "platform/Prompts.h"
#include "platform/SerialPort.h"
#include "platform/SettingsStore.h"
#include "sim/PtyPair.h"
#include "support/SimulatorFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QToolBar>

#include <memory>
#include <vector>

namespace {

// Name under which SettingsStore keeps settings; the close tests read back what the window saved
// under it.
const QString kApp = QStringLiteral("Quellmar");

// The menu bar as text: "Menu: item|item|-|item" with shortcuts in brackets.
QStringList menuBarText(const frmTerminal& w) {
    // Example: a menu "&Arquivo" holding Novo with Ctrl+N, a separator and Sair with Ctrl+X gives
    // "&Arquivo: &Novo [Ctrl+N]|-|Sai&r [Ctrl+X]". Every action on the menu bar must carry a menu,
    // because menu() is used without a check.
    QStringList out;
    for (QAction* menuAction : w.menuBar()->actions()) {
        QStringList items;
        for (QAction* a : menuAction->menu()->actions()) {
            if (a->isSeparator())
                items << QStringLiteral("-");
            else if (a->shortcut().isEmpty())
                items << a->text();
            else
                items << a->text() + QStringLiteral(" [") +
                             a->shortcut().toString(QKeySequence::PortableText) + QLatin1Char(']');
        }
        out << menuAction->text() + QStringLiteral(": ") + items.join(QLatin1Char('|'));
    }
    return out;
}

// Items from every menu in menu-bar order, with their & marks kept; the comparisons check order as
// well as membership.
QStringList enabledMenuItems(const frmTerminal& w) {
    QStringList out;
    for (QAction* menuAction : w.menuBar()->actions()) {
        for (QAction* a : menuAction->menu()->actions()) {
            if (!a->isSeparator() && a->isEnabled())
                out << a->text();
        }
    }
    return out;
}

// Toolbar positions are 1-based, as tbButton takes them; separators and disabled buttons are left
// out.
QStringList enabledButtons(const frmTerminal& w) {
    QStringList out;
    for (int n = 1; n <= frmTerminal::kToolbarPositions; ++n) {
        if (!w.tbButton(n)->isSeparator() && w.tbButton(n)->isEnabled())
            out << w.tbButton(n)->text();
    }
    return out;
}

// Fields other than check boxes are captioned by the label that names them as buddy; an empty
// result means no label does, as the txtNewId row expects.
QString captionOf(const frmTerminal& w, const QWidget* field) {
    for (const QLabel* label : w.findChildren<QLabel*>()) {
        if (label->buddy() == field)
            return label->text();
    }
    return {};
}

// Listed in the order enabledMenuItems produces, so logging out must keep exactly these items
// enabled, and in this menu order.
const QStringList kLoggedOutMenuItems = {QStringLiteral("&Novo"),
                                         QStringLiteral("&Abrir"),
                                         QStringLiteral("&Salvar"),
                                         QStringLiteral("Sai&r"),
                                         QStringLiteral("Porta Serial"),
                                         QStringLiteral("Comparar antes de gravar"),
                                         QStringLiteral("Verificar após gravar"),
                                         QStringLiteral("Cópia no histórico antes de gravar"),
                                         QStringLiteral("&Cancelar"),
                                         QStringLiteral("&Login"),
                                         QStringLiteral("Portas &Analógicas"),
                                         QStringLiteral("Enviar &SMS"),
                                         QStringLiteral("&Monitor de quadros"),
                                         QStringLiteral("&Histórico da unidade"),
                                         QStringLiteral("&Conteúdo"),
                                         QStringLiteral("Pasta de &Registros"),
                                         QStringLiteral("Relatório de serviço"),
                                         QStringLiteral("&Sobre")};

} // namespace

// The main window as a technician sees it: controls, menus, toolbar, states, closing.
class TerminalTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void groupsCaptionsAndTooltips();
    void fieldCaptions_data();
    void fieldCaptions();
    void passwordFieldsShowStars();
    void listsAndOutputs();
    void menuBar();
    void loggedOutAndLoggedInStates();
    void endCommand();
    void toolbarPositions();
    void ownIcon();
    void toolbarDispatch_data();
    void toolbarDispatch();
    void toolbarKeysOutsideTheTableDoNothing();
    void exitAsksWhileUnsaved_data();
    void exitAsksWhileUnsaved();
    void closeSavesSettingsFileAndOtherWindows();
    void closeWaitsForUnsentSerialData();
    void helpNeedsNothingInTheCurrentFolder();
    void shownHostNamesShowTheirStart();
    void keyboardComesBackAfterAJob_data();
    void keyboardComesBackAfterAJob();
};

// The properties window is shared through Properties(), and closing a window saves settings, so
// both are reset before every test.
void TerminalTest::init() {
    UnloadProperties();
    QFile::remove(SettingsStore::FilePath(kApp));
}

void TerminalTest::groupsCaptionsAndTooltips() {
    frmTerminal w;
    QStringList titles;
    // findChildren gives no order that the test relies on, so both lists are sorted; the trailing
    // spaces belong to the titles.
    for (const QGroupBox* g : w.findChildren<QGroupBox*>())
        titles << g->title();
    titles.sort();
    QStringList expected = {QStringLiteral("Hardware "),
                            QStringLiteral("Id a ser gravado"),
                            QStringLiteral("Parâmetros da Unidade Remota "),
                            QStringLiteral("Parâmetros da Conexão 1 "),
                            QStringLiteral("Parâmetros da Conexão 2 "),
                            QStringLiteral("Lista de Telefones "),
                            QStringLiteral("Configurações Porta Serial do Hardware "),
                            QStringLiteral("Segurança"),
                            QStringLiteral("Duty Cicle ")};
    expected.sort();
    QCOMPARE(titles, expected);
    QCOMPARE(w.frameConexao2->title(), QStringLiteral("Parâmetros da Conexão 2 "));
    QCOMPARE(w.frameSeguranca->title(), QStringLiteral("Segurança"));
    QCOMPARE(w.frameDutyCicle->title(), QStringLiteral("Duty Cicle "));

    // The tooltip of each per-group write button says which fields that button writes.
    const std::pair<QPushButton*, const char*> buttons[] = {
        {w.Command1, "Grava apenas IP, Porta do Servidor e tempo de autenticação"},
        {w.Command2, "Grava apenas o ID"},
        {w.Command3, "Grava apenas APN, usuario e senha do SIMCARD 1"},
        {w.Command4, "Grava apenas APN, usuario e senha do SIMCARD 2"},
        {w.Command5, "Grava apenas parametros da porta serial"}};
    for (const auto& [button, tip] : buttons)
        QCOMPARE(button->toolTip(), QString::fromUtf8(tip));
    // Each write button sits in the group it writes.
    QCOMPARE(qobject_cast<QGroupBox*>(w.Command4->parentWidget()), w.frameConexao2);
    QCOMPARE(w.txtId->toolTip(), QStringLiteral("ID para ser acessado remotamente."));
}

void TerminalTest::fieldCaptions_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("group");
    // Each row holds the field's name (also used as the row name), its expected caption, and the
    // title of the group it must sit in directly.
    const char* rows[][3] = {
        {"txtHwPassword", "Senha:", "Hardware "},
        {"txtPIN", "PIN Number:", "Hardware "},
        {"txtId", "Id NORVA:", "Hardware "},
        {"txtNewId", "", "Id a ser gravado"},
        {"txtIP", "IP 1:", "Parâmetros da Unidade Remota "},
        {"txtPort", "Porta 1:", "Parâmetros da Unidade Remota "},
        {"txtIP2", "IP 2:", "Parâmetros da Unidade Remota "},
        {"txtPort2", "Porta 2:", "Parâmetros da Unidade Remota "},
        {"txtTmpAutentica", "Tempo autenticação (min):", "Parâmetros da Unidade Remota "},
        {"txtAPN", "APN (Access Point Name):", "Parâmetros da Conexão 1 "},
        {"txtUsername", "Usuário:", "Parâmetros da Conexão 1 "},
        {"txtPassword", "Senha:", "Parâmetros da Conexão 1 "},
        {"txtAPN2", "APN (Access Point Name):", "Parâmetros da Conexão 2 "},
        {"txtUsername2", "Usuário:", "Parâmetros da Conexão 2 "},
        {"txtPassword2", "Senha:", "Parâmetros da Conexão 2 "},
        {"txtFone1", "Telefone 1:", "Lista de Telefones "},
        {"txtFone2", "Telefone 2:", "Lista de Telefones "},
        {"cboSpeed", "Velocidade:", "Configurações Porta Serial do Hardware "},
        {"cboParity", "Paridade:", "Configurações Porta Serial do Hardware "},
        {"ckStopBit", "2 Stop Bits", "Configurações Porta Serial do Hardware "},
        {"txtDelay", "Tempo entre bytes (ms):", "Configurações Porta Serial do Hardware "},
        {"ckCriptografia", "Habilitar Criptografia", "Segurança"},
        {"txtKey", "Chave:", "Segurança"},
        {"ckEnableDutyCicle", "Habilita Duty Cicle", "Duty Cicle "},
        {"txtDutyCicleOn", "Tempo On:", "Duty Cicle "},
        {"txtDutyCicleTotal", "Tempo Total:", "Duty Cicle "},
    };
    for (const auto& r : rows)
        QTest::newRow(r[0]) << QString::fromLatin1(r[0]) << QString::fromUtf8(r[1])
                            << QString::fromUtf8(r[2]);
}

void TerminalTest::fieldCaptions() {
    QFETCH(QString, field);
    QFETCH(QString, caption);
    QFETCH(QString, group);
    frmTerminal w;
    // Data rows cannot carry pointers into a window that is built only here, so the field name is
    // turned back into its widget through this map.
    const QMap<QString, QWidget*> fields = {
        {"txtHwPassword", w.txtHwPassword},
        {"txtPIN", w.txtPIN},
        {"txtId", w.txtId},
        {"txtNewId", w.txtNewId},
        {"txtIP", w.txtIP},
        {"txtPort", w.txtPort},
        {"txtIP2", w.txtIP2},
        {"txtPort2", w.txtPort2},
        {"txtTmpAutentica", w.txtTmpAutentica},
        {"txtAPN", w.txtAPN},
        {"txtUsername", w.txtUsername},
        {"txtPassword", w.txtPassword},
        {"txtAPN2", w.txtAPN2},
        {"txtUsername2", w.txtUsername2},
        {"txtPassword2", w.txtPassword2},
        {"txtFone1", w.txtFone1},
        {"txtFone2", w.txtFone2},
        {"cboSpeed", w.cboSpeed},
        {"cboParity", w.cboParity},
        {"ckStopBit", w.ckStopBit},
        {"txtDelay", w.txtDelay},
        {"ckCriptografia", w.ckCriptografia},
        {"txtKey", w.txtKey},
        {"ckEnableDutyCicle", w.ckEnableDutyCicle},
        {"txtDutyCicleOn", w.txtDutyCicleOn},
        {"txtDutyCicleTotal", w.txtDutyCicleTotal},
    };
    QWidget* widget = fields.value(field);
    QVERIFY(widget);
    // A check box carries its caption as its own text; every other field is checked through its
    // buddy label.
    if (auto* box = qobject_cast<QCheckBox*>(widget))
        QCOMPARE(box->text(), caption);
    else
        QCOMPARE(captionOf(w, widget), caption);
    // The direct parent must be the group box; a field inside an extra container widget would fail
    // here.
    auto* frame = qobject_cast<QGroupBox*>(widget->parentWidget());
    QVERIFY(frame);
    QCOMPARE(frame->title(), group);
}

void TerminalTest::passwordFieldsShowStars() {
    frmTerminal w;
    for (QLineEdit* field : {w.txtHwPassword, w.txtPassword, w.txtPassword2}) {
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        // The mask character comes from the style hint, so this checks that the style in use draws
        // stars.
        QCOMPARE(field->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, field),
                 int('*'));
    }
    QCOMPARE(w.txtPIN->echoMode(), QLineEdit::Normal);
    QCOMPARE(w.txtUsername->echoMode(), QLineEdit::Normal);
}

void TerminalTest::listsAndOutputs() {
    frmTerminal w;
    QStringList speeds;
    for (int i = 0; i < w.cboSpeed->count(); ++i)
        speeds << w.cboSpeed->itemText(i);
    // Ten entries, the last one empty; currentIndex -1 on both lists means a fresh window selects
    // nothing.
    QCOMPARE(speeds, (QStringList{"600", "1200", "2400", "4800", "9600", "19200", "38400", "57600",
                                  "115200", ""}));
    QStringList parities;
    for (int i = 0; i < w.cboParity->count(); ++i)
        parities << w.cboParity->itemText(i);
    QCOMPARE(parities, (QStringList{"None", "Even", "Odd"}));
    QCOMPARE(w.cboSpeed->currentIndex(), -1);
    QCOMPARE(w.cboParity->currentIndex(), -1);
    QVERIFY(!w.cboSpeed->isEditable());
    QCOMPARE(w.lblFirmware->text(), QStringLiteral("Versão Firmware:"));
    QCOMPARE(w.lblSinal->text(), QStringLiteral("Nível Sinal:"));
    QCOMPARE(w.ProgressBar1->minimum(), 0);
    QCOMPARE(w.ProgressBar1->maximum(), 100);
    QCOMPARE(w.windowTitle(), QStringLiteral("Quellmar"));
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
}

void TerminalTest::menuBar() {
    frmTerminal w;
    QCOMPARE(
        menuBarText(w),
        (QStringList{
            QStringLiteral("&Arquivo: &Novo [Ctrl+N]|&Abrir [Ctrl+A]|&Salvar [Ctrl+S]|-|"
                           "Sai&r [Ctrl+X]"),
            QStringLiteral("&Configurações: Porta Serial"),
            QStringLiteral("Co&mandos: &Executar [F5]|&Parar [F6]|-|&Gravar|&Ler|"
                           "&Comparar com a unidade|Comparar antes de gravar|Verificar após gravar|"
                           "Cópia no histórico antes de gravar|&Cancelar|-|&Login|"
                           "&Logout|-|&Entradas e Saídas|Portas &Analógicas|-|&Verificar Sinal|"
                           "Versão do &Firmware|&Status do Equipamento|Informações do &Módulo|"
                           "Enviar &SMS|Trocar de SIMCARD|Ler SIMCARD Atual|&Depurar|Reset &CPU|"
                           "&Reset Watchdog|&Enviar Firmware|-|&Monitor de quadros|"
                           "&Histórico da unidade"),
            QStringLiteral("A&juda: &Conteúdo [F1]|Pasta de &Registros|Relatório de serviço|"
                           "&Sobre [Ctrl+F1]")}));
    // A checkable item that starts unticked, so a new window never starts in debug mode.
    QVERIFY(w.mnuDepurar->isCheckable());
    QVERIFY(!w.mnuDepurar->isChecked());
    // The write safeguards are settings: the comparison and the check after
    // are off until the operator ticks them, the backup on until unticked.
    for (QAction* safeguard : {w.mnuCompararAntes, w.mnuVerificarDepois}) {
        QVERIFY(safeguard->isCheckable());
        QVERIFY(!safeguard->isChecked());
    }
    QVERIFY(w.mnuCopiaAntes->isCheckable());
    QVERIFY(w.mnuCopiaAntes->isChecked());
    QCOMPARE(w.mnuGravar->text(), QStringLiteral("&Gravar"));
}

void TerminalTest::loggedOutAndLoggedInStates() {
    frmTerminal w;
    // Logged in, every non-separator menu item is enabled; the comparison is with the full list
    // collected below.
    ApplyLoggedInState(w);
    QStringList all;
    for (QAction* menuAction : w.menuBar()->actions()) {
        for (QAction* a : menuAction->menu()->actions()) {
            if (!a->isSeparator())
                all << a->text();
        }
    }
    QCOMPARE(enabledMenuItems(w), all);
    // Cancel is missing from both button lists, so neither state enables it; it is enabled only by
    // the command in progress.
    QCOMPARE(enabledButtons(w),
             (QStringList{"Novo", "Abrir", "Salvar", "Configurar", "Login", "Logout", "Executar",
                          "Parar", "Gravar", "Ler", "Debug", "Histórico"}));

    ApplyLoggedOutState(w);
    QCOMPARE(enabledMenuItems(w), kLoggedOutMenuItems);
    QCOMPARE(enabledButtons(w),
             (QStringList{"Novo", "Abrir", "Salvar", "Configurar", "Login", "Histórico"}));
}

void TerminalTest::endCommand() {
    frmTerminal w;
    // ShowProgress sets the bar and the status text; the cancel flag and the Cancel button are set
    // by hand so that each reset by EndCommand can be seen.
    ShowProgress(w, 50, QStringLiteral("Conectando..."));
    QCOMPARE(w.ProgressBar1->value(), 50);
    QCOMPARE(StatusText(w), QStringLiteral("Conectando..."));
    w.unitWait.cancel = true;
    w.tbButton(frmTerminal::kCancelButton)->setEnabled(true);
    EndCommand(w);
    QCOMPARE(w.ProgressBar1->value(), 0);
    QCOMPARE(StatusText(w), QString());
    QVERIFY(!w.unitWait.cancel);
    QVERIFY(!w.tbButton(frmTerminal::kCancelButton)->isEnabled());
}

// The window carries the program's own icon, drawn, not a blank one.
void TerminalTest::ownIcon() {
    frmTerminal w;
    // Rendered at 32 pixels, the icon must have some opacity at its centre (16,16) or at (8,8); a
    // fully transparent image fails both.
    const QImage icon = w.windowIcon().pixmap(32).toImage();
    QVERIFY(!icon.isNull());
    QVERIFY(icon.pixelColor(16, 16).alpha() > 0 || icon.pixelColor(8, 8).alpha() > 0);
}

void TerminalTest::toolbarPositions() {
    frmTerminal w;
    QStringList positions;
    // Separators are written "-", so the list records the full 19-position layout, separators
    // included.
    for (int n = 1; n <= frmTerminal::kToolbarPositions; ++n)
        positions << (w.tbButton(n)->isSeparator() ? QStringLiteral("-") : w.tbButton(n)->text());
    QCOMPARE(positions, (QStringList{"Novo", "Abrir", "Salvar", "-", "Configurar", "-", "Login",
                                     "Logout", "Executar", "Parar", "-", "Gravar", "Ler", "-",
                                     "Debug", "-", "Cancel", "-", "Histórico"}));
    // The toolbar holds exactly kToolbarPositions actions, so position n maps one to one onto the
    // toolbar's nth action.
    QCOMPARE(w.tbToolBar->actions().size(), frmTerminal::kToolbarPositions);
}

void TerminalTest::toolbarDispatch_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("menuItem");
    // Pairs each toolbar position with its menu item, e.g. 5 Configurar with "Porta Serial", 15
    // Debug with "&Depurar" and 17 Cancel with "&Cancelar"; the separator positions and 19
    // (Histórico) have no row.
    const std::pair<int, const char*> rows[] = {
        {1, "&Novo"},    {2, "&Abrir"},  {3, "&Salvar"},   {5, "Porta Serial"},
        {7, "&Login"},   {8, "&Logout"}, {9, "&Executar"}, {10, "&Parar"},
        {12, "&Gravar"}, {13, "&Ler"},   {15, "&Depurar"}, {17, "&Cancelar"}};
    for (const auto& [position, item] : rows)
        QTest::newRow(item) << position << QString::fromUtf8(item);
}

// A button click runs the same handler as its menu item.
void TerminalTest::toolbarDispatch() {
    QFETCH(int, position);
    QFETCH(QString, menuItem);
    frmTerminal w;
    ApplyLoggedInState(w);
    // Logged in, Cancel stays disabled, so it is enabled by hand for the row at position 17.
    w.tbButton(frmTerminal::kCancelButton)->setEnabled(true);
    std::vector<std::pair<QAction*, std::unique_ptr<QSignalSpy>>> spies;
    for (QAction* menuAction : w.menuBar()->actions()) {
        for (QAction* a : menuAction->menu()->actions()) {
            if (a->isSeparator())
                continue;
            // Drops only the connections whose receiver is the window, so no command runs, while
            // the spy still sees triggered being emitted.
            a->disconnect(&w); // observe the dispatch, not the commands
            spies.emplace_back(a, std::make_unique<QSignalSpy>(a, &QAction::triggered));
        }
    }
    w.tbButton(position)->trigger();
    QStringList fired;
    for (const auto& [action, spy] : spies) {
        for (int i = 0; i < spy->count(); ++i)
            fired << action->text();
    }
    // Exactly one menu item fired, and only once, so a button must not also fire a second item.
    QCOMPARE(fired, QStringList{menuItem});
}

void TerminalTest::toolbarKeysOutsideTheTableDoNothing() {
    frmTerminal w;
    QSignalSpy newSpy(w.mnuNew, &QAction::triggered);
    // Neither the text "Sobre" nor an empty text names a toolbar key; only the New item is watched
    // for a wrong dispatch.
    w.tbToolBar_ButtonClick(QStringLiteral("Sobre"));
    w.tbToolBar_ButtonClick(QString());
    w.tbButton(4)->trigger(); // a separator
    QCOMPARE(newSpy.count(), 0);
}

void TerminalTest::exitAsksWhileUnsaved_data() {
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("closeBox"); // the window's close box instead of "Sair"
    // Six rows: with unsaved work, answering No keeps the window and Yes closes it; saved work
    // closes without asking; each case goes through both "Sair" and the close box.
    for (const bool closeBox : {false, true}) {
        const char* way = closeBox ? "close box" : "Sair";
        QTest::addRow("unsaved, No, %s", way)
            << true << int(Prompts::Answer::No) << false << closeBox;
        QTest::addRow("unsaved, Yes, %s", way)
            << true << int(Prompts::Answer::Yes) << true << closeBox;
        // The Ok answer is queued, but the expected messages are empty: saved work must raise no
        // question at all.
        QTest::addRow("saved, %s", way) << false << int(Prompts::Answer::Ok) << true << closeBox;
    }
}

void TerminalTest::exitAsksWhileUnsaved() {
    QFETCH(bool, unsaved);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(bool, closeBox);
    frmTerminal w;
    w.show();
    w.txtAPN->setText(QStringLiteral("edited"));
    // Set directly, so each row, not the edit above, decides whether the form counts as unsaved.
    w.unsavedChanges = unsaved;
    Prompts::Script script;
    script.answer(static_cast<Prompts::Answer>(answer));
    if (closeBox)
        w.close();
    else
        w.mnuExit->trigger();
    QCOMPARE(w.isVisible(), !closes);
    // Exiting, refused or not, leaves the form's text as it was.
    QCOMPARE(w.txtAPN->text(), QStringLiteral("edited"));
    // The recorded-file setting is written only on an actual close, so its presence shows whether
    // the close-time save ran.
    QCOMPARE(SettingsStore::HasSetting(kApp, QStringLiteral("Properties"), QStringLiteral("File")),
             closes);
    const QStringList asked =
        unsaved
            ? QStringList{QStringLiteral("Arquivo não está salvo. Deseja continuar mesmo assim?")}
            : QStringList{};
    QCOMPARE(script.messages(), asked);
}

void TerminalTest::closeSavesSettingsFileAndOtherWindows() {
    frmTerminal w;
    w.show();
    QWidget other;
    other.show();
    // Loads the shared properties window, so that the close can be seen unloading it.
    Properties();
    w.txtAPN->setText(QStringLiteral("apn.op"));
    w.currentFileName = QStringLiteral("/units/a");
    Prompts::Script script;
    QVERIFY(w.close());
    QVERIFY(!other.isVisible());
    QVERIFY(!PropertiesLoaded());
    QCOMPARE(SettingsStore::GetSetting(kApp, QStringLiteral("Fieldbeacon"), QStringLiteral("APN")),
             QStringLiteral("apn.op"));
    // The path is saved with .k57 added to currentFileName, so "/units/a" becomes "/units/a.k57".
    QCOMPARE(SettingsStore::GetSetting(kApp, QStringLiteral("Properties"), QStringLiteral("File")),
             QStringLiteral("/units/a.k57"));
    QVERIFY(script.shown().isEmpty());
}

// Output nobody reads piles up on a real pseudo-terminal, so the port keeps unsent data.
void TerminalTest::closeWaitsForUnsentSerialData() {
    sim::PtyPair pty;
    QVERIFY2(pty.isOpen(), qPrintable(pty.errorString()));
    // Points the port named COM1 at the pseudo-terminal's slave end, so the window's comTerminal
    // opens on it.
    SettingsStore::SaveSetting(kApp, QStringLiteral("Ports"), QStringLiteral("COM1"),
                               pty.slavePath());
    frmTerminal w;
    w.show();
    // Shortens how long closing waits for the output to drain before it asks, which keeps the test
    // quick.
    w.drainSeconds = 0.2;
    w.comTerminal->open();
    // 4 << 20 is 4,194,304 bytes, more than the pseudo-terminal holds while nobody reads the
    // master end, so data stays queued.
    w.comTerminal->write(QByteArray(4 << 20, 'x'));
    QTest::qWait(50);
    QVERIFY(w.comTerminal->outBufferCount() > 0);

    Prompts::Script script;
    // Retry makes the close ask again and Abort then refuses it, which gives two identical
    // questions while the port stays open.
    script.answer(Prompts::Answer::Retry);
    script.answer(Prompts::Answer::Abort);
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QVERIFY(w.comTerminal->isOpen());
    QCOMPARE(script.messages(), (QStringList{QStringLiteral("Data cannot be sent"),
                                             QStringLiteral("Data cannot be sent")}));
    const Prompts::Record& asked = script.shown().first();
    QCOMPARE(asked.title, QStringLiteral("Quellmar"));
    QCOMPARE(asked.icon, Prompts::Icon::Question);
    QCOMPARE(asked.buttons, Prompts::Buttons::AbortRetryIgnore);
    // No form value was saved, so a refused close never reaches the settings save.
    QVERIFY(!SettingsStore::HasSetting(kApp, QStringLiteral("Fieldbeacon"),
                                       QStringLiteral("HwPassword")));

    script.clear();
    // Ignore lets the close go ahead despite unsent data: the port is closed and settings are
    // saved.
    script.answer(Prompts::Answer::Ignore);
    QVERIFY(w.close());
    QVERIFY(!w.comTerminal->isOpen());
    QCOMPARE(script.messages(), QStringList{QStringLiteral("Data cannot be sent")});
    // No file is current, so the saved path is only the added ".k57".
    QCOMPARE(SettingsStore::GetSetting(kApp, QStringLiteral("Properties"), QStringLiteral("File")),
             QStringLiteral(".k57"));
}

// The manual comes with the program: nothing is looked for in the current folder.
void TerminalTest::helpNeedsNothingInTheCurrentFolder() {
    // A precondition: with no such file in the current folder, the viewer opening without any
    // message proves the manual is found elsewhere.
    QVERIFY(!QFile::exists(QStringLiteral("quellmar.hlp")));
    frmTerminal w;
    Prompts::Script script;
    w.mnContent->trigger();
    QVERIFY(script.messages().isEmpty());
    QVERIFY(HelpViewer::Instance() && HelpViewer::Instance()->isVisible());
    HelpViewer::Instance()->close();
}

// A read shows the unit's values; a long host name is read from its start.
void TerminalTest::shownHostNamesShowTheirStart() {
    frmTerminal w;
    w.show();
    // Starts from the form's own values, so that only the two host names differ when they are
    // shown again.
    UnitParameters p = FormParameters(w);
    p.ip = QStringLiteral("telemetria-principal.servidor-de-coleta.example.com");
    p.ip2 = QStringLiteral("telemetria-reserva.servidor-de-coleta.example.com");
    ShowParameters(w, p);
    for (const QLineEdit* field : {w.txtIP, w.txtIP2}) {
        QCOMPARE(field->cursorPosition(), 0);
        // The text must really be wider than the field; otherwise a cursor at 0 would prove
        // nothing about which end is shown.
        QVERIFY(field->fontMetrics().horizontalAdvance(field->text()) > field->width());
    }
}

void TerminalTest::keyboardComesBackAfterAJob_data() {
    QTest::addColumn<QString>("command");
    // Row names are tags only; the command column picks the way in: F5 for Executar, the menu item
    // for Ler and Login.
    QTest::newRow("F5") << "Executar";
    QTest::newRow("Ler") << "Ler";
    QTest::newRow("Login") << "Login";
}

// Every command that runs in "Realizando comandos..." gives the keyboard back
// to the main window, in the field it was in: F6 and the menu keys work at
// once, without a click.
void TerminalTest::keyboardComesBackAfterAJob() {
    QFETCH(QString, command);
    SimulatorFixture unit;
    // On failure, the fixture's error text explains why the simulated unit did not start.
    QVERIFY2(unit.start(QStringLiteral("tcp")), qPrintable(unit.errorString()));
    frmTerminal w;
    // Logged in, so the commands are enabled; an Id and a hardware password are set so that real
    // frames reach the simulator.
    ApplyLoggedInState(w);
    w.txtId->setText(QStringLiteral("1"));
    w.txtHwPassword->setText(QStringLiteral("8073"));
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.txtAPN->setFocus();
    // Focus is placed in txtAPN and waited for, because after the job the test expects it back in
    // this same field.
    QTRY_COMPARE(QApplication::focusWidget(), w.txtAPN);
    Prompts::Script prompts;
    // The operator's key goes where the keyboard is.
    const auto press = [](int key, Qt::KeyboardModifiers modifiers = {}) {
        // Sent to whatever has focus, not to a fixed widget, so the key behaves as the operator's
        // keyboard would.
        QWidget* target = QApplication::focusWidget();
        QVERIFY(target);
        QTest::keyClick(target, Qt::Key(key), modifiers);
    };

    if (command == QLatin1String("Executar"))
        press(Qt::Key_F5);
    else
        (command == QLatin1String("Ler") ? w.mnuLer : w.mnuLogin)->trigger();
    // Frames reaching the simulator show that the command actually ran before the focus checks.
    QVERIFY(unit.simulator().receivedFrames().size() > 0);
    QTRY_COMPARE(QApplication::activeWindow(), &w);
    QTRY_COMPARE(QApplication::focusWidget(), w.txtAPN);

    QSignalSpy stop(w.mnuParar, &QAction::triggered);
    // F6 is Parar's shortcut; it must fire once, straight after the job, with no click in between.
    press(Qt::Key_F6);
    QCOMPARE(stop.count(), 1);
    QTRY_COMPARE(QApplication::focusWidget(), w.txtAPN);
    // Alt+M is the mnemonic of "Co&mandos"; the menu opening proves the menu bar takes keys again.
    press(Qt::Key_M, Qt::AltModifier);
    QMenu* commands = nullptr;
    for (QAction* menuAction : w.menuBar()->actions())
        if (menuAction->text() == QStringLiteral("Co&mandos"))
            commands = menuAction->menu();
    QVERIFY(commands);
    QTRY_VERIFY(commands->isVisible());
    // Closed so that no open menu is left behind when the window is destroyed.
    commands->close();
}

QTEST_MAIN(TerminalTest)
#include "tst_terminal.moc"
