/*
 * Checks how the serial-port layer names and probes ports. PortList::Available combines a
 * replaceable entry source with the symlinks in a stable-name folder. SerialPort::PortName builds
 * a COM label that shows a link and its target. PortProbe::Test opens a port with the given line
 * settings and returns a Report whose works flag and Portuguese text are checked. Real cases run
 * on a pseudo-terminal pair; cases the machine cannot produce go through an opener set with
 * PortProbe::SetOpener. The source, folder and opener are process-wide, so cleanup clears all
 * three after every test function.
 */
#include "platform/PortList.h"
#include "platform/PortProbe.h"
#include "platform/SerialPort.h"
#include "platform/SettingsStore.h"

#include "sim/PtyPair.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

namespace {

// An adapter name in by-id style; it is only ever used as the file name of a symlink inside a
// temporary folder.
const QString kAdapter = QStringLiteral("usb-FTDI_FT232R_USB_UART_A10K3QX2-if00-port0");

// A stand-in for /dev/serial/by-id: one link per adapter, to a real pty.
struct StableNames {
    // The temporary folder and every link in it are removed when the StableNames object goes out
    // of scope, so each test starts with no links.
    QTemporaryDir dir;
    QString link(const QString& name, const QString& target) const {
        const QString path = dir.filePath(name);
        // The result of QFile::link is not checked. The pulled case depends on a symlink being
        // created even when its target does not exist, which leaves a link that leads nowhere.
        QFile::link(target, path);
        return path;
    }
};

// Builds the holder text expected in the busy case: the application name cut to 15 characters,
// then the PID. For example, "tst_portprobe (PID 4242)".
QString me() {
    return QStringLiteral("%1 (PID %2)")
        .arg(QCoreApplication::applicationName().left(15))
        .arg(QCoreApplication::applicationPid());
}

} // namespace

