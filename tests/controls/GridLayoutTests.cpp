#include "GridTestKit.h"
#include "ListRows.h"
#include "VelItemIterator.h"

#include <climits>
#include <functional>
#include <map>

using namespace gridkit;

namespace {

std::wstring TextOf(const VelItem* item)
{
    if (!item)
        return L"-";
    const VelStringItem* s = dynamic_cast<const VelStringItem*>(item);
    return s ? s->GetText() : L"?";
}

// Texts of the walk, "-" for a null step.
std::wstring Walk(VelItemIterator& it, VelItem* (VelItemIterator::*step)(), int steps)
{
    std::wstring out;
    for (int i = 0; i < steps; ++i)
        out += TextOf((it.*step)()) + L" ";
    return out;
}

VelItemIterator::Groups ThreeGroups(bool lastEmpty)
{
    VelItemIterator::Groups groups;
    for (const wchar_t* name : {L"A", L"B", L"C"})
        groups.push_back(VelItemIterator::Groups::value_type(new VelGroupItem(name, name, 0)));
    groups[0]->AddChild(new VelStringItem(L"a1", L"a1", 0));
    groups[0]->AddChild(new VelStringItem(L"a2", L"a2", 0));
    if (!lastEmpty)
        groups[2]->AddChild(new VelStringItem(L"c1", L"c1", 0));
    return groups;
}

}  // namespace

TEST(ItemIterator, WalksGroupsThenTheirChildrenDepthFirst)
{
    const VelItemIterator::Groups groups = ThreeGroups(false);
    VelItemIterator it(groups);
    EXPECT_EQ(it.Current(), nullptr);
    std::wstring seen;
    while (it.HasNext())
        seen += TextOf(it.Next()) + L" ";
    EXPECT_EQ(seen, L"A a1 a2 B C c1 ");
    EXPECT_EQ(TextOf(it.Next()), L"-");

    VelItemIterator back(groups);
    EXPECT_EQ(TextOf(back.Last()), L"c1");
    EXPECT_EQ(Walk(back, &VelItemIterator::Previous, 7), L"C B a2 a1 A - c1 ");

    VelItemIterator skip(groups);
    skip.Next();
    skip.Next();
    EXPECT_EQ(Walk(skip, &VelItemIterator::NextGroup, 3), L"B C - ");
    EXPECT_EQ(Walk(skip, &VelItemIterator::PreviousGroup, 3), L"C B A ");

    // Skipping a group's children: onto the next group and one step back.
    VelItemIterator collapse(groups);
    collapse.Next();
    collapse.NextGroup();
    EXPECT_EQ(TextOf(collapse.Previous()), L"a2");
    EXPECT_EQ(TextOf(collapse.Next()), L"B");
}

TEST(ItemIterator, EndsCleanlyOnEmptyGroupsAndEmptyLists)
{
    const VelItemIterator::Groups groups = ThreeGroups(true);
    VelItemIterator it(groups);
    std::wstring seen;
    while (it.HasNext())
        seen += TextOf(it.Next()) + L" ";
    EXPECT_EQ(seen, L"A a1 a2 B C ");
    VelItemIterator last(groups);
    EXPECT_EQ(TextOf(last.Last()), L"C") << "the last group itself when it has no children";

    // Skipping the last group's children leaves nothing to walk.
    VelItemIterator end(groups);
    while (end.HasNext() && end.Next() != groups[2].get()) {
    }
    end.NextGroup();
    end.Previous();
    EXPECT_FALSE(end.HasNext());

    const VelItemIterator::Groups none;
    VelItemIterator empty(none);
    EXPECT_FALSE(empty.HasNext());
    EXPECT_EQ(empty.First(), nullptr);
    EXPECT_EQ(empty.Next(), nullptr);
    EXPECT_EQ(empty.Last(), nullptr);
}

class GridLayoutTest : public GridFixture {
protected:
    VelGridViewPainter* Painter() { return grid->GetPainter(); }
    const VelGridLayout& Layout() { return grid->GetLayout(); }
    // The table as texts, rows separated by "|".
    std::wstring Table()
    {
        Settle();
        std::wstring out;
        for (const std::vector<std::wstring>& cells : ReadLayout(*grid, &TextOf)) {
            for (const std::wstring& cell : cells)
                out += cell + L" ";
            out += L"|";
        }
        return out;
    }
    std::vector<int> Bottoms()
    {
        Settle();
        std::vector<int> b;
        for (int r = 0; r < Painter()->GetRowCount(); ++r)
            b.push_back(Painter()->GetRowBottom(r));
        return b;
    }
};

