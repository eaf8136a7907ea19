#pragma once
// Which control has the pointer captured and which has the keys, as the
// toolkit knows them (not the platform's focus), with the platform's capture
// and focus put on their windows. A leaf of the control core.
class VelAbstractControl;

class VelInputFocus {
public:
    VelInputFocus() = default;
    VelInputFocus(const VelInputFocus&) = delete;
    VelInputFocus& operator=(const VelInputFocus&) = delete;

    void SetCapture(VelAbstractControl* control);
    void ReleaseCapture();
    VelAbstractControl* GetCaptured() const { return m_captured; }
    void SetFocus(VelAbstractControl* control);
    VelAbstractControl* GetFocus() const { return m_focused; }
    // A control that goes is neither captured nor focused any more.
    void Forget(VelAbstractControl* control);

private:
    VelAbstractControl* m_captured = nullptr;
    VelAbstractControl* m_focused = nullptr;
};
