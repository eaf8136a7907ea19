#pragma once
// The COM classes behind PimStore.h.
#include "PimBackend.h"
#include "PimStore.h"
#include "StandInCom.h"

#include <memory>
#include <vector>

class PimApplication final : public IPimApplication {
public:
    PimApplication();
    STANDIN_IUNKNOWN()
    HRESULT STDMETHODCALLTYPE Logon(HWND window) override;
    HRESULT STDMETHODCALLTYPE Logoff() override;
    HRESULT STDMETHODCALLTYPE GetDefaultFolder(int kind, IPimFolder** folder) override;
    HRESULT STDMETHODCALLTYPE GetItemFromOid(LONG oid, IUnknown** item) override;
    HRESULT STDMETHODCALLTYPE CreateItem(int kind, IUnknown** item) override;

    void SetNotificationMask(ULONG mask);
    // Posts the change message to every logged-on window whose mask asks for it.
    static void Broadcast(PimChangeKind kind, LONG oid, bool local);

private:
    ~PimApplication();
    HRESULT InterfaceTable(REFIID riid, void** out);
    bool LoggedOn();

    standin::RefCount m_refs;
    HWND m_window = nullptr;
    ULONG m_mask = 0;
    pimbackend::Watching m_watching;
};

class PimFolder final : public IPimFolder, public IPimItem {
public:
    explicit PimFolder(PimApplication* application);
    STANDIN_IUNKNOWN()
    HRESULT STDMETHODCALLTYPE get_Items(IPimItemCollection** items) override;
    HRESULT STDMETHODCALLTYPE SetProps(ULONG flags, WORD count, PimPropValue* values) override;
    HRESULT STDMETHODCALLTYPE Edit(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Display(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddCategory(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveCategory(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Save() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OpenProperty(ULONG, DWORD, IStream**) override { return E_NOTIMPL; }

private:
    ~PimFolder() = default;
    HRESULT InterfaceTable(REFIID riid, void** out);

    standin::RefCount m_refs;
    standin::ComRef<PimApplication> m_application;
};

class PimItemCollection final : public IPimItemCollection {
public:
    PimItemCollection() = default;
    STANDIN_IUNKNOWN()
    HRESULT STDMETHODCALLTYPE get_Count(int* count) override;
    HRESULT STDMETHODCALLTYPE Item(int position, IUnknown** item) override;

private:
    ~PimItemCollection() = default;
    HRESULT InterfaceTable(REFIID riid, void** out);
    bool Refresh();

    standin::RefCount m_refs;
    standin::Lock m_lock;
    LONG m_generation = -1;
    // The listing: the oids in the collection's order. The records read to
    // make it are kept until every position has been handed out once, so a
    // listing read through holds the oids alone; an item asked for again
    // after that is read afresh.
    std::vector<LONG> m_oids;
    pimbackend::ContactListing m_listing;
    std::vector<bool> m_handed;  // by position, while the listing is kept
    size_t m_unhanded = 0;
    // The one handed out last when the listing went: a reader asks for the
    // same item twice in a row (the program, for a favourite's second row).
    bool m_hasLast = false;
    size_t m_lastAt = 0;
    PimContactRecord m_last;
    DWORD m_unreadable = 0;  // for tests: the oid that cannot be had, as of the listing
    pimbackend::Watching m_watching;
};

class PimContact final : public IPimContact, public IPimItem {
public:
    explicit PimContact(const PimContactRecord& record);
    STANDIN_IUNKNOWN()
    HRESULT STDMETHODCALLTYPE get_Oid(LONG* oid) override;
    HRESULT STDMETHODCALLTYPE get_FileAs(BSTR* text) override;
    HRESULT STDMETHODCALLTYPE get_FirstName(BSTR* text) override;
    HRESULT STDMETHODCALLTYPE get_LastName(BSTR* text) override;
    HRESULT STDMETHODCALLTYPE get_CompanyName(BSTR* text) override;
    HRESULT STDMETHODCALLTYPE get_MobileTelephoneNumber(BSTR* text) override;
    HRESULT STDMETHODCALLTYPE get_BusinessTelephoneNumber(BSTR* text) override;
    HRESULT STDMETHODCALLTYPE get_HomeTelephoneNumber(BSTR* text) override;
    HRESULT STDMETHODCALLTYPE get_Categories(BSTR* text) override;

    HRESULT STDMETHODCALLTYPE SetProps(ULONG flags, WORD count, PimPropValue* values) override;
    HRESULT STDMETHODCALLTYPE Edit(HWND owner) override;
    HRESULT STDMETHODCALLTYPE Display(HWND owner) override;
    HRESULT STDMETHODCALLTYPE AddCategory(LPCWSTR category) override;
    HRESULT STDMETHODCALLTYPE RemoveCategory(LPCWSTR category) override;
    HRESULT STDMETHODCALLTYPE Save() override;
    HRESULT STDMETHODCALLTYPE OpenProperty(ULONG propid, DWORD access, IStream** stream) override;

private:
    ~PimContact() = default;
    HRESULT InterfaceTable(REFIID riid, void** out);
    HRESULT Field(std::wstring PimContactRecord::*field, BSTR* text);
    HRESULT SaveLocked();

    standin::RefCount m_refs;
    standin::Lock m_lock;
    PimContactRecord m_record;
    PimContactRecord m_saved;  // as fetched or last saved: what a save compares with
};

// A contact's picture as a stream, read from the store at its first use: a
// program may hold the streams of many contacts and read only those it shows.
class PictureStream final : public IStream {
public:
    // picture: the file name the contact's record gives.
    explicit PictureStream(const std::wstring& picture);
    STANDIN_IUNKNOWN()
    HRESULT STDMETHODCALLTYPE Read(void* into, ULONG count, ULONG* read) override;
    HRESULT STDMETHODCALLTYPE Write(const void* from, ULONG count, ULONG* written) override;
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override;
    HRESULT STDMETHODCALLTYPE CopyTo(IStream* to, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                                     ULARGE_INTEGER* written) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Revert() override;
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) override;
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) override;
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Clone(IStream** copy) override;

private:
    ~PictureStream() = default;
    HRESULT InterfaceTable(REFIID riid, void** out);
    // The bytes, read at the first call that needs them; the failure of that read, kept.
    HRESULT Opened();

    standin::RefCount m_refs;
    standin::Lock m_lock;
    // A program may hold the stream of every contact with a picture: it keeps the name alone.
    std::wstring m_picture;
    standin::ComRef<IStream> m_bytes;
    HRESULT m_failure = S_OK;
};

// The failure a test switched on for logging on, else S_OK.
HRESULT PimLogonFault();
