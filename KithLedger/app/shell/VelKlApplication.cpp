/*
 * Builds and runs the application object. The constructor first makes the shared run state, post
 * target, counts and data-thread queue, then the feeds, data thread, load queue and list menu that
 * hold references to them. Init brings up COM, the language, the data thread, the theme, the main
 * window, the signal wiring and the two timers. The first loads wait for the data thread's
 * kContactsOpen message, and the message sink and the remaining tables wait for kStoresOpen.
 * StopDataThread, Shutdown and the destructor tear this down in that order, and most other methods
 * forward to a collaborator.
 */
#include "VelKlApplication.h"

#include <objbase.h>

#include <CeCore.h>

#include <new>

#include "VelCallListView.h"
#include "VelCallListViewItem.h"
#include "VelCallView.h"
#include "VelContactItem.h"
#include "VelContactListView.h"
#include "VelContactListViewItem.h"
#include "VelContactView.h"
#include "VelControlCore.h"
#include "VelDataTable.h"
#include "VelDataThread.h"
#include "VelDebugLog.h"
#include "VelEdbDatabase.h"
#include "VelFavoritesView.h"
#include "VelKlConfig.h"
#include "VelKlViews.h"
#include "VelListLoadQueue.h"
#include "VelMessageFeed.h"
#include "VelCallFeed.h"
#include "VelContactFeed.h"
#include "VelListMenu.h"
#include "VelListView.h"
#include "VelLocalizedStrings.h"
#include "VelMainView.h"
#include "VelMainWindow.h"
#include "VelMapiSink.h"
#include "VelPhoneState.h"
#include "VelPoomSession.h"
#include "VelSmsItem.h"
#include "VelSmsListView.h"
#include "VelSmsListViewItem.h"
#include "VelSmsStore.h"
#include "VelSmsView.h"
#include "VelThemeLibrary.h"
#include "VelStartupLog.h"
#include "VelTimer.h"

namespace {

const wchar_t kApplicationName[] = L"Velmora KL";
const wchar_t kDefaultTheme[] = L"Silver";

}  // namespace

// An empty configPath here makes LoadConfiguredLanguage fall back to GetConfigPath().
VelKlStartup::VelKlStartup() : loadLanguage(&LoadLanguage), themeName(kDefaultTheme) {}

VelKlApplication::VelKlApplication() : VelKlApplication(VelKlStartup()) {}

// Members initialize in their declaration order in the header, not the order written here. So
// m_run, m_post, m_views, m_counts and m_dataQueue exist before the feeds take references to them,
// and m_callFeed exists before m_dataThread dereferences it.
VelKlApplication::VelKlApplication(const VelKlStartup& startup)
    : VelApplication(kApplicationName), m_startup(startup), m_post(this), m_counts(m_post), m_dataQueue(m_run),
      m_contactFeed(new VelContactFeed(m_run, m_views)),
      m_callFeed(new VelCallFeed(m_run, m_views, m_counts, m_dataQueue)),
      m_messageFeed(new VelMessageFeed(m_run, m_views, m_counts)),
      m_dataThread(new VelDataThread(m_run, m_post, m_counts, m_views, *m_callFeed, m_dataQueue)),
      m_loads(new VelListLoadQueue(m_views, m_run, m_post, m_dataQueue,
                                   {m_contactFeed.get(), m_callFeed.get(), m_messageFeed.get()})),
      m_listMenu(new VelListMenu(m_views, m_run, m_counts)), m_clockTimer(nullptr), m_loaderTimer(nullptr),
      m_currentDate(VelDateTime::Now()), m_idleResetDone(false), m_languageLoaded(false), m_mainWindow(nullptr)
{
    // A caller's startup may carry an empty loader or theme name. Restoring the defaults here
    // means LoadConfiguredLanguage and LoadTheme never receive them.
    if (!m_startup.loadLanguage)
        m_startup.loadLanguage = &LoadLanguage;
    if (m_startup.themeName.empty())
        m_startup.themeName = kDefaultTheme;
}

VelKlApplication::~VelKlApplication()
{
    // A run that never reached its close (a test, a failed start) ends here.
    StopDataThread();
    // StopDataThread has just released the loads, and Shutdown may have too, so this call can be a
    // repeat.
    m_loads->Release();
    delete m_mainWindow;
    m_mainWindow = nullptr;
    delete m_clockTimer;
    delete m_loaderTimer;
    m_loaderTimer = nullptr;
    // This comes last, after the data thread is stopped, so requests it never took are freed here
    // rather than left in the queue.
    m_dataQueue.DrainRequests();
}

