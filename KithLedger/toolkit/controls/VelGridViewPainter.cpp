/*
 * Paints a grid view from its layout, scrolling already-painted pixels where it can and repainting
 * only the rows that need it. Paint lays the grid out first when the grid marks its layout dirty,
 * then hands off to PaintVisible. PaintVisible compares the scroll position with the one from the
 * last pass and picks a band of rows through RowsToPaint. Rows are painted by PaintRows, the
 * floating group label by PaintLabel, and queued cell redraws by PaintQueued. m_fullRepaint
 * carries the need for a whole repaint from layout, resize and scroll checks into the next pass,
 * which resets it. Label rectangles are built per group at layout and used for painting and
 * invalidation.
 */
#include "VelGridViewPainter.h"

#include "VelCanvas.h"
#include "VelCanvasTextState.h"
#include "VelGridLayout.h"
#include "VelGridView.h"
#include "VelTheme.h"

#include <algorithm>
#include <cstdlib>

// m_fullRepaint starts at 1, so the first pass paints the whole view.
VelGridViewPainter::VelGridViewPainter(VelGridView* grid, const RECT& rect)
    : m_grid(grid), m_layout(grid->GetLayout()), m_lastPosition(0), m_fullRepaint(1), m_currentLabel(nullptr),
      m_pendingScrollItem(nullptr)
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

int VelGridViewPainter::GetRowCount() const { return m_layout.GetRowCount(); }

int VelGridViewPainter::GetRowBottom(int row) const { return m_layout.GetRowBottom(row); }

int VelGridViewPainter::GetCellWidth() const { return m_layout.GetCellWidth(); }

int VelGridViewPainter::Layout(VelCanvas* canvas)
{
    // Groups are put in order before the layout reads them and before asking whether groups were
    // added.
    m_grid->PutGroupsInOrder();
    const bool groupsAdded = m_layout.HasAddedGroups();
    const int cellWidth = m_layout.Layout(canvas, ViewRect().GetWidth());
    // A label a group: after a layout that only placed new rows, what they
    // cost is the new groups', not the rows'.
    if (m_grid->HasGroupLabels() && (!m_layout.LastLayoutPlacedNoted() || groupsAdded))
        BuildLabels(canvas);
    // The scroll range depends on the content height the layout just computed, so it is set last.
    ApplyScrollRange();
    return cellWidth;
}

void VelGridViewPainter::NoteResized()
{
    // Labels are centred in the view, but a new width lays out everything anyway.
    m_layout.NoteResized(ViewRect().GetWidth());
    // What the view shows now is painted whole, the room it gained too.
    m_fullRepaint = 1;
}

VelPoint VelGridViewPainter::CellAtPoint(const VelPoint& point, RECT* rect)
{
    const VelPoint cell = m_layout.CellAtPoint(point);
    // The rectangle is filled only when a row was found; a point past the last row leaves `rect`
    // untouched.
    if (rect && cell.y != kNoCell)
        *rect = GetCellRect(m_layout.GetCell(cell.x, cell.y), cell);
    return cell;
}

VelRect VelGridViewPainter::GetCellRect(const VelItem* item, const VelPoint& cell) const
{
    return m_layout.GetCellRect(item, cell, m_grid->GetScrollState()->position, ViewRect());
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
        // Rounds an odd width up to even, so halving it for centring loses nothing: 37 becomes 38.
        const int width = size.cx + (size.cx & 1);
        // Centres the label and clamps it at the left edge: view 400 and width 38 give x = 200 -
        // 19 = 181; a label wider than the view starts at 0.
        const int x = std::max(viewWidth / 2 - width / 2, 0);
        m_labelRects[group.get()] = VelRect(x, top, x + width, top + size.cy);
    }
}

void VelGridViewPainter::ApplyScrollRange()
{
    VelScrollState* state = m_grid->GetScrollState();
    // The scroll maximum is the content height plus the bottom clearance, minus the view height,
    // and never below 0. Content 1000, clearance 20 and height 300 give 720; content 200 gives 0.
    state->maximum = std::max(m_layout.GetContentHeight() + m_grid->GetBottomClearance() - ViewRect().GetHeight(), 0);
    // The grid scrolls only vertically, so the second axis has no range.
    state->secondMinimum = 0;
    state->secondMaximum = 0;
}

