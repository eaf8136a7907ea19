/*
 * Supplies the list views' look: fixed colours, seven Verdana fonts, three precomputed vertical
 * gradients, grid and key drawing, and images loaded from the theme module. Images are read on
 * first request, checked, and cached in m_images, which owns them. The medium-font text metrics
 * are filled in lazily from the first canvas that asks. DrawKeyCaption refits its two key-caption
 * fonts through FitKeyCaptionFonts, but only when the face height or the screen DPI has changed
 * since the last fit.
 */
#include "VelKlTheme.h"

#include "VelContactItem.h"
#include "VelKlResourceIds.h"
#include "VelCanvasTextState.h"
#include "VelThemeLibrary.h"
#include "VelResourceLibrary.h"

#include <algorithm>
#include <cstdint>
#include <climits>
#include <cstring>
#include <memory>

namespace {

// Each of the three gradients is computed with this many levels.
const unsigned kGradientLevels = 32;
// Passed to Lighten on both selection stops to build the pressed-row gradient.
const float kPressedLightening = 0.15f;
// Passed to Darken on a line's own colour to give the colour of its matched run.
const float kMatchDarkening = 0.4f;
// Only this state draws the pressed key face; every other state draws the plain face.
const int kKeyPressedState = 2;

const wchar_t kFace[] = L"verdana";
// Weight of the bold fonts; the regular ones are built with weight 0.
const int kBold = 700;

// Shared by the window, grid, item and toolbar backgrounds.
const VelColor kSlate(58, 69, 85);
const VelColor kWhite(255, 255, 255);
const VelColor kSelectionTop(100, 121, 149);
const VelColor kSelectionBottom(64, 77, 95);
// The rows' first lines: warm for a favourite or a missed call, pale tints
// for the rest.
const VelColor kFavoriteName(222, 125, 57);
const VelColor kMissedCall(222, 85, 49);
// Shared by outgoing calls and received messages.
const VelColor kPaleGreen(222, 255, 222);
const VelColor kPaleYellow(255, 255, 222);
const VelColor kPaleCyan(222, 255, 255);

// Writes into the caller's colour and returns that same object, so a getter can be passed straight
// into a fill or draw call, as DrawGridThickLine does.
VelColor& Set(VelColor& color, const VelColor& value)
{
    color = value;
    return color;
}

// Works on a copy, so the constants it is given stay unchanged.
VelColor Lightened(VelColor color, float f)
{
    color.Lighten(f);
    return color;
}

// A two-stop ramp, top to bottom.
void AddStops(VelGradient& gradient, const VelColor& top, const VelColor& bottom)
{
    gradient.AddColorPoint(0, top);
    gradient.AddColorPoint(100, bottom);
}

// Saves the canvas's state for one scope.
class SavedState {
public:
    // Restores in the destructor, so every way out of the scope undoes the save exactly once.
    // Copying is deleted because a copy would restore a second time.
    explicit SavedState(VelCanvas* canvas) : m_canvas(canvas) { m_canvas->SaveState(); }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;
    ~SavedState() { m_canvas->RestoreState(); }

private:
    VelCanvas* m_canvas;
};

}  // namespace

// Every level of the gradients is computed, the group header's too: a canvas
// that fills in bands reads every level, and an uncomputed one is black.
VelKlTheme::VelKlTheme()
    : m_smallFont(kFace, 9, 0), m_smallBoldFont(kFace, 9, kBold), m_tinyFont(kFace, 8, 0),
      m_tinyBoldFont(kFace, 8, kBold), m_mediumFont(kFace, 11, 0), m_mediumBoldFont(kFace, 11, kBold),
      m_hugeFont(kFace, 24, 0), m_pen(PS_SOLID, 1, kWhite), m_groupHeaderGradient(kGradientLevels, false),
      m_selectionGradient(kGradientLevels, false), m_pressedGradient(kGradientLevels, false), m_mediumMetrics(),
      m_keyLabelFont(m_tinyBoldFont), m_keySubLabelFont(m_tinyFont), m_keyFitFaceHeight(-1), m_keyFitDpi(0)
{
    AddStops(m_groupHeaderGradient, VelColor(106, 130, 166), VelColor(59, 70, 88));
    AddStops(m_selectionGradient, kSelectionTop, kSelectionBottom);
    // The pressed ramp has the selection ramp's shape with both of its stops lightened.
    AddStops(m_pressedGradient, Lightened(kSelectionTop, kPressedLightening),
             Lightened(kSelectionBottom, kPressedLightening));
    // The constructor has no canvas to measure with, so the cache is marked stale and
    // GetMediumTextMetrics fills it on first use.
    m_mediumMetrics.stale = 1;
    // The data side makes the contact pictures to fit the row's picture column.
    VelContactItem::SetThumbnailSide(GetMetrics().GetPictureColumnWidth());
}