const wchar_t* VelKlApplication::GetClassName() const { return L"VelKlApplication"; }

int VelKlApplication::Run() { return VelApplication::Run(true, 0); }

int VelKlApplication::OnStarted(const VelEventArgs* args) { return Init(args); }

int VelKlApplication::OnExit(const VelEventArgs* args)
{
    Shutdown(args);
    return 0;
}

void VelKlApplication::LoadConfiguredLanguage()
{
    // The result is kept for IsLanguageLoaded. A failed load does not stop start-up.
    m_languageLoaded = ::LoadConfiguredLanguage(m_startup.configPath.empty() ? GetConfigPath() : m_startup.configPath,
                                                m_startup.loadLanguage);
}

int VelKlApplication::Init(const VelEventArgs* args)
{
    ::CoInitializeEx(nullptr, 0);
    LoadConfiguredLanguage();
    LoadDateNames();

    // The data thread starts before any window or timer exists. On failure the timers stay null,
    // which the destructor's deletes and OnTimer's null checks accept.
    if (!m_dataThread->Start()) {
        VelDebugLog(L"VelKlApplication::Init: CreateThread failed.\n");
        // Without a window the run loop would wait for ever, holding the
        // single-instance guard.
        Quit();
        return 0;
    }
    m_loads->StartTiming();

    LoadTheme(m_startup.themeName);

    const VelMainWindowViews views = MakeKlViews();
    // With nothrow, a failed allocation yields null instead of throwing, and the else branch
    // quits. Start-up still goes on to wiring and timers.
    m_mainWindow = new (std::nothrow) VelMainWindow(this, "main-window", views);
    if (m_mainWindow) {
        m_mainWindow->Created += VelBind(this, &VelKlApplication::OnCreated);
        // Closing the window sets the closing flag and stops the data thread through
        // StopDataThread, whose defaulted arguments fit the event's signature.
        m_mainWindow->CloseRequested += VelBind(this, &VelKlApplication::StopDataThread);
        m_mainWindow->Open();
        SetMainWindow(m_mainWindow);
    } else {
        VelDebugLog(L"VelKlApplication::Init: no memory for the main window.\n");
        Quit();
    }
    // The contacts tab is the starting tab and is recorded before Wire connects TabChanged.
    m_views.SetCurrentTab(VelMainView::kContactsPageId);

    Wire();

    TimerElapsed += VelBind(this, &VelKlApplication::OnTimer);
    // The clock ticks every kClockMs (5000 ms) for the date and idle checks in OnTimer. The loader
    // timer is not started here; it is handed to the load queue.
    m_clockTimer = new VelTimer(kClockMs, this, nullptr, std::string());
    m_clockTimer->Start();
    m_loaderTimer = new VelTimer(kLoaderMs, this, nullptr, std::string());
    m_loads->SetTimer(m_loaderTimer);
    // The stores open while the window is painted; the first loads start
    // when the data thread says the contacts session is open, and Started
    // comes after them.
    m_dataThread->WindowMade();
    return 0;
}

// Only the first kContactsOpen acts. The flag is set before the loads start, so a repeated message
// returns at the guard.
void VelKlApplication::OnContactsOpen()
{
    // Closing stops the data thread, which lets go of the stores.
    if (m_run.HaveFirstLoadsStarted() || m_run.IsClosing())
        return;
    m_run.SetFirstLoadsStarted();
    m_loads->StartFirstLoads();
    VelEventArgs started;
    // The base OnStarted is called here rather than from the overridden OnStarted, which only runs
    // Init. Started therefore fires after the first loads have begun.
    VelApplication::OnStarted(&started);
}

void VelKlApplication::OnStoresOpen()
{
    // kStoresOpen is ignored until the first loads have started. If it arrives before
    // kContactsOpen, nothing here is marked and the message is dropped.
    if (m_run.AreStoresOpen() || m_run.IsClosing() || !m_run.HaveFirstLoadsStarted())
        return;
    m_run.SetStoresOpen();
    WireSmsSink();
    m_dataThread->Wired();
    // The two slots start null, so a slot TakeFirstTables does not fill reaches OnStoresOpen as
    // null.
    VelDataTable* opened[2] = {};
    m_dataThread->TakeFirstTables(opened);
    m_loads->OnStoresOpen(opened);
}

void VelKlApplication::OnCreated(VelObject*, const VelCreateEventArgs*) {}

