/*
 * Checks how windowless controls inside a native window are painted. It covers back-to-front
 * order, opaque and transparent siblings, clipping to ancestors, and the core's dirty-region and
 * paint entry points. It also checks replays of only the newly invalidated part, recovery from a
 * painter that throws, the canvas cache, and that child windows leave no stale pixels or leaked
 * GDI handles. Each test creates controls with a colour, repaints through the message loop, then
 * compares the recorded paint rectangles in each control's paints list with pixels read from the
 * screen or from the window's canvas.
 */
#include "TestControls.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

const COLORREF kWhite = RGB(255, 255, 255), kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0),
               kMagenta = RGB(255, 0, 255);

// Reads from the window's screen DC, so this is what is actually shown, not the canvas contents.
COLORREF PixelOf(HWND window, int x, int y)
{
    HDC dc = ::GetDC(window);
    const COLORREF c = ::GetPixel(dc, x, y);
    ::ReleaseDC(window, dc);
    return c;
}

// UpdateWindow sends WM_PAINT straight to the window when its update region is not empty, so the
// paint has finished by the time this returns. Pump runs the message loop first.
void Repaint(VelAbstractControl& window)
{
    Pump();
    ::UpdateWindow(window.GetHandle());
}

// Converts a recorded RECT so it can be compared with an expected VelRect.
VelRect Box(const RECT& r) { return VelRect(r); }

// Filled by OrderedControl in paint order; each test clears it just before the repaint it wants to
// observe.
std::vector<const VelAbstractControl*> s_order;

// Records itself before painting, so the order of entries is the order in which the core called
// the controls.
struct OrderedControl : RecordingControl {
    using RecordingControl::RecordingControl;
    int OnPaint(const VelPaintEventArgs* args) override
    {
        s_order.push_back(this);
        return RecordingControl::OnPaint(args);
    }
};

}  // namespace

// Controls are created in this order, so they stack from back to front. At (25,25) only the lower
// control shows; at (75,75) the two overlap and the upper one wins; at (125,125) only the upper
// one shows; at (175,175) only the window's background shows.
TEST(Paint, BackToFrontAndTheScreenShowsIt)
{
    OrderedControl window(kWhite), lower(kRed), upper(kBlue);
    window.Create(nullptr, kVisible, VelRect(0, 0, 200, 200));
    lower.Create(&window, kVisible, VelRect(0, 0, 100, 100));
    upper.Create(&window, kVisible, VelRect(50, 50, 150, 150));
    s_order.clear();
    Repaint(window);

    const std::vector<const VelAbstractControl*> order = {&window, &lower, &upper};
    EXPECT_EQ(s_order, order);
    HWND h = window.GetHandle();
    EXPECT_EQ(PixelOf(h, 25, 25), kRed);
    EXPECT_EQ(PixelOf(h, 75, 75), kBlue);
    EXPECT_EQ(PixelOf(h, 125, 125), kBlue);
    EXPECT_EQ(PixelOf(h, 175, 175), kWhite);

    // Raising the lower one repaints the overlap in its colour.
    lower.BringToFront();
    Repaint(window);
    EXPECT_EQ(PixelOf(h, 75, 75), kRed);
    EXPECT_EQ(PixelOf(h, 125, 125), kBlue);
}

// The upper control covers x from 50 to 150. When it is opaque, the lower control is asked to
// paint only its visible left half, (0,0,50,100). When it is transparent, the whole lower control
// is painted.
TEST(Paint, AnOpaqueSiblingHidesWhatLiesBeneathATransparentOneDoesNot)
{
    for (bool transparent : {false, true}) {
        RecordingControl window, lower(kRed), upper(kBlue);
        window.Create(nullptr, kVisible, VelRect(0, 0, 200, 200));
        lower.Create(&window, kVisible, VelRect(0, 0, 100, 100));
        // The cast gives both branches of the conditional the same type.
        upper.Create(&window, kVisible | (transparent ? DWORD(kVelStyleTransparent) : 0u), VelRect(50, 0, 150, 100));
        Repaint(window);
        ASSERT_EQ(lower.paints.size(), 1u) << transparent;
        EXPECT_EQ(Box(lower.paints[0]), transparent ? VelRect(0, 0, 100, 100) : VelRect(0, 0, 50, 100));

        // Invalidating the covered half repaints the lower one only when it shows there.
        lower.paints.clear();
        // This rectangle lies wholly under the upper control, so an opaque sibling hides all of it
        // and nothing is repainted.
        lower.InvalidateRect(VelRect(60, 10, 90, 90));
        Repaint(window);
        EXPECT_EQ(lower.paints.size(), transparent ? 1u : 0u) << transparent;
    }
}

