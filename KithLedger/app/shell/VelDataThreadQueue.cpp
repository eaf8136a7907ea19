// Posting requests and finished tables to the data thread, and freeing each once.
#include "VelDataThreadQueue.h"

#include <new>

#include "VelDataTable.h"
#include "VelRunState.h"
#include "VelScopedLock.h"

VelDataThreadQueue::~VelDataThreadQueue()
{
    DrainRequests();
    DeleteRetiredTables();
}

void VelDataThreadQueue::PostRequest(uint32_t kind, VelKlView* view, uint32_t code, uint32_t recordId)
{
    // With no data thread there is nothing to receive the request, so none is made.
    if (m_threadId == kNoThread)
        return;
    VelDataRequest* request = new (std::nothrow) VelDataRequest{kind, view, code, recordId};
    if (!request)
        return;
    {
        VelScopedLock lock(&m_lock);
        // Entered before the post, so the data thread's TakeRequest finds it even if it runs
        // before PostThreadMessageW returns.
        m_liveRequests.insert(request);
    }
    if (::PostThreadMessageW(m_threadId, kRequestMessage, 0, reinterpret_cast<LPARAM>(request)))
        return;
    // Not posted: nobody else will free it.
    if (TakeRequest(request))
        delete request;
}

bool VelDataThreadQueue::TakeRequest(VelDataRequest* request)
{
    VelScopedLock lock(&m_lock);
    // Erasing lets only the first taker see true, so each request is freed exactly once.
    return m_liveRequests.erase(request) != 0;
}

void VelDataThreadQueue::DrainRequests()
{
    VelScopedLock lock(&m_lock);
    for (VelDataRequest* request : m_liveRequests)
        delete request;
    m_liveRequests.clear();
}

void VelDataThreadQueue::RetireTable(VelDataTable* table)
{
    if (!table)
        return;
    // With no thread, or while closing, the table is deleted here on the calling thread.
    if (m_threadId != kNoThread && !m_run.IsClosing()) {
        {
            VelScopedLock lock(&m_lock);
            m_retiredTables.insert(table);
        }
        if (::PostThreadMessageW(m_threadId, kRetiredTableMessage, 0, reinterpret_cast<LPARAM>(table)))
            return;
        if (!TakeRetiredTable(table))
            return;  // deleted already by a thread draining the set
    }
    delete table;
}

bool VelDataThreadQueue::TakeRetiredTable(VelDataTable* table)
{
    VelScopedLock lock(&m_lock);
    return m_retiredTables.erase(table) != 0;
}

void VelDataThreadQueue::DeleteRetiredTables()
{
    // The set is swapped out under the lock and the tables are deleted outside it, so no table's
    // delete runs with m_lock held.
    std::set<VelDataTable*> left;
    {
        VelScopedLock lock(&m_lock);
        left.swap(m_retiredTables);
    }
    for (VelDataTable* table : left)
        delete table;
}