VelKlTheme::~VelKlTheme() {}

VelColor& VelKlTheme::GetBackgroundColor(VelColor& c) { return Set(c, kSlate); }
VelColor& VelKlTheme::GetGridBackgroundColor(VelColor& c) { return Set(c, kSlate); }
VelColor& VelKlTheme::GetStaticTextColor(VelColor& c) { return Set(c, VelColor(0, 0, 0)); }
VelColor& VelKlTheme::GetButtonFaceColor(VelColor& c) { return Set(c, VelColor(206, 235, 206)); }
VelColor& VelKlTheme::GetButtonPressedFaceColor(VelColor& c) { return Set(c, VelColor(226, 255, 226)); }
VelColor& VelKlTheme::GetButtonAltFaceColor(VelColor& c) { return Set(c, VelColor(164, 188, 164)); }
VelColor& VelKlTheme::GetButtonDisabledFaceColor(VelColor& c) { return Set(c, VelColor(76, 76, 76)); }
VelColor& VelKlTheme::GetItemColor(VelColor& c) { return Set(c, kSlate); }
VelColor& VelKlTheme::GetItemTextColor(VelColor& c) { return Set(c, VelColor(245, 245, 245)); }
VelColor& VelKlTheme::GetMenuItemColor(VelColor& c) { return Set(c, VelColor(233, 238, 238)); }
VelColor& VelKlTheme::GetMenuItemTextColor(VelColor& c) { return Set(c, VelColor(0, 0, 187)); }
VelColor& VelKlTheme::GetMenuPressedItemColor(VelColor& c) { return Set(c, VelColor(199, 121, 75)); }
VelColor& VelKlTheme::GetMenuPressedItemTextColor(VelColor& c) { return Set(c, VelColor(79, 79, 79)); }
VelColor& VelKlTheme::GetMenuDisabledItemColor(VelColor& c) { return Set(c, VelColor(233, 238, 238)); }
VelColor& VelKlTheme::GetMenuDisabledItemTextColor(VelColor& c) { return Set(c, VelColor(119, 119, 255)); }
VelColor& VelKlTheme::GetDimTextColor(VelColor& c) { return Set(c, VelColor(179, 179, 179)); }
VelColor& VelKlTheme::GetMenuBorderColor(VelColor& c) { return Set(c, VelColor(101, 147, 207)); }
VelColor& VelKlTheme::GetGroupHeaderColor(VelColor& c) { return Set(c, VelColor(44, 52, 63)); }
VelColor& VelKlTheme::GetGroupHeaderTextColor(VelColor& c) { return Set(c, kWhite); }
VelColor& VelKlTheme::GetToolbarButtonColor(VelColor& c) { return Set(c, VelColor(0, 58, 19)); }
VelColor& VelKlTheme::GetToolbarButtonTextColor(VelColor& c) { return Set(c, kWhite); }
VelColor& VelKlTheme::GetToolbarColor(VelColor& c) { return Set(c, kSlate); }
VelColor& VelKlTheme::GetToolbarTextColor(VelColor& c) { return Set(c, kWhite); }
VelColor& VelKlTheme::GetGridLineColor(VelColor& c) { return Set(c, VelColor(82, 94, 110)); }
VelColor& VelKlTheme::GetScrollTrackColor(VelColor& c) { return Set(c, VelColor(214, 217, 220)); }
// The active track keeps the idle track's colour, and the active thumb keeps the idle thumb's.
VelColor& VelKlTheme::GetScrollTrackActiveColor(VelColor& c) { return GetScrollTrackColor(c); }
VelColor& VelKlTheme::GetScrollThumbColor(VelColor& c) { return Set(c, VelColor(84, 102, 130)); }
VelColor& VelKlTheme::GetScrollThumbActiveColor(VelColor& c) { return GetScrollThumbColor(c); }
VelColor& VelKlTheme::GetKeypadColor(VelColor& c) { return Set(c, VelColor(58, 70, 86)); }
VelColor& VelKlTheme::GetMenuSeparatorColor(VelColor& c) { return Set(c, VelColor(154, 198, 255)); }
VelColor& VelKlTheme::GetGridLabelColor(VelColor& c) { return Set(c, kWhite); }
VelColor& VelKlTheme::GetFavoriteNameColor(VelColor& c) { return Set(c, kFavoriteName); }

