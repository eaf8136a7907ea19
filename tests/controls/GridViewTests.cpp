/*
 * Exercises the grid view control through the GridTestKit fixture. GridModelTest covers groups,
 * item ownership, sorting, selection events and sizing. GridInputTest starts from one laid-out
 * group of 30 items and drives simulated touches, timer ticks and keys, checking the scroll
 * position and painted pixels. The millisecond arguments of PressTick, Move, Up, FlingTick and
 * tick.Advance set the time that press, hold and fling thresholds are judged against. Settle
 * follows each model change so that later hit tests and pixel checks see the new layout. A
 * standalone test checks the grid's item set against std::set.
 */
#include "GridTestKit.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <set>
#include <chrono>
#include <stdexcept>
#include <thread>

using namespace gridkit;

namespace {

// Item k of a group filled at the top of the view, in one column.
int RowY(int k) { return 40 + 20 * k; }
// RowY aims at the middle of a row: the group row covers y 0..30 and item k covers 30+20k..50+20k,
// so RowY(1)=60 is the middle of 50..70. Taps use x 60 and pixel checks x 100, both inside the
// first column.
const int kX = 60;

// True only when call throws a std::exception whose what() text equals what exactly. No throw or a
// different message gives false, and an exception not derived from std::exception is not caught
// here.
bool Throws(const std::function<void()>& call, const std::string& what)
{
    try {
        call();
    } catch (const std::exception& e) {
        // what() returns a C string, so this uses std::string's operator== and compares the text,
        // not the pointer.
        return e.what() == what;
    }
    return false;
}

// Reports a before b when b's text sorts lower, so it orders groups by descending text; the
// comparator case below expects "cba".
bool GoesAfter(const VelGridView::GroupPtr& a, const VelGridView::GroupPtr& b) { return b->GetText() < a->GetText(); }

}  // namespace

class GridModelTest : public GridFixture {};

// A fresh grid has exactly one group, which is hidden, and it is where AddItem puts items that
// name no group.
TEST_F(GridModelTest, ANewGridHoldsOneHiddenDefaultGroupThatAddItemFills)
{
    ASSERT_EQ(grid->GetGroups().size(), 1u);
    VelGroupItem* group = grid->GetDefaultGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetText(), L"(Unclassified)");
    EXPECT_EQ(group->GetKey(), L"$$NOGROUP$$");
    EXPECT_EQ(group->GetFormat(), 0x8020u);
    EXPECT_TRUE(group->IsHidden());
    EXPECT_TRUE(grid->IsEmpty());

    VelItem* a = Item(L"a");
    grid->AddItem(a);
    EXPECT_TRUE(group->ContainsChild(a));
    EXPECT_EQ(grid->FindItemByKey(L"a"), a);
    EXPECT_EQ(grid->GetItemCount(), 1);
    // FindGroup rejects an empty name with an exception instead of returning null.
    EXPECT_TRUE(Throws([this] { grid->FindGroup(L""); }, "Null group name specified."));
    EXPECT_EQ(grid->FindGroup(L"$$NOGROUP$$"), nullptr) << "groups are found by text, not key";

    // Every group gone, the default one too: AddItem brings it back rather than failing.
    grid->RemoveAllGroups();
    // After RemoveAllGroups the list is empty, yet the next AddItem must recreate the default
    // group, hidden as before, and place the item in it.
    EXPECT_TRUE(grid->GetGroups().empty());
    VelItem* b = Item(L"b");
    grid->AddItem(b);
    ASSERT_NE(grid->GetDefaultGroup(), nullptr);
    EXPECT_TRUE(grid->GetDefaultGroup()->IsHidden());
    EXPECT_TRUE(grid->GetDefaultGroup()->ContainsChild(b));
    // A null group is an exception, not a silent fallback to the default group.
    EXPECT_TRUE(Throws([this, b] { grid->AddItemToGroup(b, nullptr); }, "Null group specified."));
}

TEST_F(GridModelTest, CreateFitsTheScrollStripToTheScreenAndMayFillTheParent)
{
    // A tenth of the screen's width to touch, a hundred-and-twentieth drawn.
    const int screen = ::GetSystemMetrics(SM_CXSCREEN);
    VelScrollbar* bar = grid->GetScrollbar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetName(), "scrollbar");
    // For example, on a 1920-pixel screen the touch strip is 192 wide and hugs the right edge over
    // the full height, while its drawn bar is 16 wide.
    EXPECT_EQ(bar->GetBounds(), VelRect(kWidth - screen / 10, 0, kWidth, kHeight));
    EXPECT_EQ(bar->GetBarWidth(), screen / 120);
    EXPECT_TRUE(bar->GetAutoHide());
    // Create starts both timers; a zero id would mean no label or press timing.
    EXPECT_NE(grid->GetLabelTimerId(), 0u);
    EXPECT_NE(grid->GetPressTimerId(), 0u);

    // The requested 1x1 rectangle is ignored in size with kStyleFillParent: the grid takes the
    // parent's kWidth by kHeight and keeps only the left and top of 10 and 20.
    VelGridView* filling = new VelGridView(&window, "filling");
    filling->Create(&window, kVelStyleVisible | VelGridView::kStyleFillParent, VelRect(10, 20, 11, 21));
    EXPECT_EQ(filling->GetBounds(), VelRect(10, 20, 10 + kWidth, 20 + kHeight)) << "left and top kept";

    // A new size lays the list out again: the cells follow the width.
    grid->SetColumnCount(2);
    Fill(L"G", 4);
    Settle();
    // Two columns share the width, so each cell is kWidth/2 wide.
    EXPECT_EQ(grid->GetPainter()->GetCellWidth(), kWidth / 2);
    grid->SetBounds(VelRect(0, 0, 200, kHeight));
    Settle();
    // After narrowing to 200, the next layout makes each of the two cells 100 wide.
    EXPECT_EQ(grid->GetPainter()->GetCellWidth(), 100);
    // The strip keeps its screen/10 width and moves with the new right edge at 200.
    EXPECT_EQ(bar->GetBounds(), VelRect(200 - screen / 10, 0, 200, kHeight));
}

