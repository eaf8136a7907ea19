#pragma once
#include <windows.h>

#include <atomic>

#include "VelCriticalSection.h"
#include "VelUniqueHandle.h"

class VelCallFeed;
class VelDataTable;
class VelDataThreadQueue;
class VelRunState;
class VelShellCounts;
class VelShellPost;
class VelShellViews;
struct VelDataRequest;
struct VelDataThreadContext;

// The data thread: its start; the handshake by which it waits for the main
// window before it opens the stores and for the wiring before it delivers a
// notification, and announces the contacts session and then the other
// stores; the requests and finished tables the queue hands it; its stop.
//
// Lock: m_firstTablesLock guards the first tables, taken alone; nothing is
// called with it held but their deletes.
class VelDataThread {
public:
    // What the thread tells and keeps current: the handshake's messages and
    // the missed-call count, the call list; what it is handed comes through
    // the queue.
    VelDataThread(const VelRunState& run, const VelShellPost& post, VelShellCounts& counts, const VelShellViews& views,
                  VelCallFeed& calls, VelDataThreadQueue& queue);
    ~VelDataThread();
    VelDataThread(const VelDataThread&) = delete;
    VelDataThread& operator=(const VelDataThread&) = delete;

    // False when no thread could be made.
    bool Start();
    // The thread's body.
    DWORD Main();
    // Ends the thread and waits for it; it holds the application.
    void Stop();
    DWORD GetThreadId() const;
    // The main window is made: the stores may open.
    void WindowMade();
    // The application's slots are connected: notifications may come.
    void Wired();
    // The calls' and the messages' first tables, now the caller's.
    void TakeFirstTables(VelDataTable* tables[2]);

private:
    // On the data thread, once each: the contacts session, then the other
    // stores, are open (or will never be).
    void AnnounceContactsOpen();
    void AnnounceStoresOpen();
    // On the data thread, before it announces the other stores: their first
    // tables, whose opening reads the whole store.
    void OpenFirstTables();
    void DeleteFirstTables();
    // The window made, the stores opened and announced, in that order.
    void OpenStores();
    // Until the quit; the exit code. `change`: the missed-call watch, or null.
    DWORD RunMessageLoop(HANDLE change);
    void DispatchThreadMessage(const MSG& msg);
    void HandleRequest(VelDataRequest* request);

    const VelRunState& m_run;
    const VelShellPost& m_post;
    VelShellCounts& m_counts;
    const VelShellViews& m_views;
    VelCallFeed& m_calls;
    VelDataThreadQueue& m_queue;
    VelDataThreadContext* m_context;
    VelKernelHandle m_thread;
    // Set by the data thread once its stores are open; the UI thread reads
    // them only after the message that follows.
    std::atomic<bool> m_contactsAnnounced;
    std::atomic<bool> m_storesAnnounced;
    // Set once the main window is made: the data thread opens its stores
    // after that, so that opening them does not slow the window's making.
    VelKernelHandle m_windowMade;
    // Set once the application's slots are connected: until then the data
    // thread delivers no notification.
    VelKernelHandle m_wired;
    // The calls' and the messages' first tables, opened by the data thread
    // and taken by the UI thread's first loads.
    VelDataTable* m_firstTables[2];
    VelCriticalSection m_firstTablesLock;
};
