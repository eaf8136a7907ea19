#include "VelListLoadQueue.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include <CeCore.h>

#include "VelCallItem.h"
#include "VelCallListView.h"
#include "VelCallListViewItem.h"
#include "VelContactItem.h"
#include "VelContactListView.h"
#include "VelContactListViewItem.h"
#include "VelControlCore.h"
#include "VelCreateDataTable.h"
#include "VelDataTable.h"
#include "VelCallsLoadGate.h"
#include "VelDataThread.h"
#include "VelDebugLog.h"
#include "VelFavoritesView.h"
#include "VelListLoader.h"
#include "VelListView.h"
#include "VelMainView.h"
#include "VelMainWindow.h"
#include "VelProgress.h"
#include "VelProgressWindowLess.h"
#include "VelSmsItem.h"
#include "VelSmsListView.h"
#include "VelSmsListViewItem.h"
#include "VelRunState.h"
#include "VelShellCounts.h"
#include "VelShellMessage.h"
#include "VelShellViews.h"
#include "VelStartupLog.h"
#include "VelTimer.h"

namespace {

// A progress range of at least one entry, so that an empty list's bar completes too.
int ProgressRange(int32_t count, bool capped)
{
    int range = count > 0 ? count : 1;
    if (capped && range > VelListLoadQueue::kProgressCap)
        range = VelListLoadQueue::kProgressCap;
    return range;
}

LONGLONG CounterNow()
{
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// Input, an expired timer or a call from another thread: what the loads must
// not keep waiting. Posted messages already queue ahead of a continuation;
// paints the loader asks for itself. Each look at the queue asks the server.
const UINT kWaitingInput = QS_INPUT | QS_TIMER | QS_HOTKEY | QS_SENDMESSAGE;

bool InputWaiting() { return (HIWORD(::GetQueueStatus(kWaitingInput)) & kWaitingInput) != 0; }

// The next entry of the table; an entry that cannot be read is passed over
// rather than ending the load. Null at the end.
VelDataItem* NextEntry(VelDataTable* table)
{
    for (;;) {
        if (VelDataItem* item = table->GetEntry())
            return item;
        if (!table->Seek(1, VelDataTable::kSeekCurrent))
            return nullptr;
    }
}

void Advance(VelDataTable* table, VelProgress* progress)
{
    table->Seek(1, VelDataTable::kSeekCurrent);
    if (progress)
        progress->SetPosition(progress->GetPosition() + 1);
}

// Past the deadline, if there is one.
bool Overdue(LONGLONG deadline) { return deadline != 0 && CounterNow() >= deadline; }

// One tick of the call or message list's load: up to a tick's rows, each
// listed unless `admit` turns it away. True once the table is exhausted.
template <class Item, class Row, class Admit>
bool LoadDatedRows(VelPendingLoad& load, VelListView* list, const VelRunState& run, LONGLONG deadline, Admit admit)
{
    if (list)
        list->BeginLoading();
    bool done = false;
    for (int row = 0; row < VelListLoadQueue::kRowsPerTick; ++row) {
        std::unique_ptr<VelDataItem> entry(NextEntry(load.table));
        Item* item = dynamic_cast<Item*>(entry.get());
        if (!item || run.IsClosing()) {
            done = true;
            break;
        }
        entry.release();
        if (admit(item) && list)
            list->AddItem(new Row(item));
        else
            delete item;
        Advance(load.table, load.progress);
        if (Overdue(deadline))
            break;
    }
    if (list)
        list->EndLoading();
    return done;
}

}  // namespace

VelListLoadQueue::VelListLoadQueue(const VelShellViews& views, const VelRunState& run, const VelShellPost& post,
                                   VelShellCounts& counts, VelDataThread& dataThread, VelCallsLoadGate& callsGate,
                                   VelLiveIds<int32_t>& liveContacts, VelLiveIds<VelEntryId>& liveSms)
    : m_views(views), m_run(run), m_post(post), m_counts(counts), m_dataThread(dataThread), m_callsGate(callsGate),
      m_liveContacts(liveContacts), m_liveSms(liveSms), m_timer(nullptr), m_loadMorePosted(false),
      m_heldForStores(false), m_firstRowsPainted(false), m_loadedOnce(false), m_holdsWaitCursor(false),
      m_longestTickMs(0), m_loaderTicks(0), m_counterFrequency(0), m_lastTickClose(0), m_lastLoadPaint(0),
      m_lastLoadPaintCost(0), m_unreadBeforeLoad(0)
{
}

VelListLoadQueue::~VelListLoadQueue()
{
    for (VelPendingLoad& load : m_pending)
        delete load.table;
    if (m_holdsWaitCursor)
        VelListView::ReleaseWaitCursor();
}

void VelListLoadQueue::StartTiming()
{
    LARGE_INTEGER frequency;
    if (::QueryPerformanceFrequency(&frequency))
        m_counterFrequency = frequency.QuadPart;
    // Until a close has been timed: about what the first rows' paint costs.
    m_lastTickClose = m_counterFrequency * kFirstCloseGuessUs / 1000000;
    m_lastLoadPaintCost = m_lastTickClose;
}

void VelListLoadQueue::AwaitFirstLoads()
{
    // The first loads keep it held: they are pending from their start.
    if (m_holdsWaitCursor || m_run.HaveFirstLoadsStarted() || m_run.IsClosing())
        return;
    m_holdsWaitCursor = true;
    VelListView::HoldWaitCursor();
}

void VelListLoadQueue::StartFirstLoads()
{
    if (VelContactListView* contacts = m_views.Contacts())
        StartLoad(VelListKind::kContacts, contacts,
                  m_views.ListOf(contacts) ? m_views.ListOf(contacts)->GetProgress() : nullptr);
    if (VelCallListView* calls = m_views.Calls())
        StartLoad(VelListKind::kCalls, calls, m_views.ListOf(calls) ? m_views.ListOf(calls)->GetProgress() : nullptr);
    if (VelSmsListView* sms = m_views.Sms())
        StartLoad(VelListKind::kMessages, sms, m_views.ListOf(sms) ? m_views.ListOf(sms)->GetProgress() : nullptr);
}

void VelListLoadQueue::OnStoresOpen(VelDataTable* opened[2])
{
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->table || it->List() == VelListKind::kContacts) {
            ++it;
            continue;
        }
        const int slot = it->List() == VelListKind::kCalls ? 0 : 1;
        it->table = opened[slot] ? opened[slot] : CreateDataTable(it->List());
        opened[slot] = nullptr;
        if (!it->table) {
            it = m_pending.erase(it);
            continue;
        }
        RangeProgress(it->table, it->progress, true);
        ++it;
    }
    for (int slot = 0; slot < 2; ++slot) {
        delete opened[slot];
        opened[slot] = nullptr;
    }
    NotePendingLoads();
    // The loads that waited for these stores go on.
    const bool held = m_heldForStores;
    m_heldForStores = false;
    if (VelTimer* timer = Timer()) {
        if (m_pending.empty())
            timer->Stop();
        else if (held)
            timer->Start();
    }
    if (held && !m_pending.empty() && FlushLoadPaints())
        PostLoadMore();
}

