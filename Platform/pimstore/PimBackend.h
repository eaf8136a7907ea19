#pragma once
// The contacts of the device store as the COM objects need them, and the
// stream of changes that becomes the change messages.
#include <windows.h>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

struct VelDevContact;

struct PimContactRecord {
    LONG oid = 0;  // 0 until first saved
    std::wstring fileAs, firstName, lastName, company;
    std::wstring mobile, business, home;
    std::wstring categories;  // ", "-separated
    std::wstring picture;     // the picture's file name as read; never written back
};

enum class PimChangeKind { Created, Deleted, Changed };

namespace pimbackend {

// The store's contacts as read for one listing, ordered by file-as name
// (case-insensitive), then oid. Their texts are packed in one buffer and the
// store's records let go of at once, in the order they were made: records
// freed one by one in name order would leave the heap strewn with holes that
// every later allocation walks past.
class ContactListing {
public:
    size_t Size() const { return m_entries.size(); }
    LONG OidAt(size_t at) const { return m_entries[at].oid; }
    PimContactRecord RecordAt(size_t at) const;
    void Reserve(size_t entries, size_t chars);
    void Add(const VelDevContact& contact);
    void Swap(ContactListing& other);
    void Clear();
    // The listing as bytes, appended, and read back from them; false on
    // bytes that do not hold a whole listing (nothing is kept then).
    void AppendTo(std::string& bytes) const;
    bool ReadFrom(const char*& at, const char* end);

private:
    static const size_t kTexts = 9;
    struct Entry {
        LONG oid;
        size_t begin;  // of its texts, one after another, in m_text
        DWORD lengths[kTexts];
    };
    std::wstring m_text;
    std::vector<Entry> m_entries;
};
// The listing is kept beside the store, with the size and time of every
// contacts file it was read from, as a store keeps its items sorted: while
// those files are as they were, a logon reads it back instead of every
// contact. A listing read afresh is written there by the first listing of
// a process.
bool ListContacts(ContactListing& out);
// Where the kept listing lives in a store folder.
std::wstring KeptListingPath(const std::wstring& folder);
bool FindContact(LONG oid, PimContactRecord& out);
// Creates the contact when its oid is 0 and gives it its new oid. Otherwise
// writes only the fields in which record differs from base (the record as it
// was fetched or last saved), so that what another process changed since is
// kept.
HRESULT SaveContact(PimContactRecord& record, const PimContactRecord& base);
// Whether the picture a record names (its file name) is in the store.
bool HasPicture(const std::wstring& picture);
// The bytes of the picture a record names, read once (at most the store's limit).
bool ReadPicture(const std::wstring& picture, std::string& bytes);

// Bumped on every change the store reports, so snapshots know when to reread.
LONG Generation();

// Called for every contact change while the store is watched, on a thread of
// the backend's own; `local` when this process made it.
using ChangeSink = void (*)(PimChangeKind kind, LONG oid, bool local);
void SetChangeSink(ChangeSink sink);

// Held by each object that must hear of changes (an application for its
// messages, a collection for its snapshot): the store is watched while any
// is held, and its watcher thread ends with the last.
class Watching {
public:
    Watching();
    ~Watching();
    Watching(const Watching&) = delete;
    Watching& operator=(const Watching&) = delete;
};

// Appends one line to the store's record of editor and card calls.
bool AppendRecording(const std::wstring& line);

}  // namespace pimbackend