TEST_F(GridLayoutTest, AGroupTakesAWholeRowAndTheLastRowIsPaddedWithTheBackground)
{
    grid->SetColumnCount(2);
    Fill(L"G", 3);
    EXPECT_EQ(Table(), L"G G |G 0 G 1 |G 2 - |");
    EXPECT_EQ(Bottoms(), (std::vector<int>{30, 50, 70}));
    EXPECT_EQ(Painter()->GetCellWidth(), 120);
    EXPECT_EQ(grid->GetContentHeight(), 70);

    EXPECT_EQ(Pixel(150, 10), kHeader) << "the group's row reaches across both columns";
    EXPECT_EQ(Pixel(100, 45), kItem);
    EXPECT_EQ(Pixel(150, 45), kItem);
    EXPECT_EQ(Pixel(100, 65), kItem);
    EXPECT_EQ(Pixel(150, 65), kBackground) << "the empty cell";
    EXPECT_EQ(Pixel(100, 200), kBackground) << "below the content";
}

TEST_F(GridLayoutTest, CollapsedHiddenAndEmptyGroupsShapeTheTable)
{
    std::vector<VelItem*> items;
    VelGroupItem* first = Fill(L"A", 3, &items);
    Fill(L"B", 1);
    VelGroupItem* empty = Group(L"C");
    grid->AddGroup(empty);
    EXPECT_EQ(Table(), L"A |A 0 |A 1 |A 2 |B |B 0 |C |");

    first->SetCollapsed(true);
    grid->SetLayoutDirty(true);
    EXPECT_EQ(Table(), L"A |B |B 0 |C |") << "a collapsed group's children take no rows";
    grid->ExpandAllGroups();
    EXPECT_EQ(Table(), L"A |A 0 |A 1 |A 2 |B |B 0 |C |");

    items[1]->SetVisible(false);
    grid->SetLayoutDirty(true);
    EXPECT_EQ(Table(), L"A |A 0 |A 2 |B |B 0 |C |") << "a hidden child leaves no gap";

    grid->SetHideEmptyGroups(true);
    grid->SetLayoutDirty(true);
    EXPECT_EQ(Table(), L"A |A 0 |A 2 |B |B 0 |");
    EXPECT_TRUE(empty->IsHidden()) << "the layout hid it";
    grid->AddItemToGroup(Item(L"C 0"), empty);
    EXPECT_EQ(Table(), L"A |A 0 |A 2 |B |B 0 |C |C 0 |");

    // A hidden group that is not collapsed still shows its children.
    first->SetVisible(false);
    grid->SetHideEmptyGroups(false);
    grid->SetLayoutDirty(true);
    EXPECT_EQ(Table(), L"A 0 |A 2 |B |B 0 |C |C 0 |");
}

TEST_F(GridLayoutTest, HitTestsMissPastTheLastColumnAndBelowTheContent)
{
    grid->SetColumnCount(7);  // 240 / 7 = 34: pixels 238 and 239 belong to no column
    Fill(L"G", 10);
    Settle();
    VelGridViewPainter* painter = Painter();
    ASSERT_EQ(painter->GetCellWidth(), 34);
    struct Case {
        int x, y;
        VelPoint cell;
    };
    const Case cases[] = {
        {0, 0, VelPoint(0, 0)},
        {237, 10, VelPoint(6, 0)},
        {238, 10, VelPoint(INT_MAX, INT_MAX)},
        {-1, 40, VelPoint(INT_MAX, INT_MAX)},  // unsigned: far right
        {40, 35, VelPoint(1, 1)},
        {40, 50, VelPoint(1, 1)},  // the bottom itself belongs to the row above
        {40, 51, VelPoint(1, 2)},
        {40, 70, VelPoint(1, 2)},
        {40, 71, VelPoint(INT_MAX, INT_MAX)},  // below the content
        {40, -25, VelPoint(1, 0)},             // above it, pulled past the top
    };
    for (const Case& c : cases)
        EXPECT_EQ(painter->CellAtPoint(VelPoint(c.x, c.y)), c.cell) << c.x << "," << c.y;

    VelPoint cell;
    EXPECT_EQ(grid->GetItemAtPoint(VelPoint(238, 40), cell), nullptr);
    VelItem* hit = grid->GetItemAtPoint(VelPoint(40, 60), cell);
    EXPECT_EQ(TextOf(hit), L"G 8");
    EXPECT_EQ(cell, VelPoint(1, 2));
    EXPECT_EQ(grid->GetCellOfItem(hit, cell), 0u);
    EXPECT_EQ(cell, VelPoint(1, 2));
    VelStringItem stranger(L"x", L"x", 0);
    EXPECT_EQ(grid->GetCellOfItem(&stranger, cell), DWORD(VelGridView::kStatusNotLaidOut));

    const VelRect rect = grid->GetCellRect(hit, VelPoint(1, 2));
    EXPECT_EQ(rect, VelRect(34, 51, 68, 70));
    const VelRect header = grid->GetCellRect(grid->GetItemAtCell(0, 0), VelPoint(0, 0));
    EXPECT_EQ(header, VelRect(0, 0, 240, 30)) << "a whole-row item reaches the view's right edge";
}

