/*
 * Exercises the contact side of the data layer. Each test seeds contacts through Store(), logs a
 * POOM session on with LogonPoom, then reads the contacts back through VelContactTable or
 * CreateContactItem and checks names, numbers, categories, favourites and pictures. The fixture
 * routes the ContactCreated, ContactChanged and ContactDeleted signals into a receiver that
 * records one tagged pair per signal. Tests that change contacts through another process, the
 * store or a raw message then count exactly what arrived. SetUp must run before any logon, and
 * TearDown ends the session before it disconnects the signals and releases COM.
 */
#include <Imaging.h>
#include <PimStore.h>
#include <wincodec.h>

#include <functional>
#include <memory>

#include <psapi.h>

#include "DataTestSupport.h"
#include "TestImages.h"
#include "VelContactItem.h"
#include "VelContactTable.h"
#include "VelPoomSession.h"
#include "VelScreenMetrics.h"
#include "VelSlotHolder.h"

namespace {

// Records every contact signal in arrival order as a pair of a tag and the contact id: 'c' for
// created, 'm' for changed, 'd' for deleted. The tests build their expected values with
// std::make_pair in the same form.
class ContactReceiver : public VelSlotHolder {
public:
    void OnCreated(int32_t id) { events.push_back(std::make_pair('c', id)); }
    void OnChanged(int32_t id) { events.push_back(std::make_pair('m', id)); }
    void OnDeleted(int32_t id) { events.push_back(std::make_pair('d', id)); }
    // Only tests clear this between steps, so each test starts from the empty vector of its own
    // fixture object.
    std::vector<std::pair<char, int32_t>> events;
};

class ContactTest : public DataStoreTest {
protected:
    // COM is initialised for the multithreaded apartment before any test logs on, and the three
    // signals are connected here, so every test sees notifications from its first logon.
    void SetUp() override
    {
        DataStoreTest::SetUp();
        CoInitializeEx(NULL, COINIT_MULTITHREADED);
        ContactCreated.Connect(&m_receiver, &ContactReceiver::OnCreated);
        ContactChanged.Connect(&m_receiver, &ContactReceiver::OnChanged);
        ContactDeleted.Connect(&m_receiver, &ContactReceiver::OnDeleted);
    }
    // The order reverses SetUp: the session ends while COM is still initialised and the signals
    // are still connected, and the base fixture is torn down last.
    void TearDown() override
    {
        LogoffPoom();
        ContactCreated.DisconnectAll();
        ContactChanged.DisconnectAll();
        ContactDeleted.DisconnectAll();
        CoUninitialize();
        DataStoreTest::TearDown();
    }

    // Builds a VelDevContact from these eight fields only and adds it to the store, returning the
    // id the store assigns; empty strings leave a field blank, as the kContacts rows use them.
    DWORD Add(const wchar_t* fileAs, const wchar_t* first, const wchar_t* last, const wchar_t* company,
              const wchar_t* mobile, const wchar_t* work, const wchar_t* home, const wchar_t* categories)
    {
        VelDevContact c;
        c.fileAs = fileAs;
        c.firstName = first;
        c.lastName = last;
        c.company = company;
        c.mobile = mobile;
        c.work = work;
        c.home = home;
        c.categories = categories;
        return Store()->AddContact(c);
    }

    // Walks a new table from its first row: each GetEntry result is handed to a unique_ptr that
    // owns it, and a Seek of one moves on until GetEntry returns null. The cast relies on a
    // contact table yielding contact items.
    std::vector<std::unique_ptr<VelContactItem>> ReadAll()
    {
        VelContactTable table;
        std::vector<std::unique_ptr<VelContactItem>> items;
        while (VelDataItem* item = table.GetEntry()) {
            items.emplace_back(static_cast<VelContactItem*>(item));
            table.Seek(1, VelDataTable::kSeekCurrent);
        }
        return items;
    }

    // The names read from a fresh table, `afterEach` run after every row and
    // before the cursor moves on; at most `most` rows, since a walk that
    // repeats rows would never end.
    std::vector<std::wstring> ReadNamesWhile(size_t most, const std::function<void()>& afterEach)
    {
        VelContactTable table;
        std::vector<std::wstring> read;
        // The size test lets a read happen while size equals `most`, so one row beyond the
        // expected count can be read; a walk that repeats a row then returns an extra name and the
        // caller's equality check fails. The loop also stops once an ASSERT inside afterEach has
        // failed, because such an ASSERT returns only from the lambda.
        while (read.size() <= most && !HasFatalFailure()) {
            // The entry is owned only long enough to copy its display name; a null entry means the
            // table is exhausted.
            std::unique_ptr<VelDataItem> item(table.GetEntry());
            if (!item)
                break;
            read.emplace_back(static_cast<VelContactItem*>(item.get())->GetDisplayNameText());
            // Runs between reading the row and moving the cursor, which is the moment the tests
            // add or delete contacts.
            afterEach();
            table.Seek(1, VelDataTable::kSeekCurrent);
        }
        return read;
    }

