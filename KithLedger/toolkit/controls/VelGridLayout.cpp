// The grid's table of rows: building it, measuring its rows, and the hit tests over it.
#include "VelGridLayout.h"

#include "VelGroupItem.h"
#include "VelTheme.h"

#include <algorithm>
#include <cstdlib>

namespace {

// How far ahead a walk over a group's rows asks for the next ones.
const size_t kRowsAhead = 8;

}  // namespace

// A full layout is required from the start, so the first Layout builds the whole table.
VelGridLayout::VelGridLayout(const Groups& groups, const Settings& settings)
    : m_groups(groups), m_settings(settings), m_cellWidth(0), m_tallestRow(INT_MIN), m_needsFullLayout(true),
      m_lastLayoutInserted(false), m_firstChangedRow(0), m_params(), m_rowsGeneration(0), m_shownGeneration(0),
      m_childBasesGeneration(0), m_childBasesParams(), m_tableGeneration(0), m_tableHolds(false)
{
}

// Two sets match when the theme and every setting that shapes the table are equal; kept row
// heights are reused only on a match.
bool VelGridLayout::Params::operator==(const Params& other) const
{
    const Settings& a = settings;
    const Settings& b = other.settings;
    return a.columns == b.columns && a.rowHeight == b.rowHeight && a.groupRowHeight == b.groupRowHeight &&
           a.separatorStyle == b.separatorStyle && a.separatorWidth == b.separatorWidth &&
           a.groupSeparators == b.groupSeparators && a.hideEmptyGroups == b.hideEmptyGroups &&
           a.groupLabels == b.groupLabels && theme == other.theme;
}

VelGridLayout::Params VelGridLayout::CurrentParams() const
{
    Params params;
    params.settings = m_settings;
    params.theme = CurrentTheme;
    return params;
}

int VelGridLayout::Layout(VelCanvas* canvas, int viewWidth)
{
    // When LayoutInserted reports false, the whole table is rebuilt and the row bottoms are summed
    // again from row 0.
    m_lastLayoutInserted = LayoutInserted(canvas);
    if (!m_lastLayoutInserted) {
        BuildCells(canvas);
        m_firstChangedRow = 0;
    }
    // Bottoms are summed from m_firstChangedRow, which a rebuild sets to 0.
    AccumulateRows();
    m_params = CurrentParams();
    // The pending notes are spent, so the next layout starts with none.
    m_inserted.clear();
    m_addedGroups.clear();
    m_moved.clear();
    m_needsFullLayout = false;
    // The table is stamped with this rows generation, which SeedChildBases checks before reading
    // its heights.
    m_tableGeneration = m_rowsGeneration;
    m_tableHolds = true;
    // The view width's magnitude is divided by the column count: width 480 in 3 columns gives
    // cells 160 wide, and width -480 gives the same.
    m_cellWidth = int(unsigned(std::abs(viewWidth)) / unsigned(m_settings.columns));
    return m_cellWidth;
}

void VelGridLayout::NoteInserted(VelItem* item, VelGroupItem* group)
{
    // Each note bumps the generation, which makes the shown lists and the kept child heights
    // stale.
    ++m_rowsGeneration;
    m_shownChildren.clear();
    // Once a full layout is due, notes are dropped, since the rebuild covers them.
    if (m_needsFullLayout)
        return;
    // Past a few hundred rows at once a whole layout costs no more.
    if (m_inserted.size() >= kMostInserted) {
        RequireFullLayout();
        return;
    }
    m_inserted.push_back(Insertion{item, group});
}

void VelGridLayout::NoteGroupAdded(VelGroupItem* group)
{
    ++m_rowsGeneration;
    m_shownChildren.clear();
    if (m_needsFullLayout)
        return;
    // A loader's batch brings a few new groups at most; more take a whole layout.
    if (m_addedGroups.size() >= kMostInserted) {
        RequireFullLayout();
        return;
    }
    m_addedGroups.push_back(group);
}

void VelGridLayout::NoteMoved(VelItem* item)
{
    ++m_rowsGeneration;
    m_shownChildren.clear();
    // An item already noted as moved is not noted twice.
    if (m_needsFullLayout || std::find(m_moved.begin(), m_moved.end(), item) != m_moved.end())
        return;
    // Each costs a walk over the table: past a few, a whole layout costs no more.
    if (m_moved.size() >= kMostMoved) {
        RequireFullLayout();
        return;
    }
    m_moved.push_back(item);
}

