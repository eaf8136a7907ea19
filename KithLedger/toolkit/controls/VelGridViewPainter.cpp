#include "VelGridViewPainter.h"

#include "VelCanvas.h"
#include "VelCanvasTextState.h"
#include "VelGridView.h"
#include "VelItemIterator.h"
#include "VelTheme.h"

#include <algorithm>
#include <cstdlib>

namespace {

// How far ahead a walk over a group's rows asks for the next ones.
const size_t kRowsAhead = 8;

}  // namespace

VelGridViewPainter::VelGridViewPainter(VelGridView* grid, const RECT& rect)
    : m_grid(grid), m_cellWidth(0), m_lastPosition(0), m_fullRepaint(1), m_currentLabel(nullptr),
      m_pendingScrollItem(nullptr), m_tallestRow(INT_MIN), m_needsFullLayout(true), m_lastLayoutInserted(false),
      m_firstChangedRow(0), m_params(), m_childBasesGeneration(0), m_childBasesParams()
{
    SetRect(rect);
}

VelRect VelGridViewPainter::ViewRect() const
{
    // The grid's own size, never the paint area: a layout during a partial
    // repaint must see the whole view.
    const VelRect client = m_grid->GetClientRect();
    return VelRect(0, 0, client.GetWidth(), client.GetHeight());
}

bool VelGridViewPainter::IsSeparated() const
{
    const int style = m_grid->GetSeparatorStyle();
    return style == 1 || style == 3;
}

// ---------------------------------------------------------------- layout

int VelGridViewPainter::Layout(VelCanvas* canvas)
{
    m_grid->PutGroupsInOrder();
    m_lastLayoutInserted = LayoutInserted(canvas);
    if (!m_lastLayoutInserted) {
        BuildCells(canvas);
        m_firstChangedRow = 0;
        if (m_grid->HasGroupLabels())
            BuildLabels(canvas);
    } else if (!m_addedGroups.empty() && m_grid->HasGroupLabels()) {
        // A label a group; what each costs is a group's, not its rows'.
        BuildLabels(canvas);
    }
    AccumulateRows();
    m_params = CurrentParams();
    m_inserted.clear();
    m_addedGroups.clear();
    m_needsFullLayout = false;
    m_cellWidth = int(unsigned(std::abs(ViewRect().GetWidth())) / unsigned(m_grid->m_columns));
    ApplyScrollRange();
    return m_cellWidth;
}

VelGridViewPainter::Params VelGridViewPainter::CurrentParams() const
{
    Params params;
    params.columns = m_grid->m_columns;
    params.rowHeight = m_grid->GetRowHeight();
    params.groupRowHeight = m_grid->GetGroupRowHeight();
    params.separatorStyle = m_grid->GetSeparatorStyle();
    params.separatorWidth = m_grid->GetSeparatorWidth();
    params.groupSeparators = m_grid->HasGroupSeparators();
    params.hideEmptyGroups = m_grid->GetHideEmptyGroups();
    params.groupLabels = m_grid->HasGroupLabels();
    params.theme = CurrentTheme;
    return params;
}

bool VelGridViewPainter::Params::operator==(const Params& other) const
{
    return columns == other.columns && rowHeight == other.rowHeight && groupRowHeight == other.groupRowHeight &&
           separatorStyle == other.separatorStyle && separatorWidth == other.separatorWidth &&
           groupSeparators == other.groupSeparators && hideEmptyGroups == other.hideEmptyGroups &&
           groupLabels == other.groupLabels && theme == other.theme;
}

void VelGridViewPainter::NoteInserted(VelItem* item, VelGroupItem* group)
{
    if (m_needsFullLayout)
        return;
    // Past a few hundred rows at once a whole layout costs no more.
    if (m_inserted.size() >= kMostInserted) {
        RequireFullLayout();
        return;
    }
    m_inserted.push_back(Insertion{item, group});
}

void VelGridViewPainter::NoteGroupAdded(VelGroupItem* group)
{
    if (m_needsFullLayout)
        return;
    // A loader's batch brings a few new groups at most; more take a whole layout.
    if (m_addedGroups.size() >= kMostInserted) {
        RequireFullLayout();
        return;
    }
    m_addedGroups.push_back(group);
}

void VelGridViewPainter::NoteResized()
{
    // Rows are as wide as the view and their labels centred in it; nothing else follows its size.
    if (m_grid->m_columns != 1 || std::abs(ViewRect().GetWidth()) != m_cellWidth)
        RequireFullLayout();
    // What the view shows now is painted whole, the room it gained too.
    m_fullRepaint = 1;
}

void VelGridViewPainter::RequireFullLayout()
{
    m_needsFullLayout = true;
    m_inserted.clear();
    m_addedGroups.clear();
}

