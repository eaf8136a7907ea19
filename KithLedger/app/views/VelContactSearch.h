#pragma once
#include "VelGridView.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class VelContactItemFilter;
class VelContactListViewItem;
class VelItem;

// What the contacts filter keeps of a list's rows between keys: each row's
// name and primary number in upper case side by side in one buffer, in the
// order the groups show them, and the rows each earlier filter of the typed
// keys kept, with their marks. A key more asks only the rows shown now, a
// backspace goes back to what an earlier filter kept, and a clear shows every
// row. Only rows whose visibility or marks change are touched. The contact
// list's filter hook keeps it and has it read rows again when they change.
class VelContactSearch {
public:
    VelContactSearch();
    ~VelContactSearch();
    VelContactSearch(const VelContactSearch&) = delete;
    VelContactSearch& operator=(const VelContactSearch&) = delete;

    // Reads the rows of the groups afresh, in their order. Unless every row
    // shows without marks, their visibility counts as unknown until the next Apply.
    void Rebuild(const VelGridView::Groups& groups);
    // Reads again the rows of the groups named, in their order, when the
    // list's groups are those read last: of these groups' rows, those in
    // `changedRows` (sorted; null: all of them), the others' entries kept.
    // The rows show as after Rebuild. False when it cannot: the caller
    // rebuilds then.
    bool Update(const VelGridView::Groups& groups, const std::vector<VelGroupItem*>& changed,
                const std::vector<const VelItem*>* changedRows);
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
    // The rows of the groups in their order, each group's range noted.
    void ReadRanges(const VelGridView::Groups& groups, std::vector<VelItem*>& rows);
    // An entry for each row; false when a row cannot be searched this way.
    bool ReadEntries(const std::vector<VelItem*>& rows, bool& showsAll);
    // Gives back the text buffer's room past what rows read again need.
    void FitText();
    // The entries of one group made again, those of unchanged rows kept;
    // false when a row cannot be searched this way.
    bool ReadGroupAgain(size_t index, const VelGroupItem& group, const std::vector<const VelItem*>* changedRows,
                        bool& showsAll);
    // The group's entries replaced by these, the later groups' ranges moved along.
    void PutEntries(size_t index, const std::vector<Entry>& fresh);
    // Moves the texts the entries name to the front of a buffer of their size.
    void PackText();
    // The rows `base` kept that the filter's keys, more than base's, keep too.
    State Narrow(const VelContactItemFilter& filter, const State& base) const;
    // Group by group, the positions of the children that `to` shows.
    void ListShown(const State& to, std::vector<VelGridView::ShownChildren>& shown) const;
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
