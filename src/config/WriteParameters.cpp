/*
 * Sends the unit's parameters as a queue of acknowledged command steps, either the whole set or
 * one group. An entry table gives each parameter's code, caption, applicability test and payload
 * builder, and a write table lists each group's check rules and the entry numbers it sends, in
 * order. WriteParameters asks the firmware version, derives capabilities, runs the rules, builds
 * the queue, lets the caller veto and then runs it. WriteFault checks with the same rules and
 * payload builders before any unit is reached, and WrittenParameterName maps a code back to its
 * caption.
 */
#include "WriteParameters.h"

#include "FirmwareVersion.h"
#include "FirmwareVersionQuery.h"
#include "ParameterEncoding.h"
#include "UnitIdentifier.h"
#include "link/Commands.h"
#include "link/Report.h"
#include "platform/Prompts.h"
#include "runner/CommandConnection.h"
#include "runner/CommandJob.h"
#include "runner/CommandView.h"
#include "unit/UnitParameters.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

const QString kWriteFailed =
    QStringLiteral("Não foi possível gravar todas as configurações. Tente novamente.");

using P = const UnitParameters&;
using Caps = const WriteCapabilities&;

// One parameter the writes can send: its command, caption, when it goes out,
// how its payload is made, and the progress shown before it is queued.
struct WriteEntry {
    // The step's command code. Both phone entries share the memory-write code, so
    // WrittenParameterName never names them.
    std::uint8_t code;
    const char* caption;
    // Skipped entries add neither a step nor their fields to the sent list.
    bool (*applies)(Caps, P);
    // A Failure thrown here refuses the whole write before any step goes out.
    QByteArray (*payload)(P);
    QList<ParameterField> fields; // what the payload carries
    int progress = 0;             // 0: progress bar and status text stay as they are
    const char* status = nullptr;
};

bool always(Caps, P) {
    return true;
}
bool secondSim(Caps c, P) {
    return c.secondSim;
}
bool byName(Caps c, P) {
    return c.nameAddressing;
}
bool byNumber(Caps c, P) {
    return !c.nameAddressing;
}
bool encryption(Caps c, P) {
    return c.encryption;
}
bool dutyCycle(Caps c, P) {
    return c.dutyCycle;
}
// Applies only when the field holds text, so an empty phone field sends no memory write.
template <QString UnitParameters::*Field> bool filled(Caps, P p) {
    return !(p.*Field).isEmpty();
}

template <QString UnitParameters::*Field> QByteArray textOf(P p) {
    return TextBytes(p.*Field);
}
template <QString UnitParameters::*Field> QByteArray requiredTextOf(P p) {
    return RequiredTextBytes(p.*Field);
}
// The second server falls back to the first when its field is empty.
QString secondOr(const QString& second, const QString& first) {
    return second.isEmpty() ? first : second;
}

// The set as the unit holds it once written: the second server address sent
// by number, and the second port, fall back to the first ones.
UnitParameters asWritten(P p, Caps caps) {
    UnitParameters written = p;
    // Only addresses sent by number fall back. With name addressing, ip2 keeps its text as
    // entered, while port2 falls back either way.
    if (!caps.nameAddressing)
        written.ip2 = secondOr(p.ip2, p.ip);
    written.port2 = secondOr(p.port2, p.port);
    return written;
}

