/*
 * Routes every message box, input box and file dialog one of three ways: to a live Script, which
 * answers from queues and records what was shown; to a Responder set by tests; or to a real Qt
 * dialog over the active window. A Script owns the process-wide g_script and is checked first.
 * ButtonSet maps each button choice to Qt's buttons and to the answers given without a choice.
 * File dialogs take their start from Paths and report the chosen file back to it.
 */
#include "Prompts.h"

#include "Paths.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QQueue>

namespace Prompts {
namespace {

struct Scripted {
    QQueue<Answer> answers;
    QQueue<QString> texts;
    QList<Record> shown;
};
// Non-null only while a Script lives; it goes before the responder.
Scripted* g_script = nullptr;
Responder g_responder;

struct ButtonSet {
    QMessageBox::StandardButtons standard;
    // Answer of a scripted box with an empty queue and no default.
    Answer first;
    // Returned when the box was deleted while its modal loop ran.
    Answer escape; // a box closed without a choice
};

ButtonSet buttonSet(Buttons b) {
    switch (b) {
    case Buttons::Ok:
        return {QMessageBox::Ok, Answer::Ok, Answer::Ok};
    case Buttons::OkCancel:
        return {QMessageBox::Ok | QMessageBox::Cancel, Answer::Ok, Answer::Cancel};
    case Buttons::AbortRetryIgnore:
        return {QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, Answer::Abort,
                Answer::Abort};
    case Buttons::YesNoCancel:
        return {QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, Answer::Yes,
                Answer::Cancel};
    case Buttons::YesNo:
        return {QMessageBox::Yes | QMessageBox::No, Answer::Yes, Answer::No};
    case Buttons::RetryCancel:
        return {QMessageBox::Retry | QMessageBox::Cancel, Answer::Retry, Answer::Cancel};
    }
    // Only for a value outside the enum: a plain Ok box.
    return {QMessageBox::Ok, Answer::Ok, Answer::Ok};
}

Answer fromStandard(int button) {
    switch (button) {
    case QMessageBox::Cancel:
        return Answer::Cancel;
    case QMessageBox::Abort:
        return Answer::Abort;
    case QMessageBox::Retry:
        return Answer::Retry;
    case QMessageBox::Ignore:
        return Answer::Ignore;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        // NoButton and any other code become Ok.
        return Answer::Ok;
    }
}

QMessageBox::StandardButton toStandard(Answer a) {
    switch (a) {
    case Answer::Ok:
        return QMessageBox::Ok;
    case Answer::Cancel:
        return QMessageBox::Cancel;
    case Answer::Abort:
        return QMessageBox::Abort;
    case Answer::Retry:
        return QMessageBox::Retry;
    case Answer::Ignore:
        return QMessageBox::Ignore;
    case Answer::Yes:
        return QMessageBox::Yes;
    case Answer::No:
        return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

QMessageBox::Icon toQt(Icon icon) {
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Critical:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QString scriptedText() {
    // An empty queue gives an empty text, the same as a cancelled Qt dialog.
    return g_script->texts.isEmpty() ? QString() : g_script->texts.dequeue();
}

} // namespace

Answer MsgBox(const QString& text, Buttons buttons, Icon icon, const QString& title,
              std::optional<Answer> defaultButton) {
    const ButtonSet set = buttonSet(buttons);
    if (g_script) {
        // Recorded first, so shown() lists every box, whether answered from the queue or by
        // default.
        g_script->shown.append({Kind::Message, title, text, icon, buttons, defaultButton});
        if (!g_script->answers.isEmpty())
            return g_script->answers.dequeue();
        // YesNoCancel with no default and no queued answer gives Yes.
        return defaultButton.value_or(set.first);
    }
    if (g_responder)
        return g_responder({Kind::Message, title, text, icon, buttons, defaultButton});
    // The box belongs to the window it opens over and goes with it, even while
    // its modal loop runs: so it lives on the heap, never on this stack.
    const QPointer<QMessageBox> box =
        new QMessageBox(toQt(icon), title, text, set.standard, QApplication::activeWindow());
    if (defaultButton)
        box->setDefaultButton(toStandard(*defaultButton));
    const int chosen = box->exec();
    // The QPointer turns null when the parent window deletes the box during exec, so the box is
    // not touched again.
    if (box.isNull())
        return set.escape;
    // Deleted here because its parent, when there is one, would keep it until the parent itself
    // goes.
    delete box.data();
    return fromStandard(chosen);
}

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText) {
    if (g_script) {
        g_script->shown.append({Kind::Input, title, prompt});
        return scriptedText();
    }
    if (g_responder)
        return {};
    return QInputDialog::getText(QApplication::activeWindow(), title, prompt, QLineEdit::Normal,
                                 defaultText);
}

namespace {
// A relative start opens in the folder used last, else in the documents folder.
QString fileDialog(Kind kind, const QString& title, const QString& filter,
                   const QString& requested) {
    const QString start = Paths::DialogStart(requested);
    QString chosen;
    if (g_script) {
        // The filter takes the text field of the record.
        g_script->shown.append({kind, title, filter});
        chosen = scriptedText();
    } else if (g_responder) {
        // Returns before RememberDialogChoice, so the remembered folder stays.
        return {};
    } else if (kind == Kind::OpenFile) {
        chosen = QFileDialog::getOpenFileName(QApplication::activeWindow(), title, start, filter);
    } else {
        chosen = QFileDialog::getSaveFileName(QApplication::activeWindow(), title, start, filter);
    }
    // An empty choice, a cancel, leaves the remembered folder as it was.
    Paths::RememberDialogChoice(chosen);
    return chosen;
}
} // namespace

QString OpenFileName(const QString& title, const QString& filter, const QString& dir) {
    return fileDialog(Kind::OpenFile, title, filter, dir);
}

QString SaveFileName(const QString& title, const QString& filter, const QString& suggested) {
    return fileDialog(Kind::SaveFile, title, filter, suggested);
}

void SetResponder(Responder responder) {
    g_responder = std::move(responder);
}

Script::Script() {
    // One script at a time, since every Script member works on the same g_script.
    Q_ASSERT(!g_script);
    g_script = new Scripted;
}
Script::~Script() {
    // Afterwards prompts go to the responder or to real dialogs again.
    delete g_script;
    g_script = nullptr;
}
void Script::answer(Answer a) {
    g_script->answers.enqueue(a);
}
void Script::text(const QString& t) {
    g_script->texts.enqueue(t);
}
const QList<Record>& Script::shown() const {
    return g_script->shown;
}
QStringList Script::messages() const {
    QStringList out;
    for (const Record& r : g_script->shown) {
        if (r.kind == Kind::Message)
            out << r.text;
    }
    return out;
}
void Script::clear() {
    // Clears only the record; queued answers and texts stay.
    g_script->shown.clear();
}

} // namespace Prompts
