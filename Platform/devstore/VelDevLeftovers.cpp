// Temporary files of writers killed between their write and the replacing move.
#include "VelDevInternal.h"

#include <cwchar>
#include <vector>

namespace {

// Digits up to stop (the end when stop is 0), a number that fits a DWORD; text is left at stop.
bool ReadId(const wchar_t*& text, wchar_t stop, DWORD* value)
{
    unsigned long long number = 0;
    const wchar_t* start = text;
    for (; *text >= L'0' && *text <= L'9'; ++text) {
        number = number * 10 + (*text - L'0');
        if (number > 0xFFFFFFFFull)
            return false;
    }
    *value = static_cast<DWORD>(number);
    return text != start && *text == stop;
}

// The writer process named by a temporary file's name, 0 when the name is
// not one the store gives them.
DWORD WriterOf(const std::wstring& name)
{
    const size_t mark = name.rfind(veldev::kTemporaryMark);
    if (mark == std::wstring::npos || mark == 0)
        return 0;
    const wchar_t* text = name.c_str() + mark + wcslen(veldev::kTemporaryMark);
    DWORD process = 0, thread = 0;
    if (!ReadId(text, L'.', &process))
        return 0;
    ++text;
    if (!ReadId(text, 0, &thread))
        return 0;
    return process;
}

// True only for a process known to have ended: one that cannot be asked
// about, or whose id another process has taken since, counts as running.
bool Ended(DWORD process)
{
    if (process == 0 || process == GetCurrentProcessId())
        return false;
    HANDLE handle = OpenProcess(SYNCHRONIZE, FALSE, process);
    if (!handle)
        return GetLastError() == ERROR_INVALID_PARAMETER;
    const bool ended = WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
    CloseHandle(handle);
    return ended;
}

struct Leftover {
    std::wstring path;
    DWORD writer;
};

std::vector<Leftover> FindLeftovers(const std::wstring& folder)
{
    std::vector<Leftover> found;
    WIN32_FIND_DATAW entry;
    const std::wstring pattern = veldev::JoinPath(folder, std::wstring(L"*") + veldev::kTemporaryMark + L"*");
    HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    do {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const DWORD writer = WriterOf(entry.cFileName);
        if (writer && Ended(writer))
            found.push_back(Leftover{veldev::JoinPath(folder, entry.cFileName), writer});
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return found;
}

}  // namespace

namespace veldev {

void RemoveLeftovers(const std::wstring& folder, HANDLE mutex)
{
    const std::vector<Leftover> found = FindLeftovers(folder);
    if (found.empty())
        return;
    // Every write holds the mutex from its temporary file to the move: none is half done meanwhile.
    standin::MutexHold hold(mutex);
    if (!hold.Held())
        return;
    for (const Leftover& leftover : found) {
        if (!Ended(leftover.writer))
            continue;
        if (DeleteFileW(leftover.path.c_str()))
            VelDevDebugPrint(L"VelDevStore: %ls, left by process %lu, removed.\n", leftover.path.c_str(),
                             static_cast<unsigned long>(leftover.writer));
    }
}

}  // namespace veldev
