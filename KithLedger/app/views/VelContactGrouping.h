#pragma once
// How contact rows are grouped and ordered: by initial, company or category.
#include "VelGridView.h"
#include "VelListGrouping.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class VelItem;

// The groups a contact row is filed in, as (label, key) pairs.
std::vector<std::pair<std::wstring, std::wstring>> ContactNameGroupKeys(const VelItem* row);
std::vector<std::pair<std::wstring, std::wstring>> ContactCompanyGroupKeys(const VelItem* row);
std::vector<std::pair<std::wstring, std::wstring>> ContactCategoryGroupKeys(const VelItem* row);
// The same keys, into a buffer the list reuses from row to row.
void FillContactNameGroupKeys(const VelItem* row, VelListGrouping::KeyBuffer& keys);
void FillContactCompanyGroupKeys(const VelItem* row, VelListGrouping::KeyBuffer& keys);
void FillContactCategoryGroupKeys(const VelItem* row, VelListGrouping::KeyBuffer& keys);

// Row and group orders: case-insensitive, the group of contacts without a
// name, company or category last.
bool CompareContactNames(const VelGroupItem::ItemPtr& a, const VelGroupItem::ItemPtr& b);
// The rows in the order of a stable sort by CompareContactNames, each row's
// name read once.
void SortContactRowsByName(std::vector<VelGroupItem::ItemPtr>& rows);
// A row's key in that order: its name folded as CompareNoCase folds it; none
// for a row without a contact.
void ContactNameOrderKey(const VelItem* row, std::vector<uint64_t>& words);
bool CompareNameGroups(const VelGridView::GroupPtr& a, const VelGridView::GroupPtr& b);
bool CompareCompanyGroups(const VelGridView::GroupPtr& a, const VelGridView::GroupPtr& b);
bool CompareCategoryGroups(const VelGridView::GroupPtr& a, const VelGridView::GroupPtr& b);
