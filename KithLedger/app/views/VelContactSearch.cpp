#include "VelContactSearch.h"

#include "VelContactItem.h"
#include "VelContactItemFilter.h"
#include "VelContactListViewItem.h"

#include <algorithm>
#include <cstdint>
#include <utility>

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

bool VelContactSearch::Update(const VelGridView::Groups& groups, const std::vector<VelGroupItem*>& changed,
                              const std::vector<const VelItem*>* changedRows)
{
    if (!m_usable || groups.size() != m_ranges.size())
        return false;
    for (size_t i = 0; i < groups.size(); ++i)
        if (m_ranges[i].group != groups[i].get())
            return false;
    // Rows shown without marks stay so unless a row read again is not.
    bool showsAll = m_known && m_states.size() == 1 && m_states[0].all;
    for (size_t i = 0; i < m_ranges.size(); ++i) {
        if (std::find(changed.begin(), changed.end(), m_ranges[i].group) != changed.end())
            if (!ReadGroupAgain(i, *groups[i], changedRows, showsAll))
                return false;
    }
    // The marks of the keys typed before name entries by position: only the
    // state of no keys holds, and the rows' visibility is known only when
    // every row shows without marks.
    m_states.assign(1, State{std::vector<std::wstring>(), true, std::vector<Hit>()});
    m_known = showsAll;
    // Texts of rows read again are left behind until they are most of the
    // buffer; packing the rest costs far less than reading every row again.
    if (m_unused > m_text.size() / 2)
        PackText();
    return true;
}

bool VelContactSearch::ReadGroupAgain(size_t index, const VelGroupItem& group,
                                      const std::vector<const VelItem*>* changedRows, bool& showsAll)
{
    auto isChanged = [changedRows](const VelItem* row) {
        return !changedRows || std::binary_search(changedRows->begin(), changedRows->end(), row);
    };
    Range& range = m_ranges[index];
    std::vector<Entry> fresh;
    fresh.reserve(group.GetChildCount());
    // The group keeps its order: an unchanged row meets its old entry next,
    // once the entries of rows that moved or went are passed over.
    uint32_t old = range.begin;
    size_t kept = 0;
    for (const VelGroupItem::ItemPtr& child : group.GetChildren()) {
        VelItem* row = child.get();
        if (!row->IsCellItem())
            return false;
        if (!isChanged(row)) {
            while (old < range.end && m_entries[old].row != row && isChanged(m_entries[old].row))
                ++old;
            if (old < range.end && m_entries[old].row == row) {
                kept += m_entries[old].nameLength + m_entries[old].numberLength;
                fresh.push_back(m_entries[old++]);
                continue;
            }
        }
        const VelContactListViewItem* contactRow = row->GetClassName() == VelContactListViewItem::kClassName
                                                       ? static_cast<const VelContactListViewItem*>(row)
                                                       : dynamic_cast<const VelContactListViewItem*>(row);
        Entry entry;
        if (!MakeEntry(row, contactRow, entry, showsAll))
            return false;
        fresh.push_back(entry);
    }
    if (m_entries.size() - (range.end - range.begin) + fresh.size() >= 0xFFFFFFFFu)
        return false;
    for (uint32_t at = range.begin; at < range.end; ++at)
        m_unused += m_entries[at].nameLength + m_entries[at].numberLength;
    m_unused -= kept;
    PutEntries(index, fresh);
    return true;
}

void VelContactSearch::PutEntries(size_t index, const std::vector<Entry>& fresh)
{
    Range& range = m_ranges[index];
    const size_t was = range.end - range.begin;
    // The group's entries give way to the fresh ones; the groups after it move along.
    if (fresh.size() > was)
        m_entries.insert(m_entries.begin() + range.end, fresh.size() - was, Entry());
    else
        m_entries.erase(m_entries.begin() + range.begin + fresh.size(), m_entries.begin() + range.end);
    std::copy(fresh.begin(), fresh.end(), m_entries.begin() + range.begin);
    const int64_t shift = int64_t(fresh.size()) - int64_t(was);
    range.end = uint32_t(range.begin + fresh.size());
    for (size_t j = index + 1; j < m_ranges.size(); ++j) {
        m_ranges[j].begin = uint32_t(m_ranges[j].begin + shift);
        m_ranges[j].end = uint32_t(m_ranges[j].end + shift);
    }
}

void VelContactSearch::PackText()
{
    std::vector<wchar_t> packed;
    packed.reserve(m_text.size() - m_unused + m_text.size() / 16 + 1024);
    for (Entry& entry : m_entries) {
        const uint32_t length = uint32_t(entry.nameLength) + entry.numberLength;
        const uint32_t at = uint32_t(packed.size());
        packed.insert(packed.end(), m_text.begin() + entry.name, m_text.begin() + entry.name + length);
        entry.name = at;
    }
    m_text.swap(packed);
    m_unused = 0;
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
    std::vector<VelItem*> rows;
    ReadRanges(groups, rows);
    bool showsAll = true;
    m_usable = rows.size() < 0xFFFFFFFFu && ReadEntries(rows, showsAll);
    if (!m_usable)
        return;
    FitText();
    m_states.push_back(State{std::vector<std::wstring>(), true, std::vector<Hit>()});
    // Rows as no keys leave them (the usual case when the keypad opens): the
    // first key then touches only the rows it hides or marks.
    m_known = showsAll;
}

void VelContactSearch::ReadRanges(const VelGridView::Groups& groups, std::vector<VelItem*>& rows)
{
    for (const VelGridView::GroupPtr& group : groups) {
        m_ranges.push_back(Range{group.get(), uint32_t(rows.size()), 0});
        for (const VelGroupItem::ItemPtr& child : group->GetChildren())
            rows.push_back(child.get());
        m_ranges.back().end = uint32_t(rows.size());
    }
}

bool VelContactSearch::ReadEntries(const std::vector<VelItem*>& rows, bool& showsAll)
{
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
        // The grid lays rows other than cell rows out in ways of their own:
        // the list filters row by row.
        Entry entry;
        if (!row->IsCellItem() || !MakeEntry(row, contacts[i] ? contactRows[i] : nullptr, entry, showsAll))
            return false;
        m_entries.push_back(entry);
    }
    return true;
}

void VelContactSearch::FitText()
{
    // Room for what rows read again add, and no more: the texts are a good part of the list's memory.
    const size_t room = m_text.size() + m_text.size() / 16 + 1024;
    if (m_text.capacity() > room + room / 8) {
        std::vector<wchar_t> fitted;
        fitted.reserve(room);
        fitted.assign(m_text.begin(), m_text.end());
        m_text.swap(fitted);
    }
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
    // More keys than the last filter kept: only the rows it kept can match.
    if (m_states.back().keys.size() != keys.size())
        m_states.push_back(Narrow(filter, m_states.back()));
    const State* from = !m_known ? nullptr : fromPopped ? &popped : &m_states[fromIndex];
    const State& to = m_states.back();
    Show(from, to);
    m_known = true;
    ListShown(to, shown);
}

VelContactSearch::State VelContactSearch::Narrow(const VelContactItemFilter& filter, const State& base) const
{
    State next{filter.GetKeys(), false, std::vector<Hit>()};
    if (base.all) {
        next.hits.reserve(m_entries.size() / 4);
        for (uint32_t e = 0; e < uint32_t(m_entries.size()); ++e)
            Judge(filter, e, nullptr, next.hits);
        return next;
    }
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
    return next;
}

void VelContactSearch::ListShown(const State& to, std::vector<VelGridView::ShownChildren>& shown) const
{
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
