// Change delivery: what each listener is told, the first listener's read of a
// kind, and the watcher thread that looks for changes from other processes.
#include "VelDevEngine.h"

#include <algorithm>

using namespace veldev;

template <class R>
void VelDevStoreImpl::ReadUnparsed()
{
    const Kind kind = KindOf<R>::kind;
    KindState<R>& state = State<R>();
    state.unparsed.clear();
    {
        standin::MutexHold hold(m_mutex);
        m_missing = Missing();
        if (m_shared) {
            for (DWORD slot = 0; slot <= kTrackedFiles; ++slot)
                m_slotsSeen[kind][slot] = m_shared->files[kind][slot];
        }
        WIN32_FIND_DATAW fd;
        HANDLE find = FindFirstFileW(JoinPath(m_folder, std::wstring(kFileStems[kind]) + L"*.ini").c_str(), &fd);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                DWORD n = 0;
                if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !ParseFileName(kind, fd.cFileName, &n))
                    continue;
                std::pair<Stamp, std::string> file;
                if (!ReadStamped(PathOf(kind, n), &file.second, &file.first)) {
                    DWORD error = GetLastError();
                    if (error != ERROR_PATH_NOT_FOUND)
                        VelDevDebugPrint(L"VelDevStore: %ls cannot be read (%lu).\n", FileName(kind, n).c_str(), error);
                    continue;
                }
                if (file.first.exists)
                    state.unparsed[n].swap(file);
            } while (FindNextFileW(find, &fd));
            FindClose(find);
        }
    }
    m_unparsed |= KindBit<R>();
}

template <class R>
void VelDevStoreImpl::ParseUnparsed(std::map<DWORD, FileState<R>>* keep)
{
    const Kind kind = KindOf<R>::kind;
    KindState<R>& state = State<R>();
    for (auto& kv : state.unparsed) {
        FileState<R> fresh;
        fresh.stamp = kv.second.first;
        Parse<R>(kv.second.second, FileName(kind, kv.first), &fresh);
        std::string().swap(kv.second.second);
        Adopt<R>(kv.first, fresh);
        if (keep && !KindOf<R>::keepsRecords)
            (*keep)[kv.first] = std::move(fresh);
    }
    state.unparsed.clear();
    m_unparsed &= ~KindBit<R>();
    m_loaded[kind] = true;
    // What the listener found is what it was told; whatever changed since
    // is heard of from here on.
    if (m_tracked & KindBit<R>())
        StartTracking<R>(true);
    ReloadChangedSlots(kind);
    // What changed while it lay unparsed is found by a look at every file,
    // owed by the next Freshen, a lookup's too.
    m_sweepOwed |= KindBit<R>();
}

void VelDevStoreImpl::ParseUnparsed(unsigned kinds)
{
    if (kinds & KindBit<VelDevContact>())
        ParseUnparsed<VelDevContact>();
    if (kinds & KindBit<VelDevCall>())
        ParseUnparsed<VelDevCall>();
    if (kinds & KindBit<VelDevMessage>())
        ParseUnparsed<VelDevMessage>();
}

template <class R>
void VelDevStoreImpl::StartTracking(bool justParsed)
{
    KindState<R>& state = State<R>();
    std::map<DWORD, boost::shared_ptr<const R>> told;
    if (m_wanted & KindBit<R>()) {
        if (justParsed && !KindOf<R>::keepsRecords) {
            told.swap(state.parsed);
        } else {
            // Read first: the slots below are then those of what was read.
            for (const boost::shared_ptr<const R>& record : Records<R>())
                told.insert(told.end(), std::make_pair(record->id, record));
        }
    }
    state.told.swap(told);
    state.parsed.clear();
    state.dirty.clear();
}

template <class R>
void VelDevStoreImpl::StopTelling()
{
    KindState<R>& state = State<R>();
    if (!(m_tracked & KindBit<R>()))
        state.dirty.clear();
    if (!(m_wanted & KindBit<R>())) {
        state.told.clear();
        state.parsed.clear();
    }
}

// Under m_lock, with the kind's bit set in m_tracked.
template <class R>
void VelDevStoreImpl::StartListening()
{
    const Kind k = KindOf<R>::kind;
    if (!m_loaded[k] && !(m_unparsed & KindBit<R>())) {
        ReadUnparsed<R>();
        return;
    }
    Freshen(true, KindBit<R>());
    StartTracking<R>();
}