// The first pending load waits for its store: the timer stops until the
// store is announced, when it starts again.
void VelListLoadQueue::HoldForStores()
{
    if (Timer() && Timer()->IsActive()) {
        Timer()->Stop();
        m_heldForStores = true;
    }
}

void VelListLoadQueue::Release()
{
    for (VelPendingLoad& load : m_pending)
        delete load.table;
    m_pending.clear();
    if (Timer())
        Timer()->Stop();
    NotePendingLoads();
}

VelDataTable* VelListLoadQueue::LoadContacts(VelContactListView* view, VelProgress* progress)
{
    if (m_run.IsClosing())
        return nullptr;
    VelListView* lists[] = {m_views.ListOf(view), m_views.ListOf(m_views.Favorites())};
    for (VelListView* list : lists) {
        if (!list)
            continue;
        list->BeginLoading();
        list->RemoveAllItems();
        list->RemoveAllGroups();
        list->EndLoading();
    }
    m_liveContacts.Forget();
    return OpenTable(VelListKind::kContacts, progress, false);
}

// The table a load reads, with the progress bar ranged for it and the loader
// timer running.
VelDataTable* VelListLoadQueue::OpenTable(VelListKind kind, VelProgress* progress, bool capped)
{
    VelDataTable* table = CreateDataTable(kind);
    RangeProgress(table, progress, capped);
    if (table && Timer())
        Timer()->Start();
    return table;
}

void VelListLoadQueue::RangeProgress(VelDataTable* table, VelProgress* progress, bool capped)
{
    if (table && progress) {
        progress->SetRange(ProgressRange(table->GetCount(), capped));
        progress->SetPosition(0);
    }
}

