// The list of a base view in a real window on the fake clock, with the Silver
// theme: filing rows into groups, the filter, the loading cycle, the
// progress bar read back from the window's canvas, and a second thread
// adding rows under the list lock while the window repaints.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "VelControlCore.h"
#include "VelGridViewPainter.h"
#include "VelKlTheme.h"
#include "VelKlView.h"
#include "VelListView.h"
#include "VelProgressWindowLess.h"
#include "VelStringItem.h"
#include "VelThemeLibrary.h"
#include "VelTimer.h"
#include "FakeTick.h"
#include "ListRows.h"
#include "ViewTestSupport.h"

namespace {

// The text serves as both the shown text and the key, so the tests below can find rows and filter
// them by GetKey using their text.
VelStringItem* Row(const std::wstring& text) { return new VelStringItem(text, text, DT_SINGLELINE); }

// Files a row under the first letter of its text; "-" rows go nowhere, so
// the list files them in its default group; "&" rows go under two letters.
std::vector<VelListGrouping::GroupKey> ByInitial(const VelItem* item)
{
    // The cast holds only because every row these tests add is a VelStringItem.
    const std::wstring& text = static_cast<const VelStringItem*>(item)->GetText();
    // No keys means no group, so the list files the row in its default group, shown as
    // "(Unclassified)".
    if (text.empty() || text[0] == L'-')
        return {};
    if (text[0] == L'&')
        return {{L"X", L"x"}, {L"Y", L"y"}};
    return {{text.substr(0, 1), text.substr(0, 1)}};
}

// Groups in reverse text order, rows likewise, so a sorted list tells itself apart.
bool GroupsDescending(const VelGridView::GroupPtr& a, const VelGridView::GroupPtr& b)
{
    // Swapping the operands turns the comparison into descending order.
    return b->GetText() < a->GetText();
}
bool RowsDescending(const VelGroupItem::ItemPtr& a, const VelGroupItem::ItemPtr& b)
{
    return static_cast<const VelStringItem*>(b.get())->GetText() <
           static_cast<const VelStringItem*>(a.get())->GetText();
}

// A view with a list and no title bar filling a 240 x 320 window.
class ListViewTest : public ::testing::Test {
protected:
    // The screen metrics are set in the initialiser list, before SetUp creates the window.
    ListViewTest() : screen(kWidth, kHeight) {}

    void SetUp() override
    {
        ASSERT_NE(LoadTheme(L"Silver"), nullptr);
        // A list-style view with no title bar, created to fill the whole 240 x 320 screen.
        view = new VelKlView(3, VelKlView::kStyleList, nullptr, "list-test-view");
        view->Create(nullptr, kVelStyleVisible, VelRect(0, 0, kWidth, kHeight));
        list = view->GetList();
        ASSERT_NE(list, nullptr);
    }
    void TearDown() override { delete view; }

    // Every reading of pixels or of the layout below goes through this first.
    void Settle() { SettleWindow(view->GetHandle()); }
    // Reads from the view's own canvas DC rather than from the screen.
    COLORREF Pixel(int x, int y) { return ::GetPixel(view->GetCanvas()->GetDC(), x, y); }
    void Send(UINT message, int x, int y, WPARAM keys)
    {
        ::SendMessageW(view->GetHandle(), message, keys, MAKELPARAM(x, y));
    }
    // The rows of the grid's current layout, top first, as the user sees them.
    std::vector<std::wstring> Shown()
    {
        Settle();
        // Group headers are prefixed with "#", so the expected vectors tell headers from rows.
        const RowText text = [](const VelItem* item) {
            return (item->IsGroup() ? L"#" : L"") + static_cast<const VelStringItem*>(item)->GetText();
        };
        std::vector<std::wstring> rows;
        // The cells of every layout row are flattened into one top-to-bottom list.
        for (const std::vector<std::wstring>& cells : ReadLayout(*list, text, EmptyCells::kSkip, 1))
            rows.insert(rows.end(), cells.begin(), cells.end());
        return rows;
    }
    VelGroupItem* Group(const std::wstring& label) { return list->FindGroup(label); }
    // Files the rows by their initials; a test may set the rest of the grouping first.
    void GroupByInitials()
    {
        // Comparators and createHeader must be set on the grouping before this call, because the
        // list takes the grouping as it stands here.
        initials.keys = &ByInitial;
        list->SetGrouping(&initials);
    }

    static constexpr int kWidth = 240;
    static constexpr int kHeight = 320;

    // Declared first, so it is constructed before the screen scope, the clock and the view.
    VelApplication app{L"Velmora KL list view test"};
    ScreenScope screen;
    FakeTick tick{900000};
    VelKlView* view = nullptr;
    VelListView* list = nullptr;  // owned by the view
    // A fixture member, so it outlives the view that TearDown deletes.
    VelListGrouping initials;
};

TEST_F(ListViewTest, TheBaseViewBuildsAListWithItsBarAndTimer)
{
    EXPECT_EQ(list->GetName(), "view-listview");
    EXPECT_EQ(std::wstring(list->GetClassName()), L"VelListView");
    EXPECT_TRUE(list->GetGroupsFollowChildren());
    EXPECT_TRUE(list->GetSpareFlag());

    VelProgressWindowLess* bar = list->GetProgress();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetName(), "progress");
    EXPECT_EQ(bar->GetHost(), list);
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_TRUE(bar->GetAutoHide());
    EXPECT_EQ(bar->GetRange(), 100);
    // The bar is 240 / 120 = 2 pixels high, starting at the list's top edge.
    EXPECT_EQ(VelRect(bar->GetRect()), VelRect(0, 0, kWidth, 2)) << "240 / 120 high, across the list";

