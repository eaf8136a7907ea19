/*
 * Builds the compact row item for one POOM contact and answers the lists' questions about it. Load
 * reads the contact once and keeps the display name, the primary number and the picture stream in
 * one heap block. It also holds a pooled profile for the company and categories text, shared by
 * items through a spin-locked map with a holder count. The thumbnail is made from the kept stream
 * at the first GetThumbnail. The other getters, and Edit, Display and SetFavorite, fetch the
 * contact again by id through the POOM session, so the item keeps no POOM object between calls.
 */
#include "VelContactItem.h"

#include <Imaging.h>
#include <PimStore.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <new>

#include "VelComRef.h"
#include "VelPoomSession.h"
#include "VelSpinLock.h"

// What items of the same company and categories share.
struct SharedProfile {
    // The number of items holding this entry; the entry is erased when it falls to 0.
    size_t holders = 0;
    // The categories text, split once and filled in only by the first holder.
    std::vector<std::wstring> categories;
    // Points at the map's own key; map nodes do not move, so it stays valid until the entry is
    // erased.
    const std::pair<std::wstring, std::wstring>* key = nullptr;  // the pool's: the company, the categories text
};

namespace {

const wchar_t kFavoritesCategory[] = L"Favorites";
const wchar_t kCategorySeparator[] = L", ";

// A pointer to one of the contact's text getters, so that one reader serves them all.
typedef HRESULT (STDMETHODCALLTYPE IPimContact::*TextProperty)(BSTR*);

// Copies the BSTR by its stored length, so embedded nulls are kept, then frees it. A null contact,
// a failed getter or a null BSTR each give an empty string.
std::wstring ReadText(IPimContact* contact, TextProperty property)
{
    BSTR text = NULL;
    if (!contact || FAILED((contact->*property)(&text)) || !text)
        return std::wstring();
    const std::wstring copy(text, SysStringLen(text));
    SysFreeString(text);
    return copy;
}

// Every part counts, empty ones and blanks too, as the contacts server and
// the device tool split and join the text (tests/pim/CategoryTextCases.h).
std::vector<std::wstring> SplitCategories(const std::wstring& text)
{
    std::vector<std::wstring> categories;
    // An empty text gives no parts at all, not one empty part.
    if (text.empty())
        return categories;
    const size_t separator = wcslen(kCategorySeparator);
    size_t start = 0;
    // For "A, , B" the separator is found at 1 and at 3, giving "A" and then ""; the tail pushed
    // after the loop adds "B".
    for (size_t at; (at = text.find(kCategorySeparator, start)) != std::wstring::npos; start = at + separator)
        categories.push_back(text.substr(start, at - start));
    categories.push_back(text.substr(start));
    return categories;
}

// A whole category: "MyFavorites" is not one, and could never be unmarked.
bool HoldsFavorites(const std::wstring& text)
{
    for (const std::wstring& category : SplitCategories(text)) {
        if (category == kFavoritesCategory)
            return true;
    }
    return false;
}

const std::wstring& NoText()
{
    // Made once and never freed, like the pool below, so the reference stays good however late an
    // item asks for it.
    static const std::wstring* none = new std::wstring;
    return *none;
}

const std::vector<std::wstring>& NoCategories()
{
    static const std::vector<std::wstring>* none = new std::vector<std::wstring>;
    return *none;
}

// The pool of profiles, by the company and the categories text they were
// made of; an entry goes with the last item that holds it. Made on first use
// and never freed: items may outlive every static destructor.
typedef std::map<std::pair<std::wstring, std::wstring>, SharedProfile> ProfilePool;

// Guards the pool and every profile's holder count.
VelSpinLock s_poolLock;

// Items are read on the loader threads as well as the main one.
struct PoolLock : VelSpinLock::Guard {
    PoolLock() : VelSpinLock::Guard(s_poolLock) {}
};

ProfilePool& Profiles()
{
    static ProfilePool* pool = new ProfilePool;
    return *pool;
}

// The shared profile, held once more; null for no company and no categories.
const SharedProfile* HoldProfile(const std::wstring& company, const std::wstring& categories)
{
    if (company.empty() && categories.empty())
        return nullptr;
    // Split before the lock is taken, so the lock is held only for the map work.
    std::vector<std::wstring> list = SplitCategories(categories);
    PoolLock lock;
    // emplace returns the existing entry when the pair is there already, and the new profile is
    // dropped. For two items with company "Acme" and categories "Work", the first makes the entry
    // with 1 holder and the second finds it and raises it to 2.
    ProfilePool::iterator entry = Profiles().emplace(std::make_pair(company, categories), SharedProfile()).first;
    SharedProfile& held = entry->second;
    // Only the first holder fills the entry; later holders reuse its split list.
    if (!held.holders) {
        held.categories = std::move(list);
        held.key = &entry->first;
    }
    ++held.holders;
    return &held;
}

void LetGoProfile(const SharedProfile* profile)
{
    if (!profile)
        return;
    PoolLock lock;
    // Items see the profile as const; its count is changed only here, under the lock.
    SharedProfile* held = const_cast<SharedProfile*>(profile);
    if (--held->holders == 0)
        Profiles().erase(*held->key);
}

VelComRef<IPimItem> ItemOf(IUnknown* object)
{
    VelComRef<IPimItem> item;
    if (object)
        object->QueryInterface(IID_IPimItem, item.ReceiveVoid());
    return item;
}

VelComRef<IPimContact> ContactOf(IUnknown* object)
{
    VelComRef<IPimContact> contact;
    if (object)
        object->QueryInterface(IID_IPimContact, contact.ReceiveVoid());
    return contact;
}

// Null when the session is not logged on, when the id names no item, or when the item is not a
// contact.
VelComRef<IPimContact> FetchContact(int32_t id)
{
    IPimApplication* application = GetPoomApplication();
    VelComRef<IUnknown> object;
    if (!application || FAILED(application->GetItemFromOid(id, object.Receive())) || !object)
        return VelComRef<IPimContact>();
    return ContactOf(object.Get());
}

// What read gives for the contact fetched afresh (null when it is gone).
template <typename Read>
auto WithContact(int32_t id, Read read) -> decltype(read(static_cast<IPimContact*>(NULL)))
{
    // The contact is released when this returns, so read must not keep the raw pointer beyond its
    // call.
    const VelComRef<IPimContact> contact = FetchContact(id);
    return read(contact.Get());
}

std::wstring ReadFreshText(int32_t id, TextProperty property)
{
    return WithContact(id, [property](IPimContact* contact) { return ReadText(contact, property); });
}

// S_FALSE reports that nothing changed.
bool Changed(HRESULT result) { return SUCCEEDED(result) && result != S_FALSE; }

// The platform's editor or card on the contact.
bool OpenUi(IUnknown* contact, HRESULT (STDMETHODCALLTYPE IPimItem::*open)(HWND), HWND owner)
{
    const VelComRef<IPimItem> item = ItemOf(contact);
    return item && Changed((item.Get()->*open)(owner));
}

// The picture's stream, null when the contact has none; the store reads it
// when an image is made of it.
VelComRef<IStream> PictureStreamOf(IPimContact* contact)
{
    VelComRef<IStream> stream;
    const VelComRef<IPimItem> item = ItemOf(contact);
    if (item && FAILED(item->OpenProperty(kPimPropPicture, GENERIC_READ, stream.Receive())))
        stream.Detach();
    return stream;
}

VelComRef<IImage> ImageOf(IStream* stream)
{
    VelComRef<IImage> image;
    VelComRef<IImagingFactory> factory;
    if (stream &&
        SUCCEEDED(::CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
                                     factory.ReceiveVoid())) &&
        factory) {
        if (FAILED(factory->CreateImageFromStream(stream, image.Receive())))
            image.Detach();
    }
    return image;
}