TEST_F(GridLayoutTest, SeparatorsGoAtTheTopOfEachRowAndRowZeroKeepsItsHeight)
{
    grid->SetSeparatorStyle(1);
    grid->GetDefaultGroup()->SetVisible(false);
    for (int i = 0; i < 3; ++i)
        grid->AddItem(Item(L"i" + std::to_wstring(i)));
    // A cell row adds the line's width twice after a cell row, once at the top.
    EXPECT_EQ(Bottoms(), (std::vector<int>{21, 43, 65}));
    EXPECT_EQ(Pixel(100, 0), kLine);
    EXPECT_EQ(Pixel(100, 1), kItem) << "row 0 keeps its whole height";
    EXPECT_EQ(Pixel(100, 20), kItem);
    EXPECT_EQ(Pixel(100, 21), kLine);
    EXPECT_EQ(Pixel(100, 22), kItem);
    EXPECT_EQ(Pixel(100, 43), kLine);

    // Next to a group no line, unless group separators are on.
    VelGroupItem* group = Group(L"G");
    grid->AddGroup(group);
    grid->AddItemToGroup(Item(L"g0"), group);
    EXPECT_EQ(Bottoms(), (std::vector<int>{21, 43, 65, 96, 117}));
    EXPECT_EQ(Pixel(100, 65), kHeader);
    EXPECT_EQ(Pixel(100, 96), kItem);
    grid->SetGroupSeparators(true);
    grid->SetLayoutDirty(true);
    EXPECT_EQ(Bottoms(), (std::vector<int>{21, 43, 65, 96, 118}));
    EXPECT_EQ(Pixel(100, 65), kLine);
    EXPECT_EQ(Pixel(100, 96), kLine);
}

TEST_F(GridLayoutTest, TheFloatingLabelNamesTheGroupAtTheTop)
{
    grid->SetGroupLabels(true);
    VelGroupItem* a = Fill(L"A", 10);
    VelGroupItem* b = Fill(L"B", 30);
    Settle();
    VelGridViewPainter* painter = Painter();
    EXPECT_EQ(grid->GetLayout().GroupAtY(0), a);
    EXPECT_EQ(grid->GetLayout().GroupAtY(230), a);
    EXPECT_EQ(grid->GetLayout().GroupAtY(231), b);
    EXPECT_EQ(grid->GetLayout().GroupAtY(-5), nullptr) << "pulled past the top: no label";
    EXPECT_EQ(painter->GetCurrentLabel(), a);

    // The label is drawn in white over the green header and the grey rows.
    auto whiteAtTop = [this] { return Count(VelRect(0, 0, 180, 30), kWhite); };
    EXPECT_GT(whiteAtTop(), 0);
    grid->ScrollTo(300, false);
    Settle();
    EXPECT_EQ(painter->GetCurrentLabel(), b);

    // While-scrolling mode: gone once the label timer fires.
    grid->SetLabelMode(VelGridView::kLabelWhileScrolling);
    grid->ScrollTo(0, true);
    Settle();
    EXPECT_TRUE(grid->IsLabelShown());
    EXPECT_EQ(painter->GetCurrentLabel(), a);
    Timer(grid->GetLabelTimerId(), 2000);
    Settle();
    EXPECT_FALSE(grid->IsLabelShown());
    EXPECT_EQ(painter->GetCurrentLabel(), nullptr);
    EXPECT_EQ(whiteAtTop(), 0) << "the rows under the label are painted again";
}