    VelTimer* timer = list->GetHighlightTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->GetName(), "highlight-item-timer");
    // The delayed highlight timer fires after 400 ms but must not be started.
    EXPECT_EQ(timer->GetInterval(), 400u);
    EXPECT_FALSE(timer->IsActive()) << "nothing starts the delayed highlight";
}

TEST_F(ListViewTest, ALabelWhoseGroupWentOrWasReplacedFilesRowsInTheGroupItNamesNow)
{
    // Rows under the same label come one after another, so the list's
    // lookups of a label answer from what it found for the row before.
    GroupByInitials();
    list->AddItem(Row(L"apple"));
    list->AddItem(Row(L"avocado"));
    // Both rows start in one group, which each step below disturbs.
    VelGroupItem* first = Group(L"a");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetChildCount(), 2u);

    struct Step {
        const char* what;
        std::function<void()> change;
    };
    VelGroupItem* replacement = nullptr;
    const Step steps[] = {
        {"the group removed", [&] { list->RemoveGroup(Group(L"a")); }},
        {"every group removed", [&] { list->RemoveAllGroups(); }},
        {"another group under the label",
         [&] {
             replacement = new VelGroupItem(L"a", L"a2", DT_SINGLELINE);
             list->AddGroup(replacement);
         }},
    };
    // After each change a new row under the same label is added; it must land in the group the
    // list names now, not in the one it found before.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        replacement = nullptr;
        step.change();
        VelItem* row = Row(L"apricot");
        list->AddItem(row);
        VelGroupItem* now = Group(L"a");
        ASSERT_NE(now, nullptr);
        // Only the third step makes a replacement. After the two removals the list makes a new
        // group on its own.
        if (replacement) {
            EXPECT_EQ(now, replacement);
        }
        // The row has exactly one parent, and it is the group FindGroup now returns.
        ASSERT_EQ(row->GetParentGroups().size(), 1u);
        EXPECT_EQ(row->GetParentGroups()[0], now);
        EXPECT_TRUE(now->ContainsChild(row));
        const VelGridView::Groups& groups = list->GetGroups();
        EXPECT_NE(std::find_if(groups.begin(), groups.end(),
                               [now](const VelGridView::GroupPtr& g) { return g.get() == now; }),
                  groups.end())
            << "the row's group is one the grid holds";
    }
}

TEST_F(ListViewTest, RowsAreFiledByTheGroupingAndHeldOnce)
{
    initials.groupComparator = &GroupsDescending;
    initials.itemComparator = &RowsDescending;
    int headersMade = 0;
    initials.createHeader = [&headersMade](const std::wstring& label, const std::wstring& key) {
        ++headersMade;
        return new VelGroupItem(L"" + label, L"k:" + key, DT_SINGLELINE);
    };
    GroupByInitials();
    EXPECT_EQ(initials.list, list);

    VelItem* amy = Row(L"Amy");
    for (VelItem* row : {amy, static_cast<VelItem*>(Row(L"Bob")), static_cast<VelItem*>(Row(L"Ada")),
                         static_cast<VelItem*>(Row(L"-loose")), static_cast<VelItem*>(Row(L"&both"))})
        list->AddItem(row);
    list->AddItem(amy);
    EXPECT_EQ(list->GetItems().size(), 5u) << "a row added twice is held once";
    // Each label's header is made once, even though Amy was added twice and &both files under two
    // labels.
    EXPECT_EQ(headersMade, 4) << "A, B, X and Y, each made once";
    EXPECT_EQ(Group(L"A")->GetKey(), L"k:A");

    // Groups and rows in the comparators' order; the loose row in the default group.
    EXPECT_EQ(Shown(), std::vector<std::wstring>({L"#Y", L"&both", L"#X", L"&both", L"#B", L"Bob", L"#A", L"Amy",
                                                  L"Ada", L"#(Unclassified)", L"-loose"}));

    EXPECT_EQ(list->FindItem([](const VelItem* item) { return item->GetKey() == L"Bob"; })->GetKey(), L"Bob");
    // FindItem returns null when no row matches.
    EXPECT_EQ(list->FindItem([](const VelItem*) { return false; }), nullptr);
    EXPECT_EQ(list->FindGroup(L"Q"), nullptr);
    // An empty label finds no group.
    EXPECT_EQ(list->FindGroup(L""), nullptr);
}

TEST_F(ListViewTest, RowsWithoutAGroupSurviveTheRemovalOfEveryGroup)
{
    // Emptying a list removes the default group too; a row that belongs to no
    // group must still find one, not a null group.
    list->BeginLoading();
    list->RemoveAllItems();
    list->RemoveAllGroups();
    list->EndLoading();
    ASSERT_EQ(list->GetDefaultGroup(), nullptr);

    GroupByInitials();
    list->AddItem(Row(L"-first"));
    list->AddItem(Row(L"Ann"));
    // The default group is made again on demand for the row that has no key.
    ASSERT_NE(list->GetDefaultGroup(), nullptr);
    EXPECT_EQ(Shown(), std::vector<std::wstring>({L"#(Unclassified)", L"-first", L"#A", L"Ann"}));
}

