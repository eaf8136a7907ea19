// The contacts server driven as the program's data thread and views use it.
#include "CategoryTextCases.h"
#include "PimTestSupport.h"

#include <PimStore.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Ref owns one COM interface pointer and gives that reference back with Release when it is
// destroyed or reset. It never calls AddRef itself, so each pointer put into it must already carry
// a reference the holder may release.
template <class T>
struct Ref {
    T* p = nullptr;
    ~Ref()
    {
        if (p)
            p->Release();
    }
    // The raw slot is handed over as it is: a pointer held at that moment is not released first,
    // so this is meant for a slot that is empty or has just been reset.
    T** out() { return &p; }
    T* operator->() const { return p; }
    // Clears the slot after releasing, so the destructor does not release the same pointer a
    // second time; TearDown uses it to drop objects in a set order.
    void reset()
    {
        if (p)
            p->Release();
        p = nullptr;
    }
};

// Copies exactly SysStringLen characters, so embedded nulls are kept, then frees the BSTR the
// caller owned. A null BSTR gives an empty string, so a failed getter that left its output null
// reads back as "".
std::wstring Take(BSTR text)
{
    std::wstring s = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return s;
}

// One change message as WaitForChange removed it from the queue: the message id and the oid
// carried in wParam.
struct Posted {
    UINT message;
    WPARAM oid;
};

// Each test gets its own device store through m_device, a message-only window that receives the
// server's change messages on the test thread, and the application and collection it logs on with.
class PoomTest : public ::testing::Test {
protected:
    PoomTest() : m_device(L"vel-pim") {}
    void SetUp() override
    {
        // COM is started before any CoCreateInstance in the test; TearDown ends it only after both
        // interfaces are released.
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // With HWND_MESSAGE as parent the window is never shown but still receives posted
        // messages, and since it is made on the test thread, WaitForChange can pull them with
        // PeekMessage.
        m_window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_TRUE(m_window);
    }
    void TearDown() override
    {
        // The collection and application are released before the window goes and before
        // CoUninitialize, so no interface outlives the COM start it was made under.
        m_items.reset();
        m_app.reset();
        DestroyWindow(m_window);
        CoUninitialize();
    }

    // Only creates the application, without a logon, and returns the HRESULT so tests can check
    // refused creation as well.
    HRESULT Create()
    {
        return CoCreateInstance(CLSID_PimApplication, nullptr, CLSCTX_INPROC_SERVER, IID_IPimApplication,
                                reinterpret_cast<void**>(m_app.out()));
    }

    // The data thread's log-on: application, logon, contacts folder, its
    // items and the notification mask.
    void LogOn(ULONG mask = kPimNotifyLocal | kPimNotifyRemote)
    {
        // A failing ASSERT here returns from LogOn only; the calling test goes on, with m_app or
        // m_items possibly still empty.
        ASSERT_EQ(S_OK, Create());
        // The window passed here is the one that receives the change messages; a null or
        // non-window handle is refused.
        ASSERT_EQ(S_OK, m_app->Logon(m_window));
        Ref<IPimFolder> folder;
        ASSERT_EQ(S_OK, m_app->GetDefaultFolder(kPimFolderContacts, folder.out()));
        ASSERT_EQ(S_OK, folder->get_Items(m_items.out()));
        Ref<IPimItem> item;
        // The notification mask is set through the folder's IPimItem interface, not through
        // IPimFolder.
        ASSERT_EQ(S_OK, folder->QueryInterface(IID_IPimItem, reinterpret_cast<void**>(item.out())));
        PimPropValue value = {};
        value.propid = kPimPropFolderNotifications;
        value.val.ulVal = mask;
        // One property value, flags 0; the folder accepts only this property, as RefusesBadCalls
        // shows for the picture id.
        ASSERT_EQ(S_OK, item->SetProps(0, 1, &value));
    }

    int Count()
    {
        // Stays -1 when get_Count fails; -1 never equals a real count, so a WaitFor on Count keeps
        // waiting until its bound and then fails.
        int n = -1;
        EXPECT_EQ(S_OK, m_items->get_Count(&n));
        return n;
    }

    // The contact at a 1-based position of the collection.
    void ContactAt(int position, IPimContact** contact)
    {
        Ref<IUnknown> item;
        // Positions run from 1 to the count; 0 and count+1 both fail. On failure *contact is left
        // untouched, which the see lambda relies on.
        ASSERT_EQ(S_OK, m_items->Item(position, item.out()));
        ASSERT_EQ(S_OK, item->QueryInterface(IID_IPimContact, reinterpret_cast<void**>(contact)));
    }

    void ByOid(LONG oid, IPimItem** item)
    {
        Ref<IUnknown> got;
        // Looks the oid up through the application rather than the collection, so it finds any
        // stored contact; each returned item holds its own copy of the fields as of this call.
        ASSERT_EQ(S_OK, m_app->GetItemFromOid(oid, got.out()));
        ASSERT_EQ(S_OK, got->QueryInterface(IID_IPimItem, reinterpret_cast<void**>(item)));
    }

