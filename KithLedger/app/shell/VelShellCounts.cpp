// Reading, resetting and tracking the counts the captions show.
#include "VelShellCounts.h"

#include "VelPhoneState.h"
#include "VelScopedLock.h"
#include "VelShellMessage.h"

void VelShellCounts::ReadMissedCalls()
{
    bool changed = false;
    {
        VelScopedLock lock(&m_missedCallLock);
        DWORD count = 0;
        changed = ReadMissedCallValue(&count) && StoreMissedCalls(count);
    }
    // Sent outside the lock: the caption's slots run on the UI thread.
    if (changed)
        m_post.Send(VelShellMessage::kMissedCalls);
}

void VelShellCounts::ResetMissedCalls()
{
    bool changed = false;
    {
        VelScopedLock lock(&m_missedCallLock);
        changed = WriteMissedCallValue(0) && StoreMissedCalls(0);
    }
    if (changed)
        m_post.Send(VelShellMessage::kMissedCalls);
}

int32_t VelShellCounts::ResetUnread()
{
    const int32_t before = m_unreadCount;
    VelScopedLock lock(&m_unreadLock);
    m_unreadIds.clear();
    m_unreadCount = 0;
    return before;
}

bool VelShellCounts::TrackUnread(const std::vector<BYTE>& entryId, bool unread)
{
    VelScopedLock lock(&m_unreadLock);
    const bool changed = unread ? m_unreadIds.insert(entryId).second : m_unreadIds.erase(entryId) != 0;
    m_unreadCount = static_cast<int32_t>(m_unreadIds.size());
    return changed;
}

void VelShellCounts::SendUnreadChanged() const { m_post.Send(VelShellMessage::kUnreadSms); }
