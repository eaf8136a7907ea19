// The store engine: what this process holds of each kind, brought up to date
// from the files (the writes that change them are in VelDevStoreWrites.cpp).
#include "VelDevEngine.h"

#include <algorithm>
#include <boost/make_shared.hpp>

using namespace veldev;

namespace {

// One name per folder, whatever process or module opens it.
std::wstring ObjectName(const std::wstring& folder)
{
    // The folder is upper-cased so that two spellings of one folder that differ only in letter
    // case give the same name.
    std::wstring upper = folder;
    CharUpperBuffW(&upper[0], static_cast<DWORD>(upper.size()));
    unsigned long long hash = 1469598103934665603ULL;
    for (wchar_t ch : upper) {
        // Forward slashes count as backslashes, so "C:/Store" and "c:\store" hash to the same
        // value.
        if (ch == L'/')
            ch = L'\\';
        // Each UTF-16 unit is xor-ed in and then multiplied. Unsigned 64-bit arithmetic wraps
        // modulo 2^64, so the overflow here is well defined.
        hash = (hash ^ static_cast<unsigned short>(ch)) * 1099511628211ULL;
    }
    wchar_t name[64];
    // The 64-bit hash is printed as two 8-digit hex halves, high half first: 15 prefix characters
    // plus 16 digits, far below the 64 available.
    _snwprintf(name, 64, L"VelDeviceStore-%08lx%08lx", static_cast<unsigned long>(hash >> 32),
               static_cast<unsigned long>(hash));
    // _snwprintf writes no terminator when the output fills the buffer, so the last character is
    // cleared by hand.
    name[63] = 0;
    return name;
}

}  // namespace

// Every process and module that opens the same folder gets the same named mutex and the same named
// shared change table. The first one to open the mapping creates it from the page file,
// zero-filled, and later ones open that same mapping. Without a table, DueSweeps counts every
// asked kind as due on every call.
VelDevStoreImpl::VelDevStoreImpl(const std::wstring& folder)
    : m_folder(folder), m_mapping(0), m_shared(0), m_missing(false), m_tracked(0), m_wanted(0), m_unparsed(0),
      m_watching(false), m_sweepOwed(0), m_sequenceSeen(0), m_messagesListed(0), m_nextCookie(1), m_thread(0),
      m_stop(0), m_kick(0), m_threadId(0), m_orphaned(0)
{
    // The mapping takes a suffix because named kernel objects of different types share one
    // namespace, and a mapping cannot reuse the mutex's name.
    std::wstring name = ObjectName(folder);
    m_mutex = CreateMutexW(0, FALSE, name.c_str());
    m_mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, 0, PAGE_READWRITE, 0, sizeof(SharedChanges),
                                   (name + L"-changes").c_str());
    if (m_mapping)
        m_shared = static_cast<SharedChanges*>(MapViewOfFile(m_mapping, FILE_MAP_WRITE, 0, 0, 0));
    if (!m_shared)
        VelDevDebugPrint(L"VelDevStore: no shared change table (%lu); every read looks at the files.\n",
                         GetLastError());
    // Seen counters start at zero; ReadUnparsed copies the live ones in before a kind is first
    // parsed.
    memset(m_slotsSeen, 0, sizeof m_slotsSeen);
    for (int k = 0; k < kKindCount; ++k) {
        // With m_loaded false, a kind's first Freshen is a whole sweep and holds writers only file
        // by file.
        m_loaded[k] = false;
        m_lastSweep[k] = 0;
    }
}

// The view is unmapped before the mapping handle that backs it is closed.
VelDevStoreImpl::~VelDevStoreImpl()
{
    if (m_thread)
        CloseHandle(m_thread);
    if (m_stop)
        CloseHandle(m_stop);
    if (m_kick)
        CloseHandle(m_kick);
    if (m_shared)
        UnmapViewOfFile(m_shared);
    if (m_mapping)
        CloseHandle(m_mapping);
    if (m_mutex)
        CloseHandle(m_mutex);
}