template <class R>
void VelDevStoreImpl::Collect(VelDevStoreChanges* out)
{
    KindState<R>& state = State<R>();
    const DWORD pid = GetCurrentProcessId();
    const bool withRecords = (m_wanted & KindBit<R>()) != 0;
    std::vector<VelDevChange<R>>& changes = KindOf<R>::Changes(*out);
    // A lookup below may read a file again, and what it finds is for the next delivery.
    std::map<DWORD, Slot> dirty;
    std::map<DWORD, boost::shared_ptr<const R>> parsed;
    dirty.swap(state.dirty);
    parsed.swap(state.parsed);
    for (const auto& entry : dirty) {
        const DWORD id = entry.first;
        const Slot& was = entry.second;
        DWORD n = 0;
        const Slot* now = state.Find(id, &n);
        const bool wasThere = was.id != 0;
        if (!now && !wasThere)
            continue;
        if (now && wasThere && *now == was)
            continue;
        VelDevChange<R> change;
        change.id = id;
        typename std::map<DWORD, boost::shared_ptr<const R>>::iterator told = state.told.find(id);
        if (withRecords && told != state.told.end())
            change.before = told->second;
        if (now) {
            change.type = wasThere ? kDevChanged : kDevCreated;
            change.ownProcess = now->writer == pid;
            if (withRecords) {
                if (KindOf<R>::keepsRecords) {
                    change.after = state.files[n].records[id];
                } else {
                    typename std::map<DWORD, boost::shared_ptr<const R>>::iterator read = parsed.find(id);
                    change.after = read != parsed.end() ? read->second : Lookup<R>(id);
                }
                state.told[id] = change.after;
            }
        } else {
            change.type = kDevDeleted;
            change.ownProcess = false;
            const DWORD homes[2] = {FileFor(id), 0};
            for (DWORD home : homes) {
                typename std::map<DWORD, FileState<R>>::const_iterator file = state.files.find(home);
                if (file == state.files.end())
                    continue;
                for (const auto& deletion : file->second.deletions) {
                    if (deletion.first == id)
                        change.ownProcess = deletion.second == pid;
                }
            }
            if (told != state.told.end())
                state.told.erase(told);
        }
        changes.push_back(change);
    }
}

void VelDevStoreImpl::Deliver(bool everyFile)
{
    standin::Guard delivering(m_delivery);
    if (m_listeners.empty())
        return;
    VelDevStoreChanges changes;
    // The folder is looked at before the lock is taken: a lookup meanwhile
    // need not wait for a look at every file.
    unsigned due = 0;
    {
        standin::Guard guard(m_lock);
        due = DueSweeps(everyFile, m_tracked);
    }
    KindListing listed[kKindCount];
    for (int k = 0; k < kKindCount; ++k)
        if (due & (1u << k))
            ListKind(static_cast<Kind>(k), &listed[k]);
    {
        standin::Guard guard(m_lock);
        // A store that is gone has nothing to tell until it is back.
        if (!Missing()) {
            Freshen(everyFile, m_tracked, listed);
            Collect<VelDevContact>(&changes);
            Collect<VelDevCall>(&changes);
            Collect<VelDevMessage>(&changes);
        }
    }
    if (!changes.Empty()) {
        std::vector<DWORD> cookies;
        for (const auto& kv : m_listeners)
            cookies.push_back(kv.first);
        for (DWORD cookie : cookies) {
            // A listener may remove itself or another one while we deliver.
            std::map<DWORD, Listener>::iterator it = m_listeners.find(cookie);
            if (it == m_listeners.end())
                continue;
            VelDevStoreListener listener = it->second.call;
            try {
                listener(changes);
            } catch (...) {
                VelDevDebugPrint(L"VelDevStore: a listener threw.\n");
            }
        }
    }
}