TEST_F(ListViewTest, AFilterAppliedDuringALoadRunsOnceAtItsEnd)
{
    for (const wchar_t* text : {L"Ann", L"Abe", L"Bea"})
        list->AddItem(Row(text));
    GroupByInitials();

    int calls = 0;
    list->BeginLoading();
    // The apply flag is true, but a load is running, so the filter waits for EndLoading.
    list->SetFilter(
        [&calls](const VelItem* item) {
            ++calls;
            return item->GetKey() != L"Bea";
        },
        true);
    EXPECT_EQ(calls, 0) << "pending while the loader's cycle runs";
    // B is still shown until the load ends.
    EXPECT_TRUE(Group(L"B")->IsVisible());
    list->EndLoading();
    // Ann, Abe and Bea are each tested once when the load ends.
    EXPECT_EQ(calls, 3) << "each row once";
    EXPECT_FALSE(list->IsBusy());

    // The group whose rows are all filtered out goes with them, and comes back with one.
    EXPECT_EQ(Shown(), std::vector<std::wstring>({L"#A", L"Ann", L"Abe"}));
    // Bo is not Bea, so it passes and brings back group B.
    list->AddItem(Row(L"Bo"));
    EXPECT_EQ(calls, 4) << "a new row meets the filter on its way in";
    EXPECT_EQ(Shown(), std::vector<std::wstring>({L"#A", L"Ann", L"Abe", L"#B", L"Bo"}));

    // Without apply the predicate waits for the rows to come.
    list->SetFilter([](const VelItem*) { return false; }, false);
    EXPECT_EQ(Shown(), std::vector<std::wstring>({L"#A", L"Ann", L"Abe", L"#B", L"Bo"}));
    // An empty Predicate clears the filter. The six entries are #A, Ann, Abe, #B, Bea and Bo.
    list->SetFilter(VelListView::Predicate(), true);
    EXPECT_EQ(Shown().size(), 6u) << "an empty filter shows every row";
}

TEST_F(ListViewTest, TheWaitCursorStaysUntilTheLastLoadLetsGo)
{
    const HCURSOR wait = ::LoadCursorW(nullptr, IDC_WAIT);
    ::SetCursor(nullptr);
    VelKlView* other = new VelKlView(4, VelKlView::kStyleList, nullptr, "other-list-view");
    other->Create(nullptr, kVelStyleVisible, VelRect(0, 0, kWidth, kHeight));
    ASSERT_NE(other->GetList(), nullptr);

    // Two lists loading at once: the first to end leaves the other's cursor.
    list->BeginLoading();
    other->GetList()->BeginLoading();
    // Either list loading shows the wait cursor.
    EXPECT_EQ(::GetCursor(), wait);
    list->EndLoading();
    EXPECT_EQ(::GetCursor(), wait) << "the other list still loads";
    other->GetList()->EndLoading();
    EXPECT_EQ(::GetCursor(), nullptr);

    // Held across cycles, as the loader holds it between its continuations.
    VelListView::HoldWaitCursor();
    for (int cycle = 0; cycle < 3; ++cycle) {
        list->BeginLoading();
        // Ends each cycle while the explicit hold stays in place; the cursor must not drop between
        // cycles.
        list->EndLoading(false);
        EXPECT_EQ(::GetCursor(), wait) << cycle;
    }
    VelListView::ReleaseWaitCursor();
    EXPECT_EQ(::GetCursor(), nullptr);

    // A list that goes in the middle of its cycle lets go too.
    other->GetList()->BeginLoading();
    // The view is deleted while its list is still inside BeginLoading; its share of the wait
    // cursor must go with it.
    delete other;
    EXPECT_EQ(::GetCursor(), nullptr);
    // A later full cycle of the remaining list ends with no cursor left over.
    list->BeginLoading();
    list->EndLoading();
    EXPECT_EQ(::GetCursor(), nullptr);
}

TEST_F(ListViewTest, TheViewHandsItsFilterToTheList)
{
    for (const wchar_t* text : {L"Ann", L"Bea"})
        list->AddItem(Row(text));
    view->SetListFilter([](const VelItem* item) { return item->GetKey() == L"Bea"; }, true);
    // No grouping is set, so Bea is filed in the default group.
    EXPECT_EQ(Shown(), std::vector<std::wstring>({L"#(Unclassified)", L"Bea"}));

    // Style 0 builds no list, so SetListFilter has nothing to hand the filter to.
    VelKlView bare(0, 0, nullptr, "bare-view");
    bare.Create(nullptr, kVelStyleVisible, VelRect(0, 0, kWidth, kHeight));
    EXPECT_NO_THROW(bare.SetListFilter([](const VelItem*) { return false; }, true)) << "a view without a list";
}

