#include "VelContactItemFilter.h"

#include "VelContactItem.h"
#include "VelContactListViewItem.h"

#include "VelCaseTable.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

// Characters below this have their upper case and their keys in flat tables;
// it covers the keypad's letters and the accented Latin ones.
const unsigned kTableChars = 0x250;
// Keys past this many are looked up in their text.
const size_t kMaskedKeys = 64;

// The upper case of every character below kTableChars, made once for every filter.
struct UpperTable {
    wchar_t upper[kTableChars];
    UpperTable()
    {
        for (unsigned c = 0; c < kTableChars; ++c)
            upper[c] = VelUpperCase(wchar_t(c));
    }
};

const UpperTable& Uppers()
{
    static const UpperTable table;
    return table;
}

// What an address book writes between a number's digits to group them: a
// number is found by its digits whatever stands between them.
inline bool IsNumberPunctuation(wchar_t c)
{
    return c == L' ' || c == L'(' || c == L')' || c == L'-' || c == L'.' || c == L'/';
}

}  // namespace

struct VelContactItemFilter::Keys {
    std::vector<std::wstring> typed;
    uint64_t tableMask[kTableChars];                   // bit k: typed[k] holds the character
    std::vector<std::pair<wchar_t, uint64_t>> others;  // the same for the rest, sorted

    explicit Keys(std::vector<std::wstring> keys) : typed(std::move(keys)), tableMask()
    {
        for (size_t k = 0; k < typed.size() && k < kMaskedKeys; ++k) {
            for (wchar_t c : typed[k]) {
                if (unsigned(c) < kTableChars) {
                    tableMask[unsigned(c)] |= uint64_t(1) << k;
                    continue;
                }
                auto at = std::lower_bound(others.begin(), others.end(), std::make_pair(c, uint64_t(0)),
                                           [](const std::pair<wchar_t, uint64_t>& a,
                                              const std::pair<wchar_t, uint64_t>& b) { return a.first < b.first; });
                if (at == others.end() || at->first != c)
                    at = others.insert(at, std::make_pair(c, uint64_t(0)));
                at->second |= uint64_t(1) << k;
            }
        }
    }

    bool Holds(size_t key, wchar_t c) const
    {
        if (key >= kMaskedKeys)
            return typed[key].find(c) != std::wstring::npos;
        if (unsigned(c) < kTableChars)
            return (tableMask[unsigned(c)] >> key) & 1;
        auto at = std::lower_bound(others.begin(), others.end(), std::make_pair(c, uint64_t(0)),
                                   [](const std::pair<wchar_t, uint64_t>& a, const std::pair<wchar_t, uint64_t>& b) {
                                       return a.first < b.first;
                                   });
        return at != others.end() && at->first == c && ((at->second >> key) & 1);
    }

    // The keys that hold the character, bit k for typed[k].
    uint64_t MaskOf(wchar_t c) const
    {
        if (unsigned(c) < kTableChars)
            return tableMask[unsigned(c)];
        auto at = std::lower_bound(others.begin(), others.end(), std::make_pair(c, uint64_t(0)),
                                   [](const std::pair<wchar_t, uint64_t>& a, const std::pair<wchar_t, uint64_t>& b) {
                                       return a.first < b.first;
                                   });
        return at != others.end() && at->first == c ? at->second : 0;
    }

    // The first start of a run of the keys in the text, each character
    // turned by `upper` first.
    template <typename Upper>
    bool Find(const wchar_t* text, size_t length, Upper upper, size_t* position) const
    {
        const size_t count = typed.size();
        if (count == 0 || length < count)
            return false;
        if (count <= kMaskedKeys) {
            // Every run that could still match, one bit a length, moved on
            // one character at a time: the first run to reach all the keys
            // ends the first match, and so starts it.
            const uint64_t whole = uint64_t(1) << (count - 1);
            uint64_t runs = 0;
            for (size_t i = 0; i < length; ++i) {
                runs = ((runs << 1) | 1) & MaskOf(upper(text[i]));
                if (runs & whole) {
                    *position = i + 1 - count;
                    return true;
                }
            }
            return false;
        }
        for (size_t start = 0; start + count <= length; ++start) {
            size_t k = 0;
            while (k < count && Holds(k, upper(text[start + k])))
                ++k;
            if (k == count) {
                *position = start;
                return true;
            }
        }
        return false;
    }

