/*
 * Tests the reading and writing of one unit's configuration file. The tests build a parameter set
 * in code and turn it into file bytes with ConfigFileBytes, then compare the result with a fixed
 * byte table. Files are read back in two ways: a lenient load (CarregaArquivo) and a strict check
 * (ConfigFileFault). The window's Save, Open and New commands are driven through a
 * Prompts::Script, which queues dialog answers and records every prompt shown, so each test can
 * assert on exactly what the user would have seen. A fresh temporary folder and an emptied
 * settings store are set up before every test, so no test depends on another.
 */
#include "app/FileCommands.h"
#include "app/StoredForm.h"
#include "app/frmTerminal.h"
#include "config/ConfigFile.h"
#include "config/ParameterSettings.h"
#include "connection/frmProperties.h"
#include "platform/Prompts.h"
#include "platform/SettingsStore.h"
#include "support/FileSizeLimit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>

namespace {

QByteArray readFile(const QString& path) {
    // A file that cannot be opened reads back as an empty array, so a missing file compares equal
    // to empty contents.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // QVERIFY returns only from this helper, so a failed open marks the test failed while the
    // caller still goes on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A stored set with a different value in every line of the file, some outside ASCII.
StoredParameters everyField() {
    // Every text field is set to a distinct value, so a field written on the wrong line of the
    // file makes the byte comparison fail.
    StoredParameters s;
    UnitParameters& p = s.unit;
    const std::pair<QString*, const char*> texts[] = {
        {&p.hwPassword, "4321"}, {&p.pin, "1111"},
        {&p.apn, "açaí.net"},    {&p.username, "usuário"},
        {&p.password, "s€nha"},  {&p.ip, "10.1.2.3"},
        {&p.port, "5000"},       {&p.id, "77"},
        {&p.delay, "12"},        {&p.tmpAutentica, "5"},
        {&p.fone1, "5511999"},   {&p.fone2, "5511888"},
        {&p.newId, "78"},        {&p.ip2, "srv.example"},
        {&p.port2, "5001"},      {&p.apn2, "apn2"},
        {&p.username2, "user2"}, {&p.password2, "pw2"},
        {&p.dutyCicleOn, "10"},  {&p.dutyCicleTotal, "60"},
    };
    // The literals are decoded as UTF-8 here, while the file table holds the same characters in
    // the unit's code page, so the round trip tests that conversion too.
    for (const auto& [field, text] : texts)
        *field = QString::fromUtf8(text);
    // The speed is stored as an index into SpeedEntries(), not as the text; if "19200" were
    // missing, indexOf would give -1.
    p.speed = static_cast<int>(SpeedEntries().indexOf(QStringLiteral("19200")));
    // Parity index 0 is written to the file as the word "None" on its eleventh line.
    p.setParity(0);
    p.setStopBit(true);
    p.criptografia = true;
    p.enableDutyCicle = true;
    s.connection.lineSettings = QStringLiteral("19200,e,8,2");
    s.connection.commPort = 3;
    s.connection.wait = QStringLiteral("0.5");
    s.connection.retry = QStringLiteral("4");
    return s;
}

// The 29 lines everyField gives, in the unit's code page.
const QByteArray kEveryFieldFile =
    "4321\r\n1111\r\na\xe7\x61\xed.net\r\nusu\xe1rio\r\ns\x80nha\r\n"
    "10.1.2.3\r\n5000\r\n19200,e,8,2\r\n77\r\n19200\r\nNone\r\n12\r\n"
    " 3 \r\n0.5\r\n5\r\n4\r\n5511999\r\n5511888\r\n78\r\n"
    "srv.example\r\n5001\r\n1\r\napn2\r\nuser2\r\npw2\r\n 1 \r\n"
    " 1 \r\n10\r\n60\r\n";

// Every destination of the file, as the window shows it.
QByteArray windowFile(const frmTerminal& w) {
    // FormStored reads the window back into a parameter set, so comparing its bytes checks that
    // ShowStored filled every control.
    return ConfigFileBytes(FormStored(w));
}

} // namespace

// The configuration file of one unit: 29 CR LF lines in Windows-1252.
class ConfigFileTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void bytesOfEveryField();
    void writeThenLoadRestoresEveryField();
    void saveWritesTheLinesByteForByte();
    void saveThenOpenRestoresEveryField();
    void saveAddsTheDefaultExtension();
    void completedNameReplacesOnlyOnSim();
    void saveCancelledWritesNothing();
    void failingSaveLeavesTheOldFileIntact();
    void saveNeverReplacesAPipe();
    void shortFileFillsItsLinesSilently();
    void otherLineEndsReadTheSame_data();
    void otherLineEndsReadTheSame();
    void strictLoadNamesWhatItCannotTake_data();
    void strictLoadNamesWhatItCannotTake();
    void unknownSpeedEndsTheLoad();
    void emptyParityLineLoadsAsNoSelection();
    void missingFileEndsSilently();
    void retiraExtensao_data();
    void retiraExtensao();
    void retiraExtensaoWithoutExtensionReports();
    void newKeepsPhonesAndDutyCycle();
    void unsavedChangesAsk_data();
    void unsavedChangesAsk();
    void openCancelledLoadsNothing();
    void dialogFilterAndFileName();
    void noSpeedLoadsBackAsNoSelection_data();
    void noSpeedLoadsBackAsNoSelection();
    void notAConfigurationFileIsRefused_data();
    void notAConfigurationFileIsRefused();
    void savedFileIsOwnerOnly_data();
    void savedFileIsOwnerOnly();

private:
    // Recreated in init before each test; the old QTemporaryDir is destroyed then, and with it the
    // files the previous test left.
    std::unique_ptr<QTemporaryDir> m_folder;
    QString path(const char* name) const { return m_folder->filePath(QString::fromLatin1(name)); }
};