TEST_F(ListViewTest, SettingTheSameGroupingAgainDoesNothing)
{
    int keyCalls = 0;
    VelListGrouping grouping;
    grouping.keys = [&keyCalls](const VelItem* item) {
        ++keyCalls;
        return ByInitial(item);
    };
    list->SetGrouping(&grouping);
    list->AddItem(Row(L"Cy"));
    // The keys function runs once per added row.
    ASSERT_EQ(keyCalls, 1);
    list->SetGrouping(&grouping);
    // Passing the same grouping pointer again neither calls the keys function nor starts a load
    // cycle.
    EXPECT_EQ(keyCalls, 1) << "no regroup";
    EXPECT_FALSE(list->IsBusy());

    // Another grouping files every row again, in one cycle.
    VelListGrouping flat;
    flat.keys = [](const VelItem*) { return std::vector<VelListGrouping::GroupKey>{{L"All", L"all"}}; };
    // Di is filed under the old grouping first, so the switch to flat has to refile both rows.
    list->AddItem(Row(L"Di"));
    list->SetGrouping(&flat);
    EXPECT_EQ(Shown(), std::vector<std::wstring>({L"#All", L"Cy", L"Di"}));
    EXPECT_EQ(list->FindGroup(L"C"), nullptr) << "the old groups went";
}

TEST_F(ListViewTest, ARefreshedRowMovesToItsNewGroupAndMeetsTheFilterAgain)
{
    GroupByInitials();
    VelStringItem* row = Row(L"Al");
    list->AddItem(row);
    list->AddItem(Row(L"Ed"));
    // The filter hides only a row whose text is "Zed".
    list->SetFilter([](const VelItem* item) { return static_cast<const VelStringItem*>(item)->GetText() != L"Zed"; },
                    true);

    row->SetText(L"Eve");
    // RefreshItem refiles the renamed row and runs the filter on it again.
    list->RefreshItem(row);
    EXPECT_EQ(Shown(), std::vector<std::wstring>({L"#E", L"Ed", L"Eve"})) << "A is empty and hides";
    EXPECT_FALSE(Group(L"A")->ContainsChild(row));

    row->SetText(L"Zed");
    list->RefreshItem(row);
    // Zed's new group Z is not shown, because its only row is filtered out.
    EXPECT_EQ(Shown(), std::vector<std::wstring>({L"#E", L"Ed"})) << "renamed out of the filter";
    row->SetText(L"Zoe");
    // Zoe passes the filter, so its group Z appears.
    list->RefreshFilterAndGroup(row);
    EXPECT_EQ(Shown(), std::vector<std::wstring>({L"#E", L"Ed", L"#Z", L"Zoe"}));
}

bool RowsAscending(const VelGroupItem::ItemPtr& a, const VelGroupItem::ItemPtr& b)
{
    return static_cast<const VelStringItem*>(a.get())->GetText() <
           static_cast<const VelStringItem*>(b.get())->GetText();
}

bool GroupsAscending(const VelGridView::GroupPtr& a, const VelGridView::GroupPtr& b)
{
    return a->GetText() < b->GetText();
}

bool HoldsA(const VelItem* item)
{
    // Only a lower-case 'a' counts: Ada and Bea match, while Abe, Bob and Cy do not.
    return static_cast<const VelStringItem*>(item)->GetText().find(L'a') != std::wstring::npos;
}

TEST_F(ListViewTest, RowsAddedOutOfOrderEndSortedInAndOutOfALoad)
{
    initials.itemComparator = &RowsAscending;
    initials.groupComparator = &GroupsAscending;
    GroupByInitials();
    // Rows added inside a load in scrambled order must still come out sorted.
    list->BeginLoading();
    for (const wchar_t* text : {L"Bo", L"Ax", L"Bz", L"Aa", L"Bb", L"Am"})
        list->AddItem(Row(text));
    list->EndLoading();
    EXPECT_EQ(Shown(), std::vector<std::wstring>({L"#A", L"Aa", L"Am", L"Ax", L"#B", L"Bb", L"Bo", L"Bz"}));
    // One at a time, outside a load, and a new group between the others.
    for (const wchar_t* text : {L"Ab", L"Ba", L"Cq", L"Az", L"Ca"})
        list->AddItem(Row(text));
    EXPECT_EQ(Shown(), std::vector<std::wstring>({L"#A", L"Aa", L"Ab", L"Am", L"Ax", L"Az", L"#B", L"Ba", L"Bb", L"Bo",
                                                  L"Bz", L"#C", L"Ca", L"Cq"}));
}

