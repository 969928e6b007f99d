/*
 * Decodes the unit's parameter-read replies into a UnitParameters set, for the legacy four-part
 * layout and for map 20b0. Each decoder cuts the reply to its payload with PayloadPart, then reads
 * fixed offsets through ReplyByte, which throws a subscript Failure rather than read past the end.
 * ReadField and UntouchedWhenMissing wrap each field, so a failure leaves that field unchanged and
 * records it in the ReadReport. Its show lists the fields left as they were. Legacy parts choose
 * offsets from band flags and the version number; map parts stop at the first other failure.
 */
#include "MemoryDecoders.h"

#include "FirmwareVersion.h"
#include "link/Report.h"
#include "platform/Prompts.h"
#include "runner/CommandView.h"

#include <algorithm>
#include <utility>

namespace {

// A 255 in the speed, parity or user-name length byte means the unit holds nothing there, and the
// field keeps its value.
constexpr int kNotChanged = 255;
constexpr int kFieldsWithSignal = 27; // last index above it: signal and duty texts present
// A reply whose last index is at most 50 has no user name at 46.
constexpr int kFieldsWithUsername = 50;
// A part 4 reply whose last index is under 10 holds no second-profile texts.
constexpr int kShortestPart4 = 10;
constexpr int kLayout22704 = 22704;
constexpr int kTrailer = 3; // CRC and end byte

// Measured on the whole reply, CRC and end byte included, not on the payload.
int lastIndex(const QByteArray& reply) {
    return static_cast<int>(reply.size()) - 1;
}

// Length at k, characters from k + 1, as the unit holds them.  A bounded
// text stops at the end of the payload; any other text fails on a character
// the payload lacks.
QByteArray memoryText(const QByteArray& data, int k, bool bounded = false) {
    const int n = ReplyByte(data, k);
    // Touching index k + n makes a text running past the payload throw; a bounded text skips this
    // and lets mid cut it short. Example: n = 5 at k = 16 needs index 21.
    if (!bounded)
        ReplyByte(data, k + n); // fails on a character the payload lacks
    return data.mid(k + 1, n);
}

// Every memory text is shown by the read's display rule.
void textInto(UnitParameters& p, ReadReport& report, ParameterField field, const QByteArray& held) {
    SetText(p, report, field, held, ShownText(held));
}

// What a failure other than a missing byte does: the legacy layout reports it
// and goes on with the next field, map 20b0 ends its decoder.
enum class Layout { Legacy, Map };

template <typename Step>
void field(Layout layout, CommandView& view, ReadReport& report,
           std::initializer_list<ParameterField> fields, Step&& step) {
    // The view is handed only to ReadField; the map form takes just the report.
    if (layout == Layout::Legacy)
        ReadField(view, report, fields, std::forward<Step>(step));
    else
        UntouchedWhenMissing(report, fields, std::forward<Step>(step));
}

// The text field f from the memory text at k.
void textField(Layout layout, UnitParameters& p, CommandView& view, ReadReport& report,
               ParameterField f, const QByteArray& data, int k, bool bounded = false) {
    field(layout, view, report, {f}, [&] { textInto(p, report, f, memoryText(data, k, bounded)); });
}

void speedCode(UnitParameters& p, int code) {
    // Codes 6 to 8 select entries 0 to 2, and other codes shift up by three: code 0 selects entry
    // 3, code 7 selects entry 1. An index off the list throws in SelectListEntry.
    if (code != kNotChanged)
        p.speed = SelectListEntry(SpeedEntries(), code >= 6 && code <= 8 ? code - 6 : code + 3);
}

QString signed1(int n) {
    return QLatin1Char(' ') + QString::number(n);
}

void identifierAndTime(Layout layout, UnitParameters& p, CommandView& view, ReadReport& report,
                       const QByteArray& data) {
    // One word at 7 fills both identifiers, so the new identifier starts equal to the current one.
    field(layout, view, report, {ParameterField::Id, ParameterField::NewId}, [&] {
        const QString value = ReplyWord(data, 7);
        p.id = value;
        p.newId = value;
    });
    field(layout, view, report, {ParameterField::TmpAutentica},
          [&] { p.tmpAutentica = ReplyWord(data, 9); });
}

// The user name at 46: 255 marks "not stored"; a short reply holds none.
void username(Layout layout, UnitParameters& p, CommandView& view, ReadReport& report,
              const QByteArray& reply, const QByteArray& data) {
    // A reply of 51 bytes or fewer has its user name emptied instead of read.
    if (lastIndex(reply) <= kFieldsWithUsername) {
        textInto(p, report, ParameterField::Username, {});
        return;
    }
    field(layout, view, report, {ParameterField::Username}, [&] {
        if (ReplyByte(data, 46) != kNotChanged)
            textInto(p, report, ParameterField::Username, memoryText(data, 46));
    });
}

// The SIM card 2 group; a unit without it holds none of its texts.
void secondProfileEnabled(UnitParameters& p, bool enabled) {
    // Clearing the texts keeps values from a previous read from surviving on a unit without the
    // group.
    if (!enabled) {
        p.apn2.clear();
        p.username2.clear();
        p.password2.clear();
    }
    p.availability.secondProfileGroup = enabled;
    p.availability.secondProfileFields = enabled;
}

void securityEnabled(UnitParameters& p, bool enabled) {
    p.availability.encryptionBox = enabled;
    p.availability.securityGroup = enabled;
}

// A map 20b0 decoder's own handler: the read's rule, then the log and a box
// under the decoder's name; the rest of the part is not decoded.
template <typename Body> void MapDecoder(CommandView& view, const char* name, Body&& body) {
    try {
        body();
    } catch (const Failure& f) {
        ReportReadFailure(view, f);
        ReportFailure(QString::fromLatin1(name), ReportVariant::LogAndBox, f);
    }
}

} // namespace

