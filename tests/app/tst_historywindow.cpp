// "Histórico da unidade": the window over a unit history with a few events.
#include "app/ParameterForm.h"
#include "app/frmCompare.h"
#include "app/frmHistory.h"
#include "app/frmTerminal.h"
#include "config/ConfigFile.h"
#include "platform/Prompts.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Only the password, the id (also set as newId) and the APN are filled. Two sets built for the
// same unit therefore differ in the APN alone, which the comparison test counts on.
QByteArray setWithApn(const QString& id, const QString& apn) {
    StoredParameters s;
    s.unit.hwPassword = QStringLiteral("8073");
    s.unit.id = id;
    s.unit.newId = id;
    s.unit.apn = apn;
    return ConfigFileBytes(s);
}

// The address, result and operator are the same for every event. That is why the address filter
// later matches both units.
HistoryEvent eventOf(const QString& id, const QString& command, const QByteArray& set,
                     const QDateTime& at) {
    HistoryEvent e;
    e.unitId = id;
    e.address = QStringLiteral("tcp 10.0.0.5:4001");
    e.command = command;
    e.result = QStringLiteral("ok");
    e.operatorName = QStringLiteral("ana");
    e.parameterSet = set;
    e.at = at;
    return e;
}

} // namespace

// The temporary folder lives as long as the test object, so the history file written in
// initTestCase serves every test below.
class tst_HistoryWindow : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // Opens the history through the main window's menu handler. It returns nullptr unless exactly
    // one history window is a child, so a second window left open would fail the test.
    frmHistory* open(frmTerminal& w) {
        mnuHistorico_Click(w);
        const QList<frmHistory*> shown = w.findChildren<frmHistory*>();
        return shown.size() == 1 ? shown.first() : nullptr;
    }
    // Clears the selection first, then selects whole rows through the selection model, as a user's
    // clicks would.
    static void choose(QTableWidget& grid, const QList<int>& rows) {
        grid.clearSelection();
        for (int row : rows)
            grid.selectionModel()->select(grid.model()->index(row, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

private slots:
    void initTestCase() {
        // Points QUELLMAR_HISTORY at a file in the temporary folder before the history is opened.
        // The tests below count on the four events kept here.
        qputenv("QUELLMAR_HISTORY", dir.filePath(QStringLiteral("history.sqlite")).toUtf8());
        QString fault;
        const std::unique_ptr<UnitHistory> history = OpenUnitHistory(DefaultHistoryPath(), fault);
        QVERIFY2(history, qPrintable(fault));
        // Unit 7's events are 0, 5 and 9 seconds after t0. Newest first, its timeline therefore
        // reads status, write, backup, and rows 1 and 2 are write and backup.
        const QDateTime t0 = QDateTime::currentDateTimeUtc().addDays(-7);
        // keep must return false for each event; a true result fails the setup.
        for (HistoryEvent e : {eventOf("7", "backup", setWithApn("7", "velha.apn"), t0),
                               eventOf("7", "write", setWithApn("7", "nova.apn"), t0.addSecs(5)),
                               eventOf("7", "status", {}, t0.addSecs(9)),
                               eventOf("12", "read", setWithApn("12", "outra.apn"), t0)})
            QVERIFY(!history->keep(e));
    }

    // The units, the filter, a unit's events newest first, and what the
    // buttons allow for what is chosen.
    void unitsAndTimeline() {
        frmTerminal w;
        frmHistory* h = open(w);
        QVERIFY(h);
        QCOMPARE(h->windowTitle(), QStringLiteral("Histórico da unidade"));
        // Two units, 7 and then 12, with unit 7's three events shown without any unit being
        // chosen.
        QCOMPARE(h->grdUnidades->rowCount(), 2);
        QCOMPARE(h->grdUnidades->item(0, 0)->text(), QStringLiteral("7"));
        QCOMPARE(h->grdEventos->rowCount(), 3);
        QCOMPARE(h->grdEventos->item(0, 2)->text(), QStringLiteral("status"));
        QCOMPARE(h->grdEventos->item(2, 2)->text(), QStringLiteral("backup"));
        choose(*h->grdEventos, {0});
        // Row 0 is the status event, which kept an empty set, so there is nothing to load.
        QVERIFY(!h->cmdCarregar->isEnabled()); // the counters are no parameter set
        choose(*h->grdEventos, {1, 2});
        QVERIFY(h->cmdComparar->isEnabled());
        // Filtering by id leaves unit 12 alone, and its single event is the read.
        h->txtFiltro->setText(QStringLiteral("12"));
        QCOMPARE(h->grdUnidades->rowCount(), 1);
        QCOMPARE(h->grdEventos->item(0, 2)->text(), QStringLiteral("read"));
        // Every event shares the address, so filtering by it brings both units back.
        h->txtFiltro->setText(QStringLiteral("10.0.0.5"));
        QCOMPARE(h->grdUnidades->rowCount(), 2);
    }

    // Two sets side by side, the older on the left.
    void twoEventsCompared() {
        frmTerminal w;
        frmHistory* h = open(w);
        QVERIFY(h);
        // Rows 1 and 2 are the write (nova.apn) and the backup (velha.apn).
        choose(*h->grdEventos, {1, 2});
        h->cmdComparar->click();
        const QList<frmCompare*> shown = h->findChildren<frmCompare*>();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first()->lblSummary->text(), QStringLiteral("1 campo difere."));
        // Column 1 belongs to the backup, the older event, and its header starts with the command.
        QVERIFY(shown.first()->grdFields->horizontalHeaderItem(1)->text().startsWith("backup "));
        // Row 0 holds the APN values, the older in column 1 and the newer in column 2.
        QCOMPARE(shown.first()->grdFields->item(0, 1)->text(), QStringLiteral("velha.apn"));
        QCOMPARE(shown.first()->grdFields->item(0, 2)->text(), QStringLiteral("nova.apn"));
    }

    // A set goes into the form unsaved, nothing sent; another unit's set
    // only when the operator says so.
    void loadedIntoTheForm() {
        frmTerminal w;
        // The window is on unit 12 while the chosen event belongs to unit 7, which forces the
        // question about another unit's set.
        w.txtId->setText(QStringLiteral("12"));
        frmHistory* h = open(w);
        QVERIFY(h);
        choose(*h->grdEventos, {2});
        Prompts::Script prompts;
        // The first answer is No, so the form's APN must stay empty.
        prompts.answer(Prompts::Answer::No);
        h->cmdCarregar->click();
        QVERIFY(prompts.messages().value(0).startsWith(
            QStringLiteral("Este conjunto é da unidade 7 em tcp 10.0.0.5:4001; a janela está na "
                           "unidade 12")));
        QCOMPARE(FormParameters(w).apn, QString());
        // The second click is answered Yes and loads the backup's velha.apn. The form is then
        // marked unsaved, because nothing was written.
        prompts.answer(Prompts::Answer::Yes);
        h->cmdCarregar->click();
        QCOMPARE(FormParameters(w).apn, QStringLiteral("velha.apn"));
        QVERIFY(w.unsavedChanges);
    }

    // Exported whole, owner-only, as the event kept it.
    void exportedWhole() {
        frmTerminal w;
        frmHistory* h = open(w);
        QVERIFY(h);
        // Row 1 is the write event; the file must hold exactly the bytes that setWithApn produced
        // for it.
        choose(*h->grdEventos, {1});
        const QString path = dir.filePath(QStringLiteral("export.k57"));
        Prompts::Script prompts;
        prompts.text(path);
        h->cmdExportar->click();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), setWithApn("7", "nova.apn"));
        // Neither group nor others may read the exported file.
        QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    }
};

QTEST_MAIN(tst_HistoryWindow)
#include "tst_historywindow.moc"
