#pragma once
// The screen size the program's layout reads, set for one scope, and a window's pending work run.
#include <windows.h>

// The screen size the layout fractions are taken of, for one scope.
class ScreenScope {
public:
    ScreenScope(int width, int height);
    ScreenScope(const ScreenScope&) = delete;
    ScreenScope& operator=(const ScreenScope&) = delete;
    ~ScreenScope();
};

// Runs what is queued for this thread, then paints the window's pending area.
void SettleWindow(HWND window);
