// The messages the shell sends its application object, and the one way to send them.
#pragma once

class VelObject;

// The user message codes; the application handles each on the UI thread.
enum class VelShellMessage : int {
    kMissedCalls = 1,
    kUnreadSms = 2,
    kStoresOpen = 3,
    kLoadMore = 4,
    kContactsOpen = 5,
    kMissedCallWatch = 6
};

// Any thread may post; the target is the application, which outlives every
// poster.
class VelShellPost {
public:
    explicit VelShellPost(VelObject* target) : m_target(target) {}

    // Queued behind what the UI thread's queue already holds.
    void Post(VelShellMessage message) const;
    // Handled at once on the UI thread, posted from any other: what the
    // captions paint changes on the thread that paints them.
    void Send(VelShellMessage message) const;

private:
    VelObject* m_target;
};
