/*
 * Routes each window message to the control core and the controls through a table of
 * member-function handlers indexed by message number, where a null slot or a message past the
 * table yields -1. Most handlers run inside a VelDispatchScope, which sets the core's dispatching
 * flag on entry and clears it on exit, even on an early return. Key input goes to the core's
 * focused control, and pointer input goes to the captured control or else to the child under the
 * point. Painting flushes the core's pending updates before the scope opens, then hands the
 * window's update region to the core.
 */
#include "VelWindowMessages.h"
#include "VelAbstractControl.h"
#include "VelCanvas.h"
#include "VelControlCore.h"
#include "VelDebugLog.h"
#include "VelRequestQueue.h"
#include "VelRootControl.h"

namespace {

// The table covers every message up to the core's request.
const UINT kTableSize = VelRequestQueue::kMessage + 1;

}  // namespace

VelDispatchScope::VelDispatchScope(VelControlCore* core) : m_core(core) { core->SetDispatching(true); }

VelDispatchScope::~VelDispatchScope()
{
    // A destructor is implicitly noexcept, so an exception from SetDispatching(false) escaping it
    // would terminate the program; it is logged and swallowed instead.
    try {
        m_core->SetDispatching(false);
    } catch (...) {
        VelDebugLog(L"VelControlCore: exception while flushing updates.\n");
    }
}

LRESULT VelWindowMessages::Handle(VelAbstractControl* control, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A message above the core's request gets no handler but still opens and closes a dispatch
    // scope, so whatever clearing the flag does still runs for it.
    if (message >= kTableSize) {
        VelDispatchScope dispatch(&m_core);
        return -1;
    }
    if (Handler handler = GetMessageTable()[message])
        return (this->*handler)(control, window, wParam, lParam);
    return -1;
}

const VelWindowMessages::Handler* VelWindowMessages::GetMessageTable()
{
    // Built on first use: the callback window is created by a static initialiser.
    static const std::vector<Handler> table = [] {
        // Every slot starts null, so a message given no entry below falls through to Handle's -1.
        std::vector<Handler> t(kTableSize, nullptr);
        t[WM_NULL] = &VelWindowMessages::HandleNull;
        t[WM_CREATE] = &VelWindowMessages::HandleCreate;
        t[WM_DESTROY] = &VelWindowMessages::HandleDestroy;
        t[WM_MOVE] = &VelWindowMessages::HandleMove;
        t[WM_SIZE] = &VelWindowMessages::HandleSize;
        t[WM_ACTIVATE] = &VelWindowMessages::HandleActivate;
        t[WM_SETFOCUS] = &VelWindowMessages::HandleSetFocus;
        t[WM_PAINT] = &VelWindowMessages::HandlePaint;
        t[WM_CLOSE] = &VelWindowMessages::HandleClose;
        t[WM_QUIT] = &VelWindowMessages::HandleQuit;
        t[WM_KEYDOWN] = &VelWindowMessages::HandleKeyDown;
        t[WM_KEYUP] = &VelWindowMessages::HandleKeyUp;
        t[WM_CHAR] = &VelWindowMessages::HandleChar;
        t[WM_TIMER] = &VelWindowMessages::HandleTimer;
        t[WM_MOUSEMOVE] = &VelWindowMessages::HandleMouseMove;
        t[WM_LBUTTONDOWN] = &VelWindowMessages::HandleMouseDown;
        t[WM_LBUTTONUP] = &VelWindowMessages::HandleMouseUp;
        t[WM_LBUTTONDBLCLK] = &VelWindowMessages::HandleMouseDoubleClick;
        t[WM_IME_SETCONTEXT] = &VelWindowMessages::HandleImeSetContext;
        t[VelRequestQueue::kMessage] = &VelWindowMessages::HandleRequest;
        return t;
    }();
    return table.data();
}

LRESULT VelWindowMessages::HandleNull(VelAbstractControl*, HWND, WPARAM, LPARAM) { return 0; }

LRESULT VelWindowMessages::HandleCreate(VelAbstractControl* control, HWND window, WPARAM, LPARAM lParam)
{
    VelDispatchScope dispatch(&m_core);
    // For WM_CREATE, lParam points to the CREATESTRUCTW the window was made with; its x, y, cx and
    // cy become the control's bounds, for example (10,20) with size 100×50 giving the rectangle
    // (10,20,110,70).
    const CREATESTRUCTW* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    control->SetHandle(window);
    control->SetBoundsField(VelRect(cs->x, cs->y, cs->x + cs->cx, cs->y + cs->cy));
    // The root control gets no canvas or rebuild here; only the other controls do.
    if (control != m_core.m_root) {
        m_core.AttachCanvas(control, false);
        m_core.UpdateControl(control, VelUpdate::Rebuild);
    }
    VelCreateEventArgs args;
    control->OnCreate(&args);
    return -1;
}

