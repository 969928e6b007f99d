// The service report page: what it holds for a logged-in and a logged-out
// unit, how it escapes outside texts, that no secret reaches it, and the
// error log's last lines across the dated files.
#include "link/ErrorLog.h"
#include "link/Failure.h"
#include "link/FrameLog.h"
#include "link/LogTail.h"
#include "link/Report.h"
#include "operations/LoginCommands.h"
#include "operations/ServiceReport.h"
#include "platform/Text.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

namespace {

// kAt fixes the moment for the report date, frame times, log file dates and file names, for
// example "13/12/2026 20:45:07" on the page and "20261213-2045" in a name, where the seconds are
// dropped.
const QDateTime kAt(QDate(2026, 12, 13), QTime(20, 45, 7));

// LoggedIn is a unit reached over TCP with login done and firmware, signal and status read; the
// other rows copy it and change one part, so its values are the baseline that each expectation is
// measured against.
ServiceReportInput LoggedIn() {
    ServiceReportInput in;
    in.at = kAt;
    in.toolVersion = ToolVersionText();
    in.connection.transport = TransportKind::Tcp;
    in.connection.host = QStringLiteral("relay.example.net");
    in.connection.hostPort = QStringLiteral("4001");
    // The status keeps the unit's own \r\n line ends; the sections test expects them shown as \n,
    // with no \r anywhere on the page.
    in.unit = {true, QStringLiteral("Versão do firmware: 2.3.1 Build: 0"),
               QStringLiteral("Sinal: 17dB - 54 %"),
               QStringLiteral("Status do equipamento: \r\nCausa do Restart: 0\r\n")};
    in.parameters.id = QStringLiteral("1");
    in.parameters.apn = QStringLiteral("apn.one");
    return in;
}

// LoggedOut keeps the same connection and parameters, but the flag is false and only a firmware
// text is left, with signal and status empty, so the page must say they were not read.
ServiceReportInput LoggedOut() {
    ServiceReportInput in = LoggedIn();
    in.unit = {false, QStringLiteral("Firmware:  2. 3. 1b 0"), {}, {}};
    return in;
}

// Frame builds a frame from unit 1 stamped at kAt, whose length always equals the payload size;
// with secret true every byte is marked masked, and the CRC is always marked good.
LoggedFrame Frame(int code, const QByteArray& payload, bool secret) {
    LoggedFrame f;
    f.ms = kAt.toMSecsSinceEpoch();
    f.isFrame = true;
    f.unitId = 1;
    f.code = code;
    f.length = static_cast<int>(payload.size());
    f.payload = payload;
    f.masked = QList<bool>(payload.size(), secret);
    f.crcOk = true;
    return f;
}

// StateFolder is where the dated logs live; init points XDG_STATE_HOME at a temporary folder, so
// the tests never touch a real log.
QString StateFolder() {
    return QDir(qEnvironmentVariable("XDG_STATE_HOME")).filePath(QStringLiteral("Quellmar"));
}

// WriteLog appends lines "prefix 1" to "prefix N", each ending in \r\n, to the log of the given
// date; a failed open is recorded as a test failure and nothing is written.
void WriteLog(const QDate& date, const QString& prefix, int lines) {
    QDir().mkpath(StateFolder());
    QFile file(LogFilePath(date));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
    for (int i = 1; i <= lines; ++i)
        file.write(QStringLiteral("%1 %2\r\n").arg(prefix).arg(i).toUtf8());
}

// Every way a secret's bytes could show: as text, and in hex as a frame dump
// would write them, spaced or not, in either case.
QStringList Forms(const QString& secret, const QByteArray& bytes) {
    // For bytes 3F 12 01 these give "3f 12 01" and "3f1201", and the list adds their upper-case
    // forms.
    const QString spaced = QString::fromLatin1(bytes.toHex(' '));
    const QString joined = QString::fromLatin1(bytes.toHex());
    return {secret, spaced, spaced.toUpper(), joined, joined.toUpper()};
}

} // namespace

// Lets QTest data columns carry a ServiceReportInput by value.
Q_DECLARE_METATYPE(ServiceReportInput)

class tst_ServiceReport : public QObject {
    Q_OBJECT
    QTemporaryDir m_state;

private slots:
    // Runs before every test function and data row: it points logging at the temporary folder and
    // empties it, so log lines from an earlier row cannot reach a later one.
    void init() {
        qputenv("XDG_STATE_HOME", m_state.path().toUtf8());
        QDir(StateFolder()).removeRecursively();
    }

