// The messages list: its load, its live changes, its rows and the unread ones they count.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "VelListFeed.h"
#include "VelLiveIds.h"

class VelMapiMessage;
class VelShellCounts;
class VelShellViews;

// The received and sent messages; the handlers run on the message sink's
// thread and add, refresh and remove rows as the store tells of changes.
class VelMessageFeed : public VelListFeed {
public:
    VelMessageFeed(const VelRunState& run, const VelShellViews& views, VelShellCounts& counts);

    VelKlView* View() const override;
    int Lists(VelListView* lists[2]) const override;
    void BeginLoad(VelKlView* view) override;
    // The count is told when the load changed it.
    void EndLoad() override;

    void OnSmsCreated(VelMapiMessage* message);
    void OnSmsDeleted(VelMapiMessage* message);
    void OnSmsMoved(VelMapiMessage* message);
    void OnSmsModified(VelMapiMessage* message);

protected:
    bool AddRow(std::unique_ptr<VelDataItem>& entry, VelDataTable* table) override;

private:
    bool IsWatchedFolder(const std::vector<BYTE>& parent) const;
    // A row for the message, once; with `replace` a listed one is made anew.
    void AddSmsRow(VelMapiMessage* message, bool replace = false);
    void RemoveSmsRow(const std::vector<BYTE>& entryId);

    const VelShellViews& m_views;
    VelShellCounts& m_counts;
    // Listed by a notification while a load may still yield them.
    VelLiveIds<std::vector<BYTE>> m_live;
    int32_t m_unreadBeforeLoad;
};
