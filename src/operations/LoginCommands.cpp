#include "LoginCommands.h"

#include "app/ParameterForm.h"
#include "app/TerminalStates.h"
#include "app/frmTerminal.h"
#include "config/FirmwareVersion.h"
#include "config/FirmwareVersionQuery.h"
#include "config/UnitIdentifier.h"
#include "connection/ConnectionSettings.h"
#include "connection/ModemLine.h"
#include "frmDebug.h"
#include "link/Commands.h"
#include "link/Frame.h"
#include "link/Numbers.h"
#include "link/Report.h"
#include "platform/Prompts.h"
#include "runner/CommandConnection.h"
#include "runner/CommandJob.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>

namespace {

const QString kPasswordMissing = QStringLiteral("Preencha o campo Senha!");
const QString kIdMissing = QStringLiteral("Preencha campo ID NORVA!");

// A required field left empty: the message, the focus, and the command ends.
bool Filled(QLineEdit* field, const QString& message) {
    if (!field->text().isEmpty())
        return true;
    Prompts::MsgBox(message);
    field->setFocus();
    return false;
}

bool OverTcp(const ConnectionSettings& settings) {
    return settings.transport == TransportKind::Tcp;
}

CommandStep LoginStep(std::int16_t id, const QString& password) {
    return AcknowledgedStep(id, Command::kLogin, PasswordDigits(password),
                            QStringLiteral("Logando..."));
}

void LoginToUnit(frmTerminal& w, const ConnectionSettings& settings) {
    const std::int16_t id = SetUnitIdFromField(FormParameters(w), settings);
    if (!RunCommandJob({LoginStep(id, w.txtHwPassword->text())}, CompareRepliesSetting())) {
        Prompts::MsgBox(QStringLiteral("Não foi possível logar no hardware"));
        ShowProgress(w, 0, QString());
        return;
    }
    TerminalView view(w);
    const FirmwareVersion version =
        FirmwareVersion::FromReply(GetFirmwareVersion(FormParameters(w), view));
    w.lblFirmware->setText(FirmwareCaption(version));
    ShowProgress(w, 100, QStringLiteral("Pronto!"));
    ApplyLoggedInState(w);
    Wait(1.0, w.unitWait);
    EndCommand(w);
}

} // namespace

QByteArray PasswordDigits(const QString& password) {
    QByteArray digits;
    for (QChar c : password)
        digits.append(static_cast<char>(WholeNumber(QString(c), 0, 255)));
    return digits;
}

void mnuLogin_Click(frmTerminal& w) {
    if (!Filled(w.txtHwPassword, kPasswordMissing))
        return;
    const CommandConnection connection;
    const ConnectionSettings& settings = connection.settings();
    if (OverTcp(settings) &&
        !Filled(w.txtId, QStringLiteral("Preencha campo ID NORVA para comunicação via TCP!")))
        return;
    try {
        LoginToUnit(w, settings);
    } catch (const Failure& f) {
        // Login ends at its first failure, leaving the enabled states as they were.
        ReportFailure(QStringLiteral("mnuLogin_Click"), ReportVariant::BoxErro, f);
        ShowProgress(w, 0, QString());
    }
}

void mnuLogout_Click(frmTerminal& w) {
    if (!Filled(w.txtHwPassword, kPasswordMissing) || !Filled(w.txtId, kIdMissing))
        return;
    Attempt(QStringLiteral("mnuLogout_Click"), ReportVariant::LogAndBox, [&] {
        const std::int16_t id = SetUnitIdFromField(FormParameters(w));
        ShowProgress(w, 75, QStringLiteral("Desconectando..."));
        RunCommandJob(
            {AcknowledgedStep(id, Command::kLogout, Vetor(0), QStringLiteral("Desconectando..."))},
            CompareRepliesSetting());
    });
    // Logged out whatever the unit answered; a modem call ends with the session.
    Attempt(QStringLiteral("mnuLogout_Click"), ReportVariant::LogAndBox, [] { Modem().HangUp(); });
    ShowProgress(w, 100, QStringLiteral("Pronto!"));
    ApplyLoggedOutState(w);
    EndCommand(w);
}

