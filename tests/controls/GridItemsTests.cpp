// The grid's groups and items on their own, and its lock's held-off invalidations, without a window.
#include "VelGridItems.h"
#include "VelGridLock.h"
#include "VelStringItem.h"

#include <gtest/gtest.h>

#include <boost/weak_ptr.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The key is the text itself, so lookups by key in these tests use the same string that is shown;
// each caller hands the new pointer straight to the grid, whose shares keep it alive.
VelStringItem* Item(const std::wstring& text) { return new VelStringItem(text, text, DT_SINGLELINE); }
// The key is "g:" plus the text, yet FindGroup(L"ab") below finds the group made from "ab", so
// FindGroup matches the text and not this key.
VelGroupItem* Group(const std::wstring& text) { return new VelGroupItem(text, L"g:" + text, 0x8020); }

std::vector<std::wstring> Texts(const VelGridItems::Groups& groups)
{
    std::vector<std::wstring> texts;
    for (const VelGridItems::GroupPtr& group : groups)
        texts.push_back(group->GetText());
    return texts;
}

// The cast holds because every child these tests add is a VelStringItem.
std::vector<std::wstring> Texts(const VelGroupItem* group)
{
    std::vector<std::wstring> texts;
    for (const VelGroupItem::ItemPtr& child : group->GetChildren())
        texts.push_back(static_cast<const VelStringItem*>(child.get())->GetText());
    return texts;
}

}  // namespace

TEST(GridItemsTest, GroupsTakeTheirPlaceUntilTheSortModeChanges)
{
    VelGridItems items;
    // With no sort mode a group goes last, in place.
    EXPECT_TRUE(items.AddGroup(Group(L"b")));
    EXPECT_TRUE(items.AddGroup(Group(L"a")));
    EXPECT_EQ((std::vector<std::wstring>{L"b", L"a"}), Texts(items.GetGroups()));

    // A new mode puts the next group and all the others in order at once.
    items.SetGroupSortMode(VelGroupItem::kAscending);
    // False here: the mode change calls for sorting the whole list, so the new group is not placed
    // on its own, and "c" still ends last after the sort.
    EXPECT_FALSE(items.AddGroup(Group(L"c")));
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"c"}), Texts(items.GetGroups()));
    // After that each takes its place among them.
    EXPECT_TRUE(items.AddGroup(Group(L"ab")));
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"ab", L"b", L"c"}), Texts(items.GetGroups()));
    // Setting the same mode again does not call for a sort.
    items.SetGroupSortMode(VelGroupItem::kAscending);
    // True: the mode did not change, so no whole sort is waiting and "0" is placed among the
    // others.
    EXPECT_TRUE(items.AddGroup(Group(L"0")));

    EXPECT_THROW(items.AddGroup(nullptr), std::invalid_argument);
    // An empty name throws, while an unknown name gives null.
    EXPECT_THROW(items.FindGroup(L""), std::invalid_argument);
    EXPECT_EQ(L"ab", items.FindGroup(L"ab")->GetText());
    EXPECT_EQ(nullptr, items.FindGroup(L"zz"));
}