// This is a binary search, so slots must be ascending by id. Adopt builds them from a std::map,
// which keeps that order. The returned pointer dies when the vector is reassigned.
const Slot* veldev::FindSlot(const std::vector<Slot>& slots, DWORD id)
{
    std::vector<Slot>::const_iterator at = std::lower_bound(slots.begin(), slots.end(), id, &SlotIdLess);
    return at != slots.end() && at->id == id ? &*at : nullptr;
}

// Merges a freshly parsed file n into the held state. It drops duplicate ids, rebuilds the sorted
// slots, notes strays and dirty slots, and then either stores the file's metadata or forgets the
// file.
template <class R>
void VelDevStoreImpl::Adopt(DWORD n, FileState<R>& fresh)
{
    KindState<R>& state = State<R>();
    const bool tracked = (m_tracked & KindBit<R>()) != 0;
    typename std::map<DWORD, FileState<R>>::iterator old = state.files.find(n);
    // A static empty vector lets before be a reference whether or not file n was held.
    static const std::vector<Slot> none;
    const std::vector<Slot>& before = old != state.files.end() ? old->second.slots : none;
    // The ids are gathered first, because erasing from fresh.records while looping over it would
    // break the loop.
    std::vector<DWORD> elsewhere;
    for (const auto& kv : fresh.records) {
        if (state.Find(kv.first, nullptr, n))
            elsewhere.push_back(kv.first);
    }
    for (DWORD id : elsewhere) {
        VelDevDebugPrint(L"VelDevStore: %ls: record [%lu] skipped: duplicate id.\n",
                         FileName(KindOf<R>::kind, n).c_str(), static_cast<unsigned long>(id));
        fresh.records.erase(id);
        fresh.damaged = true;
    }
    fresh.slots.clear();
    fresh.slots.reserve(fresh.records.size());
    for (const auto& kv : fresh.records)
        fresh.slots.push_back(SlotOf(*kv.second));
    // What differs from what the file held before has changed since the
    // listeners were told, unless it has already.
    const Slot gone = {0, 0, 0, 0};
    for (const Slot& slot : before) {
        // Every stray the old contents held is forgotten here, and the loop below adds back those
        // still present. For example, id 7 held in file 2 is erased and then set to 2 again.
        if (FileFor(slot.id) != n)
            state.strays.erase(slot.id);
        // insert never overwrites, so a slot dirtied twice before delivery keeps its first,
        // pre-change value, which is what the listeners last knew.
        if (tracked && !FindSlot(fresh.slots, slot.id))
            state.dirty.insert(std::make_pair(slot.id, slot));
    }
    // For kinds whose records are not kept, the parsed record is held for Collect so that it need
    // not read the file again.
    const bool keepParsed = tracked && (m_wanted & KindBit<R>()) && !KindOf<R>::keepsRecords;
    for (const Slot& slot : fresh.slots) {
        if (FileFor(slot.id) != n)
            state.strays[slot.id] = n;
        const Slot* was = FindSlot(before, slot.id);
        if (tracked && !(was && *was == slot)) {
            state.dirty.insert(std::make_pair(slot.id, was ? *was : gone));
            if (keepParsed)
                state.parsed[slot.id] = fresh.records[slot.id];
        }
    }
    // A file that does not exist and gave no records is dropped, so later sweeps and NextId no
    // longer see it.
    if (!fresh.stamp.exists && fresh.records.empty()) {
        if (old != state.files.end())
            state.files.erase(old);
        return;
    }
    FileState<R>& kept = state.files[n];
    kept.stamp = fresh.stamp;
    kept.slots = fresh.slots;
    kept.deletions = fresh.deletions;
    kept.nextId = fresh.nextId;
    kept.damaged = fresh.damaged;
    // Kinds that do not keep records hold only the slots and metadata; their records are read
    // again on demand.
    if (KindOf<R>::keepsRecords)
        kept.records = fresh.records;
    else
        kept.records.clear();
}

