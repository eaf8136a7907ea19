// The grid's answers to touch, keys and its timers, and its scrolling.
#include "VelGridView.h"

#include "VelControlCore.h"
#include "VelGridViewPainter.h"
#include "VelScrollbar.h"
#include "VelTheme.h"
#include "VelTimer.h"
#include "VelToolkitStatics.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Length of the pause OnMouseMove takes after a move that changed the pressed look, so that look
// is painted before the next move is handled.
const DWORD kPressedLookPauseMs = 50;

}  // namespace

// Decides from the time since the press and the distance from its point whether the press is a
// hold, a touch on a cell, or neither. It returns 1 when the press state changed and was not
// painted here, and 0 otherwise. Example: press at (100,200), pointer at (103,198) after 120 ms.
// That is at least kPressShowMs and nearby if the tolerance is wider than 3 by 2, so Touch runs
// and handled is set.
int VelGridView::TrackPress(bool notify, int x, int y, DWORD time, bool& handled, bool& pressChanged)
{
    Lock lock(this);
    handled = false;
    pressChanged = false;
    // Only the press timer passes x = -1: it has no event, so the last pointer point and the
    // current tick are used instead.
    if (x == -1) {
        x = GetLastPoint().x;
        y = GetLastPoint().y;
        time = VelControlCore::GetTick();
    }
    const VelPoint press = GetPressPoint();
    const int dx = press.x - x;
    const int dy = press.y - y;
    // Unsigned subtraction, so a tick count that wraps between the press and now still gives the
    // right elapsed time.
    const DWORD elapsed = time - GetPressTime();
    const bool nearby = std::abs(dx) < DoubleClickTolerance.cx && std::abs(dy) < DoubleClickTolerance.cy;
    // The selection works in content coordinates, so the same cell is found however far the list
    // has scrolled.
    const VelPoint content(x, y + GetScrollPosition());
    bool changed = false;
    // Past the hold time the press becomes a hold. When Hold asks, the press timer stops, so its
    // ticks no longer reach here.
    if (elapsed > kHoldMs) {
        bool stopTimer = false;
        changed = m_selection.Hold(nearby, content, stopTimer);
        if (stopTimer && m_pressTimer)
            m_pressTimer->Stop();
    } else if ((elapsed >= kPressShowMs && nearby) || (dx == 0 && dy == 0)) {
        // A finger that has not moved counts at once; the platform's clock
        // steps about every 15 ms, so a quick tap may end in the press's own step.
        changed = m_selection.Touch(content, pressChanged);
        handled = true;
    }
    // With notify, the change is painted here and 0 is returned. Without it, OnMouseMove gets 1
    // and paints after its own work.
    if (changed && notify && IsCreated()) {
        UpdateNow();
        return 0;
    }
    return changed ? 1 : 0;
}

// Restarts the press timer so its ticks count from this press. Returns true when this press
// stopped a fling: scrolling before OnPointerDown, not after.
bool VelGridView::BeginPress(const VelMouseEventArgs* args)
{
    if (m_pressTimer) {
        m_pressTimer->Stop();
        m_pressTimer->Start();
    }
    m_selection.BeginPress();
    const bool wasFlinging = IsScrolling();
    // The mouse is captured only without the drag lock. m_mouseCaptured records it, so OnMouseUp
    // releases only a capture made here.
    if (!GetScrollState()->dragLock) {
        CaptureMouse();
        m_mouseCaptured = 1;
    }
    OnPointerDown(args);
    return wasFlinging && !IsScrolling();
}

int VelGridView::OnMouseDown(const VelMouseEventArgs* args)
{
    Lock lock(this);
    // While updates are suspended a press starts nothing, so move and up find no press of their
    // own.
    if (m_updateSuspended)
        return 0;
    // A fling stopped by the touch: the group label it showed is invalidated so it repaints.
    if (BeginPress(args) && m_painter)
        m_painter->InvalidateLabel(nullptr);
    return 0;
}

int VelGridView::OnMouseDoubleClick(const VelMouseEventArgs* args) { return OnMouseDown(args); }

int VelGridView::OnMouseMove(const VelMouseEventArgs* args)
{
    bool pause = false;
    {
        Lock lock(this);
        // Only a finger on the glass moves anything; a pointer passing over does not.
        if (m_updateSuspended || !(args->keys & MK_LBUTTON))
            return 0;
        const DWORD time = VelControlCore::GetTick();
        bool handled = false;
        bool pressChanged = false;
        bool changed = TrackPress(false, args->point.x, args->point.y, time, handled, pressChanged) != 0;
        // No press took hold, or no item is pressed, so the move is a scroll drag. A real move
        // repaints the whole view, and CancelPress is told whether the view was already
        // invalidated.
        if (!handled || !GetPressedItem()) {
            bool invalidated = false;
            if (OnPointerMove(args) == kResultMoved) {
                Invalidate(nullptr);
                invalidated = true;
                changed = true;
            }
            m_selection.CancelPress(!invalidated);
        } else {
            // Within the press rules the content stays still under the pressed cell.
            RecordMove(args->point, time);
        }
        if (changed)
            UpdateNow();
        // The sleep happens only when a painted change altered the pressed cell itself, and it
        // runs after the lock is released.
        pause = changed && pressChanged;
    }
    // So that the pressed look is seen before the next move; the lock is free meanwhile.
    if (pause)
        ::Sleep(kPressedLookPauseMs);
    return 0;
}

