/*
 * Draws one contact row. Its height comes from the current theme's medium and tiny font line
 * heights plus the row margin, measured again on each call. PaintContent draws the name over the
 * primary number, or a single centred line when only one text exists or both are equal. The run
 * recorded by SetMatch is drawn in the bold font and the theme's match colour. The thumbnail sits
 * centred in a picture column at the right, kept within the row.
 */
#include "VelContactListViewItem.h"

#include "VelBitmap.h"
#include "VelCanvas.h"
#include "VelContactItem.h"
#include "VelFittedText.h"
#include "VelKlTheme.h"
#include "VelThemeLibrary.h"

#include <algorithm>

namespace {

const int kTextLeft = 8;
const int kPictureRight = 8;
// The text box loses the picture column plus 24: a row 240 wide with a 48 column leaves 240 - 48 -
// 8 - 16 = 168.
const int kPictureGap = 24 - kPictureRight;

// A line's height is the font's cell height plus its external leading.
int LineHeight(const VelTextMetrics& metrics) { return metrics.metrics.tmHeight + metrics.metrics.tmExternalLeading; }

struct RowMetrics {
    int medium;
    int tiny;
    int height;
};

// Read afresh each time: the screen, the theme and its fonts may change while
// the program runs.
RowMetrics MeasureRow(VelCanvas* canvas)
{
    VelKlTheme* theme = GetCurrentTheme();
    RowMetrics row;
    row.medium = LineHeight(canvas->GetTextMetrics(theme->GetMediumFont()));
    row.tiny = LineHeight(canvas->GetTextMetrics(theme->GetTinyFont()));
    // With a margin of 4, a medium line of 20 and a tiny line of 14, the row is 2*4 + 20 + 14 - 1
    // = 41.
    row.height = 2 * VelKlTheme::GetMetrics().GetRowLineMargin() + row.medium + row.tiny - 1;
    return row;
}

// One line of the row, kept to its box, with the matched run in the bold font
// when `matched`: a name cut at its end, a number smaller first and then cut
// in its middle.
void DrawLine(VelCanvas* canvas, const std::wstring& text, const VelPoint& at, const SIZE& size, VelFont* font,
              VelFont* boldFont, const VelColor& color, bool matched, int start, int length)
{
    // runColor starts as the plain colour; only a matched line has the theme write the match
    // colour into it.
    VelColor runColor = color;
    if (matched)
        GetCurrentTheme()->GetMatchedTextColor(color, runColor);
    // Number text may shrink to the smaller of its own size and kLegibleFloorPoints before it is
    // cut; other text keeps its point size, so it is only cut.
    const int minPoints =
        IsNumberText(text) ? std::min(font->GetPointSize(), kLegibleFloorPoints) : font->GetPointSize();
    // An unmatched line passes a run of length 0, so nothing is drawn bold.
    DrawFittedTextInBox(canvas, text, at, size, font, boldFont, color, runColor, matched ? start : 0,
                        matched ? length : 0, minPoints);
}

}  // namespace

VelContactListViewItem::VelContactListViewItem(VelContactItem* contact)
    : VelItem(std::wstring(), 0, true), m_matchKind(kMatchNone), m_matchStart(0), m_matchLength(0), m_contact(contact)
{
}

VelContactListViewItem::~VelContactListViewItem() = default;

const wchar_t VelContactListViewItem::kClassName[] = L"VelContactListViewItem";

const wchar_t* VelContactListViewItem::GetClassName() const { return kClassName; }

void VelContactListViewItem::SetMatch(int kind, int start, int length)
{
    // The kind is narrowed to a byte; the kinds in use are 0 to 2.
    m_matchKind = BYTE(kind);
    m_matchStart = start;
    m_matchLength = length;
}

int VelContactListViewItem::GetRowHeight(VelCanvas* canvas) { return MeasureRow(canvas).height; }

int VelContactListViewItem::Measure(VelCanvas* canvas) { return GetRowHeight(canvas); }