namespace {

// A row whose height follows its text, and that counts how often it is measured.
class MeasuredItem : public VelStringItem {
public:
    MeasuredItem(const std::wstring& text, int* measures)
        : VelStringItem(text, text, DT_SINGLELINE), m_measures(measures)
    {
    }
    int Measure(VelCanvas*) override
    {
        ++*m_measures;
        return 14 + int(GetText().size() % 9);
    }

private:
    int* m_measures;
};

}  // namespace

// What the rows' places depend on besides the rows.
struct Look {
    int separatorStyle;
    bool groupSeparators;
    int rowHeight;  // -1: each row measured
};

class GridInsertionLayoutTest : public GridLayoutTest {
protected:
    // Everything the layout answers: cells, bottoms, stored heights and the group of each row.
    std::wstring Shape()
    {
        std::wstring out = Table();
        for (int r = 0; r < Painter()->GetRowCount(); ++r) {
            const VelGroupItem* group = Layout().GroupAtY(Painter()->GetRowBottom(r));
            out += L" " + std::to_wstring(Painter()->GetRowBottom(r)) + L"/" +
                   std::to_wstring(Layout().GetRowHeight(r)) + L"/" + (group ? group->GetText() : L"-");
        }
        out += L" tallest " + std::to_wstring(Layout().GetTallestRow()) + L" content " +
               std::to_wstring(grid->GetContentHeight());
        return out;
    }
    // The shape after the layout that placed only the new rows, then after a whole one.
    void ExpectAsAWholeLayout(const std::string& when)
    {
        const std::wstring placed = Shape();
        grid->SetLayoutDirty(true);
        EXPECT_EQ(placed, Shape()) << when;
    }
    // A grid emptied and set to the look, its groups sorted ascending.
    void Restart(const Look& look)
    {
        grid->RemoveAllItems();
        grid->RemoveAllGroups();
        grid->SetSeparatorStyle(look.separatorStyle);
        grid->SetGroupSeparators(look.groupSeparators);
        grid->SetRowHeight(look.rowHeight);
        grid->SetGroupSortMode(VelGridView::kSortAscending);
    }
    int measures = 0;
};

TEST_F(GridInsertionLayoutTest, RowsAddedBetweenLayoutsGoWhereAWholeLayoutPutsThem)
{
    const Look looks[] = {{0, false, 20}, {1, false, -1}, {1, true, -1}, {3, true, 20}};
    for (const Look& look : looks) {
        SCOPED_TRACE("separators " + std::to_string(look.separatorStyle) + (look.groupSeparators ? " with" : "") +
                     ", row height " + std::to_string(look.rowHeight));
        Restart(look);
        std::vector<VelGroupItem*> groups;
        for (const wchar_t* name : {L"D", L"B", L"E", L"A", L"C"}) {
            VelGroupItem* group = Group(name);
            group->SetSortMode(VelGroupItem::kAscending);
            grid->AddGroup(group);
            groups.push_back(group);
        }
        groups[2]->SetCollapsed(true);  // E: its rows come, none shows
        groups[4]->SetVisible(false);   // C: its rows show without their header
        grid->SetLayoutDirty(true);
        Settle();
        unsigned seed = 7;
        auto next = [&seed](unsigned below) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % below;
        };
        for (int round = 0; round < 12; ++round) {
            // Some rounds come as a batch, the way a loader adds them.
            const bool batch = round % 3 == 1;
            if (batch)
                grid->BeginUpdate();
            for (int i = 0; i < 5; ++i) {
                VelGroupItem* group = groups[next(unsigned(groups.size()))];
                grid->AddItemToGroup(new MeasuredItem(group->GetText() + std::to_wstring(next(1000)), &measures),
                                     group);
            }
            if (batch)
                grid->EndUpdate();
            ExpectAsAWholeLayout("round " + std::to_string(round));
        }
        // A hidden row keeps a whole layout to itself; rows added after it still land right.
        VelItem* hidden = groups[0]->GetChildren().front().get();
        hidden->SetVisible(false);
        grid->SetLayoutDirty(true);
        Settle();
        grid->AddItemToGroup(new MeasuredItem(L"D0", &measures), groups[0]);
        grid->AddItemToGroup(new MeasuredItem(L"A5", &measures), groups[3]);
        ExpectAsAWholeLayout("after a hidden row");
        EXPECT_EQ(Table().find(TextOf(hidden) + L" "), std::wstring::npos);
    }
}

