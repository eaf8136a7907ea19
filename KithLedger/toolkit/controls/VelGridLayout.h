#pragma once
// The grid's table of rows: groups and their children flattened into cells, row heights and bottoms, hit tests.
#include "VelPlatform.h"
#include "VelPoint.h"
#include "VelRect.h"

#include <boost/shared_ptr.hpp>
#include <climits>
#include <cstdint>
#include <vector>

class VelCanvas;
class VelGroupItem;
class VelItem;

// A row-major table of cells made from a list of groups: rows of cell items,
// groups that take a whole row, a height and a bottom for each row and the
// section each group spans. It needs no window, only a canvas to measure
// items with. Not locked: its owner holds its own lock around it.
class VelGridLayout {
public:
    typedef std::vector<boost::shared_ptr<VelGroupItem>> Groups;
    enum : int { kNoCell = INT_MAX };
    enum : DWORD { kStatusNotLaidOut = 0x4060000C };

    // What the rows' heights and places depend on besides the items. The
    // owner keeps it and changes it; the layout reads it as it is.
    struct Settings {
        int columns = 1;
        int rowHeight = 20;       // -1: each row measured from its items
        int groupRowHeight = -1;  // -1: the group's own Measure
        int separatorStyle = 0;   // 1 and 3 draw lines between rows
        int separatorWidth = 1;
        bool groupSeparators = false;
        bool hideEmptyGroups = false;
        bool groupLabels = false;
    };
    // The shown rows of one group, as positions among its children in their order.
    struct ShownChildren {
        VelGroupItem* group;
        std::vector<uint32_t> positions;
    };

    VelGridLayout(const Groups& groups, const Settings& settings);

    // Rebuilds cells and rows for a view `viewWidth` wide; returns the cell
    // width. When all that changed since the last layout is rows and groups
    // noted by NoteInserted and NoteGroupAdded, only they are measured and
    // the rest of the table is kept. The groups must be in order.
    int Layout(VelCanvas* canvas, int viewWidth);
    // A row added to a group; the next layout places it.
    void NoteInserted(VelItem* item, VelGroupItem* group);
    // A group taken in; the next layout places it with its rows, when every
    // one of them was noted by NoteInserted.
    void NoteGroupAdded(VelGroupItem* group);
    // A row already laid out moved: re-sorted in its group, or out of one
    // group and into others. The next layout takes its rows out and puts them
    // back where its groups hold it now, the other rows kept, unless anything
    // else changed too.
    void NoteMoved(VelItem* item);
    // Anything else changed in the groups or their rows: the shown lists go
    // and the next layout builds the table afresh.
    void NoteRowsChanged();
    // The next layout builds the table afresh; the shown lists stay.
    void RequireFullLayout();
    // The view's width may have changed: a new width lays every row out
    // again; a new height alone leaves the rows where they are.
    void NoteResized(int viewWidth);
    // True when the next layout only places noted rows and groups, and every
    // one of them lands below content y `bottom`: the rows above it keep
    // their places. The groups must be in order.
    bool InsertionsOnlyBelow(int bottom) const;
    // Whether the last layout only placed noted rows and groups.
    bool LastLayoutPlacedNoted() const { return m_lastLayoutInserted; }
    // Whether the next layout may place groups noted by NoteGroupAdded.
    bool HasAddedGroups() const { return !m_addedGroups.empty(); }

    // For an owner that has just shown and hidden rows and knows which of each
    // group's children show now: the next layouts place those and ask no
    // hidden row, until the groups or their rows change.
    void SetShownChildren(std::vector<ShownChildren> shown);
    // Those of the group at `index` of the groups, or null when they are not
    // known or no longer hold.
    const ShownChildren* GetShownChildren(size_t index, const VelGroupItem* group) const;
    // Moves on with every change to the groups or their rows.
    unsigned GetRowsGeneration() const { return m_rowsGeneration; }

