/*
 * Asks a unit for its firmware version over the active command connection. Answers are cached per
 * unit identifier, so a unit is asked once per connection. AskFirmwareVersion checks the
 * identifier field and sets the current identifier. It then either returns the cached version or
 * sends command 9 and times the reply with ReplyClock. Progress goes to 100 and is then cleared,
 * whether or not the query succeeded.
 */
#include "FirmwareVersionQuery.h"

#include "FirmwareVersion.h"
#include "UnitIdentifier.h"
#include "connection/ConnectionSettings.h"
#include "link/Commands.h"
#include "link/Frame.h"
#include "link/Report.h"
#include "platform/Prompts.h"
#include "runner/CommandJob.h"
#include "runner/CommandRunner.h"
#include "runner/CommandView.h"
#include "runner/JobRunner.h"

#include <QElapsedTimer>

namespace {

// Times the reply to the next step sent on runner.
class ReplyClock {
public:
    explicit ReplyClock(CommandRunner& runner) {
        // The clock restarts on every step sent, but m_elapsed is set only by the first step done
        // after a start, so later steps do not overwrite it.
        m_sent = QObject::connect(&runner, &CommandRunner::stepSent, &runner,
                                  [this] { m_clock.start(); });
        m_done = QObject::connect(&runner, &CommandRunner::stepDone, &runner, [this] {
            if (m_clock.isValid() && !m_elapsed)
                m_elapsed = static_cast<int>(m_clock.elapsed());
        });
    }
    // Both lambdas capture this, so the connections are broken before the clock is destroyed;
    // otherwise a later step on the same runner would write into a destroyed object.
    ~ReplyClock() {
        QObject::disconnect(m_sent);
        QObject::disconnect(m_done);
    }
    ReplyClock(const ReplyClock&) = delete;
    ReplyClock& operator=(const ReplyClock&) = delete;

    std::optional<int> elapsed() const { return m_elapsed; }

private:
    QMetaObject::Connection m_sent;
    QMetaObject::Connection m_done;
    QElapsedTimer m_clock;
    std::optional<int> m_elapsed;
};

KeptVersion askUnit(std::int16_t id, CommandView& view) {
    const ReplyClock clock(view.jobs().machine());
    // The version bytes are never compared: any acknowledgment of command 9 is the answer.
    const JobResult job =
        RunCommandJob(view,
                      {AcknowledgedStep(id, Command::kFirmwareVersion, Vetor(0),
                                        QStringLiteral("Buscando versão do firmware..."))},
                      true);
    if (!job.ok)
        return {};
    // A time is returned only when the acknowledgment holds a full version; a short answer comes
    // back with no time.
    return {job.answer, FirmwareVersion::Holds(job.answer) ? clock.elapsed() : std::nullopt};
}

} // namespace

KeptVersion AskFirmwareVersion(const UnitParameters& p, CommandView& view) {
    // Over TCP an empty identifier stops the query before anything is sent, and focus moves to the
    // identifier field.
    if (p.id.isEmpty() && RunSettings().transport == TransportKind::Tcp) {
        Prompts::MsgBox(QStringLiteral("Preencha campo ID NORVA!"));
        view.focusField(ParameterField::Id);
        return {};
    }
    KeptVersion result;
    Attempt(QStringLiteral("GetFirmwareVersion"), ReportVariant::LogAndBox, [&] {
        view.showProgress(25, QStringLiteral("Conectando..."));
        const std::int16_t id = SetUnitIdFromField(p);
        CommandConnection* connection = CommandConnection::Active();
        if (const KeptVersion* kept = connection ? connection->keptVersion(id) : nullptr) {
            result = *kept;
            return;
        }
        result = askUnit(id, view);
        // Only a reply holding all four version bytes is cached, so a short or failed answer is
        // asked again next time.
        if (connection && FirmwareVersion::Holds(result.reply))
            connection->keepVersion(id, result);
    });
    view.showProgress(100, QStringLiteral("Pronto!"));
    view.showProgress(0, QString());
    return result;
}

QByteArray GetFirmwareVersion(const UnitParameters& p, CommandView& view) {
    return AskFirmwareVersion(p, view).reply;
}

void ForgetFirmwareVersions() {
    if (CommandConnection* connection = CommandConnection::Active())
        connection->forgetVersions();
}
