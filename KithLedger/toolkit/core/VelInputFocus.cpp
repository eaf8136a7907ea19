// The captured and the focused control, and the platform's capture and focus.
#include "VelInputFocus.h"
#include "VelAbstractControl.h"
#include "VelControlGeometry.h"

void VelInputFocus::SetCapture(VelAbstractControl* control)
{
    m_captured = control;
    if (VelAbstractControl* window = VelControlGeometry::GetNativeAncestor(control))
        ::SetCapture(window->GetHandle());
}

void VelInputFocus::ReleaseCapture()
{
    m_captured = nullptr;
    ::ReleaseCapture();
}

void VelInputFocus::SetFocus(VelAbstractControl* control)
{
    m_focused = control;
    if (VelAbstractControl* window = VelControlGeometry::GetNativeAncestor(control))
        ::SetFocus(window->GetHandle());
}

void VelInputFocus::Forget(VelAbstractControl* control)
{
    if (m_captured == control) {
        // The platform's capture would keep sending the pointer to its window.
        m_captured = nullptr;
        ::ReleaseCapture();
    }
    if (m_focused == control)
        m_focused = nullptr;
}