VelGridViewPainter::RowKind VelGridViewPainter::KindOf(const VelItem* item)
{
    if (!item || item->IsCellItem())
        return kCellRow;
    return dynamic_cast<const VelGroupItem*>(item) ? kGroupRow : kWholeRow;
}

bool VelGridViewPainter::EndsRun(const VelItem* item)
{
    return !item->IsCellItem() && item->IsGroup() && item->IsCollapsed();
}

int VelGridViewPainter::MeasureBase(VelCanvas* canvas, int row, RowKind kind) const
{
    const VelItem* first = m_cells[size_t(row * m_grid->m_columns)];
    if (kind == kCellRow) {
        const int height = m_grid->GetRowHeight();
        return height == -1 ? MeasureRow(canvas, row) : height;
    }
    const int height = m_grid->GetGroupRowHeight();
    return height == -1 ? const_cast<VelItem*>(first)->Measure(canvas) : height;
}

void VelGridViewPainter::BuildCells(VelCanvas* canvas)
{
    const size_t columns = size_t(m_grid->m_columns);
    const size_t items = size_t(m_grid->GetItemCount());
    const bool hideEmpty = m_grid->GetHideEmptyGroups();
    m_cells.clear();
    m_cells.reserve((items + columns - 1) / columns * columns);
    m_groupShots.clear();
    m_groupShots.reserve(m_grid->GetGroups().size());
    m_rowKinds.clear();
    m_rowBases.clear();
    m_rowKinds.reserve(m_cells.capacity() / columns);
    m_rowBases.reserve(m_cells.capacity() / columns);
    // Each row is measured once its cells are in, while they are still at
    // hand: a second walk over many thousand rows would reach each again.
    auto measureFilled = [&] {
        while ((m_rowKinds.size() + 1) * columns <= m_cells.size()) {
            const int row = int(m_rowKinds.size());
            const RowKind kind = KindOf(m_cells[size_t(row) * columns]);
            m_rowKinds.push_back(BYTE(kind));
            m_rowBases.push_back(MeasureBase(canvas, row, kind));
        }
    };
    // True when the item takes a cell.
    auto place = [&](VelItem* item) {
        const bool wholeRow = !item->IsCellItem();
        if (wholeRow) {
            while (m_cells.size() % columns)
                m_cells.push_back(nullptr);
            if (hideEmpty)
                item->SetVisible(item->HasChildren());
        }
        const bool shown = !item->IsHidden();
        if (shown) {
            m_cells.push_back(item);
            if (wholeRow)
                while (m_cells.size() % columns)
                    m_cells.push_back(item);
        }
        return shown;
    };
    const VelGridView::Groups& groups = m_grid->GetGroups();
    // The grid's shown lists spare the walk over hidden rows; heights measured
    // for them before are kept while the rows and the parameters are the same.
    const bool shownLists = columns == 1 && !hideEmpty;
    if (shownLists) {
        const Params params = CurrentParams();
        if (m_childBasesGeneration != m_grid->GetRowsGeneration() || !(m_childBasesParams == params)) {
            m_childBases.clear();
            m_childKinds.clear();
            m_childBasesGeneration = m_grid->GetRowsGeneration();
            m_childBasesParams = params;
        }
        m_childBases.resize(groups.size());
        m_childKinds.resize(groups.size());
    }
    for (size_t g = 0; g < groups.size(); ++g) {
        const VelGridView::GroupPtr& group = groups[g];
        GroupShot shot;
        shot.group = group.get();
        shot.children = group->GetChildCount();
        shot.firstRow = int(m_cells.size() / columns);
        shot.headerShown = place(group.get());
        measureFilled();
        shot.collapsed = EndsRun(group.get());
        size_t shownChildren = 0;
        bool cellsOnly = true;
        const VelGridView::ShownChildren* shown = shownLists ? m_grid->GetShownChildren(g, group.get()) : nullptr;
        if (!shot.collapsed && shown) {
            const std::vector<VelGroupItem::ItemPtr>& children = group->GetChildren();
            std::vector<int>& bases = m_childBases[g];
            std::vector<BYTE>& kinds = m_childKinds[g];
            bases.resize(children.size(), -1);
            kinds.resize(children.size(), BYTE(kCellRow));
            const std::vector<uint32_t>& positions = shown->positions;
            for (size_t i = 0; i < positions.size(); ++i) {
                const uint32_t position = positions[i];
                if (position >= children.size())
                    break;
                VelItem* child = children[position].get();
                int& base = bases[position];
                // A cell row measured before is placed as it was, without reaching the row.
                if (base >= 0 && kinds[position] == kCellRow) {
                    m_cells.push_back(child);
                    m_rowKinds.push_back(BYTE(kCellRow));
                    m_rowBases.push_back(base);
                    ++shownChildren;
                    continue;
                }
                if (!place(child))
                    continue;
                ++shownChildren;
                // One column: the child is a row of its own.
                const int row = int(m_rowKinds.size());
                const RowKind kind = KindOf(child);
                m_rowKinds.push_back(BYTE(kind));
                if (base < 0) {
                    base = MeasureBase(canvas, row, kind);
                    kinds[position] = BYTE(kind);
                }
                m_rowBases.push_back(base);
                cellsOnly = cellsOnly && kind == kCellRow;
                if (EndsRun(child)) {
                    cellsOnly = false;
                    break;
                }
            }
        } else if (!shot.collapsed) {
            const std::vector<VelGroupItem::ItemPtr>& children = group->GetChildren();
            // The heights measured here serve the layouts from shown lists that follow.
            std::vector<int>* bases = shownLists ? &m_childBases[g] : nullptr;
            std::vector<BYTE>* kinds = shownLists ? &m_childKinds[g] : nullptr;
            if (bases) {
                bases->resize(children.size(), -1);
                kinds->resize(children.size(), BYTE(kCellRow));
            }
            for (size_t position = 0; position < children.size(); ++position) {
                if (position + kRowsAhead < children.size())
                    children[position + kRowsAhead]->Prefetch();
                VelItem* child = children[position].get();
                const bool placed = place(child);
                if (placed)
                    ++shownChildren;
                measureFilled();
                if (placed && bases) {
                    (*bases)[position] = m_rowBases.back();
                    (*kinds)[position] = m_rowKinds.back();
                }
                cellsOnly = cellsOnly && child->IsCellItem();
                if (EndsRun(child)) {
                    cellsOnly = false;
                    break;
                }
            }
        }
        // One row a child, in the children's order: what an insertion can patch.
        shot.patchable = columns == 1 && cellsOnly && shownChildren == shot.children;
        shot.rows = int(m_cells.size() / columns) - shot.firstRow;
        m_groupShots.push_back(shot);
    }
    while (m_cells.size() % columns)
        m_cells.push_back(nullptr);
    measureFilled();
}

