#include "VelTextSearch.h"

#include "VelCaseTable.h"

namespace {

wchar_t Fold(wchar_t c)
{
    // The runtime lower-cases no ASCII character but 'A' to 'Z': most of a
    // name needs no table.
    if (c < 0x80)
        return c >= L'A' && c <= L'Z' ? wchar_t(c + (L'a' - L'A')) : c;
    return VelLowerCase(c);
}

bool RunMatches(const std::wstring& text, size_t start, const std::vector<std::wstring>& keys)
{
    if (text.size() - start < keys.size())
        return false;
    for (size_t k = 1; k < keys.size(); ++k) {
        if (keys[k].find(text[start + k]) == std::wstring::npos)
            return false;
    }
    return true;
}

}  // namespace

bool FindNoCase(const std::wstring& text, const std::vector<std::wstring>& keys, size_t* position)
{
    if (keys.empty())
        return false;
    std::wstring upper(text);
    for (wchar_t& c : upper)
        c = VelUpperCase(c);

    const std::wstring& first = keys.front();
    for (size_t start = upper.find_first_of(first); start != std::wstring::npos;
         start = upper.find_first_of(first, start + 1)) {
        if (RunMatches(upper, start, keys)) {
            if (position)
                *position = start;
            return true;
        }
    }
    return false;
}

int CompareNoCase(std::wstring_view first, std::wstring_view second)
{
    // The end of a text reads as its null.
    for (size_t at = 0;; ++at) {
        const wchar_t a = at < first.size() ? first[at] : 0;
        const wchar_t b = at < second.size() ? second[at] : 0;
        const wchar_t ca = a == b ? a : Fold(a);
        const wchar_t cb = a == b ? b : Fold(b);
        if (ca == 0 || ca != cb)
            return int(ca) - int(cb);
    }
}

uint64_t CompareNoCasePrefix(const wchar_t* text, size_t length)
{
    // Past the first null the text counts as ended, and an end as a zero.
    const size_t count = length < 4 ? length : 4;
    uint64_t prefix = 0;
    size_t i = 0;
    for (; i < count && text[i] != 0; ++i)
        prefix = (prefix << 16) | uint64_t(uint16_t(Fold(text[i])));
    return i == 0 ? 0 : prefix << (16 * (4 - i));
}
