#pragma once
#include "VelCriticalSection.h"
#include "VelGridView.h"
#include "VelListGroupIndex.h"
#include "VelListGrouping.h"
#include "VelScopedLock.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class VelListView;
class VelProgressWindowLess;
class VelTimer;

// A faster way to filter every row of a list at once than to ask the
// predicate row by row, for a list whose rows allow one (the keypad's search
// of the contacts). The list owns it and calls it under its lock.
class VelListFilterHook {
public:
    virtual ~VelListFilterHook() = default;
    // Shows and hides the rows as the predicate would row by row; `shown`
    // receives, group by group in the groups' order, the positions of the
    // children that show. False when it cannot: the list asks the predicate.
    virtual bool FilterAll(VelListView& list, const std::function<bool(const VelItem*)>& predicate,
                           std::vector<VelGridView::ShownChildren>& shown) = 0;
    // The rows of these groups changed: `row` changed, came or went (it may
    // be gone: only its address counts). `rowsGeneration` is the list's rows
    // generation from before the change.
    virtual void RowsChanged(VelListView& list, unsigned rowsGeneration, const std::vector<VelGroupItem*>& groups,
                             const VelItem* row) = 0;
    // Every row went.
    virtual void RowsCleared() = 0;
    // The list is idle and a filter is about to come: what FilterAll reads
    // may be read now.
    virtual void Prepare(VelListView& list) = 0;
};

// The grid of every list-bearing view, safe for the loaders on the UI thread
// and the data handlers on other threads: whatever reads or changes rows,
// groups, filter or grouping, or paints, takes the list lock first and the
// grid's lock second. Adds a loading cycle, a grouping, a filter, a thin
// progress bar over its top edge and a delayed highlight.
class VelListView : public VelGridView {
public:
    typedef std::function<bool(const VelItem*)> Predicate;
    enum : UINT { kHighlightMs = 400 };

    explicit VelListView(VelObject* owner = nullptr, const std::string& name = std::string());
    ~VelListView() override;

    using VelGridView::Create;
    const wchar_t* GetClassName() const override;

    int OnMouseDown(const VelMouseEventArgs* args) override;
    int OnMouseDoubleClick(const VelMouseEventArgs* args) override;
    int OnMouseMove(const VelMouseEventArgs* args) override;
    int OnMouseUp(const VelMouseEventArgs* args) override;
    int OnKeyDown(const VelKeyEventArgs* args) override;
    int OnTimer(const VelTimerEventArgs* args) override;
    int OnSize(const VelSizeEventArgs* args) override;
    int OnPaint(const VelPaintEventArgs* args) override;

    // The group recorded under the label (else the grid's group of that
    // text), null for none or an empty label.
    VelGroupItem* FindGroup(const std::wstring& label) override;
    void AddGroup(VelGroupItem* group) override;
    DWORD RemoveGroup(VelGroupItem* group) override;
    void RemoveAllGroups() override;
    // Filters and files an item the list does not hold yet; one it holds is ignored.
    void AddItem(VelItem* item) override;
    // Straight into the group, which shows once it has a visible row.
    void AddItemToGroup(VelItem* item, VelGroupItem* group) override;
    // Filters and files the item again.
    void RefreshItem(VelItem* item) override;
    // An item the list does not hold is left alone.
    void RemoveItem(VelItem* item) override;
    void RemoveAllItems() override;

    virtual void SetProgressVisible(bool visible);
    virtual bool IsProgressVisible() const;
    // Runs on the list's Created event: the progress bar and the highlight timer.
    virtual void Create(VelObject* sender, const VelCreateEventArgs* args);
    virtual void OnHighlightTimer(VelObject* sender, const VelTimerEventArgs* args);

    // Straight into the grid (the default group when none is given): no
    // filter, no grouping, not recorded among the list's rows.
    void AddItem(VelItem* item, VelGroupItem* group);
    void RefreshFilterAndGroup(VelItem* item);

    // A loading cycle: repaints wait, the wait cursor shows, and the end
    // applies what the cycle left pending and repaints once. Cycles nest,
    // from one thread or several; the outermost end does the work. With
    // paint false the end only invalidates: a caller that paints when it
    // chooses (the loader) passes it.
    void BeginLoading();
    void EndLoading(bool paint = true);
    bool IsBusy();
    // The wait cursor is the thread's, one for every list that loads and for
    // whoever holds it across cycles (the loader between its continuations):
    // it goes when the last lets go, so two lists loading at once, or a load
    // in many cycles, do not take it away from each other.
    static void HoldWaitCursor();
    static void ReleaseWaitCursor();

