#include "VelContactListView.h"

#include "VelContactItem.h"
#include "VelContactItemFilter.h"
#include "VelContactListViewItem.h"
#include "VelContactSearch.h"
#include "VelKlResourceIds.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace {

const BYTE kListFlag = 1;

constexpr VelListTabView::TabImageIds kByNameImages = {kImageContactsTab, kImageContactsTabSelected,
                                                       kImageContactsTabHighlighted};

constexpr VelListTabView::Look kLook = {
    kStrContactsTab,
    kByNameImages,
    kStrContactsByName,
    {VelContactListView::kNewContactButtonId, kImageNewContact, kImageNewContactPressed},
    {VelContactListView::kMenuButtonId, kImageListMenu, kImageListMenuPressed},
};

// The keypad's search over the contact rows: a copy of their names and
// numbers, made at the first search and then kept, read again only where
// rows changed.
class ContactSearchHook : public VelListFilterHook {
public:
    bool FilterAll(VelListView& list, const VelListView::Predicate& predicate,
                   std::vector<VelGridView::ShownChildren>& shown) override
    {
        const VelContactItemFilter* filter = predicate.target<VelContactItemFilter>();
        if (!filter || !Refresh(list))
            return false;
        m_search->Apply(*filter, shown);
        return true;
    }

    void RowsChanged(VelListView& list, unsigned rowsGeneration, const std::vector<VelGroupItem*>& groups,
                     const VelItem* row) override
    {
        // A copy current before the change reads these groups' changed rows
        // again when next asked for.
        if (!m_search || m_generation != rowsGeneration)
            return;
        for (VelGroupItem* group : groups)
            if (std::find(m_changed.begin(), m_changed.end(), group) == m_changed.end())
                m_changed.push_back(group);
        // Past a few dozen rows, looking each up costs more than reading the groups whole.
        const size_t kMostRows = 64;
        if (!row || m_changedRows.size() >= kMostRows)
            m_allRows = true;
        else if (!m_allRows)
            m_changedRows.push_back(row);
        // Past a few groups a whole new copy costs about as much: the copy is
        // then left behind the rows, to be made again.
        const size_t kMostGroups = 8;
        if (m_changed.size() <= kMostGroups)
            m_generation = list.GetRowsGeneration();
    }

    void RowsCleared() override
    {
        m_search.reset();
        ForgetChanges();
    }

    void Prepare(VelListView& list) override { Refresh(list); }

private:
    bool IsCurrent(const VelListView& list) const { return m_search && m_generation == list.GetRowsGeneration(); }

    // The copy of the rows as they are now; false when they cannot be searched that way.
    bool Refresh(VelListView& list)
    {
        // Rows appended while loading take their places before the copy is read.
        list.PutGroupsInOrder();
        if (IsCurrent(list) && !m_changed.empty()) {
            std::sort(m_changedRows.begin(), m_changedRows.end());
            if (!m_search->Update(list.GetGroups(), m_changed, m_allRows ? nullptr : &m_changedRows))
                m_search->Rebuild(list.GetGroups());
        } else if (!IsCurrent(list)) {
            if (!m_search)
                m_search.reset(new VelContactSearch);
            m_search->Rebuild(list.GetGroups());
            m_generation = list.GetRowsGeneration();
        }
        ForgetChanges();
        return m_search->IsUsable();
    }

    void ForgetChanges()
    {
        m_changed.clear();
        m_changedRows.clear();
        m_allRows = false;
    }

    std::unique_ptr<VelContactSearch> m_search;
    unsigned m_generation = 0;                  // the list's rows generation the copy is of
    std::vector<VelGroupItem*> m_changed;       // groups whose rows the copy reads again
    std::vector<const VelItem*> m_changedRows;  // their rows that changed, came or went
    bool m_allRows = false;                     // every row of those groups is read again
};

}  // namespace