    // Linear search by id that returns NULL when no item matches, which callers guard with
    // ASSERT_TRUE. The DWORD store id is cast to the int32_t that GetId returns, so both sides
    // compare as one type.
    const VelContactItem* ById(const std::vector<std::unique_ptr<VelContactItem>>& items, DWORD id)
    {
        for (const auto& item : items) {
            if (item->GetId() == static_cast<int32_t>(id))
                return item.get();
        }
        return NULL;
    }

    // Connected to the three contact signals in SetUp and disconnected in TearDown.
    ContactReceiver m_receiver;
    // Passed to LogonPoom and OnPoomNotification; its handle is also the owner window for Edit,
    // Display and CreateNewContact.
    TestMessageWindow m_window;
};

// One contact as stored (the first eight fields) and what reading it must give (the last four).
struct ContactCase {
    const wchar_t* fileAs;
    const wchar_t* first;
    const wchar_t* last;
    const wchar_t* company;
    const wchar_t* mobile;
    const wchar_t* work;
    const wchar_t* home;
    const wchar_t* categories;
    const wchar_t* displayName;
    const wchar_t* primaryNumber;
    bool favorite;
    size_t categoryCount;
};

// The rows trace the display-name fallback: fileAs when set ("Filed"), else "last, first" ("Lee,
// Ann"), else whichever of last or first exists, else company ("Acme"), else the number ("+3"),
// else empty. The primary number is the first set of mobile, work and home, so row two gives "+2".
// Only a category equal to "Favorites" makes a favourite; "MyFavorites", "favorites" and
// "Favorites2" do not. categoryCount counts the comma-separated entries, and is zero for empty
// text.
const ContactCase kContacts[] = {
    {L"Filed", L"Ann", L"Lee", L"Acme", L"+1", L"+2", L"+3", L"Work, Favorites", L"Filed", L"+1", true, 2},
    {L"", L"Ann", L"Lee", L"", L"", L"+2", L"+3", L"Favorites", L"Lee, Ann", L"+2", true, 1},
    {L"", L"", L"Lee", L"", L"", L"", L"+3", L"MyFavorites", L"Lee", L"+3", false, 1},
    {L"", L"Ann", L"", L"", L"", L"", L"", L"favorites", L"Ann", L"", false, 1},
    {L"", L"", L"", L"Acme", L"+1", L"", L"", L"Favorites2, Work", L"Acme", L"+1", false, 2},
    {L"", L"", L"", L"", L"", L"", L"+3", L"", L"+3", L"+3", false, 0},
    {L"", L"", L"", L"", L"", L"", L"", L"", L"", L"", false, 0},
};

}  // namespace

// Seeds every kContacts row before logging on, then matches each read item to its row by id, so
// the checks do not depend on the order the table returns rows in.
TEST_F(ContactTest, ReadsEveryContactWithItsNameNumberAndFavourite)
{
    std::vector<DWORD> ids;
    for (const ContactCase& c : kContacts)
        ids.push_back(Add(c.fileAs, c.first, c.last, c.company, c.mobile, c.work, c.home, c.categories));
    ASSERT_TRUE(SUCCEEDED(LogonPoom(&m_window)));

    // GetCount must agree with the number of rows seeded and later walked.
    EXPECT_EQ(static_cast<int32_t>(ids.size()), VelContactTable().GetCount());
    const auto items = ReadAll();
    ASSERT_EQ(ids.size(), items.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        const ContactCase& c = kContacts[i];
        const VelContactItem* item = ById(items, ids[i]);
        ASSERT_TRUE(item);
        // Each pair of getters must give the same value here. The *Text forms and GetFavorite give
        // what the item read, and the other forms fetch through the session;
        // WithoutASessionNothingIsRead shows them differing once the session is gone.
        EXPECT_EQ(c.displayName, item->GetDisplayNameText());
        EXPECT_EQ(c.displayName, item->GetDisplayName());
        EXPECT_EQ(c.primaryNumber, item->GetPrimaryNumberText());
        EXPECT_EQ(c.company, item->GetCompanyText());
        EXPECT_EQ(c.favorite, item->GetFavorite());
        EXPECT_EQ(c.favorite, item->IsFavorite());
        EXPECT_EQ(c.categoryCount, item->GetCategoryList().size());
        EXPECT_EQ(c.mobile, item->GetMobileNumber());
        EXPECT_EQ(c.work, item->GetWorkNumber());
        EXPECT_EQ(c.home, item->GetHomeNumber());
        EXPECT_FALSE(item->IsMissing());
        // None of these contacts has a picture, so no thumbnail exists.
        EXPECT_EQ(nullptr, item->GetThumbnail());
    }
    const VelContactItem* first = ById(items, ids[0]);
    // Category order follows the stored text: "Work, Favorites" splits into Work, then Favorites.
    ASSERT_EQ(2u, first->GetCategoryList().size());
    EXPECT_EQ(L"Work", first->GetCategoryList()[0]);
    EXPECT_EQ(L"Favorites", first->GetCategoryList()[1]);

    VelContactTable table;
    // On seven rows, a move of zero from the last row succeeds and a move to -1 from the start is
    // refused; after that refusal the table yields no entry.
    EXPECT_TRUE(table.Seek(0, VelDataTable::kSeekFromLast));
    EXPECT_FALSE(table.Seek(-1, VelDataTable::kSeekSet));
    EXPECT_EQ(nullptr, table.GetEntry());
}

