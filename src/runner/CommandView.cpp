/*
 * Guards access to the view's job runner, and tells the operator by message box which identifier
 * answered.
 */
#include "CommandView.h"

#include "link/Failure.h"
#include "platform/Prompts.h"

JobRunner& CommandView::jobs() const {
    if (!m_jobs)
        throw Failure::invalidCall();
    return *m_jobs;
}

void CommandView::showAnsweredAs(const QString& id) {
    Prompts::MsgBox(QStringLiteral("A unidade respondeu como id %1.").arg(id));
}