TEST_F(ListViewTest, GroupsComeAndGoAsTheFilterAndTheRowsChange)
{
    initials.itemComparator = &RowsAscending;
    initials.groupComparator = &GroupsAscending;
    GroupByInitials();
    for (const wchar_t* text : {L"Bob", L"Ada", L"Cy"})
        list->AddItem(Row(text));
    list->SetFilter(&HoldsA, true);
    EXPECT_EQ(Shown(), std::vector<std::wstring>({L"#A", L"Ada"})) << "B and C have no row left and hide";

    // Rows arriving while filtered, in a load and alone: only a match brings its group.
    list->BeginLoading();
    // Dot has no 'a', so D stays hidden. Cal matches, so C appears with Cal only, Cy staying
    // hidden.
    list->AddItem(Row(L"Dot"));
    list->AddItem(Row(L"Cal"));
    list->EndLoading();
    EXPECT_EQ(Shown(), std::vector<std::wstring>({L"#A", L"Ada", L"#C", L"Cal"}));
    // Eve does not match and E stays hidden; Bea matches and brings back B.
    list->AddItem(Row(L"Eve"));
    list->AddItem(Row(L"Bea"));
    EXPECT_EQ(Shown(), std::vector<std::wstring>({L"#A", L"Ada", L"#B", L"Bea", L"#C", L"Cal"}));

    // The last match of a group filtered away in a load hides the group.
    list->SetFilter(
        [](const VelItem* item) {
            return HoldsA(item) && static_cast<const VelStringItem*>(item)->GetText() != L"Cal";
        },
        true);
    EXPECT_EQ(Shown(), std::vector<std::wstring>({L"#A", L"Ada", L"#B", L"Bea"}));
    list->SetFilter(VelListView::Predicate(), true);
    // With no filter every row and every group shows, including D and E, whose rows never matched.
    EXPECT_EQ(Shown(), std::vector<std::wstring>(
                           {L"#A", L"Ada", L"#B", L"Bea", L"Bob", L"#C", L"Cal", L"Cy", L"#D", L"Dot", L"#E", L"Eve"}));
}

TEST_F(ListViewTest, ARowChangedWhileFilteredTakesItsNewPlaceOrHides)
{
    initials.itemComparator = &RowsAscending;
    initials.groupComparator = &GroupsAscending;
    GroupByInitials();
    VelStringItem* ava = Row(L"Ava");
    for (VelStringItem* row : {Row(L"Abe"), Row(L"Anna"), ava, Row(L"Bart")})
        list->AddItem(row);
    // Abe has no lower-case 'a', so only Anna and Ava show in A.
    list->SetFilter(&HoldsA, true);
    EXPECT_EQ(Shown(), std::vector<std::wstring>({L"#A", L"Anna", L"Ava", L"#B", L"Bart"}));

    // Aaron sorts before Anna under the ascending comparator.
    ava->SetText(L"Aaron");  // still a match, still in A, now first
    list->RefreshItem(ava);
    EXPECT_EQ(Shown(), std::vector<std::wstring>({L"#A", L"Aaron", L"Anna", L"#B", L"Bart"}));
    ava->SetText(L"Bea");  // a match in another group, in its order there
    list->RefreshItem(ava);
    EXPECT_EQ(Shown(), std::vector<std::wstring>({L"#A", L"Anna", L"#B", L"Bart", L"Bea"}));
    // Bob has no 'a': it is hidden while staying in B.
    ava->SetText(L"Bob");  // no match: hidden where it is
    list->RefreshItem(ava);
    EXPECT_EQ(Shown(), std::vector<std::wstring>({L"#A", L"Anna", L"#B", L"Bart"}));
    list->SetFilter(VelListView::Predicate(), true);
    // With the filter cleared, Bob shows in its place in B.
    EXPECT_EQ(Shown(), std::vector<std::wstring>({L"#A", L"Abe", L"Anna", L"#B", L"Bart", L"Bob"}));
}

TEST_F(ListViewTest, RemovingRows)
{
    GroupByInitials();
    VelItem* kim = Row(L"Kim");
    list->AddItem(kim);
    list->AddItem(Row(L"Lu"));

    VelStringItem stranger(L"Stranger", L"stranger", DT_SINGLELINE);
    // A row the list does not hold, and a null row, leave the list unchanged.
    EXPECT_NO_THROW(list->RemoveItem(&stranger)) << "a row the list does not hold is left alone";
    EXPECT_NO_THROW(list->RemoveItem(nullptr));
    EXPECT_EQ(list->GetItemCount(), 2);

    list->RemoveItem(kim);
    EXPECT_EQ(list->GetItems().size(), 1u);
    EXPECT_EQ(Shown(), std::vector<std::wstring>({L"#L", L"Lu"})) << "the emptied group hides";
    EXPECT_EQ(list->FindItem([](const VelItem* item) { return item->GetKey() == L"Kim"; }), nullptr);

    VelGroupItem* letterL = list->FindGroup(L"L");
    ASSERT_NE(letterL, nullptr);
    EXPECT_EQ(list->RemoveGroup(letterL), 0u);
    EXPECT_EQ(list->FindGroup(L"L"), nullptr) << "no record of a group that went";
    // With group L removed, Lu has no group to show in and the layout is empty.
    EXPECT_TRUE(Shown().empty());
    list->AddItem(Row(L"Lea"));
    // Adding another L row makes a new L group rather than reusing the removed one.
    EXPECT_EQ(Shown(), std::vector<std::wstring>({L"#L", L"Lea"})) << "a new L group";

    list->RemoveAllItems();
    EXPECT_TRUE(list->GetItems().empty());
    EXPECT_TRUE(Shown().empty());
    list->RemoveAllGroups();
    EXPECT_EQ(list->FindGroup(L"K"), nullptr);
}

// A hook that shows the rows the predicate keeps, group by group, when it is
// willing to, and notes what the list tells it.
struct HookRecord {
    // When false, FilterAll declines and the list must test each row itself.
    bool willing = true;
    int filters = 0;      // FilterAll calls
    int asked = 0;        // the predicate asked from inside the hook
    bool inside = false;  // in FilterAll now
    int cleared = 0;
    int prepared = 0;
    // One RowsChanged call: the generation it was given, the names of the groups it named, and the
    // row.
    struct Change {
        unsigned generation;
        std::vector<std::wstring> groups;
        const VelItem* row;
    };
    std::vector<Change> changes;
};

