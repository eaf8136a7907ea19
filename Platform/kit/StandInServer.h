#pragma once
// Registration of an in-process COM server in the registry, shared by the
// stand-ins that are created through CoCreateInstance.
#include <windows.h>
#include <olectl.h>
#include <cwchar>

namespace standin {

inline LONG SetRegistryText(HKEY key, const wchar_t* name, const wchar_t* value)
{
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                          static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
}

// Writes "CLSID\{...}" with the module's path as its in-process server.
// ThreadingModel Both: the program's UI and data threads use the objects alike.
inline HRESULT RegisterInProcServer(HMODULE module, const wchar_t* classKey, const wchar_t* description)
{
    wchar_t path[MAX_PATH];
    DWORD value = GetModuleFileNameW(module, path, ARRAYSIZE(path));
    if (value == 0 || value >= ARRAYSIZE(path))
        return E_FAIL;
    HKEY classHandle = nullptr, serverHandle = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, classKey, 0, nullptr, 0, KEY_WRITE, nullptr, &classHandle, nullptr) !=
        ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    LONG rc = SetRegistryText(classHandle, nullptr, description);
    if (rc == ERROR_SUCCESS)
        rc = RegCreateKeyExW(classHandle, L"InprocServer32", 0, nullptr, 0, KEY_WRITE, nullptr, &serverHandle, nullptr);
    if (rc == ERROR_SUCCESS)
        rc = SetRegistryText(serverHandle, nullptr, path);
    if (rc == ERROR_SUCCESS)
        rc = SetRegistryText(serverHandle, L"ThreadingModel", L"Both");
    if (serverHandle)
        RegCloseKey(serverHandle);
    RegCloseKey(classHandle);
    return rc == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

inline HRESULT UnregisterInProcServer(const wchar_t* classKey)
{
    LONG rc = RegDeleteTreeW(HKEY_CLASSES_ROOT, classKey);
    return (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND) ? S_OK : SELFREG_E_CLASS;
}

}  // namespace standin
