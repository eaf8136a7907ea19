#pragma once
#include "VelCriticalSection.h"
#include "VelGridView.h"
#include "VelScopedLock.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class VelContactItemFilter;
class VelContactSearch;
class VelListView;
class VelProgressWindowLess;
class VelTimer;

// How a list files its rows: the groups a row belongs to, by (label, key),
// the order of the group headers and of the rows inside a group, and the
// header made for a label seen first. Owned by the view that sets it.
struct VelListGrouping {
    typedef std::pair<std::wstring, std::wstring> GroupKey;  // shown label, key
    typedef std::function<std::vector<GroupKey>(const VelItem*)> KeyFunction;
    typedef std::function<VelGroupItem*(const std::wstring& label, const std::wstring& key)> HeaderFactory;

    // A row's keys as a filler gives them: the row's own texts read where
    // they lie, or short copies kept from row to row, so that a pass over
    // thousands of rows allocates nothing.
    class KeyBuffer {
    public:
        struct Key {
            const wchar_t* label;
            size_t labelLength;
            const wchar_t* key;
            size_t keyLength;
        };

        KeyBuffer() : m_count(0) {}
        void Clear() { m_count = 0; }
        // Read in place: the texts must stay as they are until the row is filed.
        void AddView(const std::wstring& label, const std::wstring& key)
        {
            Next().view = Key{label.data(), label.size(), key.data(), key.size()};
        }
        // Copied: a label that is its own key.
        void AddCopy(const wchar_t* label, size_t length)
        {
            Slot& slot = Next();
            if (length == 1)
                slot.letter = label[0];
            else
                slot.copy.assign(label, length);
            slot.view = Key{nullptr, length, nullptr, length};
        }
        size_t GetCount() const { return m_count; }
        Key operator[](size_t at) const
        {
            const Slot& slot = m_slots[at];
            if (slot.view.label)
                return slot.view;
            const wchar_t* text = slot.view.labelLength == 1 ? &slot.letter : slot.copy.data();
            return Key{text, slot.view.labelLength, text, slot.view.keyLength};
        }
        std::vector<GroupKey> ToVector() const
        {
            std::vector<GroupKey> keys;
            for (size_t i = 0; i < m_count; ++i) {
                const Key key = (*this)[i];
                keys.emplace_back(std::wstring(key.label, key.labelLength), std::wstring(key.key, key.keyLength));
            }
            return keys;
        }

    private:
        struct Slot {
            Key view;
            wchar_t letter;
            std::wstring copy;
        };
        Slot& Next()
        {
            if (m_count == m_slots.size())
                m_slots.emplace_back();
            return m_slots[m_count++];
        }

        std::vector<Slot> m_slots;
        size_t m_count;
    };
    typedef void (*KeyFiller)(const VelItem*, KeyBuffer& keys);

    VelListGrouping()
        : list(nullptr), fillKeys(nullptr), groupComparator(nullptr), itemComparator(nullptr), itemSorter(nullptr),
          itemKey(nullptr)
    {
    }
    bool HasKeys() const { return keys || fillKeys; }

    std::wstring name;
    VelListView* list;
    KeyFunction keys;
    // Optional, in place of keys: the same keys, written into the buffer.
    KeyFiller fillKeys;
    VelGridView::GroupComparator groupComparator;
    VelGroupItem::Comparator itemComparator;
    // Optional, with the comparator: sorts a group's rows as it would, faster.
    VelGroupItem::Sorter itemSorter;
    // Optional, with the comparator: keys rows as they are filed, so a
    // loading cycle puts them in order without reading them again.
    VelGroupItem::OrderKey itemKey;
    HeaderFactory createHeader;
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
    // Reads the rows for the keypad search now, when they changed since it
    // last did, so that the first key does not wait for it.
    void PrepareSearch();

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
    // Every row through the keypad's filter at once; false when the rows
    // are not all cell rows, and the caller filters row by row.
    bool FilterContacts(const VelContactItemFilter& filter);
    // The keypad search's copy of the rows as they are now; false when they
    // cannot be searched that way.
    bool RefreshSearch();
    // Whether the search copy is of the rows as they are now.
    bool SearchIsCurrent() const { return m_search && m_searchGeneration == GetRowsGeneration(); }
    // After a change of one row that left only these groups' rows changed:
    // the copy, current before it, reads them again when next asked for.
    void NoteSearchGroups(bool wasCurrent, const std::vector<VelGroupItem*>& groups);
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
    // The group of that label, made when missing.
    VelGroupItem* GroupOf(const VelListGrouping::KeyBuffer::Key& key);
    void ForgetCachedLabel(const std::wstring& label);
    void ForgetCachedGroups(const VelGroupItem* group);

    VelProgressWindowLess* m_progress;
    VelCriticalSection m_lock;
    std::vector<VelItem*> m_items;
    VelGridViewItemSet<const VelItem*> m_held;  // m_items, to look up
    std::unordered_map<std::wstring, VelGroupItem*> m_groupsByLabel;
    // Recent answers of m_groupsByLabel by a hash of the label: a row's
    // label is found without a string made or the map searched.
    struct CachedLabel {
        std::wstring label;
        VelGroupItem* group = nullptr;
    };
    std::vector<CachedLabel> m_labelCache;
    Predicate m_filter;
    // The keypad filter's copy of the rows, for the grid's rows generation it was made at.
    std::unique_ptr<VelContactSearch> m_search;
    unsigned m_searchGeneration;
    std::vector<VelGroupItem*> m_searchChanged;  // groups whose rows the copy reads again
    BYTE m_pendingRegroup;
    BYTE m_pendingRefilter;
    BYTE m_groupsFollowChildren;
    BYTE m_highlightEnabled;
    VelListGrouping* m_grouping;
    VelListGrouping::KeyBuffer m_keyBuffer;   // GroupsFor's, under the list lock
    std::vector<VelGroupItem*> m_fileGroups;  // File's, under the list lock
    VelItem* m_highlighted;
    VelTimer* m_highlightTimer;
    VelItem* m_pressCandidate;
    VelRect m_pressCandidateRect;
    VelPoint m_lastPointer;
    int m_loadingDepth;
    int m_lastPaintedPosition;
};
