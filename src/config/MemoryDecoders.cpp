#include "MemoryDecoders.h"

#include "FirmwareVersion.h"
#include "app/TerminalStates.h"
#include "app/frmTerminal.h"
#include "link/Report.h"
#include "platform/Prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <utility>

namespace {

constexpr int kNotChanged = 255;
constexpr int kFieldsWithSignal = 27; // last index above it: signal and duty texts present
constexpr int kFieldsWithUsername = 50;
constexpr int kShortestPart4 = 10;
constexpr int kLayout22704 = 22704;
constexpr int kTrailer = 3; // CRC and end byte

int lastIndex(const QByteArray& reply) {
    return static_cast<int>(reply.size()) - 1;
}

bool printable(int c) {
    return c >= 33 && c <= 125;
}

// Length at k, characters from k + 1.  A bounded text stops at the end of
// the payload; any other text fails on a character the payload lacks.
QString memoryText(const QByteArray& data, int k, bool bounded = false) {
    const int n = ReplyByte(data, k);
    QString text;
    for (int i = k + 1; i <= k + n; ++i) {
        if (bounded && i >= data.size())
            break;
        const int c = ReplyByte(data, i);
        if (printable(c))
            text += QChar(c);
    }
    return text;
}

// What a failure other than a missing byte does: the legacy layout reports it
// and goes on with the next field, map 20b0 ends its decoder.
enum class Layout { Legacy, Map };

template <typename Step>
void field(Layout layout, frmTerminal& w, ReadReport& report,
           std::initializer_list<const QWidget*> fields, Step&& step) {
    if (layout == Layout::Legacy)
        ReadField(w, report, fields, std::forward<Step>(step));
    else
        UntouchedWhenMissing(report, fields, std::forward<Step>(step));
}

void speedCode(frmTerminal& w, int code) {
    if (code != kNotChanged)
        SelectListEntry(w.cboSpeed, code >= 6 && code <= 8 ? code - 6 : code + 3);
}

QString signed1(int n) {
    return QLatin1Char(' ') + QString::number(n);
}

void identifierAndTime(Layout layout, frmTerminal& w, ReadReport& report, const QByteArray& data) {
    field(layout, w, report, {w.txtId, w.txtNewId}, [&] {
        const QString value = ReplyWord(data, 7);
        w.txtId->setText(value);
        w.txtNewId->setText(value);
    });
    field(layout, w, report, {w.txtTmpAutentica},
          [&] { w.txtTmpAutentica->setText(ReplyWord(data, 9)); });
}

// The user name at 46: 255 marks "not stored"; a short reply holds none.
void username(Layout layout, frmTerminal& w, ReadReport& report, const QByteArray& reply,
              const QByteArray& data) {
    if (lastIndex(reply) <= kFieldsWithUsername) {
        w.txtUsername->clear();
        return;
    }
    field(layout, w, report, {w.txtUsername}, [&] {
        if (ReplyByte(data, 46) != kNotChanged)
            w.txtUsername->setText(memoryText(data, 46));
    });
}

void secondProfileEnabled(frmTerminal& w, bool enabled) {
    for (QWidget* control :
         {static_cast<QWidget*>(w.lblAPN2), static_cast<QWidget*>(w.txtAPN2),
          static_cast<QWidget*>(w.lblUsername2), static_cast<QWidget*>(w.txtUsername2),
          static_cast<QWidget*>(w.lblPassword2), static_cast<QWidget*>(w.txtPassword2)}) {
        if (!enabled)
            if (auto* text = qobject_cast<QLineEdit*>(control))
                text->clear();
        control->setEnabled(enabled);
    }
    w.frameConexao2->setEnabled(enabled);
}

// A map 20b0 decoder's own handler: the read's rule, then the log and a box
// under the decoder's name; the rest of the part is not decoded.
template <typename Body> void MapDecoder(frmTerminal& w, const char* name, Body&& body) {
    try {
        body();
    } catch (const Failure& f) {
        ReportReadFailure(w, f);
        ReportFailure(QString::fromLatin1(name), ReportVariant::LogAndBox, f);
    }
}

// How the report names a field: its caption in the main window, with the
// group where the same caption stands in two groups.
QString caption(const frmTerminal& w, const QWidget* control) {
    const QString sim1 = QStringLiteral("Parâmetros da Conexão 1 - ");
    const QString sim2 = QStringLiteral("Parâmetros da Conexão 2 - ");
    const std::pair<const QWidget*, QString> captions[] = {
        {w.txtId, QStringLiteral("Id NORVA")},
        {w.txtNewId, QStringLiteral("Id a ser gravado")},
        {w.txtTmpAutentica, QStringLiteral("Tempo autenticação (min)")},
        {w.txtPIN, QStringLiteral("PIN Number")},
        {w.txtIP, QStringLiteral("IP 1")},
        {w.txtPort, QStringLiteral("Porta 1")},
        {w.txtIP2, QStringLiteral("IP 2")},
        {w.txtPort2, QStringLiteral("Porta 2")},
        {w.txtAPN, sim1 + QStringLiteral("APN (Access Point Name)")},
        {w.txtUsername, sim1 + QStringLiteral("Usuário")},
        {w.txtPassword, sim1 + QStringLiteral("Senha")},
        {w.txtAPN2, sim2 + QStringLiteral("APN (Access Point Name)")},
        {w.txtUsername2, sim2 + QStringLiteral("Usuário")},
        {w.txtPassword2, sim2 + QStringLiteral("Senha")},
        {w.cboSpeed, QStringLiteral("Velocidade")},
        {w.cboParity, QStringLiteral("Paridade")},
        {w.ckStopBit, QStringLiteral("2 Stop Bits")},
        {w.txtDelay, QStringLiteral("Tempo entre bytes (ms)")},
        {w.ckCriptografia, QStringLiteral("Habilitar Criptografia")},
        {w.ckEnableDutyCicle, QStringLiteral("Habilita Duty Cicle")},
        {w.txtDutyCicleOn, QStringLiteral("Tempo On")},
        {w.txtDutyCicleTotal, QStringLiteral("Tempo Total")},
        {w.lblSinal, QStringLiteral("Sinal")},
    };
    const auto* found = std::find_if(std::begin(captions), std::end(captions),
                                     [control](const auto& c) { return c.first == control; });
    return found != std::end(captions) ? found->second : control->objectName();
}

} // namespace