TEST(Paint, ChildrenStopAtTheParentOnlyWhenAskedTo)
{
    for (bool clip : {true, false}) {
        RecordingControl window, panel(kGreen), child(kMagenta);
        window.Create(nullptr, kVisible, VelRect(0, 0, 200, 200));
        panel.Create(&window, kVisible, VelRect(0, 0, 100, 100));
        // The child extends past the bottom-right of its 100x100 parent by 50 in each direction.
        child.Create(&panel, kVisible | (clip ? DWORD(kVelStyleClipToAncestors) : 0u), VelRect(50, 50, 150, 150));
        Repaint(window);
        ASSERT_EQ(child.paints.size(), 1u);
        // Rectangles are in the child's own coordinates. With clipping, only the part inside the
        // panel, (0,0,50,50), is painted. Without it, all of the child's 100x100 is painted.
        EXPECT_EQ(Box(child.paints[0]), clip ? VelRect(0, 0, 50, 50) : VelRect(0, 0, 100, 100));
        EXPECT_EQ(PixelOf(window.GetHandle(), 75, 75), kMagenta);
        // (125,125) lies outside the panel, so it shows the child only when the child is not
        // clipped; otherwise it shows the window's background.
        EXPECT_EQ(PixelOf(window.GetHandle(), 125, 125), clip ? kWhite : kMagenta) << clip;
    }
}

TEST(Paint, TheCoreRecomputesAndPaintsAWindowOnRequest)
{
    RecordingControl window, lower(kRed), upper(kBlue);
    window.Create(nullptr, kVisible, VelRect(0, 0, 200, 200));
    lower.Create(&window, kVisible, VelRect(0, 0, 100, 100));
    upper.Create(&window, kVisible, VelRect(50, 50, 150, 150));
    Repaint(window);
    VelControlCore* core = VelControlCore::Instance;

    // Only the dirty part of the window is shared out.
    core->ComputeDirtyRegions(&window, VelRegion(VelRect(0, 0, 40, 40)), true);
    EXPECT_EQ(core->GetExposedArea(&lower).GetBounds(), VelRect(0, 0, 40, 40));
    EXPECT_TRUE(core->GetExposedArea(&upper).IsEmpty());
    core->ComputeDirtyRegions(&window, VelRegion(window.GetClientRect()), true);
    EXPECT_EQ(core->GetExposedArea(&upper).GetBounds(), VelRect(50, 50, 150, 150));
    const VelRegion lowerShows = core->GetExposedArea(&lower);
    EXPECT_EQ(lowerShows.GetBounds(), VelRect(0, 0, 100, 100));
    // The bounds still cover the whole lower control, but the region itself is an L shape that
    // leaves out the part under the upper control.
    EXPECT_FALSE(::PtInRegion(lowerShows.GetHandle(), 75, 75)) << "under the opaque upper one";

    // Painted where the canvas is dirty and no further.
    lower.paints.clear();
    upper.paints.clear();
    lower.InvalidateRect(VelRect(10, 10, 20, 20));
    // The whole client area is passed, yet only the lower control's invalidated rectangle is
    // repainted, and the upper control is not called at all.
    core->PaintRegion(&window, window.GetCanvas(), window.GetAbsoluteBounds(), VelRegion(window.GetClientRect()));
    ASSERT_EQ(lower.paints.size(), 1u);
    EXPECT_EQ(Box(lower.paints[0]), VelRect(10, 10, 20, 20));
    EXPECT_TRUE(upper.paints.empty());
    ::ValidateRect(window.GetHandle(), nullptr);
}

