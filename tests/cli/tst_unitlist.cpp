// A list of units as a production line runs it: read and checked before any
// unit is touched, then run with each unit's line and record written as it ends.
#include "CliRun.h"
#include "cli/BatchWatch.h"
#include "cli/CliOptions.h"
#include "cli/UnitList.h"
#include "cli/UnitRun.h"
#include "config/ConfigFile.h"
#include "config/WriteParameters.h"
#include "support/FileSizeLimit.h"
#include "support/FirmwareImages.h"
#include "support/SimulatorFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

namespace {

// A set every check of the whole write passes.
StoredParameters templateSet() {
    // Every field holds a value the write's checks accept. initTestCase confirms this with
    // WriteFault before any row relies on t.k57.
    StoredParameters s;
    UnitParameters& p = s.unit;
    p.hwPassword = QStringLiteral("8073");
    p.id = QStringLiteral("1");
    p.newId = QStringLiteral("1");
    p.pin = QStringLiteral("1234");
    p.apn = QStringLiteral("gprs.net");
    p.ip = QStringLiteral("10.0.0.1");
    p.port = QStringLiteral("8000");
    p.tmpAutentica = QStringLiteral("15");
    p.delay = QStringLiteral("5");
    p.speed = 0;
    p.setParity(0);
    return s;
}

// Parses the command text as quellmar-cli would, after --units list.csv. If parsing gives no
// options, the bare set with only the list name comes back. "read --results /t/r.jsonl" becomes
// the words read, --results and /t/r.jsonl.
CliOptions optionsFor(const QString& command) {
    CliOptions o;
    o.units = QStringLiteral("list.csv");
    const QStringList words = command.split(QLatin1Char(' '));
    const CliParse parse = ParseCliArguments(
        QStringList{QStringLiteral("quellmar-cli"), QStringLiteral("--units"), o.units} + words);
    return parse.options ? *parse.options : o;
}

// Simulated units on loopback TCP (or their ptys), one per row.
struct Units {
    // Index i is the unit of the list's i-th data row, which sits on line i + 2 under a header.
    std::vector<std::unique_ptr<SimulatorFixture>> units;

    // Starts count more simulators and returns false at the first that fails, leaving those
    // already made in the vector.
    bool start(int count, const QString& transport = QStringLiteral("tcp")) {
        for (int i = 0; i < count; ++i) {
            units.push_back(std::make_unique<SimulatorFixture>());
            if (!units.back()->start(transport))
                return false;
        }
        return true;
    }
    // at() throws on an index past the started units instead of reading beyond the vector.
    SimulatorFixture& operator[](std::size_t i) { return *units.at(i); }
    // One row per unit: id 1, the relay or device, password 8073, then the
    // given extra cells.
    QString rows(const QStringList& extra = {}) const {
        QString text;
        for (std::size_t i = 0; i < units.size(); ++i) {
            const SimulatorFixture& unit = *units.at(i);
            const QString line = unit.ptyPath().isEmpty()
                                     ? QStringLiteral("127.0.0.1,%1").arg(unit.tcpPort())
                                     : unit.ptyPath();
            text += QStringLiteral("1,%1,8073,%2\n").arg(line, extra.value(qsizetype(i)));
        }
        return text;
    }
    // True only when no simulator received a single frame. This is how the tests show that a list
    // fault or a check opened no line.
    bool untouched() const {
        return std::all_of(units.begin(), units.end(), [](const auto& unit) {
            return unit->simulator().receivedFrames().isEmpty();
        });
    }
};

// Every batch here runs with --units and a wait of 0.3, placed before the caller's own words.
QStringList listWords(const QString& list, const QStringList& more) {
    return QStringList{QStringLiteral("--units"), list, QStringLiteral("--wait"),
                       QStringLiteral("0.3")} +
           more;
}

// Lines that are not whole JSON are skipped, such as the empty text after the last newline or a
// cut record. A missing file yields an empty list, so polls may call this before the file exists.
QList<QJsonObject> records(const QString& path) {
    QFile file(path);
    QList<QJsonObject> out;
    if (!file.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : file.readAll().split('\n')) {
        QJsonParseError error{};
        const QJsonDocument record = QJsonDocument::fromJson(line, &error);
        if (error.error == QJsonParseError::NoError)
            out << record.object();
    }
    return out;
}

// The processes whose parent is pid, from /proc.
QList<int> ChildrenOf(int pid) {
    // Entries that are not processes, or that end while being read, fail to open and are skipped.
    QList<int> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid …": the fields after the name's closing bracket.
        const QByteArray line = stat.readAll();
        // The name may itself hold brackets, so the split starts after the last ')'. For "42 (a)
        // b) S 7 ..." the fields are S, 7 and so on, and field 1 is the parent id.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toInt() == pid)
            children << entry.toInt();
    }
    return children;
}

// Running, not ended and waiting to be reaped.
bool Alive(int pid) {
    // A missing stat file means the process has ended and been reaped. State Z means it ended but
    // was not reaped, which also counts as not alive.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    return !line.mid(line.lastIndexOf(')') + 2).startsWith('Z');
}

} // namespace

class tst_UnitList : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString file(const QString& name) const { return dir.filePath(name); }
    // Truncates any earlier file of that name; a failed write stops the test binary.
    QString writeFile(const QString& name, const QByteArray& content) const {
        const QString path = file(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(content) < 0)
            qFatal("cannot write %s", qPrintable(name));
        return path;
    }
    // The list's text with %D standing for the test's folder.
    QString writeList(QString text) const {
        // The list always goes to list.csv, so each call replaces the previous list.
        return writeFile(QStringLiteral("list.csv"),
                         text.replace(QLatin1String("%D"), dir.path()).toUtf8());
    }

