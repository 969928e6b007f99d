/*
 * Every box goes through the one lambda set here. It reads m_declined and m_results, which
 * decline() and printedAsResult() fill, and sets m_refused. It captures this, so the destructor
 * must remove it before the object is gone.
 */
#include "ConsolePrompts.h"

#include "ConsoleView.h"
#include "platform/Prompts.h"

#include <algorithm>

namespace {

using Prompts::Answer;
using Prompts::Buttons;

// Yes and No for a question, whichever pair its buttons offer.
std::pair<Answer, Answer> yesNo(Buttons buttons) {
    // OkCancel questions take Ok and Cancel; every other question pair takes Yes and No.
    if (buttons == Buttons::OkCancel)
        return {Answer::Ok, Answer::Cancel};
    return {Answer::Yes, Answer::No};
}

} // namespace

ConsolePrompts::ConsolePrompts(ConsoleView& view, bool yes) : m_view(view), m_yes(yes) {
    Prompts::SetResponder([this](const Prompts::Record& box) {
        // Line breaks become spaces so each box prints as one console line.
        const QString text = QString(box.text).replace(QLatin1Char('\n'), QLatin1Char(' '));
        switch (box.buttons) {
        case Buttons::Ok:
            // The prefixes are matched against the box's own text, not the flattened copy.
            if (!std::any_of(m_results.begin(), m_results.end(),
                             [&](const QString& start) { return box.text.startsWith(start); }))
                m_view.line(text);
            return Answer::Ok;
        case Buttons::AbortRetryIgnore:
            m_view.line(text + QStringLiteral(" [Abortar]"));
            return Answer::Abort;
        case Buttons::RetryCancel:
            m_view.line(text + QStringLiteral(" [Cancelar]"));
            return Answer::Cancel;
        default:
            break;
        }
        const auto [accept, refuse] = yesNo(box.buttons);
        // A declined question is refused before --yes is consulted, silently and without setting
        // m_refused.
        if (m_declined.contains(box.text))
            return refuse;
        if (m_yes) {
            m_view.line(text + QStringLiteral(" [--yes]"));
            return accept;
        }
        // This flag lets the caller tell a stop for want of --yes from any other failure.
        m_refused = true;
        m_view.line(text + QStringLiteral(" [não: use --yes]"));
        return refuse;
    });
}

ConsolePrompts::~ConsolePrompts() {
    Prompts::SetResponder({});
}
