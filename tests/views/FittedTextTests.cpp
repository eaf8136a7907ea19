/*
 * Tests for DrawFittedText and DrawFittedTextInBox, which draw a line as up to three runs: a
 * normal head, a highlighted middle picked by start and length, and a normal tail, each in its own
 * font and colour. Each test draws onto a 400 by 60 transparent canvas and reads back pixels,
 * using colour channels to tell which run inked which columns. The tests check how the runs are
 * placed, how an out-of-range highlight is clamped to the text, and that the last run's font and
 * colour stay selected on the canvas. They also check that a fitted line is recomputed when its
 * inputs change and that drawing it again gives the same fields and the same pixels.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "VelFittedText.h"
#include "ViewTestSupport.h"

namespace {

// Red normal runs and blue highlighted ones on black: every pixel of a run
// carries only its own channel, whatever the smoothing.
const VelColor kNormal(255, 0, 0);
const VelColor kHighlight(0, 0, 255);

// A pixel belongs to a run when that run's channel is nonzero; the cleared black background has no
// channel set.
bool Red(COLORREF c) { return GetRValue(c) != 0; }
bool Blue(COLORREF c) { return GetBValue(c) != 0; }

// The fixture has two 20-point verdana fonts, one at weight 0 and one at weight 700. The tests
// change the normal one in place.
class FittedTextTest : public CanvasTest {
protected:
    // Rows draw their text transparent, as here.
    FittedTextTest() : CanvasTest(400, 60), normal(L"verdana", 20, 0), bold(L"verdana", 20, 700)
    {
        canvas->SetOpaque(false);
    }

    // Draws at (10, 8) in a box boxWidth wide and 40 high; the [start, start + length) run is bold
    // and blue, and the rest is normal and red.
    void Draw(const std::wstring& text, int start, int length, int boxWidth = 400)
    {
        DrawFittedText(canvas.get(), text, VelPoint(kX, kY), SIZE{boxWidth, 40}, &normal, &bold, kNormal, kHighlight,
                       start, length);
    }
    // Returns the fitted line: its text, size, fit and cut position. minPoints is the smallest
    // size the line may shrink to before it is cut instead.
    VelFittedLine DrawInBox(const std::wstring& text, int boxWidth, int start, int length, int minPoints)
    {
        return DrawFittedTextInBox(canvas.get(), text, VelPoint(kX, kY), SIZE{boxWidth, 40}, &normal, &bold, kNormal,
                                   kHighlight, start, length, minPoints);
    }
    void Clear()
    {
        canvas->SetBackColor(VelColor(0, 0, 0));
        canvas->FillRect(VelRect(0, 0, 400, 60));
    }
    // Row by row, 24000 values, so two draws can be compared pixel for pixel.
    std::vector<COLORREF> Pixels() const
    {
        std::vector<COLORREF> pixels;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 400; ++x)
                pixels.push_back(Pixel(x, y));
        return pixels;
    }
    // The width of the text in the font, as the canvas measures it.
    int Width(const std::wstring& text, VelFont* font)
    {
        canvas->SetFont(font);
        return canvas->MeasureText(text).cx;
    }
    RECT Columns(int from, int to) const { return VelRect(from, 0, to, 60); }

    static const int kX = 10;
    static const int kY = 8;
    VelFont normal;
    VelFont bold;
};

TEST_F(FittedTextTest, TheHighlightTakesItsOwnFontAndColour)
{
    struct Case {
        const char* name;
        int start, length;
        bool red, blue, endsHighlighted;
    };
    // "Johnson" has 7 letters, so (0, 7) highlights all of it; endsHighlighted holds when the run
    // reaches the last letter.
    const Case cases[] = {
        {"no highlight: the whole text is the third run", 0, 0, true, false, false},
        {"everything highlighted, no third run", 0, 7, false, true, true},
        {"a highlighted head", 0, 3, true, true, false},
        {"a highlighted tail", 4, 3, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas->SetBackColor(VelColor(0, 0, 0));
        canvas->FillRect(VelRect(0, 0, 400, 60));
        Draw(L"Johnson", c.start, c.length);
        const RECT all = Columns(0, 400);
        EXPECT_EQ(Holds(all, Red), c.red);
        EXPECT_EQ(Holds(all, Blue), c.blue);
        // The canvas keeps the font and colour of whichever run was drawn last.
        EXPECT_EQ(canvas->GetFont(), c.endsHighlighted ? &bold : &normal) << "the last run's font stays";
        EXPECT_EQ(canvas->GetTextColor(), c.endsHighlighted ? kHighlight : kNormal);
    }
}

TEST_F(FittedTextTest, EachRunStartsWhereTheMeasuredOnesBeforeItEnd)
{
    // "Jo" normal, "hns" bold, "on" normal: the bold run is wider than the
    // same letters in the normal font, and the last run must clear it.
    const int head = Width(L"Jo", &normal);
    const int middle = Width(L"hns", &bold);
    // If bold were no wider, a tail placed by normal widths could not be told apart from one
    // placed by the measured bold widths.
    ASSERT_GT(middle, Width(L"hns", &normal));
    Draw(L"Johnson", 2, 3);

    // For example, if "Jo" measures 18, the run starts at 28; if bold "hns" measures 30, the tail
    // starts at 58.
    const int highlightStart = kX + head;
    const int tailStart = highlightStart + middle;
    EXPECT_FALSE(Holds(Columns(0, highlightStart), Blue));
    EXPECT_FALSE(Holds(Columns(tailStart, 400), Blue));
    EXPECT_TRUE(Holds(Columns(highlightStart, tailStart), Blue));
    EXPECT_FALSE(Holds(Columns(highlightStart, tailStart), Red)) << "nothing normal overlaps the bold run";
    EXPECT_TRUE(Holds(Columns(kX, highlightStart), Red));
    EXPECT_TRUE(Holds(Columns(tailStart, 400), Red));
    // The 2 pixels allow for glyph overhang past the measured width of "on".
    EXPECT_LE(Lit(Columns(0, 400)).right, tailStart + Width(L"on", &normal) + 2);
    EXPECT_EQ(canvas->GetFont(), &normal);
    EXPECT_EQ(canvas->GetTextColor(), kNormal);
}

TEST_F(FittedTextTest, RunsAreNotCutToTheBox)
{
    const int head = Width(L"Jo", &normal);
    // The box is 12 pixels wide, far narrower than the text. The run "hnson" is still inked right
    // of the head and ends the line, so bold stays selected.
    Draw(L"Johnson", 2, 5, 12);
    EXPECT_TRUE(Holds(Columns(kX + head, 400), Blue)) << "drawn past a box narrower than the text";
    EXPECT_EQ(canvas->GetFont(), &bold);
    EXPECT_EQ(canvas->GetTextColor(), kHighlight);
}

TEST_F(FittedTextTest, ARangePastTheTextIsCutToIt)
{
    // A match range kept from a longer name, after the name got shorter.
    Draw(L"Ann", 2, 10);
    // The range (2, 10) is clamped to the last "n", so blue starts after "An".
    const int head = Width(L"An", &normal);
    EXPECT_TRUE(Holds(Columns(kX + head, 400), Blue));
    EXPECT_FALSE(Holds(Columns(0, kX + head), Blue));

    canvas->SetBackColor(VelColor(0, 0, 0));
    canvas->FillRect(VelRect(0, 0, 400, 60));
    // A start past the end, or a negative start and length, highlights nothing and leaves the
    // whole name red.
    Draw(L"Ann", 5, 3);
    EXPECT_TRUE(Holds(Columns(0, 400), Red)) << "the whole name, normal";
    EXPECT_FALSE(Holds(Columns(0, 400), Blue));

    canvas->FillRect(VelRect(0, 0, 400, 60));
    Draw(L"Ann", -4, -1);
    EXPECT_TRUE(Holds(Columns(0, 400), Red));
    EXPECT_FALSE(Holds(Columns(0, 400), Blue));
}

// Compares only the fitted fields, not the drawn pixels.
bool SameLine(const VelFittedLine& a, const VelFittedLine& b)
{
    return a.text == b.text && a.points == b.points && a.fits == b.fits && a.cutAt == b.cutAt &&
           a.cutCount == b.cutCount;
}

TEST_F(FittedTextTest, ALineIsFittedAgainWhenItsTextWidthFontOrRunChanges)
{
    // Lines fitted lately are kept: each step draws its line twice, and both
    // times it must be fitted as its own text, width, font and run say.
    const std::wstring name = L"Johnson Smithers";
    const int whole = Width(name, &normal);
    // Bold is wider than the box that fits the normal name, so a whole-name bold run must be cut.
    ASSERT_GT(Width(name, &bold), whole + 4);
    struct Step {
        const char* what;
        std::function<void()> change;
        std::wstring text;
        int width;
        int start, length;
        bool cut;
    };
    // The steps run in order and mutate the shared normal font, so each weight or size change is
    // followed by a step that restores it.
    const Step steps[] = {
        {"wide enough", [] {}, name, whole + 4, 0, 0, false},
        {"narrower", [] {}, name, whole / 2, 0, 0, true},
        {"another text in that width", [] {}, L"Jo", whole / 2, 0, 0, false},
        {"wide enough again", [] {}, name, whole + 4, 0, 0, false},
        {"a run in bold, wider than the box", [] {}, name, whole + 4, 0, int(name.size()), true},
        {"a shorter run, within it", [] {}, name, whole + 4, 0, 1, false},
        {"a bold font in the same object", [this] { normal.SetWeight(700); }, name, whole + 4, 0, 0, true},
        {"its own weight back", [this] { normal.SetWeight(0); }, name, whole + 4, 0, 0, false},
        {"a larger size in the same object", [this] { normal.SetPointSize(30); }, name, whole + 4, 0, 0, true},
        {"its own size back", [this] { normal.SetPointSize(20); }, name, whole + 4, 0, 0, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // No smaller size: a line too wide is cut.
        const int own = normal.GetPointSize();
        const VelFittedLine first = DrawInBox(step.text, step.width, step.start, step.length, own);
        // The second draw must match the first, whatever was kept from it.
        const VelFittedLine again = DrawInBox(step.text, step.width, step.start, step.length, own);
        EXPECT_TRUE(SameLine(first, again));
        EXPECT_EQ(first.cutCount > 0, step.cut);
        EXPECT_EQ(first.points, own);
        if (!step.cut) {
            EXPECT_EQ(first.text, step.text);
        }
    }
}

TEST_F(FittedTextTest, ALineDrawnAgainFromWhatWasKeptLooksTheSame)
{
    const std::wstring number = L"+44 20 7946 0321";
    const int numberWidth = Width(number, &normal);
    struct Case {
        const char* what;
        std::wstring text;
        int width;
        int start, length;
        int minPoints;
    };
    const Case cases[] = {
        {"a line that fits", L"Anna Berg", 400, 0, 0, 20},
        {"a line cut at its end", L"Anna Katharina Bergstrom-Lindqvist", 200, 0, 0, 20},
        {"a run in a cut line", L"Anna Katharina Bergstrom-Lindqvist", 200, 5, 4, 20},
        {"a number at a smaller size, lower in its box", number, numberWidth * 3 / 4, 4, 3, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        const VelFittedLine first = DrawInBox(c.text, c.width, c.start, c.length, c.minPoints);
        const std::vector<COLORREF> drawn = Pixels();
        Clear();
        // The canvas is cleared between draws so the pixel comparison sees only the second draw.
        const VelFittedLine again = DrawInBox(c.text, c.width, c.start, c.length, c.minPoints);
        EXPECT_TRUE(SameLine(first, again));
        EXPECT_TRUE(drawn == Pixels()) << "the same pixels";
        if (c.minPoints < 20) {
            EXPECT_LT(first.points, 20) << "the case draws a smaller size";
        }
    }
}

}  // namespace
