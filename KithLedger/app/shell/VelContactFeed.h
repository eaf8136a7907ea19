// The contacts list and the favourites' second one: their load, their live changes, their rows.
#pragma once
#include <cstdint>

#include "VelListFeed.h"
#include "VelLiveIds.h"

class VelShellViews;

// A contact is listed once in the contacts list and, when a favourite, once
// more in the favourites. The notification handlers run on the data thread.
class VelContactFeed : public VelListFeed {
public:
    VelContactFeed(const VelRunState& run, const VelShellViews& views);

    VelKlView* View() const override;
    int Lists(VelListView* lists[2]) const override;
    void BeginLoad(VelKlView* view) override;

    void OnContactCreated(int32_t id);
    void OnContactChanged(int32_t id);
    void OnContactDeleted(int32_t id);

protected:
    bool AddRow(std::unique_ptr<VelDataItem>& entry, VelDataTable* table) override;

private:
    void RemoveContactRows(int32_t id);

    const VelShellViews& m_views;
    // Listed by a creation's notification while a load may still yield them.
    VelLiveIds<int32_t> m_live;
};
