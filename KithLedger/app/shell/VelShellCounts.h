// The missed-call and unread-message counts the captions show, with their locks.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <set>
#include <vector>

#include "VelCriticalSection.h"

class VelShellPost;

// Changed on the data thread, the message sink's and the UI thread; a change
// is sent to the application, whose signals tell the captions on the UI
// thread. Locks: each count has its own, taken alone, and nothing is sent
// with it held.
class VelShellCounts {
public:
    explicit VelShellCounts(const VelShellPost& post) : m_post(post), m_missedCalls(0), m_unreadCount(0) {}
    VelShellCounts(const VelShellCounts&) = delete;
    VelShellCounts& operator=(const VelShellCounts&) = delete;

    DWORD GetMissedCalls() const { return m_missedCalls; }
    // The phone's count read afresh; a change is sent.
    void ReadMissedCalls();
    // The phone's count set to 0; the caption follows only what the registry took.
    void ResetMissedCalls();

    int32_t GetUnread() const { return m_unreadCount; }
    // A messages load starts over: no message is counted. The count before.
    int32_t ResetUnread();
    // True when the message's entry in the unread set changed.
    bool TrackUnread(const std::vector<BYTE>& entryId, bool unread);
    void SendUnreadChanged() const;

private:
    // True when the count changed.
    bool StoreMissedCalls(DWORD count) { return m_missedCalls.exchange(count) != count; }

    const VelShellPost& m_post;
    std::atomic<DWORD> m_missedCalls;
    // Both threads read the value: a read and its store go together, or an
    // older read could land after a newer one.
    VelCriticalSection m_missedCallLock;
    // The listed messages that are unread: the count is its size, so a row
    // seen twice or a change seen by two threads cannot skew it.
    std::set<std::vector<BYTE>> m_unreadIds;
    std::atomic<int32_t> m_unreadCount;
    VelCriticalSection m_unreadLock;
};
