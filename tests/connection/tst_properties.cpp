/*
 * Drives the frmProperties dialog returned by Properties() and checks three things: what it shows,
 * how its boxes affect one another when clicked, and what OK, Cancel and Testar write to the
 * settings store and to the main window's serial port. Before each slot, init deletes the settings
 * file and registers a main-window port at 9600,n,8,1 on COM1, so every slot starts with no stored
 * keys. After OK or Cancel, PropertiesLoaded() is false. Once settle() delivers the deferred
 * delete, the next Properties() call returns a dialog filled again from the store. That is how the
 * tests check read-back. cleanup removes the port-list hooks and unloads the dialog.
 */
#include "connection/ConnectionSettings.h"
#include "connection/frmProperties.h"
#include "link/Frame.h"
#include "platform/PortList.h"
#include "platform/Prompts.h"
#include "platform/SerialPort.h"
#include "platform/SettingsStore.h"
#include "runner/CommandJob.h"

#include "sim/PtyPair.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Reads a key from the Properties section. The default "<absent>" tells a missing key apart from
// an empty stored value.
QString stored(const QString& key) {
    return SettingsStore::GetSetting("Quellmar", "Properties", key, "<absent>");
}

// Writes a key where the dialog reads it, so a slot can set what the dialog loads.
void store(const QString& key, const QString& value) {
    SettingsStore::SaveSetting("Quellmar", "Properties", key, value);
}

