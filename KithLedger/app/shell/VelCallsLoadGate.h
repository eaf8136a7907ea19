// The gate between a calls load and the data thread's keeping the call list current.
#pragma once
#include <cstdint>

#include "VelCriticalSection.h"
#include "VelScopedLock.h"

// While a calls load runs the data thread leaves the call list alone and
// notes that the log changed; each load's start counts one generation.
//
// Lock: m_lock guards these four fields; the data thread takes a list's own
// lock inside it, never the other way round.
class VelCallsLoadGate {
public:
    VelCallsLoadGate() : m_loading(false), m_changedWhileLoading(false), m_generation(0) {}

    // On the UI thread: a calls load begins.
    void BeginLoad();
    // On the UI thread, from the pending loads: whether a calls load runs.
    // True when one ended with a change of the log held back.
    bool SetLoading(bool loading);
    // On the data thread: false while a load runs (the change is noted),
    // else the generation the list is of.
    bool Enter(uint32_t* generation);
    // Runs `apply` when no load began since `generation`, with the gate held,
    // so that none can begin while it changes the list; else notes the change.
    template <class Apply>
    void ApplyIfCurrent(uint32_t generation, Apply apply)
    {
        VelScopedLock lock(&m_lock);
        if (m_loading || m_generation != generation) {
            m_changedWhileLoading = true;
            return;
        }
        apply();
    }

private:
    VelCriticalSection m_lock;
    bool m_loading;
    bool m_changedWhileLoading;
    uint32_t m_generation;
};
