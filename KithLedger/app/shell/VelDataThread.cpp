#include "VelDataThread.h"

#include <CeCore.h>

#include <algorithm>
#include <new>

#include "VelCallListView.h"
#include "VelCreateDataTable.h"
#include "VelDataTable.h"
#include "VelCallFeed.h"
#include "VelDataThreadContext.h"
#include "VelDataThreadQueue.h"
#include "VelDebugLog.h"
#include "VelListLoader.h"
#include "VelPhoneState.h"
#include "VelRunState.h"
#include "VelScopedLock.h"
#include "VelShellCounts.h"
#include "VelShellMessage.h"
#include "VelShellViews.h"

namespace {

const DWORD kWakeOnAnyInput = 0x7F;
const DWORD kNoThread = VelDataThreadQueue::kNoThread;
const UINT kDataRequestMessage = VelDataThreadQueue::kRequestMessage;
const UINT kRetiredTableMessage = VelDataThreadQueue::kRetiredTableMessage;

DWORD WINAPI DataThreadEntry(LPVOID parameter)
{
    try {
        return static_cast<VelDataThread*>(parameter)->Main();
    } catch (...) {
        VelDebugLog(L"VelKlApplication::DataThreadMain: an exception ended the data thread.\n");
        return 0xFFFFFFFF;
    }
}

HANDLE NewEvent() { return ::CreateEventW(nullptr, TRUE, FALSE, nullptr); }

}  // namespace

VelDataThread::VelDataThread(const VelRunState& run, const VelShellPost& post, VelShellCounts& counts,
                             const VelShellViews& views, VelCallFeed& calls, VelDataThreadQueue& queue)
    : m_run(run), m_post(post), m_counts(counts), m_views(views), m_calls(calls), m_queue(queue), m_context(nullptr),
      m_contactsAnnounced(false), m_storesAnnounced(false), m_windowMade(NewEvent()), m_wired(NewEvent())
{
    m_firstTables[0] = m_firstTables[1] = nullptr;
}

VelDataThread::~VelDataThread()
{
    Stop();
    m_queue.DrainRequests();
}

bool VelDataThread::Start()
{
    DWORD threadId = kNoThread;
    m_thread.Reset(::CreateThread(nullptr, 0, &DataThreadEntry, this, 0, &threadId));
    m_queue.SetThreadId(m_thread ? threadId : kNoThread);
    return static_cast<bool>(m_thread);
}

DWORD VelDataThread::GetThreadId() const { return m_queue.GetThreadId(); }

void VelDataThread::WindowMade() { ::SetEvent(m_windowMade.Get()); }

void VelDataThread::Wired() { ::SetEvent(m_wired.Get()); }

void VelDataThread::Stop()
{
    if (!m_thread)
        return;
    // Let a thread still waiting for the window or its slots go on to its end.
    ::SetEvent(m_windowMade.Get());
    ::SetEvent(m_wired.Get());
    // A thread still opening its stores may have no queue to take the quit
    // yet; it holds the application, so it must end before the application does.
    while (!::PostThreadMessageW(GetThreadId(), WM_QUIT, 0, 0) &&
           ::WaitForSingleObject(m_thread.Get(), 10) == WAIT_TIMEOUT) {
    }
    ::WaitForSingleObject(m_thread.Get(), INFINITE);
    m_thread.Reset();
    m_queue.SetThreadId(kNoThread);
}

void VelDataThread::AnnounceContactsOpen()
{
    if (m_contactsAnnounced.exchange(true))
        return;
    m_post.Post(VelShellMessage::kContactsOpen);
}

void VelDataThread::AnnounceStoresOpen()
{
    if (m_storesAnnounced.exchange(true))
        return;
    m_post.Post(VelShellMessage::kStoresOpen);
}

void VelDataThread::OpenFirstTables()
{
    VelScopedLock lock(&m_firstTablesLock);
    if (m_run.IsClosing())
        return;
    m_firstTables[0] = CreateDataTable(VelListKind::kCalls);
    m_firstTables[1] = CreateDataTable(VelListKind::kMessages);
}

void VelDataThread::DeleteFirstTables()
{
    VelScopedLock lock(&m_firstTablesLock);
    for (VelDataTable*& table : m_firstTables) {
        delete table;
        table = nullptr;
    }
}

void VelDataThread::TakeFirstTables(VelDataTable* tables[2])
{
    VelScopedLock lock(&m_firstTablesLock);
    for (int slot = 0; slot < 2; ++slot) {
        tables[slot] = m_firstTables[slot];
        m_firstTables[slot] = nullptr;
    }
}