TEST_F(GridModelTest, RemovalFailsCleanlyAndForgetsEveryTraceOfTheItem)
{
    VelGroupItem* one = Fill(L"one", 0);
    VelGroupItem* two = Fill(L"two", 0);
    VelItem* shared = Item(L"shared");
    grid->AddItemToGroup(shared, one);
    grid->AddItemToGroup(shared, two);
    // A weak pointer lets the test see when the last owner lets go without holding a share itself.
    boost::weak_ptr<VelItem> watch = shared->weak_from_this();
    EXPECT_TRUE(one->ContainsChild(shared));
    EXPECT_TRUE(two->ContainsChild(shared));
    EXPECT_EQ(watch.use_count(), 3) << "one owner entry and the two groups' shares of it";

    // Two items under one key: the later one answers, and keeps answering when the older goes.
    VelItem* older = Item(L"k");
    VelItem* newer = Item(L"k");
    grid->AddItemToGroup(older, one);
    grid->AddItemToGroup(newer, two);
    // With two items under key "k", the one added later is the one found.
    EXPECT_EQ(grid->FindItemByKey(L"k"), newer);
    grid->RemoveItem(older);
    EXPECT_EQ(grid->FindItemByKey(L"k"), newer);

    // One RemoveItem takes the item out of both groups and the owner list, so the weak pointer
    // expires.
    grid->RemoveItem(shared);
    EXPECT_TRUE(watch.expired()) << "gone from both groups and from the owners";
    VelStringItem stranger(L"x", L"x", 0);
    // An item the grid never held makes RemoveItem throw instead of doing nothing.
    EXPECT_TRUE(Throws([&] { grid->RemoveItem(&stranger); }, "Item not found."));

    // Groups emptied while the grid still owns an item: the grid counts as empty.
    VelItem* kept = Item(L"kept");
    grid->AddItemToGroup(kept, one);
    // RemoveGroup reports through a status code: 0 the first time, kStatusGroupNotHeld once the
    // group is already gone, with no exception either way.
    EXPECT_EQ(grid->RemoveGroup(one), 0u);
    EXPECT_EQ(grid->RemoveGroup(one), DWORD(VelGridView::kStatusGroupNotHeld));
    grid->RemoveItem(newer);
    EXPECT_EQ(grid->GetItemCount(), 0);
    // RemoveItem checks for emptiness before it looks for the item, so the message here differs
    // from the stranger case.
    EXPECT_TRUE(Throws([&] { grid->RemoveItem(kept); }, "The grid is empty."));
}

TEST_F(GridModelTest, GroupsAreSharedNeverWrappedTwiceAndSortByTheirMode)
{
    // GroupPtr takes the first ownership of the group; AddGroup is then given only the raw
    // pointer.
    VelGridView::GroupPtr held(Group(L"held"));
    grid->AddGroup(held.get());
    // A count of 2 shows AddGroup took a share from the existing owner rather than wrapping the
    // raw pointer in a second, independent count.
    EXPECT_EQ(held.use_count(), 2) << "the grid joined the existing owner";
    grid->RemoveGroup(held.get());
    EXPECT_EQ(held.use_count(), 1);

    // Zero columns throws and leaves the column count at 1.
    EXPECT_TRUE(Throws([this] { grid->SetColumnCount(0); }, "Number of columns must be positive integer"));
    EXPECT_EQ(grid->GetColumnCount(), 1);

    grid->RemoveAllGroups();
    for (const wchar_t* name : {L"b", L"a", L"c"})
        grid->AddGroup(Group(name));
    struct Case {
        int mode;
        VelGridView::GroupComparator comparator;
        std::wstring order;
    };
    // The cases run in sequence, each sorting the order left by the one before. That is why
    // kSortNone first keeps the insertion order "bac", and why kSortComparator without a
    // comparator keeps the "cba" of the previous case.
    const Case cases[] = {
        {VelGridView::kSortNone, nullptr, L"bac"},       {VelGridView::kSortAscending, nullptr, L"abc"},
        {VelGridView::kSortDescending, nullptr, L"cba"}, {VelGridView::kSortComparator, &GoesAfter, L"cba"},
        {VelGridView::kSortComparator, nullptr, L"cba"},  // no comparator: left as it is
        {VelGridView::kSortAscending, nullptr, L"abc"},
    };
    for (const Case& c : cases) {
        grid->SetGroupSortMode(c.mode);
        grid->SetGroupComparator(c.comparator);
        grid->SortGroups();
        std::wstring order;
        for (const VelGridView::GroupPtr& g : grid->GetGroups())
            order += g->GetText();
        // The mode is printed on failure to tell the cases apart.
        EXPECT_EQ(order, c.order) << c.mode;
    }
}