void VelContactListViewItem::PaintBackground(VelCanvas* canvas, const RECT& rect)
{
    VelKlTheme* theme = GetCurrentTheme();
    // A pressed row shows as pressed even when it is also selected.
    if (IsPressed())
        theme->DrawPressedItemBackground(canvas, rect);
    else if (IsSelected())
        theme->DrawSelectedItemBackground(canvas, rect);
    else
        theme->DrawItemBackground(canvas, rect);
}

void VelContactListViewItem::PaintContent(VelCanvas* canvas, const RECT& rect)
{
    // A row without a contact shows only its background.
    if (!m_contact)
        return;
    VelKlTheme* theme = GetCurrentTheme();
    const VelKlThemeMetrics& metrics = VelKlTheme::GetMetrics();
    const int column = metrics.GetPictureColumnWidth();
    const RowMetrics row = MeasureRow(canvas);
    const std::wstring name(m_contact->GetDisplayNameText());
    const std::wstring number(m_contact->GetPrimaryNumberText());

    canvas->SetOpaque(false);
    canvas->SetTextFormat(DT_END_ELLIPSIS);
    VelColor nameColor;
    if (m_contact->GetFavorite())
        theme->GetFavoriteNameColor(nameColor);
    else
        theme->GetItemTextColor(nameColor);
    const int width = (rect.right - rect.left) - column - kPictureRight - kPictureGap;
    const int x = rect.left + kTextLeft;

    // A contact known only by its number shows it once.
    if (name.empty() || number.empty() || name == number) {
        const std::wstring& text = name.empty() ? number : name;
        // The one line is centred in the row: (41 - 20) >> 1 = 10 below the top.
        const VelPoint at(x, rect.top + ((row.height - row.medium) >> 1));
        // A number shown alone takes the number's match. A name match applies whichever text is
        // shown.
        const bool match = m_matchKind == kMatchName || (text == number && m_matchKind == kMatchNumber);
        DrawLine(canvas, text, at, SIZE{width, row.medium}, theme->GetMediumFont(), theme->GetMediumBoldFont(),
                 nameColor, match, m_matchStart, m_matchLength);
    } else {
        const int nameTop = rect.top + metrics.GetRowLineMargin();
        DrawLine(canvas, name, VelPoint(x, nameTop), SIZE{width, row.medium}, theme->GetMediumFont(),
                 theme->GetMediumBoldFont(), nameColor, m_matchKind == kMatchName, m_matchStart, m_matchLength);
        VelColor dim;
        theme->GetDimTextColor(dim);
        DrawLine(canvas, number, VelPoint(x, nameTop + row.medium), SIZE{width, row.tiny}, theme->GetTinyFont(),
                 theme->GetTinyBoldFont(), dim, m_matchKind == kMatchNumber, m_matchStart, m_matchLength);
    }

    if (IImage* thumbnail = m_contact->GetThumbnail()) {
        const VelBitmap picture(thumbnail);
        // Thumbnails are made as high as the column is wide, which can be more
        // than a row: keep to the row, centred, and leave the neighbours alone.
        const int height = std::min(picture.GetHeight(), row.height);
        // A picture 60 high in a row of 41 draws 41 rows of pixels. They start at row (60 - 41) /
        // 2 = 9 of the picture and are placed at the row's top. A narrower picture is centred
        // across the column.
        const VelPoint at(rect.right - kPictureRight - column + (column - picture.GetWidth()) / 2,
                          rect.top + (row.height - height) / 2);
        canvas->DrawBitmapPart(picture, at, SIZE{picture.GetWidth(), height},
                               VelPoint(0, (picture.GetHeight() - height) / 2), SRCCOPY);
    }
}

// Rows draw nothing over their content and no state marks.
void VelContactListViewItem::PaintOverlay(VelCanvas*, const RECT&) {}

void VelContactListViewItem::PaintState(VelCanvas*, const RECT&) {}

std::wstring VelContactListViewItem::Dump() const
{
    // One tab-led line per row, with the contact's name and number when it has a contact.
    std::wstring line =
        L"\t Item id " + GetKey() + L" Object id " + std::to_wstring(GetId()) + L" class name " + GetClassName();
    if (m_contact)
        line += L" " + std::wstring(m_contact->GetDisplayNameText()) + L" " +
                std::wstring(m_contact->GetPrimaryNumberText());
    return line + L"\n";
}