bool VelGridViewPainter::MayLayoutInserted() const
{
    return !m_needsFullLayout && m_params == CurrentParams() &&
           m_groupShots.size() + m_addedGroups.size() == m_grid->GetGroups().size() && m_grid->m_columns == 1 &&
           !m_grid->GetHideEmptyGroups() && m_rowKinds.size() == m_cells.size();
}

bool VelGridViewPainter::SortedInsertions(std::vector<const VelItem*>* out) const
{
    out->clear();
    out->reserve(m_inserted.size());
    for (const Insertion& insertion : m_inserted) {
        if (insertion.item->IsHidden() || !insertion.item->IsCellItem())
            return false;
        out->push_back(insertion.item);
    }
    std::sort(out->begin(), out->end());
    return true;
}

bool VelGridViewPainter::InsertionsOnlyBelow(int bottom) const
{
    if ((m_inserted.empty() && m_addedGroups.empty()) || !MayLayoutInserted() ||
        m_rowBottoms.size() != m_rowKinds.size())
        return false;
    // Rows up to `cut` show at least in part; a new row placed at or before it moves what shows.
    const int cut = RowAtY(bottom);
    if (cut >= GetRowCount())
        return false;
    std::vector<const VelItem*> inserted;
    if (!SortedInsertions(&inserted))
        return false;
    // The old table's row where the next new group would start.
    int nextRow = 0;
    size_t nextShot = 0;
    for (const VelGridView::GroupPtr& group : m_grid->GetGroups()) {
        if (nextShot >= m_groupShots.size() || m_groupShots[nextShot].group != group.get()) {
            // A new group goes where the one laid out after it began.
            if (nextRow <= cut)
                return false;
            continue;
        }
        const GroupShot& shot = m_groupShots[nextShot++];
        nextRow = shot.firstRow + shot.rows;
        if (shot.firstRow > cut || shot.collapsed)
            continue;
        if (!shot.patchable)
            return false;
        // Old rows keep their order: a new child before the old one on the cut row moves it.
        int row = shot.firstRow + (shot.headerShown ? 1 : 0);
        for (const VelGroupItem::ItemPtr& child : group->GetChildren()) {
            if (row > cut)
                break;
            if (std::binary_search(inserted.begin(), inserted.end(), child.get()))
                return false;
            ++row;
        }
    }
    return true;
}

