#pragma once
#include "ParameterChecks.h"

#include "unit/UnitParameters.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class CommandView;

// What the unit's firmware accepts, fixed once per write from its version reply.
struct WriteCapabilities {
    bool nameAddressing = false;
    bool secondSim = false;
    bool encryption = false;
    bool dutyCycle = false;

    // From the version reply; Failure when it is too short to hold the build
    // number.  All false when the unit's answers are ignored.
    static WriteCapabilities FromReply(const QByteArray& reply, bool answersIgnored);
};

// What a write sends: the whole unit parameter set, or one group of it (the
// server addresses and ports with the authentication time, the identifier,
// the SIM card 1 profile, the SIM card 2 profile, the unit's serial port).
enum class WriteGroup { All, Servers, Identifier, SimCard1, SimCard2, SerialPort };

// How a write ended.  Nothing is sent unless every check passes and every
// value converts; a write the unit did not acknowledge throughout may have
// been partly sent.
enum class WriteResult {
    Written,      // the unit acknowledged every parameter
    CheckFailed,  // a check rule failed: failedRule says which
    ValueRefused, // no usable version reply, or a value could not be converted
    NotWritten,   // the unit did not acknowledge every parameter
};

struct WriteOutcome {
    WriteResult result;
    std::optional<RuleFailure> failedRule;
    // The fields whose parameters went into the queue, in the order sent, and
    // the set as the unit holds them once written.
    QList<ParameterField> sent = {};
    UnitParameters written = {};
};

// Writes the group into the unit: asks the firmware version, checks the
// fields, and runs the queue in the command runner.  Whatever the operator is
// told goes through the prompts and view; every end but a failed check or a
// refused value ends the command on the view.  beforeSending runs once the
// checks passed, before the first parameter goes out (the backup of what the
// unit holds); false from it ends the write with nothing sent.
WriteOutcome WriteParameters(const UnitParameters& p, WriteGroup group, CommandView& view,
                             const std::function<bool()>& beforeSending = {});

// Why the whole write of p cannot go out, found before any unit is reached:
// the first check rule that fails or the first value that cannot be
// converted, with its field's caption.  The unit's firmware is not known yet,
// so the address rules (a unit may take host names) wait for the write.
std::optional<QString> WriteFault(const UnitParameters& p);

// The address fields holding a host name, by caption and value: only
// firmware that takes names can be given them ("IP 1", "relay.example").
QList<QPair<QString, QString>> HostNameFields(const UnitParameters& p);

// The parameter a write sends under this code, as its progress caption names
// it ("Gravando PIN Number..." gives "PIN Number"); empty for a code no
// parameter write uses (the memory writes have their own name).
QString WrittenParameterName(int code);
