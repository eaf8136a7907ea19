// Resolving the main window's typed views once, and finding a tab's list.
#include "VelShellViews.h"

#include "VelCallListView.h"
#include "VelCallView.h"
#include "VelContactListView.h"
#include "VelContactView.h"
#include "VelFavoritesView.h"
#include "VelMainView.h"
#include "VelMainWindow.h"
#include "VelSmsListView.h"
#include "VelSmsView.h"

static_assert(VelMainView::kFavoritesPageId == 0 && VelMainView::kContactsPageId == 1 &&
                  VelMainView::kCallsPageId == 2 && VelMainView::kSmsPageId == 3,
              "the tab numbers index the tabs' views");

VelShellViews::VelShellViews() : m_currentTab(VelMainView::kContactsPageId) { Forget(); }

void VelShellViews::Resolve(VelMainWindow* window)
{
    Forget();
    m_window = window;
    m_main = window ? window->GetMainView() : nullptr;
    if (!m_main)
        return;
    for (int tab = 0; tab < kTabCount; ++tab)
        m_tabs[tab] = dynamic_cast<VelListTabView*>(m_main->GetListTabView(tab));
    m_favorites = dynamic_cast<VelFavoritesView*>(m_tabs[VelMainView::kFavoritesPageId]);
    m_contacts = dynamic_cast<VelContactListView*>(m_tabs[VelMainView::kContactsPageId]);
    m_calls = dynamic_cast<VelCallListView*>(m_tabs[VelMainView::kCallsPageId]);
    m_sms = dynamic_cast<VelSmsListView*>(m_tabs[VelMainView::kSmsPageId]);
    m_contactView = dynamic_cast<VelContactView*>(window->GetView(VelMainWindow::kContactViewId));
    m_callView = dynamic_cast<VelCallView*>(window->GetView(VelMainWindow::kCallViewId));
    m_smsView = dynamic_cast<VelSmsView*>(window->GetView(VelMainWindow::kSmsViewId));
}

void VelShellViews::Forget()
{
    m_window = nullptr;
    m_main = nullptr;
    for (VelListTabView*& tab : m_tabs)
        tab = nullptr;
    m_favorites = nullptr;
    m_contacts = nullptr;
    m_calls = nullptr;
    m_sms = nullptr;
    m_contactView = nullptr;
    m_callView = nullptr;
    m_smsView = nullptr;
}

VelListView* VelShellViews::ListOf(VelKlView* view) { return view ? view->GetList() : nullptr; }

VelListView* VelShellViews::FavoritesList() const { return ListOf(m_favorites); }

VelListView* VelShellViews::ContactsList() const { return ListOf(m_contacts); }

VelListView* VelShellViews::CallsList() const { return ListOf(m_calls); }

VelListView* VelShellViews::SmsList() const { return ListOf(m_sms); }

VelListView* VelShellViews::ListOfTab(int tab) const
{
    return tab >= 0 && tab < kTabCount ? ListOf(m_tabs[tab]) : nullptr;
}
