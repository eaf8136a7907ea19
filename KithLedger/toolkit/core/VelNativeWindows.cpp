// Making, placing and unregistering the toolkit's native windows.
#include "VelNativeWindows.h"
#include "VelAbstractControl.h"
#include "VelScreenMetrics.h"

namespace {

const wchar_t kCallbackClass[] = L"_VELAPPLICATION_CALLBACK_WC_";

}  // namespace

const wchar_t VelNativeWindows::kControlClass[] = L"_VELWINDOW_WC_";

HWND VelNativeWindows::Create(VelAbstractControl* control, HWND parentWindow, const wchar_t* title) const
{
    const VelRect bounds = control->GetBounds();
    // Top-level windows are popups: style 0 gets a caption on the desktop.
    DWORD style = parentWindow ? WS_CHILD : WS_POPUP;
    if (control->IsVisible())
        style |= WS_VISIBLE;
    int x = bounds.left, y = bounds.top, cx = bounds.GetWidth(), cy = bounds.GetHeight();
    if (bounds.left == bounds.right && bounds.top == bounds.bottom) {
        // The platform's default size does not apply to popups: take the screen.
        x = 0;
        y = 0;
        cx = VelScreenMetrics::GetWidth();
        cy = VelScreenMetrics::GetHeight();
    }
    return ::CreateWindowExW(0, kControlClass, title, style, x, y, cx, cy, parentWindow, nullptr, m_module, control);
}

HWND VelNativeWindows::CreateCallbackWindow(VelAbstractControl* root) const
{
    return ::CreateWindowExW(0, kCallbackClass, L"", 0, 0, 0, 0, 0, nullptr, nullptr, m_module, root);
}

void VelNativeWindows::UnregisterClasses() const
{
    ::UnregisterClassW(kControlClass, m_module);
    ::UnregisterClassW(kCallbackClass, m_module);
}

void VelNativeWindows::PlaceTopLevel(HWND window, Place place)
{
    if (!window)
        return;
    if (place == Place::Top)
        ::BringWindowToTop(window);
    else
        ::SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOOWNERZORDER);
}