    // (column, row) of a content point (view y plus the scroll position), or
    // (kNoCell, kNoCell) past the last row or column.
    VelPoint CellAtPoint(const VelPoint& point) const;
    // The first row whose bottom is at or below y; the row count when none is.
    int RowAtY(int y) const;
    DWORD GetItemCell(const VelItem* item, VelPoint& cell) const;
    // The cell's rectangle in the coordinates of a view `view` scrolled to `position`.
    VelRect GetCellRect(const VelItem* item, const VelPoint& cell, int position, const VelRect& view) const;
    void GetVisibleRows(int position, int height, int& first, int& last) const;
    // Rows [first, last] of the table, ordered, or false when the band holds none.
    bool ClampRows(int& first, int& last) const;
    VelGroupItem* GroupAtY(int y) const;
    // The stored height of a group row, the row height setting for others, -1 past the table.
    int GetRowHeight(int row) const;
    // The tallest item of the row, -1 with no columns.
    int MeasureRow(VelCanvas* canvas, int row) const;

    int GetRowCount() const { return int(m_rowBottoms.size()); }
    // Where row `row` ends, in content coordinates.
    int GetRowBottom(int row) const { return m_rowBottoms[size_t(row)]; }
    // Where row `row` starts: the bottom of the row above it.
    int GetRowStart(int row) const { return row == 0 ? 0 : m_rowBottoms[size_t(row - 1)]; }
    int GetContentHeight() const { return m_rowBottoms.empty() ? 0 : m_rowBottoms.back(); }
    // The cell table entry, null for an empty cell or one past the table.
    VelItem* GetCell(int column, int row) const;
    int GetCellWidth() const { return m_cellWidth; }
    int GetTallestRow() const { return m_tallestRow; }
    bool IsSeparated() const { return m_settings.separatorStyle == 1 || m_settings.separatorStyle == 3; }
    const Settings& GetSettings() const { return m_settings; }

    // Drops every reference to an item that is about to go, so that nothing
    // reaches it before the next layout.
    void ForgetItem(const VelItem* item);
    // Drops the whole table until the next layout.
    void ForgetAll();

private:
    struct Section {
        int end;
        VelGroupItem* group;
        int headerRow;
    };
    // A row an insertion puts in before old row `before`.
    struct NewRow {
        int before;
        VelItem* item;
        BYTE kind;
        int base;
    };
    struct Insertion {
        VelItem* item;
        VelGroupItem* group;
    };
    // A group as the last layout placed it.
    struct GroupShot {
        VelGroupItem* group;
        size_t children;
        int firstRow;
        int rows;
        bool headerShown;
        bool collapsed;
        // Its rows are its children, one each, in order: new ones can go between them.
        bool patchable;
    };
    // The settings and the theme a table was measured with.
    struct Params {
        Settings settings;
        const void* theme;
        bool operator==(const Params& other) const;
    };
    // How a group's children were placed.
    struct PlacedChildren {
        size_t shown;
        bool cellsOnly;
    };
    // The noted rows and groups laid against the table as it stands.
    struct InsertPlan {
        std::vector<const VelItem*> inserted;  // by address
        std::vector<int> shotOf;               // a group's old shot, -1 for a new group
        std::vector<size_t> added;             // noted rows a group
        std::vector<NewRow> rows;
        std::vector<GroupShot> shots;
    };
    enum RowKind : BYTE { kCellRow = 0, kGroupRow = 1, kWholeRow = 2 };
    enum : size_t { kMostInserted = 512, kMostMoved = 16 };

    static RowKind KindOf(const VelItem* item);
    // A collapsed group: the children after it are not placed.
    static bool EndsRun(const VelItem* item);
    Params CurrentParams() const;
    size_t Columns() const { return size_t(m_settings.columns); }

