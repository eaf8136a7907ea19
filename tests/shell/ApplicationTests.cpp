// The application object's start-up, clock, loads and shut-down.
#include "ShellTestKit.h"

#include "VelCallListView.h"
#include "VelContactListView.h"
#include "VelFavoritesView.h"
#include "VelLocalizedStrings.h"
#include "VelMainView.h"
#include "VelMainWindow.h"
#include "VelProgress.h"
#include "VelProgressWindowLess.h"
#include "VelSlotHolder.h"
#include "VelSmsListView.h"

namespace {

using namespace shell_test;

// Counts the days the application announces.
class DateWatcher : public VelSlotHolder {
public:
    // Connected to the application's DateChanged in the midnight test. It counts each announcement
    // and keeps a copy of the last date, so the test can check both how many day changes were
    // raised and which day came last.
    void OnDate(const VelDateTime* date)
    {
        ++changes;
        last = *date;
    }
    int changes = 0;
    VelDateTime last;
};

// Lists the kinds of the pending loads in queue order. The loader ticks in these tests take 0, 1
// and 2 in that order: contacts first, then calls, then messages.
std::vector<int> PendingKinds(const VelKlApplication& app)
{
    std::vector<int> kinds;
    for (const VelPendingLoad& load : app.GetPendingLoads())
        kinds.push_back(load.kind);
    return kinds;
}

// Start-up leaves tab 1 current and the clock ticking every 5000 ms. The loader timer is active
// with a 0 ms interval while loads are queued. A real data thread id differs from 0xFFFFFFFF, the
// value it holds after closing.
TEST_F(ShellTest, StartsWithTheMainWindowContactsTabAndTheThreeFirstLoadsInOrder)
{
    Start();
    ASSERT_NE(app->GetMainKlWindow(), nullptr);
    EXPECT_NE(app->GetMainKlWindow()->GetHandle(), nullptr);
    EXPECT_EQ(app->GetMainWindow(), app->GetMainKlWindow());
    EXPECT_EQ(app->GetCurrentTab(), 1);
    EXPECT_NE(app->GetDataThreadId(), 0xFFFFFFFFu);
    EXPECT_TRUE(app->GetClockTimer()->IsActive());
    EXPECT_EQ(app->GetClockTimer()->GetInterval(), 5000u);
    EXPECT_EQ(app->GetLoaderTimer()->GetInterval(), 0u);
    EXPECT_TRUE(app->GetLoaderTimer()->IsActive());
    EXPECT_EQ(PendingKinds(*app), (std::vector<int>{0, 1, 2}));
    EXPECT_NE(app->GetFavoritesView(), nullptr);
    EXPECT_NE(app->GetContactListView(), nullptr);
    EXPECT_NE(app->GetCallListView(), nullptr);
    EXPECT_NE(app->GetSmsListView(), nullptr);
    DrainLoads();
    // The loader timer stops once its queue is empty.
    EXPECT_FALSE(app->GetLoaderTimer()->IsActive());
}

// The day changes, then the calls and then the messages load again; the
// views were wired in that order.
TEST_F(ShellTest, AClockTickAcrossMidnightRaisesOneDateChangeAndReloadsCallsThenMessages)
{
    // Starting at 23:59:58 makes the first loads happen on January 31, so the later ticks test the
    // move to February 1.
    FakeClock::Set(2026, 1, 31, 23, 59, 58);
    AddCalls(3);
    AddMessages(4, 0);
    Start();
    DrainLoads();
    DateWatcher watcher;
    app->DateChanged.Connect(&watcher, &DateWatcher::OnDate);

    // A tick one second later is still the same day, so nothing is announced and nothing is
    // queued.
    FakeClock::Set(2026, 1, 31, 23, 59, 59);
    TickClock();
    EXPECT_EQ(watcher.changes, 0);
    EXPECT_TRUE(app->GetPendingLoads().empty());

    // Crossing midnight raises one change and queues calls and then messages (kinds 1 and 2). It
    // also empties the call list, which holds 0 rows until the drained loads refill it with 3
    // calls and 4 messages.
    FakeClock::Set(2026, 2, 1, 0, 0, 3);
    TickClock();
    EXPECT_EQ(watcher.changes, 1);
    EXPECT_EQ(watcher.last.GetDay(), 1);
    EXPECT_EQ(watcher.last.GetMonth(), 2);
    EXPECT_EQ(app->GetCurrentDate().GetDay(), 1);
    EXPECT_EQ(PendingKinds(*app), (std::vector<int>{1, 2}));
    EXPECT_EQ(RowsOf(app->GetCallListView()), 0u);
    DrainLoads();
    EXPECT_EQ(RowsOf(app->GetCallListView()), 3u);
    EXPECT_EQ(RowsOf(app->GetSmsListView()), 4u);

    // A later tick on the same day raises nothing more.
    FakeClock::Set(2026, 2, 1, 0, 0, 8);
    TickClock();
    EXPECT_EQ(watcher.changes, 1);

    // The same day number a month later is another day all the same.
    FakeClock::Set(2026, 3, 1, 9, 0, 0);
    // February 1 to March 1 keeps the day number 1, so the comparison must take in the month as
    // well.
    TickClock();
    EXPECT_EQ(watcher.changes, 2);
}

// A second load of a list while the first is still pending replaces it
// rather than filling the list twice.
TEST_F(ShellTest, ADayChangeDuringALoadListsEveryCallOnce)
{
    // Loads run 20 calls per tick, as the 45-call test shows. After the first calls tick, a day
    // change queues calls again. The drained list must end with 45 rows, not 20 + 45 = 65.
    AddCalls(45);
    Start();
    TickLoader();  // contacts
    TickLoader();  // the first 20 calls
    FakeClock::Set(2026, 12, 11, 0, 0, 1);
    TickClock();
    DrainLoads();
    EXPECT_EQ(RowsOf(app->GetCallListView()), 45u);
}

TEST_F(ShellTest, IdleSelectionsClearAfterMoreThan120000MsOncePerIdlePeriod)
{
    // A contact in the Favorites category shows in both the contacts list and the favorites list,
    // so both selections can be checked.
    device.Store().AddContact([] {
        VelDevContact c;
        c.fileAs = L"Ann";
        c.firstName = L"Ann";
        c.categories = L"Favorites";
        return c;
    }());
    Start();
    DrainLoads();
    VelListView* contacts = app->GetContactListView()->GetList();
    VelListView* favorites = app->GetFavoritesView()->GetList();
    ASSERT_EQ(contacts->GetItems().size(), 1u);
    ASSERT_EQ(favorites->GetItems().size(), 1u);

    // Input now; the idle time counts from here.
    const DWORD input = FakeClock::Tick();
    ::SendMessageW(app->GetMainKlWindow()->GetHandle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    // Mouse input resets the idle time to 0. Later ticks measure idleness from the input tick.
    ASSERT_EQ(app->GetIdleTime(), 0u);
    auto select = [&] {
        contacts->Select(contacts->GetItems()[0]);
        favorites->Select(favorites->GetItems()[0]);
    };
    select();

    // At exactly 120000 ms the selections stay, and at 120001 ms they clear, so the limit is
    // strictly greater than 120000 ms.
    FakeClock::Tick() = input + 120000;
    TickClock();
    EXPECT_EQ(contacts->GetSelection().size(), 1u);
    EXPECT_EQ(favorites->GetSelection().size(), 1u);

    FakeClock::Tick() = input + 120001;
    TickClock();
    EXPECT_TRUE(contacts->GetSelection().empty());
    EXPECT_TRUE(favorites->GetSelection().empty());

    // Once per idle period.
    select();
    // At 200000 ms it is still the same idle period, so the new selection is kept.
    FakeClock::Tick() = input + 200000;
    TickClock();
    EXPECT_EQ(contacts->GetSelection().size(), 1u);

    // New input starts a new period.
    const DWORD later = FakeClock::Tick();
    ::SendMessageW(app->GetMainKlWindow()->GetHandle(), WM_MOUSEMOVE, 0, MAKELPARAM(6, 6));
    // New input starts another period. A tick right after it keeps the selection, and 120001 ms
    // after it the selection clears.
    TickClock();
    EXPECT_EQ(contacts->GetSelection().size(), 1u);
    FakeClock::Tick() = later + 120001;
    TickClock();
    EXPECT_TRUE(contacts->GetSelection().empty());
}

// The calls load 20 per tick: 20, then 40, then 45. Only the tick that finishes reads the device's
// missed-call count, so it is 0 after two ticks and 7 after the third.
TEST_F(ShellTest, FortyFiveCallsLoadInThreeTicksAndTheLastReadsTheMissedCallCount)
{
    PhoneKeyGuard phoneKey;
    VelDevSetMissedCallCount(7);
    AddCalls(45, kDevCallMissed);
    Start();
    ASSERT_TRUE(WaitForStores());
    TickLoader();  // contacts: none
    ASSERT_EQ(PendingKinds(*app), (std::vector<int>{1, 2}));
    // After the contacts tick, the front pending load is the calls load. Its progress range equals
    // the 45 calls.
    VelProgress* progress = app->GetPendingLoads().front().progress;
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->GetRange(), 45);

    VelCallListView* calls = app->GetCallListView();
    TickLoader();
    EXPECT_EQ(RowsOf(calls), 20u);
    TickLoader();
    EXPECT_EQ(RowsOf(calls), 40u);
    EXPECT_EQ(app->GetMissedCallCount(), 0u);
    TickLoader();
    EXPECT_EQ(RowsOf(calls), 45u);
    EXPECT_EQ(PendingKinds(*app), (std::vector<int>{2}));
    EXPECT_EQ(progress->GetPosition(), 45);
    EXPECT_EQ(app->GetMissedCallCount(), 7u);
}

// With 45 calls the progress range was 45. With 350 messages it stays at 200, and the position
// ends at 200 even though all 350 rows are listed.
TEST_F(ShellTest, ThreeHundredFiftyMessagesLoadWholeUnderAProgressRangeOf200)
{
    AddMessages(350, 7);
    Start();
    ASSERT_TRUE(WaitForStores());
    TickLoader();  // contacts
    TickLoader();  // calls
    ASSERT_EQ(PendingKinds(*app), (std::vector<int>{2}));
    VelProgress* progress = app->GetPendingLoads().front().progress;
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->GetRange(), 200);
    const int ticks = DrainLoads();
    EXPECT_EQ(ticks, 18);  // 17 full ticks and the one that finds the end
    EXPECT_EQ(RowsOf(app->GetSmsListView()), 350u);
    EXPECT_EQ(progress->GetPosition(), 200);
    EXPECT_EQ(app->GetUnreadSmsCount(), 50);
}

