// The rows' texts and keypad digits the peer keeps, made from the contacts read.
#include "BenchRows.h"

#include <cstring>
#include <cwctype>

#include "VelContactItem.h"

namespace klbench {

namespace {

// The keypad's digit for a letter as the uppercase layout has it; 0 for none.
wchar_t DigitOf(wchar_t c)
{
    // The first character of each string is the key's digit, and the letters follow it. The search
    // starts one past that digit, so the digit is never taken for a letter.
    static const wchar_t* const keys[] = {L"2ABCÀÁÂÃÄÅÇ", L"3DEFÈÉÊË", L"4GHIÌÍÎÏ", L"5JKL",
                                          L"6MNOÒÓÔÕÖÑ",  L"7PQRS",    L"8TUVÙÚÛÜ", L"9WXYZÝ"};
    // Lowercase letters, accented ones included, map to the same key as their uppercase form.
    const wchar_t upper = wchar_t(towupper(c));
    if (upper >= L'0' && upper <= L'9')
        return upper;
    for (const wchar_t* key : keys)
        if (std::wcschr(key + 1, upper))
            return key[0];
    return 0;
}

}  // namespace

RowTexts RowTexts::Head(size_t count) const
{
    RowTexts shown;
    // count must not exceed the rows held.
    shown.first.assign(first.begin(), first.begin() + long(count));
    shown.second.assign(second.begin(), second.begin() + long(count));
    return shown;
}

RowTexts ContactTexts(const std::vector<VelContactItem*>& items, size_t count)
{
    RowTexts t;
    // items must hold at least count pointers.
    for (size_t i = 0; i < count; ++i) {
        t.first.emplace_back(items[i]->GetDisplayNameText());
        t.second.emplace_back(items[i]->GetPrimaryNumberText());
    }
    return t;
}

std::wstring Digits(const std::wstring& text)
{
    std::wstring out;
    for (wchar_t c : text) {
        const wchar_t d = DigitOf(c);
        // For example, "Al 2" becomes "25.2": the space has no key and becomes '.', and the digit
        // stays itself.
        out += d ? d : L'.';
    }
    return out;
}

int KeyPosition(wchar_t digit)
{
    // The '-' takes up slot 3, so '4' is at 4 and '0' is at 8. A character not in the string gives
    // 0, the same as '1'.
    static const wchar_t order[] = L"123-4560789";
    const wchar_t* at = std::wcschr(order, digit);
    return at ? int(at - order) : 0;
}

PeerContacts MakePeerContacts(const std::vector<VelContactItem*>& items, size_t count)
{
    PeerContacts c;
    for (size_t i = 0; i < count; ++i) {
        const VelContactItem* item = items[i];
        c.names.emplace_back(item->GetDisplayNameText());
        c.numbers.emplace_back(item->GetPrimaryNumberText());
        c.companies.push_back(item->GetCompanyText());
        c.categories.push_back(item->GetCategoryList());
        // The digits are taken from the texts just stored, once, so the cases never convert during
        // timing.
        c.nameDigits.push_back(Digits(c.names.back()));
        c.numberDigits.push_back(Digits(c.numbers.back()));
    }
    return c;
}

}  // namespace klbench
