// Sending new firmware from the main window to the unit simulator over a pty
// and TCP: the block writes, end address, checksum, flag and reset the unit
// receives, the memory it ends with, the retries after a failed step, the
// confirmations and bad images that send nothing, the wait for the unit after
// its reset with the versions before and after, and the resumption of an
// interrupted transfer.
#include "app/FirmwareMenu.h"
#include "app/TerminalStates.h"
#include "app/frmTerminal.h"
#include "config/FirmwareVersion.h"
#include "connection/PortChannel.h"
#include "firmware/frmSlider.h"
#include "link/ErrorLog.h"
#include "platform/Paths.h"
#include "platform/Prompts.h"
#include "platform/SettingsStore.h"
#include "platform/Socket.h"
#include "runner/CommandRunner.h"
#include "runner/frmProgressBar.h"
#include "sim/UnitState.h"
#include "support/FirmwareImages.h"
#include "support/SimulatorFixture.h"
#include "support/TerminalSession.h"
#include "support/TestBytes.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using Prompts::Answer;

namespace {

const QString kConfirm = QStringLiteral("Tem certeza que deseja enviar o firmware?");
const QString kRestart = QStringLiteral("Aguarde até que o equipamento inicie novamente.");
// What a transfer ends with when the unit came back with the simulator's next firmware.
const QString kVersions = QStringLiteral("Firmware anterior: 2.3.1.0\nFirmware atual: 2.3.1.1");
const QString kNotBack = QStringLiteral("A unidade não respondeu após o reset.");
const QString kBlocksFailed = QStringLiteral("Não foi possível gravar firmware. Retentar?");
const QString kApp = QStringLiteral("Quellmar");
const QString kFirmwareSection = QStringLiteral("Firmware");

QByteArray counting(int from, int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out.append(char(from + i));
    return out;
}

// The records of interrupted transfers, as "unit:block:count".
QStringList rememberedBlocks() {
    QStringList out;
    const QDir folder(Paths::StateFolder() + QStringLiteral("/resume"));
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
        QFile record(folder.filePath(name));
        if (!record.open(QIODevice::ReadOnly))
            continue;
        QMap<QString, QString> fields;
        for (const QString& line : QString::fromUtf8(record.readAll()).split(QLatin1Char('\n')))
            fields.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
        out << fields["unit"] + ':' + fields["block"] + ':' + fields["count"];
    }
    return out;
}

quint16 addressOf(const sim::Frame& f) {
    const QByteArray p = f.payload();
    return quint16(quint8(p.at(0)) | quint8(p.at(1)) << 8);
}

// The frames the unit received: the code, and the address of memory writes.
QString trace(sim::Simulator& unit) {
    QStringList steps;
    for (const sim::Frame& f : unit.receivedFrames()) {
        const bool memoryWrite = f.code() == 3 || f.code() == 59;
        steps << QString::number(f.code()) +
                     (memoryWrite ? '@' + QString::number(addressOf(f), 16) : QString());
    }
    return steps.join(' ');
}

// Cancels the runner's n-th show (counted from 1) before its first tick, then
// lets the cancelled run finish, as it does while the operator reads the question.
class ShowCanceller : public QObject {
public:
    ShowCanceller(frmProgressBar& runner, int show) : m_runner(runner), m_show(show) {
        runner.installEventFilter(this);
    }
    ~ShowCanceller() override { m_runner.removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show && ++m_shown == m_show) {
            QTimer::singleShot(0, this, [this] {
                m_runner.cmdCancel->click();
                WaitUntil([this] { return !m_runner.running(); });
            });
        }
        return false;
    }

private:
    frmProgressBar& m_runner;
    int m_show;
    int m_shown = 0;
};

// Calls back at each show of the runner window, before its run starts.
class ShowWatcher : public QObject {
public:
    ShowWatcher(frmProgressBar& runner, std::function<void()> shown)
        : m_runner(runner), m_shown(std::move(shown)) {
        runner.installEventFilter(this);
    }
    ~ShowWatcher() override { m_runner.removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show)
            m_shown();
        return false;
    }

private:
    frmProgressBar& m_runner;
    std::function<void()> m_shown;
};

} // namespace