bool VelGridViewPainter::LayoutInserted(VelCanvas* canvas)
{
    const VelGridView::Groups& groups = m_grid->GetGroups();
    if (!MayLayoutInserted())
        return false;
    // The groups laid out before keep their order; every other one is new
    // since, and each of its rows was noted.
    std::vector<const VelGroupItem*> addedGroups(m_addedGroups);
    std::sort(addedGroups.begin(), addedGroups.end());
    if (std::adjacent_find(addedGroups.begin(), addedGroups.end()) != addedGroups.end())
        return false;
    std::vector<int> shotOf(groups.size(), -1);
    size_t nextShot = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
        if (nextShot < m_groupShots.size() && m_groupShots[nextShot].group == groups[g].get())
            shotOf[g] = int(nextShot++);
        else if (!std::binary_search(addedGroups.begin(), addedGroups.end(), groups[g].get()))
            return false;
    }
    if (nextShot != m_groupShots.size())
        return false;
    // Every change since the last layout must be one of the insertions
    // noted: the groups as they were, each with its new rows and no other.
    std::vector<const VelItem*> inserted;
    if (!SortedInsertions(&inserted))
        return false;
    if (std::adjacent_find(inserted.begin(), inserted.end()) != inserted.end())
        return false;
    std::vector<size_t> added(groups.size(), 0);
    for (const Insertion& insertion : m_inserted) {
        size_t g = 0;
        while (g < groups.size() && groups[g].get() != insertion.group)
            ++g;
        if (g == groups.size())
            return false;
        ++added[g];
    }
    for (size_t g = 0; g < groups.size(); ++g) {
        VelGroupItem* group = groups[g].get();
        if (shotOf[g] < 0) {
            if (group->GetChildCount() != added[g] || group->IsCellItem())
                return false;
            continue;
        }
        const GroupShot& shot = m_groupShots[size_t(shotOf[g])];
        if (shot.headerShown == group->IsHidden() || shot.collapsed != EndsRun(group) ||
            group->GetChildCount() != shot.children + added[g])
            return false;
        if (added[g] && !shot.collapsed && !shot.patchable)
            return false;
    }

    // The rows to put in, each before an old row, in the table's order: the
    // table is left untouched until every one is known to be in place.
    std::vector<NewRow> plan;
    plan.reserve(m_inserted.size() + addedGroups.size());
    // A row noted as inserted, measured as a whole layout measures it; false for any other.
    auto placeNew = [&](VelItem* child, int before) {
        if (!std::binary_search(inserted.begin(), inserted.end(), child))
            return false;
        const int height = m_grid->GetRowHeight();
        plan.push_back(
            NewRow{before, child, BYTE(kCellRow), height == -1 ? std::max(child->Measure(canvas), 0) : height});
        return true;
    };
    std::vector<GroupShot> shots;
    shots.reserve(groups.size());
    // The old table's row where the next group starts.
    int nextRow = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
        VelGroupItem* group = groups[g].get();
        const size_t planned = plan.size();
        if (shotOf[g] < 0) {
            // A new group: its header, as a whole layout measures it, then its rows.
            GroupShot shot = {group, group->GetChildCount(), nextRow, 0, !group->IsHidden(), EndsRun(group), true};
            if (shot.headerShown) {
                const int height = m_grid->GetGroupRowHeight();
                plan.push_back(NewRow{nextRow, group, BYTE(kGroupRow), height == -1 ? group->Measure(canvas) : height});
            }
            if (shot.collapsed) {
                shot.patchable = shot.children == 0;
            } else {
                for (const VelGroupItem::ItemPtr& child : group->GetChildren()) {
                    if (!placeNew(child.get(), nextRow))
                        return false;
                }
            }
            shot.firstRow += int(planned);
            shot.rows = int(plan.size() - planned);
            shots.push_back(shot);
            continue;
        }
        shots.push_back(m_groupShots[size_t(shotOf[g])]);
        GroupShot& shot = shots.back();
        nextRow = shot.firstRow + shot.rows;
        if (added[g] && !shot.collapsed) {
            // The old rows keep their order; the new ones come between them.
            int old = shot.firstRow + (shot.headerShown ? 1 : 0);
            const int oldEnd = shot.firstRow + shot.rows;
            for (const VelGroupItem::ItemPtr& child : group->GetChildren()) {
                if (old < oldEnd && m_cells[size_t(old)] == child.get()) {
                    ++old;
                    continue;
                }
                if (!placeNew(child.get(), old))
                    return false;
            }
            if (old != oldEnd)
                return false;
        }
        shot.children = group->GetChildCount();
        shot.firstRow += int(planned);
        shot.rows += int(plan.size() - planned);
    }
    m_groupShots.swap(shots);
    if (plan.empty())
        return true;
    // The rows from the first new one down move by as many as come before
    // them, from the last up, so that each moves once.
    const size_t oldRows = m_cells.size();
    m_cells.resize(oldRows + plan.size());
    m_rowKinds.resize(m_cells.size());
    m_rowBases.resize(m_cells.size());
    size_t end = oldRows;
    for (size_t p = plan.size(); p-- > 0;) {
        const NewRow& row = plan[p];
        const size_t before = size_t(row.before);
        const size_t to = before + p + 1;
        auto shift = [&](auto& table) {
            std::move_backward(table.begin() + before, table.begin() + end, table.begin() + (end + p + 1));
        };
        shift(m_cells);
        shift(m_rowKinds);
        shift(m_rowBases);
        m_cells[to - 1] = row.item;
        m_rowKinds[to - 1] = row.kind;
        m_rowBases[to - 1] = row.base;
        end = before;
    }
    m_firstChangedRow = std::min(m_firstChangedRow, plan.front().before);
    return true;
}