    std::wstring CategoriesOf(LONG oid)
    {
        Ref<IUnknown> got;
        Ref<IPimContact> contact;
        // Fetched anew from the store each time, so the answer is what was saved, not unsaved
        // changes on some item; "<missing>" keeps an unknown oid apart from empty categories.
        if (FAILED(m_app->GetItemFromOid(oid, got.out())))
            return L"<missing>";
        got->QueryInterface(IID_IPimContact, reinterpret_cast<void**>(contact.out()));
        BSTR text = nullptr;
        contact->get_Categories(&text);
        return Take(text);
    }

    // Waits for a change message for `oid` and answers it; 0 when none came.
    UINT WaitForChange(WPARAM oid, DWORD ms = 3000)
    {
        // Holds the message of the last message found for oid; 0 until one arrives.
        UINT got = 0;
        WaitFor(
            [&] {
                MSG msg;
                // Removes only this window's messages in the filtered range. Every removed message
                // goes into m_posted whatever its oid, so a message for another oid is gone from
                // the queue afterwards and only m_posted still shows it.
                while (PeekMessageW(&msg, m_window, 0x8100, 0x8107, PM_REMOVE)) {
                    m_posted.push_back({msg.message, msg.wParam});
                    // Every change message must name the contacts folder in lParam.
                    EXPECT_EQ(kPimFolderContacts, msg.lParam);
                    // When one pass drains several messages for the same oid, the last one wins: a
                    // created message followed by a changed one yields the changed message.
                    if (msg.wParam == oid)
                        got = msg.message;
                }
                return got != 0;
            },
            ms);
        // 0 means nothing for oid arrived within ms; comparing it to an expected kPimMsg value
        // then fails the test.
        return got;
    }

    TestDeviceStore m_device;
    HWND m_window = nullptr;
    Ref<IPimApplication> m_app;
    Ref<IPimItemCollection> m_items;
    // Grows over every WaitForChange call of the test and is never cleared, so the closing loops
    // of a test check every message it saw.
    std::vector<Posted> m_posted;
};

TEST_F(PoomTest, CollectionListsContactsByFileAsWithTheirProperties)
{
    DWORD zed = AddContact(L"Zed, Amy", L"Amy", L"Zed", L"Work");
    // "bell" is lowercase on purpose: in plain code-unit order 'Z' (0x5A) sorts before 'b' (0x62),
    // so bell coming first shows the order ignores case.
    DWORD bell = AddContact(L"bell, Carl", L"Carl", L"Bell");
    {
        // AddContact takes only categories and mobile, so company, work and home numbers are
        // written straight into the stored record before logon.
        VelDevContact c;
        ASSERT_TRUE(TestStore()->FindContact(zed, &c));
        c.company = L"Acme";
        c.mobile = L"+4471";
        c.work = L"+4420";
        c.home = L"+4413";
        ASSERT_TRUE(TestStore()->UpdateContact(c));
    }
    LogOn();
    ASSERT_EQ(2, Count());

    Ref<IPimContact> first, second;
    ContactAt(1, first.out());
    ContactAt(2, second.out());
    LONG oid = 0;
    ASSERT_EQ(S_OK, first->get_Oid(&oid));
    EXPECT_EQ(static_cast<LONG>(bell), oid);  // file-as order ignores case
    ASSERT_EQ(S_OK, second->get_Oid(&oid));
    EXPECT_EQ(static_cast<LONG>(zed), oid);

    struct Getter {
        // A pointer to one BSTR getter of IPimContact; the calling convention must match the
        // interface's for the getters to fit this type.
        HRESULT (STDMETHODCALLTYPE IPimContact::*get)(BSTR*);
        const wchar_t* expected;
    };
    const Getter getters[] = {
        {&IPimContact::get_FileAs, L"Zed, Amy"},
        {&IPimContact::get_FirstName, L"Amy"},
        {&IPimContact::get_LastName, L"Zed"},
        {&IPimContact::get_CompanyName, L"Acme"},
        {&IPimContact::get_MobileTelephoneNumber, L"+4471"},
        {&IPimContact::get_BusinessTelephoneNumber, L"+4420"},
        {&IPimContact::get_HomeTelephoneNumber, L"+4413"},
        {&IPimContact::get_Categories, L"Work"},
    };
    for (const Getter& g : getters) {
        BSTR text = nullptr;
        // Calls the getter through the member pointer on the raw interface held by second.
        ASSERT_EQ(S_OK, (second.p->*g.get)(&text));
        EXPECT_EQ(g.expected, Take(text));
    }
    BSTR empty = nullptr;
    ASSERT_EQ(S_OK, first->get_CompanyName(&empty));
    ASSERT_NE(nullptr, empty);  // an absent value is "", not null
    EXPECT_EQ(L"", Take(empty));

    // Live: a contact added afterwards is counted.
    AddContact(L"Moss, Dan", L"Dan", L"Moss");
    // The contact is added after logon; the count is polled rather than read once, and reaching 3
    // shows the collection follows the store without a new logon.
    EXPECT_TRUE(WaitFor([&] { return Count() == 3; }));
}