class tst_Firmware : public QObject, private TerminalSession {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<QTimer> sliderAnswer;
    int slidersShown = 0;

    void startOn(const QString& transport) {
        QVERIFY2(unit->start(transport), qPrintable(unit->errorString()));
        w->txtId->setText("1");
        w->txtHwPassword->setText("8073");
        ApplyLoggedInState(*w);
    }

    QString writeImage(const QByteArray& content,
                       const QString& name = QStringLiteral("image.hex")) {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) < 0)
            qFatal("cannot write the test image");
        return path;
    }

    // The start window, once shown, is set to the percentage and confirmed.
    void answerStartWindow(int percentage) {
        sliderAnswer = std::make_unique<QTimer>();
        connect(sliderAnswer.get(), &QTimer::timeout, [this, percentage] {
            if (!SliderWindow().isVisible())
                return;
            sliderAnswer->stop();
            ++slidersShown;
            SliderWindow().Slider1->setValue(percentage);
            SliderWindow().OKButton->click();
        });
        sliderAnswer->start(5);
    }

    // The operator confirms everything and picks the image.
    void confirmAll(const QString& path) {
        prompts->answer(Answer::Yes);
        prompts->text(path);
        prompts->answer(Answer::Yes);
        prompts->answer(Answer::Yes);
    }

    // From the first frame that matches on, the unit swallows this many replies.
    void failFrom(int code, int address, int drops) {
        connect(&unit->simulator(), &sim::Simulator::frameReceived,
                [this, code, address, drops, armed = true](const sim::Frame& f) mutable {
                    const bool memoryWrite = f.code() == 3 || f.code() == 59;
                    if (!armed || f.code() != code || (memoryWrite && addressOf(f) != address))
                        return;
                    armed = false;
                    unit->faults().dropReplies = drops;
                });
    }

    // A transfer of the image that the unit stops answering at the block at
    // address, aborted at the question: the blocks before it are in the unit.
    void interruptAt(const QString& path, int address) {
        QObject armed;
        connect(&unit->simulator(), &sim::Simulator::frameReceived, &armed,
                [this, address](const sim::Frame& f) {
                    if (f.code() == 3 && addressOf(f) == address)
                        unit->faults().silent = true;
                });
        confirmAll(path);
        prompts->answer(Answer::Abort);
        answerStartWindow(0);
        mnuSendFirmware_Click(*w);
        QCOMPARE(prompts->messages().mid(3), QStringList{kBlocksFailed});
        unit->faults().silent = false;
        unit->simulator().clearRecords();
        prompts->clear();
        slidersShown = 0;
    }

    // The first memory write the unit received.
    int firstBlockAddress() {
        for (const sim::Frame& f : unit->simulator().receivedFrames())
            if (f.code() == 3)
                return addressOf(f);
        return -1;
    }

