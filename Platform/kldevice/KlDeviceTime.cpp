// kldevice's times: file-time arithmetic and local time.
#include "KlDeviceTime.h"

#include "VelDevStore.h"

namespace kldevice {

ULONGLONG Ticks(const FILETIME& time)
{
    // Joins the FILETIME's two halves into one count of 100-nanosecond ticks, so times can be
    // added and subtracted.
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME FromTicks(ULONGLONG value)
{
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(value);
    time.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return time;
}

// 60ULL widens the product before it is formed, so large minute counts do not wrap at 32 bits.
FILETIME MinutesAgo(DWORD minutes) { return FromTicks(Ticks(VelDevNow()) - minutes * 60ULL * kTicksPerSecond); }

FILETIME LocalToUtc(SYSTEMTIME local)
{
    SYSTEMTIME utc;
    FILETIME time = {0, 0};
    // If the time-zone conversion fails, the local time is taken as UTC; a failed
    // SystemTimeToFileTime leaves the zero time.
    if (!TzSpecificLocalTimeToSystemTime(0, &local, &utc))
        utc = local;
    SystemTimeToFileTime(&utc, &time);
    return time;
}

std::wstring LocalText(const FILETIME& utc)
{
    FILETIME local;
    SYSTEMTIME st;
    FileTimeToLocalFileTime(&utc, &local);
    FileTimeToSystemTime(&local, &st);
    wchar_t buf[32];
    _snwprintf(buf, 32, L"%04u-%02u-%02u %02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute);
    buf[31] = 0;
    return buf;
}

}  // namespace kldevice
