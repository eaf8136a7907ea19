/*
 * Builds the calls tab: rows sit under date headers from the shared date grouping, and four
 * filters each pair a tab look with a row predicate. The constructor fills m_filters in cycle
 * order, and OnTabTappedAgain steps m_filterIndex through it, showing the record's look before
 * applying its predicate. Loading and refresh requests go to the current list loader, and
 * activation is narrowed to call rows with a call before CallActivated is emitted.
 */
#include "VelCallListView.h"

#include "VelCallListViewItem.h"
#include "VelDateGroupItem.h"
#include "VelKlResourceIds.h"
#include "VelListLoader.h"
#include "VelProgressWindowLess.h"

namespace {

// Shared by kLook and the first filter row, so the tab starts with the same images the all-calls
// filter shows when the cycle comes back to it.
constexpr VelListTabView::TabImageIds kAllCallsImages = {kImageCallsTab, kImageCallsTabSelected,
                                                         kImageCallsTabHighlighted};

constexpr VelListTabView::Look kLook = {
    kStrCallsTab, kAllCallsImages, kStrAllCalls, VelListTabView::kNoButton, VelListTabView::kNoButton,
};

}  // namespace

VelCallListView::VelCallListView(VelObject* parent, const std::string& name)
    : VelListTabView(kViewId, kPageId, kLook, MakeDateGrouping(), parent, name), m_filterIndex(0)
{
    struct FilterRow {
        unsigned title;
        TabImageIds images;
        VelListView::Predicate predicate;
    };
    ItemActivated.Connect(this, &VelCallListView::RaiseCallActivated);
    // The order here is the cycle order and matches the kAllCalls to kMissedCalls indices; the
    // all-calls row carries no predicate.
    const FilterRow rows[] = {
        {kStrAllCalls, kAllCallsImages, nullptr},
        {kStrOutgoingCalls,
         {kImageOutgoingTab, kImageOutgoingTabSelected, kImageOutgoingTabHighlighted},
         IsOutgoingCall},
        {kStrIncomingCalls,
         {kImageIncomingTab, kImageIncomingTabSelected, kImageIncomingTabHighlighted},
         IsIncomingCall},
        {kStrMissedCalls, {kImageMissedTab, kImageMissedTabSelected, kImageMissedTabHighlighted}, IsMissedCall},
    };
    for (const FilterRow& row : rows)
        m_filters.push_back(FilterRecord{LoadTabLook(row.title, row.images), row.predicate});
}

std::vector<VelListGrouping::GroupKey> VelCallListView::GroupKey(const VelItem* row) const { return DateGroupKey(row); }

VelGroupItem* VelCallListView::CreateGroupItem(const std::wstring& label, const std::wstring& key) const
{
    return CreateDateGroupItem(label, key);
}

VelCallListView::~VelCallListView() = default;

const wchar_t* VelCallListView::GetClassName() const { return L"VelCallListView"; }

void VelCallListView::OnTabTappedAgain()
{
    // Wraps at the end of the cycle: from 3 with four records, (3 + 1) % 4 gives 0, back to all
    // calls.
    m_filterIndex = static_cast<int>((static_cast<unsigned>(m_filterIndex) + 1) % m_filters.size());
    const FilterRecord& record = m_filters[static_cast<size_t>(m_filterIndex)];
    ShowTabLook(record.look);
    SetListFilter(record.predicate, true);
}

void VelCallListView::StartLoad(const VelDateTime*)
{
    // Without a current loader nothing is loaded; without a list the loader is handed a null
    // progress.
    if (VelListLoader* loader = VelListLoader::Current())
        loader->StartLoad(VelListKind::kCalls, this, GetList() ? GetList()->GetProgress() : nullptr);
}

void VelCallListView::RequestRefresh(uint32_t code, uint32_t recordId)
{
    if (VelListLoader* loader = VelListLoader::Current())
        loader->PostDataRequest(VelListLoader::kCallLogRequest, this, code, recordId);
}

void VelCallListView::RaiseCallActivated(VelItem* item)
{
    if (VelCallListViewItem* row = CallRowOf(item))
        CallActivated.Emit(row);
}

VelCallListViewItem* CallRowOf(VelItem* item)
{
    VelCallListViewItem* row = dynamic_cast<VelCallListViewItem*>(item);
    return row && row->GetCall() ? row : nullptr;
}
