// The grid's selection and pressed cell, told to their owner through the functions it hands over.
#include "VelGridSelection.h"

#include "VelGridLayout.h"
#include "VelItem.h"

#include <algorithm>

namespace {

// Passed to the redraw function, (-1, -1) means the item wherever it shows; every selection change
// uses it, since a selected item is redrawn as a whole.
const VelPoint kAnyCell(-1, -1);

}  // namespace

VelGridSelection::VelGridSelection(const VelGridLayout& layout, Redraw redraw, Changed changed)
    : m_layout(layout), m_redraw(std::move(redraw)), m_changed(std::move(changed)), m_selectable(false),
      m_multiSelect(false), m_selectOnClick(false), m_pressedItem(nullptr), m_candidate(nullptr), m_holdHandled(false),
      m_holdItem(nullptr)
{
}

void VelGridSelection::SetMode(bool selectable, bool multi)
{
    m_selectable = selectable;
    m_multiSelect = multi;
    // Turning selection off clears it; going to single mode keeps one selected item as it is, but
    // clears two or more entirely rather than choosing one to keep.
    if (!selectable || (!multi && m_items.size() > 1))
        Clear();
}

void VelGridSelection::SelectOnly(VelItem* item)
{
    // An item already selected returns at once, so in multi mode the others stay selected too.
    if (IsSelected(item))
        return;
    Clear();
    Select(item);
}

void VelGridSelection::Select(VelItem* item)
{
    // Null, a non-cell item, a grid that is not selectable, or an item already selected changes
    // nothing: no redraw and no changed call.
    if (!m_selectable || !item || !item->IsCellItem() || IsSelected(item))
        return;
    // In single mode a previous item is cleared first, so the owner hears of a change twice: once
    // from Clear, once below.
    if (!m_multiSelect)
        Clear();
    item->SetSelected(true);
    m_items.push_back(item);
    m_redraw(item, kAnyCell, true);
    m_changed();
}

void VelGridSelection::Unselect(VelItem* item)
{
    // Null, or an item not in the selection, does nothing.
    std::vector<VelItem*>::iterator found = std::find(m_items.begin(), m_items.end(), item);
    if (!item || found == m_items.end())
        return;
    item->SetSelected(false);
    m_redraw(item, kAnyCell, true);
    // Found again: the redraw may have changed the selection.
    m_items.erase(std::find(m_items.begin(), m_items.end(), item));
    m_changed();
}

bool VelGridSelection::IsSelected(const VelItem* item) const
{
    return std::find(m_items.begin(), m_items.end(), item) != m_items.end();
}

void VelGridSelection::Clear()
{
    if (m_items.empty())
        return;
    // Swapped out first, so the list is already empty while each redraw runs; changed is called
    // once for all.
    std::vector<VelItem*> items;
    items.swap(m_items);
    for (VelItem* item : items) {
        item->SetSelected(false);
        m_redraw(item, kAnyCell, true);
    }
    m_changed();
}

void VelGridSelection::PressCell(int column, int row)
{
    // The old pressed cell is redrawn first. A new cell with no item leaves nothing pressed.
    if (m_pressedItem)
        m_redraw(m_pressedItem, m_pressedCell, true);
    m_pressedItem = m_layout.GetCell(column, row);
    if (!m_pressedItem)
        return;
    m_pressedCell = VelPoint(column, row);
    m_redraw(m_pressedItem, m_pressedCell, true);
}

void VelGridSelection::ReleasePressed()
{
    if (!m_pressedItem)
        return;
    m_redraw(m_pressedItem, m_pressedCell, true);
    m_pressedItem = nullptr;
}

void VelGridSelection::BeginPress()
{
    // Each press starts with no hold done, no hold item and no candidate.
    m_holdHandled = false;
    m_holdItem = nullptr;
    m_candidate = nullptr;
}

VelItem* VelGridSelection::ItemAt(const VelPoint& point, VelPoint& cell) const
{
    cell = m_layout.CellAtPoint(point);
    // kNoCell in either coordinate means the point falls outside every cell.
    if (cell.x == VelGridLayout::kNoCell || cell.y == VelGridLayout::kNoCell)
        return nullptr;
    return m_layout.GetCell(cell.x, cell.y);
}

bool VelGridSelection::Hold(bool nearby, const VelPoint& point, bool& stopTimer)
{
    stopTimer = false;
    // After the first hold tick, a later tick can only undo the hold's selection, and only once.
    if (m_holdHandled) {
        // Leaving the spot undoes what the hold selected.
        if (m_holdItem && !nearby) {
            Unselect(m_holdItem);
            m_holdItem = nullptr;
            stopTimer = true;
        }
        return false;
    }
    // A hold replaces the press: the pressed cell is released and the candidate dropped, so the
    // release activates nothing.
    if (m_pressedItem)
        ReleasePressed();
    m_candidate = nullptr;
    bool changed = false;
    VelPoint cell;
    VelItem* item = nearby ? ItemAt(point, cell) : nullptr;
    if (item && item->IsCellItem()) {
        // Only a selection is remembered as the hold item, so leaving the spot later undoes a
        // select but never an unselect.
        if (!IsSelected(item)) {
            Select(item);
            m_holdItem = item;
        } else {
            Unselect(item);
        }
        changed = true;
    }
    m_holdHandled = true;
    // The timer keeps running only while a hold item may still be undone; a hold that unselected,
    // or found no cell, stops it now.
    stopTimer = !m_holdItem;
    return changed;
}

bool VelGridSelection::Touch(const VelPoint& point, bool& pressChanged)
{
    VelPoint cell;
    VelItem* item = ItemAt(point, cell);
    // The same item as already pressed, both null included, changes nothing and leaves the
    // candidate as it was.
    if (item == m_pressedItem)
        return false;
    // True even when nothing was pressed before.
    if (!item || item->IsDisabled()) {
        if (m_pressedItem)
            ReleasePressed();
        m_candidate = nullptr;
        return true;
    }
    // A whole-row item becomes the candidate without showing pressed; any cell pressed before
    // stays as it was.
    if (!item->IsCellItem()) {
        m_candidate = item;
        m_candidateCell = cell;
        return false;
    }
    if (m_pressedItem)
        m_redraw(m_pressedItem, m_pressedCell, true);
    // pressChanged is only ever set to true here, never cleared.
    m_pressedItem = m_candidate = item;
    m_pressedCell = m_candidateCell = cell;
    m_redraw(item, cell, true);
    pressChanged = true;
    return true;
}

void VelGridSelection::CancelPress(bool invalidate)
{
    if (m_pressedItem) {
        m_redraw(m_pressedItem, m_pressedCell, invalidate);
        m_pressedItem = nullptr;
    }
    m_candidate = nullptr;
}

VelItem* VelGridSelection::TakeCandidate(VelPoint& cell)
{
    VelItem* candidate = m_candidate;
    m_candidate = nullptr;
    // The cell is copied even when there is no candidate, holding whatever cell was last stored.
    cell = m_candidateCell;
    return candidate;
}

void VelGridSelection::Forget(const VelItem* item)
{
    // Only pointers are cleared, with no redraw; the selection list is left as it is.
    if (m_candidate == item)
        m_candidate = nullptr;
    if (m_holdItem == item)
        m_holdItem = nullptr;
    if (m_pressedItem == item)
        m_pressedItem = nullptr;
}

void VelGridSelection::ForgetPress()
{
    // Nothing is redrawn; the layout that showed these is expected to be gone.
    m_pressedItem = nullptr;
    m_candidate = nullptr;
    m_holdItem = nullptr;
}