void VelGridLayout::NoteRowsChanged()
{
    ++m_rowsGeneration;
    m_shownChildren.clear();
    RequireFullLayout();
}

// Only a one-column table whose width is unchanged keeps its table: one column and width -480
// against cells 480 wide keeps it, while any resize with 3 columns rebuilds.
void VelGridLayout::NoteResized(int viewWidth)
{
    // Rows are as wide as the view; nothing else in the table follows its size.
    if (m_settings.columns != 1 || std::abs(viewWidth) != m_cellWidth)
        RequireFullLayout();
}

void VelGridLayout::RequireFullLayout()
{
    // The pending notes are cleared because the rebuild takes their place.
    m_needsFullLayout = true;
    m_inserted.clear();
    m_addedGroups.clear();
    m_moved.clear();
}

void VelGridLayout::SetShownChildren(std::vector<ShownChildren> shown)
{
    m_shownChildren = std::move(shown);
    // The lists are stamped with the current generation, so any later note makes them stale;
    // setting them forces a rebuild that uses them.
    m_shownGeneration = m_rowsGeneration;
    RequireFullLayout();
}

const VelGridLayout::ShownChildren* VelGridLayout::GetShownChildren(size_t index, const VelGroupItem* group) const
{
    // Stale or empty lists give null, and PlaceGroup then places every child.
    if (m_shownGeneration != m_rowsGeneration || m_shownChildren.empty())
        return nullptr;
    // Both lists keep the groups' order, so the same index nearly always holds.
    if (index < m_shownChildren.size() && m_shownChildren[index].group == group)
        return &m_shownChildren[index];
    // Otherwise the group is looked up by pointer in a linear search.
    for (const ShownChildren& shown : m_shownChildren)
        if (shown.group == group)
            return &shown;
    return nullptr;
}

VelGridLayout::RowKind VelGridLayout::KindOf(const VelItem* item)
{
    // Null counts as a cell row, which is how an empty slot at column 0 is classed.
    if (!item || item->IsCellItem())
        return kCellRow;
    // A whole-row item that is not a group item takes the whole row but is not a group header.
    return dynamic_cast<const VelGroupItem*>(item) ? kGroupRow : kWholeRow;
}

bool VelGridLayout::EndsRun(const VelItem* item)
{
    // A collapsed group ends a run, and the children after it are not placed.
    return !item->IsCellItem() && item->IsGroup() && item->IsCollapsed();
}

int VelGridLayout::MeasureBase(VelCanvas* canvas, int row, RowKind kind) const
{
    VelItem* first = m_cells[size_t(row) * Columns()];
    // Cell rows take the fixed row height, or at -1 the tallest item in the row; other rows take
    // the group row height, or at -1 the measure of the row's first item.
    if (kind == kCellRow) {
        const int height = m_settings.rowHeight;
        return height == -1 ? MeasureRow(canvas, row) : height;
    }
    const int height = m_settings.groupRowHeight;
    return height == -1 ? first->Measure(canvas) : height;
}

void VelGridLayout::MeasureFilled(VelCanvas* canvas)
{
    // Each row is measured once its cells are in, while they are still at
    // hand: a second walk over many thousand rows would reach each again.
    const size_t columns = Columns();
    // Each row whose cells are complete and not yet measured is measured; a partly filled last row
    // waits. With 3 columns, 7 cells and 2 rows measured, 9 exceeds 7, so nothing more is
    // measured.
    while ((m_rowKinds.size() + 1) * columns <= m_cells.size()) {
        const int row = int(m_rowKinds.size());
        const RowKind kind = KindOf(m_cells[size_t(row) * columns]);
        m_rowKinds.push_back(BYTE(kind));
        m_rowBases.push_back(MeasureBase(canvas, row, kind));
    }
}

bool VelGridLayout::Place(VelItem* item)
{
    const size_t columns = Columns();
    const bool wholeRow = !item->IsCellItem();
    if (wholeRow) {
        // A whole-row item starts a fresh row, so the row being filled is padded with empty slots.
        while (m_cells.size() % columns)
            m_cells.push_back(nullptr);
        // With hideEmptyGroups on, a whole-row item's visibility is set again at each placement
        // from whether it has children.
        if (m_settings.hideEmptyGroups)
            item->SetVisible(item->HasChildren());
    }
    const bool shown = !item->IsHidden();
    if (shown) {
        m_cells.push_back(item);
        // A whole-row item fills every column of its row with itself, so GetCell finds it at any
        // column.
        if (wholeRow)
            while (m_cells.size() % columns)
                m_cells.push_back(item);
    }
    // A hidden item takes no slot, and the result tells the caller whether one was used.
    return shown;
}

