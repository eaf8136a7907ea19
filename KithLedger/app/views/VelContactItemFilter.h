#pragma once
#include "VelGridView.h"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class VelContactListViewItem;
class VelItem;

// Shows the contact rows whose name, or else primary number, holds a run of
// the typed keys, and marks the matched run on the row; a number's run may
// pass over the punctuation between its digits. It keeps its own copy
// of the keys: rows added on other threads are filtered while the keypad
// changes the main view's list. The keys are turned once into tables of which
// key holds which character, so that looking at a row allocates nothing.
class VelContactItemFilter {
public:
    explicit VelContactItemFilter(std::vector<std::wstring> typedKeys);

    bool operator()(const VelItem* row) const;

    const std::vector<std::wstring>& GetKeys() const;
    // The character as the filter compares it: in upper case, as the text search has it.
    static wchar_t Upper(wchar_t c);

private:
    friend class VelContactSearch;
    struct Keys;

    // The first position of the run in the text compared in upper case, as the
    // text search does; false when there is none.
    bool Find(std::wstring_view text, size_t* position) const;
    // The same over text already turned by Upper.
    bool FindUpper(const wchar_t* text, size_t length, size_t* position) const;
    // The run in a number, where spaces, brackets, dashes, dots and slashes
    // between the characters matched are skipped: its first position and the
    // characters it covers, punctuation between included.
    bool FindInNumber(std::wstring_view number, size_t* position, size_t* span) const;
    // The same over a number already turned by Upper.
    bool FindInNumberUpper(const wchar_t* number, size_t length, size_t* position, size_t* span) const;

    // Shared by the copies the list makes of the filter.
    boost::shared_ptr<const Keys> m_keys;
};
