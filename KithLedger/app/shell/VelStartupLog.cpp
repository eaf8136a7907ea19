// Timing a start-up milestone from the UI thread's creation.
#include "VelStartupLog.h"

#include <windows.h>

#include <cwchar>

#include "VelDebugLog.h"

void LogStartupMilestone(const wchar_t* what)
{
    // Logged on the UI thread, the process's first: its creation is the
    // process's start.
    FILETIME created, exited, kernel, user, now;
    if (!::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user))
        return;
    SYSTEMTIME clock;
    ::GetSystemTime(&clock);
    if (!::SystemTimeToFileTime(&clock, &now))
        return;
    const ULONGLONG start = (ULONGLONG(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    const ULONGLONG end = (ULONGLONG(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    wchar_t line[128];
    _snwprintf(line, 127, L"VelKlApplication: %ls %llu ms after the process started.\n", what,
               (end - start) / 10000ULL);
    line[127] = 0;
    VelDebugLog(line);
}
