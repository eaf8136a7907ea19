/*
 * Packs a contacts listing into one text buffer plus fixed-size entries of lengths, turns it into
 * bytes and back, and keeps it in a file beside the store. That file is tagged with the size and
 * write time of each contacts*.ini file. ReadKeptListing accepts the file only when the magic, the
 * stamps and the listing all match and nothing trails, so any changed, added or removed contacts
 * file sends the caller to read afresh. Stamps are written and compared through the same byte
 * form. FirstListingOf answers true only the first time a folder is asked about in a process.
 */
#include "PimListing.h"

#include <StandInLock.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace pimbackend {

void ContactListing::Reserve(size_t entries, size_t chars)
{
    m_entries.reserve(entries);
    m_text.reserve(chars);
}

// Appends each text field in kFieldPairs order, then the picture's name, and records where they
// begin and each length. If the first contact's texts total 12 characters, the second contact's
// begin is 12.
void ContactListing::Add(const VelDevContact& contact)
{
    static_assert(kFieldCount + 1 == kTexts, "an entry holds every text field and the picture's name");
    Entry entry;
    entry.oid = static_cast<LONG>(contact.id);
    entry.begin = m_text.size();
    for (size_t i = 0; i < kFieldCount; ++i) {
        const std::wstring& text = contact.*(kFieldPairs[i].stored);
        entry.lengths[i] = static_cast<DWORD>(text.size());
        m_text += text;
    }
    entry.lengths[kFieldCount] = static_cast<DWORD>(contact.picture.size());
    m_text += contact.picture;
    m_entries.push_back(entry);
}

// Walks forward from begin by the stored lengths, in the order Add wrote them, with the picture
// last.
PimContactRecord ContactListing::RecordAt(size_t at) const
{
    const Entry& entry = m_entries[at];
    PimContactRecord record;
    record.oid = entry.oid;
    size_t from = entry.begin;
    for (size_t i = 0; i < kFieldCount; ++i) {
        (record.*(kFieldPairs[i].ours)).assign(m_text, from, entry.lengths[i]);
        from += entry.lengths[i];
    }
    record.picture.assign(m_text, from, entry.lengths[kFieldCount]);
    return record;
}

void ContactListing::Swap(ContactListing& other)
{
    m_text.swap(other.m_text);
    m_entries.swap(other.m_entries);
}

// Swapping with empty containers frees the buffers, which clear() alone would keep.
void ContactListing::Clear()
{
    std::wstring().swap(m_text);
    std::vector<Entry>().swap(m_entries);
}

// Writes the entry and text counts as two uint64 values, then each entry's oid and nine lengths
// without begin (40 bytes with a 4-byte LONG and DWORD), then the text as raw wchar_t, all in this
// machine's byte order. Three entries over 50 characters take 16 + 120 + 100 = 236 bytes.
void ContactListing::AppendTo(std::string& bytes) const
{
    const uint64_t counts[2] = {m_entries.size(), m_text.size()};
    bytes.append(reinterpret_cast<const char*>(counts), sizeof counts);
    for (const Entry& entry : m_entries) {
        bytes.append(reinterpret_cast<const char*>(&entry.oid), sizeof entry.oid);
        bytes.append(reinterpret_cast<const char*>(entry.lengths), sizeof entry.lengths);
    }
    bytes.append(reinterpret_cast<const char*>(m_text.data()), m_text.size() * sizeof(wchar_t));
}

bool ContactListing::ReadFrom(const char*& at, const char* end)
{
    uint64_t counts[2];
    const size_t entryBytes = sizeof(LONG) + sizeof(DWORD) * kTexts;
    if (size_t(end - at) < sizeof counts)
        return false;
    memcpy(counts, at, sizeof counts);
    // The counts are checked by division against the bytes left, so a huge count cannot overflow a
    // multiplication. For example, 2 entries and 30 characters need 16 + 80 + 60 bytes.
    if (counts[0] > size_t(end - at - sizeof counts) / entryBytes ||
        counts[1] > (size_t(end - at - sizeof counts) - counts[0] * entryBytes) / sizeof(wchar_t))
        return false;
    const char* from = at + sizeof counts;
    std::vector<Entry> entries(static_cast<size_t>(counts[0]));
    uint64_t begin = 0;
    // Each begin is rebuilt as the running sum of the earlier lengths, summed in 64 bits.
    for (Entry& entry : entries) {
        memcpy(&entry.oid, from, sizeof entry.oid);
        memcpy(entry.lengths, from + sizeof entry.oid, sizeof entry.lengths);
        from += entryBytes;
        entry.begin = static_cast<size_t>(begin);
        for (DWORD length : entry.lengths)
            begin += length;
    }
    // Every entry's texts lie within the text.
    if (begin != counts[1])
        return false;
    std::wstring text(static_cast<size_t>(counts[1]), L'\0');
    if (!text.empty())
        memcpy(&text[0], from, text.size() * sizeof(wchar_t));
    // The members and the caller's position change only here, once every check has passed.
    at = from + text.size() * sizeof(wchar_t);
    m_entries.swap(entries);
    m_text.swap(text);
    return true;
}