void ReadReport::notChanged(std::initializer_list<ParameterField> fields) {
    // Each field is listed once, in the order it was first reported.
    for (ParameterField f : fields)
        if (!m_fields.contains(f))
            m_fields << f;
}

void ReadReport::show() const {
    // When no field was left unchanged, no box is shown.
    if (m_fields.isEmpty())
        return;
    QStringList captions;
    for (ParameterField f : m_fields)
        captions << FieldCaption(f);
    // m_stopped decides which of the two causes starts the box.
    const QString cause = m_stopped ? QStringLiteral("A unidade parou de responder")
                                    : QStringLiteral("Resposta incompleta do equipamento");
    Prompts::MsgBox(cause + QStringLiteral("; não foram alterados: ") +
                        captions.join(QStringLiteral(", ")),
                    Prompts::Buttons::Ok, Prompts::Icon::Warning);
}

QString ShownText(const QByteArray& held) {
    QString text;
    // Only the bytes '!' to '}' are kept; spaces, '~', control bytes and bytes above 127 are
    // dropped. Example: 'a', space, 'b', CR shows as "ab".
    for (const char byte : held) {
        const auto c = static_cast<std::uint8_t>(byte);
        if (c >= 33 && c <= 125)
            text += QChar(c);
    }
    return text;
}

void SetText(UnitParameters& p, ReadReport& report, ParameterField field, const QByteArray& held,
             const QString& shown) {
    *p.text(field) = shown;
    report.holds(field, held);
}

QByteArray PayloadPart(const QByteArray& reply) {
    // A reply too short to carry its length word is returned whole.
    if (reply.size() < 6)
        return reply;
    // The end is 6 plus the little-endian length at 4 and 5, clipped before the CRC and end byte.
    // Example: length 20 in a 40-byte reply ends at 26; length 200 there ends at 37.
    const qsizetype end = 6 + ReplyByte(reply, 4) + 256 * ReplyByte(reply, 5);
    return reply.left(std::min(end, reply.size() - kTrailer));
}