// Qt Test runs init before every test function, so each test starts with an empty folder and no
// loaded properties.
void ConfigFileTest::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    UnloadProperties();
    // Removing the settings store file lets the Open tests check whether anything was stored,
    // simply by testing whether the file exists.
    QFile::remove(SettingsStore::FilePath(QStringLiteral("Quellmar")));
}

void ConfigFileTest::bytesOfEveryField() {
    QCOMPARE(ConfigFileBytes(everyField()), kEveryFieldFile);
}

void ConfigFileTest::writeThenLoadRestoresEveryField() {
    // WriteConfigFile gives a false result on success, hence the negation.
    QVERIFY(!WriteConfigFile(path("unit.k57"), everyField()));
    StoredParameters loaded;
    // The script stays alive to the end of the test, so any prompt shown during the load would
    // show up in shown().
    Prompts::Script script;
    QCOMPARE(CarregaArquivo(path("unit.k57"), loaded), LoadResult::Loaded);
    QCOMPARE(loaded, everyField());
    QVERIFY(script.shown().isEmpty());
}

void ConfigFileTest::saveWritesTheLinesByteForByte() {
    frmTerminal w;
    ShowStored(w, everyField());
    QCOMPARE(windowFile(w), kEveryFieldFile);
    Prompts::Script script;
    // The queued text answers the save dialog in place of a user typing the path.
    script.text(path("unit.k57"));
    mnuSave_Click(w);
    QCOMPARE(readFile(path("unit.k57")), kEveryFieldFile);
    // The current file name is kept without its .k57 extension.
    QCOMPARE(w.currentFileName, path("unit"));
    QVERIFY(script.messages().isEmpty());
}

