/*
 * Browses the unit history. The upper grid lists units, filtered by id or address; the lower grid
 * lists the chosen unit's events at that address. Buttons compare two kept parameter sets, load
 * one into the main window's form, or export it as a .k57 file. Changes flow down: the filter
 * refills units and selects the first, a unit selection refills events, and an event selection
 * updates the buttons. m_units and m_events mirror grid rows by index, and kept sets are decoded
 * through ConfigBytesFault, which reports unreadable ones.
 */
#include "frmHistory.h"

#include "ParameterForm.h"
#include "config/ConfigFile.h"
#include "connection/ConnectionSettings.h"
#include "frmCompare.h"
#include "frmTerminal.h"
#include "platform/Prompts.h"
#include "platform/SaveFile.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Times are always shown in UTC, matching the "Quando (UTC)" header.
QString timeText(const QDateTime& at) {
    return at.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Shared grid setup: whole-row selection, no editing, columns sized to contents with the last one
// stretched.
QTableWidget* table(const QStringList& headers, QAbstractItemView::SelectionMode selection) {
    auto* grid = new QTableWidget;
    grid->setColumnCount(static_cast<int>(headers.size()));
    grid->setHorizontalHeaderLabels(headers);
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(selection);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

// One item per cell in column order; callers set the row count first.
void fillRow(QTableWidget& grid, int row, const QStringList& cells) {
    for (int column = 0; column < cells.size(); ++column)
        grid.setItem(row, column, new QTableWidgetItem(cells.at(column)));
}

// E.g. result R with reason X gives "R: X"; without a reason only R.
QString resultText(const HistoryEvent& e) {
    if (e.reason.isEmpty())
        return e.result;
    return e.result + QStringLiteral(": ") + e.reason;
}

// The set an event kept, read back as a configuration file; said when it cannot be.
std::optional<StoredParameters> setOf(const HistoryEvent& e) {
    // A fault names the event by its id and shows a critical box; on success s holds the decoded
    // set.
    StoredParameters s;
    if (const auto fault = ConfigBytesFault(QStringLiteral("evento ") + e.id, e.parameterSet, s)) {
        Prompts::MsgBox(*fault, Prompts::Buttons::Ok, Prompts::Icon::Critical);
        return std::nullopt;
    }
    return s;
}

} // namespace

// Unit selection is single; event selection is extended so that two events can be chosen for a
// comparison. The dialog owns the history and keeps w to load sets into it.
frmHistory::frmHistory(frmTerminal& w, std::unique_ptr<UnitHistory> history)
    : QDialog(&w), txtFiltro(new QLineEdit),
      grdUnidades(table({QStringLiteral("Id"), QStringLiteral("Endereço"),
                         QStringLiteral("Último evento"), QStringLiteral("Firmware")},
                        QAbstractItemView::SingleSelection)),
      grdEventos(table({QStringLiteral("Quando (UTC)"), QStringLiteral("Endereço"),
                        QStringLiteral("Comando"), QStringLiteral("Resultado"),
                        QStringLiteral("Operador")},
                       QAbstractItemView::ExtendedSelection)),
      cmdComparar(new QPushButton(QStringLiteral("Comparar"))),
      cmdCarregar(new QPushButton(QStringLiteral("Carregar no formulário"))),
      cmdExportar(new QPushButton(QStringLiteral("Exportar .k57"))), m_w(w),
      m_history(std::move(history)) {
    setWindowTitle(QStringLiteral("Histórico da unidade"));
    txtFiltro->setPlaceholderText(QStringLiteral("Id ou endereço"));
    auto* filter = new QHBoxLayout;
    filter->addWidget(new QLabel(QStringLiteral("Filtrar:")));
    filter->addWidget(txtFiltro);
    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(grdUnidades);
    split->addWidget(grdEventos);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    for (QPushButton* button : {cmdComparar, cmdCarregar, cmdExportar})
        buttons->addButton(button, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Filter edits refill the units, a unit change refills the events, and an event change updates
    // the buttons.
    connect(txtFiltro, &QLineEdit::textChanged, this, &frmHistory::showUnits);
    connect(grdUnidades, &QTableWidget::itemSelectionChanged, this, &frmHistory::showEvents);
    connect(grdEventos, &QTableWidget::itemSelectionChanged, this, &frmHistory::enableButtons);
    connect(cmdComparar, &QPushButton::clicked, this, &frmHistory::compareChosen);
    connect(cmdCarregar, &QPushButton::clicked, this, &frmHistory::loadChosen);
    connect(cmdExportar, &QPushButton::clicked, this, &frmHistory::exportChosen);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    layout->addWidget(split);
    layout->addWidget(buttons);
    resize(900, 560);
    // Fills both grids once the widgets are connected.
    showUnits();
}

void frmHistory::showUnits() {
    const QString filter = txtFiltro->text().trimmed();
    m_units.clear();
    for (const HistoryUnit& unit : m_history->units())
        if (filter.isEmpty() || unit.unitId == filter ||
            unit.address.contains(filter, Qt::CaseInsensitive))
            m_units << unit;
    grdUnidades->setRowCount(static_cast<int>(m_units.size()));
    for (int row = 0; row < m_units.size(); ++row) {
        const HistoryUnit& unit = m_units.at(row);
        fillRow(*grdUnidades, row,
                {unit.unitId, unit.address,
                 QStringLiteral("%1 %2 %3")
                     .arg(timeText(unit.last.at), unit.last.command, unit.last.result),
                 unit.firmware});
    }
    // Selecting row 0 makes the first unit current.
    if (!m_units.isEmpty())
        grdUnidades->selectRow(0);
    // Called directly as well, so the events are refreshed even when no selection change is
    // signalled, e.g. when the list is empty.
    showEvents();
}

void frmHistory::showEvents() {
    // currentRow is -1 with no unit, which leaves the event list empty.
    const int row = grdUnidades->currentRow();
    m_events.clear();
    if (row >= 0 && row < m_units.size()) {
        const HistoryUnit& unit = m_units.at(row);
        // Events of the same id kept at another address are left out, because each unit row is one
        // id at one address.
        for (const HistoryEvent& e : m_history->events(unit.unitId))
            if (e.address == unit.address)
                m_events << e;
    }
    grdEventos->setRowCount(static_cast<int>(m_events.size()));
    for (int i = 0; i < m_events.size(); ++i) {
        const HistoryEvent& e = m_events.at(i);
        fillRow(*grdEventos, i,
                {timeText(e.at), e.address, e.command, resultText(e), e.operatorName});
    }
    enableButtons();
}

// Rows are collected in grid order, not in the order they were clicked.
QList<HistoryEvent> frmHistory::chosen() const {
    QList<HistoryEvent> events;
    for (int row = 0; row < m_events.size(); ++row)
        if (grdEventos->selectionModel()->isRowSelected(row, {}))
            events << m_events.at(row);
    return events;
}

void frmHistory::enableButtons() {
    const QList<HistoryEvent> events = chosen();
    // An event counts as kept when it has a parameters digest; compare needs exactly two kept
    // events, load exactly one, and export follows load.
    const auto kept = [](const HistoryEvent& e) { return !e.parametersDigest.isEmpty(); };
    cmdComparar->setEnabled(events.size() == 2 && std::all_of(events.begin(), events.end(), kept));
    cmdCarregar->setEnabled(events.size() == 1 && kept(events.first()));
    cmdExportar->setEnabled(cmdCarregar->isEnabled());
}

std::optional<HistoryEvent> frmHistory::chosenSet() {
    const QList<HistoryEvent> events = chosen();
    if (events.size() != 1)
        return std::nullopt;
    // Fetched again from the history by id, not taken from the grid's copy.
    return m_history->event(events.first().id);
}

void frmHistory::compareChosen() {
    const QList<HistoryEvent> events = chosen();
    if (events.size() != 2)
        return;
    // The older on the left.
    const std::optional<HistoryEvent> older = m_history->event(events.at(1).id);
    const std::optional<HistoryEvent> newer = m_history->event(events.at(0).id);
    if (!older || !newer)
        return;
    const std::optional<StoredParameters> a = setOf(*older);
    // The second set is decoded only if the first was, so at most one fault box appears.
    const std::optional<StoredParameters> b = a ? setOf(*newer) : std::nullopt;
    if (!b)
        return;
    const QList<ParameterField>& fields = ComparedFields();
    // Every compared field goes into the set passed to CompareParameters.
    const QSet<ParameterField> all(fields.begin(), fields.end());
    const auto side = [](const HistoryEvent& e) {
        return QStringLiteral("%1 %2").arg(e.command, timeText(e.at));
    };
    auto* dialog = new frmCompare(
        CompareParameters(a->unit, b->unit, all), this,
        {QStringLiteral("Comparar eventos do histórico"), side(*older), side(*newer)});
    // Non-modal, parented to this dialog, and deleted when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void frmHistory::loadChosen() {
    const std::optional<HistoryEvent> e = chosenSet();
    if (!e)
        return;
    const std::optional<StoredParameters> s = setOf(*e);
    if (!s)
        return;
    // A set of another unit or line goes into the form only when asked for.
    const QString address = LineAddress(CurrentConnectionSettings());
    // The event's id is checked against the form's trimmed id and its address against the current
    // line; either mismatch asks, with No as the default.
    if ((e->unitId != FormParameters(m_w).id.trimmed() || e->address != address) &&
        Prompts::MsgBox(QStringLiteral("Este conjunto é da unidade %1 em %2; a janela está na "
                                       "unidade %3 em %4. Carregar mesmo assim?")
                            .arg(e->unitId, e->address, FormParameters(m_w).id.trimmed(), address),
                        Prompts::Buttons::YesNo, Prompts::Icon::Question, windowTitle(),
                        Prompts::Answer::No) != Prompts::Answer::Yes)
        return;
    ShowParameters(m_w, s->unit);
    // The form now holds a set that was not loaded from its file, so it counts as changed.
    m_w.unsavedChanges = true;
}

void frmHistory::exportChosen() {
    const std::optional<HistoryEvent> e = chosenSet();
    if (!e)
        return;
    const QString path = Prompts::SaveFileName(
        QStringLiteral("Exportar .k57"), QStringLiteral("Arquivos de configuração (*.k57)"),
        QStringLiteral("%1-%2.k57").arg(e->unitId, e->command));
    if (path.isEmpty())
        return;
    // The whole set, passwords included, as a write takes it: owner-only.
    if (const auto reason = SaveWholeFile(path, e->parameterSet, true))
        Prompts::MsgBox(
            QStringLiteral("Não foi possível salvar o arquivo %1: %2").arg(path, *reason),
            Prompts::Buttons::Ok, Prompts::Icon::Critical);
}

void mnuHistorico_Click(frmTerminal& w) {
    QString fault;
    // The history is opened anew for each display; on failure, fault carries the reason shown.
    std::unique_ptr<UnitHistory> history = OpenUnitHistory(DefaultHistoryPath(), fault);
    if (!history) {
        Prompts::MsgBox(QStringLiteral("O histórico da unidade não pôde ser aberto: ") + fault,
                        Prompts::Buttons::Ok, Prompts::Icon::Critical);
        return;
    }
    auto* window = new frmHistory(w, std::move(history));
    // Non-modal and deleted on close; the window owns the opened history from here on.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}