void ReadReport::notChanged(std::initializer_list<const QWidget*> fields) {
    for (const QWidget* control : fields) {
        const QString text = caption(m_w, control);
        if (!m_captions.contains(text))
            m_captions << text;
    }
}

void ReadReport::show() const {
    if (m_captions.isEmpty())
        return;
    Prompts::MsgBox(QStringLiteral("Resposta incompleta do equipamento; não foram alterados: ") +
                        m_captions.join(QStringLiteral(", ")),
                    Prompts::Buttons::Ok, Prompts::Icon::Warning);
}

QByteArray PayloadPart(const QByteArray& reply) {
    if (reply.size() < 6)
        return reply;
    const qsizetype end = 6 + ReplyByte(reply, 4) + 256 * ReplyByte(reply, 5);
    return reply.left(std::min(end, reply.size() - kTrailer));
}

int ReplyByte(const QByteArray& reply, qsizetype index) {
    if (index < 0 || index >= reply.size())
        throw Failure::subscript();
    return static_cast<std::uint8_t>(reply.at(index));
}

QString ReplyWord(const QByteArray& reply, int k) {
    return QString::number(ReplyByte(reply, k) + 256 * ReplyByte(reply, k + 1));
}

QString ReplyAddress(const QByteArray& reply, int k) {
    QStringList parts;
    for (int i = 0; i < 4; ++i)
        parts << QString::number(ReplyByte(reply, k + i));
    return parts.join(QLatin1Char('.'));
}

void SelectListEntry(QComboBox* box, int index) {
    if (index < 0 || index >= box->count())
        throw Failure::invalidProperty();
    box->setCurrentIndex(index);
}

void CheckFromByte(ReadReport& report, QCheckBox* box, int value) {
    if (value == 0 || value == 1)
        box->setChecked(value == 1);
    else
        report.notChanged({box});
}

void SerialRecord(frmTerminal& w, ReadReport& report, const QByteArray& value, int k) {
    ReadField(w, report, {w.cboSpeed}, [&] { speedCode(w, ReplyByte(value, k)); });
    ReadField(w, report, {w.cboParity, w.ckStopBit}, [&] {
        const int parity = ReplyByte(value, k + 1);
        if (parity == 3)
            w.ckStopBit->setChecked(true);
        else if (parity != kNotChanged)
            SelectListEntry(w.cboParity, parity);
    });
    ReadField(w, report, {w.txtDelay},
              [&] { w.txtDelay->setText(QString::number(ReplyByte(value, k + 2))); });
}

void ReportReadFailure(frmTerminal& w, const Failure& f) {
    ShowProgress(w, 0, QString());
    ReportFailure(QStringLiteral("mnuLer_Click"), ReportVariant::BoxErro, f);
}

