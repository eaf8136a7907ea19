#pragma once
#include "VelCanvas.h"
#include "VelFont.h"

#include <functional>
#include <string>
#include <vector>

// One line of text fitted to a width without losing what the user must read:
// the font's own size where the text fits, else the same face smaller down to
// a floor that stays legible, and only then an ellipsis. A number keeps its
// start and its last digits around the ellipsis (cut at its end it could not
// be dialled by eye); other text is cut at its end, before a trailing count
// ("Messages (3)"), which stays whole.
struct VelFittedLine {
    std::wstring text;
    int points;
    // Whether `text` at `points` is within the width; false only where not
    // even the ellipsis (or the count alone) fits.
    bool fits;
    // Where the ellipsis stands in `text`, and how many characters of the
    // original it stands for (0: nothing was cut).
    size_t cutAt;
    size_t cutCount;
};

const int kLegibleFloorPoints = 7;

// A font of the same description at another size, made once and kept for the
// process: painting a row that needs a smaller size makes no font.
VelFont* SizedFont(VelFont* font, int points);

// While it lives the canvas draws and measures in its font at `points`; the
// font it had comes back after.
class VelPointSizeScope {
public:
    VelPointSizeScope(VelCanvas* canvas, int points);
    ~VelPointSizeScope();
    VelPointSizeScope(const VelPointSizeScope&) = delete;
    VelPointSizeScope& operator=(const VelPointSizeScope&) = delete;

private:
    VelCanvas* m_canvas;
    VelFont* m_before;
};

// Measured with the canvas's current font; the canvas keeps that font.
VelFittedLine FitLine(VelCanvas* canvas, const std::wstring& text, int width);

// The width of a candidate line (its text at its size), for lines drawn in
// more than one font.
typedef std::function<int(const VelFittedLine& candidate)> VelLineMeasure;

// The same rule over any measure: from `ownPoints` down to `minPoints`
// (no smaller size when they are equal), then shortened at `minPoints`.
VelFittedLine FitLineWith(const std::wstring& text, int ownPoints, int minPoints, int width,
                          const VelLineMeasure& measure);

// Where a character of the original text stands in the fitted one; one the
// ellipsis stands for maps to the ellipsis, the end to the end.
size_t FittedPosition(const VelFittedLine& line, size_t position);

// A line among several shown side by side in one size.
struct VelSharedLine {
    VelFont* font;
    std::wstring text;
    int width;
};

// The one size for all of them: the largest, from their fonts' own down to
// the floor, at which every line fits its width whole; the floor when one
// does not fit even there. The canvas keeps its font.
int FitSharedPoints(VelCanvas* canvas, const std::vector<VelSharedLine>& lines);

// A text that does not fit one line, broken at a word onto two, with the
// height of one of them.
struct VelWrappedLines {
    std::wstring first;
    std::wstring second;
    int points;
    int lineHeight;
};

// The largest size, from the font's own down to the floor, at which the text
// breaks at a space into two lines each within the width and two lines are
// no higher than `height`; false when there is none. Measured with the
// canvas's current font; the canvas keeps that font.
bool FitTwoLines(VelCanvas* canvas, const std::wstring& text, int width, int height, VelWrappedLines* lines);

// Draws the line as FitLine fits it, with the canvas's text format, never
// past the box; where the text fits as it is, exactly as VelCanvas::DrawText
// would.
void DrawFittedLine(VelCanvas* canvas, const std::wstring& text, const VelPoint& point, const SIZE& size);
// The same, for a line FitLine has fitted already.
void DrawFittedLine(VelCanvas* canvas, const VelFittedLine& line, const VelPoint& point, const SIZE& size);

// A number as DrawFittedLine draws it; any other text as the canvas draws
// it, with its own format's ellipsis.
void DrawNumberOrText(VelCanvas* canvas, const std::wstring& text, const VelPoint& point, const SIZE& size);

// Whether the text is a telephone number: digits with the signs numbers are
// written with, an extension's or a pause's letters ("x5241", "ext. 12"), and
// at least one digit.
bool IsNumberText(const std::wstring& text);
