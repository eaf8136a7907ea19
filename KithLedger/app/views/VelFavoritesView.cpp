/*
 * Favourites tab: a list tab whose grouping puts every row under one key with a hidden header,
 * sorts the rows by contact name, and passes each activated contact row on as ContactActivated.
 * SetUpList sets the list's selection, highlight and scrollbar, and keeps both the header and the
 * default group hidden.
 */
#include "VelFavoritesView.h"

#include "VelContactListView.h"
#include "VelKlResourceIds.h"

#include <memory>

namespace {

const UINT kHeaderFormat = 0x8020;

constexpr VelListTabView::Look kLook = {
    kStrFavoritesTab,
    {kImageFavoritesTab, kImageFavoritesTabSelected, kImageFavoritesTabHighlighted},
    kStrFavoritesTitle,
    VelListTabView::kNoButton,
    {VelFavoritesView::kMenuButtonId, kImageListMenu, kImageListMenuPressed},
};

std::unique_ptr<VelListGrouping> MakeFavoritesGrouping()
{
    std::unique_ptr<VelListGrouping> grouping(new VelListGrouping);
    grouping->keys = FavoritesGroupKey;
    grouping->itemComparator = CompareFavoriteNames;
    grouping->createHeader = CreateFavoritesHeader;
    return grouping;
}

}  // namespace

// Every row gets the same single key, so the list holds one group.
std::vector<std::pair<std::wstring, std::wstring>> FavoritesGroupKey(const VelItem*)
{
    return {{L"Favorites", L"FavoritesGroup"}};
}

// Headers start hidden; SetUpList stops the list from showing them again when they gain rows.
VelGroupItem* CreateFavoritesHeader(const std::wstring& label, const std::wstring& key)
{
    VelGroupItem* header = new VelGroupItem(label, key, kHeaderFormat);
    header->SetVisible(false);
    return header;
}

bool CompareFavoriteNames(const VelGroupItem::ItemPtr& a, const VelGroupItem::ItemPtr& b)
{
    return CompareContactNames(a, b);
}

VelFavoritesView::VelFavoritesView(VelObject* parent, const std::string& name)
    : VelListTabView(kViewId, kPageId, kLook, MakeFavoritesGrouping(), parent, name)
{
    ItemActivated.Connect(this, &VelFavoritesView::RaiseContactActivated);
}

// Activated rows for which ContactRowOf gives no contact row raise nothing.
void VelFavoritesView::RaiseContactActivated(VelItem* item)
{
    if (VelContactListViewItem* row = ContactRowOf(item))
        ContactActivated.Emit(row);
}

VelFavoritesView::~VelFavoritesView() = default;

const wchar_t* VelFavoritesView::GetClassName() const { return L"VelFavoritesView"; }

VelContactListViewItem* VelFavoritesView::FindContactRow(int32_t id) const { return FindContactRowIn(GetList(), id); }

void VelFavoritesView::SetUpList(VelListView& list)
{
    list.SetSelectionMode(true, true);
    list.SetHighlightEnabled(true);
    list.SetHideEmptyGroups(false);
    list.SetLayoutDirty(true);
    list.InvalidateRect(VelRect());
    // The default group is hidden too, and the layout is marked dirty again so the change takes
    // effect.
    if (VelGroupItem* fallback = list.GetDefaultGroup()) {
        fallback->SetVisible(false);
        list.SetLayoutDirty(true);
        list.InvalidateRect(VelRect());
    }
    // Otherwise the hidden header would come back as soon as it holds a row.
    list.SetGroupsFollowChildren(false);
    list.SetScrollbarVisible(true);
    list.SetGrouping(GetGrouping());
}
