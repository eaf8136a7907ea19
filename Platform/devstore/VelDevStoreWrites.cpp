// The store engine's writes: a record added or changed in its one file, and
// a whole-store transaction that writes every file it changes; each saved
// file is adopted as what this process holds and published to the others.
#include "VelDevEngine.h"

#include <algorithm>
#include <boost/make_shared.hpp>

using namespace veldev;

// Adds one to the shared counter for the file's slot and to the store-wide sequence, and keeps
// both results as this process's own last view. Files numbered kTrackedFiles or higher all share
// the slot kTrackedFiles, so they are told apart by the sequence alone. The kick event, when there
// is one, is set last.
void VelDevStoreImpl::Publish(Kind kind, DWORD value)
{
    // Without a shared block, no other process is told about the write.
    if (!m_shared)
        return;
    // Under the store's mutex no other writer is between our last look and now.
    m_slotsSeen[kind][SlotFor(value)] = InterlockedIncrement(&m_shared->files[kind][SlotFor(value)]);
    m_sequenceSeen = InterlockedIncrement(&m_shared->sequence);
    if (m_kick)
        SetEvent(m_kick);
}

// Gives the record the next free id of its kind, revision 1 and this process as writer, then saves
// the file that id falls in. It returns the id, or 0 when the fault is injected, the folder or
// hold fails, the ids are used up, the file cannot be loaded or the save fails. The id, revision
// and writer the caller passed in are always overwritten.
template <class R>
DWORD VelDevStoreImpl::Add(const R& record)
{
    if (VelDevFault(L"store.missing") || !MakeFolders(m_folder))
        return 0;
    WriteHold hold(*this);
    if (!hold.Held())
        return 0;
    Freshen(false, KindBit<R>());
    // The first answer only picks which file to reload; the second takes into account whatever the
    // reloaded file names.
    DWORD id = NextId<R>();
    if (id != kNoMoreIds) {
        ReloadFile<R>(FileFor(id));  // the one file written may have been edited by hand
        id = NextId<R>();
    }
    if (id == kNoMoreIds) {
        VelDevDebugPrint(L"VelDevStore: %ls: every id has been given out.\n", kFileStems[KindOf<R>::kind]);
        return 0;
    }
    // For example, with 100 ids per file, id 250 lands in file 2.
    const DWORD n = FileFor(id);
    FileState<R> file;
    // file is a local copy, and the state this process holds changes only through Adopt after
    // SaveFile succeeds.
    if (!Working<R>(n, &file))
        return 0;
    R stored = record;
    stored.id = id;
    stored.revision = 1;
    stored.writer = GetCurrentProcessId();
    file.records[id] = boost::make_shared<const R>(stored);
    // The saved nextId is at least id + 1, so the id is never handed out again.
    RaiseNext(&file.nextId, id);
    bool ok = SaveFile<R>(n, file);
    if (ok) {
        Adopt<R>(n, file);
        Publish(KindOf<R>::kind, n);
    }
    return ok ? id : 0;
}

// With a change function, edits a copy of the record, and writes it only if the function returns
// true and the content differs, with the revision one higher. With an empty function, deletes the
// record, returns it through removed and logs the deletion. An edit that changes nothing returns
// true and writes nothing. A throw or a false from the function returns false.
template <class R>
bool VelDevStoreImpl::Change(DWORD id, const boost::function<bool(R&)>& change, boost::shared_ptr<const R>* removed)
{
    if (VelDevFault(L"store.missing") || !MakeFolders(m_folder))
        return false;
    WriteHold hold(*this);
    if (!hold.Held())
        return false;
    Freshen(false, KindBit<R>());
    KindState<R>& state = State<R>();
    DWORD n = 0;
    if (!state.Find(id, &n))
        return false;
    FileState<R> file;
    if (!Working<R>(n, &file))
        return false;
    DWORD now = 0;
    typename std::map<DWORD, boost::shared_ptr<const R>>::const_iterator held = file.records.find(id);
    // The record is looked up again after Working loaded the file; if the record left this file or
    // is gone, nothing is done.
    if (!state.Find(id, &now) || now != n || held == file.records.end())
        return false;
    boost::shared_ptr<const R> was = held->second;
    bool ok = false, changed = true;
    if (!change) {  // a deletion
        if (removed)
            *removed = was;
        file.records.erase(id);
        file.deletions.push_back({id, GetCurrentProcessId()});
        // Only the newest kDeletionsKept entries stay; the oldest is at the front.
        if (file.deletions.size() > kDeletionsKept)
            file.deletions.erase(file.deletions.begin());
        ok = true;
    } else {
        R edited = *was;
        try {
            ok = change(edited);
        } catch (...) {
            ok = false;
        }
        changed = ok && !SameContent(*was, edited);
        if (changed) {
            edited.id = id;
            edited.revision = was->revision + 1;
            edited.writer = GetCurrentProcessId();
            file.records[id] = boost::make_shared<const R>(edited);
        }
    }
    if (ok && changed) {
        ok = SaveFile<R>(n, file);
        if (ok) {
            Adopt<R>(n, file);
            Publish(KindOf<R>::kind, n);
        }
    }
    return ok;
}