// For example, a favourite's first line takes its matched run from the warm favourite colour
// darkened by kMatchDarkening. The result goes into c and is also returned.
VelColor& VelKlTheme::GetMatchedTextColor(const VelColor& lineColor, VelColor& c)
{
    c = lineColor;
    c.Darken(kMatchDarkening);
    return c;
}

VelColor& VelKlTheme::GetMissedCallColor(VelColor& c) { return Set(c, kMissedCall); }
VelColor& VelKlTheme::GetOutgoingCallColor(VelColor& c) { return Set(c, kPaleGreen); }
VelColor& VelKlTheme::GetIncomingCallColor(VelColor& c) { return Set(c, kPaleYellow); }
VelColor& VelKlTheme::GetReceivedMessageColor(VelColor& c) { return Set(c, kPaleGreen); }
VelColor& VelKlTheme::GetSentMessageColor(VelColor& c) { return Set(c, kPaleCyan); }
VelColor& VelKlTheme::GetTitleBarTopColor(VelColor& c) { return Set(c, VelColor(70, 85, 103)); }
VelColor& VelKlTheme::GetTitleBarBottomColor(VelColor& c) { return Set(c, VelColor(46, 52, 62)); }
VelColor& VelKlTheme::GetTabBarTopColor(VelColor& c) { return Set(c, VelColor(72, 85, 104)); }
VelColor& VelKlTheme::GetTabBarBottomColor(VelColor& c) { return Set(c, VelColor(44, 50, 57)); }
VelColor& VelKlTheme::GetContactBackgroundTopColor(VelColor& c) { return Set(c, VelColor(73, 87, 100)); }
VelColor& VelKlTheme::GetContactBackgroundBottomColor(VelColor& c) { return Set(c, VelColor(43, 54, 60)); }
VelColor& VelKlTheme::GetContactCaptionColor(VelColor& c) { return Set(c, kWhite); }

// The scroll bar overlays the whole control.
RECT& VelKlTheme::GetScrollbarRect(RECT& result, const RECT& rect)
{
    result = rect;
    return result;
}

VelFont* VelKlTheme::GetGroupHeaderFont() { return &m_mediumFont; }
VelFont* VelKlTheme::GetKeyFont() { return &m_tinyBoldFont; }
VelFont* VelKlTheme::GetKeySubFont() { return &m_tinyFont; }
VelFont* VelKlTheme::GetToolbarItemFont() { return &m_tinyFont; }
VelFont* VelKlTheme::GetLargeFont() { return &m_hugeFont; }
VelFont* VelKlTheme::GetMediumFont() { return &m_mediumFont; }
VelFont* VelKlTheme::GetMediumBoldFont() { return &m_mediumBoldFont; }
VelFont* VelKlTheme::GetSmallFont() { return &m_smallFont; }
VelFont* VelKlTheme::GetSmallBoldFont() { return &m_smallBoldFont; }
VelFont* VelKlTheme::GetTinyFont() { return &m_tinyFont; }
VelFont* VelKlTheme::GetTinyBoldFont() { return &m_tinyBoldFont; }

