// The service report against the unit simulator over a pty and TCP: what a
// logged-in unit is asked, what the saved page holds, and the menu's flow in
// the main window.
#include "app/ReportMenu.h"
#include "app/TerminalStates.h"
#include "app/frmTerminal.h"
#include "operations/ServiceReadings.h"
#include "platform/Prompts.h"
#include "runner/CommandConnection.h"
#include "sim/SimFrame.h"
#include "sim/UnitState.h"
#include "support/RecordingView.h"
#include "support/SimulatorFixture.h"
#include "support/TerminalSession.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kResetQuestion = QStringLiteral("Deseja resetar contadores?");

// Returns an empty string when the file cannot be opened, so a report that was never written fails
// the later contains checks instead of stopping the test.
QString readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The status payloads the unit received.
QList<QByteArray> statusPayloads(sim::Simulator& unit) {
    // Keeps the payloads of every code-65 frame in the order they arrived, so a list with one
    // entry means exactly one status request reached the unit.
    QList<QByteArray> payloads;
    for (const sim::Frame& f : unit.receivedFrames())
        if (f.code() == 65)
            payloads << f.payload();
    return payloads;
}

} // namespace

// TerminalSession provides unit, w, prompts, open and close. m_dir holds each test's report file
// and is removed with the test object.
class tst_ServiceReportE2E : public QObject, private TerminalSession {
    Q_OBJECT
    QTemporaryDir m_dir;

    void startOn(const QString& transport) {
        // A transport that fails to start fails the test and shows the simulator's own error text.
        QVERIFY2(unit->start(transport), qPrintable(unit->errorString()));
        // The report's signal line is checked as "Sinal: 17dB".
        unit->unit().signal = 17;
        // Read low byte first, 0x2C and 0x01 make 0x012C = 300. That is the "Counter TX RS232:
        // 300" line both the readings and the saved page must show.
        unit->unit().status[16 - 2] = char(0x2C);
        unit->unit().status[17 - 2] = char(0x01);
        // Unit id 1, the same id readingsOfALoggedInUnit gives UnitParameters directly.
        w->txtId->setText("1");
    }
    // Runs the menu item with the save dialog answered by path.
    void runMenu(const QString& path) {
        // Queues the answer for the save dialog. cancelledDialogSavesNothing passes an empty
        // string to stand for a cancelled dialog.
        prompts->text(path);
        // The item must be enabled in whatever state the test left the window, whether logged in
        // or logged out.
        QVERIFY(w->mnuRelatorio->isEnabled());
        w->mnuRelatorio->trigger();
    }

private slots:
    // Each test starts from the logged-out window, and closing it afterwards must succeed.
    void init() { open(ApplyLoggedOutState); }
    void cleanup() { QVERIFY(close()); }

    void menuEntry() {
        QMenu* help = nullptr;
        for (QAction* a : w->menuBar()->actions())
            if (a->text() == QStringLiteral("A&juda"))
                help = a->menu();
        QVERIFY(help);
        QVERIFY(help->actions().contains(w->mnuRelatorio));
        QCOMPARE(w->mnuRelatorio->text(), QStringLiteral("Relatório de serviço"));
        QVERIFY(w->mnuRelatorio->isEnabled());
        // The item stays enabled across the change to the logged-in state as well.
        ApplyLoggedInState(*w);
        QVERIFY(w->mnuRelatorio->isEnabled());
    }

    // The window-free readings, as the command line would take them.
    void readingsOfALoggedInUnit_data() { AddTransportRows(); }
    void readingsOfALoggedInUnit() {
        QFETCH(QString, transport);
        startOn(transport);
        UnitParameters p;
        p.id = QStringLiteral("1");
        RecordingView view;
        UnitReadings readings;
        {
            const CommandConnection connection;
            readings = ReadUnitForReport(p, view);
        }
        QVERIFY(readings.connected);
        QCOMPARE(readings.firmware, QStringLiteral("Versão do firmware: 2.3.1 Build: 0"));
        // Only the start is pinned; the signal text may go on after "17dB".
        QVERIFY2(readings.signal.startsWith(QStringLiteral("Sinal: 17dB")),
                 qPrintable(readings.signal));
        QVERIFY(readings.status.contains(QStringLiteral("\r\nCounter TX RS232: 300\r\n")));
        // Exactly one status frame with that one-byte payload. Any further status request, such as
        // a reset, would add a second entry.
        QCOMPARE(statusPayloads(unit->simulator()), QList<QByteArray>{QByteArray(1, char(63))});
        // A read without the window must not put a single prompt in front of the operator.
        QVERIFY(prompts->shown().isEmpty());
    }

