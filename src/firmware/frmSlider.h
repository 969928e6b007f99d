#pragma once
#include <QDialog>

class QLabel;
class QPushButton;
class QSlider;

// "Inicio Firmware": the share of image blocks, in per cent from the first,
// that a firmware transfer skips, so an interrupted transfer can be resumed.
// Hidden by "OK" and kept, so the next transfer in this run opens at the last
// value; closed by its close box (or Esc) it is unloaded and the transfer
// starts from 0.
class frmSlider : public QDialog {
    Q_OBJECT
public:
    explicit frmSlider(QWidget* parent = nullptr);

    QSlider* Slider1;
    QLabel* Label1;
    QPushButton* OKButton;

    int m_intSlider = 0;

    void Slider1_Change(int value);
    void OKButton_Click();
};

// The start window, loaded on first use.
frmSlider& SliderWindow();
// Shows it modally over owner and returns the chosen start percentage: its
// value after "OK", else 0 (the window is then unloaded).
int AskStartPercentage(QWidget* owner = nullptr);
