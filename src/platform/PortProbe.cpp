/*
 * Opens and closes a serial port with the chosen line settings and turns any failure into
 * Portuguese advice. Test calls the test-set opener or openForReal, which maps SerialPort's
 * failure numbers to OpenFailure kinds. For a port already open, whyRefused searches lock files
 * and /proc for the holder. failureText and busyText then build the message from the kind and
 * holder.
 */
#include "PortProbe.h"

#include "SerialPort.h"
#include "link/Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace {

// Empty until a test sets it, and then Test uses openForReal.
PortProbe::Opener g_opener;

// "name (PID n)" of a running process, empty when there is none.
QString processName(const QString& pid) {
    // A gone process fails the open and gives an empty text; the newline ending comm is trimmed
    // below.
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (pid.isEmpty() || !comm.open(QIODevice::ReadOnly))
        return {};
    return QStringLiteral("%1 (PID %2)").arg(QString::fromLocal8Bit(comm.readAll()).trimmed(), pid);
}

QStringList processIds() {
    // The glob keeps entries starting with a digit, the process folders, and skips names such as
    // self.
    return QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
}

// The owner named in a lock file, as serial programs write them: the classic
// "LCK..ttyUSB0", or Qt's "LCK..pts_3" for devices in sub-folders of /dev.
QString lockHolder(const QString& device) {
    // /dev/pts/3 becomes pts/3, then pts_3, so the lock looked for is /run/lock/LCK..pts_3.
    QString name = device.startsWith(QLatin1String("/dev/")) ? device.mid(5) : device;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    QFile lock(QStringLiteral("/run/lock/LCK..") + name);
    if (!lock.open(QIODevice::ReadOnly))
        return {};
    // The first line is read as the PID; processName yields nothing when no such process runs, so
    // a stale lock names nobody.
    return processName(QString::fromLatin1(lock.readLine()).trimmed());
}

// A process with the device open, among those whose descriptors this user may see.
QString descriptorHolder(const QString& device) {
    for (const QString& pid : processIds()) {
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        // A folder this user may not list gives no entries, so that process is passed over.
        for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::Files))
            if (fd.symLinkTarget() == device)
                return processName(pid);
    }
    return {};
}

QString modemManager() {
    for (const QString& pid : processIds())
        if (processName(pid).startsWith(QLatin1String("ModemManager ")))
            return processName(pid);
    return {};
}

// A device that refused to open for want of access is told from one held by
// another program: the lock file or an open descriptor names the holder; else
// the user's own access rights decide; else something holds it unseen, and
// ModemManager (running as root, invisible here) is the usual one.
OpenFailure whyRefused(const QString& device) {
    QString holder = lockHolder(device);
    if (holder.isEmpty())
        holder = descriptorHolder(device);
    // No holder seen and no read-write access: the refusal is taken as a missing permission rather
    // than a busy port.
    if (holder.isEmpty() && ::access(QFile::encodeName(device).constData(), R_OK | W_OK) != 0)
        return {OpenFailure::Kind::Denied, {}, {}};
    if (holder.isEmpty())
        holder = modemManager();
    // The holder may still be empty; busyText then gives the text naming no program.
    return {OpenFailure::Kind::Busy, holder, {}};
}

std::optional<OpenFailure> openForReal(int commPort, const QString& path, const QString& settings) {
    SerialPort port;
    try {
        port.setCommPort(commPort);
        port.setSettings(settings);
        port.setDevicePath(path);
        // Success means open and settings both passed; the port is closed at once.
        port.open();
        port.close();
        return std::nullopt;
    } catch (const Failure& f) {
        switch (static_cast<FailureNumber>(f.number())) {
        case FailureNumber::InvalidPortNumber:
            return OpenFailure{OpenFailure::Kind::Missing, {}, f.description()};
        case FailureNumber::PortAlreadyOpen:
            // The holder is searched under RealDevice's result, which is what the lock names and
            // /proc links are compared with.
            return whyRefused(SerialPort::RealDevice(path));
        case FailureNumber::InvalidPropertyValue:
            return OpenFailure{OpenFailure::Kind::Refused, {}, f.description()};
        default:
            return OpenFailure{OpenFailure::Kind::Other, {}, f.description()};
        }
    }
}

QString userName() {
    if (const passwd* user = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(user->pw_name);
    // Without a passwd entry, $USER, or the literal "$USER" so the usermod hint still works when
    // typed in a shell.
    return qEnvironmentVariable("USER", QStringLiteral("$USER"));
}

QString busyText(const QString& name, const QString& holder) {
    if (holder.startsWith(QLatin1String("ModemManager ")))
        return QStringLiteral(
                   "A porta %1 está ocupada: o %2 está ativo e abre as portas seriais à procura de "
                   "modems.\nPara excluir o adaptador, instale a regra do udev do Quellmar "
                   "(70-quellmar-modemmanager.rules em /usr/lib/udev/rules.d ou "
                   "/etc/udev/rules.d; veja o manual) e ligue o adaptador de novo, ou pare o "
                   "serviço durante o trabalho: sudo systemctl stop ModemManager")
            .arg(name, holder);
    if (!holder.isEmpty())
        return QStringLiteral("A porta %1 está em uso por outro programa: %2.\nFeche esse "
                              "programa e tente de novo.")
            .arg(name, holder);
    return QStringLiteral("A porta %1 está em uso por outro programa.\nFeche esse programa e "
                          "tente de novo.")
        .arg(name);
}

QString failureText(const QString& name, const OpenFailure& failure) {
    switch (failure.kind) {
    case OpenFailure::Kind::Missing:
        return QStringLiteral("A porta %1 não existe.\nConfira se o adaptador está ligado e "
                              "escolha-o na lista de portas detectadas.")
            .arg(name);
    case OpenFailure::Kind::Busy:
        return busyText(name, failure.holder);
    case OpenFailure::Kind::Denied:
        return QStringLiteral("Sem permissão para abrir a porta %1.\nAdicione o seu usuário ao "
                              "grupo dialout:\nsudo usermod -aG dialout %2\nDepois saia e entre "
                              "de novo na sessão: o grupo novo só vale a partir de um novo login.")
            .arg(name, userName());
    case OpenFailure::Kind::Refused:
    case OpenFailure::Kind::Other:
        // For these kinds the system's own text in detail is the whole message.
        break;
    }
    return failure.detail;
}

} // namespace

namespace PortProbe {

Report Test(int commPort, const QString& path, const QString& settings) {
    const QString name = SerialPort::PortName(commPort, path);
    const std::optional<OpenFailure> failure =
        g_opener ? g_opener(commPort, path, settings) : openForReal(commPort, path, settings);
    if (failure)
        return {false, failureText(name, *failure)};
    return {true, QStringLiteral("A porta %1 abriu e aceitou a configuração %2.\nA porta "
                                 "funciona; se a unidade responde, o Login mostra.")
                      .arg(name, settings)};
}

void SetOpener(Opener opener) {
    g_opener = std::move(opener);
}

} // namespace PortProbe