TEST_F(GridInsertionLayoutTest, GroupsAddedBetweenLayoutsGoWhereAWholeLayoutPutsThem)
{
    const Look looks[] = {{0, false, 20}, {1, false, -1}, {3, true, -1}};
    for (const Look& look : looks) {
        SCOPED_TRACE("separators " + std::to_string(look.separatorStyle) + (look.groupSeparators ? " with" : "") +
                     ", row height " + std::to_string(look.rowHeight));
        Restart(look);
        grid->SetGroupLabels(true);
        auto addGroup = [&](const std::wstring& name, int rows, DWORD state) {
            VelGroupItem* group = Group(name);
            group->SetSortMode(VelGroupItem::kAscending);
            group->SetCollapsed((state & VelItem::kCollapsed) != 0);
            group->SetVisible((state & VelItem::kHidden) == 0);
            grid->AddGroup(group);
            for (int i = 0; i < rows; ++i)
                grid->AddItemToGroup(new MeasuredItem(name + std::to_wstring(rows - i), &measures), group);
            return group;
        };
        VelGroupItem* m = addGroup(L"M", 3, 0);
        grid->SetLayoutDirty(true);
        Settle();
        struct Step {
            const wchar_t* group;
            int rows;
            DWORD state;
            bool batch;  // the group comes inside an update, with rows for one laid out before
        };
        const Step steps[] = {
            {L"F", 2, 0, false},
            {L"A", 1, 0, true},
            {L"Z", 4, 0, false},
            {L"P", 0, 0, false},
            {L"C", 2, VelItem::kCollapsed, false},
            {L"H", 3, VelItem::kHidden, true},
            {L"Q", 1, 0, true},
            {L"B", 5, 0, false},
        };
        for (const Step& step : steps) {
            if (step.batch)
                grid->BeginUpdate();
            addGroup(step.group, step.rows, step.state);
            grid->AddItemToGroup(new MeasuredItem(L"M" + std::wstring(step.group), &measures), m);
            if (step.batch)
                grid->EndUpdate();
            ExpectAsAWholeLayout("group " + std::string(1, char(step.group[0])));
        }
    }

    // A new group measures its own rows, not the others again.
    grid->SetRowHeight(-1);
    grid->SetLayoutDirty(true);
    Settle();
    measures = 0;
    VelGroupItem* late = Group(L"N");
    grid->AddGroup(late);
    grid->AddItemToGroup(new MeasuredItem(L"N1", &measures), late);
    grid->AddItemToGroup(new MeasuredItem(L"N2", &measures), late);
    Settle();
    EXPECT_EQ(measures, 2);
    // A group that comes with rows the grid never saw added takes a whole layout.
    VelGroupItem* filled = Group(L"O");
    filled->AddChild(new MeasuredItem(L"O1", &measures));
    grid->AddGroup(filled);
    ExpectAsAWholeLayout("a group that came with a row");
    EXPECT_NE(Table().find(L"O1"), std::wstring::npos);
}

// Each layout here starts from one that placed only new rows: what it keeps
// of the last one (rows above the first new row, the groups' sections) must
// still be what a whole layout gives.
TEST_F(GridInsertionLayoutTest, LayoutsThatOnlyPlaceRowsFollowingOneAnotherMatchAWholeLayout)
{
    const Look looks[] = {{0, false, 20}, {1, false, -1}, {1, true, 20}, {3, false, -1}};
    for (const Look& look : looks) {
        SCOPED_TRACE("separators " + std::to_string(look.separatorStyle) + (look.groupSeparators ? " with" : "") +
                     ", row height " + std::to_string(look.rowHeight));
        Restart(look);
        grid->SetGroupLabels(true);
        std::map<std::wstring, VelGroupItem*> groups;
        auto groupOf = [&](const std::wstring& name) {
            VelGroupItem*& group = groups[name];
            if (!group) {
                group = Group(name);
                group->SetSortMode(VelGroupItem::kAscending);
                grid->AddGroup(group);
            }
            return group;
        };
        groupOf(L"K");
        grid->AddItemToGroup(new MeasuredItem(L"K5", &measures), groupOf(L"K"));
        grid->SetLayoutDirty(true);
        Settle();
        // Rows "<group><key>": at a group's top and end, in a new group before,
        // between and after the others, several in one layout.
        const std::vector<std::vector<const wchar_t*>> layouts = {
            {L"K7"},        {L"K1"},       {L"D3"},        {L"D1", L"K6"}, {L"S2"},
            {L"A9", L"S1"}, {L"D2", L"M"}, {L"B1", L"B0"}, {L"Z1"},        {L"K0", L"Z0", L"A1"},
        };
        for (size_t i = 0; i < layouts.size(); ++i) {
            const bool batch = layouts[i].size() > 1;
            if (batch)
                grid->BeginUpdate();
            for (const wchar_t* row : layouts[i])
                grid->AddItemToGroup(new MeasuredItem(row, &measures), groupOf(std::wstring(1, row[0])));
            if (batch)
                grid->EndUpdate();
            Settle();
            EXPECT_TRUE(Layout().LastLayoutPlacedNoted()) << "layout " << i;
        }
        ExpectAsAWholeLayout("after " + std::to_string(layouts.size()) + " layouts");
    }
}

