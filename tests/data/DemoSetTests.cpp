// The demo data set that kldevice.exe seeds, read through every source as the
// program's first loads read it.
#include <memory>

#include "PhoneKeyGuard.h"
#include "DataTestSupport.h"
#include "VelCallItem.h"
#include "VelContactItem.h"
#include "VelCreateDataTable.h"
#include "VelDataTable.h"
#include "VelPoomSession.h"
#include "VelSmsItem.h"
#include "VelSmsStore.h"

namespace {

class DemoSetTest : public DataStoreTest {
protected:
    // COM is initialised for the multithreaded apartment before the test logs on. TearDown closes
    // the SMS store and the session before releasing COM, then tears down the base fixture.
    void SetUp() override
    {
        DataStoreTest::SetUp();
        CoInitializeEx(NULL, COINIT_MULTITHREADED);
    }
    void TearDown() override
    {
        CloseSmsStore();
        LogoffPoom();
        CoUninitialize();
        DataStoreTest::TearDown();
    }

    // Every entry of a table of the kind, as the loaders walk it.
    template <typename Item>
    std::vector<std::unique_ptr<Item>> ReadAll(int kind)
    {
        std::vector<std::unique_ptr<Item>> items;
        std::unique_ptr<VelDataTable> table(CreateDataTable(kind));
        EXPECT_TRUE(table);
        if (!table)
            return items;
        while (VelDataItem* item = table->GetEntry()) {
            items.emplace_back(static_cast<Item*>(item));
            table->Seek(1, VelDataTable::kSeekCurrent);
        }
        return items;
    }
};

// Pads the text with ", " at both ends so only a whole entry matches: "Work, Favorites" becomes ",
// Work, Favorites, " and matches, while "MyFavorites" or "Favorites2" does not.
bool WholeFavorites(const std::wstring& categories)
{
    return (L", " + categories + L", ").find(L", Favorites, ") != std::wstring::npos;
}

}  // namespace

TEST_F(DemoSetTest, EverySourceReadsAllOfItNewestFirst)
{
    {
        PhoneKeyGuard phoneKey;  // seeding sets the missed-call count
        ASSERT_EQ(0, RunKlDevice(L"seed --force"));
    }
    // A snapshot of what seeding wrote; every count read below is compared against it.
    const VelDevStoreData stored = Store()->Snapshot();
    TestMessageWindow window;
    ASSERT_TRUE(SUCCEEDED(LogonPoom(&window)));
    OpenSmsStore();

    const auto contacts = ReadAll<VelContactItem>(kContactsTable);
    ASSERT_EQ(stored.contacts.size(), contacts.size());
    size_t favourites = 0, pictures = 0;
    for (const auto& kv : stored.contacts) {
        favourites += WholeFavorites(kv.second.categories);
        pictures += !kv.second.picture.empty();
    }
    size_t favouriteItems = 0, thumbnails = 0;
    for (const auto& item : contacts) {
        favouriteItems += item->GetFavorite();
        thumbnails += item->GetThumbnail() != NULL;
        EXPECT_FALSE(item->GetDisplayNameText().empty()) << item->GetId();
    }
    EXPECT_EQ(favourites, favouriteItems);
    EXPECT_EQ(pictures, thumbnails);
    EXPECT_GT(thumbnails, 0u);

    const auto calls = ReadAll<VelCallItem>(kCallsTable);
    ASSERT_EQ(stored.calls.size(), calls.size());
    // Calls must come newest first: no call may start before the one listed after it.
    for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_FALSE(calls[i - 1]->GetStart() < calls[i]->GetStart()) << i;

    const auto messages = ReadAll<VelSmsItem>(kMessagesTable);
    size_t shown = 0, unread = 0;
    for (const auto& kv : stored.messages) {
        // Only inbox and sent messages are listed, and only unread inbox messages count as unread.
        const bool listed = kv.second.folder == kDevSmsInbox || kv.second.folder == kDevSmsSent;
        shown += listed;
        unread += listed && kv.second.folder == kDevSmsInbox && !kv.second.IsRead();
    }
    ASSERT_EQ(shown, messages.size());
    size_t unreadItems = 0;
    for (size_t i = 0; i < messages.size(); ++i) {
        unreadItems += messages[i]->IsUnread();
        if (i > 0) {
            EXPECT_FALSE(messages[i - 1]->GetDeliveryTime() < messages[i]->GetDeliveryTime()) << i;
        }
    }
    EXPECT_EQ(unread, unreadItems);
    // The seeded set must hold unread messages and pictures, so the matching counts cannot pass by
    // being zero.
    EXPECT_GT(unreadItems, 0u);
    EXPECT_TRUE(DebugLines().empty());
}