void VelDataThread::HandleRequest(VelDataRequest* request)
{
    if (request->kind != VelListLoader::kCallLogRequest)
        return;
    VelCallListView* calls = m_views.Calls();
    if (!calls || static_cast<VelKlView*>(calls) != request->view)
        return;
    // A burst of calls queues a request each: one pass serves them all.
    MSG queued;
    while (::PeekMessageW(&queued, nullptr, kDataRequestMessage, kDataRequestMessage, PM_REMOVE)) {
        VelDataRequest* more = reinterpret_cast<VelDataRequest*>(queued.lParam);
        if (!queued.hwnd && m_queue.TakeRequest(more))
            delete more;
    }
    m_calls.SyncCalls(calls);
}

DWORD VelDataThread::Main()
{
    // Nothing is made before the main window and its views are: a window of
    // this thread's made beside them left the contacts list unpainted in
    // about one start in twenty-five. And the contacts session reads every
    // contact's file, which beside the window's making slows the first frame.
    ::WaitForSingleObject(m_windowMade.Get(), INFINITE);
    m_context = new VelDataThreadContext{nullptr};
    OpenStores();
    // No notification is delivered before the slots are connected.
    ::WaitForSingleObject(m_wired.Get(), INFINITE);

    VelRegChange watch = WatchMissedCallValue();
    if (watch.IsValid())
        m_post.Post(VelShellMessage::kMissedCallWatch);
    const DWORD exitCode = RunMessageLoop(watch.IsValid() ? watch.Get() : nullptr);

    // Requests still queued behind the quit are ours to free.
    MSG left = {};
    while (::PeekMessageW(&left, nullptr, kDataRequestMessage, kDataRequestMessage, PM_REMOVE))
        if (left.hwnd == nullptr && m_queue.TakeRequest(reinterpret_cast<VelDataRequest*>(left.lParam)))
            delete reinterpret_cast<VelDataRequest*>(left.lParam);
    watch.Reset();
    // Tables the UI thread never took, or handed back, go before their stores.
    DeleteFirstTables();
    m_queue.DeleteRetiredTables();
    // Closed on this thread in every case, even after a failed wait.
    DestroyDataThreadContext(m_context);
    delete m_context;
    m_context = nullptr;
    return exitCode;
}

void VelDataThread::OpenStores()
{
    try {
        CreateDataThreadContext(m_context);
        // The contacts list need not wait for the other stores.
        AnnounceContactsOpen();
        OpenOtherStores(m_context);
        OpenFirstTables();
    } catch (...) {
        // The first loads start all the same, over whatever did open.
        AnnounceContactsOpen();
        AnnounceStoresOpen();
        throw;
    }
    AnnounceStoresOpen();
}

DWORD VelDataThread::RunMessageLoop(HANDLE change)
{
    const bool watching = change != nullptr;
    for (;;) {
        const DWORD woke =
            ::MsgWaitForMultipleObjectsEx(watching ? 1 : 0, watching ? &change : nullptr, INFINITE, kWakeOnAnyInput, 0);
        if (woke == WAIT_FAILED)
            return 0xFFFFFFFF;
        if (watching && woke == WAIT_OBJECT_0) {
            // Armed again before the read: a change between the two is
            // seen by the next wake, not lost.
            CeFindNextRegChange(change);
            m_counts.ReadMissedCalls();
            continue;
        }
        // Drained without blocking: a wake for a sent message leaves nothing
        // to get, and a blocking get would stop the watch until the next post.
        MSG msg = {};
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                return 0;
            DispatchThreadMessage(msg);
        }
    }
}

void VelDataThread::DispatchThreadMessage(const MSG& msg)
{
    if (msg.message == kDataRequestMessage && msg.hwnd == nullptr) {
        VelDataRequest* request = reinterpret_cast<VelDataRequest*>(msg.lParam);
        // Only what PostRequest made is read and freed.
        if (m_queue.TakeRequest(request)) {
            try {
                HandleRequest(request);
            } catch (...) {
                VelDebugLog(L"VelKlApplication::DataThreadMain: a request failed.\n");
            }
            delete request;
        }
        return;
    }
    if (msg.message == kRetiredTableMessage && msg.hwnd == nullptr) {
        VelDataTable* table = reinterpret_cast<VelDataTable*>(msg.lParam);
        if (m_queue.TakeRetiredTable(table))
            delete table;
        return;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
}