TEST_F(GridModelTest, SelectionChangedCarriesEachStateOfTheSelection)
{
    std::vector<VelItem*> items;
    Fill(L"G", 3, &items);
    VelItem* a = items[0];
    VelItem* b = items[1];
    VelItem* c = items[2];
    // One entry per selection-changed event, holding the selection that the event carried.
    typedef std::vector<std::vector<VelItem*>> Log;

    grid->Select(a);
    // Until SetSelectionMode enables selection, Select neither selects nor raises an event.
    EXPECT_TRUE(selections.empty()) << "not selectable";
    grid->SetSelectionMode(true, false);
    grid->Select(a);
    grid->Select(a);
    grid->Select(b);
    EXPECT_EQ(selections, (Log{{a}, {}, {b}})) << "a single-select change empties first";
    EXPECT_FALSE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    grid->Select(grid->GetDefaultGroup());
    // Selecting the group row neither changes the selection nor adds to the log.
    EXPECT_EQ(selections.size(), 3u) << "a whole-row item is never selected";

    selections.clear();
    grid->SetSelectionMode(true, true);
    grid->Select(c);
    grid->SelectOnly(b);
    EXPECT_EQ(grid->GetSelection(), (std::vector<VelItem*>{b, c}));
    grid->SetSelectionMode(true, false);
    // Switching from multi back to single select raises one more event, with an empty selection.
    EXPECT_EQ(selections, (Log{{b, c}, {}}));
    EXPECT_EQ(grid->GetFirstSelected(), nullptr);

    selections.clear();
    grid->Select(a);
    grid->SetSelectionMode(false, false);
    grid->SetSelectionMode(true, false);
    grid->Select(b);
    grid->RemoveItem(b);
    // Toggling selection off and on clears a, and removing the selected b reports an empty
    // selection.
    EXPECT_EQ(selections, (Log{{a}, {}, {b}, {}})) << "a removed item leaves the selection";
    grid->Select(c);
    grid->RemoveAllItems();
    EXPECT_TRUE(grid->GetSelection().empty());
    // RemoveAllItems also clears the selection, and the last event reports it empty.
    EXPECT_EQ(selections.back(), std::vector<VelItem*>{});
}

// Each input test starts from one group G of 30 items that is already laid out and painted, so the
// rows sit where RowY says.
class GridInputTest : public GridFixture {
protected:
    std::vector<VelItem*> items;
    VelGroupItem* group = nullptr;
    void SetUp() override
    {
        GridFixture::SetUp();
        group = Fill(L"G", 30, &items);
        Settle();
    }
    int Position() { return grid->GetScrollPosition(); }
    // Advances the fling in 30 ms ticks, at most 400 of them (12 seconds), until scrolling stops.
    // The ASSERT only leaves this helper, so the calling test goes on after a failure.
    void RunFling()
    {
        for (int i = 0; i < 400 && grid->IsScrolling(); ++i)
            FlingTick(30);
        ASSERT_FALSE(grid->IsScrolling());
    }
};

TEST_F(GridInputTest, ATapShowsThePressAtTheFirstTickAndClicksTheCell)
{
    Down(kX, RowY(1));
    // The press look waits for the press timer, so right after Down the cell still shows the plain
    // item colour.
    EXPECT_EQ(Pixel(100, RowY(1)), kItem) << "nothing pressed before the first tick";
    PressTick(50);
    EXPECT_EQ(Pixel(100, RowY(1)), kPressed);
    // RowY(1)-10 is 50, the first line of item 1's row (50..70), so the whole row is painted
    // pressed.
    EXPECT_EQ(Pixel(100, RowY(1) - 10), kPressed) << "the row's first line too";
    EXPECT_EQ(Pixel(100, RowY(0)), kItem);
    EXPECT_EQ(grid->GetPressedItem(), items[1]);
    EXPECT_FALSE(items[1]->IsPressed()) << "the look is the grid's; the item's bit stays clear";
    Up(kX, RowY(1), 20);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].item, items[1]);
    // Cell (0, 2) is column 0, row 2, because row 0 is the group row and item 1 sits in the row
    // below item 0.
    EXPECT_EQ(clicks[0].cell, VelPoint(0, 2)) << "column and row, not the screen point";
    EXPECT_EQ(Pixel(100, RowY(1)), kItem);
    EXPECT_EQ(Pixel(100, RowY(1) - 10), kItem);

    // A tap that ends within the press's own clock step still counts.
    clicks.clear();
    Down(kX, RowY(3));
    // Releasing after 0 ms, before any press tick shows the look, still clicks.
    Up(kX, RowY(3), 0);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].item, items[3]);

    // The platform reports the second press of a double tap as a double click.
    clicks.clear();
    // Advancing a second separates this tap from the earlier ones.
    tick.Advance(1000);
    Down(kX, RowY(2));
    Up(kX, RowY(2), 30);
    DoubleDown(kX, RowY(2));
    Up(kX, RowY(2), 30);
    // Both the single press and the double-click press produce a click, and neither scrolls the
    // content.
    EXPECT_EQ(clicks.size(), 2u);
    EXPECT_EQ(Position(), 0);
}

