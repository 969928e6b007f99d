#include "HelpViewer.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextBrowser>
#include <QUrl>

namespace {
QPointer<HelpViewer> theViewer;
// Section headings of the manual: level 2 are its sections, level 3 their parts.
constexpr int kSectionLevel = 2;
constexpr int kPartLevel = 3;
} // namespace

HelpViewer::HelpViewer() : Contents(new QListWidget), Browser(new QTextBrowser) {
    setAttribute(Qt::WA_DeleteOnClose);
    Contents->setAccessibleName(QStringLiteral("Conteúdo"));
    Browser->setOpenExternalLinks(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Contents);
    layout->addWidget(Browser, 1);
    // A chosen entry, not the list's current one: the list makes its first
    // entry current when it takes the focus, and the manual must stay at its title.
    connect(Contents, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> chosen = Contents->selectedItems();
        if (!chosen.isEmpty())
            showSection(chosen.first()->data(Qt::UserRole).toInt());
    });
    // Fits small screens: at most two thirds of the screen it opens on.
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    resize(qMin(900, screen.width() * 2 / 3), qMin(650, screen.height() * 2 / 3));
}

bool HelpViewer::Show(const QString& path) {
    if (!QFileInfo(path).isReadable())
        return false;
    if (!theViewer)
        theViewer = new HelpViewer;
    if (!theViewer->load(path))
        return false;
    theViewer->show();
    theViewer->Browser->setFocus();
    theViewer->raise();
    theViewer->activateWindow();
    return true;
}

HelpViewer* HelpViewer::Instance() {
    return theViewer;
}

bool HelpViewer::load(const QString& path) {
    Browser->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    if (Browser->document()->isEmpty())
        return false;
    setWindowTitle(Browser->documentTitle());
    fillContents();
    return true;
}

void HelpViewer::fillContents() {
    // The manual opens at its top, not at the first entry listed.
    const QSignalBlocker quiet(Contents);
    Contents->clear();
    for (QTextBlock block = Browser->document()->begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level != kSectionLevel && level != kPartLevel)
            continue;
        const QString indent = level == kPartLevel ? QStringLiteral("    ") : QString();
        auto* item = new QListWidgetItem(indent + block.text().trimmed(), Contents);
        item->setData(Qt::UserRole, block.blockNumber());
    }
    Contents->setCurrentRow(-1);
    Contents->setFixedWidth(Contents->sizeHintForColumn(0) + 2 * Contents->frameWidth() + 24);
}

void HelpViewer::showSection(int blockNumber) {
    const QTextBlock block = Browser->document()->findBlockByNumber(blockNumber);
    const QRectF place = Browser->document()->documentLayout()->blockBoundingRect(block);
    Browser->verticalScrollBar()->setValue(static_cast<int>(place.top()));
}