VelContactListView::VelContactListView(VelObject* parent, const std::string& name)
    : VelListTabView(kViewId, kPageId, kLook, nullptr, parent, name), m_tabState(-1), m_reserved(0)
{
    SetListFlag(kListFlag);
    ItemActivated.Connect(this, &VelContactListView::RaiseContactActivated);

    struct StateRow {
        unsigned title;
        TabImageIds images;
        VelListGrouping::KeyFunction keys;
        VelListGrouping::KeyFiller fillKeys;
        VelGridView::GroupComparator groupOrder;
        VelGroupItem::Comparator rowOrder;
        VelGroupItem::Sorter rowSorter;
        VelGroupItem::OrderKey rowKey;
    };
    const StateRow rows[] = {
        {kStrContactsByName, kByNameImages, ContactNameGroupKeys, FillContactNameGroupKeys, CompareNameGroups,
         CompareContactNames, SortContactRowsByName, ContactNameOrderKey},
        {kStrContactsByCompany,
         {kImageByCompanyTab, kImageByCompanyTabSelected, kImageByCompanyTabHighlighted},
         ContactCompanyGroupKeys,
         FillContactCompanyGroupKeys,
         CompareCompanyGroups,
         nullptr,
         nullptr,
         nullptr},
        {kStrContactsByCategory,
         {kImageByCategoryTab, kImageByCategoryTabSelected, kImageByCategoryTabHighlighted},
         ContactCategoryGroupKeys,
         FillContactCategoryGroupKeys,
         CompareCategoryGroups,
         nullptr,
         nullptr,
         nullptr},
    };
    for (const StateRow& row : rows) {
        m_groupings.emplace_back(new VelListGrouping);
        VelListGrouping* grouping = m_groupings.back().get();
        grouping->keys = row.keys;
        grouping->fillKeys = row.fillKeys;
        grouping->groupComparator = row.groupOrder;
        grouping->itemComparator = row.rowOrder;
        grouping->itemSorter = row.rowSorter;
        grouping->itemKey = row.rowKey;
        m_tabStates.push_back(TabState{LoadTabLook(row.title, row.images), grouping});
    }
}

VelContactListView::~VelContactListView() = default;

const wchar_t* VelContactListView::GetClassName() const { return L"VelContactListView"; }

VelContactListViewItem* VelContactListView::FindContactRow(int32_t id) const { return FindContactRowIn(GetList(), id); }

VelListView::Predicate FindContactItemId(int32_t id)
{
    return [id](const VelItem* item) {
        const VelContactListViewItem* row = dynamic_cast<const VelContactListViewItem*>(item);
        return row && row->GetContact() && row->GetContact()->GetId() == id;
    };
}

VelContactListViewItem* FindContactRowIn(VelListView* list, int32_t id)
{
    // The predicate admits contact rows only.
    return list ? static_cast<VelContactListViewItem*>(list->FindItem(FindContactItemId(id))) : nullptr;
}

void VelContactListView::SetUpList(VelListView& list)
{
    list.SetFilterHook(std::unique_ptr<VelListFilterHook>(new ContactSearchHook));
    list.SetSelectionMode(true, true);
    SelectFirstTabState();
    list.SetHighlightEnabled(true);
    list.SetScrollbarVisible(true);
}

void VelContactListView::SetReserved(int value) { m_reserved = value; }

int VelContactListView::GetReserved() const { return m_reserved; }

void VelContactListView::OnTabTappedAgain() { SelectNextTabState(); }

void VelContactListView::SelectFirstTabState()
{
    m_tabState = 0;
    ApplyTabState();
}

void VelContactListView::SelectNextTabState()
{
    m_tabState = static_cast<int>((static_cast<unsigned>(m_tabState) + 1) % m_tabStates.size());
    ApplyTabState();
}

void VelContactListView::ApplyTabState()
{
    const TabState& state = m_tabStates[static_cast<size_t>(m_tabState)];
    ShowTabLook(state.look);
    VelListView* list = GetList();
    if (!list || list->GetGrouping() == state.grouping)
        return;
    list->SetGrouping(state.grouping);
    // A new grouping starts at its first group, not at the old one's offset.
    list->ScrollToCell(VelPoint(0, 0));
}

void VelContactListView::RaiseContactActivated(VelItem* item)
{
    if (VelContactListViewItem* row = ContactRowOf(item))
        ContactActivated.Emit(row);
}

VelContactListViewItem* ContactRowOf(VelItem* item)
{
    VelContactListViewItem* row = dynamic_cast<VelContactListViewItem*>(item);
    return row && row->GetContact() ? row : nullptr;
}

std::vector<VelContactItem*> SelectedContacts(const VelListView* list)
{
    std::vector<VelContactItem*> contacts;
    if (!list)
        return contacts;
    for (VelItem* item : list->GetSelection())
        if (VelContactListViewItem* row = ContactRowOf(item))
            contacts.push_back(row->GetContact());
    return contacts;
}