class RecordingHook : public VelListFilterHook {
public:
    explicit RecordingHook(HookRecord& record) : m_record(record) {}

    bool FilterAll(VelListView& list, const VelListView::Predicate& predicate,
                   std::vector<VelGridView::ShownChildren>& shown) override
    {
        ++m_record.filters;
        // Returning false leaves the predicate to the list, row by row.
        if (!m_record.willing)
            return false;
        m_record.inside = true;
        for (const VelGridView::GroupPtr& group : list.GetGroups()) {
            VelGridView::ShownChildren children{group.get(), {}};
            // The positions are indices into the group's children, for the rows left visible.
            for (uint32_t at = 0; at < group->GetChildCount(); ++at) {
                VelItem* row = group->GetChildren()[at].get();
                ++m_record.asked;
                row->SetVisible(predicate(row));
                if (row->IsVisible())
                    children.positions.push_back(at);
            }
            shown.push_back(children);
        }
        m_record.inside = false;
        return true;
    }
    void RowsChanged(VelListView&, unsigned generation, const std::vector<VelGroupItem*>& groups,
                     const VelItem* row) override
    {
        HookRecord::Change change{generation, {}, row};
        for (const VelGroupItem* group : groups)
            change.groups.push_back(group->GetText());
        // Sorted and deduplicated, so the expected group lists do not depend on order and a group
        // named twice counts once.
        std::sort(change.groups.begin(), change.groups.end());
        change.groups.erase(std::unique(change.groups.begin(), change.groups.end()), change.groups.end());
        m_record.changes.push_back(change);
    }
    void RowsCleared() override { ++m_record.cleared; }
    void Prepare(VelListView&) override { ++m_record.prepared; }

private:
    HookRecord& m_record;
};

TEST_F(ListViewTest, AFilterHookFiltersEveryRowAtOnceOrLeavesItToThePredicate)
{
    struct Case {
        bool willing;
        int askedInHook;  // of the six rows, by the hook
    };
    // A willing hook tests all six rows itself. A declining one tests none, and the list then
    // tests all six.
    for (const Case& c : {Case{true, 6}, Case{false, 0}}) {
        SCOPED_TRACE(c.willing ? "a willing hook" : "a hook that declines");
        list->RemoveAllItems();
        HookRecord record;
        record.willing = c.willing;
        list->SetFilterHook(std::unique_ptr<VelListFilterHook>(new RecordingHook(record)));
        GroupByInitials();
        for (const wchar_t* text : {L"Ann", L"Abe", L"Bea", L"Bo", L"Cy", L"Cal"})
            list->AddItem(Row(text));

        int askedByList = 0;
        list->SetFilter(
            [&](const VelItem* item) {
                // Counts only the calls made outside FilterAll, that is, by the list.
                askedByList += record.inside ? 0 : 1;
                return item->GetKey()[0] != L'B';
            },
            true);
        EXPECT_EQ(record.filters, 1);
        EXPECT_EQ(record.asked, c.askedInHook);
        EXPECT_EQ(askedByList, 6 - c.askedInHook) << "the rows the hook did not filter, one by one";
        EXPECT_EQ(Shown(), std::vector<std::wstring>({L"#A", L"Ann", L"Abe", L"#C", L"Cy", L"Cal"}))
            << "the group left without a row hides either way";

        // Without a predicate there is nothing for the hook to do.
        list->SetFilter(VelListView::Predicate(), true);
        // Clearing the filter does not call FilterAll again.
        EXPECT_EQ(record.filters, 1);
        // The nine entries are three headers and six rows.
        EXPECT_EQ(Shown().size(), 9u);
        list->SetFilterHook(nullptr);
    }
}

TEST_F(ListViewTest, AFilterHookHearsWhichGroupsChangedSinceWhichRowsGeneration)
{
    HookRecord record;
    list->SetFilterHook(std::unique_ptr<VelListFilterHook>(new RecordingHook(record)));
    GroupByInitials();
    VelStringItem* bob = Row(L"Bob");
    VelStringItem* ann = Row(L"Ann");
    VelStringItem* both = Row(L"&both");
    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<std::wstring> groups;
        const VelItem* row;  // only its address: a removed row may be gone
    };
    const Step steps[] = {
        {"a row added", [&] { list->AddItem(ann); }, {L"A"}, ann},
        {"a row in two groups", [&] { list->AddItem(both); }, {L"X", L"Y"}, both},
        {"another", [&] { list->AddItem(bob); }, {L"B"}, bob},
        {"a row moved to another group",
         [&] {
             bob->SetText(L"Cob");
             list->RefreshItem(bob);
         },
         {L"B", L"C"},
         bob},
        {"a row removed", [&] { list->RemoveItem(bob); }, {L"C"}, bob},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        record.changes.clear();
        const unsigned before = list->GetRowsGeneration();
        step.change();
        ASSERT_EQ(record.changes.size(), 1u);
        // The hook is given the rows generation from before the change, and the list then moves to
        // a new one.
        EXPECT_EQ(record.changes[0].generation, before) << "the generation from before the change";
        EXPECT_NE(list->GetRowsGeneration(), before);
        EXPECT_EQ(record.changes[0].groups, step.groups);
        EXPECT_EQ(record.changes[0].row, step.row) << "the row that changed";
    }

    // Asked to read the rows ahead of a filter only while no load runs.
    list->BeginLoading();
    // PrepareSearch inside a load does not reach the hook; after the load ends it reaches it once.
    list->PrepareSearch();
    EXPECT_EQ(record.prepared, 0);
    list->EndLoading();
    list->PrepareSearch();
    EXPECT_EQ(record.prepared, 1);

    EXPECT_EQ(record.cleared, 0);
    // Emptying the list reports RowsCleared once.
    list->RemoveAllItems();
    EXPECT_EQ(record.cleared, 1);
}

