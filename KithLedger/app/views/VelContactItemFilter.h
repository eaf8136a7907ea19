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

// What the contacts filter keeps of a list's rows between keys: each row's
// name and primary number in upper case side by side in one buffer, in the
// order the groups show them, and the rows each earlier filter of the typed
// keys kept, with their marks. A key more asks only the rows shown now, a
// backspace goes back to what an earlier filter kept, and a clear shows every
// row. Only rows whose visibility or marks change are touched. The list owns
// it and drops it when its rows or groups change.
class VelContactSearch {
public:
    VelContactSearch();
    ~VelContactSearch();
    VelContactSearch(const VelContactSearch&) = delete;
    VelContactSearch& operator=(const VelContactSearch&) = delete;

    // Reads the rows of the groups afresh, in their order. Unless every row
    // shows without marks, their visibility counts as unknown until the next Apply.
    void Rebuild(const VelGridView::Groups& groups);
    // Reads again only the rows of the groups named, in their order, when
    // the list's groups are those read last; the rows show as after Rebuild.
    // False when it cannot: the caller rebuilds then.
    bool Update(const VelGridView::Groups& groups, const std::vector<VelGroupItem*>& changed);
    // False when the rows read are not all cell rows: the list then filters row by row.
    bool IsUsable() const { return m_usable; }
    // Shows and hides the rows and sets their marks as the filter would row by
    // row; `shown` receives, group by group in the groups' order, the
    // positions of the children that show.
    void Apply(const VelContactItemFilter& filter, std::vector<VelGridView::ShownChildren>& shown);

private:
    // Sixteen bytes a row: the number's text follows the name's.
    struct Entry {
        VelItem* row;
        uint32_t name;  // offset in m_text
        uint16_t nameLength;
        uint16_t numberLength : 15;
        uint16_t contact : 1;
        uint32_t Number() const { return name + nameLength; }
    };
    struct Hit {
        uint32_t entry;
        int32_t start;
        int32_t kind;
        int32_t span;  // characters marked
    };
    struct Range {
        VelGroupItem* group;
        uint32_t begin;
        uint32_t end;
    };
    // The rows one filter keeps; `all` for no keys, every row without marks.
    struct State {
        std::vector<std::wstring> keys;
        bool all;
        std::vector<Hit> hits;  // by entry
    };

    // Adds the row's hit, if any; `earlier` is its hit under the keys typed before, when it had one.
    void Judge(const VelContactItemFilter& filter, uint32_t entry, const Hit* earlier, std::vector<Hit>& hits) const;
    // Brings the rows from what `from` shows (null: unknown) to what `to` shows.
    void Show(const State* from, const State& to);
    // Marks a row its filter keeps, and shows it unless it showed already.
    void MarkShown(const Hit& hit, bool shownBefore) const;
    void Hide(uint32_t entry) const;
    // The text in upper case at the end of m_text; false when it does not fit an entry.
    bool AppendUpper(std::wstring_view text, size_t longest, uint32_t& at);
    // The entry of one row, its texts appended; false when they do not fit.
    bool MakeEntry(VelItem* row, const VelContactListViewItem* contactRow, Entry& entry, bool& showsAll);

    std::vector<wchar_t> m_text;
    size_t m_unused;  // characters of m_text no entry names since an Update
    std::vector<Entry> m_entries;
    std::vector<Range> m_ranges;
    // Each a filter of more keys than the one before; the last is what the rows show.
    std::vector<State> m_states;
    bool m_known;
    bool m_usable;
};
