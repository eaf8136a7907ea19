// The groups of a list by label, and the groups its grouping files a row in.
#include "VelListGroupIndex.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

namespace {

// The slot mask below relies on this being a power of two: 128 - 1 = 127 keeps the low seven bits,
// so every slot falls in 0..127.
const size_t kCachedLabels = 128;  // a power of two

// Hashes exactly `length` characters, so a label read in place inside a longer text needs no
// terminator; the high bits are folded down before the mask so they also help pick the slot.
size_t CachedLabelSlot(const wchar_t* label, size_t length)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ uint32_t(label[i])) * 16777619u;
    return size_t(hash ^ (hash >> 15)) & (kCachedLabels - 1);
}

}  // namespace

VelListGroupIndex::VelListGroupIndex(Resolver resolve) : m_resolve(std::move(resolve)) {}

VelGroupItem* VelListGroupIndex::Find(const std::wstring& label) const
{
    std::unordered_map<std::wstring, VelGroupItem*>::const_iterator found = m_groupsByLabel.find(label);
    return found != m_groupsByLabel.end() ? found->second : nullptr;
}

void VelListGroupIndex::Record(VelGroupItem* group)
{
    // Replaces any group held under that text, and clears its cache slot so GroupOf cannot go on
    // answering with the old group.
    m_groupsByLabel[group->GetText()] = group;
    ForgetCachedLabel(group->GetText());
}

void VelListGroupIndex::Forget(const VelGroupItem* group)
{
    if (!group)
        m_groupsByLabel.clear();
    else
        for (std::unordered_map<std::wstring, VelGroupItem*>::iterator it = m_groupsByLabel.begin();
             it != m_groupsByLabel.end();)
            it = it->second == group ? m_groupsByLabel.erase(it) : std::next(it);
    // Cached answers for the forgotten groups are cleared too, else GroupOf would still hand them
    // out.
    for (CachedLabel& cached : m_labelCache)
        if (!group || cached.group == group)
            cached.group = nullptr;
}

void VelListGroupIndex::ForgetCachedLabel(const std::wstring& label)
{
    // The cache is only made by the first GroupOf, so before that there is nothing to clear.
    if (!m_labelCache.empty())
        m_labelCache[CachedLabelSlot(label.data(), label.size())].group = nullptr;
}

VelGroupItem* VelListGroupIndex::GroupOf(const Key& key)
{
    if (m_labelCache.empty())
        m_labelCache.resize(kCachedLabels);
    CachedLabel& cached = m_labelCache[CachedLabelSlot(key.label, key.labelLength)];
    // A hit needs the same length and the same characters, so two labels that share a slot are
    // told apart; anything else goes to the resolver.
    if (cached.group && cached.label.size() == key.labelLength &&
        std::equal(key.label, key.label + key.labelLength, cached.label.data()))
        return cached.group;
    const std::wstring label(key.label, key.labelLength);
    VelGroupItem* group = m_resolve(label, key);
    // Only what the label map answers: groups the resolver finds elsewhere
    // are looked up there each time.
    if (group && Find(label) == group) {
        // A later label that hashes to this slot takes it over, so this label then goes to the
        // resolver again.
        cached.label = label;
        cached.group = group;
    }
    return group;
}

void VelListGroupIndex::FileUnder(const Key& key, std::vector<VelGroupItem*>& groups)
{
    // An empty label files the row nowhere; when every key is empty, `groups` stays empty.
    if (key.labelLength == 0)
        return;
    VelGroupItem* group = GroupOf(key);
    if (std::find(groups.begin(), groups.end(), group) == groups.end())
        groups.push_back(group);
}

void VelListGroupIndex::GroupsFor(const VelListGrouping* grouping, const VelItem* row,
                                  std::vector<VelGroupItem*>& groups)
{
    groups.clear();
    if (!grouping)
        return;
    // The filler wins when both are set; its keys point into the row or into m_keyBuffer's slots,
    // which hold until the next Clear.
    if (grouping->fillKeys) {
        m_keyBuffer.Clear();
        grouping->fillKeys(row, m_keyBuffer);
        for (size_t i = 0; i < m_keyBuffer.GetCount(); ++i)
            FileUnder(m_keyBuffer[i], groups);
    } else if (grouping->keys) {
        for (const VelListGrouping::GroupKey& key : grouping->keys(row))
            FileUnder(Key{key.first.data(), key.first.size(), key.second.data(), key.second.size()}, groups);
    }
}