// Switching from tab 1 to tab 2 writes 0 to the device's missed-call count and also zeroes the
// application's copy.
TEST_F(ShellTest, ShowingTheCallsTabWritesZeroMissedCalls)
{
    PhoneKeyGuard phoneKey;
    VelDevSetMissedCallCount(3);
    Start();
    DrainLoads();
    EXPECT_EQ(app->GetMissedCallCount(), 3u);
    app->OnTabChanged(1, 2, nullptr);
    EXPECT_EQ(VelDevGetMissedCallCount(), 0u);
    EXPECT_EQ(app->GetMissedCallCount(), 0u);
    EXPECT_EQ(app->GetCurrentTab(), 2);
}

// Closing the window: the data thread stops first, pending loads go, and
// the window takes itself down.
TEST_F(ShellTest, ClosingTheMainWindowStopsTheDataThreadAndReleasesPendingLoads)
{
    // With 60 calls, one tick still leaves loads pending when the window closes, so the close must
    // release them.
    AddCalls(60);
    Start();
    TickLoader();
    ASSERT_FALSE(app->GetPendingLoads().empty());
    ::SendMessageW(app->GetMainKlWindow()->GetHandle(), WM_CLOSE, 0, 0);
    // After WM_CLOSE returns, the application is closing. The data thread id is back to
    // 0xFFFFFFFF, the queue is empty and the main window pointer is null.
    EXPECT_TRUE(app->IsClosing());
    EXPECT_EQ(app->GetDataThreadId(), 0xFFFFFFFFu);
    EXPECT_TRUE(app->GetPendingLoads().empty());
    EXPECT_EQ(app->GetMainKlWindow(), nullptr);
    // No load starts once closing.
    app->StartLoad(VelPendingLoad::kCalls, nullptr, nullptr);
    EXPECT_TRUE(app->GetPendingLoads().empty());
}