// Reads and parses file n. out is reset first, so a failed read leaves a default stamp. only is
// passed through to Parse; Lookup passes the id it wants.
template <class R>
bool VelDevStoreImpl::ReadParsed(DWORD n, FileState<R>* out, DWORD only)
{
    const Kind kind = KindOf<R>::kind;
    std::string bytes;
    *out = FileState<R>();
    bool read = false;
    DWORD error = 0;
    {
        // An open file cannot be replaced: a file is opened only while no one
        // writes, and let go before it is parsed.
        standin::MutexHold hold(m_mutex);
        read = ReadStamped(PathOf(kind, n), &bytes, &out->stamp);
        // The error is taken inside the hold, before the release call can change it.
        error = read ? 0 : GetLastError();
    }
    if (!read) {
        // A store whose folder went away says nothing.
        if (error != ERROR_PATH_NOT_FOUND)
            VelDevDebugPrint(L"VelDevStore: %ls cannot be read (%lu).\n", FileName(kind, n).c_str(), error);
        // false tells every caller to keep what it held before.
        return false;
    }
    return Parse<R>(bytes, FileName(kind, n), out, only);
}

// A file whose stamp matches the held one is not read at all.
template <class R>
void VelDevStoreImpl::ReloadFile(DWORD n)
{
    KindState<R>& state = State<R>();
    typename std::map<DWORD, FileState<R>>::iterator known = state.files.find(n);
    {
        // A file not held yet is read at once: a missing one reads as empty.
        standin::MutexHold hold(m_mutex);
        if (known != state.files.end() && StampOf(PathOf(KindOf<R>::kind, n)) == known->second.stamp)
            return;
    }
    FileState<R> fresh;
    // Keep what was read before when it cannot be read now.
    if (!ReadParsed<R>(n, &fresh))
        return;
    known = state.files.find(n);
    // The stamp read together with the bytes is checked again, because the file may have changed
    // between the first look and the read. An equal stamp means the held state already matches.
    if (known != state.files.end() && fresh.stamp == known->second.stamp)
        return;
    Adopt<R>(n, fresh);
}

// Gives file n's full current state. For kinds that keep records, this is the held copy, refreshed
// if it is stale, and the result is always true. For other kinds the file is read, parsed and
// adopted, and the result is false only when the read fails.
template <class R>
bool VelDevStoreImpl::Working(DWORD n, FileState<R>* out)
{
    KindState<R>& state = State<R>();
    if (KindOf<R>::keepsRecords) {
        ReloadFile<R>(n);
        typename std::map<DWORD, FileState<R>>::const_iterator known = state.files.find(n);
        *out = known != state.files.end() ? known->second : FileState<R>();
        return true;
    }
    if (!ReadParsed<R>(n, out))
        return false;
    Adopt<R>(n, *out);
    return true;
}

template <class R>
bool VelDevStoreImpl::WorkingAll(std::map<DWORD, FileState<R>>* out)
{
    out->clear();
    // The numbers are copied first, because Working adopts, and Adopt may erase an entry from
    // state.files.
    std::vector<DWORD> numbers;
    for (const auto& kv : State<R>().files)
        numbers.push_back(kv.first);
    for (DWORD n : numbers) {
        FileState<R> file;
        // The first unreadable file stops the walk, and out is left partly filled.
        if (!Working<R>(n, &file))
            return false;
        if (file.stamp.exists || !file.records.empty())
            (*out)[n] = std::move(file);
    }
    return true;
}

