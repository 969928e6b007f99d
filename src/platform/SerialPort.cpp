/*
 * Wraps a QSerialPort behind a COM number, a settings text and Failure exceptions. The setters
 * check their values through the static Check functions, and the line settings are parsed into
 * LineSettings and kept as separate members. When the port is opened, its COM number or explicit
 * path is resolved to the real tty, and the members are then pushed to the port by
 * applyLineSettings, which also reapplies them when they change while open. Read and resource
 * errors from the port close it and emit lineFailed, naming the port by the text stored at open.
 */
#include "SerialPort.h"

#include "SettingsStore.h"
#include "Text.h"
#include "link/Failure.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPort>
#include <QStringList>

namespace {

const QString kApp = QStringLiteral("Quellmar");

// Every rejection of a settings text goes through here, so the message quotes the whole text as
// given, not just the part that failed.
Failure invalidSettings(const QString& text) {
    return {FailureNumber::InvalidPropertyValue,
            QStringLiteral("Configuração de porta inválida: \"%1\"").arg(text)};
}

// Takes a letter that ParseSettings has already checked and lowered; 'n' and anything unknown fall
// through to no parity.
QSerialPort::Parity parityFor(char letter) {
    switch (letter) {
    case 'e':
        return QSerialPort::EvenParity;
    case 'o':
        return QSerialPort::OddParity;
    case 'm':
        return QSerialPort::MarkParity;
    case 's':
        return QSerialPort::SpaceParity;
    default:
        return QSerialPort::NoParity;
    }
}

// Takes the exact stop-bits text kept in m_stopBits; any text other than "2" or "1.5" gives one
// stop bit.
QSerialPort::StopBits stopBitsFor(const QString& text) {
    if (text == QLatin1String("2"))
        return QSerialPort::TwoStop;
    if (text == QLatin1String("1.5"))
        return QSerialPort::OneAndHalfStop;
    return QSerialPort::OneStop;
}

} // namespace

SerialPort::SerialPort(QObject* parent) : QObject(parent), m_port(new QSerialPort(this)) {
    connect(m_port, &QSerialPort::readyRead, this, &SerialPort::received);
    connect(m_port, &QSerialPort::errorOccurred, this, &SerialPort::onError);
}

SerialPort::~SerialPort() = default;

// Only numbers 1 to 16 pass; 0, 17 or a negative number throws before any member changes.
void SerialPort::CheckCommPort(int number) {
    if (number < 1 || number > 16)
        throw Failure(FailureNumber::InvalidPortNumber, QStringLiteral("Invalid Port Number"));
}

void SerialPort::setCommPort(int number) {
    CheckCommPort(number);
    m_commPort = number;
}

QString SerialPort::settings() const {
    return SettingsText({m_speed, m_parity, m_dataBits, m_stopBits});
}

// Builds the settings text with the same comma layout that ParseSettings accepts, so a text read
// back here can be parsed again.
QString SerialPort::SettingsText(const LineSettings& s) {
    return QStringLiteral("%1,%2,%3,%4")
        .arg(s.speed)
        .arg(QLatin1Char(s.parity))
        .arg(s.dataBits)
        .arg(s.stopBits);
}

// Each part is trimmed and the parity is lowered, so " 9600 , E ,8, 1" gives {9600, 'e', 8, "1"}
// and reads back as "9600,e,8,1". Stop bits must match one of the three texts exactly, so "1.0" is
// refused. Speed must be above zero and data bits must lie in 5 to 8.
SerialPort::LineSettings SerialPort::ParseSettings(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        throw invalidSettings(text);
    bool speedOk = false;
    bool bitsOk = false;
    const int speed = parts[0].trimmed().toInt(&speedOk);
    const int dataBits = parts[2].trimmed().toInt(&bitsOk);
    const QString parity = parts[1].trimmed().toLower();
    const QString stopBits = parts[3].trimmed();
    if (!speedOk || speed <= 0 || !bitsOk || dataBits < 5 || dataBits > 8 || parity.size() != 1 ||
        !QStringLiteral("neoms").contains(parity) ||
        !QStringList{QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")}.contains(
            stopBits))
        throw invalidSettings(text);
    // The parity has been checked to be one of the letters in "neoms", so toLatin1 cannot lose it.
    return {speed, parity[0].toLatin1(), dataBits, stopBits};
}

