/*
 * Tracks which application objects in the process are logged on, and turns contact-store changes
 * into window messages for them. Each logged-on object has one row in a process-wide session
 * table, guarded by one lock, that holds its window and notification mask. The backend's change
 * sink reaches Broadcast, which posts to each row whose mask admits the change's family. The
 * folder, item and create calls work only after Logon. A PimFolder sets the mask through SetProps,
 * and a PimItemCollection lists contacts through the backend, rebuilding its oid list whenever the
 * backend's generation moves.
 */
#include "PimObjects.h"

#include <VelDevStore.h>

#include <algorithm>

namespace {

// Every logged-on application object of this process, for the change messages.
standin::Lock& SessionsLock()
{
    // Function-local statics are built once, on first use, even when several threads reach them
    // first at the same time.
    static standin::Lock lock;
    return lock;
}

// mask starts as the application's m_mask at logon and is kept in step by SetNotificationMask.
struct Session {
    PimApplication* application;
    HWND window;
    ULONG mask;
};

std::vector<Session>& SessionTable()
{
    static std::vector<Session> table;
    return table;
}

UINT MessageFor(PimChangeKind kind, bool local)
{
    // Created, deleted and changed sit at base, base + 1 and base + 2, with local and remote
    // changes each in their own block; a kind outside the three gives 0.
    UINT base = local ? kPimMsgLocalCreated : kPimMsgRemoteCreated;
    switch (kind) {
    case PimChangeKind::Created:
        return base;
    case PimChangeKind::Deleted:
        return base + 1;
    case PimChangeKind::Changed:
        return base + 2;
    }
    return 0;
}

void OnStoreChange(PimChangeKind kind, LONG oid, bool local) { PimApplication::Broadcast(kind, oid, local); }

}  // namespace

// The sink is one for the whole process; each construction installs the same function again.
PimApplication::PimApplication() { pimbackend::SetChangeSink(&OnStoreChange); }

PimApplication::~PimApplication() { Logoff(); }

HRESULT PimApplication::InterfaceTable(REFIID riid, void** out)
{
    return standin::QueryFromTable(riid, out, {{&IID_IPimApplication, this}});
}

bool PimApplication::LoggedOn()
{
    standin::Guard guard(SessionsLock());
    for (const Session& session : SessionTable())
        if (session.application == this)
            return true;
    return false;
}

HRESULT PimApplication::Logon(HWND window)
{
    if (!window || !IsWindow(window))
        return E_INVALIDARG;
    // Checked before the table is touched, so a failing result leaves no session behind.
    HRESULT fault = PimLogonFault();
    if (FAILED(fault))
        return fault;
    standin::Guard guard(SessionsLock());
    // Logging on again with the same object only replaces the window; the row keeps its mask.
    for (Session& session : SessionTable()) {
        if (session.application == this) {
            session.window = window;
            return S_OK;
        }
    }
    SessionTable().push_back({this, window, m_mask});
    return S_OK;
}

HRESULT PimApplication::Logoff()
{
    standin::Guard guard(SessionsLock());
    auto& table = SessionTable();
    auto it = std::find_if(table.begin(), table.end(),
                           [this](const Session& session) { return session.application == this; });
    if (it == table.end())
        return kPimErrNotLoggedOn;
    table.erase(it);
    return S_OK;
}

void PimApplication::SetNotificationMask(ULONG mask)
{
    standin::Guard guard(SessionsLock());
    // The mask is kept on the object too, so a later Logon starts its row with it.
    m_mask = mask;
    for (Session& session : SessionTable())
        if (session.application == this)
            session.mask = mask;
}

void PimApplication::Broadcast(PimChangeKind kind, LONG oid, bool local)
{
    const ULONG family = local ? kPimNotifyLocal : kPimNotifyRemote;
    const UINT message = MessageFor(kind, local);
    standin::Guard guard(SessionsLock());
    for (const Session& session : SessionTable()) {
        // PostMessageW queues the message without waiting for the window. The oid goes in WPARAM
        // and the contacts folder kind in LPARAM.
        if (session.mask & family)
            PostMessageW(session.window, message, static_cast<WPARAM>(oid), kPimFolderContacts);
    }
}

HRESULT PimApplication::GetDefaultFolder(int kind, IPimFolder** folder)
{
    if (!folder)
        return E_POINTER;
    *folder = nullptr;
    if (kind != kPimFolderContacts)
        return E_INVALIDARG;
    if (!LoggedOn())
        return kPimErrNotLoggedOn;
    PimFolder* made = new (std::nothrow) PimFolder(this);
    if (!made)
        return E_OUTOFMEMORY;
    *folder = made;
    return S_OK;
}

HRESULT PimApplication::GetItemFromOid(LONG oid, IUnknown** item)
{
    if (!item)
        return E_POINTER;
    *item = nullptr;
    if (!LoggedOn())
        return kPimErrNotLoggedOn;
    // Oids are positive; zero and negative values are refused before any store lookup.
    if (oid <= 0)
        return E_INVALIDARG;
    PimContactRecord record;
    if (!pimbackend::FindContact(oid, record))
        return kPimErrNotFound;
    PimContact* made = new (std::nothrow) PimContact(record);
    if (!made)
        return E_OUTOFMEMORY;
    *item = static_cast<IPimContact*>(made);
    return S_OK;
}

