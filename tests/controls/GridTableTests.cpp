// The grid's table of rows laid out without a window: insertion, removal, hit tests and row metrics.
#include "VelGridLayout.h"
#include "VelGroupItem.h"
#include "VelStringItem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <vector>

namespace {

const int kWidth = 120;
const int kGroupRow = 30;
const VelPoint kNone(INT_MAX, INT_MAX);

// A row as tall as its text is long, measured without a canvas; counts its measures.
class Row : public VelStringItem {
public:
    explicit Row(const std::wstring& text) : VelStringItem(text, text, DT_SINGLELINE) {}
    int Measure(VelCanvas*) override
    {
        ++measures;
        return 10 + int(GetText().size());
    }
    int measures = 0;
};

std::wstring TextOf(const VelItem* item)
{
    const VelStringItem* text = dynamic_cast<const VelStringItem*>(item);
    return item ? (text ? text->GetText() : L"?") : L"-";
}

// Groups and settings as a grid keeps them, sorted ascending, and a layout over them.
class Table {
public:
    Table() { settings.groupRowHeight = kGroupRow; }

    VelGroupItem* AddGroup(const std::wstring& name, bool note = true)
    {
        const boost::shared_ptr<VelGroupItem> group(new VelGroupItem(name, L"g:" + name, 0));
        group->SetSortMode(VelGroupItem::kAscending);
        VelGridLayout::Groups::iterator at =
            std::upper_bound(groups.begin(), groups.end(), group,
                             [](const boost::shared_ptr<VelGroupItem>& a, const boost::shared_ptr<VelGroupItem>& b) {
                                 return a->IsLessThan(b.get());
                             });
        groups.insert(at, group);
        if (note)
            layout.NoteGroupAdded(group.get());
        return group.get();
    }
    Row* Add(VelGroupItem* group, const std::wstring& text)
    {
        Row* row = new Row(text);
        group->AddChild(VelGroupItem::ItemPtr(row));
        layout.NoteInserted(row, group);
        rows.push_back(row);
        return row;
    }
    VelGroupItem* Group(const std::wstring& name) const
    {
        for (const boost::shared_ptr<VelGroupItem>& group : groups)
            if (group->GetText() == name)
                return group.get();
        return nullptr;
    }
    // A group named after the letter, with rows named after it and each number.
    VelGroupItem* Fill(const std::wstring& name, std::initializer_list<int> numbers)
    {
        VelGroupItem* group = AddGroup(name);
        for (int n : numbers)
            Add(group, name + std::to_wstring(n));
        return group;
    }
    int Lay() { return layout.Layout(nullptr, kWidth); }
    // The shape a layout made from nothing gives for the same groups and settings.
    std::wstring Fresh() const
    {
        VelGridLayout fresh(groups, settings);
        fresh.Layout(nullptr, kWidth);
        return Shape(fresh);
    }
    // Everything the table answers: cells, bottoms, stored heights and the group of each row.
    static std::wstring Shape(const VelGridLayout& layout)
    {
        std::wstring out;
        for (int r = 0; r < layout.GetRowCount(); ++r) {
            for (int c = 0; c < layout.GetSettings().columns; ++c)
                out += TextOf(layout.GetCell(c, r)) + L" ";
            const VelGroupItem* group = layout.GroupAtY(layout.GetRowBottom(r));
            out += std::to_wstring(layout.GetRowBottom(r)) + L"/" + std::to_wstring(layout.GetRowHeight(r)) + L"/" +
                   (group ? group->GetText() : L"-") + L" | ";
        }
        return out + L"tallest " + std::to_wstring(layout.GetTallestRow());
    }

    VelGridLayout::Groups groups;
    VelGridLayout::Settings settings;
    VelGridLayout layout{groups, settings};
    std::vector<Row*> rows;  // owned by their groups
};

// What the rows' places depend on besides the rows.
struct Look {
    int separatorStyle;
    bool groupSeparators;
    int rowHeight;  // -1: each row measured
};

const Look kLooks[] = {{0, false, 20}, {1, false, -1}, {1, true, -1}, {3, true, 20}};

void Apply(Table& table, const Look& look)
{
    table.settings.separatorStyle = look.separatorStyle;
    table.settings.groupSeparators = look.groupSeparators;
    table.settings.rowHeight = look.rowHeight;
    table.settings.separatorWidth = 2;
}

std::string Name(const Look& look)
{
    return "style " + std::to_string(look.separatorStyle) + (look.groupSeparators ? " group lines" : "") +
           " row height " + std::to_string(look.rowHeight);
}

}  // namespace