QByteArray newId(P p) {
    return NewIdentifierBytes(p.newId);
}
QByteArray hostName2(P p) {
    return SecondHostNameBytes(p.ip2);
}
QByteArray address1(P p) {
    return AddressBytes(p.ip);
}
QByteArray address2(P p) {
    return AddressBytes(secondOr(p.ip2, p.ip));
}
QByteArray port1(P p) {
    return PortBytes(p.port);
}
QByteArray port2(P p) {
    return PortBytes(secondOr(p.port2, p.port));
}
// The IP enabling entry carries no field value: its payload is the single byte 1 and it lists no
// fields.
QByteArray enableIp(P) {
    return QByteArray(1, '\1');
}
QByteArray authenticationTime(P p) {
    return AuthenticationTimeBytes(p.tmpAutentica);
}
QByteArray phone1(P p) {
    return PhoneEntryBytes(kPhone1Address, p.fone1);
}
QByteArray phone2(P p) {
    return PhoneEntryBytes(kPhone2Address, p.fone2);
}
QByteArray encryptionFlag(P p) {
    return QByteArray(1, p.criptografia ? '\1' : '\0');
}
QByteArray serialPort(P p) {
    return SerialPortBytes(p.speed, p.parity(), p.stopBit(), p.delay);
}
QByteArray dutyCycleTimes(P p) {
    return DutyCycleBytes(p.enableDutyCicle, p.dutyCicleOn, p.dutyCicleTotal);
}

using U = UnitParameters;
using F = ParameterField;

// Entry n of the whole write is kEntries[n - 1]; the group writes pick from it.
const std::array<WriteEntry, 21> kEntries = {{
    {58, "Gravando ID...", always, newId, {F::NewId}},
    {18,
     "Gravando PIN Number...",
     always,
     requiredTextOf<&U::pin>,
     {F::PIN},
     20,
     "Gravando PIN Number..."},
    {46, "Gravando APN...", always, requiredTextOf<&U::apn>, {F::APN}, 30, "Gravando APN..."},
    {72, "Gravando APN 2...", secondSim, textOf<&U::apn2>, {F::APN2}},
    {47, "Gravando Username...", always, textOf<&U::username>, {F::Username}},
    {73,
     "Gravando Username do Sim Card 2...",
     secondSim,
     textOf<&U::username2>,
     {F::Username2},
     45,
     "Gravando Username do Sim Card 2..."},
    {48, "Gravando Password...", always, textOf<&U::password>, {F::Password}},
    {80, "Gravando Password do Simcard 2...", secondSim, textOf<&U::password2>, {F::Password2}},
    {66, "Gravando DNS 1...", byName, requiredTextOf<&U::ip>, {F::IP}, 60, "Gravando DNS 1..."},
    {67, "Gravando DNS 2...", byName, hostName2, {F::IP2}},
    {49, "Gravando IP 1...", byNumber, address1, {F::IP}},
    {61, "Gravando IP 2...", byNumber, address2, {F::IP2}},
    {50, "Gravando número da Porta 1...", always, port1, {F::Port}},
    {62, "Gravando número da Porta 2...", always, port2, {F::Port2}},
    {51, "Habilitando IP...", always, enableIp, {}},
    {57, "Configurando tempo de autenticação...", always, authenticationTime, {F::TmpAutentica}},
    {Command::kMemoryWrite,
     "Configurando Lista de Telefones...",
     filled<&U::fone1>,
     phone1,
     {F::Fone1}},
    {Command::kMemoryWrite,
     "Configurando Lista de Telefones 2...",
     filled<&U::fone2>,
     phone2,
     {F::Fone2}},
    {70, "Gravando Criptografia...", encryption, encryptionFlag, {F::Criptografia}},
    {54,
     "Configurando Porta Serial do Hardware...",
     always,
     serialPort,
     {F::Speed, F::Parity, F::StopBit, F::Delay}},
    {89,
     "Configurando Duty Cicle...",
     dutyCycle,
     dutyCycleTimes,
     {F::EnableDutyCicle, F::DutyCicleOn, F::DutyCicleTotal},
     95,
     "Gravando Duty Cicle..."},
}};

// One write: its name for reports, its check rules and its entries, in order.
struct WriteDefinition {
    WriteGroup group;
    const char* procedure;
    // Checked in this order; the first failure stops the write.
    std::vector<Rule> rules;
    // 1-based indexes into kEntries, sent in this order, so entry 1 is kEntries[0].
    std::vector<int> entries;
};

using R = Rule;

