// The groups of a grid and the items it holds: their order, their owners and their keys.
#include "VelGridItems.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

const wchar_t kDefaultGroupName[] = L"(Unclassified)";
const wchar_t kDefaultGroupKey[] = L"$$NOGROUP$$";
const UINT kDefaultGroupFormat = 0x8020;  // single line, end ellipsis

}  // namespace

VelGridItems::VelGridItems()
    : m_groupComparator(nullptr), m_groupsInOrder(true), m_groupSortMode(VelGroupItem::kNoSort),
      m_defaultGroupName(kDefaultGroupName)
{
}

VelGroupItem* VelGridItems::MakeDefaultGroup(const std::wstring& name)
{
    VelGroupItem* group = new VelGroupItem(name, kDefaultGroupKey, kDefaultGroupFormat);
    group->SetVisible(false);
    return group;
}

VelGroupItem* VelGridItems::FindGroup(const std::wstring& name) const
{
    if (name.empty())
        throw std::invalid_argument("Null group name specified.");
    for (const GroupPtr& group : m_groups)
        if (group->GetText() == name)
            return group.get();
    return nullptr;
}

bool VelGridItems::AddGroup(VelGroupItem* group)
{
    if (!group)
        throw std::invalid_argument("Null group specified.");
    // A group some shared pointer owns already is joined, never wrapped a second time.
    GroupPtr owned = boost::static_pointer_cast<VelGroupItem>(group->weak_from_this().lock());
    const GroupPtr added = owned ? owned : GroupPtr(group);
    if (!m_groupsInOrder) {
        m_groups.push_back(added);
        SortGroups();
        return false;
    }
    // After its equals, as a stable sort would put it; groups that keep
    // their order take a search each instead of a sort of them all.
    Groups::iterator at = m_groups.end();
    VelGroupItem::WithOrder<VelGroupItem>(m_groupSortMode, m_groupComparator, [&](auto before) {
        at = std::upper_bound(m_groups.begin(), m_groups.end(), added, before);
    });
    m_groups.insert(at, added);
    return true;
}

VelGridItems::GroupPtr VelGridItems::RemoveGroup(VelGroupItem* group)
{
    for (Groups::iterator it = m_groups.begin(); it != m_groups.end(); ++it) {
        if (it->get() != group)
            continue;
        const GroupPtr keep = *it;
        group->ClearChildren();
        m_groups.erase(it);
        return keep;
    }
    return GroupPtr();
}

void VelGridItems::RemoveAllGroups()
{
    m_groups.clear();
    m_groupsInOrder = true;
}

void VelGridItems::SortGroups()
{
    VelGroupItem::SortByMode(m_groups, m_groupSortMode, m_groupComparator);
    m_groupsInOrder = true;
}

void VelGridItems::SetAllCollapsed(bool collapsed)
{
    for (const GroupPtr& group : m_groups)
        group->SetCollapsed(collapsed);
}

void VelGridItems::PutGroupsInOrder()
{
    for (const GroupPtr& group : m_groups)
        group->PutInOrder();
}

void VelGridItems::SetGroupSortMode(int mode)
{
    if (mode != m_groupSortMode)
        m_groupsInOrder = false;
    m_groupSortMode = mode;
}

void VelGridItems::SetGroupComparator(GroupComparator comparator)
{
    if (comparator != m_groupComparator)
        m_groupsInOrder = false;
    m_groupComparator = comparator;
}

bool VelGridItems::AddItemToGroup(VelItem* item, VelGroupItem* group, Filing filing)
{
    if (!item)
        throw std::invalid_argument("Null item specified.");
    if (!group)
        throw std::invalid_argument("Null group specified.");
    const ItemPtr* owner = m_owners.Find(item);
    if (!owner) {
        ItemPtr owned = item->weak_from_this().lock();
        if (!owned)
            owned.reset(item);
        // The set's own share is handed on: no count changed twice for nothing.
        owner = m_owners.Take(std::move(owned));
        m_keys[item->GetKey()] = item;
    }
    // Many rows coming at once are sorted once, when they have all come,
    // not the rows after each one at each add.
    const size_t before = group->GetChildCount();
    if (filing == Filing::Appended)
        group->AppendChild(*owner);
    else
        group->AddChild(*owner);
    return group->GetChildCount() != before;
}

VelGridItems::ItemPtr VelGridItems::RemoveItem(VelItem* item)
{
    // Alive until every reference to it is gone.
    ItemPtr keep;
    if (item)
        keep = item->weak_from_this().lock();
    bool removed = false;
    for (const GroupPtr& group : m_groups)
        if (group->RemoveChild(item) == 1)
            removed = true;
    if (m_owners.Contains(item)) {
        // A later item with the same key keeps its entry.
        std::map<std::wstring, VelItem*>::iterator key = m_keys.find(item->GetKey());
        if (key != m_keys.end() && key->second == item)
            m_keys.erase(key);
        m_owners.Erase(item);
        removed = true;
    }
    if (!removed)
        throw std::logic_error("Item not found.");
    return keep;
}

void VelGridItems::RemoveAllItems()
{
    for (const GroupPtr& group : m_groups)
        group->ClearChildren();
    m_owners.Clear();
    m_keys.clear();
}

int VelGridItems::GetItemCount() const
{
    size_t count = 0;
    for (const GroupPtr& group : m_groups)
        count += group->GetChildCount();
    return int(count);
}

VelItem* VelGridItems::FindItemByKey(const std::wstring& key) const
{
    std::map<std::wstring, VelItem*>::const_iterator found = m_keys.find(key);
    return found == m_keys.end() ? nullptr : found->second;
}

int VelGridItems::RowsFor(size_t count, int columns) { return int(std::ceil(double(count) / double(columns))); }

VelItem* VelGridItems::GetItemInGroupAt(const VelGroupItem* group, int column, int row, int columns) const
{
    if (!group || column < 0 || column >= columns || row < 0)
        return nullptr;
    const size_t index = size_t(column) + size_t(columns) * size_t(row);
    return index < group->GetChildCount() ? group->GetChildren()[index].get() : nullptr;
}