    // The cell table, and the kind and height without separators of each row.
    void BuildCells(VelCanvas* canvas);
    void StartTable();
    // Whether the shown lists may serve, with the heights kept for them made current.
    bool PrepareChildBases();
    // The heights kept for the shown lists, taken from the table where it was
    // laid out for these very rows; -1 (to be measured) elsewhere.
    void SeedChildBases();
    GroupShot PlaceGroup(VelCanvas* canvas, size_t index, bool shownLists);
    PlacedChildren PlaceShownChildren(VelCanvas* canvas, size_t index, const ShownChildren& shown);
    PlacedChildren PlaceAllChildren(VelCanvas* canvas, size_t index, bool shownLists);
    // Appends the item's cells; false when it is hidden.
    bool Place(VelItem* item);
    // Measures the rows whose cells are all in.
    void MeasureFilled(VelCanvas* canvas);
    int MeasureBase(VelCanvas* canvas, int row, RowKind kind) const;

    // Whether only noted rows and groups changed, as far as the settings and
    // the groups' count tell.
    bool MayLayoutInserted() const;
    // Takes the moved rows out of the table and notes them as inserted into
    // the groups that hold them now; false when the table cannot be patched so.
    bool TakeOutMoved();
    void TakeOutRow(size_t row, size_t shot);
    // The noted rows by address; false when one is hidden or takes a whole row.
    bool SortedInsertions(std::vector<const VelItem*>* out) const;
    // Places the noted rows into the table as it stands; false, with the
    // table untouched, when anything else changed.
    bool LayoutInserted(VelCanvas* canvas);
    // Each group's old shot, or -1 for one of the noted new groups.
    bool MatchShots(InsertPlan& plan) const;
    // Each group's count of noted rows, checked against what it holds now.
    bool CountInsertions(InsertPlan& plan) const;
    bool PlanRows(VelCanvas* canvas, InsertPlan& plan) const;
    bool PlanNewGroup(VelCanvas* canvas, VelGroupItem* group, int nextRow, InsertPlan& plan) const;
    bool PlanGroupRows(VelCanvas* canvas, VelGroupItem* group, size_t added, const GroupShot& old,
                       InsertPlan& plan) const;
    // A row noted as inserted, measured as a whole layout measures it; false for any other.
    bool PlanNewRow(VelCanvas* canvas, VelItem* child, int before, InsertPlan& plan) const;
    void ApplyPlan(const std::vector<NewRow>& rows);

    // Bottoms, group sections and the tallest row from the rows' heights,
    // from the first row changed since the last layout down.
    void AccumulateRows();
    // The sections above row `from` kept; the group open at it and its header row.
    void KeepSectionsAbove(int from, VelGroupItem*& group, int& groupRow);
    int SeparatorAbove(int row) const;

    const Groups& m_groups;
    const Settings& m_settings;
    int m_cellWidth;
    std::vector<VelItem*> m_cells;
    std::vector<int> m_rowBottoms;
    std::vector<Section> m_sections;
    int m_tallestRow;
    // Kept between layouts, a row each: its kind and its height without separators.
    std::vector<BYTE> m_rowKinds;
    std::vector<int> m_rowBases;
    std::vector<GroupShot> m_groupShots;
    std::vector<Insertion> m_inserted;
    std::vector<const VelGroupItem*> m_addedGroups;
    std::vector<VelItem*> m_moved;
    bool m_needsFullLayout;
    bool m_lastLayoutInserted;  // the last layout only placed noted rows
    int m_firstChangedRow;      // INT_MAX when no row changed since the last layout
    Params m_params;
    unsigned m_rowsGeneration;
    unsigned m_shownGeneration;
    std::vector<ShownChildren> m_shownChildren;
    // Measured heights without separators of the children placed from the
    // shown lists, a vector a group by its index, -1 not measured yet: rows
    // shown again after a filter step are not measured again, and a cell row
    // measured before is placed without reaching the row at all. They hold
    // for one rows generation and one set of parameters.
    std::vector<std::vector<int>> m_childBases;
    std::vector<std::vector<BYTE>> m_childKinds;  // the row kind of each, once measured
    unsigned m_childBasesGeneration;
    Params m_childBasesParams;
    // The rows generation the table was last laid out for, while it holds.
    unsigned m_tableGeneration;
    bool m_tableHolds;
};