void ConfigFileTest::saveThenOpenRestoresEveryField() {
    frmTerminal w;
    ShowStored(w, everyField());
    // Marked dirty so the test can check that a successful save clears the flag.
    w.unsavedChanges = true;
    Prompts::Script script;
    script.text(path("unit.k57"));
    mnuSave_Click(w);
    QVERIFY(!w.unsavedChanges);

    frmTerminal other;
    // Unloading between the windows means the second window gets its values only from the file.
    UnloadProperties();
    script.text(path("unit.k57"));
    mnuOpen_Click(other);
    QCOMPARE(windowFile(other), kEveryFieldFile);
    QCOMPARE(other.currentFileName, path("unit"));
    QVERIFY(script.messages().isEmpty());
    // Open stores what it loaded.
    QCOMPARE(SettingsStore::GetSetting(QStringLiteral("Quellmar"), QStringLiteral("Fieldbeacon"),
                                       QStringLiteral("APN")),
             QStringLiteral("açaí.net"));
}

void ConfigFileTest::saveAddsTheDefaultExtension() {
    frmTerminal w;
    Prompts::Script script;
    script.text(path("semextensao"));
    // The name typed has no extension, so the save completes it to semextensao.k57, while the
    // current name stays bare.
    mnuSave_Click(w);
    QVERIFY(QFile::exists(path("semextensao.k57")));
    QCOMPARE(w.currentFileName, path("semextensao"));
}

// A name completed with the extension that names an existing file is asked
// about, with "Não" for Enter; "Não" leaves that file alone.
void ConfigFileTest::completedNameReplacesOnlyOnSim() {
    const QByteArray old = "previous contents\r\n";
    writeFile(path("unit.k57"), old);
    frmTerminal w;
    Prompts::Script script;
    // The name is given without its extension; the completed name then matches the file written
    // just above, which triggers the replace question.
    script.text(path("unit"));
    script.answer(Prompts::Answer::No);
    mnuSave_Click(w);
    // Two prompts: the save dialog, then the Yes/No question about replacing the file.
    QCOMPARE(script.shown().size(), 2);
    QCOMPARE(script.shown()[1].buttons, Prompts::Buttons::YesNo);
    QCOMPARE(script.shown()[1].defaultButton, std::optional<Prompts::Answer>(Prompts::Answer::No));
    QFile file(path("unit.k57"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);
}

void ConfigFileTest::saveCancelledWritesNothing() {
    frmTerminal w;
    w.currentFileName = QStringLiteral("before");
    w.unsavedChanges = true;
    Prompts::Script script;
    // With no queued text the save dialog is cancelled, so the folder stays empty and the name and
    // the dirty flag stay as they were.
    mnuSave_Click(w);
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), QStringList());
    QCOMPARE(w.currentFileName, QStringLiteral("before"));
    QVERIFY(w.unsavedChanges);
}

// The disk refuses the save part-way (a file-size limit stands in for a full disk).
void ConfigFileTest::failingSaveLeavesTheOldFileIntact() {
    const QByteArray old = "previous contents\r\n";
    writeFile(path("unit.k57"), old);
    frmTerminal w;
    StoredParameters s = everyField();
    // A 4096-character APN makes the file larger than the 1024-byte limit set below, so the write
    // fails part-way.
    s.unit.apn = QString(4096, QLatin1Char('a'));
    ShowStored(w, s);
    w.currentFileName = QStringLiteral("before");
    w.unsavedChanges = true;

    Prompts::Script script;
    script.text(path("unit.k57"));
    {
        // The limit is scoped to this block, so it ends before the file is read back.
        const FileSizeLimit fullDisk(1024);
        mnuSave_Click(w);
    }

    QCOMPARE(readFile(path("unit.k57")), old);
    // Only the old file remains in the folder, so the failed save left no partial or temporary
    // file beside it.
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files),
             QStringList{QStringLiteral("unit.k57")});
    QCOMPARE(w.currentFileName, QStringLiteral("before"));
    QVERIFY(w.unsavedChanges);
    // Said, with the path and the reason.
    QCOMPARE(script.messages().size(), 1);
    QVERIFY2(script.messages()[0].startsWith(
                 QStringLiteral("Não foi possível gravar o arquivo %1: ").arg(path("unit.k57"))),
             qPrintable(script.messages()[0]));
    // The message must be longer than the fixed text plus the path, which is only true if some
    // reason follows the ": ".
    QVERIFY(script.messages()[0].size() >
            QStringLiteral("Não foi possível gravar o arquivo : ").size() +
                path("unit.k57").size());
}

