/*
 * Tests the error log: file names carrying the date, the conversion of fractional seconds to
 * milliseconds, the line format, owner-only permissions, not following a link, a replaceable sink,
 * removal of old logs and the four report variants of Attempt. Each test points XDG_STATE_HOME at
 * a temporary folder and switches the current folder to an empty one. Logs therefore land under a
 * Quellmar subfolder of the temporary folder, and cleanup can prove nothing was written to the
 * current folder. Boxes are caught by a Prompts::Script, and the tests read its shown() list
 * instead of looking for a real dialog.
 */
#include "link/ErrorLog.h"
#include "link/Failure.h"
#include "link/Report.h"
#include "platform/Prompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Returns the marker text rather than an empty array when the file cannot be opened, so a missing
// log never equals expected empty content, and contains() checks against it come out false.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Builds a local date and time down to the millisecond, the form that LogErrorAt and LogLine take.
QDateTime at(int y, int mo, int d, int h, int mi, int s, int ms) {
    return {QDate(y, mo, d), QTime(h, mi, s, ms)};
}

} // namespace

class tst_ErrorLog : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QTemporaryDir m_current; // the folder the program was started from: stays empty
    // The folder that was current before init, restored in cleanup.
    QString m_previous;

    // Read from the environment on each call, so it follows the value init sets for the running
    // test.
    static QString state() {
        return QDir(qEnvironmentVariable("XDG_STATE_HOME")).filePath("Quellmar");
    }
    static QString log(const QString& name) { return QDir(state()).filePath(name); }

