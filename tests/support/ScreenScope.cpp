// A fake screen size for the layout's metrics, and the settle of one window.
#include "ScreenScope.h"

#include "VelScreenMetrics.h"

namespace {

int s_width = 0;
int s_height = 0;

int WINAPI FakeScreen(int index) { return index == SM_CXSCREEN ? s_width : index == SM_CYSCREEN ? s_height : 0; }

}  // namespace

void SettleWindow(HWND window)
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageW(&msg);
    ::UpdateWindow(window);
}

ScreenScope::ScreenScope(int width, int height)
{
    s_width = width;
    s_height = height;
    VelScreenMetrics::SetMetricSource(FakeScreen);
}

ScreenScope::~ScreenScope() { VelScreenMetrics::SetMetricSource(nullptr); }