TEST_F(GridInputTest, AMoveWithinTheToleranceShowsThePressAfter116Milliseconds)
{
    // The tolerance is a third of the double-click rectangle: 8 pixels here.
    Down(kX, RowY(1));
    // A move of (3, 2) is within the 8-pixel tolerance, but at 60 ms the press has not shown yet,
    // so the content follows the finger by 2: position -2.
    Move(kX + 3, RowY(1) + 2, 60);
    EXPECT_EQ(Pixel(100, RowY(1)), kItem);
    EXPECT_EQ(Position(), -2) << "before the press shows, the finger drags";
    // At 120 ms the 116 ms mark has passed and (4, 4) is still within tolerance, so the cell shows
    // pressed and further movement no longer scrolls.
    Move(kX + 4, RowY(1) + 4, 60);
    EXPECT_EQ(Pixel(100, RowY(1)), kPressed);
    EXPECT_EQ(Position(), -2) << "the content stays still under a pressed cell";
    Up(kX + 4, RowY(1) + 4, 20);
    EXPECT_EQ(clicks.size(), 1u);
    // After the release, the -2 overshoot springs back to 0.
    RunFling();
    EXPECT_EQ(Position(), 0);

    // Beyond it before then: a drag, and no click.
    clicks.clear();
    tick.Advance(1000);
    Down(kX, RowY(5));
    PressTick(50);
    EXPECT_EQ(Pixel(100, RowY(5)), kPressed);
    // Moving 30 pixels passes the tolerance even after the press has shown: the gesture becomes a
    // drag, the position becomes 30, and the press look is dropped.
    Move(kX, RowY(5) - 30, 40);
    EXPECT_EQ(Position(), 30);
    EXPECT_EQ(Pixel(100, RowY(5) - 30), kItem) << "the pressed look goes with the drag";
    // A 700 ms pause before release leaves no click.
    Up(kX, RowY(5) - 30, 700);
    EXPECT_TRUE(clicks.empty());
}

TEST_F(GridInputTest, HoldingSelectsOrUnselectsAndTheReleaseDoesNotClick)
{
    grid->SetSelectionMode(true, true);
    Down(kX, RowY(2));
    PressTick(50);
    // 50 ms plus 350 ms of holding reaches the hold threshold, which toggles the selection and
    // replaces the press look with the selected look.
    PressTick(350);
    EXPECT_TRUE(items[2]->IsSelected());
    EXPECT_EQ(Pixel(100, RowY(2)), kSelected) << "selected, no longer pressed";
    Up(kX, RowY(2), 100);
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(items[2]->IsSelected());

    // The same hold on a selected item unselects it.
    tick.Advance(1000);
    Down(kX, RowY(2));
    // A single 400 ms tick is enough for the hold, this time unselecting.
    PressTick(400);
    EXPECT_FALSE(items[2]->IsSelected());
    Up(kX, RowY(2), 50);

    // Leaving the spot during the hold undoes what the hold selected.
    tick.Advance(1000);
    Down(kX, RowY(4));
    PressTick(400);
    EXPECT_TRUE(items[4]->IsSelected());
    // A 20-pixel move is beyond the 8-pixel tolerance, which undoes the hold's selection.
    Move(kX + 20, RowY(4), 50);
    EXPECT_FALSE(items[4]->IsSelected());
    Up(kX + 20, RowY(4), 50);
    EXPECT_TRUE(clicks.empty());
}

TEST_F(GridInputTest, DisabledItemsAndGroupsAnswerTapsAsTheirKindDoes)
{
    items[1]->SetDisabled(true);
    grid->SetSelectionMode(true, false);
    grid->SetSelectOnClick(true);
    Down(kX, RowY(1));
    PressTick(50);
    // A disabled item never becomes the pressed item under touch.
    EXPECT_EQ(grid->GetPressedItem(), nullptr);
    Up(kX, RowY(1), 20);
    EXPECT_TRUE(clicks.empty()) << "a disabled item is neither pressed nor clicked by touch";

    tick.Advance(1000);
    Tap(kX, RowY(2));
    EXPECT_TRUE(items[2]->IsSelected()) << "select on click";

    // A group row is a candidate, never pressed; collapsible groups toggle.
    grid->SetCollapsibleGroups(true);
    // y 10 lies inside the group row (0..30), so this tap hits the group.
    Tap(kX, 10);
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[1].item, group);
    EXPECT_EQ(clicks[1].cell, VelPoint(0, 0));
    EXPECT_TRUE(group->IsCollapsed());
    Settle();
    // Collapsed, the group shows only its own row, so the first item's place paints as background.
    EXPECT_EQ(grid->GetPainter()->GetRowCount(), 1);
    EXPECT_EQ(Pixel(100, RowY(0)), kBackground);
    Tap(kX, 10);
    EXPECT_FALSE(group->IsCollapsed());
    EXPECT_EQ(Pixel(100, RowY(0)), kItem);
}

TEST_F(GridInputTest, ItemsRemovedDuringAPressAreNeverReachedAgain)
{
    grid->SetSelectionMode(true, false);
    grid->Select(items[1]);
    Down(kX, RowY(1));
    PressTick(50);
    ASSERT_EQ(grid->GetPressedItem(), items[1]);
    boost::weak_ptr<VelItem> watch = items[1]->weak_from_this();
    // Removing the pressed item drops the grid's last share, and the press is cleared with it.
    grid->RemoveItem(items[1]);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(grid->GetPressedItem(), nullptr);
    VelPoint cell;
    EXPECT_EQ(grid->GetItemAtPoint(VelPoint(kX, RowY(1)), cell), nullptr) << "its cell is empty until the layout";
    Up(kX, RowY(1), 20);
    EXPECT_TRUE(clicks.empty());
    // Removal also dropped the item from the selection, so the release finds nothing to click or
    // select.
    EXPECT_TRUE(grid->GetSelection().empty());

    // The whole list going during a press on a group.
    tick.Advance(1000);
    Down(kX, 10);
    PressTick(50);
    // All groups are removed while the group row is pressed; the release must neither click nor
    // touch the freed group.
    grid->RemoveAllGroups();
    Up(kX, 10, 20);
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(Pixel(100, 10), kBackground);
}

