/*
 * Tests the tab bar: where the bar and its pages sit for each side, how the toolbar buttons it
 * makes track its pages, and how taps, SelectPage, inserts, refusals, changes from other threads
 * and deletions move the current page. TabBarTest hosts a 240 x 320 window with the screen size
 * faked and a theme of flat colours. Screen copies the window's pixels, so ShownImage can name the
 * one solid image a tab shows and Ink can count the text pixels. TestPage writes its activations
 * into the same Log as TabLog's TabChanged entries, so one vector shows the order of both. The
 * last test builds bars with no window and records the caption sizes its buttons draw, on two
 * phones of different resolution.
 */
#include "ButtonTextTestKit.h"
#include "Taps.h"
#include "TextRecordingCanvas.h"

#include "VelGDIRenderer.h"
#include "VelScreenMetrics.h"
#include "VelTabBar.h"
#include "VelTabPage.h"
#include "VelToolbar.h"
#include "VelToolbarButton.h"

#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <thread>

namespace {

using kit::Pump;
using kit::SolidBitmap;

// Five distinct flat colours. A tab's image can be named by the one of the last four found in it,
// and any pixel in none of them counts as text ink.
const COLORREF kBar = RGB(0, 0, 128), kNormal = RGB(255, 0, 0), kSelected = RGB(0, 255, 0), kPressed = RGB(0, 0, 255),
               kOther = RGB(255, 255, 0);

// A phone screen of 240 x 320, whatever the display: the bar is 32 high, a tab 40 wide.
int WINAPI PhoneMetrics(int index)
{
    // Only the two screen dimensions are faked; every other metric still comes from the real
    // display.
    if (index == SM_CXSCREEN)
        return 240;
    if (index == SM_CYSCREEN)
        return 320;
    return ::GetSystemMetrics(index);
}

class TabTheme : public VelThemeDefault {
public:
    // The bar's bare background reads as kBar, which tells it apart from the tab images and from
    // the page area.
    VelColor& GetToolbarColor(VelColor& c) override { return c = VelColor::FromColorRef(kBar); }
};

// One log takes both page activations and TabChanged entries, so a test can check whether the
// event comes before or after the pages switch.
typedef std::vector<std::string> Log;

// A page as the views make one: an object with the page as its second base,
// noting what the bar asks of it.
class TestPage : public VelObject, public VelTabPage {
public:
    // The log is only borrowed, so it must outlive the page; the fixture declares it before the
    // pages.
    TestPage(int id, const std::wstring& caption, VelBitmap* image, VelBitmap* selected, VelBitmap* pressed, Log* log)
        : VelTabPage(id, caption, image, selected, pressed), m_log(log)
    {
    }

    void ApplyTag(VelTabBar* bar, const RECT& rect) override
    {
        // Keeps every rectangle the bar hands the page, so a test can check it got exactly one,
        // with the page area.
        rects.push_back(rect);
        // The base call still runs; a test checks that it leaves the bar as the page's tag.
        VelTabPage::ApplyTag(bar, rect);
    }
    // A test clears this to make the page refuse to become current.
    bool CanActivate() override { return canActivate; }
    void SetActive(bool active) override
    {
        // Logs the caption with "+" or "-", such as "B+". Each wide character is narrowed to a
        // char, which is enough for the ASCII captions used here.
        m_log->push_back(std::string(GetCaption().begin(), GetCaption().end()) + (active ? "+" : "-"));
        VelTabPage::SetActive(active);
    }

