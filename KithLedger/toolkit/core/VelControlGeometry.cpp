// The control tree's ancestry and the mapping of coordinates between controls.
#include "VelControlGeometry.h"
#include "VelAbstractControl.h"
#include "VelPoint.h"
#include "VelRegion.h"

namespace {

// Gives the offset that carries a point from `from`'s coordinates to `to`'s: from's absolute
// top-left minus to's, with null counting as (0, 0). Example: from at (30, 40), to at (10, 5)
// gives (20, 35).
POINT Delta(const VelAbstractControl* from, const VelAbstractControl* to)
{
    POINT a{0, 0}, b{0, 0};
    if (from) {
        const VelRect r = from->GetAbsoluteBounds();
        a = POINT{r.left, r.top};
    }
    if (to) {
        const VelRect r = to->GetAbsoluteBounds();
        b = POINT{r.left, r.top};
    }
    return POINT{a.x - b.x, a.y - b.y};
}

}  // namespace

bool VelControlGeometry::IsAncestor(const VelAbstractControl* ancestor, const VelAbstractControl* control)
{
    // Starts at the parent, so a control is never its own ancestor; a null control has none.
    for (const VelAbstractControl* p = control ? control->GetParent() : nullptr; p; p = p->GetParent())
        if (p == ancestor)
            return true;
    return false;
}

VelAbstractControl* VelControlGeometry::GetNativeAncestor(VelAbstractControl* control)
{
    // Null in, null out; otherwise whatever window control the control reports.
    return control ? control->GetWindowControl() : nullptr;
}

VelAbstractControl* VelControlGeometry::GetCanvasHolder(VelAbstractControl* control)
{
    // Walks up from the control itself and takes the first that owns a canvas and currently has
    // one; null when none does.
    for (VelAbstractControl* c = control; c; c = c->GetParent())
        if (c->GetCanvasOwnership() == VelCanvasOwnership::Own && c->GetCanvas())
            return c;
    return nullptr;
}

void VelControlGeometry::MapRectToAncestor(const VelAbstractControl* from, const VelAbstractControl* to, RECT& rect)
{
    // Works for any two controls, not only an ancestor, since only absolute corners are compared.
    const POINT d = Delta(from, to);
    ::OffsetRect(&rect, d.x, d.y);
}

void VelControlGeometry::MapRegion(const VelAbstractControl* from, const VelAbstractControl* to, VelRegion& region)
{
    const POINT d = Delta(from, to);
    region.Offset(d.x, d.y);
}

void VelControlGeometry::MapPointToControl(const VelAbstractControl* from, const VelAbstractControl* to,
                                           VelPoint& point)
{
    const POINT d = Delta(from, to);
    point.x += d.x;
    point.y += d.y;
}

void VelControlGeometry::MapPoints(const VelAbstractControl* from, const VelAbstractControl* to,
                                   std::vector<VelPoint>& points)
{
    // Each point gets its own call, so both absolute bounds are read again for every point.
    for (VelPoint& p : points)
        MapPointToControl(from, to, p);
}