bool VelGridViewPainter::InvalidateLabel(VelGroupItem* group)
{
    // A null group means whichever label is currently shown.
    if (!group)
        group = m_currentLabel;
    if (!group)
        return false;
    std::map<VelGroupItem*, VelRect>::const_iterator found = m_labelRects.find(group);
    if (found == m_labelRects.end())
        return false;
    VelRect area = found->second;
    // Grows the area by a pixel on each side, then clamps left and top at 0. Label (181,0,219,20)
    // becomes (180,0,220,21).
    area.Inflate(1, 1);
    area.left = std::max(area.left, LONG(0));
    area.top = std::max(area.top, LONG(0));
    m_grid->Invalidate(&area);
    return true;
}

void VelGridViewPainter::InvalidateTopLabel()
{
    // Only the while-scrolling mode hides and shows the label, so other modes have nothing to
    // invalidate.
    if (!m_grid->HasGroupLabels() || m_grid->GetLabelMode() != VelGridView::kLabelWhileScrolling)
        return;
    if (VelGroupItem* group = m_layout.GroupAtY(m_grid->GetScrollState()->position))
        InvalidateLabel(group);
}

void VelGridViewPainter::ForgetItem(const VelItem* item)
{
    // Every cached reference is cleared, so no later paint, label or scroll-to reaches the
    // departing item.
    m_layout.ForgetItem(item);
    m_labelRects.erase(static_cast<VelGroupItem*>(const_cast<VelItem*>(item)));
    if (m_currentLabel == item)
        m_currentLabel = nullptr;
    if (m_pendingScrollItem == item)
        m_pendingScrollItem = nullptr;
}

void VelGridViewPainter::ForgetAll()
{
    m_layout.ForgetAll();
    m_labelRects.clear();
    m_currentLabel = nullptr;
    m_pendingScrollItem = nullptr;
}

void VelGridViewPainter::Paint(VelCanvas* canvas)
{
    if (m_grid->IsLayoutDirty()) {
        m_grid->PutGroupsInOrder();
        // Rows that all went below the view leave what it shows as it was painted.
        const VelScrollState* before = m_grid->GetScrollState();
        // Painted pixels can be kept only if the view has not scrolled since the last pass and
        // every insertion lies below its bottom edge.
        const bool below = before->position == m_lastPosition &&
                           m_layout.InsertionsOnlyBelow(before->position + ViewRect().GetHeight());
        Layout(canvas);
        // A layout that did more than place the new rows, or insertions within view, forces a
        // whole repaint.
        if (!below || !m_layout.LastLayoutPlacedNoted())
            m_fullRepaint = 1;
        // Queued redraws name cells from before the layout, so they are dropped.
        m_grid->ClearRedrawQueue();
        const VelScrollState* state = m_grid->GetScrollState();
        // Content may have shrunk below the current position; the view is pulled back to the new
        // maximum.
        if (state->position > state->maximum)
            m_grid->ScrollTo(state->maximum, true);
        if (CurrentTheme && m_fullRepaint)
            CurrentTheme->DrawGridBackground(canvas, ViewRect(), m_grid);
        m_grid->Notified.Invoke(m_grid, nullptr);
        m_grid->SetLayoutDirty(false);
    }
    // Cleared before scrolling, so a paint triggered by the scroll does not scroll again. Doing it
    // here lets the scroll use the fresh layout, and PaintVisible then sees the new position.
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
    // If any part of the view is left after removing the clip region, that part is not repainted
    // in this pass.
    outside.Subtract(canvas->GetSelectedClipRegion());
    return outside.GetRectCount() == 0;
}

