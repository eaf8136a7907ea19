#include <gtest/gtest.h>

#include "VelCaseTable.h"
#include "VelTextSearch.h"

#include <wchar.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// Uppercase keypad keys, digits first.
const std::wstring k2 = L"2ABC", k3 = L"3DEF", k5 = L"5JKL", k6 = L"6MNO", k7 = L"7PQRS";

struct SearchCase {
    const wchar_t* text;
    std::vector<std::wstring> keys;
    bool found;
    size_t position;
};

TEST(FindNoCase, KeypadRunsOverNamesAndNumbers)
{
    const SearchCase cases[] = {
        {L"anna berg", {k2, k6}, true, 0},  // lower-case text, upper-case keys
        {L"Bob", {k2, k6, k2}, true, 0},
        {L"Joe Adams", {k2, k3}, true, 4},
        {L"Abba Adele", {k2, k3}, true, 5},  // four runs start on key 1 and fail
        {L"Eva", {k3, k7}, false, 0},
        {L"Ann", {k2, k6, k6, k6}, false, 0},      // the text ends before the fourth key
        {L"+46 555 0123", {k5, k5, k5}, true, 4},  // digits stand for themselves
        {L"+46 555 0123", {k2, k3}, true, 10},
        {L"", {k2}, false, 0},
        {L"anna", {L"a", L"n"}, false, 0},  // the keys are not upper-cased
        {L"Anna", {}, false, 0},
    };
    for (const SearchCase& c : cases) {
        size_t position = 99;
        EXPECT_EQ(FindNoCase(c.text, c.keys, &position), c.found) << c.text;
        if (c.found) {
            EXPECT_EQ(position, c.position) << c.text;
        }
    }
}

TEST(FindNoCase, SmallLettersOfEveryScriptMeetTheirCapitalsInTheKeys)
{
    // Keys as the keypad lists them: digit, letters, accented capitals.
    const std::wstring k2a = L"2ABC\u00c0\u00c1\u00c2\u00c3\u00c4\u00c5\u00c7", k3a = L"3DEF\u00c8\u00c9\u00ca\u00cb",
                       k4a = L"4GHI\u00cc\u00cd\u00ce\u00cf", k6a = L"6MNO\u00d2\u00d3\u00d4\u00d5\u00d6\u00d1",
                       k7a = L"7PQRS", k8a = L"8TUV\u00d9\u00da\u00db\u00dc";
    const SearchCase cases[] = {
        {L"\u00dcbel, J\u00fcrgen", {k8a, k2a, k3a}, true, 0},
        {L"\u00dcbel, J\u00fcrgen", {k8a, k7a, k4a}, true, 7},
        {L"O'Brien, Siobh\u00e1n", {k4a, k2a, k6a}, true, 13},
        {L"\u00f1\u00fa\u00f1ez", {k6a, k8a, k6a, k3a}, true, 0},
        {L"\u00e9mile", {k3a, k6a}, true, 0},
        {L"\u00e7a", {k2a, k2a}, true, 0},
        {L"\u00ffvonne", {L"Y"}, false, 0},  // upper-cased, not stripped of its accent
        {L"\u0436\u0430\u043d\u043d\u0430", {L"\u0416", L"\u0410", L"\u041d"}, true, 0},
        {L"\u043e\u043b\u044c\u0433\u0430", {L"\u041b\u042c", L"\u042c"}, true, 1},
        {L"\u03c3\u03bf\u03c6\u03af\u03b1", {L"\u03a6", L"\u038a"}, true, 2},
        {L"\u03c9\u03bc\u03ad\u03b3\u03b1", {L"\u03a9\u039c", L"\u039c"}, true, 0},
        {L"\u05d3\u05d5\u05d3", {L"\u05d5", L"\u05d3"}, true, 1},  // a script without case
    };
    for (const SearchCase& c : cases) {
        size_t position = 99;
        EXPECT_EQ(FindNoCase(c.text, c.keys, &position), c.found) << c.text;
        if (c.found) {
            EXPECT_EQ(position, c.position) << c.text;
        }
    }
}

TEST(UpperCase, EveryLetterWithACaseHasItsCapitalAndNothingElseChanges)
{
    const std::pair<wchar_t, wchar_t> cases[] = {
        {L'a', L'A'},     {L'z', L'Z'},     {L'A', L'A'},     {L'1', L'1'},     {L'+', L'+'},     {L'(', L'('},
        {0x00e9, 0x00c9}, {0x00fc, 0x00dc}, {0x00f1, 0x00d1}, {0x00e5, 0x00c5}, {0x00c9, 0x00c9}, {0x00ff, 0x0178},
        {0x0101, 0x0100}, {0x0142, 0x0141}, {0x01c6, 0x01c4}, {0x0436, 0x0416}, {0x0451, 0x0401}, {0x044f, 0x042f},
        {0x03c9, 0x03a9}, {0x03ac, 0x0386}, {0x03c3, 0x03a3}, {0x05d3, 0x05d3}, {0x0915, 0x0915}, {0x4e2d, 0x4e2d},
        {0xff41, 0xff21}, {0xd83d, 0xd83d}, {0xdc00, 0xdc00}, {0xffff, 0xffff},
    };
    for (const auto& c : cases)
        EXPECT_EQ(int(VelUpperCase(c.first)), int(c.second)) << "code unit " << int(c.first);
}

int Sign(int value) { return (value > 0) - (value < 0); }

