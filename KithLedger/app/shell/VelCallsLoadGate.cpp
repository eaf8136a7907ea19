// Opening and closing the calls gate, and entering it from the data thread.
#include "VelCallsLoadGate.h"

void VelCallsLoadGate::BeginLoad()
{
    VelScopedLock lock(&m_lock);
    m_loading = true;
    ++m_generation;
}

bool VelCallsLoadGate::SetLoading(bool loading)
{
    VelScopedLock lock(&m_lock);
    m_loading = loading;
    if (loading || !m_changedWhileLoading)
        return false;
    m_changedWhileLoading = false;
    return true;
}

bool VelCallsLoadGate::Enter(uint32_t* generation)
{
    VelScopedLock lock(&m_lock);
    // The load lists the log as it was when it began: the calls that came
    // since are looked for once it has ended.
    if (m_loading) {
        m_changedWhileLoading = true;
        return false;
    }
    *generation = m_generation;
    return true;
}