namespace {

const char kKeptMagic[8] = {'V', 'K', 'L', 'L', 'I', 'S', 'T', '1'};

// Keeps only names that end in ".ini" in any letter case and have something before it, whatever
// else the wildcard matched.
bool EndsWithIni(const std::wstring& name)
{
    return name.size() > 4 && _wcsicmp(name.c_str() + name.size() - 4, L".ini") == 0;
}

// One byte form serves both the kept file and the comparison: a uint64 count, then for each file
// its name length, size and write time as five DWORDs, followed by the name's characters.
void AppendStamps(const std::vector<FileStamp>& stamps, std::string& bytes)
{
    const uint64_t count = stamps.size();
    bytes.append(reinterpret_cast<const char*>(&count), sizeof count);
    for (const FileStamp& stamp : stamps) {
        const DWORD fields[5] = {static_cast<DWORD>(stamp.name.size()), stamp.sizeLow, stamp.sizeHigh,
                                 stamp.written.dwLowDateTime, stamp.written.dwHighDateTime};
        bytes.append(reinterpret_cast<const char*>(fields), sizeof fields);
        bytes.append(reinterpret_cast<const char*>(stamp.name.data()), stamp.name.size() * sizeof(wchar_t));
    }
}

// Whether the bytes at `at` are these stamps, each file as it is now.
bool SameStamps(const std::vector<FileStamp>& stamps, const char*& at, const char* end)
{
    std::string now;
    AppendStamps(stamps, now);
    // Any difference in the set of files, their order, names, sizes or times fails the match; at
    // advances only on a match.
    if (size_t(end - at) < now.size() || memcmp(at, now.data(), now.size()) != 0)
        return false;
    at += now.size();
    return true;
}

}  // namespace

std::wstring KeptListingPath(const std::wstring& folder) { return folder + L"\\contacts-listing.bin"; }

// A folder without contacts files is a success with no stamps; any other failure to search returns
// false.
bool StampContactFiles(const std::wstring& folder, std::vector<FileStamp>& stamps)
{
    stamps.clear();
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\contacts*.ini").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && EndsWithIni(found.cFileName))
            stamps.push_back(
                FileStamp{found.cFileName, found.nFileSizeLow, found.nFileSizeHigh, found.ftLastWriteTime});
    } while (FindNextFileW(find, &found));
    FindClose(find);
    // Sorting by name makes the stamps independent of the order in which the search returned the
    // files.
    std::sort(stamps.begin(), stamps.end(),
              [](const FileStamp& left, const FileStamp& right) { return left.name < right.name; });
    return true;
}

bool SameFiles(const std::vector<FileStamp>& left, const std::vector<FileStamp>& right)
{
    std::string a, b;
    AppendStamps(left, a);
    AppendStamps(right, b);
    return a == b;
}

// The magic, the stamps, a whole listing and an exact end must all hold before out is replaced. A
// missing file just returns false.
bool ReadKeptListing(const std::wstring& folder, const std::vector<FileStamp>& stamps, ContactListing& out)
{
    std::string bytes;
    if (!VelDevReadFile(KeptListingPath(folder), &bytes))
        return false;
    const char* at = bytes.data();
    const char* end = at + bytes.size();
    if (bytes.size() < sizeof kKeptMagic || memcmp(at, kKeptMagic, sizeof kKeptMagic) != 0)
        return false;
    at += sizeof kKeptMagic;
    ContactListing listing;
    if (!SameStamps(stamps, at, end) || !listing.ReadFrom(at, end) || at != end)
        return false;
    out.Swap(listing);
    return true;
}

void KeepListing(const std::wstring& folder, const std::vector<FileStamp>& stamps, const ContactListing& listing)
{
    // Laid out as ReadKeptListing expects: magic, then stamps, then the listing.
    std::string bytes(kKeptMagic, sizeof kKeptMagic);
    AppendStamps(stamps, bytes);
    listing.AppendTo(bytes);
    VelDevWriteFile(KeptListingPath(folder), bytes);
}

bool FirstListingOf(const std::wstring& folder)
{
    // The lock is never destroyed, so it stays usable however late a call comes. Folders are
    // compared exactly, and the list grows by one for each new folder.
    static standin::Lock* lock = new standin::Lock;
    static std::vector<std::wstring> settled;
    standin::Guard guard(*lock);
    if (std::find(settled.begin(), settled.end(), folder) != settled.end())
        return false;
    settled.push_back(folder);
    return true;
}

}  // namespace pimbackend