void VelGridLayout::StartTable()
{
    const size_t columns = Columns();
    size_t items = 0;
    for (const Groups::value_type& group : m_groups)
        items += group->GetChildCount();
    m_cells.clear();
    // Room for the items rounded up to whole rows: 10 items in 3 columns reserve 12 cells. Headers
    // and padding may still grow it.
    m_cells.reserve((items + columns - 1) / columns * columns);
    m_groupShots.clear();
    m_groupShots.reserve(m_groups.size());
    m_rowKinds.clear();
    m_rowBases.clear();
    m_rowKinds.reserve(m_cells.capacity() / columns);
    m_rowBases.reserve(m_cells.capacity() / columns);
}

bool VelGridLayout::PrepareChildBases()
{
    // The shown lists spare the walk over hidden rows; heights measured for
    // them before are kept while the rows and the parameters are the same.
    if (Columns() != 1 || m_settings.hideEmptyGroups)
        return false;
    const Params params = CurrentParams();
    // Kept heights are seeded again when the rows or the parameters have changed since they were
    // kept.
    if (m_childBasesGeneration != m_rowsGeneration || !(m_childBasesParams == params)) {
        SeedChildBases();
        m_childBasesGeneration = m_rowsGeneration;
        m_childBasesParams = params;
    }
    // Both lists are sized to the group count so that child placement can index them by group.
    m_childBases.resize(m_groups.size());
    m_childKinds.resize(m_groups.size());
    return true;
}

void VelGridLayout::SeedChildBases()
{
    m_childBases.clear();
    m_childKinds.clear();
    // A layout that only placed new or moved rows left the heights kept for
    // the shown lists behind; the table it made has them.
    if (!m_tableHolds || m_tableGeneration != m_rowsGeneration || !(m_params == CurrentParams()) ||
        m_groupShots.size() != m_groups.size() || m_rowKinds.size() != m_cells.size())
        return;
    m_childBases.resize(m_groups.size());
    m_childKinds.resize(m_groups.size());
    for (size_t g = 0; g < m_groups.size(); ++g) {
        const GroupShot& shot = m_groupShots[g];
        // Only a group whose shot matches it, that was patchable and not collapsed gives heights;
        // the others stay empty and are measured again.
        if (shot.group != m_groups[g].get() || !shot.patchable || shot.collapsed)
            continue;
        // One row a child, in the children's order, after the header.
        const size_t first = size_t(shot.firstRow) + (shot.headerShown ? 1 : 0);
        // A shot with firstRow 10, a shown header and 4 children copies the bases of rows 11 to
        // 14.
        m_childBases[g].assign(m_rowBases.begin() + first, m_rowBases.begin() + first + shot.children);
        m_childKinds[g].assign(shot.children, BYTE(kCellRow));
    }
}

void VelGridLayout::BuildCells(VelCanvas* canvas)
{
    // First: the table as it stands may give the heights kept for the shown lists.
    const bool shownLists = PrepareChildBases();
    // StartTable clears the table only after the seeding above has read it; swapped, there would
    // be nothing to seed from.
    StartTable();
    for (size_t g = 0; g < m_groups.size(); ++g)
        m_groupShots.push_back(PlaceGroup(canvas, g, shownLists));
    // The last row is padded to a whole row before the final measure.
    while (m_cells.size() % Columns())
        m_cells.push_back(nullptr);
    MeasureFilled(canvas);
}