TEST_F(ListViewTest, ALoadingCycleHoldsRepaintsUntilItsOutermostEnd)
{
    VelColor ground;
    GetCurrentTheme()->GetGridBackgroundColor(ground);
    Settle();
    // With no rows, the grid background shows at y = 10.
    ASSERT_EQ(Pixel(kWidth / 2, 10), ground.ToColorRef());

    list->BeginLoading();
    // Nested cycles: only the outermost EndLoading ends the cycle.
    list->BeginLoading();
    EXPECT_TRUE(list->IsBusy());
    for (int i = 0; i < 5; ++i)
        list->AddItem(Row(L"Row " + std::to_wstring(i)));
    Settle();
    EXPECT_EQ(Pixel(kWidth / 2, 10), ground.ToColorRef()) << "nothing repaints during the load";
    list->EndLoading();
    Settle();
    EXPECT_EQ(Pixel(kWidth / 2, 10), ground.ToColorRef()) << "the inner end leaves the cycle running";
    list->EndLoading();
    EXPECT_FALSE(list->IsBusy());
    // No Settle comes before this read, so the outer EndLoading must have repainted at once.
    EXPECT_NE(Pixel(kWidth / 2, 10), ground.ToColorRef()) << "the outer end repainted at once";
    // A third EndLoading, with no cycle left, leaves the list idle.
    list->EndLoading();
    EXPECT_FALSE(list->IsBusy()) << "an end too many is ignored";
}

TEST_F(ListViewTest, ALoadingCycleOnAnotherThreadRepaintsThroughTheOwner)
{
    VelColor ground;
    GetCurrentTheme()->GetGridBackgroundColor(ground);
    Settle();
    std::thread([this] {
        list->BeginLoading();
        list->AddItem(Row(L"From the data thread"));
        list->EndLoading();
    }).join();
    EXPECT_FALSE(list->IsBusy());
    Settle();
    // The repaint asked for by the other thread reaches the window only when this thread runs
    // Settle.
    EXPECT_NE(Pixel(kWidth / 2, 10), ground.ToColorRef()) << "the posted repaint ran here";
}

TEST_F(ListViewTest, TheProgressBarIsDrawnOverTheTopRowWhileALoadRuns)
{
    for (int i = 0; i < 20; ++i)
        list->AddItem(Row(L"Row " + std::to_wstring(i)));
    Settle();
    // The top row's pixel is captured before the bar appears, to check that it comes back once the
    // bar goes.
    const COLORREF rowTop = Pixel(kWidth / 2, 0);

    VelColor thumb;
    VelColor track;
    GetCurrentTheme()->GetScrollThumbColor(thumb);
    GetCurrentTheme()->GetScrollTrackColor(track);
    VelProgress* progress = list->GetProgress();
    // Position 5 of 10 fills half the width: thumb left of x = 120 and track right of it, on both
    // of the bar's two rows.
    progress->SetRange(10);
    progress->SetPosition(5);
    Settle();
    EXPECT_TRUE(list->IsProgressVisible());
    for (int y : {0, 1}) {
        EXPECT_EQ(Pixel(10, y), thumb.ToColorRef());
        EXPECT_EQ(Pixel(kWidth / 2 - 1, y), thumb.ToColorRef());
        EXPECT_EQ(Pixel(kWidth / 2 + 1, y), track.ToColorRef());
        EXPECT_EQ(Pixel(kWidth - 10, y), track.ToColorRef());
    }
    EXPECT_NE(Pixel(10, 2), thumb.ToColorRef()) << "two pixels high";

    // A scroll with the bar up neither drags its pixels along nor loses it:
    // below the bar the window shows what a fresh paint shows. Down and back
    // up by a distance that puts the bar's second line into a row the scroll
    // alone would not repaint.
    auto belowBar = [this] {
        Settle();
        std::vector<COLORREF> pixels;
        for (int y = 2; y < kHeight; ++y)
            for (int x : {10, kWidth / 2})
                pixels.push_back(Pixel(x, y));
        return pixels;
    };
    // One pixel short of row 1's bottom, so after scrolling the bar's second line falls inside a
    // row.
    const int distance = list->GetPainter()->GetRowBottom(1) - 1;
    for (int position : {distance, 0}) {
        SCOPED_TRACE(position);
        list->ScrollTo(position, false);
        const std::vector<COLORREF> scrolled = belowBar();
        EXPECT_EQ(Pixel(10, 0), thumb.ToColorRef());
        // A full repaint gives the reference picture for what the scroll alone must already show.
        list->SetFullRepaint(true);
        list->InvalidateRect(VelRect());
        EXPECT_TRUE(scrolled == belowBar());
    }

    // The load completes: the bar goes, the row shows again.
    progress->SetPosition(10);
    Settle();
    EXPECT_FALSE(list->IsProgressVisible());
    EXPECT_EQ(Pixel(kWidth / 2, 0), rowTop);

    // Shown again by hand, it shows where the load stands: full.
    list->SetProgressVisible(true);
    Settle();
    EXPECT_EQ(Pixel(kWidth - 10, 0), thumb.ToColorRef());
    list->SetProgressVisible(false);
    Settle();
    EXPECT_EQ(Pixel(kWidth - 10, 0), rowTop);
}