int VelKlApplication::OnMainWindowShown(const VelControlEventArgs* args)
{
    // The run loop has painted the window (UpdateWindow) before it says so.
    LogStartupMilestone(L"first frame");
    // The first loads are awaited after the window is shown and before the base handler runs.
    m_loads->AwaitFirstLoads();
    return VelApplication::OnMainWindowShown(args);
}

void VelKlApplication::LogStartupMilestone(const wchar_t* what) { ::LogStartupMilestone(what); }

void VelKlApplication::OnChildDestroyed(VelObject* sender, const VelObjectDestroyEventArgs* args)
{
    // Only the main window's destruction clears the pointer and forgets the views. Handlers that
    // test m_mainWindow then stop before touching a freed window.
    if (args && args->object == m_mainWindow) {
        m_mainWindow = nullptr;
        m_views.Forget();
    }
    VelApplication::OnChildDestroyed(sender, args);
}

void VelKlApplication::Wire()
{
    // Each view is looked up from the window and connected only when it exists. A missing view
    // leaves its signals unconnected.
    m_views.Resolve(m_mainWindow);
    if (VelMainView* main = m_views.Main())
        main->TabChanged.Connect(this, &VelKlApplication::OnTabChanged);
    if (VelFavoritesView* favorites = m_views.Favorites()) {
        favorites->ContactActivated.Connect(this, &VelKlApplication::OnContactActivated);
        favorites->TitleButtonClicked.Connect(this, &VelKlApplication::OnListMenuButton);
        // ClearAll is emitted by Shutdown, so every connected view empties its list before the
        // loads are released.
        ClearAll.Connect(static_cast<VelKlView*>(favorites), &VelKlView::ClearList);
    }
    if (VelContactListView* contacts = m_views.Contacts()) {
        contacts->ContactActivated.Connect(this, &VelKlApplication::OnContactActivated);
        contacts->TitleButtonClicked.Connect(this, &VelKlApplication::OnListMenuButton);
        ClearAll.Connect(static_cast<VelKlView*>(contacts), &VelKlView::ClearList);
    }
    if (VelCallListView* calls = m_views.Calls()) {
        calls->CallActivated.Connect(this, &VelKlApplication::ShowCallDetails);
        ClearAll.Connect(calls, &VelCallListView::ClearList);
        MissedCallsChanged.Connect(calls, &VelCallListView::UpdateCaption);
        // DateChanged restarts the calls and messages loads when OnTimer sees a new day.
        DateChanged.Connect(calls, &VelCallListView::StartLoad);
    }
    if (VelSmsListView* sms = m_views.Sms()) {
        sms->MessageActivated.Connect(this, &VelKlApplication::ShowSmsDetails);
        ClearAll.Connect(sms, &VelSmsListView::ClearList);
        sms->TitleButtonClicked.Connect(this, &VelKlApplication::OnListMenuButton);
        UnreadSmsCountChanged.Connect(sms, &VelSmsListView::UpdateCaption);
        DateChanged.Connect(sms, &VelSmsListView::StartLoad);
    }
    if (VelContactView* contact = m_views.ContactView()) {
        contact->BackClicked.Connect(this, &VelKlApplication::ShowMainView);
        ClearAll.Connect(contact, &VelContactView::OnClear);
    }
    if (VelCallView* call = m_views.CallView())
        call->BackClicked.Connect(this, &VelKlApplication::ShowMainView);
    if (VelSmsView* sms = m_views.SmsView())
        sms->BackClicked.Connect(this, &VelKlApplication::ShowMainView);
    ContactCreated.Connect(this, &VelKlApplication::OnContactCreated);
    ContactChanged.Connect(this, &VelKlApplication::OnContactChanged);
    ContactDeleted.Connect(this, &VelKlApplication::OnContactDeleted);
    CallLogChanged.Connect(this, &VelKlApplication::OnCallLogChanged);
}

// The message store's sink exists once the data thread has opened the store.
void VelKlApplication::WireSmsSink()
{
    // This is called only from OnStoresOpen. A null sink connects nothing, so message changes then
    // go unheard.
    if (VelMapiSink* sink = GetSmsStore().sink) {
        sink->MessageCreated.Connect(this, &VelKlApplication::OnSmsCreated);
        sink->MessageDeleted.Connect(this, &VelKlApplication::OnSmsDeleted);
        sink->MessageMoved.Connect(this, &VelKlApplication::OnSmsMoved);
        sink->MessageModified.Connect(this, &VelKlApplication::OnSmsModified);
    }
}