void LegacyPart1(frmTerminal& w, ReadReport& report, const QByteArray& reply,
                 const LegacyBands& bands) {
    const QByteArray data = PayloadPart(reply);
    identifierAndTime(Layout::Legacy, w, report, data);
    ReadField(w, report, {w.txtPIN}, [&] { w.txtPIN->setText(memoryText(data, 11)); });
    if (bands.v != kLayout22704)
        ReadField(w, report, {w.txtAPN}, [&] { w.txtAPN->setText(memoryText(data, 16)); });
    if (bands.v < 22907 || bands.v >= 23000)
        return;
    ReadField(w, report, {w.ckEnableDutyCicle},
              [&] { CheckFromByte(report, w.ckEnableDutyCicle, ReplyByte(data, 56)); });
    ReadField(w, report, {w.txtDutyCicleOn},
              [&] { w.txtDutyCicleOn->setText(QString::number(ReplyByte(data, 57))); });
    ReadField(w, report, {w.txtDutyCicleTotal},
              [&] { w.txtDutyCicleTotal->setText(QString::number(ReplyByte(data, 58))); });
    username(Layout::Legacy, w, report, reply, data);
}

void LegacyPart2(frmTerminal& w, ReadReport& report, const QByteArray& reply,
                 const LegacyBands& bands, const QByteArray& version) {
    const QByteArray data = PayloadPart(reply);
    SerialRecord(w, report, data, 7);
    ReadField(w, report, {w.txtPort}, [&] { w.txtPort->setText(ReplyWord(data, 10)); });
    ReadField(w, report, {w.txtPort2}, [&] { w.txtPort2->setText(ReplyWord(data, 12)); });
    if (bands.hostNames) {
        ReadField(w, report, {w.txtIP}, [&] { w.txtIP->setText(memoryText(data, 22)); });
        ReadField(w, report, {w.txtIP2}, [&] { w.txtIP2->setText(memoryText(data, 52)); });
    } else {
        ReadField(w, report, {w.txtIP}, [&] { w.txtIP->setText(ReplyAddress(data, 14)); });
        ReadField(w, report, {w.txtIP2}, [&] { w.txtIP2->setText(ReplyAddress(data, 18)); });
    }
    ReadStatement(
        w, [&] { w.lblFirmware->setText(FirmwareCaption(FirmwareVersion::FromReply(version))); });
    if (bands.v == kLayout22704)
        ReadField(w, report, {w.txtPassword},
                  [&] { w.txtPassword->setText(memoryText(data, 22)); });
}

void LegacyPart3(frmTerminal& w, ReadReport& report, const QByteArray& reply,
                 const LegacyBands& bands) {
    const QByteArray data = PayloadPart(reply);
    if (bands.v != kLayout22704)
        ReadField(w, report, {w.txtPassword},
                  [&] { w.txtPassword->setText(memoryText(data, 7, true)); });
    else
        ReadField(w, report, {w.txtAPN}, [&] { w.txtAPN->setText(memoryText(data, 7)); });
    secondProfileEnabled(w, bands.secondProfile);
    if (bands.secondProfile) {
        ReadField(w, report, {w.txtAPN2}, [&] { w.txtAPN2->setText(memoryText(data, 18, true)); });
        ReadField(w, report, {w.txtUsername2},
                  [&] { w.txtUsername2->setText(memoryText(data, 48, true)); });
        ReadField(w, report, {w.txtPassword2},
                  [&] { w.txtPassword2->setText(memoryText(data, 58, true)); });
    }
    if (bands.security)
        ReadField(w, report, {w.ckCriptografia},
                  [&] { CheckFromByte(report, w.ckCriptografia, ReplyByte(data, 17)); });
    else
        w.ckCriptografia->setChecked(false);
    w.ckCriptografia->setEnabled(bands.security);
    w.frameSeguranca->setEnabled(bands.security);
}

void LegacyPart4(frmTerminal& w, ReadReport& report, const QByteArray& reply) {
    const QByteArray data = PayloadPart(reply);
    ReadField(w, report, {w.txtUsername}, [&] {
        if (ReplyByte(data, 7) != kNotChanged)
            w.txtUsername->setText(memoryText(data, 7));
    });
}

void cmdLer_20b0_Part1(frmTerminal& w, ReadReport& report, const QByteArray& reply) {
    const QByteArray data = PayloadPart(reply);
    MapDecoder(w, "cmdLer_20b0_Part1", [&] {
        identifierAndTime(Layout::Map, w, report, data);
        UntouchedWhenMissing(report, {w.txtPIN}, [&] { w.txtPIN->setText(memoryText(data, 11)); });
        UntouchedWhenMissing(report, {w.txtAPN}, [&] { w.txtAPN->setText(memoryText(data, 16)); });
        username(Layout::Map, w, report, reply, data);
    });
}