// Lets the destroyed dialog go, as the event loop would after OK or Cancel.
void settle() {
    // Flushes only DeferredDelete events, which come from deleteLater; other posted events stay
    // queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Returns the first descendant button whose text matches exactly, or nullptr when none does.
QPushButton* button(const QWidget& window, const QString& text) {
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Presses a button the way a screen reader does: through its accessible
// action, which modal boxes above it do not block.
void pressAccessibly(QPushButton* b) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(b);
    // QVERIFY in a void helper only returns from the helper, so a failure here does not stop the
    // calling slot.
    QVERIFY(face && face->actionInterface());
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

} // namespace

// In init, m_mainPort is registered through SetMainWindowPort. The dialog reads its speed and
// parity from this port's settings text, and OK writes the new line settings back into it.
class tst_Properties : public QObject {
    Q_OBJECT
    SerialPort m_mainPort;

private slots:
    void init() {
        // Deleting the settings file gives each slot an empty store, so stored() returns
        // "<absent>" for any key the slot did not write.
        QFile::remove(SettingsStore::FilePath("Quellmar"));
        // Every slot opens the dialog at 9600 with no parity unless it changes this text first.
        m_mainPort.setSettings("9600,n,8,1");
        m_mainPort.setCommPort(1);
        SetMainWindowPort(&m_mainPort);
    }
    void cleanup() {
        // Removes the port source and stable-name folder that
        // detectedPortsAreListedRefreshedAndChosen installs.
        PortList::SetSource({});
        PortList::SetStableNameFolder({});
        // Together with settle, this removes the dialog so the next slot's Properties() builds it
        // anew.
        UnloadProperties();
        settle();
    }

    // Defaults with an empty store: three tabs with the general tab (index 1) current, sixteen
    // ports, COM1 at 9600 with no parity, all five option boxes unticked, and the auto-load box
    // disabled.
    void firstStartShowsAnEmptyDialog() {
        frmProperties& p = Properties();
        QCOMPARE(p.windowTitle(), QStringLiteral("CommPort Properties"));
        QCOMPARE(p.tabs->count(), 3);
        QCOMPARE(p.tabs->tabText(0), QStringLiteral("Porta Serial"));
        QCOMPARE(p.tabs->tabText(1), QStringLiteral("Geral "));
        QCOMPARE(p.tabs->tabText(2), QStringLiteral("Porta TCP"));
        QCOMPARE(p.tabs->currentIndex(), 1);
        QCOMPARE(p.cboPort->count(), 16);
        QCOMPARE(p.cboPort->itemText(15), QStringLiteral("COM16"));
        // Item data is the one-based COM number, so index 15 carries 16.
        QCOMPARE(p.cboPort->itemData(15).toInt(), 16);
        QCOMPARE(p.cboPort->currentText(), QStringLiteral("COM1"));
        QCOMPARE(p.cboSpeed->currentText(), QStringLiteral("9600"));
        QCOMPARE(p.cboParity->currentText(), QStringLiteral("None"));
        for (QCheckBox* box : {p.ckEnableSerial, p.ckEnableTCP, p.ckEnableModem, p.ckBypassChecksum,
                               p.ckIgnoreAnswer})
            QVERIFY2(!box->isChecked(), qPrintable(box->text()));
        QVERIFY(!p.ckAutoLoadFile->isEnabled());
        QVERIFY(p.txtWait->text().isEmpty() && p.txtHostIp->text().isEmpty());
        QCOMPARE(p.txtHostPort->toolTip(),
                 QStringLiteral("Porta de serviço configurada no Quorvix."));
    }

    // Each row clicks the boxes in the given order and lists which boxes stay ticked and the
    // resulting Wait text. Ticking one transport unticks the others, TCP sets Wait to 3, serial
    // sets it to 1, and modem leaves it unchanged.
    void clickRules_data() {
        QTest::addColumn<QString>("ticks"); // S serial, T tcp, M modem, in order
        QTest::addColumn<QString>("ticked");
        QTest::addColumn<QString>("wait");
        QTest::newRow("tcp sets the wait to 3") << "T"
                                                << "T"
                                                << "3";
        QTest::newRow("serial after tcp sets it back to 1") << "TS"
                                                            << "S"
                                                            << "1";
        QTest::newRow("modem leaves the wait alone") << "TM"
                                                     << "M"
                                                     << "3";
        QTest::newRow("serial after modem") << "MS"
                                            << "S"
                                            << "1";
    }
    void clickRules() {
        QFETCH(QString, ticks);
        QFETCH(QString, ticked);
        QFETCH(QString, wait);
        frmProperties& p = Properties();
        const QMap<QChar, QCheckBox*> boxes{
            {'S', p.ckEnableSerial}, {'T', p.ckEnableTCP}, {'M', p.ckEnableModem}};
        // click() emits clicked as a user's click would, which setChecked does not.
        for (QChar c : ticks)
            boxes[c]->click();
        for (auto it = boxes.begin(); it != boxes.end(); ++it)
            QCOMPARE(it.value()->isChecked(), ticked.contains(it.key()));
        QCOMPARE(p.txtWait->text(), wait);
    }

    // With serial as the only transport, unticking it and pressing OK writes "0" for all three
    // Enable keys instead of leaving them unset.
    void untickingTheOnlyTransportStoresNone() {
        store("EnableSerial", "1");
        frmProperties& p = Properties();
        QVERIFY(p.ckEnableSerial->isChecked());
        p.ckEnableSerial->click();
        p.cmdOK_Click();
        for (const char* key : {"EnableSerial", "EnableTCP", "EnableModem"})
            QCOMPARE(stored(key), QStringLiteral("0"));
    }

    // COM3, 19200 and Even give the stored text 19200,e,8,2. Parity becomes its lower-case letter
    // and two stop bits are written, although the main port started with one.
    void okStoresTwoStopBitsAndTheDialogReadsThemBack() {
        frmProperties& p = Properties();
        p.cboSpeed->setCurrentText("19200");
        p.cboParity->setCurrentText("Even");
        p.cboPort->setCurrentIndex(2);
        p.txtWait->setText("0.5");
        p.txtRetry->setText("4");
        p.cmdOK_Click();
        settle();
        QVERIFY(!PropertiesLoaded());
        // Key and expected value alternate in this list, so the loop steps by two.
        const QStringList expected = {"Settings", "19200,e,8,2", "CommPort", "3",    "Handshaking",
                                      "0",        "Echo",        "False",    "Wait", "0.5",
                                      "Retry",    "4",           "Parity",   "Even"};
        for (int i = 0; i < expected.size(); i += 2)
            QCOMPARE(stored(expected[i]), expected[i + 1]);
        // OK also pushes the new line text into the main window's port, not only into the store.
        QCOMPARE(m_mainPort.settings(), QStringLiteral("19200,e,8,2"));

        // A new dialog, built after settle, reads the stored values back.
        frmProperties& again = Properties();
        QCOMPARE(again.cboSpeed->currentText(), QStringLiteral("19200"));
        QCOMPARE(again.cboParity->currentText(), QStringLiteral("Even"));
        QCOMPARE(again.cboPort->currentText(), QStringLiteral("COM3"));
        QCOMPARE(again.txtWait->text(), QStringLiteral("0.5"));
    }

    // Requests in flight: ticked as it comes, kept across runs, and only
    // ever over the relay.
    void overlapOnlyOverTheRelay_data() {
        // Only the row with TCP ticked and the box ticked expects kRelayOverlap. Unticked, or over
        // the serial line, the settings carry 0.
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<int>("overlap");
        QTest::newRow("relay, ticked") << true << true << kRelayOverlap;
        QTest::newRow("relay, unticked") << true << false << 0;
        QTest::newRow("serial line, ticked") << false << true << 0;
    }
    void overlapOnlyOverTheRelay() {
        QFETCH(bool, tcp);
        QFETCH(bool, ticked);
        QFETCH(int, overlap);
        frmProperties& p = Properties();
        // With an empty store, the box starts ticked.
        QVERIFY(p.ckOverlap->isChecked());
        (tcp ? p.ckEnableTCP : p.ckEnableSerial)->setChecked(true);
        p.ckOverlap->setChecked(ticked);
        p.cmdOK_Click();
        settle();
        QCOMPARE(stored("OverlapReads"), ticked ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(Properties().ckOverlap->isChecked(), ticked);
        // The overlap in the settings depends on both the box and the TCP transport.
        QCOMPARE(CurrentConnectionSettings().overlap, overlap);
    }

    // The dialog splits the main port's text at its commas. Speed comes from the first field and
    // parity from its letter. A speed missing from the list leaves the speed box empty, and 1.5
    // stop bits do not break the split.
    void lineSettingsAreSplitFromTheText_data() {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<QString>("parity");
        QTest::newRow("one stop bit") << "115200,o,8,1"
                                      << "115200"
                                      << "Odd";
        QTest::newRow("one and a half stop bits") << "9600,e,8,1.5"
                                                  << "9600"
                                                  << "Even";
        QTest::newRow("speed not in the list") << "300,n,8,1"
                                               << ""
                                               << "None";
    }
    void lineSettingsAreSplitFromTheText() {
        QFETCH(QString, settings);
        QFETCH(QString, speed);
        QFETCH(QString, parity);
        // Set before Properties(), so the dialog built next reads it.
        m_mainPort.setSettings(settings);
        frmProperties& p = Properties();
        QCOMPARE(p.cboSpeed->currentText(), speed);
        QCOMPARE(p.cboParity->currentText(), parity);
    }

    // The store keeps "True"/"False" from the main window's save; the dialog reads
    // a check-box state, so the box shows unticked and OK turns it into "0".
    void ignoreAnswerTrueShowsUnticked() {
        store("IgnoreAnswer", "True");
        frmProperties& p = Properties();
        QVERIFY(!p.ckIgnoreAnswer->isChecked());
        p.cmdOK_Click();
        QCOMPARE(stored("IgnoreAnswer"), QStringLiteral("0"));
    }

    // The store holds EnableTCP 1, whose click rule would set Wait to 3, yet the box shows 7. The
    // stored Wait text is therefore applied after the ticks.
    void laterTextsWinOverTheWaitAClickRuleSets() {
        store("EnableTCP", "1");
        store("Wait", "7");
        QCOMPARE(Properties().txtWait->text(), QStringLiteral("7"));
    }

    // Stores the tick and reads it back through a new dialog. The step built afterwards uses the
    // setting now in force.
    void bypassChecksumZeroesTheCrcFromThenOn() {
        frmProperties& p = Properties();
        p.ckBypassChecksum->click();
        p.cmdOK_Click();
        settle();
        QCOMPARE(stored("BypassChecksum"), QStringLiteral("1"));
        QVERIFY(Properties().ckBypassChecksum->isChecked());
        // A command's frames and the replies it expects carry a zero CRC field.
        const CommandStep step = AcknowledgedStep(1, 17, Vetor(1), QString());
        QCOMPARE(step.frame.toHex(' '), QByteArray("7e 01 00 11 01 00 01 00 00 7f"));
        QCOMPARE(step.expected.toHex(' '), QByteArray("7e 01 00 fe 01 00 11 00 00 7f"));
    }

    // Cancel leaves HostIp unstored, and a new dialog shows that box empty again.
    void cancelStoresNothing() {
        frmProperties& p = Properties();
        p.txtHostIp->setText("10.1.1.1");
        p.cmdCancel_Click();
        settle();
        QCOMPARE(stored("HostIp"), QStringLiteral("<absent>"));
        QVERIFY(Properties().txtHostIp->text().isEmpty());
    }

    // With parity cleared, the text becomes 9600,,8,2. OK then shows one warning quoting it, keeps
    // the dialog loaded and visible, and stores no Settings key.
    void rejectedLineSettingsKeepTheDialogOpen() {
        Prompts::Script prompts;
        frmProperties& p = Properties();
        // Shown first so that isVisible can prove OK did not close the dialog.
        p.show();
        p.cboParity->setCurrentIndex(-1);
        p.cmdOK_Click();
        QCOMPARE(prompts.shown().size(), 1);
        QCOMPARE(prompts.shown()[0].icon, Prompts::Icon::Warning);
        QCOMPARE(prompts.shown()[0].text,
                 QStringLiteral("Configuração de porta inválida: \"9600,,8,2\""));
        QVERIFY(PropertiesLoaded() && p.isVisible());
        QCOMPARE(stored("Settings"), QStringLiteral("<absent>"));
    }

    // lblDevice shows each COM number's device. With nothing stored, COM n maps to /dev/ttyS(n-1),
    // so COM2 maps to /dev/ttyS1. A device typed for the selected number is stored by OK and
    // returned by DevicePathFor.
    void deviceOfEachComNumberIsShownAndStored() {
        frmProperties& p = Properties();
        QCOMPARE(p.lblDevice->text(), QStringLiteral("COM1 = /dev/ttyS0"));
        p.cboPort->setCurrentIndex(1);
        QCOMPARE(p.lblDevice->text(), QStringLiteral("COM2 = /dev/ttyS1"));
        p.cboDevice->setCurrentText("/dev/ttyUSB0");
        p.cmdOK_Click();
        // Checked before settle, since OK stores the path immediately rather than when the dialog
        // is deleted.
        QCOMPARE(SerialPort::DevicePathFor(2), QStringLiteral("/dev/ttyUSB0"));
        settle();
        Properties().cboPort->setCurrentIndex(1);
        QCOMPARE(Properties().lblDevice->text(), QStringLiteral("COM2 = /dev/ttyUSB0"));
    }

    // Adapters come and go while the dialog is open; choosing one keeps its
    // stable name for the COM number, shown with the tty it leads to now.
    void detectedPortsAreListedRefreshedAndChosen() {
        sim::PtyPair pty;
        QTemporaryDir byId;
        // The temporary folder becomes the stable-name folder, holding one link that leads to the
        // pty's slave side.
        const QString link = byId.filePath("usb-FTDI_FT232R_USB_UART_A10K3QX2-if00-port0");
        QVERIFY(QFile::link(pty.slavePath(), link));
        PortList::SetStableNameFolder(byId.path());
        QList<SerialPortEntry> present = {{"/dev/ttyS0", {}, {}, {}, {}}};
        // The lambda holds present by reference, so appending to it later changes what the next
        // refresh lists without installing the source again.
        PortList::SetSource([&] { return present; });

        frmProperties& p = Properties();
        p.tabs->setCurrentIndex(0);
        p.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        QCOMPARE(p.lstPorts->topLevelItemCount(), 1);
        present.append({pty.slavePath(), {}, "FT232R USB UART", "FTDI", "A10K3QX2"});
        // QTRY_COMPARE keeps processing events until its timeout, which gives the open dialog's
        // refresh time to list the new entry.
        QTRY_COMPARE(p.lstPorts->topLevelItemCount(), 2);
        const QTreeWidgetItem* adapter = p.lstPorts->topLevelItem(1);
        const QStringList shown = {adapter->text(0), adapter->text(1), adapter->text(2),
                                   adapter->text(3), adapter->text(4)};
        // The columns are the tty path, the name of the stable link that leads to it, then the
        // entry's three descriptive fields as given.
        QCOMPARE(shown, QStringList({pty.slavePath(), QFileInfo(link).fileName(), "FT232R USB UART",
                                     "FTDI", "A10K3QX2"}));

        // COM2 is selected before the click, so the chosen adapter is assigned to COM2.
        p.cboPort->setCurrentIndex(1);
        QTest::mouseClick(p.lstPorts->viewport(), Qt::LeftButton, {},
                          p.lstPorts->visualItemRect(p.lstPorts->topLevelItem(1)).center());
        // The click puts the stable link, not the tty path, into cboDevice. lblDevice shows the
        // link and then the tty it leads to.
        QCOMPARE(p.cboDevice->currentText(), link);
        QCOMPARE(p.lblDevice->text(), QStringLiteral("COM2 = %1 → %2").arg(link, pty.slavePath()));
        p.cmdOK_Click();
        settle();
        // The link is what gets stored, so DevicePathFor(2) returns it rather than the tty.
        QCOMPARE(SerialPort::DevicePathFor(2), link);
        Properties().cboPort->setCurrentIndex(1);
        QCOMPARE(Properties().lblDevice->text(),
                 QStringLiteral("COM2 = %1 → %2").arg(link, pty.slavePath()));
    }

    // Testar opens the chosen device with the chosen settings and reports the result in a prompt
    // without storing anything. The pty gives an information prompt naming COM3, the path and
    // 19200,n,8,1; the missing path gives a warning.
    void testButtonSaysWhetherTheChosenPortWorks() {
        sim::PtyPair pty;
        Prompts::Script prompts;
        frmProperties& p = Properties();
        p.cboPort->setCurrentIndex(2);
        p.cboSpeed->setCurrentText("19200");
        p.cboDevice->setCurrentText(pty.slavePath());
        QCOMPARE(p.cmdTest->text(), QStringLiteral("Testar"));
        p.cmdTest->click();
        p.cboDevice->setCurrentText("/dev/quellmar-no-such-device");
        p.cmdTest->click();
        QCOMPARE(prompts.shown().size(), 2);
        QCOMPARE(prompts.shown()[0].title, QStringLiteral("Quellmar"));
        QCOMPARE(prompts.shown()[0].icon, Prompts::Icon::Information);
        QCOMPARE(prompts.shown()[0].text,
                 QStringLiteral("A porta COM3 (%1) abriu e aceitou a configuração 19200,n,8,1.\n"
                                "A porta funciona; se a unidade responde, o Login mostra.")
                     .arg(pty.slavePath()));
        QCOMPARE(prompts.shown()[1].icon, Prompts::Icon::Warning);
        QVERIFY(prompts.shown()[1].text.startsWith(
            "A porta COM3 (/dev/quellmar-no-such-device) não existe."));
        QCOMPARE(SerialPort::DevicePathFor(3), QStringLiteral("/dev/ttyS2")); // nothing stored
    }

    // With "Testar"'s answer open over the dialog, OK underneath is still
    // reachable (a screen reader presses it): the settings are kept, the
    // dialog closes, and its answer stays until the operator closes it.
    void acceptedWhileTheTestAnswerIsOpen() {
        sim::PtyPair pty;
        // The QPointer becomes null once the dialog is deleted, which lets the end prove that
        // settle destroyed it.
        QPointer<frmProperties> dialog = &Properties();
        dialog->tabs->setCurrentIndex(0);
        dialog->cboDevice->setCurrentText(pty.slavePath());
        dialog->txtRetry->setText("5");
        QPointer<QMessageBox> answer;
        bool answerOutlivedTheDialog = false;
        QTimer watch;
        // Every 10 ms, this looks for a modal message box. The first time it sees one, it records
        // the box and presses the dialog's OK. Once the dialog is hidden or gone, it accepts the
        // box that is still open.
        connect(&watch, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // !answer lets the first branch run only once; later ticks that see the box fall
            // through to the second branch.
            if (box && !answer) {
                answer = box;
                pressAccessibly(button(*dialog, "OK"));
            } else if (box && (!dialog || !dialog->isVisible())) {
                answerOutlivedTheDialog = true;
                box->accept();
            }
        });
        watch.start(10);
        // Queued so it runs once exec has started its event loop, because exec blocks until the
        // dialog closes.
        QTimer::singleShot(0, dialog, [&] {
            QVERIFY(QTest::qWaitForWindowActive(dialog)); // the box opens over it
            dialog->cmdTest->click();
        });
        // exec returns after the accessible OK press accepts the dialog, while Testar's box is
        // still open.
        const int result = dialog->exec();
        watch.stop();
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(answerOutlivedTheDialog);
        QVERIFY(answer.isNull());
        // OK unloads the dialog even with the box open, but the object itself is only deleted on
        // settle.
        QVERIFY(!PropertiesLoaded());
        settle();
        QVERIFY(dialog.isNull());
        QCOMPARE(stored("Retry"), QStringLiteral("5"));
        // The path typed into cboDevice is stored for COM1, the port selected by default.
        QCOMPARE(SerialPort::DevicePathFor(1), pty.slavePath());
    }
};

QTEST_MAIN(tst_Properties)
#include "tst_properties.moc"
