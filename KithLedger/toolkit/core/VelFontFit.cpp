/*
 * Fits one line of text into a width by first shrinking the font one point at a time down to a
 * legible floor. Only after that does it cut the text with an ellipsis: a number in the middle,
 * and other text at its end, before a trailing count. FitLineWith holds this rule over any
 * measuring function. FitLine and DrawFittedLine measure on a canvas at each candidate size
 * through VelPointSizeScope, which borrows shrunk fonts from SizedFont's process-wide cache.
 * FitSharedPoints and FitTwoLines choose one size for several lines or for a two-line wrap, and
 * FittedPosition maps positions in the original text into the cut one.
 */
#include "VelFontFit.h"
#include "VelSpinLock.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <cwctype>
#include <map>
#include <memory>
#include <tuple>

namespace {

const wchar_t kEllipsis[] = L"\u2026";

int LineHeightOf(VelCanvas* canvas)
{
    const TEXTMETRICW metrics = canvas->GetTextMetrics(canvas->GetFont()).metrics;
    // Line spacing is the cell height plus the gap the font recommends between lines.
    return metrics.tmHeight + metrics.tmExternalLeading;
}

// Where a trailing "(digits)" starts, with the spaces before it; npos when the
// text has none.
size_t CountStart(const std::wstring& text)
{
    if (text.size() < 3 || text.back() != L')')
        return std::wstring::npos;
    const size_t open = text.rfind(L'(');
    // The shortest accepted count is "(d)": the text must end in ')' and at least one character
    // must stand between the last '(' and it.
    if (open == std::wstring::npos || open + 2 > text.size() - 1)
        return std::wstring::npos;
    for (size_t i = open + 1; i + 1 < text.size(); ++i)
        if (!std::iswdigit(text[i]))
            return std::wstring::npos;
    // For example, "Messages (3)" returns 8, so the blank before '(' goes with the count.
    size_t start = open;
    while (start > 0 && text[start - 1] == L' ')
        --start;
    return start;
}

// `keep` characters of the number around the ellipsis, the last digits
// getting the odd one; no blank left beside the ellipsis.
VelFittedLine CutInTheMiddle(const std::wstring& text, size_t keep, int points)
{
    // For example, keeping 5 of "5551234567" gives a tail of 3 and a head of 2, which yields
    // "55…567" with cutAt 2 and cutCount 5.
    const size_t tail = (keep + 1) / 2;
    size_t headEnd = keep - tail;
    while (headEnd > 0 && text[headEnd - 1] == L' ')
        --headEnd;
    size_t tailStart = text.size() - tail;
    while (tailStart < text.size() && text[tailStart] == L' ')
        ++tailStart;
    return VelFittedLine{text.substr(0, headEnd) + kEllipsis + text.substr(tailStart), points, true, headEnd,
                         tailStart - headEnd};
}

// The most characters, 1 to `most`, a shortening keeps within the width
// (shortenings widen as they keep more); 0 when not even one fits.
template <typename Shorten>
size_t MostKept(size_t most, const Shorten& shorten, const VelLineMeasure& measure, int width)
{
    // The binary search relies on widths growing with the count. With most 9 it tries 5, then 7 or
    // 2, and fits ends as the largest count measured within the width.
    size_t fits = 0;
    size_t low = 1;
    size_t high = most;
    while (low <= high) {
        const size_t middle = low + (high - low) / 2;
        if (measure(shorten(middle)) <= width) {
            fits = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return fits;
}

bool IsNumberSign(wchar_t c)
{
    return c == L'+' || c == L' ' || c == L'-' || c == L'(' || c == L')' || c == L'.' || c == L'#' || c == L'*' ||
           c == L'/' || c == L',' || c == L';';
}

// The letters of an extension ("x", "ext") or of a pause or wait ("p", "w").
bool IsNumberLetter(wchar_t c) { return std::wcschr(L"xXeEtTpPwW", c) != nullptr; }

// Sized copies by description, size and screen resolution.
typedef std::tuple<std::wstring, LONG, BYTE, BYTE, BYTE, BYTE, BYTE, int, int> SizedKey;

}  // namespace

VelFont* SizedFont(VelFont* font, int points)
{
    if (!font || font->GetPointSize() == points)
        return font;
    // The lock guards the map. Entries are never erased here, so a returned font lives until the
    // process ends.
    static VelSpinLock lock;
    static std::map<SizedKey, std::unique_ptr<VelFont>> fonts;
    const LOGFONTW& lf = font->GetLogFont();
    // The key holds every description field the copy depends on, plus the resolution, because
    // SetPointSize computes the height from the current screen resolution.
    const SizedKey key(lf.lfFaceName, lf.lfWeight, lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut, lf.lfCharSet,
                       lf.lfQuality, points, VelFont::GetScreenDpiY());
    VelSpinLock::Guard hold(lock);
    std::unique_ptr<VelFont>& sized = fonts[key];
    if (!sized) {
        // The copy keeps the original's description and then takes the new size.
        sized.reset(new VelFont(*font));
        sized->SetPointSize(points);
    }
    return sized.get();
}

VelPointSizeScope::VelPointSizeScope(VelCanvas* canvas, int points) : m_canvas(canvas), m_before(canvas->GetFont())
{
    // A null font, or one already at the requested size, leaves the canvas as it is.
    if (m_before && points != m_before->GetPointSize())
        m_canvas->SetFont(SizedFont(m_before, points));
}

VelPointSizeScope::~VelPointSizeScope()
{
    // The font is put back only when the scope changed it.
    if (m_canvas->GetFont() != m_before)
        m_canvas->SetFont(m_before);
}

bool IsNumberText(const std::wstring& text)
{
    int digits = 0;
    int letters = 0;
    // For example, "+1 555 0100 x12" has 10 digits and 1 letter, so it counts as a number; "ext"
    // has no digit, so it does not.
    for (wchar_t c : text) {
        if (c >= L'0' && c <= L'9')
            ++digits;
        else if (IsNumberLetter(c))
            ++letters;
        else if (!IsNumberSign(c))
            return false;
    }
    // A few letters among many digits; a word is not a number.
    return digits > 0 && 2 * letters <= digits;
}

VelFittedLine FitLineWith(const std::wstring& text, int ownPoints, int minPoints, int width,
                          const VelLineMeasure& measure)
{
    if (text.empty())
        return VelFittedLine{text, ownPoints, true, 0, 0};
    // Each size down to the floor is tried with the whole text first. When ownPoints is below
    // minPoints, this loop never runs and cutting starts at ownPoints.
    for (int points = ownPoints; points >= minPoints; --points) {
        const VelFittedLine whole{text, points, true, 0, 0};
        if (measure(whole) <= width)
            return whole;
    }
    // Cutting happens at the smaller of the two sizes, which is the floor in the usual case.
    const int points = std::min(ownPoints, minPoints);
    if (IsNumberText(text)) {
        // At most size - 1 characters are kept, so the ellipsis stands for at least one of them.
        const size_t keep = MostKept(
            text.size() - 1, [&](size_t n) { return CutInTheMiddle(text, n, points); }, measure, width);
        if (keep > 0)
            return CutInTheMiddle(text, keep, points);
        // Not even one character fits beside it, so the ellipsis stands alone for the whole text,
        // and fits records whether even that is within the width.
        VelFittedLine cut{kEllipsis, points, true, 0, text.size()};
        cut.fits = measure(cut) <= width;
        return cut;
    }
    const size_t countStart = CountStart(text);
    const std::wstring tail = countStart == std::wstring::npos ? std::wstring() : text.substr(countStart);
    const std::wstring head = countStart == std::wstring::npos ? text : text.substr(0, countStart);
    // Keeps the first `keep` characters of the head, then the ellipsis and the count. For example,
    // "Messages (3)" with keep 3 gives "Mes… (3)", with cutAt 3 and cutCount 5.
    auto cutAtEnd = [&](size_t keep) {
        return VelFittedLine{head.substr(0, keep) + kEllipsis + tail, points, true, keep, head.size() - keep};
    };
    if (!head.empty()) {
        const size_t keep = MostKept(head.size() - 1, cutAtEnd, measure, width);
        const VelFittedLine cut = cutAtEnd(keep);
        // A keep of 0 is still returned when the bare ellipsis with the count fits.
        if (keep > 0 || measure(cut) <= width)
            return cut;
    }
    // Not even one letter beside the count: the count alone, whole.
    VelFittedLine alone{tail.empty() ? std::wstring(kEllipsis) : tail.substr(tail.find(L'(')), points, true, 0, 0};
    alone.fits = measure(alone) <= width;
    return alone;
}

VelFittedLine FitLine(VelCanvas* canvas, const std::wstring& text, int width)
{
    const int own = canvas->GetFont()->GetPointSize();
    // The floor is the legible floor, or the font's own size when that is smaller, so a small font
    // is never enlarged.
    return FitLineWith(text, own, std::min(own, kLegibleFloorPoints), width, [canvas](const VelFittedLine& line) {
        VelPointSizeScope sized(canvas, line.points);
        return int(canvas->MeasureText(line.text).cx);
    });
}

size_t FittedPosition(const VelFittedLine& line, size_t position)
{
    // For example, with cutAt 2 and cutCount 5 on "55…567", position 1 stays 1, positions 2 to 6
    // map to 2 (the ellipsis), and 8 maps to 8 - 5 + 1 = 4.
    if (line.cutCount == 0 || position < line.cutAt)
        return std::min(position, line.text.size());
    if (position < line.cutAt + line.cutCount)
        return line.cutAt;
    return std::min(position - line.cutCount + 1, line.text.size());
}

int FitSharedPoints(VelCanvas* canvas, const std::vector<VelSharedLine>& lines)
{
    if (lines.empty())
        return 0;
    VelFont* before = canvas->GetFont();
    int shared = INT_MAX;
    for (const VelSharedLine& line : lines) {
        const int own = line.font->GetPointSize();
        const int floor = std::min(own, kLegibleFloorPoints);
        int points = own;
        // The loop stops at the floor without measuring there, so a line that never fits reports
        // the floor.
        for (; points > floor; --points) {
            canvas->SetFont(SizedFont(line.font, points));
            if (canvas->MeasureText(line.text).cx <= line.width)
                break;
        }
        shared = std::min(shared, points);
    }
    // The loop leaves the last size it tried selected, so the font from before the loop is put
    // back.
    canvas->SetFont(before);
    return shared;
}

bool FitTwoLines(VelCanvas* canvas, const std::wstring& text, int width, int height, VelWrappedLines* lines)
{
    const int own = canvas->GetFont()->GetPointSize();
    const int floor = own < kLegibleFloorPoints ? own : kLegibleFloorPoints;
    for (int points = own; points >= floor; --points) {
        VelPointSizeScope sized(canvas, points);
        const int lineHeight = LineHeightOf(canvas);
        // Sizes at which two lines would be taller than the box are skipped without measuring.
        if (2 * lineHeight > height)
            continue;
        // The latest break whose first line fits leaves the least for the second.
        for (size_t space = text.rfind(L' '); space != std::wstring::npos && space > 0;
             space = text.rfind(L' ', space - 1)) {
            const std::wstring first = text.substr(0, space);
            if (canvas->MeasureText(first).cx > width)
                continue;
            // Blanks after the break are skipped; when only blanks follow a break, there is no
            // second line there.
            const size_t rest = text.find_first_not_of(L' ', space);
            if (rest == std::wstring::npos)
                continue;
            const std::wstring second = text.substr(rest);
            if (canvas->MeasureText(second).cx > width)
                break;
            *lines = VelWrappedLines{first, second, points, lineHeight};
            return true;
        }
    }
    return false;
}

void DrawFittedLine(VelCanvas* canvas, const std::wstring& text, const VelPoint& point, const SIZE& size)
{
    DrawFittedLine(canvas, FitLine(canvas, text, size.cx), point, size);
}

void DrawFittedLine(VelCanvas* canvas, const VelFittedLine& line, const VelPoint& point, const SIZE& size)
{
    const UINT format = canvas->GetTextFormat();
    // Never past the box; what is too wide even so keeps its start, not an ellipsis of the platform's.
    UINT drawn = format & ~UINT(DT_NOCLIP);
    if (!line.fits)
        drawn &= ~UINT(DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS);
    if (drawn != format)
        canvas->SetTextFormat(drawn);
    // The own size's line height is taken before the scope changes the font, so that a smaller
    // size can be centred in it.
    const int ownHeight = LineHeightOf(canvas);
    {
        VelPointSizeScope sized(canvas, line.points);
        // A smaller size stands in the middle of the line the own size would fill.
        const int lift = (format & (DT_VCENTER | DT_BOTTOM)) ? 0 : std::max(0, ownHeight - LineHeightOf(canvas)) / 2;
        canvas->DrawText(line.text, VelPoint(point.x, point.y + lift), SIZE{size.cx, size.cy - lift});
    }
    // The caller's format is put back so that later drawing is not affected.
    if (drawn != format)
        canvas->SetTextFormat(format);
}

void DrawNumberOrText(VelCanvas* canvas, const std::wstring& text, const VelPoint& point, const SIZE& size)
{
    if (IsNumberText(text))
        DrawFittedLine(canvas, text, point, size);
    else
        canvas->DrawText(text, point, size);
}
