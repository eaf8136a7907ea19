/*
 * Holds the program's views by id, creates each one over the whole work area once the window's
 * Created event fires, and shows one at a time, sliding the next in while the current one slides
 * out through one shared scheduler. Activation and deactivation refit the window to the work area
 * with different full-screen flags and pass the change on through WindowActivated and
 * WindowDeactivated. Views are registered in the constructor, so CreateViews finds them all in the
 * map; Open then makes the window and shows the main view.
 */
#include "VelMainWindow.h"

#include "VelKlView.h"
#include "VelMoveToTransition.h"

namespace {

const wchar_t kTitle[] = L"Velmora Kith Ledger";
const DWORD kViewStyle = kVelStyleVisible | kVelStyleClipToAncestors;
// Task bar hidden while the program is in front, shown again behind it.
const DWORD kFullScreenActive = 0x08;
const DWORD kFullScreenInactive = 0x04;

// A failed query leaves the rect all zeros, so the window and its views get an empty size.
VelRect WorkArea()
{
    RECT area = {0, 0, 0, 0};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return VelRect(area);
}

}  // namespace

VelMainWindow::VelMainWindow(VelObject* owner, const std::string& name, const VelMainWindowViews& views)
    : VelWindow(owner, name), m_currentView(nullptr), m_fitting(0), m_scheduler(new VelScheduler)
{
    Activated += VelBind(this, &VelMainWindow::OnActivated);
    Created += VelBind(this, &VelMainWindow::CreateViews);
    Register(kMainViewId, new VelMainView(this, "main-view", views.tabs));
    if (views.contact)
        Register(kContactViewId, views.contact(this, "contact-view"));
    if (views.sms)
        Register(kSmsViewId, views.sms(this, "sms-view"));
    if (views.call)
        Register(kCallViewId, views.call(this, "call-view"));
}

VelMainWindow::~VelMainWindow()
{
    // Slides cut short give their views back their places in the window
    // while both still stand.
    m_scheduler.reset();
    Destroy();
}

const wchar_t* VelMainWindow::GetClassName() const { return L"VelMainWindow"; }

// A null view is not recorded, so GetView gives null for its id; a second view under the same id
// replaces the first.
void VelMainWindow::Register(int viewId, VelKlView* view)
{
    if (view)
        m_views[viewId] = view;
}

VelKlView* VelMainWindow::GetView(int viewId) const
{
    const auto it = m_views.find(viewId);
    return it == m_views.end() ? nullptr : it->second;
}

VelMainView* VelMainWindow::GetMainView() const { return dynamic_cast<VelMainView*>(GetView(kMainViewId)); }

void VelMainWindow::Open()
{
    CreateWithClassName(0, VelRect(), kVelStyleVisible, nullptr);
    SetText(kTitle);
    if (GetHandle())
        ::SetWindowTextW(GetHandle(), kTitle);
    ShowView(kMainViewId, kSlideNone);
}

// m_fitting holds the flags of the fit under way and is put back afterwards, so only a call made
// during a fit with the same flags returns early; a later call fits again.
void VelMainWindow::FitToWorkArea(DWORD fullScreenFlags)
{
    // Going full screen brings the window to the front, and the activation
    // that follows asks for the same fit again: once is enough.
    if (m_fitting == fullScreenFlags)
        return;
    const DWORD outer = m_fitting;
    m_fitting = fullScreenFlags;
    SetFullScreen(fullScreenFlags);
    SetBounds(WorkArea());
    m_fitting = outer;
}

void VelMainWindow::CreateViews(VelObject*, const VelCreateEventArgs*)
{
    FitToWorkArea(kFullScreenActive);
    const VelRect area = WorkArea();
    for (const auto& entry : m_views)
        entry.second->CreateNamed(L"", 0, kViewStyle, VelRect(0, 0, area.GetWidth(), area.GetHeight()), this);
}

void VelMainWindow::OnActivated(VelObject*, const VelActivateEventArgs* args)
{
    if (args && args->state == WA_INACTIVE) {
        FitToWorkArea(kFullScreenInactive);
        WindowDeactivated.Emit();
    } else {
        FitToWorkArea(kFullScreenActive);
        WindowActivated.Emit();
    }
}

void VelMainWindow::ShowView(int viewId, int slide)
{
    VelKlView* next = GetView(viewId);
    if (!next || next == m_currentView)
        return;
    // The first view shown (Open's main view) takes its place at once, with no slide.
    if (!m_currentView) {
        m_currentView = next;
        next->BringToFront();
        return;
    }
    const int width = GetWidth();
    VelPoint start(0, 0), end(0, 0);
    const VelPoint home(0, 0);
    // E.g. width 480 from the right: the next view starts at x 480 and moves to 0 while the
    // current one moves to -480; any other slide value leaves both points at 0.
    if (slide == kSlideFromRight) {
        start.x = width;
        end.x = -width;
    } else if (slide == kSlideFromLeft) {
        start.x = -width;
        end.x = width;
    }
    VelMoveToTransition* in = new VelMoveToTransition(home, float(kSlideMs));
    VelMoveToTransition* out = new VelMoveToTransition(end, float(kSlideMs));
    next->MoveTo(start);
    next->Show();
    next->BringToFront();
    in->SetTarget(next);
    out->SetTarget(m_currentView);
    m_scheduler->AddTransition(in);
    m_scheduler->AddTransition(out);
    m_scheduler->Start();
    // Current at once: a second call during the slide starts from this view.
    m_currentView = next;
}
