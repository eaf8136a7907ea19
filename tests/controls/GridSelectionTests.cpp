// The grid's selection and pressed cell without a window: modes, taps, holds and forgetting.
#include "VelGridLayout.h"
#include "VelGridSelection.h"
#include "VelGroupItem.h"
#include "VelStringItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class FixedRow : public VelStringItem {
public:
    explicit FixedRow(const std::wstring& text) : VelStringItem(text, text, DT_SINGLELINE) {}
    int Measure(VelCanvas*) override { return 20; }
};

// A group header of 30 pixels and four rows of 20 beneath it, 100 wide; the
// selection over that table, with every redraw and change it reports.
class GridSelectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.groupRowHeight = 30;
        group.reset(new VelGroupItem(L"G", L"g:G", 0));
        groups.push_back(group);
        for (const wchar_t* text : {L"r0", L"r1", L"r2", L"r3"}) {
            rows.push_back(new FixedRow(text));
            group->AddChild(VelGroupItem::ItemPtr(rows.back()));
        }
        layout.Layout(nullptr, 100);
    }
    // The content point in the middle of row `row` (0 the header).
    static VelPoint At(int row) { return VelPoint(50, row == 0 ? 15 : 30 + 20 * row - 10); }
    std::wstring Selected() const
    {
        std::wstring out;
        for (VelItem* item : selection.GetItems())
            out += static_cast<VelStringItem*>(item)->GetText() + L" ";
        return out;
    }

    VelGridLayout::Groups groups;
    VelGridLayout::Settings settings;
    VelGridLayout layout{groups, settings};
    boost::shared_ptr<VelGroupItem> group;
    std::vector<VelItem*> rows;  // owned by the group
    std::vector<VelItem*> redrawn;
    int changes = 0;
    VelGridSelection selection{layout, [this](VelItem* item, const VelPoint&, bool) { redrawn.push_back(item); },
                               [this] { ++changes; }};
};

}  // namespace

TEST_F(GridSelectionTest, ModesDecideWhatASelectKeepsAndEachChangeIsToldOnce)
{
    struct Case {
        bool selectable, multi;
        std::vector<int> selects;  // rows; -1 the group header
        const wchar_t* selected;
        int changes;
    };
    const Case cases[] = {
        {false, false, {0, 1}, L"", 0},         // not selectable: nothing
        {true, false, {0, 1}, L"r1 ", 3},       // single: the second clears the first, then selects
        {true, true, {0, 1, 0}, L"r0 r1 ", 2},  // multi: both, the repeat ignored
        {true, true, {-1, 2}, L"r2 ", 1},       // a group is never selected
    };
    for (const Case& c : cases) {
        selection.Clear();
        changes = 0;
        selection.SetMode(c.selectable, c.multi);
        for (int row : c.selects)
            selection.Select(row < 0 ? static_cast<VelItem*>(group.get()) : rows[size_t(row)]);
        EXPECT_EQ(Selected(), c.selected) << c.selectable << c.multi;
        EXPECT_EQ(changes, c.changes) << c.selectable << c.multi;
        for (size_t r = 0; r < rows.size(); ++r)
            EXPECT_EQ(rows[r]->IsSelected(), selection.IsSelected(rows[r])) << "the item's own mark follows";
    }
    // Single selection again with two selected: both go, told once.
    selection.Select(rows[0]);
    ASSERT_EQ(Selected(), L"r2 r0 ");
    changes = 0;
    selection.SetMode(true, false);
    EXPECT_EQ(Selected(), L"");
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(rows[0]->IsSelected());
}

