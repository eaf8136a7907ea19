/*
 * Draws one row of the messages list: a direction icon, the message text on the first line, the
 * sender or recipient in smaller dim type below it, and the delivery time in a column at the
 * right. Refresh caches the time label and reports whether the message is unread. GetSecondLine
 * chooses between name and address, and Measure gives the row height from theme fonts and padding.
 * PaintContent reads the message and theme afresh on every paint and restores the canvas state it
 * changed.
 */
#include "VelSmsListViewItem.h"

#include "VelBitmap.h"
#include "VelCanvas.h"
#include "VelFontFit.h"
#include "VelKlResourceIds.h"
#include "VelKlTheme.h"
#include "VelLocalizedStrings.h"
#include "VelSmsItem.h"
#include "VelThemeLibrary.h"

namespace {

const UINT kTextFormat = DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
const UINT kTimeFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;

// Function-local static: loaded on the first call and kept for the rest of the run.
const std::wstring& SentLabel()
{
    static const std::wstring label = LoadLocalizedString(kStrNoRecipientName);
    return label;
}

}  // namespace

VelSmsListViewItem::VelSmsListViewItem(VelSmsItem* message) : VelDatedItem(std::wstring(), 0, true), m_message(message)
{
    // Called only for its side effect, which loads the label when the first row is built instead
    // of at its first use in GetSecondLine.
    SentLabel();
    // Fills the time label at once; the unread result is not used here.
    Refresh();
}

VelSmsListViewItem::~VelSmsListViewItem() = default;

const wchar_t* VelSmsListViewItem::GetClassName() const { return L"VelSmsListViewItem"; }

const VelDateTime* VelSmsListViewItem::GetDate() const { return m_message ? &m_message->GetDeliveryTime() : nullptr; }

bool VelSmsListViewItem::Refresh()
{
    if (!m_message)
        return false;
    m_timeLabel = TimeLabel(m_message->GetDeliveryTime());
    // The return value is the message's unread state; with a null message the call gives false and
    // leaves the label as it was.
    return m_message->IsUnread();
}

std::wstring VelSmsListViewItem::GetSecondLine() const
{
    if (!m_message)
        return std::wstring();
    if (!m_message->IsSent()) {
        const std::wstring& name = m_message->GetSenderName();
        // A received message whose sender has no name shows the sender address.
        return name.empty() ? m_message->GetSenderAddress() : name;
    }
    // The phone itself sent it: the row says to whom it went.
    const std::vector<VelSmsItem::Recipient>& recipients = m_message->GetRecipients();
    // Only the first recipient is shown; with no recipient, or one with neither name nor address,
    // the shared label stands in.
    if (recipients.empty() || (recipients.front().name.empty() && recipients.front().address.empty()))
        return SentLabel();
    const VelSmsItem::Recipient& to = recipients.front();
    return to.name.empty() ? to.address : to.name;
}

int VelSmsListViewItem::Measure(VelCanvas* canvas)
{
    VelKlTheme* theme = GetCurrentTheme();
    // Height is padding plus one medium-font line and one tiny-font line, less one pixel, measured
    // with the regular rather than bold fonts.
    return VelKlTheme::GetMetrics().GetMessageRowPadding() + LineHeight(canvas, theme->GetMediumFont()) +
           LineHeight(canvas, theme->GetTinyFont()) - 1;
}

void VelSmsListViewItem::PaintContent(VelCanvas* canvas, const RECT& rect)
{
    if (!m_message)
        return;
    VelKlTheme* theme = GetCurrentTheme();
    const bool unread = m_message->IsUnread();
    VelFont* small = unread ? theme->GetSmallBoldFont() : theme->GetSmallFont();
    VelFont* tiny = unread ? theme->GetTinyBoldFont() : theme->GetTinyFont();
    const VelKlThemeMetrics& metrics = VelKlTheme::GetMetrics();
    // The time column's size both narrows the text lines and places the time label.
    const SIZE column = TimeColumn(canvas, small);

    // Format, font, colours and opacity set below are all undone by RestoreState at the end.
    canvas->SaveState();
    canvas->SetOpaque(false);

    const bool sent = m_message->IsSent();
    // A missing image skips only the icon; the icon sits at the icon margin, centred vertically in
    // the row.
    if (VelBitmap* icon = theme->GetImage(sent ? kImageOutgoingIcon : kImageIncomingIcon))
        canvas->DrawBitmap(*icon,
                           VelPoint(rect.left + metrics.GetRowIconMargin(),
                                    rect.top + (rect.bottom - rect.top) / 2 - icon->GetHeight() / 2),
                           SRCCOPY);

    const int x = rect.left + metrics.GetRowTextLeft();
    const int top = rect.top + metrics.GetRowLineMargin();
    // Row width less the text inset, the right margin and the time column, so long text ends in an
    // ellipsis before the time.
    const int width = (rect.right - rect.left) - metrics.GetRowTextLeft() - metrics.GetRowIconMargin() - column.cx;
    canvas->SetTextFormat(kTextFormat);
    canvas->SetFont(small);
    VelColor textColor;
    canvas->SetTextColor(sent ? theme->GetSentMessageColor(textColor) : theme->GetReceivedMessageColor(textColor));
    const int h1 = LineHeight(canvas, small);
    canvas->DrawText(m_message->GetText(), VelPoint(x, top), SIZE{width, h1});

    canvas->SetFont(tiny);
    VelColor dim;
    canvas->SetTextColor(theme->GetDimTextColor(dim));
    // The second line starts just below the first, at the first line's height h1.
    DrawNumberOrText(canvas, GetSecondLine(), VelPoint(x, top + h1), SIZE{width, LineHeight(canvas, tiny)});

    canvas->SetTextFormat(kTimeFormat);
    canvas->SetFont(small);
    VelColor itemText;
    canvas->SetTextColor(theme->GetItemTextColor(itemText));
    // The time column ends at the right icon margin and is centred vertically in the row.
    canvas->DrawText(
        m_timeLabel,
        VelPoint(rect.right - metrics.GetRowIconMargin() - column.cx, (rect.top + rect.bottom - column.cy) / 2),
        column);
    canvas->RestoreState();
}

// This row draws no overlay and, below, no state decoration of its own.
void VelSmsListViewItem::PaintOverlay(VelCanvas*, const RECT&) {}

void VelSmsListViewItem::PaintState(VelCanvas*, const RECT&) {}
