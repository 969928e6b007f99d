// "Comparar com a unidade" and the two write safeguards, from the main
// window's menu against the unit simulator over a pty and TCP: what the
// comparison lists, what "Gravar" sends when the operator declines, and what
// is reported when the unit does not keep a field.
#include "app/ParameterForm.h"
#include "app/TerminalStates.h"
#include "app/frmCompare.h"
#include "app/frmTerminal.h"
#include "history/UnitHistory.h"
#include "platform/Prompts.h"
#include "platform/SettingsStore.h"
#include "sim/UnitState.h"
#include "support/SimulatorFixture.h"
#include "support/TerminalSession.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

const QString kApn = QStringLiteral("Parâmetros da Conexão 1 - APN (Access Point Name)");
const QString kQuestion = QStringLiteral("Gravar estas alterações na unidade?");

bool anyWrite(const sim::Simulator& unit) {
    for (int code : ReceivedCodes(unit))
        if (code != 9 && code != 63)
            return true;
    return false;
}

frmCompare* shownComparison(frmTerminal& w) {
    for (frmCompare* dialog : w.findChildren<frmCompare*>())
        if (dialog->isVisible())
            return dialog;
    return nullptr;
}

QStringList column(const QTableWidget& table, int column) {
    QStringList cells;
    for (int row = 0; row < table.rowCount(); ++row)
        cells << table.item(row, column)->text();
    return cells;
}

// Notes the summary of every comparison that comes on screen.
class ComparisonWatch : public QObject {
public:
    ComparisonWatch() { qApp->installEventFilter(this); }
    ~ComparisonWatch() override { qApp->removeEventFilter(this); }
    QStringList summaries;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (auto* dialog = qobject_cast<frmCompare*>(watched);
            dialog && event->type() == QEvent::Show)
            summaries << dialog->lblSummary->text();
        return false;
    }
};

} // namespace

class tst_Compare : public QObject, private TerminalSession {
    Q_OBJECT

    // The window shows what the unit holds, read with "Ler", and then the
    // operator's edits.
    void startOn(const QString& transport) {
        QVERIFY2(unit->start(transport), qPrintable(unit->errorString()));
        w->txtId->setText("1");
        w->txtHwPassword->setText("8073");
        w->mnuLer->trigger();
        QCOMPARE(prompts->messages(), QStringList());
        unit->simulator().clearRecords();
        w->txtAPN->setText("outra.apn");
        w->txtPort->setText("9999");
        w->txtPassword->setText("nova-senha");
    }

private slots:
    void init() {
        QFile::remove(SettingsStore::FilePath(Prompts::kAppTitle));
        open(ApplyLoggedInState);
    }
    void cleanup() {
        for (frmCompare* dialog : w->findChildren<frmCompare*>())
            dialog->close();
        QVERIFY(close());
    }

    // The comparison lists the edited fields, masks the password, marks what
    // the firmware does not read back, and leaves the window's fields alone.
    void compareShowsTheEditedFields_data() { AddTransportRows(); }
    void compareShowsTheEditedFields() {
        QFETCH(QString, transport);
        startOn(transport);
        const UnitParameters before = FormParameters(*w);

        w->mnuComparar->trigger();
        QCOMPARE(prompts->messages(), QStringList());
        QCOMPARE(FormParameters(*w), before);
        QVERIFY(!anyWrite(unit->simulator()));
        frmCompare* dialog = shownComparison(*w);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Comparar com a unidade"));
        QCOMPARE(dialog->lblSummary->text(), QStringLiteral("3 campos diferem."));
        const QTableWidget& table = *dialog->grdFields;
        QCOMPARE(table.horizontalHeaderItem(0)->text(), QStringLiteral("Campo"));
        QCOMPARE(table.horizontalHeaderItem(1)->text(), QStringLiteral("Janela"));
        QCOMPARE(table.horizontalHeaderItem(2)->text(), QStringLiteral("Unidade"));
        const QStringList fields = column(table, 0);
        QCOMPARE(fields.mid(0, 3),
                 (QStringList{"Porta 1", kApn, "Parâmetros da Conexão 1 - Senha"}));
        QCOMPARE(column(table, 1).mid(0, 3), (QStringList{"9999", "outra.apn", "********"}));
        QCOMPARE(column(table, 2).mid(0, 3),
                 (QStringList{"5000", "apn.exemplo.com.br", QString()}));
        QCOMPARE(column(table, 2).mid(3), QStringList(fields.size() - 3, kNotRead));
        QVERIFY(!column(table, 1).contains("nova-senha"));
        QVERIFY(fields.contains("Telefone 1"));
    }

