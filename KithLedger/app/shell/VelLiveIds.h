// The rows a notification listed while a load may still yield them: the load passes over each, once.
#pragma once
#include <set>

#include "VelCriticalSection.h"
#include "VelScopedLock.h"

// Noted by the notification handlers (data thread, message sink), taken by
// the loads on the UI thread. The lock is taken alone or inside a list's own.
template <class Id>
class VelLiveIds {
public:
    VelLiveIds() {}
    VelLiveIds(const VelLiveIds&) = delete;
    VelLiveIds& operator=(const VelLiveIds&) = delete;

    void Note(const Id& id)
    {
        VelScopedLock lock(&m_lock);
        m_ids.insert(id);
    }
    // True, once, when a notification listed the row already.
    bool Take(const Id& id)
    {
        VelScopedLock lock(&m_lock);
        return m_ids.erase(id) != 0;
    }
    // A load starts over: what notifications listed before it is its own again.
    void Forget()
    {
        VelScopedLock lock(&m_lock);
        m_ids.clear();
    }

private:
    std::set<Id> m_ids;
    VelCriticalSection m_lock;
};