TEST_F(GridInputTest, ADragMovesThePaintedRowsExactlyAsAFreshPaintWould)
{
    Down(kX, 250);
    // Thirteen 12-pixel steps from 250 to 100 drag the content up by 150.
    for (int y = 244; y >= 100; y -= 12)
        Move(kX, y, 20);
    EXPECT_EQ(Position(), 150);
    EXPECT_TRUE(PaintedAsFresh());
    EXPECT_EQ(grid->GetScrollbar()->GetPosition(), 150) << "the bar follows the content";
    // Ten 15-pixel steps from 100 back to 250 return the position to 0.
    for (int y = 115; y <= 250; y += 15)
        Move(kX, y, 20);
    EXPECT_EQ(Position(), 0);
    EXPECT_TRUE(PaintedAsFresh());
    // Holding still for 700 ms before release leaves no fling.
    Up(kX, 250, 700);
    EXPECT_FALSE(grid->IsScrolling());
}

TEST_F(GridInputTest, APullPastTheTopShowsTheBackgroundAndSpringsBack)
{
    Down(kX, 100);
    // Pulling down 60 pixels at the top gives position -60.
    Move(kX, 130, 300);
    Move(kX, 160, 300);
    EXPECT_EQ(Position(), -60);
    EXPECT_EQ(Pixel(100, 30), kBackground);
    EXPECT_EQ(Pixel(100, 59), kBackground);
    // Rows 0..59 show background, and the group row (header) now starts at 60, so y 70 lies inside
    // it.
    EXPECT_EQ(Pixel(100, 70), kHeader);
    Up(kX, 160, 20);
    EXPECT_TRUE(grid->IsScrolling()) << "past an end the content always springs back";
    std::vector<int> steps;
    while (grid->IsScrolling() && steps.size() < 50) {
        FlingTick(30);
        steps.push_back(Position());
        // On each step the header must sit just below the uncovered band, at -position plus 5.
        EXPECT_EQ(Pixel(100, std::max(-Position(), 0) + 5), kHeader) << Position();
    }
    EXPECT_EQ(Position(), 0);
    // The first 30 ms tick halves the -60 overshoot to -30.
    EXPECT_EQ(steps.front(), -30) << "half the overshoot per tick";
    EXPECT_TRUE(PaintedAsFresh());
}

TEST_F(GridInputTest, AFlingCoastsWithinTheContentAndEndsWhereAFreshPaintAgrees)
{
    Down(kX, 250);
    Move(kX, 200, 20);
    Move(kX, 150, 20);
    Up(kX, 150, 10);
    ASSERT_TRUE(grid->IsScrolling());
    const int maximum = grid->GetScrollState()->maximum;
    // With kHeight 320 this is 30 + 600 - 320 = 310, the furthest the content can scroll.
    EXPECT_EQ(maximum, 30 + 30 * 20 - kHeight);
    RunFling();
    // Two 50-pixel moves at 20 ms each give enough speed to coast past 100, yet the fling never
    // goes beyond the maximum.
    EXPECT_GT(Position(), 100);
    EXPECT_LE(Position(), maximum);
    EXPECT_EQ(grid->GetScrollbar()->GetPosition(), Position());
    EXPECT_TRUE(PaintedAsFresh());

    // A touch stops a running fling where it is.
    Down(kX, 100);
    Move(kX, 200, 20);
    Up(kX, 200, 10);
    ASSERT_TRUE(grid->IsScrolling());
    FlingTick(30);
    const int stopped = Position();
    // A new Down stops the running fling at once, and later ticks leave the position where it
    // stopped.
    Down(kX, 100);
    EXPECT_FALSE(grid->IsScrolling());
    FlingTick(30);
    EXPECT_EQ(Position(), stopped);
    Up(kX, 100, 700);
}

TEST_F(GridInputTest, ArrowKeysWalkTheCellsAndEnterClicksEvenADisabledOne)
{
    grid->SetFocus();
    // Any key, here 'A', presses item 0 and scrolls by 30 so its row starts at the top, hiding the
    // group row.
    Key('A');
    EXPECT_EQ(grid->GetPressedItem(), items[0]) << "any key presses the first visible cell item";
    EXPECT_EQ(Position(), 30) << "and brings its row to the top";
    // RowY(0)-30 = 10 is item 0's row after that 30-pixel scroll.
    EXPECT_EQ(Pixel(100, RowY(0) - 30), kPressed);
    Key(VK_DOWN);
    Key(VK_DOWN);
    EXPECT_EQ(grid->GetPressedItem(), items[2]);
    Key(VK_UP);
    EXPECT_EQ(grid->GetPressedItem(), items[1]);
    EXPECT_EQ(Position(), 30) << "within the view nothing scrolls";
    EXPECT_EQ(Pixel(100, RowY(1) - 30), kPressed);
    EXPECT_EQ(Pixel(100, RowY(2) - 30), kItem);

    items[1]->SetDisabled(true);
    grid->SetSelectionMode(true, false);
    grid->SetSelectOnClick(true);
    // Enter clicks the disabled item 1 as well, and Right adds a second click. Select-on-click
    // still does not select a disabled item.
    Key(VK_RETURN);
    Key(VK_RIGHT);
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].item, items[1]);
    EXPECT_EQ(clicks[0].cell, VelPoint(0, 2));
    EXPECT_FALSE(items[1]->IsSelected());

    // Down past the last visible row scrolls the view along.
    for (int i = 0; i < 20; ++i)
        Key(VK_DOWN);
    // Twenty more downs from item 1 reach item 21, in row 22, and the view scrolls just far enough
    // for that row's bottom to stay within kHeight.
    EXPECT_EQ(grid->GetPressedItem(), items[21]);
    const VelRect pressed = grid->GetCellRect(items[21], VelPoint(0, 22));
    EXPECT_GT(Position(), 0);
    EXPECT_LE(pressed.bottom, kHeight);
    EXPECT_EQ(Pixel(100, pressed.bottom - 2), kPressed);
    for (int i = 0; i < 30; ++i)
        Key(VK_UP);
    EXPECT_EQ(grid->GetPressedItem(), items[0]);
    // Back at item 0, the view stops with item 0's row at the top, position 30, and the group row
    // out of view.
    EXPECT_EQ(Position(), 30) << "the row's top, below the group";
}

