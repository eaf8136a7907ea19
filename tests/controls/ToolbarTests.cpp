/*
 * Checks the toolbar control and its button and static items against a probe theme that gives the
 * bar, button text and button their own colours and records every toolbar text it draws.
 * ThemeScope swaps that theme into the global CurrentTheme for one fixture's life. ToolbarTest
 * hosts a toolbar at y 20 to 60 of a 240 x 120 window. It drives the toolbar with mouse messages
 * and reads the result back as window pixels and item flags. ToolbarItemPaintTest paints single
 * items straight onto a grey canvas that logs the fonts it is given, then checks which pixels
 * changed. The cases cover layout, hit testing, selection and highlight, list edits, event hookup
 * lifetime, image choice, text bands and canvas state.
 */
#include "TestControls.h"
#include "Taps.h"

#include "VelBitmap.h"
#include "VelGDICanvas.h"
#include "VelGDIRenderer.h"
#include "VelThemeDefault.h"
#include "VelToolbar.h"
#include "VelToolbarButton.h"
#include "VelToolbarStatic.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// The colours differ from one another, so a single pixel read tells which layer painted it: kBar
// for the theme's bar, kHost for the host window behind it, the others for items, and kGrey for
// the paint canvas's untouched fill.
const COLORREF kBar = RGB(0, 0, 128), kHost = RGB(255, 255, 255), kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0),
               kBlue = RGB(0, 0, 255), kYellow = RGB(255, 255, 0), kGrey = RGB(90, 90, 90);

// The default look with a toolbar colour of its own and a record of the
// toolbar texts it is asked to draw.
class ToolbarTheme : public VelThemeDefault {
public:
    // One entry per DrawToolbarText call. The canvas format and opacity are taken at the moment of
    // the call, so a case can check what the item set up before handing the drawing to the theme.
    struct Text {
        VelPoint point;
        std::wstring text;
        SIZE size;
        UINT format;
        bool opaque;
    };
    // Any part of the toolbar that no item covers reads as kBar.
    VelColor& GetToolbarColor(VelColor& c) override { return c = VelColor::FromColorRef(kBar); }
    // Not the button caption's: it keeps its own white on black.
    VelColor& GetToolbarButtonTextColor(VelColor& c) override { return c = VelColor::FromColorRef(kRed); }
    // Red and green button colours let ButtonCaptionIsWhiteWhateverTheTheme count pixels of either
    // and expect none in the caption.
    VelColor& GetToolbarButtonColor(VelColor& c) override { return c = VelColor::FromColorRef(kGreen); }
    void DrawToolbarText(VelCanvas* canvas, const VelPoint& point, const std::wstring& text, const SIZE& size) override
    {
        // The call is recorded first and then passed on, so the text is still drawn and pixel
        // checks stay valid.
        texts.push_back(Text{point, text, size, canvas->GetTextFormat(), canvas->IsOpaque()});
        VelThemeDefault::DrawToolbarText(canvas, point, text, size);
    }
    // Entries accumulate for the theme's lifetime; each fixture builds its own ThemeScope, so
    // every case starts with an empty list.
    std::vector<Text> texts;
};

// Installs the probe theme for the life of a test.
class ThemeScope {
public:
    // Saves whatever theme was installed and puts the member theme in its place; the destructor
    // puts the saved one back. Scopes therefore nest correctly only when destroyed in reverse
    // order of creation.
    ThemeScope() : m_previous(CurrentTheme) { CurrentTheme = &theme; }
    ~ThemeScope() { CurrentTheme = m_previous; }
    ToolbarTheme theme;

private:
    VelTheme* m_previous;
};

// A plain block of one colour, another while highlighted.
class BlockItem : public VelToolbarItem {
public:
    // The parent defaults to none; ADestroyedItemLeavesTheToolbar passes the window so that the
    // item can be deleted on its own.
    BlockItem(int id, SIZE size, COLORREF color, VelObject* parent = nullptr)
        : VelToolbarItem(id, parent, "block"), m_size(size), m_color(color)
    {
    }
    // The toolbar's layout reads the item's extent from here, so a BlockItem always takes exactly
    // the size it was built with.
    void GetSize(SIZE& size) const override { size = m_size; }
    void SetSize(const SIZE& size) override { m_size = size; }
    void Paint(VelCanvas* canvas, const RECT& rect) override
    {
        // Highlighted blocks paint kYellow instead of their own colour, which is how the highlight
        // cases see which item is highlighted.
        canvas->SetBackColor(VelColor::FromColorRef(IsHighlighted() ? kYellow : m_color));
        canvas->FillRect(rect);
    }

private:
    SIZE m_size;
    COLORREF m_color;
};

// Fills a new bitmap with one colour through a memory DC. The DC's previous object is selected
// back before the DC is deleted, so the bitmap is not left selected into a dead DC, and the brush
// is freed once the fill is done.
std::unique_ptr<VelBitmap> SolidBitmap(int width, int height, COLORREF color)
{
    std::unique_ptr<VelBitmap> bitmap(new VelBitmap(width, height));
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ previous = ::SelectObject(dc, bitmap->GetHandle());
    HBRUSH brush = ::CreateSolidBrush(color);
    const RECT all = {0, 0, width, height};
    ::FillRect(dc, &all, brush);
    ::DeleteObject(brush);
    ::SelectObject(dc, previous);
    ::DeleteDC(dc);
    return bitmap;
}

