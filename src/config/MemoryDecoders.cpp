#include "MemoryDecoders.h"

#include "FirmwareVersion.h"
#include "app/TerminalStates.h"
#include "app/frmTerminal.h"
#include "link/Report.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>

namespace {

constexpr int kNotChanged = 255;
constexpr int kFieldsWithSignal = 27; // last index above it: signal and duty texts present
constexpr int kFieldsWithUsername = 50;
constexpr int kShortestPart4 = 10;
constexpr int kLayout22704 = 22704;

int lastIndex(const QByteArray& reply) {
    return static_cast<int>(reply.size()) - 1;
}

bool printable(int c) {
    return c >= 33 && c <= 125;
}

// How a text treats a byte the reply lacks.
enum class Missing { ReportEach, Throw };

// Length at k, characters from k + 1; bounded texts stop at the end byte.
QString memoryText(frmTerminal& w, const QByteArray& reply, int k, bool bounded, Missing missing) {
    const int n = ReplyByte(reply, k);
    QString text;
    for (int i = k + 1; i <= k + n; ++i) {
        if (bounded && i >= lastIndex(reply))
            break;
        const auto take = [&] {
            const int c = ReplyByte(reply, i);
            if (printable(c))
                text += QChar(c);
        };
        if (missing == Missing::Throw)
            take();
        else
            ReadStatement(w, take);
    }
    return text;
}

QString legacyText(frmTerminal& w, const QByteArray& reply, int k, bool bounded = false) {
    return memoryText(w, reply, k, bounded, Missing::ReportEach);
}
QString mapText(frmTerminal& w, const QByteArray& reply, int k) {
    return memoryText(w, reply, k, true, Missing::Throw);
}

void speedCode(frmTerminal& w, int code) {
    if (code != kNotChanged)
        SelectListEntry(w.cboSpeed, code >= 6 && code <= 8 ? code - 6 : code + 3);
}

QString signed1(int n) {
    return QLatin1Char(' ') + QString::number(n);
}

void identifierAndTime(frmTerminal& w, const QByteArray& reply, Missing missing) {
    const auto id = [&] {
        const QString value = ReplyWord(reply, 7);
        w.txtId->setText(value);
        w.txtNewId->setText(value);
    };
    const auto time = [&] { w.txtTmpAutentica->setText(ReplyWord(reply, 9)); };
    if (missing == Missing::Throw) {
        id();
        time();
        return;
    }
    ReadStatement(w, id);
    ReadStatement(w, time);
}

// The user name at 46: 255 marks "not stored"; a short reply holds none.
void username(frmTerminal& w, const QByteArray& reply, Missing missing) {
    if (lastIndex(reply) <= kFieldsWithUsername) {
        w.txtUsername->clear();
        return;
    }
    if (ReplyByte(reply, 46) != kNotChanged)
        w.txtUsername->setText(memoryText(w, reply, 46, false, missing));
}

void secondProfileEnabled(frmTerminal& w, bool enabled) {
    for (QWidget* control :
         {static_cast<QWidget*>(w.lblAPN2), static_cast<QWidget*>(w.txtAPN2),
          static_cast<QWidget*>(w.lblUsername2), static_cast<QWidget*>(w.txtUsername2),
          static_cast<QWidget*>(w.lblPassword2), static_cast<QWidget*>(w.txtPassword2)}) {
        if (!enabled)
            if (auto* field = qobject_cast<QLineEdit*>(control))
                field->clear();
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

} // namespace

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

void SerialRecord(frmTerminal& w, const QByteArray& reply, int k) {
    ReadStatement(w, [&] { speedCode(w, ReplyByte(reply, k)); });
    ReadStatement(w, [&] {
        const int parity = ReplyByte(reply, k + 1);
        if (parity == 3)
            w.ckStopBit->setChecked(true);
        else if (parity != kNotChanged)
            SelectListEntry(w.cboParity, parity);
    });
    ReadStatement(w, [&] { w.txtDelay->setText(QString::number(ReplyByte(reply, k + 2))); });
}

void ReportReadFailure(frmTerminal& w, const Failure& f) {
    ShowProgress(w, 0, QString());
    ReportFailure(QStringLiteral("mnuLer_Click"), ReportVariant::BoxErro, f);
}

void LegacyPart1(frmTerminal& w, const QByteArray& reply, const LegacyBands& bands) {
    identifierAndTime(w, reply, Missing::ReportEach);
    ReadStatement(w, [&] { w.txtPIN->setText(legacyText(w, reply, 11)); });
    if (bands.v != kLayout22704)
        ReadStatement(w, [&] { w.txtAPN->setText(legacyText(w, reply, 16)); });
    if (bands.v < 22907 || bands.v >= 23000)
        return;
    ReadStatement(w, [&] { w.ckEnableDutyCicle->setChecked(ReplyByte(reply, 56) != 0); });
    ReadStatement(w, [&] { w.txtDutyCicleOn->setText(QString::number(ReplyByte(reply, 57))); });
    ReadStatement(w, [&] { w.txtDutyCicleTotal->setText(QString::number(ReplyByte(reply, 58))); });
    ReadStatement(w, [&] { username(w, reply, Missing::ReportEach); });
}

void LegacyPart2(frmTerminal& w, const QByteArray& reply, const LegacyBands& bands,
                 const QByteArray& version) {
    SerialRecord(w, reply, 7);
    ReadStatement(w, [&] { w.txtPort->setText(ReplyWord(reply, 10)); });
    ReadStatement(w, [&] { w.txtPort2->setText(ReplyWord(reply, 12)); });
    if (bands.hostNames) {
        ReadStatement(w, [&] { w.txtIP->setText(legacyText(w, reply, 22)); });
        ReadStatement(w, [&] { w.txtIP2->setText(legacyText(w, reply, 52)); });
    } else {
        ReadStatement(w, [&] { w.txtIP->setText(ReplyAddress(reply, 14)); });
        ReadStatement(w, [&] { w.txtIP2->setText(ReplyAddress(reply, 18)); });
    }
    ReadStatement(
        w, [&] { w.lblFirmware->setText(FirmwareCaption(FirmwareVersion::FromReply(version))); });
    if (bands.v == kLayout22704)
        ReadStatement(w, [&] { w.txtPassword->setText(legacyText(w, reply, 22)); });
}

void LegacyPart3(frmTerminal& w, const QByteArray& reply, const LegacyBands& bands) {
    if (bands.v != kLayout22704)
        ReadStatement(w, [&] { w.txtPassword->setText(legacyText(w, reply, 7, true)); });
    else
        ReadStatement(w, [&] { w.txtAPN->setText(legacyText(w, reply, 7)); });
    secondProfileEnabled(w, bands.secondProfile);
    if (bands.secondProfile) {
        ReadStatement(w, [&] { w.txtAPN2->setText(legacyText(w, reply, 18, true)); });
        ReadStatement(w, [&] { w.txtUsername2->setText(legacyText(w, reply, 48, true)); });
        ReadStatement(w, [&] { w.txtPassword2->setText(legacyText(w, reply, 58, true)); });
    }
    if (bands.security)
        ReadStatement(w, [&] { w.ckCriptografia->setChecked(ReplyByte(reply, 17) != 0); });
    else
        w.ckCriptografia->setChecked(false);
    w.ckCriptografia->setEnabled(bands.security);
    w.frameSeguranca->setEnabled(bands.security);
}

void LegacyPart4(frmTerminal& w, const QByteArray& reply) {
    ReadStatement(w, [&] {
        if (ReplyByte(reply, 7) != kNotChanged)
            w.txtUsername->setText(legacyText(w, reply, 7));
    });
}

void cmdLer_20b0_Part1(frmTerminal& w, const QByteArray& reply) {
    MapDecoder(w, "cmdLer_20b0_Part1", [&] {
        identifierAndTime(w, reply, Missing::Throw);
        w.txtPIN->setText(memoryText(w, reply, 11, false, Missing::Throw));
        w.txtAPN->setText(memoryText(w, reply, 16, false, Missing::Throw));
        username(w, reply, Missing::Throw);
    });
}

void cmdLer_20b0_Part2(frmTerminal& w, const QByteArray& reply) {
    MapDecoder(w, "cmdLer_20b0_Part2", [&] {
        speedCode(w, ReplyByte(reply, 7));
        const int parity = ReplyByte(reply, 8);
        if (parity == 3) {
            w.ckStopBit->setChecked(true);
            SelectListEntry(w.cboParity, 0);
        } else if (parity != kNotChanged) {
            SelectListEntry(w.cboParity, parity);
            w.ckStopBit->setChecked(false);
        }
        w.txtDelay->setText(QString::number(ReplyByte(reply, 9)));
        w.txtPort->setText(ReplyWord(reply, 10));
        w.txtPort2->setText(ReplyWord(reply, 12));
        w.txtIP->setText(ReplyAddress(reply, 14));
        w.txtIP2->setText(ReplyAddress(reply, 18));
        const bool full = lastIndex(reply) > kFieldsWithSignal;
        if (full)
            w.lblSinal->setText(QStringLiteral("Sinal: ") + signed1(ReplyByte(reply, 25)) +
                                QStringLiteral(" dB"));
        // This map keeps no duty cycle.
        w.ckEnableDutyCicle->setChecked(false);
        w.ckEnableDutyCicle->setEnabled(false);
        for (QLineEdit* field : {w.txtDutyCicleOn, w.txtDutyCicleTotal}) {
            field->setEnabled(false);
            field->setText(full ? QString() : QStringLiteral("0"));
        }
    });
}

void cmdLer_20b0_Part3(frmTerminal& w, const QByteArray& reply) {
    MapDecoder(w, "cmdLer_20b0_Part3", [&] {
        w.txtPassword->setText(mapText(w, reply, 7));
        const int flag = ReplyByte(reply, 17);
        const bool shortForm = flag == 0 || flag == 1;
        w.ckCriptografia->setChecked((shortForm ? flag : ReplyByte(reply, 37)) != 0);
        w.ckCriptografia->setEnabled(true);
        w.frameSeguranca->setEnabled(true);
        secondProfileEnabled(w, true);
        w.txtAPN2->setText(mapText(w, reply, shortForm ? 18 : 38));
        if (!shortForm)
            return;
        w.txtUsername2->setText(mapText(w, reply, 48));
        w.txtPassword2->setText(mapText(w, reply, 58));
    });
}

void cmdLer_20b0_Part4(frmTerminal& w, const QByteArray& reply) {
    MapDecoder(w, "cmdLer_20b0_Part4", [&] {
        if (lastIndex(reply) < kShortestPart4)
            return;
        w.txtUsername2->setText(mapText(w, reply, 7));
        w.txtPassword2->setText(mapText(w, reply, 37));
    });
}
