#pragma once
#include <QDialog>

class QLabel;
class QTimer;

// The window shown while the program starts: it closes by itself after
// three seconds, or at once on a click or any key.
class frmSplash : public QDialog {
    Q_OBJECT
public:
    static constexpr int kShowMilliseconds = 3000;

    explicit frmSplash(QWidget* parent = nullptr);

    QLabel* lblProductName;
    QLabel* lblCompanyProduct;
    QLabel* lblPlatform;
    QLabel* lblVersion;
    QLabel* lblCompany;
    QLabel* lblCopyright;
    QLabel* lblWarning;
    // Closes the window when it has been shown long enough.
    QTimer* Timer1;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

// "Linux 64 bits": the system the program runs on and its word size.
QString PlatformText();