LRESULT VelWindowMessages::HandleDestroy(VelAbstractControl*, HWND window, WPARAM, LPARAM)
{
    // Only the main window's destruction tears down the callback window and ends the message loop.
    if (m_core.m_runLoop.IsMainWindow(window)) {
        if (m_core.m_callbackWindow)
            ::DestroyWindow(m_core.m_callbackWindow);
        // Cleared so the callback window is never destroyed twice.
        m_core.m_callbackWindow = nullptr;
        ::PostQuitMessage(0);
    }
    return 0;
}

LRESULT VelWindowMessages::HandleMove(VelAbstractControl* control, HWND, WPARAM, LPARAM lParam)
{
    VelDispatchScope dispatch(&m_core);
    // The casts to short keep negative coordinates: a low word of 0xFFF6 becomes -10, not 65526.
    const int x = short(LOWORD(lParam)), y = short(HIWORD(lParam));
    // A child's WM_MOVE is already in its parent's client coordinates.
    const VelRect old = control->GetBounds();
    VelRect bounds = old;
    // Moves the bounds without resizing them: bounds (10,10,110,60) with x=20, y=5 are offset by
    // (10,-5) to (20,5,120,55).
    bounds.Offset(x - bounds.left, y - bounds.top);
    control->SetBoundsField(bounds);
    if (old != bounds)
        m_core.RepaintChildWindowPlace(control, old, VelUpdate::Regions);
    m_core.InvalidateControl(control, VelRegion());
    VelMoveEventArgs args(x, y);
    return control->OnMove(&args);
}

LRESULT VelWindowMessages::HandleSize(VelAbstractControl* control, HWND, WPARAM, LPARAM lParam)
{
    VelDispatchScope dispatch(&m_core);
    const int width = short(LOWORD(lParam)), height = short(HIWORD(lParam));
    const VelRect old = control->GetBounds();
    VelRect bounds = old;
    // The top-left corner stays and only the far edges follow the new size.
    bounds.right = bounds.left + width;
    bounds.bottom = bounds.top + height;
    control->SetBoundsField(bounds);
    if (old != bounds)
        m_core.RepaintChildWindowPlace(control, old, VelUpdate::Regions);
    // A size the system chose still needs a canvas of that size.
    VelCanvas* canvas = control->GetCanvas();
    if (canvas && (canvas->GetWidth() != width || canvas->GetHeight() != height))
        m_core.RefreshControl(control);
    m_core.InvalidateControl(control, VelRegion());
    VelSizeEventArgs args(width, height);
    return control->OnSize(&args);
}

LRESULT VelWindowMessages::HandleActivate(VelAbstractControl* control, HWND, WPARAM wParam, LPARAM)
{
    VelActivateEventArgs args(control, LOWORD(wParam), HIWORD(wParam) != 0);
    return control->OnActivate(&args);
}

LRESULT VelWindowMessages::HandleSetFocus(VelAbstractControl* control, HWND, WPARAM, LPARAM)
{
    VelEventArgs args;
    return control->OnSetFocus(&args);
}

LRESULT VelWindowMessages::HandlePaint(VelAbstractControl* control, HWND window, WPARAM, LPARAM)
{
    // Pending updates are flushed before the dispatch scope opens, so this paint sees them.
    m_core.FlushPendingUpdates();
    VelDispatchScope dispatch(&m_core);
    if (!control->GetCanvas()) {
        ::ValidateRect(window, nullptr);
        return 0;
    }
    m_core.BeginWindowPaint(control->GetId());
    // The region, not its bounding box: a scroll strip at the side and a line
    // at the bottom are not the whole view between them.
    VelRegion update;
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    if (region && ::GetUpdateRgn(window, region, FALSE) != ERROR) {
        update.Attach(region);
    } else {
        // The region was never attached, so it is freed here, and the update rectangle's box
        // stands in for it.
        if (region)
            ::DeleteObject(region);
        RECT bounds;
        ::GetUpdateRect(window, &bounds, FALSE);
        update = VelRegion(bounds);
    }
    m_core.PaintWindow(control, update);
    m_core.EndWindowPaint();
    return 0;
}

LRESULT VelWindowMessages::HandleClose(VelAbstractControl* control, HWND, WPARAM, LPARAM)
{
    VelEventArgs args;
    return control->OnClose(&args);
}

LRESULT VelWindowMessages::HandleQuit(VelAbstractControl* control, HWND, WPARAM, LPARAM)
{
    VelEventArgs args;
    return control->OnQuit(&args);
}

