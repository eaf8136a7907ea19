// A registry value kept as it was before a scope set it, and put back.
#include "RegistryValue.h"

namespace klbench {

RegistryValue::RegistryValue(const std::wstring& key, const std::wstring& name) : m_key(key), m_name(name)
{
    HKEY k = nullptr;
    // When the key can't be opened, m_had stays false, so the destructor deletes whatever Set
    // wrote.
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, m_key.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS)
        return;
    DWORD size = 0;
    // The first query only learns the size, and the second reads the bytes, trimmed to the size
    // actually returned.
    if (::RegQueryValueExW(k, m_name.c_str(), nullptr, &m_type, nullptr, &size) == ERROR_SUCCESS) {
        m_old.resize(size);
        m_had = ::RegQueryValueExW(k, m_name.c_str(), nullptr, &m_type, m_old.data(), &size) == ERROR_SUCCESS;
        m_old.resize(size);
    }
    ::RegCloseKey(k);
}

RegistryValue::~RegistryValue()
{
    HKEY k = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, m_key.c_str(), 0, KEY_SET_VALUE, &k) != ERROR_SUCCESS)
        return;
    // The old type and bytes are written back when the value existed; otherwise the value is
    // deleted, though a key that Set created stays.
    if (m_had)
        ::RegSetValueExW(k, m_name.c_str(), 0, m_type, m_old.data(), DWORD(m_old.size()));
    else
        ::RegDeleteValueW(k, m_name.c_str());
    ::RegCloseKey(k);
}

bool RegistryValue::Set(DWORD type, const void* data, DWORD size)
{
    HKEY k = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, m_key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const bool done =
        ::RegSetValueExW(k, m_name.c_str(), 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
    ::RegCloseKey(k);
    return done;
}

}  // namespace klbench
