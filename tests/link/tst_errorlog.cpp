#include "link/ErrorLog.h"
#include "link/Failure.h"
#include "link/Report.h"
#include "platform/Prompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QDateTime at(int y, int mo, int d, int h, int mi, int s, int ms) {
    return {QDate(y, mo, d), QTime(h, mi, s, ms)};
}

} // namespace

class tst_ErrorLog : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_previous;

private slots:
    void init() {
        m_previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }
    void cleanup() {
        QDir::setCurrent(m_previous);
        for (const QString& f : QDir(m_dir.path()).entryList(QDir::Files))
            QFile::remove(m_dir.filePath(f));
    }

    void fileNameCarriesTheDate() {
        QCOMPARE(LogFileName(QDate(2026, 3, 14)), QStringLiteral("Quellmar_Debug-20260314.log"));
    }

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
        LogErrorAt(at(2026, 3, 14, 9, 5, 7, 42), "MontaComando: 9 Subscript");
        const QFile::Permissions p = QFile::permissions("Quellmar_Debug-20260314.log");
        QVERIFY(p.testFlags(QFile::ReadOwner | QFile::WriteOwner));
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(p & others, QFile::Permissions());
    }

    // A replaced sink takes the lines and no file is written; an empty one
    // brings the file back.
    void replaceableSink() {
        QStringList taken;
        SetLogSink(
            [&](const QDateTime& when, const QString& text) { taken << LogLine(when, text); });
        Attempt("ValidaPacote", ReportVariant::LogOnly, [] { throw Failure::subscript(); });
        SetLogSink({});
        QCOMPARE(taken.size(), 1);
        QVERIFY(taken.first().endsWith(" ValidaPacote: 9 Subscript out of range"));
        QVERIFY(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());

        Attempt("ValidaPacote", ReportVariant::LogOnly, [] { throw Failure::subscript(); });
        QVERIFY(readAll(LogFileName(QDate::currentDate())).contains("ValidaPacote: 9 "));
    }

    void twoFailuresOneFileThenNewFileAfterMidnight() {
        LogErrorAt(at(2026, 3, 14, 23, 59, 59, 500), "first");
        LogErrorAt(at(2026, 3, 14, 23, 59, 59, 750), "second");
        LogErrorAt(at(2026, 3, 15, 0, 0, 0, 125), "third");
        QCOMPARE(readAll("Quellmar_Debug-20260314.log"),
                 QByteArray("14/03/2026 23:59:59.500 first\r\n"
                            "14/03/2026 23:59:59.750 second\r\n"));
        QCOMPARE(readAll("Quellmar_Debug-20260315.log"),
                 QByteArray("15/03/2026 00:00:00.125 third\r\n"));
    }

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
        bool after = false;
        const bool completed =
            Attempt("OpenPort", ReportVariant(variant), [] { throw Failure::overflow(); });
        after = true; // the caller goes on with its next statement
        QVERIFY(!completed && after);
        const QByteArray log = readAll(LogFileName(QDate::currentDate()));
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
        QVERIFY(QDir(m_dir.path()).mkdir(LogFileName(QDate::currentDate())));
        Prompts::Script prompts;
        Attempt("LoadSettings", ReportVariant::LogAndBox, [] { throw Failure::typeMismatch(); });
        QCOMPARE(prompts.messages(), QStringList{"LoadSettings: 13 Type mismatch"});
        QVERIFY(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());
        QDir(m_dir.path()).rmdir(LogFileName(QDate::currentDate()));
    }
};

QTEST_GUILESS_MAIN(tst_ErrorLog)
#include "tst_errorlog.moc"
