// Loading the messages, and keeping them and their unread count current as the store changes.
#include "VelMessageFeed.h"

#include <memory>

#include <CeMapi.h>

#include "VelCreateDataTable.h"
#include "VelDataTable.h"
#include "VelListView.h"
#include "VelMapiMessage.h"
#include "VelRunState.h"
#include "VelShellCounts.h"
#include "VelShellViews.h"
#include "VelSmsItem.h"
#include "VelSmsListView.h"
#include "VelSmsListViewItem.h"
#include "VelSmsStore.h"

namespace {

VelEntryId ParentOf(const VelMapiMessage* message)
{
    VelEntryId parent;
    if (message && message->GetMessage())
        ReadMapiBinary(message->GetMessage(), kMapiTagParentEntryId, &parent);
    return parent;
}

}  // namespace

VelMessageFeed::VelMessageFeed(const VelRunState& run, const VelShellViews& views, VelShellCounts& counts)
    : VelListFeed(VelListKind::kMessages, true, run), m_views(views), m_counts(counts), m_unreadBeforeLoad(0)
{
}

VelKlView* VelMessageFeed::View() const { return m_views.Sms(); }

int VelMessageFeed::Lists(VelListView* lists[2]) const
{
    lists[0] = m_views.SmsList();
    return 1;
}

void VelMessageFeed::BeginLoad(VelKlView* view)
{
    if (view && view == m_views.Sms())
        if (VelListView* list = m_views.SmsList()) {
            list->BeginLoading();
            view->ClearList();
            list->EndLoading();
        }
    m_live.Forget();
    m_unreadBeforeLoad = m_counts.ResetUnread();
}

bool VelMessageFeed::AddRow(std::unique_ptr<VelDataItem>& entry, VelDataTable*)
{
    std::unique_ptr<VelSmsItem> message = EntryAs<VelSmsItem>(entry);
    if (!message)
        return false;
    // A notification listed it during the load.
    if (m_live.Take(message->GetEntryId()))
        return true;
    // Read with the row a moment ago.
    if (message->WasUnreadWhenRead())
        m_counts.TrackUnread(message->GetEntryId(), true);
    if (VelListView* list = m_views.SmsList())
        list->AddItem(new VelSmsListViewItem(message.release()));
    return true;
}

void VelMessageFeed::EndLoad()
{
    if (m_counts.GetUnread() != m_unreadBeforeLoad)
        m_counts.SendUnreadChanged();
}

bool VelMessageFeed::IsWatchedFolder(const std::vector<BYTE>& parent) const
{
    if (parent.empty())
        return false;
    return parent == GetCachedSmsFolderId(kSmsReceived) || parent == GetCachedSmsFolderId(kSmsSent);
}

void VelMessageFeed::AddSmsRow(VelMapiMessage* message, bool replace)
{
    VelSmsListView* view = m_views.Sms();
    VelListView* list = m_views.ListOf(view);
    VelSmsItem* item = new VelSmsItem(message);
    VelSmsListViewItem* row = new VelSmsListViewItem(item);
    const bool unread = item->IsUnread();
    if (!list) {
        delete row;
        return;
    }
    {
        VelListView::Lock lock(list);
        if (VelItem* listed = view->FindSmsRow(item->GetEntryId())) {
            if (!replace) {
                delete row;
                return;
            }
            // Moved between the shown folders: received becomes sent, or
            // back, and the row shows it as it is now.
            list->RemoveItem(listed);
        }
        list->AddItem(row);
        m_live.Note(item->GetEntryId());
    }
    if (m_counts.TrackUnread(item->GetEntryId(), unread))
        m_counts.SendUnreadChanged();
}

void VelMessageFeed::OnSmsCreated(VelMapiMessage* message)
{
    if (!message || m_run.IsClosing())
        return;
    std::unique_ptr<VelMapiMessage> opened(OpenMessageById(message->GetEntryId()));
    if (opened && IsWatchedFolder(ParentOf(opened.get())))
        AddSmsRow(opened.release());
}

void VelMessageFeed::OnSmsDeleted(VelMapiMessage* message)
{
    // Matched by the notification's identifier: a deleted message can
    // usually no longer be opened.
    if (message)
        RemoveSmsRow(message->GetEntryId());
}

void VelMessageFeed::RemoveSmsRow(const VelEntryId& entryId)
{
    VelSmsListView* view = m_views.Sms();
    VelListView* list = m_views.ListOf(view);
    if (!list)
        return;
    {
        VelListView::Lock lock(list);
        VelItem* row = view->FindSmsRow(entryId);
        if (!row)
            return;
        list->RemoveItem(row);
    }
    if (m_counts.TrackUnread(entryId, false))
        m_counts.SendUnreadChanged();
}

void VelMessageFeed::OnSmsMoved(VelMapiMessage* message)
{
    if (!message || m_run.IsClosing())
        return;
    std::unique_ptr<VelMapiMessage> opened(OpenMessageById(message->GetEntryId()));
    if (!opened)
        return;
    // Into a shown folder it is listed once; into any other (deleted items,
    // the outbox, drafts, a folder of its own) it leaves the list and the count.
    if (IsWatchedFolder(ParentOf(opened.get())))
        AddSmsRow(opened.release(), true);
    else
        RemoveSmsRow(opened->GetEntryId());
}

void VelMessageFeed::OnSmsModified(VelMapiMessage* message)
{
    if (!message || m_run.IsClosing())
        return;
    std::unique_ptr<VelMapiMessage> opened(OpenMessageById(message->GetEntryId()));
    if (!opened)
        return;
    if (!IsWatchedFolder(ParentOf(opened.get()))) {
        RemoveSmsRow(opened->GetEntryId());
        return;
    }
    VelSmsListView* view = m_views.Sms();
    VelListView* list = m_views.ListOf(view);
    if (!list)
        return;
    bool unread = false;
    bool listed = false;
    {
        VelListView::Lock lock(list);
        if (VelSmsListViewItem* row = view->FindSmsRow(opened->GetEntryId())) {
            listed = true;
            list->BeginLoading();
            unread = row->Refresh();
            list->RefreshItem(row);
            list->EndLoading();
        }
    }
    if (!listed) {
        // In a shown folder and not listed: a move into it went unheard.
        AddSmsRow(opened.release());
        return;
    }
    if (m_counts.TrackUnread(opened->GetEntryId(), unread))
        m_counts.SendUnreadChanged();
}