VelComRef<IImage> PictureOf(IPimContact* contact)
{
    const VelComRef<IStream> stream = PictureStreamOf(contact);
    return ImageOf(stream.Get());
}

// Read on the data thread as items are made there.
std::atomic<int> s_thumbnailSide(0);

// Fits the picture into a square whose side is set by SetThumbnailSide, keeping its ratio. With
// side 64, a 200 by 100 picture gives 64 by 32, and a 100 by 200 picture gives 32 by 64. The
// caller gets the thumbnail's reference; the result is null when no side is set or the platform
// fails.
IImage* ThumbnailOf(IImage* picture)
{
    ImageInfo info = {};
    IImage* thumbnail = NULL;
    // A picture without a size has no ratio to keep.
    const int size = s_thumbnailSide.load();
    if (size > 0 && SUCCEEDED(picture->GetImageInfo(&info)) && info.Width && info.Height) {
        const float ratio = static_cast<float>(info.Height) / static_cast<float>(info.Width);
        const UINT width = ratio > 1 ? static_cast<UINT>(size / ratio) : static_cast<UINT>(size);
        const UINT height = ratio > 1 ? static_cast<UINT>(size) : static_cast<UINT>(size * ratio);
        if (FAILED(picture->GetThumbnail(width, height, &thumbnail)))
            thumbnail = NULL;
    }
    return thumbnail;
}