void VelGridViewPainter::PaintVisible(VelCanvas* canvas)
{
    // Nothing is painted, and m_lastPosition and m_fullRepaint keep their values for the next
    // pass.
    if (m_rect.IsEmpty() || !CurrentTheme)
        return;
    const VelRect view = ViewRect();
    const VelScrollState* state = m_grid->GetScrollState();
    const int position = state->position;
    // Positive delta means the view moved up the content. Going from position 100 to 130 gives
    // delta -30: pixels shift up by 30 and rows appear at the bottom.
    int delta = m_lastPosition - position;
    m_lastPosition = position;
    // A scroll of a whole view height or more leaves no reusable pixels. delta is capped at the
    // height, and only PaintLabel still uses it.
    if (std::abs(delta) >= view.GetHeight()) {
        m_fullRepaint = 1;
        delta = view.GetHeight();
    }
    if (delta != 0 && !m_fullRepaint && !CanScroll(canvas))
        m_fullRepaint = 1;
    int first;
    int last;
    RowsToPaint(position, delta, first, last);
    // A band wholly below the content has no rows; one reaching past it ends at the last.
    const bool anyRows = m_layout.ClampRows(first, last);

    // Item text goes over the item's own background, never in a box of its own.
    VelCanvasTextState text(canvas);
    canvas->SetOpaque(false);

    // Moves the kept pixels by delta; RowsToPaint chose only the uncovered band to repaint.
    if (delta != 0 && !m_fullRepaint)
        canvas->Scroll(0, delta, &view, nullptr);
    // When the view is pulled above the minimum, the gap at the top gets background. Minimum 0 and
    // position -40 give a band from 0 to 40.
    if (position < state->minimum)
        CurrentTheme->DrawGridBackground(canvas, VelRect(0, 0, view.right, state->minimum - position), m_grid);
    if (anyRows)
        PaintRows(canvas, position, first, last);
    // With no rows painted, the empty range 1..0 makes PaintLabel treat every row as unpainted.
    PaintLabel(canvas, position, delta, anyRows ? first : 1, anyRows ? last : 0);
    PaintQueued(canvas, position, anyRows, first, last);

    // Below the content: past the end while pulled up, or a list shorter than the view.
    const int contentBottom = m_layout.GetContentHeight() - position;
    if (contentBottom < view.bottom)
        CurrentTheme->DrawGridBackground(canvas, VelRect(0, std::max(contentBottom, 0), view.right, view.bottom),
                                         m_grid);
    // The request is consumed by this pass; later passes paint partially again unless something
    // sets it.
    m_fullRepaint = 0;
}

void VelGridViewPainter::RowsToPaint(int position, int delta, int& first, int& last) const
{
    const int height = ViewRect().GetHeight();
    if (m_fullRepaint) {
        m_layout.GetVisibleRows(position, height, first, last);
    } else if (delta < 0) {
        // Scrolling down uncovers the bottom strip. With height 300, position 130 and delta -30,
        // the rows at content y 400 and 430 bound it.
        first = m_layout.CellAtPoint(VelPoint(0, position + height + delta)).y;
        last = m_layout.CellAtPoint(VelPoint(0, position + height)).y;
    } else if (delta > 0) {
        // Scrolling up uncovers the top strip, from the position to the position plus delta.
        first = m_layout.CellAtPoint(VelPoint(0, position)).y;
        last = m_layout.CellAtPoint(VelPoint(0, position + delta)).y;
    } else {
        // With no scroll, only the rows under the paint area m_rect are painted, moved into
        // content coordinates.
        m_layout.GetVisibleRows(m_rect.top + position, m_rect.GetHeight(), first, last);
    }
}

void VelGridViewPainter::PaintQueued(VelCanvas* canvas, int position, bool anyRows, int first, int last)
{
    int visibleFirst;
    int visibleLast;
    m_layout.GetVisibleRows(position, ViewRect().GetHeight(), visibleFirst, visibleLast);
    if (m_layout.ClampRows(visibleFirst, visibleLast)) {
        for (const VelGridView::Redraw& redraw : m_grid->m_redrawQueue) {
            const int row = redraw.cell.y;
            // A queued row is skipped when it is off-screen or already painted in this pass's
            // band.
            if (row < visibleFirst || row > visibleLast || (anyRows && row >= first && row <= last))
                continue;
            PaintRows(canvas, position, row, row);
        }
    }
    m_grid->ClearRedrawQueue();
}