TEST_F(PoomTest, RefusesBadCallsWithFailureResults)
{
    ASSERT_EQ(S_OK, Create());
    Ref<IPimFolder> folder;
    // Before Logon, folder requests answer kPimErrNotLoggedOn rather than a general failure.
    EXPECT_EQ(kPimErrNotLoggedOn, m_app->GetDefaultFolder(kPimFolderContacts, folder.out()));
    // A handle value that is not a window is refused just like null.
    EXPECT_EQ(E_INVALIDARG, m_app->Logon(reinterpret_cast<HWND>(0x7654321)));
    EXPECT_EQ(E_INVALIDARG, m_app->Logon(nullptr));
    ASSERT_EQ(S_OK, m_app->Logon(m_window));
    // 9 is not a folder id the server gives out; the failure leaves the out pointer null, as the
    // next line checks.
    EXPECT_TRUE(FAILED(m_app->GetDefaultFolder(9, folder.out())));
    EXPECT_EQ(nullptr, folder.p);
    EXPECT_EQ(E_POINTER, m_app->GetDefaultFolder(kPimFolderContacts, nullptr));
    Ref<IUnknown> item;
    // No contact has been added in this test yet, so neither this oid nor a negative one can be
    // found.
    EXPECT_TRUE(FAILED(m_app->GetItemFromOid(12345, item.out())));
    EXPECT_TRUE(FAILED(m_app->GetItemFromOid(-1, item.out())));
    // CreateItem with type 1 fails and leaves item null.
    EXPECT_TRUE(FAILED(m_app->CreateItem(1, item.out())));
    EXPECT_EQ(nullptr, item.p);

    ASSERT_EQ(S_OK, m_app->GetDefaultFolder(kPimFolderContacts, folder.out()));
    ASSERT_EQ(S_OK, folder->get_Items(m_items.out()));
    // Added after get_Items, leaving one contact; positions 0 and 2 fall outside 1..1 on either
    // side.
    AddContact(L"Only", L"Only", L"");
    EXPECT_TRUE(FAILED(m_items->Item(0, item.out())));
    EXPECT_TRUE(FAILED(m_items->Item(2, item.out())));
    EXPECT_EQ(E_POINTER, m_items->get_Count(nullptr));

    Ref<IPimItem> folderItem;
    ASSERT_EQ(S_OK, folder->QueryInterface(IID_IPimItem, reinterpret_cast<void**>(folderItem.out())));
    // Only the notification property is accepted by the folder: the picture id and a null value
    // array both fail.
    PimPropValue other = {};
    other.propid = kPimPropPicture;
    EXPECT_TRUE(FAILED(folderItem->SetProps(0, 1, &other)));
    EXPECT_TRUE(FAILED(folderItem->SetProps(0, 1, nullptr)));
    // No interface it does not have.
    Ref<IUnknown> none;
    EXPECT_EQ(E_NOINTERFACE, folder->QueryInterface(IID_IPimContact, reinterpret_cast<void**>(none.out())));

    ASSERT_EQ(S_OK, m_app->Logoff());
    // Logging off twice: the second call reports not logged on instead of succeeding again.
    EXPECT_EQ(kPimErrNotLoggedOn, m_app->Logoff());
}

TEST_F(PoomTest, FavoritesIsAWholeCategoryAndSaveKeepsIt)
{
    struct Case {
        const wchar_t* before;
        bool addSucceeds;
        const wchar_t* afterAdd;
        const wchar_t* afterRemove;
    };
    // Favorites counts only as a whole entry: in the third case "MyFavorites" and "Favorites2" do
    // not match, so it is appended. In the fourth it is already present, so AddCategory fails yet
    // Save still succeeds, and removing it from the middle leaves "Work, Home".
    const Case cases[] = {
        {L"", true, L"Favorites", L""},
        {L"Work", true, L"Work, Favorites", L"Work"},
        {L"MyFavorites, Favorites2", true, L"MyFavorites, Favorites2, Favorites", L"MyFavorites, Favorites2"},
        {L"Work, Favorites, Home", false, L"Work, Favorites, Home", L"Work, Home"},
    };
    std::vector<DWORD> oids;
    for (const Case& c : cases)
        oids.push_back(AddContact(L"F", L"F", L"", c.before));
    LogOn();
    for (size_t i = 0; i < oids.size(); ++i) {
        SCOPED_TRACE(cases[i].before);
        Ref<IPimItem> item;
        ByOid(oids[i], item.out());
        // Only success or failure is compared, not the exact HRESULT.
        EXPECT_EQ(cases[i].addSucceeds, SUCCEEDED(item->AddCategory(L"Favorites")));
        ASSERT_EQ(S_OK, item->Save());
        EXPECT_EQ(cases[i].afterAdd, CategoriesOf(oids[i]));

        Ref<IPimItem> again;
        // Fetched again so the removal works on the text as saved, not on the first item's copy.
        ByOid(oids[i], again.out());
        ASSERT_EQ(S_OK, again->RemoveCategory(L"Favorites"));
        // The entry was removed by the previous call, so removing it again fails.
        EXPECT_TRUE(FAILED(again->RemoveCategory(L"Favorites")));  // absent now
        ASSERT_EQ(S_OK, again->Save());
        EXPECT_EQ(cases[i].afterRemove, CategoriesOf(oids[i]));
    }
    Ref<IPimItem> item;
    ByOid(oids[0], item.out());
    // A null name is refused, and so is one holding the separator, since "A, B" would read back as
    // two categories.
    EXPECT_EQ(E_INVALIDARG, item->AddCategory(nullptr));
    EXPECT_EQ(E_INVALIDARG, item->AddCategory(L"A, B"));
    // Not saved: the store keeps what it had.
    ASSERT_EQ(S_OK, item->AddCategory(L"Unsaved"));
    // oids[0] ended the loop with "" saved; the unsaved AddCategory leaves the store's text as it
    // was.
    EXPECT_EQ(L"", CategoriesOf(oids[0]));
}

