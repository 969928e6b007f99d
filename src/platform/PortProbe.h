#pragma once
#include <QString>

#include <functional>
#include <optional>

// Why a serial device would not open, in terms the operator can act on.
struct OpenFailure {
    enum class Kind { Missing, Busy, Denied, Refused, Other };
    Kind kind = Kind::Other;
    QString holder; // Busy: the program holding the device, e.g. "minicom (PID 812)", when known
    QString detail; // Refused, Other: the system's own text
};

// "Testar" in the connection dialog: opens a device with the chosen line
// settings, closes it again, and says in Portuguese whether it works and, if
// not, what to do.
namespace PortProbe {

// Opens the device behind path with the line settings ("9600,n,8,1") and
// closes it; no value when it worked.
using Opener = std::function<std::optional<OpenFailure>(int commPort, const QString& path,
                                                        const QString& settings)>;

struct Report {
    bool works = false;
    QString text;
};

// Tries COM number commPort mapped to path, and says what it found.
Report Test(int commPort, const QString& path, const QString& settings);

// Tests put in failures this machine cannot produce (CI runs as root); an
// empty opener restores the real one.
void SetOpener(Opener opener);

} // namespace PortProbe
