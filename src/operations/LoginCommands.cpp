/*
 * Session commands: login, logout with a modem hang-up, run, stop, and debug mode on and off.
 * Login flows through LoginChecked, then LoginToUnit, then LoginUnderEither, then RunCommandJob.
 * LoginChecked catches any Failure and reports it in an "Erro" box. With follow given, an
 * unanswered login is retried under the identifier still pending for the unit. After a login, the
 * firmware version is asked, and the ready wait runs before the command ends.
 */
#include "LoginCommands.h"

#include "DiagnosticsJob.h"
#include "config/FirmwareVersion.h"
#include "config/FirmwareVersionQuery.h"
#include "config/UnitIdentifier.h"
#include "connection/ConnectionSettings.h"
#include "connection/ModemLine.h"
#include "link/Commands.h"
#include "link/Frame.h"
#include "link/Numbers.h"
#include "link/Report.h"
#include "link/Wait.h"
#include "platform/Prompts.h"
#include "runner/CommandConnection.h"
#include "runner/CommandJob.h"
#include "runner/CommandView.h"
#include "unit/UnitParameters.h"

#include <QElapsedTimer>
#include <QLocale>

namespace {

const QString kPasswordMissing = QStringLiteral("Preencha o campo Senha!");

bool PasswordFilled(const UnitParameters& p, CommandView& view) {
    return FieldFilled(p, ParameterField::HwPassword, kPasswordMissing, view);
}

bool OverTcp(const ConnectionSettings& settings) {
    return settings.transport == TransportKind::Tcp;
}

// Converting the password can throw "Type mismatch", which reaches the caller.
CommandStep LoginStep(std::int16_t id, const QString& password) {
    return AcknowledgedStep(id, Command::kLogin, PasswordDigits(password),
                            QStringLiteral("Logando..."));
}

// Checks run from the most specific cause down: line fault, lost line, refusal, stray bytes, then
// silence. The seconds are shown with a Brazilian decimal comma, so 2.36 prints as "2,4".
QString LoginFailureDetail(const JobResult& login, std::int16_t id, double seconds) {
    if (!login.lineFault.isEmpty())
        return login.lineFault;
    if (login.lineLost)
        return QStringLiteral("a linha caiu durante o login da unidade %1").arg(id);
    if (login.refused)
        return QStringLiteral("a unidade %1 respondeu sem aceitar o login: a senha está certa?")
            .arg(id);
    // Bytes came, but no whole reply of the unit: the line's fault, not the password's.
    if (login.heard)
        return QStringLiteral("chegaram bytes, mas nenhuma resposta inteira da unidade %1 "
                              "(linha com ruído, resposta cortada ou de outra unidade?)")
            .arg(id);
    // A wrong password gets no answer either: the unit cannot tell it apart here.
    return QStringLiteral("nenhuma resposta da unidade %1 em %2 s (senha errada, unidade "
                          "desligada ou id diferente?)")
        .arg(id)
        .arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(seconds, 'f', 1));
}

// No reply at all: the unit may be answering to another identifier.
bool Unanswered(const JobResult& login) {
    // Only silence counts as unanswered. A login that only heard stray bytes is still retried.
    return !login.ok && !login.cancelled && !login.lineLost && !login.refused &&
           login.lineFault.isEmpty();
}

// A login the unit did not answer, retried under the new identifier written
// to it when follow is given; follow then names the one that answered.
JobResult LoginUnderEither(const UnitParameters& p, CommandView& view,
                           const ConnectionSettings& settings, UnitParameters* follow) {
    JobResult login = RunCommandJob(
        view, {LoginStep(SetUnitIdFromField(p, settings), p.hwPassword)}, CompareRepliesSetting());
    // Without follow, or with any answer at all, the first result stands.
    if (!follow || !Unanswered(login))
        return login;
    const std::optional<UnitParameters> renamed = PendingIdentity(p);
    if (!renamed)
        return login;
    const JobResult again =
        RunCommandJob(view, {LoginStep(SetUnitIdFromField(*renamed, settings), p.hwPassword)},
                      CompareRepliesSetting());
    // If the retry fails too, the first result is returned, so the failure detail describes the
    // original identifier.
    if (!again.ok)
        return login;
    *follow = *renamed;
    view.showAnsweredAs(renamed->id);
    return again;
}

