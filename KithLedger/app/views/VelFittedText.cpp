#include "VelFittedText.h"
#include "VelSpinLock.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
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

// What a font measures by: its handle, its description and its own size.
struct FontStamp {
    HFONT handle;
    uint64_t description;
    bool operator==(const FontStamp& other) const { return handle == other.handle && description == other.description; }
};

const uint64_t kHashStart = 14695981039346656037ull;
uint64_t Mix(uint64_t hash, uint64_t value) { return (hash ^ value) * 1099511628211ull; }

FontStamp StampOf(const VelFont* font)
{
    if (!font)
        return FontStamp{nullptr, 0};
    static_assert(sizeof(LOGFONTW) % sizeof(uint32_t) == 0, "a description of whole words");
    const LOGFONTW& description = font->GetLogFont();
    uint64_t hash = kHashStart;
    for (size_t at = 0; at < sizeof description; at += sizeof(uint32_t)) {
        uint32_t word;
        std::memcpy(&word, reinterpret_cast<const char*>(&description) + at, sizeof word);
        hash = Mix(hash, word);
    }
    return FontStamp{font->GetHandle(), Mix(hash, uint32_t(font->GetPointSize()))};
}

// Everything a line's fit depends on. The screen's dots per inch are not
// asked (each asking is a round trip to the window system): a font's
// description holds its height for the screen it was made for.
struct FitKey {
    const std::wstring* text;
    int width;
    int start;
    int count;
    int minPoints;
    FontStamp normal;
    FontStamp highlight;
    uint64_t hash;
};

FitKey MakeFitKey(const std::wstring& text, int width, int start, int count, int minPoints, const VelFont* normal,
                  const VelFont* highlight)
{
    // The highlight font measures only a highlighted run.
    FitKey key{&text,     width, start, count, minPoints, StampOf(normal), StampOf(count > 0 ? highlight : nullptr),
               kHashStart};
    for (wchar_t c : text)
        key.hash = Mix(key.hash, uint16_t(c));
    for (int value : {width, start, count, minPoints})
        key.hash = Mix(key.hash, uint32_t(value));
    key.hash = Mix(Mix(key.hash, key.normal.description), key.highlight.description);
    return key;
}

// A line fitted, its two fonts at the size chosen (kept for the process),
// and how far a smaller size stands down to sit in the middle.
struct Fit {
    VelFittedLine line;
    VelFont* normal;
    VelFont* highlight;
    int lift;
};

// Lines fitted lately. A row that scrolls into view is painted again at each
// step of the scroll, and fitting its lines (measuring their text) is most of
// what painting it costs. A few screens of lines, however many rows the list
// holds: each line is found by all its fit depends on, so a changed text,
// width or font is a line not seen before.
class FitCache {
public:
    // False when the line is not kept.
    bool Find(const FitKey& key, Fit& fit)
    {
        VelSpinLock::Guard hold(m_lock);
        Entry* set = SetOf(key);
        for (size_t way = 0; way < kWays; ++way) {
            Entry& entry = set[way];
            if (!entry.Matches(key))
                continue;
            fit = entry.fit;
            if (entry.sameText)
                fit.line.text = *key.text;
            entry.age = ++m_clock;
            return true;
        }
        return false;
    }

    void Keep(const FitKey& key, const Fit& fit)
    {
        VelSpinLock::Guard hold(m_lock);
        Entry* set = SetOf(key);
        Entry* oldest = set;
        for (size_t way = 1; way < kWays; ++way)
            if (set[way].age < oldest->age)
                oldest = &set[way];
        Entry& entry = *oldest;
        entry.used = true;
        entry.key = key;
        entry.key.text = nullptr;
        entry.text = *key.text;
        // Most lines fit as they are: their text is kept once.
        entry.sameText = fit.line.text == *key.text;
        entry.fit.line = fit.line;
        if (entry.sameText)
            entry.fit.line.text.clear();
        entry.fit.normal = fit.normal;
        entry.fit.highlight = fit.highlight;
        entry.fit.lift = fit.lift;
        entry.age = ++m_clock;
    }

private:
    static const size_t kSets = 32;  // a power of two
    static const size_t kWays = 2;

    struct Entry {
        bool used = false;
        bool sameText = false;
        uint32_t age = 0;
        FitKey key{};
        std::wstring text;
        Fit fit{};

        bool Matches(const FitKey& other) const
        {
            return used && key.hash == other.hash && key.width == other.width && key.start == other.start &&
                   key.count == other.count && key.minPoints == other.minPoints && key.normal == other.normal &&
                   key.highlight == other.highlight && text == *other.text;
        }
    };

    Entry* SetOf(const FitKey& key) { return &m_entries[(key.hash ^ (key.hash >> 29)) & (kSets - 1)][0]; }

    VelSpinLock m_lock;
    uint32_t m_clock = 0;
    Entry m_entries[kSets][kWays];
};

FitCache& Fits()
{
    static FitCache cache;
    return cache;
}

// The line fitted to the width: both fonts at the size chosen, the highlight on the run it covers.
VelFittedLine FitInBox(VelCanvas* canvas, const std::wstring& text, int width, VelFont* normalFont,
                       VelFont* highlightFont, int start, int count, int minPoints)
{
    return FitLineWith(text, normalFont->GetPointSize(), minPoints, width, [&](const VelFittedLine& candidate) {
        VelFont* normal = SizedFont(normalFont, candidate.points);
        const int all = int(candidate.text.size());
        if (count == 0)
            return MeasureText(canvas, normal, candidate.text, 0, all);
        const std::pair<int, int> run = FittedRun(candidate, start, count);
        return MeasureText(canvas, normal, candidate.text, 0, run.first) +
               MeasureText(canvas, SizedFont(highlightFont, candidate.points), candidate.text, run.first, run.second) +
               MeasureText(canvas, normal, candidate.text, run.first + run.second, all - run.first - run.second);
    });
}

// A smaller size stands in the middle of the line the own size would fill.
int LiftOf(VelCanvas* canvas, VelFont* normalFont, VelFont* sized)
{
    if (sized == normalFont)
        return 0;
    const TEXTMETRICW own = canvas->GetTextMetrics(normalFont).metrics;
    const TEXTMETRICW small = canvas->GetTextMetrics(sized).metrics;
    return std::max(0L, (own.tmHeight + own.tmExternalLeading) - (small.tmHeight + small.tmExternalLeading)) / 2;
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
    const FitKey key = MakeFitKey(text, size.cx, start, count, minPoints, normalFont, highlightFont);
    Fit fit;
    if (!Fits().Find(key, fit)) {
        fit.line = FitInBox(canvas, text, size.cx, normalFont, highlightFont, start, count, minPoints);
        // A smaller font is looked up by the screen's dots per inch, which
        // takes a round trip to the window system: once a fit, not once a paint.
        fit.normal = SizedFont(normalFont, fit.line.points);
        fit.highlight = SizedFont(highlightFont, fit.line.points);
        fit.lift = LiftOf(canvas, normalFont, fit.normal);
        Fits().Keep(key, fit);
    }
    const VelFittedLine& line = fit.line;
    const std::pair<int, int> run = count == 0 ? std::make_pair(0, 0) : FittedRun(line, start, count);
    DrawFittedText(canvas, line.text, VelPoint(point.x, point.y + fit.lift), SIZE{size.cx, size.cy - fit.lift},
                   fit.normal, fit.highlight, normalColor, highlightColor, run.first, run.second);
    return line;
}