    // A read that fails shows its own message and no comparison, not even
    // the one shown before.
    void failedReadShowsNoComparison_data() { AddTransportRows(); }
    void failedReadShowsNoComparison() {
        QFETCH(QString, transport);
        startOn(transport);
        w->mnuComparar->trigger();
        QVERIFY(shownComparison(*w));
        unit->faults().silent = true;

        w->mnuComparar->trigger();
        QCOMPARE(prompts->messages(), QStringList{"Não foi possível ler as configurações!"});
        QTRY_VERIFY(!shownComparison(*w));
    }

    // Compare before write: declined, nothing is written and the unit keeps
    // its parameters; accepted, the write goes out.
    void compareBeforeWrite_data() {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<bool>("accept");
        QTest::newRow("pty, declined") << "pty" << false;
        QTest::newRow("tcp, declined") << "tcp" << false;
        QTest::newRow("tcp, accepted") << "tcp" << true;
    }
    void compareBeforeWrite() {
        QFETCH(QString, transport);
        QFETCH(bool, accept);
        startOn(transport);
        w->mnuCompararAntes->setChecked(true);
        QCOMPARE(SettingsStore::GetSetting("Quellmar", "Gravar", "CompararAntes"), "1");
        const auto stored = unit->unit().parameters;
        const UnitParameters before = FormParameters(*w);
        prompts->answer(accept ? Prompts::Answer::Yes : Prompts::Answer::No);
        ComparisonWatch watch;

        w->mnuGravar->trigger();
        QCOMPARE(prompts->messages(), QStringList{kQuestion});
        QCOMPARE(watch.summaries, QStringList{"3 campos diferem."});
        QTRY_VERIFY(!shownComparison(*w));
        QCOMPARE(FormParameters(*w), before);
        QCOMPARE(anyWrite(unit->simulator()), accept);
        if (!accept)
            QCOMPARE(unit->unit().parameters, stored);
        else
            QCOMPARE(unit->unit().parameter(46), QByteArray("outra.apn"));
    }

    // Verify after write, for "Gravar" and a group write: the field the unit
    // acknowledged but did not keep is named; the window keeps what was typed.
    void verifyAfterWrite_data() {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("command");
        QTest::newRow("pty, Gravar") << "pty"
                                     << "mnuGravar";
        QTest::newRow("tcp, Gravar") << "tcp"
                                     << "mnuGravar";
        QTest::newRow("tcp, SIM card 1 group") << "tcp"
                                               << "Command3";
    }
    void verifyAfterWrite() {
        QFETCH(QString, transport);
        QFETCH(QString, command);
        startOn(transport);
        w->mnuVerificarDepois->setChecked(true);
        unit->faults().ignoredWrites = {46};
        const UnitParameters before = FormParameters(*w);

        if (command == "mnuGravar")
            w->mnuGravar->trigger();
        else
            w->Command3->click();
        QCOMPARE(prompts->messages(), QStringList{"A unidade não gravou: " + kApn});
        QCOMPARE(FormParameters(*w), before);
        QVERIFY(ReceivedCodes(unit->simulator()).contains(63));
        // One command, one connection: its backup, write and read-back ask the version once.
        QCOMPARE(unit->simulator().receivedCount(9), 1);
    }