TEST_F(GridInputTest, KeysSkipGroupRowsAndLeftStaysInTheRow)
{
    grid->RemoveAllGroups();
    // With two columns the rows are: group A, a0 a1, a2, group B, b0 b1.
    grid->SetColumnCount(2);
    std::vector<VelItem*> a;
    std::vector<VelItem*> b;
    Fill(L"A", 3, &a);
    Fill(L"B", 2, &b);
    Settle();
    grid->SetFocus();
    // PressCell takes column 1 and row 1, the cell of a[1].
    grid->PressCell(1, 1);
    EXPECT_EQ(grid->GetPressedItem(), a[1]);
    Key(VK_LEFT);
    EXPECT_EQ(grid->GetPressedItem(), a[0]);
    Key(VK_LEFT);
    EXPECT_EQ(grid->GetPressedItem(), a[0]) << "nothing left of column 0";
    Key(VK_DOWN);
    EXPECT_EQ(grid->GetPressedItem(), a[2]);
    Key(VK_DOWN);
    // Down from a[2] skips the group B row and lands on b[0] in the row below.
    EXPECT_EQ(grid->GetPressedItem(), b[0]) << "the group row between is skipped";
    Key(VK_UP);
    EXPECT_EQ(grid->GetPressedItem(), a[2]);
    Key(VK_DOWN);
    Key(VK_DOWN);
    // From b[0] there is no row below, so both downs leave the press where it is.
    EXPECT_EQ(grid->GetPressedItem(), b[0]) << "past the last row nothing happens";
}

TEST_F(GridInputTest, ScrollToItemWaitsForTheLayoutWhileUpdatesAreSuspendedAndStaysInRange)
{
    VelItem* late = Item(L"late");
    grid->AddItemToGroup(late, group);
    // The new item has no cell until the next layout, so ScrollToItem returns kStatusNotLaidOut
    // and does not scroll.
    EXPECT_EQ(grid->ScrollToItem(late), DWORD(VelGridView::kStatusNotLaidOut)) << "not laid out yet";
    Settle();
    EXPECT_EQ(grid->ScrollToItem(items[5]), 0u);
    // Item 5 starts at 30 + 5*20 = 130.
    EXPECT_EQ(Position(), 130);

    grid->BeginUpdate();
    VelItem* later = Item(L"later");
    grid->AddItemToGroup(later, group);
    // While updates are suspended, the call returns 0 and the scroll waits for EndUpdate; a Down
    // in the meantime does not move the content either.
    EXPECT_EQ(grid->ScrollToItem(items[25]), 0u);
    Down(kX, 100);
    EXPECT_EQ(grid->GetScrollPosition(), 130) << "input waits too";
    grid->EndUpdate();
    Settle();
    const int maximum = grid->GetScrollState()->maximum;
    // 32 items give 30 + 640 - 320 = 350.
    EXPECT_EQ(maximum, 30 + 32 * 20 - kHeight);
    // Item 25 starts at 30 + 25*20 = 530, beyond 350, so the deferred scroll stops at the maximum.
    EXPECT_EQ(Position(), maximum) << "row 26 starts further down than the view can go";
    EXPECT_EQ(Pixel(100, kHeight - 5), kItem) << "no blank below the content";
    // The bar's range is the full content height, 670.
    EXPECT_EQ(grid->GetScrollbar()->GetRange(), 30 + 32 * 20);
}

TEST_F(GridInputTest, ItemTextIsDrawnWithoutABoxOfItsOwn)
{
    // The host window leaves white as the canvas's back colour.
    EXPECT_EQ(Count(VelRect(0, 0, 180, RowY(3)), kWhite), 0);
    // Black text pixels inside item 0's row show the text was drawn.
    EXPECT_GT(Count(VelRect(0, 30, 100, 50), RGB(0, 0, 0)), 0) << "the text is there";
}