// Host names go out name, port, name, port in the server group; the whole
// write sends both names before both ports.
const std::array<WriteDefinition, 6> kWrites = {{
    {WriteGroup::All,
     "mnuGravar_Click",
     {R::R1, R::R2, R::R3, R::R4, R::R5, R::R6, R::R7, R::R8, R::R9, R::R10, R::R11, R::R12},
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}},
    {WriteGroup::Servers,
     "Command1_Click",
     {R::R1, R::R3, R::R6, R::R7, R::R8, R::R9, R::R12},
     {9, 11, 13, 10, 12, 14, 15, 16}},
    {WriteGroup::Identifier, "Command2_Click", {R::R1, R::R2, R::R3}, {1, 2}},
    {WriteGroup::SimCard1, "Command3_Click", {R::R1, R::R3, R::R5}, {3, 5, 7}},
    {WriteGroup::SimCard2, "Command4_Click", {R::R1, R::R3}, {4, 6, 8}},
    {WriteGroup::SerialPort, "Command5_Click", {R::R1, R::R3, R::R10, R::R11, R::R13}, {20}},
}};

// Each of the six WriteGroup values has one row in kWrites, which this search relies on.
const WriteDefinition& definition(WriteGroup group) {
    return *std::find_if(kWrites.begin(), kWrites.end(),
                         [group](const WriteDefinition& write) { return write.group == group; });
}

// Progress is shown while the queue is built, so the bar moves before anything runs. Each step is
// addressed to the identifier from the Id field, and sent collects the fields of each entry that
// applies, in send order.
QList<CommandStep> BuildQueue(P p, const std::vector<int>& entries, Caps caps, CommandView& view,
                              QList<ParameterField>& sent) {
    // Throws Failure for an identifier outside the 16-bit range, which the caller turns into
    // ValueRefused.
    const std::int16_t id = SetUnitIdFromField(p);
    view.showProgress(10, QStringLiteral("Conectando..."));
    QList<CommandStep> steps;
    for (int number : entries) {
        const WriteEntry& entry = kEntries.at(static_cast<std::size_t>(number - 1));
        if (!entry.applies(caps, p))
            continue;
        // Only entries with a nonzero progress move the bar: for example, PIN sets 20 and APN sets
        // 30.
        if (entry.progress != 0)
            view.showProgress(entry.progress, QString::fromUtf8(entry.status));
        steps << AcknowledgedStep(id, entry.code, entry.payload(p),
                                  QString::fromUtf8(entry.caption));
        sent << entry.fields;
    }
    return steps;
}

// Runs the queue; the unit's failure to acknowledge is told once.
bool RunQueue(const QList<CommandStep>& steps, const QString& procedure, CommandView& view) {
    // ok is set only when the job returns a result; any other end leaves it false and shows
    // kWriteFailed.
    bool ok = false;
    Attempt(procedure, ReportVariant::LogAndBox,
            [&] { ok = RunCommandJob(view, steps, CompareRepliesSetting()).ok; });
    if (!ok)
        Prompts::MsgBox(kWriteFailed);
    return ok;
}

} // namespace

WriteCapabilities WriteCapabilities::FromReply(const QByteArray& reply, bool answersIgnored) {
    // With answers ignored, every capability is false: the second-SIM, name, encryption and
    // duty-cycle entries are skipped, and addresses go by number.
    if (answersIgnored)
        return {};
    const FirmwareVersion version = FirmwareVersion::FromReply(reply);
    const int v = version.number();
    return {VersionBand::NameAddressingWrite(v), VersionBand::SecondSim(v),
            VersionBand::EncryptionWrite(v, version.V3), VersionBand::DutyCycleWrite(v)};
}

