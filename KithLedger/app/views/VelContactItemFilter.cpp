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

// ---------------------------------------------------------------- the search over a list's rows

namespace {

// Rows lie wherever the heap put them: asking for the ones a few steps ahead
// lets their reads overlap instead of waiting for each in turn.
const size_t kAheadRows = 12;

inline void Prefetch(const void* row)
{
    // A row spans more than one line; its state and its marks lie past the first.
    __builtin_prefetch(row);
    __builtin_prefetch(static_cast<const char*>(row) + 64);
}

}  // namespace

VelContactSearch::VelContactSearch() : m_unused(0), m_known(false), m_usable(false) {}

bool VelContactSearch::AppendUpper(std::wstring_view text, size_t longest, uint32_t& at)
{
    // A longer text does not fit an entry: the list then filters row by row.
    if (text.size() > longest || m_text.size() + text.size() >= 0xFFFFFFFFu)
        return false;
    at = uint32_t(m_text.size());
    m_text.resize(m_text.size() + text.size());
    wchar_t* out = m_text.data() + at;
    for (wchar_t c : text)
        *out++ = VelContactItemFilter::Upper(c);
    return true;
}

bool VelContactSearch::MakeEntry(VelItem* row, const VelContactListViewItem* contactRow, Entry& entry, bool& showsAll)
{
    entry = Entry{row, 0, 0, 0, 0};
    showsAll = showsAll && !row->IsHidden();
    const VelContactItem* contact = contactRow ? contactRow->GetContact() : nullptr;
    if (!contact)
        return true;
    entry.contact = 1;
    showsAll = showsAll && contactRow->GetMatchKind() == VelContactListViewItem::kMatchNone;
    const std::wstring_view name = contact->GetDisplayNameText();
    const std::wstring_view number = contact->GetPrimaryNumberText();
    uint32_t numberAt = 0;
    if (!AppendUpper(name, 0xFFFF, entry.name) || !AppendUpper(number, 0x7FFF, numberAt))
        return false;
    entry.nameLength = uint16_t(name.size());
    entry.numberLength = uint16_t(number.size()) & 0x7FFF;
    return true;
}

bool VelContactSearch::Update(const VelGridView::Groups& groups, const std::vector<VelGroupItem*>& changed)
{
    if (!m_usable || groups.size() != m_ranges.size())
        return false;
    for (size_t i = 0; i < groups.size(); ++i)
        if (m_ranges[i].group != groups[i].get())
            return false;
    // Rows shown without marks stay so unless a row read again is not.
    bool showsAll = m_known && m_states.size() == 1 && m_states[0].all;
    for (size_t i = 0; i < m_ranges.size(); ++i) {
        if (std::find(changed.begin(), changed.end(), m_ranges[i].group) == changed.end())
            continue;
        std::vector<Entry> fresh;
        fresh.reserve(groups[i]->GetChildCount());
        for (const VelGroupItem::ItemPtr& child : groups[i]->GetChildren()) {
            VelItem* row = child.get();
            if (!row->IsCellItem())
                return false;
            const VelContactListViewItem* contactRow = row->GetClassName() == VelContactListViewItem::kClassName
                                                           ? static_cast<const VelContactListViewItem*>(row)
                                                           : dynamic_cast<const VelContactListViewItem*>(row);
            Entry entry;
            if (!MakeEntry(row, contactRow, entry, showsAll))
                return false;
            fresh.push_back(entry);
        }
        Range& range = m_ranges[i];
        for (uint32_t at = range.begin; at < range.end; ++at)
            m_unused += m_entries[at].nameLength + m_entries[at].numberLength;
        const size_t was = range.end - range.begin;
        if (m_entries.size() - was + fresh.size() >= 0xFFFFFFFFu)
            return false;
        // The group's entries give way to the fresh ones; the groups after it move along.
        if (fresh.size() > was)
            m_entries.insert(m_entries.begin() + range.end, fresh.size() - was, Entry());
        else
            m_entries.erase(m_entries.begin() + range.begin + fresh.size(), m_entries.begin() + range.end);
        std::copy(fresh.begin(), fresh.end(), m_entries.begin() + range.begin);
        const int64_t shift = int64_t(fresh.size()) - int64_t(was);
        range.end = uint32_t(range.begin + fresh.size());
        for (size_t j = i + 1; j < m_ranges.size(); ++j) {
            m_ranges[j].begin = uint32_t(m_ranges[j].begin + shift);
            m_ranges[j].end = uint32_t(m_ranges[j].end + shift);
        }
    }
    // The marks of the keys typed before name entries by position: only the
    // state of no keys holds, and the rows' visibility is known only when
    // every row shows without marks.
    m_states.assign(1, State{std::vector<std::wstring>(), true, std::vector<Hit>()});
    m_known = showsAll;
    // Texts of rows read again are left behind: a rebuild makes room again.
    return m_unused <= m_text.size() / 2;
}