int ReplyByte(const QByteArray& reply, qsizetype index) {
    if (index < 0 || index >= reply.size())
        throw Failure::subscript();
    return static_cast<std::uint8_t>(reply.at(index));
}

QString ReplyWord(const QByteArray& reply, int k) {
    // Little-endian: bytes 0x34 0x12 give "4660".
    return QString::number(ReplyByte(reply, k) + 256 * ReplyByte(reply, k + 1));
}

QString ReplyAddress(const QByteArray& reply, int k) {
    QStringList parts;
    for (int i = 0; i < 4; ++i)
        parts << QString::number(ReplyByte(reply, k + i));
    return parts.join(QLatin1Char('.'));
}

int SelectListEntry(const QStringList& list, int index) {
    // Out of range throws invalidProperty rather than a subscript failure; in range, the index
    // itself is returned.
    if (index < 0 || index >= list.size())
        throw Failure::invalidProperty();
    return index;
}

void CheckFromByte(ReadReport& report, bool& box, ParameterField field, int value) {
    // Any byte other than 0 or 1 leaves the box as it was and lists the field as not changed.
    if (value == 0 || value == 1)
        box = value == 1;
    else
        report.notChanged({field});
}

void SerialRecord(UnitParameters& p, CommandView& view, ReadReport& report, const QByteArray& value,
                  int k) {
    ReadField(view, report, {ParameterField::Speed}, [&] { speedCode(p, ReplyByte(value, k)); });
    ReadField(view, report, {ParameterField::Parity, ParameterField::StopBit}, [&] {
        const int parity = ReplyByte(value, k + 1);
        // Parity 3 sets the stop bit and leaves the parity selection alone; 255 changes neither.
        if (parity == 3)
            p.setStopBit(true);
        else if (parity != kNotChanged)
            p.setParity(SelectListEntry(ParityEntries(), parity));
    });
    ReadField(view, report, {ParameterField::Delay},
              [&] { p.delay = QString::number(ReplyByte(value, k + 2)); });
}

void ReportReadFailure(CommandView& view, const Failure& f) {
    // The progress bar is cleared before the error box appears.
    view.showProgress(0, QString());
    ReportFailure(QStringLiteral("mnuLer_Click"), ReportVariant::BoxErro, f);
}

void LegacyPart1(UnitParameters& p, CommandView& view, ReadReport& report, const QByteArray& reply,
                 const LegacyBands& bands) {
    const QByteArray data = PayloadPart(reply);
    identifierAndTime(Layout::Legacy, p, view, report, data);
    textField(Layout::Legacy, p, view, report, ParameterField::PIN, data, 11);
    // Layout 22704 keeps the APN in part 3 instead, where it is read at 7.
    if (bands.v != kLayout22704)
        textField(Layout::Legacy, p, view, report, ParameterField::APN, data, 16);
    // Duty-cycle bytes and the user name are read only for versions from 22907 up to below 23000.
    if (bands.v < 22907 || bands.v >= 23000)
        return;
    ReadField(view, report, {ParameterField::EnableDutyCicle}, [&] {
        CheckFromByte(report, p.enableDutyCicle, ParameterField::EnableDutyCicle,
                      ReplyByte(data, 56));
    });
    ReadField(view, report, {ParameterField::DutyCicleOn},
              [&] { p.dutyCicleOn = QString::number(ReplyByte(data, 57)); });
    ReadField(view, report, {ParameterField::DutyCicleTotal},
              [&] { p.dutyCicleTotal = QString::number(ReplyByte(data, 58)); });
    username(Layout::Legacy, p, view, report, reply, data);
}

