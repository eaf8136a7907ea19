// The device store's files and folders on disk: paths, folders made, files
// opened while others write them, written atomically, read whole, removed.
#include "VelDevInternal.h"

#include <algorithm>
#include <cwchar>

namespace veldev {

// A backslash goes in only when the folder does not already end in either separator: "C:\data\"
// and "C:\data" both give "C:\data\x.ini". An empty folder gives the name alone.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name)
{
    if (folder.empty())
        return name;
    wchar_t last = folder[folder.size() - 1];
    if (last == L'\\' || last == L'/')
        return folder + name;
    return folder + L"\\" + name;
}

bool FolderExists(const std::wstring& folder)
{
    DWORD value = GetFileAttributesW(folder.c_str());
    return value != INVALID_FILE_ATTRIBUTES && (value & FILE_ATTRIBUTE_DIRECTORY);
}

// Each missing parent is made first, stopping at a drive root: "C:\a\b" recurses to "C:\a" but not
// to "C:", because that cut follows a colon. The parent's result is not checked, so
// CreateDirectoryW gives the answer, and a folder another process made meanwhile counts as made.
bool MakeFolders(const std::wstring& folder)
{
    if (folder.empty() || FolderExists(folder))
        return !folder.empty();
    size_t cut = folder.find_last_of(L"\\/");
    if (cut != std::wstring::npos && cut > 0 && folder[cut - 1] != L':') {
        MakeFolders(folder.substr(0, cut));
    }
    return CreateDirectoryW(folder.c_str(), 0) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// The share flags let others read, write, replace or delete the file while this handle is open, so
// a writer's replacing move is not held up by a reader.
HANDLE OpenShared(const std::wstring& path, DWORD access)
{
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, 0);
}

bool ReadHandle(HANDLE handle, std::string* bytes)
{
    bytes->clear();
    char buf[16384];
    DWORD got = 0;
    for (;;) {
        if (!ReadFile(handle, buf, sizeof buf, &got, 0))
            return false;
        if (got == 0)
            return true;
        bytes->append(buf, got);
    }
}

// A reader sees either the old file or all of the new one: the bytes are written to a temporary
// file, flushed, then moved over path. The process and thread ids in the temporary name keep
// concurrent writers apart and let RemoveLeftovers tell whose it is.
bool WriteFileAtomically(const std::wstring& path, const std::string& bytes)
{
    if (VelDevFault(L"store.write")) {
        SetLastError(ERROR_DISK_FULL);
        return false;
    }
    wchar_t suffix[40];
    // _snwprintf need not terminate a string it truncates, hence the explicit terminator.
    _snwprintf(suffix, 40, L"%ls%lu.%lu", kTemporaryMark, GetCurrentProcessId(), GetCurrentThreadId());
    suffix[39] = 0;
    std::wstring temp = path + suffix;
    HANDLE handle = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = bytes.empty() || (WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, 0) &&
                                written == bytes.size());
    ok = FlushFileBuffers(handle) && ok;
    CloseHandle(handle);
    if (ok)
        ok = MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    // On any failure the temporary file is deleted and the target is left as it was.
    if (!ok)
        DeleteFileW(temp.c_str());
    return ok;
}

}  // namespace veldev

bool VelDevWriteFile(const std::wstring& path, const std::string& bytes)
{
    return veldev::WriteFileAtomically(path, bytes);
}

// Returns false and an empty string for a missing file, a handle that is not a disk file, or a
// file larger than maxBytes.
bool VelDevReadFile(const std::wstring& path, std::string* bytes, size_t maxBytes)
{
    bytes->clear();
    HANDLE handle = veldev::OpenShared(path, GENERIC_READ);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    // A pipe or device would block or never end; a file past the limit is refused unread.
    bool ok = GetFileType(handle) == FILE_TYPE_DISK && GetFileSizeEx(handle, &size) && size.QuadPart >= 0 &&
              static_cast<ULONGLONG>(size.QuadPart) <= maxBytes;
    if (ok) {
        // One read for the size the file has; a file that grew meanwhile is read on.
        const DWORD want = static_cast<DWORD>(std::min<ULONGLONG>(size.QuadPart, 0x7FFFFFFE)) + 1;
        DWORD got = 0;
        bytes->resize(want);
        ok = ReadFile(handle, &(*bytes)[0], want, &got, 0) != 0;
        bytes->resize(ok ? got : 0);
        std::string rest;
        if (ok && got == want) {
            ok = veldev::ReadHandle(handle, &rest);
            bytes->append(rest);
        }
        ok = ok && bytes->size() <= maxBytes;
    }
    CloseHandle(handle);
    if (!ok)
        bytes->clear();
    return ok;
}

bool VelDevPlainFileName(const std::wstring& name)
{
    const size_t kMaxChars = 128;
    if (name.empty() || name.size() > kMaxChars || name == L"." || name == L"..")
        return false;
    for (wchar_t ch : name) {
        if (ch < 0x20 || wcschr(L"\\/:*?\"<>|", ch))
            return false;
    }
    wchar_t last = name[name.size() - 1];
    if (last == L'.' || last == L' ')
        return false;
    // A device answers to its name with any extension and trailing blanks.
    std::wstring base = name.substr(0, name.find(L'.'));
    while (!base.empty() && base[base.size() - 1] == L' ')
        base.erase(base.size() - 1);
    // These are compared, without regard to case, with the name up to its first dot and with
    // trailing blanks trimmed: "nul .txt" gives "nul" and is refused.
    static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$", L"CLOCK$"};
    for (const wchar_t* text : kDevices) {
        if (_wcsicmp(base.c_str(), text) == 0)
            return false;
    }
    // Refuses COM or LPT followed by exactly one more character from the listed set: "LPT1.log" is
    // refused, "COM10" is not.
    if (base.size() == 4 && (_wcsnicmp(base.c_str(), L"COM", 3) == 0 || _wcsnicmp(base.c_str(), L"LPT", 3) == 0) &&
        ((base[3] >= L'0' && base[3] <= L'9') || base[3] == 0xB9 || base[3] == 0xB2 || base[3] == 0xB3)) {
        return false;
    }
    return true;
}

// Works depth first, emptying each subfolder before removing it. No failure is reported, and a
// folder that still holds something stays.
void VelDevRemoveTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = folder + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                VelDevRemoveTree(path);
            else
                ::DeleteFileW(path.c_str());
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    ::RemoveDirectoryW(folder.c_str());
}
