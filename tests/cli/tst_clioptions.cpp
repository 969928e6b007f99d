// The command line's arguments and unit lists, without a unit.
#include "cli/CliOptions.h"

#include <QTest>

// Each case feeds ParseCliArguments a command line and checks the error it gives, or that it gives
// none and has options.
class tst_CliOptions : public QObject {
    Q_OBJECT

private slots:
    // Each row is a command line split on single spaces, and the exact error expected; an empty
    // error means the line parses and yields options.
    void parses_data() {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("error"); // empty: parses

        // Ends in a space so a command can be appended straight after it.
        const QString tcp = QStringLiteral("--tcp 127.0.0.1:4001 --id 7 --password 8073 ");
        QTest::newRow("version over tcp") << tcp + "version"
                                          << "";
        QTest::newRow("read json and out") << tcp + "read --json --out u.k57"
                                           << "";
        QTest::newRow("write needs its file") << tcp + "write"
                                              << "write needs one file";
        QTest::newRow("status takes no file") << tcp + "status x.k57"
                                              << "status takes no file";
        QTest::newRow("json only with read") << tcp + "status --json"
                                             << "--json goes with read";
        QTest::newRow("out with report") << tcp + "report --out r.html"
                                         << "";
        QTest::newRow("out not with status") << tcp + "status --out r.html"
                                             << "--out goes with read and report";
        QTest::newRow("verify with write") << tcp + "write u.k57 --verify"
                                           << "";
        QTest::newRow("verify only with write") << tcp + "read --verify"
                                                << "--verify goes with write";
        QTest::newRow("unknown command") << tcp + "erase"
                                         << "unknown command erase";
        // trimmed() removes the trailing space, which would otherwise split into an empty last
        // argument.
        QTest::newRow("no command") << tcp.trimmed() << "no command given";
        // Exactly one transport is needed, so two give the same error as none.
        QTest::newRow("two transports") << "--tcp h:1 --serial /dev/ttyS0 --id 1 version"
                                        << "give one of --tcp, --serial or --modem";
        QTest::newRow("no transport") << "--id 1 version"
                                      << "give one of --tcp, --serial or --modem";
        // Every malformed --tcp row ends its error with this text, after the value as given.
        const QString hostPort =
            QStringLiteral(" is not HOST:PORT (an IPv6 address goes in brackets: [::1]:4001)");
        // A host alone, with no port, is rejected.
        QTest::newRow("tcp without port") << "--tcp host --id 1 version"
                                          << "--tcp: host" + hostPort;
        // An opening bracket without its closing bracket and port.
        QTest::newRow("ipv6 without its bracket") << "--tcp [::1 --id 1 version"
                                                  << "--tcp: [::1" + hostPort;
        // An IPv6 address without brackets is rejected, because its colons cannot be told apart
        // from the port's.
        QTest::newRow("ipv6 without brackets") << "--tcp ::1:4001 --id 1 version"
                                               << "--tcp: ::1:4001" + hostPort;
        QTest::newRow("two ports") << "--tcp 127.0.0.1:P:1 --id 1 version"
                                   << "--tcp: 127.0.0.1:P:1" + hostPort;
        // The underscore makes the host part fail the host name check.
        QTest::newRow("not a host name") << "--tcp rel_ay:1 --id 1 version"
                                         << "--tcp: rel_ay:1" + hostPort;
        // Brackets must hold an IPv6 address, not a name.
        QTest::newRow("not an ipv6 address") << "--tcp [relay]:1 --id 1 version"
                                             << "--tcp: [relay]:1" + hostPort;
        // --id is already in the tcp prefix, so adding it again is an error.
        QTest::newRow("an option twice") << tcp + "--id 8 version"
                                         << "--id was given more than once";
        QTest::newRow("a switch twice") << tcp + "--yes --yes version"
                                        << "--yes was given more than once";
        // Ports run from 1 to 65535, so 70000 is out of range.
        QTest::newRow("tcp port out of range")
            << "--tcp h:70000 --id 1 version"
            << "--tcp: 70000 is not a whole number from 1 to 65535";
        QTest::newRow("id needed") << "--tcp h:1 version"
                                   << "--id is needed";
        // Identifiers run from 0 to 32767.
        QTest::newRow("id out of range") << "--tcp h:1 --id 40000 version"
                                         << "--id: 40000 is not a whole number from 0 to 32767";
        QTest::newRow("modem needs phone") << "--modem /dev/ttyS0 --id 1 version"
                                           << "--modem needs --phone";
        QTest::newRow("bad parity") << "--serial /dev/ttyS0 --parity mark --id 1 version"
                                    << "--parity: none, even or odd";
        QTest::newRow("two password sources")
            << "--tcp h:1 --id 1 --password 1 --password-file f version"
            << "give --password or --password-file, not both";
        // --start belongs to firmware alone; with firmware, 40 is accepted.
        QTest::newRow("start only with firmware") << tcp + "version --start 5"
                                                  << "--start goes with firmware";
        QTest::newRow("start percent") << tcp + "firmware a.hex --start 40"
                                       << "";
        QTest::newRow("jobs without units") << tcp + "--jobs 2 version"
                                            << "--jobs goes with --units";
        // With --units each unit's relay comes from the list, so --tcp is refused.
        QTest::newRow("units take no transport") << "--units f.csv --tcp h:1 version"
                                                 << "--units takes each unit's relay from the list";
        QTest::newRow("units write from the list") << "--units f.csv --jobs 2 write"
                                                   << "";
        QTest::newRow("units check alone") << "--units f.csv check"
                                           << "";
        QTest::newRow("units check for write") << "--units f.csv check write --verify"
                                               << "";
        QTest::newRow("check needs units") << tcp + "check"
                                           << "check goes with --units";
        // --results and --skip-done may name the same file.
        QTest::newRow("results with units")
            << "--units f.csv --results r.jsonl --skip-done r.jsonl version"
            << "";
        QTest::newRow("results need units") << tcp + "--results r.jsonl version"
                                            << "--results goes with --units";
        // With --units each unit's file comes from the list, so --out is refused.
        QTest::newRow("units no out") << "--units f.csv read --out x.k57"
                                      << "with --units, --out is each unit's file column";
        QTest::newRow("unknown option") << tcp + "--colour version"
                                        << "Unknown option 'colour'.";
        // --wait takes seconds from 0.02 to 3600; a word, nan, inf, and a number as tiny as 1e-300
        // below the minimum are all refused with the same message.
        QTest::newRow("wait not a number")
            << tcp + "--wait soon version"
            << "--wait: soon is not a number of seconds from 0.02 to 3600";
        QTest::newRow("wait nan") << tcp + "--wait nan version"
                                  << "--wait: nan is not a number of seconds from 0.02 to 3600";
        QTest::newRow("wait too short for one tick")
            << tcp + "--wait 1e-300 version"
            << "--wait: 1e-300 is not a number of seconds from 0.02 to 3600";
        QTest::newRow("wait inf") << tcp + "--wait inf version"
                                  << "--wait: inf is not a number of seconds from 0.02 to 3600";
        QTest::newRow("ipv6 relay") << "--tcp [::1]:4001 --id 1 version"
                                    << "";
        // Neither kind of password source is allowed with --units, since the list gives each
        // unit's password.
        QTest::newRow("units give the passwords")
            << "--units f.csv --password 8073 version"
            << "with --units, the list gives each unit's password";
        QTest::newRow("units give the password files")
            << "--units f.csv --password-file p version"
            << "with --units, the list gives each unit's password";
    }
    // The program name is put in front as the first argument, as the parser expects; splitting on
    // spaces means no test argument can hold a space.
    void parses() {
        QFETCH(QString, arguments);
        QFETCH(QString, error);
        const CliParse parse = ParseCliArguments(QStringList{QStringLiteral("quellmar-cli")} +
                                                 arguments.split(QLatin1Char(' ')));
        QCOMPARE(parse.error, error);
        // Options are present exactly when the error is empty.
        QCOMPARE(parse.options.has_value(), error.isEmpty());
    }

