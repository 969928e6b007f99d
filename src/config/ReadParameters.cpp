#include "ReadParameters.h"

#include "FirmwareVersion.h"
#include "FirmwareVersionQuery.h"
#include "UnitIdentifier.h"
#include "connection/ConnectionSettings.h"
#include "link/Commands.h"
#include "link/ErrorLog.h"
#include "link/Frame.h"
#include "link/Report.h"
#include "platform/Prompts.h"
#include "runner/CommandConnection.h"
#include "runner/CommandJob.h"
#include "runner/CommandView.h"
#include "runner/JobRunner.h"
#include "runner/ReplyMatcher.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

using F = ParameterField;

const QString kReadFailed = QStringLiteral("Não foi possível ler as configurações!");
constexpr int kValueAt = 7;
constexpr int kShortestReply = 7; // up to the first value byte
constexpr int kLayout22704 = 22704;

// One read under way: the set it fills, where it shows its progress, what it
// reports at its end, and the unit's firmware.
struct Read {
    UnitParameters& p;
    CommandView& view;
    ReadReport report;
    QByteArray version;
    ReadBands bands;
    bool overlapBroken = false;
    std::optional<int> roundTripMs; // the version query's, when the unit was asked
};

// Each decoder takes the value of its reply: the reply cut before what
// follows the value (the parameter number of newer firmware, the CRC).
void serialRecord(UnitParameters& p, CommandView& view, ReadReport& report,
                  const QByteArray& value) {
    SerialRecord(p, view, report, value, kValueAt);
}

void dutyCycle(UnitParameters& p, CommandView& view, ReadReport& report, const QByteArray& value) {
    ReadField(view, report, {F::EnableDutyCicle}, [&] {
        CheckFromByte(report, p.enableDutyCicle, F::EnableDutyCicle, ReplyByte(value, kValueAt));
    });
    ReadField(view, report, {F::DutyCicleOn},
              [&] { p.dutyCicleOn = QString::number(ReplyByte(value, kValueAt + 1)); });
    ReadField(view, report, {F::DutyCicleTotal},
              [&] { p.dutyCicleTotal = QString::number(ReplyByte(value, kValueAt + 2)); });
}

void encryption(UnitParameters& p, CommandView& view, ReadReport& report, const QByteArray& value) {
    ReadField(view, report, {F::Criptografia}, [&] {
        CheckFromByte(report, p.criptografia, F::Criptografia, ReplyByte(value, kValueAt));
    });
    p.availability.encryptionBox = true;
    p.availability.securityGroup = false;
}

void identifier(UnitParameters& p, CommandView& view, ReadReport& report, const QByteArray& value) {
    ReadField(view, report, {F::Id, F::NewId}, [&] {
        const QString id = ReplyWord(value, kValueAt);
        p.id = id;
        p.newId = id;
    });
}

template <ParameterField Field>
void wordInto(UnitParameters& p, CommandView& view, ReadReport& report, const QByteArray& value) {
    ReadField(view, report, {Field}, [&] { *p.text(Field) = ReplyWord(value, kValueAt); });
}
template <ParameterField Field>
void addressInto(UnitParameters& p, CommandView& view, ReadReport& report,
                 const QByteArray& value) {
    ReadField(view, report, {Field}, [&] {
        *p.text(Field) = ReplyAddress(value, kValueAt);
        report.holdsNoText(Field);
    });
}
// The field shows the reply text rule's text; the report keeps every
// character the reply holds, also those the rule drops or empties for the
// text's length.
template <ParameterField Field, int Limit>
void textInto(UnitParameters& p, CommandView& view, ReadReport& report, const QByteArray& value) {
    ReadField(view, report, {Field}, [&] {
        const QString shown = GetReplyText(value, Limit);
        SetText(p, report, Field, value.mid(kValueAt + 1, ReplyByte(value, kValueAt)), shown);
    });
}

enum class When { Always, BeforeMatchByNumber, SecondProfile };

// One parameter of the per-parameter read, in the order it is asked and
// decoded, with the fields its reply sets.
struct ReadEntry {
    std::uint8_t number;
    const char* caption;
    When when;
    void (*decode)(UnitParameters&, CommandView&, ReadReport&, const QByteArray&);
    QList<ParameterField> fields;
};

