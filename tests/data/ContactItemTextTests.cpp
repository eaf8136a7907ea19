// A contact item's texts, picture and shared company and categories as it packs them: each read back whole.
#include <memory>
#include <string>
#include <vector>

#include "DataTestSupport.h"
#include "TestImages.h"
#include "VelContactItem.h"
#include "VelPoomSession.h"

namespace {

class ContactItemTextTest : public DataStoreTest {
protected:
    void SetUp() override
    {
        DataStoreTest::SetUp();
        CoInitializeEx(NULL, COINIT_MULTITHREADED);
    }
    void TearDown() override
    {
        LogoffPoom();
        CoUninitialize();
        DataStoreTest::TearDown();
    }

    DWORD Add(const std::wstring& fileAs, const std::wstring& company, const std::wstring& mobile,
              const std::wstring& categories)
    {
        VelDevContact c;
        c.fileAs = fileAs;
        c.company = company;
        c.mobile = mobile;
        c.categories = categories;
        return Store()->AddContact(c);
    }

    std::unique_ptr<VelContactItem> Item(DWORD id) { return std::unique_ptr<VelContactItem>(CreateContactItem(id)); }

    TestMessageWindow m_window;
};

// The name and the number lie side by side in one block, after the picture's
// slot when there is a picture: neither may run into the other or the slot.
TEST_F(ContactItemTextTest, NameAndNumberOfEveryShapeReadBackWholeWithOrWithoutAPicture)
{
    struct Case {
        std::wstring name, number, displayName;
    };
    const Case cases[] = {
        {L"Lee, Ann", L"+44 7700 900123", L"Lee, Ann"},
        {L"Ann", L"", L"Ann"},
        {L"", L"+1", L"+1"},
        {std::wstring(L"ab\0cd", 5),
         std::wstring(L"+1\0"
                      L"2",
                      4),
         std::wstring(L"ab\0cd", 5)},
        {std::wstring(5000, L'\u00e9'), L"+2", std::wstring(5000, L'\u00e9')},
        {std::wstring(70000, L'x'), L"+3", std::wstring(70000, L'x')},
        {L"Bo", std::wstring(70000, L'7'), L"Bo"},
        {L"\U0001F600 \u4e2d\u6587", L"\u0661\u0662", L"\U0001F600 \u4e2d\u6587"},
    };
    for (bool picture : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.displayName.substr(0, 20) + (picture ? L" with a picture" : L""));
            const DWORD id = Add(c.name, L"", c.number, L"");
            if (picture) {
                ASSERT_TRUE(Store()->SetContactPicture(id, MakePng(20, 40), L"png"));
            }
            LogoffPoom();
            ASSERT_TRUE(SUCCEEDED(LogonPoom(&m_window)));
            std::unique_ptr<VelContactItem> item = Item(id);
            ASSERT_TRUE(item);
            EXPECT_EQ(c.displayName, item->GetDisplayNameText());
            EXPECT_EQ(c.number, item->GetPrimaryNumberText());
            EXPECT_EQ(picture, item->GetThumbnail() != nullptr);
            // Made once: the texts stay as they were after the slot changed.
            EXPECT_EQ(picture, item->GetThumbnail() != nullptr);
            EXPECT_EQ(c.displayName, item->GetDisplayNameText());
            EXPECT_EQ(c.number, item->GetPrimaryNumberText());
        }
    }
}

// A reload that gains or loses the picture, or empties both texts, reads
// what the contact holds now.
TEST_F(ContactItemTextTest, AReloadFollowsThePictureAndTextsComingAndGoing)
{
    const DWORD id = Add(L"Lee, Ann", L"", L"+4401", L"");
    ASSERT_TRUE(SUCCEEDED(LogonPoom(&m_window)));
    std::unique_ptr<VelContactItem> item = Item(id);
    ASSERT_TRUE(item);
    ASSERT_EQ(nullptr, item->GetThumbnail());

    ASSERT_TRUE(Store()->SetContactPicture(id, MakePng(40, 20), L"png"));
    item->Load(NULL);
    EXPECT_NE(nullptr, item->GetThumbnail());
    EXPECT_EQ(L"Lee, Ann", item->GetDisplayNameText());
    EXPECT_EQ(L"+4401", item->GetPrimaryNumberText());

    ASSERT_TRUE(Store()->ChangeContact(id, [](VelDevContact& c) {
        c.fileAs.clear();
        c.mobile.clear();
        c.picture.clear();
        return true;
    }));
    item->Load(NULL);
    EXPECT_EQ(nullptr, item->GetThumbnail());
    EXPECT_TRUE(item->GetDisplayNameText().empty());
    EXPECT_TRUE(item->GetPrimaryNumberText().empty());

    ASSERT_TRUE(Store()->ChangeContact(id, [](VelDevContact& c) {
        c.fileAs = L"Ek, Bo";
        c.mobile = L"+4402";
        return true;
    }));
    item->Load(NULL);
    EXPECT_EQ(L"Ek, Bo", item->GetDisplayNameText());
    EXPECT_EQ(L"+4402", item->GetPrimaryNumberText());
}

// Items share what they have alike of company and categories together: one
// company beside different categories, and the same categories beside
// different companies, each item reading its own pair, also after another
// item changed or went.
TEST_F(ContactItemTextTest, EachItemReadsItsOwnCompanyAndCategoriesWhereOnlyOneIsShared)
{
    struct Case {
        const wchar_t* company;
        const wchar_t* categories;
        std::vector<std::wstring> list;
    };
    const Case cases[] = {
        {L"Acme", L"Work", {L"Work"}},
        {L"Acme", L"Golf, Favorites", {L"Golf", L"Favorites"}},
        {L"Acme", L"", {}},
        {L"", L"Work", {L"Work"}},
        {L"Velmora", L"Work", {L"Work"}},
        {L"Acme", L"Work", {L"Work"}},
    };
    std::vector<DWORD> ids;
    for (const Case& c : cases)
        ids.push_back(Add(L"Lee, Ann", c.company, L"+1", c.categories));
    ASSERT_TRUE(SUCCEEDED(LogonPoom(&m_window)));
    std::vector<std::unique_ptr<VelContactItem>> items;
    for (DWORD id : ids) {
        items.push_back(Item(id));
        ASSERT_TRUE(items.back());
    }
    auto expectAsCases = [&](size_t changed) {
        for (size_t i = 0; i < items.size(); ++i) {
            if (i == changed || !items[i])
                continue;
            SCOPED_TRACE(i);
            EXPECT_EQ(cases[i].company, items[i]->GetCompanyText());
            EXPECT_EQ(cases[i].list, items[i]->GetCategoryList());
        }
    };
    expectAsCases(items.size());
    EXPECT_EQ(&items[0]->GetCompanyText(), &items[5]->GetCompanyText()) << "one company and categories, held once";

    ASSERT_TRUE(Store()->ChangeContact(ids[0], [](VelDevContact& c) {
        c.categories = L"Family";
        return true;
    }));
    items[0]->Load(NULL);
    EXPECT_EQ(L"Acme", items[0]->GetCompanyText());
    EXPECT_EQ(std::vector<std::wstring>{L"Family"}, items[0]->GetCategoryList());
    expectAsCases(0);

    items[5].reset();
    items[1].reset();
    expectAsCases(0);
}

}  // namespace
