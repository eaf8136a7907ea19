// The fake clock, the pump, the run's folders and the programs it starts to their end.
#include "BenchRun.h"

#include <algorithm>

#include "VelDevStore.h"

namespace klbench {

DWORD& Now()
{
    // Starts at 1000000, and the cases move it on through the returned reference. It is one clock
    // for the whole process.
    static DWORD now = 1000000;
    return now;
}

// The WINAPI signature lets this stand wherever the toolkit takes its tick function.
DWORD WINAPI FakeTick() { return Now(); }

void Pump()
{
    MSG msg;
    // Drains every queued message and returns at once when the queue is empty, without waiting.
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

void Settle(HWND window)
{
    // Messages already queued go first. Then the paint is forced, and whatever painting posted is
    // pumped after it.
    Pump();
    ::UpdateWindow(window);
    Pump();
}

// Wine gives process ids out again in a new session, so a folder left by an
// earlier run is emptied first.
const std::wstring& RunFolder()
{
    // Built once per process from the temporary folder and the process id, so every call returns
    // the same path.
    static const std::wstring folder = [] {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        return std::wstring(temp) + L"klbench-" + std::to_wstring(::GetCurrentProcessId());
    }();
    return folder;
}

std::wstring TempFolder(const std::wstring& stem)
{
    ::CreateDirectoryW(RunFolder().c_str(), nullptr);
    const std::wstring folder = RunFolder() + L"\\" + stem;
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

std::wstring ModuleFolder()
{
    wchar_t path[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, n);
    // Keeps the trailing separator. With no separator, npos plus one wraps to 0 and the result is
    // empty.
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

bool RunToEnd(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs)
{
    // The path is quoted so that spaces in the module folder survive, and the child starts in that
    // same folder.
    std::wstring command = L"\"" + ModuleFolder() + program + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, ModuleFolder().c_str(), &startup,
                          &process))
        return false;
    // On a timeout the child is ended with exit code 1 and false is returned. Both handles are
    // closed in every case.
    const bool ended = ::WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0;
    if (!ended)
        ::TerminateProcess(process.hProcess, 1);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return ended;
}

std::string ReadFileText(const std::wstring& path)
{
    std::string text;
    HANDLE f = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return text;
    char buffer[4096];
    DWORD read = 0;
    // Stops at end of file, where read is 0, or when ReadFile fails. A file that cannot be opened
    // gives an empty string.
    while (::ReadFile(f, buffer, sizeof buffer, &read, nullptr) && read)
        text.append(buffer, read);
    ::CloseHandle(f);
    return text;
}

std::wstring Widen(const std::string& text)
{
    // One extra slot is enough, since each input byte yields at most one wide character. A failed
    // conversion returns 0, which resizes to empty.
    std::wstring wide(text.size() + 1, L'\0');
    const int n = ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), int(text.size()), &wide[0], int(wide.size()));
    wide.resize(size_t(std::max(n, 0)));
    return wide;
}

StoreScope::StoreScope(const std::wstring& folder) { ::SetEnvironmentVariableW(VEL_DEVICE_STORE_ENV, folder.c_str()); }

// Removes the variable instead of restoring an earlier value, so StoreScopes do not nest.
StoreScope::~StoreScope() { ::SetEnvironmentVariableW(VEL_DEVICE_STORE_ENV, nullptr); }

}  // namespace klbench
