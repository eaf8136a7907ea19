#include <gtest/gtest.h>

#include "VelFont.h"
#include "VelFontFit.h"
#include "VelGDIRenderer.h"
#include "VelScreenMetrics.h"
#include "VelTheme.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A phone's screen and the dots per inch it reports, with the sizes of the
// contact view's faces that Silver draws for that screen (make_silver.py).
struct Phone {
    int width, height, dpi;
    SIZE action;  // each action button
    SIZE name;    // the contact's name
};
const Phone kPhones[] = {{240, 320, 96, {224, 32}, {128, 32}}, {480, 640, 192, {448, 64}, {300, 40}}};

const Phone* g_phone = nullptr;

int WINAPI PhoneScreen(int index)
{
    return index == SM_CXSCREEN ? g_phone->width : index == SM_CYSCREEN ? g_phone->height : ::GetSystemMetrics(index);
}

class TextFitTest : public ::testing::TestWithParam<Phone> {
protected:
    void SetUp() override
    {
        g_phone = &GetParam();
        VelScreenMetrics::SetMetricSource(&PhoneScreen);
        VelFont::SetScreenDpiY(GetParam().dpi);
    }
    void TearDown() override
    {
        VelFont::SetScreenDpiY(0);
        VelScreenMetrics::SetMetricSource(nullptr);
    }

    // The width of the text at that size of the face, as the canvas draws it.
    int WidthOf(const VelFont& font, int points, const std::wstring& text)
    {
        VelFont sized(font);
        sized.SetPointSize(points);
        canvas->SetFont(&sized);
        const int width = canvas->MeasureText(text).cx;
        canvas->SetFont(nullptr);
        return width;
    }

    VelGDIRenderer renderer;
    std::unique_ptr<VelCanvas> canvas{renderer.CreateCanvas(16, 16)};
};

std::wstring TailOf(const std::wstring& text, const std::wstring& tail)
{
    return text.size() >= tail.size() ? text.substr(text.size() - tail.size()) : std::wstring();
}