// Adding and removing a category keeps every other part of the stored text,
// empty ones and blanks included.
TEST_F(PoomTest, AddAndRemoveCategoryKeepTheRestOfTheTextAsStored)
{
    // Each case gives a stored text and the text expected once Favorites is added; removing it
    // must give back the stored text exactly.
    const std::vector<CategoryTextCase>& cases = CategoryTextCases();
    std::vector<DWORD> oids;
    for (const CategoryTextCase& c : cases)
        oids.push_back(AddContact(L"C", L"C", L"", c.text));
    LogOn();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        Ref<IPimItem> item;
        ByOid(oids[i], item.out());
        ASSERT_EQ(S_OK, item->AddCategory(L"Favorites"));
        ASSERT_EQ(S_OK, item->Save());
        EXPECT_EQ(cases[i].withFavorites, CategoriesOf(oids[i]));
        // This time the same item removes Favorites after its own save, unlike the first test,
        // which fetched a new item.
        ASSERT_EQ(S_OK, item->RemoveCategory(L"Favorites"));
        ASSERT_EQ(S_OK, item->Save());
        EXPECT_EQ(cases[i].text, CategoriesOf(oids[i]));
    }
}

// An item holds a copy: saving it writes what was changed through it, not
// its copy of the fields another process changed since it was fetched.
TEST_F(PoomTest, SaveKeepsWhatAnotherProcessChangedSinceTheFetch)
{
    DWORD oid = AddContact(L"Lee, Ann", L"Ann", L"Lee", L"Work");
    LogOn();
    Ref<IPimItem> item;
    ByOid(oid, item.out());
    // The other process changes the company after the item was fetched; exit code 1 is what the
    // change action returns here.
    ASSERT_EQ(1u, RunOtherProcess(L"change-contact " + std::to_wstring(oid) + L" Nordco"));
    ASSERT_EQ(S_OK, item->AddCategory(L"Favorites"));
    // Only categories changed through this item, so the save must leave Nordco and the file-as as
    // they are in the store.
    ASSERT_EQ(S_OK, item->Save());
    VelDevContact stored;
    ASSERT_TRUE(TestStore()->FindContact(oid, &stored));
    EXPECT_EQ(L"Work, Favorites", stored.categories);
    EXPECT_EQ(L"Nordco", stored.company);
    EXPECT_EQ(L"Lee, Ann", stored.fileAs);
}

TEST_F(PoomTest, ChangesOfThisProcessPostLocalMessages)
{
    DWORD oid = AddContact(L"Fav, Eve", L"Eve", L"Fav");
    LogOn();
    Ref<IPimItem> item;
    ByOid(oid, item.out());
    ASSERT_EQ(S_OK, item->AddCategory(L"Favorites"));
    ASSERT_EQ(S_OK, item->Save());
    // A save made in this process arrives as a local change message for that oid.
    EXPECT_EQ(kPimMsgLocalChanged, WaitForChange(oid));

    // A new contact through the editor: it gets its oid when the editor saves.
    SetEnvironmentVariableW(L"VEL_POOM_EDIT_RESULT", L"0");
    SetEnvironmentVariableW(L"VEL_POOM_EDIT_FIELDS", L"FirstName=Nia;Mobile=+4479");
    Ref<IUnknown> created;
    ASSERT_EQ(S_OK, m_app->CreateItem(kPimItemContact, created.out()));
    Ref<IPimItem> createdItem;
    ASSERT_EQ(S_OK, created->QueryInterface(IID_IPimItem, reinterpret_cast<void**>(createdItem.out())));
    ASSERT_EQ(S_OK, createdItem->Edit(m_window));
    SetEnvironmentVariableW(L"VEL_POOM_EDIT_RESULT", nullptr);
    SetEnvironmentVariableW(L"VEL_POOM_EDIT_FIELDS", nullptr);
    Ref<IPimContact> createdContact;
    ASSERT_EQ(S_OK, created->QueryInterface(IID_IPimContact, reinterpret_cast<void**>(createdContact.out())));
    LONG newOid = 0;
    // An unsaved new item has oid 0 (see ASaveTheStoreCannotKeepFails); a positive oid shows the
    // editor's save stored it.
    ASSERT_EQ(S_OK, createdContact->get_Oid(&newOid));
    ASSERT_GT(newOid, 0);
    EXPECT_EQ(kPimMsgLocalCreated, WaitForChange(newOid));
    VelDevContact stored;
    ASSERT_TRUE(TestStore()->FindContact(newOid, &stored));
    EXPECT_EQ(L"Nia", stored.firstName);
    EXPECT_EQ(L"+4479", stored.mobile);

    // Deleted through the store from this process, so it counts as a local change.
    ASSERT_TRUE(TestStore()->DeleteContact(oid));
    EXPECT_EQ(kPimMsgLocalDeleted, WaitForChange(oid));
    for (const Posted& p : m_posted)
        EXPECT_LT(p.message, kPimMsgRemoteCreated);
}

