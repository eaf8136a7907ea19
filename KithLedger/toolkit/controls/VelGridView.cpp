/*
 * Runs a grid control: items sit in groups held by m_items, m_layout lays them into rows and cells
 * from m_settings, the painter made in Create draws them, and m_selection keeps the selected and
 * pressed items, calling back into QueueItemRedraw and RaiseSelectionChanged. Most changes take
 * the grid's lock, mark the layout dirty, drop the pressed item without a redraw and ask for a
 * whole repaint. Repaints go through Invalidate: on the owner's thread at once, from other threads
 * joined to what m_lock invalidates after the outermost hold lets go. Between BeginUpdate and
 * EndUpdate, whole repaints wait and added items are appended unsorted.
 */
#include "VelGridView.h"

#include "VelCanvas.h"
#include "VelControlCore.h"
#include "VelGridViewPainter.h"
#include "VelScreenMetrics.h"
#include "VelScrollbar.h"
#include "VelTheme.h"
#include "VelTimer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace {

// Zero width or zero height counts as no area; a rectangle whose left lies past its right still
// counts as having one.
bool HasArea(const RECT& rect) { return rect.right != rect.left && rect.bottom != rect.top; }

}  // namespace

// m_layout is built on m_items' groups and m_settings, and m_selection on m_layout, so those must
// be initialized first; the two lambdas send the selection's redraws and changes back to this
// view.
VelGridView::VelGridView(VelObject* owner, const std::string& name)
    : VelControl(owner, name), m_settings(), m_layout(m_items.GetGroups(), m_settings),
      m_selection(
          m_layout,
          [this](VelItem* item, const VelPoint& cell, bool invalidate) { QueueItemRedraw(item, cell, invalidate); },
          [this] { RaiseSelectionChanged(); }),
      m_keyWalk(m_layout, KeyMoves()), m_layoutDirty(1), m_painter(nullptr), m_collapsibleGroups(0), m_spareFlag(1),
      m_labelTop(0), m_labelMode(kLabelAlways), m_lock([this](const RECT& area) { InvalidateRect(area); }),
      m_updateSuspended(0), m_labelTimer(nullptr), m_pressTimer(nullptr), m_labelShown(0), m_repaintPending(0),
      m_scrollbar(nullptr), m_mouseCaptured(0), m_bottomClearance(0)
{
    // Runs before Create, so the repaint that follows returns early in Invalidate.
    AddGroup(VelGridItems::MakeDefaultGroup(m_items.GetDefaultGroupName()));
}

VelGridView::~VelGridView()
{
    // No paint or input may reach the grid while its parts go.
    Destroy();
    // Taken after Destroy. Timers stop before anything is freed, so a late tick cannot reach the
    // painter.
    Lock lock(this);
    if (m_labelTimer)
        m_labelTimer->Stop();
    if (m_pressTimer)
        m_pressTimer->Stop();
    // The painter drops its item references before groups and items go, and the redraw queue,
    // which holds raw item pointers, is emptied before the items are removed.
    if (m_painter)
        m_painter->ForgetAll();
    m_items.RemoveAllGroups();
    delete m_painter;
    m_painter = nullptr;
    m_redrawQueue.clear();
    m_items.RemoveAllItems();
}

const wchar_t* VelGridView::GetClassName() const { return L"VelGridView"; }

