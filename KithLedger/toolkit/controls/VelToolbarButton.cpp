/*
 * Draws a toolbar entry as an optional image above, below or without a caption band, and keeps the
 * state that drawing reads. Each setter stores its value and raises the changed notification.
 * ChooseImage picks the highlighted, selected or plain image, and Paint centres that image in the
 * space the caption band leaves free. At every paint the caption's point size comes from a shared
 * callback when one is set, and otherwise from the button's own font.
 */
#include "VelToolbarButton.h"

#include "VelCanvas.h"
#include "VelCanvasTextState.h"
#include "VelFontFit.h"
#include "VelTheme.h"

namespace {

// These are the bold and normal weights of the GDI font weight scale, and SetBold switches between
// them.
const int kBoldWeight = 700;
const int kNormalWeight = 400;
// The centring flags are ORed into whatever format the canvas already holds, so the caption sits
// centred both ways in its band.
const UINT kCentred = DT_CENTER | DT_VCENTER;

}  // namespace

VelToolbarButton::VelToolbarButton(int id, const std::wstring& text, VelBitmap* image, VelBitmap* selectedImage,
                                   VelBitmap* highlightedImage, DWORD style, VelObject* parent, const std::string& name)
    : VelToolbarItem(id, parent, name), m_style(style), m_text(text), m_font(L"verdana", 8, 0, VelFont::ClearType),
      m_image(image), m_selectedImage(selectedImage), m_highlightedImage(highlightedImage), m_size{0, 0}
{
    // The built-in face and size apply only when no theme is current.
    if (CurrentTheme)
        m_font.Assign(*CurrentTheme->GetToolbarItemFont());
}

const wchar_t* VelToolbarButton::GetClassName() const { return L"VelToolbarButton"; }

void VelToolbarButton::SetStyle(DWORD style) { m_style = style; }
DWORD VelToolbarButton::GetStyle() const { return m_style; }

void VelToolbarButton::SetText(const std::wstring& text)
{
    m_text = text;
    // The notification is raised even when the new text equals the old one.
    RaiseChanged();
}

const std::wstring& VelToolbarButton::GetText() const { return m_text; }

void VelToolbarButton::SetBold(bool bold)
{
    m_font.SetWeight(bold ? kBoldWeight : kNormalWeight);
    RaiseChanged();
}

// The three image setters share this body through the reference to their member. The images are
// only pointed to and are never freed here.
void VelToolbarButton::SetImageField(VelBitmap*& field, VelBitmap* image)
{
    field = image;
    RaiseChanged();
}

void VelToolbarButton::SetImage(VelBitmap* image) { SetImageField(m_image, image); }
VelBitmap* VelToolbarButton::GetImage() const { return m_image; }
void VelToolbarButton::SetHighlightedImage(VelBitmap* image) { SetImageField(m_highlightedImage, image); }
VelBitmap* VelToolbarButton::GetHighlightedImage() const { return m_highlightedImage; }
void VelToolbarButton::SetSelectedImage(VelBitmap* image) { SetImageField(m_selectedImage, image); }
VelBitmap* VelToolbarButton::GetSelectedImage() const { return m_selectedImage; }

void VelToolbarButton::GetSize(SIZE& size) const { size = m_size; }
void VelToolbarButton::SetSize(const SIZE& size) { m_size = size; }

void VelToolbarButton::RaiseClick()
{
    // Flipping the flag before the base raises Click lets handlers read the new selected state.
    if (m_style & kStyleToggle)
        SetSelected(!IsSelected());
    VelToolbarItem::RaiseClick();
}

const VelBitmap* VelToolbarButton::ChooseImage() const
{
    // Without kStyleImage no image is drawn, even when one is set.
    if (!(m_style & kStyleImage))
        return nullptr;
    // Highlight takes precedence over selection, and each state falls back to the next image when
    // its own is null.
    if (IsHighlighted() && m_highlightedImage)
        return m_highlightedImage;
    if (IsSelected() && m_selectedImage)
        return m_selectedImage;
    return m_image;
}

void VelToolbarButton::Paint(VelCanvas* canvas, const RECT& rect)
{
    if (!IsVisible())
        return;
    VelCanvasTextState state(canvas);
    canvas->SetFont(&m_font);
    const TEXTMETRICW metrics = canvas->GetTextMetrics(nullptr).metrics;
    // The band is one caption line tall, for example 13 + 2 = 15 pixels.
    const int band = metrics.tmHeight + metrics.tmExternalLeading;
    const VelRect area(rect);
    const int width = area.GetWidth();
    const int height = area.GetHeight();
    const bool hasText = !m_text.empty();

    if (const VelBitmap* image = ChooseImage()) {
        // An image narrower than the area is centred: a 32-pixel image in 60 pixels starts 14
        // pixels in. A wider one starts at the left edge.
        const int x = image->GetWidth() < width ? area.left + (width - image->GetWidth()) / 2 : area.left;
        int y = area.top;
        if (hasText) {
            // With a caption the image is centred in the height the band leaves. For height 60,
            // band 15 and an image 32 tall, y = top + (45 - 32) / 2 = top + 6. With
            // kStyleTextAbove it then moves down by one band, below the caption.
            if (image->GetHeight() < height - band)
                y = area.top + (height - band - image->GetHeight()) / 2;
            if (m_style & kStyleTextAbove)
                y += band;
        } else if (image->GetHeight() < height) {
            y = area.top + (height - image->GetHeight()) / 2;
        }
        canvas->DrawBitmap(*image, VelPoint(x, y), SRCCOPY);
    }

    // A caption is drawn only when a text style bit is set and the text is not empty.
    if ((m_style & (kStyleTextBelow | kStyleTextAbove)) && hasText) {
        // The caption's colours are the button's own, whatever the theme.
        canvas->SetTextColor(VelColor(255, 255, 255));
        canvas->SetTextFormat(canvas->GetTextFormat() | kCentred);
        canvas->SetOpaque(false);
        canvas->SetBackColor(VelColor(0, 0, 0));
        // When both text bits are set, the band goes at the top.
        const int top = (m_style & kStyleTextAbove) ? area.top : area.bottom - band;
        // When the callback is set, it gives the size shared by the buttons side by side. The tab
        // bar sets it.
        VelPointSizeScope shared(canvas, m_captionPoints ? m_captionPoints(canvas) : m_font.GetPointSize());
        DrawFittedLine(canvas, m_text, VelPoint(area.left, top), SIZE{width, band});
    }
}
