#include "UnitList.h"

#include "CliOptions.h"
#include "Interrupt.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <QPointer>

#include <functional>

namespace {

constexpr int kColumns = 5;

bool isHeader(const QStringList& cells) {
    return cells.first().trimmed().compare(QLatin1String("id"), Qt::CaseInsensitive) == 0;
}

QString lastLine(const QByteArray& text) {
    const QList<QByteArray> lines = text.trimmed().split('\n');
    return lines.isEmpty() ? QString() : QString::fromUtf8(lines.last()).trimmed();
}

// The running children and the queue they are fed from.
class Scheduler {
public:
    Scheduler(QList<UnitOutcome>& outcomes, QString program,
              std::function<QStringList(int)> arguments, int jobs)
        : m_outcomes(outcomes), m_program(std::move(program)), m_arguments(std::move(arguments)),
          m_jobs(jobs) {}

    void run(Interrupt* interrupt) {
        if (interrupt)
            QObject::connect(interrupt, &Interrupt::interrupted, &m_loop, [this] { stop(); });
        fill();
        if (m_running > 0)
            m_loop.exec();
    }

private:
    void fill() {
        while (!m_stopped && m_running < m_jobs && m_next < m_outcomes.size())
            start(m_next++);
        if (m_running == 0)
            m_loop.quit();
    }

    void start(int index) {
        auto* child = new QProcess(&m_loop);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUELLMAR_PASSWORD"), m_outcomes[index].unit.password);
        child->setProcessEnvironment(environment);
        QObject::connect(child, &QProcess::finished, &m_loop, [this, child, index](int code) {
            UnitOutcome& outcome = m_outcomes[index];
            outcome.exitCode = child->exitStatus() == QProcess::NormalExit ? code : 3;
            outcome.output = child->readAllStandardOutput();
            outcome.reason = lastLine(child->readAllStandardError());
            child->deleteLater();
            --m_running;
            fill();
        });
        QObject::connect(child, &QProcess::errorOccurred, &m_loop,
                         [this, child, index](QProcess::ProcessError error) {
                             if (error != QProcess::FailedToStart)
                                 return;
                             m_outcomes[index].exitCode = 3;
                             m_outcomes[index].reason = child->errorString();
                             child->deleteLater();
                             --m_running;
                             fill();
                         });
        ++m_running;
        m_children << child;
        child->start(m_program, m_arguments(index));
    }

    // Ctrl-C: no unit more is started; the running ones end their steps.
    void stop() {
        m_stopped = true;
        for (QProcess* child : std::as_const(m_children))
            if (child && child->state() != QProcess::NotRunning)
                child->terminate();
    }

    QList<UnitOutcome>& m_outcomes;
    QString m_program;
    std::function<QStringList(int)> m_arguments;
    int m_jobs;
    int m_next = 0;
    int m_running = 0;
    bool m_stopped = false;
    QList<QPointer<QProcess>> m_children;
    QEventLoop m_loop;
};

} // namespace

QList<UnitEntry> ReadUnitList(const QString& fileName, QString& error) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QStringLiteral("--units: %1: %2").arg(fileName, file.errorString());
        return {};
    }
    QList<UnitEntry> units;
    int number = 0;
    while (!file.atEnd()) {
        ++number;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty())
            continue;
        QStringList cells = line.split(QLatin1Char(','));
        if (number == 1 && isHeader(cells))
            continue;
        for (QString& cell : cells)
            cell = cell.trimmed();
        bool idOk = false;
        bool portOk = false;
        cells.value(0).toInt(&idOk);
        const int port = cells.value(2).toInt(&portOk);
        if (cells.size() < kColumns - 1 || cells.size() > kColumns || !idOk || !portOk ||
            port < 1 || port > 65535 || cells.at(1).isEmpty()) {
            error = QStringLiteral("--units: %1, line %2: id, host, port, password, file")
                        .arg(fileName)
                        .arg(number);
            return {};
        }
        units << UnitEntry{cells.at(0), cells.at(1), cells.at(2), cells.at(3), cells.value(4)};
    }
    if (units.isEmpty())
        error = QStringLiteral("--units: %1 lists no unit").arg(fileName);
    return units;
}

QList<UnitOutcome> RunUnits(const QList<UnitEntry>& units, const QString& program,
                            const QStringList& common, const QStringList& commandWords,
                            bool fileIsOut, int jobs, Interrupt* interrupt) {
    QList<UnitOutcome> outcomes;
    for (const UnitEntry& unit : units) {
        UnitOutcome outcome;
        outcome.unit = unit;
        outcomes << outcome;
    }
    auto arguments = [&](int index) {
        const UnitEntry& unit = outcomes.at(index).unit;
        QStringList words = common;
        // An IPv6 address goes in brackets, so that its colons are not the port's.
        const QString host = unit.host.contains(QLatin1Char(':'))
                                 ? QLatin1Char('[') + unit.host + QLatin1Char(']')
                                 : unit.host;
        words << QStringLiteral("--tcp") << host + QLatin1Char(':') + unit.port
              << QStringLiteral("--id") << unit.id << commandWords;
        if (!unit.file.isEmpty())
            words << (fileIsOut ? QStringList{QStringLiteral("--out"), unit.file}
                                : QStringList{unit.file});
        return words;
    };
    Scheduler(outcomes, program, arguments, jobs).run(interrupt);
    return outcomes;
}

int UnitListExitCode(const QList<UnitOutcome>& outcomes) {
    int code = static_cast<int>(ExitCode::Done);
    for (const UnitOutcome& outcome : outcomes) {
        if (outcome.exitCode == static_cast<int>(ExitCode::Done))
            continue;
        if (outcome.exitCode != static_cast<int>(ExitCode::Differences))
            return static_cast<int>(ExitCode::Unit);
        code = static_cast<int>(ExitCode::Differences);
    }
    return code;
}

QString UnitLine(const UnitOutcome& outcome) {
    const UnitEntry& unit = outcome.unit;
    QString result;
    switch (outcome.exitCode) {
    case -1:
        result = QStringLiteral("não executado");
        break;
    case 0:
        result = QStringLiteral("ok");
        break;
    case 1:
        result = QStringLiteral("diferenças");
        break;
    default:
        result = QStringLiteral("falhou (%1)").arg(outcome.exitCode);
        break;
    }
    if (outcome.exitCode > 1 && !outcome.reason.isEmpty())
        result += QStringLiteral(": ") + outcome.reason;
    return QStringLiteral("%1 %2:%3 %4").arg(unit.id, unit.host, unit.port, result);
}
