#include "ReadParameters.h"

#include "FirmwareVersion.h"
#include "FirmwareVersionQuery.h"
#include "MemoryDecoders.h"
#include "UnitIdentifier.h"
#include "app/ParameterForm.h"
#include "app/TerminalStates.h"
#include "app/frmTerminal.h"
#include "connection/ConnectionSettings.h"
#include "link/Commands.h"
#include "link/Frame.h"
#include "link/Report.h"
#include "platform/Prompts.h"
#include "runner/CommandConnection.h"
#include "runner/CommandJob.h"
#include "runner/frmProgressBar.h"
#include "runner/frmProgressBar2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>

#include <algorithm>
#include <array>

namespace {

const QString kReadFailed = QStringLiteral("Não foi possível ler as configurações!");
constexpr int kValueAt = 7;
constexpr int kShortestReply = 7; // up to the first value byte

// What the read knows of the unit's firmware, taken once at the start.
struct ReadBands {
    int v = 0;
    bool matchByNumber = false;
    bool secondProfile = false;
    LegacyBands legacy;
};

// Each decoder takes the value of its reply: the reply cut before what
// follows the value (the parameter number of newer firmware, the CRC).
void serialRecord(frmTerminal& w, ReadReport& report, const QByteArray& value) {
    SerialRecord(w, report, value, kValueAt);
}

void dutyCycle(frmTerminal& w, ReadReport& report, const QByteArray& value) {
    ReadField(w, report, {w.ckEnableDutyCicle},
              [&] { CheckFromByte(report, w.ckEnableDutyCicle, ReplyByte(value, kValueAt)); });
    ReadField(w, report, {w.txtDutyCicleOn},
              [&] { w.txtDutyCicleOn->setText(QString::number(ReplyByte(value, kValueAt + 1))); });
    ReadField(w, report, {w.txtDutyCicleTotal}, [&] {
        w.txtDutyCicleTotal->setText(QString::number(ReplyByte(value, kValueAt + 2)));
    });
}

void encryption(frmTerminal& w, ReadReport& report, const QByteArray& value) {
    ReadField(w, report, {w.ckCriptografia},
              [&] { CheckFromByte(report, w.ckCriptografia, ReplyByte(value, kValueAt)); });
    w.ckCriptografia->setEnabled(true);
    w.frameSeguranca->setEnabled(false);
}

void identifier(frmTerminal& w, ReadReport& report, const QByteArray& value) {
    ReadField(w, report, {w.txtId, w.txtNewId}, [&] {
        const QString id = ReplyWord(value, kValueAt);
        w.txtId->setText(id);
        w.txtNewId->setText(id);
    });
}

template <QLineEdit* frmTerminal::*Field>
void wordInto(frmTerminal& w, ReadReport& report, const QByteArray& value) {
    ReadField(w, report, {w.*Field}, [&] { (w.*Field)->setText(ReplyWord(value, kValueAt)); });
}
template <QLineEdit* frmTerminal::*Field>
void addressInto(frmTerminal& w, ReadReport& report, const QByteArray& value) {
    ReadField(w, report, {w.*Field}, [&] { (w.*Field)->setText(ReplyAddress(value, kValueAt)); });
}
template <QLineEdit* frmTerminal::*Field, int Limit>
void textInto(frmTerminal& w, ReadReport& report, const QByteArray& value) {
    ReadField(w, report, {w.*Field}, [&] { (w.*Field)->setText(GetReplyText(value, Limit)); });
}

enum class When { Always, BeforeMatchByNumber, SecondProfile };

// One parameter of the per-parameter read, in the order it is asked and decoded.
struct ReadEntry {
    std::uint8_t number;
    const char* caption;
    When when;
    void (*decode)(frmTerminal&, ReadReport&, const QByteArray&);
};

const std::array<ReadEntry, 18> kEntries = {{
    {58, "Lendo ID...", When::Always, identifier},
    {57, "Lendo Tempo de Autenticação...", When::Always, wordInto<&frmTerminal::txtTmpAutentica>},
    {18, "Lendo PIN...", When::Always, textInto<&frmTerminal::txtPIN, 5>},
    {46, "Lendo APN 1...", When::Always, textInto<&frmTerminal::txtAPN, 30>},
    {47, "Lendo Username 1...", When::Always, textInto<&frmTerminal::txtUsername, 40>},
    {54, "Lendo Baudrate...", When::Always, serialRecord},
    {50, "Lendo Porta 1...", When::Always, wordInto<&frmTerminal::txtPort>},
    {62, "Lendo Porta 2...", When::Always, wordInto<&frmTerminal::txtPort2>},
    {49, "Lendo IP 1...", When::Always, addressInto<&frmTerminal::txtIP>},
    {61, "Lendo IP 2...", When::Always, addressInto<&frmTerminal::txtIP2>},
    {89, "Lendo Duty Cicle...", When::BeforeMatchByNumber, dutyCycle},
    {66, "Lendo DNS 1...", When::Always, textInto<&frmTerminal::txtIP, 40>},
    {67, "Lendo DNS 2...", When::Always, textInto<&frmTerminal::txtIP2, 40>},
    {48, "Lendo Senha...", When::Always, textInto<&frmTerminal::txtPassword, 30>},
    {70, "Lendo Criptografia...", When::BeforeMatchByNumber, encryption},
    {72, "Lendo APN 2...", When::SecondProfile, textInto<&frmTerminal::txtAPN2, 30>},
    {73, "Lendo Usuario 2...", When::SecondProfile, textInto<&frmTerminal::txtUsername2, 40>},
    {80, "Lendo Senha 2...", When::SecondProfile, textInto<&frmTerminal::txtPassword2, 30>},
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

// What a parameter the firmware is not asked for leaves in the window.
void notRequested(frmTerminal& w, const ReadEntry& entry) {
    switch (entry.number) {
    case 89: // the unit keeps no duty cycle: shown off, with the unit's "no value"
        w.ckEnableDutyCicle->setChecked(false);
        w.txtDutyCicleOn->setText(QStringLiteral("255"));
        w.txtDutyCicleTotal->setText(QStringLiteral("255"));
        break;
    case 70:
        w.ckCriptografia->setChecked(false);
        w.ckCriptografia->setEnabled(false);
        w.frameSeguranca->setEnabled(false);
        break;
    default: // the second profile: the unit has none
        for (QLineEdit* field : {w.txtAPN2, w.txtUsername2, w.txtPassword2}) {
            field->clear();
            field->setEnabled(false);
        }
        break;
    }
}

bool isReply(const QByteArray& entry, int code) {
    return entry.size() >= kShortestReply && ReplyByte(entry, 6) == code;
}

bool namesParameter(const QByteArray& entry, int number) {
    const qsizetype at = ReplyByte(entry, 4) + 5;
    return at < entry.size() && ReplyByte(entry, at) == number;
}

// The walk both searches share; matches tells an entry that answers.
template <typename Matches> QByteArray TakeReply(QList<QByteArray>& replies, Matches&& matches) {
    for (qsizetype i = 0; i < replies.size();) {
        const QByteArray& entry = replies.at(i);
        if (entry.size() < kShortestReply) { // nothing, or nothing usable, came
            replies.removeAt(i);
            continue;
        }
        if (matches(entry))
            return replies.takeAt(i);
        ++i;
    }
    return QByteArray(1, '\0');
}

void QueueRequests(frmProgressBar2& runner, std::int16_t id, const ReadBands& bands) {
    for (const ReadEntry& entry : kEntries) {
        if (!requested(entry, bands))
            continue;
        runner.dados_add(
            MontaComando(id, Command::kRead, 1, Vetor(entry.number), BypassChecksumSetting()));
        runner.string_add(QString::fromUtf8(entry.caption));
    }
}

bool isQueued(int number, const QList<QByteArray>& requests) {
    return std::any_of(requests.begin(), requests.end(), [number](const QByteArray& request) {
        return request.size() > 6 && static_cast<std::uint8_t>(request.at(6)) == number;
    });
}

// Decodes what this pass brought and drops the requests it answered.  Only
// the parameters asked in this pass look for a reply: one answered in an
// earlier pass would otherwise take, in arrival order, the reply meant for a
// later one, and that one would be asked again pass after pass.
void DecodePass(frmTerminal& w, ReadReport& report, frmProgressBar2& runner,
                const ReadBands& bands) {
    const QList<QByteArray> asked = runner.col_dados;
    for (const ReadEntry& entry : kEntries) {
        if (!requested(entry, bands)) {
            notRequested(w, entry);
            continue;
        }
        if (!isQueued(entry.number, asked))
            continue;
        ReadStatement(w, [&] {
            const QByteArray reply =
                bands.matchByNumber
                    ? FindParameterReply(Command::kRead, entry.number, runner.col_resp)
                    : FindReply(Command::kRead, runner.col_resp);
            if (reply.size() <= 1)
                return;
            QByteArray value = PayloadPart(reply);
            if (bands.matchByNumber)
                value.chop(1);
            entry.decode(w, report, value);
            RemoveRequest(entry.number, runner.col_dados, runner.col_strings);
        });
    }
}

void ReadPerParameter(frmTerminal& w, ReadReport& report, const QByteArray& version,
                      const ReadBands& bands, const ConnectionSettings& settings) {
    frmProgressBar2& runner = ProgressBar2();
    std::int16_t id = 0;
    ReadStatement(w, [&] { id = SetUnitIdFromField(FormParameters(w)); });
    if (bands.secondProfile)
        for (QLineEdit* field : {w.txtAPN2, w.txtUsername2, w.txtPassword2})
            field->setEnabled(true);
    QueueRequests(runner, id, bands);
    while (!runner.col_dados.isEmpty()) {
        ReadStatement(w, [&] { runner.i_timeout = static_cast<float>(settings.waitSeconds); });
        ReadStatement(
            w, [&] { runner.m_iRetries = static_cast<std::int16_t>(settings.retryCount()); });
        runner.b_ComparaRespostas = false;
        runner.exec();
        if (!runner.m_bOK) {
            Prompts::MsgBox(kReadFailed);
            EndCommand(w);
            return;
        }
        DecodePass(w, report, runner, bands);
        ReadStatement(w, [&] {
            w.lblFirmware->setText(FirmwareCaption(FirmwareVersion::FromReply(version)));
        });
    }
    ShowProgress(w, 75, StatusText(w));
    runner.dados_clean();
    runner.resp_clean();
    runner.string_clean();
    ShowProgress(w, 100, QStringLiteral("Pronto!"));
    ShowProgress(w, 0, QString());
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

void DecodeLegacy(frmTerminal& w, ReadReport& report, int part, const QByteArray& reply,
                  const ReadBands& bands, const QByteArray& version) {
    switch (part) {
    case 0:
        LegacyPart1(w, report, reply, bands.legacy);
        break;
    case 1:
        LegacyPart2(w, report, reply, bands.legacy, version);
        break;
    case 2:
        LegacyPart3(w, report, reply, bands.legacy);
        break;
    default:
        LegacyPart4(w, report, reply);
        break;
    }
}

void Decode20b0(frmTerminal& w, ReadReport& report, int part, const QByteArray& reply) {
    static constexpr std::array<void (*)(frmTerminal&, ReadReport&, const QByteArray&), 4>
        decoders = {cmdLer_20b0_Part1, cmdLer_20b0_Part2, cmdLer_20b0_Part3, cmdLer_20b0_Part4};
    decoders.at(part)(w, report, reply);
}

void ReadMemoryParts(frmTerminal& w, ReadReport& report, const QByteArray& version,
                     const ReadBands& bands) {
    const bool map20b0 = VersionBand::Map20b0(bands.v);
    const bool fourParts = map20b0 || VersionBand::FourLegacyParts(bands.v);
    std::int16_t id = 0;
    ReadStatement(w, [&] { id = SetUnitIdFromField(FormParameters(w)); });
    for (const MemoryPart& part : kParts) {
        if (part.number == 3 && !fourParts)
            break;
        if (part.number > 0) {
            ShowProgress(w, part.progress, StatusText(w));
            ProgressBar().dados_clean();
            ProgressBar().resp_clean();
            ProgressBar().string_clean();
        }
        bool ok = false;
        ReadStatement(w, [&] {
            ok = RunCommandJob({AcknowledgedStep(id, Command::kRead, Vetor(part.number),
                                                 QString::fromUtf8(part.caption))},
                               false);
        });
        if (!ok) {
            Prompts::MsgBox(kReadFailed);
            EndCommand(w);
            return;
        }
        const QByteArray reply = ProgressBar().b_Answerdata;
        if (map20b0)
            Decode20b0(w, report, part.number, reply);
        else
            DecodeLegacy(w, report, part.number, reply, bands, version);
    }
    ShowProgress(w, 100, QStringLiteral("Pronto!"));
    ShowProgress(w, 0, QString());
}

} // namespace

QString GetReplyText(const QByteArray& reply, int limit) {
    const int n = ReplyByte(reply, kValueAt);
    QString text;
    if (n <= 0 || n >= limit)
        return text;
    for (int i = kValueAt + 1; i <= kValueAt + n; ++i) {
        const int c = ReplyByte(reply, i);
        if (c >= 33 && c <= 125)
            text += QChar(c);
    }
    return text;
}

QByteArray FindReply(int code, QList<QByteArray>& replies) {
    return TakeReply(replies, [code](const QByteArray& entry) { return isReply(entry, code); });
}

QByteArray FindParameterReply(int code, int number, QList<QByteArray>& replies) {
    return TakeReply(replies, [code, number](const QByteArray& entry) {
        return isReply(entry, code) && namesParameter(entry, number);
    });
}

void RemoveRequest(int number, QList<QByteArray>& requests, QStringList& captions) {
    for (qsizetype i = 0; i < requests.size(); ++i) {
        const QByteArray& request = requests.at(i);
        if (request.size() > 6 && static_cast<std::uint8_t>(request.at(6)) == number) {
            requests.removeAt(i);
            if (i < captions.size())
                captions.removeAt(i);
            return;
        }
    }
}

namespace {

// The identifier a TCP relay needs to reach the unit is missing; the version
// query refuses it with its own message.
bool emptyIdentifierOverTcp(frmTerminal& w, const ConnectionSettings& settings) {
    return w.txtId->text().isEmpty() && settings.transport == TransportKind::Tcp;
}

} // namespace

void mnuLer_Click(frmTerminal& w) {
    const CommandConnection connection;
    const ConnectionSettings& settings = connection.settings();
    TerminalView view(w);
    const QByteArray version = GetFirmwareVersion(FormParameters(w), view);
    ReadBands bands;
    if (!settings.ignoreAnswer) {
        // Without its version the unit's answers cannot be placed: nothing is read.
        if (!FirmwareVersion::Holds(version)) {
            if (!emptyIdentifierOverTcp(w, settings)) {
                Prompts::MsgBox(kReadFailed);
                EndCommand(w);
            }
            return;
        }
        ReadStatement(w, [&] {
            const FirmwareVersion firmware = FirmwareVersion::FromReply(version);
            bands.v = firmware.number();
            bands.matchByNumber = VersionBand::MatchByParameterNumber(bands.v);
            bands.secondProfile = VersionBand::SecondSim(bands.v);
            bands.legacy = {bands.v, bands.secondProfile,
                            VersionBand::SecurityRead(bands.v, firmware.V3),
                            VersionBand::HostNamesRead(bands.v)};
        });
    }
    if (emptyIdentifierOverTcp(w, settings)) {
        Prompts::MsgBox(QStringLiteral("Preencha campo ID NORVA!"));
        w.txtId->setFocus();
        return;
    }
    ShowProgress(w, 25, QStringLiteral("Conectando..."));
    ProgressBar2().dados_clean();
    ProgressBar2().resp_clean();
    ProgressBar2().string_clean();
    ShowProgress(w, 50, StatusText(w));
    ReadReport report(w);
    if (VersionBand::PerParameterRead(bands.v))
        ReadPerParameter(w, report, version, bands, settings);
    else
        ReadMemoryParts(w, report, version, bands);
    report.show();
}
