/*
 * Ties the window's commands to the unit history. WindowHistory makes a keeper whose base event
 * carries the login name, host name, tool version, line address and trimmed unit id.
 * KeepWindowEvent records one command's outcome through a fresh keeper. ReadAsTheUnitTakes turns
 * overlapped requests off for a unit the history flags. WindowSetBytes builds the configuration
 * bytes that an event stores.
 */
#include "WindowHistory.h"

#include "ParameterForm.h"
#include "StoredForm.h"
#include "config/ConfigFile.h"
#include "connection/ConnectionSettings.h"
#include "operations/ServiceReport.h"
#include "platform/Prompts.h"
#include "runner/CommandConnection.h"

#include <QSysInfo>

std::unique_ptr<HistoryKeeper> WindowHistory(const UnitParameters& p) {
    HistoryEvent base;
    base.operatorName = LoginName();
    base.machine = QSysInfo::machineHostName();
    base.tool = ToolVersionText();
    base.address = LineAddress(CurrentConnectionSettings());
    base.unitId = p.id.trimmed();
    return std::make_unique<HistoryKeeper>(DefaultHistoryPath(), base, [](const QString& fault) {
        // The static flag is shared by every keeper this function makes; std::exchange returns the
        // old value, so only the first fault of the run shows a box.
        static bool told = false;
        if (std::exchange(told, true))
            return;
        Prompts::MsgBox(QStringLiteral("O histórico da unidade não pôde ser gravado: ") + fault,
                        Prompts::Buttons::Ok, Prompts::Icon::Warning);
    });
}

void KeepWindowEvent(const UnitParameters& p, const QString& command, CommandOutcome outcome,
                     const TerminalView& view, const std::function<void(HistoryEvent&)>& fill) {
    // A form that names no unit reached none.
    if (outcome == CommandOutcome::NotSent || p.id.trimmed().isEmpty())
        return;
    const std::unique_ptr<HistoryKeeper> history = WindowHistory(p);
    HistoryEvent e = history->event(command);
    const bool ok = outcome == CommandOutcome::Done;
    e.result = ResultWord(ok);
    e.exitCode = ok ? 0 : 3;
    const QStringList& versions = view.versionsSeen();
    // value(0) yields an empty string when the unit gave no version.
    e.firmware = versions.value(0);
    const CommandConnection* connection = CommandConnection::Active();
    // Reads the currently active connection; with none open, this stays false.
    e.oneAtATime = connection && connection->overlapRefused();
    // firmwareAfter is set only when at least two versions were seen.
    if (command == QLatin1String("firmware") && versions.size() > 1)
        e.firmwareAfter = versions.last();
    if (fill)
        fill(e);
    history->keep(e);
}

void ReadAsTheUnitTakes(const UnitParameters& p, CommandConnection& connection) {
    ConnectionSettings settings = connection.settings();
    // Only an overlap of 2 or more is changed, and a form without an id has no history to consult.
    if (settings.overlap < 2 || p.id.trimmed().isEmpty() || !WindowHistory(p)->readOneAtATime())
        return;
    settings.overlap = 0;
    connection.setSettings(settings);
}

QByteArray WindowSetBytes(const frmTerminal& w, const UnitParameters& unit) {
    StoredParameters s = FormStored(w);
    s.unit = unit;
    return ConfigFileBytes(s);
}
