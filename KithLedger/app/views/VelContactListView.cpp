#include "VelContactListView.h"

#include "VelCaseTable.h"

#include "VelContactItem.h"
#include "VelContactListViewItem.h"
#include "VelKlResourceIds.h"
#include "VelLocalizedStrings.h"
#include "VelScopedLock.h"
#include "VelTextSearch.h"

#include <algorithm>
#include <cstdint>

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

typedef std::vector<std::pair<std::wstring, std::wstring>> GroupKeys;
typedef VelListGrouping::KeyBuffer KeyBuffer;

const VelContactItem* ContactOf(const VelItem* row)
{
    if (!row)
        return nullptr;
    // Nearly every row is a contact row, told by its class name's address; a
    // type comparison or a dynamic cast would compare the type names' texts
    // at each of thousands of rows.
    if (row->GetClassName() == VelContactListViewItem::kClassName)
        return static_cast<const VelContactListViewItem*>(row)->GetContact();
    const VelContactListViewItem* item = dynamic_cast<const VelContactListViewItem*>(row);
    return item ? item->GetContact() : nullptr;
}

wchar_t UpperOf(wchar_t c) { return VelUpperCase(c); }

// The label of a fallback group, asked for at each row a grouping files and
// each comparison of two groups: read from the language library once, and
// again only after another library was loaded. Data handlers file rows on
// their own threads, hence the lock.
class FallbackLabel {
public:
    explicit FallbackLabel(unsigned id) : m_id(id), m_generation(0) {}
    FallbackLabel(const FallbackLabel&) = delete;
    FallbackLabel& operator=(const FallbackLabel&) = delete;

    void Fill(KeyBuffer& keys)
    {
        VelScopedLock lock(&m_lock);
        Refresh();
        // A copy: another language may replace the text before the row is filed.
        keys.AddCopy(m_text.data(), m_text.size());
    }
    // First holds the label, second holds it.
    void Match(const std::wstring& first, const std::wstring& second, bool& firstIs, bool& secondIs)
    {
        VelScopedLock lock(&m_lock);
        Refresh();
        firstIs = first == m_text;
        secondIs = second == m_text;
    }

private:
    void Refresh()
    {
        // The generation starts at 1: a zero means never read.
        const unsigned generation = GetLanguageGeneration();
        if (generation == m_generation)
            return;
        m_text = LoadLocalizedString(m_id);
        m_generation = generation;
    }

    const unsigned m_id;
    unsigned m_generation;
    std::wstring m_text;
    VelCriticalSection m_lock;
};

FallbackLabel s_noName(kStrNoName);
FallbackLabel s_noCompany(kStrNoCompany);
FallbackLabel s_noCategory(kStrNoCategory);

// The fallback group goes last, the others in case-insensitive order.
bool GroupGoesFirst(const VelGridView::GroupPtr& a, const VelGridView::GroupPtr& b, FallbackLabel& fallback)
{
    const std::wstring& first = a->GetText();
    const std::wstring& second = b->GetText();
    bool firstIsFallback = false;
    bool secondIsFallback = false;
    fallback.Match(first, second, firstIsFallback, secondIsFallback);
    if (firstIsFallback)
        return false;
    return secondIsFallback || CompareNoCase(first, second) < 0;
}

}  // namespace

void FillContactNameGroupKeys(const VelItem* row, KeyBuffer& keys)
{
    const VelContactItem* contact = ContactOf(row);
    if (!contact || contact->GetDisplayNameText().empty()) {
        s_noName.Fill(keys);
        return;
    }
    const std::wstring& name = contact->GetDisplayNameText();
    // The row's order key reads the whole name next: its end, often on the
    // next line of memory, is asked for together with its start.
    __builtin_prefetch(name.data() + name.size() - 1);
    const wchar_t initial = UpperOf(name[0]);
    keys.AddCopy(&initial, 1);
}

void FillContactCompanyGroupKeys(const VelItem* row, KeyBuffer& keys)
{
    const VelContactItem* contact = ContactOf(row);
    if (!contact || contact->GetCompanyText().empty()) {
        s_noCompany.Fill(keys);
        return;
    }
    keys.AddView(contact->GetCompanyText(), contact->GetCompanyText());
}