void VelGridView::Create(VelAbstractControl* parent, DWORD style, const RECT& bounds)
{
    Lock lock(this);
    FlingStopped += VelBind(this, &VelGridView::OnFlingStopped);
    TransitionStarted += VelBind(this, &VelGridView::OnTransitionStarted);
    VelRect place(bounds);
    // Only the size comes from the parent; the position stays. For example, bounds.left 10 and a
    // parent 300 wide give a right edge of 310.
    if ((style & kStyleFillParent) && parent) {
        place.right = place.left + parent->GetWidth();
        place.bottom = place.top + parent->GetHeight();
    }
    VelControl::Create(parent, style, place);

    m_scrollbar = new VelScrollbar(this, "scrollbar");
    m_scrollbar->ValueChanged += VelBind(this, &VelGridView::OnScrollbarValueChanged);
    m_scrollbar->Create(this, kVelStyleVisible, VelRect());
    m_scrollbar->SetVisible(true);
    m_scrollbar->SetAutoHide(true);

    Scrolled += VelBind(this, &VelGridView::OnScrolled);
    WindowPosChanged += VelBind(this, &VelGridView::OnWindowPosChanged);
    Notified += VelBind(this, &VelGridView::OnLayoutChanged);

    // The touch strip is a tenth of the screen wide, the bar drawn at its right edge far thinner.
    PlaceScrollbar(VelTheme::GetMetrics().GetScrollStripWidth());
    m_scrollbar->SetBarWidth(VelTheme::GetMetrics().GetScrollBarWidth());

    // Timers and painter are made last; until then GetLabelTimerId and GetPressTimerId return 0
    // and the painter-backed queries return their empty values.
    VelScrollableControl::Init(this);
    m_labelTimer = new VelTimer(kLabelTimerMs, this, this, "VelGridViewTimer");
    m_pressTimer = new VelTimer(kPressTimerMs, this, this, "VelGridViewSelectionTimer");
    m_painter = new VelGridViewPainter(this, VelRect(0, 0, GetWidth(), GetHeight()));
}

UINT VelGridView::GetLabelTimerId() const { return m_labelTimer ? m_labelTimer->GetTimerId() : 0; }

UINT VelGridView::GetPressTimerId() const { return m_pressTimer ? m_pressTimer->GetTimerId() : 0; }

void VelGridView::PlaceScrollbar(int width)
{
    if (!m_scrollbar)
        return;
    const VelRect client = GetClientRect();
    // The strip spans the full client height at the right edge: a client 480 wide and a width of
    // 48 give x from 432 to 480.
    VelControlCore::Instance->SetBounds(m_scrollbar,
                                        VelRect(client.GetWidth() - width, 0, client.GetWidth(), client.GetHeight()));
}

void VelGridView::Invalidate(const RECT* rect)
{
    if (!IsCreated())
        return;
    // Null means the whole client area.
    const RECT area = rect ? *rect : RECT(GetClientRect());
    // An area of nothing would read as "everything" to the core.
    if (!HasArea(area))
        return;
    // Off the owner's thread the area only joins what m_lock invalidates once the outermost hold
    // is let go.
    if (GetOwnerThreadId() == ::GetCurrentThreadId())
        InvalidateRect(area);
    else
        m_lock.Defer(area);
}

void VelGridView::RepaintWhole()
{
    // While updates are suspended, the request is remembered, and EndUpdate repaints.
    if (m_updateSuspended)
        m_repaintPending = 1;
    else
        Invalidate(nullptr);
}

void VelGridView::UpdateNow()
{
    if (IsCreated())
        VelControlCore::Instance->UpdateNow(this, false);
}

void VelGridView::SetLayoutDirty(bool dirty)
{
    Lock lock(this);
    // Clearing the flag only stores it. Setting it tells the layout the rows changed and forgets
    // the pressed item without a redraw, since its cell may no longer hold it.
    m_layoutDirty = dirty ? 1 : 0;
    if (!dirty)
        return;
    m_layout.NoteRowsChanged();
    m_selection.DropPressed();
    RepaintWhole();
}

void VelGridView::NoteRefiled(VelItem* item)
{
    Lock lock(this);
    // Same steps as SetLayoutDirty(true), but the layout is told which item moved.
    m_layout.NoteMoved(item);
    m_layoutDirty = 1;
    m_selection.DropPressed();
    RepaintWhole();
}

void VelGridView::SetLayoutDirtyForSize()
{
    Lock lock(this);
    m_layoutDirty = 1;
    // A size change lets the painter know before the repaint.
    if (m_painter)
        m_painter->NoteResized();
    m_selection.DropPressed();
    RepaintWhole();
}

void VelGridView::SetShownChildren(std::vector<ShownChildren> shown)
{
    Lock lock(this);
    m_layout.SetShownChildren(std::move(shown));
    m_layoutDirty = 1;
    m_selection.DropPressed();
    RepaintWhole();
}

