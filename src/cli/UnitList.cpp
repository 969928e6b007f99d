/*
 * Reads a unit list from CSV into UnitEntry rows. ReadUnitList decides whether the first row is a
 * header, resolves the header's names, and maps each cell to either an entry member (through
 * member pointers) or a parameter value. UnitListFaults then checks every row and the conflicts
 * between rows. UnitOptions gives each row its own CliOptions, and UnitListNotes adds warnings
 * about the files. UnitListText writes entries back with "param." before each parameter key, so
 * ReadUnitList reads them back as the same columns.
 */
#include "UnitList.h"

#include "CommandInputs.h"
#include "CsvTable.h"
#include "Password.h"
#include "config/ParameterSettings.h"
#include "config/WriteParameters.h"
#include "platform/InputFile.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The columns of a list without a header row.
const QStringList kHeaderless = {QStringLiteral("id"), QStringLiteral("host"),
                                 QStringLiteral("port"), QStringLiteral("password"),
                                 QStringLiteral("file")};

// The list's own columns in the order a saved list writes them, by their
// names in lower case; the rest are parameter keys or ignored.
using ListColumn = std::pair<QString, QString UnitEntry::*>;
// This order sets the column order UnitListText writes and the order in which controlFault checks
// the cells.
const QList<ListColumn>& orderedListColumns() {
    static const QList<ListColumn> columns = {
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

const QHash<QString, QString UnitEntry::*>& listColumns() {
    // Built once from the ordered list for lookup by exact lower-case name.
    static const QHash<QString, QString UnitEntry::*> columns(orderedListColumns().cbegin(),
                                                              orderedListColumns().cend());
    return columns;
}

QString* columnOf(UnitEntry& unit, const QString& name) {
    const auto member = listColumns().constFind(name);
    // Null for any name that is not a list column; otherwise the matching member of this unit, so
    // one table both fills and reads entries.
    return member == listColumns().cend() ? nullptr : &(unit.*(*member));
}

// A first row naming any of the list's columns is its header.
bool isHeader(const QStringList& cells) {
    // Case is ignored here, e.g. "ID,Host" counts as a header; a case mismatch is then reported by
    // columnName, which wants the exact name.
    return std::any_of(cells.begin(), cells.end(),
                       [](const QString& cell) { return listColumns().contains(cell.toLower()); });
}

// Spelt before a parameter key, the column is that parameter whatever else
// its name could mean: "param.Port" is the unit's remote port, "port" the relay's.
const QString kParameterPrefix = QStringLiteral("param.");

// Parameters the list's own columns decide: a column of theirs would be overwritten.
const QHash<QString, QString>& decidedParameters() {
    static const QHash<QString, QString> decided = {
        {QStringLiteral("Id"), QStringLiteral("id")},
        {QStringLiteral("HwPassword"), QStringLiteral("password")},
    };
    return decided;
}

// What a header cell names: a list column (its exact lower-case name), a
// parameter (its key as read --json prints it), or another column (its own
// name, ignored); or why the spelling could mean something else.
struct ColumnName {
    // An empty fault means name holds the column; name may itself be empty, for an empty header
    // cell.
    QString name;
    QString fault;
};

ColumnName columnName(const QString& cell) {
    const auto fault = [](const QString& text) { return ColumnName{{}, text}; };
    const auto decided = [&cell, &fault](const QString& key) {
        return fault(QStringLiteral("coluna '%1': quem decide %2 é a coluna '%3'")
                         .arg(cell, key, decidedParameters().value(key)));
    };
    // A case-insensitive "param." prefix always names a parameter: the rest is looked up ignoring
    // case, and an unknown key or one a list column decides is refused.
    if (cell.startsWith(kParameterPrefix, Qt::CaseInsensitive)) {
        const QString key = StoredUnitKeyIgnoringCase(cell.mid(kParameterPrefix.size()));
        if (key.isEmpty())
            return fault(QStringLiteral("coluna '%1': não há parâmetro '%2'")
                             .arg(cell, cell.mid(kParameterPrefix.size())));
        if (decidedParameters().contains(key))
            return decided(key);
        return {key, {}};
    }
    // Empty cells and exact list column names are taken as they stand.
    if (cell.isEmpty() || listColumns().contains(cell))
        return {cell, {}};
    const QString key = StoredUnitKeyIgnoringCase(cell);
    // A list column name in other letters is ambiguous: "Port" could mean the list's port or a
    // parameter, so both readings are offered.
    if (listColumns().contains(cell.toLower())) {
        if (key.isEmpty() || decidedParameters().contains(key))
            return fault(QStringLiteral("coluna '%1': quis dizer '%2'?").arg(cell, cell.toLower()));
        return fault(QStringLiteral("coluna '%1': quis dizer '%2' (a coluna da lista) ou '%3%4' "
                                    "(o parâmetro)?")
                         .arg(cell, cell.toLower(), kParameterPrefix, key));
    }
    // A plain name that resolves to a decided parameter is refused, like its "param." form.
    if (decidedParameters().contains(key))
        return decided(key);
    // An exact parameter key, or a name that is no parameter at all, is kept as is; entryOf later
    // ignores names that are no stored key.
    if (key == cell || key.isEmpty())
        return {cell, {}};
    // Only the case differs from a parameter key: the exact spelling is suggested instead of
    // guessing.
    return fault(QStringLiteral("coluna '%1' desconhecida; quis dizer '%2'?").arg(cell, key));
}

// The header's column names, or every fault of its cells: a spelling that
// could mean something else, a column named twice.
std::optional<QStringList> headerNames(const QStringList& cells, QStringList& faults) {
    QStringList names;
    // Every cell is checked, so all faults of a header are reported together.
    for (const QString& cell : cells) {
        const ColumnName named = columnName(cell);
        if (named.fault.isEmpty())
            names << named.name;
        else
            faults << named.fault;
    }
    for (const QString& name : std::as_const(names)) {
        const QString twice =
            QStringLiteral("o cabeçalho tem a coluna %1 mais de uma vez").arg(name);
        // Each repeated name is reported once, however many times it appears; empty names from
        // blank header cells may repeat freely.
        if (!name.isEmpty() && names.count(name) > 1 && !faults.contains(twice))
            faults << twice;
    }
    if (!faults.isEmpty())
        return std::nullopt;
    return names;
}

UnitEntry entryOf(const CsvRow& row, const QStringList& header) {
    UnitEntry unit;
    unit.line = row.line;
    // Cells past the header are ignored, and a short row leaves its later members empty.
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
    // toInt reads base 10; e.g. "4001" passes for port (1 to 65535), "4001x" is no number, and "0"
    // is out of range.
    const int value = text.toInt(&ok);
    if (!ok)
        return QStringLiteral("%1 \"%2\" não é um número").arg(name, text);
    if (value < low || value > high)
        return QStringLiteral("%1 %2 fora do intervalo %3 a %4").arg(name, text).arg(low).arg(high);
    return std::nullopt;
}

// How the row reaches its unit: a relay, or a device with its speed and parity.
std::optional<QString> lineFault(const UnitEntry& unit) {
    // Either host or port alone counts as a relay, so a port beside a device is still refused.
    const bool relay = !unit.host.isEmpty() || !unit.port.isEmpty();
    if (relay && !unit.device.isEmpty())
        return QStringLiteral("dê host e port ou device, não os dois");
    if (!unit.device.isEmpty()) {
        if (!unit.baud.isEmpty())
            if (auto fault = numberFault(QStringLiteral("baud"), unit.baud, 50, 4000000))
                return fault;
        // An empty parity is allowed; case is ignored, e.g. "EVEN" passes.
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
    for (const auto& [name, member] : orderedListColumns())
        cells.append({name, unit.*member});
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
    // Control characters are checked before any later message quotes a cell's text.
    if (auto fault = controlFault(unit))
        return fault;
    if (unit.id.isEmpty())
        return QStringLiteral("falta id");
    // The id must be an integer from 0 to 32767.
    if (auto fault = numberFault(QStringLiteral("id"), unit.id, 0, 32767))
        return fault;
    if (auto fault = lineFault(unit))
        return fault;
    if (auto fault = PasswordFault(unit.password))
        return fault;
    // Check stops here: it takes no file, so the command's own inputs are not checked.
    if (o.command == CliCommand::Check)
        return std::nullopt;
    // A question no row answers is the list's fault, told once.
    CliOptions unitOptions = UnitOptions(o, unit);
    unitOptions.yes = true;
    // Write, Diff and Firmware read the file column as input; Read and Report write to it, so for
    // them it may be empty.
    const bool takesFile = o.command == CliCommand::Write || o.command == CliCommand::Diff ||
                           o.command == CliCommand::Firmware;
    if (takesFile && unit.file.isEmpty())
        return QStringLiteral("falta o arquivo (coluna file)");
    return CommandInputFault(unitOptions, unit.password);
}

} // namespace

QString UnitEntry::address() const {
    // A device with a phone shows both, e.g. "/dev/ttyS0 5551234"; a relay shows host and port,
    // e.g. "[::1]:4001" for an IPv6 host.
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
        // A phone makes it a modem line, and no phone a serial one; baud and parity are passed
        // only when given, and the id always comes last.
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

std::optional<QList<UnitEntry>> ReadUnitList(const QString& fileName, QString& error,
                                             QString* note) {
    // A list of a hundred thousand units fits many times over.
    constexpr qint64 kLargestList = 64 * 1024 * 1024;
    QByteArray bytes;
    if (const auto fault =
            InputFileFault(fileName, QStringLiteral("de unidades"), &bytes, kLargestList)) {
        error = QStringLiteral("--units: %1").arg(*fault);
        return std::nullopt;
    }
    // ReadCsv fills error itself; the option and file name are put in front of it here.
    const std::optional<CsvTable> table = ReadCsv(bytes, error);
    if (!table) {
        error = QStringLiteral("--units: %1: %2").arg(fileName, error);
        return std::nullopt;
    }
    // The note is optional: a null pointer just drops it.
    if (table->windows1252 && note)
        *note = QStringLiteral("--units: %1 não é UTF-8: lido como Windows-1252").arg(fileName);
    QList<CsvRow> rows = table->rows;
    // A list without a header uses the five fixed columns, and its first row, read as the header,
    // is put back at the front as data.
    QStringList header = kHeaderless;
    if (isHeader(table->header.cells)) {
        QStringList faults;
        const std::optional<QStringList> names = headerNames(table->header.cells, faults);
        if (!names) {
            error = QStringLiteral("--units: %1: ").arg(fileName) +
                    faults.join(QStringLiteral("\n--units: %1: ").arg(fileName));
            return std::nullopt;
        }
        header = *names;
    } else {
        rows.prepend(table->header);
    }
    // The header needs id and either host or device; a missing port is reported per row by
    // lineFault.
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
    // Reached when a header has no rows under it; a headerless list always keeps at least its
    // first row.
    if (units.isEmpty()) {
        error = QStringLiteral("--units: %1: a lista não tem nenhuma unidade").arg(fileName);
        return std::nullopt;
    }
    return units;
}

namespace {

// The batch's own file at path, by the option naming it (the list itself,
// its record, its failed list, the files it skips by); empty when none is.
QString batchFileOption(const CliOptions& o, const QString& path) {
    const std::pair<const char*, const QString*> files[] = {{"--units", &o.units},
                                                            {"--results", &o.results},
                                                            {"--skip-done", &o.skipDone},
                                                            {"--failed-list", &o.failedList}};
    for (const auto& [option, file] : files)
        if (!file->isEmpty() && QFileInfo(*file).absoluteFilePath() == path)
            return QLatin1String(option);
    return {};
}

// A unit named by an earlier row too (it would run twice, or be refused as
// busy), or an output file another row writes (one would overwrite the other).
std::optional<QString> sharedFault(const UnitEntry& unit, const CliOptions& o,
                                   QHash<QString, int>& units, QHash<QString, int>& outputs) {
    // The same id at two addresses is allowed. controlFault has already refused any line end, so
    // the newline in the key cannot be mistaken for cell text.
    const QString key = unit.address() + QLatin1Char('\n') + unit.id;
    // Lines are counted from 1, so the 0 value() gives for an absent key means the pair has not
    // been seen.
    if (const int first = units.value(key); first != 0)
        return QStringLiteral("a unidade %1 em %2 já está na linha %3")
            .arg(unit.id, unit.address())
            .arg(first);
    units.insert(key, unit.line);
    // Only Read and Report write to the row's file, so only they can collide on outputs.
    const bool writesOut = o.command == CliCommand::Read || o.command == CliCommand::Report;
    if (!writesOut || unit.file.isEmpty())
        return std::nullopt;
    const QString output = QFileInfo(unit.file).absoluteFilePath();
    if (const int first = outputs.value(output); first != 0)
        return QStringLiteral("o arquivo %1 já é a saída da linha %2").arg(unit.file).arg(first);
    if (const QString option = batchFileOption(o, output); !option.isEmpty())
        return QStringLiteral("o arquivo %1 é o de %2: a saída o substituiria")
            .arg(unit.file, option);
    // An output is recorded only after its checks pass, so a refused row does not block later
    // rows.
    outputs.insert(output, unit.line);
    return std::nullopt;
}

} // namespace

QStringList UnitListFaults(const QList<UnitEntry>& units, const CliOptions& o) {
    QStringList faults;
    // The unanswered question is reported once, before the rows.
    if (const std::optional<QString> fault = UnansweredFault(o))
        faults << *fault;
    QHash<QString, int> seenUnits;
    QHash<QString, int> seenOutputs;
    for (const UnitEntry& unit : units) {
        // Each row gives at most one fault, its own first; the shared check runs only for rows
        // that pass their own, and every row is checked.
        std::optional<QString> fault = rowFault(unit, o);
        if (!fault)
            fault = sharedFault(unit, o, seenUnits, seenOutputs);
        if (fault)
            faults << QStringLiteral("linha %1: %2").arg(unit.line).arg(*fault);
    }
    return faults;
}

QStringList UnitListNotes(const QList<UnitEntry>& units, const CliOptions& o) {
    QStringList notes;
    // Only Write and Diff get notes; other commands get none.
    if (o.command != CliCommand::Write && o.command != CliCommand::Diff)
        return notes;
    for (const UnitEntry& unit : units) {
        StoredParameters s;
        if (LoadCommandFile(UnitOptions(o, unit), unit.password, s))
            continue;
        for (const auto& [caption, name] : HostNameFields(s.unit))
            notes << QStringLiteral("linha %1: %2 \"%3\" é um nome: só vai para firmware que "
                                    "aceita nomes")
                         .arg(unit.line)
                         .arg(caption, name);
    }
    return notes;
}

CliOptions UnitOptions(const CliOptions& o, const UnitEntry& unit) {
    CliOptions own = o;
    // Clearing units makes the copy a single-unit run; the file column becomes the output for Read
    // and Report, and the input file otherwise.
    own.units.clear();
    own.id = unit.id;
    own.values = unit.values;
    const bool writesOut = o.command == CliCommand::Read || o.command == CliCommand::Report;
    (writesOut ? own.out : own.file) = unit.file;
    return own;
}

namespace {

QString csvCell(const QString& text) {
    // A cell is quoted when it holds either separator, a quote, a line end, or blanks at either
    // end (ReadCsv would trim those), e.g. a"b becomes "a""b".
    static const QRegularExpression special(QStringLiteral("[,;\"\\r\\n]|^\\s|\\s$"));
    if (!text.contains(special))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

} // namespace

QByteArray UnitListText(const QList<UnitEntry>& units) {
    QList<ListColumn> columns;
    // The id column is always written; any other column only when some unit fills it.
    for (const ListColumn& column : orderedListColumns())
        if (column.first == QLatin1String("id") ||
            std::any_of(units.begin(), units.end(), [&column](const UnitEntry& unit) {
                return !(unit.*(column.second)).isEmpty();
            }))
            columns << column;
    QStringList keys;
    // Parameter keys are written in first-seen order, each once, with the "param." prefix so they
    // read back as parameters even where a name clashes with a list column.
    for (const UnitEntry& unit : units)
        for (const auto& [key, value] : unit.values)
            if (!keys.contains(key))
                keys << key;
    QStringList header;
    for (const ListColumn& column : std::as_const(columns))
        header << column.first;
    for (const QString& key : std::as_const(keys))
        header << kParameterPrefix + key;
    // Rows end in CR LF and are joined by commas; the text is saved as UTF-8.
    QString text = header.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (const UnitEntry& unit : units) {
        QStringList cells;
        for (const ListColumn& column : std::as_const(columns))
            cells << csvCell(unit.*(column.second));
        for (const QString& key : std::as_const(keys)) {
            const auto found =
                std::find_if(unit.values.begin(), unit.values.end(),
                             [&key](const auto& value) { return value.first == key; });
            // A unit without the key gets an empty cell, which entryOf reads back as no value.
            cells << (found == unit.values.end() ? QString() : csvCell(found->second));
        }
        text += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}