void LegacyPart2(UnitParameters& p, CommandView& view, ReadReport& report, const QByteArray& reply,
                 const LegacyBands& bands, const QByteArray& version) {
    const QByteArray data = PayloadPart(reply);
    SerialRecord(p, view, report, data, 7);
    ReadField(view, report, {ParameterField::Port}, [&] { p.port = ReplyWord(data, 10); });
    ReadField(view, report, {ParameterField::Port2}, [&] { p.port2 = ReplyWord(data, 12); });
    // Host-name firmware keeps both hosts as texts at 22 and 52; other firmware keeps them as
    // four-byte addresses at 14 and 18.
    if (bands.hostNames) {
        textField(Layout::Legacy, p, view, report, ParameterField::IP, data, 22);
        textField(Layout::Legacy, p, view, report, ParameterField::IP2, data, 52);
    } else {
        ReadField(view, report, {ParameterField::IP}, [&] { p.ip = ReplyAddress(data, 14); });
        ReadField(view, report, {ParameterField::IP2}, [&] { p.ip2 = ReplyAddress(data, 18); });
    }
    ReadStatement(view, [&] {
        // The version shown comes from the separate version reply, not from this part.
        view.showFirmwareVersion(FirmwareVersion::FromReply(version));
    });
    // In layout 22704, the password is the text at 22 of this part.
    if (bands.v == kLayout22704)
        textField(Layout::Legacy, p, view, report, ParameterField::Password, data, 22);
}

void LegacyPart3(UnitParameters& p, CommandView& view, ReadReport& report, const QByteArray& reply,
                 const LegacyBands& bands) {
    const QByteArray data = PayloadPart(reply);
    // The password here is bounded: a text reaching past the payload is cut short instead of
    // failing.
    if (bands.v != kLayout22704)
        textField(Layout::Legacy, p, view, report, ParameterField::Password, data, 7, true);
    else
        textField(Layout::Legacy, p, view, report, ParameterField::APN, data, 7);
    // Availability is set and the texts are cleared before reading, so a unit without the group
    // ends with empty texts.
    secondProfileEnabled(p, bands.secondProfile);
    if (bands.secondProfile) {
        textField(Layout::Legacy, p, view, report, ParameterField::APN2, data, 18, true);
        textField(Layout::Legacy, p, view, report, ParameterField::Username2, data, 48, true);
        textField(Layout::Legacy, p, view, report, ParameterField::Password2, data, 58, true);
    }
    // Without the security band, encryption is forced off rather than left as it was.
    if (bands.security)
        ReadField(view, report, {ParameterField::Criptografia}, [&] {
            CheckFromByte(report, p.criptografia, ParameterField::Criptografia,
                          ReplyByte(data, 17));
        });
    else
        p.criptografia = false;
    securityEnabled(p, bands.security);
}

void LegacyPart4(UnitParameters& p, CommandView& view, ReadReport& report,
                 const QByteArray& reply) {
    const QByteArray data = PayloadPart(reply);
    // A length of 255 at 7 leaves the user name as it was.
    ReadField(view, report, {ParameterField::Username}, [&] {
        if (ReplyByte(data, 7) != kNotChanged)
            textInto(p, report, ParameterField::Username, memoryText(data, 7));
    });
}

void cmdLer_20b0_Part1(UnitParameters& p, CommandView& view, ReadReport& report,
                       const QByteArray& reply) {
    const QByteArray data = PayloadPart(reply);
    MapDecoder(view, "cmdLer_20b0_Part1", [&] {
        identifierAndTime(Layout::Map, p, view, report, data);
        textField(Layout::Map, p, view, report, ParameterField::PIN, data, 11);
        // This map has no 22704 variant: the APN is always read at 16.
        textField(Layout::Map, p, view, report, ParameterField::APN, data, 16);
        username(Layout::Map, p, view, report, reply, data);
    });
}

