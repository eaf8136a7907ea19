/*
 * Checks the Silver-free theme class against fixed values: its colour getters, its Verdana fonts,
 * its scrollbar rectangle and what its drawing calls leave on a canvas. The colour and font tables
 * are walked through member-function pointers or font pointers, so every entry gets the same
 * checks and the case name is streamed into each failure. The painting tests draw on the fixture's
 * canvas and read pixels back. Untouched pixels must still match the fixture's ground colour.
 * Sizes that scale with the screen are set per test through ScreenScope. Several tests also check
 * that a drawing call leaves the canvas's colours, font, format and opacity as it found them.
 */
#include <gtest/gtest.h>

#include "VelKlTheme.h"
#include "ViewTestSupport.h"

namespace {

// The common shape of every colour getter: it takes a colour to fill and returns a reference. This
// lets one loop check both the returned value and the filled one.
typedef VelColor& (VelKlTheme::*ColourOperation)(VelColor&);

TEST(KlTheme, ColoursAreTheProgramsPalette)
{
    // One getter per row, with the name streamed into its failure so the failing getter is
    // identified in the output.
    struct Case {
        const char* name;
        ColourOperation operation;
        VelColor expected;
    };
    // Shared by background, grid background, item and toolbar. The keypad colour differs from it
    // by one in green and blue, so it is written out separately.
    const VelColor slate(58, 69, 85);
    const VelColor white(255, 255, 255);
    const Case cases[] = {
        {"background", &VelKlTheme::GetBackgroundColor, slate},
        {"grid background", &VelKlTheme::GetGridBackgroundColor, slate},
        {"static text", &VelKlTheme::GetStaticTextColor, VelColor(0, 0, 0)},
        {"button face", &VelKlTheme::GetButtonFaceColor, VelColor(206, 235, 206)},
        {"button pressed", &VelKlTheme::GetButtonPressedFaceColor, VelColor(226, 255, 226)},
        {"button alt", &VelKlTheme::GetButtonAltFaceColor, VelColor(164, 188, 164)},
        {"button disabled", &VelKlTheme::GetButtonDisabledFaceColor, VelColor(76, 76, 76)},
        {"item", &VelKlTheme::GetItemColor, slate},
        {"item text", &VelKlTheme::GetItemTextColor, VelColor(245, 245, 245)},
        {"menu item", &VelKlTheme::GetMenuItemColor, VelColor(233, 238, 238)},
        {"menu item text", &VelKlTheme::GetMenuItemTextColor, VelColor(0, 0, 187)},
        {"menu pressed", &VelKlTheme::GetMenuPressedItemColor, VelColor(199, 121, 75)},
        {"menu pressed text", &VelKlTheme::GetMenuPressedItemTextColor, VelColor(79, 79, 79)},
        {"menu disabled", &VelKlTheme::GetMenuDisabledItemColor, VelColor(233, 238, 238)},
        {"menu disabled text", &VelKlTheme::GetMenuDisabledItemTextColor, VelColor(119, 119, 255)},
        {"dim text", &VelKlTheme::GetDimTextColor, VelColor(179, 179, 179)},
        {"menu border", &VelKlTheme::GetMenuBorderColor, VelColor(101, 147, 207)},
        {"group header", &VelKlTheme::GetGroupHeaderColor, VelColor(44, 52, 63)},
        {"group header text", &VelKlTheme::GetGroupHeaderTextColor, white},
        {"toolbar button", &VelKlTheme::GetToolbarButtonColor, VelColor(0, 58, 19)},
        {"toolbar button text", &VelKlTheme::GetToolbarButtonTextColor, white},
        {"toolbar", &VelKlTheme::GetToolbarColor, slate},
        {"toolbar text", &VelKlTheme::GetToolbarTextColor, white},
        {"grid line", &VelKlTheme::GetGridLineColor, VelColor(82, 94, 110)},
        {"scroll track", &VelKlTheme::GetScrollTrackColor, VelColor(214, 217, 220)},
        {"scroll track active", &VelKlTheme::GetScrollTrackActiveColor, VelColor(214, 217, 220)},
        {"scroll thumb", &VelKlTheme::GetScrollThumbColor, VelColor(84, 102, 130)},
        {"scroll thumb active", &VelKlTheme::GetScrollThumbActiveColor, VelColor(84, 102, 130)},
        {"keypad", &VelKlTheme::GetKeypadColor, VelColor(58, 70, 86)},
        {"menu separator", &VelKlTheme::GetMenuSeparatorColor, VelColor(154, 198, 255)},
        {"grid label", &VelKlTheme::GetGridLabelColor, white},
        {"favourite name", &VelKlTheme::GetFavoriteNameColor, VelColor(222, 125, 57)},
        {"missed call", &VelKlTheme::GetMissedCallColor, VelColor(222, 85, 49)},
        {"outgoing call", &VelKlTheme::GetOutgoingCallColor, VelColor(222, 255, 222)},
        {"incoming call", &VelKlTheme::GetIncomingCallColor, VelColor(255, 255, 222)},
        {"received message", &VelKlTheme::GetReceivedMessageColor, VelColor(222, 255, 222)},
        {"sent message", &VelKlTheme::GetSentMessageColor, VelColor(222, 255, 255)},
        {"title bar top", &VelKlTheme::GetTitleBarTopColor, VelColor(70, 85, 103)},
        {"title bar bottom", &VelKlTheme::GetTitleBarBottomColor, VelColor(46, 52, 62)},
        {"tab bar top", &VelKlTheme::GetTabBarTopColor, VelColor(72, 85, 104)},
        {"tab bar bottom", &VelKlTheme::GetTabBarBottomColor, VelColor(44, 50, 57)},
        {"contact background top", &VelKlTheme::GetContactBackgroundTopColor, VelColor(73, 87, 100)},
        {"contact background bottom", &VelKlTheme::GetContactBackgroundBottomColor, VelColor(43, 54, 60)},
        {"contact caption", &VelKlTheme::GetContactCaptionColor, white},
    };
    // A default-constructed theme with no theme library loaded, so every answer comes from the
    // class itself.
    VelKlTheme theme;
    for (const Case& c : cases) {
        VelColor colour;
        // The getter is called through its member pointer. The value it returns must match the
        // expected colour.
        EXPECT_EQ((theme.*c.operation)(colour), c.expected) << c.name;
        // Beyond its channels, the colour each getter fills must come back with flag 0.
        EXPECT_EQ(colour.GetFlag(), 0) << c.name;
    }
    // Not the program's: still the default theme's answer.
    VelColor selected;
    // Compared against the default theme rather than a fixed value, so this pins only that the
    // getter is not overridden.
    VelThemeDefault plain;
    VelColor plainSelected;
    EXPECT_EQ(theme.GetSelectedItemColor(selected), plain.GetSelectedItemColor(plainSelected));
}

TEST(KlTheme, FontsAreVerdanaBySize)
{
    VelKlTheme theme;
    struct Case {
        const char* name;
        VelFont* font;
        int points;
        int weight;
    };
    // Weight 0 for the plain fonts and 700 for the bold ones; point sizes run 8, 9, 11 and 24.
    const Case cases[] = {
        {"small", theme.GetSmallFont(), 9, 0},    {"small bold", theme.GetSmallBoldFont(), 9, 700},
        {"tiny", theme.GetTinyFont(), 8, 0},      {"tiny bold", theme.GetTinyBoldFont(), 8, 700},
        {"medium", theme.GetMediumFont(), 11, 0}, {"medium bold", theme.GetMediumBoldFont(), 11, 700},
        {"large", theme.GetLargeFont(), 24, 0},
    };
    for (const Case& c : cases) {
        const LOGFONTW& font = c.font->GetLogFont();
        EXPECT_EQ(c.font->GetPointSize(), c.points) << c.name;
        EXPECT_EQ(font.lfWeight, c.weight) << c.name;
        // The face name is compared exactly, in lower case.
        EXPECT_EQ(std::wstring(font.lfFaceName), L"verdana") << c.name;
        EXPECT_EQ(font.lfQuality, CLEARTYPE_QUALITY) << c.name;
        EXPECT_FALSE(font.lfItalic || font.lfUnderline || font.lfStrikeOut) << c.name;
        // Each font must already have a created handle, not just a filled LOGFONT.
        EXPECT_NE(c.font->GetHandle(), nullptr) << c.name;
    }
    // These compare pointers, so the aliases must be the very same font objects, not equal copies.
    EXPECT_EQ(theme.GetGroupHeaderFont(), theme.GetMediumFont());
    EXPECT_EQ(theme.GetKeyFont(), theme.GetTinyBoldFont());
    EXPECT_EQ(theme.GetKeySubFont(), theme.GetTinyFont());
    EXPECT_EQ(theme.GetToolbarItemFont(), theme.GetKeySubFont());
    // The fonts not overridden stay the default theme's shared ones.
    VelThemeDefault plain;
    // Pointer equality across two theme instances: the fonts that are not overridden are shared
    // objects.
    EXPECT_EQ(theme.GetItemFont(), plain.GetItemFont());
}

TEST(KlTheme, ScrollbarOverlaysTheWholeControl)
{
    VelKlTheme theme;
    RECT bar;
    // The scrollbar takes the whole control rectangle unchanged; for example (3, 4, 240, 300)
    // comes back as (3, 4, 240, 300).
    EXPECT_EQ(VelRect(theme.GetScrollbarRect(bar, VelRect(3, 4, 240, 300))), VelRect(3, 4, 240, 300));
}

class KlThemePaint : public CanvasTest {
protected:
    VelKlTheme theme;
};

// Each gradient is drawn into the rectangle x 10..30, y 0..64 and sampled at x = 20 on rows 0, 32
// and 63, in both fill modes.
TEST_F(KlThemePaint, GradientsRunTopToBottomAtEveryLevel)
{
    typedef void (VelKlTheme::*Fill)(VelCanvas*, const RECT&);
    // The pressed gradient is the selected one lightened by 0.15. It is built with the same
    // Lighten call, so the expectation does not depend on how Lighten rounds.
    VelColor pressedTop(100, 121, 149);
    VelColor pressedBottom(64, 77, 95);
    pressedTop.Lighten(0.15f);
    pressedBottom.Lighten(0.15f);
    struct Case {
        const char* name;
        Fill fill;
        VelColor top;
        VelColor bottom;
    };
    const Case cases[] = {
        {"selected", &VelKlTheme::DrawSelectedItemBackground, VelColor(100, 121, 149), VelColor(64, 77, 95)},
        {"pressed", &VelKlTheme::DrawPressedItemBackground, pressedTop, pressedBottom},
        {"group header", &VelKlTheme::DrawGroupHeaderBackground, VelColor(106, 130, 166), VelColor(59, 70, 88)},
    };
    // Both ways a canvas fills: one gradient call, or a band per level.
    for (int mode : {1, 0}) {
        // Mode 1 fills with one gradient call and mode 0 with a band per level; each case runs
        // under both.
        Gdi()->SetGradientMode(mode);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (mode ? " gradient fill" : " bands"));
            (theme.*c.fill)(canvas.get(), VelRect(10, 0, 30, 64));
            const VelColor top = VelColor::FromColorRef(Pixel(20, 0));
            const VelColor middle = VelColor::FromColorRef(Pixel(20, 32));
            const VelColor bottom = VelColor::FromColorRef(Pixel(20, 63));
            // The top row must be exactly the start colour, while the bottom row only needs to be
            // within 3 on red and blue.
            EXPECT_EQ(top, c.top);
            EXPECT_NEAR(bottom.GetRed(), c.bottom.GetRed(), 3);
            EXPECT_NEAR(bottom.GetBlue(), c.bottom.GetBlue(), 3);
            // The middle row's blue must sit within 4 of the mean of the ends. For the selected
            // gradient that mean is (149 + 95) / 2 = 122, so a band left black fails here.
            EXPECT_NEAR(middle.GetBlue(), (c.top.GetBlue() + c.bottom.GetBlue()) / 2, 4) << "no level is black";
            // Columns 9 and 30 stay ground: the fill covers the left edge and stops before the
            // right one.
            EXPECT_EQ(Pixel(9, 10), ground);
            EXPECT_EQ(Pixel(30, 10), ground);
        }
    }
}

