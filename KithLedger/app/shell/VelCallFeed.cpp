// Loading the call log, and matching the list to the log when it changes.
#include "VelCallFeed.h"

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <CeCore.h>

#include "VelCallItem.h"
#include "VelCallListView.h"
#include "VelCallListViewItem.h"
#include "VelCreateDataTable.h"
#include "VelDataTable.h"
#include "VelDataThreadQueue.h"
#include "VelListLoader.h"
#include "VelListView.h"
#include "VelRunState.h"
#include "VelShellCounts.h"
#include "VelShellViews.h"

namespace {

// The log gives its calls no identity of their own: what a row shows tells them apart.
typedef std::tuple<VelDateTime, VelDateTime, std::wstring, std::wstring, uint32_t, bool> CallKey;

CallKey KeyOf(const VelCallItem& call)
{
    return CallKey(call.GetStart(), call.GetEnd(), call.GetNumber(), call.GetName(), call.GetCallFlags(),
                   call.IsOutgoing());
}

typedef std::map<CallKey, int> CallCounts;

CallCounts ListedCalls(VelListView* list)
{
    CallCounts listed;
    VelListView::Lock lock(list);
    for (VelItem* item : list->GetItems())
        if (VelCallListViewItem* row = CallRowOf(item))
            ++listed[KeyOf(*row->GetCall())];
    return listed;
}

// The log newest first: each entry matches one listed row (counted in
// `logged`), or is new. Not only the head: a call stamped a moment before one
// already listed may be logged after it. False when the log cannot be read.
bool MatchLog(CallCounts& listed, CallCounts* logged, std::vector<std::unique_ptr<VelCallItem>>* fresh)
{
    std::unique_ptr<VelDataTable> table(CreateDataTable(VelListKind::kCalls));
    if (!table)
        return false;
    do {
        std::unique_ptr<VelDataItem> entry(table->GetEntry());
        VelCallItem* call = dynamic_cast<VelCallItem*>(entry.get());
        if (!call)
            continue;  // unreadable: a load passes over it too
        const CallKey key = KeyOf(*call);
        auto found = listed.find(key);
        if (found != listed.end() && found->second > 0) {
            --found->second;
            ++(*logged)[key];
            continue;
        }
        entry.release();
        fresh->emplace_back(call);
    } while (table->Seek(1, VelDataTable::kSeekCurrent));
    return true;
}

// Rows whose call the log no longer has leave, as many of each as it lost;
// the new calls come in the log's order, so that calls of the same moment
// stand as a fresh load puts them.
void ApplyLog(VelListView* list, CallCounts& logged, std::vector<std::unique_ptr<VelCallItem>>& fresh)
{
    VelListView::Lock lock(list);
    std::vector<VelItem*> gone;
    for (VelItem* item : list->GetItems()) {
        VelCallListViewItem* row = CallRowOf(item);
        if (!row)
            continue;
        auto kept = logged.find(KeyOf(*row->GetCall()));
        if (kept != logged.end() && kept->second > 0)
            --kept->second;
        else
            gone.push_back(item);
    }
    for (VelItem* item : gone)
        list->RemoveItem(item);
    for (std::unique_ptr<VelCallItem>& call : fresh)
        list->AddItem(new VelCallListViewItem(call.release()));
}

}  // namespace

VelCallFeed::VelCallFeed(const VelRunState& run, const VelShellViews& views, VelShellCounts& counts,
                         VelDataThreadQueue& dataQueue)
    : VelListFeed(VelListKind::kCalls, true, run), m_views(views), m_counts(counts), m_dataQueue(dataQueue)
{
}

VelKlView* VelCallFeed::View() const { return m_views.Calls(); }

int VelCallFeed::Lists(VelListView* lists[2]) const
{
    lists[0] = m_views.CallsList();
    return 1;
}

void VelCallFeed::BeginLoad(VelKlView* view)
{
    m_gate.BeginLoad();
    if (view && view == m_views.Calls())
        if (VelListView* list = m_views.CallsList()) {
            list->BeginLoading();
            view->ClearList();
            list->EndLoading();
        }
}

bool VelCallFeed::AddRow(std::unique_ptr<VelDataItem>& entry, VelDataTable*)
{
    std::unique_ptr<VelCallItem> call = EntryAs<VelCallItem>(entry);
    if (!call)
        return false;
    if (VelListView* list = m_views.CallsList())
        list->AddItem(new VelCallListViewItem(call.release()));
    return true;
}

void VelCallFeed::NotePending(bool pending)
{
    if (m_gate.SetLoading(pending) && !m_run.IsClosing())
        if (VelCallListView* calls = m_views.Calls())
            m_dataQueue.PostRequest(VelListLoader::kCallLogRequest, calls, kCeDbRecordChanged, 0);
}

void VelCallFeed::EndLoad() { m_counts.ReadMissedCalls(); }

void VelCallFeed::SyncCalls(VelCallListView* calls)
{
    VelListView* list = VelShellViews::ListOf(calls);
    if (!list)
        return;
    uint32_t generation = 0;
    if (!m_gate.Enter(&generation))
        return;
    CallCounts listed = ListedCalls(list);
    CallCounts logged;
    std::vector<std::unique_ptr<VelCallItem>> fresh;
    if (!MatchLog(listed, &logged, &fresh))
        return;
    // Not when the list was cleared for a load meanwhile.
    m_gate.ApplyIfCurrent(generation, [&] { ApplyLog(list, logged, fresh); });
}
