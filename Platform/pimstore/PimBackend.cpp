#include "PimBackend.h"
#include "PimListing.h"
#include "StandInStore.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

using pimbackend::FieldPair;
using pimbackend::kFieldPairs;

namespace {

standin::Lock& BackendLock()
{
    static standin::Lock lock;
    return lock;
}

LONG g_generation = 0;
pimbackend::ChangeSink g_sink = nullptr;

PimContactRecord FromDevice(const VelDevContact& contact)
{
    PimContactRecord pimContactRecord;
    pimContactRecord.oid = static_cast<LONG>(contact.id);
    for (const FieldPair& fieldPair : kFieldPairs)
        pimContactRecord.*(fieldPair.ours) = contact.*(fieldPair.stored);
    pimContactRecord.picture = contact.picture;
    return pimContactRecord;
}

void ToDevice(const PimContactRecord& pimContactRecord, VelDevContact& contact)
{
    for (const FieldPair& fieldPair : kFieldPairs)
        contact.*(fieldPair.stored) = pimContactRecord.*(fieldPair.ours);
}

void OnStoreChanges(const VelDevStoreChanges& changes)
{
    if (changes.contacts.empty())
        return;
    InterlockedIncrement(&g_generation);
    pimbackend::ChangeSink sink;
    {
        standin::Guard guard(BackendLock());
        sink = g_sink;
    }
    if (!sink)
        return;
    for (const VelDevChange<VelDevContact>& change : changes.contacts) {
        PimChangeKind kind = change.type == kDevCreated   ? PimChangeKind::Created
                             : change.type == kDevDeleted ? PimChangeKind::Deleted
                                                          : PimChangeKind::Changed;
        sink(kind, static_cast<LONG>(change.id), change.ownProcess);
    }
}

// The change messages carry only the oid: the store need keep no copy of the contacts to tell them.
standin::StoreFollower& Follower() { return standin::FollowStore(&OnStoreChanges, kDevContacts, 0); }

// A snapshot taken before the listener came to this store may be of another.
void CountMove(bool moved)
{
    if (moved)
        InterlockedIncrement(&g_generation);
}

boost::shared_ptr<VelDevStore> Store()
{
    bool moved = false;
    boost::shared_ptr<VelDevStore> store = Follower().Current(&moved);
    CountMove(moved);
    return store;
}

}  // namespace