VelGridLayout::GroupShot VelGridLayout::PlaceGroup(VelCanvas* canvas, size_t index, bool shownLists)
{
    const size_t columns = Columns();
    VelGroupItem* group = m_groups[index].get();
    GroupShot shot;
    shot.group = group;
    shot.children = group->GetChildCount();
    // The group's first row is its header's row, or the first child's row when the header is
    // hidden.
    shot.firstRow = int(m_cells.size() / columns);
    shot.headerShown = Place(group);
    // The header row is measured before its children fill the table.
    MeasureFilled(canvas);
    shot.collapsed = EndsRun(group);
    PlacedChildren placed = {0, true};
    const ShownChildren* shown = shownLists ? GetShownChildren(index, group) : nullptr;
    // A collapsed group places no children; an expanded one follows its shown list when one is
    // current, and otherwise walks every child.
    if (!shot.collapsed && shown)
        placed = PlaceShownChildren(canvas, index, *shown);
    else if (!shot.collapsed)
        placed = PlaceAllChildren(canvas, index, shownLists);
    // One row a child, in the children's order: what an insertion can patch.
    shot.patchable = columns == 1 && placed.cellsOnly && placed.shown == shot.children;
    // These are the rows the group took, header and children included.
    shot.rows = int(m_cells.size() / columns) - shot.firstRow;
    return shot;
}

VelGridLayout::PlacedChildren VelGridLayout::PlaceShownChildren(VelCanvas* canvas, size_t index,
                                                                const ShownChildren& shown)
{
    // One column: each child is a row of its own.
    const std::vector<VelGroupItem::ItemPtr>& children = m_groups[index]->GetChildren();
    std::vector<int>& bases = m_childBases[index];
    std::vector<BYTE>& kinds = m_childKinds[index];
    // Positions not seen before start unmeasured at -1.
    bases.resize(children.size(), -1);
    kinds.resize(children.size(), BYTE(kCellRow));
    PlacedChildren placed = {0, true};
    for (const uint32_t position : shown.positions) {
        // Positions are taken in list order, and one past the children ends the list.
        if (position >= children.size())
            break;
        VelItem* child = children[position].get();
        int& base = bases[position];
        // A cell row measured before is placed as it was, without reaching the row.
        if (base >= 0 && kinds[position] == kCellRow) {
            m_cells.push_back(child);
            m_rowKinds.push_back(BYTE(kCellRow));
            m_rowBases.push_back(base);
            ++placed.shown;
            continue;
        }
        // Otherwise the child is placed as usual, and a hidden child takes no row.
        if (!Place(child))
            continue;
        ++placed.shown;
        // The index is taken before the push, so it is the row this child fills; with one column
        // its first cell is the child.
        const int row = int(m_rowKinds.size());
        const RowKind kind = KindOf(child);
        m_rowKinds.push_back(BYTE(kind));
        // A height kept for a non-cell row is reused; only an unmeasured position is measured and
        // has its kind recorded.
        if (base < 0) {
            base = MeasureBase(canvas, row, kind);
            kinds[position] = BYTE(kind);
        }
        m_rowBases.push_back(base);
        placed.cellsOnly = placed.cellsOnly && kind == kCellRow;
        if (EndsRun(child)) {
            placed.cellsOnly = false;
            break;
        }
    }
    return placed;
}

VelGridLayout::PlacedChildren VelGridLayout::PlaceAllChildren(VelCanvas* canvas, size_t index, bool shownLists)
{
    const std::vector<VelGroupItem::ItemPtr>& children = m_groups[index]->GetChildren();
    // The heights measured here serve the layouts from shown lists that follow.
    std::vector<int>* bases = shownLists ? &m_childBases[index] : nullptr;
    std::vector<BYTE>* kinds = shownLists ? &m_childKinds[index] : nullptr;
    if (bases) {
        bases->resize(children.size(), -1);
        kinds->resize(children.size(), BYTE(kCellRow));
    }
    PlacedChildren placed = {0, true};
    for (size_t position = 0; position < children.size(); ++position) {
        // The item eight places ahead is asked to prefetch, so it is ready by the time it is
        // placed.
        if (position + kRowsAhead < children.size())
            children[position + kRowsAhead]->Prefetch();
        VelItem* child = children[position].get();
        const bool shown = Place(child);
        if (shown)
            ++placed.shown;
        // With one column every shown child completes a row, so it is measured here.
        MeasureFilled(canvas);
        // The last row pushed belongs to this child only with one column, which is the only case
        // where shownLists is true.
        if (shown && bases) {
            (*bases)[position] = m_rowBases.back();
            (*kinds)[position] = m_rowKinds.back();
        }
        placed.cellsOnly = placed.cellsOnly && child->IsCellItem();
        if (EndsRun(child)) {
            placed.cellsOnly = false;
            break;
        }
    }
    return placed;
}

