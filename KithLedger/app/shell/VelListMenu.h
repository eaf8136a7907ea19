#pragma once

class VelListView;
class VelRunState;
class VelShellCounts;
class VelShellViews;
class VelToolbar;
class VelToolbarItem;

// The title-bar buttons of the favourites, contacts and messages tabs: the
// new contact, and the list menu of the current tab with its commands.
class VelListMenu {
public:
    VelListMenu(const VelShellViews& views, const VelRunState& run, const VelShellCounts& counts)
        : m_views(views), m_run(run), m_counts(counts)
    {
    }

    void OnButton(VelToolbar* titleBar, VelToolbarItem* button);

private:
    // Every message: older unread ones would keep the command enabled while
    // it could never reach them.
    void MarkAllRead(VelListView* list);
    void MessageSelected(VelListView* list);

    const VelShellViews& m_views;
    const VelRunState& m_run;
    const VelShellCounts& m_counts;
};