// A settings text goes through the same parse and rebuild as setSettings, without a port: the text
// comes back normalized, or a Failure is thrown.
QString SerialPort::CheckedSettings(const QString& text) {
    return SettingsText(ParseSettings(text));
}

// The parse finishes, or throws, before any member is written. On an open port the values are
// stored first and then applied, and applyLineSettings throws if the port refuses them.
void SerialPort::setSettings(const QString& text) {
    const LineSettings s = ParseSettings(text);
    m_speed = s.speed;
    m_parity = s.parity;
    m_dataBits = s.dataBits;
    m_stopBits = s.stopBits;
    if (isOpen())
        applyLineSettings();
}

// Zero is the only mode allowed, which fits applyLineSettings always turning flow control off.
void SerialPort::CheckHandshaking(int mode) {
    if (mode != 0)
        throw Failure::invalidProperty();
}

void SerialPort::setHandshaking(int mode) {
    CheckHandshaking(mode);
    m_handshaking = mode;
}

bool SerialPort::isOpen() const {
    return m_port->isOpen();
}

// Reads key "COMn" from section "Ports". COM3 with no stored path gives "/dev/ttyS2", because the
// default index is the number minus one.
QString SerialPort::DevicePathFor(int commPort) {
    return SettingsStore::GetSetting(kApp, QStringLiteral("Ports"),
                                     QStringLiteral("COM%1").arg(commPort),
                                     QStringLiteral("/dev/ttyS%1").arg(commPort - 1));
}

QString SerialPort::devicePath() const {
    return m_devicePath.isEmpty() ? DevicePathFor(m_commPort) : m_devicePath;
}

// canonicalFilePath is empty when the path does not exist, and the path is then returned as given.
QString SerialPort::RealDevice(const QString& path) {
    const QString real = QFileInfo(path).canonicalFilePath();
    return real.isEmpty() ? path : real;
}

// Searches by-id before by-path, with names sorted. The first link whose real device equals this
// path's real device is returned, and the real device itself when no link matches.
QString SerialPort::StableDevicePath(const QString& path) {
    const QString real = RealDevice(path);
    for (const QString& folder :
         {QStringLiteral("/dev/serial/by-id"), QStringLiteral("/dev/serial/by-path")}) {
        const QDir links(folder);
        for (const QString& name : links.entryList(QDir::System | QDir::Files, QDir::Name)) {
            if (RealDevice(links.filePath(name)) == real)
                return links.filePath(name);
        }
    }
    return real;
}

QString SerialPort::DeviceName(const QString& path) {
    const QString real = RealDevice(path);
    // A path that is not a link is shown alone; a link is shown as "link (real device)".
    return real == path ? path : QStringLiteral("%1 (%2)").arg(path, real);
}

// COM3 on "/dev/ttyS2" gives "COM3 (/dev/ttyS2)". COM3 stored as a by-id link gives "COM3 (link →
// /dev/ttyS2)".
QString SerialPort::PortName(int commPort, const QString& path) {
    const QString real = RealDevice(path);
    if (real == path)
        return QStringLiteral("COM%1 (%2)").arg(commPort).arg(path);
    return QStringLiteral("COM%1 (%2 → %3)").arg(commPort).arg(path, real);
}