SIZE& VelKlTheme::GetKeySize(SIZE& size)
{
    // The key size is the plain face bitmap's size, or 0 by 0 when that image cannot be loaded.
    const VelBitmap* face = GetImage(kImageKeyFace);
    size = face ? face->GetSize() : SIZE{0, 0};
    return size;
}

// The separator stops short of both ends of the row, which keep the item colour.
void VelKlTheme::DrawGridLine(VelCanvas* canvas, const VelPoint& start, const VelPoint& end)
{
    // Only start.y sets the band's height; end.y is not read. For a row from x 0 to 320 with an
    // inset of 10, it fills item colour on 0–10, line colour on 10–310 and item colour on 310–320.
    const int bottom = start.y + GetMetrics().GetGridLineHeight();
    const int inset = GetMetrics().GetGridLineInset();
    VelColor item;
    VelColor line;
    GetItemColor(item);
    GetGridLineColor(line);
    FillWith(canvas, RECT{start.x, start.y, start.x + inset, bottom}, item);
    FillWith(canvas, RECT{start.x + inset, start.y, end.x - inset, bottom}, line);
    FillWith(canvas, RECT{end.x - inset, start.y, end.x, bottom}, item);
}

void VelKlTheme::DrawGridThickLine(VelCanvas* canvas, const VelPoint& start, const VelPoint& end)
{
    VelColor line;
    // Unlike DrawGridLine, the thick line spans the full width with no inset.
    FillWith(canvas, RECT{start.x, start.y, end.x, start.y + GetMetrics().GetGridLineHeight()}, GetGridLineColor(line));
}

void VelKlTheme::DrawGridLabel(VelCanvas* canvas, const std::wstring& text, const VelPoint& point)
{
    VelColor color;
    DrawTextWith(canvas, GetLargeFont(), GetGridLabelColor(color), point, text, nullptr, true);
}

void VelKlTheme::DrawSelectedItemBackground(VelCanvas* canvas, const RECT& rect)
{
    canvas->FillGradient(rect, m_selectionGradient, kGradientVertical);
}

void VelKlTheme::DrawPressedItemBackground(VelCanvas* canvas, const RECT& rect)
{
    canvas->FillGradient(rect, m_pressedGradient, kGradientVertical);
}

void VelKlTheme::DrawItemBackground(VelCanvas* canvas, const RECT& rect)
{
    VelColor color;
    canvas->SetBackColor(GetItemColor(color));
    canvas->FillRect(rect);
}

void VelKlTheme::DrawGroupHeaderBackground(VelCanvas* canvas, const RECT& rect)
{
    // Whatever FillGradient changes on the canvas is put back when saved goes out of scope.
    SavedState saved(canvas);
    canvas->FillGradient(rect, m_groupHeaderGradient, kGradientVertical);
}

void VelKlTheme::DrawGroupHeaderText(VelCanvas* canvas, const VelPoint& point, const std::wstring& text,
                                     const SIZE& size)
{
    // Centres the text in the row by the font's height. For example, a 40-pixel row with tmHeight
    // 18 puts y 11 pixels below point.y.
    const TEXTMETRICW& metrics = GetMediumTextMetrics(canvas)->metrics;
    const int y = point.y + (size.cy - metrics.tmHeight) / 2;
    const int left = point.x + GetMetrics().GetGroupHeaderIndent();
    // A long company or category ends in an ellipsis short of the row's edge.
    const SIZE box{std::max(0L, LONG(point.x + size.cx - GetMetrics().GetGridLineInset() - left)),
                   metrics.tmHeight + metrics.tmExternalLeading};
    const UINT format = canvas->GetTextFormat();
    // DT_NOCLIP is cleared so the ellipsis falls at the box's edge. The caller's format is put
    // back after drawing.
    canvas->SetTextFormat((format & ~UINT(DT_NOCLIP)) | DT_SINGLELINE | DT_END_ELLIPSIS);
    VelColor color;
    DrawTextWith(canvas, GetMediumFont(), GetGroupHeaderTextColor(color), VelPoint(left, y), text, &box, true);
    canvas->SetTextFormat(format);
}