void VelGridViewPainter::AccumulateRows()
{
    const int columns = m_grid->m_columns;
    const int rows = int(m_cells.size()) / columns;
    // Rows above the first changed one keep their heights: a row's separator
    // depends only on the row above it.
    const int from = std::min(m_firstChangedRow, rows);
    m_firstChangedRow = INT_MAX;
    // The sections of the groups that end above it stay; the one open at it is closed again.
    VelGroupItem* group = nullptr;
    int groupRow = -1;
    size_t kept = 0;
    while (from > 0 && kept < m_sections.size() && m_sections[kept].headerRow < from)
        ++kept;
    if (kept > 0) {
        group = m_sections[kept - 1].group;
        groupRow = m_sections[kept - 1].headerRow;
        --kept;
    }
    m_sections.resize(kept);
    m_rowBottoms.resize(size_t(rows));
    const bool separated = IsSeparated();
    const int width = m_grid->GetSeparatorWidth();
    const bool groupSeparators = m_grid->HasGroupSeparators();
    m_tallestRow = INT_MIN;
    int bottom = 0;
    for (int r = 0; r < from; ++r) {
        m_tallestRow = std::max(m_tallestRow, m_rowBottoms[size_t(r)] - bottom);
        bottom = m_rowBottoms[size_t(r)];
    }
    for (int r = from; r < rows; ++r) {
        const RowKind kind = RowKind(m_rowKinds[size_t(r)]);
        int separator = 0;
        if (separated && r > 0) {
            // The row above starts with a cell item, or with nothing at all (an empty cell is no separator).
            const VelItem* previous = m_cells[size_t((r - 1) * columns)];
            const bool previousCell = previous && RowKind(m_rowKinds[size_t(r - 1)]) == kCellRow;
            if (previousCell || groupSeparators)
                separator = width;
        }
        int height;
        if (kind == kCellRow) {
            height = m_rowBases[size_t(r)] + separator + (separated ? width : 0);
        } else {
            if (kind == kGroupRow) {
                if (group)
                    m_sections.push_back(Section{bottom, group, groupRow});
                group = static_cast<VelGroupItem*>(m_cells[size_t(r * columns)]);
                groupRow = r;
            }
            height = m_rowBases[size_t(r)] + separator;
        }
        bottom += height;
        m_tallestRow = std::max(m_tallestRow, height);
        m_rowBottoms[size_t(r)] = bottom;
    }
    if (group)
        m_sections.push_back(Section{bottom, group, groupRow});
}

void VelGridViewPainter::BuildLabels(VelCanvas* canvas)
{
    m_labelRects.clear();
    if (!CurrentTheme)
        return;
    const int viewWidth = std::abs(ViewRect().GetWidth());
    const int top = std::max(m_grid->GetLabelTop(), 0);
    VelCanvasTextState state(canvas);
    canvas->SetFont(CurrentTheme->GetLargeFont());
    for (const VelGridView::GroupPtr& group : m_grid->GetGroups()) {
        if (group->IsHidden())
            continue;
        const SIZE size = canvas->MeasureText(group->GetText());
        const int width = size.cx + (size.cx & 1);
        const int x = std::max(viewWidth / 2 - width / 2, 0);
        m_labelRects[group.get()] = VelRect(x, top, x + width, top + size.cy);
    }
}

void VelGridViewPainter::ApplyScrollRange()
{
    VelScrollState* state = m_grid->GetScrollState();
    state->maximum = std::max(GetContentHeight() + m_grid->GetBottomClearance() - ViewRect().GetHeight(), 0);
    state->secondMinimum = 0;
    state->secondMaximum = 0;
}

// ---------------------------------------------------------------- hit tests

int VelGridViewPainter::RowAtY(int y) const
{
    return int(std::lower_bound(m_rowBottoms.begin(), m_rowBottoms.end(), y) - m_rowBottoms.begin());
}