TEST(GridTable, RowsAndGroupsAddedBetweenLayoutsLandWhereAWholeLayoutPutsThemMeasuringOnlyThem)
{
    // Each batch between two layouts: a group's name and the rows it gains ("" for none).
    struct Batch {
        const wchar_t* group;
        std::initializer_list<int> numbers;
    };
    const std::vector<std::vector<Batch>> batches = {
        {{L"B", {5}}, {L"D", {1, 9}}},  // between, first and last rows of old groups
        {{L"A", {3, 4}}},               // a new group before every other
        {{L"C", {}}, {L"B", {0, 6}}},   // an empty new group in between, rows around it
        {{L"E", {2}}, {L"A", {1}}},     // a new group at the end and a row at the top
    };
    for (const Look& look : kLooks) {
        Table table;
        Apply(table, look);
        table.Fill(L"B", {2, 4, 8});
        table.Fill(L"D", {3, 5});
        table.Lay();
        for (size_t b = 0; b < batches.size(); ++b) {
            std::vector<int> before;
            for (Row* row : table.rows)
                before.push_back(row->measures);
            const size_t oldRows = table.rows.size();
            for (const Batch& batch : batches[b]) {
                VelGroupItem* group = table.Group(batch.group);
                if (!group)
                    group = table.AddGroup(batch.group);
                for (int n : batch.numbers)
                    table.Add(group, batch.group + std::to_wstring(n));
            }
            table.Lay();
            const std::string when = Name(look) + ", batch " + std::to_string(b);
            EXPECT_TRUE(table.layout.LastLayoutPlacedNoted()) << when;
            for (size_t r = 0; r < oldRows; ++r)
                EXPECT_EQ(table.rows[r]->measures, before[r]) << when << ": an old row was measured again";
            // Last: the fresh layout measures every row again.
            EXPECT_EQ(Table::Shape(table.layout), table.Fresh()) << when;
        }
    }
}

TEST(GridTable, ARemovedRowOrGroupIsNeverReachedAndTheNextLayoutIsWhole)
{
    for (const Look& look : kLooks) {
        Table table;
        Apply(table, look);
        VelGroupItem* a = table.Fill(L"A", {1, 2, 3});
        VelGroupItem* b = table.Fill(L"B", {1, 2});
        table.Lay();
        const std::string when = Name(look);
        Row* gone = table.rows[1];
        // As the grid removes one: out of its group, then out of the table.
        const VelGroupItem::ItemPtr keep = gone->weak_from_this().lock();
        a->RemoveChild(gone);
        table.layout.ForgetItem(gone);
        table.layout.NoteRowsChanged();
        VelPoint cell;
        EXPECT_EQ(table.layout.GetItemCell(gone, cell), DWORD(VelGridLayout::kStatusNotLaidOut)) << when;
        table.layout.ForgetItem(b);
        for (int y = -5; y <= table.layout.GetContentHeight() + 5; ++y)
            EXPECT_NE(table.layout.GroupAtY(y), b) << when << " at " << y;

        table.groups.erase(table.groups.begin() + 1);
        table.Lay();
        EXPECT_FALSE(table.layout.LastLayoutPlacedNoted()) << when;
        EXPECT_EQ(Table::Shape(table.layout), table.Fresh()) << when;
        EXPECT_EQ(table.layout.GetRowCount(), 3) << when << ": A's header and its two rows left";
    }
}