const std::array<ReadEntry, 18> kEntries = {{
    {58, "Lendo ID...", When::Always, identifier, {F::Id, F::NewId}},
    {57,
     "Lendo Tempo de Autenticação...",
     When::Always,
     wordInto<F::TmpAutentica>,
     {F::TmpAutentica}},
    {18, "Lendo PIN...", When::Always, textInto<F::PIN, 5>, {F::PIN}},
    {46, "Lendo APN 1...", When::Always, textInto<F::APN, 30>, {F::APN}},
    {47, "Lendo Username 1...", When::Always, textInto<F::Username, 40>, {F::Username}},
    {54,
     "Lendo Baudrate...",
     When::Always,
     serialRecord,
     {F::Speed, F::Parity, F::StopBit, F::Delay}},
    {50, "Lendo Porta 1...", When::Always, wordInto<F::Port>, {F::Port}},
    {62, "Lendo Porta 2...", When::Always, wordInto<F::Port2>, {F::Port2}},
    {49, "Lendo IP 1...", When::Always, addressInto<F::IP>, {F::IP}},
    {61, "Lendo IP 2...", When::Always, addressInto<F::IP2>, {F::IP2}},
    {89,
     "Lendo Duty Cicle...",
     When::BeforeMatchByNumber,
     dutyCycle,
     {F::EnableDutyCicle, F::DutyCicleOn, F::DutyCicleTotal}},
    {66, "Lendo DNS 1...", When::Always, textInto<F::IP, 40>, {F::IP}},
    {67, "Lendo DNS 2...", When::Always, textInto<F::IP2, 40>, {F::IP2}},
    {48, "Lendo Senha...", When::Always, textInto<F::Password, 30>, {F::Password}},
    {70, "Lendo Criptografia...", When::BeforeMatchByNumber, encryption, {F::Criptografia}},
    {72, "Lendo APN 2...", When::SecondProfile, textInto<F::APN2, 30>, {F::APN2}},
    {73, "Lendo Usuario 2...", When::SecondProfile, textInto<F::Username2, 40>, {F::Username2}},
    {80, "Lendo Senha 2...", When::SecondProfile, textInto<F::Password2, 30>, {F::Password2}},
}};

bool requested(const ReadEntry& entry, const ReadBands& bands) {
    switch (entry.when) {
    case When::Always:
        return true;
    case When::BeforeMatchByNumber:
        return !bands.matchByNumber;
    case When::SecondProfile:
        return bands.secondProfile;
    }
    return false;
}

// What a parameter the firmware is not asked for leaves in the set.
void notRequested(UnitParameters& p, const ReadEntry& entry) {
    switch (entry.number) {
    case 89: // the unit keeps no duty cycle: shown off, with the unit's "no value"
        p.enableDutyCicle = false;
        p.dutyCicleOn = QStringLiteral("255");
        p.dutyCicleTotal = QStringLiteral("255");
        break;
    case 70:
        p.criptografia = false;
        p.availability.encryptionBox = false;
        p.availability.securityGroup = false;
        break;
    default: // the second profile: the unit has none
        p.apn2.clear();
        p.username2.clear();
        p.password2.clear();
        p.availability.secondProfileFields = false;
        break;
    }
}

bool isReply(const QByteArray& entry, int code) {
    return entry.size() >= kShortestReply && ReplyByte(entry, 6) == code;
}

bool namesParameter(const QByteArray& entry, int number) {
    return ReplyMatcher::NamedParameter(entry) == number;
}

// The requests still unanswered, with their captions.
struct Requests {
    QList<QByteArray> frames;
    QStringList captions;

    QList<CommandStep> steps() const {
        QList<CommandStep> out;
        for (qsizetype i = 0; i < frames.size(); ++i)
            out << CommandStep{frames.at(i), {}, captions.value(i)};
        return out;
    }
};

Requests QueueRequests(std::int16_t id, const ReadBands& bands) {
    Requests requests;
    for (const ReadEntry& entry : kEntries) {
        if (!requested(entry, bands))
            continue;
        requests.frames << MontaComando(id, Command::kRead, 1, Vetor(entry.number),
                                        BypassChecksumSetting());
        requests.captions << QString::fromUtf8(entry.caption);
    }
    return requests;
}

bool isQueued(int number, const QList<QByteArray>& requests) {
    return std::any_of(requests.begin(), requests.end(), [number](const QByteArray& request) {
        return RequestedNumber(request) == number;
    });
}

// Two passes in a row that bring no new reply end the read: a unit or relay
// that stopped answering is not asked for ever.
constexpr int kFruitlessPasses = 2;