namespace pimbackend {

namespace {

// The contacts by file-as name (case-insensitive), then oid, into a listing.
// The names are folded once, side by side in one buffer, and compared in it.
void SortedByName(const std::vector<boost::shared_ptr<const VelDevContact>>& contacts, ContactListing& listing)
{
    struct Key {
        size_t begin;
        size_t length;
        DWORD id;
        size_t at;
    };
    // One pass for the room both buffers need: the folded names and the listing's texts.
    size_t nameChars = 0, chars = 0;
    for (const boost::shared_ptr<const VelDevContact>& contact : contacts) {
        nameChars += contact->fileAs.size();
        for (const FieldPair& fieldPair : kFieldPairs)
            chars += (*contact.*(fieldPair.stored)).size();
        chars += contact->picture.size();
    }
    std::wstring folded;
    folded.reserve(nameChars);
    std::vector<Key> keys;
    keys.reserve(contacts.size());
    for (size_t i = 0; i < contacts.size(); ++i) {
        const std::wstring& name = contacts[i]->fileAs;
        keys.push_back(Key{folded.size(), name.size(), contacts[i]->id, i});
        folded += name;
    }
    if (!folded.empty())
        CharLowerBuffW(&folded[0], static_cast<DWORD>(folded.size()));
    const wchar_t* text = folded.data();
    std::sort(keys.begin(), keys.end(), [text](const Key& left, const Key& right) {
        const int order = std::char_traits<wchar_t>::compare(text + left.begin, text + right.begin,
                                                             std::min(left.length, right.length));
        if (order != 0)
            return order < 0;
        if (left.length != right.length)
            return left.length < right.length;
        return left.id < right.id;
    });
    listing.Reserve(contacts.size(), chars);
    for (const Key& key : keys)
        listing.Add(*contacts[key.at]);
}

// The kept listing a logon read as the files were when it took its watch
// later: what changed since is told as changes. Once, by the first listing.
bool TakeDeferredListing(const std::wstring& folder, ContactListing& out);
}  // namespace

bool ListContacts(ContactListing& out)
{
    // Not through the listener: a watch being taken holds it.
    boost::shared_ptr<VelDevStore> store = VelDevStore::Open();
    if (!store)
        return false;
    if (TakeDeferredListing(store->Folder(), out)) {
        FirstListingOf(store->Folder());
        return true;
    }
    // The files are looked at before they are read: a file written in
    // between leaves a kept listing that no longer matches, never one that
    // seems current and is not.
    std::vector<FileStamp> stamps;
    const bool stamped = !store->IsMissing() && StampContactFiles(store->Folder(), stamps);
    const bool first = stamped && FirstListingOf(store->Folder());
    if (first && ReadKeptListing(store->Folder(), stamps, out))
        return true;
    store = Store();
    if (!store)
        return false;
    ContactListing listing;
    SortedByName(store->ContactList(), listing);
    if (first)
        KeepListing(store->Folder(), stamps, listing);
    out.Swap(listing);
    return true;
}

bool FindContact(LONG oid, PimContactRecord& out)
{
    boost::shared_ptr<VelDevStore> store = Store();
    VelDevContact contact;
    if (!store || oid <= 0 || !store->FindContact(static_cast<DWORD>(oid), &contact))
        return false;
    out = FromDevice(contact);
    return true;
}

HRESULT SaveContact(PimContactRecord& record, const PimContactRecord& base)
{
    boost::shared_ptr<VelDevStore> store = Store();
    if (!store || store->IsMissing())
        return E_FAIL;
    if (record.oid == 0) {
        VelDevContact contact;
        ToDevice(record, contact);
        DWORD id = store->AddContact(contact);
        if (id == 0)
            return E_FAIL;
        record.oid = static_cast<LONG>(id);
    } else {
        bool found = false;
        bool saved = store->ChangeContact(static_cast<DWORD>(record.oid), [&](VelDevContact& contact) {
            found = true;
            for (const FieldPair& fieldPair : kFieldPairs) {
                if (record.*(fieldPair.ours) != base.*(fieldPair.ours))
                    contact.*(fieldPair.stored) = record.*(fieldPair.ours);
            }
            return true;
        });
        if (!saved)
            return found ? E_FAIL : static_cast<HRESULT>(0x80070490);
    }
    InterlockedIncrement(&g_generation);
    return S_OK;
}

bool HasPicture(const std::wstring& picture)
{
    if (picture.empty())
        return false;
    // Not through the listener, which a watch being taken holds: the picture
    // is only a file of the store's folder.
    boost::shared_ptr<VelDevStore> store = VelDevStore::Open();
    VelDevContact named;
    named.picture = picture;
    const std::wstring path = store ? store->PicturePath(named) : std::wstring();
    const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool ReadPicture(const std::wstring& picture, std::string& bytes)
{
    if (picture.empty())
        return false;
    boost::shared_ptr<VelDevStore> store = VelDevStore::Open();
    VelDevContact named;
    named.picture = picture;
    return store && store->ReadContactPicture(named, &bytes) && !bytes.empty();
}

LONG Generation() { return InterlockedCompareExchange(&g_generation, 0, 0); }

void SetChangeSink(ChangeSink sink)
{
    standin::Guard guard(BackendLock());
    g_sink = sink;
}

namespace {

// The first watch of a store whose kept listing is current is taken on a
// pool thread: taking it reads every contacts file, and a logon need not
// wait for that. What changed between the logon's look at the files and
// the watch's own read is told from the kept listing afterwards.
struct DeferredWatch {
    ULONG holders = 0;         // Watching objects alive
    bool pending = false;      // a watch is being taken
    ULONG owed = 0;            // holders that came while it was
    HANDLE settled = nullptr;  // set while none is
    std::wstring folder;
    std::vector<FileStamp> stamps;  // the files at the logon
    ContactListing listing;         // what they held
    bool listed = false;            // a copy of it was handed out
};

DeferredWatch& Deferred()
{
    static DeferredWatch* deferred = [] {
        DeferredWatch* made = new DeferredWatch;
        made->settled = CreateEventW(nullptr, TRUE, TRUE, nullptr);
        return made;
    }();
    return *deferred;
}

bool TakeDeferredListing(const std::wstring& folder, ContactListing& out)
{
    DeferredWatch& deferred = Deferred();
    standin::Guard guard(BackendLock());
    if (!deferred.pending || deferred.listed || deferred.folder != folder)
        return false;
    // A copy: the watch compares the store with it once taken.
    ContactListing copy(deferred.listing);
    out.Swap(copy);
    deferred.listed = true;
    return true;
}

// Every difference between what the listing held and what the store holds
// now is told as a change of another process's.
void TellDifferences(const ContactListing& listing, VelDevStore& store)
{
    std::vector<boost::shared_ptr<const VelDevContact>> contacts = store.ContactList();
    std::vector<std::pair<LONG, size_t>> listed;
    listed.reserve(listing.Size());
    for (size_t at = 0; at < listing.Size(); ++at)
        listed.emplace_back(listing.OidAt(at), at);
    std::sort(listed.begin(), listed.end());
    std::vector<std::pair<PimChangeKind, LONG>> changes;
    size_t next = 0;
    for (const boost::shared_ptr<const VelDevContact>& contact : contacts) {
        const LONG oid = static_cast<LONG>(contact->id);
        for (; next < listed.size() && listed[next].first < oid; ++next)
            changes.emplace_back(PimChangeKind::Deleted, listed[next].first);
        if (next == listed.size() || listed[next].first != oid) {
            changes.emplace_back(PimChangeKind::Created, oid);
            continue;
        }
        const PimContactRecord was = listing.RecordAt(listed[next++].second);
        const PimContactRecord now = FromDevice(*contact);
        bool same = was.picture == now.picture;
        for (const FieldPair& fieldPair : kFieldPairs)
            same = same && was.*(fieldPair.ours) == now.*(fieldPair.ours);
        if (!same)
            changes.emplace_back(PimChangeKind::Changed, oid);
    }
    for (; next < listed.size(); ++next)
        changes.emplace_back(PimChangeKind::Deleted, listed[next].first);
    if (changes.empty())
        return;
    InterlockedIncrement(&g_generation);
    pimbackend::ChangeSink sink;
    {
        standin::Guard guard(BackendLock());
        sink = g_sink;
    }
    if (sink)
        for (const auto& change : changes)
            sink(change.first, change.second, false);
}

void CALLBACK TakeDeferredWatch(PTP_CALLBACK_INSTANCE instance, void* module)
{
    // The module stays loaded until this has returned, the watch settled after.
    FreeLibraryWhenCallbackReturns(instance, static_cast<HMODULE>(module));
    SetEventWhenCallbackReturns(instance, Deferred().settled);
    // For tests: a watch that takes this long (milliseconds), so that changes come before it.
    if (const DWORD delay = VelDevFaultValue(L"poom.watch.delay", 0))
        Sleep(std::min<DWORD>(delay, 10000));
    Follower().Watch();
    DeferredWatch& deferred = Deferred();
    std::vector<FileStamp> stamps, now;
    ContactListing listing;
    ULONG owed = 0;
    std::wstring folder;
    {
        standin::Guard guard(BackendLock());
        folder.swap(deferred.folder);
        stamps.swap(deferred.stamps);
        listing.Swap(deferred.listing);
        deferred.pending = false;
        owed = deferred.owed;
        deferred.owed = 0;
    }
    // The holders that came meanwhile: the watch is taken, so each is only counted.
    for (; owed > 0; --owed)
        Follower().Watch();
    // The listing handed out meanwhile is of this store, unless the folder changed since.
    boost::shared_ptr<VelDevStore> store = Store();
    CountMove(!store || store->Folder() != folder);
    if (store && !(StampContactFiles(store->Folder(), now) && SameFiles(stamps, now)))
        TellDifferences(listing, *store);
}

// True when the watch is being taken on a pool thread.
bool DeferWatch()
{
    DeferredWatch& deferred = Deferred();
    boost::shared_ptr<VelDevStore> store = VelDevStore::Open();
    std::vector<FileStamp> stamps;
    ContactListing listing;
    if (!store || store->IsMissing() || !StampContactFiles(store->Folder(), stamps) ||
        !ReadKeptListing(store->Folder(), stamps, listing))
        return false;
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&TakeDeferredWatch),
                            &module))
        return false;
    {
        standin::Guard guard(BackendLock());
        deferred.pending = true;
        deferred.listed = false;
        deferred.folder = store->Folder();
        deferred.stamps.swap(stamps);
        deferred.listing.Swap(listing);
        ResetEvent(deferred.settled);
    }
    if (TrySubmitThreadpoolCallback(&TakeDeferredWatch, module, nullptr))
        return true;
    {
        standin::Guard guard(BackendLock());
        deferred.pending = false;
        deferred.stamps.clear();
        deferred.listing.Clear();
        SetEvent(deferred.settled);
    }
    FreeLibrary(module);
    return false;
}

}  // namespace

Watching::Watching()
{
    DeferredWatch& deferred = Deferred();
    bool first = false;
    {
        standin::Guard guard(BackendLock());
        first = deferred.holders++ == 0;
        // Counted by the watch being taken, once it is.
        if (deferred.pending) {
            ++deferred.owed;
            return;
        }
    }
    // A watch taken a moment ago may still be telling what changed meanwhile.
    WaitForSingleObject(deferred.settled, INFINITE);
    if (first && DeferWatch())
        return;
    bool moved = false;
    Follower().Watch(&moved);
    CountMove(moved);
}

Watching::~Watching()
{
    DeferredWatch& deferred = Deferred();
    WaitForSingleObject(deferred.settled, INFINITE);
    Follower().Unwatch();
    standin::Guard guard(BackendLock());
    --deferred.holders;
}

bool AppendRecording(const std::wstring& line)
{
    boost::shared_ptr<VelDevStore> store = Store();
    return store && store->AppendLog(L"poom-ui.log", line);
}

}  // namespace pimbackend
