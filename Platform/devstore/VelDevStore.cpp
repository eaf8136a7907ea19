// The store as its users see it: opening one per folder, the lists and
// lookups, the writes by kind, contacts' pictures and the logs beside the
// records. The work is the engine's (VelDevEngine.h).
#include "VelDevEngine.h"

#include <algorithm>
#include <boost/weak_ptr.hpp>

using namespace veldev;

namespace {

// Holds one store per folder for this module, keyed by the upper-cased normalised folder. The map
// keeps only weak pointers, so a store lives as long as some caller holds it. An expired entry
// stays in the map until the next OpenAt of that folder replaces it.
struct SharedStores {
    standin::Lock lock;
    std::map<std::wstring, boost::weak_ptr<VelDevStore>> stores;
    std::set<std::wstring> cleared;  // folders whose leftovers this module has looked for
};

// Never destroyed: watcher threads may still open stores while the process exits.
SharedStores& Shared()
{
    static SharedStores* sharedStores = new SharedStores;
    return *sharedStores;
}

std::wstring EnvironmentValue(const wchar_t* name)
{
    wchar_t buf[MAX_PATH * 2];
    DWORD value = GetEnvironmentVariableW(name, buf, MAX_PATH * 2);
    // On success the call returns the length without the terminator. When the buffer is too small
    // it returns the size needed, which is at least MAX_PATH * 2, so an overlong value reads as
    // empty, just like an unset one.
    return value > 0 && value < MAX_PATH * 2 ? std::wstring(buf, value) : std::wstring();
}

// The cap applies to both writing and reading a picture: 4 * 1024 * 1024 = 4,194,304 bytes.
const size_t kMaxPictureBytes = 4 * 1024 * 1024;
const size_t kMaxExtensionChars = 8;

// Accepts ASCII letters and digits only, at most 8 of them. "jpeg" passes, while "tar.gz" (a dot)
// and a 9-character text fail. An empty extension passes, and SetContactPicture then appends no
// dot.
bool PlainExtension(const std::wstring& extension)
{
    if (extension.size() > kMaxExtensionChars)
        return false;
    for (wchar_t ch : extension) {
        if (!((ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z') || (ch >= L'0' && ch <= L'9')))
            return false;
    }
    return true;
}

// Freshens only kind R under the store lock and then copies the shared record into *out. A null
// out turns the call into an existence check. It returns false for a missing store or an unknown
// id.
template <class R>
bool FindIn(VelDevStoreImpl* impl, DWORD id, R* out)
{
    standin::Guard guard(impl->m_lock);
    impl->FreshenForLookup(KindBit<R>());
    if (impl->m_missing)
        return false;
    const boost::shared_ptr<const R> record = impl->Lookup<R>(id);
    if (!record)
        return false;
    if (out)
        *out = *record;
    return true;
}

// A missing store gives an empty list without taking the lock.
template <class R>
std::vector<boost::shared_ptr<const R>> SharedOf(VelDevStoreImpl* impl)
{
    if (impl->Missing())
        return std::vector<boost::shared_ptr<const R>>();
    standin::Guard guard(impl->m_lock);
    return impl->Records<R>(true);
}

// Copies each shared record by value, so the caller's vector is its own.
template <class R>
std::vector<R> AllOf(VelDevStoreImpl* impl)
{
    const std::vector<boost::shared_ptr<const R>> shared = SharedOf<R>(impl);
    std::vector<R> out;
    out.reserve(shared.size());
    for (const auto& record : shared)
        out.push_back(*record);
    return out;
}

}  // namespace

boost::shared_ptr<VelDevStore> VelDevStore::Open() { return OpenAt(ConfiguredFolder()); }

boost::shared_ptr<VelDevStore> VelDevStore::OpenAt(const std::wstring& folder)
{
    std::wstring full = NormalisedFolder(folder);
    std::wstring key = full;
    // Folders that differ only in letter case map to one key, and so to one store.
    CharUpperBuffW(&key[0], static_cast<DWORD>(key.size()));
    SharedStores& sharedStores = Shared();
    boost::shared_ptr<VelDevStore> store;
    bool clear = false;
    {
        standin::Guard guard(sharedStores.lock);
        // operator[] inserts an empty weak_ptr when the key is new. lock() on it, as on an expired
        // one, yields null.
        store = sharedStores.stores[key].lock();
        if (store)
            return store;
        // Built while the lock is held, so two threads opening the same folder cannot both create
        // a store.
        store.reset(new VelDevStore(full));
        sharedStores.stores[key] = store;
        // insert(...).second is true only the first time this module sees the key. Leftovers are
        // therefore sought once per folder, even when the store is dropped and opened again.
        clear = sharedStores.cleared.insert(key).second;
    }
    // What a killed writer left goes once a module has opened the store:
    // outside the lock, as the store's mutex may be waited for.
    if (clear && !store->IsMissing()) {
        // Cleans both the folder where record files are written and the pictures subfolder where
        // SetContactPicture writes.
        RemoveLeftovers(full, store->m_impl->m_mutex);
        RemoveLeftovers(JoinPath(full, L"pictures"), store->m_impl->m_mutex);
    }
    return store;
}

std::wstring VelDevStore::ConfiguredFolder()
{
    std::wstring folder = EnvironmentValue(VEL_DEVICE_STORE_ENV);
    // A variable that is set but empty or too long reads as unset here, so the default folder is
    // used.
    return folder.empty() ? DefaultFolder() : folder;
}

std::wstring VelDevStore::DefaultFolder()
{
    // Falls back from LOCALAPPDATA to USERPROFILE to C:\. Two fixed subfolder names are then
    // joined to whichever base was found.
    std::wstring base = EnvironmentValue(L"LOCALAPPDATA");
    if (base.empty())
        base = EnvironmentValue(L"USERPROFILE");
    if (base.empty())
        base = L"C:\\";
    return JoinPath(JoinPath(base, L"Velmora"), L"DeviceStore");
}

VelDevStore::VelDevStore(const std::wstring& folder) : m_impl(new VelDevStoreImpl(folder)) {}

VelDevStore::~VelDevStore()
{
    // Without a watcher thread there is nothing to stop, so the impl goes at once.
    if (!m_impl->m_thread) {
        delete m_impl;
        return;
    }
    // Waiting for its own thread would never return.
    if (GetCurrentThreadId() == m_impl->m_threadId) {
        // Released from inside a delivery: the watcher frees itself when it returns.
        InterlockedExchange(&m_impl->m_orphaned, 1);
        return;
    }
    // The impl is freed only after the watcher has ended, so the thread is finished with it first.
    SetEvent(m_impl->m_stop);
    WaitForSingleObject(m_impl->m_thread, INFINITE);
    delete m_impl;
}

const std::wstring& VelDevStore::Folder() const { return m_impl->m_folder; }
bool VelDevStore::IsMissing() const { return m_impl->Missing(); }

// Freshens every kind and fills all three maps and the next ids under one hold of the lock, so the
// kinds agree with each other. A missing store returns empty maps with every next id at 1.
VelDevStoreData VelDevStore::Snapshot()
{
    VelDevStoreData copy;
    if (m_impl->Missing())
        return copy;
    standin::Guard guard(m_impl->m_lock);
    m_impl->Freshen(true);
    m_impl->Fill<VelDevContact>(copy.contacts);
    m_impl->Fill<VelDevCall>(copy.calls);
    m_impl->Fill<VelDevMessage>(copy.messages);
    copy.nextContactId = m_impl->NextId<VelDevContact>();
    copy.nextCallId = m_impl->NextId<VelDevCall>();
    copy.nextMessageId = m_impl->NextId<VelDevMessage>();
    return copy;
}

std::vector<VelDevContact> VelDevStore::Contacts() { return AllOf<VelDevContact>(m_impl); }
std::vector<boost::shared_ptr<const VelDevContact>> VelDevStore::ContactList()
{
    return SharedOf<VelDevContact>(m_impl);
}
std::vector<VelDevMessage> VelDevStore::Messages()
{
    // A slow phone for tests: the first listing takes the fault's milliseconds,
    // without holding the store, so other threads go on meanwhile.
    if (InterlockedExchange(&m_impl->m_messagesListed, 1) == 0) {
        // The fallback 0 means an unset fault gives no sleep. A set value is clamped to
        // kLongestDelayMs.
        const DWORD delay = VelDevFaultValue(L"messages.delay", 0);
        if (delay)
            Sleep(delay < kLongestDelayMs ? delay : kLongestDelayMs);
    }
    return AllOf<VelDevMessage>(m_impl);
}

std::vector<VelDevCall> VelDevStore::CallsNewestFirst()
{
    std::vector<VelDevCallRef> refs = CallLog();
    std::vector<VelDevCall> out;
    out.reserve(refs.size());
    for (const VelDevCallRef& callRef : refs)
        out.push_back(*callRef);
    return out;
}

std::vector<VelDevCallRef> VelDevStore::CallLog()
{
    std::vector<VelDevCallRef> out = SharedOf<VelDevCall>(m_impl);
    // CompareFileTime returns -1, 0 or 1. A later start sorts first. Equal starts put the higher
    // id first, so two calls with the same start and ids 7 and 9 come out as 9, then 7.
    std::sort(out.begin(), out.end(), [](const VelDevCallRef& left, const VelDevCallRef& right) {
        int order = CompareFileTime(&left->start, &right->start);
        if (order != 0)
            return order > 0;
        return left->id > right->id;
    });
    return out;
}

bool VelDevStore::FindContact(DWORD id, VelDevContact* out) { return FindIn(m_impl, id, out); }
bool VelDevStore::FindCall(DWORD id, VelDevCall* out) { return FindIn(m_impl, id, out); }
bool VelDevStore::FindMessage(DWORD id, VelDevMessage* out) { return FindIn(m_impl, id, out); }

bool VelDevStore::Transact(const boost::function<bool(VelDevStoreData&)>& change) { return m_impl->Transact(change); }

namespace {

// Copies every field of wanted, including id, revision and writer. It always returns true, so the
// change is never declined.
template <class R>
bool Overwrite(const R& wanted, R& stored)
{
    stored = wanted;
    return true;
}

}  // namespace

DWORD VelDevStore::AddContact(const VelDevContact& contact) { return m_impl->Add(contact); }
bool VelDevStore::UpdateContact(const VelDevContact& contact)
{
    return m_impl->Change<VelDevContact>(contact.id,
                                         [&contact](VelDevContact& stored) { return Overwrite(contact, stored); });
}
bool VelDevStore::ChangeContact(DWORD id, const boost::function<bool(VelDevContact&)>& change)
{
    // An empty function tests false, so a null change returns false here. Passed on, an empty
    // function would make Change delete the record, as the Delete methods use it.
    return change && m_impl->Change(id, change);
}

bool VelDevStore::DeleteContact(DWORD id)
{
    boost::shared_ptr<const VelDevContact> removed;
    // The empty function makes Change delete the record. removed receives the record as it was, so
    // its picture can still be found.
    if (!m_impl->Change<VelDevContact>(id, boost::function<bool(VelDevContact&)>(), &removed))
        return false;
    // The file is deleted only after the record's deletion succeeded. A failed DeleteFileW is
    // ignored, and the call still returns true.
    std::wstring picture = removed ? PicturePath(*removed) : std::wstring();
    if (!picture.empty())
        DeleteFileW(picture.c_str());
    return true;
}

DWORD VelDevStore::AddCall(const VelDevCall& call) { return m_impl->Add(call); }
bool VelDevStore::UpdateCall(const VelDevCall& call)
{
    return m_impl->Change<VelDevCall>(call.id, [&call](VelDevCall& stored) { return Overwrite(call, stored); });
}
bool VelDevStore::ChangeCall(DWORD id, const boost::function<bool(VelDevCall&)>& change)
{
    return change && m_impl->Change(id, change);
}
bool VelDevStore::DeleteCall(DWORD id) { return m_impl->Change<VelDevCall>(id, boost::function<bool(VelDevCall&)>()); }
DWORD VelDevStore::AddMessage(const VelDevMessage& message) { return m_impl->Add(message); }
bool VelDevStore::UpdateMessage(const VelDevMessage& message)
{
    return m_impl->Change<VelDevMessage>(message.id,
                                         [&message](VelDevMessage& stored) { return Overwrite(message, stored); });
}
bool VelDevStore::ChangeMessage(DWORD id, const boost::function<bool(VelDevMessage&)>& change)
{
    return change && m_impl->Change(id, change);
}
bool VelDevStore::DeleteMessage(DWORD id)
{
    return m_impl->Change<VelDevMessage>(id, boost::function<bool(VelDevMessage&)>());
}

std::wstring VelDevStore::PicturePath(const VelDevContact& contact) const
{
    // Rejects paths, "..", device names and similar, so a picture name edited by hand cannot reach
    // outside pictures.
    if (!VelDevPlainFileName(contact.picture))
        return std::wstring();
    return JoinPath(JoinPath(m_impl->m_folder, L"pictures"), contact.picture);
}

bool VelDevStore::SetContactPicture(DWORD id, const std::string& bytes, const std::wstring& extension)
{
    // Both checks run before any change, so an oversized picture (4,194,305 bytes) or an extension
    // such as "tar.gz" leaves the record untouched.
    if (!PlainExtension(extension) || bytes.size() > kMaxPictureBytes)
        return false;
    std::wstring old;
    bool ok = m_impl->Change<VelDevContact>(id, [&](VelDevContact& contact) {
        // A new name per picture, so the record changes with the image.
        std::wstring name = FormatNumber(id) + L"-" + FormatNumber(contact.revision + 1);
        if (!extension.empty())
            name += L"." + extension;
        // Returning false from inside the change declines it, so a failed folder or a failed write
        // is not recorded.
        if (!MakeFolders(JoinPath(m_impl->m_folder, L"pictures")))
            return false;
        // The old path is taken before the name changes, because PicturePath reads
        // contact.picture.
        old = PicturePath(contact);
        contact.picture = name;
        return WriteFileAtomically(PicturePath(contact), bytes);
    });
    // The old file goes only once the change succeeded, so a failed change leaves the record's old
    // picture in place. An old name that is not plain gives an empty path, and nothing is deleted.
    if (ok && !old.empty())
        DeleteFileW(old.c_str());
    return ok;
}

bool VelDevStore::ReadContactPicture(DWORD id, std::string* bytes)
{
    VelDevContact contact;
    return FindContact(id, &contact) && ReadContactPicture(contact, bytes);
}

bool VelDevStore::ReadContactPicture(const VelDevContact& contact, std::string* bytes)
{
    std::wstring path = PicturePath(contact);
    // Files over the cap read as absent.
    return !path.empty() && VelDevReadFile(path, bytes, kMaxPictureBytes);
}

bool VelDevStore::AppendLog(const std::wstring& fileName, const std::wstring& line)
{
    if (VelDevFault(L"store.missing") || !MakeFolders(m_impl->m_folder))
        return false;
    // The file is opened, written and closed only while hold reports Held().
    WriteHold hold(*m_impl);
    if (!hold.Held())
        return false;
    // Escaping keeps each entry on one line, which ReadLog's split on '\n' relies on.
    std::string bytes = VelDevToUtf8(EscapeLine(line)) + "\n";
    HANDLE handle =
        CreateFileW(JoinPath(m_impl->m_folder, fileName).c_str(), FILE_APPEND_DATA,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
    bool ok = false;
    if (handle != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        // A short write counts as a failure.
        ok = WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, 0) && written == bytes.size();
        CloseHandle(handle);
    }
    return ok;
}

std::vector<std::wstring> VelDevStore::ReadLog(const std::wstring& fileName)
{
    std::vector<std::wstring> lines;
    std::string bytes;
    // An unreadable or absent log gives an empty list.
    if (!VelDevReadFile(JoinPath(m_impl->m_folder, fileName), &bytes))
        return lines;
    size_t pos = 0;
    // A final '\n' leaves pos equal to size, so it adds no empty line. "a\nb\n" gives two lines,
    // and "a\n\nb" gives three with an empty middle one.
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        if (end == std::string::npos)
            end = bytes.size();
        lines.push_back(Unescape(VelDevFromUtf8(bytes.substr(pos, end - pos))));
        pos = end + 1;
    }
    return lines;
}

DWORD VelDevStore::AddListener(const VelDevStoreListener& listener, unsigned kinds, unsigned recordKinds)
{
    return m_impl->AddListener(listener, kinds, recordKinds);
}

void VelDevStore::RemoveListener(DWORD cookie) { m_impl->RemoveListener(cookie); }

void VelDevStore::Refresh() { m_impl->Deliver(true); }