void VelKlTheme::DrawGroupMark(VelCanvas* canvas, const RECT& rect, UINT imageId)
{
    // The mark sits at a fixed offset from the rect's top-left corner. Nothing is drawn when the
    // image is missing.
    const POINT offset = GetMetrics().GetGroupMarkOffset();
    if (const VelBitmap* mark = GetImage(imageId))
        canvas->DrawBitmap(*mark, VelPoint(rect.left + offset.x, rect.top + offset.y), SRCCOPY);
}

void VelKlTheme::DrawCollapsedGroupMark(VelCanvas* canvas, const RECT& rect)
{
    DrawGroupMark(canvas, rect, kImageGroupCollapsed);
}

void VelKlTheme::DrawExpandedGroupMark(VelCanvas* canvas, const RECT& rect)
{
    DrawGroupMark(canvas, rect, kImageGroupExpanded);
}

// Buttons get no face drawn in this theme.
void VelKlTheme::DrawButtonFace(VelCanvas*, const RECT&, int, const VelVisualObject*) {}

void VelKlTheme::DrawKeyBackground(VelCanvas* canvas, const RECT& rect, int, const VelVisualObject*)
{
    SavedState saved(canvas);
    VelColor color;
    FillWith(canvas, rect, GetKeypadColor(color));
}

VelRect VelKlTheme::GetKeyFaceRect(const RECT& rect, int state)
{
    // The face image is chosen by state exactly as DrawKeyFace chooses it, so the area matches the
    // bitmap that gets drawn.
    const VelBitmap* face = GetImage(state == kKeyPressedState ? kImageKeyFacePressed : kImageKeyFace);
    VelRect area(rect);
    if (!face)
        return area;
    // A face smaller than the rect is centred in it, and the area is then cut to the face's size.
    // For example, an 80-pixel key with a 60-pixel face gives left + 10 to left + 70. A face
    // larger than the rect leaves the rect as it is.
    if (face->GetWidth() < area.GetWidth())
        area.left += (area.GetWidth() - face->GetWidth()) / 2;
    if (face->GetHeight() < area.GetHeight())
        area.top += (area.GetHeight() - face->GetHeight()) / 2;
    area.right = std::min<LONG>(area.right, area.left + face->GetWidth());
    area.bottom = std::min<LONG>(area.bottom, area.top + face->GetHeight());
    return area;
}

void VelKlTheme::DrawKeyFace(VelCanvas* canvas, const RECT& rect, int state, const VelVisualObject*)
{
    const VelBitmap* face = GetImage(state == kKeyPressedState ? kImageKeyFacePressed : kImageKeyFace);
    if (!face)
        return;
    const VelRect area = GetKeyFaceRect(rect, state);
    canvas->DrawBitmap(*face, VelPoint(area.left, area.top), SRCCOPY);
}

namespace {

int LineHeight(VelCanvas* canvas)
{
    const TEXTMETRICW metrics = canvas->GetTextMetrics(nullptr).metrics;
    // A line's height counts the font's height plus its external leading.
    return metrics.tmHeight + metrics.tmExternalLeading;
}

int LineHeightIn(VelCanvas* canvas, VelFont* font)
{
    // Sets the font first and leaves it set, so a later draw uses the font just measured.
    canvas->SetFont(font);
    return LineHeight(canvas);
}

}  // namespace

// The key rows do not grow with the DPI as the fonts do: at a high DPI the
// fonts' own sizes would run off the face.
void VelKlTheme::FitKeyCaptionFonts(VelCanvas* canvas, int faceHeight)
{
    const int dpi = VelFont::GetScreenDpiY();
    // Recomputes only when the face height or the DPI has changed since the last fit. The initial
    // -1 and 0 force the first call to fit.
    if (faceHeight == m_keyFitFaceHeight && dpi == m_keyFitDpi)
        return;
    m_keyFitFaceHeight = faceHeight;
    m_keyFitDpi = dpi;
    // Keeps the label-to-sub-label gap in points as both fonts shrink. With both tiny fonts built
    // at 8 points, that gap is 0.
    const int subBelowLabel = m_tinyBoldFont.GetPointSize() - m_tinyFont.GetPointSize();
    // Each refit starts again from the fonts' own sizes, so a taller face can bring them back to
    // full size.
    m_keyLabelFont.Assign(m_tinyBoldFont);
    m_keySubLabelFont.Assign(m_tinyFont);
    // Steps down one point at a time and stops at the first size where both lines fit. If none
    // fits, both fonts are left at 1 point.
    for (int points = m_tinyBoldFont.GetPointSize(); points >= 1; --points) {
        m_keyLabelFont.SetPointSize(points);
        m_keySubLabelFont.SetPointSize(std::max(points - subBelowLabel, 1));
        if (LineHeightIn(canvas, &m_keyLabelFont) + LineHeightIn(canvas, &m_keySubLabelFont) <= faceHeight)
            return;
    }
}

