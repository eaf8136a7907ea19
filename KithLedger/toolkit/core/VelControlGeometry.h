#pragma once
// Where a control stands in the tree: its ancestors, the nearest one with a
// window or a canvas of its own, and coordinates carried from one control to
// another. A leaf of the control core: it reads the controls and calls no one.
#include "VelPlatform.h"

#include <vector>

class VelAbstractControl;
class VelRegion;
class VelPoint;

class VelControlGeometry {
public:
    // Whether ancestor stands on control's parent chain (the control itself does not count).
    static bool IsAncestor(const VelAbstractControl* ancestor, const VelAbstractControl* control);
    // The control itself when it has a native window, else its nearest ancestor that has one.
    static VelAbstractControl* GetNativeAncestor(VelAbstractControl* control);
    // The control or its nearest ancestor that owns a canvas, or null.
    static VelAbstractControl* GetCanvasHolder(VelAbstractControl* control);

    // From one control's coordinates to another's by their absolute top-left
    // corners; null stands for (0, 0).
    static void MapRectToAncestor(const VelAbstractControl* from, const VelAbstractControl* to, RECT& rect);
    static void MapRegion(const VelAbstractControl* from, const VelAbstractControl* to, VelRegion& region);
    static void MapPointToControl(const VelAbstractControl* from, const VelAbstractControl* to, VelPoint& point);
    static void MapPoints(const VelAbstractControl* from, const VelAbstractControl* to, std::vector<VelPoint>& points);
};