WriteOutcome WriteParameters(const UnitParameters& p, WriteGroup group, CommandView& view,
                             const std::function<bool()>& beforeSending) {
    const WriteDefinition& write = definition(group);
    const CommandConnection connection;
    const QString procedure = QString::fromUtf8(write.procedure);
    const QByteArray reply = GetFirmwareVersion(p, view);
    // Without the unit's version nothing can be chosen to send: the unit did
    // not answer, and the operator is told so, not a subscript error.
    if (CompareRepliesSetting() && !FirmwareVersion::Holds(reply)) {
        Prompts::MsgBox(kWriteFailed);
        view.endCommand();
        return {WriteResult::NotWritten, std::nullopt};
    }
    QList<CommandStep> steps;
    QList<ParameterField> sent;
    WriteCapabilities caps;
    try {
        caps = WriteCapabilities::FromReply(reply, !CompareRepliesSetting());
        // The rules get this firmware's name addressing, while WriteFault passes true, so address
        // rules are judged against the real unit here.
        if (const auto failed = FirstFailedRule(p, write.rules, caps.nameAddressing)) {
            ShowRuleFailure(*failed, view);
            return {WriteResult::CheckFailed, failed};
        }
        steps = BuildQueue(p, write.entries, caps, view, sent);
    } catch (const Failure& f) {
        // Nothing of the queue may go out once a value cannot be converted.
        ReportFailure(procedure, ReportVariant::BoxErro, f);
        view.showProgress(0, QString());
        return {WriteResult::ValueRefused, std::nullopt};
    }
    // The veto runs only after every check and conversion succeeded, so a backup is taken only for
    // a write that can go out.
    if (beforeSending && !beforeSending()) {
        view.endCommand();
        return {WriteResult::NotWritten, std::nullopt};
    }
    const bool ok = RunQueue(steps, procedure, view);
    view.endCommand();
    // sent and the written set come back even when not every step was acknowledged, since part of
    // the queue may have reached the unit.
    return {ok ? WriteResult::Written : WriteResult::NotWritten, std::nullopt, sent,
            asWritten(p, caps)};
}

// Looks at ip under rule R6 and ip2 under rule R8, and lists each filled one whose rule fails, by
// its rule field's caption.
QList<QPair<QString, QString>> HostNameFields(const UnitParameters& p) {
    QList<QPair<QString, QString>> names;
    for (const auto& [rule, value] : {std::pair{R::R6, p.ip}, std::pair{R::R8, p.ip2}})
        if (!value.isEmpty() && !RulePasses(p, rule))
            names.append({FieldCaption(RuleField(rule)), value});
    return names;
}

// Assumes every capability on and name addressing, so the by-number address entries do not apply
// and the host-name payloads are tried instead. Entries without fields are skipped, and payload
// results are discarded: only a thrown Failure counts.
std::optional<QString> WriteFault(const UnitParameters& p) {
    const WriteDefinition& write = definition(WriteGroup::All);
    if (const auto failed = FirstFailedRule(p, write.rules, true))
        return FieldCaption(failed->field) + QStringLiteral(": ") + failed->message;
    const WriteCapabilities newest{true, true, true, true};
    for (int number : write.entries) {
        const WriteEntry& entry = kEntries.at(static_cast<std::size_t>(number - 1));
        if (!entry.applies(newest, p) || entry.fields.isEmpty())
            continue;
        try {
            entry.payload(p);
        } catch (const Failure& f) {
            // Names the entry's first field, for example Speed for the serial-port entry.
            return QStringLiteral("%1: o valor não pode ser gravado (%2).")
                .arg(FieldCaption(entry.fields.first()), f.description());
        }
    }
    return std::nullopt;
}

// Returns the first entry carrying the code. The memory-write code is never named, since two
// entries share it.
QString WrittenParameterName(int code) {
    for (const WriteEntry& entry : kEntries) {
        if (entry.code != code || code == Command::kMemoryWrite)
            continue;
        // Drops the first word, then the three dots: "Gravando APN..." gives "APN", and
        // "Habilitando IP..." gives "IP".
        QString name = QString::fromUtf8(entry.caption).section(QLatin1Char(' '), 1);
        name.chop(3); // "..."
        return name;
    }
    return {};
}
