// What start-up and the data thread do with bad input: configuration files,
// missing libraries, damaged stores, requests from other processes.
#include "ShellTestKit.h"

#include <cstdio>
#include <fstream>
#include <memory>

#include "AllocationWatch.h"
#include "VelCallListView.h"
#include "VelFiles.h"
#include "VelKlConfig.h"
#include "VelLocalizedStrings.h"
#include "VelMainWindow.h"
#include "VelSmsListView.h"
#include "VelThemeLibrary.h"
#include "VelUniqueHandle.h"

namespace {

using namespace shell_test;

// A file of the test's own in the temporary folder, removed afterwards.
class TempFile {
public:
    // The name holds the process id and a counter, so files differ within one run and across
    // processes. The file is opened in binary mode, so byte-order marks and zero bytes are written
    // unchanged.
    explicit TempFile(const std::string& bytes)
    {
        wchar_t folder[MAX_PATH];
        ::GetTempPathW(MAX_PATH, folder);
        static int counter = 0;
        m_path = std::wstring(folder) + L"vel-shell-config-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                 std::to_wstring(++counter) + L".ini";
        FILE* file = _wfopen(m_path.c_str(), L"wb");
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
    ~TempFile() { ::DeleteFileW(m_path.c_str()); }
    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path;
};

// Writes a byte-order mark and then two bytes per character. For example, '[' (0x5B) becomes 5B 00
// little-endian or 00 5B big-endian.
std::string Utf16(const std::wstring& text, bool bigEndian)
{
    std::string bytes = bigEndian ? std::string("\xFE\xFF", 2) : std::string("\xFF\xFE", 2);
    for (wchar_t c : text) {
        const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
        bytes += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return bytes;
}

// tried is the sequence of names the language callback must receive, in order.
struct ConfigCase {
    const char* what;
    std::string bytes;  // empty: no file at all
    std::vector<std::wstring> tried;
};

// Every case must end with English loaded, whether English was the name in the file or the
// fallback after a name that failed.
TEST(Config, EveryBadFileEndsInEnglish)
{
    const std::wstring longName(300, L'a');
    // The key sits after kConfigReadLimitBytes of filler, beyond what is read, so only the English
    // fallback is tried.
    std::string huge = "[config]\r\n";
    huge += std::string(kConfigReadLimitBytes, ';');
    huge += "\r\nlanguage=Probe\r\n";
    // A name that fails to load, such as Klingon, a relative path or 300 characters, is tried
    // first and then English. This holds for UTF-16 in either byte order and for UTF-8 with its
    // mark. Files with no usable key go straight to English.
    const ConfigCase cases[] = {
        {"no file", "", {L"English"}},
        {"the language named", "[config]\r\nlanguage=English\r\n", {L"English"}},
        {"no key", "[config]\r\nother=1\r\n", {L"English"}},
        {"binary junk", std::string("\x01\x02\xFF\xFE\x00[=]\x7F", 10), {L"English"}},
        {"a missing language", "[config]\nlanguage=Klingon\n", {L"Klingon", L"English"}},
        {"a path for a name", "[config]\nlanguage=..\\..\\x\n", {L"..\\..\\x", L"English"}},
        {"300 characters", "[config]\nlanguage=" + std::string(300, 'a') + "\n", {longName, L"English"}},
        {"UTF-16", Utf16(L"[config]\r\nlanguage=Klingon\r\n", false), {L"Klingon", L"English"}},
        {"UTF-16, big-endian", Utf16(L"[config]\r\nlanguage=Klingon\r\n", true), {L"Klingon", L"English"}},
        {"UTF-8 with its mark", "\xEF\xBB\xBF[config]\nlanguage=Klingon\n", {L"Klingon", L"English"}},
        {"the key past 64 KiB", huge, {L"English"}},
    };
    for (const ConfigCase& c : cases) {
        // Empty bytes mean no file at all; the path on Z: names a folder that does not exist.
        std::unique_ptr<TempFile> file(c.bytes.empty() ? nullptr : new TempFile(c.bytes));
        const std::wstring path = file ? file->Path() : L"Z:\\no\\such\\folder\\config.ini";
        std::vector<std::wstring> tried;
        // The callback records each name before trying to load it. Its result decides whether the
        // next name is tried.
        const bool loaded = LoadConfiguredLanguage(path, [&](const std::wstring& name) {
            tried.push_back(name);
            return LoadLanguage(name);
        });
        EXPECT_TRUE(loaded) << c.what;
        EXPECT_EQ(tried, c.tried) << c.what;
        EXPECT_EQ(LoadLocalizedString(kStrToday), L"Today") << c.what;
    }
}

// The key lies within the first kConfigReadLimitBytes, so it is read even though four times that
// much follows it.
TEST(Config, AHugeFileIsReadOnlyAsFarAsItsFirst64KiB)
{
    std::string huge = "[config]\nlanguage=Klingon\n";
    huge += std::string(4 * kConfigReadLimitBytes, '#');
    TempFile file(huge);
    std::wstring language;
    EXPECT_EQ(ReadConfiguredLanguage(file.Path(), &language), VelConfigResult::kRead);
    EXPECT_EQ(language, L"Klingon");
}

// Section and key names are matched in any case; the value is taken as written.
TEST(Config, SectionAndKeyAreReadInAnyCase)
{
    const char* files[] = {"[CONFIG]\r\nLANGUAGE=Probe\r\n", "[Config]\nLanguage=Probe\n",
                           "[config]\nlAnGuAgE=Probe\n"};
    for (const char* bytes : files) {
        TempFile file(bytes);
        std::wstring language;
        EXPECT_EQ(ReadConfiguredLanguage(file.Path(), &language), VelConfigResult::kRead) << bytes;
        EXPECT_EQ(language, L"Probe") << bytes;
    }
}

// The loader fails to load any language and reports false, so every localized text is empty. The
// lists still load, and English is loaded again at the end for the tests that follow.
TEST_F(ShellTest, WithoutAnyLanguageLibraryTheProgramRunsWithEmptyTexts)
{
    VelKlStartup startup;
    startup.loadLanguage = [](const std::wstring&) {
        LoadLanguage(L"no-such-language");
        return false;
    };
    AddCalls(2);
    Start(startup);
    EXPECT_FALSE(app->IsLanguageLoaded());
    EXPECT_EQ(LoadLocalizedString(kStrToday), L"");
    ASSERT_NE(app->GetMainKlWindow(), nullptr);
    DrainLoads();
    EXPECT_EQ(RowsOf(app->GetCallListView()), 2u);
    EXPECT_EQ(app->GetSmsListView()->GetCaption(), L"");
    SettleWindow(app->GetMainKlWindow()->GetHandle());
    Stop();
    LoadLanguage(L"English");
}

TEST_F(ShellTest, WithoutTheThemeLibraryTheProgramRuns)
{
    VelKlStartup startup;
    startup.themeName = L"NoSuchTheme";
    AddCalls(2);
    AddMessages(2, 1);
    Start(startup);
    ASSERT_NE(app->GetMainKlWindow(), nullptr);
    DrainLoads();
    EXPECT_EQ(RowsOf(app->GetCallListView()), 2u);
    EXPECT_EQ(RowsOf(app->GetSmsListView()), 2u);
    SettleWindow(app->GetMainKlWindow()->GetHandle());
}

enum class StoreState { kEmpty, kDamaged, kMissing };

class DeviceStoreTest : public ShellTest, public ::testing::WithParamInterface<StoreState> {};

// Covers an empty store, a store whose three files are replaced by garbage, and a store whose
// folder does not exist. Each must give four empty lists and an unread count of 0.
TEST_P(DeviceStoreTest, GivesEmptyListsAndNoCrash)
{
    // The real folder is kept so VEL_DEVICE_STORE can be pointed back to it after the
    // missing-store case.
    const std::wstring folder = device.Store().Folder();
    if (GetParam() == StoreState::kDamaged) {
        for (const wchar_t* name : {L"contacts.ini", L"calllog.ini", L"messages.ini"}) {
            std::ofstream out(std::wstring(folder + L"\\" + name).c_str(), std::ios::binary);
            out << "\xFF\xFE[\x01\x02 garbage ]]]\n=no section\n[record 1\nid=zz\n" << std::string(5000, '\x7F');
        }
    } else if (GetParam() == StoreState::kMissing) {
        ::SetEnvironmentVariableW(L"VEL_DEVICE_STORE", L"Z:\\no\\such\\vel-store");
    }
    Start();
    ASSERT_NE(app->GetMainKlWindow(), nullptr);
    DrainLoads();
    EXPECT_EQ(RowsOf(app->GetContactListView()), 0u);
    EXPECT_EQ(RowsOf(app->GetFavoritesView()), 0u);
    EXPECT_EQ(RowsOf(app->GetCallListView()), 0u);
    EXPECT_EQ(RowsOf(app->GetSmsListView()), 0u);
    EXPECT_EQ(app->GetUnreadSmsCount(), 0);
    SettleWindow(app->GetMainKlWindow()->GetHandle());
    Stop();
    ::SetEnvironmentVariableW(L"VEL_DEVICE_STORE", folder.c_str());
}

INSTANTIATE_TEST_SUITE_P(States, DeviceStoreTest,
                         ::testing::Values(StoreState::kEmpty, StoreState::kDamaged, StoreState::kMissing));

// Waits, bounded, for the list to hold that many rows.
bool WaitForRows(VelKlView* view, size_t rows)
{
    // 500 tries 10 ms apart give up after about five seconds.
    for (int i = 0; i < 500; ++i) {
        if (view->GetList()->GetItems().size() == rows)
            return true;
        ::Sleep(10);
    }
    return false;
}

// The forged record is owned by the test, so the test can check that the data thread neither freed
// nor changed it. The second message carries a pointer value that points to no object at all.
TEST_F(ShellTest, ADataRequestPostedByAnotherWithAMadeUpPointerIsIgnored)
{
    AddCalls(1);
    Start();
    DrainLoads();
    VelCallListView* calls = app->GetCallListView();
    ASSERT_EQ(RowsOf(calls), 1u);

    // A record that looks right but that the application did not make, and
    // a pointer to nothing: neither is read nor freed.
    std::unique_ptr<VelDataRequest> forged(
        new VelDataRequest{VelListLoader::kCallLogRequest, calls, VelKlApplication::kCallRecordCreated, 1});
    ASSERT_TRUE(::PostThreadMessageW(app->GetDataThreadId(), VelKlApplication::kDataRequestMessage, 0,
                                     reinterpret_cast<LPARAM>(forged.get())));
    ASSERT_TRUE(::PostThreadMessageW(app->GetDataThreadId(), VelKlApplication::kDataRequestMessage, 0,
                                     static_cast<LPARAM>(0x5EADBEEF)));
    // A real request for a changed call adds nothing, nor does one for a
    // new call when every call is listed already.
    calls->RequestRefresh(0x406, 1);
    calls->RequestRefresh(VelKlApplication::kCallRecordCreated, 1);
    ::Sleep(300);
    EXPECT_EQ(RowsOf(calls), 1u);
    // A call logged: its own notification's request lists it, once.
    AddCalls(1);
    // The extra 50 ms after the second row appears gives a duplicate the chance to show.
    EXPECT_TRUE(WaitForRows(calls, 2));
    ::Sleep(50);
    EXPECT_EQ(RowsOf(calls), 2u);
    EXPECT_EQ(forged->kind, uint32_t(VelListLoader::kCallLogRequest));
    Stop();
}

// Holds a thread of this process as it takes the quit from its queue, until
// let go: what is posted meanwhile comes after the quit.
class QuitHold {
public:
    // Hooks message retrieval on the given thread. The two events are process-wide, manual-reset
    // statics, reset here so a previous hold's state does not carry over.
    explicit QuitHold(DWORD thread) : m_hook(::SetWindowsHookExW(WH_GETMESSAGE, &Hook, nullptr, thread))
    {
        ::ResetEvent(Held());
        ::ResetEvent(Released());
    }
    // The hold is released before unhooking, so the hooked thread is not left waiting.
    ~QuitHold()
    {
        Release();
        if (m_hook)
            ::UnhookWindowsHookEx(m_hook);
    }
    // Returns false if the hook could not be installed or the thread took no quit within 10
    // seconds.
    bool WaitHeld() const { return m_hook && ::WaitForSingleObject(Held(), 10000) == WAIT_OBJECT_0; }
    void Release() { ::SetEvent(Released()); }

private:
    static HANDLE Held()
    {
        static HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        return event;
    }
    static HANDLE Released()
    {
        static HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        return event;
    }
    // Runs on the hooked thread as it removes WM_QUIT. It signals Held and blocks for up to 10 s
    // on Released, so anything posted meanwhile queues behind the quit already taken.
    static LRESULT CALLBACK Hook(int code, WPARAM removal, LPARAM message)
    {
        const MSG* msg = reinterpret_cast<const MSG*>(message);
        if (code == HC_ACTION && removal == PM_REMOVE && msg->message == WM_QUIT) {
            ::SetEvent(Held());
            ::WaitForSingleObject(Released(), 10000);
        }
        return ::CallNextHookEx(nullptr, code, removal, message);
    }
    HHOOK m_hook;
};

// Every request made is freed by the time the application is gone: those the
// data thread served, those it found queued behind its quit and those made
// after it had ended.
TEST_F(ShellTest, RequestsLeftUnhandledAtTheEndAreFreedNotLost)
{
    enum When { kUpToTheStop, kBehindTheQuit, kAfterTheEnd };
    struct Case {
        const char* name;
        When when;
    } const cases[] = {{"posted up to the stop", kUpToTheStop},
                       {"queued behind the data thread's quit", kBehindTheQuit},
                       {"posted after the data thread ended", kAfterTheEnd}};
    // Each case starts and stops its own application, so a fresh data thread is used each time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        DrainLoads();
        VelCallListView* calls = app->GetCallListView();
        const DWORD dataThread = app->GetDataThreadId();
        std::unique_ptr<QuitHold> hold;
        // The hold must be in place before the quit is posted, or the thread could take the quit
        // unseen.
        if (c.when == kBehindTheQuit)
            hold.reset(new QuitHold(dataThread));
        if (c.when != kUpToTheStop) {
            ASSERT_TRUE(::PostThreadMessageW(dataThread, WM_QUIT, 0, 0));
        }
        if (hold) {
            ASSERT_TRUE(hold->WaitHeld());
        }
        // OpenThread with SYNCHRONIZE lets the test wait until the data thread has fully ended.
        if (c.when == kAfterTheEnd) {
            VelKernelHandle thread(::OpenThread(SYNCHRONIZE, FALSE, dataThread));
            ASSERT_TRUE(thread);
            ASSERT_EQ(::WaitForSingleObject(thread.Get(), 10000), WAIT_OBJECT_0);
        }
        // Counts blocks of sizeof(VelDataRequest) made on this thread. Made() == 50 confirms each
        // RequestRefresh makes exactly one such block.
        AllocationWatch requests(sizeof(VelDataRequest));
        for (int i = 0; i < 50; ++i)
            calls->RequestRefresh(0x403, uint32_t(i));
        // Recording stops before Stop, so only these 50 blocks are tracked. Their frees are still
        // noted on any thread.
        requests.StopRecording();
        ASSERT_EQ(requests.Made(), 50u) << "a block of that size for each request, and nothing else";
        if (hold)
            hold->Release();
        Stop();  // must neither crash nor hang with requests behind the quit
        EXPECT_EQ(requests.Freed(), 50u);
    }
}

// The messaging program stands beside this one, wherever the process was
// started from.
TEST_F(ShellTest, StartProgramFindsTheProgramBesideThisOneFromAnotherFolder)
{
    // The working folder is moved to the temp folder, so a lookup relative to it would fail. It is
    // restored before any assertion can end the test.
    wchar_t old[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, old);
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    ASSERT_TRUE(::SetCurrentDirectoryW(temp));
    // The command line is passed as a writable buffer through &line[0].
    std::wstring line = L"-service \"SMS\" -to \"<+1555>\"";
    const bool started = StartProgram(L"tmail.exe", &line[0]);
    ::SetCurrentDirectoryW(old);
    ASSERT_TRUE(started);
    // Waits for one outbox log entry and checks that it names the recipient given on the command
    // line.
    const std::vector<std::wstring> log = device.WaitForLog(L"outbox.log", 1);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(L"<+1555>"), std::wstring::npos);
}

}  // namespace
