#pragma once
#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>

class PortChannel;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

// The analog input as the window shows it.  A is the converter value (0 to
// 1023), V the voltage at the converter, base and top the sensor's scale ends.
double AnalogVolts(int a);                                   // A × 0.00488762, 3 decimals
double Scaled0To10Volts(double volts);                       // 2 × V, 3 decimals
double Scaled0To20mA(double volts, double base, double top); // from the rounded V
double Scaled4To20mA(int a, double base, double top);        // from A, 1 V at 205 counts
// A number as the window shows it: the default number format, no thousands separators.
QString AnalogText(double value);

// "Portas Analógicas": reads the unit's analog input every second and shows
// it raw, as the converter's voltage and scaled for the chosen sensor range.
// Each reading opens the window's channel, exchanges one command 92 and
// closes the channel again.  A reading the unit refuses ends the window with
// "Não foi possível ler as Entradas Analógicas do Fieldbeacon"; a line that
// goes away (reported by the channel) ends it as "Fechar" does.
//
// Shown modally; the first reading comes as the window appears:
//   frmAnalog window([&w] { return SetUnitIdFromField(FormParameters(w)); }, &w);
//   window.exec();
class frmAnalog : public QDialog {
    Q_OBJECT
public:
    static inline const QString kReadingProcedure = QStringLiteral("frmAnalog.Leitura");
    static inline const QString kUnreadable =
        QStringLiteral("Não foi possível ler as Entradas Analógicas do Fieldbeacon");
    static constexpr int kTickMs = 1000;

    // unitId gives the identifier each reading is addressed to, taken afresh per reading.
    explicit frmAnalog(std::function<std::int16_t()> unitId, QWidget* parent = nullptr);
    ~frmAnalog() override;

    QLabel* adcValue;
    QLabel* voltsValue;
    QLabel* tempValue;
    QGroupBox* Frame2;
    QRadioButton* v10;
    QRadioButton* ma0;
    QRadioButton* ma4;
    QLineEdit* topoText;
    QLineEdit* baseText;
    QPushButton* adcClose; // "Fechar"
    QTimer* Timer1;

    PortChannel& channel() { return *m_channel; }

    void Form_Load();
    void Timer1_Timer();
    void adcClose_Click();
    void topoText_Change();
    void baseText_Change();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override; // the close box and Esc act as "Fechar"

private:
    enum class Outcome { Skipped, Read, Refused, Broken };
    // False when the window unloaded (refused reading or "Fechar" meanwhile).
    bool Reading();
    Outcome Exchange();
    void Scaling();
    void Unload();
    QWidget* BuildReadouts();
    QWidget* BuildScaleChoice();

    std::function<std::int16_t()> m_unitId;
    PortChannel* m_channel;
    int m_adc = 0;
    double m_volts = 0.0;
    bool m_loaded = false;
    bool m_reading = false;
    bool m_closeRequested = false;
    bool m_lineLost = false;
};
