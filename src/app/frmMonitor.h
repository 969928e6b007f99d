#pragma once
#include "link/FrameLog.h"

#include <QList>
#include <QString>
#include <QWidget>

class QComboBox;
class QPushButton;
class QTableWidget;

// "Monitor de quadros": the frames every channel sends and receives, live,
// one row each, oldest first.  It opens with what the frame log holds and
// follows it; the operator may pause it, clear it, show one command only and
// save the rows shown as a CSV file.  Non-modal: the unit's traffic goes on
// while it is open.
class frmMonitor : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRows = FrameLog::kKept;

    explicit frmMonitor(QWidget* parent = nullptr, FrameLog& log = Frames());

    QTableWidget* lstFrames;
    QPushButton* cmdPause; // "Pausar" / "Continuar"
    QPushButton* cmdClear;
    QComboBox* cboFilter; // "Todos", "Bytes fora de quadro", then each code seen
    QPushButton* cmdSave;

    // The rows shown, as they would be saved.
    QList<LoggedFrame> shownEntries() const { return m_shown; }

private:
    void logged(const LoggedFrame& entry);
    void togglePause();
    void clear();
    void showAll();
    void appendRow(const LoggedFrame& entry);
    bool passes(const LoggedFrame& entry) const;
    void noteCode(const LoggedFrame& entry);
    void saveCsv();

    QList<LoggedFrame> m_entries; // kept since the last "Limpar", at most kRows
    QList<LoggedFrame> m_shown;   // the table's rows, in order
    bool m_paused = false;
};

// "Co&mandos" → "&Monitor de quadros": shows the main window's one monitor.
class frmTerminal;
void mnuMonitor_Click(frmTerminal& w);
