// The program's main view at the screen's size, tapped and filled as the cases need.
#include "BenchScreen.h"

#include "BenchRun.h"
#include "BenchStats.h"
#include "PeerListView.h"
#include "VelCallListView.h"
#include "VelContactListView.h"
#include "VelKlViews.h"
#include "VelListView.h"
#include "VelTabBar.h"
#include "VelToolbar.h"
#include "VelToolbarButton.h"

namespace klbench {

// The primary screen's size from the system metrics, with its origin at 0,0.
RECT ScreenRect() { return RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)}; }

// The view is owned here and deleted by the destructor, which is why copying is deleted. The
// closing Settle paints the first frame before any case starts timing.
Screen::Screen()
{
    // The program's tabs but the favourites, which the cases never show.
    VelMainViewTabs tabs = MakeKlViews().tabs;
    tabs.favorites = nullptr;
    view = new VelMainView(nullptr, "main-view", tabs);
    view->Create(nullptr, kVelStyleVisible,
                 VelRect(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)));
    Settle(view->GetHandle());
}

Screen::~Screen() { delete view; }

VelListView* Screen::List(int page) const { return view->GetListTabView(page)->GetList(); }

// The cast gives null when the contacts page's view is of another type.
VelContactListView* Screen::Contacts() const
{
    return dynamic_cast<VelContactListView*>(view->GetListTabView(VelMainView::kContactsPageId));
}

VelCallListView* Screen::Calls() const
{
    return dynamic_cast<VelCallListView*>(view->GetListTabView(VelMainView::kCallsPageId));
}

// The current page is compared through a cast to VelTabPage, so a view that is not a tab page
// never counts as current.
void Screen::Show(int page)
{
    VelKlView* tab = view->GetListTabView(page);
    if (view->GetCurrentTabPage() != dynamic_cast<VelTabPage*>(tab))
        TapTab(page);
}

// Each tap on the current tab moves it one state, and four taps at most bring it round. For
// example, contacts grouped by company take two taps, to category and then to name. Each loop
// checks its page before reading any state, so the other page's view is never read.
void Screen::ShowFirstStates(int page)
{
    Show(page);
    for (int i = 0;
         i < 4 && page == VelMainView::kContactsPageId && Contacts()->GetTabState() != VelContactListView::kByName; ++i)
        TapTab(page);
    for (int i = 0;
         i < 4 && page == VelMainView::kCallsPageId && Calls()->GetFilterIndex() != VelCallListView::kAllCalls; ++i)
        TapTab(page);
}

// The button's rectangle is relative to the toolbar, so it is offset into window coordinates and
// tapped at its centre. For example, a button at (0,0)-(60,40) on a toolbar at (0,280) is tapped
// at (30,300).
double Screen::TapTab(int page)
{
    VelTabBar* bar = view->GetTabBar();
    VelRect r = bar->FindButton(page)->GetRect();
    r.Offset(bar->GetToolbar()->GetLeft(), bar->GetToolbar()->GetTop());
    const int x = (r.left + r.right) / 2;
    const int y = (r.top + r.bottom) / 2;
    const double start = NowMs();
    ::SendMessageW(Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    Now() += 20;
    ::SendMessageW(Window(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    Settle(Window());
    const double ms = NowMs() - start;
    // The clock moves on and the window settles again after the timed span, so what the tap set
    // off ends without counting in the figure.
    Now() += 400;
    Settle(Window());
    return ms;
}

// The window is invalidated without erasing and then settled, so the next timed step starts from a
// window that is on top and fully painted.
void Screen::BringToTop()
{
    ::SetWindowPos(Window(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    ::InvalidateRect(Window(), nullptr, FALSE);
    Settle(Window());
}

RECT Screen::ListRect(int page) const
{
    VelListView* list = List(page);
    return list->GetAbsoluteBounds();
}

void Empty(VelListView* list)
{
    list->RemoveAllItems();
    list->RemoveAllGroups();
}

// Emptying the list and raising the window come before the start, so they are not timed. The list
// gets raw pointers, which stay alive while the caller's shared pointers do. The count must not
// exceed the size of rows. UpdateWindow is inside the timed span, so the paint is counted.
double FillOurs(Screen& screen, VelListView* list, const std::vector<RowPtr>& rows, size_t count)
{
    Empty(list);
    screen.BringToTop();
    const double start = NowMs();
    list->BeginLoading();
    for (size_t i = 0; i < count; ++i)
        list->AddItem(rows[i].get());
    list->EndLoading();
    ::UpdateWindow(screen.Window());
    return NowMs() - start;
}

// Only Fill is timed; Clear and BringToTop happen before the start.
double FillPeer(PeerListView& peer)
{
    peer.Clear();
    peer.BringToTop();
    const double start = NowMs();
    peer.Fill();
    return NowMs() - start;
}

}  // namespace klbench
