#include "WindowHistory.h"

#include "StoredForm.h"
#include "config/ConfigFile.h"
#include "connection/ConnectionSettings.h"
#include "operations/ServiceReport.h"
#include "platform/Prompts.h"

#include <QSysInfo>

std::unique_ptr<HistoryKeeper> WindowHistory(const UnitParameters& p) {
    HistoryEvent base;
    base.operatorName = LoginName();
    base.machine = QSysInfo::machineHostName();
    base.tool = ToolVersionText();
    base.address = LineAddress(CurrentConnectionSettings());
    base.unitId = p.id.trimmed();
    return std::make_unique<HistoryKeeper>(DefaultHistoryPath(), base, [](const QString& fault) {
        static bool told = false;
        if (std::exchange(told, true))
            return;
        Prompts::MsgBox(QStringLiteral("O histórico da unidade não pôde ser gravado: ") + fault,
                        Prompts::Buttons::Ok, Prompts::Icon::Warning);
    });
}

QByteArray WindowSetBytes(const frmTerminal& w, const UnitParameters& unit) {
    StoredParameters s = FormStored(w);
    s.unit = unit;
    return ConfigFileBytes(s);
}