VelPoint VelGridViewPainter::CellAtPoint(const VelPoint& point, RECT* rect)
{
    const VelPoint none(kNoCell, kNoCell);
    const int row = RowAtY(point.y);
    if (row >= GetRowCount() || m_cellWidth <= 0)
        return none;
    // Unsigned, so that a point left of the view is past the last column.
    const unsigned column = unsigned(point.x) / unsigned(m_cellWidth);
    if (column >= unsigned(m_grid->m_columns))
        return none;
    const VelPoint cell(int(column), row);
    if (rect)
        *rect = GetCellRect(GetCell(cell.x, cell.y), cell);
    return cell;
}

VelItem* VelGridViewPainter::GetCell(int column, int row) const
{
    const int columns = m_grid->m_columns;
    if (column < 0 || column >= columns || row < 0)
        return nullptr;
    const size_t index = size_t(column) + size_t(columns) * size_t(row);
    return index < m_cells.size() ? m_cells[index] : nullptr;
}

DWORD VelGridViewPainter::GetItemCell(const VelItem* item, VelPoint& cell) const
{
    std::vector<VelItem*>::const_iterator found = std::find(m_cells.begin(), m_cells.end(), item);
    if (!item || found == m_cells.end())
        return VelGridView::kStatusNotLaidOut;
    const int index = int(found - m_cells.begin());
    cell = VelPoint(index % m_grid->m_columns, index / m_grid->m_columns);
    return 0;
}

VelRect VelGridViewPainter::GetCellRect(const VelItem* item, const VelPoint& cell) const
{
    if (cell.y < 0 || cell.y >= GetRowCount() || cell.x < 0)
        return VelRect();
    const VelRect view = ViewRect();
    const int position = m_grid->GetScrollState()->position;
    const int left = cell.x * m_cellWidth;
    const int right = item && !item->IsCellItem() ? view.right : (cell.x + 1) * m_cellWidth;
    int top = (cell.y == 0 ? 0 : m_rowBottoms[size_t(cell.y - 1)] + 1) - position;
    int bottom = m_rowBottoms[size_t(cell.y)] - position;
    top = std::max(top, 0);
    bottom = std::min(bottom, int(view.bottom));
    if (bottom < top)
        bottom = top;
    return VelRect(left, top, right, bottom);
}

void VelGridViewPainter::GetVisibleRows(int position, int height, int& first, int& last)
{
    first = CellAtPoint(VelPoint(0, position)).y;
    last = CellAtPoint(VelPoint(0, position + height)).y;
}

VelGroupItem* VelGridViewPainter::GroupAtY(int y) const
{
    for (const Section& section : m_sections)
        if (unsigned(section.end) >= unsigned(y))
            return section.group;
    return nullptr;
}

int VelGridViewPainter::GetRowHeight(int row) const
{
    if (row < 0 || row >= int(m_cells.size()) / m_grid->m_columns)
        return -1;
    if (size_t(row) >= m_rowBottoms.size() || RowKind(m_rowKinds[size_t(row)]) == kCellRow)
        return m_grid->GetRowHeight();
    return m_rowBottoms[size_t(row)] - (row == 0 ? 0 : m_rowBottoms[size_t(row - 1)]);
}

int VelGridViewPainter::MeasureRow(VelCanvas* canvas, int row) const
{
    const int columns = m_grid->m_columns;
    if (columns < 1)
        return -1;
    int tallest = 0;
    for (int c = 0; c < columns; ++c)
        if (VelItem* item = GetCell(c, row))
            tallest = std::max(tallest, item->Measure(canvas));
    return tallest;
}

// ---------------------------------------------------------------- labels

bool VelGridViewPainter::InvalidateLabel(VelGroupItem* group)
{
    if (!group)
        group = m_currentLabel;
    if (!group)
        return false;
    std::map<VelGroupItem*, VelRect>::const_iterator found = m_labelRects.find(group);
    if (found == m_labelRects.end())
        return false;
    VelRect area = found->second;
    area.Inflate(1, 1);
    area.left = std::max(area.left, LONG(0));
    area.top = std::max(area.top, LONG(0));
    m_grid->Invalidate(&area);
    return true;
}

void VelGridViewPainter::InvalidateTopLabel()
{
    if (!m_grid->HasGroupLabels() || m_grid->GetLabelMode() != VelGridView::kLabelWhileScrolling)
        return;
    if (VelGroupItem* group = GroupAtY(m_grid->GetScrollState()->position))
        InvalidateLabel(group);
}

// ---------------------------------------------------------------- forgetting