VelContactSearch::~VelContactSearch() = default;

void VelContactSearch::Rebuild(const VelGridView::Groups& groups)
{
    // The buffers keep their room from the last time: a rebuild of as many
    // rows takes no new memory.
    m_text.clear();
    m_unused = 0;
    m_entries.clear();
    m_ranges.clear();
    m_states.clear();
    m_known = false;
    m_usable = true;
    std::vector<VelItem*> rows;
    for (const VelGridView::GroupPtr& group : groups) {
        m_ranges.push_back(Range{group.get(), uint32_t(rows.size()), 0});
        for (const VelGroupItem::ItemPtr& child : group->GetChildren())
            rows.push_back(child.get());
        m_ranges.back().end = uint32_t(rows.size());
    }
    if (rows.size() >= 0xFFFFFFFFu) {
        m_usable = false;
        return;
    }
    m_entries.reserve(rows.size());
    m_text.reserve(std::max(m_text.capacity(), rows.size() * 24));
    // Each row leads to its contact and the contact to its two texts, all
    // apart on the heap: the row is asked for well ahead, its contact once
    // the row has come, and the texts once the contact has.
    const size_t count = rows.size();
    std::vector<const VelContactListViewItem*> contactRows(count, nullptr);
    std::vector<const VelContactItem*> contacts(count, nullptr);
    auto findRow = [&](size_t i) {
        contactRows[i] = dynamic_cast<const VelContactListViewItem*>(rows[i]);
        if (contactRows[i])
            Prefetch(contactRows[i]->GetContact());
    };
    auto findContact = [&](size_t i) {
        const VelContactItem* contact = contactRows[i] ? contactRows[i]->GetContact() : nullptr;
        contacts[i] = contact;
        if (contact) {
            __builtin_prefetch(contact->GetDisplayNameText().data());
            __builtin_prefetch(contact->GetPrimaryNumberText().data());
        }
    };
    bool showsAll = true;
    for (size_t i = 0; i < count && i < 2 * kAheadRows; ++i)
        findRow(i);
    for (size_t i = 0; i < count && i < kAheadRows; ++i)
        findContact(i);
    for (size_t i = 0; i < count; ++i) {
        if (i + 3 * kAheadRows < count)
            Prefetch(rows[i + 3 * kAheadRows]);
        if (i + 2 * kAheadRows < count)
            findRow(i + 2 * kAheadRows);
        if (i + kAheadRows < count)
            findContact(i + kAheadRows);
        VelItem* row = rows[i];
        if (!row->IsCellItem()) {
            // The grid lays such rows out in ways of their own: the list filters row by row.
            m_usable = false;
            return;
        }
        Entry entry;
        if (!MakeEntry(row, contacts[i] ? contactRows[i] : nullptr, entry, showsAll)) {
            m_usable = false;
            return;
        }
        m_entries.push_back(entry);
    }
    // Room for what rows read again add, and no more: the texts are a good part of the list's memory.
    const size_t room = m_text.size() + m_text.size() / 16 + 1024;
    if (m_text.capacity() > room + room / 8) {
        std::vector<wchar_t> fitted;
        fitted.reserve(room);
        fitted.assign(m_text.begin(), m_text.end());
        m_text.swap(fitted);
    }
    m_states.push_back(State{std::vector<std::wstring>(), true, std::vector<Hit>()});
    // Rows as no keys leave them (the usual case when the keypad opens): the
    // first key then touches only the rows it hides or marks.
    m_known = showsAll;
}