void cmdLer_20b0_Part2(UnitParameters& p, CommandView& view, ReadReport& report,
                       const QByteArray& reply) {
    const QByteArray data = PayloadPart(reply);
    MapDecoder(view, "cmdLer_20b0_Part2", [&] {
        UntouchedWhenMissing(report, {ParameterField::Speed},
                             [&] { speedCode(p, ReplyByte(data, 7)); });
        UntouchedWhenMissing(report, {ParameterField::Parity, ParameterField::StopBit}, [&] {
            const int parity = ReplyByte(data, 8);
            // Unlike the legacy record, parity 3 here also selects the first parity entry, and any
            // other parity clears the stop bit.
            if (parity == 3) {
                p.setStopBit(true);
                p.setParity(SelectListEntry(ParityEntries(), 0));
            } else if (parity != kNotChanged) {
                p.setParity(SelectListEntry(ParityEntries(), parity));
                p.setStopBit(false);
            }
        });
        UntouchedWhenMissing(report, {ParameterField::Delay},
                             [&] { p.delay = QString::number(ReplyByte(data, 9)); });
        UntouchedWhenMissing(report, {ParameterField::Port}, [&] { p.port = ReplyWord(data, 10); });
        UntouchedWhenMissing(report, {ParameterField::Port2},
                             [&] { p.port2 = ReplyWord(data, 12); });
        UntouchedWhenMissing(report, {ParameterField::IP}, [&] { p.ip = ReplyAddress(data, 14); });
        UntouchedWhenMissing(report, {ParameterField::IP2},
                             [&] { p.ip2 = ReplyAddress(data, 18); });
        // The signal byte at 25 is read only when the reply's last index is above 27.
        const bool full = lastIndex(reply) > kFieldsWithSignal;
        if (full)
            UntouchedWhenMissing(report, {ParameterField::Sinal}, [&] {
                view.showSignalCaption(QStringLiteral("Sinal: ") + signed1(ReplyByte(data, 25)) +
                                       QStringLiteral(" dB"));
            });
        // This map keeps no duty cycle; its times follow the cleared check.
        p.enableDutyCicle = false;
        p.availability.dutyCycleBox = false;
        // A full reply leaves both times empty; a short one sets them to "0".
        const QString time = full ? QString() : QStringLiteral("0");
        p.dutyCicleOn = time;
        p.dutyCicleTotal = time;
    });
}

void cmdLer_20b0_Part3(UnitParameters& p, CommandView& view, ReadReport& report,
                       const QByteArray& reply) {
    const QByteArray data = PayloadPart(reply);
    MapDecoder(view, "cmdLer_20b0_Part3", [&] {
        textField(Layout::Map, p, view, report, ParameterField::Password, data, 7, true);
        // The byte at 17 tells the short form from the long one.
        int flag = -1;
        UntouchedWhenMissing(report,
                             {ParameterField::Criptografia, ParameterField::APN2,
                              ParameterField::Username2, ParameterField::Password2},
                             [&] { flag = ReplyByte(data, 17); });
        if (flag < 0)
            return;
        // Flag 0 or 1 is the short form and is itself the encryption state. Any other value is the
        // long form, with encryption at 37 and APN2 at 38.
        const bool shortForm = flag == 0 || flag == 1;
        if (shortForm)
            p.criptografia = flag == 1;
        else
            UntouchedWhenMissing(report, {ParameterField::Criptografia}, [&] {
                CheckFromByte(report, p.criptografia, ParameterField::Criptografia,
                              ReplyByte(data, 37));
            });
        securityEnabled(p, true);
        secondProfileEnabled(p, true);
        textField(Layout::Map, p, view, report, ParameterField::APN2, data, shortForm ? 18 : 38,
                  true);
        // The long form has no second user name or password in this part.
        if (!shortForm)
            return;
        textField(Layout::Map, p, view, report, ParameterField::Username2, data, 48, true);
        textField(Layout::Map, p, view, report, ParameterField::Password2, data, 58, true);
    });
}

void cmdLer_20b0_Part4(UnitParameters& p, CommandView& view, ReadReport& report,
                       const QByteArray& reply) {
    const QByteArray data = PayloadPart(reply);
    MapDecoder(view, "cmdLer_20b0_Part4", [&] {
        // A reply whose last index is below 10 leaves both texts as they were.
        if (lastIndex(reply) < kShortestPart4)
            return;
        textField(Layout::Map, p, view, report, ParameterField::Username2, data, 7, true);
        textField(Layout::Map, p, view, report, ParameterField::Password2, data, 37, true);
    });
}