TEST_F(GridInsertionLayoutTest, ALayoutAfterAnAddMeasuresOnlyTheNewRow)
{
    grid->SetRowHeight(-1);
    VelGroupItem* group = Group(L"G");
    group->SetSortMode(VelGroupItem::kAscending);
    grid->AddGroup(group);
    for (int i = 0; i < 100; ++i)
        grid->AddItemToGroup(new MeasuredItem(L"row " + std::to_wstring(1000 + i), &measures), group);
    Settle();
    measures = 0;
    grid->AddItemToGroup(new MeasuredItem(L"row 1050a", &measures), group);
    Settle();
    EXPECT_EQ(measures, 1);
    EXPECT_EQ(TextOf(Layout().GetCell(0, 52)), L"row 1050a") << "after its header and the 51 rows before it";

    // Anything but an add lays every row out again.
    measures = 0;
    grid->SetLayoutDirty(true);
    Settle();
    EXPECT_EQ(measures, 101);
}

TEST_F(GridInsertionLayoutTest, ARefiledRowMovesMeasuringOnlyItselfAndPaintsAsAFreshView)
{
    grid->SetRowHeight(-1);
    grid->SetSeparatorStyle(1);
    VelGroupItem* group = Group(L"G");
    group->SetSortMode(VelGroupItem::kAscending);
    grid->AddGroup(group);
    std::vector<MeasuredItem*> rows;
    for (int i = 0; i < 30; ++i) {
        rows.push_back(new MeasuredItem(L"row " + std::to_wstring(1000 + 2 * i), &measures));
        grid->AddItemToGroup(rows.back(), group);
    }
    Settle();
    measures = 0;
    // Renamed to sort after its eighth neighbour: it moves down on screen.
    rows[2]->SetText(L"row 1015 and a longer name");
    group->ResortChild(rows[2]);
    grid->NoteRefiled(rows[2]);
    Settle();
    EXPECT_TRUE(Layout().LastLayoutPlacedNoted());
    EXPECT_EQ(measures, 1) << "only the moved row";
    EXPECT_EQ(TextOf(Layout().GetCell(0, 8)), L"row 1015 and a longer name") << "after its header and seven rows";
    EXPECT_TRUE(PaintedAsFresh());
    ExpectAsAWholeLayout("after the move");
}

TEST_F(GridInsertionLayoutTest, RowsAddedBelowTheViewLeaveWhatItShowsAlone)
{
    // Groups of 20-pixel rows, far taller than the view; the loader adds rows as a batch.
    Restart({1, false, 20});
    for (const wchar_t* name : {L"B", L"D", L"F", L"H"}) {
        VelGroupItem* group = Group(name);
        group->SetSortMode(VelGroupItem::kAscending);
        grid->AddGroup(group);
        for (int i = 0; i < 8; ++i)
            grid->AddItemToGroup(Item(std::wstring(name) + std::to_wstring(10 + i)), group);
    }
    grid->SetLayoutDirty(true);
    Settle();
    struct Step {
        const char* what;
        int scrollTo;          // -1: where it is
        const wchar_t* group;  // the group the row goes to, or the new group's name
        const wchar_t* row;    // null: a new group with one row
        bool below;            // everything added lands below what the view shows
        const wchar_t* hide;   // a group hidden in the same batch, or null
    };
    const Step steps[] = {
        {"a row at the end of the last group", -1, L"H", L"H99", true},
        {"a row at the end of a group under the view", -1, L"F", L"F99", true},
        {"a new group after the last", -1, L"J", nullptr, true},
        {"a row at the top of the first group", -1, L"B", L"B00", false},
        {"a row at the end of the group the view shows last, past its bottom", -1, L"D", L"D99", true},
        {"a row at the top of the group the view shows last", -1, L"D", L"D00", false},
        {"a new group between two on screen", -1, L"C", nullptr, false},
        {"a row below the view with a group on screen hidden", -1, L"H", L"H98", false, L"C"},
        {"a row at the top of a group above the view, scrolled", 420, L"B", L"B01", false},
        {"a row below the view, scrolled", 420, L"J", L"J99", true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.scrollTo >= 0) {
            grid->ScrollTo(step.scrollTo, false);
            Settle();
        }
        grid->BeginUpdate();
        VelGroupItem* group = grid->FindGroup(step.group);
        if (!step.row) {
            group = Group(step.group);
            group->SetSortMode(VelGroupItem::kAscending);
            grid->AddGroup(group);
        }
        grid->AddItemToGroup(Item(step.row ? step.row : std::wstring(step.group) + L"1"), group);
        if (step.hide)
            grid->FindGroup(step.hide)->SetVisible(false);
        grid->EndUpdate();
        // Rows below the view are laid out at once and nothing waits to be painted.
        HRGN pending = ::CreateRectRgn(0, 0, 0, 0);
        ::GetUpdateRgn(window.GetHandle(), pending, FALSE);
        EXPECT_EQ(!step.below, ::PtInRegion(pending, kWidth / 4, kHeight / 2) != 0);
        ::DeleteObject(pending);
        EXPECT_TRUE(PaintedAsFresh());
        ExpectAsAWholeLayout(step.what);
    }
}

