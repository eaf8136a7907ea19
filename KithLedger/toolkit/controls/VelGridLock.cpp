// The grid's lock, taken again by the thread that holds it, and the invalidations it holds off meanwhile.
#include "VelGridLock.h"

#include <utility>

VelGridLock::VelGridLock(Invalidate invalidate)
    : m_invalidate(std::move(invalidate)), m_depth(0), m_hasDeferred(false), m_deferredArea{0, 0, 0, 0}
{
}

void VelGridLock::Enter()
{
    m_section.Lock();
    ++m_depth;
}

void VelGridLock::Leave()
{
    if (--m_depth > 0 || !m_hasDeferred) {
        m_section.Unlock();
        return;
    }
    const RECT area = m_deferredArea;
    m_hasDeferred = false;
    m_section.Unlock();
    // The core forwards it to the owner's thread.
    m_invalidate(area);
}

void VelGridLock::Defer(const RECT& area)
{
    if (m_hasDeferred)
        ::UnionRect(&m_deferredArea, &m_deferredArea, &area);
    else
        m_deferredArea = area;
    m_hasDeferred = true;
}
