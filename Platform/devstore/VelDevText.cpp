// The device store's text: UTF-8, times, escapes, the sections of its ini files and numbers.
#include "VelDevInternal.h"

#include <algorithm>
#include <cwchar>

namespace {

// FILETIME counts in 100-nanosecond ticks.
const ULONGLONG kTicksPerSecond = 10000000ULL;

ULONGLONG ToTicks(const FILETIME& ft) { return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

FILETIME FromTicks(ULONGLONG value)
{
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(value);
    ft.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return ft;
}

// Exactly count digits at text[pos...].
bool ReadDigits(const std::wstring& text, size_t& pos, size_t count, int* value)
{
    // pos moves past each digit read, even when a later digit is missing; every caller then gives
    // up.
    int digits = 0;
    for (size_t i = 0; i < count; ++i, ++pos) {
        if (pos >= text.size() || text[pos] < L'0' || text[pos] > L'9')
            return false;
        digits = digits * 10 + (text[pos] - L'0');
    }
    *value = digits;
    return true;
}

bool Expect(const std::wstring& text, size_t& pos, wchar_t ch)
{
    if (pos >= text.size() || text[pos] != ch)
        return false;
    ++pos;
    return true;
}

}  // namespace

// The first call measures the output and the second fills it. A measure of 0 means the conversion
// failed and yields an empty string. With no flags, unconvertible input is replaced rather than
// refused.
std::string VelDevToUtf8(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    int value = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), 0, 0, 0, 0);
    std::string out(value > 0 ? value : 0, '\0');
    if (value > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], value, 0, 0);
    return out;
}

// The same measure-then-fill as VelDevToUtf8, in the other direction.
std::wstring VelDevFromUtf8(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    int value = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), 0, 0);
    std::wstring out(value > 0 ? value : 0, L'\0');
    if (value > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], value);
    return out;
}

// The fraction is split off so that all seven digits are printed exactly and SystemTime gets whole
// seconds. For example, a time whose tick count ends in 1234567 ends in ":05.1234567Z", and a
// whole second ends in ":05Z". Returns empty when Windows refuses to convert the time.
std::wstring VelDevFormatTime(const FILETIME& utc)
{
    ULONGLONG ticks = ToTicks(utc);
    DWORD fraction = static_cast<DWORD>(ticks % kTicksPerSecond);
    SYSTEMTIME fields;
    FILETIME whole = FromTicks(ticks - fraction);
    if (!FileTimeToSystemTime(&whole, &fields))
        return std::wstring();
    wchar_t buf[48];
    if (fraction) {
        _snwprintf(buf, 48, L"%04u-%02u-%02u %02u:%02u:%02u.%07luZ", fields.wYear, fields.wMonth, fields.wDay,
                   fields.wHour, fields.wMinute, fields.wSecond, static_cast<unsigned long>(fraction));
    } else {
        _snwprintf(buf, 48, L"%04u-%02u-%02u %02u:%02u:%02uZ", fields.wYear, fields.wMonth, fields.wDay, fields.wHour,
                   fields.wMinute, fields.wSecond);
    }
    // _snwprintf leaves the buffer unterminated when it is filled exactly.
    buf[47] = 0;
    return buf;
}

