/*
 * Checks where the program keeps its files and how it makes their folders. The state folder is
 * derived from XDG_STATE_HOME when that is absolute, or from ~/.local/state otherwise. File
 * dialogs start in Documents, or in home when Documents is missing, until a chosen file makes its
 * own folder the next start. Every folder level the program creates, whether through the error
 * log, a firmware resume record or MakePrivateFolder, must be owner-only even under a umask of 0.
 */
#include "firmware/FirmwareResume.h"
#include "link/ErrorLog.h"
#include "platform/Paths.h"
#include "platform/Prompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Where the program keeps the user's files: XDG folders and file dialogs that
// never start in the current folder.
class PathsTest : public QObject {
    Q_OBJECT

private slots:
    void stateFolder_data();
    void stateFolder();
    void dialogsStartInDocumentsThenInTheFolderUsedLast();
    void foldersThatHoldSecretsAreTheOwnersAlone_data();
    void foldersThatHoldSecretsAreTheOwnersAlone();
};

void PathsTest::stateFolder_data() {
    QTest::addColumn<QString>("stateHome");
    QTest::addColumn<QString>("expected");
    const QString home = QDir::homePath();
    QTest::newRow("set") << "/var/tmp/state"
                         << "/var/tmp/state/Quellmar";
    // A null stateHome means the variable is unset; an empty but non-null value would instead be
    // put into the environment.
    QTest::newRow("unset") << QString() << home + "/.local/state/Quellmar";
    // A relative XDG_STATE_HOME is ignored, and the default under home is used.
    QTest::newRow("relative, ignored") << "state" << home + "/.local/state/Quellmar";
}

void PathsTest::stateFolder() {
    QFETCH(QString, stateHome);
    QFETCH(QString, expected);
    if (stateHome.isNull())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", stateHome.toUtf8());
    QCOMPARE(Paths::StateFolder(), expected);
}

void PathsTest::dialogsStartInDocumentsThenInTheFolderUsedLast() {
    // Without a documents folder: home.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir(documents).removeRecursively();
    // A start of "." resolves to home while there is no documents folder.
    QCOMPARE(Paths::DialogStart(QStringLiteral(".")), QDir::homePath());
    QVERIFY(QDir().mkpath(documents));
    QCOMPARE(Paths::DialogStart(QStringLiteral(".")), documents);
    QCOMPARE(Paths::DialogStart(QString()), documents);
    // A bare file name is joined onto the start folder.
    QCOMPARE(Paths::DialogStart(QStringLiteral("unit.k57")), documents + "/unit.k57");

    // A file chosen in a dialog makes its folder the next start; an absolute start stays.
    QTemporaryDir used;
    const QString chosen = used.filePath(QStringLiteral("unit.k57"));
    Prompts::Script script;
    script.text(chosen);
    QCOMPARE(Prompts::OpenFileName(QStringLiteral("Abrir"), QStringLiteral("*.k57"),
                                   QStringLiteral(".")),
             chosen);
    // The file chosen through the scripted dialog made its folder the start for ".".
    QCOMPARE(Paths::DialogStart(QStringLiteral(".")), used.path());
    // A pattern is joined onto the last folder, just as a file name is.
    QCOMPARE(Paths::DialogStart(QStringLiteral("*.hex")), used.filePath(QStringLiteral("*.hex")));
    QCOMPARE(Paths::DialogStart(QStringLiteral("/srv/x.k57")), QStringLiteral("/srv/x.k57"));
    // A cancelled dialog keeps the folder.
    QCOMPARE(Prompts::SaveFileName(QStringLiteral("Salvar"), QStringLiteral("*.k57")), QString());
    QCOMPARE(Paths::DialogStart(QStringLiteral(".")), used.path());
}

void PathsTest::foldersThatHoldSecretsAreTheOwnersAlone_data() {
    QTest::addColumn<QString>("made"); // what makes the folder, from an empty state home
    QTest::newRow("the error log") << "log";
    QTest::newRow("a firmware resume record") << "resume";
    QTest::newRow("the settings") << "settings";
}

// Even with a umask that lets everyone in, each level the program makes is 0700.
void PathsTest::foldersThatHoldSecretsAreTheOwnersAlone() {
    QFETCH(QString, made);
    QTemporaryDir home;
    qputenv("XDG_STATE_HOME", (home.path() + "/state").toUtf8());
    // A umask of 0 would leave new folders open to everyone, so only the program's own modes can
    // make them 0700. The old mask is restored before any check can fail.
    const mode_t saved = umask(0);
    QString folder;
    if (made == "log") {
        LogError(QStringLiteral("test: a line"));
        folder = Paths::StateFolder();
    } else if (made == "resume") {
        // Acknowledging a block writes a resume record, which creates the resume folder under the
        // state folder.
        FirmwareResume(QStringLiteral("tcp 127.0.0.1:1"), 1, QByteArray(32, 'x'), 4)
            .Acknowledged(1);
        folder = Paths::StateFolder() + QStringLiteral("/resume");
    } else {
        folder = home.path() + QStringLiteral("/config/Quellmar");
        QVERIFY(Paths::MakePrivateFolder(folder));
    }
    umask(saved);
    qunsetenv("XDG_STATE_HOME");
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                     QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    // Walks from the deepest folder up to the temporary home, not including it. For resume that is
    // state/Quellmar/resume, then state/Quellmar, then state. The User flags appear alongside the
    // Owner flags because the test process owns these folders.
    for (QString level = folder; level != home.path(); level = QFileInfo(level).path())
        QCOMPARE(QFileInfo(level).permissions(), owner);
}

QTEST_MAIN(PathsTest)
#include "tst_paths.moc"
