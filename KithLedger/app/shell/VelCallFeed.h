// The calls list: its load, its keeping up with the log, its rows.
#pragma once
#include "VelCallsLoadGate.h"
#include "VelListFeed.h"

class VelCallListView;
class VelDataThreadQueue;
class VelShellCounts;
class VelShellViews;

// The log gives its calls no identity of their own: the data thread matches
// the list to the log by what a row shows, gated against a load that runs.
class VelCallFeed : public VelListFeed {
public:
    VelCallFeed(const VelRunState& run, const VelShellViews& views, VelShellCounts& counts,
                VelDataThreadQueue& dataQueue);

    VelKlView* View() const override;
    int Lists(VelListView* lists[2]) const override;
    void BeginLoad(VelKlView* view) override;
    // A calls load that ended, or was dropped, hands over to the changes it held back.
    void NotePending(bool pending) override;
    void EndLoad() override;

    // On the data thread: the call list made to match the log, each call
    // listed once; rows whose call is gone leave.
    void SyncCalls(VelCallListView* calls);

protected:
    bool AddRow(std::unique_ptr<VelDataItem>& entry, VelDataTable* table) override;

private:
    const VelShellViews& m_views;
    VelShellCounts& m_counts;
    VelDataThreadQueue& m_dataQueue;
    VelCallsLoadGate m_gate;
};