void VelContactSearch::Judge(const VelContactItemFilter& filter, uint32_t index, const Hit* earlier,
                             std::vector<Hit>& hits) const
{
    const Entry& entry = m_entries[index];
    if (!entry.contact)
        return;
    // A run of more keys also holds a run of the fewer typed before: it starts
    // no sooner than their first, and in the name only when theirs did.
    size_t from = 0;
    size_t at = 0;
    if (!earlier || earlier->kind == VelContactListViewItem::kMatchName) {
        from = earlier ? size_t(earlier->start) : 0;
        if (filter.FindUpper(m_text.data() + entry.name + from, entry.nameLength - from, &at)) {
            hits.push_back(
                Hit{index, int32_t(from + at), VelContactListViewItem::kMatchName, int32_t(filter.GetKeys().size())});
            return;
        }
        from = 0;
    } else {
        from = size_t(earlier->start);
    }
    size_t span = 0;
    if (filter.FindInNumberUpper(m_text.data() + entry.Number() + from, entry.numberLength - from, &at, &span))
        hits.push_back(Hit{index, int32_t(from + at), VelContactListViewItem::kMatchNumber, int32_t(span)});
}

void VelContactSearch::MarkShown(const Hit& hit, bool shownBefore) const
{
    VelItem* row = m_entries[hit.entry].row;
    // Only contact rows are ever hits.
    static_cast<VelContactListViewItem*>(row)->SetMatch(hit.kind, hit.start, hit.span);
    if (!shownBefore)
        row->SetVisible(true);
}

void VelContactSearch::Hide(uint32_t index) const
{
    const Entry& entry = m_entries[index];
    if (entry.contact)
        static_cast<VelContactListViewItem*>(entry.row)->SetMatch(VelContactListViewItem::kMatchNone, 0, 0);
    entry.row->SetVisible(false);
}

void VelContactSearch::Show(const State* from, const State& to)
{
    const uint32_t count = uint32_t(m_entries.size());
    // Rows that show carry their marks; rows hidden carry none, so a clear
    // only touches the rows shown before and the rows hidden before.
    auto unmark = [this](uint32_t index) {
        const Entry& entry = m_entries[index];
        if (entry.contact)
            static_cast<VelContactListViewItem*>(entry.row)->SetMatch(VelContactListViewItem::kMatchNone, 0, 0);
        entry.row->SetVisible(true);
    };
    if (to.all) {
        if (from && from->all)
            return;
        std::vector<Hit>::const_iterator shown = from ? from->hits.begin() : std::vector<Hit>::const_iterator();
        for (uint32_t e = 0; e < count; ++e) {
            if (e + kAheadRows < count)
                Prefetch(m_entries[e + kAheadRows].row);
            if (from && shown != from->hits.end() && shown->entry == e) {
                ++shown;
                static_cast<VelContactListViewItem*>(m_entries[e].row)
                    ->SetMatch(VelContactListViewItem::kMatchNone, 0, 0);
            } else if (from) {
                m_entries[e].row->SetVisible(true);
            } else {
                unmark(e);
            }
        }
        return;
    }
    std::vector<Hit>::const_iterator hit = to.hits.begin();
    if (!from || from->all) {
        // Every row showed (or nobody knows): each is either kept or hidden.
        for (uint32_t e = 0; e < count; ++e) {
            if (e + kAheadRows < count)
                Prefetch(m_entries[e + kAheadRows].row);
            if (hit != to.hits.end() && hit->entry == e)
                MarkShown(*hit++, from != nullptr);
            else if (from)
                m_entries[e].row->SetVisible(false);
            else
                Hide(e);
        }
        return;
    }
    // Both are lists of rows: walk them side by side.
    std::vector<Hit>::const_iterator before = from->hits.begin();
    while (hit != to.hits.end() || before != from->hits.end()) {
        if (size_t(to.hits.end() - hit) > kAheadRows)
            Prefetch(m_entries[hit[kAheadRows].entry].row);
        if (size_t(from->hits.end() - before) > kAheadRows)
            Prefetch(m_entries[before[kAheadRows].entry].row);
        if (before == from->hits.end() || (hit != to.hits.end() && hit->entry < before->entry)) {
            MarkShown(*hit++, false);
        } else if (hit == to.hits.end() || before->entry < hit->entry) {
            Hide(before->entry);
            ++before;
        } else {
            MarkShown(*hit++, true);
            ++before;
        }
    }
}