    // The same run in a number, where punctuation between the characters
    // matched may be skipped: the first start, and the characters from it to
    // the end of the shortest run there.
    template <typename Upper>
    bool FindInNumber(const wchar_t* text, size_t length, Upper upper, size_t* position, size_t* span) const
    {
        const size_t count = typed.size();
        if (count == 0 || length < count)
            return false;
        // A key may hold punctuation itself: each start follows every way of
        // reading the characters after it, taken or skipped, at once.
        std::vector<uint64_t> manyRuns;
        for (size_t start = 0; start + count <= length; ++start) {
            if (!Holds(0, upper(text[start])))
                continue;
            size_t end = 0;
            if (count <= kMaskedKeys) {
                const uint64_t whole = uint64_t(1) << (count - 1);
                uint64_t runs = 1;
                for (size_t i = start + 1; !(runs & whole) && runs && i < length; ++i) {
                    const wchar_t c = upper(text[i]);
                    runs = ((runs << 1) & MaskOf(c)) | (IsNumberPunctuation(c) ? runs : 0);
                    end = i;
                }
                if (!(runs & whole))
                    continue;
            } else if (!LongRunEnd(text, length, upper, start, manyRuns, &end)) {
                continue;
            }
            *position = start;
            *span = (count == 1 ? start : end) + 1 - start;
            return true;
        }
        return false;
    }

    // FindInNumber's runs for more keys than one word holds: runs[k] for a
    // run of the first k + 1 keys.
    template <typename Upper>
    bool LongRunEnd(const wchar_t* text, size_t length, Upper upper, size_t start, std::vector<uint64_t>& runs,
                    size_t* end) const
    {
        const size_t count = typed.size();
        runs.assign(count, 0);
        runs[0] = 1;
        for (size_t i = start + 1; i < length; ++i) {
            const wchar_t c = upper(text[i]);
            const bool skip = IsNumberPunctuation(c);
            bool any = false;
            for (size_t k = count - 1; k > 0; --k) {
                runs[k] = (runs[k - 1] && Holds(k, c)) || (skip && runs[k]);
                any = any || runs[k];
            }
            runs[0] = skip && runs[0];
            if (runs[count - 1]) {
                *end = i;
                return true;
            }
            if (!any && !runs[0])
                return false;
        }
        return false;
    }
};

VelContactItemFilter::VelContactItemFilter(std::vector<std::wstring> typedKeys) : m_keys(new Keys(std::move(typedKeys)))
{
}

wchar_t VelContactItemFilter::Upper(wchar_t c)
{
    return unsigned(c) < kTableChars ? Uppers().upper[unsigned(c)] : VelUpperCase(c);
}

const std::vector<std::wstring>& VelContactItemFilter::GetKeys() const { return m_keys->typed; }

bool VelContactItemFilter::Find(std::wstring_view text, size_t* position) const
{
    return m_keys->Find(text.data(), text.size(), &VelContactItemFilter::Upper, position);
}

bool VelContactItemFilter::FindUpper(const wchar_t* text, size_t length, size_t* position) const
{
    return m_keys->Find(
        text, length, [](wchar_t c) { return c; }, position);
}

bool VelContactItemFilter::FindInNumber(std::wstring_view number, size_t* position, size_t* span) const
{
    return m_keys->FindInNumber(number.data(), number.size(), &VelContactItemFilter::Upper, position, span);
}

bool VelContactItemFilter::FindInNumberUpper(const wchar_t* number, size_t length, size_t* position, size_t* span) const
{
    return m_keys->FindInNumber(
        number, length, [](wchar_t c) { return c; }, position, span);
}

bool VelContactItemFilter::operator()(const VelItem* item) const
{
    const bool noKeys = m_keys->typed.empty();
    const VelContactListViewItem* found = dynamic_cast<const VelContactListViewItem*>(item);
    if (!found || !found->GetContact())
        return noKeys;
    // The list hands rows over read-only, yet the match belongs on the row it
    // owns: the row paints it.
    VelContactListViewItem* row = const_cast<VelContactListViewItem*>(found);
    const int length = static_cast<int>(m_keys->typed.size());
    if (noKeys) {
        row->SetMatch(VelContactListViewItem::kMatchNone, 0, 0);
        return true;
    }
    size_t at = 0;
    if (Find(row->GetContact()->GetDisplayNameText(), &at)) {
        row->SetMatch(VelContactListViewItem::kMatchName, static_cast<int>(at), length);
        return true;
    }
    size_t span = 0;
    if (FindInNumber(row->GetContact()->GetPrimaryNumberText(), &at, &span)) {
        row->SetMatch(VelContactListViewItem::kMatchNumber, static_cast<int>(at), static_cast<int>(span));
        return true;
    }
    row->SetMatch(VelContactListViewItem::kMatchNone, 0, 0);
    return false;
}