// The parameters still unanswered are named in the read's report.
void ReportUnanswered(Read& read, const Requests& requests) {
    for (const ReadEntry& entry : kEntries) {
        if (!isQueued(entry.number, requests.frames))
            continue;
        for (const ParameterField field : entry.fields)
            read.report.notChanged({field});
    }
}

// The replies gathered so far, by parameter number.
using Answered = QMap<int, QByteArray>;

// Keeps what this pass brought and drops the requests it answered.
void GatherPass(Read& read, Requests& requests, const QList<QByteArray>& replies,
                Answered& answered) {
    const QList<QByteArray> asked = requests.frames;
    for (const ReadEntry& entry : kEntries) {
        if (!requested(entry, read.bands) || !isQueued(entry.number, asked))
            continue;
        ReadStatement(read.view, [&] {
            const QByteArray reply =
                ReplyFor(entry.number, asked, replies, read.bands.matchByNumber);
            if (reply.isEmpty())
                return;
            answered.insert(entry.number, reply);
            RemoveRequest(entry.number, requests.frames, requests.captions);
        });
    }
}

// Decodes the replies in the table's order, whichever pass brought them:
// where two parameters fill one field (an address and a name), the later one
// wins, as it does when every reply comes in the first pass.
void DecodeAnswered(Read& read, const Answered& answered) {
    for (const ReadEntry& entry : kEntries) {
        if (!requested(entry, read.bands)) {
            notRequested(read.p, entry);
            continue;
        }
        const auto reply = answered.constFind(entry.number);
        if (reply == answered.cend())
            continue;
        ReadStatement(read.view, [&] {
            QByteArray value = PayloadPart(*reply);
            if (read.bands.matchByNumber)
                value.chop(1);
            entry.decode(read.p, read.view, read.report, value);
        });
    }
}

// Replies of requests sent together follow one another: once none has come
// for twice the unit's round trip (and a little more, for a busy computer),
// the round's missing ones are lost; the reply time-out alone would make a
// unit that cannot take them pay it in full.
void SetOverlapQuiet(const Read& read) {
    constexpr int kLeastQuietMs = 250;
    CommandConnection* connection = CommandConnection::Active();
    if (!connection || !read.roundTripMs)
        return;
    ConnectionSettings settings = connection->settings();
    settings.overlapQuietMs = 2 * *read.roundTripMs + kLeastQuietMs;
    connection->setSettings(settings);
}

// The unit lost a request sent with others: the rest of the command asks one
// at a time, and says so in the error log.
void FallBackToOneAtATime(Read& read, std::int16_t id) {
    read.overlapBroken = true;
    if (CommandConnection* connection = CommandConnection::Active())
        connection->refuseOverlap();
    LogError(QStringLiteral("Leitura: a unidade %1 perdeu pedidos sobrepostos; o resto da "
                            "leitura vai um pedido por vez.")
                 .arg(id));
}

bool ReadPerParameter(Read& read, const ConnectionSettings& settings) {
    std::int16_t id = 0;
    ReadStatement(read.view, [&] { id = SetUnitIdFromField(read.p); });
    if (read.bands.secondProfile)
        read.p.availability.secondProfileFields = true;
    Requests requests = QueueRequests(id, read.bands);
    // Replies that name their parameter are matched by it, whatever their
    // order: several requests go out at once where the settings allow (the
    // runner takes them one at a time, by position, under tick pacing).
    const RunnerPolicy policy =
        read.bands.matchByNumber ? RunnerPolicy::Overlap : RunnerPolicy::Collect;
    if (policy == RunnerPolicy::Overlap)
        SetOverlapQuiet(read);
    Answered answered;
    int fruitless = 0;
    while (!requests.frames.isEmpty()) {
        // The bulk read takes no retries, but a retry count out of range is still reported.
        ReadStatement(read.view, [&] { settings.retryCount(); });
        read.view.showProgress(50, requests.captions.value(0));
        const JobResult pass = read.view.jobs().run(requests.steps(), policy, false);
        if (pass.overlapBroken)
            FallBackToOneAtATime(read, id);
        if (pass.silent) {
            GatherPass(read, requests, pass.collected, answered);
            DecodeAnswered(read, answered);
            read.report.unitStoppedAnswering();
            ReportUnanswered(read, requests);
            read.view.endCommand();
            return false;
        }
        if (!pass.ok) {
            DecodeAnswered(read, answered); // what earlier passes brought
            Prompts::MsgBox(kReadFailed);
            read.view.endCommand();
            return false;
        }
        const qsizetype unanswered = requests.frames.size();
        GatherPass(read, requests, pass.collected, answered);
        fruitless = requests.frames.size() < unanswered ? 0 : fruitless + 1;
        if (fruitless >= kFruitlessPasses) {
            DecodeAnswered(read, answered);
            ReportUnanswered(read, requests);
            read.view.endCommand();
            return false;
        }
        ReadStatement(read.view, [&] {
            read.view.showFirmwareVersion(FirmwareVersion::FromReply(read.version));
        });
    }
    DecodeAnswered(read, answered);
    read.view.showProgress(75, read.view.statusText());
    read.view.showProgress(100, QStringLiteral("Pronto!"));
    read.view.showProgress(0, QString());
    return true;
}

