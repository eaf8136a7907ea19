// The headers a grouping makes for the groups it files rows in.
#include "VelListGrouping.h"

namespace {

// Plain headers keep to one line, cut with an ellipsis when too wide.
const UINT kPlainHeaderFormat = DT_SINGLELINE | DT_END_ELLIPSIS;

}  // namespace

VelGroupItem* VelListGrouping::MakePlainHeader(const std::wstring& label, const std::wstring& key)
{
    return new VelGroupItem(label, key, kPlainHeaderFormat);
}

VelGroupItem* VelListGrouping::MakeHeader(const std::wstring& label, const std::wstring& key) const
{
    // A factory that gives null is passed over, and a plain header is made instead.
    if (createHeader)
        if (VelGroupItem* header = createHeader(label, key))
            return header;
    return MakePlainHeader(label, key);
}

void VelListGrouping::OrderRowsOf(VelGroupItem* group) const
{
    // Without a comparator the group keeps its own order; with one, sorter and key are set even
    // when null.
    if (!itemComparator)
        return;
    group->SetComparator(itemComparator);
    group->SetSorter(itemSorter);
    group->SetOrderKey(itemKey);
    group->SetSortMode(VelGroupItem::kCustomSort);
}