// A pipe where the file would go stays a pipe, and nothing is written into it.
void ConfigFileTest::saveNeverReplacesAPipe() {
    const QString fifo = path("unit.k57");
    // Created with mode 0600; the save is then pointed at this FIFO instead of a regular file.
    QVERIFY(::mkfifo(qPrintable(fifo), 0600) == 0);
    frmTerminal w;
    ShowStored(w, everyField());
    Prompts::Script script;
    script.text(fifo);
    mnuSave_Click(w);
    struct stat node {};
    // After the save, the node must still exist and still be a FIFO.
    QVERIFY(::stat(qPrintable(fifo), &node) == 0 && S_ISFIFO(node.st_mode));
    QCOMPARE(script.messages().size(), 1);
    QVERIFY2(script.messages()[0].contains(QStringLiteral("não é um arquivo comum")),
             qPrintable(script.messages()[0]));
}

void ConfigFileTest::shortFileFillsItsLinesSilently() {
    // Splitting on LF gives each line with its CR still on it, plus one empty piece after the last
    // LF. The first 20 pieces joined back with LF and one final LF give exactly the first 20 CRLF
    // lines.
    QList<QByteArray> lines = kEveryFieldFile.split('\n');
    const QByteArray twenty = lines.mid(0, 20).join('\n') + '\n';
    writeFile(path("short.k57"), twenty);
    StoredParameters s;
    // These fields come from the file's 21st, 23rd and 29th lines. Because the file stops after
    // its 20th line, they must keep the values set here.
    s.unit.port2 = QStringLiteral("kept21");
    s.unit.apn2 = QStringLiteral("kept23");
    s.unit.dutyCicleTotal = QStringLiteral("kept29");
    Prompts::Script script;
    QCOMPARE(CarregaArquivo(path("short.k57"), s), LoadResult::Loaded);
    QCOMPARE(s.unit.hwPassword, QStringLiteral("4321"));
    QCOMPARE(s.unit.ip2, QStringLiteral("srv.example")); // line 20
    QCOMPARE(s.unit.port2, QStringLiteral("kept21"));
    QCOMPARE(s.unit.apn2, QStringLiteral("kept23"));
    QCOMPARE(s.unit.dutyCicleTotal, QStringLiteral("kept29"));
    // The stop bit comes from a line after the 20th, so it keeps the default of a new set.
    QVERIFY(!s.unit.stopBit());
    QVERIFY(script.shown().isEmpty());
}

// A file saved where lines end at LF (or CR) holds the same values.
void ConfigFileTest::otherLineEndsReadTheSame_data() {
    QTest::addColumn<QByteArray>("end");
    QTest::newRow("LF") << QByteArray("\n");
    QTest::newRow("CR") << QByteArray("\r");
}

void ConfigFileTest::otherLineEndsReadTheSame() {
    QFETCH(QByteArray, end);
    // Each CRLF becomes the tested ending, leaving the values unchanged.
    writeFile(path("ends.k57"), QByteArray(kEveryFieldFile).replace("\r\n", end));
    StoredParameters s;
    Prompts::Script script;
    QCOMPARE(CarregaArquivo(path("ends.k57"), s), LoadResult::Loaded);
    // Writing the loaded set back out with CRLF must rebuild the original table, byte for byte.
    QCOMPARE(ConfigFileBytes(s), kEveryFieldFile);
    StoredParameters strict;
    // An empty optional means the strict check found no fault and loaded the set.
    QCOMPARE(ConfigFileFault(path("ends.k57"), strict), std::optional<QString>());
    QCOMPARE(ConfigFileBytes(strict), kEveryFieldFile);
}