TEST(GridTable, HitTestsFindCellsRowsAndRectanglesAndMissOutsideTheTable)
{
    // Three columns of 40 pixels: a group row of 30, then rows of 20: bottoms 30, 50, 70, 90.
    Table table;
    table.settings.columns = 3;
    table.Fill(L"G", {1, 2, 3, 4, 5, 6, 7});
    ASSERT_EQ(table.Lay(), 40);
    ASSERT_EQ(table.layout.GetRowCount(), 4);
    struct Case {
        int x, y;
        VelPoint cell;
    };
    const Case cases[] = {
        {0, 0, VelPoint(0, 0)},
        {119, 30, VelPoint(2, 0)},
        {40, 31, VelPoint(1, 1)},
        {80, 90, VelPoint(2, 3)},
        {0, 91, kNone},
        {120, 40, kNone},
        {-1, 40, kNone},            // left of the view: unsigned, past the last column
        {10, -20, VelPoint(0, 0)},  // pulled past the top: the first row
    };
    for (const Case& c : cases)
        EXPECT_EQ(table.layout.CellAtPoint(VelPoint(c.x, c.y)), c.cell) << c.x << "," << c.y;
    EXPECT_EQ(table.layout.RowAtY(50), 1) << "a row's bottom belongs to it";
    EXPECT_EQ(table.layout.RowAtY(51), 2);
    EXPECT_EQ(TextOf(table.layout.GetCell(0, 3)), L"G7");
    EXPECT_EQ(table.layout.GetCell(1, 3), nullptr) << "the last row is padded with empty cells";
    EXPECT_EQ(table.layout.GetCell(3, 1), nullptr);
    VelPoint cell;
    ASSERT_EQ(table.layout.GetItemCell(table.rows[4], cell), 0u);
    EXPECT_EQ(cell, VelPoint(1, 2));

    // Rectangles in a view 60 high scrolled to 25: tops and bottoms clamped into it.
    const VelRect view(0, 0, kWidth, 60);
    EXPECT_EQ(table.layout.GetCellRect(table.groups[0].get(), VelPoint(0, 0), 25, view), VelRect(0, 0, kWidth, 5));
    EXPECT_EQ(table.layout.GetCellRect(table.rows[4], VelPoint(1, 2), 25, view), VelRect(40, 26, 80, 45));
    EXPECT_EQ(table.layout.GetCellRect(table.rows[6], VelPoint(0, 3), 25, view), VelRect(0, 46, 40, 60));
    EXPECT_EQ(table.layout.GetCellRect(nullptr, VelPoint(0, 4), 25, view), VelRect()) << "past the table";

    // Visible bands, then clamped into the table.
    struct Band {
        int position, height;
        bool any;
        int first, last;
    };
    const Band bands[] = {{25, 60, true, 0, 3}, {55, 10, true, 2, 2}, {-40, 20, true, 0, 0}, {91, 40, false, 0, 0}};
    for (const Band& band : bands) {
        int first = 0;
        int last = 0;
        table.layout.GetVisibleRows(band.position, band.height, first, last);
        ASSERT_EQ(table.layout.ClampRows(first, last), band.any) << band.position;
        if (band.any) {
            EXPECT_EQ(VelPoint(first, last), VelPoint(band.first, band.last)) << band.position;
        }
    }
}

TEST(GridTable, RowMetricsFollowTheSettingsTheSeparatorsAndTheItems)
{
    Table table;
    table.settings.separatorStyle = 1;
    table.settings.separatorWidth = 2;
    table.settings.rowHeight = -1;
    VelGroupItem* a = table.Fill(L"A", {1, 22, 333});
    table.Lay();
    // The header keeps its height at the top; a cell row after the header gets
    // one line (its own), after a cell row two (the one above and its own).
    EXPECT_EQ(table.layout.GetRowBottom(0), kGroupRow);
    EXPECT_EQ(table.layout.GetRowBottom(1), kGroupRow + 12 + 2);
    EXPECT_EQ(table.layout.GetRowBottom(2), kGroupRow + 14 + 13 + 4);
    EXPECT_EQ(table.layout.GetRowStart(2), table.layout.GetRowBottom(1));
    EXPECT_EQ(table.layout.GetContentHeight(), table.layout.GetRowBottom(3));
    EXPECT_EQ(table.layout.GetTallestRow(), kGroupRow) << "the header is the tallest row";
    EXPECT_EQ(table.layout.GetRowHeight(0), kGroupRow) << "a group row's height is stored";
    EXPECT_EQ(table.layout.GetRowHeight(1), -1) << "a cell row answers the setting, here: measure it";
    EXPECT_EQ(table.layout.GetRowHeight(4), -1) << "past the table";
    EXPECT_EQ(table.layout.GetRowHeight(-1), -1);
    EXPECT_EQ(table.layout.MeasureRow(nullptr, 3), 14);
    EXPECT_EQ(table.layout.MeasureRow(nullptr, 9), 0) << "a row of empty cells";

    // A collapsed group keeps its header and places none of its rows.
    a->SetCollapsed(true);
    table.layout.NoteRowsChanged();
    table.Lay();
    EXPECT_EQ(table.layout.GetRowCount(), 1);
    EXPECT_EQ(table.layout.GetContentHeight(), kGroupRow);
}