CommandOutcome LoginToUnit(const UnitParameters& p, CommandView& view,
                           const ConnectionSettings& settings, UnitWaitState& wait,
                           const WindowStep& loggedIn, UnitParameters* follow) {
    // This id is used only for the failure detail, and it stays the field's id even after a retry.
    // A conversion failure is caught in LoginChecked.
    const std::int16_t id = SetUnitIdFromField(p, settings);
    // The clock covers both the first login and the retry.
    QElapsedTimer clock;
    clock.start();
    const JobResult login = LoginUnderEither(p, view, settings, follow);
    if (!login.ok) {
        Prompts::MsgBox(QStringLiteral("Não foi possível logar no hardware"));
        // A stopped login says nothing about the password or the unit.
        if (!login.cancelled)
            view.showFailureDetail(LoginFailureDetail(login, id, double(clock.elapsed()) / 1000.0));
        view.showProgress(0, QString());
        return CommandOutcome::Failed;
    }
    // follow holds either the copy of p or the identifier that answered, so the version is asked
    // of the unit that took the login.
    const UnitParameters& unit = follow ? *follow : p;
    const QByteArray reply = GetFirmwareVersion(unit, view);
    if (!FirmwareVersion::Holds(reply)) {
        // The unit took the login but did not tell its version (a line that
        // dropped meanwhile): told as such, not as a run-time error.
        Prompts::MsgBox(
            QStringLiteral("A unidade não respondeu à consulta da versão do firmware."));
        view.showProgress(0, QString());
        return CommandOutcome::Failed;
    }
    view.showFirmwareVersion(FirmwareVersion::FromReply(reply));
    view.showProgress(100, QStringLiteral("Pronto!"));
    RunWindowStep(loggedIn);
    // Ends early on cancel or 0.5 s after data last arrived.
    Wait(view.readySeconds(), wait);
    view.endCommand();
    return CommandOutcome::Done;
}

// One acknowledged frame with progress 25 and 50 and the command's own
// failure message; any valid frame answers when compare is false.
CommandOutcome RunControl(const UnitParameters& p, CommandView& view, const QString& procedure,
                          std::uint8_t cmd, std::uint8_t payload, const QString& status,
                          bool compare, const QString& failure) {
    view.showProgress(25, QStringLiteral("Conectando..."));
    view.showProgress(50, status);
    bool ok = false;
    // A failure inside is reported, ok stays false, and the command's failure box follows as well.
    Attempt(procedure, ReportVariant::LogAndBox, [&] {
        const std::int16_t id = SetUnitIdFromField(p);
        ok = RunCommandJob(view, {AcknowledgedStep(id, cmd, Vetor(payload), status)}, compare).ok;
    });
    if (ok)
        view.showProgress(100, QStringLiteral("Pronto!"));
    else
        Prompts::MsgBox(failure);
    view.endCommand();
    return ok ? CommandOutcome::Done : CommandOutcome::Failed;
}

CommandOutcome LoginChecked(const UnitParameters& p, CommandView& view, UnitWaitState& wait,
                            const WindowStep& loggedIn, UnitParameters* follow) {
    if (!PasswordFilled(p, view))
        return CommandOutcome::NotSent;
    // settings refers into connection, which lives until LoginChecked returns.
    const CommandConnection connection;
    const ConnectionSettings& settings = connection.settings();
    // Only over TCP is the identifier required here.
    if (OverTcp(settings) &&
        !FieldFilled(p, ParameterField::Id,
                     QStringLiteral("Preencha campo ID NORVA para comunicação via TCP!"), view))
        return CommandOutcome::NotSent;
    // Any Failure ends the login with an "Erro" box and a cleared progress bar; endCommand is not
    // called.
    try {
        return LoginToUnit(p, view, settings, wait, loggedIn, follow);
    } catch (const Failure& f) {
        // Login ends at its first failure, leaving the enabled states as they were.
        ReportFailure(QStringLiteral("mnuLogin_Click"), ReportVariant::BoxErro, f);
        view.showProgress(0, QString());
        return CommandOutcome::Failed;
    }
}

} // namespace

QByteArray PasswordDigits(const QString& password) {
    QByteArray digits;
    // Each character is converted on its own, so "1234" gives bytes 1, 2, 3, 4, a letter throws
    // "Type mismatch", and an empty password gives an empty payload.
    for (QChar c : password)
        digits.append(static_cast<char>(WholeNumber(QString(c), 0, 255)));
    return digits;
}

CommandOutcome Login(const UnitParameters& p, CommandView& view, UnitWaitState& wait,
                     const WindowStep& loggedIn) {
    return LoginChecked(p, view, wait, loggedIn, nullptr);
}

CommandOutcome LoginFollowingNewId(UnitParameters& p, CommandView& view, UnitWaitState& wait) {
    // answered starts as a copy, so p is left as it was unless the retry under the new identifier
    // answered.
    UnitParameters answered = p;
    const CommandOutcome outcome = LoginChecked(p, view, wait, {}, &answered);
    p = answered;
    return outcome;
}