// The tab captions of the main view in a tab button's width, with the counts
// they carry, long ones too: the count is never cut and the caption is within
// its box; a caption that fits keeps the font's own size.
TEST_P(TextFitTest, ATabCaptionKeepsItsCountWholeAndStaysInItsBox)
{
    VelFont font(L"verdana", 8, 400);
    // The main view gives each of its five tabs a fifth of the screen.
    const int box = GetParam().width / 5;
    struct Case {
        const wchar_t* text;
        const wchar_t* count;  // what must be seen whole; empty: nothing
    } const cases[] = {
        {L"Favorites", L""},
        {L"Contacts", L""},
        {L"Calls (2)", L"(2)"},
        {L"Messages (3)", L"(3)"},
        {L"Messages (12345)", L"(12345)"},
        {L"Dial", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        canvas->SetFont(&font);
        const VelFittedLine line = FitLine(canvas.get(), c.text, box);
        EXPECT_TRUE(line.fits);
        EXPECT_LE(WidthOf(font, line.points, line.text), box);
        EXPECT_GE(line.points, std::min(font.GetPointSize(), kLegibleFloorPoints));
        if (*c.count) {
            EXPECT_EQ(TailOf(line.text, c.count), c.count);
        }
        if (WidthOf(font, font.GetPointSize(), c.text) <= box) {
            EXPECT_EQ(line.text, c.text);
            EXPECT_EQ(line.points, font.GetPointSize());
        }
    }
}

// Numbers as real address books hold them, in boxes as wide as the places
// that show them (the narrowest is a call row's number, about 150 pixels on
// a 240-pixel screen) and narrower: the largest size of the face that fits,
// down to the floor, and only then an ellipsis in the middle that keeps the
// number's start and its last digits. Never wider than the box.
TEST_P(TextFitTest, ANumberShrinksBeforeItIsCutAndThenOnlyInTheMiddle)
{
    VelFont font(L"verdana", 8, 400);
    const int scale = GetParam().width / 240;
    const int narrowestPlace = 150 * scale;
    for (const wchar_t* number :
         {L"+44 7700 900111", L"+44 (0)20 7946 0958", L"+49 (0) 7272 602882", L"+7 (718) 382-5747",
          L"+44(0)114 4960583", L"+90(129)172-6956x5241", L"+44 20 7946 0958 ext. 12", L"+44 7700 900 999 123 456",
          L"+44 (0) 7700 900 111 222 333 444"}) {
        const std::wstring text(number);
        for (int box : {narrowestPlace, 100 * scale, 60 * scale}) {
            SCOPED_TRACE(testing::PrintToString(text) + " in " + std::to_string(box));
            canvas->SetFont(&font);
            const VelFittedLine line = FitLine(canvas.get(), text, box);
            EXPECT_TRUE(line.fits);
            EXPECT_LE(WidthOf(font, line.points, line.text), box);
            int largest = font.GetPointSize();
            while (largest > kLegibleFloorPoints && WidthOf(font, largest, text) > box)
                --largest;
            if (WidthOf(font, largest, text) <= box) {
                EXPECT_EQ(line.text, text);
                EXPECT_EQ(line.points, largest);
                continue;
            }
            EXPECT_EQ(line.points, kLegibleFloorPoints);
            const size_t cut = line.text.find(L'\u2026');
            ASSERT_NE(cut, std::wstring::npos) << "visibly shortened";
            const std::wstring head = line.text.substr(0, cut);
            const std::wstring tail = line.text.substr(cut + 1);
            EXPECT_GE(head.size(), 2u) << "the start is kept";
            EXPECT_EQ(text.find(head), 0u);
            ASSERT_GE(tail.size(), 2u) << "the last digits are kept";
            EXPECT_EQ(TailOf(text, tail), tail);
            // The cut is where the ellipsis says, and positions map around it.
            EXPECT_EQ(line.cutAt, cut);
            EXPECT_EQ(line.cutAt + line.cutCount + tail.size(), text.size());
            EXPECT_EQ(FittedPosition(line, 0), 0u);
            EXPECT_EQ(FittedPosition(line, line.cutAt + 1), cut);
            EXPECT_EQ(FittedPosition(line, text.size() - 1), line.text.size() - 1);
        }
        // Up to twenty characters read whole wherever the program shows a number.
        if (text.size() <= 20) {
            canvas->SetFont(&font);
            EXPECT_EQ(FitLine(canvas.get(), text, narrowestPlace).text, text);
        }
    }
}

// What is a number: its digits and signs, the letters of an extension or a
// pause; a name with a digit is not.
TEST(NumberTextTest, TellsNumbersFromNames)
{
    struct Case {
        const wchar_t* text;
        bool number;
    } const cases[] = {
        {L"+44 (0)20 7946 0958", true},
        {L"+90(129)172-6956x5241", true},
        {L"+44 20 7946 0958 ext. 12", true},
        {L"*31#", true},
        {L"0800/123 45 67", true},
        {L"Ann Lee", false},
        {L"Pete 2", false},
        {L"", false},
        {L"()", false},
        {L"Text 12", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNumberText(c.text), c.number) << testing::PrintToString(std::wstring(c.text));
}

// Captions side by side in one size: the largest at which every one fits its
// box whole, so that none stands smaller than its neighbours for nothing.
TEST_P(TextFitTest, CaptionsSideBySideShareTheLargestSizeAtWhichAllFit)
{
    VelFont plain(L"verdana", 8, 400);
    VelFont bold(L"verdana", 8, 700);
    const int box = GetParam().width / 5;
    const std::vector<std::vector<std::pair<VelFont*, std::wstring>>> bars = {
        {{&plain, L"Favorites"}, {&plain, L"Calls"}, {&plain, L"Contacts"}, {&plain, L"Messages"}, {&plain, L"Dial"}},
        {{&plain, L"Favorites"}, {&bold, L"Calls(9)"}, {&plain, L"Contacts"}, {&bold, L"Messages(3)"}},
        {{&plain, L"Favorites"}, {&bold, L"Calls(239)"}, {&plain, L"Contacts"}, {&bold, L"Messages(999)"}},
    };
    for (const auto& bar : bars) {
        std::vector<VelSharedLine> lines;
        for (const auto& entry : bar)
            lines.push_back(VelSharedLine{entry.first, entry.second, box});
        canvas->SetFont(&plain);
        const int shared = FitSharedPoints(canvas.get(), lines);
        EXPECT_EQ(canvas->GetFont(), &plain) << "the canvas keeps its font";
        ASSERT_GE(shared, kLegibleFloorPoints);
        ASSERT_LE(shared, 8);
        bool oneTooWideAbove = shared == 8;
        for (const auto& entry : bar) {
            SCOPED_TRACE(testing::PrintToString(entry.second));
            if (shared > kLegibleFloorPoints) {
                EXPECT_LE(WidthOf(*entry.first, shared, entry.second), box);
            }
            if (shared < 8 && WidthOf(*entry.first, shared + 1, entry.second) > box)
                oneTooWideAbove = true;
        }
        EXPECT_TRUE(oneTooWideAbove) << "the largest such size";
    }
}

// The contact view's actions on the faces the theme gives them at the phone
// of that screen, as the button lays them out: the caption whole on one line,
// or else on two above the number, and the number whole.
TEST_P(TextFitTest, AContactActionShowsItsCaptionAndNumberWhole)
{
    VelFont captionFont(L"verdana", 8, 700);
    VelFont numberFont(L"verdana", 8, 400);
    const SIZE face = GetParam().action;
    // The button's text box: 36 pixels in, 8 clear on the right.
    const int box = face.cx - 44;
    const int numberHeight = canvas->GetTextMetrics(&numberFont).metrics.tmHeight +
                             canvas->GetTextMetrics(&numberFont).metrics.tmExternalLeading;
    for (const wchar_t* caption : {L"Call mobile", L"Send text message", L"Send MMS", L"Call home", L"Call work"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(caption)));
        canvas->SetFont(&captionFont);
        if (FitLine(canvas.get(), caption, box).text == caption)
            continue;
        VelWrappedLines lines;
        ASSERT_TRUE(FitTwoLines(canvas.get(), caption, box, face.cy - 2 * 2 - numberHeight, &lines));
        EXPECT_EQ(lines.first + L" " + lines.second, caption);
        EXPECT_LE(WidthOf(captionFont, lines.points, lines.first), box);
        EXPECT_LE(WidthOf(captionFont, lines.points, lines.second), box);
        EXPECT_GE(lines.points, kLegibleFloorPoints);
    }
    for (const wchar_t* number : {L"+44 7700 900101", L"+44 20 7946 0101", L"+44 (0)20 7946 0958",
                                  L"+90(129)172-6956x5241", L"+44 7700 900 999 123 456"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(number)));
        canvas->SetFont(&numberFont);
        const VelFittedLine line = FitLine(canvas.get(), number, box);
        EXPECT_EQ(line.text, number);
        EXPECT_LE(WidthOf(numberFont, line.points, line.text), box) << "clear of the icon";
    }
}

