#pragma once
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VelComRef.h"
#include "VelDataItem.h"

struct IImage;
struct IPimContact;

// One contact as the lists show it. The item keeps no POOM object: whatever
// acts on the contact again fetches it afresh by id.
class VelContactItem : public VelDataItem {
public:
    // Takes over the reference it is given and releases it.
    explicit VelContactItem(IPimContact* contact);
    VelContactItem(const VelContactItem&) = delete;
    VelContactItem& operator=(const VelContactItem&) = delete;
    ~VelContactItem() override;

    // With null, fetches the contact by id; a contact no longer there sets
    // the missing flag and changes nothing else.
    void Load(IPimContact* contact);
    // A new item of the contact as it is now; null when it is gone.
    VelContactItem* Reload() const;
    static bool Exists(int32_t id);
    // The side of the square a thumbnail is made to fit, given by the views
    // that draw it; until then, and with 0, no thumbnail is made.
    static void SetThumbnailSide(int pixels);

    // Open the platform's editor or card; true when the platform says the
    // user changed something.
    bool Edit(HWND owner);
    bool Display(HWND owner);

    // Whether "Favorites" is one of the contact's categories, read afresh.
    bool IsFavorite() const;
    // Adds or removes the category and saves; the field follows a success.
    void SetFavorite(bool favorite);

    int32_t GetId() const { return m_id; }
    std::wstring_view GetDisplayNameText() const
    {
        return m_block ? std::wstring_view(TextsAt(), Length(0)) : std::wstring_view();
    }
    std::wstring_view GetPrimaryNumberText() const
    {
        return m_block ? std::wstring_view(TextsAt() + Length(0), Length(1)) : std::wstring_view();
    }
    const std::wstring& GetCompanyText() const;
    const std::vector<std::wstring>& GetCategoryList() const;
    // The thumbnail, owned by the item and made at the first call; null when
    // the contact has no picture.
    IImage* GetThumbnail() const;
    bool GetFavorite() const { return m_favorite; }
    bool IsMissing() const { return m_missing; }

    // Read from the contact afresh; empty when it cannot be had.
    std::wstring GetMobileNumber() const;
    std::wstring GetWorkNumber() const;
    std::wstring GetHomeNumber() const;
    std::wstring GetCompany() const;
    std::wstring GetPrimaryNumber() const;
    std::wstring GetDisplayName() const;
    std::vector<std::wstring> GetCategories() const;
    // The full-size picture, the caller's reference; null when none.
    IImage* GetPicture() const;

private:
    VelComRef<IPimContact> GetContact() const;
    // The one block that holds the item's texts: the picture's slot (a
    // VelComRef<IUnknown>) when the contact has a picture; the lengths of the
    // name and the number, 16 bits each, or 32 bits each when one of them is
    // longer than that holds; then the name and the number side by side.
    const char* LengthsAt() const { return m_block + (m_hasPicture ? sizeof(VelComRef<IUnknown>) : 0); }
    size_t Length(int which) const
    {
        if (m_longTexts) {
            uint32_t length;
            memcpy(&length, LengthsAt() + which * sizeof length, sizeof length);
            return length;
        }
        uint16_t length;
        memcpy(&length, LengthsAt() + which * sizeof length, sizeof length);
        return length;
    }
    const wchar_t* TextsAt() const
    {
        return reinterpret_cast<const wchar_t*>(LengthsAt() +
                                                (m_longTexts ? 2 * sizeof(uint32_t) : 2 * sizeof(uint16_t)));
    }
    VelComRef<IUnknown>* PictureSlot() const;
    void SetTexts(const std::wstring& name, const std::wstring& number, VelComRef<IUnknown> picture);
    void FreeTexts();

    // A list holds one item a contact, so it is kept small: the texts in one
    // block, the fields many contacts have alike held once.
    int32_t m_id;
    bool m_favorite : 1;
    bool m_missing : 1;
    bool m_hasPicture : 1;
    bool m_longTexts : 1;
    // Whether the picture's slot holds the thumbnail yet: it holds the
    // picture's stream until the thumbnail is made of it.
    mutable bool m_thumbnailMade : 1;
    char* m_block;  // null when both texts are empty and there is no picture
    // The company and the categories, shared by every item that has both
    // alike: an address book names few. Null when it has neither.
    const struct SharedProfile* m_profile;
};

// A new item for the contact with this id; null when there is none.
VelContactItem* CreateContactItem(int32_t id);
// Opens the platform's editor on a new contact; its item when one was saved.
VelContactItem* CreateNewContact(HWND owner);