TEST_F(PoomTest, ChangesOfAnotherProcessPostRemoteMessages)
{
    DWORD kept = AddContact(L"Kept", L"Kept", L"");
    LogOn();
    // The add action's exit code is the new contact's id; 0 would mean no contact was made.
    DWORD oid = RunOtherProcess(L"add-contact Ola Nord");
    ASSERT_GT(oid, 0u);
    EXPECT_EQ(kPimMsgRemoteCreated, WaitForChange(oid));
    // The kept contact plus the one the other process added.
    EXPECT_EQ(2, Count());
    ASSERT_EQ(1u, RunOtherProcess(L"change-contact " + std::to_wstring(oid) + L" Nordco"));
    EXPECT_EQ(kPimMsgRemoteChanged, WaitForChange(oid));
    ASSERT_EQ(1u, RunOtherProcess(L"delete-contact " + std::to_wstring(oid)));
    EXPECT_EQ(kPimMsgRemoteDeleted, WaitForChange(oid));
    EXPECT_EQ(1, Count());
    Ref<IUnknown> gone;
    EXPECT_TRUE(FAILED(m_app->GetItemFromOid(oid, gone.out())));
    // Nothing happened to the kept contact, so no message may name it.
    for (const Posted& p : m_posted)
        EXPECT_NE(static_cast<WPARAM>(kept), p.oid);
}

TEST_F(PoomTest, ContactAddedWithTheDeviceToolReachesTheLogonWindow)
{
    LogOn();
    // A contact added by the device tool is also a change from another process, so it arrives as a
    // remote created message.
    ASSERT_EQ(0, RunKlDevice(L"contact add --first Tool --last Made --mobile +4477"));
    std::vector<VelDevContact> contacts = TestStore()->Contacts();
    // The store was empty at logon, so the tool's contact is the only one.
    ASSERT_EQ(1u, contacts.size());
    EXPECT_EQ(kPimMsgRemoteCreated, WaitForChange(contacts[0].id));
}

TEST_F(PoomTest, NoMessagesForAFamilyTheMaskLeavesOut)
{
    DWORD oid = AddContact(L"Mask", L"Mask", L"");
    // Only the remote family is asked for, so the local save below must post nothing.
    LogOn(kPimNotifyRemote);
    Ref<IPimItem> item;
    ByOid(oid, item.out());
    ASSERT_EQ(S_OK, item->AddCategory(L"Favorites"));
    ASSERT_EQ(S_OK, item->Save());
    // The remote change that follows proves delivery ran past the local one.
    DWORD other = RunOtherProcess(L"add-contact Rem Ote");
    EXPECT_EQ(kPimMsgRemoteCreated, WaitForChange(other));
    for (const Posted& p : m_posted)
        EXPECT_NE(static_cast<WPARAM>(oid), p.oid);
}

// The server's store watcher lives as long as an application or a collection
// of it: one left running when the process exits is killed mid-call by the
// exit, which can hang the exit.
TEST_F(PoomTest, TheStoreIsWatchedWhileAnApplicationOrCollectionLives)
{
    // No thread runs in the server before the first logon; afterwards there is exactly one.
    EXPECT_TRUE(ThreadsStartedIn(L"pimstore.dll").empty());
    AddContact(L"Solo", L"Solo", L"");
    LogOn();
    ASSERT_EQ(1u, ThreadsStartedIn(L"pimstore.dll").size());

    // A collection without its application still learns of new contacts.
    m_app.reset();
    EXPECT_EQ(1u, ThreadsStartedIn(L"pimstore.dll").size());
    EXPECT_EQ(1, Count());
    ASSERT_GT(RunOtherProcess(L"add-contact Rem Ote"), 0u);
    // Counting 2 shows the collection alone still follows the store.
    EXPECT_TRUE(WaitFor([&] { return Count() == 2; }));

    m_items.reset();
    // Checked right after the release, so the watcher has stopped by the time the last
    // collection's Release returns.
    EXPECT_TRUE(ThreadsStartedIn(L"pimstore.dll").empty());

    // The next application watches again and hears of changes.
    LogOn();
    EXPECT_EQ(1u, ThreadsStartedIn(L"pimstore.dll").size());
    DWORD third = RunOtherProcess(L"add-contact Thi Rd");
    ASSERT_GT(third, 0u);
    EXPECT_EQ(kPimMsgRemoteCreated, WaitForChange(third));
    // Solo, the contact added while only the collection lived, and this one.
    EXPECT_EQ(3, Count());
    m_items.reset();
    m_app.reset();
    EXPECT_TRUE(ThreadsStartedIn(L"pimstore.dll").empty());
}

