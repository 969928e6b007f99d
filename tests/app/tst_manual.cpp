#include "app/frmTerminal.h"
#include "platform/HelpViewer.h"
#include "platform/Prompts.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

namespace {

// A caption as the operator reads it: without the access-key marks.
QString readCaption(const QString& text) {
    static const QRegularExpression accessKey(QStringLiteral("&(?!&)"));
    return QString(text).remove(accessKey).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// A field's caption as the manual names it: without the colon the window puts after it.
QString fieldCaption(QString text) {
    text = readCaption(text).trimmed();
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text;
}

bool hasAnchor(const QTextBlock& block) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (!it.fragment().charFormat().anchorNames().isEmpty())
            return true;
    }
    return false;
}

// One heading of the manual with the text under it, up to the next heading.
struct Part {
    int level;
    QString heading;
    bool anchored;
    QString text;
};

// The manual exactly as the window's help shows it, cut at its headings.
QList<Part> manualParts(frmTerminal& w) {
    Prompts::Script script;
    w.mnContent->trigger();
    HelpViewer* viewer = HelpViewer::Instance();
    if (!viewer)
        return {};
    QList<Part> parts;
    const QTextDocument& document = *viewer->Browser->document();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level > 0)
            parts.append({level, block.text().trimmed(), hasAnchor(block), QString()});
        else if (!parts.isEmpty())
            parts.last().text += block.text() + QLatin1Char('\n');
    }
    viewer->close();
    return parts;
}

qsizetype partHeaded(const QList<Part>& parts, const QString& heading) {
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (parts.at(i).heading == heading)
            return i;
    }
    return -1;
}

// A section's text: its own and that of the parts below it.
QString sectionText(const QList<Part>& parts, qsizetype at) {
    QString text = parts.at(at).text;
    for (qsizetype i = at + 1; i < parts.size() && parts.at(i).level > parts.at(at).level; ++i)
        text += parts.at(i).heading + QLatin1Char('\n') + parts.at(i).text;
    return text;
}

} // namespace

// The manual answers for what the main window offers: every menu entry has a
// section of its own, and every parameter group a section that names its fields.
class ManualTest : public QObject {
    Q_OBJECT

private slots:
    void everyMenuEntryHasASection_data();
    void everyMenuEntryHasASection();
    void everyParameterGroupNamesItsFields_data();
    void everyParameterGroupNamesItsFields();
};

void ManualTest::everyMenuEntryHasASection_data() {
    QTest::addColumn<QString>("caption");
    frmTerminal w;
    for (QAction* menu : w.menuBar()->actions()) {
        for (QAction* entry : menu->menu()->actions()) {
            if (entry->isSeparator())
                continue;
            const QString caption = readCaption(entry->text());
            QTest::addRow("%s",
                          qPrintable(readCaption(menu->text()) + QStringLiteral(" → ") + caption))
                << caption;
        }
    }
}

// A heading with the entry's very caption, and an anchor that links can point to.
void ManualTest::everyMenuEntryHasASection() {
    QFETCH(QString, caption);
    frmTerminal w;
    const QList<Part> parts = manualParts(w);
    QVERIFY2(!parts.isEmpty(), "the manual did not open");
    const qsizetype at = partHeaded(parts, caption);
    QVERIFY2(at >= 0, qPrintable(QStringLiteral("no section \"%1\"").arg(caption)));
    QVERIFY2(parts.at(at).anchored,
             qPrintable(QStringLiteral("section \"%1\" has no anchor").arg(caption)));
    QVERIFY2(!sectionText(parts, at).trimmed().isEmpty(),
             qPrintable(QStringLiteral("section \"%1\" is empty").arg(caption)));
}

void ManualTest::everyParameterGroupNamesItsFields_data() {
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("fields");
    frmTerminal w;
    for (const QGroupBox* box : w.findChildren<QGroupBox*>()) {
        QStringList fields;
        for (const QLabel* label : box->findChildren<QLabel*>())
            fields << fieldCaption(label->text());
        for (const QCheckBox* check : box->findChildren<QCheckBox*>())
            fields << fieldCaption(check->text());
        fields.removeAll(QString());
        const QString group = box->title().trimmed();
        QTest::addRow("%s", qPrintable(group)) << group << fields;
    }
}

void ManualTest::everyParameterGroupNamesItsFields() {
    QFETCH(QString, group);
    QFETCH(QStringList, fields);
    frmTerminal w;
    const QList<Part> parts = manualParts(w);
    const qsizetype at = partHeaded(parts, group);
    QVERIFY2(at >= 0, qPrintable(QStringLiteral("no section \"%1\"").arg(group)));
    const QString text = sectionText(parts, at);
    for (const QString& field : fields)
        QVERIFY2(text.contains(field),
                 qPrintable(QStringLiteral("\"%1\" does not name \"%2\"").arg(group, field)));
}

QTEST_MAIN(ManualTest)
#include "tst_manual.moc"
