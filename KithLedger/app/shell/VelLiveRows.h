#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "VelLiveIds.h"

class VelCallListView;
class VelCallsLoadGate;
class VelMapiMessage;
class VelRunState;
class VelShellCounts;
class VelShellViews;

// The rows the data sources' notifications add, refresh and remove while
// the program runs; they count the unread messages, and note the rows they
// listed while a load may still yield them, which the load then passes over.
// The handlers run on the data thread and on the message sink's.
//
// Nothing is called with a lock of the shared objects held, but the list
// changes under the calls gate.
class VelLiveRows {
public:
    VelLiveRows(const VelRunState& run, const VelShellViews& views, VelShellCounts& counts, VelCallsLoadGate& callsGate,
                VelLiveIds<int32_t>& liveContacts, VelLiveIds<std::vector<BYTE>>& liveSms);
    VelLiveRows(const VelLiveRows&) = delete;
    VelLiveRows& operator=(const VelLiveRows&) = delete;

    void OnContactCreated(int32_t id);
    void OnContactChanged(int32_t id);
    void OnContactDeleted(int32_t id);
    void OnSmsCreated(VelMapiMessage* message);
    void OnSmsDeleted(VelMapiMessage* message);
    void OnSmsMoved(VelMapiMessage* message);
    void OnSmsModified(VelMapiMessage* message);
    // On the data thread: the call list made to match the log, each call
    // listed once; rows whose call is gone leave.
    void SyncCalls(VelCallListView* calls);

private:
    bool IsWatchedFolder(const std::vector<BYTE>& parent) const;
    // A row for the message, once; with `replace` a listed one is made anew.
    void AddSmsRow(VelMapiMessage* message, bool replace = false);
    void RemoveSmsRow(const std::vector<BYTE>& entryId);
    void RemoveContactRows(int32_t id);

    const VelRunState& m_run;
    const VelShellViews& m_views;
    VelShellCounts& m_counts;
    VelCallsLoadGate& m_callsGate;
    VelLiveIds<int32_t>& m_liveContacts;
    VelLiveIds<std::vector<BYTE>>& m_liveSms;
};
