#pragma once
#include "config/FirmwareVersion.h"
#include "unit/UnitParameters.h"

class JobRunner;

#include <QString>

// What a command shows its operator while it runs and when it ends: the main
// window's progress bar, status text and captions, or a console's progress
// lines.  The commands below the windows report only through it.
class CommandView {
public:
    virtual ~CommandView() = default;

    virtual void showProgress(int value, const QString& status) = 0;
    // The status text shown at the moment.
    virtual QString statusText() const = 0;
    // How every command ends: progress 0, no status text, the cancel flag cleared.
    virtual void endCommand() = 0;
    // The input focus goes to the field a failed check names.
    virtual void focusField(ParameterField field) = 0;
    // The firmware caption ("Firmware: …") and the signal caption ("Sinal: … dB").
    virtual void showFirmwareCaption(const QString& caption) = 0;
    // A version the unit gave: shown as its caption.
    virtual void showFirmwareVersion(const FirmwareVersion& version) {
        showFirmwareCaption(FirmwareCaption(version));
    }
    virtual void showSignalCaption(const QString& caption) = 0;
    // The unit answered under the new identifier written to it, not the one
    // the command addressed: the operator is told which.
    virtual void showAnsweredAs(const QString& id);
    // How long a finished login's "Pronto!" stays in sight before the command
    // goes on: a second for a person watching the window; nobody watches a
    // console's line, so it does not wait.
    virtual double readySeconds() const { return 1.0; }
    // Why a command failed, beyond the message its operator was shown: the
    // window's messages stand as they are; a console tells this too.
    virtual void showFailureDetail(const QString&) {}

    // Who runs the command's jobs: set by whoever runs the command (the main
    // window its runner windows, the command line its own step machine).
    void setJobs(JobRunner* jobs) { m_jobs = jobs; }
    // Failure when no runner was set.
    JobRunner& jobs() const;

private:
    JobRunner* m_jobs = nullptr;
};