void VelKlTheme::DrawKeyCaption(VelCanvas* canvas, const RECT& rect, const std::wstring& label,
                                const std::wstring& subLabel, const VelVisualObject*)
{
    const VelRect key(rect);
    // Layout always uses the unpressed face (state 0), so a pressed key's caption does not move.
    const VelRect face = GetKeyFaceRect(rect, 0);
    VelCanvasTextState text(canvas);
    SavedState saved(canvas);
    canvas->SetOpaque(false);
    // This has to run before the LineHeightIn calls below, which measure the fitted fonts.
    FitKeyCaptionFonts(canvas, face.GetHeight());
    canvas->SetTextFormat(DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (subLabel.empty()) {
        // One line has room for the key font's own size where two do not.
        if (LineHeightIn(canvas, &m_tinyBoldFont) > face.GetHeight())
            canvas->SetFont(&m_keyLabelFont);
        // A lone label is centred across the whole key's width and the face's height.
        canvas->DrawText(label, VelPoint(key.left, face.top), SIZE{key.GetWidth(), face.GetHeight()});
        return;
    }
    const int subHeight = LineHeightIn(canvas, &m_keySubLabelFont);
    const int labelHeight = LineHeightIn(canvas, &m_keyLabelFont);
    // Centres the pair of lines on the face. For example, a 40-pixel face with two 11-pixel lines
    // puts top 9 pixels below face.top. Measuring the label last leaves its font set for the first
    // DrawText.
    const int top = face.top + (face.GetHeight() - labelHeight - subHeight) / 2;
    canvas->DrawText(label, VelPoint(key.left, top), SIZE{key.GetWidth(), labelHeight});
    canvas->SetFont(&m_keySubLabelFont);
    // The sub-label starts directly under the label's line.
    canvas->DrawText(subLabel, VelPoint(key.left, top + labelHeight), SIZE{key.GetWidth(), subHeight});
}

namespace {

// Larger images are refused, as the image decoder refuses them.
const LONG kMaxImageSidePixels = 4096;

// A bitmap resource is a DIB without its file header. Its header's sizes
// come from the file and must be borne out by the resource's own size before
// the platform's loader reads the pixels they promise.
bool IsSoundDib(const BYTE* data, DWORD size)
{
    DWORD headerSize = 0;
    // Reading the header's size needs its first four bytes.
    if (size < sizeof(headerSize))
        return false;
    std::memcpy(&headerSize, data, sizeof(headerSize));
    LONG width = 0;
    LONG height = 0;
    WORD planes = 0;
    WORD bits = 0;
    DWORD compression = BI_RGB;
    DWORD colours = 0;
    uint64_t colourBytes = 0;
    uint64_t maskBytes = 0;
    // A core header holds only 16-bit sides, and its palette entries are 3-byte triples.
    if (headerSize == sizeof(BITMAPCOREHEADER) && size >= headerSize) {
        BITMAPCOREHEADER core;
        std::memcpy(&core, data, sizeof(core));
        width = core.bcWidth;
        height = core.bcHeight;
        planes = core.bcPlanes;
        bits = core.bcBitCount;
        colourBytes = sizeof(RGBTRIPLE);
    } else if (headerSize >= sizeof(BITMAPINFOHEADER) && headerSize <= size) {
        BITMAPINFOHEADER info;
        std::memcpy(&info, data, sizeof(info));
        width = info.biWidth;
        // A top-down bitmap's negative height is counted as its size. LONG_MIN cannot be negated,
        // so it stays negative and is refused below.
        height = info.biHeight < 0 && info.biHeight != LONG_MIN ? -info.biHeight : info.biHeight;
        planes = info.biPlanes;
        bits = info.biBitCount;
        compression = info.biCompression;
        colours = info.biClrUsed;
        colourBytes = sizeof(RGBQUAD);
        // Three colour masks follow only a plain 40-byte header; longer headers hold their masks
        // inside themselves.
        if (compression == BI_BITFIELDS && headerSize == sizeof(BITMAPINFOHEADER))
            maskBytes = 3 * sizeof(DWORD);
    } else {
        return false;
    }
    if (width <= 0 || height <= 0 || width > kMaxImageSidePixels || height > kMaxImageSidePixels || planes != 1)
        return false;
    // Accepts uncompressed data only, apart from bit fields at 16 or 32 bits per pixel.
    if (compression != BI_RGB && !(compression == BI_BITFIELDS && (bits == 16 || bits == 32)))
        return false;
    uint64_t palette = colours;
    switch (bits) {
    case 1:
    case 4:
    case 8:
        if (colours > (1u << bits))
            return false;
        // Indexed depths carry a palette, and a count of 0 means the full 2^bits entries. For
        // example, 8 bits with no count gives 256.
        palette = colours ? colours : (1u << bits);
        break;
    case 16:
    case 24:
    case 32:
        // Direct-colour depths may carry an optional palette, counted only from biClrUsed.
        if (colours > 256)
            return false;
        break;
    default:
        return false;
    }
    // Rows are padded to whole 32-bit words. For example, a 3-pixel row at 24 bits is (72 + 31) /
    // 32 × 4 = 12 bytes. The 64-bit sums cannot overflow with sides of at most 4096.
    const uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    // The header, masks, palette and every row together must lie within the resource.
    return headerSize + maskBytes + palette * colourBytes + stride * static_cast<uint64_t>(height) <= size;
}

// A bitmap first, then a "PNG" image; null when neither is there whole.
VelBitmap* LoadLibraryImage(HMODULE library, UINT resourceId)
{
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (VelResourceLibrary::Find(library, RT_BITMAP, MAKEINTRESOURCEW(resourceId), &data, &size) &&
        IsSoundDib(data, size)) {
        // Passing zero sizes and flags asks LoadImageW for the bitmap at its own size.
        if (HANDLE bitmap = ::LoadImageW(library, MAKEINTRESOURCEW(resourceId), IMAGE_BITMAP, 0, 0, 0))
            return new VelBitmap(static_cast<HBITMAP>(bitmap));
    }
    if (!VelResourceLibrary::Find(library, L"PNG", MAKEINTRESOURCEW(resourceId), &data, &size))
        return nullptr;
    // The PNG bytes are decoded by VelBitmap. A failed decode is freed by the unique_ptr and gives
    // null.
    std::unique_ptr<VelBitmap> image(new VelBitmap(data, size));
    return image->GetImage() ? image.release() : nullptr;
}

}  // namespace

VelBitmap* VelKlTheme::GetImage(UINT resourceId)
{
    auto cached = m_images.find(resourceId);
    // Only successful loads are cached, so a missing image is searched for again on each request.
    if (cached != m_images.end())
        return cached->second.get();
    // Without a library the program's own module would be searched instead.
    HMODULE library = GetThemeModule();
    VelBitmap* image = library ? LoadLibraryImage(library, resourceId) : nullptr;
    // m_images takes ownership. The returned pointer stays valid for as long as the theme keeps
    // its cache.
    if (image)
        m_images[resourceId].reset(image);
    return image;
}

const VelTextMetrics* VelKlTheme::GetMediumTextMetrics(VelCanvas* canvas)
{
    // While the stale flag is set, each call measures again on the given canvas and replaces the
    // cached metrics.
    if (m_mediumMetrics.stale)
        m_mediumMetrics = canvas->GetTextMetrics(GetMediumFont());
    return &m_mediumMetrics;
}
