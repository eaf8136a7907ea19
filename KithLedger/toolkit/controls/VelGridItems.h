#pragma once
// The groups of a grid and the items it holds: their order, their owners and their keys.
#include "VelGridViewItemSet.h"
#include "VelGroupItem.h"

#include <boost/shared_ptr.hpp>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

class VelItem;

// The grid's share in every item and group it was given, the groups in the
// order of the sort mode and the items by key. Not locked and not shown: the
// grid takes its lock around each call, and tells what changed to its layout.
class VelGridItems {
public:
    typedef boost::shared_ptr<VelItem> ItemPtr;
    typedef boost::shared_ptr<VelGroupItem> GroupPtr;
    typedef std::vector<GroupPtr> Groups;
    // True when the first group goes before the second.
    typedef bool (*GroupComparator)(const GroupPtr& first, const GroupPtr& second);
    // How a new row joins its group: at its place at once, or at the end
    // until PutGroupsInOrder.
    enum class Filing { Sorted, Appended };

    VelGridItems();

    // Hidden; the default group of the grid, for items given no group.
    static VelGroupItem* MakeDefaultGroup(const std::wstring& name);
    const std::wstring& GetDefaultGroupName() const { return m_defaultGroupName; }
    const Groups& GetGroups() const { return m_groups; }

    // Matches the text, not the key; throws std::invalid_argument for an empty name.
    VelGroupItem* FindGroup(const std::wstring& name) const;
    // True when the group took its place among the others; false when every
    // group was sorted again. Throws std::invalid_argument for null.
    bool AddGroup(VelGroupItem* group);
    // The share the grid had in the group, emptied and let go of, or null
    // when it held no such group: the group lives while the caller holds it.
    GroupPtr RemoveGroup(VelGroupItem* group);
    void RemoveAllGroups();
    void SortGroups();
    void SetAllCollapsed(bool collapsed);
    void PutGroupsInOrder();
    void SetGroupSortMode(int mode);
    void SetGroupComparator(GroupComparator comparator);

    // True when the group has one row more; false when the item was among
    // them already. Throws std::invalid_argument for a null item or group.
    bool AddItemToGroup(VelItem* item, VelGroupItem* group, Filing filing);
    // Out of every group, the owners and the keys; the item lives while the
    // caller holds the share returned. Throws std::logic_error "Item not found.".
    ItemPtr RemoveItem(VelItem* item);
    // Every row of every group; the groups stay.
    void RemoveAllItems();
    // The rows of every group.
    int GetItemCount() const;
    // The rows the cells of every group take in `columns` columns.
    int GetRowCount(int columns) const { return RowsFor(size_t(GetItemCount()), columns); }
    int GetGroupRowCount(const VelGroupItem* group, int columns) const
    {
        return group ? RowsFor(group->GetChildCount(), columns) : 0;
    }
    VelItem* FindItemByKey(const std::wstring& key) const;
    // The rows `count` cells take in `columns` columns.
    static int RowsFor(size_t count, int columns);
    VelItem* GetItemInGroupAt(const VelGroupItem* group, int column, int row, int columns) const;

private:
    Groups m_groups;
    GroupComparator m_groupComparator;
    // The groups are in the order of the sort mode: a new one takes its place without a sort.
    bool m_groupsInOrder;
    int m_groupSortMode;
    // The grid's share in every item it was given, in a group now or not.
    VelGridViewItemSet<ItemPtr> m_owners;
    std::map<std::wstring, VelItem*> m_keys;
    std::wstring m_defaultGroupName;
};
