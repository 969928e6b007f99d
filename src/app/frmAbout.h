#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

// "About Quellmar": title, version with the build time of the program file,
// and its description.  Created for each display.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    QLabel* lblTitle;
    QLabel* lblVersion;
    QLabel* lblDescription;
    QPushButton* ExitButton;
};

// "Version 1.0.0 - Build " and the program file's modification time.
QString AboutVersionText();