void cmdLer_20b0_Part2(frmTerminal& w, ReadReport& report, const QByteArray& reply) {
    const QByteArray data = PayloadPart(reply);
    MapDecoder(w, "cmdLer_20b0_Part2", [&] {
        UntouchedWhenMissing(report, {w.cboSpeed}, [&] { speedCode(w, ReplyByte(data, 7)); });
        UntouchedWhenMissing(report, {w.cboParity, w.ckStopBit}, [&] {
            const int parity = ReplyByte(data, 8);
            if (parity == 3) {
                w.ckStopBit->setChecked(true);
                SelectListEntry(w.cboParity, 0);
            } else if (parity != kNotChanged) {
                SelectListEntry(w.cboParity, parity);
                w.ckStopBit->setChecked(false);
            }
        });
        UntouchedWhenMissing(report, {w.txtDelay},
                             [&] { w.txtDelay->setText(QString::number(ReplyByte(data, 9))); });
        UntouchedWhenMissing(report, {w.txtPort}, [&] { w.txtPort->setText(ReplyWord(data, 10)); });
        UntouchedWhenMissing(report, {w.txtPort2},
                             [&] { w.txtPort2->setText(ReplyWord(data, 12)); });
        UntouchedWhenMissing(report, {w.txtIP}, [&] { w.txtIP->setText(ReplyAddress(data, 14)); });
        UntouchedWhenMissing(report, {w.txtIP2},
                             [&] { w.txtIP2->setText(ReplyAddress(data, 18)); });
        const bool full = lastIndex(reply) > kFieldsWithSignal;
        if (full)
            UntouchedWhenMissing(report, {w.lblSinal}, [&] {
                w.lblSinal->setText(QStringLiteral("Sinal: ") + signed1(ReplyByte(data, 25)) +
                                    QStringLiteral(" dB"));
            });
        // This map keeps no duty cycle.
        w.ckEnableDutyCicle->setChecked(false);
        w.ckEnableDutyCicle->setEnabled(false);
        for (QLineEdit* time : {w.txtDutyCicleOn, w.txtDutyCicleTotal}) {
            time->setEnabled(false);
            time->setText(full ? QString() : QStringLiteral("0"));
        }
    });
}

void cmdLer_20b0_Part3(frmTerminal& w, ReadReport& report, const QByteArray& reply) {
    const QByteArray data = PayloadPart(reply);
    MapDecoder(w, "cmdLer_20b0_Part3", [&] {
        UntouchedWhenMissing(report, {w.txtPassword},
                             [&] { w.txtPassword->setText(memoryText(data, 7, true)); });
        // The byte at 17 tells the short form from the long one.
        int flag = -1;
        UntouchedWhenMissing(report, {w.ckCriptografia, w.txtAPN2, w.txtUsername2, w.txtPassword2},
                             [&] { flag = ReplyByte(data, 17); });
        if (flag < 0)
            return;
        const bool shortForm = flag == 0 || flag == 1;
        if (shortForm)
            w.ckCriptografia->setChecked(flag == 1);
        else
            UntouchedWhenMissing(report, {w.ckCriptografia}, [&] {
                CheckFromByte(report, w.ckCriptografia, ReplyByte(data, 37));
            });
        w.ckCriptografia->setEnabled(true);
        w.frameSeguranca->setEnabled(true);
        secondProfileEnabled(w, true);
        UntouchedWhenMissing(report, {w.txtAPN2}, [&] {
            w.txtAPN2->setText(memoryText(data, shortForm ? 18 : 38, true));
        });
        if (!shortForm)
            return;
        UntouchedWhenMissing(report, {w.txtUsername2},
                             [&] { w.txtUsername2->setText(memoryText(data, 48, true)); });
        UntouchedWhenMissing(report, {w.txtPassword2},
                             [&] { w.txtPassword2->setText(memoryText(data, 58, true)); });
    });
}

void cmdLer_20b0_Part4(frmTerminal& w, ReadReport& report, const QByteArray& reply) {
    const QByteArray data = PayloadPart(reply);
    MapDecoder(w, "cmdLer_20b0_Part4", [&] {
        if (lastIndex(reply) < kShortestPart4)
            return;
        UntouchedWhenMissing(report, {w.txtUsername2},
                             [&] { w.txtUsername2->setText(memoryText(data, 7, true)); });
        UntouchedWhenMissing(report, {w.txtPassword2},
                             [&] { w.txtPassword2->setText(memoryText(data, 37, true)); });
    });
}
