/*
 * Builds the startup splash dialog: a frameless white box with an enlarged system icon in the left
 * column beside four right-aligned lines (title, product, platform, version), and three small
 * full-width lines beneath. A single-shot timer accepts the dialog after kShowMilliseconds, and a
 * mouse press or any key accepts it sooner.
 */
#include "frmSplash.h"

#include "buildinfo.h"
#include "platform/Prompts.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QSysInfo>
#include <QTimer>

namespace {

QLabel* label(const QString& text, qreal pointSize, bool bold, Qt::Alignment align) {
    auto* l = new QLabel(text);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    l->setFont(font);
    l->setAlignment(align);
    l->setWordWrap(true);
    return l;
}

} // namespace

// The kernel type "winnt" reads as "Windows", and any other has its first letter raised: "linux"
// on a 64-bit build gives "Linux 64 bits". An empty kernel type stays empty, giving " 64 bits".
QString PlatformText() {
    QString system = QSysInfo::kernelType();
    if (system == QLatin1String("winnt"))
        system = QStringLiteral("Windows");
    else if (!system.isEmpty())
        system[0] = system[0].toUpper();
    return system + QLatin1Char(' ') + QString::number(QSysInfo::WordSize) +
           QStringLiteral(" bits");
}

frmSplash::frmSplash(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setStyleSheet(QStringLiteral("frmSplash { background: white; border: 2px solid #404040; }"));
    // Without this attribute the style sheet's white background and border are not painted on this
    // widget.
    setAttribute(Qt::WA_StyledBackground);

    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    lblProductName = label(Prompts::kAppTitle, 32.25, true, right);
    lblCompanyProduct = label(QString::fromUtf8(buildinfo::ProductName), 12, true, right);
    lblCompanyProduct->setStyleSheet(QStringLiteral("color: #000040"));
    lblPlatform = label(PlatformText(), 15.75, true, right);
    lblVersion = label(QStringLiteral("Version %1.%2.%3")
                           .arg(buildinfo::Major)
                           .arg(buildinfo::Minor)
                           .arg(buildinfo::Revision),
                       12, true, right);
    lblCompany = label(QString::fromUtf8(buildinfo::CompanyName), 8.25, false, Qt::AlignLeft);
    lblCopyright = label(QString::fromUtf8(buildinfo::LegalCopyright), 8.25, false, Qt::AlignLeft);
    lblWarning = label(QString::fromUtf8(buildinfo::LegalTrademarks), 8.25, false, Qt::AlignLeft);

    auto* picture = new QLabel;
    // The standard icon is drawn at 32 pixels and then smoothly scaled to 96, so it fills the four
    // text rows it spans.
    picture->setPixmap(style()
                           ->standardIcon(QStyle::SP_ComputerIcon)
                           .pixmap(32, 32)
                           .scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    picture->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(24, 24, 24, 16);
    // The picture takes rows 0 to 3 of column 0, while rows 4 to 6 span both columns, and column 1
    // alone stretches so the right-aligned lines sit against the right edge.
    grid->addWidget(picture, 0, 0, 4, 1);
    grid->addWidget(lblProductName, 0, 1);
    grid->addWidget(lblCompanyProduct, 1, 1);
    grid->addWidget(lblPlatform, 2, 1);
    grid->addWidget(lblVersion, 3, 1);
    grid->addWidget(lblCompany, 4, 0, 1, 2);
    grid->addWidget(lblCopyright, 5, 0, 1, 2);
    grid->addWidget(lblWarning, 6, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    setFixedSize(492, 283);

    // Centres the window on its screen: moving the top-left to the screen's centre less the
    // window's own centre. With no screen it stays where it is.
    if (const QScreen* screen = this->screen())
        move(screen->geometry().center() - rect().center());
    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(kShowMilliseconds);
    connect(Timer1, &QTimer::timeout, this, &QDialog::accept);
    Timer1->start();
}

// Any button closes the splash at once, the same as the timer running out.
void frmSplash::mousePressEvent(QMouseEvent*) {
    accept();
}

void frmSplash::keyPressEvent(QKeyEvent*) {
    accept();
}
