// The control core: the control registry, native windows, z-order, updates, requests, dispatch and painting.
#include "VelControlCore.h"
#include "VelAbstractControl.h"
#include "VelCanvas.h"
#include "VelDebugLog.h"
#include "VelGDICanvas.h"
#include "VelGDIRenderer.h"
#include "VelRootControl.h"
#include "VelScopedLock.h"

#include <algorithm>
#include <exception>

namespace {

// SetFullScreen acts only when the flags it is given share at least one bit with this mask.
const DWORD kFullScreenFlags = 0x2A;

// GetTick reads this. SetTickSource replaces it, and passing null restores GetTickCount.
VelControlCore::TickSource s_tickSource = &::GetTickCount;

}  // namespace

// The helper members take the core by reference before the root exists. The root's id then becomes
// the target id of core requests: PostRequest posts with it, and OnRequest sends those requests to
// ExecuteRequest.
VelControlCore::VelControlCore()
    : VelObject(nullptr, std::string()), m_module(::GetModuleHandleW(nullptr)), m_renderer(nullptr), m_root(nullptr),
      m_callbackWindow(nullptr), m_windows(m_module), m_messages(*this), m_invalidation(*this),
      m_runLoop(*this, VelNativeWindows::kControlClass), m_ignoreMouse(false), m_lastInputTick(s_tickSource())
{
    // The root is made in the constructor, and parentless controls are attached to it.
    m_root = new VelRootControl(this, "RootControl");
    m_requests.SetCoreTargetId(m_root->GetId());
    m_renderer = new VelGDIRenderer();
}

VelControlCore::~VelControlCore()
{
    VelScopedLock lock(&m_lock);
    if (m_callbackWindow)
        ::DestroyWindow(m_callbackWindow);
    m_callbackWindow = nullptr;
    m_windows.UnregisterClasses();
    // The renderer made the cached canvases: they go first.
    m_canvasCache.Clear();
    delete m_renderer;
    m_renderer = nullptr;
}

const wchar_t* VelControlCore::GetClassName() const { return L"VelControlCore"; }

void VelControlCore::CreateCallbackWindow() { m_callbackWindow = m_windows.CreateCallbackWindow(m_root); }

void VelControlCore::SetTickSource(TickSource source) { s_tickSource = source ? source : &::GetTickCount; }

DWORD VelControlCore::GetTick() { return s_tickSource(); }