// One block of the parameter memory: its part number, the progress shown
// before it is asked, its caption.
struct MemoryPart {
    std::uint8_t number;
    int progress;
    const char* caption;
};

constexpr std::array<MemoryPart, 4> kParts = {{
    {0, 50, "Lendo configurações parte 1..."},
    {1, 75, "Lendo configurações parte 2..."},
    {2, 50, "Lendo configurações parte 3..."},
    {3, 80, "Lendo configurações parte 4..."},
}};

bool fourMemoryParts(int v) {
    return VersionBand::Map20b0(v) || VersionBand::FourLegacyParts(v);
}

void DecodeLegacy(Read& read, int part, const QByteArray& reply) {
    const LegacyBands& bands = read.bands.legacy;
    switch (part) {
    case 0:
        LegacyPart1(read.p, read.view, read.report, reply, bands);
        break;
    case 1:
        LegacyPart2(read.p, read.view, read.report, reply, bands, read.version);
        break;
    case 2:
        LegacyPart3(read.p, read.view, read.report, reply, bands);
        break;
    default:
        LegacyPart4(read.p, read.view, read.report, reply);
        break;
    }
}

void Decode20b0(Read& read, int part, const QByteArray& reply) {
    static constexpr std::array<
        void (*)(UnitParameters&, CommandView&, ReadReport&, const QByteArray&), 4>
        decoders = {cmdLer_20b0_Part1, cmdLer_20b0_Part2, cmdLer_20b0_Part3, cmdLer_20b0_Part4};
    decoders.at(part)(read.p, read.view, read.report, reply);
}

bool ReadMemoryParts(Read& read) {
    const bool map20b0 = VersionBand::Map20b0(read.bands.v);
    std::int16_t id = 0;
    ReadStatement(read.view, [&] { id = SetUnitIdFromField(read.p); });
    for (const MemoryPart& part : kParts) {
        if (part.number == 3 && !fourMemoryParts(read.bands.v))
            break;
        if (part.number > 0)
            read.view.showProgress(part.progress, read.view.statusText());
        JobResult result;
        ReadStatement(read.view, [&] {
            result = RunCommandJob(read.view,
                                   {AcknowledgedStep(id, Command::kRead, Vetor(part.number),
                                                     QString::fromUtf8(part.caption))},
                                   false);
        });
        if (!result.ok) {
            Prompts::MsgBox(kReadFailed);
            read.view.endCommand();
            return false;
        }
        const QByteArray& reply = result.answer;
        if (map20b0)
            Decode20b0(read, part.number, reply);
        else
            DecodeLegacy(read, part.number, reply);
    }
    read.view.showProgress(100, QStringLiteral("Pronto!"));
    read.view.showProgress(0, QString());
    return true;
}

// What the memory parts hold for the firmware.
QList<ParameterField> memoryFieldsReadBack(const ReadBands& bands) {
    const int v = bands.v;
    const bool dutyCycleInPart1 = v >= 22907 && v < 23000;
    QList<ParameterField> fields{F::Id, F::NewId, F::TmpAutentica, F::PIN};
    if (v != kLayout22704)
        fields << F::APN;
    if (dutyCycleInPart1)
        fields << F::EnableDutyCicle << F::DutyCicleOn << F::DutyCicleTotal;
    if (dutyCycleInPart1 || fourMemoryParts(v))
        fields << F::Username;
    fields << F::Speed << F::Parity << F::StopBit << F::Delay << F::Port << F::Port2 << F::IP
           << F::IP2 << F::Password;
    if (v == kLayout22704)
        fields << F::APN;
    if (VersionBand::Map20b0(v))
        fields << F::Criptografia << F::APN2 << F::Username2 << F::Password2;
    else {
        if (bands.legacy.secondProfile)
            fields << F::APN2 << F::Username2 << F::Password2;
        if (bands.legacy.security)
            fields << F::Criptografia;
    }
    return fields;
}