void VelContactSearch::Apply(const VelContactItemFilter& filter, std::vector<VelGridView::ShownChildren>& shown)
{
    const std::vector<std::wstring>& keys = filter.GetKeys();
    auto extends = [&keys](const State& state) {
        return state.keys.size() <= keys.size() && std::equal(state.keys.begin(), state.keys.end(), keys.begin());
    };
    size_t keep = m_states.size();
    while (keep > 1 && !extends(m_states[keep - 1]))
        --keep;
    // What the rows show now: kept aside when its state goes (a backspace or a clear).
    State popped{std::vector<std::wstring>(), false, std::vector<Hit>()};
    size_t fromIndex = m_states.size() - 1;
    bool fromPopped = false;
    if (m_known && keep < m_states.size()) {
        popped = std::move(m_states.back());
        fromPopped = true;
    }
    m_states.resize(keep);
    if (m_states.back().keys.size() != keys.size()) {
        // More keys than the last filter kept: only the rows it kept can match.
        const State& base = m_states.back();
        State next{keys, false, std::vector<Hit>()};
        if (base.all) {
            next.hits.reserve(m_entries.size() / 4);
            for (uint32_t e = 0; e < uint32_t(m_entries.size()); ++e)
                Judge(filter, e, nullptr, next.hits);
        } else {
            next.hits.reserve(base.hits.size());
            // The rows kept lie apart in the buffers: each entry is asked for
            // well ahead, and its texts once the entry has come.
            const std::vector<Hit>& kept = base.hits;
            for (size_t i = 0; i < kept.size(); ++i) {
                if (i + 2 * kAheadRows < kept.size())
                    __builtin_prefetch(&m_entries[kept[i + 2 * kAheadRows].entry]);
                if (i + kAheadRows < kept.size()) {
                    const Entry& ahead = m_entries[kept[i + kAheadRows].entry];
                    __builtin_prefetch(m_text.data() + ahead.name);
                    __builtin_prefetch(m_text.data() + ahead.Number());
                }
                Judge(filter, kept[i].entry, &kept[i], next.hits);
            }
        }
        m_states.push_back(std::move(next));
    }
    const State* from = !m_known ? nullptr : fromPopped ? &popped : &m_states[fromIndex];
    const State& to = m_states.back();
    Show(from, to);
    m_known = true;

    shown.clear();
    shown.reserve(m_ranges.size());
    std::vector<Hit>::const_iterator hit = to.hits.begin();
    for (const Range& range : m_ranges) {
        VelGridView::ShownChildren group{range.group, std::vector<uint32_t>()};
        if (to.all) {
            group.positions.resize(range.end - range.begin);
            for (uint32_t p = 0; p < range.end - range.begin; ++p)
                group.positions[p] = p;
        } else {
            for (; hit != to.hits.end() && hit->entry < range.end; ++hit)
                group.positions.push_back(hit->entry - range.begin);
        }
        shown.push_back(std::move(group));
    }
}