    // Each row gives an input, texts the page must contain and texts it must not; with no frames
    // and no log lines, the page has to say so in its own words.
    void sections_data() {
        QTest::addColumn<ServiceReportInput>("input");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("logged in")
            << LoggedIn()
            << QStringList{"<h1>Relatório de serviço</h1>",
                           "13/12/2026 20:45:07",
                           ToolVersionText(),
                           "<th>Comunica via</th><td>Porta TCP</td>",
                           "<td>relay.example.net</td>",
                           "<td>4001</td>",
                           "Versão do firmware: 2.3.1 Build: 0",
                           "Sinal: 17dB - 54 %",
                           "Status do equipamento: \nCausa do Restart: 0\n",
                           "<td>apn.one</td>",
                           "Nenhum quadro registrado.",
                           "Nenhuma linha no registro de erros."}
            << QStringList{"não estava conectada", "\r", "<th>Porta serial</th>",
                           "<th>Configuração da porta</th>", "<th>Telefone do modem</th>"};
        // A serial connection still carries the TCP host in its input, yet the page must show only
        // the device and line settings, which proves that rows are chosen by transport and not by
        // which fields happen to be filled.
        ServiceReportInput serial = LoggedIn();
        serial.connection.transport = TransportKind::Serial;
        serial.connection.commPort = 1;
        serial.connection.devicePath = QStringLiteral("/dev/ttyUSB0");
        serial.connection.lineSettings = QStringLiteral("9600,n,8,1");
        QTest::newRow("over a serial line")
            << serial
            << QStringList{"<th>Porta serial</th><td>/dev/ttyUSB0</td>",
                           "<th>Configuração da porta</th><td>9600,n,8,1</td>"}
            << QStringList{"<th>IP do host</th>", "<th>Porta de serviço</th>",
                           "<th>Telefone do modem</th>", "relay.example.net"};
        // The modem row starts from the serial one, so the serial port row stays and the phone row
        // is added.
        ServiceReportInput modem = serial;
        modem.connection.transport = TransportKind::Modem;
        modem.connection.phone = QStringLiteral("0800123456");
        QTest::newRow("over a modem")
            << modem
            << QStringList{"<th>Porta serial</th><td>/dev/ttyUSB0</td>",
                           "<th>Telefone do modem</th><td>0800123456</td>"}
            << QStringList{"<th>IP do host</th>", "relay.example.net"};
        QTest::newRow("logged out")
            << LoggedOut()
            << QStringList{"A unidade não estava conectada (sem login): sinal e status não lidos.",
                           "<th>Firmware (último lido)</th><td>Firmware:  2. 3. 1b 0</td>"}
            << QStringList{"Status do equipamento", "<th>Sinal</th>"};
        // Logged in but with empty readings: each empty reading shows "não lido", and the
        // logged-out sentence must not appear.
        ServiceReportInput failed = LoggedIn();
        failed.unit.signal.clear();
        failed.unit.status.clear();
        QTest::newRow("readings failed") << failed << QStringList{"<th>Sinal</th><td>não lido</td>"}
                                         << QStringList{"Causa do Restart", "não estava conectada"};
        // The table heading counts the frames (2) and the log heading counts the lines (1); the
        // payload 3F 12 01 is dumped as upper-case hex, spaced.
        ServiceReportInput frames = LoggedIn();
        frames.frames = {Frame(63, QByteArray(1, char(18)), false),
                         Frame(254, QByteArray("\x3f\x12\x01", 3), false)};
        frames.logLines = {QStringLiteral("13/12/2026 20:44:01.002 GetFirmwareVersion: 9 x")};
        QTest::newRow("frames and log")
            << frames
            << QStringList{"Últimos quadros (2)",
                           "<th>Hora</th><th>Direção</th>",
                           "<td>Leitura</td>",
                           "<td class=\"data\">3F 12 01</td>",
                           "Registro de erros (últimas 1 linhas)",
                           "<pre>13/12/2026 20:44:01.002 GetFirmwareVersion: 9 x</pre>"}
            << QStringList{"Nenhum quadro"};
    }
    // Each failed check names the text it looked for, so a failing row shows which piece of the
    // page went wrong.
    void sections() {
        QFETCH(ServiceReportInput, input);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        const QString html = ServiceReportHtml(input);
        for (const QString& text : present)
            QVERIFY2(html.contains(text), qPrintable(text));
        for (const QString& text : absent)
            QVERIFY2(!html.contains(text), qPrintable(text));
        // A page that stands alone: nothing fetched, nothing run.
        for (const char* outside : {"<script", "<link", "src=", "href=", "http:", "https:"})
            QVERIFY2(!html.contains(QLatin1String(outside)), outside);
        // A DOCTYPE and a utf-8 charset let the saved file show its accented Portuguese text
        // correctly when opened on its own.
        QVERIFY(html.startsWith("<!DOCTYPE html>"));
        QVERIFY(html.contains("<meta charset=\"utf-8\">"));
    }