// The identifier a TCP relay needs to reach the unit is missing; the version
// query refuses it with its own message.
bool emptyIdentifierOverTcp(const UnitParameters& p, const ConnectionSettings& settings) {
    return p.id.isEmpty() && settings.transport == TransportKind::Tcp;
}

} // namespace

ReadBands ReadBandsOf(const QByteArray& version) {
    const FirmwareVersion firmware = FirmwareVersion::FromReply(version);
    ReadBands bands;
    bands.v = firmware.number();
    bands.matchByNumber = VersionBand::MatchByParameterNumber(bands.v);
    bands.secondProfile = VersionBand::SecondSim(bands.v);
    bands.legacy = {bands.v, bands.secondProfile, VersionBand::SecurityRead(bands.v, firmware.V3),
                    VersionBand::HostNamesRead(bands.v)};
    return bands;
}

QList<ParameterField> FieldsReadBack(const ReadBands& bands) {
    if (!VersionBand::PerParameterRead(bands.v))
        return memoryFieldsReadBack(bands);
    QList<ParameterField> fields;
    for (const ReadEntry& entry : kEntries)
        if (requested(entry, bands))
            for (ParameterField field : entry.fields)
                if (!fields.contains(field))
                    fields << field;
    return fields;
}

QString GetReplyText(const QByteArray& reply, int limit) {
    const int n = ReplyByte(reply, kValueAt);
    if (n <= 0 || n >= limit)
        return {};
    ReplyByte(reply, kValueAt + n); // fails on a character the value lacks
    return ShownText(reply.mid(kValueAt + 1, n));
}

QByteArray ReplyFor(int number, const QList<QByteArray>& asked, const QList<QByteArray>& replies,
                    bool matchByNumber) {
    qsizetype at = 0;
    while (at < asked.size() && RequestedNumber(asked.at(at)) != number)
        ++at;
    const QByteArray entry = replies.value(at);
    if (!isReply(entry, Command::kRead) || (matchByNumber && !namesParameter(entry, number)))
        return {};
    return entry;
}

int RequestedNumber(const QByteArray& request) {
    return ReplyMatcher::RequestedParameter(request);
}

void RemoveRequest(int number, QList<QByteArray>& requests, QStringList& captions) {
    for (qsizetype i = 0; i < requests.size(); ++i) {
        if (RequestedNumber(requests.at(i)) == number) {
            requests.removeAt(i);
            if (i < captions.size())
                captions.removeAt(i);
            return;
        }
    }
}

ReadOutcome ReadParameters(UnitParameters& p, CommandView& view) {
    const CommandConnection connection;
    const ConnectionSettings& settings = connection.settings();
    const KeptVersion asked = AskFirmwareVersion(p, view);
    Read read{p, view, {}, asked.reply, {}, false, asked.roundTripMs};
    ReadOutcome outcome;
    if (!settings.ignoreAnswer) {
        // Without its version the unit's answers cannot be placed: nothing is read.
        if (!FirmwareVersion::Holds(read.version)) {
            if (!emptyIdentifierOverTcp(p, settings)) {
                Prompts::MsgBox(kReadFailed);
                view.endCommand();
            }
            return outcome;
        }
        ReadStatement(view, [&] { read.bands = ReadBandsOf(read.version); });
    }
    outcome.readBack = FieldsReadBack(read.bands);
    if (emptyIdentifierOverTcp(p, settings)) {
        Prompts::MsgBox(QStringLiteral("Preencha campo ID NORVA!"));
        view.focusField(ParameterField::Id);
        return outcome;
    }
    view.showProgress(25, QStringLiteral("Conectando..."));
    view.showProgress(50, view.statusText());
    outcome.ok = VersionBand::PerParameterRead(read.bands.v) ? ReadPerParameter(read, settings)
                                                             : ReadMemoryParts(read);
    read.report.show();
    outcome.notChanged = read.report.fields();
    outcome.held = read.report.heldTexts();
    outcome.overlapBroken = read.overlapBroken;
    return outcome;
}