// Writes every file in which wanted differs from what files hold (every
// file with its records, as WorkingAll gives them), the way Add and Change
// write one.
template <class R>
bool VelDevStoreImpl::Commit(const std::map<DWORD, R>& wanted, std::map<DWORD, FileState<R>>& files, bool* failed)
{
    KindState<R>& state = State<R>();
    const DWORD pid = GetCurrentProcessId();
    std::set<DWORD> touched;
    for (const auto& kv : wanted) {
        if (kv.first == 0 || kv.first == kNoMoreIds)
            continue;
        R record = kv.second;
        record.id = kv.first;
        record.writer = pid;
        DWORD n = 0;
        // An id that no file holds is new. It gets revision 1 in the file its number falls in, so
        // that file is always saved.
        if (!state.Find(kv.first, &n)) {
            record.revision = 1;
            n = FileFor(kv.first);
            FileState<R>& file = files[n];
            file.records[kv.first] = boost::make_shared<const R>(record);
            RaiseNext(&file.nextId, kv.first);
            touched.insert(n);
            continue;
        }
        FileState<R>& file = files[n];
        typename std::map<DWORD, boost::shared_ptr<const R>>::iterator held = file.records.find(kv.first);
        // A record with unchanged content keeps its revision and does not mark its file as
        // touched.
        if (held == file.records.end() || !SameContent(*held->second, record)) {
            record.revision = held == file.records.end() ? 1 : held->second->revision + 1;
            file.records[kv.first] = boost::make_shared<const R>(record);
            touched.insert(n);
        }
    }
    // Each held record that has no entry in wanted is deleted and logged, as Change does.
    for (auto& kv : files) {
        FileState<R>& file = kv.second;
        for (typename std::map<DWORD, boost::shared_ptr<const R>>::iterator it = file.records.begin();
             it != file.records.end();) {
            if (wanted.count(it->first)) {
                ++it;
                continue;
            }
            file.deletions.push_back({it->first, pid});
            if (file.deletions.size() > kDeletionsKept)
                file.deletions.erase(file.deletions.begin());
            it = file.records.erase(it);
            touched.insert(kv.first);
        }
    }
    // Files are saved in ascending order, and the first failure stops the loop. Files saved before
    // it stay written and adopted, and the rest are not written.
    for (DWORD n : touched) {
        if (!SaveFile<R>(n, files[n])) {
            *failed = true;
            return false;
        }
        Adopt<R>(n, files[n]);
        Publish(KindOf<R>::kind, n);
    }
    return true;
}

// Runs change on copies of every record of all three kinds. If it returns true without throwing,
// commits contacts, then calls, then messages. If change fails, nothing is written.
bool VelDevStoreImpl::Transact(const boost::function<bool(VelDevStoreData&)>& change)
{
    if (VelDevFault(L"store.missing") || !MakeFolders(m_folder))
        return false;
    WriteHold hold(*this);
    if (!hold.Held())
        return false;
    Freshen(true);
    std::map<DWORD, FileState<VelDevContact>> contacts;
    std::map<DWORD, FileState<VelDevCall>> calls;
    std::map<DWORD, FileState<VelDevMessage>> messages;
    if (!WorkingAll(&contacts) || !WorkingAll(&calls) || !WorkingAll(&messages))
        return false;
    VelDevStoreData work;
    for (const auto& file : contacts)
        for (const auto& kv : file.second.records)
            work.contacts[kv.first] = *kv.second;
    for (const auto& file : calls)
        for (const auto& kv : file.second.records)
            work.calls[kv.first] = *kv.second;
    for (const auto& file : messages)
        for (const auto& kv : file.second.records)
            work.messages[kv.first] = *kv.second;
    // Commit reads only the three maps, so any change to these next-id fields is not stored.
    work.nextContactId = NextId<VelDevContact>();
    work.nextCallId = NextId<VelDevCall>();
    work.nextMessageId = NextId<VelDevMessage>();
    bool ok = false;
    try {
        ok = change(work);
    } catch (...) {
        ok = false;
    }
    bool failed = false;
    if (ok) {
        ok = Commit<VelDevContact>(work.contacts, contacts, &failed) &&
             Commit<VelDevCall>(work.calls, calls, &failed) && Commit<VelDevMessage>(work.messages, messages, &failed);
    }
    return ok;
}

// Add and Change are instantiated for every kind. Commit is used only inside Transact and is
// instantiated there.
#define VELDEV_INSTANTIATE(R)                                                                                          \
    template DWORD VelDevStoreImpl::Add<R>(const R&);                                                                  \
    template bool VelDevStoreImpl::Change<R>(DWORD, const boost::function<bool(R&)>&, boost::shared_ptr<const R>*);
VELDEV_FOR_EACH_KIND(VELDEV_INSTANTIATE)