private slots:
    void init() {
        QFile::remove(LogFilePath(QDate::currentDate())); // each test reads only its own lines
        // No transfer of an earlier test is left to resume, and the unit is waited for a minute.
        QDir(Paths::StateFolder() + QStringLiteral("/resume")).removeRecursively();
        QSettings(SettingsStore::FilePath(kApp), QSettings::IniFormat).remove(kFirmwareSection);
        open();
    }
    void cleanup() {
        sliderAnswer.reset();
        QVERIFY(close());
    }

    void sendsTheImageAndResets_data() { AddTransportRows(); }
    void sendsTheImageAndResets() {
        QFETCH(QString, transport);
        startOn(transport);
        const QString path = writeImage(SmallFirmwareImage());
        confirmAll(path);
        answerStartWindow(0);
        // Whether the line is still open from the previous run when a run starts.
        QList<bool> openAtShow;
        const ShowWatcher watcher(*w->progressBar, [&] {
            PortChannel& line = (*w->progressBar).channel();
            openAtShow << (transport == "pty" ? line.serialPort().isOpen()
                                              : line.socket().state() == Socket::kConnected);
        });
        QStringList captions; // lbl2 while each block is on the line
        QObject listening;
        connect(
            &(*w->progressBar).runner(), &CommandRunner::stepSent, &listening,
            [&] { captions << (*w->progressBar).lbl2->text(); }, Qt::QueuedConnection);
        mnuSendFirmware_Click(*w);

        // One connection from the version asked before to the version asked
        // after the reset, closed at the end.
        QCOMPARE(openAtShow, (QList<bool>{false, true, true, true, true, true, true, true}));
        QVERIFY(!(*w->progressBar).channel().serialPort().isOpen());
        QCOMPARE((*w->progressBar).channel().socket().state(), Socket::kClosed);
        // The second block shows the time left, measured on the first.
        QCOMPARE(captions.size(), 9);
        QCOMPARE(captions[0], QStringLiteral("Buscando versão do firmware..."));
        QCOMPARE(captions[1], QStringLiteral("Enviando firmware..."));
        QVERIFY2(captions[2].startsWith(QStringLiteral("Enviando firmware...   Tempo restante: ")),
                 qPrintable(captions[2]));
        QCOMPARE(prompts->messages(),
                 (QStringList{kConfirm, "Checksum calculado: 1234. Continuar?",
                              "Fim do arquivo calculado: 83F. Continuar?", kVersions}));
        const Prompts::Record confirm = prompts->shown().first();
        QCOMPARE(confirm.title, QStringLiteral("Aviso"));
        QCOMPARE(confirm.icon, Prompts::Icon::Critical);
        QCOMPARE(confirm.buttons, Prompts::Buttons::YesNo);
        QCOMPARE(confirm.defaultButton, std::optional<Answer>(Answer::No));
        // Enter never sends an end address or checksum the operator did not accept.
        for (const int question : {2, 3})
            QCOMPARE(prompts->shown()[question].defaultButton, std::optional<Answer>(Answer::No));
        QCOMPARE(prompts->shown()[1].kind, Prompts::Kind::OpenFile);
        QCOMPARE(prompts->shown()[1].text, QStringLiteral("*.hex"));
        QCOMPARE(w->dlgCommonDialog.fileName, path);

        const QList<sim::Frame>& frames = unit->simulator().receivedFrames();
        QCOMPARE(trace(unit->simulator()),
                 QStringLiteral("9 3@800 3@830 3@702 3@700 59@3fe 11 12 9"));
        QCOMPARE(frames[1].payload(), Bytes({0x00, 0x08, 48, 0}) + counting(0, 48));
        QCOMPARE(frames[2].payload(), Bytes({0x30, 0x08, 16, 0}) + counting(48, 16));
        QCOMPARE(frames[3].payload(), Bytes({0x02, 0x07, 2, 0, 0x3F, 0x08}));
        QCOMPARE(frames[4].payload(), Bytes({0x00, 0x07, 2, 0, 0x34, 0x12}));
        QCOMPARE(frames[5].payload(), Bytes({0xFE, 0x03, 1, 0, 2}));
        QCOMPARE(frames[6].payload(), Bytes({0}));
        QCOMPARE(frames[7].payload(), Bytes({8, 0, 7, 3}));
        for (const sim::Frame& f : frames)
            QCOMPARE(f.id(), quint16(1));

        const QByteArray memory = unit->unit().firmwareMemory;
        QCOMPARE(memory.mid(0x800, 64), counting(0, 64));
        QCOMPARE(memory.mid(0x700, 4), Bytes({0x34, 0x12, 0x3F, 0x08}));
        QCOMPARE(memory.at(0x3FE), char(0xFF)); // set, then cleared by the unit taking it up

        QCOMPARE(w->ProgressBar1->value(), 0);
        QCOMPARE(w->sbrStatus->currentMessage(), QString());
        QVERIFY(!w->tbButton(frmTerminal::kCancelButton)->isEnabled());
        QVERIFY(w->mnuSendFirmware->isEnabled());
    }

    // The menu entry runs the transfer.
    void menuEntrySendsFirmware() {
        startOn("pty");
        confirmAll(writeImage(SmallFirmwareImage()));
        answerStartWindow(0);
        w->mnuSendFirmware->trigger();
        QCOMPARE(unit->simulator().receivedCount(11), 1);
    }

    void steps_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("failCode");
        QTest::addColumn<int>("failAddress");
        QTest::addColumn<int>("drops");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("cancelAtShow"); // the runner show cancelled before its first tick
        QTest::addColumn<QString>("frames");
        QTest::addColumn<QStringList>("messages");
        const QString blocks = QStringLiteral("Não foi possível gravar firmware. Retentar?");
        const QString end =
            QStringLiteral("Não foi possível gravar fim do arquivo no hardware. Retentar?");
        const QString checksum =
            QStringLiteral("Não foi possível gravar checksum no hardware. Retentar?");
        const QString flag = QStringLiteral(
            "Não foi possível gravar leitura de firmware novo no hardware. Retentar?");
        const QString login = QStringLiteral("Não foi possível logar no hardware");
        const QString incomplete = QStringLiteral("Firmware não foi gravado por completo. O "
                                                  "equipamento continua com o firmware anterior.");
        const auto a = [](Answer x) { return int(x); };
        QTest::newRow("half the blocks skipped")
            << 50 << -1 << 0 << 0 << QList<int>{} << 0 << "9 3@830 3@702 3@700 59@3fe 11 12 9"
            << QStringList{kVersions};
        QTest::newRow("all blocks skipped, then ignored")
            << 100 << -1 << 0 << 0 << QList<int>{a(Answer::Ignore)} << 0
            << "9 3@702 3@700 59@3fe 11 12 9" << QStringList{blocks, kVersions};
        QTest::newRow("block retry resends what was not acknowledged")
            << 0 << 3 << 0x830 << 3 << QList<int>{a(Answer::Retry)} << 0
            << "9 3@800 3@830 3@830 3@830 3@830 3@702 3@700 59@3fe 11 12 9"
            << QStringList{blocks, kVersions};
        QTest::newRow("block retry after a cancelled repeat resends what was not acknowledged")
            << 0 << 3 << 0x830 << 3 << QList<int>{a(Answer::Retry), a(Answer::Retry)} << 2
            << "9 3@800 3@830 3@830 3@830 3@830 3@702 3@700 59@3fe 11 12 9"
            << QStringList{blocks, blocks, kVersions};
        QTest::newRow("block ignore ends without the end address")
            << 0 << 3 << 0x830 << 3 << QList<int>{a(Answer::Ignore)} << 0
            << "9 3@800 3@830 3@830 3@830" << QStringList{blocks, incomplete};
        QTest::newRow("block ignore after a retry ends without the end address")
            << 0 << 3 << 0x830 << 6 << QList<int>{a(Answer::Retry), a(Answer::Ignore)} << 0
            << "9 3@800 3@830 3@830 3@830 3@830 3@830 3@830"
            << QStringList{blocks, blocks, incomplete};
        QTest::newRow("block abort ends") << 0 << 3 << 0x800 << 3 << QList<int>{a(Answer::Abort)}
                                          << 0 << "9 3@800 3@800 3@800" << QStringList{blocks};
        QTest::newRow("end address abort ends")
            << 0 << 3 << 0x702 << 3 << QList<int>{a(Answer::Abort)} << 0
            << "9 3@800 3@830 3@702 3@702 3@702" << QStringList{end};
        QTest::newRow("checksum retry logs in and repeats")
            << 0 << 3 << 0x700 << 3 << QList<int>{a(Answer::Retry)} << 0
            << "9 3@800 3@830 3@702 3@700 3@700 3@700 12 3@700 59@3fe 11 12 9"
            << QStringList{checksum, kVersions};
        QTest::newRow("checksum ignore logs in and goes on")
            << 0 << 3 << 0x700 << 3 << QList<int>{a(Answer::Ignore)} << 0
            << "9 3@800 3@830 3@702 3@700 3@700 3@700 12 59@3fe 11 12 9"
            << QStringList{checksum, kVersions};
        QTest::newRow("flag retry with a failed login still repeats")
            << 0 << 59 << 0x3FE << 6 << QList<int>{a(Answer::Retry)} << 0
            << "9 3@800 3@830 3@702 3@700 59@3fe 59@3fe 59@3fe 12 12 12 59@3fe 11 12 9"
            << QStringList{flag, login, kVersions};
        // The reset goes out once; resetting again is the operator's choice.
        QTest::newRow("reset cancel logs in and resets again")
            << 0 << 11 << 0 << 3 << QList<int>{a(Answer::Cancel)} << 0
            << "9 3@800 3@830 3@702 3@700 59@3fe 11 12 12 12 11 12 9"
            << QStringList{kRestart, kVersions};
        QTest::newRow("reset OK waits for the unit: its version decides")
            << 0 << 11 << 0 << 3 << QList<int>{a(Answer::Ok)} << 0
            << "9 3@800 3@830 3@702 3@700 59@3fe 11 12 12 12 9"
            << QStringList{kRestart, kVersions};
    }
    void steps() {
        QFETCH(int, start);
        QFETCH(int, failCode);
        QFETCH(int, failAddress);
        QFETCH(int, drops);
        QFETCH(QList<int>, answers);
        QFETCH(int, cancelAtShow);
        QFETCH(QString, frames);
        QFETCH(QStringList, messages);
        startOn("pty");
        ShowCanceller canceller(*w->progressBar, cancelAtShow);
        confirmAll(writeImage(SmallFirmwareImage()));
        for (int answer : answers)
            prompts->answer(Answer(answer));
        answerStartWindow(start);
        if (failCode >= 0)
            failFrom(failCode, failAddress, drops);
        mnuSendFirmware_Click(*w);
        QCOMPARE(trace(unit->simulator()), frames);
        QCOMPARE(prompts->messages().mid(3), messages);
        for (const sim::Frame& f : unit->simulator().receivedFrames()) {
            if (f.code() == 12)
                QCOMPARE(f.payload(), Bytes({8, 0, 7, 3}));
        }
        QCOMPARE(w->ProgressBar1->value(), 0);
        QCOMPARE(w->sbrStatus->currentMessage(), QString());
    }

    // A relay that answers later than the reply wait while the unit misses
    // the second block's acknowledgments: a reply later than its time-out
    // counts as lost and may be taken for a later block of the same command,
    // so the transfer may go on, but it never ends as a success unless the
    // unit holds the whole image.
    void lateAcknowledgmentsNeverEndWrong_data() { AddTransportRows(); }
    void lateAcknowledgmentsNeverEndWrong() {
        QFETCH(QString, transport);
        startOn(transport);
        // From the first block on (the version asked before it is answered in
        // time); the reply wait "0.1" gives up after 0.25 s.
        QObject late;
        connect(&unit->simulator(), &sim::Simulator::frameReceived, &late,
                [this](const sim::Frame& f) {
                    if (f.code() == 3)
                        unit->faults().replyDelayMs = 400;
                });
        confirmAll(writeImage(SmallFirmwareImage()));
        for (int i = 0; i < 4; ++i)
            prompts->answer(Answer::Abort);
        answerStartWindow(0);
        failFrom(3, 0x830, 3);
        mnuSendFirmware_Click(*w);
        const QStringList told = prompts->messages().mid(3);
        QVERIFY(!told.isEmpty());
        if (told.last() == kVersions)
            QCOMPARE(unit->unit().firmwareMemory.mid(0x800, 64), counting(0, 64));
        else
            QVERIFY2(told.last().endsWith(QStringLiteral("Retentar?")), qPrintable(told.last()));
    }

    // The unit's acknowledgment of one block is lost for good: that block goes
    // out again after one time-out, every later block once.
    void lostAcknowledgmentCostsOneRetry_data() { AddTransportRows(); }
    void lostAcknowledgmentCostsOneRetry() {
        QFETCH(QString, transport);
        startOn(transport);
        confirmAll(writeImage(FourBlockImage("AAAA")));
        answerStartWindow(0);
        failFrom(3, 0x830, 1);
        mnuSendFirmware_Click(*w);
        QCOMPARE(trace(unit->simulator()),
                 QStringLiteral("9 3@800 3@830 3@830 3@860 3@890 3@702 3@700 59@3fe 11 12 9"));
        QCOMPARE(prompts->messages().mid(3), QStringList{kVersions});
    }

    // "Cancelar" in the runner fails the running step and brings its question.
    void cancelDuringTheBlocksAsks_data() { AddTransportRows(); }
    void cancelDuringTheBlocksAsks() {
        QFETCH(QString, transport);
        startOn(transport);
        unit->faults().silent = true;
        confirmAll(writeImage(SmallFirmwareImage()));
        prompts->answer(Answer::Abort);
        answerStartWindow(0);
        QTimer canceller;
        connect(&canceller, &QTimer::timeout, [&] {
            if ((*w->progressBar).isVisible() && unit->simulator().receivedCount(3) > 0)
                (*w->progressBar).cmdCancel->click();
        });
        canceller.start(5);
        mnuSendFirmware_Click(*w);
        QCOMPARE(prompts->messages().mid(3),
                 QStringList{"Não foi possível gravar firmware. Retentar?"});
        QCOMPARE(trace(unit->simulator()), QStringLiteral("9 9 9 3@800"));
    }

    void refusalsSendNothing_data() {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("shown");
        QTest::newRow("first confirmation") << QList<int>{int(Answer::No)} << 1;
        QTest::newRow("checksum question") << QList<int>{int(Answer::Yes), int(Answer::No)} << 3;
        QTest::newRow("end address question")
            << QList<int>{int(Answer::Yes), int(Answer::Yes), int(Answer::No)} << 4;
    }
    void refusalsSendNothing() {
        QFETCH(QList<int>, answers);
        QFETCH(int, shown);
        startOn("pty");
        prompts->text(writeImage(SmallFirmwareImage()));
        for (int answer : answers)
            prompts->answer(Answer(answer));
        mnuSendFirmware_Click(*w);
        QCOMPARE(prompts->shown().size(), shown);
        QVERIFY(!SliderWindow().isVisible());
        QTest::qWait(50);
        QVERIFY(unit->simulator().receivedFrames().isEmpty());
    }

    void cancelledFileDialogIsLogged() {
        startOn("pty");
        prompts->answer(Answer::Yes);
        mnuSendFirmware_Click(*w);
        QCOMPARE(prompts->messages(), QStringList{kConfirm});
        QFile log(LogFilePath(QDate::currentDate()));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("mnuSendFirmware_Click: 32755 Cancel was selected."));
        QVERIFY(unit->simulator().receivedFrames().isEmpty());
    }

    // A run-time failure after the confirmations ends the transfer with a log line only.
    void identifierOutOfRangeEndsTheTransfer() {
        startOn("pty");
        w->txtId->setText("70000");
        confirmAll(writeImage(SmallFirmwareImage()));
        answerStartWindow(0);
        mnuSendFirmware_Click(*w);
        QCOMPARE(prompts->messages().size(), 3);
        QFile log(LogFilePath(QDate::currentDate()));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("mnuSendFirmware_Click: 6 Overflow"));
        QTest::qWait(50);
        QVERIFY(unit->simulator().receivedFrames().isEmpty());
        QCOMPARE(w->sbrStatus->currentMessage(), QString());
    }

    // A file that is gone by the time it is read: each analysis reports it,
    // the questions show 0, and the transfer ends before sending anything.
    void missingImageIsReported() {
        startOn("pty");
        prompts->answer(Answer::Yes);
        prompts->text(dir.filePath(QStringLiteral("gone.hex")));
        for (int question = 0; question < 2; ++question) {
            prompts->answer(Answer::Ok);  // the failure of the analysis
            prompts->answer(Answer::Yes); // its value, 0, accepted
        }
        mnuSendFirmware_Click(*w);
        const QString failure = QStringLiteral(": 53 File not found");
        QCOMPARE(prompts->messages(),
                 (QStringList{kConfirm, "CalculaCksFirmware" + failure,
                              "Checksum calculado: 0. Continuar?", "CalculaFimFirmware" + failure,
                              "Fim do arquivo calculado: 0. Continuar?",
                              "VerificaSeArquivoTemEnderecos" + failure}));
        QVERIFY(!SliderWindow().isVisible());
        QTest::qWait(50);
        QVERIFY(unit->simulator().receivedFrames().isEmpty());
        QCOMPARE(w->sbrStatus->currentMessage(), QString());
    }

    // A damaged image, or one whose end address or blocks lie outside the
    // firmware area, is refused after its questions, before anything is sent.
    void badImagesAreRefused_data() {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("refusal");
        QByteArray lines; // plain lines of sixteen bytes, from 0800 up to past FFFF
        for (int line = 0; line < (0x10010 - 0x800) / 16; ++line)
            lines += "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\r\n";
        const auto outside = [](const char* address) {
            return QStringLiteral("Arquivo de firmware inválido: o endereço %1 está fora da área "
                                  "de firmware (0800 a FFFF).")
                .arg(QLatin1String(address));
        };
        QTest::newRow("no marker lines")
            << QByteArray("01 02 03\r\n04 05 06\r\n") << "0" << outside("0000");
        QTest::newRow("end at the image start")
            << QByteArray("01 02\r\n:A0800\r\n:C1\r\n") << "800" << outside("0800");
        QTest::newRow("end address past FFFF")
            << QByteArray("01 02\r\n:A12345\r\n:C1\r\n") << "12345" << outside("12345");
        QTest::newRow("blocks past FFFF") << lines + ":AFFFF\r\n:C1\r\n"
                                          << "FFFF" << outside("10000");
        QTest::newRow("a damaged byte")
            << QByteArray("000800 01 02\r\n000810 03 ZZ\r\n:A0803\r\n:C1\r\n") << "803"
            << QStringLiteral("Arquivo de firmware inválido: linha 2, coluna 11: \"ZZ\" não é um "
                              "byte hexadecimal.");
    }
    void badImagesAreRefused() {
        QFETCH(QByteArray, image);
        QFETCH(QString, end);
        QFETCH(QString, refusal);
        startOn("tcp");
        confirmAll(writeImage(image));
        prompts->answer(Answer::Abort); // in case the blocks were sent after all
        answerStartWindow(0);
        mnuSendFirmware_Click(*w);
        const QString checksum = image.contains(":C1") ? "1" : "0";
        QCOMPARE(prompts->messages(),
                 (QStringList{kConfirm, "Checksum calculado: " + checksum + ". Continuar?",
                              "Fim do arquivo calculado: " + end + ". Continuar?", refusal}));
        QTest::qWait(50);
        QVERIFY(unit->simulator().receivedFrames().isEmpty());
        QCOMPARE(w->ProgressBar1->value(), 0);
        QCOMPARE(w->sbrStatus->currentMessage(), QString());
    }

    // After the reset the unit is restarting and hears nothing for a while;
    // the tool logs in until it answers, then shows its version before and after.
    void showsTheVersionBeforeAndAfter_data() { AddTransportRows(); }
    void showsTheVersionBeforeAndAfter() {
        QFETCH(QString, transport);
        startOn(transport);
        unit->unit().resetQuietMs = 700;
        unit->unit().nextFirmware = std::array<quint8, 4>{3, 0, 2, 7};
        confirmAll(writeImage(SmallFirmwareImage()));
        answerStartWindow(0);
        mnuSendFirmware_Click(*w);
        QCOMPARE(prompts->messages().mid(3),
                 QStringList{"Firmware anterior: 2.3.1.0\nFirmware atual: 3.0.2.7"});
        QCOMPARE(trace(unit->simulator()),
                 QStringLiteral("9 3@800 3@830 3@702 3@700 59@3fe 11 12 9"));
        QVERIFY(unit->simulator().unheardCount() > 0); // it tried while the unit restarted
        QCOMPARE(w->lblFirmware->text(), FirmwareCaption(FirmwareVersion{3, 0, 2, 7}));
        QCOMPARE(w->sbrStatus->currentMessage(), QString());
    }

    // A unit that never answers again is reported as such once the wait is over.
    void unitThatDoesNotComeBackIsReported() {
        startOn("pty");
        SettingsStore::SaveSetting(kApp, kFirmwareSection, QStringLiteral("RestartWait"), "2");
        unit->faults().neverRestarts = true;
        const QString caption = w->lblFirmware->text();
        confirmAll(writeImage(SmallFirmwareImage()));
        answerStartWindow(0);
        mnuSendFirmware_Click(*w);
        QCOMPARE(prompts->messages().mid(3), QStringList{kNotBack});
        QVERIFY(unit->simulator().unheardCount() >= 2 * 3); // two tries or more, with retries
        QCOMPARE(w->lblFirmware->text(), caption);
        QCOMPARE(w->sbrStatus->currentMessage(), QString());
    }

    // "Cancelar" in the runner while the tool waits for the unit ends the wait.
    void cancelEndsTheWaitForTheUnit() {
        startOn("pty");
        unit->faults().neverRestarts = true; // the minute's wait would run out otherwise
        confirmAll(writeImage(SmallFirmwareImage()));
        answerStartWindow(0);
        QTimer canceller;
        connect(&canceller, &QTimer::timeout, [&] {
            if ((*w->progressBar).isVisible() && (*w->progressBar).runner().running() &&
                unit->simulator().unheardCount() > 0)
                (*w->progressBar).cmdCancel->click();
        });
        canceller.start(5);
        mnuSendFirmware_Click(*w);
        QCOMPARE(prompts->messages().mid(3),
                 QStringList{"Espera cancelada: a versão do firmware novo não foi conferida."});
    }

    // An interrupted transfer is offered to go on from the first block the unit
    // did not acknowledge, for the same image and unit only; a transfer whose
    // blocks all went in leaves nothing to resume.
    void resumesFromTheFirstUnacknowledgedBlock_data() {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QByteArray>("checksum"); // of the second image
        QTest::addColumn<int>("unitId");          // of the second transfer
        QTest::addColumn<QList<int>>("answers");  // to the resume question, when asked
        QTest::addColumn<bool>("asked");
        QTest::addColumn<int>("firstAddress");
        QTest::addColumn<bool>("firstRemembered"); // the first image's block after the second
        const QList<int> yes{int(Answer::Yes)};
        const QList<int> no{int(Answer::No)};
        QTest::newRow("same image and unit, Sim, pty")
            << "pty" << QByteArray("AAAA") << 1 << yes << true << 0x890 << false;
        QTest::newRow("same image and unit, Sim, tcp")
            << "tcp" << QByteArray("AAAA") << 1 << yes << true << 0x890 << false;
        QTest::newRow("same image and unit, Não: the slider")
            << "pty" << QByteArray("AAAA") << 1 << no << true << 0x800 << false;
        QTest::newRow("another image")
            << "pty" << QByteArray("BBBB") << 1 << QList<int>{} << false << 0x800 << true;
        QTest::newRow("another unit")
            << "pty" << QByteArray("AAAA") << 2 << QList<int>{} << false << 0x800 << true;
    }
    void resumesFromTheFirstUnacknowledgedBlock() {
        QFETCH(QString, transport);
        QFETCH(QByteArray, checksum);
        QFETCH(int, unitId);
        QFETCH(QList<int>, answers);
        QFETCH(bool, asked);
        QFETCH(int, firstAddress);
        QFETCH(bool, firstRemembered);
        startOn(transport);
        interruptAt(writeImage(FourBlockImage("AAAA")), 0x890);
        QCOMPARE(rememberedBlocks(), QStringList{"1:3:4"});

        unit->unit().identifier = quint16(unitId);
        w->txtId->setText(QString::number(unitId));
        confirmAll(writeImage(FourBlockImage(checksum), QStringLiteral("second.hex")));
        for (int answer : answers)
            prompts->answer(Answer(answer));
        answerStartWindow(0);
        mnuSendFirmware_Click(*w);

        const QRegularExpression question(QStringLiteral(
            "^A transferência anterior parou no bloco 4 de 4 \\(\\d\\d/\\d\\d \\d\\d:\\d\\d\\)\\. "
            "Continuar a partir dele\\?$"));
        QCOMPARE(!prompts->messages().filter(question).isEmpty(), asked);
        if (asked) {
            const auto box = std::find_if(
                prompts->shown().begin(), prompts->shown().end(),
                [&](const Prompts::Record& r) { return question.match(r.text).hasMatch(); });
            QCOMPARE(box->defaultButton, std::optional<Answer>(Answer::No));
        }
        QCOMPARE(prompts->messages().last(), kVersions);
        QCOMPARE(slidersShown, answers == QList<int>{int(Answer::Yes)} ? 0 : 1);
        QCOMPARE(firstBlockAddress(), firstAddress);
        QCOMPARE(unit->unit().firmwareMemory.mid(0x800, 192), counting(0, 192));
        QCOMPARE(rememberedBlocks(), firstRemembered ? QStringList{"1:3:4"} : QStringList());
    }
};

QTEST_MAIN(tst_Firmware)
#include "tst_firmware.moc"