// Calling open on a port that is already open does nothing, so its settings are not reapplied.
void SerialPort::open() {
    if (isOpen())
        return;
    const QString path = devicePath();
    // A device given by its path is told by its path; a COM number it stands for has none.
    const QString name = m_devicePath.isEmpty() ? PortName(m_commPort, path) : DeviceName(path);
    // The name is stored before the open attempt, so onError and the messages below both use it.
    m_openedName = name;
    // The resolved tty is opened rather than the link, so the port is locked under the real device
    // name.
    m_port->setPortName(RealDevice(path));
    // Each Qt open error becomes a Failure with a text that says what to do. Only a missing device
    // and a permission error get their own numbers.
    if (!m_port->open(QIODevice::ReadWrite)) {
        switch (m_port->error()) {
        case QSerialPort::DeviceNotFoundError:
            throw Failure(FailureNumber::InvalidPortNumber,
                          QStringLiteral("A porta %1 não existe.").arg(name));
        case QSerialPort::PermissionError:
            throw Failure(FailureNumber::PortAlreadyOpen,
                          QStringLiteral("A porta %1 está em uso por outro programa ou sem "
                                         "permissão de acesso. Para ter acesso, adicione o "
                                         "usuário ao grupo dialout e entre novamente.")
                              .arg(name));
        default:
            throw Failure(FailureNumber::PortNotAvailable,
                          QStringLiteral("Não foi possível abrir a porta %1: %2")
                              .arg(name, m_port->errorString()));
        }
    }
    // If the line settings are refused, the port is closed before the Failure is rethrown, so it
    // is never left open with settings other than the members.
    try {
        applyLineSettings();
    } catch (const Failure&) {
        m_port->close();
        throw;
    }
}

// The && chain stops at the first setter that fails, so errorString describes that setter. The
// cast to DataBits works because Qt's Data5 to Data8 enumerators equal 5 to 8.
void SerialPort::applyLineSettings() {
    const bool ok = m_port->setBaudRate(m_speed) &&
                    m_port->setDataBits(static_cast<QSerialPort::DataBits>(m_dataBits)) &&
                    m_port->setParity(parityFor(m_parity)) &&
                    m_port->setStopBits(stopBitsFor(m_stopBits)) &&
                    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!ok)
        throw Failure(FailureNumber::InvalidPropertyValue,
                      QStringLiteral("A porta COM%1 não aceita a configuração %2: %3")
                          .arg(m_commPort)
                          .arg(settings(), m_port->errorString()));
}

void SerialPort::close() {
    if (isOpen())
        m_port->close();
}

// QSerialPort buffers the bytes and sends them later; outBufferCount shows how many are still
// waiting.
void SerialPort::write(const QByteArray& bytes) {
    if (!isOpen())
        throw Failure(FailureNumber::PortNotAvailable, QStringLiteral("Port not open"));
    m_port->write(bytes);
}

// Characters with no code-page byte go out as '?', as done by ToCp1252.
void SerialPort::write(const QString& text) {
    write(ToCp1252(text));
}

QByteArray SerialPort::readAll() {
    return isOpen() ? m_port->readAll() : QByteArray();
}

QString SerialPort::readAllText() {
    return FromCp1252(readAll());
}

// clear drops what the driver holds, and readAll then throws away whatever was already read into
// Qt's buffer.
void SerialPort::clearInput() {
    if (isOpen()) {
        m_port->clear(QSerialPort::Input);
        m_port->readAll();
    }
}

int SerialPort::inBufferCount() const {
    return isOpen() ? static_cast<int>(m_port->bytesAvailable()) : 0;
}

int SerialPort::outBufferCount() const {
    return isOpen() ? static_cast<int>(m_port->bytesToWrite()) : 0;
}

// Errors other than read and resource errors are left to QSerialPort. Those two mean the device
// has gone.
void SerialPort::onError() {
    const auto error = m_port->error();
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
        return;
    // The far end went away: close at once, or the port floods read errors while "open".
    m_port->clearError();
    if (!isOpen())
        return;
    m_port->close();
    emit lineFailed(QStringLiteral("A porta %1 foi desconectada.").arg(m_openedName));
}
