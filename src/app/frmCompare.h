#pragma once
#include "unit/ParameterDiff.h"

#include <QDialog>
#include <QList>

class QDialogButtonBox;
class QLabel;
class QTableWidget;

// What a comparison sets side by side: the window's title and the two
// sides' column headers.
struct CompareSides {
    QString title = QStringLiteral("Comparar com a unidade");
    QString mine = QStringLiteral("Janela");
    QString theirs = QStringLiteral("Unidade");
};

// "Comparar com a unidade": the fields where the main window and the unit
// differ, then, greyed, those the unit's firmware does not read back; secrets
// masked.  It only shows values: nothing in it talks to the unit.
class frmCompare : public QDialog {
    Q_OBJECT
public:
    // rows: every compared field (CompareParameters); only those worth showing are listed.
    explicit frmCompare(const QList<FieldComparison>& rows, QWidget* parent = nullptr,
                        const CompareSides& sides = {});

    QLabel* lblSummary;
    QTableWidget* grdFields; // "Campo", then the two sides
    QDialogButtonBox* buttons;
};

// "Nenhuma diferença encontrada." or how many fields differ.
QString ComparisonSummary(const QList<FieldComparison>& rows);