LRESULT VelWindowMessages::RouteKey(WPARAM wParam, LPARAM lParam, bool down)
{
    // Each key message records the input time; a key press also ends the ignoring of pointer
    // messages.
    m_core.m_lastInputTick = VelControlCore::GetTick();
    if (down)
        m_core.m_ignoreMouse = false;
    VelDispatchScope dispatch(&m_core);
    // Keys go to the core's focused control, whichever window received the message; with no focus
    // the result is -1.
    VelAbstractControl* focused = m_core.GetFocus();
    if (!focused)
        return -1;
    VelKeyEventArgs args(wParam, lParam);
    return down ? focused->OnKeyDown(&args) : focused->OnKeyUp(&args);
}

LRESULT VelWindowMessages::HandleKeyDown(VelAbstractControl*, HWND, WPARAM w, LPARAM l) { return RouteKey(w, l, true); }
LRESULT VelWindowMessages::HandleKeyUp(VelAbstractControl*, HWND, WPARAM w, LPARAM l) { return RouteKey(w, l, false); }

LRESULT VelWindowMessages::HandleChar(VelAbstractControl* control, HWND, WPARAM wParam, LPARAM lParam)
{
    // The character is the low word of wParam; only the low 15 bits of lParam are passed along
    // with it.
    VelCharEventArgs args(WCHAR(LOWORD(wParam)), int(lParam & 0x7FFF));
    return control->OnChar(&args);
}

LRESULT VelWindowMessages::HandleTimer(VelAbstractControl*, HWND, WPARAM wParam, LPARAM)
{
    VelDispatchScope dispatch(&m_core);
    const UINT timerId = UINT(wParam);
    int ownerId = 0;
    HWND window = nullptr;
    // A timer id the core's table does not know yields -1 without touching any control.
    if (!m_core.m_timers.Find(timerId, &ownerId, &window))
        return -1;
    VelObject* target = VelObject::FindById(ownerId);
    if (!target) {
        // Ids are never reused: this timer can reach nobody again.
        if (HWND carrier = m_core.m_timers.Remove(timerId))
            ::KillTimer(carrier, timerId);
        return -1;
    }
    VelTimerEventArgs args(timerId);
    return target->OnTimer(&args);
}

LRESULT VelWindowMessages::RouteMouse(VelAbstractControl* window, WPARAM wParam, LPARAM lParam,
                                      MouseOperation operation, bool buttonDown)
{
    m_core.m_lastInputTick = VelControlCore::GetTick();
    // A button press clears the ignore flag; while it is set, moves, releases and double clicks
    // return 0 before any dispatch.
    if (buttonDown)
        m_core.m_ignoreMouse = false;
    else if (m_core.m_ignoreMouse)
        return 0;
    VelDispatchScope dispatch(&m_core);
    VelPoint point(short(LOWORD(lParam)), short(HIWORD(lParam)));
    VelAbstractControl* captured = m_core.m_input.GetCaptured();
    // A captured control takes every pointer message; otherwise the child under the point is
    // hit-tested, and the window itself takes the message when there is none.
    VelAbstractControl* target = captured ? captured : window->ChildFromPoint(point, true);
    if (!target)
        target = window;
    else if (target != window)
        VelControlCore::MapPointToControl(window, target, point);
    VelMouseEventArgs args(point, wParam);
    // operation is the member handler chosen by the caller, called on the target control.
    return (target->*operation)(&args);
}

LRESULT VelWindowMessages::HandleMouseMove(VelAbstractControl* c, HWND, WPARAM w, LPARAM l)
{
    return RouteMouse(c, w, l, &VelAbstractControl::OnMouseMove, false);
}

LRESULT VelWindowMessages::HandleMouseDown(VelAbstractControl* c, HWND, WPARAM w, LPARAM l)
{
    return RouteMouse(c, w, l, &VelAbstractControl::OnMouseDown, true);
}

LRESULT VelWindowMessages::HandleMouseUp(VelAbstractControl* c, HWND, WPARAM w, LPARAM l)
{
    return RouteMouse(c, w, l, &VelAbstractControl::OnMouseUp, false);
}

LRESULT VelWindowMessages::HandleMouseDoubleClick(VelAbstractControl* c, HWND, WPARAM w, LPARAM l)
{
    return RouteMouse(c, w, l, &VelAbstractControl::OnMouseDoubleClick, false);
}

LRESULT VelWindowMessages::HandleImeSetContext(VelAbstractControl* control, HWND, WPARAM wParam, LPARAM)
{
    VelDispatchScope dispatch(&m_core);
    // Any wParam other than 1 makes the control deactivate, with null event arguments; the result
    // is always -1.
    if (wParam != 1)
        control->OnDeactivate(nullptr);
    return -1;
}

LRESULT VelWindowMessages::HandleRequest(VelAbstractControl*, HWND, WPARAM wParam, LPARAM)
{
    // The core's request message carries its record's address in wParam.
    return m_core.OnRequest(reinterpret_cast<VelRequestRecord*>(wParam));
}