void FillContactCategoryGroupKeys(const VelItem* row, KeyBuffer& keys)
{
    const VelContactItem* contact = ContactOf(row);
    if (!contact) {
        s_noCategory.Fill(keys);
        return;
    }
    const std::vector<std::wstring>& categories = contact->GetCategoryList();
    if (categories.empty() || (categories.size() == 1 && categories[0].empty())) {
        s_noCategory.Fill(keys);
        return;
    }
    for (const std::wstring& category : categories)
        keys.AddView(category, category);
}

namespace {

GroupKeys KeysOf(const VelItem* row, VelListGrouping::KeyFiller fill)
{
    KeyBuffer keys;
    fill(row, keys);
    return keys.ToVector();
}

}  // namespace

GroupKeys ContactNameGroupKeys(const VelItem* row) { return KeysOf(row, FillContactNameGroupKeys); }

GroupKeys ContactCompanyGroupKeys(const VelItem* row) { return KeysOf(row, FillContactCompanyGroupKeys); }

GroupKeys ContactCategoryGroupKeys(const VelItem* row) { return KeysOf(row, FillContactCategoryGroupKeys); }

bool CompareContactNames(const VelGroupItem::ItemPtr& a, const VelGroupItem::ItemPtr& b)
{
    const VelContactItem* first = ContactOf(a.get());
    const VelContactItem* second = ContactOf(b.get());
    if (!first || !second)
        return first && !second;
    return CompareNoCase(first->GetDisplayNameText(), second->GetDisplayNameText()) < 0;
}

void ContactNameOrderKey(const VelItem* row, std::vector<uint64_t>& words)
{
    const VelContactItem* contact = ContactOf(row);
    if (!contact)
        return;
    // Four characters a word, the last word ending in at least one zero.
    const std::wstring& name = contact->GetDisplayNameText();
    for (size_t from = 0;; from += 4) {
        const size_t at = std::min(from, name.size());
        const uint64_t word = CompareNoCasePrefix(name.data() + at, name.size() - at);
        words.push_back(word);
        if ((word & 0xFFFF) == 0)
            break;
    }
}

void SortContactRowsByName(std::vector<VelGroupItem::ItemPtr>& rows)
{
    // A sort of thousands of rows would otherwise reach each row, its contact
    // and its name at every comparison: the names are keyed once, side by
    // side, and compared there.
    const size_t count = rows.size();
    std::vector<uint64_t> words;
    words.reserve(count * 4);
    std::vector<uint32_t> ends;
    ends.reserve(count);
    // A group's rows lie far apart in memory, each name two pointers from its
    // row: each is asked for some rows ahead, so the waits overlap instead of
    // adding up.
    const size_t kAhead = 6;
    auto contactAt = [&](size_t at) { return at < count ? ContactOf(rows[at].get()) : nullptr; };
    for (size_t i = 0; i < count; ++i) {
        if (i + 3 * kAhead < count)
            __builtin_prefetch(rows[i + 3 * kAhead].get());
        if (const VelContactItem* ahead = contactAt(i + 2 * kAhead))
            __builtin_prefetch(&ahead->GetDisplayNameText());
        if (const VelContactItem* ahead = contactAt(i + kAhead))
            __builtin_prefetch(ahead->GetDisplayNameText().data());
        ContactNameOrderKey(rows[i].get(), words);
        ends.push_back(uint32_t(words.size()));
    }
    VelGroupItem::SortByKeys(rows, words, ends);
}

bool CompareNameGroups(const VelGridView::GroupPtr& a, const VelGridView::GroupPtr& b)
{
    return GroupGoesFirst(a, b, s_noName);
}

bool CompareCompanyGroups(const VelGridView::GroupPtr& a, const VelGridView::GroupPtr& b)
{
    return GroupGoesFirst(a, b, s_noCompany);
}

bool CompareCategoryGroups(const VelGridView::GroupPtr& a, const VelGridView::GroupPtr& b)
{
    return GroupGoesFirst(a, b, s_noCategory);
}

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