TEST_F(GridInputTest, ASecondThreadChangesTheListWhileThisOnePaints)
{
    std::atomic<bool> done(false);
    // The worker adds 150 items, then removes 100 of them and 20 of the original 30, leaving 30 +
    // 50 - 20 = 60.
    std::thread worker([this, &done] {
        std::vector<VelItem*> added;
        for (int i = 0; i < 150; ++i) {
            added.push_back(Item(L"t" + std::to_wstring(i)));
            grid->AddItemToGroup(added.back(), group);
        }
        for (int i = 0; i < 100; ++i)
            grid->RemoveItem(added[size_t(i)]);
        for (int i = 0; i < 20; ++i)
            grid->RemoveItem(items[size_t(i)]);
        done = true;
    });
    // Repainting goes on until the worker ends, with a 30-second limit so a deadlock shows up as a
    // failure instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int passes = 0;
    while (!done && std::chrono::steady_clock::now() < deadline) {
        grid->InvalidateRect(VelRect());
        Settle();
        ++passes;
    }
    ASSERT_TRUE(done) << "the two threads blocked each other";
    worker.join();
    EXPECT_GT(passes, 0);
    EXPECT_EQ(grid->GetItemCount(), 60);
    Settle();
    // 61 rows are the group row plus the 60 remaining items.
    EXPECT_EQ(grid->GetPainter()->GetRowCount(), 61) << "the other thread's repaint reached this one";
    EXPECT_TRUE(PaintedAsFresh());
}

TEST_F(GridInputTest, ARowsScrollDoesNotCarryAControlDrawnOverTheList)
{
    // An opaque box over part of the list, as a docked key or a progress bar sits.
    class Box : public VelControl {
    public:
        int OnPaint(const VelPaintEventArgs* args) override
        {
            args->canvas->SetBackColor(VelColor(255, 0, 0));
            args->canvas->FillRect(GetClientRect());
            return 0;
        }
    };
    Box* box = new Box;
    // The box covers x 20..120 and y 150..180, which is 100 by 30 pixels.
    box->Create(&window, kVelStyleVisible, VelRect(20, 150, 120, 180));
    Settle();
    Down(kX, 250);
    // Thirteen 10-pixel steps from 250 to 120 scroll by 130.
    for (int y = 240; y >= 120; y -= 10)
        Move(kX, y, 20);
    EXPECT_EQ(Position(), 130);
    // Exactly the box's 3000 pixels are red, so scrolling the rows did not copy the box's pixels
    // into the list.
    EXPECT_EQ(Count(VelRect(0, 0, 180, 320), RGB(255, 0, 0)), 100 * 30) << "red only where the box is";
    EXPECT_TRUE(PaintedAsFresh());
    Up(kX, 120, 700);
    box->Destroy();
    delete box;
}

TEST_F(GridModelTest, AShortListPushedPastItsEndShowsTheBackgroundThereAndComesBack)
{
    EXPECT_EQ(Pixel(100, 100), kBackground) << "an empty grid paints its background";
    // Two items make the content 30 + 40 = 70 tall, far shorter than the view.
    Fill(L"G", 2);
    EXPECT_EQ(Pixel(100, 40), kItem);
    Down(kX, 300);
    Move(kX, 200, 300);
    Move(kX, 100, 300);
    // Two 100-pixel drags move it by 200, past its end, leaving the view all background.
    EXPECT_EQ(grid->GetScrollPosition(), 200) << "the rows are all above the view now";
    EXPECT_EQ(Count(VelRect(0, 0, 180, kHeight), kBackground), 180 * kHeight);
    Up(kX, 100, 20);
    for (int i = 0; i < 50 && grid->IsScrolling(); ++i)
        FlingTick(30);
    // After release the content springs back to 0, with the rows at the top again.
    EXPECT_EQ(grid->GetScrollPosition(), 0);
    EXPECT_EQ(Pixel(100, 40), kItem);
    EXPECT_EQ(Pixel(100, 100), kBackground);
}

