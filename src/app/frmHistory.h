#pragma once
#include "history/UnitHistory.h"

#include <QDialog>

class frmTerminal;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "Histórico da unidade": the units the history knows, each an identifier
// on a line (filtered by identifier or address), the chosen unit's events,
// newest first; two events
// compared field by field, an event's parameter set loaded into the form
// (nothing sent) or exported as a configuration file.  It only reads the
// history and never talks to a unit.
class frmHistory : public QDialog {
    Q_OBJECT
public:
    frmHistory(frmTerminal& w, std::unique_ptr<UnitHistory> history);

    QLineEdit* txtFiltro;
    QTableWidget* grdUnidades; // "Id", "Endereço", "Último evento", "Firmware"
    QTableWidget* grdEventos;  // "Quando (UTC)", "Endereço", "Comando", "Resultado", "Operador"
    QPushButton* cmdComparar;
    QPushButton* cmdCarregar;
    QPushButton* cmdExportar;

    void showUnits();
    void showEvents();
    void compareChosen();
    void loadChosen();
    void exportChosen();

private:
    // The chosen events, in the timeline's order.
    QList<HistoryEvent> chosen() const;
    // The one chosen event whole, when it kept a parameter set; said otherwise.
    std::optional<HistoryEvent> chosenSet();
    void enableButtons();

    frmTerminal& m_w;
    std::unique_ptr<UnitHistory> m_history;
    QList<HistoryUnit> m_units;
    QList<HistoryEvent> m_events;
};

// Opens the window on the history; a history that cannot be opened is said.
void mnuHistorico_Click(frmTerminal& w);