// The command line refuses a file it cannot take whole, naming the line and
// the value's name; the set is left as it was.
void ConfigFileTest::strictLoadNamesWhatItCannotTake_data() {
    QTest::addColumn<QByteArray>("bytes"); // empty: no file at all
    QTest::addColumn<QString>("fault");
    // Only the tenth line is "19200" by itself, since the eighth line goes on with ",e,8,2", so
    // only the speed line changes to a value the speed list lacks.
    const QByteArray speed = QByteArray(kEveryFieldFile).replace("\r\n19200\r\n", "\r\n14400\r\n");
    QTest::newRow("missing") << QByteArray() << QStringLiteral("não existe.");
    QTest::newRow("short")
        << QByteArray("4321\r\n1111\r\napn\r\n")
        << QStringLiteral("linha 4 (Username): falta a linha; o arquivo tem 3 de 29 linhas.");
    QTest::newRow("unknown speed")
        << speed << QStringLiteral("linha 10 (Speed): o valor não pôde ser lido.");
    // The length is given as 9 so that the embedded NUL stays in the array and does not end the
    // literal.
    QTest::newRow("NUL") << QByteArray("4321\r\n\0\r\n", 9)
                         << QStringLiteral("não é um arquivo de configuração.");
}

void ConfigFileTest::strictLoadNamesWhatItCannotTake() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, fault);
    // For the "missing" row nothing is written, so the path does not exist.
    if (!bytes.isEmpty())
        writeFile(path("bad.k57"), bytes);
    StoredParameters s;
    s.unit.pin = QStringLiteral("kept");
    Prompts::Script script;
    const std::optional<QString> found = ConfigFileFault(path("bad.k57"), s);
    QVERIFY(found);
    // The fault must name the file, either as its prefix or somewhere inside the text.
    QVERIFY2(found->startsWith(path("bad.k57")) || found->contains(path("bad.k57")),
             qPrintable(*found));
    QVERIFY2(found->endsWith(fault), qPrintable(*found));
    // The pin set before the check proves that a refused file changes none of the set.
    QCOMPARE(s.unit.pin, QStringLiteral("kept"));
    QVERIFY(script.shown().isEmpty());
}

void ConfigFileTest::unknownSpeedEndsTheLoad() {
    QByteArray file = kEveryFieldFile;
    file.replace("\r\n19200\r\n", "\r\n14400\r\n");
    writeFile(path("speed.k57"), file);
    StoredParameters s;
    Prompts::Script script;
    // The lenient load reads the lines in order and stops at the speed line without a prompt: id
    // from the ninth line is kept, while speed, parity and delay keep the defaults of a new set.
    CarregaArquivo(path("speed.k57"), s);
    QCOMPARE(s.unit.id, QStringLiteral("77")); // line 9
    QCOMPARE(s.unit.speed, -1);
    QCOMPARE(s.unit.parity(), -1);
    QCOMPARE(s.unit.delay, QString());
    QVERIFY(script.shown().isEmpty());
}

// A set saved without a parity must load back whole.
void ConfigFileTest::emptyParityLineLoadsAsNoSelection() {
    StoredParameters saved = everyField();
    // Parity -1 means nothing selected; the file must still load through its last line.
    saved.unit.setParity(-1);
    saved.unit.setStopBit(false);
    writeFile(path("noparity.k57"), ConfigFileBytes(saved));
    StoredParameters other;
    // Starting from parity 2 shows that the empty parity line actually overwrites the value with
    // -1.
    other.unit.setParity(2);
    CarregaArquivo(path("noparity.k57"), other);
    QCOMPARE(other.unit.parity(), -1);
    QCOMPARE(other.unit.dutyCicleTotal, QStringLiteral("60"));
}

void ConfigFileTest::missingFileEndsSilently() {
    StoredParameters s;
    s.unit.hwPassword = QStringLiteral("kept");
    const StoredParameters before = s;
    Prompts::Script script;
    // The lenient load reports Loaded even when the file is missing, and leaves the set unchanged;
    // the strict check reports "não existe." instead.
    QCOMPARE(CarregaArquivo(path("nothere.k57"), s), LoadResult::Loaded);
    QCOMPARE(s, before);
    QVERIFY(script.shown().isEmpty());
}