    void loggedInReport_data() { AddTransportRows(); }
    void loggedInReport() {
        QFETCH(QString, transport);
        startOn(transport);
        ApplyLoggedInState(*w);
        // Distinctive values, so the page can be searched for them and must not contain them.
        w->txtHwPassword->setText("80735");
        w->txtPIN->setText("5813");
        const QString path = m_dir.filePath(QStringLiteral("logged-in.html"));
        runMenu(path);
        const QString html = readAll(path);
        QVERIFY(html.contains(QStringLiteral("Versão do firmware: 2.3.1 Build: 0")));
        QVERIFY(html.contains(QStringLiteral("<th>Sinal</th><td>Sinal: 17dB")));
        // The readings carry "\r\n" between status lines, while the page holds "\n". The saved
        // text therefore changes line endings.
        QVERIFY(html.contains(QStringLiteral("\nCounter TX RS232: 300\n")));
        QVERIFY(!html.contains(QStringLiteral("80735")));
        QVERIFY(!html.contains(QStringLiteral("5813")));
        // The form's values are not shown as if the unit held them.
        QVERIFY(html.contains(QStringLiteral("Valores do formulário (não lidos da unidade)")));
        QVERIFY(!html.contains(QStringLiteral("Parâmetros (senhas e PIN mascarados)")));
        // The counters stay: the question is neither asked nor answered yes.
        QVERIFY(!prompts->messages().contains(kResetQuestion));
        QCOMPARE(statusPayloads(unit->simulator()), QList<QByteArray>{QByteArray(1, char(63))});
        // The low counter byte is still 0x2C, so the unit's counters were left untouched.
        QCOMPARE(unit->unit().status.at(16 - 2), char(0x2C));
        QCOMPARE(prompts->messages(),
                 QStringList{QStringLiteral("Relatório gravado em \"%1\".").arg(path)});
        // The progress bar is back at 0 once the report is saved.
        QCOMPARE(w->ProgressBar1->value(), 0);
    }

    void loggedOutReportAsksNothing() {
        // The logged-in state is never applied, so the report only notes that the unit was not
        // connected.
        startOn("pty");
        const QString path = m_dir.filePath(QStringLiteral("logged-out.html"));
        runMenu(path);
        const QString html = readAll(path);
        QVERIFY(html.contains(QStringLiteral("A unidade não estava conectada")));
        QVERIFY(!html.contains(QStringLiteral("Counter TX RS232")));
        // Not a single frame reaches the unit in this case.
        QVERIFY(unit->simulator().receivedFrames().isEmpty());
    }

    void cancelledDialogSavesNothing() {
        startOn("pty");
        runMenu({});
        // Only the save dialog was shown, and no message follows the cancel.
        QCOMPARE(prompts->shown().size(), 1);
        QCOMPARE(prompts->shown().first().kind, Prompts::Kind::SaveFile);
        QCOMPARE(prompts->shown().first().title, QStringLiteral("Relatório de serviço"));
    }

    void writeFailureIsReported() {
        startOn("pty");
        // The folder does not exist, so writing the file fails.
        const QString path = m_dir.filePath(QStringLiteral("no/such/folder/r.html"));
        runMenu(path);
        QCOMPARE(prompts->messages().size(), 1);
        // Only the prefix with the path is pinned. The error detail after the colon is left free.
        QVERIFY2(prompts->messages().first().startsWith(
                     QStringLiteral("Não foi possível gravar o relatório em \"%1\": ").arg(path)),
                 qPrintable(prompts->messages().first()));
        QCOMPARE(prompts->shown().last().icon, Prompts::Icon::Warning);
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_MAIN(tst_ServiceReportE2E)
#include "tst_servicereportmenu.moc"