// Reads "YYYY-MM-DD HH:MM:SS[.fraction]Z", with 'T' also allowed between date and time. The
// fraction takes one to seven digits and is padded on the right: ".5" gives 5000000 ticks. An
// eighth digit fails, because Expect then sees a digit rather than 'Z'.
bool VelDevParseTime(const std::wstring& text, FILETIME* utc)
{
    size_t pos = 0;
    int year, month, day, hour, minute, second;
    if (!ReadDigits(text, pos, 4, &year) || !Expect(text, pos, L'-') || !ReadDigits(text, pos, 2, &month) ||
        !Expect(text, pos, L'-') || !ReadDigits(text, pos, 2, &day)) {
        return false;
    }
    if (pos >= text.size() || (text[pos] != L' ' && text[pos] != L'T'))
        return false;
    ++pos;
    if (!ReadDigits(text, pos, 2, &hour) || !Expect(text, pos, L':') || !ReadDigits(text, pos, 2, &minute) ||
        !Expect(text, pos, L':') || !ReadDigits(text, pos, 2, &second)) {
        return false;
    }
    DWORD fraction = 0;
    if (pos < text.size() && text[pos] == L'.') {
        ++pos;
        size_t digits = 0;
        while (pos < text.size() && text[pos] >= L'0' && text[pos] <= L'9' && digits < 7) {
            fraction = fraction * 10 + (text[pos] - L'0');
            ++pos;
            ++digits;
        }
        if (digits == 0)
            return false;
        for (; digits < 7; ++digits)
            fraction *= 10;
    }
    if (!Expect(text, pos, L'Z') || pos != text.size())
        return false;
    SYSTEMTIME fields = {};
    fields.wYear = static_cast<WORD>(year);
    fields.wMonth = static_cast<WORD>(month);
    fields.wDay = static_cast<WORD>(day);
    fields.wHour = static_cast<WORD>(hour);
    fields.wMinute = static_cast<WORD>(minute);
    fields.wSecond = static_cast<WORD>(second);
    // Month and day are left to SystemTimeToFileTime, which fails on dates that do not exist.
    if (hour > 23 || minute > 59 || second > 59)
        return false;
    FILETIME fileTime;
    if (!SystemTimeToFileTime(&fields, &fileTime))
        return false;
    *utc = FromTicks(ToTicks(fileTime) + fraction);
    return true;
}

FILETIME VelDevNow()
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return ft;
}

namespace veldev {

bool IsHighSurrogate(wchar_t ch) { return ch >= 0xD800 && ch <= 0xDBFF; }
bool IsLowSurrogate(wchar_t ch) { return ch >= 0xDC00 && ch <= 0xDFFF; }

int HexDigit(wchar_t ch)
{
    if (ch >= L'0' && ch <= L'9')
        return ch - L'0';
    if (ch >= L'a' && ch <= L'f')
        return ch - L'a' + 10;
    if (ch >= L'A' && ch <= L'F')
        return ch - L'A' + 10;
    return -1;
}

std::wstring Escape(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        wchar_t ch = text[i];
        // A complete surrogate pair is copied as it is.
        if (IsHighSurrogate(ch) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            out += ch;
            out += text[++i];
            continue;
        }
        if (IsHighSurrogate(ch) || IsLowSurrogate(ch)) {
            // UTF-8 cannot carry half a pair: written as its code unit.
            wchar_t buf[8];
            _snwprintf(buf, 8, L"\\u%04X", static_cast<unsigned>(ch));
            buf[7] = 0;
            out += buf;
            continue;
        }
        switch (ch) {
        case L'\0':
            out += L"\\0";
            break;
        case L'\\':
            out += L"\\\\";
            break;
        case L'\r':
            out += L"\\r";
            break;
        case L'\n':
            out += L"\\n";
            break;
        case L'\t':
            out += L"\\t";
            break;
        case L' ':
            // The ini reader trims blanks around a value.
            if (i == 0 || i + 1 == text.size())
                out += L"\\s";
            else
                out += ch;
            break;
        default:
            out += ch;
        }
    }
    return out;
}

// Escapes only backslash, CR and LF, enough to keep the text on one line. Tabs and edge spaces are
// kept, so blanks at the ends may be lost to trimming.
std::wstring EscapeLine(const std::wstring& text)
{
    std::wstring out;
    for (wchar_t ch : text) {
        if (ch == L'\\')
            out += L"\\\\";
        else if (ch == L'\r')
            out += L"\\r";
        else if (ch == L'\n')
            out += L"\\n";
        else
            out += ch;
    }
    return out;
}