void VelGridViewPainter::ForgetItem(const VelItem* item)
{
    RequireFullLayout();
    std::replace(m_cells.begin(), m_cells.end(), const_cast<VelItem*>(item), static_cast<VelItem*>(nullptr));
    for (Section& section : m_sections)
        if (section.group == item)
            section.group = nullptr;
    m_labelRects.erase(static_cast<VelGroupItem*>(const_cast<VelItem*>(item)));
    if (m_currentLabel == item)
        m_currentLabel = nullptr;
    if (m_pendingScrollItem == item)
        m_pendingScrollItem = nullptr;
}

void VelGridViewPainter::ForgetAll()
{
    RequireFullLayout();
    m_cells.clear();
    m_rowKinds.clear();
    m_rowBases.clear();
    m_groupShots.clear();
    m_rowBottoms.clear();
    m_sections.clear();
    m_labelRects.clear();
    m_currentLabel = nullptr;
    m_pendingScrollItem = nullptr;
}

// ---------------------------------------------------------------- painting

void VelGridViewPainter::Paint(VelCanvas* canvas)
{
    if (m_grid->IsLayoutDirty()) {
        m_grid->PutGroupsInOrder();
        // Rows that all went below the view leave what it shows as it was painted.
        const VelScrollState* before = m_grid->GetScrollState();
        const bool below =
            before->position == m_lastPosition && InsertionsOnlyBelow(before->position + ViewRect().GetHeight());
        Layout(canvas);
        if (!below || !m_lastLayoutInserted)
            m_fullRepaint = 1;
        m_grid->ClearRedrawQueue();
        const VelScrollState* state = m_grid->GetScrollState();
        if (state->position > state->maximum)
            m_grid->ScrollTo(state->maximum, true);
        if (CurrentTheme && m_fullRepaint)
            CurrentTheme->DrawGridBackground(canvas, ViewRect(), m_grid);
        m_grid->Notified.Invoke(m_grid, nullptr);
        m_grid->SetLayoutDirty(false);
    }
    if (VelItem* item = m_pendingScrollItem) {
        m_pendingScrollItem = nullptr;
        m_grid->ScrollToItem(item);
    }
    PaintVisible(canvas);
}

bool VelGridViewPainter::CanScroll(VelCanvas* canvas) const
{
    // Pixels the grid does not own (a sibling drawn over it) or does not
    // repaint in this pass (outside the dirty area) would move with the rows.
    VelRegion outside(canvas->ToCanvasRect(ViewRect()));
    outside.Subtract(canvas->GetSelectedClipRegion());
    return outside.GetRectCount() == 0;
}

bool VelGridViewPainter::ClampRows(int& first, int& last) const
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

void VelGridViewPainter::PaintVisible(VelCanvas* canvas)
{
    if (m_rect.IsEmpty() || !CurrentTheme)
        return;
    const VelRect view = ViewRect();
    const VelScrollState* state = m_grid->GetScrollState();
    const int position = state->position;
    int delta = m_lastPosition - position;
    m_lastPosition = position;
    if (std::abs(delta) >= view.GetHeight()) {
        m_fullRepaint = 1;
        delta = view.GetHeight();
    }
    if (delta != 0 && !m_fullRepaint && !CanScroll(canvas))
        m_fullRepaint = 1;

    int first;
    int last;
    if (m_fullRepaint)
        GetVisibleRows(position, view.GetHeight(), first, last);
    else if (delta < 0) {
        first = CellAtPoint(VelPoint(0, position + view.GetHeight() + delta)).y;
        last = CellAtPoint(VelPoint(0, position + view.GetHeight())).y;
    } else if (delta > 0) {
        first = CellAtPoint(VelPoint(0, position)).y;
        last = CellAtPoint(VelPoint(0, position + delta)).y;
    } else
        GetVisibleRows(m_rect.top + position, m_rect.GetHeight(), first, last);
    // A band wholly below the content has no rows; one reaching past it ends at the last.
    const bool anyRows = ClampRows(first, last);

    // Item text goes over the item's own background, never in a box of its own.
    VelCanvasTextState text(canvas);
    canvas->SetOpaque(false);

    if (delta != 0 && !m_fullRepaint)
        canvas->Scroll(0, delta, &view, nullptr);
    if (position < state->minimum)
        CurrentTheme->DrawGridBackground(canvas, VelRect(0, 0, view.right, state->minimum - position), m_grid);
    if (anyRows)
        PaintRows(canvas, position, first, last);
    PaintLabel(canvas, position, delta, anyRows ? first : 1, anyRows ? last : 0);

    int visibleFirst;
    int visibleLast;
    GetVisibleRows(position, view.GetHeight(), visibleFirst, visibleLast);
    if (ClampRows(visibleFirst, visibleLast)) {
        for (const VelGridView::Redraw& redraw : m_grid->m_redrawQueue) {
            const int row = redraw.cell.y;
            if (row < visibleFirst || row > visibleLast || (anyRows && row >= first && row <= last))
                continue;
            PaintRows(canvas, position, row, row);
        }
    }
    m_grid->ClearRedrawQueue();

    // Below the content: past the end while pulled up, or a list shorter than the view.
    const int contentBottom = GetContentHeight() - position;
    if (contentBottom < view.bottom)
        CurrentTheme->DrawGridBackground(canvas, VelRect(0, std::max(contentBottom, 0), view.right, view.bottom),
                                         m_grid);
    m_fullRepaint = 0;
}