// The contact's name on its face, in the middle of it 4 pixels in from each
// side: a usual one whole at the font's own size, a long one shortened at
// the legible floor, and either within the face.
TEST_P(TextFitTest, AContactsNameStaysOnItsFace)
{
    VelFont font(L"verdana", 8, 700);
    const SIZE face = GetParam().name;
    const int box = face.cx - 2 * 4;
    struct Case {
        const wchar_t* name;
        bool whole;
    } const cases[] = {
        {L"Brenner, Alba", true},
        {L"Lee, Ann", true},
        {L"Featherstonehaugh-Cholmondeley, Bartholomew Alexander", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        canvas->SetFont(&font);
        const VelFittedLine line = FitLine(canvas.get(), c.name, box);
        EXPECT_TRUE(line.fits);
        EXPECT_LE(WidthOf(font, line.points, line.text), box);
        if (c.whole) {
            EXPECT_EQ(line.text, c.name);
            EXPECT_EQ(line.points, font.GetPointSize());
        } else {
            EXPECT_EQ(line.points, kLegibleFloorPoints);
            ASSERT_GE(line.text.size(), 2u);
            EXPECT_EQ(line.text.back(), L'\u2026');
            EXPECT_EQ(std::wstring(c.name).find(line.text.substr(0, line.text.size() - 1)), 0u);
        }
        VelFont sized(font);
        sized.SetPointSize(line.points);
        EXPECT_LE(canvas->GetTextMetrics(&sized).metrics.tmHeight, face.cy);
    }
}

INSTANTIATE_TEST_SUITE_P(AtThePhonesDpi, TextFitTest, ::testing::ValuesIn(kPhones),
                         [](const ::testing::TestParamInfo<Phone>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
