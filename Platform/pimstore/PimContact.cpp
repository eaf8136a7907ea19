/*
 * Serves one contact as a COM object over a locked working copy of its store record, with a second
 * copy holding the record as last fetched or saved, so that a save writes only what changed.
 * Getters copy fields out under the object's lock, and category edits change only the working copy
 * until Save. Edit and Display show nothing: their results come from environment variables. Edit
 * may apply scripted field values and save them, and each call is appended to the store's
 * recording. The picture property opens a read-only stream that fetches the picture's bytes on
 * first use and then serves them from memory.
 */
#include "PimObjects.h"

#include "PimCategories.h"

#include <cwchar>
#include <cwctype>
#include <new>

namespace {

// Neither the editor nor the card can be shown without a person: each call is
// recorded and answers what the test asked for in these variables.
constexpr wchar_t kEditResultEnv[] = L"VEL_POOM_EDIT_RESULT";        // default S_FALSE
constexpr wchar_t kDisplayResultEnv[] = L"VEL_POOM_DISPLAY_RESULT";  // default S_OK
// "Field=value;Field=value" applied by an editor that answers S_OK, then saved.
constexpr wchar_t kEditFieldsEnv[] = L"VEL_POOM_EDIT_FIELDS";

// Reads an environment variable. It gives an empty string when the variable is unset or empty, and
// also when its value needs more than the 1023 characters the buffer holds, because the call then
// returns the needed size instead of the length.
std::wstring Env(const wchar_t* name)
{
    wchar_t buffer[1024];
    DWORD value = GetEnvironmentVariableW(name, buffer, ARRAYSIZE(buffer));
    if (value == 0 || value >= ARRAYSIZE(buffer))
        return std::wstring();
    return std::wstring(buffer, value);
}

// Base 0 accepts decimal, 0x-prefixed hex or 0-prefixed octal, so "1" and "0x1" both yield
// S_FALSE. The whole text must parse: "1x" leaves end at the x, and the fallback is used.
HRESULT ScriptedResult(const wchar_t* name, HRESULT fallback)
{
    std::wstring text = Env(name);
    if (text.empty())
        return fallback;
    wchar_t* end = nullptr;
    unsigned long value = wcstoul(text.c_str(), &end, 0);
    return (end && *end == 0) ? static_cast<HRESULT>(value) : fallback;
}

// Ties a key usable in the edit script to the record member it writes. The oid and the picture
// have no key, so they cannot be scripted.
struct FieldName {
    const wchar_t* name;
    std::wstring PimContactRecord::*field;
};

const FieldName kFields[] = {
    {L"FileAs", &PimContactRecord::fileAs},     {L"FirstName", &PimContactRecord::firstName},
    {L"LastName", &PimContactRecord::lastName}, {L"Company", &PimContactRecord::company},
    {L"Mobile", &PimContactRecord::mobile},     {L"Business", &PimContactRecord::business},
    {L"Home", &PimContactRecord::home},         {L"Categories", &PimContactRecord::categories},
};

// Splits on ';' and then splits each piece at its first '=', so a value may itself hold '='.
// Unknown keys and pieces without '=' are skipped, and a repeated key keeps its last value. An
// empty script or a trailing ';' yields an empty piece that sets nothing. "FirstName=Ann;Home=5"
// sets firstName to "Ann" and home to "5".
void ApplyFields(const std::wstring& script, PimContactRecord& record)
{
    size_t start = 0;
    while (start <= script.size()) {
        size_t stop = script.find(L';', start);
        if (stop == std::wstring::npos)
            stop = script.size();
        std::wstring pair = script.substr(start, stop - start);
        size_t eq = pair.find(L'=');
        if (eq != std::wstring::npos) {
            std::wstring key = pair.substr(0, eq);
            for (const FieldName& fieldName : kFields)
                if (key == fieldName.name)
                    record.*(fieldName.field) = pair.substr(eq + 1);
        }
        // After the last piece, stop equals the size, so start becomes size plus one and the loop
        // ends.
        start = stop + 1;
    }
}

void Record(const wchar_t* what, LONG oid, HWND owner, HRESULT result)
{
    wchar_t line[128];
    _snwprintf(line, ARRAYSIZE(line), L"%ls oid=%ld owner=0x%08lx result=0x%08lx", what, oid,
               static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(owner)), static_cast<unsigned long>(result));
    // _snwprintf leaves no terminator when the text fills the buffer, so the last slot is forced
    // to end the string; a longer line is cut at 127 characters.
    line[ARRAYSIZE(line) - 1] = 0;
    pimbackend::AppendRecording(line);
}

// A category holding the separator would come back as two categories after the next Split, so it
// is refused, as are null and empty ones.
bool ValidCategory(LPCWSTR category)
{
    if (!category || !*category)
        return false;
    return wcsstr(category, pimcategories::kSeparator) == nullptr;
}

}  // namespace