TEST(Paint, ASecondPaintReplaysOnlyWhatMeetsTheNewRegion)
{
    RecordingControl window, left(kRed), right(kBlue);
    window.Create(nullptr, kVisible, VelRect(0, 0, 200, 200));
    left.Create(&window, kVisible, VelRect(0, 0, 100, 100));
    right.Create(&window, kVisible, VelRect(100, 0, 200, 100));
    Repaint(window);
    ASSERT_EQ(left.paints.size(), 1u);
    ASSERT_EQ(right.paints.size(), 1u);
    const size_t windowPaints = window.paints.size();

    left.InvalidateRect(VelRect(10, 10, 20, 20));
    Repaint(window);
    ASSERT_EQ(left.paints.size(), 2u);
    EXPECT_EQ(Box(left.paints[1]), VelRect(10, 10, 20, 20));
    EXPECT_EQ(right.paints.size(), 1u);
    // The second paint reaches only the left control, and only inside the invalidated rectangle;
    // the right control and the window itself are not called again.
    EXPECT_EQ(window.paints.size(), windowPaints);
    EXPECT_EQ(PixelOf(window.GetHandle(), 15, 15), kRed);
}

TEST(Paint, AChildWindowIsCompositedAndShownByItsOwnWindow)
{
    RecordingControl window(kWhite), child(kGreen);
    window.Create(nullptr, kVisible, VelRect(0, 0, 200, 200));
    // Set before Create so that the child gets its own native window.
    child.SetHasNativeWindow(true);
    child.Create(&window, kVisible, VelRect(20, 20, 80, 80));
    Repaint(window);
    Repaint(child);
    // Coordinates are in the child window's own client area; (10,10) is inside its green fill.
    EXPECT_EQ(PixelOf(child.GetHandle(), 10, 10), kGreen);
    EXPECT_EQ(PixelOf(window.GetHandle(), 100, 100), kWhite);

    // The child's picture also lands in the parent's canvas.
    HDC dc = window.GetCanvas()->GetDC();
    // (30,30) lies within the child's bounds, (20,20,80,80), so the child's picture must also be
    // composited into the parent's canvas.
    EXPECT_EQ(::GetPixel(dc, 30, 30), kGreen);
}

namespace {

struct ThrowingControl : RecordingControl {
    using RecordingControl::RecordingControl;
    int OnPaint(const VelPaintEventArgs* args) override
    {
        // Records the call and paints before throwing, so the control's colour reaches the screen.
        RecordingControl::OnPaint(args);
        throw std::runtime_error("broken painter");
    }
};

}  // namespace

TEST(Paint, APainterThatThrowsLeavesTheRestPaintedAndTheWindowClean)
{
    RecordingControl window(kWhite), upper(kBlue);
    ThrowingControl broken(kRed);
    window.Create(nullptr, kVisible, VelRect(0, 0, 200, 200));
    broken.Create(&window, kVisible, VelRect(0, 0, 100, 100));
    upper.Create(&window, kVisible, VelRect(50, 50, 150, 150));
    Repaint(window);
    const HWND h = window.GetHandle();
    EXPECT_EQ(upper.paints.size(), 1u);
    EXPECT_EQ(PixelOf(h, 125, 125), kBlue);
    EXPECT_EQ(PixelOf(h, 25, 25), kRed);
    // The paint ended: nothing left to paint, and new invalidations are not deferred.
    EXPECT_FALSE(::GetUpdateRect(h, nullptr, FALSE));
    EXPECT_FALSE(VelControlCore::Instance->IsPaintingWindow(window.GetId()));
    // This invalidation must reach the window at once instead of being held back for a paint the
    // core believes is still running.
    upper.InvalidateRect(VelRect());
    EXPECT_TRUE(::GetUpdateRect(h, nullptr, FALSE));
    Repaint(window);
    EXPECT_EQ(upper.paints.size(), 2u);
}