// Names that tell a folded comparison from a careless one: case, accents in
// both cases, letters past Latin, punctuation either side of the letters,
// digits, prefixes, spaces and the empty name.
const std::vector<std::wstring> kTrickyNames = {
    L"",
    L"a",
    L"A",
    L"ab",
    L"aB",
    L"Ab",
    L"abc",
    L"Zed",
    L"zed",
    L"_zed",
    L"[zed]",
    L"^zed",
    L"`zed",
    L"@zed",
    L"Z\x00e9",
    L"Z\x00c9",
    L"ze",
    L"\x00c9mile",
    L"\x00e9mile",
    L"Emile",
    L"emile",
    L"\x00d8ye",
    L"\x00f8ye",
    L"\x0130lker",
    L"\x0131lker",
    L"ilker",
    L"\x0416\x0435\x043d\x044f",
    L"\x0436\x0435\x043d\x044f",
    L"\x03a9mega",
    L"\x03c9mega",
    L"10 Downing",
    L"9 Lives",
    L"010",
    L"O'Brien",
    L"OBrien",
    L"o brien",
    L"o-brien",
    L"Anne Marie",
    L"Anne-Marie",
    L"AnneMarie",
    L"\x00df",
    L"ss",
    L"SS",
    L"\xff21\xff22",
    L"\xff41\xff42",
    L"\xffff",
    L"~",
};

TEST(CompareNoCase, OrdersAsTheRuntimeCaseInsensitiveCompare)
{
    for (const std::wstring& a : kTrickyNames)
        for (const std::wstring& b : kTrickyNames)
            EXPECT_EQ(Sign(CompareNoCase(a, b)), Sign(_wcsicmp(a.c_str(), b.c_str())))
                << "\"" << std::string(a.begin(), a.end()) << "\" against \"" << std::string(b.begin(), b.end())
                << "\"";

    // A sort by either gives the same rows in the same places.
    std::vector<std::wstring> ours = kTrickyNames, theirs = kTrickyNames;
    std::stable_sort(ours.begin(), ours.end(),
                     [](const std::wstring& a, const std::wstring& b) { return CompareNoCase(a, b) < 0; });
    std::stable_sort(theirs.begin(), theirs.end(),
                     [](const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) < 0; });
    EXPECT_EQ(ours, theirs);
}

TEST(CompareNoCase, EndsAtTheFirstNullAsTheRuntimeDoes)
{
    const std::wstring withNull(L"ab\0zz", 5);
    EXPECT_EQ(CompareNoCase(withNull, L"AB"), 0);
    EXPECT_EQ(Sign(CompareNoCase(L"AB", L"abc")), Sign(_wcsicmp(L"AB", L"abc")));
    EXPECT_LT(CompareNoCase(L"", L"a"), 0);
    EXPECT_GT(CompareNoCase(L"b", L"A"), 0);
}

// A view ends where its text does, though the characters after it in memory
// run on: an item hands its name out as a view into a block that holds its
// number next.
TEST(CompareNoCase, AViewEndsAtItsLengthNotAtTheTextAfterIt)
{
    for (const std::wstring& a : kTrickyNames) {
        for (const std::wstring& b : kTrickyNames) {
            const std::wstring aThenMore = a + L"zz9", bThenMore = b + L"A0";
            const std::wstring_view aView(aThenMore.data(), a.size()), bView(bThenMore.data(), b.size());
            EXPECT_EQ(Sign(CompareNoCase(aView, bView)), Sign(_wcsicmp(a.c_str(), b.c_str())))
                << "\"" << std::string(a.begin(), a.end()) << "\" against \"" << std::string(b.begin(), b.end())
                << "\"";
        }
    }
}

// The prefix as the runtime's lower case gives it, a character at a time.
uint64_t RuntimePrefix(const wchar_t* text, size_t length)
{
    uint64_t prefix = 0;
    bool ended = false;
    for (size_t i = 0; i < 4; ++i) {
        ended = ended || i >= length || text[i] == 0;
        const wchar_t c = ended ? 0 : static_cast<wchar_t>(towlower(static_cast<wint_t>(text[i])));
        prefix = (prefix << 16) | uint64_t(uint16_t(c));
    }
    return prefix;
}

TEST(CompareNoCase, APrefixIsTheFirstFourCharactersInTheRuntimesLowerCase)
{
    // Every code unit alone, then every start and length of the tricky
    // names and of texts with a null inside.
    for (unsigned c = 1; c <= 0xFFFF; ++c) {
        const wchar_t text[] = {wchar_t(c), L'x'};
        ASSERT_EQ(CompareNoCasePrefix(text, 1), RuntimePrefix(text, 1)) << "code unit " << c;
    }
    std::vector<std::wstring> texts = kTrickyNames;
    texts.push_back(std::wstring(L"ab\0zz", 5));
    texts.push_back(std::wstring(L"\0AB", 3));
    texts.push_back(std::wstring(L"ABCD\0", 5));
    for (const std::wstring& text : texts)
        for (size_t from = 0; from <= text.size(); ++from)
            for (size_t length = 0; from + length <= text.size(); ++length)
                ASSERT_EQ(CompareNoCasePrefix(text.data() + from, length), RuntimePrefix(text.data() + from, length))
                    << "\"" << std::string(text.begin(), text.end()) << "\" from " << from << ", " << length;
    // Texts whose prefixes differ order as CompareNoCase orders them.
    for (const std::wstring& a : kTrickyNames)
        for (const std::wstring& b : kTrickyNames) {
            const uint64_t x = CompareNoCasePrefix(a.data(), a.size());
            const uint64_t y = CompareNoCasePrefix(b.data(), b.size());
            if (x != y) {
                EXPECT_EQ(x < y, CompareNoCase(a, b) < 0)
                    << std::string(a.begin(), a.end()) << " against " << std::string(b.begin(), b.end());
            }
        }
}

}  // namespace