// Lists every record of the kind. Records parsed by a pending first read are taken from
// ParseUnparsed and used only if their stamp still matches after Freshen.
template <class R>
std::vector<boost::shared_ptr<const R>> VelDevStoreImpl::Records(bool freshen)
{
    std::vector<boost::shared_ptr<const R>> out;
    KindState<R>& state = State<R>();
    // A first listing takes the records its first read has just parsed.
    std::map<DWORD, FileState<R>> parsed;
    if (!KindOf<R>::keepsRecords && (m_unparsed & KindBit<R>()))
        ParseUnparsed<R>(&parsed);
    if (freshen)
        Freshen(true, KindBit<R>());
    if (KindOf<R>::keepsRecords) {
        for (const auto& file : state.files) {
            for (const auto& kv : file.second.records)
                out.push_back(kv.second);
        }
    } else {
        std::vector<DWORD> numbers;
        for (const auto& kv : state.files)
            numbers.push_back(kv.first);
        for (DWORD n : numbers) {
            typename std::map<DWORD, FileState<R>>::iterator read = parsed.find(n);
            FileState<R> file;
            // n came from state.files, and each Adopt touches only its own file number, so this
            // operator[] finds an existing entry.
            if (read != parsed.end() && read->second.stamp == state.files[n].stamp)
                file = std::move(read->second);
            else if (!Working<R>(n, &file))
                continue;  // what cannot be read now is left out, as a file gone would be
            for (const auto& kv : file.records)
                out.push_back(kv.second);
        }
    }
    // Records kept outside their home file come out of order.
    if (!state.strays.empty()) {
        // The sort is paid for only when some record lives outside its home file.
        std::sort(out.begin(), out.end(),
                  [](const boost::shared_ptr<const R>& left, const boost::shared_ptr<const R>& right) {
                      return left->id < right->id;
                  });
    }
    return out;
}

// Finds which file holds id. For kinds that do not keep records, it reads just that file, passing
// id as only. If the stamp has moved since the file was last looked at, the whole file is adopted
// and the id is checked again, since it may have been deleted.
template <class R>
boost::shared_ptr<const R> VelDevStoreImpl::Lookup(DWORD id)
{
    KindState<R>& state = State<R>();
    DWORD n = 0;
    if (!state.Find(id, &n))
        return boost::shared_ptr<const R>();
    if (KindOf<R>::keepsRecords)
        return state.files[n].records[id];
    FileState<R> file;
    if (!ReadParsed<R>(n, &file, id))
        return boost::shared_ptr<const R>();
    if (!(file.stamp == state.files[n].stamp)) {
        // Changed since it was last looked at: take it whole, then look again.
        if (!Working<R>(n, &file) || !state.Find(id, &n) || !file.records.count(id))
            return boost::shared_ptr<const R>();
    }
    typename std::map<DWORD, boost::shared_ptr<const R>>::const_iterator at = file.records.find(id);
    return at != file.records.end() ? at->second : boost::shared_ptr<const R>();
}

// Touches no held state and only reads the shared table, which is why Deliver can call it without
// m_lock. All kTrackedFiles+1 counters are copied, the last one included.
void VelDevStoreImpl::ListKind(Kind kind, veldev::KindListing* out) const
{
    out->taken = true;
    out->folderGone = false;
    out->files.clear();
    out->slots.clear();
    if (m_shared)
        out->slots.assign(m_shared->files[kind], m_shared->files[kind] + kTrackedFiles + 1);
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW(JoinPath(m_folder, std::wstring(kFileStems[kind]) + L"*.ini").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) {
        // Only ERROR_PATH_NOT_FOUND marks the folder gone. A folder that exists but holds no files
        // gives an empty listing, and SweepKind then reads again every file it held.
        out->folderGone = GetLastError() == ERROR_PATH_NOT_FOUND;
        return;
    }
    do {
        DWORD n = 0;
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && ParseFileName(kind, fd.cFileName, &n))
            out->files.push_back(veldev::ListedFile{n, fd.nFileSizeHigh, fd.nFileSizeLow, fd.ftLastWriteTime});
    } while (FindNextFileW(find, &fd));
    FindClose(find);
}

