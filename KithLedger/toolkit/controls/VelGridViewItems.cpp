// The grid's groups and the items it holds: adding, removing, finding and counting them.
#include "VelGridView.h"

#include "VelGridViewPainter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

const wchar_t kDefaultGroupKey[] = L"$$NOGROUP$$";
const UINT kDefaultGroupFormat = 0x8020;  // single line, end ellipsis

}  // namespace

VelGroupItem* VelGridView::MakeDefaultGroup(const std::wstring& name)
{
    VelGroupItem* group = new VelGroupItem(name, kDefaultGroupKey, kDefaultGroupFormat);
    group->SetVisible(false);
    return group;
}

VelGroupItem* VelGridView::FindGroup(const std::wstring& name)
{
    if (name.empty())
        throw std::invalid_argument("Null group name specified.");
    Lock lock(this);
    for (const GroupPtr& group : m_groups)
        if (group->GetText() == name)
            return group.get();
    return nullptr;
}

VelGroupItem* VelGridView::GetDefaultGroup() { return FindGroup(m_defaultGroupName); }

void VelGridView::AddGroup(VelGroupItem* group)
{
    if (!group)
        throw std::invalid_argument("Null group specified.");
    Lock lock(this);
    // A group some shared pointer owns already is joined, never wrapped a second time.
    GroupPtr owned = boost::static_pointer_cast<VelGroupItem>(group->weak_from_this().lock());
    const GroupPtr added = owned ? owned : GroupPtr(group);
    if (!m_groupsInOrder) {
        m_groups.push_back(added);
        SortGroups();
        return;
    }
    // After its equals, as a stable sort would put it; groups that keep
    // their order take a search each instead of a sort of them all.
    Groups::iterator at = m_groups.end();
    VelGroupItem::WithOrder<VelGroupItem>(m_groupSortMode, m_groupComparator, [&](auto before) {
        at = std::upper_bound(m_groups.begin(), m_groups.end(), added, before);
    });
    m_groups.insert(at, added);
    NoteGroupAdded(group);
}

DWORD VelGridView::RemoveGroup(VelGroupItem* group)
{
    Lock lock(this);
    for (Groups::iterator it = m_groups.begin(); it != m_groups.end(); ++it) {
        if (it->get() != group)
            continue;
        const GroupPtr keep = *it;
        group->ClearChildren();
        m_groups.erase(it);
        ForgetItem(group);
        SetLayoutDirty(true);
        return 0;
    }
    return kStatusGroupNotHeld;
}

void VelGridView::RemoveAllGroups()
{
    Lock lock(this);
    for (const GroupPtr& group : m_groups)
        ForgetItem(group.get());
    m_groups.clear();
    m_groupsInOrder = 1;
    SetLayoutDirty(true);
}

void VelGridView::SortGroups()
{
    Lock lock(this);
    VelGroupItem::SortByMode(m_groups, m_groupSortMode, m_groupComparator);
    m_groupsInOrder = 1;
    SetLayoutDirty(true);
}

void VelGridView::ExpandAllGroups()
{
    Lock lock(this);
    for (const GroupPtr& group : m_groups)
        group->SetCollapsed(false);
    SetLayoutDirty(true);
}

void VelGridView::CollapseAllGroups()
{
    Lock lock(this);
    for (const GroupPtr& group : m_groups)
        group->SetCollapsed(true);
    SetLayoutDirty(true);
}

int VelGridView::GetGroupRowCount(VelGroupItem* group)
{
    Lock lock(this);
    return group ? int(std::ceil(double(group->GetChildCount()) / double(m_settings.columns))) : 0;
}

VelItem* VelGridView::GetItemInGroupAt(VelGroupItem* group, int column, int row)
{
    Lock lock(this);
    const int columns = m_settings.columns;
    if (!group || column < 0 || column >= columns || row < 0)
        return nullptr;
    const size_t index = size_t(column) + size_t(columns) * size_t(row);
    return index < group->GetChildCount() ? group->GetChildren()[index].get() : nullptr;
}

VelItemIterator VelGridView::GetItemIterator()
{
    Lock lock(this);
    return VelItemIterator(m_groups);
}

void VelGridView::AddItem(VelItem* item)
{
    Lock lock(this);
    VelGroupItem* group = FindGroup(m_defaultGroupName);
    if (!group) {
        // Every group went, the default one too: items without a group of their own need it back.
        group = MakeDefaultGroup(m_defaultGroupName);
        AddGroup(group);
    }
    AddItemToGroup(item, group);
}

void VelGridView::AddItemToGroup(VelItem* item, VelGroupItem* group)
{
    if (!item)
        throw std::invalid_argument("Null item specified.");
    if (!group)
        throw std::invalid_argument("Null group specified.");
    Lock lock(this);
    const ItemPtr* owner = m_owners.Find(item);
    if (!owner) {
        ItemPtr owned = item->weak_from_this().lock();
        if (!owned)
            owned.reset(item);
        // The set's own share is handed on: no count changed twice for nothing.
        owner = m_owners.Take(std::move(owned));
        m_keys[item->GetKey()] = item;
    }
    // While updates wait, many rows come at once: the group sorts them once
    // when the updates resume, not the rows after each one at each add.
    const size_t before = group->GetChildCount();
    if (m_updateSuspended)
        group->AppendChild(*owner);
    else
        group->AddChild(*owner);
    if (group->GetChildCount() != before)
        NoteInserted(item, group);
    else
        SetLayoutDirty(true);
}

void VelGridView::ForgetItem(const VelItem* item)
{
    m_selection.Forget(item);
    m_redrawQueue.erase(
        std::remove_if(m_redrawQueue.begin(), m_redrawQueue.end(), [item](const Redraw& r) { return r.item == item; }),
        m_redrawQueue.end());
    if (m_painter)
        m_painter->ForgetItem(item);
}

void VelGridView::RemoveItem(VelItem* item)
{
    Lock lock(this);
    if (GetItemCount() == 0)
        throw std::logic_error("The grid is empty.");
    Unselect(item);
    if (item == GetPressedItem())
        m_selection.DropPressed();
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
    ForgetItem(item);
    SetLayoutDirty(true);
}

void VelGridView::RefreshItem(VelItem* item) { QueueItemRedraw(item, VelPoint(-1, -1), true); }

void VelGridView::RemoveAllItems()
{
    Lock lock(this);
    ClearSelection();
    m_selection.ForgetPress();
    m_redrawQueue.clear();
    if (m_painter)
        m_painter->ForgetAll();
    for (const GroupPtr& group : m_groups)
        group->ClearChildren();
    m_owners.Clear();
    m_keys.clear();
    SetLayoutDirty(true);
}

void VelGridView::SetSpareFlag(bool flag) { Store(m_spareFlag, BYTE(flag ? 1 : 0)); }

int VelGridView::GetItemCount()
{
    Lock lock(this);
    size_t count = 0;
    for (const GroupPtr& group : m_groups)
        count += group->GetChildCount();
    return int(count);
}

bool VelGridView::IsEmpty() { return GetItemCount() == 0; }

int VelGridView::GetRowCount()
{
    Lock lock(this);
    return int(std::ceil(double(GetItemCount()) / double(m_settings.columns)));
}

VelItem* VelGridView::FindItemByKey(const std::wstring& key)
{
    Lock lock(this);
    std::map<std::wstring, VelItem*>::const_iterator found = m_keys.find(key);
    return found == m_keys.end() ? nullptr : found->second;
}
