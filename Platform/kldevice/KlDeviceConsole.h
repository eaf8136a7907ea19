#pragma once
// What every kldevice command shares: its output, its usage and error lines,
// ids as numbers, and the options after the positional arguments.
#include <windows.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace kldevice {

extern const wchar_t kUsage[];

void Write(FILE* to, const std::wstring& text);
void Print(const std::wstring& text);
// The error and the usage on standard error; the exit code of a usage error.
int UsageError(const std::wstring& why);
// The store refused the change; the exit code of a refusal.
int Refused(const std::wstring& what);
int NotAnId(const std::wstring& text);
int NoSuch(const wchar_t* kind, const std::wstring& id);

std::wstring Number(DWORD value);
// Decimal digits alone, up to 4294967295: no sign, space or wrap-around, so
// that "-1" or "34\r" is not taken for some other record's id.
bool ParseDword(const std::wstring& text, DWORD* value);

// Options after the positional arguments: "--name value" or a bare switch.
class Options {
public:
    Options(const std::vector<std::wstring>& args, size_t from);
    const std::wstring& Error() const { return m_error; }
    bool Has(const wchar_t* key) const;
    bool Get(const wchar_t* key, std::wstring* value) const;
    // Every option must be one of these.
    bool OnlyOf(std::initializer_list<const wchar_t*> allowed);

private:
    static bool IsSwitch(const std::wstring& key);
    std::vector<std::pair<std::wstring, std::wstring>> m_values;
    std::wstring m_error;
};

}  // namespace kldevice