// A listing taken before the lock may be older than what was read since:
// a file whose stamp differs from it is only read again.
template <class R>
void VelDevStoreImpl::SweepKind(const veldev::KindListing& listing)
{
    KindState<R>& state = State<R>();
    if (listing.folderGone)
        return;  // gone: keep what was read
    std::set<DWORD> listed;
    for (const veldev::ListedFile& file : listing.files) {
        listed.insert(file.n);
        // The listing tells size and time of every file at once; only a file
        // that differs in either is opened.
        typename std::map<DWORD, FileState<R>>::const_iterator known = state.files.find(file.n);
        // The held stamp keeps only the low size word, so a file of 4 GiB or more never matches
        // and is always read again.
        if (known != state.files.end() && known->second.stamp.exists && file.sizeHigh == 0 &&
            file.sizeLow == known->second.stamp.sizeLow &&
            CompareFileTime(&file.written, &known->second.stamp.written) == 0) {
            continue;
        }
        ReloadFile<R>(file.n);
    }
    // Held files missing from the listing are gathered first, because ReloadFile may erase them
    // from state.files.
    std::vector<DWORD> gone;
    for (const auto& kv : state.files) {
        if (!listed.count(kv.first))
            gone.push_back(kv.first);
    }
    for (DWORD n : gone)
        ReloadFile<R>(n);
}

void VelDevStoreImpl::Sweep(unsigned kinds, veldev::KindListing* listed)
{
    const DWORD now = GetTickCount();
    m_missing = Missing();
    for (int k = 0; k < kKindCount; ++k) {
        if (!(kinds & (1u << k)))
            continue;
        m_lastSweep[k] = now;
        m_sweepOwed &= ~(1u << k);
        m_loaded[k] = true;
        veldev::KindListing own;
        // A listing the caller already took is used as it is; otherwise this kind is listed now
        // under the caller's hold.
        veldev::KindListing& listing = listed && listed[k].taken ? listed[k] : own;
        if (!listing.taken)
            ListKind(static_cast<Kind>(k), &listing);
        // Counters only grow: one seen since the look stays seen.
        for (size_t slot = 0; slot < listing.slots.size(); ++slot)
            m_slotsSeen[k][slot] = std::max(m_slotsSeen[k][slot], listing.slots[slot]);
        if (k == kContacts)
            SweepKind<VelDevContact>(listing);
        else if (k == kCalls)
            SweepKind<VelDevCall>(listing);
        else
            SweepKind<VelDevMessage>(listing);
    }
}

// A kind is due when every file is asked for, when there is no shared table, when it was never
// loaded, when a sweep is owed, or when kSweepMs has passed. For lookups, tracked kinds skip the
// time test while the watcher runs. The subtraction is unsigned, so tick wraparound still works:
// last 0xFFFFFF00 and now 0x100 give 0x200 ms.
unsigned VelDevStoreImpl::DueSweeps(bool everyFile, unsigned kinds, bool lookup) const
{
    const DWORD now = GetTickCount();
    // Left to the watcher, a kind is still looked at whole when first read.
    const unsigned watched = lookup && m_watching ? m_tracked : 0;
    unsigned due = 0;
    for (int k = 0; k < kKindCount; ++k) {
        const unsigned bit = 1u << k;
        if ((kinds & bit) && (everyFile || !m_shared || !m_loaded[k] || (m_sweepOwed & bit) ||
                              (!(watched & bit) && now - m_lastSweep[k] >= kSweepMs))) {
            due |= bit;
        }
    }
    return due;
}