// Both copies start equal, so a Save before any change writes no field of a contact that already
// has an oid.
PimContact::PimContact(const PimContactRecord& record) : m_record(record), m_saved(record) {}

HRESULT PimContact::InterfaceTable(REFIID riid, void** out)
{
    return standin::QueryFromTable(
        riid, out,
        {{&IID_IPimContact, static_cast<IPimContact*>(this)}, {&IID_IPimItem, static_cast<IPimItem*>(this)}});
}

HRESULT PimContact::get_Oid(LONG* oid)
{
    if (!oid)
        return E_POINTER;
    standin::Guard guard(m_lock);
    *oid = m_record.oid;
    return S_OK;
}

// Copies by length, so the BSTR keeps any embedded null, and an empty field gives an empty string
// rather than null. Only a failed allocation leaves null and returns E_OUTOFMEMORY.
HRESULT PimContact::Field(std::wstring PimContactRecord::*field, BSTR* text)
{
    if (!text)
        return E_POINTER;
    standin::Guard guard(m_lock);
    const std::wstring& value = m_record.*field;
    *text = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
    return *text ? S_OK : E_OUTOFMEMORY;
}

HRESULT PimContact::get_FileAs(BSTR* text) { return Field(&PimContactRecord::fileAs, text); }
HRESULT PimContact::get_FirstName(BSTR* text) { return Field(&PimContactRecord::firstName, text); }
HRESULT PimContact::get_LastName(BSTR* text) { return Field(&PimContactRecord::lastName, text); }
HRESULT PimContact::get_CompanyName(BSTR* text) { return Field(&PimContactRecord::company, text); }
HRESULT PimContact::get_MobileTelephoneNumber(BSTR* text) { return Field(&PimContactRecord::mobile, text); }
HRESULT PimContact::get_BusinessTelephoneNumber(BSTR* text) { return Field(&PimContactRecord::business, text); }
HRESULT PimContact::get_HomeTelephoneNumber(BSTR* text) { return Field(&PimContactRecord::home, text); }
HRESULT PimContact::get_Categories(BSTR* text) { return Field(&PimContactRecord::categories, text); }

// A contact takes no properties by id; only the folder's mask is set that way.
HRESULT PimContact::SetProps(ULONG, WORD, PimPropValue*) { return E_INVALIDARG; }

// The scripted result, S_FALSE unless set, decides whether anything is edited; only S_OK applies
// the script's fields and saves.
HRESULT PimContact::Edit(HWND owner)
{
    if (owner && !IsWindow(owner))
        return E_INVALIDARG;
    HRESULT result = ScriptedResult(kEditResultEnv, S_FALSE);
    standin::Guard guard(m_lock);
    if (result == S_OK) {
        // The fields go onto a copy, which is swapped in so that SaveLocked sees them while the
        // old record stays in hand. A failed save swaps it back, leaving the object as it was and
        // returning the save's error.
        PimContactRecord edited = m_record;
        ApplyFields(Env(kEditFieldsEnv), edited);
        std::swap(edited, m_record);
        HRESULT saved = SaveLocked();
        if (FAILED(saved)) {
            std::swap(edited, m_record);
            result = saved;
        }
    }
    // Logged after the save, so a contact created by this edit is recorded with its new oid.
    Record(L"Edit", m_record.oid, owner, result);
    return result;
}

HRESULT PimContact::Display(HWND owner)
{
    if (owner && !IsWindow(owner))
        return E_INVALIDARG;
    // Returns and records only the scripted result, S_OK by default; the record is untouched.
    HRESULT result = ScriptedResult(kDisplayResultEnv, S_OK);
    standin::Guard guard(m_lock);
    Record(L"Display", m_record.oid, owner, result);
    return result;
}

// Compares exactly, so "Work" and "work" can both be listed. The change stays in memory until
// Save.
HRESULT PimContact::AddCategory(LPCWSTR category)
{
    if (!ValidCategory(category))
        return E_INVALIDARG;
    standin::Guard guard(m_lock);
    std::vector<std::wstring> parts = pimcategories::Split(m_record.categories);
    for (const std::wstring& p : parts)
        if (p == category)
            return kPimErrAlreadyPresent;
    parts.push_back(category);
    m_record.categories = pimcategories::Join(parts);
    return S_OK;
}

// Removes only the first equal entry and rejoins the rest. A category that is not listed gives
// kPimErrNotFound and leaves the text as it was.
HRESULT PimContact::RemoveCategory(LPCWSTR category)
{
    if (!ValidCategory(category))
        return E_INVALIDARG;
    standin::Guard guard(m_lock);
    std::vector<std::wstring> parts = pimcategories::Split(m_record.categories);
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i] == category) {
            parts.erase(parts.begin() + i);
            m_record.categories = pimcategories::Join(parts);
            return S_OK;
        }
    }
    return kPimErrNotFound;
}