VelDataTable* VelListLoadQueue::LoadCalls(VelCallListView* view, VelProgress* progress)
{
    if (m_run.IsClosing())
        return nullptr;
    m_callsGate.BeginLoad();
    if (VelListView* list = m_views.ListOf(view)) {
        list->BeginLoading();
        view->ClearList();
        list->EndLoading();
    }
    // Until the data thread has opened the call log the load waits for it.
    return m_run.AreStoresOpen() ? OpenTable(VelListKind::kCalls, progress, true) : nullptr;
}

VelDataTable* VelListLoadQueue::LoadSms(VelSmsListView* view, VelProgress* progress)
{
    if (m_run.IsClosing())
        return nullptr;
    if (VelListView* list = m_views.ListOf(view)) {
        list->BeginLoading();
        view->ClearList();
        list->EndLoading();
    }
    m_liveSms.Forget();
    m_unreadBeforeLoad = m_counts.ResetUnread();
    return m_run.AreStoresOpen() ? OpenTable(VelListKind::kMessages, progress, true) : nullptr;
}

void VelListLoadQueue::Cancel(VelListKind kind)
{
    bool cancelled = false;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->List() == kind) {
            delete it->table;
            it = m_pending.erase(it);
            cancelled = true;
        } else {
            ++it;
        }
    }
    // Nothing dropped, nothing changed: the cursor held is not let go of.
    if (cancelled)
        NotePendingLoads();
}

void VelListLoadQueue::StartLoad(VelListKind kind, VelKlView* view, VelProgress* progress)
{
    VelDataTable* table = nullptr;
    const bool known = kind == VelListKind::kContacts || kind == VelListKind::kCalls || kind == VelListKind::kMessages;
    // A load still running for the same list would go on filling the list
    // this one has just cleared.
    if (known && !m_run.IsClosing())
        Cancel(kind);
    switch (kind) {
    case VelListKind::kContacts:
        table = LoadContacts(dynamic_cast<VelContactListView*>(view), progress);
        break;
    case VelListKind::kCalls:
        table = LoadCalls(dynamic_cast<VelCallListView*>(view), progress);
        break;
    case VelListKind::kMessages:
        table = LoadSms(dynamic_cast<VelSmsListView*>(view), progress);
        break;
    default:
        return;
    }
    // A calls or messages load that waits for its store is given its table
    // when the store is announced.
    if (table) {
        m_pending.push_back(VelPendingLoad{static_cast<int>(kind), progress, table});
    } else if (kind != VelListKind::kContacts && !m_run.AreStoresOpen() && m_run.HaveFirstLoadsStarted() &&
               !m_run.IsClosing()) {
        m_pending.push_back(VelPendingLoad{static_cast<int>(kind), progress, nullptr});
        if (Timer())
            Timer()->Start();
    }
    if (m_pending.empty() && Timer())
        Timer()->Stop();
    NotePendingLoads();
    // The first rows need not wait for the timer's first tick.
    if (FlushLoadPaints())
        PostLoadMore();
}

bool VelListLoadQueue::LoadStep(LONGLONG deadline)
{
    if (m_pending.empty()) {
        if (Timer())
            Timer()->Stop();
        return false;
    }
    // A load waiting for its store holds the timer until the store is announced.
    if (!m_pending.front().table) {
        HoldForStores();
        return false;
    }
    VelPendingLoad& load = m_pending.front();
    bool done = true;
    switch (load.List()) {
    case VelListKind::kContacts:
        done = ContactsStep(load, deadline);
        break;
    case VelListKind::kCalls:
        done = CallsStep(load, deadline);
        break;
    case VelListKind::kMessages:
        done = SmsStep(load, deadline);
        break;
    }
    if (!done || m_pending.empty())
        return false;
    VelPendingLoad finished = m_pending.front();
    m_pending.pop_front();
    if (finished.progress)
        finished.progress->SetPosition(finished.progress->GetRange());
    m_dataThread.RetireTable(finished.table);
    NotePendingLoads();
    if (finished.List() == VelListKind::kCalls) {
        m_counts.ReadMissedCalls();
    } else if (finished.List() == VelListKind::kMessages) {
        if (m_counts.GetUnread() != m_unreadBeforeLoad)
            m_counts.SendUnreadChanged();
    }
    if (m_pending.empty() && Timer())
        Timer()->Stop();
    else if (!m_pending.front().table)
        HoldForStores();
    return true;
}

void VelListLoadQueue::OnLoadMore()
{
    m_loadMorePosted = false;
    LoaderTick(true);
}

