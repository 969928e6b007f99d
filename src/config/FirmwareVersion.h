#pragma once
#include <QByteArray>
#include <QString>

// The unit's answer to the firmware version query, and the version bands that
// decide what each configuration command sends and how it decodes replies.
//
// Version reply (unescaped):  7E idLo idHi FE len 00 | 09 V1 V2 V3 V4 [PIC] | crcLo crcHi 7F
struct FirmwareVersion {
    int V1 = 0;
    int V2 = 0;
    int V3 = 0;
    int V4 = 0;

    // Whether the reply's payload holds all four version bytes; bytes after
    // the payload (its CRC, the end byte) are no version.
    static bool Holds(const QByteArray& reply);
    // Failure (subscript out of range) when it does not.
    static FirmwareVersion FromReply(const QByteArray& reply);
    // V4 + 100·V3 + 1000·V2 + 10000·V1: meaningful only while V3 ≤ 9 and V4 ≤ 99,
    // which is why 2.2.15 build 0 reads as 23500.
    int number() const { return V4 + 100 * V3 + 1000 * V2 + 10000 * V1; }
    // "2.3.1.0": V1, V2, V3 and the build, as the versions before and after are told.
    QString text() const;
};

// "Versão do firmware: 2.3.1 Build: 5[ PIC: 12]" for replies of length 5 or 6;
// an empty text for any other length.  Failure when the reply is too short.
QString FirmwareVersionMessage(const QByteArray& reply);

// "Firmware: " then each of V1, V2, V3 and the build with a sign space before it.
QString FirmwareCaption(const FirmwareVersion& version);

// The bands, named after what they switch on.  v is the firmware version number
// (0 when the unit's answers are ignored), V3 the third version byte.
namespace VersionBand {
// Reading the parameters.
bool PerParameterRead(int v);
bool MatchByParameterNumber(int v);
bool Map20b0(int v);
bool FourLegacyParts(int v);
bool SecondSim(int v);
bool SecurityRead(int v, int V3);
bool HostNamesRead(int v);
// Writing the parameters.
bool NameAddressingWrite(int v);
bool EncryptionWrite(int v, int V3);
bool DutyCycleWrite(int v);
// The signal level: command 83 in these bands, "AT+CSQ" through command 15 elsewhere.
bool SignalLevelCommand(int v);
} // namespace VersionBand
