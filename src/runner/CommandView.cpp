#include "CommandView.h"

#include "link/Failure.h"

JobRunner& CommandView::jobs() const {
    if (!m_jobs)
        throw Failure::invalidCall();
    return *m_jobs;
}