DWORD WINAPI VelDevStoreImpl::WatcherMain(void* param)
{
    VelDevStoreImpl* self = static_cast<VelDevStoreImpl*>(param);
    HANDLE change = INVALID_HANDLE_VALUE;
    for (;;) {
        if (change == INVALID_HANDLE_VALUE && FolderExists(self->m_folder)) {
            change = FindFirstChangeNotificationW(self->m_folder.c_str(), FALSE,
                                                  FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE |
                                                      FILE_NOTIFY_CHANGE_SIZE);
        }
        HANDLE handles[3] = {self->m_stop, self->m_kick, change};
        DWORD count = change == INVALID_HANDLE_VALUE ? 2 : 3;
        // The poll covers a folder made later and a change the notification missed.
        DWORD value = WaitForMultipleObjects(count, handles, FALSE, kWatchPollMs);
        if (value == WAIT_OBJECT_0 || self->m_orphaned)
            break;
        // An open watch keeps a removed folder in being until it is closed:
        // let it go at every quiet poll, and watch again while the folder exists.
        if ((value == WAIT_OBJECT_0 + 2 && !FindNextChangeNotification(change)) ||
            (value == WAIT_TIMEOUT && change != INVALID_HANDLE_VALUE)) {
            FindCloseChangeNotification(change);
            change = INVALID_HANDLE_VALUE;
        }
        self->Deliver(false);
        if (self->m_orphaned)
            break;
    }
    if (change != INVALID_HANDLE_VALUE)
        FindCloseChangeNotification(change);
    if (self->m_orphaned)
        delete self;
    return 0;
}

void VelDevStoreImpl::StartWatcher()
{
    if (m_thread)
        return;
    m_stop = CreateEventW(0, TRUE, FALSE, 0);
    m_kick = CreateEventW(0, FALSE, FALSE, 0);
    m_thread = CreateThread(0, 0, &VelDevStoreImpl::WatcherMain, this, 0, &m_threadId);
    if (!m_thread)
        VelDevDebugPrint(L"VelDevStore: no watcher thread (%lu).\n", GetLastError());
}

DWORD VelDevStoreImpl::AddListener(const VelDevStoreListener& listener, unsigned kinds, unsigned records)
{
    standin::Guard delivering(m_delivery);
    // What the listeners so far have to hear of goes to them first.
    if (!m_listeners.empty())
        Deliver(false);
    {
        standin::Guard guard(m_lock);
        // A kind newly listened to is heard of from now on. One not read yet is
        // only read now and parsed when first used (the watcher's first look at
        // the latest), so that opening a big store costs little.
        kinds &= kAllKinds;
        records &= kinds;
        const unsigned fresh = kinds & ~m_tracked;
        // A kind listened to already whose records are wanted now: they are read as told.
        const unsigned nowWanted = records & ~m_wanted & m_tracked;
        m_tracked |= fresh;
        m_wanted |= records;
        if (fresh & KindBit<VelDevContact>())
            StartListening<VelDevContact>();
        else if (nowWanted & KindBit<VelDevContact>())
            StartTracking<VelDevContact>();
        if (fresh & KindBit<VelDevCall>())
            StartListening<VelDevCall>();
        else if (nowWanted & KindBit<VelDevCall>())
            StartTracking<VelDevCall>();
        if (fresh & KindBit<VelDevMessage>())
            StartListening<VelDevMessage>();
        else if (nowWanted & KindBit<VelDevMessage>())
            StartTracking<VelDevMessage>();
    }
    DWORD cookie = m_nextCookie++;
    Listener& added = m_listeners[cookie];
    added.call = listener;
    added.records = records;
    StartWatcher();
    standin::Guard guard(m_lock);
    m_watching = m_thread != nullptr;
    return cookie;
}

void VelDevStoreImpl::RemoveListener(DWORD cookie)
{
    standin::Guard delivering(m_delivery);
    m_listeners.erase(cookie);
    unsigned records = 0;
    for (const auto& kv : m_listeners)
        records |= kv.second.records;
    standin::Guard guard(m_lock);
    if (m_listeners.empty())
        m_tracked = 0;
    m_wanted = records;
    StopTelling<VelDevContact>();
    StopTelling<VelDevCall>();
    StopTelling<VelDevMessage>();
}

#define VELDEV_INSTANTIATE(R) template void VelDevStoreImpl::ParseUnparsed<R>(std::map<DWORD, FileState<R>>*);
VELDEV_FOR_EACH_KIND(VELDEV_INSTANTIATE)