    // The unit's texts, the parameter set and the log come from outside.
    void outsideTextIsEscaped_data() {
        // Each row puts the same hostile text into a different outside source and names the
        // escaped form the page must show.
        QTest::addColumn<ServiceReportInput>("input");
        QTest::addColumn<QString>("shown");
        // The hostile text holds all four of <, >, " and &, so a single row shows that each one
        // becomes its entity.
        const QString hostile = QStringLiteral("<script>alert(\"x\")</script>&");
        const QString shown =
            QStringLiteral("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;&amp;");
        ServiceReportInput apn = LoggedIn();
        apn.parameters.apn = hostile;
        QTest::newRow("apn") << apn << shown;
        ServiceReportInput status = LoggedIn();
        status.unit.status = hostile;
        QTest::newRow("status") << status << shown;
        ServiceReportInput log = LoggedIn();
        log.logLines = {hostile};
        QTest::newRow("log") << log << shown;
        ServiceReportInput host = LoggedIn();
        host.connection.host = hostile;
        QTest::newRow("host") << host << shown;
        // Control bytes 0x01 and 0x1B must each become U+FFFD while the letters around them stay.
        ServiceReportInput control = LoggedIn();
        control.unit.signal = QStringLiteral("a\x01\x1b"
                                             "b");
        QTest::newRow("control characters") << control << QStringLiteral("a\uFFFD\uFFFDb");
    }
    // On failure the whole page is printed, since the escaped text could have landed anywhere in
    // it.
    void outsideTextIsEscaped() {
        QFETCH(ServiceReportInput, input);
        QFETCH(QString, shown);
        const QString html = ServiceReportHtml(input);
        QVERIFY(!html.contains("<script"));
        QVERIFY2(html.contains(shown), qPrintable(html));
    }

    // The secrets reach the page only through the shared frame store and the error log, which
    // CollectServiceReport reads, so the frames must be kept and the errors logged before it is
    // called.
    void holdsNoSecret() {
        UnitParameters p = LoggedIn().parameters;
        p.hwPassword = QStringLiteral("80735");
        p.pin = QStringLiteral("5813");
        p.password = QStringLiteral("SegredoApnUm");
        p.password2 = QStringLiteral("SegredoApnDois");
        // What the unit's traffic carried: the login, the PIN, the two APN
        // passwords, each kept masked.
        Frames().keep(Frame(12, PasswordDigits(p.hwPassword), true));
        // The PIN and the two APN passwords travel as CP1252 bytes, and each byte is marked
        // masked.
        Frames().keep(Frame(18, ToCp1252(p.pin), true));
        Frames().keep(Frame(48, ToCp1252(p.password), true));
        Frames().keep(Frame(80, ToCp1252(p.password2), true));
        // Both error lines carry kAt's date and go to the log that init emptied, so the report's
        // log section holds just these two.
        LogErrorAt(kAt, ReportText(QStringLiteral("mnuLogin_Click"), Failure::typeMismatch()));
        LogErrorAt(kAt, ReportText(QStringLiteral("GetFirmwareVersion"), Failure::subscript()));
        const ServiceReportInput in =
            CollectServiceReport(p, ParameterSource::Form, LoggedIn().connection, LoggedIn().unit);
        const QString html = ServiceReportHtml(in);
        // The login is searched for in both its digit encoding and in CP1252, since the two byte
        // forms can differ; each of the four secrets is checked as text and as hex, spaced or
        // joined, in any letter case.
        QStringList forms = Forms(p.hwPassword, PasswordDigits(p.hwPassword)) +
                            Forms(p.hwPassword, ToCp1252(p.hwPassword));
        for (const QString* secret : {&p.pin, &p.password, &p.password2})
            forms += Forms(*secret, ToCp1252(*secret));
        for (const QString& form : forms)
            QVERIFY2(!html.contains(form, Qt::CaseInsensitive), qPrintable(form));
        // The frames and the log are in it, the secrets shown as masked.
        QVERIFY(html.contains("Últimos quadros (4)"));
        QVERIFY(html.contains("mnuLogin_Click: 13 Type mismatch"));
        // Nor their lengths: the login's five digits show as any secret does.
        QVERIFY(html.contains("<td>Login</td><td>********</td><td class=\"data\">********</td>"));
        // No spaced asterisks means masked bytes are never dumped one per byte, which would reveal
        // how many there are.
        QVERIFY(!html.contains("** **"));
        QVERIFY(html.contains("<td>********</td>"));
    }

