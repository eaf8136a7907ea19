// The scheduler of the lists' loads: pending loads, their budget, the loader timer, paint pacing, the wait cursor.
#pragma once
#include <windows.h>

#include <cstdint>
#include <list>
#include <vector>

#include "VelListKind.h"
#include "VelPendingLoad.h"

class VelDataTable;
class VelDataThreadQueue;
class VelKlView;
class VelListFeed;
class VelListView;
class VelProgress;
class VelRunState;
class VelShellPost;
class VelShellViews;
class VelTimer;

// The loads of the lists: a load has its list's feed empty the list, ranges
// the bar and queues a pending load; the loader timer's tick reads one unit
// of rows of the first, and a posted continuation as many units as fit its
// budget. A load whose feed waits for the data thread's other stores, asked
// for before they opened, waits table-less until they are announced. What a
// list's rows are, and what its load's end tells, are its feed's. UI thread.
class VelListLoadQueue {
public:
    enum : int { kProgressCap = 200 };
    // A posted continuation runs units of up to a feed's kRowsPerTick rows back to
    // back and closes their lists' loading brackets within this (room is left
    // under 8 ms for a slow row), and only while no input or timer waits.
    // A close is given at least kLeastCloseUs: one that cost little lately
    // may still have a caption or a bar to change. While rows come, the lists
    // are painted every kLoadPaintGapUs, not at every continuation, and in a
    // continuation of their own: a paint costs about as much whatever little
    // changed, the first one as much as a whole budget of reading. Whatever
    // closes cost lately, a continuation reads rows for at least kLeastReadUs.
    enum : int {
        kLoaderBudgetUs = 6000,
        kFirstCloseGuessUs = 3000,
        kLeastCloseUs = 2000,
        kLeastReadUs = 2000,
        kLoadPaintGapUs = 100000
    };

    // The feeds in the order of the first loads.
    VelListLoadQueue(const VelShellViews& views, const VelRunState& run, const VelShellPost& post,
                     VelDataThreadQueue& dataQueue, const std::vector<VelListFeed*>& feeds);
    ~VelListLoadQueue();
    VelListLoadQueue(const VelListLoadQueue&) = delete;
    VelListLoadQueue& operator=(const VelListLoadQueue&) = delete;

    // The timer whose ticks run the loads; the application's.
    void SetTimer(VelTimer* timer) { m_timer = timer; }
    // The counter's frequency and the first guess of a tick's close.
    void StartTiming();
    // After the first frame: the lists load from then on, so the wait cursor
    // shows while the stores open, set while the thread has nothing else to do.
    void AwaitFirstLoads();
    void StartFirstLoads();
    void StartLoad(VelListKind kind, VelKlView* view, VelProgress* progress);
    // A load's start without its queueing: the feed's lists emptied and the
    // table opened, null while closing or while the store is still to open.
    VelDataTable* BeginLoad(VelListKind kind, VelKlView* view, VelProgress* progress);
    // One unit of the first pending load: up to its feed's kRowsPerTick rows, fewer when
    // the counter passes `deadline` (none when zero). True when it ended a load.
    bool LoadStep(LONGLONG deadline);
    // A loader tick: the timer's runs one unit, a posted continuation as many
    // as fit its budget or, when one is due, paints what was read; neither
    // reads and paints. Either posts the next continuation.
    void LoaderTick(bool continuation);
    // The posted continuation arrived.
    void OnLoadMore();
    // The data thread opened the other stores: the loads waiting for them
    // take the first tables it opened (`opened`: calls, then messages), or
    // new ones, and go on.
    void OnStoresOpen(VelDataTable* opened[2]);
    // Every pending load and its table goes; the timer stops.
    void Release();

    const std::list<VelPendingLoad>& GetPending() const { return m_pending; }
    double GetLongestTickMs() const { return m_longestTickMs; }

private:
    VelTimer* Timer() const { return m_timer; }
    VelListFeed* FeedFor(VelListKind kind) const;
    void HoldForStores();
    void PostLoadMore();
    // mayWait: the paint waits for a later continuation, one that paints
    // (see kLoadPaintGapUs).
    bool FlushLoadPaints(bool mayWait = false);
    bool LoadPaintDue() const;
    // The loads have ended and what they read last is still to be painted.
    bool LastPaintOwed() const { return m_pending.empty() && m_readSincePaint; }
    // A posted continuation's units (or, with oneUnit, the first alone), up
    // to the budget's deadline less what closing will cost; when the closing
    // began.
    LONGLONG RunContinuation(LONGLONG start, bool oneUnit);
    void NoteLoaderTick(LONGLONG ticks);
    void Cancel(VelListKind kind);
    // On the UI thread, whenever the pending loads changed: each feed hears
    // whether a load of it is pending, and the wait cursor is held while any is.
    void NotePendingLoads();
    VelDataTable* OpenTable(VelListKind kind, VelProgress* progress, bool capped);
    static void RangeProgress(VelDataTable* table, VelProgress* progress, bool capped);

    const VelShellViews& m_views;
    const VelRunState& m_run;
    const VelShellPost& m_post;
    VelDataThreadQueue& m_dataQueue;
    std::vector<VelListFeed*> m_feeds;
    VelTimer* m_timer;
    std::list<VelPendingLoad> m_pending;
    // A continuation of the loads is queued.
    bool m_loadMorePosted;
    // The first pending load waits for its store and stopped the timer.
    bool m_heldForStores;
    bool m_firstRowsPainted;
    bool m_loadedOnce;
    bool m_holdsWaitCursor;
    double m_longestTickMs;
    int m_loaderTicks;
    LONGLONG m_counterFrequency;
    // What closing a continuation's loading brackets cost, in counter ticks:
    // the last, or less than a recent dearer one.
    LONGLONG m_lastTickClose;
    // When the loader last painted.
    LONGLONG m_lastLoadPaint;
    // Rows were read since the loads' paints last ran: a paint is owed.
    bool m_readSincePaint;
};