    // The brackets are stripped from the host, and the port is kept apart as text.
    void ipv6RelayHost() {
        const CliParse parse =
            ParseCliArguments({"quellmar-cli", "--tcp", "[::1]:4001", "--id", "1", "version"});
        QVERIFY(parse.options);
        QCOMPARE(parse.options->connection.host, QStringLiteral("::1"));
        QCOMPARE(parse.options->connection.hostPort, QStringLiteral("4001"));
    }

    // The expected line settings read baud, parity letter, data bits, stop bits; data bits stay 8
    // in both rows.
    void serialLineSettings_data() {
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("settings");
        QTest::newRow("defaults") << ""
                                  << "9600,n,8,1";
        QTest::newRow("even, two stop bits") << "--baud 19200 --parity even --stop-bits 2"
                                             << "19200,e,8,2";
    }
    void serialLineSettings() {
        QFETCH(QString, options);
        QFETCH(QString, settings);
        QStringList words = {QStringLiteral("quellmar-cli"), QStringLiteral("--serial"),
                             QStringLiteral("/dev/ttyUSB0"), QStringLiteral("--id"),
                             QStringLiteral("1")};
        // Splitting an empty string would give one empty argument, so the defaults row adds
        // nothing here.
        if (!options.isEmpty())
            words += options.split(QLatin1Char(' '));
        words << QStringLiteral("status");
        const CliParse parse = ParseCliArguments(words);
        QVERIFY2(parse.options, qPrintable(parse.error));
        QCOMPARE(parse.options->connection.lineSettings, settings);
        QCOMPARE(parse.options->serialDevice, QStringLiteral("/dev/ttyUSB0"));
        // A serial device sets the transport kind to serial and is kept apart from the connection
        // settings.
        QCOMPARE(parse.options->connection.transport, TransportKind::Serial);
    }
};

// Parsing needs no GUI, so the test runs as a console application.
QTEST_GUILESS_MAIN(tst_CliOptions)
#include "tst_clioptions.moc"
