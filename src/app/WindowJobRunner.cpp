#include "WindowJobRunner.h"

#include "runner/CommandConnection.h"
#include "runner/frmProgressBar.h"
#include "runner/frmProgressBar2.h"

#include <QLabel>
#include <QPointer>

JobResult WindowJobRunner::run(const QList<CommandStep>& steps, RunnerPolicy policy,
                               bool compareReplies) {
    return policy == RunnerPolicy::Acknowledge ? acknowledge(steps, compareReplies)
                                               : collect(steps, policy);
}

JobResult WindowJobRunner::acknowledge(const QList<CommandStep>& steps, bool compareReplies) {
    // The settings are read first: a retry count out of range leaves no frames queued.
    const ConnectionSettings settings = RunSettings();
    const auto retries = static_cast<std::int16_t>(settings.retryCount());
    m_steps.dados_clean();
    m_steps.resp_clean();
    m_steps.string_clean();
    for (const CommandStep& step : steps) {
        m_steps.dados_add(step.frame);
        m_steps.resp_add(step.expected);
        m_steps.string_add(step.caption);
    }
    m_steps.i_timeout = static_cast<float>(settings.waitSeconds);
    m_steps.m_iRetries = retries;
    m_steps.b_ComparaRespostas = compareReplies;
    showModally(m_steps);
    JobResult result = m_steps.runner().result();
    result.ok = m_steps.m_bOK;
    result.answer = m_steps.b_Answerdata;
    result.acknowledged = m_steps.i_acknowledged;
    return result;
}

// Every request goes out once and is not checked: no retries, no comparison.
JobResult WindowJobRunner::collect(const QList<CommandStep>& requests, RunnerPolicy policy) {
    m_bulk.dados_clean();
    m_bulk.resp_clean();
    m_bulk.string_clean();
    for (const CommandStep& request : requests) {
        m_bulk.dados_add(request.frame);
        m_bulk.string_add(request.caption);
    }
    m_bulk.i_timeout = static_cast<float>(RunSettings().waitSeconds);
    m_bulk.b_ComparaRespostas = false;
    m_bulk.policy = policy;
    showModally(m_bulk);
    JobResult result = m_bulk.runner().result();
    result.ok = m_bulk.m_bOK;
    result.collected = m_bulk.col_resp;
    m_bulk.dados_clean();
    m_bulk.resp_clean();
    m_bulk.string_clean();
    return result;
}

// The runner window takes the keyboard while it works.  Closing it would
// leave the keyboard nowhere (it has no owner window of its own), so F6 and
// the menu keys would need a click first: the window the command came from
// is made active again, with the field that had the keyboard.
void WindowJobRunner::showModally(QDialog& runner) {
    const QPointer<QWidget> field = m_owner.focusWidget();
    runner.exec();
    if (!m_owner.isVisible())
        return;
    m_owner.activateWindow();
    if (field)
        field->setFocus(Qt::ActiveWindowFocusReason);
}

CommandRunner& WindowJobRunner::machine() {
    return m_steps.runner();
}

void WindowJobRunner::showStepCaption(const QString& caption) {
    m_steps.lbl2->setText(caption);
}