    // Verify after write with a user name and a password the read shows
    // without their spaces: the unit keeps them as typed, and is believed.
    void verifyAfterWriteTakesTheHeldTexts_data() { AddTransportRows(); }
    void verifyAfterWriteTakesTheHeldTexts() {
        QFETCH(QString, transport);
        startOn(transport);
        w->mnuVerificarDepois->setChecked(true);
        w->txtUsername->setText("tech user");
        w->txtPassword->setText("pass wd");

        w->mnuGravar->trigger();
        QCOMPARE(prompts->messages(), QStringList{"A unidade confirmou todos os campos gravados."});
        QCOMPARE(unit->unit().parameter(47), QByteArray("tech user"));
        QCOMPARE(unit->unit().parameter(48), QByteArray("pass wd"));
        QCOMPARE(w->txtUsername->text(), "tech user");
    }

    // With the settings as they come, "Gravar" neither compares nor verifies,
    // but keeps what the unit held in the unit history first: its reads all
    // go out before the first parameter, into the history, not the form.
    void safeguardsAsTheyCome_data() { AddTransportRows(); }
    void safeguardsAsTheyCome() {
        QFETCH(QString, transport);
        startOn(transport);
        QFile::remove(DefaultHistoryPath());
        QVERIFY(!w->mnuCompararAntes->isChecked());
        QVERIFY(!w->mnuVerificarDepois->isChecked());
        QVERIFY(w->mnuCopiaAntes->isChecked());
        w->mnuGravar->trigger();
        QCOMPARE(prompts->messages(), QStringList());
        QVERIFY(!shownComparison(*w));
        QCOMPARE(w->txtAPN->text(), QStringLiteral("outra.apn"));
        const QList<int> codes = ReceivedCodes(unit->simulator());
        const auto firstWrite = std::find_if(codes.begin(), codes.end(),
                                             [](int code) { return code != 9 && code != 63; });
        QVERIFY(firstWrite != codes.end());
        QVERIFY(std::find(codes.begin(), firstWrite, 63) != firstWrite);
        QVERIFY(std::find(firstWrite, codes.end(), 63) == codes.end());
        QString fault;
        const std::unique_ptr<UnitHistory> history = OpenUnitHistory(DefaultHistoryPath(), fault);
        QVERIFY2(history, qPrintable(fault));
        const QList<HistoryEvent> events = history->events(QStringLiteral("1"));
        QCOMPARE(events.size(), 2);
        QCOMPARE(events.at(0).command, QStringLiteral("write"));
        QCOMPARE(events.at(0).result, QStringLiteral("ok"));
        QCOMPARE(events.at(1).command, QStringLiteral("backup"));
        const std::optional<HistoryEvent> backup = history->event(events.at(1).id);
        QVERIFY(backup && !backup->parameterSet.contains("outra.apn"));
    }

    // After a read, the fields the operator changed are marked, the unit's
    // value in their tooltip (a secret masked); a field put back is not.
    void fieldsMarkedAgainstTheUnit() {
        startOn(QStringLiteral("tcp"));
        const QString unitApn =
            QString::fromLatin1(sim::UnitState::textOf(unit->unit().parameters.value(46)));
        QCOMPARE(w->txtAPN->toolTip(), QStringLiteral("Na unidade: ") + unitApn);
        QVERIFY(w->txtAPN->palette().color(QPalette::Base) !=
                w->txtUsername->palette().color(QPalette::Base));
        QCOMPARE(w->txtPassword->toolTip(), QStringLiteral("Na unidade: "));
        QVERIFY(w->txtUsername->toolTip().isEmpty());
        QVERIFY(w->txtId->toolTip().contains(QStringLiteral("Na unidade")) == false);
        w->txtAPN->setText(unitApn);
        QVERIFY(w->txtAPN->toolTip().isEmpty());
        w->txtPIN->setText(QStringLiteral("4321"));
        QCOMPARE(w->txtPIN->toolTip(), QStringLiteral("Na unidade: ********"));
    }

    // A backup read that fails stops the write: nothing is sent.
    void failedBackupWritesNothing() {
        startOn(QStringLiteral("tcp"));
        unit->faults().silentAfterCommand = 9; // the write's version query answered, no more
        w->mnuGravar->trigger();
        QVERIFY(prompts->messages().contains(
            QStringLiteral("A leitura de segurança antes da gravação falhou: nada foi gravado.")));
        QVERIFY(!anyWrite(unit->simulator()));
    }
};

QTEST_MAIN(tst_Compare)
#include "tst_compare.moc"