HRESULT PimApplication::CreateItem(int kind, IUnknown** item)
{
    if (!item)
        return E_POINTER;
    *item = nullptr;
    if (kind != kPimItemContact)
        return E_INVALIDARG;
    if (!LoggedOn())
        return kPimErrNotLoggedOn;
    // The empty record has oid 0, which SaveContact takes as a new contact to add.
    PimContact* made = new (std::nothrow) PimContact(PimContactRecord{});
    if (!made)
        return E_OUTOFMEMORY;
    *item = static_cast<IPimContact*>(made);
    return S_OK;
}

PimFolder::PimFolder(PimApplication* application) : m_application(application) { application->AddRef(); }

HRESULT PimFolder::InterfaceTable(REFIID riid, void** out)
{
    return standin::QueryFromTable(
        riid, out, {{&IID_IPimFolder, static_cast<IPimFolder*>(this)}, {&IID_IPimItem, static_cast<IPimItem*>(this)}});
}

HRESULT PimFolder::get_Items(IPimItemCollection** items)
{
    if (!items)
        return E_POINTER;
    *items = new (std::nothrow) PimItemCollection();
    return *items ? S_OK : E_OUTOFMEMORY;
}

HRESULT PimFolder::SetProps(ULONG flags, WORD count, PimPropValue* values)
{
    if (count == 0 || !values)
        return E_INVALIDARG;
    // Every entry is checked before any is applied, so one bad property leaves the mask unchanged.
    // With several entries the last one wins, and bits other than local and remote are dropped.
    for (WORD i = 0; i < count; ++i)
        if (values[i].propid != kPimPropFolderNotifications)
            return E_INVALIDARG;
    for (WORD i = 0; i < count; ++i)
        m_application->SetNotificationMask(values[i].val.ulVal & (kPimNotifyLocal | kPimNotifyRemote));
    return S_OK;
}

HRESULT PimItemCollection::InterfaceTable(REFIID riid, void** out)
{
    return standin::QueryFromTable(riid, out, {{&IID_IPimItemCollection, this}});
}

bool PimItemCollection::Refresh()
{
    LONG now = pimbackend::Generation();
    // An unchanged backend generation means the listing is current, and the hand-out state stays
    // as it is.
    if (now == m_generation)
        return true;
    pimbackend::ContactListing listed;
    if (!pimbackend::ListContacts(listed))
        return false;
    std::vector<LONG> oids;
    oids.reserve(listed.Size());
    for (size_t at = 0; at < listed.Size(); ++at)
        oids.push_back(listed.OidAt(at));
    m_oids.swap(oids);
    m_listing.Swap(listed);
    // Each record is handed from the listing once, and m_unhanded counts those not yet handed; an
    // empty listing is freed at once.
    m_handed.assign(m_oids.size(), false);
    m_unhanded = m_oids.size();
    if (m_unhanded == 0)
        m_listing.Clear();
    m_hasLast = false;
    m_generation = now;
    m_unreadable = VelDevFaultValue(L"poom.item", 0);
    return true;
}

HRESULT PimItemCollection::get_Count(int* count)
{
    if (!count)
        return E_POINTER;
    // The lock serialises Refresh and the hand-out bookkeeping between callers.
    standin::Guard guard(m_lock);
    *count = 0;
    if (!Refresh())
        return E_FAIL;
    *count = static_cast<int>(m_oids.size());
    return S_OK;
}

HRESULT PimItemCollection::Item(int position, IUnknown** item)
{
    if (!item)
        return E_POINTER;
    *item = nullptr;
    standin::Guard guard(m_lock);
    if (!Refresh())
        return E_FAIL;
    // Positions are one-based, from 1 to the count.
    if (position < 1 || position > static_cast<int>(m_oids.size()))
        return E_INVALIDARG;
    const size_t at = static_cast<size_t>(position - 1);
    const LONG oid = m_oids[at];
    // For tests: the contact with this oid cannot be had.
    if (m_unreadable != 0 && static_cast<DWORD>(oid) == m_unreadable)
        return E_FAIL;
    PimContactRecord record;
    // While any record is unhanded, records come from the listing. Once the last one is handed,
    // the listing and flags are freed and that record is kept, so the same position can be served
    // again without a store read. Any other position then goes to FindContact. For example, with
    // three contacts read as 1, 2, 3, Item(3) comes from m_last and Item(1) from the store,
    // failing if that contact has gone meanwhile.
    if (m_unhanded > 0) {
        record = m_listing.RecordAt(at);
        if (!m_handed[at]) {
            m_handed[at] = true;
            if (--m_unhanded == 0) {
                m_listing.Clear();
                std::vector<bool>().swap(m_handed);
                m_last = record;
                m_lastAt = at;
                m_hasLast = true;
            }
        }
    } else if (m_hasLast && m_lastAt == at) {
        record = m_last;
    } else if (!pimbackend::FindContact(oid, record)) {
        return E_FAIL;
    }
    PimContact* made = new (std::nothrow) PimContact(record);
    if (!made)
        return E_OUTOFMEMORY;
    *item = static_cast<IPimContact*>(made);
    return S_OK;
}
