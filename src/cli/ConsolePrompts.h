#pragma once
#include <QStringList>

class ConsoleView;

// The window's boxes, answered on the command line while it lives: a message
// goes to standard error; a question is answered yes with --yes, else no (the
// command then stops and the program ends with exit 2); a failed step's
// Abort/Retry/Ignore is answered Abort; input boxes and file dialogs cancel.
class ConsolePrompts {
public:
    ConsolePrompts(ConsoleView& view, bool yes);
    ~ConsolePrompts();
    ConsolePrompts(const ConsolePrompts&) = delete;
    ConsolePrompts& operator=(const ConsolePrompts&) = delete;

    // Answers this question no, quietly: one the command line never takes on.
    void decline(const QString& question) { m_declined << question; }
    // A message that starts so is the command's result, which goes to
    // standard output: not repeated on standard error.
    void printedAsResult(const QString& start) { m_results << start; }
    // A question went unanswered for want of --yes.
    bool confirmationRefused() const { return m_refused; }

private:
    ConsoleView& m_view;
    bool m_yes;
    bool m_refused = false;
    QStringList m_declined;
    QStringList m_results;
};
