#include "VelFittedText.h"

#include <algorithm>
#include <utility>

namespace {

void DrawRun(VelCanvas* canvas, const std::wstring& text, int first, int count, const VelPoint& at, VelFont* font,
             const VelColor& color)
{
    canvas->SetFont(font);
    canvas->SetTextColor(color);
    canvas->DrawTextAt(text, at, first, count);
}

// The width of the run just drawn, in the canvas's current font. The box's
// remaining width only bounds the platform's fit count: the width is the whole
// run's.
int MeasureRun(VelCanvas* canvas, const std::wstring& text, int first, int count, int maxExtent)
{
    SIZE extent = {0, 0};
    INT fit = 0;
    ::GetTextExtentExPointW(canvas->GetDC(), text.c_str() + first, count, std::max(maxExtent, 0), &fit, nullptr,
                            &extent);
    return extent.cx;
}

// The highlight of the original text, as it stands in the fitted line.
std::pair<int, int> FittedRun(const VelFittedLine& line, int start, int length)
{
    const size_t first = FittedPosition(line, size_t(start));
    size_t end = FittedPosition(line, size_t(start + length));
    const size_t originalEnd = size_t(start + length);
    if (length > 0 && line.cutCount > 0 && originalEnd > line.cutAt && originalEnd < line.cutAt + line.cutCount)
        end = line.cutAt + 1;
    return std::make_pair(int(first), int(std::max(end, first) - first));
}

int MeasureText(VelCanvas* canvas, VelFont* font, const std::wstring& text, int first, int count)
{
    if (count <= 0)
        return 0;
    canvas->SetFont(font);
    SIZE extent = {0, 0};
    ::GetTextExtentPoint32W(canvas->GetDC(), text.c_str() + first, count, &extent);
    return extent.cx;
}

}  // namespace

void DrawFittedText(VelCanvas* canvas, const std::wstring& text, const VelPoint& point, const SIZE& size,
                    VelFont* normalFont, VelFont* highlightFont, const VelColor& normalColor,
                    const VelColor& highlightColor, int highlightStart, int highlightLength)
{
    // A row's match range can outlive a change of its text; never read past it.
    const int length = static_cast<int>(text.size());
    const int start = std::min(std::max(highlightStart, 0), length);
    const int count = std::min(std::max(highlightLength, 0), length - start);

    int width = 0;
    if (start > 0) {
        DrawRun(canvas, text, 0, start, point, normalFont, normalColor);
        width = MeasureRun(canvas, text, 0, start, size.cx);
    }
    // Most rows have no match: no empty run drawn and measured for them.
    if (count > 0) {
        DrawRun(canvas, text, start, count, VelPoint(point.x + width, point.y), highlightFont, highlightColor);
        width += MeasureRun(canvas, text, start, count, size.cx - width);
    }
    if (start + count < length)
        DrawRun(canvas, text, start + count, length - start - count, VelPoint(point.x + width, point.y), normalFont,
                normalColor);
}

VelFittedLine DrawFittedTextInBox(VelCanvas* canvas, const std::wstring& text, const VelPoint& point, const SIZE& size,
                                  VelFont* normalFont, VelFont* highlightFont, const VelColor& normalColor,
                                  const VelColor& highlightColor, int highlightStart, int highlightLength,
                                  int minPoints)
{
    const int length = static_cast<int>(text.size());
    const int start = std::min(std::max(highlightStart, 0), length);
    const int count = std::min(std::max(highlightLength, 0), length - start);
    const VelFittedLine line =
        FitLineWith(text, normalFont->GetPointSize(), minPoints, size.cx, [&](const VelFittedLine& candidate) {
            VelFont* normal = SizedFont(normalFont, candidate.points);
            const int all = int(candidate.text.size());
            if (count == 0)
                return MeasureText(canvas, normal, candidate.text, 0, all);
            const std::pair<int, int> run = FittedRun(candidate, start, count);
            return MeasureText(canvas, normal, candidate.text, 0, run.first) +
                   MeasureText(canvas, SizedFont(highlightFont, candidate.points), candidate.text, run.first,
                               run.second) +
                   MeasureText(canvas, normal, candidate.text, run.first + run.second, all - run.first - run.second);
        });
    const std::pair<int, int> run = count == 0 ? std::make_pair(0, 0) : FittedRun(line, start, count);
    VelFont* sized = SizedFont(normalFont, line.points);
    // A smaller size stands in the middle of the line the own size would fill.
    int lift = 0;
    if (sized != normalFont) {
        const TEXTMETRICW own = canvas->GetTextMetrics(normalFont).metrics;
        const TEXTMETRICW small = canvas->GetTextMetrics(sized).metrics;
        lift = std::max(0L, (own.tmHeight + own.tmExternalLeading) - (small.tmHeight + small.tmExternalLeading)) / 2;
    }
    DrawFittedText(canvas, line.text, VelPoint(point.x, point.y + lift), SIZE{size.cx, size.cy - lift}, sized,
                   SizedFont(highlightFont, line.points), normalColor, highlightColor, run.first, run.second);
    return line;
}