const VelGridView::ShownChildren* VelGridView::GetShownChildren(size_t index, const VelGroupItem* group) const
{
    return m_layout.GetShownChildren(index, group);
}

// Holds no lock of its own; AddGroup calls it with the lock held, and the constructor calls it
// before Create.
void VelGridView::NoteGroupAdded(VelGroupItem* group)
{
    // As SetLayoutDirty, but the next layout places the group and its rows
    // without laying out the others again.
    m_layout.NoteGroupAdded(group);
    m_layoutDirty = 1;
    m_selection.DropPressed();
    RepaintWhole();
}

void VelGridView::NoteInserted(VelItem* item, VelGroupItem* group)
{
    // As SetLayoutDirty, but the next layout only places the new row.
    m_layout.NoteInserted(item, group);
    m_layoutDirty = 1;
    m_selection.DropPressed();
    RepaintWhole();
}

void VelGridView::BeginUpdate() { m_updateSuspended = 1; }

// True only when a repaint was asked for while suspended; groups are put in order either way.
bool VelGridView::EndUpdate()
{
    // Under the lock: another thread may be asking for a repaint meanwhile.
    Lock lock(this);
    m_updateSuspended = 0;
    PutGroupsInOrder();
    if (!m_repaintPending)
        return false;
    m_repaintPending = 0;
    InvalidateChanges();
    return true;
}

void VelGridView::InvalidateChanges()
{
    Lock lock(this);
    const VelRect client = GetClientRect();
    // A view not shown is laid out when it is.
    for (const VelAbstractControl* control = this; control; control = control->GetParent())
        if (!control->IsVisible()) {
            Invalidate(nullptr);
            return;
        }
    // Rows that all went below the view change only the scroll range: they
    // are laid out now, and what shows stays as it was painted.
    if (m_layoutDirty && m_painter && m_layout.InsertionsOnlyBelow(GetScrollState()->position + client.GetHeight())) {
        if (VelCanvas* canvas = GetLayoutCanvas()) {
            m_painter->Layout(canvas);
            m_layoutDirty = 0;
            // Raised here because the layout changed without a paint; Create binds OnLayoutChanged
            // to it.
            Notified.Invoke(this, nullptr);
            // A group shown or hidden meanwhile made it lay out every row.
            if (!m_layout.LastLayoutPlacedNoted())
                Invalidate(nullptr);
            return;
        }
        // Without a canvas, only a one-pixel strip along the bottom is invalidated, so a paint
        // still comes while almost nothing shown is redrawn.
        const RECT line = {client.left, client.bottom - 1, client.right, client.bottom};
        Invalidate(&line);
        return;
    }
    Invalidate(nullptr);
}

void VelGridView::PutGroupsInOrder() { Under(m_items, &VelGridItems::PutGroupsInOrder); }

void VelGridView::SetFullRepaint(bool full)
{
    Lock lock(this);
    if (m_painter)
        m_painter->SetFullRepaint(full);
}

void VelGridView::QueueItemRedraw(VelItem* item, const VelPoint& cell, bool invalidate)
{
    Lock lock(this);
    // Queued every time; the invalidate flag and the presence of a painter only decide whether an
    // area is invalidated too.
    m_redrawQueue.push_back(Redraw{item, cell});
    if (!invalidate || !m_painter)
        return;
    // A (-1, -1) cell names no single cell, so the whole item can be anywhere: full repaint of the
    // client area.
    if (cell.x == -1 || cell.y == -1) {
        m_painter->SetFullRepaint(true);
        Invalidate(nullptr);
        return;
    }
    // An empty rectangle invalidates nothing.
    VelRect area = m_painter->GetCellRect(item, cell);
    if (area.IsEmpty())
        return;
    // A row is painted from the bottom of the row above it, one line higher than its rectangle.
    if (cell.y > 0 && area.top > 0)
        --area.top;
    Invalidate(&area);
}

void VelGridView::ClearRedrawQueue()
{
    Lock lock(this);
    m_redrawQueue.clear();
}

void VelGridView::SetColumnCount(int columns)
{
    Lock lock(this);
    // The equality check comes first, so setting the current count never throws; 0 or less throws
    // domain_error.
    if (columns == m_settings.columns)
        return;
    if (columns < 1)
        throw std::domain_error("Number of columns must be positive integer");
    m_settings.columns = columns;
    SetLayoutDirty(true);
}

