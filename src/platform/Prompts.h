#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

// Message box, input box and file dialogs.  Tests install a scripted responder
// that records every prompt and answers it, so no box ever blocks a test.
namespace Prompts {

enum class Icon { None, Information, Warning, Critical, Question };
enum class Buttons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class Answer { Ok, Cancel, Abort, Retry, Ignore, Yes, No };

inline const QString kAppTitle = QStringLiteral("Quellmar");

// defaultButton: the button Enter presses (the box's own choice when not given).
Answer MsgBox(const QString& text, Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
              const QString& title = kAppTitle, std::optional<Answer> defaultButton = {});
// Returns the typed text; an empty text when the user cancels.
QString InputBox(const QString& prompt, const QString& title = kAppTitle,
                 const QString& defaultText = {});
// Return the chosen path, or an empty text when the user cancels.
QString OpenFileName(const QString& title, const QString& filter, const QString& dir = {});
QString SaveFileName(const QString& title, const QString& filter, const QString& suggested = {});

enum class Kind { Message, Input, OpenFile, SaveFile };

struct Record {
    Kind kind;
    QString title;
    QString text; // message text, input prompt or file filter
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    std::optional<Answer> defaultButton = {};
};

// A program without windows (the command line) answers every message box
// itself; input boxes and file dialogs then cancel.  An empty responder gives
// the boxes back to the windows.
using Responder = std::function<Answer(const Record&)>;
void SetResponder(Responder responder);

// Scripted responder for tests.  Answers are taken in order; when none is
// queued a message box takes its default button (else its first) and the
// other prompts cancel.
class Script {
public:
    Script();
    ~Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    void answer(Answer a);
    void text(const QString& t); // for input boxes and file dialogs
    const QList<Record>& shown() const;
    QStringList messages() const; // texts of the message boxes shown, in order
    void clear();
};

} // namespace Prompts