// The collection hands out each listed contact once from what its listing
// read and reads it afresh when asked again: every position, asked in order
// and then backwards, is the same contact with the same fields and picture.
TEST_F(PoomTest, EveryPositionAskedAgainIsTheSameContact)
{
    struct Person {
        const wchar_t* fileAs;
        const wchar_t* mobile;
        bool picture;
    };
    // Mixed-case file-as values and two pictures; the test expects "Alpha" before "alpha" and
    // case-insensitive order otherwise.
    const Person people[] = {{L"delta", L"+4", false},
                             {L"Alpha", L"+1", true},
                             {L"charlie", L"+3", false},
                             {L"Bravo", L"+2", true},
                             {L"alpha", L"+5", false}};
    const std::wstring order[] = {L"Alpha", L"alpha", L"Bravo", L"charlie", L"delta"};
    for (const Person& p : people) {
        const DWORD oid = AddContact(p.fileAs, L"", L"", L"", p.mobile);
        if (p.picture) {
            // Each picture carries text built from its oid, so the two pictures differ.
            ASSERT_TRUE(TestStore()->SetContactPicture(oid, std::string("pic-") + char('0' + oid), L"png"));
        }
    }
    LogOn();
    ASSERT_EQ(5, Count());
    struct Seen {
        LONG oid;
        std::wstring fileAs, mobile;
        bool picture;
    };
    // Reads one position's oid, file-as, mobile and whether a picture opens; when ContactAt failed
    // it returns zeros, so the gap shows as a mismatch instead of a crash.
    auto see = [&](int position) {
        Ref<IPimContact> contact;
        ContactAt(position, contact.out());
        Seen seen = {0, L"", L"", false};
        if (!contact.p)
            return seen;
        contact->get_Oid(&seen.oid);
        BSTR text = nullptr;
        contact->get_FileAs(&text);
        seen.fileAs = Take(text);
        contact->get_MobileTelephoneNumber(&text);
        seen.mobile = Take(text);
        Ref<IPimItem> item;
        Ref<IStream> stream;
        contact->QueryInterface(IID_IPimItem, reinterpret_cast<void**>(item.out()));
        seen.picture = item.p && SUCCEEDED(item->OpenProperty(kPimPropPicture, GENERIC_READ, stream.out()));
        return seen;
    };
    // Out of order, one asked twice, while the listing is still being handed out.
    std::vector<Seen> first(5);
    // Position 3 is asked twice; all five positions are covered, and the second read of 3
    // overwrites the first.
    for (int position : {3, 1, 3, 5, 2, 4})
        first[position - 1] = see(position);
    for (int position = 5; position >= 1; --position) {
        const Seen again = see(position);
        const Seen& was = first[position - 1];
        EXPECT_EQ(order[position - 1], was.fileAs) << position;
        EXPECT_EQ(was.oid, again.oid) << position;
        EXPECT_EQ(was.fileAs, again.fileAs) << position;
        EXPECT_EQ(was.mobile, again.mobile) << position;
        EXPECT_EQ(was.picture, again.picture) << position;
        // Only Alpha and Bravo were given pictures.
        EXPECT_EQ(was.fileAs == L"Alpha" || was.fileAs == L"Bravo", was.picture) << position;
    }
}

