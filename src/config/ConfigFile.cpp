#include "ConfigFile.h"

#include "ParameterFields.h"
#include "ParameterSettings.h"
#include "link/Report.h"
#include "platform/Prompts.h"
#include "platform/SerialPort.h"
#include "platform/Text.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <array>

namespace {

const QString kExtension = QStringLiteral(".k57");
const QString kOpenFilter = QStringLiteral("*.k57");
// 29 short lines: anything larger, or holding a NUL byte, is some other file.
constexpr qint64 kLargestConfigFile = 64 * 1024;

// Lines written as a number carry one space before and one after the digits.
template <QCheckBox* frmTerminal::*Box> constexpr FieldBinding CheckAsNumber() {
    return {[](const frmTerminal& w) {
                return QLatin1Char(' ') + CheckStateText(w.*Box) + QLatin1Char(' ');
            },
            CheckOf<Box, CheckRead::LeadingNumber>().set};
}

constexpr FieldBinding kLineSettings = {
    [](const frmTerminal& w) { return w.comTerminal->settings(); },
    [](frmTerminal& w, const QString& v) { w.comTerminal->setSettings(v); }};

// An empty parity line is what a set without a parity writes; it loads back
// as no selection instead of ending the load.
constexpr FieldBinding kParity = {
    [](const frmTerminal& w) { return w.cboParity->currentText(); },
    [](frmTerminal& w, const QString& v) { SelectEntryOrNone(w.cboParity, v); }};

constexpr FieldBinding kPortNumber = {
    [](const frmTerminal& w) {
        return QLatin1Char(' ') + QString::number(w.comTerminal->commPort()) + QLatin1Char(' ');
    },
    [](frmTerminal& w, const QString& v) { w.comTerminal->setCommPort(IntegerOf(v)); }};

const std::array<FieldBinding, kConfigFileLines> kLines = {
    TextOf<&frmTerminal::txtHwPassword>(),
    TextOf<&frmTerminal::txtPIN>(),
    TextOf<&frmTerminal::txtAPN>(),
    TextOf<&frmTerminal::txtUsername>(),
    TextOf<&frmTerminal::txtPassword>(),
    TextOf<&frmTerminal::txtIP>(),
    TextOf<&frmTerminal::txtPort>(),
    kLineSettings,
    TextOf<&frmTerminal::txtId>(),
    SpeedEntry(),
    kParity,
    TextOf<&frmTerminal::txtDelay>(),
    kPortNumber,
    SettingsTextOf<&frmProperties::txtWait>(),
    TextOf<&frmTerminal::txtTmpAutentica>(),
    SettingsTextOf<&frmProperties::txtRetry>(),
    TextOf<&frmTerminal::txtFone1>(),
    TextOf<&frmTerminal::txtFone2>(),
    TextOf<&frmTerminal::txtNewId>(),
    TextOf<&frmTerminal::txtIP2>(),
    TextOf<&frmTerminal::txtPort2>(),
    CheckOf<&frmTerminal::ckStopBit, CheckRead::LeadingNumber>(),
    TextOf<&frmTerminal::txtAPN2>(),
    TextOf<&frmTerminal::txtUsername2>(),
    TextOf<&frmTerminal::txtPassword2>(),
    CheckAsNumber<&frmTerminal::ckCriptografia>(),
    CheckAsNumber<&frmTerminal::ckEnableDutyCicle>(),
    TextOf<&frmTerminal::txtDutyCicleOn>(),
    TextOf<&frmTerminal::txtDutyCicleTotal>(),
};

// Reads lines that end at CR or at CR LF; a lone LF belongs to the value.
class LineReader {
public:
    explicit LineReader(QString text) : m_text(std::move(text)) {}

    bool next(QString& line) {
        if (m_pos >= m_text.size())
            return false;
        qsizetype end = m_text.indexOf(QLatin1Char('\r'), m_pos);
        if (end < 0)
            end = m_text.size();
        line = m_text.mid(m_pos, end - m_pos);
        m_pos = end + 1;
        if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('\n'))
            ++m_pos;
        return true;
    }

private:
    QString m_text;
    qsizetype m_pos = 0;
};

// The chosen name with the default extension when it was given without one.
QString withDefaultExtension(const QString& name) {
    return QFileInfo(name).suffix().isEmpty() ? name + kExtension : name;
}

// Where the dialog starts: the last chosen file, or the current folder.
QString dialogStart(const CommonDialogState& dialog) {
    return dialog.fileName.contains(QLatin1Char('*')) ? QStringLiteral(".") : dialog.fileName;
}

// The dialog asks before replacing a file it was shown; a name completed
// with the extension afterwards is asked about here.
bool mayReplace(const QString& chosen, const QString& name) {
    if (name == chosen || !QFileInfo::exists(name))
        return true;
    return Prompts::MsgBox(
               QStringLiteral("O arquivo %1 já existe.\nDeseja substituí-lo?").arg(name),
               Prompts::Buttons::YesNo, Prompts::Icon::Warning) == Prompts::Answer::Yes;
}