void ConfigFileTest::retiraExtensao_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cut");
    QTest::newRow("lower case") << "/units/a.k57"
                                << "/units/a";
    QTest::newRow("upper case") << "/units/A.K57"
                                << "/units/A";
    // The cut is made at the first ".k57", matched without regard to case, even when it is inside
    // a folder name.
    QTest::newRow("folder holding .k57") << "/units/old.k57files/a.k57"
                                         << "/units/old";
    QTest::newRow("only the extension") << ".k57"
                                        << "";
}

void ConfigFileTest::retiraExtensao() {
    QFETCH(QString, text);
    QFETCH(QString, cut);
    Prompts::Script script;
    QCOMPARE(RetiraExtensao(text), cut);
    QVERIFY(script.shown().isEmpty());
}

void ConfigFileTest::retiraExtensaoWithoutExtensionReports() {
    frmTerminal w;
    Prompts::Script script;
    // A name without .k57 is kept whole, and the cut reports its error in a message titled with
    // the procedure's name.
    SetCurrentFile(w, QStringLiteral("/units/a.txt"));
    QCOMPARE(w.currentFileName, QStringLiteral("/units/a.txt"));
    QCOMPARE(script.messages(),
             QStringList{QStringLiteral("RetiraExtensao: 5 Invalid procedure call or argument")});
    QCOMPARE(script.shown().first().title, QStringLiteral("RetiraExtensao"));
}

void ConfigFileTest::newKeepsPhonesAndDutyCycle() {
    frmTerminal w;
    ShowStored(w, everyField());
    // The key is not part of the parameter set, so it is typed directly to check that New clears
    // it as well.
    w.txtKey->setText(QStringLiteral("chave"));
    w.currentFileName = QStringLiteral("unit");
    Prompts::Script script;
    mnuNew_Click(w);
    for (QLineEdit* field :
         {w.txtHwPassword, w.txtPIN, w.txtAPN, w.txtAPN2, w.txtUsername, w.txtUsername2,
          w.txtPassword, w.txtPassword2, w.txtIP, w.txtIP2, w.txtPort, w.txtPort2, w.txtId,
          w.txtNewId, w.txtDelay, w.txtTmpAutentica, w.txtKey})
        QCOMPARE(field->text(), QString());
    // New leaves both combo boxes with no selection, not on their first entry.
    QCOMPARE(w.cboSpeed->currentIndex(), -1);
    QCOMPARE(w.cboParity->currentIndex(), -1);
    QVERIFY(!w.ckStopBit->isChecked());
    QVERIFY(!w.ckCriptografia->isChecked());
    // Phones and the duty-cycle settings survive New, while every other field is cleared.
    QCOMPARE(w.txtFone1->text(), QStringLiteral("5511999"));
    QCOMPARE(w.txtFone2->text(), QStringLiteral("5511888"));
    QVERIFY(w.ckEnableDutyCicle->isChecked());
    QCOMPARE(w.txtDutyCicleOn->text(), QStringLiteral("10"));
    QCOMPARE(w.txtDutyCicleTotal->text(), QStringLiteral("60"));
    QCOMPARE(w.currentFileName, QString());
    QVERIFY(script.shown().isEmpty());
}

// New and Open ask first while the parameter set has unsaved changes.
void ConfigFileTest::unsavedChangesAsk_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("goesOn");
    QTest::newRow("New, No") << "new" << int(Prompts::Answer::No) << false;
    QTest::newRow("New, Yes") << "new" << int(Prompts::Answer::Yes) << true;
    QTest::newRow("Open, No") << "open" << int(Prompts::Answer::No) << false;
    QTest::newRow("Open, Yes") << "open" << int(Prompts::Answer::Yes) << true;
}

