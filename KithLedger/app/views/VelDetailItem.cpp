/*
 * A list row that draws its text in the theme's medium font over the item background, using the
 * selected background while pressed. Its height is either given or measured once from that font. A
 * free comparator orders dated rows newest first, with undated rows after them.
 */
#include "VelDetailItem.h"

#include "VelCanvas.h"
#include "VelDateTime.h"
#include "VelDatedItem.h"
#include "VelFontFit.h"
#include "VelKlTheme.h"
#include "VelThemeLibrary.h"

#include <cstdlib>

namespace {

const UINT kItemFormat = 32800;
const RECT kMargins = {24, 8, 24, 8};

}  // namespace

// A negative height means not yet measured; Measure then works it out once.
VelDetailItem::VelDetailItem(const std::wstring& text, int height)
    : VelStringItem(text, std::wstring(), kItemFormat), m_secondFormat(kDefaultSecondFormat), m_height(height)
{
    SetMargins(kMargins);
}

VelDetailItem::~VelDetailItem() {}

void VelDetailItem::PaintBackground(VelCanvas* canvas, const RECT& rect)
{
    VelKlTheme* theme = GetCurrentTheme();
    if (IsPressed())
        theme->DrawSelectedItemBackground(canvas, rect);
    else
        theme->DrawItemBackground(canvas, rect);
}

void VelDetailItem::PaintContent(VelCanvas* canvas, const RECT& rect)
{
    if (GetText().empty())
        return;
    VelKlTheme* theme = GetCurrentTheme();
    const RECT margins = GetMargins();
    // Before its first measure the row is as high as its cell.
    const int height = m_height >= 0 ? m_height : std::abs(rect.bottom - rect.top);
    VelColor colour;
    canvas->SaveState();
    canvas->SetOpaque(false);
    canvas->SetFont(theme->GetMediumFont());
    canvas->SetTextColor(theme->GetItemTextColor(colour));
    canvas->SetTextFormat(m_secondFormat);
    const VelPoint at(rect.left + margins.left, rect.top + margins.top);
    // The box is the cell's width less the side margins (24 each) and the row height less the top
    // and bottom margins.
    const SIZE box{std::abs(rect.right - rect.left) - margins.right - margins.left,
                   height - margins.bottom - margins.top};
    // A text broken over lines is no number to fit onto one.
    if (m_secondFormat & DT_SINGLELINE)
        DrawNumberOrText(canvas, GetText(), at, box);
    else
        canvas->DrawText(GetText(), at, box);
    canvas->RestoreState();
}

void VelDetailItem::PaintOverlay(VelCanvas*, const RECT&) {}

void VelDetailItem::PaintState(VelCanvas*, const RECT&) {}

int VelDetailItem::Measure(VelCanvas* canvas)
{
    if (m_height < 0) {
        const RECT margins = GetMargins();
        const TEXTMETRICW metrics = canvas->GetTextMetrics(GetCurrentTheme()->GetMediumFont()).metrics;
        // With the 8-pixel margins, a font 16 high with 2 of external leading gives 8 + 8 + 16 + 2
        // - 1 = 33, which later calls return unchanged.
        m_height = margins.top + margins.bottom + metrics.tmHeight + metrics.tmExternalLeading - 1;
    }
    return m_height;
}

// True when first comes before second. With both dated, that is when first is the later one. With
// one dated, the dated row comes first. With neither dated the result is false, so undated rows
// compare equal.
bool CompareItemsByDate(const VelGroupItem::ItemPtr& first, const VelGroupItem::ItemPtr& second)
{
    const VelDatedItem* a = dynamic_cast<const VelDatedItem*>(first.get());
    const VelDatedItem* b = dynamic_cast<const VelDatedItem*>(second.get());
    const VelDateTime* da = a ? a->GetDate() : nullptr;
    const VelDateTime* db = b ? b->GetDate() : nullptr;
    if (!da || !db)
        return da && !db;
    return db->IsEarlier(*da);
}