void VelDevStoreImpl::Freshen(bool everyFile, unsigned kinds, veldev::KindListing* listed, bool lookup)
{
    // Pending first reads are parsed before anything else, so that files and slots exist for the
    // checks below.
    if (m_unparsed & kinds)
        ParseUnparsed(m_unparsed & kinds);
    const unsigned sweep = DueSweeps(everyFile, kinds, lookup);
    const bool changed = m_shared && m_shared->sequence != m_sequenceSeen;
    if (!sweep && !changed)
        return;
    bool first = false;
    for (int k = 0; k < kKindCount; ++k)
        first = first || ((sweep & (1u << k)) && !m_loaded[k]);
    // Writers wait while we look (each file is also held on its own while it
    // is read); a first read of a big store holds them only file by file.
    standin::MutexHold hold(first ? nullptr : m_mutex);
    // Changed slots are reloaded before the sweep; a sweep of the same kind then skips files whose
    // stamps already match.
    if (changed)
        FreshenChanged();
    if (sweep)
        Sweep(sweep, listed);
}

// Kinds not read yet are left for their first look at every file.
void VelDevStoreImpl::FreshenChanged()
{
    LONG sequence = m_shared->sequence;
    if (sequence == m_sequenceSeen)
        return;
    // The sequence is marked seen before the reloads, so a write posted meanwhile raises it again
    // and is caught next time.
    m_sequenceSeen = sequence;
    for (int k = 0; k < kKindCount; ++k) {
        if (m_loaded[k])
            ReloadChangedSlots(k);
    }
}

void VelDevStoreImpl::ReloadChangedSlots(int k)
{
    if (!m_shared)
        return;
    for (DWORD slot = 0; slot <= kTrackedFiles; ++slot) {
        LONG value = m_shared->files[k][slot];
        if (value == m_slotsSeen[k][slot])
            continue;
        m_slotsSeen[k][slot] = value;
        // The last counter covers files beyond the tracked ones. A change there sweeps the whole
        // kind, which also raises the seen counters, so the loop stops.
        if (slot == kTrackedFiles) {
            Sweep(1u << k);
            break;
        }
        if (k == kContacts)
            ReloadFile<VelDevContact>(slot);
        else if (k == kCalls)
            ReloadFile<VelDevCall>(slot);
        else
            ReloadFile<VelDevMessage>(slot);
    }
}

template <class R>
DWORD VelDevStoreImpl::NextId()
{
    // Starting at 1 gives an empty store 1, and keeps 0 free for the not-there slot.
    DWORD next = 1;
    KindState<R>& state = State<R>();
    for (const auto& kv : state.files) {
        next = std::max(next, kv.second.nextId);
        if (!kv.second.slots.empty())
            RaiseNext(&next, kv.second.slots.back().id);
    }
    return next;
}

template <class R>
bool VelDevStoreImpl::Fill(std::map<DWORD, R>& out)
{
    out.clear();
    // Inserting at end() is cheap whenever Records returns ids in ascending order.
    for (const boost::shared_ptr<const R>& record : Records<R>())
        out.insert(out.end(), std::make_pair(record->id, *record));
    return true;
}

// The templates are defined only here, so they are instantiated for each kind that
// VELDEV_FOR_EACH_KIND lists; other files link against these.
#define VELDEV_INSTANTIATE(R)                                                                                          \
    template void VelDevStoreImpl::Adopt<R>(DWORD, FileState<R>&);                                                     \
    template DWORD VelDevStoreImpl::NextId<R>();                                                                       \
    template void VelDevStoreImpl::ReloadFile<R>(DWORD);                                                               \
    template bool VelDevStoreImpl::Working<R>(DWORD, FileState<R>*);                                                   \
    template bool VelDevStoreImpl::WorkingAll<R>(std::map<DWORD, FileState<R>>*);                                      \
    template bool VelDevStoreImpl::Fill<R>(std::map<DWORD, R>&);                                                       \
    template std::vector<boost::shared_ptr<const R>> VelDevStoreImpl::Records<R>(bool);                                \
    template boost::shared_ptr<const R> VelDevStoreImpl::Lookup<R>(DWORD);
VELDEV_FOR_EACH_KIND(VELDEV_INSTANTIATE)