int VelGridView::OnMouseUp(const VelMouseEventArgs* args)
{
    Lock lock(this);
    if (m_updateSuspended)
        return 0;
    bool handled = false;
    bool pressChanged = false;
    // With notify, the final press state is painted before the release, so even a quick tap's
    // pressed look is drawn.
    TrackPress(true, args->point.x, args->point.y, VelControlCore::GetTick(), handled, pressChanged);
    if (VelItem* item = GetPressedItem()) {
        const VelPoint cell = GetPressedCell();
        m_selection.DropPressed();
        QueueItemRedraw(item, cell, false);
        if (m_painter) {
            VelRect area = m_painter->GetCellRect(item, cell);
            // For any row below the first, the invalidated area grows one pixel upward so the
            // pixel row above the cell is repainted. Example: top 120 becomes 119.
            if (cell.y > 0 && area.top > 0)
                --area.top;
            Invalidate(&area);
        }
        UpdateNow();
    }
    VelPoint candidateCell;
    // Activation comes after the pressed look is cleared and painted, with the cell the selection
    // kept for its candidate.
    if (VelItem* candidate = m_selection.TakeCandidate(candidateCell))
        ActivateItem(candidate, candidateCell);
    m_selection.EndPress();
    if (m_pressTimer)
        m_pressTimer->Stop();
    if (m_mouseCaptured) {
        m_mouseCaptured = 0;
        ReleaseMouse();
    }
    // The base scroll handling gets the release last, after press and activation are done.
    return OnPointerUp(args);
}

// Three timers share this handler: the scroll timer, the label timer and the press timer.
// TimerElapsed is raised after the lock is released, except when a scroll-timer result other than
// idle or moved returns early.
int VelGridView::OnTimer(const VelTimerEventArgs* args)
{
    {
        Lock lock(this);
        const UINT id = args->timerId;
        if (id == GetTimerId()) {
            const int result = OnScrollTimer(args);
            if (result == kResultTickIdle) {
                if (m_painter && HasGroupLabels() && m_labelMode == kLabelWhileScrolling)
                    m_painter->InvalidateTopLabel();
            } else if (result == kResultTickMoved) {
                // A scroll step while updates are suspended only marks a repaint pending;
                // otherwise the control is painted at once.
                if (m_updateSuspended)
                    m_repaintPending = 1;
                else if (IsCreated())
                    VelControlCore::Instance->UpdateNow(this, true);
            } else {
                return result;
            }
        } else if (m_labelTimer && id == m_labelTimer->GetTimerId()) {
            // The label's time ran out: it is hidden, its timer stops, and the view is painted
            // only if the painter reports an invalidation.
            m_labelShown = 0;
            m_labelTimer->Stop();
            if (m_painter && m_painter->InvalidateLabel(nullptr))
                UpdateNow();
        } else if (m_pressTimer && id == m_pressTimer->GetTimerId()) {
            bool handled = false;
            bool pressChanged = false;
            // Ticks let a finger held still reach the show and hold thresholds without any mouse
            // event.
            TrackPress(true, -1, -1, 0, handled, pressChanged);
        }
    }
    TimerElapsed.Invoke(this, args);
    return 0;
}

void VelGridView::StopScrolling()
{
    Lock lock(this);
    VelScrollableControl::StopScrolling();
    if (!m_labelShown)
        return;
    m_labelShown = 0;
    if (m_labelTimer)
        m_labelTimer->Stop();
    if (m_painter && m_painter->InvalidateLabel(nullptr))
        UpdateNow();
}

int VelGridView::OnSize(const VelSizeEventArgs* args)
{
    {
        Lock lock(this);
        // Cell widths, labels and the scroll range all follow the view's size.
        SetLayoutDirtyForSize();
        PlaceScrollbar(VelTheme::GetMetrics().GetScrollStripWidth());
        // The range includes the bottom clearance. Example: content 900 and clearance 60 give a
        // range of 960.
        if (m_scrollbar)
            m_scrollbar->SetRange(GetContentHeight() + m_bottomClearance);
    }
    Resized.Invoke(this, args);
    return 0;
}

