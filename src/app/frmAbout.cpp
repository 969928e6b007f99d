/*
 * Builds the About dialog: a bold dialog with a large icon spanning three rows on the left, the
 * title, version and description stacked on the right, and an OK button that accepts.
 * AboutVersionText appends the program file's modification time, in the system locale's short
 * format, to the build numbers.
 */
#include "frmAbout.h"

#include "buildinfo.h"
#include "platform/Desktop.h"
#include "platform/Prompts.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStyle>

QString AboutVersionText() {
    return QStringLiteral("Version %1.%2.%3 - Build ")
               .arg(buildinfo::Major)
               .arg(buildinfo::Minor)
               .arg(buildinfo::Revision) +
           QLocale::system().toString(Desktop::ExecutableModified(), QLocale::ShortFormat);
}

frmAbout::frmAbout(QWidget* parent)
    : QDialog(parent), lblTitle(new QLabel(Prompts::kAppTitle)),
      lblVersion(new QLabel(AboutVersionText())),
      lblDescription(new QLabel(QString::fromUtf8(buildinfo::FileDescription))),
      ExitButton(new QPushButton(QStringLiteral("&OK"))) {
    setWindowTitle(QStringLiteral("About ") + Prompts::kAppTitle);
    // Custom hints with only a title drop the frame's close, minimize and maximize buttons,
    // leaving OK (or Esc, which QDialog treats as reject) to close it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    QFont font = this->font();
    font.setBold(true);
    setFont(font);
    QFont titleFont = font;
    // The title keeps the bold font and only its size grows.
    titleFont.setPointSizeF(13.5);
    lblTitle->setFont(titleFont);
    lblDescription->setWordWrap(true);

    auto* picture = new QLabel;
    // The icon is fetched at 32 pixels, then smoothly scaled to 48.
    picture->setPixmap(style()
                           ->standardIcon(QStyle::SP_ComputerIcon)
                           .pixmap(32, 32)
                           .scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    picture->setAlignment(Qt::AlignTop);

    ExitButton->setDefault(true);
    connect(ExitButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    grid->addWidget(picture, 0, 0, 3, 1);
    grid->addWidget(lblTitle, 0, 1);
    grid->addWidget(lblVersion, 1, 1);
    grid->addWidget(lblDescription, 2, 1);
    grid->addWidget(ExitButton, 3, 1, Qt::AlignRight);
    grid->setColumnStretch(1, 1);
    // The size is fixed at the layout's hint but never below 322 by 168.
    setFixedSize(sizeHint().expandedTo(QSize(322, 168)));
}
