/*
 * Collects, per paint pass of a top-level control window, which part of each control is exposed
 * and which part of its canvas it covers, then paints the controls into their canvases and
 * composites child canvases into their parents. ComputeDirtyRegions walks the cached control list
 * from its end, where each opaque control removes what it shows from the regions left for the
 * controls after it; Paint walks the same list from its start. The first Paint after the list is
 * dropped records every paint into a list, and later passes replay that list against the new
 * repaint region until ForgetControl drops it.
 */
#include "VelWindowPaintState.h"
#include "VelAbstractControl.h"
#include "VelCanvas.h"
#include "VelRect.h"

namespace {

VelRect AbsoluteIn(const VelAbstractControl* control, const VelAbstractControl* into)
{
    // With into given, the result is relative to into's absolute origin: a control at
    // (50,40,150,90) seen in one at (30,20,...) gives (20,20,120,70); with null into it stays
    // absolute.
    VelRect r = control->GetAbsoluteBounds();
    if (into) {
        const VelRect o = into->GetAbsoluteBounds();
        r.Offset(-o.left, -o.top);
    }
    return r;
}

VelRegion Intersection(const VelRegion& a, const VelRegion& b)
{
    VelRegion r(a);
    r.Intersect(b);
    return r;
}

// Cuts the region (in `into`'s coordinates) to the bounds of every ancestor.
void CutToAncestors(VelRegion& region, const VelAbstractControl* control, const VelAbstractControl* into)
{
    // Stops at the root or as soon as the region is empty, since intersecting further cannot add
    // to it.
    for (const VelAbstractControl* p = control->GetParent(); p && !region.IsEmpty(); p = p->GetParent())
        region.Intersect(VelRegion(AbsoluteIn(p, into)));
}

}  // namespace

// The per-canvas regions one paint pass collects.
struct VelWindowPaintState::PaintPass {
    VelCanvas* canvas;  // the window's own canvas
    RECT origin;        // the window control's absolute bounds
    VelRegion repaint;  // in the window control's coordinates
    std::map<VelCanvas*, VelRegion> painted;
    std::map<VelCanvas*, VelRegion> composite;
};

VelRegion VelWindowPaintState::Find(const RegionMap& map, int controlId)
{
    // A control with no entry yields an empty region.
    auto it = map.find(controlId);
    return it == map.end() ? VelRegion() : it->second;
}

void VelWindowPaintState::ForgetControl(int controlId)
{
    // Any forgotten control drops the whole cached list and the recorded paints, not just its own
    // entries, so the next pass rebuilds both.
    m_controls.clear();
    DropPaintList();
    m_exposed.erase(controlId);
    m_subtree.erase(controlId);
    m_canvasAreas.erase(controlId);
}

void VelWindowPaintState::BuildControlList(VelAbstractControl* window)
{
    VelControlPaintInfo info(window, true);
    for (VelControlPaintInfo::reverse_iterator it = info.rbegin(); it != info.rend();) {
        VelAbstractControl* control = *it;
        // The canvas is read at the control's own position, while the composites are read only
        // after advancing; they are then cleared so that each batch goes to exactly one entry.
        const VelControlPaintInfo::CanvasEntry canvas = it.GetCanvas();
        // Each listed control starts with an empty subtree region, filled by ComputeDirtyRegions.
        m_subtree[control->GetId()] = VelRegion();
        ++it;
        m_controls.push_back(ControlEntry{control, it.GetComposites(), canvas.canvas, canvas.holder});
        it.ClearComposites();
    }
}