TEST_F(KlThemePaint, GridLineStopsShortOfTheRowEnds)
{
    struct Case {
        int width, height;  // s / 240 high, inset by s / 30 at both ends
        int band, inset;
    };
    // The third case shows that s is the screen's shorter side. At 640 x 480, 480 / 240 = 2 and
    // 480 / 30 = 16, the same as at 480 x 640.
    const Case cases[] = {{240, 320, 1, 8}, {480, 640, 2, 16}, {640, 480, 2, 16}};
    const COLORREF item = RGB(58, 69, 85);
    const COLORREF line = RGB(82, 94, 110);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ScreenScope screen(c.width, c.height);
        canvas->SetBackColor(VelColor(1, 2, 3));
        theme.DrawGridLine(canvas.get(), VelPoint(10, 20), VelPoint(150, 20));
        // The last pixel row of the band. At 240 x 320 the band is one row high, so this is y =
        // 20.
        const int y = 20 + c.band - 1;
        EXPECT_EQ(Pixel(10, y), item);
        EXPECT_EQ(Pixel(10 + c.inset - 1, y), item);
        EXPECT_EQ(Pixel(10 + c.inset, y), line);
        EXPECT_EQ(Pixel(150 - c.inset - 1, y), line);
        EXPECT_EQ(Pixel(150 - c.inset, y), item);
        EXPECT_EQ(Pixel(149, y), item);
        // The end point is exclusive: x = 150 is untouched.
        EXPECT_EQ(Pixel(150, y), ground);
        // The row just below the band is left alone.
        EXPECT_EQ(Pixel(80, 20 + c.band), ground) << "the bands are s / 240 high";
        // The line drawing changes the canvas's back colour and must restore the (1, 2, 3) set
        // before it.
        EXPECT_EQ(canvas->GetBackColor(), VelColor(1, 2, 3));

        // Unlike the plain line, the thick line uses the line colour from end to end with no
        // inset, again s / 240 high.
        theme.DrawGridThickLine(canvas.get(), VelPoint(10, 60), VelPoint(150, 60));
        EXPECT_EQ(Pixel(10, 60 + c.band - 1), line);
        EXPECT_EQ(Pixel(149, 60), line);
        EXPECT_EQ(Pixel(80, 60 + c.band), ground);
        EXPECT_EQ(canvas->GetBackColor(), VelColor(1, 2, 3));
    }
}