// The fault makes loading Bo's contact fail. The walk passes over it to Cy, and no debug line is
// written for the skipped contact.
TEST_F(ContactTest, AContactThatCannotBeHadDoesNotHideTheOnesAfterIt)
{
    Add(L"Ann", L"", L"", L"", L"", L"", L"", L"");
    const DWORD broken = Add(L"Bo", L"", L"", L"", L"", L"", L"", L"");
    Add(L"Cy", L"", L"", L"", L"", L"", L"", L"");
    SetFaults((L"poom.item=" + std::to_wstring(broken)).c_str());
    ASSERT_TRUE(SUCCEEDED(LogonPoom(&m_window)));

    const auto items = ReadAll();
    ASSERT_EQ(2u, items.size());
    EXPECT_EQ(L"Ann", items[0]->GetDisplayNameText());
    EXPECT_EQ(L"Cy", items[1]->GetDisplayNameText());
    EXPECT_TRUE(DebugLines().empty());
}

// A separate kldevice process adds, changes and deletes a contact, and each change must reach the
// receiver exactly once, carrying the id the add command printed.
TEST_F(ContactTest, ChangesByAnotherProcessArriveOnceWithTheirId)
{
    ASSERT_TRUE(SUCCEEDED(LogonPoom(&m_window)));
    std::string printed;
    ASSERT_EQ(0, RunKlDevice(L"contact add --first Ann --last Lee --mobile +4401", &printed));
    const int32_t id = static_cast<int32_t>(LastNumber(printed));
    ASSERT_NE(0, id);
    // PumpUntil waits for the first event, and the extra 600 ms of pumping gives a duplicate time
    // to arrive, so the size check of one can catch it.
    ASSERT_TRUE(PumpUntil([&] { return !m_receiver.events.empty(); }));
    PumpFor(600);
    ASSERT_EQ(1u, m_receiver.events.size());
    EXPECT_EQ(std::make_pair('c', id), m_receiver.events[0]);
    std::unique_ptr<VelContactItem> item(CreateContactItem(id));
    ASSERT_TRUE(item);
    EXPECT_EQ(L"Lee, Ann", item->GetDisplayNameText());

    m_receiver.events.clear();
    ASSERT_EQ(0, RunKlDevice(L"contact change " + std::to_wstring(id) + L" --company Acme"));
    ASSERT_TRUE(PumpUntil([&] { return !m_receiver.events.empty(); }));
    PumpFor(600);
    ASSERT_EQ(1u, m_receiver.events.size());
    EXPECT_EQ(std::make_pair('m', id), m_receiver.events[0]);
    // Reload gives a separate item, owned here, read after the company change.
    std::unique_ptr<VelContactItem> reloaded(item->Reload());
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(L"Acme", reloaded->GetCompanyText());

    m_receiver.events.clear();
    ASSERT_EQ(0, RunKlDevice(L"contact delete " + std::to_wstring(id)));
    ASSERT_TRUE(PumpUntil([&] { return !m_receiver.events.empty(); }));
    PumpFor(600);
    ASSERT_EQ(1u, m_receiver.events.size());
    EXPECT_EQ(std::make_pair('d', id), m_receiver.events[0]);
    // Once deleted, the contact can be neither found by id nor reloaded. Load(NULL) on the held
    // item marks it missing but leaves the display name it had read.
    EXPECT_FALSE(VelContactItem::Exists(id));
    EXPECT_EQ(nullptr, item->Reload());
    item->Load(NULL);
    EXPECT_TRUE(item->IsMissing());
    EXPECT_EQ(L"Lee, Ann", item->GetDisplayNameText());
}

// A second LogonPoom keeps the first session rather than making another, and the added contact is
// still signalled once, not twice.
TEST_F(ContactTest, LoggingOnTwiceSignalsEachChangeOnce)
{
    ASSERT_TRUE(SUCCEEDED(LogonPoom(&m_window)));
    IPimApplication* application = GetPoomApplication();
    ASSERT_TRUE(SUCCEEDED(LogonPoom(&m_window)));
    EXPECT_EQ(application, GetPoomApplication()) << "the session stays the one made first";
    std::string printed;
    ASSERT_EQ(0, RunKlDevice(L"contact add --first Ann --mobile +4401", &printed));
    const int32_t id = static_cast<int32_t>(LastNumber(printed));
    ASSERT_TRUE(PumpUntil([&] { return !m_receiver.events.empty(); }));
    PumpFor(600);
    ASSERT_EQ(1u, m_receiver.events.size());
    EXPECT_EQ(std::make_pair('c', id), m_receiver.events[0]);
}