void VelWindowPaintState::ComputeDirtyRegions(VelAbstractControl* window, VelRegion dirty, bool rebuild)
{
    std::vector<ControlEntry>& list = m_controls;
    if (rebuild)
        list.clear();
    // An empty list, whether rebuilt or dropped, also resets all three per-id maps before it is
    // built again.
    if (list.empty()) {
        // A control left out of the list (one hidden, or inside one) shows
        // nothing: what it showed before must not draw the window's paint to it.
        m_exposed.clear();
        m_subtree.clear();
        m_canvasAreas.clear();
        BuildControlList(window);
    }

    // Holds, per canvas, what of the holder's client area no opaque control has claimed yet.
    std::map<VelCanvas*, VelRegion> open;
    for (auto e = list.rbegin(); e != list.rend(); ++e) {
        VelAbstractControl* q = e->control;
        const int id = q->GetId();
        // The window itself counts as visible even when its own flag is off.
        const bool visible = q->IsVisible() || q == window;
        const bool clipped = (q->GetStyle() & kVelStyleClipToAncestors) != 0;
        if (visible && e->canvas) {
            auto slot = open.find(e->canvas);
            if (slot == open.end())
                slot = open.insert(std::make_pair(e->canvas, VelRegion(e->holder->GetClientRect()))).first;
            VelRegion area(slot->second);
            area.Intersect(VelRegion(AbsoluteIn(q, e->holder)));
            if (!area.IsEmpty() && clipped)
                CutToAncestors(area, q, e->holder);
            m_canvasAreas[id] = area;
            // An opaque control removes its area from what later controls on the same canvas can
            // cover; a transparent one leaves it for them.
            if (!q->IsTransparent())
                slot->second.Subtract(area);
        } else {
            m_canvasAreas[id] = VelRegion();
        }
        if (visible && !dirty.IsEmpty()) {
            VelRegion shown(dirty);
            // dirty is in the window's coordinates: for example, with dirty at (0,0,100,100) and
            // an opaque child showing (0,0,50,100), later controls get only (50,0,100,100).
            shown.Intersect(VelRegion(q == window ? window->GetClientRect() : AbsoluteIn(q, window)));
            if (clipped)
                CutToAncestors(shown, q, window);
            // Every ancestor up to and including the window takes the control's shown region into
            // its subtree region.
            if (q != window)
                for (const VelAbstractControl* p = q->GetParent(); p; p = p->GetParent()) {
                    m_subtree[p->GetId()].Union(shown);
                    if (p == window)
                        break;
                }
            m_exposed[id] = shown;
            m_subtree[id].Union(shown);
            if (!q->IsTransparent())
                dirty.Subtract(shown);
        } else {
            m_exposed[id] = VelRegion();
        }
    }
}

void VelWindowPaintState::PaintInto(PaintPass& pass, VelAbstractControl* control, VelCanvas* target, const RECT& bounds,
                                    const VelRegion& area, const VelRegion& composite)
{
    // bounds are in the target canvas's coordinates, which is why the paint clip below is offset
    // by their top-left corner.
    target->SetViewport(bounds);
    // The area is recorded as painted even when the clip turns out empty, so the final ExcludeClip
    // still covers it.
    pass.painted[target].Union(area);
    pass.composite[target].Union(composite);
    VelRegion clip(target->GetClipRegion());
    clip.Intersect(area);
    if (const RECT* paintClip = control->GetPaintClip()) {
        VelRect r(*paintClip);
        r.Offset(bounds.left, bounds.top);
        clip.Intersect(VelRegion(r));
    }
    if (clip.IsEmpty())
        return;
    target->SelectClipRegion(clip);
    target->SaveState();
    // The box is given in the control's coordinates: with bounds at (20,10) and a clip box of
    // (30,15,60,40), the control gets (10,5,40,30).
    VelRect box = clip.GetBounds();
    box.Offset(-bounds.left, -bounds.top);
    VelPaintEventArgs args(target, box);
    try {
        control->OnPaint(&args);
    } catch (...) {
        // A painter that throws would leave the window dirty for ever, its
        // paint unfinished and the canvas's state saved: log it, paint the rest.
        ::OutputDebugStringW(L"VelControlCore: a control's OnPaint threw.\n");
    }
    target->RestoreState();
}