TEST_F(PoomTest, PictureOpensAsAStreamOfItsBytes)
{
    DWORD with = AddContact(L"Pic", L"Pic", L"");
    DWORD without = AddContact(L"NoPic", L"NoPic", L"");
    // The explicit length fixes the exact byte count the stream's size must equal.
    const std::string png("\x89PNG\r\n\x1a\n-not-really-an-image-", 29);
    ASSERT_TRUE(TestStore()->SetContactPicture(with, png, L"png"));
    LogOn();

    Ref<IPimItem> item;
    ByOid(with, item.out());
    Ref<IStream> stream;
    ASSERT_EQ(S_OK, item->OpenProperty(kPimPropPicture, GENERIC_READ, stream.out()));
    STATSTG stat = {};
    ASSERT_EQ(S_OK, stream->Stat(&stat, STATFLAG_NONAME));
    EXPECT_EQ(png.size(), stat.cbSize.QuadPart);
    // 64 bytes is more than the picture, so one Read returns it whole and got gives its true
    // length.
    std::string read(64, '\0');
    ULONG got = 0;
    stream->Read(&read[0], static_cast<ULONG>(read.size()), &got);
    read.resize(got);
    EXPECT_EQ(png, read);

    // Read-only, like the property it was opened for.
    ULONG written = 0;
    // The stream is read-only: both writing and resizing fail.
    EXPECT_TRUE(FAILED(stream->Write("x", 1, &written)));
    ULARGE_INTEGER size = {};
    EXPECT_TRUE(FAILED(stream->SetSize(size)));
    // Read at its first use: a stream opened before the picture was replaced
    // fails as it is read (the store let the old picture go), and one opened
    // after gives the new bytes.
    const std::string later("\x89PNG\r\n\x1a\n-another-", 17);
    Ref<IStream> beforeChange, afterChange;
    ASSERT_EQ(S_OK, item->OpenProperty(kPimPropPicture, GENERIC_READ, beforeChange.out()));
    ASSERT_TRUE(TestStore()->SetContactPicture(with, later, L"png"));
    std::string fresh(64, '\0');
    // The earlier stream reads only at first use, after the store let the old picture go, so the
    // read fails.
    EXPECT_TRUE(FAILED(beforeChange->Read(&fresh[0], static_cast<ULONG>(fresh.size()), &got)));
    Ref<IPimItem> changed;
    // A fresh item is fetched for the stream after the change.
    ByOid(with, changed.out());
    ASSERT_EQ(S_OK, changed->OpenProperty(kPimPropPicture, GENERIC_READ, afterChange.out()));
    ASSERT_EQ(S_OK, afterChange->Read(&fresh[0], static_cast<ULONG>(fresh.size()), &got));
    fresh.resize(got);
    EXPECT_EQ(later, fresh);

    Ref<IStream> none;
    // Asking for write access to the picture fails; so does another property id, a null out
    // pointer (E_POINTER) and a contact without a picture, each leaving none null.
    EXPECT_TRUE(FAILED(item->OpenProperty(kPimPropPicture, GENERIC_WRITE, none.out())));
    EXPECT_TRUE(FAILED(item->OpenProperty(0x00FE0064, GENERIC_READ, none.out())));
    EXPECT_EQ(E_POINTER, item->OpenProperty(kPimPropPicture, GENERIC_READ, nullptr));
    Ref<IPimItem> plain;
    ByOid(without, plain.out());
    EXPECT_TRUE(FAILED(plain->OpenProperty(kPimPropPicture, GENERIC_READ, none.out())));
    EXPECT_EQ(nullptr, none.p);
}

TEST_F(PoomTest, EditorAndCardAreRecordedWithTheChosenResult)
{
    DWORD oid = AddContact(L"Card", L"Card", L"");
    LogOn();
    VelDevContact before;
    ASSERT_TRUE(TestStore()->FindContact(oid, &before));
    Ref<IPimItem> item;
    ByOid(oid, item.out());
    EXPECT_EQ(S_OK, item->Display(m_window));
    // S_FALSE tells that the editor saved nothing.
    EXPECT_EQ(S_FALSE, item->Edit(m_window));  // nothing changed, nothing saved
    // This variable sets the result Display reports; the value is E_FAIL, which the next line
    // expects.
    SetEnvironmentVariableW(L"VEL_POOM_DISPLAY_RESULT", L"0x80004005");
    EXPECT_EQ(E_FAIL, item->Display(m_window));
    SetEnvironmentVariableW(L"VEL_POOM_DISPLAY_RESULT", nullptr);
    // The refused Edit writes no log line: the log holds three lines, the Display, the Edit and
    // the failed Display.
    EXPECT_EQ(E_INVALIDARG, item->Edit(reinterpret_cast<HWND>(0x7654321)));

    std::vector<std::wstring> lines = TestStore()->ReadLog(L"poom-ui.log");
    ASSERT_EQ(3u, lines.size());
    EXPECT_NE(std::wstring::npos, lines[0].find(L"Display oid=" + std::to_wstring(oid)));
    EXPECT_NE(std::wstring::npos, lines[1].find(L"Edit oid=" + std::to_wstring(oid)));
    // 0x00000001 is S_FALSE, the result of the Edit above.
    EXPECT_NE(std::wstring::npos, lines[1].find(L"result=0x00000001"));
    EXPECT_NE(std::wstring::npos, lines[2].find(L"result=0x80004005"));
    VelDevContact stored;
    ASSERT_TRUE(TestStore()->FindContact(oid, &stored));
    // Unchanged revision: neither Display nor the unchanged Edit wrote the record.
    EXPECT_EQ(before.revision, stored.revision);
}