void mnuExecutar_Click(frmTerminal& w) {
    if (!Filled(w.txtId, kIdMissing))
        return;
    ShowProgress(w, 25, QStringLiteral("Conectando..."));
    ShowProgress(w, 50, QStringLiteral("Iniciando dispositivo..."));
    bool ok = false;
    Attempt(QStringLiteral("mnuExecutar_Click"), ReportVariant::LogAndBox, [&] {
        const std::int16_t id = SetUnitIdFromField(FormParameters(w));
        // Any valid frame from the unit counts as its answer to Run.
        ok = RunCommandJob({AcknowledgedStep(id, Command::kRunStop, Vetor(1),
                                             QStringLiteral("Iniciando dispositivo..."))},
                           false);
    });
    if (ok)
        ShowProgress(w, 100, QStringLiteral("Pronto!"));
    else
        Prompts::MsgBox(QStringLiteral("Erro ao colocar hardware em execução!"));
    EndCommand(w);
}

void mnuParar_Click(frmTerminal& w) {
    if (OverTcp(CurrentConnectionSettings())) {
        Prompts::MsgBox(QStringLiteral("Não é permitido parar a execução através de TCP!"));
        return;
    }
    if (!Filled(w.txtHwPassword, kPasswordMissing) || !Filled(w.txtId, kIdMissing))
        return;
    ShowProgress(w, 25, QStringLiteral("Conectando..."));
    ShowProgress(w, 50, QStringLiteral("Parando dispositivo..."));
    bool ok = false;
    Attempt(QStringLiteral("mnuParar_Click"), ReportVariant::LogAndBox, [&] {
        const std::int16_t id = SetUnitIdFromField(FormParameters(w));
        ok = RunCommandJob({AcknowledgedStep(id, Command::kRunStop, Vetor(0),
                                             QStringLiteral("Parando dispositivo..."))},
                           CompareRepliesSetting());
    });
    if (ok)
        ShowProgress(w, 100, QStringLiteral("Pronto!"));
    else
        Prompts::MsgBox(QStringLiteral("Erro ao parar execução do hardware!"));
    EndCommand(w);
}

void mnuDepurar_Click(frmTerminal& w) {
    if (!Filled(w.txtId, kIdMissing))
        return;
    const QString procedure = QStringLiteral("mnuDepurar_Click");
    const ConnectionSettings settings = CurrentConnectionSettings();
    ShowProgress(w, 25, QStringLiteral("Conectando..."));
    ShowProgress(w, 50, QStringLiteral("Configurando para debug..."));
    w.mnuDepurar->setChecked(true);
    bool ok = false;
    Attempt(procedure, ReportVariant::LogAndBox, [&] {
        const std::int16_t id = SetUnitIdFromField(FormParameters(w));
        ok = RunCommandJob({AcknowledgedStep(id, Command::kDebugMode, Vetor(1),
                                             QStringLiteral("Configurando para debug..."))},
                           CompareRepliesSetting());
    });
    if (!ok) {
        Prompts::MsgBox(QStringLiteral("Erro ao colocar hardware em depuração!"));
        EndCommand(w);
        return;
    }
    ShowProgress(w, 100, QStringLiteral("Pronto!"));
    Wait(1.0, w.unitWait);
    ShowProgress(w, 0, QString());

    DebugWindow().exec();
    UnloadDebugWindow();
    w.showNormal();
    w.raise();
    w.activateWindow();

    // Debug mode off again: a fresh login, then the debug-off frame, in one run.
    ShowProgress(w, 50, QStringLiteral("Retirando configuração de debug..."));
    QList<CommandStep> steps;
    Attempt(procedure, ReportVariant::LogAndBox, [&] {
        steps.append(
            LoginStep(SetUnitIdFromField(FormParameters(w), settings), w.txtHwPassword->text()));
    });
    w.mnuDepurar->setChecked(false);
    steps.append(AcknowledgedStep(CurrentUnitId(), Command::kDebugMode, Vetor(0),
                                  QStringLiteral("Retirando configuração de debug...")));
    Attempt(procedure, ReportVariant::LogAndBox,
            [&] { RunCommandJob(steps, CompareRepliesSetting()); });
    ShowProgress(w, 100, QStringLiteral("Pronto!"));
    ShowProgress(w, 0, QString());
    if (DebugWindowLoaded())
        UnloadDebugWindow();
    EndCommand(w);
}

void mnuCancel_Click(frmTerminal& w) {
    w.unitWait.cancel = true;
}