    bool canActivate = true;
    std::vector<VelRect> rects;

private:
    Log* m_log;
};

std::string Name(const VelTabPage* page)
{
    // Gives "none" for a null page, so the first switch from no current page logs as "tab none>A".
    if (!page)
        return "none";
    const std::wstring& caption = page->GetCaption();
    return std::string(caption.begin(), caption.end());
}

// Notes every TabChanged in the same log as the pages' activations.
struct TabLog {
    void OnTabChanged(VelObject*, const VelTabChangeEventArgs* args)
    {
        log->push_back("tab " + Name(args->previous) + ">" + Name(args->next));
        // Every TabChanged the bar raises must carry a zero reserved field.
        EXPECT_EQ(args->reserved, 0);
    }
    Log* log;
};

// The window's pixels as they are on the screen, read once.
class Screen {
public:
    explicit Screen(const VelAbstractControl& window)
    {
        // Copies the whole 240 x 320 client area into a memory bitmap, so all later reads see the
        // same frame.
        HDC source = ::GetDC(window.GetHandle());
        m_dc = ::CreateCompatibleDC(source);
        m_bitmap = ::CreateCompatibleBitmap(source, 240, 320);
        // The old object is kept so the destructor can select it back in before the bitmap is
        // deleted.
        m_previous = ::SelectObject(m_dc, m_bitmap);
        ::BitBlt(m_dc, 0, 0, 240, 320, source, 0, 0, SRCCOPY);
        ::ReleaseDC(window.GetHandle(), source);
    }
    ~Screen()
    {
        ::SelectObject(m_dc, m_previous);
        ::DeleteObject(m_bitmap);
        ::DeleteDC(m_dc);
    }
    COLORREF Pixel(int x, int y) const { return ::GetPixel(m_dc, x, y); }
    // The colours found in the rectangle.
    std::set<COLORREF> Colours(const RECT& r) const
    {
        // A set, so each colour is listed once however many pixels carry it. Right and bottom
        // edges are excluded.
        std::set<COLORREF> found;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                found.insert(Pixel(x, y));
        return found;
    }
    // Pixels of the rectangle in none of the flat colours: the text's ink.
    int Ink(const RECT& r) const
    {
        // A tab showing only its image on bare bar has an Ink of 0. Any other pixel, including
        // anti-aliased edges of text, counts as one.
        const std::set<COLORREF> flat = {kBar, kNormal, kSelected, kPressed, kOther};
        int ink = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                ink += flat.count(Pixel(x, y)) ? 0 : 1;
        return ink;
    }

private:
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_previous;
};

// A 240 x 320 window on a 240 x 320 screen holding one tab bar over all of it.
class TabBarTest : public ::testing::Test {
protected:
    // Each image is a 16 x 12 bitmap in one flat colour. themeScope takes the theme declared just
    // before it.
    TabBarTest()
        : themeScope(&theme), normal(SolidBitmap(16, 12, kNormal)), selected(SolidBitmap(16, 12, kSelected)),
          pressed(SolidBitmap(16, 12, kPressed)), other(SolidBitmap(16, 12, kOther))
    {
        // Set before SetUp creates the window, so the window and bar see the fake 240 x 320
        // screen. The destructor passes nullptr so the fake outlives no test.
        VelScreenMetrics::SetMetricSource(&PhoneMetrics);
    }
    ~TabBarTest() override { VelScreenMetrics::SetMetricSource(nullptr); }

    void SetUp() override { window.Create(nullptr, kit::kVisible, VelRect(0, 0, 240, 320)); }

