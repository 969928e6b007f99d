// The frame monitor against the unit simulator over a pty and TCP: a login's
// frames as the main window's monitor lists them, secrets masked, a bad CRC
// shown, and the rows saved as CSV.
#include "app/LoginMenu.h"
#include "app/TerminalStates.h"
#include "app/frmMonitor.h"
#include "app/frmTerminal.h"
#include "link/Commands.h"
#include "link/FrameText.h"
#include "platform/Prompts.h"
#include "sim/Faults.h"
#include "support/FileSizeLimit.h"
#include "support/SimulatorFixture.h"
#include "support/TerminalSession.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Column order of FrameColumns().
enum Column { Time, Direction, Unit, Code, Name, Length, Data, Crc };

QStringList row(const QTableWidget& table, int r) {
    QStringList texts;
    for (int c = 0; c < table.columnCount(); ++c)
        texts << table.item(r, c)->text();
    return texts;
}

QList<QStringList> rows(const QTableWidget& table) {
    QList<QStringList> out;
    for (int r = 0; r < table.rowCount(); ++r)
        out << row(table, r);
    return out;
}

// Selects the filter entry whose item data equals the frame code; findData gives -1 for a code the
// combo lacks, and setCurrentIndex(-1) then leaves no entry selected instead of failing.
void showOnly(frmMonitor& monitor, int code) {
    monitor.cboFilter->setCurrentIndex(monitor.cboFilter->findData(code));
}

} // namespace

class tst_FrameMonitor : public QObject, private TerminalSession {
    Q_OBJECT

    frmMonitor* monitor = nullptr;

    // Opens the main window's monitor, emptied of earlier tests' frames.
    void startOn(const QString& transport) {
        QVERIFY2(unit->start(transport), qPrintable(unit->errorString()));
        // Unit id 1 and the hardware password the login sends; the digits 8073 are what the
        // masking test later searches the whole table for.
        w->txtId->setText("1");
        w->txtHwPassword->setText("8073");
        w->mnuMonitor->trigger();
        monitor = w->monitor;
        QVERIFY(monitor && monitor->isVisible());
        monitor->cmdClear->click();
        QCOMPARE(monitor->lstFrames->rowCount(), 0);
    }

private slots:
    // Each test starts from a logged-out main window and must end with close() succeeding, so a
    // test that leaves the session unclosable fails in cleanup.
    void init() { open(ApplyLoggedOutState); }
    void cleanup() { QVERIFY(close()); }

    void listsALoginWithThePasswordMasked_data() { AddTransportRows(); }
    void listsALoginWithThePasswordMasked() {
        QFETCH(QString, transport);
        startOn(transport);
        QVERIFY(w->mnuMonitor->isEnabled()); // logged out, and still there
        // No prompt messages means the login went through without an error dialog.
        mnuLogin_Click(*w);
        QCOMPARE(prompts->messages(), QStringList());
        // Code 12 keeps the login request and also its reply, which has code 254 and carries the
        // answered code as data 0C, so exactly two rows remain.
        showOnly(*monitor, 12);
        const QList<QStringList> shown = rows(*monitor->lstFrames);
        QCOMPARE(shown.size(), 2);
        const QStringList request = shown.at(0);
        const QStringList reply = shown.at(1);
        // Neither the password nor its length: its size and bytes show as any secret does.
        QCOMPARE(request.mid(Direction, 5),
                 (QStringList{"Enviado", "1", "12", "Login", "********"}));
        QCOMPARE(request.at(Data), QStringLiteral("********"));
        QCOMPARE(reply.mid(Direction, 5), (QStringList{"Recebido", "1", "254", "Resposta", "1"}));
        QCOMPARE(reply.at(Data), QStringLiteral("0C"));
        QCOMPARE(request.at(Crc), QStringLiteral("ok"));
        QCOMPARE(reply.at(Crc), QStringLiteral("ok"));

        // Nowhere in the window, whatever the filter: not as digits, not as bytes.
        monitor->cboFilter->setCurrentIndex(0);
        QVERIFY(monitor->lstFrames->rowCount() >= 4); // the login, then the version query
        for (const QStringList& texts : rows(*monitor->lstFrames)) {
            const QString line = texts.join(QLatin1Char(' '));
            // The password is checked both as decimal text and as the spaced hex bytes of its
            // digits.
            QVERIFY2(!line.contains("8073") && !line.contains("08 00 07 03"), qPrintable(line));
        }
    }