private slots:
    // The variable is set before any test body runs, so every log path resolves inside m_dir;
    // mkpath recreates the Quellmar folder that the previous cleanup removed.
    void init() {
        m_previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_current.path()));
        qputenv("XDG_STATE_HOME", m_dir.path().toUtf8());
        QDir(m_dir.path()).mkpath(QStringLiteral("Quellmar"));
    }
    // Checked before the current folder is restored, so a log written by relative path shows up
    // here; removing the Quellmar folder gives the next test a state folder with no log files.
    void cleanup() {
        QVERIFY2(QDir(m_current.path()).isEmpty(), "something was written to the current folder");
        QDir::setCurrent(m_previous);
        QDir(state()).removeRecursively();
    }

    void fileNameCarriesTheDate() {
        QCOMPARE(LogFileName(QDate(2026, 3, 14)), QStringLiteral("Quellmar_Debug-20260314.log"));
    }

    // These rows fix the rounding: 0.9996 s gives 1000 rather than wrapping to 0, and 0.0025 s,
    // half a millisecond past 2, gives 2 and not 3.
    void fractional_data() {
        QTest::addColumn<float>("t");
        QTest::addColumn<int>("ms");
        QTest::newRow("whole second") << 7.0f << 0;
        QTest::newRow("quarter") << 3.25f << 250;
        QTest::newRow("rounds up to a full thousand") << 0.9996f << 1000;
        QTest::newRow("half to even") << 0.0025f << 2;
    }
    void fractional() {
        QFETCH(float, t);
        QFETCH(int, ms);
        QCOMPARE(Fractional(t), ms);
    }

    void lineFormat_data() {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("line");
        QTest::newRow("quarter second")
            << at(2026, 3, 14, 9, 5, 7, 250) << "14/03/2026 09:05:07.250 MontaComando: 9 Subscript";
        // 32707.042 s after midnight is 32707.04297 as a 32-bit float.
        QTest::newRow("42 ms after nine")
            << at(2026, 3, 14, 9, 5, 7, 42) << "14/03/2026 09:05:07.042 MontaComando: 9 Subscript";
        // This row expects .999 and the same date, with no carry into the next day.
        QTest::newRow("last millisecond of the day")
            << at(2026, 3, 14, 23, 59, 59, 999)
            << "14/03/2026 23:59:59.999 MontaComando: 9 Subscript";
        QTest::newRow("a millisecond after midnight")
            << at(2026, 3, 15, 0, 0, 0, 1) << "15/03/2026 00:00:00.001 MontaComando: 9 Subscript";
    }
    void lineFormat() {
        QFETCH(QDateTime, when);
        QFETCH(QString, line);
        QCOMPARE(LogLine(when, "MontaComando: 9 Subscript"), line);
    }

    // The reports can name the unit's settings: nobody but the owner reads the log.
    void logIsCreatedOwnerOnly() {
        // LogErrorAt creates the file named for the date it is given, so the path checked below is
        // known in advance.
        LogErrorAt(at(2026, 3, 14, 9, 5, 7, 42), "MontaComando: 9 Subscript");
        const QFile::Permissions p = QFile::permissions(log("Quellmar_Debug-20260314.log"));
        // testFlags needs both owner bits set; the mask below then requires every group and other
        // bit to be clear.
        QVERIFY(p.testFlags(QFile::ReadOwner | QFile::WriteOwner));
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(p & others, QFile::Permissions());
    }

    // A log's name taken by a link (to a file of the user's, or a device) is
    // not followed out of the program's folder: what the link points to stays
    // as it was.
    void aLinkInPlaceOfTheLogIsNotFollowed() {
        // The target is in m_dir, outside the Quellmar folder, and it holds known content before
        // the link is made, so any appended line would show.
        const QString outside = m_dir.filePath(QStringLiteral("outside.txt"));
        QFile mine(outside);
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.write("mine\n");
        mine.close();
        // A symbolic link takes today's log name, the name that LogError writes to.
        QVERIFY(QFile::link(outside, LogFilePath(QDate::currentDate())));
        LogError(QStringLiteral("MontaComando: 9 Subscript"));
        QCOMPARE(readAll(outside), QByteArray("mine\n"));
    }

    // A replaced sink takes the lines and no file is written; an empty one
    // brings the file back.
    void replaceableSink() {
        QStringList taken;
        // The lambda holds taken by reference. The sink is reset before any check, so a failing
        // QCOMPARE cannot leave a sink that points at a dead local for later tests.
        SetLogSink(
            [&](const QDateTime& when, const QString& text) { taken << LogLine(when, text); });
        Attempt("ValidaPacote", ReportVariant::LogOnly, [] { throw Failure::subscript(); });
        SetLogSink({});
        QCOMPARE(taken.size(), 1);
        QVERIFY(taken.first().endsWith(" ValidaPacote: 9 Subscript out of range"));
        // The state folder holding no file at all shows that the sink replaced the file rather
        // than adding to it.
        QVERIFY(QDir(state()).entryList(QDir::Files).isEmpty());

        // With the empty sink in place, the same failure now reaches today's file.
        Attempt("ValidaPacote", ReportVariant::LogOnly, [] { throw Failure::subscript(); });
        QVERIFY(readAll(LogFilePath(QDate::currentDate())).contains("ValidaPacote: 9 "));
    }

    // Measured from 11 June 2026, 13 March is exactly 90 days back and is kept, while 12 March is
    // 91 days back and is removed; names that are not a dated log are left alone.
    void oldLogsAreRemoved_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("kept");
        QTest::newRow("91 days old") << "Quellmar_Debug-20260312.log" << false;
        QTest::newRow("90 days old") << "Quellmar_Debug-20260313.log" << true;
        QTest::newRow("today") << "Quellmar_Debug-20260611.log" << true;
        QTest::newRow("not a date") << "Quellmar_Debug-2026031x.log" << true;
        QTest::newRow("another file") << "notes-20200101.log" << true;
    }
    void oldLogsAreRemoved() {
        QFETCH(QString, name);
        QFETCH(bool, kept);
        QFile file(log(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        RemoveOldLogs(QDate(2026, 6, 11));
        QCOMPARE(QFile::exists(log(name)), kept);
    }

    // The file is chosen by each line's own timestamp, not by today's date, and lines are appended
    // with CRLF endings; 500 ms before midnight and 125 ms after land in different files.
    void twoFailuresOneFileThenNewFileAfterMidnight() {
        LogErrorAt(at(2026, 3, 14, 23, 59, 59, 500), "first");
        LogErrorAt(at(2026, 3, 14, 23, 59, 59, 750), "second");
        LogErrorAt(at(2026, 3, 15, 0, 0, 0, 125), "third");
        QCOMPARE(readAll(log("Quellmar_Debug-20260314.log")),
                 QByteArray("14/03/2026 23:59:59.500 first\r\n"
                            "14/03/2026 23:59:59.750 second\r\n"));
        QCOMPARE(readAll(log("Quellmar_Debug-20260315.log")),
                 QByteArray("15/03/2026 00:00:00.125 third\r\n"));
    }

    // The variant is carried as an int and cast back in the test. LogAndBox titles the box with
    // the caller's name. BoxErro shows a box titled Erro with a comma form and does not log.
    // Silent neither logs nor shows anything.
    void reportVariants_data() {
        QTest::addColumn<int>("variant");
        QTest::addColumn<bool>("logged");
        QTest::addColumn<QString>("boxTitle");
        QTest::addColumn<QString>("boxText");
        QTest::newRow("log and box") << int(ReportVariant::LogAndBox) << true << "OpenPort"
                                     << "OpenPort: 6 Overflow";
        QTest::newRow("log only") << int(ReportVariant::LogOnly) << true << ""
                                  << "";
        QTest::newRow("Erro box") << int(ReportVariant::BoxErro) << false << "Erro"
                                  << "Erro 6, Overflow";
        QTest::newRow("silent") << int(ReportVariant::Silent) << false << ""
                                << "";
    }
    void reportVariants() {
        QFETCH(int, variant);
        QFETCH(bool, logged);
        QFETCH(QString, boxTitle);
        QFETCH(QString, boxText);
        Prompts::Script prompts;
        // Set only if Attempt returns instead of letting the exception escape.
        bool after = false;
        const bool completed =
            Attempt("OpenPort", ReportVariant(variant), [] { throw Failure::overflow(); });
        after = true; // the caller goes on with its next statement
        QVERIFY(!completed && after);
        const QByteArray log = readAll(LogFilePath(QDate::currentDate()));
        // For a missing file, contains() runs on the marker text and gives false, which matches
        // the variants that never log.
        QCOMPARE(log.contains("OpenPort: 6 Overflow\r\n"), logged);
        QCOMPARE(prompts.shown().size(), boxTitle.isEmpty() ? 0 : 1);
        if (!boxTitle.isEmpty()) {
            QCOMPARE(prompts.shown()[0].title, boxTitle);
            QCOMPARE(prompts.shown()[0].text, boxText);
        }
    }

    // A log that cannot be written (here its name is taken by a folder, which
    // stops even an administrator): the box still appears, nothing else happens.
    void unwritableLogChangesNothingElse() {
        // A folder at the log path makes opening the file fail.
        QVERIFY(QDir().mkdir(LogFilePath(QDate::currentDate())));
        Prompts::Script prompts;
        Attempt("LoadSettings", ReportVariant::LogAndBox, [] { throw Failure::typeMismatch(); });
        QCOMPARE(prompts.messages(), QStringList{"LoadSettings: 13 Type mismatch"});
        // QDir::Files leaves out the blocking folder, so an empty list means no other file was
        // created in its place.
        QVERIFY(QDir(state()).entryList(QDir::Files).isEmpty());
        QDir().rmdir(LogFilePath(QDate::currentDate()));
    }
};

QTEST_GUILESS_MAIN(tst_ErrorLog)
#include "tst_errorlog.moc"
