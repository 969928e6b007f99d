#pragma once
// quellmar-cli run as a process while the test process keeps serving the
// simulated units (QUELLMAR_CLI: the program's path).
#include <QEventLoop>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

struct CliRun {
    int exitCode = -1; // -1: it crashed or did not end within the run's limit
    QString out;
    QString err;
};

inline CliRun RunCli(const QStringList& arguments, const QString& workDir = {},
                     int limitMs = 60000) {
    QProcess cli;
    cli.setWorkingDirectory(workDir);
    QEventLoop loop;
    QObject::connect(&cli, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&cli, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    cli.start(QStringLiteral(QUELLMAR_CLI), arguments);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    loop.exec();
    if (cli.state() != QProcess::NotRunning) {
        cli.kill();
        cli.waitForFinished();
        return {};
    }
    return {cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1,
            QString::fromUtf8(cli.readAllStandardOutput()),
            QString::fromUtf8(cli.readAllStandardError())};
}