void VelGridLayout::AccumulateRows()
{
    const int columns = m_settings.columns;
    const int rows = int(m_cells.size()) / columns;
    // Rows above the first changed one keep their heights: a row's separator
    // depends only on the row above it.
    const int from = std::min(m_firstChangedRow, rows);
    // Reset, so that a later patch can lower it to its own first changed row.
    m_firstChangedRow = INT_MAX;
    VelGroupItem* group = nullptr;
    int groupRow = -1;
    // Sections above the start are kept, and the one still open is reopened so that the loop
    // carries it on.
    KeepSectionsAbove(from, group, groupRow);
    m_rowBottoms.resize(size_t(rows));
    const bool separated = IsSeparated();
    const int width = m_settings.separatorWidth;
    m_tallestRow = INT_MIN;
    int bottom = 0;
    // Rows above the start keep their bottoms, and only the tallest height is taken again from
    // them.
    for (int r = 0; r < from; ++r) {
        m_tallestRow = std::max(m_tallestRow, m_rowBottoms[size_t(r)] - bottom);
        bottom = m_rowBottoms[size_t(r)];
    }
    for (int r = from; r < rows; ++r) {
        const RowKind kind = RowKind(m_rowKinds[size_t(r)]);
        // A row's height is its base plus the separator above it, plus the separator width for a
        // cell row when separated: base 40 and width 1 after a cell row give 42.
        int height = m_rowBases[size_t(r)] + SeparatorAbove(r);
        if (kind == kCellRow) {
            height += separated ? width : 0;
        } else if (kind == kGroupRow) {
            // A group row closes the previous group's section at the current bottom, which is the
            // top of this header.
            if (group)
                m_sections.push_back(Section{bottom, group, groupRow});
            group = static_cast<VelGroupItem*>(m_cells[size_t(r * columns)]);
            groupRow = r;
        }
        bottom += height;
        m_tallestRow = std::max(m_tallestRow, height);
        m_rowBottoms[size_t(r)] = bottom;
    }
    // The last group's section ends at the bottom of the table.
    if (group)
        m_sections.push_back(Section{bottom, group, groupRow});
}

void VelGridLayout::KeepSectionsAbove(int from, VelGroupItem*& group, int& groupRow)
{
    // The sections of the groups that end above it stay; the one open at it is closed again.
    size_t kept = 0;
    // Counts the sections whose header lies above the start.
    while (from > 0 && kept < m_sections.size() && m_sections[kept].headerRow < from)
        ++kept;
    if (kept > 0) {
        group = m_sections[kept - 1].group;
        groupRow = m_sections[kept - 1].headerRow;
        // The last counted section may run past the start, so it is dropped and reopened through
        // group and groupRow.
        --kept;
    }
    m_sections.resize(kept);
}

int VelGridLayout::SeparatorAbove(int row) const
{
    if (!IsSeparated() || row == 0)
        return 0;
    // The row above starts with a cell item, or with nothing at all (an empty cell is no separator).
    const VelItem* previous = m_cells[size_t(row - 1) * Columns()];
    // After a cell row there is always a separator; after a group or whole row, only when
    // groupSeparators is set.
    const bool previousCell = previous && RowKind(m_rowKinds[size_t(row - 1)]) == kCellRow;
    return previousCell || m_settings.groupSeparators ? m_settings.separatorWidth : 0;
}

int VelGridLayout::RowAtY(int y) const
{
    // Gives the first row whose bottom is at or below y, or the row count when y is past the last
    // bottom: bottoms 40, 82, 124 and y 60 give row 1.
    return int(std::lower_bound(m_rowBottoms.begin(), m_rowBottoms.end(), y) - m_rowBottoms.begin());
}

VelPoint VelGridLayout::CellAtPoint(const VelPoint& point) const
{
    const VelPoint none(kNoCell, kNoCell);
    const int row = RowAtY(point.y);
    if (row >= GetRowCount() || m_cellWidth <= 0)
        return none;
    // Unsigned, so that a point left of the view is past the last column.
    const unsigned column = unsigned(point.x) / unsigned(m_cellWidth);
    // With cells 160 wide and x at -5, the unsigned column is huge and out of range.
    if (column >= unsigned(m_settings.columns))
        return none;
    return VelPoint(int(column), row);
}