// Takes the first text that is not empty: the file-as text, then "Last, First" (or either name
// alone), then the company, then the primary number. With first "Ann" and last "Lee" it gives
// "Lee, Ann".
std::wstring DisplayNameOf(IPimContact* contact, const std::wstring& company, const std::wstring& primaryNumber)
{
    const std::wstring fileAs = ReadText(contact, &IPimContact::get_FileAs);
    if (!fileAs.empty())
        return fileAs;
    const std::wstring first = ReadText(contact, &IPimContact::get_FirstName);
    const std::wstring last = ReadText(contact, &IPimContact::get_LastName);
    if (!last.empty())
        return first.empty() ? last : last + kCategorySeparator + first;
    if (!first.empty())
        return first;
    return company.empty() ? primaryNumber : company;
}

std::wstring PrimaryNumberOf(IPimContact* contact)
{
    // Mobile first, then work, then home; the first one that is not empty wins.
    const TextProperty numbers[] = {&IPimContact::get_MobileTelephoneNumber, &IPimContact::get_BusinessTelephoneNumber,
                                    &IPimContact::get_HomeTelephoneNumber};
    for (TextProperty number : numbers) {
        const std::wstring text = ReadText(contact, number);
        if (!text.empty())
            return text;
    }
    return std::wstring();
}

}  // namespace

VelContactItem::VelContactItem(IPimContact* contact)
    : m_id(0), m_favorite(false), m_missing(true), m_hasPicture(false), m_longTexts(false), m_thumbnailMade(false),
      m_block(nullptr), m_profile(nullptr)
{
    // Takes over the caller's reference and releases it when the constructor ends; Load only
    // borrows it, so no second fetch happens.
    const VelComRef<IPimContact> owned(contact);
    LONG id = 0;
    if (contact && SUCCEEDED(contact->get_Oid(&id)))
        m_id = id;
    Load(owned.Get());
}

void VelContactItem::SetThumbnailSide(int pixels) { s_thumbnailSide.store(pixels); }

VelContactItem::~VelContactItem()
{
    // Releases the picture or thumbnail with the block, then lets go of the shared profile.
    FreeTexts();
    LetGoProfile(m_profile);
}

VelComRef<IUnknown>* VelContactItem::PictureSlot() const
{
    // Only a block made with a picture begins with the slot.
    return m_hasPicture ? reinterpret_cast<VelComRef<IUnknown>*>(m_block) : nullptr;
}

namespace {

template <typename Length>
void WriteLengths(char* at, size_t name, size_t number)
{
    // Written with memcpy, as Length reads them back, so the char block is never accessed as
    // another type.
    const Length lengths[2] = {Length(name), Length(number)};
    memcpy(at, lengths, sizeof lengths);
}

}  // namespace

