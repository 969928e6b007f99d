/*
 * Provides the start-percentage dialog: a 0–100 slider whose label shows the value with " %", kept
 * as one shared instance. AskStartPercentage parents that instance to the owner, runs it modally
 * and returns the value OK stored. If the dialog is closed any other way, it deletes the instance
 * and returns 0.
 */
#include "frmSlider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// QPointer turns null when the dialog is deleted, so SliderWindow then builds a fresh one starting
// at 0.
QPointer<frmSlider> g_slider;

} // namespace

frmSlider::frmSlider(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      Slider1(new QSlider(Qt::Horizontal, this)), Label1(new QLabel(this)),
      OKButton(new QPushButton(QStringLiteral("OK"), this)) {
    setWindowTitle(QStringLiteral("Inicio Firmware"));
    setModal(true);
    Slider1->setRange(0, 100);
    Slider1->setAccessibleName(QStringLiteral("Inicio"));
    auto* row = new QHBoxLayout;
    row->addWidget(Slider1, 1);
    row->addWidget(Label1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(OKButton, 0, Qt::AlignRight);
    connect(Slider1, &QSlider::valueChanged, this, &frmSlider::Slider1_Change);
    connect(OKButton, &QPushButton::clicked, this, &frmSlider::OKButton_Click);
    // Called by hand so the label reads "0 %" at once, since valueChanged does not fire for the
    // starting value.
    Slider1_Change(Slider1->value());
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

void frmSlider::Slider1_Change(int value) {
    m_intSlider = value;
    Label1->setText(QString::number(value) + QStringLiteral(" %"));
}

void frmSlider::OKButton_Click() {
    m_intSlider = Slider1->value();
    accept(); // hides the window and ends its modal show
}

frmSlider& SliderWindow() {
    if (!g_slider)
        g_slider = new frmSlider;
    return *g_slider;
}

int AskStartPercentage(QWidget* owner) {
    frmSlider& window = SliderWindow();
    // Owned by the main window, the dialog stays off the task bar.
    if (owner && window.parentWidget() != owner)
        window.setParent(owner, window.windowFlags());
    if (window.exec() == QDialog::Accepted)
        return window.m_intSlider;
    // Deleting clears g_slider, so the next SliderWindow call creates a new dialog and the last
    // value is lost.
    delete &window; // closed without "OK": unloaded, its value forgotten
    return 0;
}
