#pragma once
#include <QDialog>
#include <QList>

#include "platform/PortList.h"
#include "platform/Prompts.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QTreeWidget;
class SerialPort;

// "CommPort Properties": how the tool reaches the unit.  Every other window
// reads these fields at the moment it needs them; there is no separate copy.
// The dialog is created on first use (filled from the store), and destroyed by
// OK or Cancel; the next use creates it again.  A box the dialog shows runs a
// modal loop inside the dialog's handler, and OK or Cancel stay reachable
// under it (a screen reader can press them): the dialog then closes at once
// but is destroyed only when its box is gone.
class frmProperties : public QDialog {
    Q_OBJECT
public:
    explicit frmProperties(QWidget* parent = nullptr);

    QTabWidget* tabs;
    QComboBox* cboPort;
    QComboBox* cboSpeed;
    QComboBox* cboParity;
    QLineEdit* txtWait;
    QLineEdit* txtRetry;
    QCheckBox* ckIgnoreAnswer;
    QCheckBox* ckAutoLoadFile;
    QCheckBox* ckEnableSerial;
    QCheckBox* ckEnableTCP;
    QCheckBox* ckBypassChecksum;
    QCheckBox* ckEnableModem;
    // The relay's per-parameter read: several requests in flight (on by default).
    QCheckBox* ckOverlap;
    QLineEdit* txtHostIp;
    QLineEdit* txtHostPort;
    QLineEdit* txtLocalPort;
    // Which Linux device each COM number means (section "Ports").
    QComboBox* cboDevice;
    QLabel* lblDevice;
    // The serial ports present now, refreshed every second while the dialog shows.
    QTreeWidget* lstPorts;
    QTimer* tmrPorts;
    QPushButton* cmdTest;

    void cmdOK_Click();
    void cmdCancel_Click();
    // Opens the chosen device with the chosen line settings and says whether it works.
    void cmdTest_Click();
    void RefreshPorts();
    // Closes the dialog for good (OK, Cancel, or the program closing it).
    void Unload();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void LoadPropertySettings();
    void applyClickRules();
    void showDeviceOfSelectedPort();
    void showChosenDevice();
    QWidget* buildSerialTab();
    QWidget* buildPortList();
    QWidget* buildGeneralTab();
    QWidget* buildTcpTab();
    bool applyLineSettings();
    void storeKeys();
    void tell(const QString& text, Prompts::Icon icon);
    void fitPortColumns();

    QList<SerialPortEntry> m_ports; // as listed now
    int m_boxesOpen = 0;            // boxes of this dialog showing now
    bool m_unloaded = false;
};

// The settings dialog, created (and filled from the store) on first use.
frmProperties& Properties();
bool PropertiesLoaded();
// Destroys the dialog; the next use of Properties() creates it again.
void UnloadProperties();

// The main window's serial-port object: it carries the line settings and port
// number between the store and the dialog and is never opened for traffic.
SerialPort& MainWindowPort();
void SetMainWindowPort(SerialPort* port);
