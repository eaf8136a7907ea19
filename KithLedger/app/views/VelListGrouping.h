#pragma once
// What a grouping of a list is: the keys, orders and headers of its groups.
#include "VelGridView.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class VelListView;

// How a list files its rows: the groups a row belongs to, by (label, key),
// the order of the group headers and of the rows inside a group, and the
// header made for a label seen first. Owned by the view that sets it.
struct VelListGrouping {
    typedef std::pair<std::wstring, std::wstring> GroupKey;  // shown label, key
    typedef std::function<std::vector<GroupKey>(const VelItem*)> KeyFunction;
    typedef std::function<VelGroupItem*(const std::wstring& label, const std::wstring& key)> HeaderFactory;

    // A row's keys as a filler gives them: the row's own texts read where
    // they lie, or short copies kept from row to row, so that a pass over
    // thousands of rows allocates nothing.
    class KeyBuffer {
    public:
        struct Key {
            const wchar_t* label;
            size_t labelLength;
            const wchar_t* key;
            size_t keyLength;
        };

        KeyBuffer() : m_count(0) {}
        void Clear() { m_count = 0; }
        // Read in place: the texts must stay as they are until the row is filed.
        void AddView(const std::wstring& label, const std::wstring& key)
        {
            Next().view = Key{label.data(), label.size(), key.data(), key.size()};
        }
        // Copied: a label that is its own key.
        void AddCopy(const wchar_t* label, size_t length)
        {
            Slot& slot = Next();
            if (length == 1)
                slot.letter = label[0];
            else
                slot.copy.assign(label, length);
            slot.view = Key{nullptr, length, nullptr, length};
        }
        size_t GetCount() const { return m_count; }
        Key operator[](size_t at) const
        {
            const Slot& slot = m_slots[at];
            if (slot.view.label)
                return slot.view;
            const wchar_t* text = slot.view.labelLength == 1 ? &slot.letter : slot.copy.data();
            return Key{text, slot.view.labelLength, text, slot.view.keyLength};
        }
        std::vector<GroupKey> ToVector() const
        {
            std::vector<GroupKey> keys;
            for (size_t i = 0; i < m_count; ++i) {
                const Key key = (*this)[i];
                keys.emplace_back(std::wstring(key.label, key.labelLength), std::wstring(key.key, key.keyLength));
            }
            return keys;
        }

    private:
        struct Slot {
            Key view;
            wchar_t letter;
            std::wstring copy;
        };
        Slot& Next()
        {
            if (m_count == m_slots.size())
                m_slots.emplace_back();
            return m_slots[m_count++];
        }

        std::vector<Slot> m_slots;
        size_t m_count;
    };
    typedef void (*KeyFiller)(const VelItem*, KeyBuffer& keys);

    VelListGrouping()
        : list(nullptr), fillKeys(nullptr), groupComparator(nullptr), itemComparator(nullptr), itemSorter(nullptr),
          itemKey(nullptr)
    {
    }
    bool HasKeys() const { return keys || fillKeys; }
    // The header for a label seen first: the grouping's own, else a plain one.
    VelGroupItem* MakeHeader(const std::wstring& label, const std::wstring& key) const;
    // Sets a new group to order its rows as the grouping does, when it says how.
    void OrderRowsOf(VelGroupItem* group) const;
    static VelGroupItem* MakePlainHeader(const std::wstring& label, const std::wstring& key);

    std::wstring name;
    VelListView* list;
    KeyFunction keys;
    // Optional, in place of keys: the same keys, written into the buffer.
    KeyFiller fillKeys;
    VelGridView::GroupComparator groupComparator;
    VelGroupItem::Comparator itemComparator;
    // Optional, with the comparator: sorts a group's rows as it would, faster.
    VelGroupItem::Sorter itemSorter;
    // Optional, with the comparator: keys rows as they are filed, so a
    // loading cycle puts them in order without reading them again.
    VelGroupItem::OrderKey itemKey;
    HeaderFactory createHeader;
};
