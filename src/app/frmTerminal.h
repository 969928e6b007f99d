#pragma once
#include "link/Wait.h"
#include "unit/UnitParameters.h"

#include <QMainWindow>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QToolBar;
class SerialPort;
class Socket;
class frmMonitor;
class frmProgressBar;
class frmProgressBar2;

// The file dialog shared by Open and Save: it keeps the last chosen file name
// and the last filter between uses.
struct CommonDialogState {
    QString fileName = QStringLiteral("*.k57");
    QString filter = QStringLiteral("K57mv Files (*.k57)");
};

// The main window: it owns the controls under their own names, the cancel
// flag and the current file name, and wires each menu entry and toolbar
// button to its command.  The commands live in their subsystem's folder and
// take the window they work on (void mnuGravar_Click(frmTerminal&)).
class frmTerminal : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kToolbarPositions = 19;
    static constexpr int kCancelButton = 17;

    explicit frmTerminal(QWidget* parent = nullptr);
    ~frmTerminal() override;

    // Toolbar position 1 … 17 (separators included), as the commands number them.
    QAction* tbButton(int number) const { return tbButtons.at(number - 1); }
    // Runs the command of the toolbar button with this key; unknown keys do nothing.
    void tbToolBar_ButtonClick(const QString& key);

    // Unit parameter set.
    QLineEdit* txtHwPassword;
    QLineEdit* txtPIN;
    QLineEdit* txtId;
    QLineEdit* txtNewId;
    QLineEdit* txtIP;
    QLineEdit* txtPort;
    QLineEdit* txtIP2;
    QLineEdit* txtPort2;
    QLineEdit* txtTmpAutentica;
    QLineEdit* txtAPN;
    QLineEdit* txtUsername;
    QLineEdit* txtPassword;
    QLineEdit* txtAPN2;
    QLineEdit* txtUsername2;
    QLineEdit* txtPassword2;
    QLineEdit* txtFone1;
    QLineEdit* txtFone2;
    QComboBox* cboSpeed;
    QComboBox* cboParity;
    QCheckBox* ckStopBit;
    QLineEdit* txtDelay;
    QCheckBox* ckCriptografia;
    QLineEdit* txtKey;
    QLabel* lblKey;
    QCheckBox* ckEnableDutyCicle;
    QLineEdit* txtDutyCicleOn;
    QLabel* lblDutyCicleOn;
    QLineEdit* txtDutyCicleTotal;
    QLabel* lblDutyCicleTotal;
    QGroupBox* frameConexao2;
    QLabel* lblAPN2;
    QLabel* lblUsername2;
    QLabel* lblPassword2;
    QGroupBox* frameSeguranca;
    QGroupBox* frameDutyCicle;

    // Group write buttons.
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* Command4;
    QPushButton* Command5;

    QLabel* lblFirmware;
    QLabel* lblSinal;
    QProgressBar* ProgressBar1;
    QStatusBar* sbrStatus;
    QToolBar* tbToolBar;
    // Position n of the toolbar is tbButtons[n - 1]; separators hold their place.
    std::array<QAction*, kToolbarPositions> tbButtons{};

    // Menu "&Arquivo".
    QAction* mnuNew;
    QAction* mnuOpen;
    QAction* mnuSave;
    QAction* mnuExit;
    // Menu "&Configurações".
    QAction* mnuProperties;
    // Menu "Co&mandos".
    QAction* mnuExecutar;
    QAction* mnuParar;
    QAction* mnuGravar;
    QAction* mnuLer;
    QAction* mnuComparar;
    QAction* mnuCompararAntes;   // checkable: the setting "[Gravar] CompararAntes"
    QAction* mnuVerificarDepois; // checkable: the setting "[Gravar] VerificarDepois"
    QAction* mnuCopiaAntes;      // checkable: the setting "[Gravar] CopiaAntes"
    QAction* mnuCancel;
    QAction* mnuLogin;
    QAction* mnuLogout;
    QAction* mnuIO;
    QAction* mnuAN;
    QAction* mnuSinal;
    QAction* mnuVersionFirmware;
    QAction* mnuStatus;
    QAction* mnuVersionGSM;
    QAction* mnuSMS;
    QAction* mnuTrocaSimCard;
    QAction* mnuLeSimCard;
    QAction* mnuDepurar;
    QAction* mnuResetCPU;
    QAction* mnuReset;
    QAction* mnuSendFirmware;
    QAction* mnuMonitor;
    QAction* mnuHistorico;
    // Menu "A&juda".
    QAction* mnContent;
    QAction* mnuLogFolder;
    QAction* mnuRelatorio;
    QAction* mnuSobre;

    // The main window's serial-port object (line settings, drained at close)
    // and its socket (the one the debugger connects).
    SerialPort* comTerminal;
    Socket* sckTerminal;

    // The runner windows the window's commands show their jobs in, kept
    // hidden between jobs.  Top-level windows of their own, owned here.
    std::unique_ptr<frmProgressBar> progressBar;
    std::unique_ptr<frmProgressBar2> progressBar2;
    // "Monitor de quadros", made when first opened; a window of its own, a child of this one.
    frmMonitor* monitor = nullptr;

    // Cancel flag and last-arrival time, read by the main window's Wait.
    UnitWaitState unitWait;
    // The configuration file last opened or saved, without its extension.
    QString currentFileName;
    // Raised by any edit of the parameter set; New, Save and Open clear it.
    bool unsavedChanges = false;
    // The unit's parameter set as the last read (or whole write) left it: the
    // fields that differ from it are marked.
    std::optional<UnitParameters> lastRead;
    CommonDialogState dlgCommonDialog;
    // How long closing waits for unsent serial data before it asks.
    double drainSeconds = 10.0;

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildWindow();
};