void VelKlApplication::Shutdown(const VelEventArgs* args)
{
    // The views empty first, the loads go next, and CoUninitialize pairs with Init's
    // CoInitializeEx before the base OnExit runs.
    ClearAll.Emit();
    m_loads->Release();
    ::CoUninitialize();
    VelApplication::OnExit(args);
}

void VelKlApplication::StopDataThread(VelObject*, const VelEventArgs*)
{
    // The flag goes up first. After it, OnContactsOpen and OnStoresOpen return, and a feed's Step
    // stops adding rows.
    m_run.SetClosing();
    // The message tables belong to the session the data thread is about to
    // close: they go while it is still open.
    m_loads->Release();
    m_dataThread->Stop();
}

DWORD VelKlApplication::DataThreadMain() { return m_dataThread->Main(); }

DWORD VelKlApplication::GetDataThreadId() const { return m_dataThread->GetThreadId(); }

void VelKlApplication::PostDataRequest(uint32_t kind, VelKlView* view, uint32_t code, uint32_t recordId)
{
    m_dataQueue.PostRequest(kind, view, code, recordId);
}

void VelKlApplication::OnTimer(VelObject*, const VelTimerEventArgs* args)
{
    if (!args)
        return;
    // The two timers share one event and are told apart by their ids.
    if (m_clockTimer && args->timerId == m_clockTimer->GetTimerId()) {
        const VelDateTime now = VelDateTime::Now();
        // The whole date: the same day number a month later is another day.
        if (now.GetDay() != m_currentDate.GetDay() || now.GetMonth() != m_currentDate.GetMonth() ||
            now.GetYear() != m_currentDate.GetYear()) {
            m_currentDate = now;
            DateChanged.Emit(&m_currentDate);
        }
        // The selections are cleared once per idle spell. With a 5000 ms clock, the first tick
        // whose idle time reaches 120001 ms (say 123000) clears them. Later ticks do nothing until
        // activity drops idle below the limit and re-arms the flag.
        const DWORD idle = GetIdleTime();
        if (idle < kIdleResetMs) {
            m_idleResetDone = false;
        } else if (!m_idleResetDone) {
            if (VelListView* contacts = m_views.ContactsList())
                contacts->ClearSelection();
            if (VelListView* favorites = m_views.FavoritesList())
                favorites->ClearSelection();
            m_idleResetDone = true;
        }
    } else if (m_loaderTimer && args->timerId == m_loaderTimer->GetTimerId()) {
        LoaderTick(false);
    }
}

VelMainView* VelKlApplication::GetMainView() const { return m_views.Main(); }

VelDataTable* VelKlApplication::LoadContacts(VelContactListView* view, VelProgress* progress)
{
    return m_loads->BeginLoad(VelListKind::kContacts, view, progress);
}

VelDataTable* VelKlApplication::LoadCalls(VelCallListView* view, VelProgress* progress)
{
    return m_loads->BeginLoad(VelListKind::kCalls, view, progress);
}

VelDataTable* VelKlApplication::LoadSms(VelSmsListView* view, VelProgress* progress)
{
    return m_loads->BeginLoad(VelListKind::kMessages, view, progress);
}

void VelKlApplication::StartLoad(VelListKind kind, VelKlView* view, VelProgress* progress)
{
    m_loads->StartLoad(kind, view, progress);
}

bool VelKlApplication::LoadStep(LONGLONG deadline) { return m_loads->LoadStep(deadline); }

void VelKlApplication::LoaderTick(bool continuation) { m_loads->LoaderTick(continuation); }

const std::list<VelPendingLoad>& VelKlApplication::GetPendingLoads() const { return m_loads->GetPending(); }

double VelKlApplication::GetLongestLoaderTickMs() const { return m_loads->GetLongestTickMs(); }

int VelKlApplication::OnUserMessage(const VelUserMessageEventArgs* args)
{
    // Null args become a value-initialized VelShellMessage. Every message, handled or not, still
    // reaches the base handler.
    switch (args ? static_cast<VelShellMessage>(args->code) : VelShellMessage()) {
    case VelShellMessage::kLoadMore:
        m_loads->OnLoadMore();
        break;
    case VelShellMessage::kContactsOpen:
        OnContactsOpen();
        break;
    case VelShellMessage::kStoresOpen:
        OnStoresOpen();
        break;
    case VelShellMessage::kMissedCalls:
        // The count is read as a DWORD and narrowed to the signal's int32_t.
        MissedCallsChanged.Emit(static_cast<int32_t>(m_counts.GetMissedCalls()));
        break;
    case VelShellMessage::kMissedCallWatch:
        OnMissedCallWatch();
        break;
    case VelShellMessage::kUnreadSms:
        UnreadSmsCountChanged.Emit(m_counts.GetUnread());
        break;
    }
    return VelApplication::OnUserMessage(args);
}