class tst_PortProbe : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test function. Empty values restore the default source, folder and opener,
    // so a lambda that captured a test's local pty is never called after that pty is gone.
    void cleanup() {
        PortList::SetSource({});
        PortList::SetStableNameFolder({});
        PortProbe::SetOpener({});
    }

    // Each port comes with its stable name when it has one, so two adapters
    // are told apart and keep their COM numbers across a re-plug.
    void listGivesStableNamesAndDescriptions() {
        // The source lambda below captures pty by reference. It is only called inside Available,
        // while pty is still alive.
        sim::PtyPair pty;
        StableNames names;
        const QString link = names.link(kAdapter, pty.slavePath());
        PortList::SetStableNameFolder(names.dir.path());
        PortList::SetSource([&] {
            return QList<SerialPortEntry>{
                {pty.slavePath(), {}, "FT232R USB UART", "FTDI", "A10K3QX2"},
                {"/dev/ttyS0", {}, {}, {}, {}}};
        });
        // Each entry's device path is matched against the links in the folder. The pty entry gets
        // the link as stableName, and path() returns the link. /dev/ttyS0 has no link, so its
        // stableName stays empty and path() returns the device itself.
        const QList<SerialPortEntry> ports = PortList::Available();
        QCOMPARE(ports.size(), 2);
        QCOMPARE(ports[0].stableName, link);
        QCOMPARE(ports[0].path(), link);
        QCOMPARE(ports[0].description, QStringLiteral("FT232R USB UART"));
        QCOMPARE(ports[0].manufacturer, QStringLiteral("FTDI"));
        QCOMPARE(ports[0].serialNumber, QStringLiteral("A10K3QX2"));
        QVERIFY(ports[1].stableName.isEmpty());
        QCOMPARE(ports[1].path(), QStringLiteral("/dev/ttyS0"));
    }

    void portNameShowsTheRealDeviceBehindALink() {
        sim::PtyPair pty;
        StableNames names;
        const QString link = names.link(kAdapter, pty.slavePath());
        // Through a link the label reads "COM2 (link → target)"; a plain device path gives just
        // "COM2 (path)".
        QCOMPARE(SerialPort::PortName(2, link),
                 QStringLiteral("COM2 (%1 → %2)").arg(link, pty.slavePath()));
        QCOMPARE(SerialPort::PortName(2, "/dev/ttyS1"), QStringLiteral("COM2 (/dev/ttyS1)"));
    }

    // What "Testar" says, on a real pty where the machine can show it.
    void testOnRealDevices_data() {
        // how selects one setup branch in testOnRealDevices. In text, %1 and %2 are filled in
        // before comparing, and rows without %1 are compared as written.
        QTest::addColumn<QString>("how"); // works, link, busy, refused, missing, pulled
        QTest::addColumn<bool>("works");
        QTest::addColumn<QString>("text"); // %1 the port's name, %2 this program
        QTest::newRow("works") << "works" << true
                               << "A porta %1 abriu e aceitou a configuração 9600,n,8,1.\n"
                                  "A porta funciona; se a unidade responde, o Login mostra.";
        QTest::newRow("works through a stable name")
            << "link" << true
            << "A porta %1 abriu e aceitou a configuração 9600,n,8,1.\n"
               "A porta funciona; se a unidade responde, o Login mostra.";
        QTest::newRow("busy, holder named from the lock file")
            << "busy" << false
            << "A porta %1 está em uso por outro programa: %2.\n"
               "Feche esse programa e tente de novo.";
        // This row has no placeholders and ends right after the colon. Because the check is a
        // prefix match, whatever follows the colon is not compared.
        QTest::newRow("line settings refused") << "refused" << false
                                               << "A porta COM1 não aceita a configuração "
                                                  "9600,e,8,1: ";
        QTest::newRow("missing") << "missing" << false
                                 << "A porta %1 não existe.\nConfira se o adaptador está ligado "
                                    "e escolha-o na lista de portas detectadas.";
        // The link's target does not exist, so probing through it must give the same text as a
        // missing plain path.
        QTest::newRow("adapter pulled: its stable name leads nowhere")
            << "pulled" << false
            << "A porta %1 não existe.\nConfira se o adaptador está ligado e escolha-o na lista "
               "de portas detectadas.";
    }
    void testOnRealDevices() {
        QFETCH(QString, how);
        QFETCH(bool, works);
        QFETCH(QString, text);
        sim::PtyPair pty;
        StableNames names;
        QString path = pty.slavePath();
        QString settings = QStringLiteral("9600,n,8,1");
        // holder lives until the end of the test function. In the busy case it keeps the port open
        // while Test runs; in the other cases it is never opened.
        SerialPort holder;
        if (how == "link")
            path = names.link(kAdapter, pty.slavePath());
        if (how == "busy") {
            // This process becomes the program holding the port, which is why %2 in the expected
            // text is me().
            holder.setDevicePath(path);
            holder.open();
        }
        if (how == "refused")
            settings = QStringLiteral("9600,e,8,1");
        if (how == "missing")
            path = QStringLiteral("/dev/quellmar-no-such-device");
        if (how == "pulled")
            path = names.link(kAdapter, QStringLiteral("/dev/quellmar-no-such-device"));

        // The port is always passed as COM1, which matches the literal COM1 in the refused row.
        const PortProbe::Report report = PortProbe::Test(1, path, settings);
        QCOMPARE(report.works, works);
        // PortName(1, path) builds the same label that Test puts in its report, so a link path
        // yields "COM1 (link → pty)" here too.
        const QString expected =
            text.contains("%1") ? text.arg(SerialPort::PortName(1, path), me()) : text;
        // A prefix match lets the report add detail after the expected text. The full report is
        // printed when the check fails.
        QVERIFY2(report.text.startsWith(expected), qPrintable(report.text));
    }

    // What this machine cannot show (CI runs as root; ModemManager does not
    // run here) comes through the opener.
    void testOnInjectedFailures_data() {
        // Holds an OpenFailure::Kind cast to int; the opener casts it back.
        QTest::addColumn<int>("kind");
        // An empty holder means the failure names no program that holds the port.
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("text"); // %1 the port's name, %2 the user
        QTest::newRow("no permission")
            << int(OpenFailure::Kind::Denied) << ""
            << "Sem permissão para abrir a porta %1.\nAdicione o seu usuário ao grupo dialout:\n"
               "sudo usermod -aG dialout %2\nDepois saia e entre de novo na sessão: o grupo "
               "novo só vale a partir de um novo login.";
        QTest::newRow("busy, holder unknown")
            << int(OpenFailure::Kind::Busy) << ""
            << "A porta %1 está em uso por outro programa.\nFeche esse programa e tente de novo.";
        QTest::newRow("probed by ModemManager")
            << int(OpenFailure::Kind::Busy) << "ModemManager (PID 611)"
            << "A porta %1 está ocupada: o ModemManager (PID 611) está ativo e abre as portas "
               "seriais à procura de modems.\nPara excluir o adaptador, instale a regra do udev "
               "do Quellmar (70-quellmar-modemmanager.rules em /usr/lib/udev/rules.d ou "
               "/etc/udev/rules.d; veja o manual) e ligue o adaptador de novo, ou pare o "
               "serviço durante o trabalho: sudo systemctl stop ModemManager";
    }
    void testOnInjectedFailures() {
        QFETCH(int, kind);
        QFETCH(QString, holder);
        QFETCH(QString, text);
        QString asked;
        // The opener replaces the real open. It records the arguments it was given and always
        // returns the row's failure, so the report text comes only from how Test describes that
        // failure.
        PortProbe::SetOpener([&](int commPort, const QString& path, const QString& settings) {
            asked = QStringLiteral("COM%1 %2 %3").arg(commPort).arg(path, settings);
            return std::optional<OpenFailure>(
                OpenFailure{OpenFailure::Kind(kind), holder, QString()});
        });
        // COM4, a device path and non-default settings check that Test passes all three to the
        // opener unchanged.
        const PortProbe::Report report = PortProbe::Test(4, "/dev/ttyUSB1", "19200,n,8,1");
        QCOMPARE(asked, QStringLiteral("COM4 /dev/ttyUSB1 19200,n,8,1"));
        QVERIFY(!report.works);
        // This is an exact match, not a prefix match. %2 is the login name of the effective user,
        // read from the password database.
        QCOMPARE(report.text, text.arg(QStringLiteral("COM4 (/dev/ttyUSB1)"),
                                       QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name)));
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication, which me() needs for the application name and
// PID.
QTEST_GUILESS_MAIN(tst_PortProbe)
#include "tst_portprobe.moc"
