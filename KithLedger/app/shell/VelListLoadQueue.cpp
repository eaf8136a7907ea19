// Scheduling the lists' loads: the pending loads, their budget and timer, paint pacing and the wait cursor.
#include "VelListLoadQueue.h"

#include <algorithm>

#include "VelCreateDataTable.h"
#include "VelDataTable.h"
#include "VelDataThreadQueue.h"
#include "VelDebugLog.h"
#include "VelKlView.h"
#include "VelListFeed.h"
#include "VelListView.h"
#include "VelMainWindow.h"
#include "VelProgress.h"
#include "VelProgressWindowLess.h"
#include "VelRunState.h"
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

LONGLONG CounterNow() { return VelListFeed::CounterNow(); }

// Input, an expired timer or a call from another thread: what the loads must
// not keep waiting. Posted messages already queue ahead of a continuation;
// paints the loader asks for itself. Each look at the queue asks the server.
const UINT kWaitingInput = QS_INPUT | QS_TIMER | QS_HOTKEY | QS_SENDMESSAGE;

bool InputWaiting() { return (HIWORD(::GetQueueStatus(kWaitingInput)) & kWaitingInput) != 0; }

}  // namespace

VelListLoadQueue::VelListLoadQueue(const VelShellViews& views, const VelRunState& run, const VelShellPost& post,
                                   VelDataThreadQueue& dataQueue, const std::vector<VelListFeed*>& feeds)
    : m_views(views), m_run(run), m_post(post), m_dataQueue(dataQueue), m_feeds(feeds), m_timer(nullptr),
      m_loadMorePosted(false), m_heldForStores(false), m_firstRowsPainted(false), m_loadedOnce(false),
      m_holdsWaitCursor(false), m_longestTickMs(0), m_loaderTicks(0), m_counterFrequency(0), m_lastTickClose(0),
      m_lastLoadPaint(0), m_readSincePaint(false)
{
}

VelListFeed* VelListLoadQueue::FeedFor(VelListKind kind) const
{
    for (VelListFeed* feed : m_feeds)
        if (feed->Kind() == kind)
            return feed;
    return nullptr;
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
    // Until a close has been timed: about what the first load's close costs.
    m_lastTickClose = m_counterFrequency * kFirstCloseGuessUs / 1000000;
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
    for (VelListFeed* feed : m_feeds)
        if (VelKlView* view = feed->View())
            StartLoad(feed->Kind(), view, view->GetList() ? view->GetList()->GetProgress() : nullptr);
}

