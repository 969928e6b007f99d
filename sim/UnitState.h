#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>

#include "FirstStart.h"

#include <array>
#include <optional>

namespace sim {

// What the simulated unit knows and remembers. Plain data: the command
// handlers change it, tests set it up and inspect it.
struct UnitState {
    quint16 identifier = 1; // the one the unit answers to
    // Written with command 58; the unit answers to it from its next reset on.
    std::optional<quint16> newIdentifier;
    QString password = QStringLiteral("8073");  // decimal digits, one byte each on the wire
    std::array<quint8, 4> firmware{2, 3, 1, 0}; // V1, V2, V3, build
    // Taken up at a reset when the new-firmware flag is set; without it the
    // build goes up by one.
    std::optional<std::array<quint8, 4>> nextFirmware;
    // How long the unit hears nothing after it acknowledged a reset (restarting).
    int resetQuietMs = 0;
    std::optional<quint8> pic; // sixth byte of the version reply when set
    // A wrong password gets no answer (the tool then fails by time-out);
    // when set, it gets an acknowledgment carrying 0 instead of 12.
    bool answerWrongLogin = false;

    bool loggedIn = false;
    bool running = false;
    bool debug = false;

    // By parameter number, as last written; a fresh unit holds the first-start set.
    QMap<quint8, QByteArray> parameters = firstStartParameters();
    // Parameter memory, parts 0 to 3, laid out from the parameters by the
    // firmware's layout. A part set here is served as it is instead.
    std::array<QByteArray, 4> memoryParts;
    QByteArray firmwareMemory; // filled by memory block writes (commands 3 and 59)

    quint8 inputMask = 0;
    quint8 outputMask = 0;
    quint16 analogValue = 512;
    quint8 signal = 17;
    quint8 activeSim = 1;
    QByteArray status = QByteArray(37, '\0'); // status report from its offset 2 on
    QString moduleInfo = QStringLiteral("GSM RADIO MODULE REV 1.0\r\n");
    QString debugText; // appended to every trace line

    // A parameter as the unit keeps it; the identifier without a write of 58
    // is the one the unit answers to.
    QByteArray parameter(quint8 number) const;
    // A text parameter up to its first zero byte: an empty optional text is
    // written as the single byte 0.
    static QByteArray textOf(const QByteArray& value) {
        const qsizetype end = value.indexOf('\0');
        return end < 0 ? value : value.left(end);
    }

    // V4 + 100 V3 + 1000 V2 + 10000 V1: selects the unit's behaviour by band.
    int firmwareNumber() const {
        return firmware[3] + 100 * firmware[2] + 1000 * firmware[1] + 10000 * firmware[0];
    }
};

} // namespace sim

namespace sim {

// "V1.V2.V3.V4" or "V1.V2.V3.V4.PIC", each 0 to 255; false leaves state alone.
bool setFirmwareFromText(UnitState& state, const QString& text);
// "V1.V2.V3.V4", each 0 to 255: the version the next firmware reports.
bool setNextFirmwareFromText(UnitState& state, const QString& text);

} // namespace sim
