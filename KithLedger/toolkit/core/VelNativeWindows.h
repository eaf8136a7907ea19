#pragma once
// The platform's side of the toolkit's windows: the two window classes, a
// control's native window made from its bounds and visibility, the core's
// hidden callback window, and a top-level window's place among the others. A
// leaf of the control core: it reads the control and calls the platform only.
#include "VelPlatform.h"

class VelAbstractControl;

class VelNativeWindows {
public:
    // The class of every control's window.
    static const wchar_t kControlClass[];

    explicit VelNativeWindows(HINSTANCE module) : m_module(module) {}
    VelNativeWindows(const VelNativeWindows&) = delete;
    VelNativeWindows& operator=(const VelNativeWindows&) = delete;

    // The control's window: a child of parentWindow, or a popup when there is
    // none, at the control's bounds (empty bounds: the whole screen) and with
    // the control as its creation parameter. Null when the platform refuses.
    HWND Create(VelAbstractControl* control, HWND parentWindow, const wchar_t* title) const;
    // The hidden window whose messages go to the root control.
    HWND CreateCallbackWindow(VelAbstractControl* root) const;
    void UnregisterClasses() const;

    enum class Place { Top, Bottom };
    // Puts a top-level window above or below every other window.
    static void PlaceTopLevel(HWND window, Place place);

private:
    HINSTANCE m_module;
};