private slots:
    // WriteConfigFile must report nothing on success. t.k57 and fw.hex are written once and shared
    // by every test function. WriteFault must find nothing in the template, so a row's faults come
    // only from that row's own cells.
    void initTestCase() {
        QVERIFY(!WriteConfigFile(file(QStringLiteral("t.k57")), templateSet()));
        QCOMPARE(WriteFault(templateSet().unit), std::optional<QString>());
        writeFile(QStringLiteral("fw.hex"), SmallFirmwareImage());
    }

    // What the reader takes from a list: the rows' addresses in order, or its error.
    void reads_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QString>("error");
        // Columns are found by header name, not by position, and an address reads host:port.
        QTest::newRow("header in any order")
            << QByteArray("password,port,id,host\n8073,4001,1,relay\n") << QStringList{"relay:4001"}
            << "";
        // A leading UTF-8 BOM and the CRLF line ends are dropped. A quoted cell keeps its
        // semicolon, so the host is relay;a.
        QTest::newRow("semicolons, quotes, BOM, CRLF")
            << QByteArray(
                   "\xEF\xBB\xBFid;host;port;password\r\n\"7\";\"relay;a\";4001;\"8073\"\r\n")
            << QStringList{"relay;a:4001"} << "";
        // The notes cell spans a line and holds doubled quotes. The blank line is no unit, so
        // exactly two units come out.
        QTest::newRow("extra columns and blank lines")
            << QByteArray("id,host,port,password,notes\n\n1,a,1,8073,\"say "
                          "\"\"hi\"\",\nthen\"\n2,b,2,8073,\n")
            << QStringList{"a:1", "b:2"} << "";
        // A first line that is no header is read by position, in the order this row's name gives.
        QTest::newRow("no header: id, host, port, password, file")
            << QByteArray("3,h,4003,8073\n") << QStringList{"h:4003"} << "";
        // A serial row's address is the device path alone; the baud is no part of it.
        QTest::newRow("serial devices")
            << QByteArray("id,device,baud,password\n1,/dev/ttyUSB0,19200,8073\n")
            << QStringList{"/dev/ttyUSB0"} << "";
        // An IPv6 host is bracketed so its colons do not mix with the port's.
        QTest::newRow("IPv6 relay") << QByteArray("id,host,port,password\n1,::1,4001,8073\n")
                                    << QStringList{"[::1]:4001"} << "";
        QTest::newRow("quote not closed") << QByteArray("id,host,port,password\n1,\"a,1,8073\n")
                                          << QStringList() << "linha 2: aspas sem fim";
        QTest::newRow("no id column") << QByteArray("host,port,password\na,1,8073\n")
                                      << QStringList() << "o cabeçalho não tem a coluna id";
        QTest::newRow("no way to the units") << QByteArray("id,password\n1,8073\n") << QStringList()
                                             << "o cabeçalho não tem host e port nem device";
        QTest::newRow("no unit") << QByteArray("id,host,port,password\n") << QStringList()
                                 << "a lista não tem nenhuma unidade";
        QTest::newRow("a column named twice")
            << QByteArray("id,host,port,password,id\n1,a,1,8073,2\n") << QStringList()
            << "o cabeçalho tem a coluna id mais de uma vez";
        QTest::newRow("a parameter named twice")
            << QByteArray("id,host,port,password,APN,APN\n1,a,1,8073,x,y\n") << QStringList()
            << "o cabeçalho tem a coluna APN mais de uma vez";
        // With the prefix, the lower-case apn still names APN. Without it, Apn is refused as
        // misspelt in a later row.
        QTest::newRow("a parameter named twice, once with its prefix")
            << QByteArray("id,host,port,password,APN,param.apn\n1,a,1,8073,x,y\n") << QStringList()
            << "o cabeçalho tem a coluna APN mais de uma vez";
        // A name that differs from a list column only in case is refused as ambiguous, not taken
        // either way.
        QTest::newRow("Port: the relay's or the unit's?")
            << QByteArray("id,host,port,password,Port\n1,a,1,8073,6002\n") << QStringList()
            << "coluna 'Port': quis dizer 'port' (a coluna da lista) ou 'param.Port' (o "
               "parâmetro)?";
        QTest::newRow("Password: the login's or the APN's?")
            << QByteArray("id,host,port,Password\n1,a,1,8073\n") << QStringList()
            << "coluna 'Password': quis dizer 'password' (a coluna da lista) ou 'param.Password' "
               "(o parâmetro)?";
        QTest::newRow("a list column in capitals")
            << QByteArray("ID,host,port,password\n1,a,1,8073\n") << QStringList()
            << "coluna 'ID': quis dizer 'id'?";
        QTest::newRow("a parameter misspelt")
            << QByteArray("id,host,port,password,Apn\n1,a,1,8073,x\n") << QStringList()
            << "coluna 'Apn' desconhecida; quis dizer 'APN'?";
        QTest::newRow("no such parameter")
            << QByteArray("id,host,port,password,param.Apm\n1,a,1,8073,x\n") << QStringList()
            << "coluna 'param.Apm': não há parâmetro 'Apm'";
        // HwPassword and Id come from the password and id columns, so a parameter column for them
        // is refused, prefixed or not.
        QTest::newRow("a parameter the login password decides")
            << QByteArray("id,host,port,password,HwPassword\n1,a,1,8073,1111\n") << QStringList()
            << "coluna 'HwPassword': quem decide HwPassword é a coluna 'password'";
        QTest::newRow("a parameter the id decides, prefixed")
            << QByteArray("id,host,port,password,param.Id\n1,a,1,8073,2\n") << QStringList()
            << "coluna 'param.Id': quem decide Id é a coluna 'id'";
        // Empty header cells are ignored, so a row's trailing empty cells do not clash.
        QTest::newRow("blank header cells are no names")
            << QByteArray("id,host,port,password,,\n1,a,1,8073,,\n") << QStringList{"a:1"} << "";
    }
    // A list comes back exactly when no error is expected. The message only has to end with the
    // expected text, whatever precedes it.
    void reads() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, addresses);
        QFETCH(QString, error);
        const QString path = writeFile(QStringLiteral("read.csv"), text);
        QString message;
        const std::optional<QList<UnitEntry>> units = ReadUnitList(path, message);
        QCOMPARE(bool(units), error.isEmpty());
        QVERIFY2(error.isEmpty() ? message.isEmpty() : message.endsWith(error),
                 qPrintable(message));
        QStringList read;
        // A failed read gives an empty list, compared with the empty addresses of the error rows.
        for (const UnitEntry& unit : units.value_or(QList<UnitEntry>()))
            read << unit.address();
        QCOMPARE(read, addresses);
    }

    // Each column means one thing: the list's own columns reach the unit,
    // parameter columns (prefixed or spelt as read --json spells them) go into
    // its set, whatever their order.
    void parameterColumnsMeanOneThing() {
        // param.Port and param.password go into the set as Port and Password. Port and password
        // without the prefix stay the relay's port and the login password.
        const QString path = writeFile(QStringLiteral("columns.csv"),
                                       "param.Port;param.password;id;port;host;password;APN\n6002;"
                                       "1234;7;4001;relay;8073;x.net\n");
        QString error;
        const std::optional<QList<UnitEntry>> units = ReadUnitList(path, error);
        QVERIFY2(units && units->size() == 1, qPrintable(error));
        const UnitEntry& unit = units->first();
        QCOMPARE(unit.address(), QStringLiteral("relay:4001"));
        QCOMPARE(unit.password, QStringLiteral("8073"));
        QCOMPARE(unit.values,
                 (ParameterValues{{"Port", "6002"}, {"Password", "1234"}, {"APN", "x.net"}}));
    }

    // A list a spreadsheet saved on Windows (Windows-1252) is read as such,
    // and row numbers are the spreadsheet's, a quoted line end and all.
    void readsAsASpreadsheetSavesIt() {
        const QString path =
            writeFile(QStringLiteral("windows.csv"),
                      "id;host;port;password;notes;APN\r\n1;a;1;8073;\"two\r\nlines\";a\xE7"
                      "a\xED\r\n\r\n"
                      "x;b;2;8073;;\r\n");
        QString error;
        QString note;
        const std::optional<QList<UnitEntry>> units = ReadUnitList(path, error, &note);
        QVERIFY2(units && units->size() == 2, qPrintable(error));
        QCOMPARE(note, QStringLiteral("--units: %1 não é UTF-8: lido como Windows-1252").arg(path));
        QCOMPARE(units->first().values, (ParameterValues{{"APN", QStringLiteral("açaí")}}));
        // The read itself succeeds; the bad id becomes a fault of the check, found with the
        // version command's rules.
        QCOMPARE(UnitListFaults(*units, optionsFor(QStringLiteral("version"))),
                 QStringList{"linha 4: id \"x\" não é um número"});
    }

    // Every row is checked as its command would check it; each fault names its line.
    void checks_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("faults");
        // The file column is empty or unused for version, while read, write, diff and firmware
        // each check it in their own way below.
        const QString head = QStringLiteral("id,host,port,password,file\n");
        QTest::newRow("a good list") << "version" << head + "1,h,1,8073,\n2,h,2,8073,x.k57\n"
                                     << QStringList();
        // All faults come back together, in row order, not just the first. The ranges are 0 to
        // 32767 for id and 1 to 65535 for port.
        QTest::newRow("every bad row, in order")
            << "check"
            << head + "99999,h,1,8073,\nx,h,1,8073,\n1,h,70000,8073,\n1,h,1,80a3,\n1,h,1,,\n"
            << QStringList{"linha 2: id 99999 fora do intervalo 0 a 32767",
                           "linha 3: id \"x\" não é um número",
                           "linha 4: port 70000 fora do intervalo 1 a 65535",
                           "linha 5: A senha deve ter só dígitos.", "linha 6: falta a senha"};
        QTest::newRow("the same unit twice")
            << "version" << head + "1,h,1,8073,\n2,h,1,8073,\n1,h,1,8073,\n"
            << QStringList{"linha 4: a unidade 1 em h:1 já está na linha 2"};
        // Two reads into one file would overwrite each other, so the second row is refused.
        QTest::newRow("two reads into one file (the write list's template)")
            << "read" << head + "1,h,1,8073,%D/t.k57\n2,h,1,8073,%D/t.k57\n"
            << QStringList{"linha 3: o arquivo %D/t.k57 já é a saída da linha 2"};
        // A row's output may not be the batch's --results or --failed-list file either.
        QTest::newRow("a read into the batch's own record")
            << "read --results %D/r.jsonl" << head + "1,h,1,8073,%D/r.jsonl\n"
            << QStringList{"linha 2: o arquivo %D/r.jsonl é o de --results: a saída o "
                           "substituiria"};
        QTest::newRow("a report into the failed list")
            << "report --failed-list %D/f.csv" << head + "1,h,1,8073,%D/f.csv\n"
            << QStringList{"linha 2: o arquivo %D/f.csv é o de --failed-list: a saída o "
                           "substituiria"};
        QTest::newRow("device and relay both")
            << "check"
            << "id,host,port,device,password\n1,h,1,/dev/ttyS0,8073\n"
            << QStringList{"linha 2: dê host e port ou device, não os dois"};
        QTest::newRow("neither") << "check"
                                 << "id,host,port,device,password\n1,,,,8073\n"
                                 << QStringList{"linha 2: falta host e port, ou device"};
        QTest::newRow("control characters in the cells a row uses")
            << "check"
            << QStringLiteral("id,host,port,password,APN,notes\n7\u0000,h,1,8073,,\n") +
                   "1,h,1,80\t73,,\n1,h,1,8073,\"a\nb\",\n1,h,1,8073,,\"a\nb\"\n"
            << QStringList{"linha 2: id: a célula tem um caractere de controle (U+0000)",
                           "linha 3: password: a célula tem um caractere de controle (U+0009)",
                           "linha 4: APN: a célula tem um caractere de controle (U+000a)"};
        // Baud must be a number, and parity one of none, even or odd.
        QTest::newRow("bad serial settings")
            << "check"
            << "id,device,baud,parity,password\n1,/dev/a,fast,,8073\n2,/dev/b,,mark,8073\n"
            << QStringList{"linha 2: baud \"fast\" não é um número",
                           "linha 3: parity \"mark\": none, even ou odd"};
        // A write needs a file column, the file must exist, and diff refuses a folder in its
        // place.
        QTest::newRow("write without its file")
            << "write" << head + "1,h,1,8073,\n"
            << QStringList{"linha 2: falta o arquivo (coluna file)"};
        QTest::newRow("write with a missing file")
            << "write" << head + "1,h,1,8073,%D/none.k57\n"
            << QStringList{"linha 2: O arquivo %D/none.k57 não existe."};
        QTest::newRow("write with a folder")
            << "diff" << head + "1,h,1,8073,%D\n"
            << QStringList{"linha 2: %D é uma pasta, não um arquivo de configuração."};
        QTest::newRow("firmware with a missing image")
            << "firmware --yes" << head + "1,h,1,8073,%D/none.hex\n"
            << QStringList{"linha 2: O arquivo %D/none.hex não existe."};
        QTest::newRow("firmware with its image")
            << "firmware --yes" << head + "1,h,1,8073,%D/fw.hex\n"
            << QStringList();
        // Without --yes the confirming question has no one to answer it. The result is one fault
        // for the whole list, with no line number.
        QTest::newRow("firmware that no one will confirm")
            << "firmware" << head + "1,h,1,8073,%D/fw.hex\n2,h,2,8073,%D/fw.hex\n"
            << QStringList{"firmware pergunta \"Tem certeza que deseja enviar o firmware?\" antes "
                           "de enviar: use --yes"};
        // A read's output folder must already exist.
        QTest::newRow("read into a missing folder")
            << "read" << head + "1,h,1,8073,%D/no/u.k57\n"
            << QStringList{"linha 2: A pasta %D/no não existe."};
        // Template values are checked as the write would take them: 12345 cannot be read as a
        // Speed.
        QTest::newRow("a template value that cannot be taken")
            << "write"
            << "id,host,port,password,file,Speed\n1,h,1,8073,%D/t.k57,12345\n"
            << QStringList{"linha 2: Speed: o valor não pôde ser lido."};
        QTest::newRow("a new id the write cannot send")
            << "write"
            << "id,host,port,password,file,NewId\n1,h,1,8073,%D/t.k57,99999\n"
            << QStringList{"linha 2: Id a ser gravado: o valor não pode ser gravado (Overflow)."};
        // 40000 is above 32767, the top of the id range, and gets the same Overflow message as
        // 99999.
        QTest::newRow("a new id no command could reach again")
            << "write"
            << "id,host,port,password,file,NewId\n1,h,1,8073,%D/t.k57,40000\n"
            << QStringList{"linha 2: Id a ser gravado: o valor não pode ser gravado (Overflow)."};
        // The write's own refusal text is passed through after the line number.
        QTest::newRow("a template value the write refuses")
            << "write"
            << "id,host,port,password,file,PIN\n1,h,1,8073,%D/t.k57,12\n"
            << QStringList{"linha 2: PIN Number: Campo PIN invalido!"};
        QTest::newRow("a value diff refuses as the write does")
            << "diff"
            << "id,host,port,password,file,NewId\n1,h,1,8073,%D/t.k57,99999\n"
            << QStringList{"linha 2: Id a ser gravado: o valor não pode ser gravado (Overflow)."};
        // Two values in a semicolon list, both in range, give no fault.
        QTest::newRow("template values that pass")
            << "write"
            << "id;host;port;password;file;NewId;APN\n1;h;1;8073;%D/t.k57;77;x.net\n"
            << QStringList();
    }
    // %D is replaced in the list, the expected faults and the command alike, so paths match the
    // test's folder.
    void checks() {
        QFETCH(QString, command);
        QFETCH(QString, list);
        QFETCH(QStringList, faults);
        QString error;
        const std::optional<QList<UnitEntry>> units = ReadUnitList(writeList(list), error);
        QVERIFY2(units, qPrintable(error));
        QStringList expected;
        for (const QString& fault : faults)
            expected << QString(fault).replace(QLatin1String("%D"), dir.path());
        QCOMPARE(
            UnitListFaults(*units, optionsFor(command.replace(QLatin1String("%D"), dir.path()))),
            expected);
    }

    // A fault anywhere in the list: exit 2, the fault named, no unit touched.
    void faultyListTouchesNoUnit_data() {
        // Each bad row comes third in the list, after the two simulator rows, so it sits on linha
        // 4.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("badRow");
        QTest::addColumn<QString>("message");
        QTest::newRow("an id out of range") << "version"
                                            << "99999,127.0.0.1,1,8073,\n"
                                            << "linha 4: id 99999 fora do intervalo 0 a 32767";
        QTest::newRow("a password with a letter") << "version"
                                                  << "1,127.0.0.1,1,8O73,\n"
                                                  << "linha 4: A senha deve ter só dígitos.";
        QTest::newRow("a missing file") << "write"
                                        << "1,127.0.0.1,1,8073,none.k57\n"
                                        << "linha 4: O arquivo none.k57 não existe.";
        // The template t.k57, given as a firmware image, is refused as no image.
        QTest::newRow("an image that is no image")
            << "firmware"
            << "1,127.0.0.1,1,8073,t.k57\n"
            << "linha 4: t.k57: Arquivo de firmware inválido";
        QTest::newRow("an unclosed quote") << "version"
                                           << "1,\"127.0.0.1,1,8073,\n"
                                           << "linha 4: aspas sem fim";
    }
    // Both the run and the check must exit 2 with the same message. The run must leave both
    // simulators without a frame.
    void faultyListTouchesNoUnit() {
        QFETCH(QString, command);
        QFETCH(QString, badRow);
        QFETCH(QString, message);
        Units units;
        QVERIFY(units.start(2));
        const QString list = writeList(QStringLiteral("id,host,port,password,file\n") +
                                       units.rows({"t.k57", "t.k57"}) + badRow);
        const CliRun run = RunCli(listWords(list, {command, QStringLiteral("--yes")}), dir.path());
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(units.untouched());
        // check followed by the command applies that command's rules without running it.
        const CliRun check =
            RunCli(listWords(list, {QStringLiteral("check"), command}), dir.path());
        QCOMPARE(check.exitCode, 2);
        QVERIFY2(check.err.contains(message), qPrintable(check.err));
    }

    // The header is in an unusual order and one file is named like an option. check still exits 0,
    // prints only its summary line and touches no unit.
    void checkTouchesNoUnit() {
        Units units;
        QVERIFY(units.start(2));
        const QString list =
            writeList(QStringLiteral("file;password;id;port;host\n") +
                      QStringLiteral("t.k57;8073;1;%1;127.0.0.1\n-x.k57;8073;2;%2;127.0.0.1\n")
                          .arg(units[0].tcpPort())
                          .arg(units[1].tcpPort()));
        const CliRun run = RunCli(listWords(list, {QStringLiteral("check")}), dir.path());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringLiteral("2 unidades: a lista passou.\n"));
        QVERIFY(units.untouched());
    }

    // One list, its file column filled, serves every command; a file named
    // like an option is still a file.
    void oneListServesEveryCommand() {
        // read comes first, so the a.k57 and -x.k57 files that the following diff and write need
        // already exist.
        Units units;
        QVERIFY(units.start(2));
        const QString list = writeList(QStringLiteral("id,host,port,password,file\n") +
                                       units.rows({"a.k57", "-x.k57"}));
        const QStringList commands = {"read", "diff", "write", "version", "status", "signal"};
        for (const QString& command : commands) {
            const CliRun run = RunCli(listWords(list, {command}), dir.path());
            QVERIFY2(run.exitCode == 0, qPrintable(command + ": " + run.out + run.err));
            QCOMPARE(run.out.count(QRegularExpression(QStringLiteral("^linha \\d id 1 .* ok$"),
                                                      QRegularExpression::MultilineOption)),
                     2);
            QVERIFY(run.out.endsWith(QStringLiteral("2 unidades: 2 ok, 0 falharam\n")));
        }
        // -x.k57 was written as a file, not taken as an option.
        QVERIFY(QFile::exists(file(QStringLiteral("-x.k57"))));
    }

    // Each unit's line and record are out the moment it ends: the slow unit
    // is still running when the first line arrives.
    void resultsStreamAsUnitsEnd() {
        // Three units run on three jobs with the third silent. --retries 100 is there so the held
        // unit's run has not failed by the time it is released.
        Units units;
        QVERIFY(units.start(3));
        units[2].faults().silent = true; // held until the others are on record
        const QString list = writeList(QStringLiteral("id,host,port,password\n") + units.rows());
        const QString results = file(QStringLiteral("results.jsonl"));
        QFile::remove(results);
        QProcess cli;
        cli.setWorkingDirectory(dir.path());
        // The CLI starts in the test's folder and runs asynchronously, so the test can watch the
        // record file while it runs.
        cli.start(
            QStringLiteral(QUELLMAR_CLI),
            listWords(list, {QStringLiteral("--jobs"), QStringLiteral("3"),
                             QStringLiteral("--retries"), QStringLiteral("100"),
                             QStringLiteral("--results"), results, QStringLiteral("version")}));
        // Two records on file while the process still runs show each record is written as its unit
        // ends, not at exit.
        QVERIFY(WaitUntil([&] { return records(results).size() == 2; }, 20000));
        QVERIFY2(cli.state() == QProcess::Running, "the records came only at the end");
        // canReadLine shows a whole output line already came from the CLI before the batch ended.
        QVERIFY(cli.canReadLine());
        units[2].faults().silent = false;
        QVERIFY(WaitUntil([&] { return cli.state() == QProcess::NotRunning; }, 60000));
        QCOMPARE(cli.exitCode(), 0);
        const QList<QJsonObject> written = records(results);
        QCOMPARE(written.size(), 3);
        for (const QJsonObject& record : written) {
            // toInt(-2) makes a missing exit field fail the comparison instead of reading as 0.
            QCOMPARE(record.value(QStringLiteral("exit")).toInt(-2), 0);
            QCOMPARE(record.value(QStringLiteral("command")).toString(), QStringLiteral("version"));
            QVERIFY(record.value(QStringLiteral("address")).toString().startsWith("127.0.0.1:"));
            QVERIFY(QDateTime::fromString(record.value(QStringLiteral("start")).toString(),
                                          Qt::ISODateWithMs)
                        .isValid());
            QVERIFY(record.value(QStringLiteral("seconds")).toDouble() > 0.0);
            QVERIFY(!record.contains(QStringLiteral("password")));
        }
        QCOMPARE(written.last().value(QStringLiteral("row")).toInt(), 4);
    }

    // A batch cut by a silent unit runs again with only that unit.  The
    // first run names its record with --skip-done before it exists; a record
    // line cut by a full disk in between is closed and passed over.
    void skipDoneRunsOnlyTheFailures() {
        Units units;
        QVERIFY(units.start(3));
        units[1].faults().silent = true;
        const QString list = writeList(QStringLiteral("id,host,port,password\n") + units.rows());
        const QString results = file(QStringLiteral("batch.jsonl"));
        QFile::remove(results);
        const QStringList words = {QStringLiteral("--results"), results,
                                   QStringLiteral("--skip-done"), results,
                                   QStringLiteral("version")};
        const CliRun first = RunCli(listWords(list, words), dir.path());
        QCOMPARE(first.exitCode, 3);
        QVERIFY2(first.out.contains(QStringLiteral("3 unidades: 2 ok, 1 falharam")),
                 qPrintable(first.out));
        {
            QFile record(results);
            QVERIFY(record.open(QIODevice::Append));
            // No newline is written, so the next run finds a half line at the end of the record.
            record.write("{\"row\":2"); // what a full disk left
        }
        units[1].faults().silent = false;
        // Frame counts taken before the second run, to tell which units it contacted.
        std::vector<qsizetype> heard;
        for (std::size_t i = 0; i < 3; ++i)
            heard.push_back(units[i].simulator().receivedFrames().size());
        const CliRun again = RunCli(listWords(list, words), dir.path());
        QCOMPARE(again.exitCode, 0);
        QVERIFY2(again.out.contains(QStringLiteral("3 unidades: 1 ok, 0 falharam, 2 já feitas")),
                 qPrintable(again.out));
        QCOMPARE(units[0].simulator().receivedFrames().size(), heard[0]);
        QVERIFY(units[1].simulator().receivedFrames().size() > heard[1]);
        QCOMPARE(units[2].simulator().receivedFrames().size(), heard[2]);
        // Parsed records: three from the first run and one for the unit run again. The cut line
        // does not parse.
        QCOMPARE(records(results).size(), 4);
        QFile record(results);
        QVERIFY(record.open(QIODevice::ReadOnly));
        // Newlines: three from the first run, one closing the cut line and one after the new
        // record.
        QCOMPARE(record.readAll().count('\n'), 5); // the cut line was closed, not appended to
        // A third run counts all three units as already done.
        const CliRun third = RunCli(listWords(list, words), dir.path());
        QVERIFY2(third.out.contains(QStringLiteral("3 unidades: 0 ok, 0 falharam, 3 já feitas")),
                 qPrintable(third.out + third.err));
    }

    // The disk fills while the record is written: the batch says so, with the
    // system's reason, and fails; the next run closes the cut line and goes on.
    void recordOnAFullDisk() {
        Units units;
        QVERIFY(units.start(3));
        const QString list = writeList(QStringLiteral("id,host,port,password\n") + units.rows());
        const QString results = file(QStringLiteral("full.jsonl"));
        QFile::remove(results);
        const QStringList words{QStringLiteral("--results"), results, QStringLiteral("--skip-done"),
                                results, QStringLiteral("version")};
        CliRun full;
        {
            // The limit holds only while this block runs, so the second run writes freely.
            const FileSizeLimit fullDisk(400);
            full = RunCli(listWords(list, words), dir.path());
        }
        QCOMPARE(full.exitCode, 3);
        // The system's message for the refused write is passed on after the option and the path.
        QVERIFY2(full.err.contains(QStringLiteral("--results: %1: File too large").arg(results)),
                 qPrintable(full.err));
        const CliRun again = RunCli(listWords(list, words), dir.path());
        QCOMPARE(again.exitCode, 0);
        // After the rerun, the record file parses as three records, one per unit.
        QCOMPARE(records(results).size(), 3);
    }

    // A host name goes only to firmware that takes names: check names the
    // condition, and a unit whose firmware takes none is refused before any
    // parameter goes out, the value and the version named.
    void hostNamesOnlyWhereTheFirmwareTakesThem() {
        Units units;
        QVERIFY(units.start(2));
        units[1].unit().firmware = {2, 1, 0, 0};
        const QString list = writeList(QStringLiteral("id,host,port,password,file,IP\n") +
                                       units.rows({"t.k57,relay.example", "t.k57,relay.example"}));
        const CliRun check =
            RunCli(listWords(list, {QStringLiteral("check"), QStringLiteral("write")}), dir.path());
        QCOMPARE(check.exitCode, 0);
        QVERIFY2(check.err.contains(QStringLiteral("linha 3: IP 1 \"relay.example\" é um nome: só "
                                                   "vai para firmware que aceita nomes")),
                 qPrintable(check.err));
        const CliRun run = RunCli(listWords(list, {QStringLiteral("write")}), dir.path());
        QCOMPARE(run.exitCode, 3);
        QVERIFY2(run.out.contains(QStringLiteral("IP 1 \"relay.example\" é um nome: o firmware "
                                                 "2.1.0.0 da unidade só aceita endereços IP; nada "
                                                 "foi gravado.")),
                 qPrintable(run.out));
        // The login and the version query, nothing written.
        QCOMPARE(ReceivedCodes(units[1].simulator()), (QList<int>{12, 9}));
    }

    // While a batch runs, one line keeps count: running, done, failed, left,
    // the time gone and left, and the unit running longest.
    void batchWatchKeepsCount() {
        const QDateTime now = QDateTime::currentDateTime();
        QList<UnitOutcome> outcomes(5);
        for (int i = 0; i < 5; ++i)
            outcomes[i].unit.line = i + 2;
        outcomes[0].start = now.addSecs(-40);
        outcomes[0].exitCode = 0;
        outcomes[0].seconds = 10;
        outcomes[1].start = now.addSecs(-30);
        outcomes[1].exitCode = 3;
        outcomes[1].seconds = 20;
        outcomes[2].start = now.addSecs(-5);
        outcomes[3].skipped = true;
        const BatchWatch watch(outcomes, 2, stderr);
        // Left: 15 s for the unit not started, 10 s more for the running one, on 2 jobs.
        QCOMPARE(watch.statusText(),
                 QStringLiteral("em curso 1, ok 1, falharam 1, faltam 1, 0:00 decorridos, cerca de "
                                "0:12 restantes; mais longa: linha 4 (0:05)"));
    }

    // A written NewId is taken at the unit's next reset: until then diff
    // calls it pending, the firmware update that follows the write finds the
    // unit back under it, and a later login on the old row finds it too.
    void newIdentifierFollowedThroughTheRestart() {
        // The list keeps id 1 while NewId is 22, so later runs on this row log in under the old
        // id.
        Units units;
        QVERIFY(units.start(1));
        const QString writeList = this->writeList(
            QStringLiteral("id,host,port,password,file,NewId\n") + units.rows({"t.k57,22"}));
        QCOMPARE(RunCli(listWords(writeList, {QStringLiteral("write")}), dir.path()).exitCode, 0);
        const CliRun diff = RunCli(listWords(writeList, {QStringLiteral("diff")}), dir.path());
        // diff shows the written 22 beside the 1 still in use, marked pending.
        QVERIFY2(diff.out.contains(QStringLiteral("\n  Id NORVA: 1 | 22 (pendente até o reset)")),
                 qPrintable(diff.out));
        // The firmware list carries the same NewId 22, and the run must report that the unit
        // answered as id 22.
        const QString firmwareList = writeFile(
            QStringLiteral("firmware.csv"),
            (QStringLiteral("id,host,port,password,file,NewId\n") + units.rows({"fw.hex,22"}))
                .toUtf8());
        const CliRun run =
            RunCli(listWords(firmwareList, {QStringLiteral("--yes"), QStringLiteral("firmware")}),
                   dir.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        QVERIFY2(run.out.contains(QStringLiteral("Firmware atual: ")), qPrintable(run.out));
        QVERIFY2(run.out.contains(QStringLiteral("ok (respondeu como id 22)")),
                 qPrintable(run.out));
        QCOMPARE(units[0].unit().identifier, 22);
        // version on the same list, still id 1 in its row, must reach the unit as 22.
        const CliRun again =
            RunCli(listWords(firmwareList, {QStringLiteral("version")}), dir.path());
        QVERIFY2(again.exitCode == 0, qPrintable(again.out + again.err));
        QVERIFY2(again.out.contains(QStringLiteral("ok (respondeu como id 22)")),
                 qPrintable(again.out));
    }

    // The rows that did not end well are saved as a list of their own, the
    // passwords and values with them (owner-only), ready to run again.
    void failedListRunsAgain() {
        Units units;
        QVERIFY(units.start(3));
        units[1].faults().silent = true;
        // The quoted notes cell holds a comma and the APN a semicolon; the APN must survive the
        // failed list.
        const QString list = writeList(QStringLiteral("id,host,port,password,notes,APN\n") +
                                       units.rows({"a,x.net", "\"b, c\",y;net", "d,z.net"}));
        const QString failed = file(QStringLiteral("failed.csv"));
        const CliRun run = RunCli(
            listWords(list, {QStringLiteral("--failed-list"), failed, QStringLiteral("version")}),
            dir.path());
        QCOMPARE(run.exitCode, 3);
        // No read bit may be set for group or others on the saved list.
        QCOMPARE(QFile::permissions(failed) & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
        QString error;
        const std::optional<QList<UnitEntry>> again = ReadUnitList(failed, error);
        QVERIFY2(again && again->size() == 1, qPrintable(error));
        QCOMPARE(again->first().address(), QStringLiteral("127.0.0.1:%1").arg(units[1].tcpPort()));
        QCOMPARE(again->first().password, QStringLiteral("8073"));
        // notes is no parameter, so only APN comes back as a value.
        QCOMPARE(again->first().values, (ParameterValues{{"APN", "y;net"}}));
        units[1].faults().silent = false;
        QCOMPARE(RunCli(listWords(failed, {QStringLiteral("version")}), dir.path()).exitCode, 0);
    }

    // Ctrl-C, a closed terminal or SIGTERM mid-batch: the running unit ends,
    // the rest are recorded as not run, and the batch ends as shells count it.
    void interruptedBatchKeepsItsRecord_data() {
        // Each signal must give 128 plus its number: 2, 1 and 15 give 130, 129 and 143.
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("SIGINT") << int(SIGINT) << 130;
        QTest::newRow("SIGHUP") << int(SIGHUP) << 129;
        QTest::newRow("SIGTERM") << int(SIGTERM) << 143;
    }
    void interruptedBatchKeepsItsRecord() {
        QFETCH(int, signal);
        QFETCH(int, exitCode);
        Units units;
        QVERIFY(units.start(3));
        // The first unit is silent and the wait is 100, so its run is still waiting when the
        // signal comes.
        units[0].faults().silent = true;
        const QString list = writeList(QStringLiteral("id,host,port,password\n") + units.rows());
        const QString results = file(QStringLiteral("cut.jsonl"));
        QFile::remove(results);
        QProcess cli;
        cli.start(QStringLiteral(QUELLMAR_CLI),
                  QStringList{QStringLiteral("--units"), list, QStringLiteral("--wait"),
                              QStringLiteral("100"), QStringLiteral("--results"), results,
                              QStringLiteral("version")});
        // The signal goes only once the first unit has received a login frame.
        QVERIFY(WaitUntil([&] { return units[0].simulator().receivedCount(12) > 0; }, 20000));
        ::kill(pid_t(cli.processId()), signal);
        QVERIFY(WaitUntil([&] { return cli.state() == QProcess::NotRunning; }, 20000));
        QCOMPARE(cli.exitCode(), exitCode);
        const QList<QJsonObject> written = records(results);
        QCOMPARE(written.size(), 3);
        // The interrupted unit's record carries the batch's exit code.
        QCOMPARE(written.at(0).value(QStringLiteral("exit")).toInt(), exitCode);
        // Stopped, not failed: no guess about passwords or silent units.
        QCOMPARE(written.at(0).value(QStringLiteral("reason")).toString(),
                 QStringLiteral("interrompido"));
        for (int i : {1, 2}) {
            QCOMPARE(written.at(i).value(QStringLiteral("result")).toString(),
                     QStringLiteral("não executado"));
            QCOMPARE(written.at(i).value(QStringLiteral("exit")).toInt(), -1);
        }
        // The second unit heard nothing, so the units after the interrupted one were never
        // started.
        QVERIFY(units[1].simulator().receivedFrames().isEmpty());
    }

    // A batch killed outright (SIGKILL) takes its running units with it: they
    // do not go on writing to units nobody records.
    void unitsEndWithTheirBatch() {
        Units units;
        QVERIFY(units.start(1));
        units[0].faults().silent = true;
        const QString list = writeList(QStringLiteral("id,host,port,password\n") + units.rows());
        QProcess cli;
        cli.start(QStringLiteral(QUELLMAR_CLI),
                  QStringList{QStringLiteral("--units"), list, QStringLiteral("--wait"),
                              QStringLiteral("100"), QStringLiteral("version")});
        // Once the login has reached the unit, the batch must have exactly one child process.
        QVERIFY(WaitUntil([&] { return units[0].simulator().receivedCount(12) > 0; }, 20000));
        const QList<int> children = ChildrenOf(int(cli.processId()));
        QCOMPARE(children.size(), 1);
        ::kill(pid_t(cli.processId()), SIGKILL);
        QVERIFY(WaitUntil([&] { return cli.state() == QProcess::NotRunning; }, 20000));
        // After the batch dies, its child must end within 5 s; a zombie counts as ended.
        QVERIFY2(WaitUntil([&] { return !Alive(children.first()); }, 5000),
                 "the unit's run outlived its batch");
    }

    // Units on serial devices, each with its own pty, run side by side.
    void serialDevices() {
        Units units;
        QVERIFY(units.start(2, QStringLiteral("pty")));
        // Serial rows: id, pty path, password and 9600 baud.
        const QString list =
            writeList(QStringLiteral("id,device,password,baud\n") + units.rows({"9600", "9600"}));
        const CliRun run = RunCli(listWords(list, {QStringLiteral("--jobs"), QStringLiteral("2"),
                                                   QStringLiteral("version")}),
                                  dir.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        QVERIFY(run.out.contains(units[0].ptyPath() + QStringLiteral(" ok")));
        QVERIFY(run.out.contains(units[1].ptyPath() + QStringLiteral(" ok")));
    }

    // One template file, an id and an APN per unit: each unit holds its own.
    void templateWrite() {
        // Each row gives NewId and APN on top of t.k57, and --operator names who ran the batch.
        Units units;
        QVERIFY(units.start(3));
        const QString list = writeList(
            QStringLiteral("id,host,port,password,file,NewId,APN\n") +
            units.rows({"t.k57,21,apn-21.net", "t.k57,22,apn-22.net", "t.k57,23,apn-23.net"}));
        const QString results = file(QStringLiteral("template.jsonl"));
        QFile::remove(results);
        const CliRun run =
            RunCli(listWords(list, {QStringLiteral("--jobs"), QStringLiteral("3"),
                                    QStringLiteral("--results"), results,
                                    QStringLiteral("--operator"), QStringLiteral("ana"),
                                    QStringLiteral("write"), QStringLiteral("--verify")}),
                   dir.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        for (std::size_t i = 0; i < 3; ++i) {
            const int id = 21 + int(i);
            // Entry 46 of the unit's parameters must hold the APN text. Entry 58 holds the new id
            // as one byte followed by a zero byte, so 21 gives 0x15 then 0.
            QCOMPARE(units[i].unit().parameters.value(46),
                     QStringLiteral("apn-%1.net").arg(id).toLatin1());
            QCOMPARE(units[i].unit().parameters.value(58), QByteArray(1, char(id)) + '\0');
        }
        // A week later, the record alone says what each unit received, from
        // whom, with which tool, from which template; never a secret.
        QFile templateFile(file(QStringLiteral("t.k57")));
        QVERIFY(templateFile.open(QIODevice::ReadOnly));
        // The SHA-256 of the template as hex, the digest each record must carry.
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(templateFile.readAll(), QCryptographicHash::Sha256).toHex());
        const QList<QJsonObject> lines = records(results);
        QCOMPARE(lines.size(), 3);
        for (const QJsonObject& line : lines) {
            const QString id = QString::number(line.value(QStringLiteral("row")).toInt() + 19);
            QCOMPARE(line.value(QStringLiteral("operator")).toString(), QStringLiteral("ana"));
            QVERIFY(line.value(QStringLiteral("tool")).toString().startsWith("quellmar-cli "));
            QVERIFY(!line.value(QStringLiteral("machine")).toString().isEmpty());
            // All three records must share the first one's batch value.
            QCOMPARE(line.value(QStringLiteral("batch")),
                     lines.first().value(QStringLiteral("batch")));
            QCOMPARE(line.value(QStringLiteral("firmwareBefore")).toString(),
                     QStringLiteral("2.3.1.0"));
            QCOMPARE(line.value(QStringLiteral("template")).toString(), digest);
            QCOMPARE(line.value(QStringLiteral("newId")).toString(), id);
            const QJsonObject written = line.value(QStringLiteral("written")).toObject();
            QCOMPARE(written.value(QStringLiteral("APN")).toString(),
                     QStringLiteral("apn-%1.net").arg(id));
            // Secret values are recorded as ***, and the raw file must never contain the 8073
            // password.
            QCOMPARE(written.value(QStringLiteral("HwPassword")).toString(), QStringLiteral("***"));
            QCOMPARE(written.value(QStringLiteral("PIN")).toString(), QStringLiteral("***"));
        }
        QFile record(results);
        QVERIFY(record.open(QIODevice::ReadOnly));
        QVERIFY(!record.readAll().contains("8073"));
    }

    // All 0 gives 0, differences only give 1, and any 3 gives 3. A unit not run (-1) also gives 3.
    void unitListExitCode_data() {
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<int>("exit");
        QTest::newRow("all done") << QList<int>{0, 0} << 0;
        QTest::newRow("differences only") << QList<int>{0, 1} << 1;
        QTest::newRow("one failed") << QList<int>{1, 3, 0} << 3;
        QTest::newRow("one not run") << QList<int>{0, -1} << 3;
    }
    void unitListExitCode() {
        QFETCH(QList<int>, codes);
        QFETCH(int, exit);
        QList<UnitOutcome> outcomes;
        for (int code : codes) {
            UnitOutcome outcome;
            outcome.exitCode = code;
            outcomes << outcome;
        }
        QCOMPARE(UnitListExitCode(outcomes), exit);
    }
};

QTEST_MAIN(tst_UnitList)
#include "tst_unitlist.moc"
