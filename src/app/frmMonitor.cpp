#include "frmMonitor.h"

#include "frmTerminal.h"
#include "link/FrameText.h"
#include "platform/Prompts.h"
#include "platform/SaveFile.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int kAllFrames = -1;
constexpr int kRawBytes = -2;

QString filterCaption(int code) {
    const QString name = FrameCommandName(code);
    return name.isEmpty() ? QString::number(code) : QStringLiteral("%1 - %2").arg(code).arg(name);
}

} // namespace

frmMonitor::frmMonitor(QWidget* parent, FrameLog& log) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Monitor de quadros"));
    lstFrames = new QTableWidget(0, static_cast<int>(FrameColumns().size()), this);
    lstFrames->setHorizontalHeaderLabels(FrameColumns());
    lstFrames->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstFrames->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstFrames->verticalHeader()->hide();
    lstFrames->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Every column as wide as its texts, and "Dados" the room that is left:
    // a long payload is cut there (the whole of it in its tool tip), so the
    // columns after it stay in sight.
    QHeaderView* columns = lstFrames->horizontalHeader();
    columns->setStretchLastSection(false);
    columns->setSectionResizeMode(QHeaderView::ResizeToContents);
    columns->setSectionResizeMode(FrameDataColumn(), QHeaderView::Stretch);
    lstFrames->setWordWrap(false);
    cmdPause = new QPushButton(QStringLiteral("Pausar"), this);
    cmdClear = new QPushButton(QStringLiteral("Limpar"), this);
    cboFilter = new QComboBox(this);
    cboFilter->addItem(QStringLiteral("Todos"), kAllFrames);
    cboFilter->addItem(QStringLiteral("Bytes fora de quadro"), kRawBytes);
    cboFilter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cmdSave = new QPushButton(QStringLiteral("Salvar CSV..."), this);

    auto* controls = new QHBoxLayout;
    controls->addWidget(cmdPause);
    controls->addWidget(cmdClear);
    controls->addWidget(cboFilter);
    controls->addStretch();
    controls->addWidget(cmdSave);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(lstFrames);
    // Wide enough for a firmware block's bytes, yet inside a small laptop screen
    // with room for the window's frame.
    resize(QSize(1000, 560).boundedTo(screen()->availableGeometry().size() - QSize(40, 80)));

    connect(cmdPause, &QPushButton::clicked, this, &frmMonitor::togglePause);
    connect(cmdClear, &QPushButton::clicked, this, &frmMonitor::clear);
    connect(cboFilter, &QComboBox::currentIndexChanged, this, &frmMonitor::showAll);
    connect(cmdSave, &QPushButton::clicked, this, &frmMonitor::saveCsv);
    connect(&log, &FrameLog::logged, this, &frmMonitor::logged);

    m_entries = log.entries();
    for (const LoggedFrame& entry : m_entries)
        noteCode(entry);
    showAll();
}

void frmMonitor::logged(const LoggedFrame& entry) {
    m_entries.append(entry);
    if (m_entries.size() > kRows)
        m_entries.removeFirst();
    noteCode(entry);
    if (m_paused || !passes(entry))
        return;
    // Follows the traffic unless the operator scrolled up to read an earlier row.
    const QScrollBar* bar = lstFrames->verticalScrollBar();
    const bool following = bar->value() == bar->maximum();
    appendRow(entry);
    if (following)
        lstFrames->scrollToBottom();
}

// While paused the table stands still; the entries kept meanwhile show on resume.
void frmMonitor::togglePause() {
    m_paused = !m_paused;
    cmdPause->setText(m_paused ? QStringLiteral("Continuar") : QStringLiteral("Pausar"));
    if (!m_paused)
        showAll();
}

// Clears the window only: the frame log keeps its entries for the service report.
void frmMonitor::clear() {
    m_entries.clear();
    showAll();
}

void frmMonitor::showAll() {
    m_shown.clear();
    lstFrames->setRowCount(0);
    for (const LoggedFrame& entry : m_entries)
        if (passes(entry))
            appendRow(entry);
    lstFrames->scrollToBottom();
}

void frmMonitor::appendRow(const LoggedFrame& entry) {
    if (m_shown.size() >= kRows) {
        m_shown.removeFirst();
        lstFrames->removeRow(0);
    }
    m_shown.append(entry);
    const int row = lstFrames->rowCount();
    lstFrames->insertRow(row);
    const QStringList texts = FrameRow(entry);
    for (int column = 0; column < texts.size(); ++column)
        lstFrames->setItem(row, column, new QTableWidgetItem(texts.at(column)));
    lstFrames->item(row, FrameDataColumn())->setToolTip(texts.at(FrameDataColumn()));
}

// A command shows with the replies that answer it (their first payload byte).
bool frmMonitor::passes(const LoggedFrame& entry) const {
    const int wanted = cboFilter->currentData().toInt();
    if (wanted == kAllFrames)
        return true;
    if (wanted == kRawBytes || !entry.isFrame)
        return wanted == kRawBytes && !entry.isFrame;
    return entry.code == wanted || FrameAnsweredCommand(entry) == wanted;
}

// The filter offers every code seen, in order.
void frmMonitor::noteCode(const LoggedFrame& entry) {
    if (!entry.isFrame || cboFilter->findData(entry.code) >= 0)
        return;
    int at = 2;
    while (at < cboFilter->count() && cboFilter->itemData(at).toInt() < entry.code)
        ++at;
    cboFilter->insertItem(at, filterCaption(entry.code), entry.code);
}

void frmMonitor::saveCsv() {
    const QString path =
        Prompts::SaveFileName(QStringLiteral("Salvar CSV"), QStringLiteral("Arquivos CSV (*.csv)"),
                              QStringLiteral("quadros.csv"));
    if (path.isEmpty())
        return;
    // A failed save never leaves half a file, and keeps what was there.
    if (const auto reason = SaveWholeFile(path, FramesCsv(m_shown).toUtf8()))
        Prompts::MsgBox(
            QStringLiteral("Não foi possível salvar o arquivo %1: %2").arg(path, *reason),
            Prompts::Buttons::Ok, Prompts::Icon::Critical);
}

void mnuMonitor_Click(frmTerminal& w) {
    if (!w.monitor)
        w.monitor = new frmMonitor(&w);
    w.monitor->show();
    w.monitor->raise();
    w.monitor->activateWindow();
}