// The caller must hold m_lock. SaveContact may give a new contact its oid in m_record. The base
// moves to the saved record only on success, so after a failure the next save again writes every
// field that differs from the last good base.
HRESULT PimContact::SaveLocked()
{
    HRESULT result = pimbackend::SaveContact(m_record, m_saved);
    if (SUCCEEDED(result))
        m_saved = m_record;
    return result;
}

HRESULT PimContact::Save()
{
    standin::Guard guard(m_lock);
    return SaveLocked();
}

// Serves only the picture property, and only when opened with exactly GENERIC_READ; GENERIC_READ
// combined with any other right is refused.
HRESULT PimContact::OpenProperty(ULONG propid, DWORD access, IStream** stream)
{
    if (!stream)
        return E_POINTER;
    *stream = nullptr;
    if (propid != kPimPropPicture)
        return E_INVALIDARG;
    if (access != GENERIC_READ)
        return E_ACCESSDENIED;
    // The oid and name are copied under the lock, and the lock is dropped before the store is
    // asked, so store access does not hold up the contact's other calls.
    LONG oid = 0;
    std::wstring picture;
    {
        standin::Guard guard(m_lock);
        oid = m_record.oid;
        picture = m_record.picture;
    }
    // A contact never saved has oid 0 and so has no picture in the store.
    if (oid == 0 || !pimbackend::HasPicture(picture))
        return kPimErrNotFound;
    *stream = new (std::nothrow) PictureStream(picture);
    return *stream ? S_OK : E_OUTOFMEMORY;
}

PictureStream::PictureStream(const std::wstring& picture) : m_picture(picture) {}

HRESULT PictureStream::InterfaceTable(REFIID riid, void** out)
{
    return standin::QueryFromTable(
        riid, out,
        {{&IID_IStream, static_cast<IStream*>(this)}, {&IID_ISequentialStream, static_cast<ISequentialStream*>(this)}});
}

// Opens at most once, under the stream's lock. After a success each call reuses the memory stream;
// after a failure each call returns that same error without reading again.
HRESULT PictureStream::Opened()
{
    standin::Guard guard(m_lock);
    if (m_bytes)
        return S_OK;
    if (FAILED(m_failure))
        return m_failure;
    std::string bytes;
    // Set before reading, so a failed ReadPicture stays remembered as STG_E_READFAULT.
    m_failure = STG_E_READFAULT;
    if (!pimbackend::ReadPicture(m_picture, bytes))
        return m_failure;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!block)
        return m_failure = E_OUTOFMEMORY;
    void* p = GlobalLock(block);
    memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(block);
    IStream* opened = nullptr;
    // Passing TRUE makes the memory stream free the block when it is released, so the block is
    // freed here only when creation fails.
    HRESULT hr = CreateStreamOnHGlobal(block, TRUE, &opened);
    if (FAILED(hr)) {
        GlobalFree(block);
        return m_failure = hr;
    }
    // The stream is as long as the block, which may be rounded up.
    ULARGE_INTEGER size;
    size.QuadPart = bytes.size();
    opened->SetSize(size);
    m_bytes = standin::ComRef<IStream>(opened);
    m_failure = S_OK;
    return S_OK;
}

// Each delegating call opens the stream first. The seek position therefore lives in the memory
// stream and is shared by Read, Seek and CopyTo.
HRESULT PictureStream::Read(void* into, ULONG count, ULONG* read)
{
    const HRESULT hr = Opened();
    return FAILED(hr) ? hr : m_bytes->Read(into, count, read);
}

// Writes and resizing are refused, which keeps the picture read-only.
HRESULT PictureStream::Write(const void*, ULONG, ULONG*) { return STG_E_ACCESSDENIED; }

HRESULT PictureStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position)
{
    const HRESULT hr = Opened();
    return FAILED(hr) ? hr : m_bytes->Seek(move, origin, position);
}

HRESULT PictureStream::SetSize(ULARGE_INTEGER) { return STG_E_ACCESSDENIED; }

HRESULT PictureStream::CopyTo(IStream* to, ULARGE_INTEGER count, ULARGE_INTEGER* read, ULARGE_INTEGER* written)
{
    const HRESULT hr = Opened();
    return FAILED(hr) ? hr : m_bytes->CopyTo(to, count, read, written);
}

// Nothing is ever written, so commit and revert have nothing to do.
HRESULT PictureStream::Commit(DWORD) { return S_OK; }

HRESULT PictureStream::Revert() { return S_OK; }

HRESULT PictureStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return STG_E_INVALIDFUNCTION; }

HRESULT PictureStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return STG_E_INVALIDFUNCTION; }

HRESULT PictureStream::Stat(STATSTG* stat, DWORD flags)
{
    const HRESULT hr = Opened();
    return FAILED(hr) ? hr : m_bytes->Stat(stat, flags);
}

// Hands back a clone of the memory stream itself rather than another PictureStream. The clone
// shares the bytes but has its own position.
HRESULT PictureStream::Clone(IStream** copy)
{
    const HRESULT hr = Opened();
    return FAILED(hr) ? hr : m_bytes->Clone(copy);
}
