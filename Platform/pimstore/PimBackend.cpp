#include "PimBackend.h"
#include "StandInStore.h"

#include <algorithm>

namespace {

standin::Lock& BackendLock()
{
    static standin::Lock lock;
    return lock;
}

LONG g_generation = 0;
pimbackend::ChangeSink g_sink = nullptr;

// Each text field of a contact and where the store keeps it.
struct FieldPair {
    std::wstring PimContactRecord::*ours;
    std::wstring VelDevContact::*stored;
};

const FieldPair kFieldPairs[] = {
    {&PimContactRecord::fileAs, &VelDevContact::fileAs},
    {&PimContactRecord::firstName, &VelDevContact::firstName},
    {&PimContactRecord::lastName, &VelDevContact::lastName},
    {&PimContactRecord::company, &VelDevContact::company},
    {&PimContactRecord::mobile, &VelDevContact::mobile},
    {&PimContactRecord::business, &VelDevContact::work},
    {&PimContactRecord::home, &VelDevContact::home},
    {&PimContactRecord::categories, &VelDevContact::categories},
};
const size_t kFieldCount = sizeof kFieldPairs / sizeof kFieldPairs[0];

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

void ContactListing::Reserve(size_t entries, size_t chars)
{
    m_entries.reserve(entries);
    m_text.reserve(chars);
}

void ContactListing::Add(const VelDevContact& contact)
{
    static_assert(kFieldCount + 1 == kTexts, "an entry holds every text field and the picture's name");
    Entry entry;
    entry.oid = static_cast<LONG>(contact.id);
    entry.begin = m_text.size();
    for (size_t i = 0; i < kFieldCount; ++i) {
        const std::wstring& text = contact.*(kFieldPairs[i].stored);
        entry.lengths[i] = static_cast<DWORD>(text.size());
        m_text += text;
    }
    entry.lengths[kFieldCount] = static_cast<DWORD>(contact.picture.size());
    m_text += contact.picture;
    m_entries.push_back(entry);
}

PimContactRecord ContactListing::RecordAt(size_t at) const
{
    const Entry& entry = m_entries[at];
    PimContactRecord record;
    record.oid = entry.oid;
    size_t from = entry.begin;
    for (size_t i = 0; i < kFieldCount; ++i) {
        (record.*(kFieldPairs[i].ours)).assign(m_text, from, entry.lengths[i]);
        from += entry.lengths[i];
    }
    record.picture.assign(m_text, from, entry.lengths[kFieldCount]);
    return record;
}

void ContactListing::Swap(ContactListing& other)
{
    m_text.swap(other.m_text);
    m_entries.swap(other.m_entries);
}

void ContactListing::Clear()
{
    std::wstring().swap(m_text);
    std::vector<Entry>().swap(m_entries);
}

bool ListContacts(ContactListing& out)
{
    boost::shared_ptr<VelDevStore> store = Store();
    if (!store)
        return false;
    std::vector<boost::shared_ptr<const VelDevContact>> contacts = store->ContactList();
    // The names folded once, side by side in one buffer, and compared in it.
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
    ContactListing listing;
    listing.Reserve(contacts.size(), chars);
    for (const Key& key : keys)
        listing.Add(*contacts[key.at]);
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

bool HasPicture(const PimContactRecord& record)
{
    if (record.picture.empty())
        return false;
    boost::shared_ptr<VelDevStore> store = Store();
    VelDevContact named;
    named.picture = record.picture;
    const std::wstring path = store ? store->PicturePath(named) : std::wstring();
    const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool ReadPicture(const PimContactRecord& record, std::string& bytes)
{
    if (record.picture.empty())
        return false;
    boost::shared_ptr<VelDevStore> store = Store();
    VelDevContact named;
    named.picture = record.picture;
    return store && store->ReadContactPicture(named, &bytes) && !bytes.empty();
}

LONG Generation() { return InterlockedCompareExchange(&g_generation, 0, 0); }

void SetChangeSink(ChangeSink sink)
{
    standin::Guard guard(BackendLock());
    g_sink = sink;
}

Watching::Watching()
{
    bool moved = false;
    Follower().Watch(&moved);
    CountMove(moved);
}

Watching::~Watching() { Follower().Unwatch(); }

bool AppendRecording(const std::wstring& line)
{
    boost::shared_ptr<VelDevStore> store = Store();
    return store && store->AppendLog(L"poom-ui.log", line);
}

}  // namespace pimbackend