// Records the ItemClicked events of a toolbar by item id.
struct ClickLog {
    // Appends the clicked item's id, so the order of clicks is kept; cases clear ids before each
    // action they check.
    void OnClicked(VelObject*, const VelToolbarItemEventArgs* args) { ids.push_back(args->item->GetId()); }
    std::vector<int> ids;
};

// A 240 x 120 window with a toolbar at (0, 20, 240, 60), so window and
// toolbar coordinates differ by 20 in y.
class ToolbarTest : public ::testing::Test {
protected:
    // Window y equals toolbar y plus kTop: an item at toolbar y 10 is hit at window y 30.
    static const int kTop = 20;

    void SetUp() override { window.Create(nullptr, kVisible, VelRect(0, 0, 240, 120)); }

    // The caller owns the returned toolbar and must delete it. Every toolbar made here reports its
    // clicks into the fixture's shared ClickLog.
    VelToolbar* MakeToolbar(DWORD style)
    {
        VelToolbar* toolbar = new VelToolbar(style, &window, "toolbar");
        toolbar->Create(&window, kVisible, VelRect(0, kTop, 240, kTop + 40));
        toolbar->ItemClicked += VelBind(&clicks, &ClickLog::OnClicked);
        return toolbar;
    }
    // MK_LBUTTON goes with presses and moves and 0 with the release, so a move between them
    // reports the button as held. Coordinates are the window's, not the toolbar's.
    void Send(UINT message, int x, int y)
    {
        ::SendMessageW(window.GetHandle(), message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, At(x, y));
    }
    void Tap(int x, int y) { TapWindow(window.GetHandle(), VelPoint(x, y)); }
    // Pump runs whatever is queued, then UpdateWindow paints any invalid region at once, so pixels
    // read straight afterwards show the current state.
    void Repaint()
    {
        Pump();
        ::UpdateWindow(window.GetHandle());
    }
    // Reads from the window canvas's DC, so a pixel is only current after Repaint or an action
    // that paints synchronously.
    COLORREF Pixel(int x, int y) const { return ::GetPixel(window.GetCanvas()->GetDC(), x, y); }

    // Declared before window, so the probe theme is installed before the window is created and
    // removed only after it is destroyed.
    ThemeScope themeScope;
    RecordingControl window{kHost};
    ClickLog clicks;
};

// Paints straight onto a canvas of its own, remembering every font it is given.
class FontRecordingCanvas : public VelGDICanvas {
public:
    // The fill may go through the canvas's own setters, so fonts is cleared afterwards; only fonts
    // set by later paints are logged.
    FontRecordingCanvas(VelRenderer* renderer, int width, int height) : VelGDICanvas(renderer, nullptr, width, height)
    {
        SetBackColor(VelColor::FromColorRef(kGrey));
        FillRect(VelRect(0, 0, width, height));
        fonts.clear();
    }
    void SetFont(VelFont* font) override
    {
        // The LOGFONT is copied at the time of the call, so the record stays valid after the font
        // object is gone.
        fonts.push_back(font->GetLogFont());
        VelGDICanvas::SetFont(font);
    }
    COLORREF Pixel(int x, int y) const { return ::GetPixel(GetDC(), x, y); }
    // Whether any pixel of the rectangle differs from the grey it was filled with.
    bool Touched(const RECT& rect) const
    {
        // The rectangle is half-open, as RECT is. The scan stops at the first pixel that is not
        // grey.
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                if (Pixel(x, y) != kGrey)
                    return true;
        return false;
    }
    std::vector<LOGFONTW> fonts;
};

class ToolbarItemPaintTest : public ::testing::Test {
protected:
    // renderer is declared before canvas, so it is already built when the canvas takes its
    // address.
    ToolbarItemPaintTest() : canvas(&renderer, 100, 80) {}

    // The text band of the toolbar item font, as the button measures it.
    int Band()
    {
        // Copies the theme's toolbar item font and measures it on this canvas; height plus
        // external leading is the band one line of button text takes.
        VelFont font;
        font.Assign(*CurrentTheme->GetToolbarItemFont());
        const TEXTMETRICW m = canvas.GetTextMetrics(&font).metrics;
        return m.tmHeight + m.tmExternalLeading;
    }
    // The image's colour fills exactly the w x h block at (x, y).
    void ExpectBlock(int x, int y, int w, int h, COLORREF color)
    {
        // Two opposite corners must hold the colour and the four pixels just outside the edges
        // must not. For ExpectBlock(30, 25, 20, 10) that is (30,25) and (49,34) red, and (29,25),
        // (30,24), (50,34) and (49,35) not.
        EXPECT_EQ(canvas.Pixel(x, y), color) << x << "," << y;
        EXPECT_EQ(canvas.Pixel(x + w - 1, y + h - 1), color);
        EXPECT_NE(canvas.Pixel(x - 1, y), color);
        EXPECT_NE(canvas.Pixel(x, y - 1), color);
        EXPECT_NE(canvas.Pixel(x + w, y + h - 1), color);
        EXPECT_NE(canvas.Pixel(x + w - 1, y + h), color);
    }

