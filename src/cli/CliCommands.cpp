/*
 * Runs one command against one unit. The password is resolved and every input checked before
 * anything reaches the unit. Then a connection is opened, the unit is logged in to, and
 * UnitSession dispatches the command. ConsoleView carries messages to standard error while
 * result() writes answers to standard output, and UnitFacts gathers what the unit said for
 * HandFactsOver. A HistoryKeeper keeps a backup event before a write and one event per run that
 * reached the unit; keepRun closes that event with the exit code, the reason and the firmware
 * versions seen.
 */
#include "CliCommands.h"

#include "CommandInputs.h"
#include "ConsolePrompts.h"
#include "ConsoleView.h"
#include "Interrupt.h"
#include "ParameterPrint.h"
#include "Password.h"
#include "UnitFacts.h"
#include "UnitRecord.h"
#include "config/CompareWithUnit.h"
#include "config/ConfigFile.h"
#include "config/ParameterSettings.h"
#include "config/ReadParameters.h"
#include "config/WriteParameters.h"
#include "connection/ModemLine.h"
#include "firmware/FirmwareImage.h"
#include "firmware/FirmwareTransfer.h"
#include "history/HistoryKeeper.h"
#include "link/Wait.h"
#include "operations/Diagnostics.h"
#include "operations/LoginCommands.h"
#include "operations/ServiceReadings.h"
#include "operations/ServiceReport.h"
#include "operations/StatusReport.h"
#include "runner/CommandConnection.h"
#include "runner/DirectJobRunner.h"
#include "unit/ParameterDiff.h"

#include <cstdio>

