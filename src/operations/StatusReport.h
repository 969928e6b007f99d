#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

// What the diagnostics commands read out of the unit's replies.  A reply is
// one whole frame as the runner hands it over (unescaped, start byte at 0),
// so payload offset k is frame byte 6 + k.

// Payload bytes the status report needs: its last field ends at offset 39.
constexpr int kStatusPayloadSize = 39;

// How the status report starts.
inline constexpr char kStatusReportTitle[] = "Status do equipamento: ";

// "Status do equipamento: " and one line per field, caption and decimal
// value; every line ends with CR LF.  Fields the reply is too short for are
// left out.
QString StatusReportText(const QByteArray& reply);
bool StatusReplyComplete(const QByteArray& reply);

// The counter reset: 33 followed by 44 zero bytes.
QByteArray CounterResetPayload();

// The active SIM card (1 or 2) from payload offset 1; nothing when the frame
// is shorter than 11 bytes.  Any value but 1 means the second card.
std::optional<int> ActiveSimCard(const QByteArray& reply);
// The operator's message after reading (switched false) or switching the SIM
// card, with the access points of the two cards.
QString SimCardMessage(bool switched, int activeSim, const QString& apn1, const QString& apn2);

// The radio module's identification: payload offset 1 to the payload's end,
// one character per byte; nothing when the frame is shorter than 14 bytes.
std::optional<QString> ModuleInfoText(const QByteArray& reply);

// The SMS payload: the number's characters in the unit's code page, then a zero byte.
QByteArray SmsPayload(const QString& number);