void VelListLoadQueue::OnStoresOpen(VelDataTable* opened[2])
{
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->table || !FeedFor(it->List())->WaitsForStores()) {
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

VelDataTable* VelListLoadQueue::BeginLoad(VelListKind kind, VelKlView* view, VelProgress* progress)
{
    VelListFeed* feed = FeedFor(kind);
    if (!feed || m_run.IsClosing())
        return nullptr;
    feed->BeginLoad(view);
    // Until the data thread has opened the store, a load of it waits for it.
    if (feed->WaitsForStores() && !m_run.AreStoresOpen())
        return nullptr;
    return OpenTable(kind, progress, feed->WaitsForStores());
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
    VelListFeed* feed = FeedFor(kind);
    if (!feed)
        return;
    // A load still running for the same list would go on filling the list
    // this one has just cleared.
    if (!m_run.IsClosing())
        Cancel(kind);
    VelDataTable* table = BeginLoad(kind, view, progress);
    // A load that waits for its store is given its table when the store is
    // announced.
    if (table) {
        m_pending.push_back(VelPendingLoad{static_cast<int>(kind), progress, table});
    } else if (feed->WaitsForStores() && !m_run.AreStoresOpen() && m_run.HaveFirstLoadsStarted() &&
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
    const bool done = FeedFor(load.List())->Step(load, deadline);
    if (!done || m_pending.empty())
        return false;
    VelPendingLoad finished = m_pending.front();
    m_pending.pop_front();
    if (finished.progress)
        finished.progress->SetPosition(finished.progress->GetRange());
    m_dataQueue.RetireTable(finished.table);
    NotePendingLoads();
    FeedFor(finished.List())->EndLoad();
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
    // The last rows and what the loads' ends changed are painted by a
    // continuation of their own, whatever waits.
    const bool lastPaint = LastPaintOwed();
    if (continuation) {
        // A stopped loader timer holds the loads.
        if (!lastPaint && (m_pending.empty() || !Timer() || !Timer()->IsActive()))
            return;
        if (!lastPaint && InputWaiting())
            return;  // the loader timer's tick, which comes after what waits, goes on
    }
    // A tick reads or paints, never both: a paint of the rows read costs as
    // much as a tick's reading. Until rows are read there is nothing of the
    // load's to paint. The timer's tick, which comes when input or a timer
    // waited, reads one unit within the budget and leaves what it changed
    // to the loop's paint, which comes before the next tick.
    const bool paintDue = continuation && m_readSincePaint && (lastPaint || LoadPaintDue());
    LONGLONG close = 0;
    if (!paintDue) {
        if (m_pending.empty() || !Timer())
            LoadStep(0);
        else
            close = RunContinuation(start, !continuation);
    }
    const LONGLONG closed = CounterNow();
    const bool more = FlushLoadPaints(close != 0 && !paintDue);
    if (close) {
        // A dear close is remembered for a few ticks, so that one cheap
        // close does not let the next tick run long.
        const LONGLONG cost = closed - close;
        m_lastTickClose = std::max(cost, m_lastTickClose - m_lastTickClose / 4);
    }
    if (more || LastPaintOwed())
        PostLoadMore();
    NoteLoaderTick(CounterNow() - start);
}

LONGLONG VelListLoadQueue::RunContinuation(LONGLONG start, bool oneUnit)
{
    // While the continuations run, the timer is set back at each so that
    // it does not cut in on them; it ticks once they stop.
    Timer()->Start();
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
    // for closing the brackets, which costs about what it did lately. One
    // stalled close is remembered for a few ticks; a reserve that took the
    // whole budget meanwhile would leave a row a tick, and a big load as many
    // ticks as rows.
    const LONGLONG reserve = std::min(std::max(m_lastTickClose, m_counterFrequency * kLeastCloseUs / 1000000),
                                      m_counterFrequency * (kLoaderBudgetUs - kLeastReadUs) / 1000000);
    m_readSincePaint = true;
    const LONGLONG deadline = start + m_counterFrequency * kLoaderBudgetUs / 1000000 - reserve;
    do {
        VelListView* lists[2] = {};
        const int count = FeedFor(m_pending.front().List())->Lists(lists);
        for (int i = 0; i < count; ++i)
            open(lists[i]);
        // A load's end has its own work (counts, captions): the next load
        // starts in the next tick.
        if (LoadStep(deadline))
            break;
    } while (!oneUnit && !m_pending.empty() && m_pending.front().table && !m_run.IsClosing() &&
             CounterNow() < deadline && !InputWaiting());
    const LONGLONG close = CounterNow();
    while (openedCount > 0)
        opened[--openedCount]->EndLoading(false);
    return close;
}

// The progress bars invalidate their hosts: the loop would paint them only
// once no continuation is queued, so they are painted here. False when
// something other than this window's paint still waits.
bool VelListLoadQueue::FlushLoadPaints(bool mayWait)
{
    DWORD waiting = HIWORD(::GetQueueStatus(kWaitingInput | QS_PAINT));
    if (mayWait)
        return (waiting & kWaitingInput) == 0;
    // Painted here or, between the continuations, by the loop.
    m_readSincePaint = false;
    m_lastLoadPaint = CounterNow();
    VelMainWindow* window = m_views.Window();
    if ((waiting & QS_PAINT) && window && window->GetHandle()) {
        ::UpdateWindow(window->GetHandle());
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
    if (!m_firstRowsPainted && !m_readSincePaint) {
        // The lists paint when their loading bracket closes, at the end of
        // the unit, or in the tick after the one that read them.
        VelListView* current = m_views.ListOfTab(m_views.GetCurrentTab());
        if (current && !current->GetItems().empty()) {
            m_firstRowsPainted = true;
            LogStartupMilestone(L"first rows painted");
        }
    }
    if (m_pending.empty() && !m_readSincePaint && m_run.AreStoresOpen()) {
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
// loads up again after them. Once the loads have ended, once more for their
// last paint.
void VelListLoadQueue::PostLoadMore()
{
    if (m_loadMorePosted || m_run.IsClosing() ||
        (!LastPaintOwed() && (m_pending.empty() || !Timer() || !Timer()->IsActive())))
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
    for (VelListFeed* feed : m_feeds) {
        const VelListKind kind = feed->Kind();
        feed->NotePending(std::any_of(m_pending.begin(), m_pending.end(),
                                      [kind](const VelPendingLoad& load) { return load.List() == kind; }));
    }
}