int VelGridView::GetColumnCount()
{
    Lock lock(this);
    return m_settings.columns;
}

VelItem* VelGridView::GetItemAtPoint(const VelPoint& point, VelPoint& cell)
{
    Lock lock(this);
    if (!m_painter)
        return nullptr;
    // The painter marks "no cell" with INT_MAX in either coordinate.
    cell = m_painter->CellAtPoint(point);
    if (cell.x == INT_MAX || cell.y == INT_MAX)
        return nullptr;
    return GetItemAtCell(cell);
}

VelItem* VelGridView::GetItemAtCell(int column, int row)
{
    Lock lock(this);
    // A null painter means Create has not run, and the grid reports no cell.
    return m_painter ? m_layout.GetCell(column, row) : nullptr;
}

VelItem* VelGridView::GetItemAtCell(const VelPoint& cell) { return GetItemAtCell(cell.x, cell.y); }

DWORD VelGridView::GetCellOfItem(VelItem* item, VelPoint& cell)
{
    Lock lock(this);
    // Before Create the status is kStatusNotLaidOut rather than a layout result.
    return m_painter ? m_layout.GetItemCell(item, cell) : DWORD(kStatusNotLaidOut);
}

VelRect VelGridView::GetCellRect(VelItem* item, const VelPoint& cell)
{
    Lock lock(this);
    return m_painter ? m_painter->GetCellRect(item, cell) : VelRect();
}

VelCanvas* VelGridView::GetLayoutCanvas()
{
    // The canvas comes from the first control, this one or an ancestor, whose state flag is set;
    // null when none is.
    for (VelAbstractControl* control = this; control; control = control->GetParent())
        if (control->GetStateFlag())
            return control->GetCanvas();
    return nullptr;
}

int VelGridView::GetContentHeight()
{
    Lock lock(this);
    if (!m_painter)
        return 0;
    // Lays out only while there are no rows yet, and only when a canvas is found.
    if (m_layout.GetRowCount() == 0)
        if (VelCanvas* canvas = GetLayoutCanvas())
            m_painter->Layout(canvas);
    return m_layout.GetContentHeight();
}

int VelGridView::GetRowHeightOrMeasure(int row)
{
    Lock lock(this);
    if (!m_painter)
        return -1;
    // -1 means the row has not been measured; it is then measured on the layout canvas, or -1 is
    // returned when there is none.
    const int height = m_layout.GetRowHeight(row);
    if (height != -1)
        return height;
    VelCanvas* canvas = GetLayoutCanvas();
    return canvas ? m_layout.MeasureRow(canvas, row) : -1;
}

void VelGridView::SetSelectionMode(bool selectable, bool multi)
{
    Under(m_selection, &VelGridSelection::SetMode, selectable, multi);
}

void VelGridView::SetSelectOnClick(bool selectOnClick)
{
    Under(m_selection, &VelGridSelection::SetSelectOnClick, selectOnClick);
}

void VelGridView::SelectOnly(VelItem* item) { Under(m_selection, &VelGridSelection::SelectOnly, item); }

void VelGridView::Select(VelItem* item) { Under(m_selection, &VelGridSelection::Select, item); }

void VelGridView::Unselect(VelItem* item) { Under(m_selection, &VelGridSelection::Unselect, item); }

bool VelGridView::IsSelected(VelItem* item) { return Under(m_selection, &VelGridSelection::IsSelected, item); }

void VelGridView::ClearSelection() { Under(m_selection, &VelGridSelection::Clear); }

VelItem* VelGridView::GetFirstSelected() { return Under(m_selection, &VelGridSelection::GetFirst); }

void VelGridView::RaiseSelectionChanged()
{
    Lock lock(this);
    // The arguments carry the selection list as it stands when the event is raised.
    const VelGridViewSelEventArgs args(m_selection.GetItems());
    SelectionChanged.Invoke(this, &args);
}

void VelGridView::PressCell(int column, int row) { Under(m_selection, &VelGridSelection::PressCell, column, row); }