void ConfigFileTest::unsavedChangesAsk() {
    QFETCH(QString, command);
    QFETCH(int, answer);
    QFETCH(bool, goesOn);
    frmTerminal w;
    w.txtAPN->setText(QStringLiteral("edited"));
    w.unsavedChanges = true;
    Prompts::Script script;
    // The answer is stored as an int in the data table and cast back to the enum here.
    script.answer(static_cast<Prompts::Answer>(answer));
    if (command == QLatin1String("new"))
        mnuNew_Click(w);
    else
        mnuOpen_Click(w); // the open dialog is then cancelled
    QCOMPARE(script.messages(),
             QStringList{QStringLiteral("Arquivo não está salvo. Deseja continuar mesmo assim?")});
    const Prompts::Record& asked = script.shown().first();
    QCOMPARE(asked.title, QStringLiteral("Aviso"));
    QCOMPARE(asked.icon, Prompts::Icon::Critical);
    QCOMPARE(asked.buttons, Prompts::Buttons::YesNo);
    QCOMPARE(asked.defaultButton, std::optional(Prompts::Answer::No));
    // For Open, going on means the file dialog was shown as a second prompt; for New, it means the
    // fields were cleared.
    const bool dialogShown = script.shown().size() == 2;
    const bool cleared = w.txtAPN->text().isEmpty();
    // The check picks the outcome that matters for each command and compares it with the expected
    // row.
    QCOMPARE(command == QLatin1String("new") ? cleared : dialogShown, goesOn);
}

void ConfigFileTest::openCancelledLoadsNothing() {
    frmTerminal w;
    w.txtAPN->setText(QStringLiteral("kept"));
    Prompts::Script script;
    mnuOpen_Click(w);
    // With no unsaved changes, Open shows only the file dialog, and cancelling it loads nothing
    // and stores nothing.
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown().first().kind, Prompts::Kind::OpenFile);
    QCOMPARE(w.txtAPN->text(), QStringLiteral("kept"));
    QVERIFY(!QFile::exists(SettingsStore::FilePath(QStringLiteral("Quellmar"))));
}

// The dialog starts with the "K57mv Files" filter; Open replaces it by "*.k57" for good.
void ConfigFileTest::dialogFilterAndFileName() {
    frmTerminal w;
    Prompts::Script script;
    // No text is queued, so each of these three dialogs is cancelled; the test only looks at the
    // filter each one showed.
    mnuSave_Click(w);
    mnuOpen_Click(w);
    mnuSave_Click(w);
    QCOMPARE(script.shown().size(), 3);
    QCOMPARE(script.shown().at(0).text, QStringLiteral("K57mv Files (*.k57)"));
    QCOMPARE(script.shown().at(1).text, QStringLiteral("*.k57"));
    QCOMPARE(script.shown().at(2).text, QStringLiteral("*.k57"));
    script.text(path("chosen.k57"));
    mnuSave_Click(w);
    // The dialog keeps the last chosen file name for its next use.
    QCOMPARE(w.dlgCommonDialog.fileName, path("chosen.k57"));
}

// "No speed" must not come back as the empty tenth entry, which the unit is sent as 600 bit/s.
void ConfigFileTest::noSpeedLoadsBackAsNoSelection_data() {
    QTest::addColumn<bool>("throughFile");
    QTest::addColumn<int>("speedIndex");
    QTest::newRow("file, nothing selected") << true << -1;
    // Index 9 is the empty tenth speed entry; it must load back as -1 just like "nothing
    // selected".
    QTest::newRow("file, the empty entry") << true << 9;
    QTest::newRow("store, nothing selected") << false << -1;
    QTest::newRow("store, the empty entry") << false << 9;
}

void ConfigFileTest::noSpeedLoadsBackAsNoSelection() {
    QFETCH(bool, throughFile);
    QFETCH(int, speedIndex);
    StoredParameters saved = everyField();
    saved.unit.speed = speedIndex;
    if (throughFile)
        writeFile(path("nospeed.k57"), ConfigFileBytes(saved));
    else
        SaveSettings(saved);

    StoredParameters other;
    // Starting from index 4 shows that the load really overwrites the speed.
    other.unit.speed = 4;
    Prompts::Script script;
    if (throughFile)
        CarregaArquivo(path("nospeed.k57"), other);
    else
        LoadSettings(other);

    QCOMPARE(other.unit.speed, -1);
    QCOMPARE(other.unit.dutyCicleTotal, QStringLiteral("60")); // the rest still loads
    QVERIFY(script.shown().isEmpty());
}