TEST_F(KlThemePaint, FlatPartsAndTheButtonFace)
{
    // The item background fills with the item colour and, unlike the grid lines, leaves it as the
    // canvas's back colour.
    theme.DrawItemBackground(canvas.get(), VelRect(0, 0, 20, 20));
    EXPECT_EQ(Pixel(10, 10), RGB(58, 69, 85));
    EXPECT_EQ(canvas->GetBackColor(), VelColor(58, 69, 85)) << "the item colour stays the background colour";

    canvas->SetBackColor(VelColor(1, 2, 3));
    // The key background fills with the keypad colour and restores the back colour the canvas had
    // before.
    theme.DrawKeyBackground(canvas.get(), VelRect(20, 0, 40, 20), 2, nullptr);
    EXPECT_EQ(Pixel(30, 10), RGB(58, 70, 86));
    EXPECT_EQ(canvas->GetBackColor(), VelColor(1, 2, 3));

    // Every state 0 to 3 is drawn over the same rectangle; none of them may light a pixel.
    for (int state = 0; state < 4; ++state)
        theme.DrawButtonFace(canvas.get(), VelRect(40, 0, 80, 20), state, nullptr);
    EXPECT_EQ(Lit(VelRect(40, 0, 80, 20)), VelRect(0, 0, 0, 0)) << "buttons show only their content";
}