    TestPage* NewPage(int id, const wchar_t* caption)
    {
        // Ids follow pages.size(), so they keep rising across the bars of one test, and the newest
        // bar's pages are always at the back of the vector.
        pages.emplace_back(new TestPage(id, caption, &normal, &selected, &pressed, &log));
        return pages.back().get();
    }
    // A bar with one page per caption (page ids 0, 1, ...), created over `bounds`.
    VelTabBar* MakeBar(VelTabBar::Position position, std::vector<const wchar_t*> captions,
                       const RECT& bounds = VelRect(0, 0, 240, 320))
    {
        // Pages are added and the event subscribed before Create, which is the order a view builds
        // a bar in.
        VelTabBar* bar = new VelTabBar(position, &window, "tabbar");
        for (const wchar_t* caption : captions)
            bar->AddPage(-1, NewPage(int(pages.size()), caption));
        bar->TabChanged += VelBind(&tabLog, &TabLog::OnTabChanged);
        bar->Create(&window, kit::kVisible, bounds);
        return bar;
    }
    // Two tabs along the bottom, the second one current; the first one's
    // caption is short enough for a tab 40 pixels wide, so none is cut short.
    VelTabBar* MakeCaptionBar()
    {
        // The second tab is current, so tab 0 is drawn in its normal state; the bold tests measure
        // tab 0.
        VelTabBar* bar = MakeBar(VelTabBar::kBottom, {L"C", L"T"});
        bar->SelectPage(1);
        return bar;
    }
    // Relies on the bar's toolbar being its first child. at() throws if the bar has none.
    static VelToolbar* Toolbar(VelTabBar* bar) { return dynamic_cast<VelToolbar*>(bar->GetChildren().at(0)); }
    // The rectangle of a tab of a bar along the bottom, in window coordinates.
    static VelRect Tab(int index) { return VelRect(40 * index, 288, 40 * index + 40, 320); }
    void Send(UINT message, int x, int y)
    {
        ::SendMessageW(window.GetHandle(), message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
    }
    void TapTab(int index)
    {
        const VelRect r = Tab(index);
        // Taps the tab's centre: for tab 1 that is (60, 304).
        TapWindow(window.GetHandle(), VelPoint(r.left + 20, r.top + 16));
    }
    void Repaint() { kit::Repaint(window); }
    // The one tab image (normal, selected, pressed or other) a tab shows, after a repaint.
    COLORREF TabImage(int index)
    {
        // Repaints first, so a state change made by the test is on the screen before it is read.
        Repaint();
        return ShownImage(Screen(window), index);
    }
    static COLORREF ShownImage(const Screen& screen, int index)
    {
        const std::set<COLORREF> found = screen.Colours(Tab(index));
        std::vector<COLORREF> images;
        for (COLORREF c : {kNormal, kSelected, kPressed, kOther})
            if (found.count(c))
                images.push_back(c);
        // Exactly one image colour must show. If none is found, the result is CLR_INVALID.
        EXPECT_EQ(images.size(), 1u) << "tab " << index;
        return images.empty() ? CLR_INVALID : images[0];
    }
    int TabInk(int index)
    {
        Repaint();
        return Screen(window).Ink(Tab(index));
    }

    TabTheme theme;
    kit::ThemeScope themeScope;
    VelBitmap normal, selected, pressed, other;
    kit::HostWindow window;
    Log log;
    // Uses the log declared just above, which is why the log comes first in the member list.
    TabLog tabLog{&log};
    // Declared after the window: the pages go first, before the bar that lists them.
    std::vector<std::unique_ptr<TestPage>> pages;
};

}  // namespace

TEST_F(TabBarTest, BarAndPagesTakeTheirSideOfTheControl)
{
    struct Case {
        VelTabBar::Position position;
        RECT bar;
        RECT page;
        POINT insidePage;  // next to the bar
    };
    // The bar paints nothing over the page rectangle: the pages' views cover it.
    // The control is 240 x 300; the bar 32 high or 40 wide.
    const Case cases[] = {
        {VelTabBar::kTop, {0, 0, 240, 32}, {0, 32, 240, 300}, {120, 32}},
        {VelTabBar::kBottom, {0, 268, 240, 300}, {0, 0, 240, 268}, {120, 267}},
        {VelTabBar::kLeft, {0, 0, 40, 300}, {40, 0, 240, 300}, {40, 150}},
        {VelTabBar::kRight, {200, 0, 240, 300}, {0, 0, 200, 300}, {199, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        // A control shorter than the window, so the bar's rectangle comes from the control and not
        // from the window.
        std::unique_ptr<VelTabBar> bar(MakeBar(c.position, {L"Calls"}, VelRect(0, 0, 240, 300)));
        EXPECT_EQ(bar->GetBarHeight(), 32);
        EXPECT_EQ(bar->GetBarWidth(), 40);
        VelToolbar* toolbar = Toolbar(bar.get());
        EXPECT_EQ(toolbar->GetName(), "tabbar-control");
        EXPECT_EQ(toolbar->GetBounds(), VelRect(c.bar));
        EXPECT_TRUE(toolbar->IsVisible());
        const bool side = c.position == VelTabBar::kLeft || c.position == VelTabBar::kRight;
        // Only the left and right bars use the vertical toolbar style.
        EXPECT_EQ(toolbar->GetStyle(), side ? DWORD(VelToolbar::kStyleVertical) : DWORD(0));
        TestPage* page = pages.back().get();
        // Exactly one ApplyTag call, carrying the page's share of the control.
        EXPECT_EQ(page->rects, std::vector<VelRect>{VelRect(c.page)});
        EXPECT_EQ(page->GetTag(), bar.get());

        // The tab sits at the bar's start; its far corner is bare bar, and the page begins where the bar ends.
        Repaint();
        Screen screen(window);
        // With one 40 x 32 tab at the start, the bar's far corner has no tab on it, for example
        // pixel (239, 299) for a bottom bar.
        EXPECT_EQ(screen.Pixel(c.bar.right - 1, c.bar.bottom - 1), kBar);
        EXPECT_TRUE(screen.Colours(VelRect(c.bar.left, c.bar.top, c.bar.left + 40, c.bar.top + 32)).count(kNormal));
        // The bar leaves the page area unpainted, so the pixel next to the bar is not bar colour.
        EXPECT_NE(screen.Pixel(c.insidePage.x, c.insidePage.y), kBar);
    }
}

TEST_F(TabBarTest, SixTabsFillThePhoneWidthAndEachTapSwitchesToItsPage)
{
    // Six tabs of 40 pixels fill the 240-pixel width exactly.
    VelTabBar* bar = MakeBar(VelTabBar::kBottom, {L"A", L"B", L"C", L"D", L"E", L"F"});
    VelToolbar* toolbar = Toolbar(bar);
    for (int i = 0; i < 6; ++i) {
        VelToolbarButton* button = bar->FindButton(i);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetName(), "tabbar-page-button");
        EXPECT_EQ(button->GetText(), pages[i]->GetCaption());
        EXPECT_EQ(button->GetStyle(), 11u);
        EXPECT_EQ(button->GetImage(), &normal);
        EXPECT_EQ(button->GetSelectedImage(), &selected);
        EXPECT_EQ(button->GetHighlightedImage(), &pressed);
        EXPECT_EQ(toolbar->GetItem(i), button);
    }
    EXPECT_EQ(bar->FindButton(6), nullptr);
    // No page is current until one is tapped or selected.
    EXPECT_EQ(bar->GetCurrentIndex(), -1);
    Repaint();
    // Button rectangles are in toolbar coordinates, so the top is 0. They are laid out by the
    // repaint.
    EXPECT_EQ(VelRect(bar->FindButton(5)->GetRect()), VelRect(200, 0, 240, 32)) << "the last tab ends at the edge";

    // Out of order and starting from no current page, so the first tap has nothing to deactivate.
    const std::vector<int> taps = {2, 0, 5, 3};
    std::string previous = "none";
    for (int tab : taps) {
        SCOPED_TRACE(tab);
        log.clear();
        TapTab(tab);
        const std::string name = Name(pages[tab].get());
        // Expected order: TabChanged first, then the old page deactivated, then the new one
        // activated.
        Log expected = {"tab " + previous + ">" + name};
        if (previous != "none")
            expected.push_back(previous + "-");
        expected.push_back(name + "+");
        EXPECT_EQ(log, expected);
        EXPECT_EQ(bar->GetCurrentIndex(), tab);
        EXPECT_EQ(toolbar->GetSelectedIndex(), tab);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(pages[i]->IsActive(), i == tab) << i;
        EXPECT_EQ(TabImage(tab), kSelected);
        // The next tab, wrapping from 5 to 0, keeps its normal image.
        EXPECT_EQ(TabImage((tab + 1) % 6), kNormal);
        previous = name;
    }
    // Every tap released the mouse capture.
    EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(TabBarTest, PressedTabShowsItsPressedImageUntilRelease)
{
    VelTabBar* bar = MakeBar(VelTabBar::kBottom, {L"A", L"B"});
    bar->SelectPage(0);
    Repaint();
    // No pump while captured: the platform would post moves from the real cursor.
    Send(WM_LBUTTONDOWN, 60, 300);
    ::UpdateWindow(window.GetHandle());
    Screen screen(window);
    EXPECT_EQ(ShownImage(screen, 1), kPressed);
    EXPECT_EQ(ShownImage(screen, 0), kSelected);
    Send(WM_LBUTTONUP, 60, 300);
    // The release completes the tap: tab 1 becomes current and tab 0 returns to normal.
    EXPECT_EQ(TabImage(1), kSelected);
    EXPECT_EQ(TabImage(0), kNormal);
}

TEST_F(TabBarTest, ATapThatCannotSwitchLeavesThePreviousTabPressed)
{
    struct Case {
        const char* name;
        bool refuse;         // the second page refuses to become active
        bool foreignButton;  // a button of no page sits behind the first two
        int tappedTab;
    };
    const Case cases[] = {
        {"page refuses", true, false, 1},
        {"button of no page", false, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<VelTabBar> bar(MakeBar(VelTabBar::kBottom, {L"A", L"B"}));
        // pages.back() is B of this iteration's bar; pages from earlier iterations stay in the
        // vector.
        pages.back()->canActivate = !c.refuse;
        // Id 77 belongs to no page. All three of its images are kOther, and at 40 x 32 it takes
        // the third slot, Tab(2).
        VelToolbarButton stranger(77, L"?", &other, &other, &other, 11, nullptr, "stranger");
        stranger.SetSize(SIZE{40, 32});
        if (c.foreignButton)
            Toolbar(bar.get())->AddItem(&stranger);
        bar->SelectPage(0);
        log.clear();

        TapTab(c.tappedTab);
        // Neither case raises TabChanged or changes any page's activation.
        EXPECT_TRUE(log.empty()) << "no TabChanged, no activation: " << (log.empty() ? "" : log[0]);
        EXPECT_EQ(bar->GetCurrentIndex(), 0);
        EXPECT_EQ(Toolbar(bar.get())->GetSelectedIndex(), 0);
        // pages.size() - 2 is A of this iteration's bar.
        EXPECT_TRUE(pages[pages.size() - 2]->IsActive());
        EXPECT_EQ(TabImage(0), kSelected);
        // The tapped tab keeps its own unselected image: kOther for the stranger, kNormal for the
        // refusing page.
        EXPECT_EQ(TabImage(c.tappedTab), c.foreignButton ? kOther : kNormal);
        EXPECT_FALSE(Toolbar(bar.get())->GetItem(c.tappedTab)->IsSelected());
    }
}

TEST_F(TabBarTest, SelectPageSwitchesOnlyToAnotherPageInRange)
{
    struct Case {
        const char* name;
        int before;  // selected first, -1 for none
        int select;
        Log log;
        int current;
    };
    // No case logs a TabChanged entry, so only taps raise it. Selecting the current page again
    // activates it once more without deactivating it, and any index outside 0..2 changes nothing.
    const Case cases[] = {
        {"first selection", -1, 1, {"B+"}, 1},
        {"another page", 0, 2, {"A-", "C+"}, 2},
        {"the current page again", 1, 1, {"B+"}, 1},
        {"past the end", 1, 3, {}, 1},
        {"negative", 1, -1, {}, 1},
        {"negative with none current", -1, -1, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<VelTabBar> bar(MakeBar(VelTabBar::kBottom, {L"A", L"B", L"C"}));
        bar->SelectPage(c.before);
        log.clear();
        bar->SelectPage(c.select);
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(bar->GetCurrentIndex(), c.current);
        EXPECT_EQ(Toolbar(bar.get())->GetSelectedIndex(), c.current);
    }
    std::unique_ptr<VelTabBar> bar(MakeBar(VelTabBar::kBottom, {L"A"}));
    // GetPage is bounded: one page answers at index 0 and nothing at 1 or -1.
    EXPECT_EQ(bar->GetPage(0), pages.back().get());
    EXPECT_EQ(bar->GetPage(1), nullptr);
    EXPECT_EQ(bar->GetPage(-1), nullptr);
}

TEST_F(TabBarTest, RefusedPageLeavesNoButtonAndNoSubscription)
{
    VelTabBar* bar = MakeBar(VelTabBar::kBottom, {L"A", L"B"});
    struct Children {
        void OnAdded(VelObject*, const VelObjectEventArgs* args) { ids.push_back(args->child->GetId()); }
        std::vector<int> ids;
    } children;
    // Subscribed after MakeBar, so only buttons made by the calls below are counted.
    bar->ChildAdded += VelBind(&children, &Children::OnAdded);
    TestPage* late = NewPage(9, L"Late");

    // Index 3 is past the end of two pages. A button is still made (one ChildAdded) but it is
    // deleted, and the page gains no tab, no index and no Changed handler.
    EXPECT_LT(bar->AddPage(3, late), 0);
    ASSERT_EQ(children.ids.size(), 1u);
    EXPECT_EQ(VelObject::FindById(children.ids[0]), nullptr) << "the refused button is deleted";
    EXPECT_EQ(Toolbar(bar)->GetItemCount(), 2);
    EXPECT_EQ(bar->FindPageIndex(9), -1);
    EXPECT_EQ(bar->GetPage(2), nullptr);
    EXPECT_EQ(late->Changed.GetCount(), 0u);
    // A null page is refused with -1.
    EXPECT_EQ(bar->AddPage(0, nullptr), -1);

    // Index 2 equals the page count, so it appends.
    EXPECT_EQ(bar->AddPage(2, late), 2) << "the end itself is a place to insert at";
    EXPECT_EQ(bar->FindPageIndex(9), 2);
}

TEST_F(TabBarTest, PageInsertedBeforeTheCurrentOneKeepsTabsAndPagesInStep)
{
    VelTabBar* bar = MakeBar(VelTabBar::kBottom, {L"A", L"B"});
    bar->SelectPage(1);
    TestPage* first = NewPage(7, L"N");
    // Inserting before the current page moves it from index 1 to 2. FindPageIndex looks up by page
    // id, so B (id 1) is now at 2.
    EXPECT_EQ(bar->AddPage(0, first), 0);
    EXPECT_EQ(bar->GetPage(0), first);
    EXPECT_EQ(bar->GetPage(2), pages[1].get());
    EXPECT_EQ(bar->GetCurrentIndex(), 2);
    EXPECT_EQ(bar->FindPageIndex(1), 2);
    EXPECT_EQ(Toolbar(bar)->GetSelectedIndex(), 2);
    EXPECT_EQ(TabImage(2), kSelected) << "B's tab, now third, still shows pressed";
    EXPECT_EQ(TabImage(0), kNormal);

    log.clear();
    TapTab(0);
    // A tap on the new first tab switches from B in the usual order.
    EXPECT_EQ(log, (Log{"tab B>N", "B-", "N+"}));
    EXPECT_EQ(TabImage(0), kSelected);
    EXPECT_EQ(TabImage(2), kNormal);
}

TEST_F(TabBarTest, PageChangeShowsOnItsTab)
{
    VelTabBar* bar = MakeCaptionBar();
    TestPage* calls = pages[0].get();
    const int plain = TabInk(0);
    ASSERT_GT(plain, 0) << "the caption shows";

    // A non-zero value alone changes the tab's text weight; this test calls no RaiseChanged for
    // it.
    calls->SetValue(4);
    const int bold = TabInk(0);
    EXPECT_GT(bold, plain) << "a non-zero value turns the caption bold";
    calls->SetValue(0);
    // Setting the value back to zero restores the original ink count exactly.
    EXPECT_EQ(TabInk(0), plain);

    calls->SetCaption(L"Missed");
    calls->SetImage(&other);
    // The test raises Changed itself after setting the caption and image; only the changed page's
    // tab takes them, and tab 1 is untouched.
    calls->RaiseChanged();
    EXPECT_EQ(bar->FindButton(0)->GetText(), L"Missed");
    EXPECT_EQ(bar->FindButton(1)->GetText(), L"T");
    EXPECT_EQ(TabImage(0), kOther);
    EXPECT_EQ(TabImage(1), kSelected);
}

TEST_F(TabBarTest, PageChangeFromAnotherThreadReachesTheTabOnTheBarsThread)
{
    VelTabBar* bar = MakeCaptionBar();
    TestPage* calls = pages[0].get();
    const int plain = TabInk(0);
    struct Threads {
        void OnChanged(VelObject*, const VelObjectChangeEventArgs*) { ids.push_back(::GetCurrentThreadId()); }
        std::vector<DWORD> ids;
    } threads;
    bar->FindButton(0)->Changed += VelBind(&threads, &Threads::OnChanged);
    // A baseline, so the checks count only requests made by this test.
    const size_t requests = VelControlCore::Instance->GetLiveRequestCount();

    // join() makes sure the other thread's change has been made before the checks.
    std::thread([calls] { calls->SetValue(3); }).join();
    EXPECT_TRUE(threads.ids.empty()) << "the data thread leaves the tab alone";
    // The change from another thread is queued as one request instead of touching the button.
    EXPECT_EQ(VelControlCore::Instance->GetLiveRequestCount(), requests + 1);

    // Delivering the queued request on this thread updates the tab and retires the request.
    Pump();
    ASSERT_FALSE(threads.ids.empty());
    for (DWORD id : threads.ids)
        EXPECT_EQ(id, ::GetCurrentThreadId());
    EXPECT_GT(TabInk(0), plain);
    EXPECT_EQ(VelControlCore::Instance->GetLiveRequestCount(), requests);

    // A request still on its way when the bar goes finds nobody.
    std::thread([calls] { calls->SetValue(0); }).join();
    // The bar is deleted while a request is queued; the pump then retires it without reaching a
    // tab.
    delete bar;
    Pump();
    EXPECT_EQ(VelControlCore::Instance->GetLiveRequestCount(), requests);
}

TEST_F(TabBarTest, ATabChangeHandlerMayCloseTheBar)
{
    struct Closer {
        void OnTabChanged(VelObject*, const VelTabChangeEventArgs*)
        {
            // Deletes the bar from inside its own TabChanged event.
            delete bar;
            bar = nullptr;
        }
        VelTabBar* bar;
    } closer;
    closer.bar = MakeBar(VelTabBar::kBottom, {L"A", L"B"});
    closer.bar->SelectPage(0);
    closer.bar->TabChanged += VelBind(&closer, &Closer::OnTabChanged);
    log.clear();
    TapTab(1);
    EXPECT_EQ(closer.bar, nullptr);
    // Only the TabChanged entry is logged; no page is deactivated or activated after the bar is
    // gone.
    EXPECT_EQ(log, Log{"tab A>B"}) << "no page is switched by a bar that is gone";
}

TEST_F(TabBarTest, ABarThatIsGoneLeavesItsPagesAlone)
{
    VelTabBar* bar = MakeBar(VelTabBar::kBottom, {L"A", L"B"});
    // The bar holds one Changed subscription on each page.
    EXPECT_EQ(pages[0]->Changed.GetCount(), 1u);
    // A page object that dies first is not touched by the bar's end.
    pages[1].reset();
    delete bar;
    // Deleting the bar removes its handler from the page that is still alive, so a later change on
    // that page reaches no bar.
    EXPECT_EQ(pages[0]->Changed.GetCount(), 0u);
    pages[0]->SetValue(2);
}

TEST_F(TabBarTest, SizeAndButtonStyleSetBeforeThePagesShapeTheirTabs)
{
    VelTabBar* bar = new VelTabBar(VelTabBar::kBottom, &window, "tabbar");
    // Set before any page is added, so every button is made with this size and style.
    bar->SetBarWidth(48);
    bar->SetBarHeight(41);
    bar->SetButtonStyle(VelToolbarButton::kStyleImage | VelToolbarButton::kStyleTextAbove);
    bar->AddPage(-1, NewPage(0, L"A"));
    bar->AddPage(-1, NewPage(1, L"B"));
    bar->Create(&window, kit::kVisible, VelRect(0, 0, 240, 320));
    EXPECT_EQ(bar->GetToolbar(), Toolbar(bar));
    // A bar 41 high along the bottom takes 320 - 41 = 279 to 320; the page gets 0 to 279.
    EXPECT_EQ(bar->GetToolbar()->GetBounds(), VelRect(0, 279, 240, 320));
    EXPECT_EQ(pages[0]->rects, std::vector<VelRect>{VelRect(0, 0, 240, 279)});
    for (int i = 0; i < 2; ++i) {
        SIZE size = {0, 0};
        bar->FindButton(i)->GetSize(size);
        EXPECT_EQ(size.cx, 48);
        EXPECT_EQ(size.cy, 41);
        EXPECT_EQ(bar->FindButton(i)->GetStyle(), 12u);
    }
    Repaint();
    // Tabs 48 wide put the second one at 48..96.
    EXPECT_EQ(VelRect(bar->FindButton(1)->GetRect()), VelRect(48, 0, 96, 41));
}

namespace {

// The phone of each screen size at its resolution, for the captions' sizes.
struct CaptionPhone {
    // Screen size in pixels and vertical dpi for one phone.
    int width, height, dpi;
};
// A global because the metric callback is a plain function with no context; it is set before the
// callback is installed.
const CaptionPhone* g_captionPhone = nullptr;

int WINAPI CaptionPhoneMetrics(int index)
{
    if (index == SM_CXSCREEN)
        return g_captionPhone->width;
    if (index == SM_CYSCREEN)
        return g_captionPhone->height;
    return ::GetSystemMetrics(index);
}

// The program's tab caption font, made at the phone's resolution.
class CaptionTheme : public VelThemeDefault {
public:
    // The theme's font is the caption font, so its point size is the largest any caption may take.
    VelFont* GetToolbarItemFont() override { return &font; }
    VelFont font{L"verdana", 8, 400};
};

}  // namespace

// The main view's five tabs, a fifth of the screen each, with the counts the
// calls and messages tabs carry in bold: every caption in one size, the
// largest at which all fit whole; a count is never cut, and nothing is drawn
// wider than its tab. A count that grows makes all of them smaller together.
TEST(TabCaptionSizeTest, FiveCaptionsShareOneSizeAndKeepTheirCountsWhole)
{
    // The second phone doubles both size and dpi, so the same point size covers twice the pixels.
    const CaptionPhone phones[] = {{240, 320, 96}, {480, 640, 192}};
    struct Caption {
        const wchar_t* text;
        int value;
    };
    // Counts get longer from bar to bar. A value of 1 marks the captions that carry a count and so
    // are drawn bold.
    const std::vector<std::vector<Caption>> bars = {
        {{L"Favorites", 0}, {L"Calls", 0}, {L"Contacts", 0}, {L"Messages", 0}, {L"Dial", 0}},
        {{L"Favorites", 0}, {L"Calls(9)", 1}, {L"Contacts", 0}, {L"Messages(3)", 1}, {L"Dial", 0}},
        {{L"Favorites", 0}, {L"Calls(239)", 1}, {L"Contacts", 0}, {L"Messages(1)", 1}, {L"Dial", 0}},
        {{L"Favorites", 0}, {L"Calls(239)", 1}, {L"Contacts", 0}, {L"Messages(999)", 1}, {L"Dial", 0}},
    };
    for (const CaptionPhone& phone : phones) {
        SCOPED_TRACE(testing::Message() << phone.width << "x" << phone.height);
        g_captionPhone = &phone;
        VelScreenMetrics::SetMetricSource(&CaptionPhoneMetrics);
        VelFont::SetScreenDpiY(phone.dpi);
        {
            CaptionTheme theme;
            kit::ThemeScope scope(&theme);
            // A tab is a fifth of the screen: 48 pixels, or 96.
            const int box = phone.width / 5;
            VelGDIRenderer renderer;
            // Starts at the theme's size, so even the first bar may not exceed it.
            int previous = theme.font.GetPointSize();
            for (const std::vector<Caption>& captions : bars) {
                // Never created and with no parent; its buttons are painted straight onto a
                // recording canvas.
                VelTabBar bar(VelTabBar::kBottom, nullptr, "tabbar");
                bar.SetBarWidth(box);
                Log log;
                std::vector<std::unique_ptr<TestPage>> pages;
                for (const Caption& c : captions) {
                    pages.emplace_back(new TestPage(int(pages.size()), c.text, nullptr, nullptr, nullptr, &log));
                    ASSERT_GE(bar.AddPage(-1, pages.back().get()), 0);
                    if (c.value) {
                        pages.back()->SetValue(c.value);
                        pages.back()->RaiseChanged();
                    }
                }
                TextRecordingCanvas canvas(&renderer, box, bar.GetBarHeight());
                // Every button paints into the same one-tab rectangle. The canvas keeps one entry
                // per text drawn, in page order.
                for (const auto& page : pages)
                    bar.FindButton(page->GetPageId())->Paint(&canvas, VelRect(0, 0, box, bar.GetBarHeight()));
                ASSERT_EQ(canvas.drawn.size(), captions.size());
                // The first caption's size is the one all five must share.
                const int shared = canvas.drawn[0].points;
                EXPECT_GE(shared, 7) << "never below the legible floor";
                // Already true when the shared size is the font's full size, since no larger size
                // is allowed. Otherwise the loop must find a caption that would overflow one point
                // up.
                bool oneFillsItsTab = shared == theme.font.GetPointSize();
                for (size_t i = 0; i < captions.size(); ++i) {
                    const std::wstring caption = captions[i].text;
                    const TextRecordingCanvas::Drawn& drawn = canvas.drawn[i];
                    SCOPED_TRACE(testing::PrintToString(caption));
                    EXPECT_EQ(drawn.points, shared) << "one size for all five";
                    EXPECT_LE(drawn.width, box);
                    const size_t open = caption.find(L'(');
                    if (open != std::wstring::npos) {
                        const std::wstring count = caption.substr(open);
                        ASSERT_GE(drawn.text.size(), count.size());
                        // However a caption is shortened, the text from its '(' to the end stays
                        // whole at the end.
                        EXPECT_EQ(drawn.text.substr(drawn.text.size() - count.size()), count) << "the count whole";
                    }
                    if (drawn.text != caption) {
                        // A caption is drawn changed only at the 7-point floor.
                        EXPECT_EQ(shared, 7) << "shortened only at the floor";
                    }
                    if (shared < theme.font.GetPointSize()) {
                        VelToolbarButton* button = bar.FindButton(pages[i]->GetPageId());
                        // Copies the button's own text font so its weight is kept and only the
                        // size goes up by one point.
                        VelFont up(*button->GetTextFont());
                        up.SetPointSize(shared + 1);
                        canvas.SetFont(&up);
                        // One caption too wide at the next size up shows that the shared size is
                        // the largest at which all fit.
                        if (canvas.MeasureText(caption).cx > box)
                            oneFillsItsTab = true;
                        // Puts the canvas back on the font it had before the measurement.
                        canvas.SetFont(nullptr);
                    }
                }
                EXPECT_TRUE(oneFillsItsTab) << "the largest size at which all fit";
                // Sizes never rise from one bar to the next as the counts grow.
                EXPECT_LE(shared, previous) << "longer counts never make the captions larger";
                previous = shared;
            }
        }
        // Both settings are cleared after each phone, so neither outlives this loop.
        VelFont::SetScreenDpiY(0);
        VelScreenMetrics::SetMetricSource(nullptr);
    }
}
