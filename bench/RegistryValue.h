#pragma once
// One value of the user's registry set for a scope and put back as it was at its end.
#include <windows.h>

#include <string>
#include <vector>

namespace klbench {

class RegistryValue {
public:
    RegistryValue(const std::wstring& key, const std::wstring& name);
    RegistryValue(const RegistryValue&) = delete;
    RegistryValue& operator=(const RegistryValue&) = delete;
    ~RegistryValue();

    bool Set(DWORD type, const void* data, DWORD size);
    bool Set(const std::wstring& text) { return Set(REG_SZ, text.c_str(), DWORD((text.size() + 1) * sizeof(wchar_t))); }
    bool Set(DWORD value) { return Set(REG_DWORD, &value, sizeof value); }

private:
    std::wstring m_key, m_name;
    DWORD m_type = REG_NONE;
    std::vector<BYTE> m_old;
    bool m_had = false;
};

}  // namespace klbench