void VelGridViewPainter::PaintRows(VelCanvas* canvas, int position, int first, int last)
{
    if (!m_layout.ClampRows(first, last))
        return;
    const VelGridLayout::Settings& settings = m_layout.GetSettings();
    const int cellWidth = m_layout.GetCellWidth();
    const int viewWidth = ViewRect().right;
    const bool separated = m_layout.IsSeparated();
    // Row tops come from the layout in content coordinates, and subtracting the position puts them
    // in view coordinates.
    int y = m_layout.GetRowStart(first) - position;
    for (int r = first; r <= last; ++r) {
        const int rowHeight = m_layout.GetRowBottom(r) - m_layout.GetRowStart(r);
        VelItem* lastPainted = nullptr;
        for (int c = 0; c < settings.columns; ++c) {
            VelItem* item = m_layout.GetCell(c, r);
            if (!item) {
                // An empty cell still gets background, so nothing stale shows through after a
                // scroll.
                CurrentTheme->DrawGridBackground(canvas, VelRect(c * cellWidth, y, (c + 1) * cellWidth, y + rowHeight),
                                                 m_grid);
                lastPainted = nullptr;
                continue;
            }
            const VelItem* above = r > 0 ? m_layout.GetCell(c, r - 1) : nullptr;
            // A cell item takes one column. Any other item spans to the view's right edge.
            VelRect rect(c * cellWidth, y, item->IsCellItem() ? (c + 1) * cellWidth : viewWidth, y + rowHeight);
            // The separator takes the top of the row: between two cell items, or below a non-cell
            // item when group separators are on.
            if (separated && item->IsCellItem() && above && (above->IsCellItem() || settings.groupSeparators))
                rect.top += settings.separatorWidth;
            const bool pressed =
                item == m_grid->GetPressedItem() && m_grid->GetPressedCell() == VelPoint(c, r) && !item->IsPressed();
            // Only for this paint, and without an event: the press is the grid's, not the item's.
            if (pressed)
                item->TogglePressed();
            item->PaintAll(canvas, rect);
            if (pressed)
                item->TogglePressed();
            lastPainted = item;
            // A non-cell item fills the rest of the row, so later columns are not visited.
            if (!item->IsCellItem())
                break;
        }
        if (separated)
            PaintRowSeparator(canvas, r, y, lastPainted);
        y += rowHeight;
    }
}

void VelGridViewPainter::PaintRowSeparator(VelCanvas* canvas, int row, int y, const VelItem* lastPainted)
{
    const VelItem* above = row > 0 ? m_layout.GetCell(0, row - 1) : nullptr;
    // A row touches a group when its own item or the first cell of the row above is not a cell
    // item.
    const bool nextToGroup = (lastPainted && !lastPainted->IsCellItem()) || (above && !above->IsCellItem());
    const VelPoint from(0, y);
    const VelPoint to(ViewRect().right, y + m_layout.GetSettings().separatorWidth - 1);
    // Rows between cells get a thin line. Rows next to a group get a thick line only when group
    // separators are on, and no line otherwise.
    if (!nextToGroup)
        CurrentTheme->DrawGridLine(canvas, from, to);
    else if (m_layout.GetSettings().groupSeparators)
        CurrentTheme->DrawGridThickLine(canvas, from, to);
}

void VelGridViewPainter::PaintLabel(VelCanvas* canvas, int position, int delta, int first, int last)
{
    if (!m_grid->HasGroupLabels())
        return;
    VelGroupItem* group = m_layout.GroupAtY(position);
    const int mode = m_grid->GetLabelMode();
    const bool show =
        group && (mode == VelGridView::kLabelAlways ||
                  (mode == VelGridView::kLabelWhileScrolling && (m_grid->IsScrolling() || m_grid->IsLabelShown())));
    // The label painted last takes priority over the one about to show, since its pixels are the
    // ones that must be covered.
    VelGroupItem* under = m_currentLabel ? m_currentLabel : (show ? group : nullptr);
    std::map<VelGroupItem*, VelRect>::const_iterator old = under ? m_labelRects.find(under) : m_labelRects.end();
    if (old != m_labelRects.end()) {
        // The old label moved with the rows by delta: its band either way is repainted.
        const VelRect& rect = old->second;
        // The rows under the old label are repainted so it does not linger. Its band is extended
        // by delta: upward when delta is negative, downward when positive.
        int from = m_layout.CellAtPoint(VelPoint(0, rect.top + position + std::min(delta, 0))).y;
        int to = m_layout.CellAtPoint(VelPoint(0, rect.bottom + position + std::max(delta, 0))).y;
        if (m_layout.ClampRows(from, to))
            for (int r = from; r <= to; ++r)
                if (r < first || r > last)
                    PaintRows(canvas, position, r, r);
    }
    std::map<VelGroupItem*, VelRect>::const_iterator place = group ? m_labelRects.find(group) : m_labelRects.end();
    if (show && place != m_labelRects.end()) {
        CurrentTheme->DrawGridLabel(canvas, group->GetText(), VelPoint(place->second.left, place->second.top));
        // m_currentLabel records what is on screen, for the next pass's cleanup and for
        // InvalidateLabel(nullptr).
        m_currentLabel = group;
    } else
        m_currentLabel = nullptr;
}