void VelContactItem::SetTexts(const std::wstring& name, const std::wstring& number, VelComRef<IUnknown> picture)
{
    // FreeTexts clears m_hasPicture, so the flag is set only after it runs.
    FreeTexts();
    m_hasPicture = bool(picture);
    m_thumbnailMade = false;
    // Nothing to keep: m_block stays null and both views read as empty.
    if (name.empty() && number.empty() && !m_hasPicture)
        return;
    // Both lengths share one width: 16 bits, unless either text is longer than 65535 characters.
    m_longTexts = name.size() > UINT16_MAX || number.size() > UINT16_MAX;
    const size_t slot = m_hasPicture ? sizeof(VelComRef<IUnknown>) : 0;
    const size_t lengths = m_longTexts ? 2 * sizeof(uint32_t) : 2 * sizeof(uint16_t);
    // For name "Ann", number "555" and no picture, the size is 0 + 4 + 6 * 2 = 16 bytes, with
    // 2-byte wchar_t.
    m_block = static_cast<char*>(::operator new(slot + lengths + (name.size() + number.size()) * sizeof(wchar_t)));
    if (m_hasPicture)
        new (m_block) VelComRef<IUnknown>(std::move(picture));
    if (m_longTexts)
        WriteLengths<uint32_t>(m_block + slot, name.size(), number.size());
    else
        WriteLengths<uint16_t>(m_block + slot, name.size(), number.size());
    wchar_t* chars = reinterpret_cast<wchar_t*>(m_block + slot + lengths);
    std::copy(name.begin(), name.end(), chars);
    // The number follows the name directly and no terminators are stored; the views rely on the
    // kept lengths.
    std::copy(number.begin(), number.end(), chars + name.size());
}

void VelContactItem::FreeTexts()
{
    // The slot is found before m_hasPicture is cleared, because PictureSlot goes by that flag.
    if (VelComRef<IUnknown>* slot = PictureSlot())
        slot->~VelComRef<IUnknown>();
    ::operator delete(m_block);
    m_block = nullptr;
    m_hasPicture = false;
    m_longTexts = false;
}

VelComRef<IPimContact> VelContactItem::GetContact() const { return FetchContact(m_id); }

void VelContactItem::Load(IPimContact* contact)
{
    // A contact that is given is used as is. With null, the contact is fetched by id and held only
    // for this call.
    const VelComRef<IPimContact> fetched = contact ? VelComRef<IPimContact>() : GetContact();
    IPimContact* source = contact ? contact : fetched.Get();
    if (!source) {
        // The kept texts, profile and favourite flag stay as they were.
        m_missing = true;
        return;
    }
    m_missing = false;
    const std::wstring company = ReadText(source, &IPimContact::get_CompanyName);
    const std::wstring number = PrimaryNumberOf(source);
    const std::wstring categories = ReadText(source, &IPimContact::get_Categories);
    // The new profile is held before the old one is let go. When both are the same entry, its
    // count never reaches 0, so it is not erased and rebuilt.
    const SharedProfile* held = HoldProfile(company, categories);
    LetGoProfile(m_profile);
    m_profile = held;
    // The thumbnail is made when the row is first drawn: a list loads every
    // contact and shows a few.
    SetTexts(DisplayNameOf(source, company, number), number, VelComRef<IUnknown>(PictureStreamOf(source).Detach()));
    // Cached here for the rows; IsFavorite reads the store afresh.
    m_favorite = HoldsFavorites(categories);
}

IImage* VelContactItem::GetThumbnail() const
{
    VelComRef<IUnknown>* slot = PictureSlot();
    if (!slot)
        return nullptr;
    if (!m_thumbnailMade) {
        // The slot holds the stream until now.
        const VelComRef<IImage> picture = ImageOf(static_cast<IStream*>(slot->Get()));
        // Reset releases the stream. From then on the slot owns the thumbnail, or null when the
        // stream could not be decoded or no side is set.
        slot->Reset(picture ? ThumbnailOf(picture.Get()) : NULL);
        // Set even when no thumbnail came, so a failed picture is not decoded again at every draw.
        m_thumbnailMade = true;
    }
    return static_cast<IImage*>(slot->Get());
}

// The company is the first half of the pool's key; an item with no profile gets a shared empty
// string.
const std::wstring& VelContactItem::GetCompanyText() const { return m_profile ? m_profile->key->first : NoText(); }