void VelListLoadQueue::LoaderTick(bool continuation)
{
    const LONGLONG start = CounterNow();
    LONGLONG close = 0;
    bool paintDue = true;
    if (!continuation) {
        LoadStep(0);
    } else {
        VelTimer* timer = Timer();
        // A stopped loader timer holds the loads.
        if (m_pending.empty() || !timer || !timer->IsActive())
            return;
        if (InputWaiting())
            return;  // the loader timer's tick, which comes after what waits, goes on
        // While the continuations run, the timer is set back at each so that
        // it does not cut in on them; it ticks once they stop.
        timer->Start();
        // One repaint for the whole tick: the units' own brackets nest in
        // these, opened on the lists the units fill, as their loads come up.
        VelListView* opened[4] = {};
        size_t openedCount = 0;
        auto open = [&](VelListView* list) {
            if (!list || std::find(opened, opened + openedCount, list) != opened + openedCount)
                return;
            list->BeginLoading();
            opened[openedCount++] = list;
        };
        // Rows are read up to the deadline, checked at each row: room is left
        // for closing the brackets and, when one is due, painting, which cost
        // about what they did lately.
        paintDue = LoadPaintDue();
        // One stalled close or paint is remembered for a few ticks; a reserve
        // that took the whole budget meanwhile would leave a row a tick, and
        // a big load as many ticks as rows.
        const LONGLONG reserve = std::min(std::max(m_lastTickClose, m_counterFrequency * kLeastCloseUs / 1000000) +
                                              (paintDue ? m_lastLoadPaintCost : 0),
                                          m_counterFrequency * (kLoaderBudgetUs - kLeastReadUs) / 1000000);
        const LONGLONG deadline = start + m_counterFrequency * kLoaderBudgetUs / 1000000 - reserve;
        do {
            switch (m_pending.front().List()) {
            case VelListKind::kContacts:
                open(m_views.ListOf(m_views.Favorites()));
                open(m_views.ListOf(m_views.Contacts()));
                break;
            case VelListKind::kCalls:
                open(m_views.ListOf(m_views.Calls()));
                break;
            case VelListKind::kMessages:
                open(m_views.ListOf(m_views.Sms()));
                break;
            }
            // A load's end has its own work (counts, captions): the next load
            // starts in the next tick.
            if (LoadStep(deadline))
                break;
        } while (!m_pending.empty() && m_pending.front().table && !m_run.IsClosing() && CounterNow() < deadline &&
                 !InputWaiting());
        close = CounterNow();
        while (openedCount > 0)
            opened[--openedCount]->EndLoading(false);
    }
    const LONGLONG closed = CounterNow();
    // The last rows are painted at once.
    const bool more = FlushLoadPaints(close != 0 && !paintDue && !m_pending.empty());
    if (close) {
        // A dear close is remembered for a few ticks, so that one cheap
        // close does not let the next tick run long.
        const LONGLONG cost = closed - close;
        m_lastTickClose = std::max(cost, m_lastTickClose - m_lastTickClose / 4);
    }
    if (more)
        PostLoadMore();
    NoteLoaderTick(CounterNow() - start);
}

// The progress bars invalidate their hosts: the loop would paint them only
// once no continuation is queued, so they are painted here. False when
// something other than this window's paint still waits.
bool VelListLoadQueue::FlushLoadPaints(bool mayWait)
{
    DWORD waiting = HIWORD(::GetQueueStatus(kWaitingInput | QS_PAINT));
    if (mayWait)
        return (waiting & kWaitingInput) == 0;
    VelMainWindow* window = m_views.Window();
    if ((waiting & QS_PAINT) && window && window->GetHandle()) {
        const LONGLONG from = CounterNow();
        ::UpdateWindow(window->GetHandle());
        m_lastLoadPaint = CounterNow();
        const LONGLONG cost = m_lastLoadPaint - from;
        m_lastLoadPaintCost = std::max(cost, m_lastLoadPaintCost - m_lastLoadPaintCost / 4);
        waiting = HIWORD(::GetQueueStatus(kWaitingInput | QS_PAINT));
    }
    return (waiting & (kWaitingInput | QS_PAINT)) == 0;
}

bool VelListLoadQueue::LoadPaintDue() const
{
    return !m_firstRowsPainted || CounterNow() - m_lastLoadPaint >= m_counterFrequency * kLoadPaintGapUs / 1000000;
}