CommandOutcome Logout(const UnitParameters& p, CommandView& view, const WindowStep& loggedOut) {
    if (!PasswordFilled(p, view) || !IdentifierFilled(p, view))
        return CommandOutcome::NotSent;
    bool ok = false;
    Attempt(QStringLiteral("mnuLogout_Click"), ReportVariant::LogAndBox, [&] {
        const std::int16_t id = SetUnitIdFromField(p);
        // This progress step runs only once the identifier converted.
        view.showProgress(75, QStringLiteral("Desconectando..."));
        ok = RunCommandJob(view,
                           {AcknowledgedStep(id, Command::kLogout, Vetor(0),
                                             QStringLiteral("Desconectando..."))},
                           CompareRepliesSetting())
                 .ok;
    });
    // Logged out whatever the unit answered; a modem call ends with the session.
    Attempt(QStringLiteral("mnuLogout_Click"), ReportVariant::LogAndBox, [] { Modem().HangUp(); });
    // "Pronto!" and loggedOut run whatever the unit answered.
    view.showProgress(100, QStringLiteral("Pronto!"));
    RunWindowStep(loggedOut);
    view.endCommand();
    return ok ? CommandOutcome::Done : CommandOutcome::Failed;
}

CommandOutcome RunApplication(const UnitParameters& p, CommandView& view) {
    if (!IdentifierFilled(p, view))
        return CommandOutcome::NotSent;
    // Any valid frame from the unit counts as its answer to Run.
    return RunControl(p, view, QStringLiteral("mnuExecutar_Click"), Command::kRunStop, 1,
                      QStringLiteral("Iniciando dispositivo..."), false,
                      QStringLiteral("Erro ao colocar hardware em execução!"));
}

CommandOutcome StopApplication(const UnitParameters& p, CommandView& view) {
    // The TCP refusal comes before the field checks, so no field message is shown over TCP.
    if (OverTcp(RunSettings())) {
        Prompts::MsgBox(QStringLiteral("Não é permitido parar a execução através de TCP!"));
        return CommandOutcome::NotSent;
    }
    if (!PasswordFilled(p, view) || !IdentifierFilled(p, view))
        return CommandOutcome::NotSent;
    // Stop compares replies as configured, while Run accepts any valid frame.
    return RunControl(p, view, QStringLiteral("mnuParar_Click"), Command::kRunStop, 0,
                      QStringLiteral("Parando dispositivo..."), CompareRepliesSetting(),
                      QStringLiteral("Erro ao parar execução do hardware!"));
}

CommandOutcome DebugMode(const UnitParameters& p, CommandView& view, UnitWaitState& wait,
                         const DebugModeWindow& window) {
    if (!IdentifierFilled(p, view))
        return CommandOutcome::NotSent;
    const QString procedure = QStringLiteral("mnuDepurar_Click");
    // Settings are taken once, for the identifier of the later debug-off login.
    const ConnectionSettings settings = RunSettings();
    const auto mark = [&window](bool on) {
        if (window.markDebugMode)
            window.markDebugMode(on);
    };
    view.showProgress(25, QStringLiteral("Conectando..."));
    view.showProgress(50, QStringLiteral("Configurando para debug..."));
    // The window is marked before the frame is sent.
    mark(true);
    bool ok = false;
    Attempt(procedure, ReportVariant::LogAndBox, [&] {
        const std::int16_t id = SetUnitIdFromField(p);
        ok = RunCommandJob(view,
                           {AcknowledgedStep(id, Command::kDebugMode, Vetor(1),
                                             QStringLiteral("Configurando para debug..."))},
                           CompareRepliesSetting())
                 .ok;
    });
    if (!ok) {
        Prompts::MsgBox(QStringLiteral("Erro ao colocar hardware em depuração!"));
        view.endCommand();
        return CommandOutcome::Failed;
    }
    view.showProgress(100, QStringLiteral("Pronto!"));
    // The ready wait comes first, then the watch step runs with the unit in debug mode.
    Wait(view.readySeconds(), wait);
    view.showProgress(0, QString());
    RunWindowStep(window.watch);

    // Debug mode off again: a fresh login, then the debug-off frame, in one run.
    view.showProgress(50, QStringLiteral("Retirando configuração de debug..."));
    QList<CommandStep> steps;
    std::int16_t id = 0;
    // The login and the debug-off frame go out as a single run, and a failure while building the
    // login step is reported under the same procedure name.
    Attempt(procedure, ReportVariant::LogAndBox, [&] {
        id = SetUnitIdFromField(p, settings);
        steps.append(LoginStep(id, p.hwPassword));
    });
    // The mark is cleared before the debug-off run.
    mark(false);
    steps.append(AcknowledgedStep(id, Command::kDebugMode, Vetor(0),
                                  QStringLiteral("Retirando configuração de debug...")));
    ok = false;
    Attempt(procedure, ReportVariant::LogAndBox,
            [&] { ok = RunCommandJob(view, steps, CompareRepliesSetting()).ok; });
    // "Pronto!" is shown, then cleared, whatever the debug-off run returned; only the outcome
    // reflects it.
    view.showProgress(100, QStringLiteral("Pronto!"));
    view.showProgress(0, QString());
    view.endCommand();
    return ok ? CommandOutcome::Done : CommandOutcome::Failed;
}