const std::vector<std::wstring>& VelContactItem::GetCategoryList() const
{
    return m_profile ? m_profile->categories : NoCategories();
}

VelContactItem* VelContactItem::Reload() const { return CreateContactItem(m_id); }

bool VelContactItem::Exists(int32_t id)
{
    IPimApplication* application = GetPoomApplication();
    VelComRef<IUnknown> object;
    // The object is only probed, and it is released on return.
    return application && SUCCEEDED(application->GetItemFromOid(id, object.Receive())) && object;
}

bool VelContactItem::Edit(HWND owner)
{
    return WithContact(m_id, [owner](IPimContact* contact) { return OpenUi(contact, &IPimItem::Edit, owner); });
}

bool VelContactItem::Display(HWND owner)
{
    return WithContact(m_id, [owner](IPimContact* contact) { return OpenUi(contact, &IPimItem::Display, owner); });
}

bool VelContactItem::IsFavorite() const { return HoldsFavorites(ReadFreshText(m_id, &IPimContact::get_Categories)); }

void VelContactItem::SetFavorite(bool favorite)
{
    const VelComRef<IPimContact> contact = GetContact();
    const VelComRef<IPimItem> item = ItemOf(contact.Get());
    if (item) {
        const HRESULT result =
            favorite ? item->AddCategory(kFavoritesCategory) : item->RemoveCategory(kFavoritesCategory);
        // On failure m_favorite keeps its value. On success it is read back from the store rather
        // than taken from favorite.
        if (SUCCEEDED(result)) {
            item->Save();
            m_favorite = IsFavorite();
        }
    }
}

std::wstring VelContactItem::GetMobileNumber() const
{
    return ReadFreshText(m_id, &IPimContact::get_MobileTelephoneNumber);
}

std::wstring VelContactItem::GetWorkNumber() const
{
    return ReadFreshText(m_id, &IPimContact::get_BusinessTelephoneNumber);
}

std::wstring VelContactItem::GetHomeNumber() const
{
    return ReadFreshText(m_id, &IPimContact::get_HomeTelephoneNumber);
}

std::wstring VelContactItem::GetCompany() const { return ReadFreshText(m_id, &IPimContact::get_CompanyName); }

std::wstring VelContactItem::GetPrimaryNumber() const
{
    return WithContact(m_id, [](IPimContact* contact) { return contact ? PrimaryNumberOf(contact) : std::wstring(); });
}

std::wstring VelContactItem::GetDisplayName() const
{
    return WithContact(m_id, [this](IPimContact* contact) {
        // The company comes from the cached profile; the names and the number come from the fresh
        // contact.
        return contact ? DisplayNameOf(contact, GetCompanyText(), PrimaryNumberOf(contact)) : std::wstring();
    });
}

std::vector<std::wstring> VelContactItem::GetCategories() const
{
    return SplitCategories(ReadFreshText(m_id, &IPimContact::get_Categories));
}

IImage* VelContactItem::GetPicture() const
{
    // Detach passes the image's reference to the caller.
    return WithContact(m_id, [](IPimContact* contact) { return PictureOf(contact).Detach(); });
}

VelContactItem* CreateContactItem(int32_t id)
{
    VelComRef<IPimContact> contact = FetchContact(id);
    return contact ? new (std::nothrow) VelContactItem(contact.Detach()) : NULL;
}

VelContactItem* CreateNewContact(HWND owner)
{
    IPimApplication* application = GetPoomApplication();
    VelComRef<IUnknown> object;
    if (!application || FAILED(application->CreateItem(kPimItemContact, object.Receive())) || !object)
        return NULL;
    // A contact is kept only when the editor reports a change, so a cancelled editor yields null.
    VelComRef<IPimContact> contact =
        OpenUi(object.Get(), &IPimItem::Edit, owner) ? ContactOf(object.Get()) : VelComRef<IPimContact>();
    // The creation's reference is released before the item is made; the item holds none once its
    // constructor ends.
    object.Reset();
    return contact ? new (std::nothrow) VelContactItem(contact.Detach()) : NULL;
}