TEST_F(ListViewTest, AMoveOrAReleaseRemovesTheHighlight)
{
    VelItem* row = Row(L"Lit");
    list->AddItem(row);
    Settle();
    list->Highlight(row);
    // A highlight asked for while highlighting is disabled is ignored.
    EXPECT_EQ(list->GetHighlightedItem(), nullptr) << "the highlight is off unless enabled";

    list->SetHighlightEnabled(true);
    struct Case {
        UINT message;
        WPARAM keys;
    };
    for (const Case& c : {Case{WM_MOUSEMOVE, MK_LBUTTON}, Case{WM_LBUTTONUP, 0}}) {
        SCOPED_TRACE(c.message);
        list->Highlight(row);
        ASSERT_EQ(list->GetHighlightedItem(), row);
        EXPECT_TRUE(row->IsPressed());
        // The press lands at (200, 300), inside the window; only the move or release that follows
        // clears the highlight.
        Send(WM_LBUTTONDOWN, 200, 300, MK_LBUTTON);
        EXPECT_EQ(list->GetHighlightedItem(), row) << "a press alone keeps it";
        Send(c.message, 200, 300, c.keys);
        EXPECT_EQ(list->GetHighlightedItem(), nullptr);
        EXPECT_FALSE(row->IsPressed());
        // A closing release, so the next case starts with no press pending.
        Send(WM_LBUTTONUP, 200, 300, 0);
    }
}

// Ends the process when the test has not finished in time: two threads that
// block each other would otherwise hang it for good.
class Watchdog {
public:
    // A manual-reset event, created unsignalled, that the destructor sets.
    explicit Watchdog(DWORD limitMs) : m_done(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        m_thread = std::thread([this, limitMs] {
            // The event set before the limit means the test finished, and the thread exits
            // quietly.
            if (::WaitForSingleObject(m_done, limitMs) == WAIT_OBJECT_0)
                return;
            std::fprintf(stderr, "Watchdog: the UI thread and the data thread blocked each other.\n");
            std::fflush(stderr);
            ::TerminateProcess(::GetCurrentProcess(), 3);
        });
    }
    // Sets the event and joins the thread before closing the handle the thread waits on.
    ~Watchdog()
    {
        ::SetEvent(m_done);
        m_thread.join();
        ::CloseHandle(m_done);
    }

private:
    HANDLE m_done;
    std::thread m_thread;
};

TEST_F(ListViewTest, ADataThreadAddsRowsUnderTheListLockWhileTheWindowRepaints)
{
    GroupByInitials();
    // The watchdog ends the whole process with exit code 3 if the two threads are still running
    // after 30 seconds.
    Watchdog watchdog(30000);
    std::atomic<bool> done(false);
    std::atomic<int> batches(0);
    std::thread data([this, &done, &batches] {
        // As a data handler does: find, then change, under one hold of the lock.
        for (int batch = 0; batch < 40; ++batch) {
            // The lock is held across the lookup and the add, so no repaint sees the list between
            // them.
            VelListView::Lock hold(list);
            for (int i = 0; i < 5; ++i) {
                // The letter cycles A to E with the batch, and the number batch * 5 + i is unique
                // from 0 to 199. For example, batch 7, i = 2 gives "C37".
                const std::wstring text = std::wstring(1, wchar_t(L'A' + batch % 5)) + std::to_wstring(batch * 5 + i);
                if (!list->FindItem([&text](const VelItem* item) { return item->GetKey() == text; }))
                    list->AddItem(Row(text));
            }
            // A0 is refreshed on every batch, so refiling runs alongside the repaints too.
            if (VelItem* first = list->FindItem([](const VelItem* item) { return item->GetKey() == L"A0"; }))
                list->RefreshItem(first);
            ++batches;
            ::Sleep(1);
        }
        done = true;
    });
    int paints = 0;
    // This thread keeps invalidating and settling the window while the data thread works.
    while (!done) {
        list->InvalidateRect(VelRect());
        Settle();
        ++paints;
    }
    data.join();
    EXPECT_GT(paints, 0);
    EXPECT_EQ(batches, 40);
    // Forty batches of five rows each make 200 rows.
    EXPECT_EQ(list->GetItems().size(), 200u);

    // What the data thread asked to repaint reached this thread.
    Settle();
    const std::vector<std::wstring> shown = Shown();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0], L"#A");
    // Five letter groups plus the 200 rows make 205 laid-out rows.
    EXPECT_EQ(list->GetPainter()->GetRowCount(), 205) << "five groups and every row laid out";
}

}  // namespace