    // The frame table stays inside a laptop's page width: a status reply's
    // hundred bytes wrap within "Dados" instead of widening the page.
    void framesWrapInsideThePage() {
        // Each frame carries 101 bytes, 'A' then 100 bytes of 0x5A, as a long status reply would.
        ServiceReportInput in = LoggedIn();
        for (int i = 0; i < 3; ++i)
            in.frames << Frame(254, QByteArray(1, char(65)) + QByteArray(100, '\x5A'), false);
        // QTextDocument lays the page out at 1366 pixels; if a cell would not wrap, the document
        // grows wider than that and the check fails.
        QTextDocument page;
        page.setHtml(ServiceReportHtml(in));
        page.setTextWidth(1366);
        QVERIFY2(page.size().width() <= 1366, qPrintable(QString::number(page.size().width())));
    }

    // Rows give the line counts of an older and a newer dated log and the lines expected back,
    // oldest first. The rows expect 200 lines: 100 from the older file plus all 100 of today's, or
    // only today's newest 200 when it holds 250.
    void lastLogLines_data() {
        QTest::addColumn<int>("older");
        QTest::addColumn<int>("newer");
        QTest::addColumn<QStringList>("wanted");
        QStringList across;
        for (int i = 51; i <= 150; ++i)
            across << QStringLiteral("old %1").arg(i);
        for (int i = 1; i <= 100; ++i)
            across << QStringLiteral("new %1").arg(i);
        QTest::newRow("250 lines in two days") << 150 << 100 << across;
        QStringList newest;
        for (int i = 51; i <= 250; ++i)
            newest << QStringLiteral("new %1").arg(i);
        QTest::newRow("today alone is enough") << 10 << 250 << newest;
        QTest::newRow("fewer than asked") << 1 << 2 << QStringList{"old 1", "new 1", "new 2"};
        QTest::newRow("no log") << 0 << 0 << QStringList();
    }
    // The older log is dated three days before kAt and the newer one on kAt's date, so a gap
    // between dates must not stop the reading; each \r\n line end is gone from the result.
    void lastLogLines() {
        QFETCH(int, older);
        QFETCH(int, newer);
        QFETCH(QStringList, wanted);
        if (older)
            WriteLog(kAt.date().addDays(-3), QStringLiteral("old"), older);
        if (newer)
            WriteLog(kAt.date(), QStringLiteral("new"), newer);
        // The folder is made here as well, since in the "no log" row WriteLog never runs.
        QDir().mkpath(StateFolder());
        // An extra file named like a log but carrying no date must be ignored; none of the
        // expected lists holds its line.
        QFile other(QDir(StateFolder()).filePath(QStringLiteral("Quellmar_Debug-notas.log")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("not a dated log\r\n");
        other.close();
        QCOMPARE(LastLogLines(kReportLogLines), wanted);
    }

    // Names follow "Relatorio-<id>-yyyyMMdd-HHmm.html"; an empty id drops its part and its dash,
    // and "../1/2" keeps only "12", so an id can never lead the file into another folder.
    void fileName_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("identifier") << "1234"
                                    << "Relatorio-1234-20261213-2045.html";
        QTest::newRow("no identifier") << ""
                                       << "Relatorio-20261213-2045.html";
        QTest::newRow("no folders") << "../1/2"
                                    << "Relatorio-12-20261213-2045.html";
    }
    void fileName() {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QCOMPARE(ServiceReportFileName(id, kAt), name);
    }

    // The report saved first is read back as UTF-8 and must match exactly; a save into a missing
    // folder must fail with a message and leave no file.
    void savedWholeOrNotAtAll() {
        QTemporaryDir dir;
        const QString html = ServiceReportHtml(LoggedIn());
        const QString path = dir.filePath(QStringLiteral("r.html"));
        QString error;
        QVERIFY(SaveServiceReport(path, html, error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), html);
        const QString missing = dir.filePath(QStringLiteral("no/such/folder/r.html"));
        QVERIFY(!SaveServiceReport(missing, html, error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(missing));
        // A full disk (a file-size limit stands in for it): the report saved
        // before stays whole, and nothing else is left beside it.
        error.clear();
        {
            // The limit lives only inside this block, so the earlier report is read back once it
            // has ended.
            const FileSizeLimit fullDisk(64);
            QVERIFY(!SaveServiceReport(path, html + QStringLiteral("<!-- newer -->"), error));
        }
        QVERIFY(!error.isEmpty());
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(kept.readAll()), html);
        // Only r.html is left, so a failed save leaves no partial or temporary file beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"r.html"});
    }
};

// QTEST_MAIN builds a main that runs every private slot; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(tst_ServiceReport)
#include "tst_servicereport.moc"
