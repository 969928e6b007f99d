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

// Runs the steps in the command runner with the reply wait and retry count of
// the connection settings, and tells whether every step succeeded.  The
// runner's b_Answerdata then holds the last step's reply.
bool RunCommandJob(const QList<CommandStep>& steps, bool compareReplies);

// Replies are compared unless "Ignora resposta do hardware" is ticked.
bool CompareRepliesSetting();

// Whether the frames of the command go with a zero CRC field: "Bypass Checksum".
bool BypassChecksumSetting();
