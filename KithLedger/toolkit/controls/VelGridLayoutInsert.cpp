// The grid layout's placing of rows and groups added since the last layout into the table as it stands.
#include "VelGridLayout.h"

#include "VelGroupItem.h"

#include <algorithm>

bool VelGridLayout::MayLayoutInserted() const
{
    return !m_needsFullLayout && m_params == CurrentParams() &&
           m_groupShots.size() + m_addedGroups.size() == m_groups.size() && m_settings.columns == 1 &&
           !m_settings.hideEmptyGroups && m_rowKinds.size() == m_cells.size();
}

bool VelGridLayout::SortedInsertions(std::vector<const VelItem*>* out) const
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

bool VelGridLayout::InsertionsOnlyBelow(int bottom) const
{
    // A moved row may have left a place above the cut.
    if ((m_inserted.empty() && m_addedGroups.empty()) || !m_moved.empty() || !MayLayoutInserted() ||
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
    for (const Groups::value_type& group : m_groups) {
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

bool VelGridLayout::LayoutInserted(VelCanvas* canvas)
{
    if (!MayLayoutInserted())
        return false;
    // The table may change from here on: when the plan fails after all, a
    // whole layout builds it again.
    if (!m_moved.empty() && !TakeOutMoved())
        return false;
    InsertPlan plan;
    // Every change since the last layout must be one of the insertions
    // noted: the groups as they were, each with its new rows and no other.
    if (!MatchShots(plan) || !SortedInsertions(&plan.inserted) ||
        std::adjacent_find(plan.inserted.begin(), plan.inserted.end()) != plan.inserted.end() ||
        !CountInsertions(plan) || !PlanRows(canvas, plan))
        return false;
    m_groupShots.swap(plan.shots);
    if (!plan.rows.empty())
        ApplyPlan(plan.rows);
    return true;
}

bool VelGridLayout::MatchShots(InsertPlan& plan) const
{
    // The groups laid out before keep their order; every other one is new
    // since, and each of its rows was noted.
    std::vector<const VelGroupItem*> addedGroups(m_addedGroups);
    std::sort(addedGroups.begin(), addedGroups.end());
    if (std::adjacent_find(addedGroups.begin(), addedGroups.end()) != addedGroups.end())
        return false;
    plan.shotOf.assign(m_groups.size(), -1);
    size_t nextShot = 0;
    for (size_t g = 0; g < m_groups.size(); ++g) {
        if (nextShot < m_groupShots.size() && m_groupShots[nextShot].group == m_groups[g].get())
            plan.shotOf[g] = int(nextShot++);
        else if (!std::binary_search(addedGroups.begin(), addedGroups.end(), m_groups[g].get()))
            return false;
    }
    return nextShot == m_groupShots.size();
}

bool VelGridLayout::CountInsertions(InsertPlan& plan) const
{
    plan.added.assign(m_groups.size(), 0);
    for (const Insertion& insertion : m_inserted) {
        size_t g = 0;
        while (g < m_groups.size() && m_groups[g].get() != insertion.group)
            ++g;
        if (g == m_groups.size())
            return false;
        ++plan.added[g];
    }
    for (size_t g = 0; g < m_groups.size(); ++g) {
        const VelGroupItem* group = m_groups[g].get();
        if (plan.shotOf[g] < 0) {
            if (group->GetChildCount() != plan.added[g] || group->IsCellItem())
                return false;
            continue;
        }
        const GroupShot& shot = m_groupShots[size_t(plan.shotOf[g])];
        if (shot.headerShown == group->IsHidden() || shot.collapsed != EndsRun(group) ||
            group->GetChildCount() != shot.children + plan.added[g])
            return false;
        if (plan.added[g] && !shot.collapsed && !shot.patchable)
            return false;
    }
    return true;
}

bool VelGridLayout::PlanRows(VelCanvas* canvas, InsertPlan& plan) const
{
    // The rows to put in, each before an old row, in the table's order: the
    // table is left untouched until every one is known to be in place.
    plan.rows.reserve(m_inserted.size() + m_addedGroups.size());
    plan.shots.reserve(m_groups.size());
    // The old table's row where the next group starts.
    int nextRow = 0;
    for (size_t g = 0; g < m_groups.size(); ++g) {
        VelGroupItem* group = m_groups[g].get();
        if (plan.shotOf[g] < 0) {
            if (!PlanNewGroup(canvas, group, nextRow, plan))
                return false;
            continue;
        }
        const GroupShot& shot = m_groupShots[size_t(plan.shotOf[g])];
        nextRow = shot.firstRow + shot.rows;
        if (!PlanGroupRows(canvas, group, plan.added[g], shot, plan))
            return false;
    }
    return true;
}

bool VelGridLayout::PlanNewGroup(VelCanvas* canvas, VelGroupItem* group, int nextRow, InsertPlan& plan) const
{
    // Its header, as a whole layout measures it, then its rows.
    const size_t planned = plan.rows.size();
    GroupShot shot = {group, group->GetChildCount(), nextRow, 0, !group->IsHidden(), EndsRun(group), true};
    if (shot.headerShown) {
        const int height = m_settings.groupRowHeight;
        plan.rows.push_back(NewRow{nextRow, group, BYTE(kGroupRow), height == -1 ? group->Measure(canvas) : height});
    }
    if (shot.collapsed) {
        shot.patchable = shot.children == 0;
    } else {
        for (const VelGroupItem::ItemPtr& child : group->GetChildren())
            if (!PlanNewRow(canvas, child.get(), nextRow, plan))
                return false;
    }
    shot.firstRow += int(planned);
    shot.rows = int(plan.rows.size() - planned);
    plan.shots.push_back(shot);
    return true;
}

bool VelGridLayout::PlanGroupRows(VelCanvas* canvas, VelGroupItem* group, size_t added, const GroupShot& old,
                                  InsertPlan& plan) const
{
    const size_t planned = plan.rows.size();
    if (added && !old.collapsed) {
        // The old rows keep their order; the new ones come between them.
        int row = old.firstRow + (old.headerShown ? 1 : 0);
        const int end = old.firstRow + old.rows;
        for (const VelGroupItem::ItemPtr& child : group->GetChildren()) {
            if (row < end && m_cells[size_t(row)] == child.get()) {
                ++row;
                continue;
            }
            if (!PlanNewRow(canvas, child.get(), row, plan))
                return false;
        }
        if (row != end)
            return false;
    }
    GroupShot shot = old;
    shot.children = group->GetChildCount();
    shot.firstRow += int(planned);
    shot.rows += int(plan.rows.size() - planned);
    plan.shots.push_back(shot);
    return true;
}

bool VelGridLayout::PlanNewRow(VelCanvas* canvas, VelItem* child, int before, InsertPlan& plan) const
{
    if (!std::binary_search(plan.inserted.begin(), plan.inserted.end(), child))
        return false;
    const int height = m_settings.rowHeight;
    plan.rows.push_back(
        NewRow{before, child, BYTE(kCellRow), height == -1 ? std::max(child->Measure(canvas), 0) : height});
    return true;
}

void VelGridLayout::ApplyPlan(const std::vector<NewRow>& rows)
{
    // The rows from the first new one down move by as many as come before
    // them, from the last up, so that each moves once.
    const size_t oldRows = m_cells.size();
    m_cells.resize(oldRows + rows.size());
    m_rowKinds.resize(m_cells.size());
    m_rowBases.resize(m_cells.size());
    size_t end = oldRows;
    for (size_t p = rows.size(); p-- > 0;) {
        const NewRow& row = rows[p];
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
    m_firstChangedRow = std::min(m_firstChangedRow, rows.front().before);
}

bool VelGridLayout::TakeOutMoved()
{
    for (VelItem* item : m_moved) {
        size_t shot = 0;
        for (size_t row = 0; row < m_cells.size(); ++row) {
            if (m_cells[row] != item)
                continue;
            while (shot < m_groupShots.size() && size_t(m_groupShots[shot].firstRow + m_groupShots[shot].rows) <= row)
                ++shot;
            // Only a group whose rows are its children, one each, can lose one.
            if (shot == m_groupShots.size() || !m_groupShots[shot].patchable || RowKind(m_rowKinds[row]) != kCellRow)
                return false;
            TakeOutRow(row--, shot);
        }
    }
    // Back in as rows added to each group that holds them now, and only so.
    m_inserted.erase(std::remove_if(m_inserted.begin(), m_inserted.end(),
                                    [this](const Insertion& insertion) {
                                        return std::find(m_moved.begin(), m_moved.end(), insertion.item) !=
                                               m_moved.end();
                                    }),
                     m_inserted.end());
    for (VelItem* item : m_moved) {
        std::vector<VelGroupItem*> parents = item->GetParentGroups();
        std::sort(parents.begin(), parents.end());
        parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
        for (VelGroupItem* group : parents)
            if (group->ContainsChild(item))
                m_inserted.push_back(Insertion{item, group});
    }
    return true;
}

void VelGridLayout::TakeOutRow(size_t row, size_t shot)
{
    m_cells.erase(m_cells.begin() + row);
    m_rowKinds.erase(m_rowKinds.begin() + row);
    m_rowBases.erase(m_rowBases.begin() + row);
    --m_groupShots[shot].rows;
    --m_groupShots[shot].children;
    for (size_t s = shot + 1; s < m_groupShots.size(); ++s)
        --m_groupShots[s].firstRow;
    m_firstChangedRow = std::min(m_firstChangedRow, int(row));
}
