#include "VelButtonWindowLess.h"

#include "VelBitmap.h"
#include "VelCanvas.h"
#include "VelCanvasTextState.h"
#include "VelFontFit.h"
#include "VelTheme.h"

static_assert(sizeof(VelBitmap*) <= sizeof(DWORD_PTR), "an image pointer travels in a data word");

VelButtonWindowLess::VelButtonWindowLess(int buttonId, const std::wstring& caption, VelBitmap* image, DWORD_PTR data2,
                                         DWORD_PTR data3, DWORD_PTR data, VelObject* parent, const std::string& name)
    : VelButton(buttonId, caption, image, data2, data3, data, parent, name), m_textFormat(kDefaultTextFormat),
      m_subTextFont(nullptr), m_captionPoints(0)
{
}

VelButtonWindowLess::~VelButtonWindowLess() = default;

const wchar_t* VelButtonWindowLess::GetClassName() const { return L"VelButtonWindowLess"; }

void VelButtonWindowLess::InvalidateWhole() { InvalidateRect(GetClientRect()); }

void VelButtonWindowLess::SetSubText(const std::wstring& text)
{
    m_subText = text;
    InvalidateWhole();
}

const std::wstring& VelButtonWindowLess::GetSubText() const { return m_subText; }

void VelButtonWindowLess::SetSubTextFont(VelFont* font)
{
    m_subTextFont = font;
    InvalidateWhole();
}

VelFont* VelButtonWindowLess::GetSubTextFont() const { return m_subTextFont; }

void VelButtonWindowLess::SetTextFormat(UINT format)
{
    m_textFormat = format;
    InvalidateWhole();
}

UINT VelButtonWindowLess::GetTextFormat() const { return m_textFormat; }

VelBitmap* VelButtonWindowLess::GetPressedImage() const
{
    return reinterpret_cast<VelBitmap*>(std::uintptr_t(GetData2()));
}

void VelButtonWindowLess::SetCaptionPoints(int points)
{
    if (points == m_captionPoints)
        return;
    m_captionPoints = points;
    InvalidateWhole();
}

// The images are the whole look.
void VelButtonWindowLess::PaintFace(VelCanvas*, const RECT&) {}

namespace {

int LineHeight(VelCanvas* canvas, VelFont* font)
{
    const TEXTMETRICW metrics = canvas->GetTextMetrics(font).metrics;
    return metrics.tmHeight + metrics.tmExternalLeading;
}

}  // namespace

void VelButtonWindowLess::PaintContent(VelCanvas* canvas, const RECT& rect)
{
    const VelRect area(rect);
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    VelBitmap* image = GetState() == kStatePressed ? GetPressedImage() : GetImage();
    if (image)
        canvas->DrawBitmap(*image, VelPoint(area.left, area.top), SRCCOPY);
    const std::wstring& caption = GetText();
    if (caption.empty())
        return;

    VelCanvasTextState state(canvas);
    VelFont* font = GetFont() ? GetFont() : CurrentTheme->GetTextFont();
    canvas->SetFont(font);
    canvas->SetOpaque(false);
    canvas->SetTextColor(GetColor());
    canvas->SetTextFormat(m_textFormat);
    const bool twoLines = !m_subText.empty();
    VelFont* subFont = m_subTextFont ? m_subTextFont : font;
    const int textWidth = width - kTextIndentPixels;
    if (!twoLines && (m_textFormat & DT_VCENTER)) {
        DrawFittedLine(canvas, caption, VelPoint(area.left + kCentredInsetPixels, area.top),
                       SIZE{width - 2 * kCentredInsetPixels, height});
        return;
    }
    VelFittedLine line;
    {
        // The shared size where the caption fits there, else smaller as it must.
        VelPointSizeScope shared(canvas, m_captionPoints > 0 ? m_captionPoints : font->GetPointSize());
        line = FitLine(canvas, caption, textWidth);
    }
    // Two lines only for a caption that even the smallest size would cut.
    if (line.text != caption &&
        (twoLines ? PaintWrapped(canvas, area, font, subFont) : PaintWrappedAlone(canvas, area)))
        return;
    int captionHeight = 0;
    {
        VelPointSizeScope sized(canvas, line.points);
        captionHeight = LineHeight(canvas, canvas->GetFont());
    }
    const int subHeight = LineHeight(canvas, subFont);
    int captionTop = area.top + kCaptionTopPixels;
    // The second line is placed from its own line height, not from the caption's.
    int subTop = area.top + kSubTextGapPixels + subHeight;
    if (twoLines && subTop + subHeight > area.bottom) {
        // A face too low for those places: the two lines as one block in its middle.
        captionTop = area.top + (height - captionHeight - subHeight) / 2;
        subTop = captionTop + captionHeight;
    }
    DrawFittedLine(canvas, line, VelPoint(area.left + kTextStartPixels, captionTop), SIZE{textWidth, captionHeight});
    if (!twoLines)
        return;
    canvas->SetFont(subFont);
    DrawFittedLine(canvas, m_subText, VelPoint(area.left + kTextStartPixels, subTop), SIZE{textWidth, subHeight});
}

bool VelButtonWindowLess::PaintWrappedAlone(VelCanvas* canvas, const VelRect& area)
{
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    VelWrappedLines lines;
    if (!FitTwoLines(canvas, GetText(), width - kTextIndentPixels, height - 2 * kWrappedInsetPixels, &lines))
        return false;
    const int top = area.top + (height - 2 * lines.lineHeight) / 2;
    const SIZE lineSize{width - kTextIndentPixels, lines.lineHeight};
    VelPointSizeScope sized(canvas, lines.points);
    canvas->DrawText(lines.first, VelPoint(area.left + kTextStartPixels, top), lineSize);
    canvas->DrawText(lines.second, VelPoint(area.left + kTextStartPixels, top + lines.lineHeight), lineSize);
    return true;
}

bool VelButtonWindowLess::PaintWrapped(VelCanvas* canvas, const VelRect& area, VelFont* font, VelFont* subFont)
{
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    const int subHeight = LineHeight(canvas, subFont);
    VelWrappedLines lines;
    if (!FitTwoLines(canvas, GetText(), width - kTextIndentPixels, height - 2 * kWrappedInsetPixels - subHeight,
                     &lines))
        return false;
    // The three lines as one block in the middle of the face.
    const int top = area.top + (height - 2 * lines.lineHeight - subHeight) / 2;
    const SIZE lineSize{width - kTextIndentPixels, lines.lineHeight};
    {
        VelPointSizeScope sized(canvas, lines.points);
        canvas->DrawText(lines.first, VelPoint(area.left + kTextStartPixels, top), lineSize);
        canvas->DrawText(lines.second, VelPoint(area.left + kTextStartPixels, top + lines.lineHeight), lineSize);
    }
    canvas->SetFont(subFont);
    DrawFittedLine(canvas, m_subText, VelPoint(area.left + kTextStartPixels, top + 2 * lines.lineHeight),
                   SIZE{width - kTextIndentPixels, subHeight});
    canvas->SetFont(font);
    return true;
}