TEST_F(PoomTest, FaultSwitchesFailCreationAndLogon)
{
    // The fault variable names one switch: "poom.create" makes creation fail with nothing
    // returned, "poom.logon" lets creation through but fails Logon, which then leaves it not
    // logged on.
    SetEnvironmentVariableW(VEL_DEVICE_FAULTS_ENV, L"poom.create");
    EXPECT_TRUE(FAILED(Create()));
    EXPECT_EQ(nullptr, m_app.p);
    SetEnvironmentVariableW(VEL_DEVICE_FAULTS_ENV, L"poom.logon");
    ASSERT_EQ(S_OK, Create());
    EXPECT_TRUE(FAILED(m_app->Logon(m_window)));
    Ref<IPimFolder> folder;
    EXPECT_EQ(kPimErrNotLoggedOn, m_app->GetDefaultFolder(kPimFolderContacts, folder.out()));
    // Cleared because environment variables are process-wide and later tests would inherit the
    // fault.
    SetEnvironmentVariableW(VEL_DEVICE_FAULTS_ENV, nullptr);
}

TEST(PoomServer, EntryPointsAnswerOnlyTheirClass)
{
    HMODULE dll = LoadLibraryW(L"pimstore.dll");
    ASSERT_TRUE(dll);
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    using CanUnload = HRESULT(STDAPICALLTYPE*)();
    auto get = reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(dll, "DllGetClassObject")));
    auto canUnload = reinterpret_cast<CanUnload>(reinterpret_cast<void*>(GetProcAddress(dll, "DllCanUnloadNow")));
    ASSERT_TRUE(get && canUnload);
    ASSERT_TRUE(GetProcAddress(dll, "DllRegisterServer") && GetProcAddress(dll, "DllUnregisterServer"));
    void* factory = nullptr;
    // Any class id other than the application's is refused with CLASS_E_CLASSNOTAVAILABLE and a
    // null factory; an interface id serves as that other id.
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, get(IID_IPimApplication, IID_IClassFactory, &factory));
    EXPECT_EQ(nullptr, factory);
    ASSERT_EQ(S_OK, get(CLSID_PimApplication, IID_IClassFactory, &factory));
    IUnknown* app = nullptr;
    // A non-null outer pointer asks for aggregation, which the factory refuses.
    EXPECT_EQ(CLASS_E_NOAGGREGATION,
              static_cast<IClassFactory*>(factory)->CreateInstance(
                  reinterpret_cast<IUnknown*>(&factory), IID_IPimApplication, reinterpret_cast<void**>(&app)));
    // The instance the factory makes does not offer IPimContact.
    EXPECT_EQ(E_NOINTERFACE, static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, IID_IPimContact,
                                                                                  reinterpret_cast<void**>(&app)));
    static_cast<IClassFactory*>(factory)->Release();
    EXPECT_EQ(S_FALSE, canUnload());

    // Registered by the session scripts: the path COM loads is this folder's.
    wchar_t path[MAX_PATH] = {};
    // RegQueryValueW takes its size in bytes: MAX_PATH (260) wide characters make 520.
    LONG size = sizeof(path);
    ASSERT_EQ(ERROR_SUCCESS,
              RegQueryValueW(HKEY_CLASSES_ROOT, L"CLSID\\{1F00FD01-96C9-4C12-9088-121D0DF9C907}\\InprocServer32", path,
                             &size));
    wchar_t loaded[MAX_PATH] = {};
    GetModuleFileNameW(dll, loaded, MAX_PATH);
    // Compared without case, since Windows paths ignore it.
    EXPECT_EQ(0, lstrcmpiW(path, loaded));
}

}  // namespace

namespace {

// On a full store a save says it failed: a new contact gets no oid, a
// change is not kept.
TEST_F(PoomTest, ASaveTheStoreCannotKeepFails)
{
    DWORD oid = AddContact(L"Lee, Ann", L"Ann", L"Lee", L"");
    LogOn();
    Ref<IUnknown> made;
    // The new item is created before the fault is switched on, so only the saves meet it.
    ASSERT_EQ(S_OK, m_app->CreateItem(kPimItemContact, made.out()));
    Ref<IPimItem> fresh;
    ASSERT_EQ(S_OK, made->QueryInterface(IID_IPimItem, reinterpret_cast<void**>(fresh.out())));
    Ref<IPimItem> item;
    ByOid(oid, item.out());
    ASSERT_EQ(S_OK, item->AddCategory(L"Favorites"));
    // The store.write fault makes both saves fail: the new contact's and the change to the
    // existing one.
    SetEnvironmentVariableW(VEL_DEVICE_FAULTS_ENV, L"store.write");
    EXPECT_TRUE(FAILED(fresh->Save()));
    EXPECT_TRUE(FAILED(item->Save()));
    SetEnvironmentVariableW(VEL_DEVICE_FAULTS_ENV, 0);
    Ref<IPimContact> contact;
    ASSERT_EQ(S_OK, fresh->QueryInterface(IID_IPimContact, reinterpret_cast<void**>(contact.out())));
    LONG newOid = -1;
    ASSERT_EQ(S_OK, contact->get_Oid(&newOid));
    // The failed save gave the new item no oid; it stays 0.
    EXPECT_EQ(0, newOid);
    EXPECT_EQ(1u, TestStore()->Contacts().size());
    // Still one contact, and the Favorites change was not kept.
    EXPECT_EQ(L"", CategoriesOf(oid));
}

}  // namespace
