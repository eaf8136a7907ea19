#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "VelApplication.h"
#include "VelDataThreadQueue.h"
#include "VelDateTime.h"
#include "VelListFeed.h"
#include "VelListLoader.h"
#include "VelPendingLoad.h"
#include "VelRunState.h"
#include "VelShellCounts.h"
#include "VelShellMessage.h"
#include "VelShellViews.h"
#include "VelSignal.h"
#include "VelSlotHolder.h"

class VelCallListView;
class VelCallListViewItem;
class VelContactListView;
class VelContactListViewItem;
class VelDataTable;
class VelFavoritesView;
class VelKlView;
class VelListLoadQueue;
class VelListMenu;
class VelCallFeed;
class VelContactFeed;
class VelDataThread;
class VelMessageFeed;
class VelListView;
class VelMainView;
class VelMainWindow;
class VelMapiMessage;
class VelProgress;
class VelSmsListView;
class VelSmsListViewItem;
class VelTabPage;
class VelTimer;
class VelToolbar;
class VelToolbarItem;

// What start-up reads from outside; tests give their own.
struct VelKlStartup {
    VelKlStartup();

    std::wstring configPath;
    std::function<bool(const std::wstring& name)> loadLanguage;
    std::wstring themeName;
};

// The program's application object: start-up (COM, configuration, language,
// data thread, theme, main window, wiring, timers; the first loads once the
// data thread has opened the contacts session), the clock, the counts, the
// detail views and the orderly shut-down. The loads are scheduled by
// VelListLoadQueue and filled by each list's feed (VelContactFeed,
// VelCallFeed, VelMessageFeed), which also keeps its list current as the
// data changes; the data thread is VelDataThread's, the list menu
// VelListMenu's; their operations here forward to them.
//
// Calls go one way: the application hands each collaborator, when it makes
// them, the small shared objects it needs (the views, the run state, the
// counts, the data thread's queue, the way to post to the application);
// none of them knows the application. What they tell it comes as a message.
//
// UI thread, but for the handlers the data thread and the message sink run.
// The collaborators' and the shared objects' locks are their own (see each).
class VelKlApplication : public VelApplication, public VelSlotHolder, public VelListLoader {
public:
    enum : UINT { kClockMs = 5000, kLoaderMs = 0 };
    enum : DWORD { kIdleResetMs = 120001 };
    enum : int { kRowsPerTick = VelListFeed::kRowsPerTick };
    enum : UINT { kDataRequestMessage = VelDataThreadQueue::kRequestMessage };
    enum : uint32_t { kCallRecordCreated = 0x401 };
    enum : int { kNewContactButtonId = 11, kListMenuButtonId = 12 };

    VelKlApplication();
    explicit VelKlApplication(const VelKlStartup& startup);
    ~VelKlApplication() override;

    const wchar_t* GetClassName() const override;

    int Run();
    int OnStarted(const VelEventArgs* args) override;
    int OnExit(const VelEventArgs* args) override;
    int OnMainWindowShown(const VelControlEventArgs* args) override;
    int OnUserMessage(const VelUserMessageEventArgs* args) override;
    // The main window deletes itself when closed.
    void OnChildDestroyed(VelObject* sender, const VelObjectDestroyEventArgs* args) override;
    using VelObject::OnTimer;
    void OnTimer(VelObject* sender, const VelTimerEventArgs* args);

    int Init(const VelEventArgs* args);
    void Shutdown(const VelEventArgs* args);
    void StopDataThread(VelObject* sender = nullptr, const VelEventArgs* args = nullptr);

    // Loads; VelListLoadQueue says how they run, the feeds what they read.
    VelDataTable* LoadContacts(VelContactListView* view, VelProgress* progress);
    VelDataTable* LoadCalls(VelCallListView* view, VelProgress* progress);
    VelDataTable* LoadSms(VelSmsListView* view, VelProgress* progress);
    void StartLoad(VelListKind kind, VelKlView* view, VelProgress* progress) override;
    bool LoadStep(LONGLONG deadline = 0);
    void LoaderTick(bool continuation);
    void PostDataRequest(uint32_t kind, VelKlView* view, uint32_t code, uint32_t recordId) override;

    void ReadMissedCallCount();
    void ResetMissedCallCount();