void VelListLoadQueue::NoteLoaderTick(LONGLONG ticks)
{
    if (m_loadedOnce)
        return;
    if (m_counterFrequency > 0)
        m_longestTickMs = std::max(m_longestTickMs, double(ticks) * 1000.0 / double(m_counterFrequency));
    ++m_loaderTicks;
    if (!m_firstRowsPainted) {
        // The lists paint when their loading bracket closes, at the end of
        // the unit or of the tick.
        VelListView* current = m_views.ListOfTab(m_views.GetCurrentTab());
        if (current && !current->GetItems().empty()) {
            m_firstRowsPainted = true;
            LogStartupMilestone(L"first rows painted");
        }
    }
    if (m_pending.empty() && m_run.AreStoresOpen()) {
        m_loadedOnce = true;
        wchar_t line[128];
        _snwprintf(line, 127, L"VelKlApplication: longest loader tick %.2f ms; loader ticks %d.\n", m_longestTickMs,
                   m_loaderTicks);
        line[127] = 0;
        VelDebugLog(line);
        LogStartupMilestone(L"all lists loaded");
    }
}

// Posted only while the loader timer runs and, as the caller saw, nothing
// else waits: a posted message comes before input, paints and timers, so an
// endless chain of them would shut those out. The timer's tick picks the
// loads up again after them.
void VelListLoadQueue::PostLoadMore()
{
    if (m_loadMorePosted || m_pending.empty() || m_run.IsClosing() || !Timer() || !Timer()->IsActive())
        return;
    m_loadMorePosted = true;
    m_post.Post(VelShellMessage::kLoadMore);
}

void VelListLoadQueue::NotePendingLoads()
{
    // Held across the continuations, the cursor is not set at each one.
    if (m_holdsWaitCursor != !m_pending.empty()) {
        m_holdsWaitCursor = !m_pending.empty();
        if (m_holdsWaitCursor)
            VelListView::HoldWaitCursor();
        else
            VelListView::ReleaseWaitCursor();
    }
    const bool loading = std::any_of(m_pending.begin(), m_pending.end(),
                                     [](const VelPendingLoad& load) { return load.List() == VelListKind::kCalls; });
    if (m_callsGate.SetLoading(loading) && !m_run.IsClosing())
        if (VelCallListView* calls = m_views.Calls())
            m_dataThread.PostRequest(VelListLoader::kCallLogRequest, calls, kCeDbRecordChanged, 0);
}

bool VelListLoadQueue::ContactsStep(VelPendingLoad& load, LONGLONG deadline)
{
    VelListView* contacts = m_views.ListOf(m_views.Contacts());
    VelListView* favorites = m_views.ListOf(m_views.Favorites());
    if (favorites)
        favorites->BeginLoading();
    if (contacts)
        contacts->BeginLoading();
    bool done = false;
    for (int row = 0; row < VelListLoadQueue::kRowsPerTick; ++row) {
        std::unique_ptr<VelDataItem> entry(NextEntry(load.table));
        VelContactItem* contact = dynamic_cast<VelContactItem*>(entry.get());
        if (!contact || m_run.IsClosing()) {
            done = true;
            break;
        }
        entry.release();
        const bool favorite = contact->GetFavorite();
        if (m_liveContacts.Take(contact->GetId())) {
            // Listed already by its creation's notification.
            delete contact;
            Advance(load.table, load.progress);
            continue;
        }
        if (contacts)
            contacts->AddItem(new VelContactListViewItem(contact));
        else
            delete contact;
        if (favorite && favorites) {
            std::unique_ptr<VelDataItem> second(load.table->GetEntry());
            if (VelContactItem* copy = dynamic_cast<VelContactItem*>(second.get())) {
                second.release();
                favorites->AddItem(new VelContactListViewItem(copy));
            }
        }
        Advance(load.table, load.progress);
        if (Overdue(deadline))
            break;
    }
    if (contacts)
        contacts->EndLoading();
    if (favorites)
        favorites->EndLoading();
    return done;
}

bool VelListLoadQueue::CallsStep(VelPendingLoad& load, LONGLONG deadline)
{
    return LoadDatedRows<VelCallItem, VelCallListViewItem>(load, m_views.ListOf(m_views.Calls()), m_run, deadline,
                                                           [](VelCallItem*) { return true; });
}

bool VelListLoadQueue::SmsStep(VelPendingLoad& load, LONGLONG deadline)
{
    VelLiveIds<VelEntryId>& live = m_liveSms;
    VelShellCounts& counts = m_counts;
    return LoadDatedRows<VelSmsItem, VelSmsListViewItem>(load, m_views.ListOf(m_views.Sms()), m_run, deadline,
                                                         [&live, &counts](VelSmsItem* message) {
                                                             // A notification listed it during the load.
                                                             if (live.Take(message->GetEntryId()))
                                                                 return false;
                                                             // Read with the row a moment ago.
                                                             if (message->WasUnreadWhenRead())
                                                                 counts.TrackUnread(message->GetEntryId(), true);
                                                             return true;
                                                         });
}