void VelGridView::PressCellAt(const VelPoint& cell) { PressCell(cell.x, cell.y); }

void VelGridView::ReleasePressed() { Under(m_selection, &VelGridSelection::ReleasePressed); }

void VelGridView::ActivateItem(VelItem* item, const VelPoint& cell)
{
    Lock lock(this);
    if (!item)
        return;
    if (item->IsEnabled()) {
        // Disabled items are neither toggled nor selected, yet still raise ItemClicked below; a
        // group toggles its collapsed state before any selection.
        if (item->IsGroup() && m_collapsibleGroups) {
            item->ToggleCollapsed();
            SetLayoutDirty(true);
        }
        // Goes through the view's Select, so the selection's own checks still apply.
        if (m_selection.SelectsOnClick() && m_selection.IsSelectable() && item->IsCellItem())
            Select(item);
    }
    const VelItemEventArgs args(item, cell);
    ItemClicked.Invoke(this, &args);
}

void VelGridView::SetScrollbarVisible(bool visible)
{
    Lock lock(this);
    if (m_scrollbar)
        m_scrollbar->SetVisible(visible);
}

int VelGridView::GetSeparatorWidth()
{
    Lock lock(this);
    return m_settings.separatorWidth;
}

void VelGridView::SetSeparatorWidth(int width)
{
    Lock lock(this);
    m_settings.separatorWidth = width;
    SetLayoutDirty(true);
}

void VelGridView::SetRowHeight(int height) { Store(m_settings.rowHeight, height); }

void VelGridView::SetGroupRowHeight(int height) { Store(m_settings.groupRowHeight, height); }

// A negative clearance is stored as 0.
void VelGridView::SetBottomClearance(int pixels) { Store(m_bottomClearance, std::max(pixels, 0)); }

void VelGridView::SetSeparatorStyle(int style) { Store(m_settings.separatorStyle, style); }

void VelGridView::SetGroupSeparators(bool on) { Store(m_settings.groupSeparators, on); }

void VelGridView::SetCollapsibleGroups(bool on) { Store(m_collapsibleGroups, BYTE(on ? 1 : 0)); }

void VelGridView::SetHideEmptyGroups(bool on) { Store(m_settings.hideEmptyGroups, on); }

void VelGridView::SetGroupSortMode(int mode) { Under(m_items, &VelGridItems::SetGroupSortMode, mode); }

void VelGridView::SetGroupComparator(GroupComparator comparator)
{
    Under(m_items, &VelGridItems::SetGroupComparator, comparator);
}

void VelGridView::SetGroupLabels(bool on) { Store(m_settings.groupLabels, on); }

void VelGridView::SetLabelTop(int top) { Store(m_labelTop, top); }

void VelGridView::SetLabelMode(int mode) { Store(m_labelMode, mode); }

VelGroupItem* VelGridView::FindGroup(const std::wstring& name)
{
    return Under(m_items, &VelGridItems::FindGroup, name);
}

VelGroupItem* VelGridView::GetDefaultGroup() { return FindGroup(m_items.GetDefaultGroupName()); }

void VelGridView::AddGroup(VelGroupItem* group)
{
    Lock lock(this);
    // When m_items reports the group added, only it is placed by the next layout; otherwise every
    // row is laid out again.
    if (m_items.AddGroup(group))
        NoteGroupAdded(group);
    else
        SetLayoutDirty(true);
}

DWORD VelGridView::RemoveGroup(VelGroupItem* group)
{
    Lock lock(this);
    // The returned handle is held until the function returns, past ForgetItem and the layout
    // change.
    const GroupPtr removed = m_items.RemoveGroup(group);
    if (!removed)
        return kStatusGroupNotHeld;
    ForgetItem(group);
    SetLayoutDirty(true);
    return 0;
}

void VelGridView::RemoveAllGroups()
{
    Lock lock(this);
    for (const GroupPtr& group : m_items.GetGroups())
        ForgetItem(group.get());
    m_items.RemoveAllGroups();
    SetLayoutDirty(true);
}

void VelGridView::SortGroups()
{
    Lock lock(this);
    m_items.SortGroups();
    SetLayoutDirty(true);
}

