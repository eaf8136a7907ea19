#pragma once
// The rows' texts as the peer shows them, and the keypad's digits of a text.
#include <string>
#include <vector>

#include "PeerWork.h"

class VelContactItem;

namespace klbench {

struct RowTexts {
    std::vector<std::wstring> first, second;

    // The first `count` rows' texts.
    RowTexts Head(size_t count) const;
};

RowTexts ContactTexts(const std::vector<VelContactItem*>& items, size_t count);

// Each letter as the keypad's digit for it in the uppercase layout, '.' for none.
std::wstring Digits(const std::wstring& text);
// Where a digit's key sits on the keypad.
int KeyPosition(wchar_t digit);

// The contacts as the peer keeps them, made once before the cases time anything.
PeerContacts MakePeerContacts(const std::vector<VelContactItem*>& items, size_t count);

}  // namespace klbench