TEST_F(ShellTest, ClearAllEmptiesEveryList)
{
    AddCalls(5);
    AddMessages(5, 2);
    device.Store().AddContact([] {
        VelDevContact c;
        c.fileAs = L"Bo";
        c.categories = L"Favorites";
        return c;
    }());
    Start();
    DrainLoads();
    ASSERT_EQ(RowsOf(app->GetCallListView()), 5u);
    ASSERT_EQ(RowsOf(app->GetFavoritesView()), 1u);
    app->ClearAll.Emit();
    EXPECT_EQ(RowsOf(app->GetFavoritesView()), 0u);
    EXPECT_EQ(RowsOf(app->GetContactListView()), 0u);
    EXPECT_EQ(RowsOf(app->GetCallListView()), 0u);
    EXPECT_EQ(RowsOf(app->GetSmsListView()), 0u);
}

// Joins the two halves of a FILETIME into one count of 100-ns units; dividing by 10000 gives
// milliseconds.
ULONGLONG Ticks(const FILETIME& time) { return (ULONGLONG(time.dwHighDateTime) << 32) | time.dwLowDateTime; }

// The start-up log counts from the process's start in milliseconds, as the
// benchmark reads it: the figure lies between the times since the process
// was created (as the desktop reports it) taken just before and just after,
// give or take the moments between the process's record of its creation and
// its first thread's.
TEST(StartupLog, AMilestoneCountsMillisecondsFromTheProcessStart)
{
    // The log name holds the process id, so parallel test processes do not share a file. It is
    // deleted first, so a stale log cannot satisfy the read.
    wchar_t folder[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
    const std::wstring log = std::wstring(folder) + L"startup-" + std::to_wstring(GetCurrentProcessId()) + L".log";
    DeleteFileW(log.c_str());
    FILETIME created, exited, kernel, user, before, after;
    ASSERT_TRUE(GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user));
    GetSystemTimeAsFileTime(&before);
    // The environment variable is set only around the one call, so no other code logs to this
    // file.
    SetEnvironmentVariableW(VEL_DEBUG_LOG_ENV, log.c_str());
    VelKlApplication::LogStartupMilestone(L"probe");
    SetEnvironmentVariableW(VEL_DEBUG_LOG_ENV, NULL);
    GetSystemTimeAsFileTime(&after);

    std::string text;
    HANDLE file = CreateFileW(log.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char bytes[256];
    DWORD read = 0;
    // Up to 255 bytes are read, which is enough for the single line parsed below.
    ReadFile(file, bytes, sizeof(bytes) - 1, &read, NULL);
    CloseHandle(file);
    DeleteFileW(log.c_str());
    text.assign(bytes, read);

    unsigned long long ms = 0;
    ASSERT_EQ(sscanf(text.c_str(), "VelKlApplication: probe %llu ms after the process started.\n", &ms), 1) << text;
    // For example, if before minus created is 12,345,678 units, low is 1234 ms. The logged figure
    // must fall between low and high, with 250 ms of slack on each side.
    const ULONGLONG low = (Ticks(before) - Ticks(created)) / 10000;
    const ULONGLONG high = (Ticks(after) - Ticks(created)) / 10000;
    const ULONGLONG slack = 250;
    EXPECT_GE(ms + slack, low) << text;
    EXPECT_LE(ms, high + slack) << text;
}

}  // namespace