    ThemeScope themeScope;
    VelGDIRenderer renderer;
    FontRecordingCanvas canvas;
};

}  // namespace

// Expected layouts from the cases: style 0 runs items rightward along the top, and style 2 runs
// them leftward from x 240 on the bottom of the 40-pixel bar. Style 1 stacks them down from the
// top left, and style 3 stacks them up from the bottom right. A hidden item gets an empty
// rectangle and takes no room.
TEST_F(ToolbarTest, ItemsLineUpOnTheEdgeTheWalkStartsFrom)
{
    struct Case {
        DWORD style;
        std::vector<SIZE> sizes;
        std::vector<bool> visible;
        std::vector<RECT> expected;  // toolbar coordinates; empty for a hidden item
    };
    // In the second case the 40 x 30 block sits at x 200 to 240 and, being 10 shorter than the
    // bar, at y 10 to 40; the 60 x 40 block follows at x 140 to 200.
    const Case cases[] = {
        {0, {{40, 30}, {60, 40}}, {true, true}, {{0, 0, 40, 30}, {40, 0, 100, 40}}},
        {2, {{40, 30}, {60, 40}}, {true, true}, {{200, 10, 240, 40}, {140, 0, 200, 40}}},
        {1, {{40, 10}, {30, 20}}, {true, true}, {{0, 0, 40, 10}, {0, 10, 30, 30}}},
        {3, {{40, 10}, {30, 20}}, {true, true}, {{200, 30, 240, 40}, {210, 10, 240, 30}}},
        {0, {{40, 30}, {50, 30}, {60, 30}}, {true, false, true}, {{0, 0, 40, 30}, {0, 0, 0, 0}, {40, 0, 100, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        std::unique_ptr<VelToolbar> toolbar(MakeToolbar(c.style));
        std::vector<std::unique_ptr<BlockItem>> items;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            // Ids start at 1, so a click on item i is logged as i + 1.
            items.emplace_back(new BlockItem(int(i) + 1, c.sizes[i], kRed));
            items.back()->SetVisible(c.visible[i]);
            toolbar->AddItem(items.back().get());
        }
        Repaint();
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(VelRect(items[i]->GetRect()), VelRect(c.expected[i])) << "item " << i;
            if (!c.visible[i])
                continue;
            // A tap at the rectangle's centre clicks that item and no other.
            clicks.ids.clear();
            const VelRect r(c.expected[i]);
            // The expected rectangles are in toolbar coordinates, so kTop is added to reach the
            // window's: the centre of (200, 10, 240, 40) is tapped at (220, 45).
            Tap((r.left + r.right) / 2, kTop + (r.top + r.bottom) / 2);
            EXPECT_EQ(clicks.ids, std::vector<int>{int(i) + 1}) << "item " << i;
        }
    }
}

TEST_F(ToolbarTest, ItemsAndBackgroundShowWhereTheWalkPutThem)
{
    // With two items laid from the far end, red covers x 200 to 240 over the full 40 rows. Green
    // covers x 140 to 200 on the bottom 20 rows, toolbar y 20 to 40.
    std::unique_ptr<VelToolbar> toolbar(MakeToolbar(VelToolbar::kStyleFromFarEnd));
    BlockItem red(1, SIZE{40, 40}, kRed), green(2, SIZE{60, 20}, kGreen);
    toolbar->AddItem(&red);
    toolbar->AddItem(&green);
    Repaint();
    EXPECT_EQ(Pixel(220, kTop + 5), kRed);
    EXPECT_EQ(Pixel(170, kTop + 30), kGreen);
    EXPECT_EQ(Pixel(170, kTop + 10), kBar) << "above the lower item";
    EXPECT_EQ(Pixel(20, kTop + 20), kBar);
    // Window y 70 is past the toolbar's bottom at 60, so the host's own white shows.
    EXPECT_EQ(Pixel(20, kTop + 50), kHost) << "below the toolbar";

    // Hiding an item repaints the bar with the next one moved into its place.
    red.SetVisible(false);
    Repaint();
    // Green now starts at the far end, x 180 to 240, so (220, kTop + 30) turns green and (170,
    // kTop + 30) falls back to the bar.
    EXPECT_EQ(Pixel(220, kTop + 30), kGreen);
    EXPECT_EQ(Pixel(220, kTop + 5), kBar);
    EXPECT_EQ(Pixel(170, kTop + 30), kBar);
}

// The items lie at x 0 to 60, 60 to 120 and 120 to 180, and window y 40 is the bar's middle. Only
// a release over an item, after a press on the toolbar, clicks and selects that item. A release
// off the items, a release with no press, or a press outside the toolbar leaves the previous
// selection alone.
TEST_F(ToolbarTest, ReleaseDecidesWhichItemIsClickedAndSelected)
{
    struct Step {
        UINT message;
        int x;
        int y;
    };
    struct Case {
        const char* name;
        int selectedBefore;
        std::vector<Step> steps;
        std::vector<int> clicked;
        int selectedAfter;
    };
    // Three 60 x 40 items from x = 0; the toolbar spans y 20 to 60 of the window.
    const Case cases[] = {
        {"tap", -1, {{WM_LBUTTONDOWN, 30, 40}, {WM_LBUTTONUP, 30, 40}}, {1}, 0},
        {"slide to the next item",
         -1,
         {{WM_LBUTTONDOWN, 30, 40}, {WM_MOUSEMOVE, 90, 40}, {WM_LBUTTONUP, 90, 40}},
         {2},
         1},
        {"release below the toolbar",
         2,
         {{WM_LBUTTONDOWN, 30, 40}, {WM_MOUSEMOVE, 30, 90}, {WM_LBUTTONUP, 30, 90}},
         {},
         2},
        {"release on the bar past the items", 1, {{WM_LBUTTONDOWN, 30, 40}, {WM_LBUTTONUP, 200, 40}}, {}, 1},
        {"release without a press", 2, {{WM_LBUTTONUP, 30, 40}}, {}, 2},
        {"press elsewhere, release here", 2, {{WM_LBUTTONDOWN, 30, 100}, {WM_LBUTTONUP, 30, 40}}, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<VelToolbar> toolbar(MakeToolbar(0));
        BlockItem a(1, SIZE{60, 40}, kRed), b(2, SIZE{60, 40}, kGreen), d(3, SIZE{60, 40}, kBlue);
        toolbar->AddItem(&a);
        toolbar->AddItem(&b);
        toolbar->AddItem(&d);
        Repaint();
        // The selection is set before the steps, so a case can show that a failed release does not
        // clear it; -1 starts with none selected.
        toolbar->SetSelectedIndex(c.selectedBefore);
        clicks.ids.clear();
        for (const Step& s : c.steps)
            Send(s.message, s.x, s.y);
        EXPECT_EQ(clicks.ids, c.clicked);
        EXPECT_EQ(toolbar->GetSelectedIndex(), c.selectedAfter);
        // Whatever the outcome, no item is left highlighted and the capture taken on the press is
        // released by the end.
        EXPECT_EQ(toolbar->GetHighlightedIndex(), -1);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(toolbar->GetItem(i)->IsSelected(), i == c.selectedAfter) << i;
            EXPECT_FALSE(toolbar->GetItem(i)->IsHighlighted()) << i;
        }
        EXPECT_EQ(::GetCapture(), nullptr);
    }
}

TEST_F(ToolbarTest, HighlightFollowsThePressedPointerOnScreen)
{
    std::unique_ptr<VelToolbar> toolbar(MakeToolbar(0));
    BlockItem a(1, SIZE{60, 40}, kRed), b(2, SIZE{60, 40}, kGreen);
    toolbar->AddItem(&a);
    toolbar->AddItem(&b);
    Repaint();

    // Hovering with no button down highlights nothing.
    Send(WM_MOUSEMOVE, 30, 40);
    EXPECT_EQ(toolbar->GetHighlightedIndex(), -1);
    EXPECT_FALSE(a.IsHighlighted());

    // The press paints at once, without waiting for the queue.
    Send(WM_LBUTTONDOWN, 30, 40);
    EXPECT_EQ(toolbar->GetHighlightedIndex(), 0);
    EXPECT_EQ(Pixel(30, 40), kYellow);
    // The press captures the mouse on the window's handle, which is why later moves below the
    // toolbar still reach it.
    EXPECT_EQ(::GetCapture(), window.GetHandle());

    // No pump while captured: the platform would post moves from the real cursor.
    Send(WM_MOUSEMOVE, 90, 40);
    ::UpdateWindow(window.GetHandle());
    EXPECT_FALSE(a.IsHighlighted());
    EXPECT_TRUE(b.IsHighlighted());
    EXPECT_EQ(Pixel(30, 40), kRed);
    EXPECT_EQ(Pixel(90, 40), kYellow);

    // Off every item, still captured: nothing is highlighted.
    Send(WM_MOUSEMOVE, 90, 100);
    EXPECT_EQ(toolbar->GetHighlightedIndex(), -1);
    EXPECT_FALSE(b.IsHighlighted());

    // The pointer returns to b before the release, so the release clicks b. The pixel is read with
    // no Repaint, so the release is expected to paint at once.
    Send(WM_MOUSEMOVE, 90, 40);
    Send(WM_LBUTTONUP, 90, 40);
    EXPECT_EQ(Pixel(90, 40), kGreen);
    EXPECT_EQ(clicks.ids, std::vector<int>{2});
}

// Both setters keep an index as given even when no item has it (7, -5), and then flag no item.
// Moving to such an index still clears the flag on the item that had it.
TEST_F(ToolbarTest, IndexSettersFlagOnlyItemsInRange)
{
    std::unique_ptr<VelToolbar> toolbar(MakeToolbar(0));
    BlockItem a(1, SIZE{60, 40}, kRed), b(2, SIZE{60, 40}, kGreen);
    toolbar->AddItem(&a);
    toolbar->AddItem(&b);

    toolbar->SetSelectedIndex(1);
    EXPECT_TRUE(b.IsSelected());
    toolbar->SetSelectedIndex(7);
    EXPECT_EQ(toolbar->GetSelectedIndex(), 7);
    EXPECT_FALSE(a.IsSelected());
    EXPECT_FALSE(b.IsSelected());
    toolbar->SetSelectedIndex(0);
    EXPECT_TRUE(a.IsSelected());

    toolbar->SetHighlightedIndex(-5);
    EXPECT_EQ(toolbar->GetHighlightedIndex(), -5);
    toolbar->SetHighlightedIndex(1);
    EXPECT_TRUE(b.IsHighlighted());
    toolbar->SetHighlightedIndex(2);
    EXPECT_FALSE(b.IsHighlighted());
    EXPECT_FALSE(a.IsHighlighted());
}

TEST_F(ToolbarTest, InsertRemoveAndFind)
{
    std::unique_ptr<VelToolbar> toolbar(MakeToolbar(0));
    BlockItem a(10, SIZE{10, 10}, kRed), b(20, SIZE{10, 10}, kRed), c(30, SIZE{10, 10}, kRed),
        d(20, SIZE{10, 10}, kRed);
    // Inserting is allowed at any index up to the count, where it appends, and -1 also appends; a
    // larger index returns -1 and adds nothing.
    EXPECT_EQ(toolbar->InsertItem(1, &a), -1) << "beyond the end of an empty toolbar";
    EXPECT_EQ(toolbar->GetItemCount(), 0);
    EXPECT_EQ(toolbar->InsertItem(0, &a), 0) << "at the end of an empty toolbar";
    // Trace of the inserts: a at 0, c appended at 1, b at 1 pushing c to 2, then d appended at 3.
    // The attempt at 5 fails with the count at 4, giving the order a, b, c, d.
    EXPECT_EQ(toolbar->InsertItem(-1, &c), 1);
    EXPECT_EQ(toolbar->InsertItem(1, &b), 1);
    EXPECT_EQ(toolbar->InsertItem(3, &d), 3);
    EXPECT_EQ(toolbar->InsertItem(5, &d), -1);
    ASSERT_EQ(toolbar->GetItemCount(), 4);
    const std::vector<VelToolbarItem*> order = {&a, &b, &c, &d};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(toolbar->GetItem(i), order[i]) << i;
    EXPECT_EQ(toolbar->GetItem(4), nullptr);
    EXPECT_EQ(toolbar->GetItem(-1), nullptr);

    // d shares b's id 20; the search returns the lower index, and after b is removed it finds d,
    // now at index 2.
    EXPECT_EQ(toolbar->FindItemIndex(20), 1) << "the first of two with that id";
    EXPECT_EQ(toolbar->FindItemIndex(99), -1);

    // Removing at an index outside 0 to count - 1 does nothing.
    toolbar->RemoveItem(4);
    toolbar->RemoveItem(-1);
    EXPECT_EQ(toolbar->GetItemCount(), 4);
    toolbar->RemoveItem(1);
    EXPECT_EQ(toolbar->FindItemIndex(20), 2);
    EXPECT_EQ(toolbar->GetItem(1), &c);
}

TEST_F(ToolbarTest, AnItemIsWatchedOnceAndOnlyWhileListed)
{
    BlockItem a(1, SIZE{60, 40}, kRed), b(2, SIZE{60, 40}, kGreen);
    {
        std::unique_ptr<VelToolbar> toolbar(MakeToolbar(0));
        toolbar->AddItem(&a);
        // Hooking an item that is already listed adds no second handler: each event still has
        // exactly one.
        toolbar->HookItem(&a);
        toolbar->AddItem(&b);
        EXPECT_EQ(a.Changed.GetCount(), 1u);
        EXPECT_EQ(a.Destroying.GetCount(), 1u);

        // Removing b drops both of its handlers.
        toolbar->RemoveItem(1);
        EXPECT_EQ(b.Changed.GetCount(), 0u);
        EXPECT_EQ(b.Destroying.GetCount(), 0u);
    }
    // The toolbar is gone; its items live on and change without it.
    EXPECT_EQ(a.Changed.GetCount(), 0u);
    EXPECT_EQ(a.Destroying.GetCount(), 0u);
    // The toolbar's destruction unhooked a, so this change must not reach the deleted toolbar.
    a.SetVisible(false);
}

TEST_F(ToolbarTest, ADestroyedItemLeavesTheToolbar)
{
    std::unique_ptr<VelToolbar> toolbar(MakeToolbar(0));
    BlockItem a(1, SIZE{60, 40}, kRed), c(3, SIZE{60, 40}, kBlue);
    BlockItem* b = new BlockItem(2, SIZE{60, 40}, kGreen, &window);
    toolbar->AddItem(&a);
    toolbar->AddItem(b);
    toolbar->AddItem(&c);
    Repaint();
    EXPECT_EQ(Pixel(90, 40), kGreen);

    // Deleting the item takes it off the list with no RemoveItem call. c moves up to index 1 and,
    // after the repaint, into x 60 to 120.
    delete b;
    EXPECT_EQ(toolbar->GetItemCount(), 2);
    EXPECT_EQ(toolbar->FindItemIndex(3), 1);
    Repaint();
    EXPECT_EQ(Pixel(90, 40), kBlue);
    Tap(90, 40);
    EXPECT_EQ(clicks.ids, std::vector<int>{3});
}

// The click handler deletes the toolbar while it is still dispatching the click. The tap must
// return without touching it again, the item must be left with no handlers, and the bar must be
// gone from the screen after the repaint.
TEST_F(ToolbarTest, AClickHandlerMayDeleteTheToolbar)
{
    struct Closer {
        void OnClicked(VelObject*, const VelToolbarItemEventArgs*)
        {
            delete toolbar;
            toolbar = nullptr;
        }
        VelToolbar* toolbar;
    } closer;
    closer.toolbar = MakeToolbar(0);
    BlockItem a(1, SIZE{60, 40}, kRed);
    closer.toolbar->AddItem(&a);
    closer.toolbar->ItemClicked += VelBind(&closer, &Closer::OnClicked);
    Repaint();
    Tap(30, 40);
    EXPECT_EQ(closer.toolbar, nullptr);
    EXPECT_EQ(a.Changed.GetCount(), 0u);
    Repaint();
    EXPECT_EQ(Pixel(30, 40), kHost);
}

// Two 40 x 40 tab buttons sit at x 0 to 40 and 40 to 80. The 16 x 12 image is centred across each,
// leaving the top row over it the bar's colour. Tapping the second selects it, so after the
// repaint it shows the green selected image while the first keeps red.
TEST_F(ToolbarTest, TappedTabShowsItsSelectedImage)
{
    std::unique_ptr<VelBitmap> normal = SolidBitmap(16, 12, kRed), selected = SolidBitmap(16, 12, kGreen);
    std::unique_ptr<VelToolbar> toolbar(MakeToolbar(0));
    VelToolbarButton first(5, L"One", normal.get(), selected.get(), nullptr, 11, nullptr, "tab");
    VelToolbarButton second(6, L"Two", normal.get(), selected.get(), nullptr, 11, nullptr, "tab");
    first.SetSize(SIZE{40, 40});
    second.SetSize(SIZE{40, 40});
    toolbar->AddItem(&first);
    toolbar->AddItem(&second);
    Repaint();
    // The image sits centred across, in the part above the text band.
    const int imageTop = kTop + first.GetRect().top;
    EXPECT_EQ(Pixel(20, imageTop + 1), kBar);
    EXPECT_EQ(Pixel(60, 30), kRed);
    EXPECT_EQ(Pixel(20, 30), kRed);

    Tap(60, 30);
    EXPECT_EQ(clicks.ids, std::vector<int>{6});
    Repaint();
    EXPECT_EQ(Pixel(60, 30), kGreen);
    EXPECT_EQ(Pixel(20, 30), kRed);
}

TEST_F(ToolbarItemPaintTest, ButtonPlacesItsImageAroundTheTextBand)
{
    const int band = Band();
    struct Case {
        DWORD style;
        const wchar_t* text;
        int x;
        int y;
    };
    // Rectangle (10, 0, 70, 60), image 20 x 10.
    const Case cases[] = {
        {8, L"", 30, 25},
        {8, L"Calls", 30, (60 - band - 10) / 2},
        {8 | 2, L"Calls", 30, (60 - band - 10) / 2},
        {8 | 4, L"Calls", 30, (60 - band - 10) / 2 + band},
    };
    std::unique_ptr<VelBitmap> image = SolidBitmap(20, 10, kRed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        canvas.SetBackColor(VelColor::FromColorRef(kGrey));
        canvas.FillRect(VelRect(0, 0, 100, 80));
        VelToolbarButton button(1, c.text, image.get(), nullptr, nullptr, c.style, nullptr, "button");
        button.Paint(&canvas, VelRect(10, 0, 70, 60));
        ExpectBlock(c.x, c.y, 20, 10, kRed);
    }
}

TEST_F(ToolbarItemPaintTest, ButtonTextGoesIntoItsBandOnly)
{
    const int band = Band();
    struct Case {
        DWORD style;
        bool top;
        bool bottom;
    };
    // "Wg" reaches both above and below the line, so the glyphs mark their band. Style 2 draws
    // only in the bottom band and style 4 only in the top one; styles 8 and 16 draw no text
    // anywhere in the rectangle.
    const Case cases[] = {{2, false, true}, {4, true, false}, {8, false, false}, {16, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        canvas.SetBackColor(VelColor::FromColorRef(kGrey));
        canvas.FillRect(VelRect(0, 0, 100, 80));
        VelToolbarButton button(1, L"Wg", nullptr, nullptr, nullptr, c.style, nullptr, "button");
        button.Paint(&canvas, VelRect(0, 0, 100, 60));
        EXPECT_EQ(canvas.Touched(VelRect(0, 0, 100, band)), c.top);
        EXPECT_EQ(canvas.Touched(VelRect(0, 60 - band, 100, 60)), c.bottom);
        EXPECT_FALSE(canvas.Touched(VelRect(0, band, 100, 60 - band)));
    }
}

TEST_F(ToolbarItemPaintTest, ButtonCaptionIsWhiteWhateverTheTheme)
{
    const int band = Band();
    VelToolbarButton button(1, L"WWWW", nullptr, nullptr, nullptr, 2, nullptr, "button");
    button.Paint(&canvas, VelRect(0, 0, 100, 60));
    // The caption goes in the bottom band under style 2. Every pixel there is counted: some must
    // be white and none the theme's red or green.
    int white = 0, themed = 0;
    for (int y = 60 - band; y < 60; ++y)
        for (int x = 0; x < 100; ++x) {
            const COLORREF pixel = canvas.Pixel(x, y);
            white += pixel == RGB(255, 255, 255);
            themed += pixel == kRed || pixel == kGreen;
        }
    EXPECT_GT(white, 0);
    EXPECT_EQ(0, themed);
}

TEST_F(ToolbarItemPaintTest, ButtonImageFollowsItsState)
{
    std::unique_ptr<VelBitmap> normal = SolidBitmap(10, 10, kRed), selected = SolidBitmap(10, 10, kGreen),
                               highlighted = SolidBitmap(10, 10, kBlue);
    struct Case {
        bool withSelected;
        bool withHighlighted;
        bool selected;
        bool highlighted;
        COLORREF shown;
    };
    // From the cases: a highlighted button with a highlighted image shows it, even when also
    // selected. Failing that, a selected one with a selected image shows that image; otherwise the
    // normal image is drawn. The fifth and sixth cases show a missing image falling back in that
    // order.
    const Case cases[] = {
        {true, true, false, false, kRed}, {true, true, true, false, kGreen}, {true, true, false, true, kBlue},
        {true, true, true, true, kBlue},  {false, true, true, false, kRed},  {true, false, true, true, kGreen},
    };
    for (const Case& c : cases) {
        VelToolbarButton button(1, L"", normal.get(), c.withSelected ? selected.get() : nullptr,
                                c.withHighlighted ? highlighted.get() : nullptr, 8, nullptr, "button");
        button.SetSelected(c.selected);
        button.SetHighlighted(c.highlighted);
        button.Paint(&canvas, VelRect(0, 0, 30, 30));
        EXPECT_EQ(canvas.Pixel(15, 15), c.shown) << c.selected << c.highlighted;
    }
}

TEST_F(ToolbarItemPaintTest, PaintingAnItemLeavesTheCanvasAsItWas)
{
    std::unique_ptr<VelBitmap> image = SolidBitmap(10, 10, kRed);
    // Every canvas setting is changed to an odd value first, so a paint that left its own value
    // behind would show up below.
    VelFont* font = canvas.GetFont();
    canvas.SetTextColor(VelColor(1, 2, 3));
    canvas.SetTextFormat(DT_LEFT | DT_SINGLELINE);
    canvas.SetOpaque(true);
    canvas.SetBackColor(VelColor(4, 5, 6));
    {
        VelToolbarButton button(1, L"Tab", image.get(), nullptr, nullptr, 11, nullptr, "button");
        VelToolbarStatic label(2, L"Title", image.get(), false, DT_CENTER | DT_VCENTER, SIZE{50, 20}, nullptr, "s");
        button.Paint(&canvas, VelRect(0, 0, 50, 50));
        label.Paint(&canvas, VelRect(0, 50, 50, 70));
    }
    // The button and its font are gone; the canvas holds nothing of theirs.
    EXPECT_EQ(canvas.GetFont(), font);
    EXPECT_EQ(canvas.GetTextColor(), VelColor(1, 2, 3));
    EXPECT_EQ(canvas.GetTextFormat(), UINT(DT_LEFT | DT_SINGLELINE));
    EXPECT_TRUE(canvas.IsOpaque());
    EXPECT_EQ(canvas.GetBackColor(), VelColor(4, 5, 6));
}

TEST_F(ToolbarItemPaintTest, ButtonFontIsTheThemesToolbarItemFontMadeBoldOnRequest)
{
    VelToolbarButton button(1, L"Tab", nullptr, nullptr, nullptr, 2, nullptr, "button");
    // Counts Changed events: the two SetBold calls make 2, and each of the four setters that
    // follow adds one, giving 6. That includes setting images to the null they already held.
    int changes = 0;
    struct Counter {
        void OnChanged(VelObject*, const VelObjectChangeEventArgs*) { ++*count; }
        int* count;
    } counter{&changes};
    button.Changed += VelBind(&counter, &Counter::OnChanged);
    const LOGFONTW& theme = CurrentTheme->GetToolbarItemFont()->GetLogFont();

    for (bool bold : {true, false}) {
        button.SetBold(bold);
        canvas.fonts.clear();
        button.Paint(&canvas, VelRect(0, 0, 60, 40));
        ASSERT_FALSE(canvas.fonts.empty());
        // The first font the button sets is the theme's face and height, with weight 700 when bold
        // and 400 when not.
        EXPECT_EQ(canvas.fonts[0].lfWeight, bold ? 700 : 400);
        EXPECT_EQ(std::wstring(canvas.fonts[0].lfFaceName), std::wstring(theme.lfFaceName));
        EXPECT_EQ(canvas.fonts[0].lfHeight, theme.lfHeight);
    }
    EXPECT_EQ(changes, 2);
    button.SetText(L"Other");
    button.SetImage(nullptr);
    button.SetSelectedImage(nullptr);
    button.SetHighlightedImage(nullptr);
    EXPECT_EQ(changes, 6);
}

TEST_F(ToolbarItemPaintTest, ToggleButtonFlipsBeforeItsClick)
{
    struct Probe {
        void OnClick(VelObject*, const VelToolbarItemEventArgs* args) { seen.push_back(args->item->IsSelected()); }
        std::vector<bool> seen;
    };
    // Under style 16 each click flips the selection before the Click handlers run, so they see
    // true and then false. Under style 8 the button is never selected.
    for (DWORD style : {DWORD(16), DWORD(8)}) {
        Probe probe;
        VelToolbarButton button(1, L"", nullptr, nullptr, nullptr, style, nullptr, "button");
        button.Click += VelBind(&probe, &Probe::OnClick);
        button.RaiseClick();
        button.RaiseClick();
        const std::vector<bool> expected =
            style == 16 ? std::vector<bool>{true, false} : std::vector<bool>{false, false};
        EXPECT_EQ(probe.seen, expected) << style;
    }
}

TEST_F(ToolbarItemPaintTest, StaticFitsItsImageIntoTheRectangle)
{
    struct Case {
        SIZE image;
        RECT rect;
        RECT drawn;
    };
    // In the third case the 20-pixel width is kept and centred at x 20 to 40, while the 10-pixel
    // height is squeezed into the 5-pixel rectangle.
    const Case cases[] = {
        {{20, 10}, {0, 0, 60, 30}, {20, 0, 40, 10}},  // narrower: centred, unstretched
        {{80, 40}, {0, 0, 60, 30}, {0, 0, 60, 30}},   // larger: stretched into the rectangle
        {{20, 10}, {0, 0, 60, 5}, {20, 0, 40, 5}},    // narrower but taller: narrowed, then squeezed
    };
    for (const Case& c : cases) {
        canvas.SetBackColor(VelColor::FromColorRef(kGrey));
        canvas.FillRect(VelRect(0, 0, 100, 80));
        std::unique_ptr<VelBitmap> image = SolidBitmap(c.image.cx, c.image.cy, kRed);
        VelToolbarStatic label(1, L"", image.get(), false, 0, SIZE{0, 0}, nullptr, "label");
        label.Paint(&canvas, c.rect);
        const VelRect d(c.drawn);
        ExpectBlock(d.left, d.top, d.GetWidth(), d.GetHeight(), kRed);
    }
}

// The static hands its text to the theme only when it has some, so three paints leave two records.
// The first is drawn across the whole 100 x 32 rectangle in the static's own format, transparent.
// With the 20-pixel image the text gets the image's centred column: x = (100 - 20) / 2 = 40, 20
// wide.
TEST_F(ToolbarItemPaintTest, StaticDrawsItsTextThroughTheThemeInItsOwnFormat)
{
    ToolbarTheme& theme = static_cast<ToolbarTheme&>(*CurrentTheme);
    std::unique_ptr<VelBitmap> image = SolidBitmap(20, 10, kRed);
    VelToolbarStatic title(253, L"Contacts", nullptr, false, DT_CENTER | DT_VCENTER, SIZE{240, 32}, nullptr, "t");
    title.Paint(&canvas, VelRect(0, 0, 100, 32));
    title.SetImage(image.get());
    title.Paint(&canvas, VelRect(0, 40, 100, 72));
    title.SetText(L"");
    title.Paint(&canvas, VelRect(0, 0, 100, 32));

    ASSERT_EQ(theme.texts.size(), 2u);
    EXPECT_EQ(theme.texts[0].text, L"Contacts");
    EXPECT_EQ(theme.texts[0].point, VelPoint(0, 0));
    EXPECT_EQ(theme.texts[0].size.cx, 100);
    EXPECT_EQ(theme.texts[0].size.cy, 32);
    EXPECT_EQ(theme.texts[0].format, UINT(DT_CENTER | DT_VCENTER));
    EXPECT_FALSE(theme.texts[0].opaque);
    // With an image the text shares its narrowed rectangle.
    EXPECT_EQ(theme.texts[1].point, VelPoint(40, 40));
    EXPECT_EQ(theme.texts[1].size.cx, 20);
}

// Without the no-size flag, GetSize reports the image's 24 x 16. With the flag it leaves the
// caller's values as they were, here 7 x 9. With the image removed it reports 0 x 0 rather than
// the 50 x 20 given to the constructor.
TEST_F(ToolbarItemPaintTest, StaticSizeComesFromItsImageUnlessItHasNone)
{
    std::unique_ptr<VelBitmap> image = SolidBitmap(24, 16, kRed);
    struct Case {
        bool noSize;
        SIZE reported;
    };
    const Case cases[] = {{false, {24, 16}}, {true, {7, 9}}};
    for (const Case& c : cases) {
        VelToolbarStatic label(1, L"x", nullptr, c.noSize, 0, SIZE{50, 20}, nullptr, "label");
        label.SetImage(image.get());
        SIZE size = {7, 9};
        label.GetSize(size);
        EXPECT_EQ(size.cx, c.reported.cx) << c.noSize;
        EXPECT_EQ(size.cy, c.reported.cy) << c.noSize;
    }
    VelToolbarStatic label(1, L"x", image.get(), false, 0, SIZE{50, 20}, nullptr, "label");
    label.SetImage(nullptr);
    SIZE size = {7, 9};
    label.GetSize(size);
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(size.cy, 0);
}
