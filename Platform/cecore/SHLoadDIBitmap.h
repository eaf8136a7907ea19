#pragma once
// The core library's loader of bitmap files: the bitmap, or null with the last error set.
#include <windows.h>

extern "C" {
__declspec(dllimport) HBITMAP WINAPI SHLoadDIBitmap(LPCWSTR path);
}
