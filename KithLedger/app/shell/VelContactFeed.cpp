// Loading the contacts and favourites, and keeping them current as contacts change.
#include "VelContactFeed.h"

#include <memory>

#include "VelContactItem.h"
#include "VelContactListView.h"
#include "VelContactListViewItem.h"
#include "VelCreateDataTable.h"
#include "VelDataTable.h"
#include "VelFavoritesView.h"
#include "VelListView.h"
#include "VelPoomSession.h"
#include "VelRunState.h"
#include "VelShellViews.h"

VelContactFeed::VelContactFeed(const VelRunState& run, const VelShellViews& views)
    : VelListFeed(VelListKind::kContacts, false, run), m_views(views)
{
}

VelKlView* VelContactFeed::View() const { return m_views.Contacts(); }

// Favourites fill the first slot and contacts the second; the return value of 2 tells the caller
// how many slots are filled.
int VelContactFeed::Lists(VelListView* lists[2]) const
{
    lists[0] = m_views.FavoritesList();
    lists[1] = m_views.ContactsList();
    return 2;
}

void VelContactFeed::BeginLoad(VelKlView* view)
{
    // The contacts list is emptied only when the view being loaded is the contacts view. The
    // favourites list is emptied on every load.
    VelListView* lists[] = {view && view == m_views.Contacts() ? m_views.ContactsList() : nullptr,
                            m_views.FavoritesList()};
    for (VelListView* list : lists) {
        if (!list)
            continue;
        list->BeginLoading();
        list->RemoveAllItems();
        list->RemoveAllGroups();
        list->EndLoading();
    }
    // The noted ids are forgotten once the lists are emptied. Otherwise AddRow could skip a
    // contact noted before this load, which the cleared list no longer holds.
    m_live.Forget();
}

bool VelContactFeed::AddRow(std::unique_ptr<VelDataItem>& entry, VelDataTable* table)
{
    std::unique_ptr<VelContactItem> contact = EntryAs<VelContactItem>(entry);
    if (!contact)
        return false;
    // Listed already by its creation's notification.
    if (m_live.Take(contact->GetId()))
        return true;
    // Read before the release below, because `contact` is null once its item belongs to the row.
    const bool favorite = contact->GetFavorite();
    if (VelListView* contacts = m_views.ContactsList())
        contacts->AddItem(new VelContactListViewItem(contact.release()));
    VelListView* favorites = m_views.FavoritesList();
    if (favorite && favorites) {
        // The favourites row needs an item of its own, since the first one went to the contacts
        // row. It is asked of the table again, and a favourite whose second entry is not a contact
        // is left out of that list.
        std::unique_ptr<VelDataItem> second(table->GetEntry());
        if (std::unique_ptr<VelContactItem> copy = EntryAs<VelContactItem>(second))
            favorites->AddItem(new VelContactListViewItem(copy.release()));
    }
    // True whenever the entry was a contact, even when neither list exists to take it.
    return true;
}

void VelContactFeed::OnContactCreated(int32_t id)
{
    if (m_run.IsClosing())
        return;
    VelContactItem* item = CreateContactItem(id);
    if (!item)
        return;
    VelContactListView* contactsView = m_views.Contacts();
    VelFavoritesView* favoritesView = m_views.Favorites();
    VelListView* contacts = m_views.ListOf(contactsView);
    VelListView* favorites = m_views.ListOf(favoritesView);
    const bool favorite = item->GetFavorite();
    // The find and the add happen under the list's lock. Once listed, `item` belongs to the row
    // and is nulled, so the delete below frees it only if it was never listed. Noting the id makes
    // the load's AddRow skip it later.
    if (contacts) {
        VelListView::Lock lock(contacts);
        // A load under way may have listed it already.
        if (!contactsView->FindContactRow(id)) {
            contacts->AddItem(new VelContactListViewItem(item));
            item = nullptr;
            m_live.Note(id);
        }
    }
    delete item;
    if (favorite && favorites) {
        VelListView::Lock lock(favorites);
        // The favourites row gets a fresh item from the store, because the first one was either
        // listed or deleted.
        if (!favoritesView->FindContactRow(id))
            if (VelContactItem* copy = CreateContactItem(id))
                favorites->AddItem(new VelContactListViewItem(copy));
    }
}

void VelContactFeed::OnContactChanged(int32_t id)
{
    if (m_run.IsClosing())
        return;
    std::unique_ptr<VelContactItem> item(CreateContactItem(id));
    // A contact that the store no longer yields loses its rows, as if it were deleted.
    if (!item) {
        RemoveContactRows(id);
        return;
    }
    VelContactListView* contactsView = m_views.Contacts();
    if (VelListView* contacts = m_views.ListOf(contactsView)) {
        VelListView::Lock lock(contacts);
        if (VelContactListViewItem* row = contactsView->FindContactRow(id)) {
            // An existing row keeps its own contact, which is loaded again. The new item is only
            // used for a row the favourites list lacks.
            row->GetContact()->Load(nullptr);
            contacts->RefreshItem(row);
        }
    }
    VelFavoritesView* favoritesView = m_views.Favorites();
    if (VelListView* favorites = m_views.ListOf(favoritesView)) {
        VelListView::Lock lock(favorites);
        VelContactListViewItem* row = favoritesView->FindContactRow(id);
        // The favourite flag decides what happens: a new favourite is added, a former one is
        // removed, and one that is still a favourite is refreshed.
        if (!row && item->GetFavorite()) {
            favorites->AddItem(new VelContactListViewItem(item.release()));
        } else if (row && !item->GetFavorite()) {
            favorites->RemoveItem(row);
        } else if (row) {
            row->GetContact()->Load(nullptr);
            favorites->RefreshItem(row);
        }
    }
}

void VelContactFeed::OnContactDeleted(int32_t id)
{
    // Any process can post the session's messages: a contact the store still
    // has stays listed.
    if (std::unique_ptr<VelContactItem> live{CreateContactItem(id)})
        return;
    RemoveContactRows(id);
}

void VelContactFeed::RemoveContactRows(int32_t id)
{
    // Each list is searched under its own lock, and at most one row leaves each list.
    VelListTabView* views[] = {m_views.Favorites(), m_views.Contacts()};
    for (VelListTabView* view : views) {
        VelListView* list = m_views.ListOf(view);
        if (!list)
            continue;
        VelListView::Lock lock(list);
        if (VelItem* row = view->FindContactRow(id))
            list->RemoveItem(row);
    }
}