TEST(GridTable, EachRowTakesTheLinesTheStyleDrawsAboveItAndBelowIt)
{
    // Rows: A's header, A1 (12), A22 (13), B's header, B1 (12); lines 2 wide.
    struct Case {
        int style;
        bool groupSeparators;
        std::vector<int> heights;
    };
    const Case cases[] = {
        {0, true, {30, 12, 13, 30, 12}},   // no lines at all
        {2, true, {30, 12, 13, 30, 12}},   // nor here
        {1, false, {30, 14, 17, 32, 14}},  // a cell row's own line, and one above it after a cell row
        {3, true, {30, 16, 17, 32, 16}},   // next to a group too
    };
    for (const Case& c : cases) {
        Table table;
        table.settings.separatorStyle = c.style;
        table.settings.groupSeparators = c.groupSeparators;
        table.settings.separatorWidth = 2;
        table.settings.rowHeight = -1;
        table.Fill(L"A", {1, 22});
        table.Fill(L"B", {1});
        table.Lay();
        std::vector<int> heights;
        for (int r = 0; r < table.layout.GetRowCount(); ++r)
            heights.push_back(table.layout.GetRowBottom(r) - table.layout.GetRowStart(r));
        EXPECT_EQ(heights, c.heights) << "style " << c.style;
    }
}

TEST(GridTable, InsertionsBelowAHeightAreToldApartFromOnesThatMoveWhatShows)
{
    // A: header to 30, rows of 20 to 130; C: header to 160, rows to 260.
    struct Case {
        const wchar_t* group;  // the group gaining the row; new when it is not there
        const wchar_t* row;
        int bottom;
        bool below;
    };
    const Case cases[] = {
        {L"C", L"C9", 100, true},   // last in a group below the cut
        {L"C", L"C0", 100, true},   // first in it: still below
        {L"A", L"A9", 100, true},   // after the cut row of the group at the cut
        {L"A", L"A0", 100, false},  // before it: the rows on screen move
        {L"A", L"A9", 200, false},  // the cut is further down now
        {L"B", L"B1", 100, true},   // a new group between, below the cut
        {L"0", L"01", 100, false},  // a new group before every other
        {L"C", L"C9", 400, false},  // a cut below the content: nothing lands below it
    };
    for (const Case& c : cases) {
        Table table;
        table.Fill(L"A", {1, 2, 3, 4, 5});
        table.Fill(L"C", {1, 2, 3, 4, 5});
        table.Lay();
        ASSERT_EQ(table.layout.GetContentHeight(), 260);
        EXPECT_FALSE(table.layout.InsertionsOnlyBelow(100)) << "nothing noted";
        VelGroupItem* group = table.Group(c.group);
        if (!group)
            group = table.AddGroup(c.group);
        table.Add(group, c.row);
        EXPECT_EQ(table.layout.InsertionsOnlyBelow(c.bottom), c.below) << c.row << " below " << c.bottom;
        table.Lay();
        EXPECT_TRUE(table.layout.LastLayoutPlacedNoted()) << c.row;
        EXPECT_EQ(Table::Shape(table.layout), table.Fresh()) << c.row;
    }
}