void VelGridViewPainter::PaintRows(VelCanvas* canvas, int position, int first, int last)
{
    if (!ClampRows(first, last))
        return;
    const int columns = m_grid->m_columns;
    const int viewWidth = ViewRect().right;
    const bool separated = IsSeparated();
    const bool groupSeparators = m_grid->HasGroupSeparators();
    const int separatorWidth = m_grid->GetSeparatorWidth();
    int y = (first == 0 ? 0 : m_rowBottoms[size_t(first - 1)]) - position;
    for (int r = first; r <= last; ++r) {
        const int rowHeight = m_rowBottoms[size_t(r)] - (r == 0 ? 0 : m_rowBottoms[size_t(r - 1)]);
        VelItem* lastPainted = nullptr;
        for (int c = 0; c < columns; ++c) {
            VelItem* item = GetCell(c, r);
            if (!item) {
                CurrentTheme->DrawGridBackground(
                    canvas, VelRect(c * m_cellWidth, y, (c + 1) * m_cellWidth, y + rowHeight), m_grid);
                lastPainted = nullptr;
                continue;
            }
            const VelItem* above = r > 0 ? GetCell(c, r - 1) : nullptr;
            VelRect rect(c * m_cellWidth, y, item->IsCellItem() ? (c + 1) * m_cellWidth : viewWidth, y + rowHeight);
            if (separated && item->IsCellItem() && above && (above->IsCellItem() || groupSeparators))
                rect.top += separatorWidth;
            const bool pressed =
                item == m_grid->m_pressedItem && m_grid->m_pressedCell == VelPoint(c, r) && !item->IsPressed();
            // Only for this paint, and without an event: the press is the grid's, not the item's.
            if (pressed)
                item->TogglePressed();
            item->PaintAll(canvas, rect);
            if (pressed)
                item->TogglePressed();
            lastPainted = item;
            if (!item->IsCellItem())
                break;
        }
        if (separated) {
            const VelItem* above = r > 0 ? GetCell(0, r - 1) : nullptr;
            const bool nextToGroup = (lastPainted && !lastPainted->IsCellItem()) || (above && !above->IsCellItem());
            const VelPoint from(0, y);
            const VelPoint to(viewWidth, y + separatorWidth - 1);
            if (!nextToGroup)
                CurrentTheme->DrawGridLine(canvas, from, to);
            else if (groupSeparators)
                CurrentTheme->DrawGridThickLine(canvas, from, to);
        }
        y += rowHeight;
    }
}

void VelGridViewPainter::PaintLabel(VelCanvas* canvas, int position, int delta, int first, int last)
{
    if (!m_grid->HasGroupLabels())
        return;
    VelGroupItem* group = GroupAtY(position);
    const int mode = m_grid->GetLabelMode();
    const bool show =
        group && (mode == VelGridView::kLabelAlways ||
                  (mode == VelGridView::kLabelWhileScrolling && (m_grid->IsScrolling() || m_grid->IsLabelShown())));
    VelGroupItem* under = m_currentLabel ? m_currentLabel : (show ? group : nullptr);
    std::map<VelGroupItem*, VelRect>::const_iterator old = under ? m_labelRects.find(under) : m_labelRects.end();
    if (old != m_labelRects.end()) {
        // The old label moved with the rows by delta: its band either way is repainted.
        const VelRect& rect = old->second;
        int from = CellAtPoint(VelPoint(0, rect.top + position + std::min(delta, 0))).y;
        int to = CellAtPoint(VelPoint(0, rect.bottom + position + std::max(delta, 0))).y;
        if (ClampRows(from, to))
            for (int r = from; r <= to; ++r)
                if (r < first || r > last)
                    PaintRows(canvas, position, r, r);
    }
    std::map<VelGroupItem*, VelRect>::const_iterator place = group ? m_labelRects.find(group) : m_labelRects.end();
    if (show && place != m_labelRects.end()) {
        CurrentTheme->DrawGridLabel(canvas, group->GetText(), VelPoint(place->second.left, place->second.top));
        m_currentLabel = group;
    } else
        m_currentLabel = nullptr;
}