TEST_F(GridSelectionTest, ATouchPressesACellItemAndOnlyNominatesAGroup)
{
    bool pressChanged = false;
    EXPECT_TRUE(selection.Touch(At(2), pressChanged));
    EXPECT_TRUE(pressChanged);
    EXPECT_EQ(selection.GetPressedItem(), rows[1]);
    EXPECT_EQ(selection.GetPressedCell(), VelPoint(0, 2));

    // The same cell again changes nothing.
    pressChanged = false;
    EXPECT_FALSE(selection.Touch(At(2), pressChanged));
    EXPECT_FALSE(pressChanged);

    // Onto another row: the old one is redrawn as not pressed.
    redrawn.clear();
    EXPECT_TRUE(selection.Touch(At(4), pressChanged));
    EXPECT_EQ(redrawn, (std::vector<VelItem*>{rows[1], rows[3]}));
    VelPoint cell;
    EXPECT_EQ(selection.TakeCandidate(cell), rows[3]);
    EXPECT_EQ(cell, VelPoint(0, 4));
    EXPECT_EQ(selection.TakeCandidate(cell), nullptr) << "taken once";

    // The header: a candidate, never pressed.
    pressChanged = false;
    EXPECT_FALSE(selection.Touch(At(0), pressChanged));
    EXPECT_FALSE(pressChanged);
    EXPECT_EQ(selection.GetPressedItem(), rows[3]);
    EXPECT_EQ(selection.TakeCandidate(cell), group.get());

    // A disabled row or no row at all releases the press.
    rows[0]->SetDisabled(true);
    EXPECT_TRUE(selection.Touch(At(1), pressChanged));
    EXPECT_EQ(selection.GetPressedItem(), nullptr);
    EXPECT_EQ(selection.TakeCandidate(cell), nullptr);
    selection.Touch(At(3), pressChanged);
    EXPECT_TRUE(selection.Touch(VelPoint(50, 500), pressChanged));
    EXPECT_EQ(selection.GetPressedItem(), nullptr);
}

TEST_F(GridSelectionTest, AHoldTogglesTheRowOnceAndLeavingTheSpotUndoesWhatItSelected)
{
    selection.SetMode(true, true);
    struct Step {
        bool begin;  // a new press first
        bool nearby;
        int row;
        const wchar_t* selected;
        bool changed, stopTimer;
    };
    const Step steps[] = {
        {true, true, 2, L"r1 ", true, false},    // held on r1: selected, the timer watches on
        {false, true, 2, L"r1 ", false, false},  // still there: nothing more
        {false, false, 2, L"", false, true},     // moved away: undone, nothing left to watch
        {true, true, 3, L"r2 ", true, false},
        {true, true, 3, L"", true, true},    // a hold on a selected row unselects it
        {true, false, 3, L"", false, true},  // a hold that wandered off does nothing
        {true, true, 0, L"", false, true},   // nor one on the header
    };
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i) {
        const Step& s = steps[i];
        if (s.begin)
            selection.BeginPress();
        bool stopTimer = false;
        EXPECT_EQ(selection.Hold(s.nearby, At(s.row), stopTimer), s.changed) << "step " << i;
        EXPECT_EQ(stopTimer, s.stopTimer) << "step " << i;
        EXPECT_EQ(Selected(), s.selected) << "step " << i;
    }
}

TEST_F(GridSelectionTest, AForgottenItemIsNeitherPressedNorACandidateNorUndoneByAHold)
{
    selection.SetMode(true, true);
    bool pressChanged = false;
    selection.Touch(At(1), pressChanged);
    selection.Forget(rows[0]);
    EXPECT_EQ(selection.GetPressedItem(), nullptr);
    VelPoint cell;
    EXPECT_EQ(selection.TakeCandidate(cell), nullptr);

    selection.BeginPress();
    bool stopTimer = false;
    selection.Hold(true, At(2), stopTimer);
    ASSERT_EQ(Selected(), L"r1 ");
    selection.Forget(rows[1]);
    // Leaving the spot has nothing to undo now: the item is gone as far as the press knows.
    EXPECT_FALSE(selection.Hold(false, At(2), stopTimer));
    EXPECT_EQ(Selected(), L"r1 ") << "the selection itself is its owner's to clear";
}