// The registry is shared between threads, so every lookup takes the lock.
VelAbstractControl* VelControlCore::FindControl(int id)
{
    VelScopedLock lock(&m_lock);
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

void VelControlCore::CreateNativeWindow(VelAbstractControl* control)
{
    VelAbstractControl* parent = control->GetParent();
    // A control with no parent always gets a native window.
    if (!parent)
        control->SetHasNativeWindow(true);
    {
        VelScopedLock lock(&m_lock);
        // Registration and linking into the tree happen under one lock, so lookups never see only
        // half of it.
        m_controls[control->GetId()] = control;
        (parent ? parent : m_root)->AddChildControl(control);
    }
    // The creating thread becomes the owner thread. Controls compare it with the current thread to
    // decide whether to post instead of acting directly.
    control->SetOwnerThreadId(::GetCurrentThreadId());

    // A native window needs its parent's handle, so a child of a windowless parent is made
    // windowless.
    if (control->HasNativeWindow() && parent && !parent->HasNativeWindow())
        control->SetHasNativeWindow(false);

    if (control->HasNativeWindow()) {
        // A native window always owns its canvas.
        if (control->GetCanvasOwnership() == VelCanvasOwnership::Shared)
            control->SetCanvasState(VelCanvasOwnership::Own, VelPicture::Clipped);
        HWND parentWindow = parent ? parent->GetHandle() : nullptr;
        // When window creation fails, ownership goes back to Shared.
        if (!m_windows.Create(control, parentWindow, m_applicationName.c_str())) {
            // No window, so no canvas: nothing may treat it as a canvas owner.
            control->SetCanvasState(VelCanvasOwnership::Shared, VelPicture::Clipped);
            VelDebugLog(L"VelControlCore::CreateNativeWindow: CreateWindowExW failed.\n");
        }
    } else {
        // A windowless control gets no WM_CREATE, so its canvas is attached and OnCreate is called
        // here.
        if (control->GetCanvasOwnership() == VelCanvasOwnership::Own)
            AttachCanvas(control, false);
        VelCreateEventArgs args;
        control->OnCreate(&args);
    }
    UpdateControl(control, VelUpdate::Rebuild);
    if (!control->HasNativeWindow() && VelPendingUpdates::IsDispatching() && control->IsVisible())
        // Inside a handler the bookkeeping learns of the control only at the
        // flush and would drop an invalidation of it: dirty its place instead.
        InvalidateInParent(parent, VelRegion(control->GetBounds()), true);
    else if (!control->HasNativeWindow())
        InvalidateControl(control, VelRegion());
    else if (parent)
        // The enclosing window's list must take in the child it composites.
        UpdateControl(parent, VelUpdate::Rebuild);
}

// This runs under the lock after the control has left the registry. If the parent is also gone but
// the grandparent is registered, the entries move to the grandparent. They go to null when no
// ancestor is left.
void VelControlCore::ForgetControl(VelAbstractControl* control)
{
    m_input.Forget(control);
    // Pending entries of every thread move to the nearest ancestor still alive.
    VelAbstractControl* heir = control->GetParent();
    while (heir && !m_controls.count(heir->GetId()))
        heir = heir->GetParent();
    m_pendingUpdates.Reassign(control, heir);
}

void VelControlCore::DestroyNativeWindow(VelAbstractControl* control)
{
    // This runs while the control is still registered and linked, so the area it covers can still
    // be found.
    InvalidateControl(control, VelRegion());
    VelAbstractControl* parent = control->GetParent();
    bool lastWindowGone = false;
    {
        VelScopedLock lock(&m_lock);
        m_controls.erase(control->GetId());
        ForgetControl(control);
        const int id = control->GetId();
        // A native control's own paint state goes with it.
        if (control->HasNativeWindow())
            m_paintStates.erase(id);
        // The enclosing window's lists name this control: they must be rebuilt.
        if (VelAbstractControl* outer = GetNativeAncestor(parent))
            m_paintStates[outer->GetId()].ForgetControl(id);
        if (parent) {
            parent->RemoveChildControl(control);
        } else {
            m_root->RemoveChildControl(control);
            // The last top-level window is gone once the root has no children left.
            lastWindowGone = m_root->GetChildren().empty();
        }
    }
    // The window is destroyed only after the lock is released.
    if (control->GetHandle()) {
        ::DestroyWindow(control->GetHandle());
        control->SetHandle(nullptr);
    }
    DetachCanvas(control, false);
    if (parent)
        UpdateControl(parent, VelUpdate::Rebuild);
    // AllWindowsClosed is raised once the last top-level control is destroyed.
    if (lastWindowGone)
        AllWindowsClosed.Invoke(this, nullptr);
}

void VelControlCore::SetBounds(VelAbstractControl* control, const RECT& rect)
{
    const VelRect old = control->GetBounds();
    // Equal bounds change nothing, and no move or size notice is sent.
    if (old == rect)
        return;
    const VelRect next(rect);
    control->SetBoundsField(next);
    // Moving a native window makes the system send the move and size messages. A windowless
    // control gets them from NotifyBoundsChanged instead.
    if (control->HasNativeWindow() && control->GetHandle()) {
        ::MoveWindow(control->GetHandle(), next.left, next.top, next.GetWidth(), next.GetHeight(), TRUE);
        RepaintChildWindowPlace(control, old, VelUpdate::Regions);
    } else {
        UpdateControl(control, VelUpdate::Regions);
        if (control->IsVisible() && control->GetParent()) {
            // Both the old and the new places are repainted in the parent. From (0,0,10,10) to
            // (5,0,15,10), x 0 to 15 is dirtied.
            VelRegion area(old);
            area.Union(VelRegion(next));
            InvalidateInParent(control->GetParent(), area, true);
        }
        NotifyBoundsChanged(control, old, next);
    }
    VelCanvas* canvas = control->GetCanvas();
    // A canvas of the old size is replaced by one that fits the new bounds.
    if (canvas && (canvas->GetWidth() != next.GetWidth() || canvas->GetHeight() != next.GetHeight()))
        RefreshControl(control);
}

void VelControlCore::NotifyBoundsChanged(VelAbstractControl* control, const RECT& oldRect, const RECT& newRect)
{
    const VelRect o(oldRect), n(newRect);
    VelMoveEventArgs move(n.left, n.top);
    control->OnMove(&move);
    // OnMove is always sent, but OnSize only when the width or height changed.
    if (o.GetWidth() != n.GetWidth() || o.GetHeight() != n.GetHeight()) {
        VelSizeEventArgs size(n.GetWidth(), n.GetHeight());
        control->OnSize(&size);
    }
}

void VelControlCore::RepaintChildWindowPlace(VelAbstractControl* control, const VelRect& old, VelUpdate update)
{
    // The enclosing window composites a child window into its own canvas: when
    // the child moves, resizes, shows or hides, that window's bookkeeping must
    // follow, and the place it left and the place it took are painted again there.
    VelAbstractControl* parent = control->GetParent();
    if (!parent)
        return;
    VelRegion area(old);
    area.Union(VelRegion(control->GetBounds()));
    InvalidateInParent(parent, area, true);
    UpdateControl(parent, update);
}

void VelControlCore::RefreshControl(VelAbstractControl* control)
{
    // DetachCanvas resets ownership to Shared and Clipped, so both are saved first and restored
    // before the new canvas is attached.
    const VelCanvasOwnership ownership = control->GetCanvasOwnership();
    const VelPicture picture = control->GetPicture();
    DetachCanvas(control, false);
    control->SetCanvasState(ownership, picture);
    AttachCanvas(control, false);
}

void VelControlCore::OnParentChanged(VelAbstractControl*, VelAbstractControl*) {}

void VelControlCore::SetVisible(VelAbstractControl* control)
{
    if (control->HasNativeWindow()) {
        if (control->GetHandle())
            ::ShowWindow(control->GetHandle(), control->IsVisible() ? SW_SHOW : SW_HIDE);
        RepaintChildWindowPlace(control, control->GetBounds(), VelUpdate::Rebuild);
    } else if (!control->IsVisible()) {
        if (control->GetParent())
            InvalidateInParent(control->GetParent(), VelRegion(control->GetBounds()), true);
        UpdateControl(control, VelUpdate::Rebuild);
    } else {
        // A windowless control that is shown is raised among its siblings, which also dirties its
        // place.
        BringToFront(control, false);
    }
}

void VelControlCore::OnControlStateChanged(VelAbstractControl* control)
{
    // Native windows and hidden controls are skipped, since neither repaints through this path.
    if (control->HasNativeWindow() || !control->IsVisible())
        return;
    InvalidateControl(control, VelRegion());
    UpdateControl(control, VelUpdate::Rebuild);
}

void VelControlCore::BringToFront(VelAbstractControl* control, bool recursive)
{
    Restack(control, recursive, Stacking::Top);
}

void VelControlCore::SendToBack(VelAbstractControl* control, bool recursive)
{
    Restack(control, recursive, Stacking::Bottom);
}

void VelControlCore::Restack(VelAbstractControl* control, bool recursive, Stacking place)
{
    const bool top = place == Stacking::Top;
    VelAbstractControl* level = control;
    VelAbstractControl* last = control;
    // Without recursion only one level moves. With recursion each ancestor is raised or lowered in
    // its own parent, up to the root and the native top-level window.
    while (level) {
        last = level;
        VelAbstractControl* parent = level->GetParent();
        if (!parent) {
            {
                VelScopedLock lock(&m_lock);
                top ? m_root->RaiseChild(level) : m_root->LowerChild(level);
            }
            VelNativeWindows::PlaceTopLevel(level->GetHandle(),
                                            top ? VelNativeWindows::Place::Top : VelNativeWindows::Place::Bottom);
            break;
        }
        top ? parent->RaiseChild(level) : parent->LowerChild(level);
        InvalidateInParent(parent, VelRegion(level->GetBounds()), true);
        if (!recursive)
            break;
        level = parent;
    }
    // The rebuild starts at the highest level that moved.
    UpdateControl(last, VelUpdate::Rebuild);
}

void VelControlCore::SetForegroundWindow(VelAbstractControl* control)
{
    if (!control->GetParent()) {
        HWND window = nullptr;
        {
            // The data thread adds and removes its callback window meanwhile.
            VelScopedLock lock(&m_lock);
            const std::vector<VelAbstractControl*>& top = m_root->GetChildren();
            // A control that is no longer a top-level child of the root is not brought forward.
            if (std::find(top.begin(), top.end(), control) != top.end())
                window = control->GetHandle();
        }
        if (window)
            ::SetForegroundWindow(window);
    } else {
        // A child control is raised through every level up to its top-level window.
        BringToFront(control, true);
    }
}

void VelControlCore::SetFullScreen(VelAbstractControl* control, DWORD flags)
{
    if (!control || !control->GetHandle() || !(flags & kFullScreenFlags))
        return;
    SetForegroundWindow(control);
    if (m_shell.FullScreen(control->GetHandle(), flags))
        control->SetBounds(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
}

void VelControlCore::SetCapture(VelAbstractControl* control) { m_input.SetCapture(control); }

void VelControlCore::ReleaseCapture() { m_input.ReleaseCapture(); }

void VelControlCore::SetFocus(VelAbstractControl* control) { m_input.SetFocus(control); }

VelAbstractControl* VelControlCore::GetFocus() { return m_input.GetFocus(); }

int VelControlCore::SetTimer(int ownerId, UINT timerId, UINT intervalMs)
{
    // The timer goes on the native window that carries the control, or on the callback window. It
    // returns 1 when set and 0 otherwise.
    HWND window = CarrierWindow(ownerId);
    if (!window || !::SetTimer(window, timerId, intervalMs, nullptr))
        return 0;
    // Timers are recorded by timer id alone, which is why KillTimer ignores the owner.
    m_timers.Add(timerId, ownerId, window);
    return 1;
}

void VelControlCore::KillTimer(int, UINT timerId)
{
    if (HWND window = m_timers.Remove(timerId))
        ::KillTimer(window, timerId);
}

void VelControlCore::SetDispatching(bool enter)
{
    // Dispatch can nest. Deferred updates are flushed only when LeaveDispatch reports true.
    if (enter)
        VelPendingUpdates::EnterDispatch();
    else if (VelPendingUpdates::LeaveDispatch())
        FlushPendingUpdates();
}

void VelControlCore::UpdateControl(VelAbstractControl* control, BYTE update, bool now)
{
    // Any nonzero value means a rebuild.
    UpdateControl(control, update ? VelUpdate::Rebuild : VelUpdate::Regions, now);
}

void VelControlCore::UpdateControl(VelAbstractControl* control, VelUpdate update, bool now)
{
    if (!control)
        return;
    VelAbstractControl* window = GetNativeAncestor(control);
    // While a handler runs, updates are queued. The flush replays them with now set, so they are
    // not queued a second time.
    if (VelPendingUpdates::IsDispatching() && !now) {
        m_pendingUpdates.Add(control, window, update);
        return;
    }
    VelScopedLock lock(&m_lock);
    // Updates for a window that is no longer registered are dropped.
    if (!window || !m_controls.count(window->GetId()))
        return;
    // The whole client area of the native window is recomputed. The paint list is then dropped so
    // that it is rebuilt at the next paint.
    ComputeDirtyRegions(window, VelRegion(window->GetClientRect()), update == VelUpdate::Rebuild);
    m_paintStates[window->GetId()].DropPaintList();
}

void VelControlCore::ComputeDirtyRegions(VelAbstractControl* window, const VelRegion& dirty, bool rebuild)
{
    VelScopedLock lock(&m_lock);
    m_paintStates[window->GetId()].ComputeDirtyRegions(window, dirty, rebuild);
}

void VelControlCore::FlushPendingUpdates()
{
    for (const VelPendingUpdates::Entry& e : m_pendingUpdates.Take())
        UpdateControl(e.control, e.update, true);
}

void VelControlCore::UpdateNow(VelAbstractControl* control, bool invalidate)
{
    // Deferred updates are applied first, so the forced paint uses the current paint lists.
    FlushPendingUpdates();
    if (invalidate)
        InvalidateControl(control, VelRegion());
    if (VelAbstractControl* window = GetNativeAncestor(control))
        if (window->GetHandle())
            ::UpdateWindow(window->GetHandle());
}

HWND VelControlCore::CarrierWindow(int id)
{
    // An id with no native ancestor falls back to the callback window.
    if (VelAbstractControl* native = GetNativeAncestor(FindControl(id)))
        return native->GetHandle();
    return m_callbackWindow;
}

void VelControlCore::PostUserMessage(int code, VelObject* target, INT_PTR argument)
{
    HWND window = target ? CarrierWindow(target->GetId()) : m_callbackWindow;
    // The target's id travels with the request, so OnRequest finds the target again by id or skips
    // it if it is gone. A null target posts with id 0.
    m_requests.Post(window, code, target ? target->GetId() : 0, argument);
}

void VelControlCore::PostRequest(int code, VelAbstractControl* control, INT_PTR argument)
{
    HWND window = control ? CarrierWindow(control->GetId()) : m_callbackWindow;
    // The root's id marks the request as one for the core itself.
    m_requests.Post(window, code, m_root->GetId(), argument);
}

void VelControlCore::ExecuteRequest(int code, INT_PTR argument) { m_invalidation.ExecuteRequest(code, argument); }

LRESULT VelControlCore::OnRequest(VelRequestRecord* record)
{
    // A WM_USER+1 that is not one of ours is left alone.
    if (!m_requests.Take(record))
        return -1;
    VelDispatchScope dispatch(this);
    // The record is copied and freed before anything is dispatched.
    const VelRequestRecord request = *record;
    delete record;
    if (request.targetId == m_root->GetId()) {
        ExecuteRequest(request.code, request.argument);
    } else if (VelObject* target = VelObject::FindById(request.targetId)) {
        VelUserMessageEventArgs args{request.code, request.argument};
        target->OnUserMessage(&args);
    }
    return -1;
}

LRESULT CALLBACK VelControlCore::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    VelControlCore* core = Instance;
    try {
        if (message == WM_CREATE && core) {
            const CREATESTRUCTW* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            VelAbstractControl* control = static_cast<VelAbstractControl*>(cs->lpCreateParams);
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
            if (control)
                core->m_messages.HandleCreate(control, window, wParam, lParam);
            return 0;
        }
        VelAbstractControl* control = reinterpret_cast<VelAbstractControl*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        // Before WM_CREATE and after WM_NCDESTROY the window has no control.
        if (!control || !core)
            return ::DefWindowProcW(window, message, wParam, lParam);
        if (message == WM_NCDESTROY) {
            // Requests still queued for a window that goes away would leak with it.
            core->m_requests.Drain(window);
            ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            return ::DefWindowProcW(window, message, wParam, lParam);
        }
        const int id = control->GetId();
        const LRESULT result = core->m_messages.Handle(control, window, message, wParam, lParam);
        // -1 means the message was not handled.
        if (result != -1)
            return result;
        // A handler may destroy its own control; ids are never reused.
        if (VelObject::FindById(id) != control)
            return ::DefWindowProcW(window, message, wParam, lParam);
        return control->DefWindowProc(message, wParam, lParam);
    } catch (const std::exception&) {
        VelDebugLog(L"VelControlCore::WindowProc: a handler threw.\n");
    } catch (...) {
        VelDebugLog(L"VelControlCore::WindowProc: a handler threw.\n");
    }
    return 0;
}

VelCanvas* VelControlCore::AcquireCanvas(int width, int height)
{
    // A cached canvas of that size is reused before the renderer makes a new one.
    if (VelCanvas* canvas = m_canvasCache.Take(width, height))
        return canvas;
    return m_renderer->CreateCanvas(width, height);
}

void VelControlCore::ReleaseCanvas(VelCanvas* canvas) { m_canvasCache.Put(canvas); }

void VelControlCore::AttachCanvas(VelAbstractControl* control, bool copy)
{
    if (control->GetCanvas())
        DetachCanvas(control, false);
    const VelRect bounds = control->GetBounds();
    VelCanvas* canvas = AcquireCanvas(bounds.GetWidth(), bounds.GetHeight());
    if (!canvas)
        return;
    // The renderer makes GDI canvases only; a cached one may have served another window.
    static_cast<VelGDICanvas*>(canvas)->SetWindow(control->HasNativeWindow() ? control->GetHandle() : nullptr);
    VelRegion dirty(control->GetClientRect());
    VelAbstractControl* parent = control->GetParent();
    VelAbstractControl* sourceHolder = parent ? GetCanvasHolder(parent) : nullptr;
    // Only with copy set, a parent and a canvas holder, the pixels that were showing are taken
    // over from the holder's canvas.
    if (copy && parent && sourceHolder) {
        VelRegion shown;
        if (VelAbstractControl* native = GetNativeAncestor(control)) {
            VelScopedLock lock(&m_lock);
            if (const VelWindowPaintState* state = FindPaintState(native->GetId()))
                shown = state->GetSubtree(control->GetId());
            // The shown part is mapped from window coordinates into the control's own coordinates.
            MapRegion(native, control, shown);
        }
        if (!shown.IsEmpty()) {
            // Carry over the part that showed, so only the rest is dirty.
            canvas->SelectClipRegion(shown);
            VelRect box = control->GetClientRect();
            // The source rectangle is found in the holder's coordinates. For a control at (20,30)
            // inside the holder, copying starts at (20,30).
            MapRectToAncestor(control, sourceHolder, box);
            sourceHolder->GetCanvas()->CopyToCanvas(canvas, POINT{0, 0}, SIZE{box.GetWidth(), box.GetHeight()},
                                                    POINT{box.left, box.top}, SRCCOPY);
            dirty.Subtract(shown);
        }
    }
    // Only the dirty part stays in the clip to be painted.
    canvas->SetClip(dirty);
    control->SetCanvasState(VelCanvasOwnership::Own, control->GetPicture());
    canvas->SetAuxiliaryValue(control->GetSecondStateFlag());
    control->SetCanvas(canvas);
    UpdateControl(control, VelUpdate::Rebuild);
}

void VelControlCore::DetachCanvas(VelAbstractControl* control, bool repaint)
{
    VelCanvas* canvas = control->GetCanvas();
    if (!canvas)
        return;
    // The clip region, which is the part still unpainted, is saved before the canvas goes back to
    // the cache.
    const VelRegion dirty(canvas->GetClipRegion());
    control->SetCanvas(nullptr);
    control->SetCanvasState(VelCanvasOwnership::Shared, VelPicture::Clipped);
    ReleaseCanvas(canvas);
    if (!repaint)
        return;
    // Only the unpainted part that is still exposed is dirtied again.
    VelRegion shown = m_invalidation.ExposedIn(control, control);
    shown.Intersect(dirty);
    if (!shown.IsEmpty())
        InvalidateInParent(control, shown, true);
    UpdateControl(control, VelUpdate::Rebuild);
}

VelWindowPaintState* VelControlCore::FindPaintState(int windowId)
{
    auto it = m_paintStates.find(windowId);
    return it == m_paintStates.end() ? nullptr : &it->second;
}

void VelControlCore::InvalidateControl(VelAbstractControl* control, const VelRegion& region)
{
    m_invalidation.InvalidateControl(control, region);
}

void VelControlCore::InvalidateWindowRegion(VelAbstractControl* control, const VelRegion& region)
{
    m_invalidation.InvalidateWindowRegion(control, region);
}

void VelControlCore::InvalidateWindowRect(VelAbstractControl* control, const RECT& rect)
{
    m_invalidation.InvalidateWindowRegion(control, VelRegion(rect));
}

void VelControlCore::InvalidateInParent(VelAbstractControl* control, const VelRegion& region, bool merge)
{
    m_invalidation.InvalidateInParent(control, region, merge);
}

void VelControlCore::BeginWindowPaint(int windowId) { m_invalidation.BeginWindowPaint(windowId); }

void VelControlCore::EndWindowPaint() { m_invalidation.EndWindowPaint(); }

bool VelControlCore::IsPaintingWindow(int windowId) { return m_invalidation.IsPaintingWindow(windowId); }

void VelControlCore::PaintControlNow(VelAbstractControl* control, const VelRegion& region)
{
    FlushPendingUpdates();
    VelCanvas* canvas = control->GetCanvas();
    if (!canvas)
        return;
    VelRegion dirty(canvas->GetClipRegion());
    // An empty region stands for the whole unpainted area of the canvas.
    if (!region.IsEmpty())
        dirty.Intersect(region);
    if (!dirty.IsEmpty())
        PaintWindow(control, dirty);
}

void VelControlCore::PaintWindow(VelAbstractControl* control, const VelRegion& region)
{
    VelAbstractControl* native = GetNativeAncestor(control);
    if (!native || !native->GetCanvas())
        return;
    VelRegion area(region);
    // The region is mapped from the control's coordinates into those of its native window.
    if (native != control)
        MapRegion(control, native, area);
    PaintRegion(native, native->GetCanvas(), native->GetAbsoluteBounds(), area);
    // Outside WM_PAINT nothing may be invalid yet: what was painted is, so that
    // the present copies that and no more.
    if (HWND window = native->GetHandle())
        if (!area.IsEmpty())
            ::InvalidateRgn(window, area.GetHandle(), FALSE);
    // The native window's canvas is presented after painting.
    native->GetCanvas()->Present(0, 0);
}

void VelControlCore::PaintRegion(VelAbstractControl* window, VelCanvas* canvas, const RECT& origin,
                                 const VelRegion& region)
{
    VelScopedLock lock(&m_lock);
    PaintControlTree(window, canvas, origin, region);
}

void VelControlCore::PaintControlTree(VelAbstractControl* window, VelCanvas* canvas, const RECT& origin,
                                      const VelRegion& region)
{
    VelScopedLock lock(&m_lock);
    m_paintStates[window->GetId()].Paint(window, canvas, origin, region);
}

VelRegion VelControlCore::GetExposedArea(VelAbstractControl* control)
{
    VelAbstractControl* native = GetNativeAncestor(control);
    VelScopedLock lock(&m_lock);
    const VelWindowPaintState* state = native ? FindPaintState(native->GetId()) : nullptr;
    // Without a native ancestor or a paint state, the exposed area is empty.
    return state ? state->GetExposed(control->GetId()) : VelRegion();
}

int VelControlCore::Run(VelApplication* application, bool show, DWORD fullScreenFlags)
{
    return m_runLoop.Run(application, show, fullScreenFlags);
}

int VelControlCore::RunModal(VelAbstractControl* popup) { return m_runLoop.RunModal(popup); }

void VelControlCore::PostQuit(int exitCode) { m_runLoop.PostQuit(exitCode); }