// SetFavorite writes through to the store by appending Favorites to the categories text, which
// raises one change notification; unmarking removes the entry again.
TEST_F(ContactTest, MarkingAFavouritePersistsAndNotifies)
{
    const DWORD id = Add(L"", L"Ann", L"Lee", L"", L"+1", L"", L"", L"Work");
    ASSERT_TRUE(SUCCEEDED(LogonPoom(&m_window)));
    std::unique_ptr<VelContactItem> item(CreateContactItem(id));
    ASSERT_TRUE(item);
    ASSERT_FALSE(item->GetFavorite());

    item->SetFavorite(true);
    EXPECT_TRUE(item->GetFavorite());
    VelDevContact stored;
    ASSERT_TRUE(Store()->FindContact(id, &stored));
    EXPECT_EQ(L"Work, Favorites", stored.categories);
    ASSERT_TRUE(PumpUntil([&] { return !m_receiver.events.empty(); }));
    PumpFor(600);
    ASSERT_EQ(1u, m_receiver.events.size());
    EXPECT_EQ(std::make_pair('m', int32_t(id)), m_receiver.events[0]);

    // Marking again is refused by the platform and changes nothing.
    m_receiver.events.clear();
    item->SetFavorite(true);
    EXPECT_TRUE(item->GetFavorite());
    // Pumping a full 600 ms without waiting for an event checks that none arrives.
    PumpFor(600);
    EXPECT_TRUE(m_receiver.events.empty());

    item->SetFavorite(false);
    EXPECT_FALSE(item->GetFavorite());
    // Unmarking strips the ", Favorites" entry, so "Work" is left.
    ASSERT_TRUE(Store()->FindContact(id, &stored));
    EXPECT_EQ(L"Work", stored.categories);
    ASSERT_TRUE(PumpUntil([&] { return !m_receiver.events.empty(); }));
    PumpFor(600);
    ASSERT_EQ(1u, m_receiver.events.size());
    EXPECT_EQ(std::make_pair('m', int32_t(id)), m_receiver.events[0]);
    // A fresh read confirms that the store was changed, not only the item's own flag.
    std::unique_ptr<VelContactItem> reloaded(item->Reload());
    ASSERT_TRUE(reloaded);
    EXPECT_FALSE(reloaded->GetFavorite());
}

// With "MyFavorites, Favorites", only the entry equal to Favorites is removed; the lookalike that
// contains the word stays.
TEST_F(ContactTest, UnmarksAFavouriteBesideALookalikeCategory)
{
    const DWORD id = Add(L"", L"Ann", L"", L"", L"", L"", L"", L"MyFavorites, Favorites");
    ASSERT_TRUE(SUCCEEDED(LogonPoom(&m_window)));
    std::unique_ptr<VelContactItem> item(CreateContactItem(id));
    ASSERT_TRUE(item && item->GetFavorite());
    item->SetFavorite(false);
    EXPECT_FALSE(item->GetFavorite());
    VelDevContact stored;
    ASSERT_TRUE(Store()->FindContact(id, &stored));
    EXPECT_EQ(L"MyFavorites", stored.categories);
}

