// The arrow keys' walk over a grid's cells: the cell each key presses next and the scroll that shows it.
#include "VelGridKeyWalk.h"

#include "VelGridLayout.h"
#include "VelItem.h"

#include <algorithm>
#include <climits>
#include <utility>

VelGridKeyWalk::VelGridKeyWalk(const VelGridLayout& layout, Moves moves) : m_layout(layout), m_moves(std::move(moves))
{
}

void VelGridKeyWalk::OnKey(UINT virtualKey, VelItem* pressed, const VelPoint& cell, int position, int height)
{
    int first = 0;
    int last = 0;
    // first and last are the rows at the top and bottom edges of the view.
    m_layout.GetVisibleRows(position, height, first, last);
    if (!pressed) {
        // With nothing pressed, the search starts at the top row shown; when first is INT_MAX it
        // starts at the row count and finds nothing.
        PressFirstShown(first == INT_MAX ? m_layout.GetRowCount() : first);
        return;
    }
    // Up and down keep the column, left keeps the row, and Enter or right hand the pressed item to
    // activate.
    switch (virtualKey) {
    case VK_UP:
        PressAbove(cell.x, cell.y, first, last);
        break;
    case VK_LEFT:
        PressLeft(cell.x, cell.y);
        break;
    case VK_RETURN:
    case VK_RIGHT:
        m_moves.activate(pressed, cell);
        break;
    case VK_DOWN:
        PressBelow(cell.x, cell.y, first, last, position);
        break;
    default:
        break;
    }
}

VelItem* VelGridKeyWalk::CellItemAt(int column, int row) const
{
    VelItem* item = m_layout.GetCell(column, row);
    return item && item->IsCellItem() ? item : nullptr;
}

void VelGridKeyWalk::PressFirstShown(int from)
{
    const int rows = m_layout.GetRowCount();
    // Only column 0 is tried, so a row whose first slot holds a whole-row item or nothing is
    // passed over.
    for (int row = std::max(from, 0); row < rows; ++row) {
        if (CellItemAt(0, row)) {
            m_moves.press(0, row);
            m_moves.scrollToCell(VelPoint(0, row));
            return;
        }
    }
}

void VelGridKeyWalk::PressLeft(int column, int row)
{
    for (int c = column - 1; c >= 0; --c) {
        // Left accepts any item, whole-row ones included, unlike up and down; from column 0 the
        // press stays where it is.
        if (m_layout.GetCell(c, row)) {
            m_moves.press(c, row);
            return;
        }
    }
}

void VelGridKeyWalk::PressAbove(int column, int row, int first, int last)
{
    for (int r = row - 1; r >= 0; --r) {
        if (!CellItemAt(column, r))
            continue;
        // The view scrolls only when the target is at or above the top row shown or below the
        // last; with first 3, moving up into row 3 scrolls, since it may be cut at the top.
        if (r > last || r <= first)
            m_moves.scrollToCell(VelPoint(column, r));
        m_moves.press(column, r);
        return;
    }
}

void VelGridKeyWalk::PressBelow(int column, int row, int first, int last, int position)
{
    const int rows = m_layout.GetRowCount();
    // Rows passed over on the way down count into the scroll to the last shown row.
    int skipped = 0;
    for (int r = row + 1; r < rows; ++r) {
        if (!CellItemAt(column, r)) {
            skipped += m_moves.rowHeight(r);
            continue;
        }
        // When the target is the partly shown bottom row, the view scrolls down by its height plus
        // the heights of the rows skipped on the way, instead of scrolling to the cell.
        if (r == last)
            m_moves.scrollTo(position + skipped + m_moves.rowHeight(r));
        else if (r <= first || r > last)
            m_moves.scrollToCell(VelPoint(column, r));
        m_moves.press(column, r);
        return;
    }
}
