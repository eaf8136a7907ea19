/*
 * Handles the title-bar buttons of the list tabs. The new-contact button creates a contact and
 * deletes the returned object at once. The menu button builds a context menu for the current tab,
 * shows it at the button's lower-right corner, and runs the command whose row index was chosen.
 * The messages tab gets one mark-all-read row; the other tabs get new message, message selected, a
 * separator and clear selection.
 */
#include "VelListMenu.h"

#include <memory>
#include <string>
#include <vector>

#include "VelContactItem.h"
#include "VelContactListView.h"
#include "VelContextMenu.h"
#include "VelCreateDataTable.h"
#include "VelDataTable.h"
#include "VelFavoritesView.h"
#include "VelListView.h"
#include "VelLocalizedStrings.h"
#include "VelMainView.h"
#include "VelMainWindow.h"
#include "VelPoomSession.h"
#include "VelRunState.h"
#include "VelShellCounts.h"
#include "VelShellViews.h"
#include "VelSmsComposer.h"
#include "VelSmsItem.h"
#include "VelSmsListView.h"
#include "VelToolbar.h"
#include "VelToolbarItem.h"

namespace {

// The list menu's rows; the separator counts as one.
const int kMenuNewMessage = 0;
const int kMenuMessageSelected = 1;
// 3, not 2: the separator holds row 2.
const int kMenuClearSelection = 3;
// The messages menu has only this row, so it shares index 0 with kMenuNewMessage; the tab decides
// which command runs.
const int kMenuMarkAllRead = 0;

}  // namespace

void VelListMenu::OnButton(VelToolbar* titleBar, VelToolbarItem* button)
{
    VelMainWindow* window = m_views.Window();
    if (!button || !window)
        return;
    const int id = button->GetId();
    if (id == VelContactListView::kNewContactButtonId) {
        delete CreateNewContact(window->GetHandle());
        return;
    }
    if (id != VelContactListView::kMenuButtonId)
        return;

    // The calls tab has no list menu.
    const int tab = m_views.GetCurrentTab();
    VelListView* list = tab != VelMainView::kCallsPageId ? m_views.ListOfTab(tab) : nullptr;
    if (!list)
        return;

    VelContextMenu menu(nullptr, "list-menu");
    const bool messages = tab == VelMainView::kSmsPageId;
    const bool selection = !list->GetSelection().empty();
    if (messages) {
        // Enabled only while the shared unread count is nonzero.
        menu.AddString(LoadLocalizedString(kStrMarkAllRead), m_counts.GetUnread() != 0);
    } else {
        menu.AddString(LoadLocalizedString(kStrNewMessage), true);
        menu.AddString(LoadLocalizedString(kStrMessageSelected), selection);
        menu.AddSeparator();
        menu.AddString(LoadLocalizedString(kStrClearSelection), selection);
    }
    const RECT rect = button->GetRect();
    // The button's rectangle is in title-bar coordinates; without a title bar the corner is used
    // as it stands.
    VelPoint corner(rect.right, rect.bottom);
    if (titleBar)
        window->MapPointFrom(titleBar, corner);
    const int chosen = menu.Show(window, corner);

    // The tab is tested first because the two menus' indices overlap.
    if (messages) {
        if (chosen == kMenuMarkAllRead)
            MarkAllRead(list);
    } else if (chosen == kMenuNewMessage) {
        StartSmsComposer(std::wstring());
    } else if (chosen == kMenuMessageSelected) {
        MessageSelected(list);
    } else if (chosen == kMenuClearSelection) {
        list->ClearSelection();
    }
}

void VelListMenu::MarkAllRead(VelListView* list)
{
    std::unique_ptr<VelDataTable> table(CreateDataTable(VelListKind::kMessages));
    if (!table)
        return;
    // One loading bracket spans the whole walk, not one per message.
    list->BeginLoading();
    // The walk ends when closing, or when the entry is not a message item, which is how the end of
    // the table stops it; the Seek result is not checked.
    while (!m_run.IsClosing()) {
        std::unique_ptr<VelDataItem> entry(table->GetEntry());
        VelSmsItem* message = dynamic_cast<VelSmsItem*>(entry.get());
        if (!message)
            break;
        if (message->IsUnread())
            message->SetUnread(false);
        table->Seek(1, VelDataTable::kSeekCurrent);
    }
    list->EndLoading();
}

void VelListMenu::MessageSelected(VelListView* list)
{
    std::wstring recipients;
    // Contacts without a mobile number are skipped; each recipient is followed by a semicolon, and
    // an empty selection opens the composer with no recipients.
    for (VelContactItem* contact : SelectedContacts(list)) {
        const std::wstring mobile = contact->GetMobileNumber();
        if (mobile.empty())
            continue;
        recipients += FormatSmsRecipient(mobile, std::wstring(contact->GetDisplayNameText()));
        recipients += L";";
    }
    StartSmsComposer(recipients);
    list->ClearSelection();
}
