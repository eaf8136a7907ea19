#pragma once
// The grid's lock, taken again by the thread that holds it, and the invalidations it holds off meanwhile.
#include "VelCriticalSection.h"

#include <windows.h>

#include <functional>

// Invalidations asked for on a thread that does not own the control wait
// until the outermost hold has let the lock go: the core's lock must never be
// taken under the grid's there, since painting takes them in the other order.
class VelGridLock {
public:
    typedef std::function<void(const RECT& area)> Invalidate;

    explicit VelGridLock(Invalidate invalidate);
    VelGridLock(const VelGridLock&) = delete;
    VelGridLock& operator=(const VelGridLock&) = delete;

    void Enter();
    // The outermost one invalidates what waited, once the lock is free.
    void Leave();
    // Joins what waits for the outermost Leave.
    void Defer(const RECT& area);

private:
    Invalidate m_invalidate;
    VelCriticalSection m_section;
    int m_depth;
    bool m_hasDeferred;
    RECT m_deferredArea;
};
