/*
 * Shows a read-only, three-column table that compares two parameter sets field by field, with a
 * count summary above it and a Close button. The summary counts every row whose differs flag is
 * set, while the grid lists only what ShownDifferences keeps, so the two can cover different rows.
 * Fields the unit does not read back are drawn in the disabled text colour.
 */
#include "frmCompare.h"

#include "config/CompareWithUnit.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// One selectable, non-editable item per column: caption, then the first side's value, then the
// second's.
void fillRow(QTableWidget& table, int row, const FieldComparison& field) {
    const QStringList cells{field.caption, field.mine, field.theirs};
    for (int column = 0; column < cells.size(); ++column) {
        auto* item = new QTableWidgetItem(cells.at(column));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // What the unit does not read back is no difference: shown apart, greyed.
        if (!field.readBack)
            item->setForeground(table.palette().brush(QPalette::Disabled, QPalette::Text));
        table.setItem(row, column, item);
    }
}

} // namespace

// E.g. 0 differing rows gives "Nenhuma diferença encontrada.", 1 gives the singular text, and 3
// gives "3 campos diferem.".
QString ComparisonSummary(const QList<FieldComparison>& rows) {
    const auto differing =
        std::count_if(rows.begin(), rows.end(), [](const FieldComparison& r) { return r.differs; });
    if (differing == 0)
        return QStringLiteral("Nenhuma diferença encontrada.");
    if (differing == 1)
        return QStringLiteral("1 campo difere.");
    return QStringLiteral("%1 campos diferem.").arg(differing);
}

frmCompare::frmCompare(const QList<FieldComparison>& rows, QWidget* parent,
                       const CompareSides& sides)
    : QDialog(parent), lblSummary(new QLabel(ComparisonSummary(rows))), grdFields(new QTableWidget),
      buttons(new QDialogButtonBox(QDialogButtonBox::Close)) {
    setWindowTitle(sides.title);
    // The grid shows only the filtered rows; the summary was built from all of them.
    const QList<FieldComparison> shown = ShownDifferences(rows);
    grdFields->setColumnCount(3);
    grdFields->setHorizontalHeaderLabels({QStringLiteral("Campo"), sides.mine, sides.theirs});
    grdFields->setRowCount(static_cast<int>(shown.size()));
    for (int row = 0; row < shown.size(); ++row)
        fillRow(*grdFields, row, shown.at(row));
    grdFields->verticalHeader()->hide();
    grdFields->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdFields->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    grdFields->horizontalHeader()->setStretchLastSection(true);
    // Column 0 fits its captions and the last column stretches, so only the first value column
    // needs a set width.
    grdFields->setColumnWidth(1, 180);
    // Close emits rejected, so the dialog ends through reject.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSummary);
    layout->addWidget(grdFields);
    layout->addWidget(buttons);
    resize(720, 460);
}