namespace {

// Counts how often the layout asks whether it is hidden.
class CountedItem : public MeasuredItem {
public:
    CountedItem(const std::wstring& text, int* measures, int* asked) : MeasuredItem(text, measures), m_asked(asked) {}
    bool IsHidden() const override
    {
        ++*m_asked;
        return MeasuredItem::IsHidden();
    }

private:
    int* m_asked;
};

}  // namespace

// The shown lists an owner hands the grid after it changed rows' visibility.
class GridShownListsTest : public GridInsertionLayoutTest {
protected:
    // Five groups of rows: D, B, E (collapsed), A, C (its header hidden).
    void Build(int rowsEach)
    {
        grid->SetGroupSortMode(VelGridView::kSortAscending);
        for (const wchar_t* name : {L"D", L"B", L"E", L"A", L"C"}) {
            VelGroupItem* group = Group(name);
            group->SetSortMode(VelGroupItem::kAscending);
            grid->AddGroup(group);
            for (int i = 0; i < rowsEach; ++i) {
                VelItem* row = new CountedItem(std::wstring(name) + std::to_wstring(100 + i * 7), &measures, &asked);
                rows.push_back(row);
                grid->AddItemToGroup(row, group);
            }
        }
        grid->GetGroups()[2]->SetCollapsed(true);
        grid->FindGroup(L"C")->SetVisible(false);
        grid->SetLayoutDirty(true);
        Settle();
    }
    // Each group's children that show, as the owner would hand them over.
    void HandOverShown()
    {
        std::vector<VelGridView::ShownChildren> shown;
        for (const VelGridView::GroupPtr& group : grid->GetGroups()) {
            VelGridView::ShownChildren lists{group.get(), std::vector<uint32_t>()};
            for (size_t p = 0; p < group->GetChildCount(); ++p)
                if (!group->GetChildren()[p]->IsHidden())
                    lists.positions.push_back(uint32_t(p));
            shown.push_back(lists);
        }
        grid->SetShownChildren(shown);
    }
    // Step `step` of a fixed walk: which rows show.
    void ShowStep(int step)
    {
        for (size_t i = 0; i < rows.size(); ++i) {
            const unsigned mix = unsigned(i) * 2654435761u + unsigned(step) * 40503u;
            // A narrowing run of steps, then everything again, then a few at random.
            const bool show = step == 0 || step == 4 ? true
                              : step < 4             ? (mix >> 7) % unsigned(step + 1) == 0
                                                     : (mix >> 9) % 3 == 0;
            rows[i]->SetVisible(show);
        }
    }

    std::vector<VelItem*> rows;
    int asked = 0;
};

