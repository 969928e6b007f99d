#include "UnitList.h"

#include "CommandInputs.h"
#include "CsvTable.h"
#include "Password.h"
#include "config/ParameterSettings.h"
#include "platform/InputFile.h"

#include <QHash>

#include <algorithm>

namespace {

// The columns of a list without a header row.
const QStringList kHeaderless = {QStringLiteral("id"), QStringLiteral("host"),
                                 QStringLiteral("port"), QStringLiteral("password"),
                                 QStringLiteral("file")};

// The list's own columns, by their names in lower case; the rest are
// parameter keys or ignored.
const QHash<QString, QString UnitEntry::*>& listColumns() {
    static const QHash<QString, QString UnitEntry::*> columns = {
        {QStringLiteral("id"), &UnitEntry::id},
        {QStringLiteral("host"), &UnitEntry::host},
        {QStringLiteral("port"), &UnitEntry::port},
        {QStringLiteral("device"), &UnitEntry::device},
        {QStringLiteral("baud"), &UnitEntry::baud},
        {QStringLiteral("parity"), &UnitEntry::parity},
        {QStringLiteral("phone"), &UnitEntry::phone},
        {QStringLiteral("password"), &UnitEntry::password},
        {QStringLiteral("file"), &UnitEntry::file},
    };
    return columns;
}

QString* columnOf(UnitEntry& unit, const QString& name) {
    const auto member = listColumns().constFind(name);
    return member == listColumns().cend() ? nullptr : &(unit.*(*member));
}

// A first row naming any of the list's columns is its header.
bool isHeader(const QStringList& cells) {
    return std::any_of(cells.begin(), cells.end(),
                       [](const QString& cell) { return listColumns().contains(cell.toLower()); });
}

// A list column by its name in any case; a parameter key as read --json spells it.
QString columnName(const QString& cell) {
    const QString lower = cell.toLower();
    return listColumns().contains(lower) ? lower : cell;
}

UnitEntry entryOf(const CsvRow& row, const QStringList& header) {
    UnitEntry unit;
    unit.line = row.line;
    for (qsizetype i = 0; i < header.size() && i < row.cells.size(); ++i) {
        if (QString* cell = columnOf(unit, header.at(i)))
            *cell = row.cells.at(i);
        else if (IsStoredUnitKey(header.at(i)) && !row.cells.at(i).isEmpty())
            unit.values.append({header.at(i), row.cells.at(i)});
    }
    return unit;
}

std::optional<QString> numberFault(const QString& name, const QString& text, int low, int high) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        return QStringLiteral("%1 \"%2\" não é um número").arg(name, text);
    if (value < low || value > high)
        return QStringLiteral("%1 %2 fora do intervalo %3 a %4").arg(name, text).arg(low).arg(high);
    return std::nullopt;
}

// How the row reaches its unit: a relay, or a device with its speed and parity.
std::optional<QString> lineFault(const UnitEntry& unit) {
    const bool relay = !unit.host.isEmpty() || !unit.port.isEmpty();
    if (relay && !unit.device.isEmpty())
        return QStringLiteral("dê host e port ou device, não os dois");
    if (!unit.device.isEmpty()) {
        if (!unit.baud.isEmpty())
            if (auto fault = numberFault(QStringLiteral("baud"), unit.baud, 50, 4000000))
                return fault;
        static const QStringList parities = {QString(), QStringLiteral("none"),
                                             QStringLiteral("even"), QStringLiteral("odd")};
        if (!parities.contains(unit.parity.toLower()))
            return QStringLiteral("parity \"%1\": none, even ou odd").arg(unit.parity);
        return std::nullopt;
    }
    if (unit.host.isEmpty())
        return QStringLiteral("falta host e port, ou device");
    if (unit.port.isEmpty())
        return QStringLiteral("falta port");
    return numberFault(QStringLiteral("port"), unit.port, 1, 65535);
}

// A cell the row uses holding a control character (a NUL, a tab, a line end
// inside quotes): no identifier, address, password or value carries one.
std::optional<QString> controlFault(const UnitEntry& unit) {
    QList<std::pair<QString, QString>> cells = unit.values;
    for (auto it = listColumns().cbegin(); it != listColumns().cend(); ++it)
        cells.append({it.key(), unit.*(it.value())});
    for (const auto& [name, text] : cells) {
        const auto control = std::find_if(text.cbegin(), text.cend(), [](QChar c) {
            return c.category() == QChar::Other_Control;
        });
        if (control != text.cend())
            return QStringLiteral("%1: a célula tem um caractere de controle (U+%2)")
                .arg(name)
                .arg(control->unicode(), 4, 16, QLatin1Char('0'));
    }
    return std::nullopt;
}