void VelGridView::ExpandAllGroups()
{
    Lock lock(this);
    m_items.SetAllCollapsed(false);
    SetLayoutDirty(true);
}

void VelGridView::CollapseAllGroups()
{
    Lock lock(this);
    m_items.SetAllCollapsed(true);
    SetLayoutDirty(true);
}

int VelGridView::GetGroupRowCount(VelGroupItem* group)
{
    return Under(m_items, &VelGridItems::GetGroupRowCount, group, m_settings.columns);
}

VelItem* VelGridView::GetItemInGroupAt(VelGroupItem* group, int column, int row)
{
    return Under(m_items, &VelGridItems::GetItemInGroupAt, group, column, row, m_settings.columns);
}

VelItemIterator VelGridView::GetItemIterator()
{
    Lock lock(this);
    return VelItemIterator(m_items.GetGroups());
}

void VelGridView::AddItem(VelItem* item)
{
    Lock lock(this);
    // Items without a group go to the group of the default name, made again when every group was
    // removed.
    VelGroupItem* group = FindGroup(m_items.GetDefaultGroupName());
    if (!group) {
        // Every group went, the default one too: items without a group of their own need it back.
        group = VelGridItems::MakeDefaultGroup(m_items.GetDefaultGroupName());
        AddGroup(group);
    }
    AddItemToGroup(item, group);
}

void VelGridView::AddItemToGroup(VelItem* item, VelGroupItem* group)
{
    Lock lock(this);
    // While updates wait, many rows come at once.
    const VelGridItems::Filing filing =
        m_updateSuspended ? VelGridItems::Filing::Appended : VelGridItems::Filing::Sorted;
    // As in AddGroup: a true result lets the next layout place just this row.
    if (m_items.AddItemToGroup(item, group, filing))
        NoteInserted(item, group);
    else
        SetLayoutDirty(true);
}

// Takes no lock itself; each caller already holds it. Every queued redraw of the item is removed,
// not just the first.
void VelGridView::ForgetItem(const VelItem* item)
{
    m_selection.Forget(item);
    m_redrawQueue.erase(
        std::remove_if(m_redrawQueue.begin(), m_redrawQueue.end(), [item](const Redraw& r) { return r.item == item; }),
        m_redrawQueue.end());
    if (m_painter)
        m_painter->ForgetItem(item);
}

void VelGridView::RemoveItem(VelItem* item)
{
    Lock lock(this);
    // An empty grid throws before anything else, whatever item is passed.
    if (m_items.GetItemCount() == 0)
        throw std::logic_error("The grid is empty.");
    // Unselected while the item is still held, so its redraw and SelectionChanged see a live item;
    // the pressed reference goes without a redraw.
    Unselect(item);
    if (item == GetPressedItem())
        m_selection.DropPressed();
    const ItemPtr removed = m_items.RemoveItem(item);
    ForgetItem(item);
    SetLayoutDirty(true);
}

// (-1, -1) redraws the item wherever it is, with a full repaint.
void VelGridView::RefreshItem(VelItem* item) { QueueItemRedraw(item, VelPoint(-1, -1), true); }

void VelGridView::RemoveAllItems()
{
    Lock lock(this);
    // SelectionChanged fires once here, before the items go; ForgetPress then drops the press
    // without a redraw.
    ClearSelection();
    m_selection.ForgetPress();
    m_redrawQueue.clear();
    if (m_painter)
        m_painter->ForgetAll();
    m_items.RemoveAllItems();
    SetLayoutDirty(true);
}

void VelGridView::SetSpareFlag(bool flag) { Store(m_spareFlag, BYTE(flag ? 1 : 0)); }

int VelGridView::GetItemCount() { return Under(m_items, &VelGridItems::GetItemCount); }

bool VelGridView::IsEmpty() { return GetItemCount() == 0; }

// Counts rows with the current column count.
int VelGridView::GetRowCount() { return Under(m_items, &VelGridItems::GetRowCount, m_settings.columns); }

VelItem* VelGridView::FindItemByKey(const std::wstring& key)
{
    return Under(m_items, &VelGridItems::FindItemByKey, key);
}