    // Handlers.
    void OnTabChanged(int oldTab, int newTab, VelTabPage* page);
    void OnContactActivated(VelContactListViewItem* row);
    void ShowCallDetails(VelCallListViewItem* row);
    void ShowSmsDetails(VelSmsListViewItem* row);
    void ShowMainView();
    void OnListMenuButton(VelToolbar* titleBar, VelToolbarItem* button);
    void OnContactCreated(int32_t id);
    void OnContactChanged(int32_t id);
    void OnContactDeleted(int32_t id);
    void OnCallLogChanged(uint32_t code, uint32_t recordId);
    void OnSmsCreated(VelMapiMessage* message);
    void OnSmsDeleted(VelMapiMessage* message);
    void OnSmsMoved(VelMapiMessage* message);
    void OnSmsModified(VelMapiMessage* message);

    VelSignal<> ClearAll;
    VelSignal<const VelDateTime*> DateChanged;
    VelSignal<int32_t> UnreadSmsCountChanged;
    VelSignal<int32_t> MissedCallsChanged;

    VelMainWindow* GetMainKlWindow() const { return m_mainWindow; }
    VelTimer* GetClockTimer() const { return m_clockTimer; }
    VelTimer* GetLoaderTimer() const { return m_loaderTimer; }
    const std::list<VelPendingLoad>& GetPendingLoads() const;
    const VelDateTime& GetCurrentDate() const { return m_currentDate; }
    int32_t GetUnreadSmsCount() const { return m_counts.GetUnread(); }
    DWORD GetMissedCallCount() const { return m_counts.GetMissedCalls(); }
    int GetCurrentTab() const { return m_views.GetCurrentTab(); }
    bool IsClosing() const { return m_run.IsClosing(); }
    // True once the data thread's stores were open and the first loads began.
    bool HaveFirstLoadsStarted() const { return m_run.HaveFirstLoadsStarted(); }
    // The message store and the call log are open too, and their changes heard.
    bool AreStoresOpen() const { return m_run.AreStoresOpen(); }
    double GetLongestLoaderTickMs() const;
    DWORD GetDataThreadId() const;
    bool IsLanguageLoaded() const { return m_languageLoaded; }

    // The application-wide names of the views, for tests and the handlers.
    VelFavoritesView* GetFavoritesView() const { return m_views.Favorites(); }
    VelContactListView* GetContactListView() const { return m_views.Contacts(); }
    VelCallListView* GetCallListView() const { return m_views.Calls(); }
    VelSmsListView* GetSmsListView() const { return m_views.Sms(); }
    VelMainView* GetMainView() const;
    // The view's list; null for none.
    VelListView* ListOf(VelKlView* view) const { return VelShellViews::ListOf(view); }

    // The data thread's body; the thread runs it on its own.
    DWORD DataThreadMain();

    // One debug line with the milliseconds since the process started; on the
    // UI thread, whose start is the process's.
    static void LogStartupMilestone(const wchar_t* what);

private:
    void LoadConfiguredLanguage();
    void Wire();
    void WireSmsSink();
    // On the UI thread, when the data thread announced the contacts session:
    // the three first loads, the calls and messages waiting for their stores.
    void OnContactsOpen();
    // On the UI thread, when the data thread announced its other stores: the
    // loads waiting for them get their tables and go on.
    void OnStoresOpen();
    // On the UI thread, once the data thread watches the count: a change made
    // before the watch was armed is read now, unless the calls load still
    // will read it.
    void OnMissedCallWatch();
    void OnCreated(VelObject* sender, const VelCreateEventArgs* args);

    VelKlStartup m_startup;
    // The shared objects first: the collaborators hold them.
    VelRunState m_run;
    VelShellPost m_post;
    VelShellViews m_views;
    VelShellCounts m_counts;
    VelDataThreadQueue m_dataQueue;
    std::unique_ptr<VelContactFeed> m_contactFeed;
    std::unique_ptr<VelCallFeed> m_callFeed;
    std::unique_ptr<VelMessageFeed> m_messageFeed;
    std::unique_ptr<VelDataThread> m_dataThread;
    std::unique_ptr<VelListLoadQueue> m_loads;
    std::unique_ptr<VelListMenu> m_listMenu;
    VelTimer* m_clockTimer;
    VelTimer* m_loaderTimer;
    VelDateTime m_currentDate;
    bool m_idleResetDone;
    bool m_languageLoaded;
    VelMainWindow* m_mainWindow;
};