// Feeds raw notification messages straight to OnPoomNotification with id 42. The table pairs each
// message code with the signal it must raise, and the codes paired with 0, together with WM_USER,
// must raise none.
TEST_F(ContactTest, OnlyTheSixChangeMessagesAreSignalled)
{
    struct Case {
        UINT message;
        char signal;
    } const cases[] = {{0x8100, 'c'}, {0x8105, 'c'}, {0x8101, 'd'}, {0x8106, 'd'}, {0x8102, 'm'},
                       {0x8107, 'm'}, {0x8103, 0},   {0x8104, 0},   {WM_USER, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        m_receiver.events.clear();
        // The third argument is the id carried into the signal, as the expected pair with 42
        // shows.
        OnPoomNotification(&m_window, c.message, 42, 10);
        if (c.signal) {
            ASSERT_EQ(1u, m_receiver.events.size());
            EXPECT_EQ(std::make_pair(c.signal, int32_t(42)), m_receiver.events[0]);
        } else {
            EXPECT_TRUE(m_receiver.events.empty());
        }
    }
}

// After LogoffPoom the item keeps what it read when it was created, and everything that needs the
// session answers empty, false or null. Then logon itself is made to fail in two ways, and every
// entry point must give nothing and log nothing.
TEST_F(ContactTest, WithoutASessionNothingIsRead)
{
    const DWORD id = Add(L"", L"Ann", L"", L"", L"+1", L"+2", L"+3", L"Favorites");
    ASSERT_TRUE(SUCCEEDED(LogonPoom(&m_window)));
    std::unique_ptr<VelContactItem> item(CreateContactItem(id));
    ASSERT_TRUE(item);
    LogoffPoom();
    // What the item read stays; what it would fetch afresh is empty or false.
    EXPECT_EQ(L"Ann", item->GetDisplayNameText());
    EXPECT_TRUE(item->GetFavorite());
    for (const std::wstring& fresh : {item->GetMobileNumber(), item->GetWorkNumber(), item->GetHomeNumber(),
                                      item->GetCompany(), item->GetPrimaryNumber(), item->GetDisplayName()})
        EXPECT_EQ(L"", fresh);
    EXPECT_TRUE(item->GetCategories().empty());
    EXPECT_FALSE(item->IsFavorite());
    EXPECT_EQ(nullptr, item->GetPicture());
    EXPECT_FALSE(item->Edit(m_window.GetHandle()));
    EXPECT_FALSE(item->Display(m_window.GetHandle()));
    // Nothing can be written without a session, so the item's favourite flag stays true.
    item->SetFavorite(false);
    EXPECT_TRUE(item->GetFavorite());
    EXPECT_EQ(nullptr, item->Reload());
    item->Load(NULL);
    EXPECT_TRUE(item->IsMissing());
    EXPECT_EQ(L"Ann", item->GetDisplayNameText());

    // Each fault breaks a different step of LogonPoom. After either one no application exists, and
    // tables, items and new contacts all come back empty or null.
    for (const wchar_t* fault : {L"poom.create", L"poom.logon"}) {
        SCOPED_TRACE(fault);
        SetFaults(fault);
        EXPECT_TRUE(FAILED(LogonPoom(&m_window)));
        EXPECT_EQ(nullptr, GetPoomApplication());
        VelContactTable table;
        EXPECT_EQ(0, table.GetCount());
        EXPECT_EQ(nullptr, table.GetEntry());
        EXPECT_EQ(nullptr, CreateContactItem(id));
        EXPECT_FALSE(VelContactItem::Exists(id));
        EXPECT_EQ(nullptr, CreateNewContact(m_window.GetHandle()));
    }
    EXPECT_TRUE(DebugLines().empty());
    VelDevContact stored;
    ASSERT_TRUE(Store()->FindContact(id, &stored));
    // The stored categories still hold Favorites, so the SetFavorite(false) made without a session
    // wrote nothing.
    EXPECT_EQ(L"Favorites", stored.categories);
}

namespace {

// Metric source that reports a 240 x 320 screen for width and height and passes every other index
// to GetSystemMetrics, which makes the longer side 320.
int WINAPI PhoneScreen(int index)
{
    return index == SM_CXSCREEN ? 240 : index == SM_CYSCREEN ? 320 : GetSystemMetrics(index);
}

}  // namespace

// With a longer side of 320, the thumbnail side is 32. Each picture is scaled so its longer side
// becomes 32 and the other side keeps the ratio: 20 x 40 gives 16 x 32, 64 x 32 gives 32 x 16, and
// 50 x 50 gives 32 x 32.
TEST_F(ContactTest, AThumbnailKeepsThePictureShapeAtATenthOfTheLongerSide)
{
    // The scope object restores the default metric source on leaving, also when an ASSERT returns
    // early.
    struct PhoneScreenScope {
        PhoneScreenScope() { VelScreenMetrics::SetMetricSource(PhoneScreen); }
        ~PhoneScreenScope() { VelScreenMetrics::SetMetricSource(NULL); }
    } screen;
    VelContactItem::SetThumbnailSide(VelScreenMetrics::GetLongerSide() / 10);
    struct Case {
        UINT width, height, thumbWidth, thumbHeight;
    } const cases[] = {{20, 40, 16, 32}, {64, 32, 32, 16}, {50, 50, 32, 32}};
    for (const Case& c : cases) {
        // Traces the case as one number, e.g. 20040 for 20 x 40.
        SCOPED_TRACE(c.width * 1000 + c.height);
        const DWORD id = Add(L"", L"Ann", L"", L"", L"", L"", L"", L"");
        const std::string png = MakePng(c.width, c.height);
        ASSERT_FALSE(png.empty());
        ASSERT_TRUE(Store()->SetContactPicture(id, png, L"png"));
        // Logging off and on again for each case means the item is read through a new session
        // after its picture was set.
        LogoffPoom();
        ASSERT_TRUE(SUCCEEDED(LogonPoom(&m_window)));
        std::unique_ptr<VelContactItem> item(CreateContactItem(id));
        ASSERT_TRUE(item);
        ASSERT_TRUE(item->GetThumbnail());
        ImageInfo info = {};
        ASSERT_TRUE(SUCCEEDED(item->GetThumbnail()->GetImageInfo(&info)));
        EXPECT_EQ(c.thumbWidth, info.Width);
        EXPECT_EQ(c.thumbHeight, info.Height);
        // GetPicture hands back a full-size image that the test releases; the thumbnail stays with
        // the item and is not released here.
        IImage* full = item->GetPicture();
        ASSERT_TRUE(full);
        ASSERT_TRUE(SUCCEEDED(full->GetImageInfo(&info)));
        EXPECT_EQ(c.width, info.Width);
        full->Release();
    }
}

// A 16384 x 16384 picture costs its contact only the thumbnail. The contact still reads, a 1024 x
// 512 picture on another contact still gets a thumbnail, and the process's peak working set grows
// by less than 32 MiB.
TEST_F(ContactTest, AHugePictureCostsNeitherTheContactNorTheMemory)
{
    // 16384 x 16384: 256 MiB of grey once unpacked, 1.7 MB as a file.
    const DWORD id = Add(L"", L"Ann", L"", L"", L"+1", L"", L"", L"");
    ASSERT_TRUE(Store()->SetContactPicture(id, MakeBlankPng(16384, 16384), L"png"));
    const DWORD fits = Add(L"", L"Bo", L"", L"", L"+2", L"", L"", L"");
    ASSERT_TRUE(Store()->SetContactPicture(fits, MakeBlankPng(1024, 512), L"png"));
    ASSERT_TRUE(SUCCEEDED(LogonPoom(&m_window)));
    PROCESS_MEMORY_COUNTERS counters = {};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    // The peak is sampled after logon, so only the reads below count toward the limit.
    const size_t before = counters.PeakWorkingSetSize;

    std::unique_ptr<VelContactItem> item(CreateContactItem(id));
    ASSERT_TRUE(item);
    EXPECT_EQ(L"Ann", item->GetDisplayNameText());
    EXPECT_EQ(nullptr, item->GetThumbnail());
    std::unique_ptr<VelContactItem> other(CreateContactItem(fits));
    ASSERT_TRUE(other && other->GetThumbnail());
    ImageInfo info = {};
    ASSERT_TRUE(SUCCEEDED(other->GetThumbnail()->GetImageInfo(&info)));
    // The 1024 x 512 picture is wider than tall, so its thumbnail width equals the thumbnail side,
    // a tenth of the screen's longer side.
    EXPECT_EQ(static_cast<UINT>(VelScreenMetrics::GetLongerSide() / 10), info.Width);

    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    // The peak working set never falls, so this difference bounds the most extra memory any of the
    // reads above used.
    EXPECT_LT(counters.PeakWorkingSetSize - before, 32u * 1024 * 1024);
}

// Picture bytes that are no image give neither a thumbnail nor a picture, and the rest of the
// contact still reads.
TEST_F(ContactTest, APictureThatIsNoImageGivesNoPicture)
{
    const DWORD id = Add(L"", L"Ann", L"", L"", L"+1", L"", L"", L"");
    ASSERT_TRUE(Store()->SetContactPicture(id, std::string("not an image at all"), L"png"));
    ASSERT_TRUE(SUCCEEDED(LogonPoom(&m_window)));
    std::unique_ptr<VelContactItem> item(CreateContactItem(id));
    ASSERT_TRUE(item);
    EXPECT_EQ(nullptr, item->GetThumbnail());
    EXPECT_EQ(nullptr, item->GetPicture());
    EXPECT_EQ(L"Ann", item->GetDisplayNameText());
    EXPECT_EQ(L"+1", item->GetPrimaryNumberText());
}

// Contacts added while the table is read, ahead of the rest in the
// collection's order, cannot make a row repeat or go missing.
TEST_F(ContactTest, ContactsAddedWhileTheTableIsReadNeitherRepeatNorHideAny)
{
    const std::vector<std::wstring> names = {L"Bo", L"Cy", L"Di", L"Ed"};
    for (const std::wstring& n : names)
        Add(n.c_str(), L"", L"", L"", L"", L"", L"", L"");
    ASSERT_TRUE(SUCCEEDED(LogonPoom(&m_window)));
    ASSERT_EQ(4, VelContactTable().GetCount());
    int added = 0;
    // After each row is read, a contact named A0, A1 and so on is added, and the test waits until
    // the session's collection counts it, so the next Seek runs against a collection that has
    // grown ahead of the cursor. With a limit of four, a repeated row would show as a fifth name.
    const std::vector<std::wstring> read = ReadNamesWhile(names.size(), [&] {
        Add((L"A" + std::to_wstring(added++)).c_str(), L"", L"", L"", L"", L"", L"", L"");
        // Until the session's live collection lists the newcomer first.
        ASSERT_TRUE(PumpUntil([&] {
            int count = 0;
            // 4 + added counts the four seeded contacts plus every newcomer so far; `added` was
            // already incremented by the Add above.
            return SUCCEEDED(GetPoomContacts()->get_Count(&count)) && count == 4 + added;
        }));
    });
    EXPECT_EQ(names, read);
}

// Contacts deleted ahead of the cursor while the table is read pull the rest
// back in the collection: none of those is passed over.
TEST_F(ContactTest, ContactsDeletedWhileTheTableIsReadHideNoneOfTheRest)
{
    const std::vector<std::wstring> names = {L"Bo", L"Cy", L"Di", L"Ed", L"Fa"};
    std::vector<DWORD> ids;
    for (const std::wstring& n : names)
        ids.push_back(Add(n.c_str(), L"", L"", L"", L"", L"", L"", L""));
    ASSERT_TRUE(SUCCEEDED(LogonPoom(&m_window)));
    size_t deleted = 0;
    // Bo is deleted after it is read, then Cy. Each wait ends when the collection count drops to
    // five minus the deletions, so the cursor moves on over a shrunken collection; all five names
    // must still be read in order.
    const std::vector<std::wstring> read = ReadNamesWhile(names.size(), [&] {
        // Each of the first two goes as soon as it is read: the ones after it move up.
        if (deleted >= 2)
            return;
        // ids[deleted] is the contact just read, since the names are expected back in the order
        // they were added.
        ASSERT_TRUE(Store()->DeleteContact(ids[deleted++]));
        ASSERT_TRUE(PumpUntil([&] {
            int count = 0;
            return SUCCEEDED(GetPoomContacts()->get_Count(&count)) && count == static_cast<int>(names.size() - deleted);
        }));
    });
    EXPECT_EQ(names, read);
}

// Fields an item keeps only while they hold something: a reload after the
// contact lost them, and after it got them back, answers as a fresh read does.
TEST_F(ContactTest, FieldsEmptiedAndRefilledFollowTheContactOnLoad)
{
    const DWORD id = Add(L"", L"Ann", L"Lee", L"Acme", L"+4401", L"", L"", L"Work, Favorites");
    ASSERT_TRUE(SUCCEEDED(LogonPoom(&m_window)));
    std::unique_ptr<VelContactItem> item(CreateContactItem(static_cast<int32_t>(id)));
    ASSERT_TRUE(item);
    ASSERT_EQ(L"Acme", item->GetCompanyText());
    ASSERT_EQ(2u, item->GetCategoryList().size());

    struct Step {
        const wchar_t* company;
        const wchar_t* categories;
        const wchar_t* first;
        const wchar_t* last;
        const wchar_t* displayName;
        size_t categoryCount;
        bool favorite;
    };
    // Each step rewrites company, categories and names while the mobile stays +4401, and walks the
    // display-name fallback. All empty gives the number, a company alone gives the company, names
    // give "last, first", and a company without names gives the company again. Accented text must
    // survive the round trip.
    const Step steps[] = {
        {L"", L"", L"", L"", L"+4401", 0, false},
        {L"Nordlys AB", L"", L"", L"", L"Nordlys AB", 0, false},
        {L"", L"Golf", L"Bo", L"Lindqvist-Ekstr\u00f6m", L"Lindqvist-Ekstr\u00f6m, Bo", 1, false},
        {L"M\u00fcller & S\u00f6hne", L"Family, Favorites", L"", L"", L"M\u00fcller & S\u00f6hne", 2, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.displayName);
        ASSERT_TRUE(Store()->ChangeContact(id, [&](VelDevContact& c) {
            c.company = step.company;
            c.categories = step.categories;
            c.firstName = step.first;
            c.lastName = step.last;
            return true;
        }));
        // Load(NULL) reloads the existing item in place; a separately created item serves as the
        // fresh read it must match.
        item->Load(NULL);
        std::unique_ptr<VelContactItem> fresh(CreateContactItem(static_cast<int32_t>(id)));
        ASSERT_TRUE(fresh);
        EXPECT_FALSE(item->IsMissing());
        EXPECT_EQ(step.company, item->GetCompanyText());
        EXPECT_EQ(step.displayName, item->GetDisplayNameText());
        EXPECT_EQ(step.categoryCount, item->GetCategoryList().size());
        EXPECT_EQ(step.favorite, item->GetFavorite());
        EXPECT_EQ(fresh->GetCompanyText(), item->GetCompanyText());
        EXPECT_EQ(fresh->GetCategoryList(), item->GetCategoryList());
        EXPECT_EQ(fresh->GetDisplayNameText(), item->GetDisplayNameText());
        // The mobile never changes, so the primary number is the same after every step.
        EXPECT_EQ(L"+4401", item->GetPrimaryNumberText());
    }
}

// Items of the same company hold its name once: a change or the end of one
// item leaves the others' name as it was, and a name no item holds any more
// is read afresh.
TEST_F(ContactTest, ItemsOfTheSameCompanyShareItAndKeepItWhenAnotherChangesOrGoes)
{
    const DWORD first = Add(L"", L"Ann", L"Lee", L"Brasserie du Port", L"+4401", L"", L"", L"");
    const DWORD second = Add(L"", L"Bo", L"Ek", L"Brasserie du Port", L"+4402", L"", L"", L"");
    const DWORD third = Add(L"", L"Cy", L"Ho", L"Brasserie du Port SA", L"+4403", L"", L"", L"");
    ASSERT_TRUE(SUCCEEDED(LogonPoom(&m_window)));
    const std::wstring port = L"Brasserie du Port";
    std::unique_ptr<VelContactItem> a(CreateContactItem(static_cast<int32_t>(first)));
    std::unique_ptr<VelContactItem> b(CreateContactItem(static_cast<int32_t>(second)));
    std::unique_ptr<VelContactItem> c(CreateContactItem(static_cast<int32_t>(third)));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(port, a->GetCompanyText());
    // Comparing addresses checks that both items refer to one shared string rather than two equal
    // copies.
    EXPECT_EQ(&a->GetCompanyText(), &b->GetCompanyText()) << "one name for both";
    EXPECT_EQ(L"Brasserie du Port SA", c->GetCompanyText());

    ASSERT_TRUE(Store()->ChangeContact(first, [](VelDevContact& contact) {
        contact.company = L"Velmora";
        return true;
    }));
    // After the first item reloads with its new company, the second still refers to the old name.
    a->Load(NULL);
    EXPECT_EQ(L"Velmora", a->GetCompanyText());
    EXPECT_EQ(port, b->GetCompanyText()) << "the other item keeps the name";

    // Dropping b removes the last holder of the old name, since a now holds Velmora. The next item
    // must read the name again, and a further item must share that new copy.
    b.reset();
    std::unique_ptr<VelContactItem> again(CreateContactItem(static_cast<int32_t>(second)));
    ASSERT_TRUE(again);
    EXPECT_EQ(port, again->GetCompanyText()) << "read afresh after the last holder went";
    std::unique_ptr<VelContactItem> also(CreateContactItem(static_cast<int32_t>(second)));
    ASSERT_TRUE(also);
    EXPECT_EQ(&again->GetCompanyText(), &also->GetCompanyText());
    again.reset();
    also.reset();
    a.reset();
    // c's name differs by a suffix, was never shared, and outlives all the others unchanged.
    EXPECT_EQ(L"Brasserie du Port SA", c->GetCompanyText());
}

// Items of the same categories text share one list: a change or the end of
// one item leaves the others' lists as they were.
TEST_F(ContactTest, ItemsOfTheSameCategoriesKeepTheirsWhenAnotherChangesOrGoes)
{
    const DWORD first = Add(L"", L"Ann", L"Lee", L"", L"+4401", L"", L"", L"Work, Golf");
    const DWORD second = Add(L"", L"Bo", L"Ek", L"", L"+4402", L"", L"", L"Work, Golf");
    const DWORD third = Add(L"", L"Cy", L"Ho", L"", L"+4403", L"", L"", L"Work");
    ASSERT_TRUE(SUCCEEDED(LogonPoom(&m_window)));
    const std::vector<std::wstring> both = {L"Work", L"Golf"};
    std::unique_ptr<VelContactItem> a(CreateContactItem(static_cast<int32_t>(first)));
    std::unique_ptr<VelContactItem> b(CreateContactItem(static_cast<int32_t>(second)));
    std::unique_ptr<VelContactItem> c(CreateContactItem(static_cast<int32_t>(third)));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(both, a->GetCategoryList());
    EXPECT_EQ(both, b->GetCategoryList());
    EXPECT_EQ(std::vector<std::wstring>{L"Work"}, c->GetCategoryList());

    ASSERT_TRUE(Store()->ChangeContact(first, [](VelDevContact& contact) {
        contact.categories = L"Family";
        return true;
    }));
    // Reloading a with its single new category leaves b's two-entry list untouched.
    a->Load(NULL);
    EXPECT_EQ(std::vector<std::wstring>{L"Family"}, a->GetCategoryList());
    EXPECT_EQ(both, b->GetCategoryList()) << "the other item keeps the list";

    // With b gone, a new item for the same contact still reads both entries.
    b.reset();
    std::unique_ptr<VelContactItem> again(CreateContactItem(static_cast<int32_t>(second)));
    ASSERT_TRUE(again);
    EXPECT_EQ(both, again->GetCategoryList()) << "read afresh after the last holder went";
    again.reset();
    a.reset();
    // c's one-entry list is unaffected by the others being changed or destroyed.
    EXPECT_EQ(std::vector<std::wstring>{L"Work"}, c->GetCategoryList());
}