TEST_F(GridShownListsTest, ALayoutFromShownListsEqualsAWholeLayout)
{
    const Look looks[] = {{0, false, 20}, {1, false, -1}, {1, true, -1}, {3, true, 20}};
    const int kSteps = 7;
    for (const Look& look : looks) {
        SCOPED_TRACE("separators " + std::to_string(look.separatorStyle) + (look.groupSeparators ? " with" : "") +
                     ", row height " + std::to_string(look.rowHeight));
        grid->RemoveAllItems();
        grid->RemoveAllGroups();
        rows.clear();
        grid->SetSeparatorStyle(look.separatorStyle);
        grid->SetGroupSeparators(look.groupSeparators);
        grid->SetRowHeight(look.rowHeight);
        Build(9);
        std::vector<std::wstring> fromLists;
        for (int step = 0; step < kSteps; ++step) {
            ShowStep(step);
            HandOverShown();
            fromLists.push_back(Shape());
        }
        // Each step again, once from the lists (rows seen before are not measured again), once whole.
        measures = 0;
        for (int step = 0; step < kSteps; ++step) {
            ShowStep(step);
            HandOverShown();
            EXPECT_EQ(Shape(), fromLists[size_t(step)]) << "step " << step << " again";
        }
        EXPECT_EQ(measures, 0) << "heights kept from the first round";
        for (int step = 0; step < kSteps; ++step) {
            ShowStep(step);
            grid->SetLayoutDirty(true);
            EXPECT_EQ(Shape(), fromLists[size_t(step)]) << "step " << step;
        }
    }
}

TEST_F(GridShownListsTest, ALayoutFromShownListsReachesOnlyRowsNotMeasuredBefore)
{
    grid->SetRowHeight(-1);
    Build(40);
    // A whole layout with every tenth row shown measures those.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i]->SetVisible(i % 10 == 3);
    grid->SetLayoutDirty(true);
    Settle();
    HandOverShown();
    asked = 0;
    measures = 0;
    const std::wstring shape = Shape();
    EXPECT_EQ(asked, 0) << "every shown row was measured by the whole layout";
    EXPECT_EQ(measures, 0);

    // Rows shown for the first time are reached, once each; no hidden row is.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i]->SetVisible(i % 10 == 3 || i % 10 == 5);
    HandOverShown();
    asked = 0;
    const std::wstring more = Shape();
    // Rows come 40 a group in the order D, B, E, A, C; E is collapsed.
    int firstTime = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        if (i % 10 == 5 && i / 40 != 2)
            ++firstTime;
    EXPECT_EQ(asked, firstTime);
    EXPECT_EQ(measures, firstTime);
    grid->SetLayoutDirty(true);
    EXPECT_EQ(Shape(), more);
    EXPECT_NE(more, shape);
}

TEST_F(GridShownListsTest, ANewSizeKeepsTheShownListsAndTheHeightsMeasured)
{
    Build(12);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i]->SetVisible(i % 3 != 0);
    HandOverShown();
    const std::wstring before = Shape();
    ::SetWindowPos(grid->GetHandle(), nullptr, 0, 0, kWidth, kHeight / 2, SWP_NOMOVE | SWP_NOZORDER);
    measures = 0;
    asked = 0;
    EXPECT_EQ(Shape(), before);
    EXPECT_NE(grid->GetShownChildren(0, grid->GetGroups()[0].get()), nullptr);
    EXPECT_EQ(measures, 0);
    EXPECT_EQ(asked, 0);
    grid->SetLayoutDirty(true);
    EXPECT_EQ(Shape(), before);
}

TEST_F(GridShownListsTest, ShownListsGoWithAnyOtherChangeToTheRows)
{
    Build(6);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i]->SetVisible(i % 2 == 0);
    HandOverShown();
    const std::wstring before = Shape();
    VelGroupItem* d = grid->FindGroup(L"D");
    ASSERT_NE(d, nullptr);
    EXPECT_NE(grid->GetShownChildren(0, grid->GetGroups()[0].get()), nullptr);

    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"a row added", [&] { grid->AddItemToGroup(new CountedItem(L"D101", &measures, &asked), d); }},
        {"a row shown and the layout marked dirty",
         [&] {
             d->GetChildren().back()->SetVisible(true);
             grid->SetLayoutDirty(true);
         }},
        {"a row removed", [&] { grid->RemoveItem(d->GetChildren().front().get()); }},
        {"a group added", [&] { grid->AddGroup(Group(L"AA")); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        HandOverShown();
        Settle();
        change.apply();
        EXPECT_EQ(grid->GetShownChildren(0, grid->GetGroups()[0].get()), nullptr);
        const std::wstring after = Shape();
        grid->SetLayoutDirty(true);
        EXPECT_EQ(after, Shape());
    }
    EXPECT_NE(Shape(), before);
}