namespace {

// Results go to standard output, everything else to standard error.
void result(const QString& text) {
    // The newline is added before conversion and stdout is flushed at once, so each result line
    // leaves whole even when messages on standard error interleave with it.
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// NotSent means the command never reached the unit, so it counts as bad usage; Failed and any
// value the switch does not name fall through to ExitCode::Unit.
ExitCode exitFor(CommandOutcome outcome) {
    switch (outcome) {
    case CommandOutcome::Done:
        return ExitCode::Done;
    case CommandOutcome::NotSent:
        return ExitCode::Usage;
    case CommandOutcome::Failed:
        break;
    }
    return ExitCode::Unit;
}

// The versions the unit gave: the login's, and after a firmware transfer the new one.
void handOver(UnitFacts& facts, const ConsoleView& view, CliCommand command) {
    const QStringList& seen = view.versionsSeen();
    // value(0) gives an empty string when no version was seen, so a failed login leaves
    // firmwareBefore empty instead of indexing past the end.
    facts.firmwareBefore = seen.value(0);
    // Only a firmware command with two or more versions seen records an after-version: seen = {A,
    // B} gives before A and after B, while a read that saw {A} leaves firmwareAfter unset.
    if (command == CliCommand::Firmware && seen.size() > 1)
        facts.firmwareAfter = seen.last();
    facts.answeredAs = view.answeredAs();
    HandFactsOver(facts);
}

// The parser keeps the device and phone number outside o.connection, so they are copied in here;
// the result serves the connection, the report and the history address.
ConnectionSettings connectionOf(const CliOptions& o) {
    ConnectionSettings settings = o.connection;
    settings.devicePath = o.serialDevice;
    settings.phone = o.phone;
    return settings;
}

// One command against one unit, the unit already logged in to.
class UnitSession {
public:
    // Only references are held besides the login copy, so every referenced object must outlive the
    // session; RunCliCommand builds it as a temporary inside the connection's block.
    UnitSession(const CliOptions& o, UnitParameters login, ConsoleView& view, UnitWaitState& wait,
                UnitFacts& facts, HistoryKeeper& history, HistoryEvent& event)
        : m_o(o), m_login(std::move(login)), m_view(view), m_wait(wait), m_facts(facts),
          m_history(history), m_event(event) {}

    // Check is a list-only command and never reaches a unit, so it ends as usage, like any command
    // the switch does not name.
    ExitCode run() {
        switch (m_o.command) {
        case CliCommand::Version:
            result(m_view.firmwareCaption());
            return ExitCode::Done;
        case CliCommand::Read:
            return read();
        case CliCommand::Write:
            return write();
        case CliCommand::Diff:
            return diff();
        case CliCommand::Firmware:
            return firmware();
        case CliCommand::Status:
            return status();
        case CliCommand::Signal:
            return shown(ReadSignalLevel(m_login, m_view));
        case CliCommand::Report:
            return report();
        case CliCommand::Check:
            break;
        }
        return ExitCode::Usage;
    }

private:
    // The unit read into a set that starts as the login's.
    std::optional<UnitParameters> readUnit() {
        // A copy, so a failed or partial read leaves m_login as it was for later steps.
        UnitParameters unit = m_login;
        const ReadOutcome outcome = ReadParameters(unit, m_view);
        // A read counts only if it succeeded and refreshed every parameter; any entry in
        // notChanged would leave login values mixed in, so nothing is returned.
        if (!outcome.ok || !outcome.notChanged.isEmpty())
            return std::nullopt;
        // What is printed or saved is the read's text: say where it falls short.
        const QString shortfall = TextsNotShownMessage(TextsNotShownInFull(unit, outcome.held));
        if (!shortfall.isEmpty())
            m_view.line(shortfall);
        return unit;
    }

    ExitCode read() {
        const std::optional<UnitParameters> unit = readUnit();
        if (!unit)
            return ExitCode::Unit;
        // The set read goes into the run's history event before the file is saved, so the event
        // holds it even when the save then fails with Usage.
        m_event.parameterSet = ConfigFileBytes(stored(*unit));
        if (!m_o.out.isEmpty()) {
            if (const auto reason = WriteConfigFile(m_o.out, stored(*unit))) {
                m_view.line(
                    QStringLiteral("%1: não foi possível gravar: %2").arg(m_o.out, *reason));
                return ExitCode::Usage;
            }
        }
        // Printing happens without --out, or with --json even when a file was also saved.
        if (m_o.json || m_o.out.isEmpty())
            result(ParametersText(*unit, m_o.json));
        return ExitCode::Done;
    }

    // The file's parameter set (with the values over it), addressed and
    // logged in as the command line says.
    std::optional<UnitParameters> fileParameters() {
        StoredParameters s;
        // A file or value fault is shown and ends the command as usage before any request for it
        // is sent.
        if (const auto fault = LoadCommandFile(m_o, m_login.hwPassword, s)) {
            m_view.line(QStringLiteral("quellmar-cli: ") + *fault);
            return std::nullopt;
        }
        // The digest of the file used goes into the facts handed over at the end.
        m_facts.templateDigest = ConfigFileDigest(m_o.file);
        return s.unit;
    }

    // What the unit holds, kept in the history before the write changes it.
    bool backedUp() {
        // With the history off there is nowhere to keep a backup, so the write goes ahead without
        // one.
        if (!m_history.on())
            return true;
        if (m_o.noBackup) {
            // --no-backup skips the read but leaves a note in the run's reason, which keepRun may
            // extend later.
            m_event.reason = kWithoutBackup + QStringLiteral(" (--no-backup)");
            return true;
        }
        // A failed backup read returns false, so the write callback refuses and nothing is
        // written.
        const std::optional<UnitParameters> unit = readUnit();
        if (!unit) {
            m_view.line(QStringLiteral("quellmar-cli: a leitura de segurança antes da gravação "
                                       "falhou: nada foi gravado (--no-backup grava sem ela)"));
            return false;
        }
        // The backup is an event of its own, kept at once, apart from the run's event that keepRun
        // stores at the end.
        HistoryEvent backup = m_history.event(QStringLiteral("backup"));
        backup.result = ResultWord(true);
        backup.firmware = m_view.versionsSeen().value(0);
        backup.parameterSet = ConfigFileBytes(stored(*unit));
        m_history.keep(backup);
        return true;
    }

    ExitCode write() {
        const std::optional<UnitParameters> p = fileParameters();
        if (!p)
            return ExitCode::Usage;
        bool backupFailed = false;
        // WriteParameters goes on only if the lambda returns true; backupFailed records that the
        // stop came from the backup, so the command ends with Unit before the outcome is examined.
        const WriteOutcome outcome = WriteParameters(*p, WriteGroup::All, m_view, [&] {
            backupFailed = !backedUp();
            return !backupFailed;
        });
        if (backupFailed)
            return ExitCode::Unit;
        // Only a completed write updates the new identifier and the masked written values in the
        // facts, and the written set in the event.
        if (outcome.result == WriteResult::Written) {
            m_facts.newId = outcome.written.newId;
            m_facts.written = MaskedValues(StoredUnitValues(outcome.written));
            m_event.parameterSet = ConfigFileBytes(stored(outcome.written));
        }
        switch (outcome.result) {
        case WriteResult::Written:
            return m_o.verify ? verified(outcome) : ExitCode::Done;
        case WriteResult::CheckFailed:
            // A failed rule R6 or R8 lists the address fields that are names; any other failed
            // check just ends as usage.
            if (outcome.failedRule &&
                (outcome.failedRule->rule == Rule::R6 || outcome.failedRule->rule == Rule::R8))
                tellHostNamesRefused(*p);
            return ExitCode::Usage;
        case WriteResult::ValueRefused:
            return ExitCode::Usage;
        // NotWritten falls through to Unit, as does any result the switch does not name.
        case WriteResult::NotWritten:
            break;
        }
        return ExitCode::Unit;
    }

    // The unit's firmware refused an address that is a name: say which, and why.
    void tellHostNamesRefused(const UnitParameters& p) {
        // One line per field HostNameFields returns, each naming the first firmware version the
        // unit reported.
        for (const auto& [caption, name] : HostNameFields(p))
            m_view.line(
                QStringLiteral("quellmar-cli: %1 \"%2\" é um nome: o firmware %3 da unidade "
                               "só aceita endereços IP; nada foi gravado.")
                    .arg(caption, name, m_view.versionsSeen().value(0)));
    }

    // The unit read back: every sent field it did not keep is a result line.
    ExitCode verified(const WriteOutcome& outcome) {
        const WriteVerification v = VerifyWrite(outcome.written, outcome.sent, m_view);
        for (const FieldComparison& row : v.notTakenRows)
            result(QStringLiteral("%1: %2 | %3").arg(row.caption, row.mine, row.theirs));
        // Done needs both a successful read-back and an empty notTaken; anything else is Unit.
        return v.ok && v.notTaken.isEmpty() ? ExitCode::Done : ExitCode::Unit;
    }

    ExitCode diff() {
        const std::optional<UnitParameters> file = fileParameters();
        if (!file)
            return ExitCode::Usage;
        const UnitComparison comparison = CompareWithUnit(*file, m_view);
        if (!comparison.ok)
            return ExitCode::Unit;
        bool differs = false;
        // Every row is printed, marked '*' when it differs; differs stays true once set. For
        // example, rows ' A: 1 | 1' and '* B: 2 | 3' give Differences, which counts as an answer
        // and not a failure.
        for (const FieldComparison& row : comparison.rows) {
            differs = differs || row.differs;
            result(QStringLiteral("%1 %2: %3 | %4")
                       .arg(row.differs ? QLatin1Char('*') : QLatin1Char(' '))
                       .arg(row.caption, row.mine, row.theirs));
        }
        return differs ? ExitCode::Differences : ExitCode::Done;
    }

    // The firmware window is filled from options instead of an operator: a fixed start (0 without
    // --start), resume always or never, and version lines printed as results.
    ExitCode firmware() {
        FirmwareWindow window;
        window.imagePath = m_o.file;
        const int start = m_o.startPercent.value_or(0);
        window.askStartPercentage = [start] { return start; };
        window.resume = m_o.resume ? ResumeChoice::Always : ResumeChoice::Never;
        window.sameVersionOk = m_o.sameVersionOk;
        window.wait = &m_wait;
        window.showVersions = [](const QString& versions) { result(versions); };
        // The image digest is stored in the event before the transfer starts, so it is kept even
        // if the transfer fails.
        m_event.imageDigest = ImageFileDigest(m_o.file);
        return exitFor(SendFirmware(m_login, m_view, window));
    }

    // The window's service report of a logged-in unit, with the parameters
    // the unit holds; to standard output without --out.
    ExitCode report() {
        // The parameters are read first; a failed read ends the report before any readings are
        // taken.
        const std::optional<UnitParameters> unit = readUnit();
        if (!unit)
            return ExitCode::Unit;
        const UnitReadings readings = ReadUnitForReport(m_login, m_view);
        const QString html = ServiceReportHtml(
            CollectServiceReport(*unit, ParameterSource::Unit, connectionOf(m_o), readings));
        if (m_o.out.isEmpty()) {
            // Without --out the page goes to standard output as is, with no newline added as
            // result() would add.
            std::fputs(html.toUtf8().constData(), stdout);
            std::fflush(stdout);
            return ExitCode::Done;
        }
        QString error;
        if (SaveServiceReport(m_o.out, html, error))
            return ExitCode::Done;
        m_view.line(QStringLiteral("%1: não foi possível gravar: %2").arg(m_o.out, error));
        return ExitCode::Usage;
    }

    ExitCode status() {
        const CommandResult r = ReadStatusReport(m_login, m_view);
        // The status text is kept as the event's counters whatever the outcome, while shown()
        // prints it only on Done.
        m_event.counters = r.text;
        return shown(r);
    }

    ExitCode shown(const CommandResult& r) {
        if (r.outcome == CommandOutcome::Done)
            result(r.text);
        return exitFor(r.outcome);
    }

    // Builds the stored form for files and history: the unit set with the login password, plus the
    // command line's connection fields. Wait and retries are turned into text. Exactly one of
    // enableSerial and enableTCP is true, or neither for a modem.
    StoredParameters stored(const UnitParameters& unit) const {
        StoredParameters s{unit, {}};
        s.unit.hwPassword = m_login.hwPassword;
        s.connection.lineSettings = m_o.connection.lineSettings;
        s.connection.wait = QString::number(m_o.connection.waitSeconds);
        s.connection.retry = QString::number(m_o.connection.retries);
        s.connection.enableSerial = m_o.connection.transport == TransportKind::Serial;
        s.connection.enableTCP = m_o.connection.transport == TransportKind::Tcp;
        s.connection.hostIp = m_o.connection.host;
        s.connection.hostPort = m_o.connection.hostPort;
        return s;
    }

    const CliOptions& m_o;
    const UnitParameters m_login;
    ConsoleView& m_view;
    UnitWaitState& m_wait; // Ctrl-C ends the wait for the unit after a firmware reset
    UnitFacts& m_facts;
    HistoryKeeper& m_history;
    HistoryEvent& m_event; // what the history keeps of this command
};

QString historyPath(const CliOptions& o) {
    // --no-history gives an empty path; otherwise --history wins over the default path.
    if (o.noHistory)
        return {};
    return o.historyFile.isEmpty() ? DefaultHistoryPath() : o.historyFile;
}

// What every event of the run says: who, where, with what, for which unit.
HistoryEvent historyBase(const CliOptions& o) {
    const BatchFacts who = BatchFacts::Now(o.operatorName);
    HistoryEvent e;
    e.operatorName = who.operatorName;
    e.machine = who.machine;
    e.tool = who.tool;
    e.address = LineAddress(connectionOf(o));
    e.unitId = o.id;
    // qEnvironmentVariable gives an empty string when the batch variable is unset.
    e.batch = qEnvironmentVariable(kBatchVariable);
    return e;
}

// The run's event, as the command ended.
void keepRun(HistoryKeeper& history, HistoryEvent event, const UnitFacts& facts,
             const ConsoleView& view, ExitCode code, bool interrupted) {
    // Differences from diff counts as a successful run too.
    const bool ok = code == ExitCode::Done || code == ExitCode::Differences;
    event.result = ResultWord(ok, interrupted);
    event.exitCode = static_cast<int>(code);
    if (!ok) {
        // The reason is 'interrompido' on an interrupt, otherwise every message the view showed,
        // joined with ' / '.
        const QString what = interrupted ? QStringLiteral("interrompido")
                                         : view.messages().join(QStringLiteral(" / "));
        if (!event.reason.isEmpty() && !what.isEmpty())
            event.reason += QStringLiteral(" / "); // after what the run had already said
        event.reason += what;
    }
    // The identifier the unit answered as replaces the one given on the command line.
    if (!facts.answeredAs.isEmpty())
        event.unitId = facts.answeredAs;
    event.firmware = facts.firmwareBefore;
    event.firmwareAfter = facts.firmwareAfter;
    // A trimmed new identifier that differs from the unit's is kept as pending. For example,
    // unitId 12 and newId ' 15 ' give pendingId 15.
    if (facts.newId.trimmed() != event.unitId)
        event.pendingId = facts.newId.trimmed();
    history.keep(event);
}

} // namespace

// The password and input checks come before the history keeper, the job runner and the connection
// are built, so a bad input returns Usage with no history event.
ExitCode RunCliCommand(const CliOptions& o, Interrupt& interrupt) {
    ConsoleView view(stderr, o.quiet);
    QString error;
    const std::optional<QString> password = ResolvePassword(o.password, error, interrupt);
    if (!password) {
        // An interrupt during the password prompt ends with the signal's exit code instead of a
        // usage error.
        if (interrupt.raised())
            return InterruptedExit(interrupt);
        view.line(QStringLiteral("quellmar-cli: ") + error);
        return ExitCode::Usage;
    }
    // Everything the command needs is checked before the unit is reached.
    if (const std::optional<QString> fault = PasswordFault(*password)) {
        view.line(QStringLiteral("quellmar-cli: ") + *fault);
        return ExitCode::Usage;
    }
    if (const std::optional<QString> fault = CommandInputFault(o, *password)) {
        view.line(QStringLiteral("quellmar-cli: ") + *fault);
        return ExitCode::Usage;
    }
    // A history fault is only reported on the view; the command goes on.
    HistoryKeeper history(historyPath(o), historyBase(o), [&view](const QString& fault) {
        view.line(QStringLiteral("quellmar-cli: histórico não gravado: ") + fault);
    });
    UnitParameters login;
    login.id = o.id;
    login.hwPassword = *password;
    // A new identifier the list gives, else one an earlier write sent: the
    // unit takes it at its next reset.
    login.newId = history.pendingIdentifier();
    // A NewId in the command's values overrides the history's pending identifier; the last such
    // pair wins.
    for (const auto& [key, value] : o.values)
        if (key == QLatin1String("NewId"))
            login.newId = value;
    DirectJobRunner jobs(
        [&view](int percent, const QString& caption) { view.showProgress(percent, caption); });
    view.setJobs(&jobs);
    ConsolePrompts prompts(view, o.yes);
    // The status report's counter reset is never answered for the operator.
    prompts.decline(QStringLiteral("Deseja resetar contadores?"));
    prompts.printedAsResult(QString::fromUtf8(kStatusReportTitle));
    UnitWaitState wait;
    // The handle is kept so the connection can be removed before return; the lambda captures
    // locals by reference.
    const QMetaObject::Connection stop =
        QObject::connect(&interrupt, &Interrupt::interrupted, &interrupt, [&] {
            wait.cancel = true;
            jobs.cancel();
        });
    ExitCode code = ExitCode::Unit;
    UnitFacts facts;
    HistoryEvent event = history.event(CliCommandName(o.command));
    CommandOutcome logged = CommandOutcome::NotSent;
    {
        ConnectionSettings settings = connectionOf(o);
        // A unit that once lost requests sent several at once is read one at a time.
        if (settings.overlap > 1 && history.readOneAtATime())
            settings.overlap = 0;
        // The connection lives only in this block, so it is closed before the history event is
        // written and the modem session ended; overlapRefused is read just before it goes.
        const CommandConnection connection(settings);
        logged = LoginFollowingNewId(login, view, wait);
        // Only a login that ended Done runs the session; otherwise the login outcome alone gives
        // the exit code.
        if (logged == CommandOutcome::Done)
            code = UnitSession(o, login, view, wait, facts, history, event).run();
        else
            code = exitFor(logged);
        event.oneAtATime = connection.overlapRefused();
    }
    handOver(facts, view, o.command);
    // A login refused before anything was sent reached no unit.
    if (logged != CommandOutcome::NotSent) {
        if (logged != CommandOutcome::Done)
            event.command = QStringLiteral("login");
        keepRun(history, event, facts, view, code, interrupt.raised());
    }
    if (o.connection.transport == TransportKind::Modem)
        Modem().EndSession();
    QObject::disconnect(stop);
    // An interrupt overrides any exit code the command produced.
    if (interrupt.raised()) {
        view.line(QStringLiteral("quellmar-cli: interrompido"));
        return InterruptedExit(interrupt);
    }
    // A refused confirmation turns any ending other than Done into Usage; a command that still
    // finished Done keeps Done.
    if (prompts.confirmationRefused() && code != ExitCode::Done)
        return ExitCode::Usage;
    return code;
}