TEST(GridItemsTest, ARemovedGroupLivesWhileItsShareIsHeld)
{
    VelGridItems items;
    VelGroupItem* group = Group(L"a");
    items.AddGroup(group);
    items.AddItemToGroup(Item(L"x"), group, VelGridItems::Filing::Sorted);
    // The weak pointer watches the group's lifetime without holding a share of it.
    boost::weak_ptr<VelItem> watch = group->weak_from_this();

    VelGroupItem other(L"other", L"g:other", 0x8020);
    // A group the grid does not hold yields an empty pointer, not an exception.
    EXPECT_FALSE(items.RemoveGroup(&other));

    VelGridItems::GroupPtr removed = items.RemoveGroup(group);
    ASSERT_EQ(group, removed.get());
    EXPECT_TRUE(items.GetGroups().empty());
    EXPECT_EQ(0u, group->GetChildCount());
    // The returned pointer holds the last share: once it is reset, the watch expires, so the grid
    // kept none.
    EXPECT_FALSE(watch.expired());
    removed.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(GridItemsTest, RemovingAnItemKeepsTheKeyOfALaterItemWithTheSameKey)
{
    VelGridItems items;
    VelGroupItem* group = Group(L"g");
    items.AddGroup(group);
    VelStringItem* first = new VelStringItem(L"first", L"k", DT_SINGLELINE);
    VelStringItem* second = new VelStringItem(L"second", L"k", DT_SINGLELINE);
    EXPECT_TRUE(items.AddItemToGroup(first, group, VelGridItems::Filing::Sorted));
    EXPECT_TRUE(items.AddItemToGroup(second, group, VelGridItems::Filing::Sorted));
    // The same item again adds no row.
    EXPECT_FALSE(items.AddItemToGroup(second, group, VelGridItems::Filing::Sorted));
    EXPECT_EQ(2, items.GetItemCount());
    // With two items under one key, lookup gives the one added later.
    EXPECT_EQ(second, items.FindItemByKey(L"k"));

    boost::weak_ptr<VelItem> watch = first->weak_from_this();
    VelGridItems::ItemPtr kept = items.RemoveItem(first);
    // Removing the earlier item leaves the key pointing at the later one.
    EXPECT_EQ(second, items.FindItemByKey(L"k"));
    EXPECT_EQ(1, items.GetItemCount());
    EXPECT_FALSE(watch.expired());
    kept.reset();
    EXPECT_TRUE(watch.expired());

    items.RemoveItem(second);
    EXPECT_EQ(nullptr, items.FindItemByKey(L"k"));
    VelStringItem stranger(L"s", L"s", DT_SINGLELINE);
    // An item the grid never held throws, unlike RemoveGroup, which returns empty.
    EXPECT_THROW(items.RemoveItem(&stranger), std::logic_error);
    EXPECT_THROW(items.AddItemToGroup(nullptr, group, VelGridItems::Filing::Sorted), std::invalid_argument);
    EXPECT_THROW(items.AddItemToGroup(Item(L"y"), nullptr, VelGridItems::Filing::Sorted), std::invalid_argument);
}

TEST(GridItemsTest, AppendedRowsWaitForPutGroupsInOrder)
{
    VelGridItems items;
    VelGroupItem* group = Group(L"g");
    // Appended filing ignores this mode until PutGroupsInOrder runs.
    group->SetSortMode(VelGroupItem::kAscending);
    items.AddGroup(group);
    for (const wchar_t* text : {L"c", L"a", L"b"})
        items.AddItemToGroup(Item(text), group, VelGridItems::Filing::Appended);
    EXPECT_EQ((std::vector<std::wstring>{L"c", L"a", L"b"}), Texts(group));
    items.PutGroupsInOrder();
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"c"}), Texts(group));
    // Sorted filing inserts in place: "ab" lands between "a" and "b".
    items.AddItemToGroup(Item(L"ab"), group, VelGridItems::Filing::Sorted);
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"ab", L"b", L"c"}), Texts(group));

    // Every row goes and every key with it; the group stays.
    items.RemoveAllItems();
    EXPECT_EQ(0, items.GetItemCount());
    EXPECT_EQ(nullptr, items.FindItemByKey(L"a"));
    EXPECT_EQ(1u, items.GetGroups().size());
}

TEST(GridItemsTest, CellsOfAGroupByColumnAndRow)
{
    VelGridItems items;
    VelGroupItem* group = Group(L"g");
    items.AddGroup(group);
    for (const wchar_t* text : {L"0", L"1", L"2", L"3", L"4"})
        items.AddItemToGroup(Item(text), group, VelGridItems::Filing::Appended);
    struct Case {
        int column, row, columns;
        const wchar_t* text;  // null: no cell there
    };
    // Cells run row by row, at index row * columns + column; {0,2,2} is index 4 ("4"), {1,2,2} is
    // index 5, past the five items, and {2,0,2} lies outside the columns, so it is null although
    // index 2 exists.
    const Case cases[] = {
        {0, 0, 2, L"0"},     {1, 0, 2, L"1"},     {0, 2, 2, L"4"}, {1, 2, 2, nullptr}, {2, 0, 2, nullptr},
        {-1, 0, 2, nullptr}, {0, -1, 2, nullptr}, {2, 0, 3, L"2"}, {1, 1, 3, L"4"},    {0, 4, 1, L"4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << "," << c.row << " of " << c.columns);
        VelItem* found = items.GetItemInGroupAt(group, c.column, c.row, c.columns);
        if (!c.text)
            EXPECT_EQ(nullptr, found);
        else
            EXPECT_EQ(std::wstring(c.text), static_cast<VelStringItem*>(found)->GetText());
    }
    EXPECT_EQ(nullptr, items.GetItemInGroupAt(nullptr, 0, 0, 1));
    // Five items in two columns fill ceil(5 / 2) = 3 rows.
    EXPECT_EQ(3, items.GetGroupRowCount(group, 2));
    EXPECT_EQ(0, items.GetGroupRowCount(nullptr, 2));
    // This equals the one group's ceil(5 / 3) = 2 rows.
    EXPECT_EQ(2, items.GetRowCount(3));
}

TEST(GridLockTest, InvalidationsWaitForTheOutermostRelease)
{
    std::vector<RECT> invalidated;
    // The callback receives each handed-on area; the test records them in order.
    VelGridLock lock([&](const RECT& area) { invalidated.push_back(area); });
    lock.Enter();
    lock.Enter();
    lock.Defer(RECT{0, 0, 10, 10});
    lock.Defer(RECT{5, 20, 30, 40});
    // The inner Leave only lowers the depth; nothing is handed on yet.
    lock.Leave();
    EXPECT_TRUE(invalidated.empty());
    lock.Leave();
    ASSERT_EQ(1u, invalidated.size());
    // Both areas, in one.
    EXPECT_EQ(0, invalidated[0].left);
    EXPECT_EQ(0, invalidated[0].top);
    EXPECT_EQ(30, invalidated[0].right);
    EXPECT_EQ(40, invalidated[0].bottom);

    // Nothing waits once it was handed on.
    lock.Enter();
    lock.Leave();
    // The waiting area was cleared when it was handed on, so an empty Enter and Leave calls the
    // callback no more.
    EXPECT_EQ(1u, invalidated.size());
}
