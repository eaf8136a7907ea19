// The row loop every list's load runs, a unit at a time.
#include "VelListFeed.h"

#include "VelDataTable.h"
#include "VelListView.h"
#include "VelProgress.h"
#include "VelRunState.h"

namespace {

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
bool Overdue(LONGLONG deadline) { return deadline != 0 && VelListFeed::CounterNow() >= deadline; }

}  // namespace

VelListFeed::VelListFeed(VelListKind kind, bool waitsForStores, const VelRunState& run)
    : m_run(run), m_kind(kind), m_waitsForStores(waitsForStores)
{
}

VelListFeed::~VelListFeed() = default;

void VelListFeed::NotePending(bool) {}

void VelListFeed::EndLoad() {}

LONGLONG VelListFeed::CounterNow()
{
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return now.QuadPart;
}

bool VelListFeed::Step(VelPendingLoad& load, LONGLONG deadline)
{
    VelListView* lists[2] = {};
    const int count = Lists(lists);
    for (int i = 0; i < count; ++i)
        if (lists[i])
            lists[i]->BeginLoading();
    bool done = false;
    for (int row = 0; row < kRowsPerTick; ++row) {
        std::unique_ptr<VelDataItem> entry(NextEntry(load.table));
        if (!entry || m_run.IsClosing() || !AddRow(entry, load.table)) {
            done = true;
            break;
        }
        Advance(load.table, load.progress);
        if (Overdue(deadline))
            break;
    }
    for (int i = count; i-- > 0;)
        if (lists[i])
            lists[i]->EndLoading();
    return done;
}