void VelKlApplication::ReadMissedCallCount() { m_counts.ReadMissedCalls(); }

void VelKlApplication::OnMissedCallWatch()
{
    // A pending calls load means the count will be read by that load, so the direct read is
    // skipped.
    const std::list<VelPendingLoad>& pending = m_loads->GetPending();
    for (std::list<VelPendingLoad>::const_iterator it = pending.begin(); it != pending.end(); ++it)
        if (it->List() == VelListKind::kCalls)
            return;
    m_counts.ReadMissedCalls();
}

void VelKlApplication::ResetMissedCallCount() { m_counts.ResetMissedCalls(); }

void VelKlApplication::OnTabChanged(int, int newTab, VelTabPage*)
{
    // Opening the calls tab resets the missed-call count before the new tab is recorded.
    if (newTab == VelMainView::kCallsPageId)
        m_counts.ResetMissedCalls();
    m_views.SetCurrentTab(newTab);
}

void VelKlApplication::OnContactActivated(VelContactListViewItem* row)
{
    if (!row || !row->GetContact() || !m_mainWindow)
        return;
    VelMainView* main = m_views.Main();
    // When keypad keys are typed, the search is reset inside one loading bracket, and the list
    // then scrolls to the chosen row in the refilled list.
    if (main && !main->GetTypedKeys().empty()) {
        if (VelListView* list = m_views.ContactsList()) {
            list->BeginLoading();
            main->ResetKeypadSearch();
            list->ScrollToItem(row);
            list->EndLoading();
        }
    }
    if (VelContactView* view = m_views.ContactView()) {
        view->ShowContact(row->GetContact());
        m_mainWindow->ShowView(VelMainWindow::kContactViewId, VelMainWindow::kSlideFromRight);
    }
}

void VelKlApplication::ShowCallDetails(VelCallListViewItem* row)
{
    if (!row || !row->GetCall() || !m_mainWindow)
        return;
    if (VelCallView* view = m_views.CallView()) {
        view->ShowCall(row->GetCall());
        m_mainWindow->ShowView(VelMainWindow::kCallViewId, VelMainWindow::kSlideFromRight);
    }
}

void VelKlApplication::ShowSmsDetails(VelSmsListViewItem* row)
{
    if (!row || !row->GetMessage() || !m_mainWindow)
        return;
    if (VelSmsView* view = m_views.SmsView()) {
        view->ShowMessage(row->GetMessage());
        m_mainWindow->ShowView(VelMainWindow::kSmsViewId, VelMainWindow::kSlideFromRight);
    }
    // The message is marked read even when there is no message view to show it in.
    row->GetMessage()->SetUnread(false);
}

void VelKlApplication::ShowMainView()
{
    if (m_mainWindow)
        m_mainWindow->ShowView(VelMainWindow::kMainViewId, VelMainWindow::kSlideFromLeft);
}

void VelKlApplication::OnListMenuButton(VelToolbar* titleBar, VelToolbarItem* button)
{
    m_listMenu->OnButton(titleBar, button);
}

void VelKlApplication::OnContactCreated(int32_t id) { m_contactFeed->OnContactCreated(id); }

void VelKlApplication::OnContactChanged(int32_t id) { m_contactFeed->OnContactChanged(id); }

void VelKlApplication::OnContactDeleted(int32_t id) { m_contactFeed->OnContactDeleted(id); }

void VelKlApplication::OnCallLogChanged(uint32_t code, uint32_t recordId)
{
    if (VelCallListView* calls = m_views.Calls())
        calls->RequestRefresh(code, recordId);
}

void VelKlApplication::OnSmsCreated(VelMapiMessage* message) { m_messageFeed->OnSmsCreated(message); }

void VelKlApplication::OnSmsDeleted(VelMapiMessage* message) { m_messageFeed->OnSmsDeleted(message); }

void VelKlApplication::OnSmsMoved(VelMapiMessage* message) { m_messageFeed->OnSmsMoved(message); }

void VelKlApplication::OnSmsModified(VelMapiMessage* message) { m_messageFeed->OnSmsModified(message); }