TEST(Paint, TheCanvasCacheKeepsFourOfExactSize)
{
    VelControlCore* core = VelControlCore::Instance;
    std::vector<VelCanvas*> canvases;
    for (int i = 0; i < 5; ++i)
        canvases.push_back(core->AcquireCanvas(10 + i, 10));
    for (VelCanvas* c : canvases)
        core->ReleaseCanvas(c);
    // Only four stay cached, but the last one released, 14x10, is among them.
    EXPECT_EQ(core->GetCachedCanvasCount(), 4u);

    // An exact size match comes from the cache, which leaves three there.
    EXPECT_EQ(core->AcquireCanvas(14, 10), canvases[4]);
    EXPECT_EQ(core->GetCachedCanvasCount(), 3u);
    // A canvas differing only in height is not reused, so a new one is made and the cache count
    // stays the same.
    VelCanvas* fresh = core->AcquireCanvas(14, 11);  // no exact match: a new one
    EXPECT_EQ(core->GetCachedCanvasCount(), 3u);
    // Both are released to leave the cache as the next test expects it.
    core->ReleaseCanvas(fresh);
    core->ReleaseCanvas(canvases[4]);
}

TEST(Paint, NoGdiHandleLeaksOverAHundredChildWindows)
{
    RecordingControl window;
    window.Create(nullptr, kVisible, VelRect(0, 0, 200, 200));
    auto cycle = [&window](int n) {
        for (int i = 0; i < n; ++i) {
            RecordingControl child(kBlue);
            child.SetHasNativeWindow(true);
            // The child's width cycles through 50, 51 and 52 so that canvases of several sizes
            // pass through the cache.
            child.Create(&window, kVisible, VelRect(10, 10, 60 + i % 3, 60));
            RecordingControl inner(kRed);
            inner.Create(&child, kVisible, VelRect(5, 5, 20, 20));
            Repaint(window);
            Repaint(child);
            // Each child is destroyed with an invalidation still pending.
            inner.InvalidateRect(VelRect());
        }
        Repaint(window);
    };
    // The warm-up fills the cache, so its retained canvases are not counted as a leak.
    cycle(5);  // fills the canvas cache
    const int before = FreeGdiSlots();
    cycle(100);
    const int after = FreeGdiSlots();
    EXPECT_EQ(after, before);

    // A hundred open at once, painted, then all closed.
    auto crowd = [&window]() {
        std::vector<std::unique_ptr<RecordingControl>> children;
        for (int i = 0; i < 100; ++i) {
            children.emplace_back(new RecordingControl(kGreen));
            children.back()->SetHasNativeWindow(true);
            children.back()->Create(&window, kVisible, VelRect(i, i, i + 40, i + 40));
        }
        Repaint(window);
        for (const auto& child : children)
            ::UpdateWindow(child->GetHandle());
        const int open = FreeGdiSlots();
        children.clear();
        Repaint(window);
        return open;
    };
    // A first crowd fills the cache with canvases of the crowd's 40x40 size before the counts are
    // taken.
    crowd();  // the cache now holds canvases of the crowd's size
    const int beforeCrowd = FreeGdiSlots();
    const int whileOpen = crowd();
    const int afterCrowd = FreeGdiSlots();
    // A drop of more than 100 slots shows that the counter does see the handles of the open
    // windows, so the equality check below is meaningful.
    EXPECT_GT(beforeCrowd - whileOpen, 100);  // the count does see the windows' handles
    EXPECT_EQ(afterCrowd, beforeCrowd);
    // The counts are written into the test's report output for inspection.
    RecordProperty("FreeSlotsBeforeAfterOneByOne", std::to_string(before) + " " + std::to_string(after));
    RecordProperty("FreeSlotsBeforeOpenAfterCrowd",
                   std::to_string(beforeCrowd) + " " + std::to_string(whileOpen) + " " + std::to_string(afterCrowd));
}