int VelGridView::OnPaint(const VelPaintEventArgs* args)
{
    Lock lock(this);
    if (!m_painter)
        return 0;
    m_painter->SetRect(args->area);
    m_painter->Paint(args->canvas);
    return 0;
}

void VelGridView::OnFlingStopped(VelScrollableControl*, const VelScrollEventArgs*)
{
    Lock lock(this);
    if (m_painter && m_painter->InvalidateLabel(nullptr))
        UpdateNow();
}

void VelGridView::OnTransitionStarted(VelObject*, const VelTransitionEventArgs*)
{
    Lock lock(this);
    if (!GetStateFlag() && m_painter)
        m_painter->SetFullRepaint(true);
}

void VelGridView::OnScrolled(VelScrollableControl*, const VelScrollEventArgs* args)
{
    Lock lock(this);
    // Positions above the top, during overscroll, show the scrollbar at 0.
    if (m_scrollbar)
        m_scrollbar->SetPosition(std::max(args->state.position, 0));
}

void VelGridView::OnScrollbarValueChanged(VelScrollbar*, int value) { ScrollTo(value, true); }

void VelGridView::OnWindowPosChanged(VelObject*, const VelWindowPosEventArgs*)
{
    Lock lock(this);
    PlaceScrollbar(VelTheme::GetMetrics().GetScrollBarWidth());
}

void VelGridView::OnLayoutChanged(VelObject*, const VelEventArgs*)
{
    Lock lock(this);
    // At least 1, even for an empty grid.
    if (m_scrollbar)
        m_scrollbar->SetRange(std::max(GetContentHeight() + m_bottomClearance, 1));
}

void VelGridView::ScrollTo(int position, bool showLabel)
{
    Lock lock(this);
    // Never left past an end: nothing would bring the content back until the next touch.
    const VelScrollState* state = GetScrollState();
    // Clamped only when the range is valid. Example: with minimum 0 and maximum 500, 620 becomes
    // 500 and -40 becomes 0.
    if (state->maximum >= state->minimum)
        position = std::max(state->minimum, std::min(position, state->maximum));
    SetScrollPosition(position, 0);
    // A label is shown for a programmatic scroll only in while-scrolling mode, with no fling
    // running and the timer idle. The timer then hides it.
    if (showLabel && !IsScrolling() && m_labelMode == kLabelWhileScrolling && m_labelTimer &&
        !m_labelTimer->IsActive()) {
        m_labelShown = 1;
        m_labelTimer->Start();
    }
    Invalidate(nullptr);
}

// A row's top is the previous row's bottom in the layout; rows past the end use the last row's
// bottom. Example: row 3 reads GetRowBottom(2).
int VelGridView::RowTop(int row)
{
    if (row <= 0 || !m_painter || m_layout.GetRowCount() == 0)
        return 0;
    return m_layout.GetRowBottom(std::min(row - 1, m_layout.GetRowCount() - 1));
}

void VelGridView::ScrollToCell(const VelPoint& cell)
{
    Lock lock(this);
    if (IsScrolling())
        StopScrolling();
    ScrollTo(RowTop(cell.y), true);
}

DWORD VelGridView::ScrollToItem(VelItem* item)
{
    Lock lock(this);
    if (!m_painter)
        return kStatusNotLaidOut;
    // While updates are suspended the painter is given the item instead, and 0 is returned.
    if (m_updateSuspended) {
        m_painter->SetPendingScrollItem(item);
        return 0;
    }
    if (IsScrolling())
        StopScrolling();
    VelPoint cell;
    // An item without a cell in the layout gives kStatusNotLaidOut and no scrolling.
    if (m_layout.GetItemCell(item, cell) != 0)
        return kStatusNotLaidOut;
    ScrollTo(RowTop(cell.y), false);
    return 0;
}

int VelGridView::OnKeyDown(const VelKeyEventArgs* args)
{
    Lock lock(this);
    if (m_updateSuspended || !m_painter)
        return 0;
    const VelPoint cell = GetPressedCell();
    m_keyWalk.OnKey(args->virtualKey, GetPressedItem(), cell, GetScrollPosition(), GetClientRect().GetHeight());
    return 0;
}

VelGridKeyWalk::Moves VelGridView::KeyMoves()
{
    // Each move calls a grid operation that takes the grid lock itself. The lambdas capture this,
    // so the moves must not outlive the grid.
    VelGridKeyWalk::Moves moves;
    moves.press = [this](int column, int row) { PressCell(column, row); };
    moves.scrollToCell = [this](const VelPoint& cell) { ScrollToCell(cell); };
    moves.scrollTo = [this](int position) { ScrollTo(position, true); };
    moves.rowHeight = [this](int row) { return GetRowHeightOrMeasure(row); };
    moves.activate = [this](VelItem* item, const VelPoint& cell) { ActivateItem(item, cell); };
    return moves;
}
