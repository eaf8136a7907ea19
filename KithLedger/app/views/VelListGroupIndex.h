#pragma once
// The groups of a list by label, and the groups its grouping files a row in.
#include "VelListGrouping.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class VelGroupItem;
class VelItem;

// Not locked: the list calls it under its own lock. Labels it does not know
// go to the resolver, which finds or makes the group and records it here.
class VelListGroupIndex {
public:
    typedef VelListGrouping::KeyBuffer::Key Key;
    typedef std::function<VelGroupItem*(const std::wstring& label, const Key& key)> Resolver;

    explicit VelListGroupIndex(Resolver resolve);
    VelListGroupIndex(const VelListGroupIndex&) = delete;
    VelListGroupIndex& operator=(const VelListGroupIndex&) = delete;

    // The group recorded under the label, null for none.
    VelGroupItem* Find(const std::wstring& label) const;
    // Under its text, in place of a group recorded there before.
    void Record(VelGroupItem* group);
    // Under every label it was recorded; null forgets every group.
    void Forget(const VelGroupItem* group);
    // The groups the grouping files the row in, each once, in the order of
    // its keys, into `groups` (emptied first): none without a grouping or a
    // key. A pass over every row reuses one vector.
    void GroupsFor(const VelListGrouping* grouping, const VelItem* row, std::vector<VelGroupItem*>& groups);

private:
    // Recent answers by a hash of the label: a row's label is found
    // without a string made or the map searched.
    struct CachedLabel {
        std::wstring label;
        VelGroupItem* group = nullptr;
    };

    void FileUnder(const Key& key, std::vector<VelGroupItem*>& groups);
    VelGroupItem* GroupOf(const Key& key);
    void ForgetCachedLabel(const std::wstring& label);

    Resolver m_resolve;
    std::unordered_map<std::wstring, VelGroupItem*> m_groupsByLabel;
    std::vector<CachedLabel> m_labelCache;
    VelListGrouping::KeyBuffer m_keyBuffer;
};
