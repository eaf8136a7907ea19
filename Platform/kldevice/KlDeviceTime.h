#pragma once
// Times as the device store keeps them (UTC file times) and as kldevice
// shows and takes them (local time, minutes back from now).
#include <windows.h>

#include <string>

namespace kldevice {

const ULONGLONG kTicksPerSecond = 10000000ULL;

ULONGLONG Ticks(const FILETIME& time);
FILETIME FromTicks(ULONGLONG value);
FILETIME MinutesAgo(DWORD minutes);
FILETIME LocalToUtc(SYSTEMTIME local);
// "YYYY-MM-DD hh:mm" in local time.
std::wstring LocalText(const FILETIME& utc);

}  // namespace kldevice
