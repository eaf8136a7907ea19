/*
 * Draws one call-log row and supplies the three direction predicates the calls tab filters by. A
 * row wraps a call item, and its time label is formatted once at construction. A row with no call
 * still measures, but it paints nothing and has no date. Painting picks the icon and text colour
 * from the call, writes the name with the number under it (or one centred line), and puts the time
 * in a right-hand column, all inside a saved canvas state.
 */
#include "VelCallListViewItem.h"

#include "VelBitmap.h"
#include "VelCallItem.h"
#include "VelCanvas.h"
#include "VelFontFit.h"
#include "VelKlResourceIds.h"
#include "VelKlTheme.h"
#include "VelThemeLibrary.h"

namespace {

const int kTopMargin = 4;
const int kCentreLift = 2;
const UINT kTextFormat = DT_SINGLELINE | DT_END_ELLIPSIS;
const UINT kTimeFormat = DT_CENTER | DT_SINGLELINE;

const VelCallItem* CallOf(const VelItem* row)
{
    const VelCallListViewItem* item = dynamic_cast<const VelCallListViewItem*>(row);
    return item ? item->GetCall() : nullptr;
}

bool Missed(const VelCallItem& call) { return (call.GetCallFlags() & VelCallItem::kMissed) != 0; }

}  // namespace

// Missed is tested first in all three predicates, so each row with a call satisfies exactly one of
// them; rows that are not call rows, or have no call, satisfy none.
bool IsOutgoingCall(const VelItem* row)
{
    const VelCallItem* call = CallOf(row);
    return call && !Missed(*call) && call->IsOutgoing();
}

bool IsIncomingCall(const VelItem* row)
{
    const VelCallItem* call = CallOf(row);
    return call && !Missed(*call) && !call->IsOutgoing();
}

bool IsMissedCall(const VelItem* row)
{
    const VelCallItem* call = CallOf(row);
    return call && Missed(*call);
}

VelCallListViewItem::VelCallListViewItem(VelCallItem* call) : VelDatedItem(std::wstring(), 0, true), m_call(call)
{
    if (!m_call)
        return;
    m_timeLabel = TimeLabel(m_call->GetStart());
}

VelCallListViewItem::~VelCallListViewItem() = default;

const wchar_t* VelCallListViewItem::GetClassName() const { return L"VelCallListViewItem"; }

const VelDateTime* VelCallListViewItem::GetDate() const { return m_call ? &m_call->GetStart() : nullptr; }

int VelCallListViewItem::Measure(VelCanvas* canvas)
{
    VelKlTheme* theme = GetCurrentTheme();
    // Room for the name line and the number line, plus a margin above and below: with a 20-pixel
    // medium line and a 12-pixel tiny one, 8 + 20 + 12 - 1 gives 39.
    return 2 * kTopMargin + LineHeight(canvas, theme->GetMediumFont()) + LineHeight(canvas, theme->GetTinyFont()) - 1;
}

void VelCallListViewItem::PaintContent(VelCanvas* canvas, const RECT& rect)
{
    if (!m_call)
        return;
    VelKlTheme* theme = GetCurrentTheme();
    const VelKlThemeMetrics& metrics = VelKlTheme::GetMetrics();
    const int height = rect.bottom - rect.top;
    const SIZE column = TimeColumn(canvas, theme->GetSmallFont());

    canvas->SaveState();
    canvas->SetOpaque(false);
    canvas->SetFont(theme->GetMediumFont());

    UINT imageId = kImageIncomingIcon;
    VelColor color;
    // Missed wins over direction, so a missed outgoing call still gets the missed icon and colour;
    // the incoming icon is the fallback.
    if (Missed(*m_call)) {
        imageId = kImageMissedIcon;
        theme->GetMissedCallColor(color);
    } else if (m_call->IsOutgoing()) {
        imageId = kImageOutgoingIcon;
        theme->GetOutgoingCallColor(color);
    } else {
        theme->GetIncomingCallColor(color);
    }
    if (VelBitmap* icon = theme->GetImage(imageId))
        canvas->DrawBitmap(
            *icon, VelPoint(rect.left + metrics.GetRowIconMargin(), rect.top + height / 2 - icon->GetHeight() / 2),
            SRCCOPY);

    canvas->SetTextColor(color);
    canvas->SetTextFormat(kTextFormat);
    const int h1 = LineHeight(canvas, theme->GetMediumFont());
    const int x = rect.left + metrics.GetRowTextLeft();
    // The text stops before the time column: for a 240-pixel row with text left 40, margin 4 and
    // column 50, the name gets 146 pixels.
    const int width = (rect.right - rect.left) - metrics.GetRowTextLeft() - metrics.GetRowIconMargin() - column.cx;
    const std::wstring& text = m_call->GetDisplayText();
    const std::wstring& number = m_call->GetNumber();
    // A caller known only by the number shows it once.
    if (text.empty() || number.empty() || text == number) {
        // One centred line, raised by kCentreLift, when there is only one thing to show.
        DrawNumberOrText(canvas, text.empty() ? number : text,
                         VelPoint(x, rect.top + height / 2 - h1 / 2 - kCentreLift), SIZE{width, h1});
    } else {
        DrawNumberOrText(canvas, text, VelPoint(x, rect.top + kTopMargin), SIZE{width, h1});
        canvas->SetFont(theme->GetTinyFont());
        VelColor dim;
        canvas->SetTextColor(theme->GetDimTextColor(dim));
        const int h2 = LineHeight(canvas, theme->GetTinyFont());
        DrawNumberOrText(canvas, number, VelPoint(x, rect.top + kTopMargin + h1), SIZE{width, h2});
    }

    canvas->SetTextFormat(kTimeFormat);
    canvas->SetFont(theme->GetSmallFont());
    VelColor itemText;
    canvas->SetTextColor(theme->GetItemTextColor(itemText));
    // The time sits right of the text width, one icon margin in from the right edge, and is
    // centred vertically in the row.
    canvas->DrawText(
        m_timeLabel,
        VelPoint(rect.right - metrics.GetRowIconMargin() - column.cx, (rect.bottom - column.cy + rect.top) / 2),
        column);
    canvas->RestoreState();
}

void VelCallListViewItem::PaintOverlay(VelCanvas*, const RECT&) {}

void VelCallListViewItem::PaintState(VelCanvas*, const RECT&) {}