    void showsABadCrc_data() { AddTransportRows(); }
    void showsABadCrc() {
        QFETCH(QString, transport);
        startOn(transport);
        // With badCrc set, the unit's replies carry a wrong CRC, so the login fails with the
        // prompt below and every ack row's Crc column reads "ruim" instead of "ok".
        unit->faults().badCrc = true;
        mnuLogin_Click(*w);
        QCOMPARE(prompts->messages(), QStringList{"Não foi possível logar no hardware"});
        showOnly(*monitor, Reply::kAck);
        // Guards the loop below against passing on an empty table.
        QVERIFY(monitor->lstFrames->rowCount() > 0);
        for (const QStringList& texts : rows(*monitor->lstFrames))
            QCOMPARE(texts.at(Crc), QStringLiteral("ruim"));
    }

    void pauseHoldsTheRowsUntilResumed() {
        startOn(QStringLiteral("pty"));
        // While paused, the button reads "Continuar" and new frames are held back; resuming adds
        // them all at once, so the count goes from 0 to at least 4.
        monitor->cmdPause->click();
        QCOMPARE(monitor->cmdPause->text(), QStringLiteral("Continuar"));
        mnuLogin_Click(*w);
        QCOMPARE(monitor->lstFrames->rowCount(), 0);
        monitor->cmdPause->click();
        QCOMPARE(monitor->cmdPause->text(), QStringLiteral("Pausar"));
        QVERIFY(monitor->lstFrames->rowCount() >= 4);
    }

    void savesTheRowsShownAsCsv() {
        startOn(QStringLiteral("tcp"));
        mnuLogin_Click(*w);
        showOnly(*monitor, 12);
        QTemporaryDir dir;
        const QString path = dir.filePath("quadros.csv");
        // The scripted prompt answers the save dialog with this path.
        prompts->text(path);
        monitor->cmdSave->click();
        QCOMPARE(prompts->messages(), QStringList());

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Each line ends in CRLF, so splitting on "\r\n" leaves an empty string after the last
        // row: header, two rows and that empty entry make 4.
        const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n");
        QCOMPARE(lines.size(), 4); // header, two rows, and the end of the last line
        // Every field is wrapped in double quotes and the fields are joined by commas.
        const auto quoted = [](const QStringList& fields) {
            return '"' + fields.join("\",\"") + '"';
        };
        QCOMPARE(lines.at(0), quoted(FrameColumns()));
        QCOMPARE(lines.at(1), quoted(row(*monitor->lstFrames, 0)));
        QCOMPARE(lines.at(2), quoted(row(*monitor->lstFrames, 1)));
        // Name, Length, Data and Crc of the login request, with the password still masked in the
        // file.
        QVERIFY(lines.at(1).contains("\"Login\",\"********\",\"********\",\"ok\""));
        QCOMPARE(lines.at(3), QString());
    }

    // A save that fails says so, with the path and the reason, and leaves
    // the file that was there (a file-size limit stands in for a full disk).
    void aFailedSaveIsReportedAndKeepsTheOldFile_data() {
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("no such folder") << false;
        QTest::newRow("full disk") << true;
    }
    void aFailedSaveIsReportedAndKeepsTheOldFile() {
        QFETCH(bool, fullDisk);
        startOn(QStringLiteral("pty"));
        mnuLogin_Click(*w);
        QTemporaryDir dir;
        // A missing folder makes opening fail; the full-disk case writes into a real directory
        // that already holds an old file.
        const QString path = fullDisk ? dir.filePath("quadros.csv")
                                      : QStringLiteral("/nonexistent-folder/quadros.csv");
        QFile old(path);
        // Five bytes of old content that the failed save must leave untouched.
        if (fullDisk)
            QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old\r\n") == 5);
        old.close();
        prompts->text(path);
        {
            // The limit lasts only for the click's scope; at 16 bytes the CSV cannot be written in
            // full, while RLIM_INFINITY leaves the no-folder case unlimited.
            const FileSizeLimit disk(fullDisk ? 16 : RLIM_INFINITY);
            monitor->cmdSave->click();
        }
        QCOMPARE(prompts->messages().size(), 1);
        QVERIFY2(prompts->messages()[0].startsWith(
                     QStringLiteral("Não foi possível salvar o arquivo %1: ").arg(path)),
                 qPrintable(prompts->messages()[0]));
        if (fullDisk) {
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("old\r\n"));
            // Only the original file remains, so no partial or temporary file was left beside it.
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"quadros.csv"});
        }
    }

    void oneMonitorPerWindow() {
        startOn(QStringLiteral("pty"));
        // Triggering the menu a second time must hand back the same monitor rather than opening
        // another.
        w->mnuMonitor->trigger();
        QCOMPARE(w->monitor, monitor);
    }
};

QTEST_MAIN(tst_FrameMonitor)
#include "tst_framemonitor.moc"