// Open of something that is no configuration file says so and changes nothing:
// no field, no current file name, nothing in the settings store.
void ConfigFileTest::notAConfigurationFileIsRefused_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("refused");
    // With a limit of 65536 bytes, the first row pads the file to 65537 bytes and is refused,
    // while the second is exactly 65536 bytes and is accepted.
    const qsizetype limit = 64 * 1024;
    QTest::newRow("over 64 KiB") << kEveryFieldFile +
                                        QByteArray(limit + 1 - kEveryFieldFile.size(), 'x')
                                 << true;
    QTest::newRow("exactly 64 KiB")
        << kEveryFieldFile + QByteArray(limit - kEveryFieldFile.size(), 'x') << false;
    QByteArray withNul = kEveryFieldFile;
    // Replaces the third byte of the first line with NUL.
    withNul[2] = '\0';
    QTest::newRow("a NUL byte") << withNul << true;
    // A NUL after the last expected line is still refused, so the whole file is checked, not only
    // its first 29 lines.
    QTest::newRow("a NUL byte past the 29 lines") << kEveryFieldFile + '\0' << true;
}

void ConfigFileTest::notAConfigurationFileIsRefused() {
    QFETCH(QByteArray, contents);
    QFETCH(bool, refused);
    writeFile(path("unit.k57"), contents);
    frmTerminal w;
    w.txtHwPassword->setText(QStringLiteral("kept"));
    w.currentFileName = QStringLiteral("before");
    Prompts::Script script;
    script.text(path("unit.k57"));

    mnuOpen_Click(w);

    // An accepted file must load normally: the first line's value reaches the window, and no
    // message is shown.
    if (!refused) {
        QCOMPARE(w.txtHwPassword->text(), QStringLiteral("4321"));
        QVERIFY(script.messages().isEmpty());
        return;
    }
    QCOMPARE(script.messages(),
             QStringList{QStringLiteral("O arquivo unit.k57 não é um arquivo de configuração.")});
    QCOMPARE(w.txtHwPassword->text(), QStringLiteral("kept"));
    QCOMPARE(w.currentFileName, QStringLiteral("before"));
    // A refused file must not reach the settings store either.
    QVERIFY(!QFile::exists(SettingsStore::FilePath(QStringLiteral("Quellmar"))));

    // The value itself is left as it was.
    StoredParameters s;
    s.unit.hwPassword = QStringLiteral("kept");
    const StoredParameters before = s;
    // The lenient load reports the refusal as its own result and leaves the set untouched.
    QCOMPARE(CarregaArquivo(path("unit.k57"), s), LoadResult::NotAConfigurationFile);
    QCOMPARE(s, before);
}

// The file holds the unit password and the PIN.
void ConfigFileTest::savedFileIsOwnerOnly_data() {
    QTest::addColumn<bool>("replacing");
    QTest::newRow("new file") << false;
    QTest::newRow("replacing a world-readable file") << true;
}

void ConfigFileTest::savedFileIsOwnerOnly() {
    QFETCH(bool, replacing);
    if (replacing) {
        writeFile(path("unit.k57"), "old\r\n");
        // Gives the old file read access for group and others, so the test can check that a
        // replace drops them.
        QVERIFY(QFile::setPermissions(path("unit.k57"), QFile::ReadOwner | QFile::WriteOwner |
                                                            QFile::ReadGroup | QFile::ReadOther));
    }
    QVERIFY(!WriteConfigFile(path("unit.k57"), everyField()));

    QCOMPARE(readFile(path("unit.k57")), kEveryFieldFile);
    QCOMPARE(QFile::permissions(path("unit.k57")) &
                 QFile::Permissions(0x7077), // owner, group, others
             QFile::Permissions(QFile::ReadOwner | QFile::WriteOwner));
}

QTEST_MAIN(ConfigFileTest)
#include "tst_configfile.moc"