TEST_F(KlThemePaint, GroupHeaderTextIsIndentedAndCentredInTheRow)
{
    ScreenScope screen(240, 320);
    // Measured before drawing, so the expected band comes from the same font the header uses.
    const TEXTMETRICW metrics = canvas->GetTextMetrics(theme.GetMediumFont()).metrics;
    // Saved to check that the header text restores the canvas's font after switching to the medium
    // font.
    VelFont* font = canvas->GetFont();
    // A red back colour, so that an opaque text background would show above the glyphs.
    canvas->SetBackColor(VelColor(255, 0, 0));
    canvas->SetTextColor(VelColor(1, 2, 3));

    const RECT row = {0, 30, 200, 30 + 50};
    theme.DrawGroupHeaderText(canvas.get(), VelPoint(row.left, row.top), L"Mmg", SIZE{200, 50});

    const RECT lit = Lit(row);
    // The text line is centred in the 50-pixel row. If tmHeight were 14, top would be 30 + (50 -
    // 14) / 2 = 48.
    const int top = row.top + (50 - metrics.tmHeight) / 2;
    EXPECT_GE(lit.left, 240 / 10) << "indented by s / 10";
    EXPECT_GE(lit.top, top);
    EXPECT_LE(lit.bottom, top + metrics.tmHeight);
    EXPECT_EQ(Pixel(lit.left + 2, lit.top - 1), ground) << "transparent: no background behind the text";
    // The theme's cached medium metrics must agree with a fresh measurement on this canvas.
    EXPECT_EQ(theme.GetMediumTextMetrics(canvas.get())->metrics.tmHeight, metrics.tmHeight);
    EXPECT_TRUE(Holds(lit, [](COLORREF c) { return c == RGB(255, 255, 255); })) << "white text";
    EXPECT_EQ(canvas->GetFont(), font);
    EXPECT_EQ(canvas->GetTextColor(), VelColor(1, 2, 3));
    // The text is drawn transparent, yet the canvas must end up back in opaque mode.
    EXPECT_TRUE(canvas->IsOpaque());
}

