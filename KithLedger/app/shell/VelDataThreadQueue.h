// What the UI thread hands the data thread: its requests and the finished tables, each freed exactly once.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <set>

#include "VelCriticalSection.h"

class VelDataTable;
class VelKlView;
class VelRunState;

// The thread message 0x8002 to the data thread: add the newest call when a
// call record was created. Made by PostDataRequest, freed by the data thread.
struct VelDataRequest {
    uint32_t kind;
    VelKlView* view;
    uint32_t code;
    uint32_t recordId;
};
static_assert(sizeof(VelDataRequest) == (sizeof(void*) == 4 ? 16 : 24), "the data-thread request's layout");

// Posted as thread messages; a message with a pointer this queue did not
// make is not ours and is left alone. Made on the UI thread, taken on the
// data thread, and freed by whoever takes them first.
//
// Lock: m_lock guards the live requests and the retired tables, taken alone;
// nothing is called with it held but the deletes of what it guards.
class VelDataThreadQueue {
public:
    enum : UINT { kRequestMessage = 0x8002, kRetiredTableMessage = 0x8003 };
    enum : DWORD { kNoThread = 0xFFFFFFFF };

    explicit VelDataThreadQueue(const VelRunState& run) : m_run(run), m_threadId(kNoThread) {}
    ~VelDataThreadQueue();
    VelDataThreadQueue(const VelDataThreadQueue&) = delete;
    VelDataThreadQueue& operator=(const VelDataThreadQueue&) = delete;

    // The data thread, or kNoThread while there is none.
    void SetThreadId(DWORD threadId) { m_threadId = threadId; }
    DWORD GetThreadId() const { return m_threadId; }

    void PostRequest(uint32_t kind, VelKlView* view, uint32_t code, uint32_t recordId);
    // True, once, for a request this queue made and nobody took yet.
    bool TakeRequest(VelDataRequest* request);
    // Requests never handled go.
    void DrainRequests();
    // A finished load's table goes on the data thread: letting go of a whole
    // store's rows takes milliseconds. Here when the data thread is gone.
    void RetireTable(VelDataTable* table);
    bool TakeRetiredTable(VelDataTable* table);
    void DeleteRetiredTables();

private:
    const VelRunState& m_run;
    std::atomic<DWORD> m_threadId;
    // Requests made and not yet handled.
    std::set<VelDataRequest*> m_liveRequests;
    // Tables posted to the data thread and not yet deleted.
    std::set<VelDataTable*> m_retiredTables;
    VelCriticalSection m_lock;
};