void VelWindowPaintState::Composite(PaintPass& pass, const std::vector<VelCompositeRecord>& composites)
{
    for (const VelCompositeRecord& c : composites) {
        auto part = pass.composite.find(c.childCanvas);
        // A child canvas with nothing to composite, or the window's own canvas, is skipped.
        if (part == pass.composite.end() || part->second.IsEmpty() || c.childCanvas == pass.canvas)
            continue;
        VelCanvas* target = c.parentCanvas ? c.parentCanvas : pass.canvas;
        // The child is placed relative to its parent holder's origin, or to the window's origin
        // when it has no parent canvas.
        const VelRect origin = c.parentCanvas ? c.parentHolder->GetAbsoluteBounds() : VelRect(pass.origin);
        VelRect place = c.childHolder->GetAbsoluteBounds();
        place.Offset(-origin.left, -origin.top);
        VelRegion region(part->second);
        region.Offset(place.left, place.top);
        target->SelectClipRegion(region);
        c.childCanvas->CopyToCanvas(target, POINT{place.left, place.top}, SIZE{place.GetWidth(), place.GetHeight()},
                                    POINT{0, 0}, SRCCOPY);
        // Adding the copied region to the target's composite lets a later record whose child
        // canvas is this target carry it one level further up.
        pass.painted[target].Union(region);
        pass.composite[target].Union(region);
    }
}

void VelWindowPaintState::ReplayPaintList(PaintPass& pass)
{
    for (const PaintRecord& record : m_paintList) {
        VelRegion repaint = pass.repaint;
        // Moves the window-relative repaint region into the record's canvas coordinates: a window
        // origin of (100,50) and a record origin of (130,70) give an offset of (-30,-20).
        repaint.Offset(pass.origin.left - record.origin.left, pass.origin.top - record.origin.top);
        VelRegion area = Intersection(record.area, repaint);
        if (!area.IsEmpty())
            PaintInto(pass, record.control, record.target, record.bounds, area, Intersection(record.exposed, repaint));
        Composite(pass, record.composites);
    }
}

void VelWindowPaintState::Paint(VelAbstractControl* window, VelCanvas* canvas, const RECT& origin,
                                const VelRegion& region)
{
    PaintPass pass{canvas, origin, region, {}, {}};
    // While a recorded list is valid, no control's exposure is recomputed; only the new region is
    // intersected with what each record painted.
    if (m_paintListValid) {
        ReplayPaintList(pass);
    } else {
        std::vector<ControlEntry>& list = m_controls;
        if (list.empty())
            BuildControlList(window);
        std::list<PaintRecord> records;
        for (const ControlEntry& e : list) {
            VelCanvas* target = canvas;
            VelRect targetOrigin(origin);
            // A control with its own canvas paints there, and its coordinates are taken from the
            // holder's absolute origin instead of the window's.
            if (e.canvas && e.canvas != canvas) {
                target = e.canvas;
                targetOrigin = e.holder->GetAbsoluteBounds();
            }
            VelRect bounds = e.control->GetAbsoluteBounds();
            bounds.Offset(-targetOrigin.left, -targetOrigin.top);

            VelRegion shown = Find(m_exposed, e.control->GetId());
            // m_exposed is in the window's coordinates, so it is shifted by the difference between
            // the two origins, which is zero on the window's own canvas.
            if (target != canvas)
                shown.Offset(origin.left - targetOrigin.left, origin.top - targetOrigin.top);
            VelRegion repaint(region);
            if (target != canvas)
                repaint.Offset(origin.left - targetOrigin.left, origin.top - targetOrigin.top);

            // A canvas with a nonzero auxiliary value is painted over the control's whole bounds,
            // whatever is dirty or shown.
            const bool fullPicture = target->GetAuxiliaryValue() != 0;
            const VelRegion shownDirty = Intersection(shown, repaint);
            const VelRegion paintArea = fullPicture ? VelRegion(bounds) : shownDirty;
            const VelRegion recordArea = fullPicture ? VelRegion(bounds) : shown;
            if (!paintArea.IsEmpty())
                PaintInto(pass, e.control, target, bounds, paintArea, shownDirty);
            // A control that painted nothing is still recorded when it has composites, so replays
            // keep copying its child canvases.
            if (!recordArea.IsEmpty() || !e.composites.empty())
                records.push_back(PaintRecord{e.control, recordArea.IsEmpty() ? VelRegion() : recordArea, shown, bounds,
                                              target, targetOrigin, e.composites});
            Composite(pass, e.composites);
        }
        m_paintList.swap(records);
        m_paintListValid = true;
    }
    // Each canvas then excludes everything painted or composited in this pass from its clip
    // region.
    for (auto& painted : pass.painted)
        painted.first->ExcludeClip(painted.second);
}
