// Programs started in the program's own Wine desktop, watched through their debug logs and closed.
#include "ProgramRuns.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchRun.h"
#include "BenchStats.h"
#include "VelDevStore.h"

namespace klbench {

namespace {

// The Wine desktop the run command gives the program: a window of the
// phone's size that stands for the phone's screen.
const wchar_t kProgramDesktop[] = L"KithLedger";

// The milliseconds a milestone line gives, or -1 when the log has none yet.
double Milestone(const std::string& log, const std::string& what)
{
    const std::string key = " " + what + " ";
    const size_t at = log.find(key);
    if (at == std::string::npos)
        return -1;
    return std::atof(log.c_str() + at + key.size());
}

struct WindowSearch {
    DWORD process;
    bool visibleOnly;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectWindowOf(HWND window, LPARAM search)
{
    WindowSearch* s = reinterpret_cast<WindowSearch*>(search);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    // Its own style: on another desktop the ancestors IsWindowVisible reads are not this process's.
    if (owner == s->process && (!s->visibleOnly || (::GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE)))
        s->found.push_back(window);
    return TRUE;
}

// A process's top-level windows, on the program's desktop and on this one.
std::vector<HWND> WindowsOf(DWORD process, bool visibleOnly)
{
    WindowSearch search{process, visibleOnly, {}};
    if (HDESK desktop = ::OpenDesktopW(kProgramDesktop, 0, FALSE, DESKTOP_ENUMERATE | DESKTOP_READOBJECTS)) {
        ::EnumDesktopWindows(desktop, CollectWindowOf, LPARAM(&search));
        ::CloseDesktop(desktop);
    }
    ::EnumWindows(CollectWindowOf, LPARAM(&search));
    return search.found;
}

// Waits until the program's desktop has gone with the last program in it, so
// that each start makes it anew, as a user's start does; the time waited.
double AwaitDesktopGone(double limitMs)
{
    const double start = NowMs();
    while (NowMs() - start < limitMs) {
        HDESK desktop = ::OpenDesktopW(kProgramDesktop, 0, FALSE, DESKTOP_READOBJECTS);
        if (!desktop)
            break;
        ::CloseDesktop(desktop);
        ::Sleep(20);
    }
    return NowMs() - start;
}

// Starts a program of the build's folder in the program's desktop, with the
// store and a debug log of its own; false when it did not start.
bool StartProgram(const std::wstring& program, const std::wstring& log, PROCESS_INFORMATION& process)
{
    const std::wstring folder = ModuleFolder();
    std::wstring command = L"\"" + folder + program + L"\"";
    std::wstring desktop = kProgramDesktop;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // Named here: a process started by another takes that one's desktop
    // whatever the prefix names for the program.
    startup.lpDesktop = &desktop[0];
    ::SetEnvironmentVariableW(VEL_DEBUG_LOG_ENV, log.c_str());
    const BOOL started =
        ::CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup, &process);
    ::SetEnvironmentVariableW(VEL_DEBUG_LOG_ENV, nullptr);
    return started != FALSE;
}

// One message sent to the program's window and the wait for its answer kept.
void ProbeAnswer(const PROCESS_INFORMATION& process, HWND& window, Milestones& m)
{
    if (!window) {
        const std::vector<HWND> shown = WindowsOf(process.dwProcessId, true);
        window = shown.empty() ? nullptr : shown.front();
    }
    if (!window)
        return;
    DWORD_PTR result = 0;
    const double sent = NowMs();
    if (::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result)) {
        m.longestAnswer = std::max(m.longestAnswer, NowMs() - sent);
        ++m.answers;
    }
}

// Reads the log until the milestones waited for are in it, the program has
// gone or the time is up. With `probe`, from the first frame until all lists
// are loaded a message is sent to the program's window as often as a
// finger's moves come.
Milestones WatchProgram(const PROCESS_INFORMATION& process, const std::wstring& log, WaitFor waitFor, double timeoutMs,
                        Probe probe)
{
    Milestones m;
    const bool probing = probe == Probe::Answers;
    const double start = NowMs();
    HWND window = nullptr;
    while (NowMs() - start < timeoutMs) {
        m.Read(ReadFileText(log));
        const bool reached = m.firstFrame >= 0 && (waitFor == WaitFor::FirstFrame || m.allLoaded >= 0);
        // A load shorter than the log's reading still gets its one message.
        if (probing && m.firstFrame >= 0 && (!reached || m.answers == 0))
            ProbeAnswer(process, window, m);
        if (reached)
            break;
        if (::WaitForSingleObject(process.hProcess, probing ? 8 : 20) == WAIT_OBJECT_0) {
            // Gone: what it wrote before it left is all there is.
            m.Read(ReadFileText(log));
            break;
        }
    }
    return m;
}

// Closes the program as a user would and waits for it and its desktop to end.
void CloseProgram(const std::wstring& program, const PROCESS_INFORMATION& process)
{
    for (HWND w : WindowsOf(process.dwProcessId, false))
        ::PostMessageW(w, WM_CLOSE, 0, 0);
    if (::WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "klbench: %ls did not end when closed; stopped\n", program.c_str());
        ::TerminateProcess(process.hProcess, 1);
    }
    ::WaitForSingleObject(process.hProcess, 5000);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    if (AwaitDesktopGone(10000) >= 10000)
        std::fprintf(stderr, "klbench: the program's desktop stayed after %ls ended\n", program.c_str());
}

// Starts a program of the build's folder with the store and waits for its
// start-up milestones in the debug log, then closes it.
Milestones RunProgram(const std::wstring& program, const std::wstring& store, WaitFor waitFor, double timeoutMs,
                      Probe probe)
{
    static int runs = 0;
    const std::wstring log = TempFolder(L"runs") + L"\\run-" + std::to_wstring(++runs) + L".log";
    ::DeleteFileW(log.c_str());
    StoreScope scope(store);
    PROCESS_INFORMATION process = {};
    if (!StartProgram(program, log, process))
        return Milestones();
    const Milestones m = WatchProgram(process, log, waitFor, timeoutMs, probe);
    CloseProgram(program, process);
    return m;
}

}  // namespace

ProgramStartSetting::ProgramStartSetting()
    : m_dpi(L"Control Panel\\Desktop", L"LogPixels"), m_size(L"Software\\Wine\\Explorer\\Desktops", kProgramDesktop)
{
    const int w = ::GetSystemMetrics(SM_CXSCREEN), h = ::GetSystemMetrics(SM_CYSCREEN);
    dpi = std::min(w, h) * 96 / 240;
    size = std::to_wstring(w) + L"x" + std::to_wstring(h);
    ok = m_dpi.Set(DWORD(dpi)) && m_size.Set(size);
}

void Milestones::Read(const std::string& log)
{
    firstFrame = Milestone(log, "first frame");
    allLoaded = Milestone(log, "all lists loaded");
    firstRows = Milestone(log, "first rows painted");
    longestTick = Milestone(log, "longest loader tick");
    loaderTicks = Milestone(log, "loader ticks");
}

Milestones SettledRun(const std::wstring& program, const std::wstring& store, WaitFor waitFor, double timeoutMs,
                      DWORD settleMs, Probe probe)
{
    ::Sleep(settleMs);
    return RunProgram(program, store, waitFor, timeoutMs, probe);
}

}  // namespace klbench
