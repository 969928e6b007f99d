/*
 * Derives the timing and identity values of a ConnectionSettings: retries, the line speed, the
 * runners' tick, the reply time-out and the quiet gap that ends an unframed reply. The tick
 * depends on the line speed and scales the reply time-out, so waitSeconds is counted in tick
 * units. LineAddress builds the text that tells lines apart. The pacing comes from ForcePacing's
 * session override, or else from the settings store.
 */
#include "ConnectionSettings.h"

#include "ModemLine.h"
#include "link/Numbers.h"
#include "platform/SerialPort.h"
#include "platform/SettingsStore.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr int kFastTickMs = 50;
constexpr int kSlowTickMs = 500;
constexpr int kSlowLineSpeed = 1200;
constexpr int kTicksPerTimeoutSecond = 50;
constexpr int kQuietCharacters = 3;
constexpr int kLeastQuietMs = 5;
constexpr int kTcpQuietMs = 20;

std::optional<Pacing> g_forcedPacing;

// Start bit, data bits, parity bit when there is one, stop bits.
int BitsPerCharacter(const QString& lineSettings) {
    // "9600,n,8,1" gives 1 + 8 + 0 + 1 = 10 bits. "9600,e,7,1.5" counts a parity bit and rounds
    // the stop bits up to 2, giving 11. A missing data or stop field counts as 8 or 1.
    const QStringList parts = lineSettings.split(QLatin1Char(','));
    const bool parity = parts.value(1).compare(QStringLiteral("n"), Qt::CaseInsensitive) != 0;
    const int dataBits = parts.value(2, QStringLiteral("8")).toInt();
    const int stopBits =
        static_cast<int>(std::ceil(parts.value(3, QStringLiteral("1")).toDouble()));
    return 1 + dataBits + (parity ? 1 : 0) + stopBits;
}

} // namespace

int ConnectionSettings::retryCount() const {
    return ToInt16(retries);
}

int ConnectionSettings::lineSpeed() const {
    return static_cast<int>(LeadingNumber(lineSettings));
}

int ConnectionSettings::tickIntervalMs() const {
    return lineSpeed() <= kSlowLineSpeed ? kSlowTickMs : kFastTickMs;
}

int ConnectionSettings::replyTimeoutMs() const {
    // At 9600 bit/s, waitSeconds 2 gives 2 × 50 × 50 = 5000 ms; at 1200 bit/s it gives 2 × 50 ×
    // 500 = 50000 ms.
    return static_cast<int>(std::lround(waitSeconds * kTicksPerTimeoutSecond * tickIntervalMs()));
}

void ConnectionSettings::setReplyTimeoutMs(int ms) {
    // This is the inverse of replyTimeoutMs at the current tick, so a later change of line speed
    // across 1200 bit/s rescales the time-out tenfold.
    waitSeconds = double(ms) / (kTicksPerTimeoutSecond * tickIntervalMs());
}

int ConnectionSettings::quietGapMs() const {
    if (transport == TransportKind::Tcp)
        return kTcpQuietMs;
    // The floor of 1 keeps a speed of 0 or less from dividing by zero.
    const int speed = std::max(lineSpeed(), 1);
    // At 9600,n,8,1: 1000 × 3 × 10 / 9600 = 3.125, rounded up to 4 and raised to the 5 ms floor.
    // At 1200 bit/s the gap is 25 ms.
    const double ms = 1000.0 * kQuietCharacters * BitsPerCharacter(lineSettings) / speed;
    return std::max(kLeastQuietMs, static_cast<int>(std::ceil(ms)));
}

QString LineAddress(const ConnectionSettings& settings) {
    // A device named on the command line wins over the COM number.
    const QString device = settings.devicePath.isEmpty()
                               ? SerialPort::DevicePathFor(settings.commPort)
                               : settings.devicePath;
    switch (settings.transport) {
    case TransportKind::Tcp:
        return QStringLiteral("tcp ") + settings.host.trimmed().toLower() + QLatin1Char(':') +
               settings.hostPort.trimmed();
    case TransportKind::Serial:
        return QStringLiteral("serial ") + SerialPort::StableDevicePath(device);
    case TransportKind::Modem:
        return QStringLiteral("modem ") +
               (settings.phone.isEmpty() ? Modem().dialledNumber() : settings.phone);
    case TransportKind::None:
        break;
    }
    return QString();
}

void ForcePacing(Pacing pacing) {
    g_forcedPacing = pacing;
}

// "[Runner] TickPacing" = "1" brings back the pacing by timer ticks.
Pacing StoredPacing() {
    // A pacing forced from the command line wins over the store for the rest of the session.
    if (g_forcedPacing)
        return *g_forcedPacing;
    const QString ticks =
        SettingsStore::GetSetting(QStringLiteral("Quellmar"), QStringLiteral("Runner"),
                                  QStringLiteral("TickPacing"), QStringLiteral("0"));
    return ticks.trimmed() == QStringLiteral("1") ? Pacing::Ticks : Pacing::Events;
}