// The row's first fault, or none.
std::optional<QString> rowFault(const UnitEntry& unit, const CliOptions& o) {
    if (auto fault = controlFault(unit))
        return fault;
    if (unit.id.isEmpty())
        return QStringLiteral("falta id");
    if (auto fault = numberFault(QStringLiteral("id"), unit.id, 0, 32767))
        return fault;
    if (auto fault = lineFault(unit))
        return fault;
    if (auto fault = PasswordFault(unit.password))
        return fault;
    if (o.command == CliCommand::Check)
        return std::nullopt;
    const CliOptions unitOptions = UnitOptions(o, unit);
    const bool takesFile = o.command == CliCommand::Write || o.command == CliCommand::Diff ||
                           o.command == CliCommand::Firmware;
    if (takesFile && unit.file.isEmpty())
        return QStringLiteral("falta o arquivo (coluna file)");
    return CommandInputFault(unitOptions, unit.password);
}

} // namespace

QString UnitEntry::address() const {
    if (!device.isEmpty())
        return phone.isEmpty() ? device : device + QLatin1Char(' ') + phone;
    // An IPv6 address goes in brackets, so that its colons are not the port's.
    const QString shownHost =
        host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return shownHost + QLatin1Char(':') + port;
}

QStringList UnitEntry::lineArguments() const {
    QStringList words;
    if (device.isEmpty()) {
        words << QStringLiteral("--tcp") << address();
    } else {
        words << (phone.isEmpty() ? QStringLiteral("--serial") : QStringLiteral("--modem"))
              << device;
        if (!phone.isEmpty())
            words << QStringLiteral("--phone") << phone;
        if (!baud.isEmpty())
            words << QStringLiteral("--baud") << baud;
        if (!parity.isEmpty())
            words << QStringLiteral("--parity") << parity.toLower();
    }
    return words << QStringLiteral("--id") << id;
}

std::optional<QList<UnitEntry>> ReadUnitList(const QString& fileName, QString& error) {
    // A list of a hundred thousand units fits many times over.
    constexpr qint64 kLargestList = 64 * 1024 * 1024;
    QByteArray bytes;
    if (const auto fault =
            InputFileFault(fileName, QStringLiteral("de unidades"), &bytes, kLargestList)) {
        error = QStringLiteral("--units: %1").arg(*fault);
        return std::nullopt;
    }
    const std::optional<CsvTable> table = ReadCsv(bytes, error);
    if (!table) {
        error = QStringLiteral("--units: %1: %2").arg(fileName, error);
        return std::nullopt;
    }
    QList<CsvRow> rows = table->rows;
    QStringList header;
    if (isHeader(table->header.cells)) {
        for (const QString& cell : table->header.cells)
            header << columnName(cell);
    } else {
        header = kHeaderless;
        rows.prepend(table->header);
    }
    for (const QString& name : header)
        if (!name.isEmpty() && header.count(name) > 1) {
            error = QStringLiteral("--units: %1: o cabeçalho tem a coluna %2 mais de uma vez")
                        .arg(fileName, name);
            return std::nullopt;
        }
    if (!header.contains(QLatin1String("id"))) {
        error = QStringLiteral("--units: %1: o cabeçalho não tem a coluna id").arg(fileName);
        return std::nullopt;
    }
    if (!header.contains(QLatin1String("host")) && !header.contains(QLatin1String("device"))) {
        error =
            QStringLiteral("--units: %1: o cabeçalho não tem host e port nem device").arg(fileName);
        return std::nullopt;
    }
    QList<UnitEntry> units;
    for (const CsvRow& row : rows)
        units << entryOf(row, header);
    if (units.isEmpty()) {
        error = QStringLiteral("--units: %1: a lista não tem nenhuma unidade").arg(fileName);
        return std::nullopt;
    }
    return units;
}

QStringList UnitListFaults(const QList<UnitEntry>& units, const CliOptions& o) {
    QStringList faults;
    for (const UnitEntry& unit : units)
        if (const std::optional<QString> fault = rowFault(unit, o))
            faults << QStringLiteral("linha %1: %2").arg(unit.line).arg(*fault);
    return faults;
}

CliOptions UnitOptions(const CliOptions& o, const UnitEntry& unit) {
    CliOptions own = o;
    own.units.clear();
    own.id = unit.id;
    own.values = unit.values;
    const bool writesOut = o.command == CliCommand::Read || o.command == CliCommand::Report;
    (writesOut ? own.out : own.file) = unit.file;
    return own;
}