std::wstring Unescape(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        wchar_t ch = text[i];
        if (ch != L'\\' || i + 1 == text.size()) {
            out += ch;
            continue;
        }
        wchar_t escaped = text[++i];
        switch (escaped) {
        case L'\\':
            out += L'\\';
            break;
        case L'r':
            out += L'\r';
            break;
        case L'n':
            out += L'\n';
            break;
        case L't':
            out += L'\t';
            break;
        case L's':
            out += L' ';
            break;
        case L'0':
            out += L'\0';
            break;
        case L'u': {
            // The test i + 4 < size ensures all four digits after the 'u' at i exist before any of
            // them is read.
            int high = i + 4 < text.size() ? HexDigit(text[i + 1]) : -1, second = high < 0 ? -1 : HexDigit(text[i + 2]);
            int third = second < 0 ? -1 : HexDigit(text[i + 3]), low = third < 0 ? -1 : HexDigit(text[i + 4]);
            if (low >= 0) {
                out += static_cast<wchar_t>((high << 12) | (second << 8) | (third << 4) | low);
                i += 4;
            } else {
                out += L'\\';
                out += escaped;
            }
            break;
        }
        default:
            out += L'\\';
            out += escaped;  // not ours: keep it as written
        }
    }
    return out;
}

namespace {

wchar_t AsciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// Keys match as the ini reader matches them (_wcsicmp); plain ASCII, the
// usual case, is compared here without the library's locale lookups.
bool SameKey(const wchar_t* left, const wchar_t* right)
{
    // A non-ASCII character anywhere hands the whole pair to _wcsicmp, from the start.
    for (size_t i = 0;; ++i) {
        const wchar_t leftChar = left[i], rightChar = right[i];
        if (leftChar >= 0x80 || rightChar >= 0x80)
            return _wcsicmp(left, right) == 0;
        if (AsciiLower(leftChar) != AsciiLower(rightChar))
            return false;
        if (leftChar == 0)
            return true;
    }
}

}  // namespace

// Returns the value of the first key that matches, or 0 when there is none. ParseSection stores
// each key only once, so the first match is the only one. The pointer lasts until values changes.
const wchar_t* Section::Get(const wchar_t* key) const
{
    for (const SectionValue& entry : values) {
        if (SameKey(entry.key.c_str(), key))
            return entry.value.c_str();
    }
    return 0;
}

namespace {

bool IsBlank(wchar_t ch) { return ch == L' ' || ch == L'\t' || ch == L'\r' || ch == L'\n'; }

// A header's name against the section's, matched as keys are.
bool SameName(const wchar_t* text, size_t length, const std::wstring& name)
{
    if (length != name.size())
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] >= 0x80 || name[i] >= 0x80)
            return _wcsicmp(std::wstring(text, length).c_str(), name.c_str()) == 0;
        if (AsciiLower(text[i]) != AsciiLower(name[i]))
            return false;
    }
    return true;
}

bool IsLineEnd(wchar_t ch) { return ch == L'\r' || ch == L'\n'; }

void SkipLine(const wchar_t* text, size_t length, size_t& pos)
{
    while (pos < length && !IsLineEnd(text[pos]))
        ++pos;
}

// A header line from its '[' at pos: whether it names the section wanted
// goes to inSection. A line with no closing bracket is no header: pos stays
// where the reading stopped and inSection as it was.
void ReadHeader(const wchar_t* text, size_t length, size_t& pos, const std::wstring& name, bool* inSection)
{
    ++pos;
    while (pos < length && IsBlank(text[pos]))
        ++pos;
    const size_t start = pos;
    while (pos < length && text[pos] != L']' && !IsLineEnd(text[pos]))
        ++pos;
    // Without a ']' on the line, pos is left at the line end or the text end, and the caller's
    // loop moves on.
    if (pos >= length || text[pos] != L']')
        return;
    size_t stop = pos;
    while (stop > start && IsBlank(text[stop - 1]))
        --stop;
    *inSection = SameName(text + start, stop - start, name);
    // Anything after the ']' on the same line is ignored.
    SkipLine(text, length, pos);
}