    // Regroups every row, in a cycle of its own unless one is under way.
    void SetGrouping(VelListGrouping* grouping);
    VelListGrouping* GetGrouping() const { return m_grouping; }
    // With `apply` every row is filtered again (by the running cycle's end,
    // when there is one); without, the predicate only applies to rows to come.
    void SetFilter(Predicate predicate, bool apply);
    VelItem* FindItem(const Predicate& predicate);
    void ApplyPending();
    VelGroupItem* CreateGroupHeader(const std::wstring& label, const std::wstring& key);
    // Lets the filter hook read the rows for the keypad search now, when no
    // load is under way, so that the first key does not wait for it.
    void PrepareSearch();
    void SetFilterHook(std::unique_ptr<VelListFilterHook> hook);
    VelListFilterHook* GetFilterHook() const { return m_filterHook.get(); }

    // A group then shows exactly while it has a visible row; this takes the
    // place of the grid's hiding of empty groups.
    void SetGroupsFollowChildren(bool follow);
    bool GetGroupsFollowChildren() const { return m_groupsFollowChildren != 0; }
    void SetHighlightEnabled(bool enabled);
    void Highlight(VelItem* item);
    VelItem* GetHighlightedItem() const { return m_highlighted; }

    // The loaders count on it; null before the list's window exists.
    VelProgressWindowLess* GetProgress() const { return m_progress; }
    VelTimer* GetHighlightTimer() const { return m_highlightTimer; }
    // The rows added through AddItem, in the order they came.
    std::vector<VelItem*> GetItems();

    // The list lock for one scope; callers that find a row and then change
    // it hold it across both, so no other thread removes the row in between.
    class Lock : public VelScopedLock {
    public:
        explicit Lock(VelListView* list) : VelScopedLock(&list->m_lock) {}
    };

private:
    bool Holds(const VelItem* item) const { return m_held.Contains(item); }
    void Filter(VelItem* item);
    // Every row through the filter hook at once; false when there is none or
    // it cannot, and the caller filters row by row.
    bool FilterAtOnce();
    // Tells the filter hook that the row changed in these groups since `rowsGeneration`.
    void NoteRowsChanged(unsigned rowsGeneration, const std::vector<VelGroupItem*>& groups, const VelItem* row);
    // The groups the grouping files the item in, made when missing, into
    // `groups` (emptied first): a pass over every row reuses one vector.
    void GroupsFor(VelItem* item, std::vector<VelGroupItem*>& groups);
    // AddItemToGroup under the list lock the caller holds already.
    void Join(VelItem* item, VelGroupItem* group);
    void File(VelItem* item, std::vector<VelGroupItem*>& groups);
    void File(VelItem* item);
    void Refile(VelItem* item);
    void FollowChildren(VelGroupItem* group);
    void FollowChildrenAll();
    void RemoveHighlight();
    void SetWaitCursor(bool wait);
    // The group of that label, made when missing: the group index asks.
    VelGroupItem* GroupNamed(const std::wstring& label, const VelListGroupIndex::Key& key);

    VelProgressWindowLess* m_progress;
    VelCriticalSection m_lock;
    std::vector<VelItem*> m_items;
    VelGridViewItemSet<const VelItem*> m_held;  // m_items, to look up
    VelListGroupIndex m_groupIndex;
    Predicate m_filter;
    std::unique_ptr<VelListFilterHook> m_filterHook;
    BYTE m_pendingRegroup;
    BYTE m_pendingRefilter;
    BYTE m_groupsFollowChildren;
    BYTE m_highlightEnabled;
    VelListGrouping* m_grouping;
    std::vector<VelGroupItem*> m_fileGroups;  // File's, under the list lock
    VelItem* m_highlighted;
    VelTimer* m_highlightTimer;
    VelItem* m_pressCandidate;
    VelRect m_pressCandidateRect;
    VelPoint m_lastPointer;
    int m_loadingDepth;
    int m_lastPaintedPosition;
};