namespace {

// A red windowless control under a green child window, all painted.
class ChildWindowPaint : public ::testing::Test {
protected:
    // The green child window lies wholly over the red control, at (20,20,80,80).
    void SetUp() override
    {
        window.Create(nullptr, kVisible, VelRect(0, 0, 200, 200));
        under.Create(&window, kVisible, VelRect(0, 0, 100, 100));
        child.SetHasNativeWindow(true);
        child.Create(&window, kVisible, VelRect(20, 20, 80, 80));
        RepaintBoth();
        h = window.GetHandle();
    }
    void RepaintBoth()
    {
        Repaint(window);
        Repaint(child);
    }
    // Reads the window's canvas instead of the screen, to catch stale pixels that the screen might
    // not show.
    COLORREF InCanvas(int x, int y) { return ::GetPixel(window.GetCanvas()->GetDC(), x, y); }

    RecordingControl window{kWhite}, under{kRed}, child{kGreen};
    HWND h = nullptr;
};

}  // namespace

TEST_F(ChildWindowPaint, AMovedOrShrunkChildWindowLeavesNoGhostInItsParent)
{
    child.SetBounds(120, 120, 180, 180);
    RepaintBoth();
    // (50,50) was under the child's old position; it must show the red control again on screen and
    // in the canvas, not leftover green.
    EXPECT_EQ(PixelOf(h, 50, 50), kRed);
    EXPECT_EQ(InCanvas(50, 50), kRed);
    EXPECT_EQ(PixelOf(h, 150, 150), kGreen);
    // (110,110) lies between the red control and the child's new place, so only the white
    // background shows there.
    EXPECT_EQ(PixelOf(h, 110, 110), kWhite);

    // Shrinking it gives the rest back as well.
    child.SetBounds(120, 120, 150, 150);
    RepaintBoth();
    // (170,170) lay inside the child before it shrank and is now outside it.
    EXPECT_EQ(PixelOf(h, 170, 170), kWhite);
    EXPECT_EQ(PixelOf(h, 130, 130), kGreen);
}

TEST_F(ChildWindowPaint, AHiddenChildWindowLeavesNoGhostAndShowsAgain)
{
    child.Hide();
    // Only the window is repainted, because the hidden child does not paint.
    Repaint(window);
    EXPECT_EQ(PixelOf(h, 50, 50), kRed);
    EXPECT_EQ(InCanvas(50, 50), kRed);
    child.Show();
    RepaintBoth();
    // Once the child is shown and repainted, its picture is composited back into the canvas.
    EXPECT_EQ(InCanvas(50, 50), kGreen);
    EXPECT_EQ(PixelOf(child.GetHandle(), 30, 30), kGreen);
}

TEST(Paint, AControlInsideAHiddenOneInvalidatesNothing)
{
    RecordingControl window, panel(kBlue), inner(kRed), cover(kGreen);
    window.Create(nullptr, kVisible, VelRect(0, 0, 200, 200));
    panel.Create(&window, kVisible, VelRect(0, 0, 200, 200));
    inner.Create(&panel, kVisible, VelRect(20, 20, 180, 180));
    Repaint(window);
    // Hidden as a tab is when another is shown over its place.
    panel.Hide();
    // The cover fills the whole window, over the space of the hidden panel.
    cover.Create(&window, kVisible, VelRect(0, 0, 200, 200));
    Repaint(window);
    cover.paints.clear();
    inner.paints.clear();

    inner.InvalidateRect(VelRect());
    Pump();
    RECT pending;
    // The inner control's own flag is still visible, but because its parent is hidden, its
    // invalidation must not create an update region in the window.
    EXPECT_FALSE(::GetUpdateRect(window.GetHandle(), &pending, FALSE));
    Repaint(window);
    EXPECT_TRUE(cover.paints.empty());
    EXPECT_TRUE(inner.paints.empty());
    // The pixel still shows the cover's colour, so nothing of the hidden subtree was drawn.
    EXPECT_EQ(PixelOf(window.GetHandle(), 100, 100), kGreen);
}