// The strings of the section read before are written over, not made anew: the
// first `used` values are this section's so far.
void StoreValue(std::vector<SectionValue>& values, size_t* used, const wchar_t* key, size_t keyLength,
                const wchar_t* value, size_t valueLength)
{
    // The vector grows only past the longest section read so far. The slot at used serves as
    // scratch for the new key.
    if (*used == values.size())
        values.emplace_back();
    SectionValue& added = values[*used];
    added.key.assign(key, keyLength);
    // A repeated key overwrites the earlier value, so the last one wins and the scratch slot is
    // not counted.
    for (size_t i = 0; i < *used; ++i) {
        if (SameKey(values[i].key.c_str(), added.key.c_str())) {
            values[i].value.assign(value, valueLength);
            return;
        }
    }
    added.value.assign(value, valueLength);
    ++*used;
}

}  // namespace

// Gathers the key=value lines under every header that names the section, merged into one list.
// Lines before the first header and under other headers are skipped, as are comments, lines with
// no '=' and lines with an empty key. Keys and values are trimmed of blanks.
void ParseSection(const wchar_t* text, size_t length, const std::wstring& name, Section* section)
{
    section->name = name;
    size_t used = 0;
    bool inSection = false;
    size_t pos = 0;
    while (pos < length) {
        while (pos < length && IsBlank(text[pos]))
            ++pos;
        if (pos >= length)
            break;
        if (text[pos] == L';' || text[pos] == L'#') {
            SkipLine(text, length, pos);
            continue;
        }
        if (text[pos] == L'[') {
            ReadHeader(text, length, pos, name, &inSection);
            continue;
        }
        const size_t keyStart = pos;
        while (pos < length && text[pos] != L'=' && !IsLineEnd(text[pos]))
            ++pos;
        // A line with no '=' stops pos at the line end; the next pass skips the line break.
        if (pos >= length || text[pos] != L'=')
            continue;
        if (pos == keyStart) {
            SkipLine(text, length, pos);
            continue;
        }
        size_t keyStop = pos;
        while (keyStop > keyStart && IsBlank(text[keyStop - 1]))
            --keyStop;
        ++pos;
        while (pos < length && !IsLineEnd(text[pos]) && IsBlank(text[pos]))
            ++pos;
        const size_t valueStart = pos;
        SkipLine(text, length, pos);
        size_t valueStop = pos;
        while (valueStop > valueStart && IsBlank(text[valueStop - 1]))
            --valueStop;
        if (inSection)
            StoreValue(section->values, &used, text + keyStart, keyStop - keyStart, text + valueStart,
                       valueStop - valueStart);
    }
    // Drops the entries left over from a previous, longer section.
    section->values.resize(used);
}

// Reads plain decimal, or hex after "0x" or "0X" with at least one digit. Signs and blanks fail,
// while leading zeros pass. For example, "0x1F" gives 31, "0x" alone fails, and "4294967296" fails
// as too large.
bool ParseNumber(const std::wstring& text, DWORD* value)
{
    if (text.empty())
        return false;
    unsigned long long number = 0;
    size_t i = 0;
    int base = 10;
    if (text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
        base = 16;
        i = 2;
    }
    for (; i < text.size(); ++i) {
        wchar_t digitChar = text[i];
        int digit;
        if (digitChar >= L'0' && digitChar <= L'9')
            digit = digitChar - L'0';
        else if (base == 16 && digitChar >= L'a' && digitChar <= L'f')
            digit = digitChar - L'a' + 10;
        else if (base == 16 && digitChar >= L'A' && digitChar <= L'F')
            digit = digitChar - L'A' + 10;
        else
            return false;
        number = number * base + digit;
        // Checking after each digit keeps number below 0x100000000, so the next "* 16 + 15" cannot
        // overflow.
        if (number > 0xFFFFFFFFULL)
            return false;
    }
    *value = static_cast<DWORD>(number);
    return true;
}

// Plain decimal without leading zeros, the one spelling ParseFileName accepts in a file name.
std::wstring FormatNumber(DWORD value)
{
    wchar_t buf[16];
    _snwprintf(buf, 16, L"%lu", static_cast<unsigned long>(value));
    buf[15] = 0;
    return buf;
}

}  // namespace veldev
