#pragma once
// The program's screen the row cases drive, and our fill and the peer's timed the same way.
#include <windows.h>

#include <boost/shared_ptr.hpp>

#include <vector>

#include "VelMainView.h"

class PeerListView;
class VelCallListView;
class VelContactListView;
class VelItem;
class VelListView;

namespace klbench {

typedef boost::shared_ptr<VelItem> RowPtr;

// The whole screen, where the peer's window stands too.
RECT ScreenRect();

// The program's screen: the main view with its real tabs, at the screen's size.
class Screen {
public:
    Screen();
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    HWND Window() const { return view->GetHandle(); }
    VelListView* List(int page) const;
    VelContactListView* Contacts() const;
    VelCallListView* Calls() const;

    // Makes the page current; a tap on the current tab would move it to its
    // next tab state, so that one is left alone.
    void Show(int page);
    // The contacts grouped by name, the calls unfiltered: what the fills and the keypad start from.
    void ShowFirstStates(int page);
    // A tap on the page's tab, timed from the press to the frame presented
    // after what it set off.
    double TapTab(int page);
    void BringToTop();
    RECT ListRect(int page) const;

    VelMainView* view;
};

void Empty(VelListView* list);
// Our fill: the rows into the list in one loading cycle, to the presented frame.
double FillOurs(Screen& screen, VelListView* list, const std::vector<RowPtr>& rows, size_t count);
double FillPeer(PeerListView& peer);

}  // namespace klbench