// Writes beside the old file and replaces it only when every byte is written,
// so a failed save leaves the previous file as it was.  Unbuffered, so that a
// short write (a full disk) shows in the count instead of passing unnoticed.
bool writeConfigFile(const frmTerminal& w, const QString& name) {
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    // The file holds the unit password and the PIN; a file it replaces loses
    // any wider permissions it had.
    if (!file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    const QByteArray bytes = ConfigFileBytes(w);
    if (file.write(bytes) != bytes.size())
        file.cancelWriting();
    return file.commit();
}

} // namespace

QByteArray ConfigFileBytes(const frmTerminal& w) {
    QString text;
    for (const FieldBinding& line : kLines)
        text += line.get(w) + QStringLiteral("\r\n");
    return ToCp1252(text);
}

bool CarregaArquivo(frmTerminal& w, const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray bytes = file.read(kLargestConfigFile + 1);
    file.close();
    if (bytes.size() > kLargestConfigFile || bytes.contains('\0')) {
        Prompts::MsgBox(QStringLiteral("O arquivo %1 não é um arquivo de configuração.")
                            .arg(QFileInfo(fileName).fileName()),
                        Prompts::Buttons::Ok, Prompts::Icon::Warning);
        return false;
    }
    LineReader reader(FromCp1252(bytes));
    QString value;
    for (const FieldBinding& line : kLines) {
        if (!reader.next(value) || !Attempt(QStringLiteral("CarregaArquivo"), ReportVariant::Silent,
                                            [&] { line.set(w, value); }))
            break;
    }
    return true;
}

QString RetiraExtensao(frmTerminal& w, const QString& text) {
    const qsizetype at = text.indexOf(kExtension, 0, Qt::CaseInsensitive);
    if (at < 0) {
        ReportFailure(QStringLiteral("RetiraExtensao"), ReportVariant::LogAndBox,
                      Failure::invalidCall());
        w.currentFileName = text;
    } else {
        w.currentFileName = text.left(at);
    }
    return w.currentFileName;
}

bool ConfirmDiscardUnsaved(frmTerminal& w) {
    if (!w.unsavedChanges)
        return true;
    return Prompts::MsgBox(QStringLiteral("Arquivo não está salvo. Deseja continuar mesmo assim?"),
                           Prompts::Buttons::YesNo, Prompts::Icon::Critical,
                           QStringLiteral("Aviso"), Prompts::Answer::No) == Prompts::Answer::Yes;
}

void mnuNew_Click(frmTerminal& w) {
    if (!ConfirmDiscardUnsaved(w))
        return;
    w.unsavedChanges = false;
    w.currentFileName.clear();
    for (QLineEdit* field :
         {w.txtHwPassword, w.txtPIN, w.txtAPN, w.txtAPN2, w.txtUsername, w.txtUsername2,
          w.txtPassword, w.txtPassword2, w.txtIP, w.txtIP2, w.txtPort, w.txtPort2})
        field->clear();
    w.cboSpeed->setCurrentIndex(-1);
    w.cboParity->setCurrentIndex(-1);
    for (QLineEdit* field : {w.txtId, w.txtNewId, w.txtDelay, w.txtTmpAutentica})
        field->clear();
    w.ckCriptografia->setChecked(false);
    w.txtKey->clear();
}

void mnuOpen_Click(frmTerminal& w) {
    if (!ConfirmDiscardUnsaved(w))
        return;
    w.dlgCommonDialog.filter = kOpenFilter;
    if (w.dlgCommonDialog.fileName.isEmpty())
        w.dlgCommonDialog.fileName = kOpenFilter;
    const QString chosen = Prompts::OpenFileName(QStringLiteral("Abrir"), w.dlgCommonDialog.filter,
                                                 dialogStart(w.dlgCommonDialog));
    if (chosen.isEmpty())
        return;
    w.dlgCommonDialog.fileName = chosen;
    if (!CarregaArquivo(w, chosen))
        return;
    SaveSettings(w);
    RetiraExtensao(w, chosen);
    // The window now shows what the file holds.
    w.unsavedChanges = false;
}

void mnuSave_Click(frmTerminal& w) {
    const QString chosen = Prompts::SaveFileName(QStringLiteral("Salvar"), w.dlgCommonDialog.filter,
                                                 dialogStart(w.dlgCommonDialog));
    if (chosen.isEmpty())
        return;
    const QString name = withDefaultExtension(chosen);
    if (!mayReplace(chosen, name))
        return;
    w.dlgCommonDialog.fileName = name;
    if (!writeConfigFile(w, name))
        return;
    RetiraExtensao(w, name);
    w.unsavedChanges = false;
}