VelItem* VelGridLayout::GetCell(int column, int row) const
{
    const int columns = m_settings.columns;
    if (column < 0 || column >= columns || row < 0)
        return nullptr;
    const size_t index = size_t(column) + size_t(columns) * size_t(row);
    return index < m_cells.size() ? m_cells[index] : nullptr;
}

DWORD VelGridLayout::GetItemCell(const VelItem* item, VelPoint& cell) const
{
    std::vector<VelItem*>::const_iterator found = std::find(m_cells.begin(), m_cells.end(), item);
    // Null, or an item not in the table, gives kStatusNotLaidOut; a whole-row item gives its first
    // slot, column 0.
    if (!item || found == m_cells.end())
        return kStatusNotLaidOut;
    const int index = int(found - m_cells.begin());
    cell = VelPoint(index % m_settings.columns, index / m_settings.columns);
    return 0;
}

VelRect VelGridLayout::GetCellRect(const VelItem* item, const VelPoint& cell, int position, const VelRect& view) const
{
    if (cell.y < 0 || cell.y >= GetRowCount() || cell.x < 0)
        return VelRect();
    const int left = cell.x * m_cellWidth;
    // A whole-row item runs to the view's right edge.
    const int right = item && !item->IsCellItem() ? view.right : (cell.x + 1) * m_cellWidth;
    // A row runs from one past the previous bottom to its own bottom, shifted by the scroll
    // position, then clamped to the view.
    int top = (cell.y == 0 ? 0 : m_rowBottoms[size_t(cell.y - 1)] + 1) - position;
    int bottom = m_rowBottoms[size_t(cell.y)] - position;
    top = std::max(top, 0);
    bottom = std::min(bottom, int(view.bottom));
    if (bottom < top)
        bottom = top;
    return VelRect(left, top, right, bottom);
}

void VelGridLayout::GetVisibleRows(int position, int height, int& first, int& last) const
{
    // Either edge gives kNoCell when it lies past the table or the cell width is not yet set.
    first = CellAtPoint(VelPoint(0, position)).y;
    last = CellAtPoint(VelPoint(0, position + height)).y;
}

bool VelGridLayout::ClampRows(int& first, int& last) const
{
    if (first > last)
        std::swap(first, last);
    const int rows = GetRowCount();
    if (rows == 0 || first >= rows)
        return false;
    first = std::max(first, 0);
    last = std::min(last, rows - 1);
    return true;
}

VelGroupItem* VelGridLayout::GroupAtY(int y) const
{
    for (const Section& section : m_sections)
        if (unsigned(section.end) >= unsigned(y))
            return section.group;
    return nullptr;
}

int VelGridLayout::GetRowHeight(int row) const
{
    if (row < 0 || row >= int(m_cells.size()) / m_settings.columns)
        return -1;
    // Cell rows and rows not yet summed report the setting's row height; other rows report their
    // summed height.
    if (size_t(row) >= m_rowBottoms.size() || RowKind(m_rowKinds[size_t(row)]) == kCellRow)
        return m_settings.rowHeight;
    return m_rowBottoms[size_t(row)] - (row == 0 ? 0 : m_rowBottoms[size_t(row - 1)]);
}

int VelGridLayout::MeasureRow(VelCanvas* canvas, int row) const
{
    const int columns = m_settings.columns;
    if (columns < 1)
        return -1;
    int tallest = 0;
    // The tallest item in the row wins, and a row of empty slots gives 0.
    for (int c = 0; c < columns; ++c)
        if (VelItem* item = GetCell(c, row))
            tallest = std::max(tallest, item->Measure(canvas));
    return tallest;
}

void VelGridLayout::ForgetItem(const VelItem* item)
{
    // The pointer is nulled in the table and the sections, which stay until the rebuild, and the
    // table can no longer seed kept heights.
    RequireFullLayout();
    m_tableHolds = false;
    std::replace(m_cells.begin(), m_cells.end(), const_cast<VelItem*>(item), static_cast<VelItem*>(nullptr));
    for (Section& section : m_sections)
        if (section.group == item)
            section.group = nullptr;
}

void VelGridLayout::ForgetAll()
{
    RequireFullLayout();
    m_tableHolds = false;
    m_cells.clear();
    m_rowKinds.clear();
    m_rowBases.clear();
    m_groupShots.clear();
    m_rowBottoms.clear();
    m_sections.clear();
}