TEST_F(KlThemePaint, MediumTextMetricsComeFromTheFirstCanvas)
{
    // A separate renderer, so the second canvas shares nothing with the fixture's.
    VelGDIRenderer other;
    std::unique_ptr<VelCanvas> second(other.CreateCanvas(10, 10));
    const VelTextMetrics* first = theme.GetMediumTextMetrics(canvas.get());
    EXPECT_EQ(first->stale, 0);
    EXPECT_EQ(first->metrics.tmHeight, canvas->GetTextMetrics(theme.GetMediumFont()).metrics.tmHeight);
    EXPECT_NE(first->metrics.tmHeight, canvas->GetTextMetrics(theme.GetLargeFont()).metrics.tmHeight);
    // The same pointer comes back for the second canvas: the metrics are measured once, on the
    // first canvas asked, and kept.
    EXPECT_EQ(theme.GetMediumTextMetrics(second.get()), first);
}

TEST_F(KlThemePaint, KeyCaptionStacksTheSubLabelUnderTheLabel)
{
    ScreenScope screen(480, 640);
    // A caption line's height is the font's tmHeight plus its external leading.
    const int labelHeight = [&] {
        const TEXTMETRICW m = canvas->GetTextMetrics(theme.GetKeyFont()).metrics;
        return int(m.tmHeight + m.tmExternalLeading);
    }();
    const int subHeight = [&] {
        const TEXTMETRICW m = canvas->GetTextMetrics(theme.GetKeySubFont()).metrics;
        return int(m.tmHeight + m.tmExternalLeading);
    }();
    canvas->SetTextColor(VelColor(0, 255, 0));
    // Saved to check that the caption restores the canvas's text format.
    const UINT format = canvas->GetTextFormat();

    // Without a theme library the whole key is the face: the two lines stand
    // in its middle.
    const RECT key = {20, 10, 120, 70};
    theme.DrawKeyCaption(canvas.get(), key, L"2", L"ABC", nullptr);
    // The two lines together are centred in the 60-pixel key; the label band starts at top and the
    // sub-label band follows it.
    const int top = key.top + (60 - labelHeight - subHeight) / 2;
    // The key is split at the label band's bottom, so each line's lit pixels are read on their
    // own.
    const RECT label = Lit(VelRect(key.left, key.top, key.right, top + labelHeight));
    const RECT sub = Lit(VelRect(key.left, top + labelHeight, key.right, key.bottom));
    EXPECT_GE(label.top, top);
    EXPECT_GE(sub.top, label.bottom);
    EXPECT_LT(label.top, label.bottom) << "the label is drawn in its line";
    EXPECT_LT(sub.top, sub.bottom) << "the sub-label is drawn in the line below";
    EXPECT_LE(sub.bottom, top + labelHeight + subHeight);
    // Green above 128, with no red and no blue anywhere, means the label was drawn in the canvas's
    // text colour.
    EXPECT_TRUE(Holds(label, [](COLORREF c) { return GetGValue(c) > 128; }));
    EXPECT_FALSE(Holds(label, [](COLORREF c) { return GetRValue(c) || GetBValue(c); }))
        << "in the canvas's text colour";
    // Centred across the key.
    EXPECT_NEAR((sub.left + sub.right) / 2, (key.left + key.right) / 2, 3);
    EXPECT_EQ(canvas->GetTextFormat(), format);
    EXPECT_TRUE(canvas->IsOpaque());

    const RECT alone = {130, 10, 190, 70};
    theme.DrawKeyCaption(canvas.get(), alone, L"8", L"", nullptr);
    const RECT centred = Lit(alone);
    // A key without a sub-label centres the label alone. The key spans y 10..70, so its centre is
    // 40, allowing half a label height either way.
    EXPECT_NEAR((centred.top + centred.bottom) / 2, 40, labelHeight / 2) << "alone, the label is centred";
}

}  // namespace
