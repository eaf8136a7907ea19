/*
 * Builds the messages tab on the shared list-tab view, with a fixed look and rows grouped by date.
 * Generic item activations are filtered down to rows that hold a message and raised again as
 * MessageActivated. Rows are found by message entry id through a predicate, and a load hands the
 * list's progress to the current list loader.
 */
#include "VelSmsListView.h"

#include "VelDateGroupItem.h"
#include "VelKlResourceIds.h"
#include "VelListLoader.h"
#include "VelProgressWindowLess.h"
#include "VelSmsItem.h"
#include "VelSmsListViewItem.h"

namespace {

constexpr VelListTabView::Look kLook = {
    kStrMessagesTab,
    {kImageMessagesTab, kImageMessagesTabSelected, kImageMessagesTabHighlighted},
    kStrMessagesTitle,
    VelListTabView::kNoButton,
    {VelSmsListView::kMenuButtonId, kImageListMenu, kImageListMenuPressed},
};

}  // namespace

VelSmsListView::VelSmsListView(VelObject* parent, const std::string& name)
    : VelListTabView(kViewId, kPageId, kLook, MakeDateGrouping(), parent, name)
{
    // Every item activation passes through the filter below, so date headers and rows without a
    // message never raise MessageActivated.
    ItemActivated.Connect(this, &VelSmsListView::RaiseMessageActivated);
}

void VelSmsListView::RaiseMessageActivated(VelItem* item)
{
    VelSmsListViewItem* row = dynamic_cast<VelSmsListViewItem*>(item);
    if (row && row->GetMessage())
        MessageActivated.Emit(row);
}

VelSmsListView::~VelSmsListView() = default;

const wchar_t* VelSmsListView::GetClassName() const { return L"VelSmsListView"; }

VelSmsListViewItem* VelSmsListView::FindSmsRow(const std::vector<BYTE>& entryId) const
{
    VelListView* list = GetList();
    // The predicate admits message rows only.
    return list ? static_cast<VelSmsListViewItem*>(list->FindItem(FindSmsItemId(entryId))) : nullptr;
}

VelListView::Predicate FindSmsItemId(const std::vector<BYTE>& entryId)
{
    // The entry id is captured by value, so the predicate stays usable after the caller's vector
    // is gone; the match is a byte-for-byte vector equality.
    return [entryId](const VelItem* item) {
        const VelSmsListViewItem* row = dynamic_cast<const VelSmsListViewItem*>(item);
        return row && row->GetMessage() && row->GetMessage()->GetEntryId() == entryId;
    };
}

void VelSmsListView::StartLoad(const VelDateTime*)
{
    // With no current loader no load starts; without a list, a null progress is handed on.
    if (VelListLoader* loader = VelListLoader::Current())
        loader->StartLoad(VelListKind::kMessages, this, GetList() ? GetList()->GetProgress() : nullptr);
}