// A band of the view's bottom covered by something in front: the content
// scrolls on by that much, so its last row can stand whole above the band,
// and a list that fits above it does not scroll at all.
TEST_F(GridModelTest, ABottomClearanceLetsTheLastRowScrollOutAboveIt)
{
    struct Case {
        const char* name;
        int rows;
        int clearance;
        int maximum;
    };
    // A group row of 30 and cell rows of 20 in a view of 320.
    const Case cases[] = {
        {"none", 20, 0, 30 + 20 * 20 - kHeight},
        {"a long list", 20, 40, 30 + 20 * 20 + 40 - kHeight},
        {"a short list that fits above the band", 10, 40, 0},
        {"a short list whose end is under the band", 13, 40, 30 + 13 * 20 + 40 - kHeight},
        {"a negative band is none", 20, -40, 30 + 20 * 20 - kHeight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rebuilds the list from scratch.
        grid->RemoveAllGroups();
        std::vector<VelItem*> rows;
        Fill(L"G", c.rows, &rows);
        grid->SetBottomClearance(c.clearance);
        // Marking the layout dirty for size makes the next Settle take the new clearance into
        // account.
        grid->SetLayoutDirtyForSize();
        Settle();
        EXPECT_EQ(grid->GetScrollState()->maximum, c.maximum);
        // Asking for a huge position clamps to the maximum.
        grid->ScrollTo(100000, false);
        Settle();
        EXPECT_EQ(grid->GetScrollPosition(), c.maximum);
        // Bottom of the content in view coordinates at that position.
        const int lastBottom = grid->GetContentHeight() - grid->GetScrollPosition();
        EXPECT_LE(lastBottom, kHeight - std::max(c.clearance, 0)) << "the last row above the band";
        if (c.maximum > 0) {
            EXPECT_EQ(lastBottom, kHeight - std::max(c.clearance, 0)) << "and no further";
            // Once the list scrolls, the bar's range includes the clearance band too.
            EXPECT_EQ(grid->GetScrollbar()->GetRange(), grid->GetContentHeight() + std::max(c.clearance, 0));
        }
        if (c.clearance > 0) {
            EXPECT_EQ(Pixel(100, kHeight - 2), kBackground) << "the band below the content shows the background";
        }
        grid->ScrollTo(0, false);
    }
}

// The keypad takes the bottom of a list's view and gives it back: after a
// new height the rows keep their places (the layout is kept), while the
// scroll range, the row at the view's bottom and what is painted follow the
// new height; after a new width the rows are as wide as the view again.
TEST_F(GridModelTest, ANewHeightKeepsTheRowsWhereTheyWereAndANewWidthFitsThemAgain)
{
    std::vector<VelItem*> rows;
    Fill(L"G", 40, &rows);
    Settle();
    const int content = grid->GetContentHeight();
    // kGroupRow plus 40 rows of 20, 830 in all with a group row of 30.
    ASSERT_EQ(content, kGroupRow + 40 * 20);

    struct Size {
        const char* name;
        int width, height;
    };
    const Size sizes[] = {
        {"lower", kWidth, kHeight - 120},
        {"back to its height", kWidth, kHeight},
        {"narrower", kWidth - 40, kHeight},
        {"as wide again, lower", kWidth, kHeight - 60},
        {"higher than the window", kWidth, kHeight + 100},
    };
    for (const Size& size : sizes) {
        SCOPED_TRACE(size.name);
        grid->SetBounds(0, 0, size.width, size.height);
        grid->SetLayoutDirtyForSize();
        Settle();
        grid->ScrollTo(100000, false);
        Settle();
        EXPECT_EQ(grid->GetContentHeight(), content);
        // For example, the 200-pixel "lower" size gives a maximum of 830 - 200 = 630, while the
        // content height stays 830.
        EXPECT_EQ(grid->GetScrollState()->maximum, std::max(content - size.height, 0));
        EXPECT_EQ(grid->GetScrollPosition(), std::max(content - size.height, 0));
        VelPoint cell;
        // The y values are offsets into the 830-pixel content; both the last and the first row
        // must still be hit there after each resize.
        EXPECT_EQ(grid->GetItemAtPoint(VelPoint(10, content - 5), cell), rows.back());
        EXPECT_EQ(grid->GetItemAtPoint(VelPoint(10, kGroupRow + 5), cell), rows.front());
        // A row reaches the view's right edge and no further.
        EXPECT_EQ(grid->GetItemAtPoint(VelPoint(size.width - 2, content - 5), cell), rows.back());
        // Two pixels past the view's right edge hits nothing, so the rows were fitted to the new
        // width.
        EXPECT_EQ(grid->GetItemAtPoint(VelPoint(size.width + 2, content - 5), cell), nullptr);
        grid->ScrollTo(0, false);
        Settle();
        EXPECT_TRUE(PaintedAsFresh());
    }
}

// The grid's set of items against a tree, through growth, erasure from the
// middle of long probe runs and emptying, with shared and raw entries.
TEST(GridItemSetTest, AgreesWithATreeThroughInsertsAndErasures)
{
    std::vector<boost::shared_ptr<VelItem>> items;
    for (int i = 0; i < 3000; ++i)
        items.push_back(boost::shared_ptr<VelItem>(new VelStringItem(L"", L"", 0)));
    VelGridViewItemSet<boost::shared_ptr<VelItem>> shared;
    VelGridViewItemSet<const VelItem*> raw;
    std::set<const VelItem*> reference;
    uint32_t seed = 12345;
    // A linear congruential sequence with a fixed seed, so each run replays the same operations;
    // the shift drops the low 8 bits.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int round = 0; round < 20000; ++round) {
        const boost::shared_ptr<VelItem>& item = items[next() % items.size()];
        const bool in = reference.count(item.get()) != 0;
        // Two rounds in three insert and the rest erase, so the sets grow while still seeing
        // erasures.
        if (next() % 3 != 0) {
            // Insert returns true only when the item was not yet held, and Erase only when it was.
            EXPECT_EQ(shared.Insert(item), !in);
            EXPECT_EQ(raw.Insert(item.get()), !in);
            reference.insert(item.get());
        } else {
            EXPECT_EQ(shared.Erase(item.get()), in);
            EXPECT_EQ(raw.Erase(item.get()), in);
            reference.erase(item.get());
        }
        // The full comparison runs every 1000 rounds and once more at the end.
        if (round % 1000 == 0 || round == 19999) {
            ASSERT_EQ(shared.GetCount(), reference.size());
            ASSERT_EQ(raw.GetCount(), reference.size());
            for (const boost::shared_ptr<VelItem>& each : items) {
                const bool expected = reference.count(each.get()) != 0;
                ASSERT_EQ(shared.Contains(each.get()), expected);
                ASSERT_EQ(raw.Contains(each.get()), expected);
                if (expected) {
                    // Find yields the stored shared pointer, which must point to the same item.
                    ASSERT_EQ(shared.Find(each.get())->get(), each.get());
                }
            }
        }
    }
    // The shared set holds a share in what it holds, and lets it go.
    const long before = items[0].use_count();
    shared.Clear();
    EXPECT_EQ(shared.GetCount(), 0u);
    EXPECT_LE(items[0].use_count(), before);
    // After Clear only the vector holds item 0, so its count is back to 1.
    EXPECT_EQ(items[0].use_count(), 1);
    EXPECT_FALSE(shared.Contains(nullptr));
    // A null pointer is never held, and inserting one is refused.
    EXPECT_FALSE(raw.Insert(nullptr));
}
