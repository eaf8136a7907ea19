// What the shell's collaborators read of the run: closing, the stores open, the first loads begun.
#pragma once
#include <atomic>

// The application sets each once; the rest read it by const reference. Closing
// is read by the data thread and the message sink's too; the other two only
// on the UI thread.
class VelRunState {
public:
    VelRunState() : m_closing(false), m_storesOpen(false), m_firstLoadsStarted(false) {}
    VelRunState(const VelRunState&) = delete;
    VelRunState& operator=(const VelRunState&) = delete;

    bool IsClosing() const { return m_closing; }
    // The message store and the call log are open too, and their changes heard.
    bool AreStoresOpen() const { return m_storesOpen; }
    // True once the data thread's stores were open and the first loads began.
    bool HaveFirstLoadsStarted() const { return m_firstLoadsStarted; }

    void SetClosing() { m_closing = true; }
    void SetStoresOpen() { m_storesOpen = true; }
    void SetFirstLoadsStarted() { m_firstLoadsStarted = true; }

private:
    std::atomic<bool> m_closing;
    bool m_storesOpen;
    bool m_firstLoadsStarted;
};