TEST(GridTable, AMovedRowLandsWhereAWholeLayoutPutsItAndNoOtherRowIsMeasured)
{
    // A row renamed, then moved as a list moves it: re-sorted in its group,
    // or out of one group and into another, made for it when missing.
    struct Move {
        const wchar_t* row;
        const wchar_t* to;  // the group that holds it afterwards
        const wchar_t* text;
        bool placed;  // moved without a whole layout
    };
    const Move moves[] = {
        {L"B4", L"B", L"B9", true},   // down in its group
        {L"B8", L"B", L"B0", true},   // up in it
        {L"D5", L"D", L"D5", true},   // where it was
        {L"B4", L"D", L"D4", true},   // into a group below
        {L"D5", L"B", L"B5", true},   // into a group above
        {L"D3", L"C", L"C3", true},   // into a new group between
        {L"F1", L"B", L"B1", false},  // out of a group it leaves empty: the group hides
    };
    for (const Look& look : kLooks) {
        for (const Move& move : moves) {
            Table table;
            Apply(table, look);
            table.Fill(L"B", {2, 4, 8});
            table.Fill(L"D", {3, 5});
            table.Fill(L"F", {1});
            table.Lay();
            Row* row = nullptr;
            for (Row* r : table.rows)
                if (r->GetText() == move.row)
                    row = r;
            ASSERT_NE(row, nullptr);
            VelGroupItem* from = row->GetParentGroups().front();
            std::vector<int> before;
            for (Row* r : table.rows)
                before.push_back(r->measures);

            row->SetText(move.text);
            VelGroupItem* to = table.Group(move.to);
            if (!to)
                to = table.AddGroup(move.to);
            if (to == from) {
                from->ResortChild(row);
            } else {
                const VelGroupItem::ItemPtr keep = row->weak_from_this().lock();
                from->RemoveChild(row);
                from->SetVisible(from->HasChildren());
                to->AddChild(keep);
                table.layout.NoteInserted(row, to);
            }
            table.layout.NoteMoved(row);
            table.Lay();

            const std::string when = Name(look) + ", " + std::string(move.row, move.row + 2) + " to " +
                                     std::string(move.text, move.text + 2);
            EXPECT_EQ(table.layout.LastLayoutPlacedNoted(), move.placed) << when;
            if (move.placed && look.rowHeight == -1)
                for (size_t r = 0; r < table.rows.size(); ++r)
                    if (table.rows[r] != row) {
                        EXPECT_EQ(table.rows[r]->measures, before[r]) << when << ": another row was measured";
                    }
            EXPECT_EQ(Table::Shape(table.layout), table.Fresh()) << when;
        }
    }
}

TEST(GridTable, AFilterStepRightAfterRowsWerePlacedOrMovedMeasuresNoRowAgain)
{
    // The rows changed between two layouts: one added, or one moved.
    for (const bool moved : {false, true}) {
        Table table;
        table.settings.rowHeight = -1;
        VelGroupItem* b = table.Fill(L"B", {2, 4, 8});
        table.Fill(L"D", {3, 5});
        table.Lay();
        if (moved) {
            Row* row = table.rows[0];
            row->SetText(L"B6");
            b->ResortChild(row);
            table.layout.NoteMoved(row);
        } else {
            table.Add(b, L"B6");
        }
        table.Lay();
        ASSERT_TRUE(table.layout.LastLayoutPlacedNoted());
        std::vector<int> before;
        for (Row* row : table.rows)
            before.push_back(row->measures);

        // A filter step hides two rows and hands over what shows.
        table.rows[1]->SetVisible(false);
        table.rows[3]->SetVisible(false);
        std::vector<VelGridLayout::ShownChildren> shown;
        for (const boost::shared_ptr<VelGroupItem>& group : table.groups) {
            VelGridLayout::ShownChildren lists{group.get(), std::vector<uint32_t>()};
            for (size_t p = 0; p < group->GetChildCount(); ++p)
                if (!group->GetChildren()[p]->IsHidden())
                    lists.positions.push_back(uint32_t(p));
            shown.push_back(lists);
        }
        table.layout.SetShownChildren(shown);
        table.Lay();
        const std::string when = moved ? "after a move" : "after an add";
        for (size_t r = 0; r < table.rows.size(); ++r)
            EXPECT_EQ(table.rows[r]->measures, before[r]) << when << ": row " << r << " measured again";
        EXPECT_EQ(Table::Shape(table.layout), table.Fresh()) << when;
    }
}
