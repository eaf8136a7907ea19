// What one list's load asks of its feed, and the one loop that reads a unit of its rows.
#pragma once
#include <windows.h>

#include <memory>

#include "VelDataItem.h"
#include "VelListKind.h"
#include "VelPendingLoad.h"

class VelDataTable;
class VelKlView;
class VelListView;
class VelRunState;

// A feed owns one kind of list (the contacts one fills the favourites too):
// what a load of it clears and forgets when it begins, the rows its entries
// make, what its end tells, and the changes the data sources notify while the
// program runs. The loads run on the UI thread; the scheduler calls these.
class VelListFeed {
public:
    enum : int { kRowsPerTick = 20 };

    VelListFeed(VelListKind kind, bool waitsForStores, const VelRunState& run);
    virtual ~VelListFeed();
    VelListFeed(const VelListFeed&) = delete;
    VelListFeed& operator=(const VelListFeed&) = delete;

    VelListKind Kind() const { return m_kind; }
    // The table waits for the data thread's other stores, and the progress
    // bar is capped, a full log's being long.
    bool WaitsForStores() const { return m_waitsForStores; }
    // The view a first load fills.
    virtual VelKlView* View() const = 0;
    // The lists a load fills, in the order their brackets open; how many.
    virtual int Lists(VelListView* lists[2]) const = 0;
    // A load begins: its lists empty, what notifications listed forgotten.
    virtual void BeginLoad(VelKlView* view) = 0;
    // Whether a load of this list is pending changed.
    virtual void NotePending(bool pending);
    // The load read its last row.
    virtual void EndLoad();

    // One unit of the load: up to kRowsPerTick rows, fewer when the counter
    // passes `deadline` (none when zero). True once the table is exhausted.
    bool Step(VelPendingLoad& load, LONGLONG deadline);

    static LONGLONG CounterNow();

protected:
    // The entry lists its rows, or is passed over; false, leaving it to the
    // caller, when it is not an entry of this list (the load ends there).
    // `table` stands on the entry.
    virtual bool AddRow(std::unique_ptr<VelDataItem>& entry, VelDataTable* table) = 0;

    // The entry as the feed's own kind of item, taken from `entry`; null,
    // leaving it there, when it is of another kind.
    template <class Item>
    static std::unique_ptr<Item> EntryAs(std::unique_ptr<VelDataItem>& entry)
    {
        Item* item = dynamic_cast<Item*>(entry.get());
        if (item)
            entry.release();
        return std::unique_ptr<Item>(item);
    }

    const VelRunState& m_run;

private:
    VelListKind m_kind;
    bool m_waitsForStores;
};
