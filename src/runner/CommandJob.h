#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

// One step of a command runner job: the frame to send, the reply expected for
// it (the acknowledgment of the command) and the caption shown meanwhile.
struct CommandStep {
    QByteArray frame;
    QByteArray expected;
    QString caption;
};

// The step for command cmd with its payload, acknowledged by 254 and the
// command code.  Both frames carry a zero CRC field while "Bypass Checksum" is
// ticked in the command's settings.
CommandStep AcknowledgedStep(std::int16_t id, std::uint8_t cmd, const QByteArray& payload,
                             const QString& caption);

// Steps whose effect is not idempotent (a reset, the counter reset, an SMS,
// a SIM switch, the identifier change) go out once for each time the
// operator asks: never retried, never sent again on a line opened afresh.
// What follows them (the restart probe, a read) decides how they went.
bool SentOnce(const CommandStep& step);

// What one job of a command came to.
struct JobResult {
    bool ok = false;
    QByteArray answer;           // Acknowledge: the last step's reply, when every step succeeded
    QList<QByteArray> collected; // Collect: one entry per request, in request order
    int acknowledged = 0;        // Acknowledge: steps acknowledged, from the head
    int sent = 0;                // steps that went out at least once, from the head
    bool lineLost = false;       // the line went away under the run (not a cancel)
    bool heard = false;          // bytes came back during the run, whatever they were
    bool refused = false;        // a whole, valid reply of the unit said no
    bool silent = false;         // Collect: nothing at all came for three reply time-outs
    bool overlapBroken = false;  // Overlap: a round lost a reply; the rest was not asked
    bool cancelled = false;      // the operator (or a signal) stopped the run
    QString lineFault;           // what the line met that nobody was told
};

class CommandView;

// Runs the steps on the command's job runner (view.jobs()) with the reply wait
// and retry count of the connection settings.  Failure, before anything is
// sent, when the retry count is out of range.
JobResult RunCommandJob(CommandView& view, const QList<CommandStep>& steps, bool compareReplies);

// Replies are compared unless "Ignora resposta do hardware" is ticked.
bool CompareRepliesSetting();

// Whether the frames of the command go with a zero CRC field: "Bypass Checksum".
bool BypassChecksumSetting();
