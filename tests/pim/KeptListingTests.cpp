// The listing the contacts server keeps beside the store: a logon in a new
// process reads it while the store's files are as they were, and lists afresh
// whatever changed them, so that it never hands out a stale listing.
#include "PimTestSupport.h"

#include <PimStore.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Lower-cases a copy with CharLowerBuffW, so "ABEL, Cy" and "Abel, Cy" compare as equal; an empty
// text is returned without the call.
std::wstring Folded(const std::wstring& text)
{
    std::wstring folded = text;
    if (!folded.empty())
        CharLowerBuffW(&folded[0], static_cast<DWORD>(folded.size()));
    return folded;
}

// What the collection must list: the store's contacts by file-as name,
// letters of either case alike, then by oid.
DWORD ExpectedDigest()
{
    std::vector<VelDevContact> contacts = TestStore()->Contacts();
    std::sort(contacts.begin(), contacts.end(), [](const VelDevContact& left, const VelDevContact& right) {
        const std::wstring a = Folded(left.fileAs), b = Folded(right.fileAs);
        // Names equal once folded fall back to the oid, so the two identical "Chen, Bo" contacts
        // of the first test still get a fixed order.
        return a != b ? a < b : left.id < right.id;
    });
    // The eight texts go in the same order in which DigestOfTheCollection calls its getters, so
    // the two digests match only when order, oids and every text agree.
    std::vector<ListedContact> listed;
    for (const VelDevContact& c : contacts)
        listed.push_back(ListedContact{
            c.id, {c.fileAs, c.firstName, c.lastName, c.company, c.mobile, c.work, c.home, c.categories}});
    return DigestOf(listed);
}

// Reads a file's last write time; it returns false and leaves *written untouched when the file is
// absent or its attributes can't be read.
bool Stamp(const std::wstring& path, FILETIME* written)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return false;
    *written = data.ftLastWriteTime;
    return true;
}

class KeptListingTest : public ::testing::Test {
protected:
    KeptListingTest() : m_device(L"vel-kept") {}
    // The kept listing is looked for as contacts-listing.bin inside the folder of the device store
    // that the fixture holds for the whole test.
    std::wstring KeptPath() const { return m_device.Folder() + L"\\contacts-listing.bin"; }

    TestDeviceStore m_device;
};

// Each step changes something, then a new process digests the collection; the digest must match
// the store, and the kept file must be rewritten exactly when the step's listedAfresh is true.
TEST_F(KeptListingTest, ANewProcessListsTheStoreAsItIsWhateverChangedIt)
{
    // "lee, Ann" and "ABEL, Cy" test case folding in the order; the two "Chen, Bo" differ only in
    // mobile, so their order rests on the oid.
    AddContact(L"lee, Ann", L"Ann", L"lee", L"Favorites", L"+441632960001");
    const DWORD bo = AddContact(L"Chen, Bo", L"Bo", L"Chen");
    AddContact(L"Chen, Bo", L"Bo", L"Chen", L"", L"+441632960002");
    const DWORD zed = AddContact(L"Zed, Zoe", L"Zoe", L"Zed");
    AddContact(L"ABEL, Cy", L"Cy", L"Abel");

    struct Step {
        const char* name;
        std::function<void()> change;
        bool listedAfresh;  // the store changed since the listing was kept
    };
    // Steps run in order, each on the store the last one left; the first finds no kept file, so
    // keptBefore is false and it counts as rewritten.
    const Step steps[] = {
        {"the first logon", [] {}, true},
        {"nothing changed", [] {}, false},
        {"a contact added by another process", [] { ASSERT_GT(RunOtherProcess(L"add-contact Dee Dow"), 0u); }, true},
        {"nothing changed since", [] {}, false},
        // Same length, so the file keeps its size: only its time tells.
        {"a company changed by another process",
         [&] { ASSERT_EQ(1u, RunOtherProcess(L"change-contact " + std::to_wstring(bo) + L" Acme")); }, true},
        {"a contact renamed to the front",
         [&] {
             // Made in this process rather than another one; folded, "aaron, zoe" sorts before
             // "abel, cy", which moves the contact to the front.
             ASSERT_TRUE(TestStore()->ChangeContact(zed, [](VelDevContact& c) {
                 c.fileAs = L"aaron, Zoe";
                 return true;
             }));
         },
         true},
        {"a contact deleted", [&] { ASSERT_EQ(1u, RunOtherProcess(L"delete-contact " + std::to_wstring(bo))); }, true},
        {"the kept listing cut short",
         [&] {
             // CREATE_ALWAYS empties the kept file and only its first half is written back; the
             // store's own files are untouched, yet the step expects the next process to list
             // afresh.
             std::string bytes;
             ASSERT_TRUE(VelDevReadFile(KeptPath(), &bytes));
             HANDLE file = CreateFileW(KeptPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
             ASSERT_NE(INVALID_HANDLE_VALUE, file);
             DWORD written = 0;
             WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size() / 2), &written, nullptr);
             CloseHandle(file);
         },
         true},
    };
    // The write time is read after the step's change, so the cut-short step's own write to the
    // kept file is not taken for a rewrite by the child.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        FILETIME before = {};
        const bool keptBefore = Stamp(KeptPath(), &before);
        // Without the pause, a rewrite within the file system's time resolution could keep the
        // same write time and read as not rewritten.
        Sleep(20);  // a rewrite gets a later time
        EXPECT_EQ(ExpectedDigest(), RunOtherProcess(L"collection-digest"));
        FILETIME after = {};
        ASSERT_TRUE(Stamp(KeptPath(), &after)) << "the listing is kept beside the store";
        // A listing that did not exist before counts as rewritten; otherwise any difference in
        // write time does.
        const bool rewritten = !keptBefore || CompareFileTime(&before, &after) != 0;
        EXPECT_EQ(step.listedAfresh, rewritten);
    }
}

// The fault variable is set only around the child's run, which inherits this process's
// environment; the child must still list correctly, and no kept file may be left.
TEST_F(KeptListingTest, NothingIsKeptForAStoreThatCannotBeWritten)
{
    AddContact(L"Lee, Ann", L"Ann", L"Lee");
    // Cleared again before ExpectedDigest and later processes so that they run without the fault.
    SetEnvironmentVariableW(VEL_DEVICE_FAULTS_ENV, L"store.write");
    const DWORD digest = RunOtherProcess(L"collection-digest");
    SetEnvironmentVariableW(VEL_DEVICE_FAULTS_ENV, nullptr);
    EXPECT_EQ(ExpectedDigest(), digest);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(KeptPath().c_str()));
}

// A logon over a current kept listing takes its watch of the store later, on
// a thread of its own: whatever changed before the watch was taken is told
// all the same, as changes of another process, and the collection lists it.
TEST_F(KeptListingTest, WhatChangedBeforeTheWatchWasTakenIsTold)
{
    const DWORD kept = AddContact(L"Lee, Ann", L"Ann", L"Lee");
    const DWORD changed = AddContact(L"Chen, Bo", L"Bo", L"Chen");
    const DWORD gone = AddContact(L"Zed, Zoe", L"Zoe", L"Zed");
    // This run leaves a current kept listing, so the logon below starts from it.
    ASSERT_EQ(ExpectedDigest(), RunOtherProcess(L"collection-digest"));

    // Set before Logon so that the delayed watch applies to this in-process logon.
    SetEnvironmentVariableW(VEL_DEVICE_FAULTS_ENV, L"poom.watch.delay=1500");
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // A message-only window that receives the posted notifications, drained below with
    // PeekMessageW on this thread.
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    IPimApplication* app = nullptr;
    IPimFolder* folder = nullptr;
    IPimItemCollection* items = nullptr;
    IPimItem* asItem = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_PimApplication, nullptr, CLSCTX_INPROC_SERVER, IID_IPimApplication,
                                     reinterpret_cast<void**>(&app)));
    ASSERT_EQ(S_OK, app->Logon(window));
    ASSERT_EQ(S_OK, app->GetDefaultFolder(kPimFolderContacts, &folder));
    ASSERT_EQ(S_OK, folder->get_Items(&items));
    ASSERT_EQ(S_OK, folder->QueryInterface(IID_IPimItem, reinterpret_cast<void**>(&asItem)));
    // Asks the folder for both local and remote notifications through one property set with
    // SetProps.
    PimPropValue value = {};
    value.propid = kPimPropFolderNotifications;
    value.val.ulVal = kPimNotifyLocal | kPimNotifyRemote;
    ASSERT_EQ(S_OK, asItem->SetProps(0, 1, &value));
    int count = 0;
    ASSERT_EQ(S_OK, items->get_Count(&count));
    // Three contacts at logon, before any of the changes below.
    EXPECT_EQ(3, count);

    // All before the watch is taken.
    const DWORD added = RunOtherProcess(L"add-contact Dee Dow");
    ASSERT_GT(added, 0u);
    ASSERT_EQ(1u, RunOtherProcess(L"change-contact " + std::to_wstring(changed) + L" Acme"));
    ASSERT_EQ(1u, RunOtherProcess(L"delete-contact " + std::to_wstring(gone)));

    struct Told {
        DWORD oid;
        UINT message;
    };
    const Told expected[] = {
        {added, kPimMsgRemoteCreated}, {changed, kPimMsgRemoteChanged}, {gone, kPimMsgRemoteDeleted}};
    // Only messages numbered from kPimMsgLocalCreated to kPimMsgRemoteChanged are taken; polling
    // stops once three have arrived or the wait runs out.
    std::vector<std::pair<WPARAM, UINT>> posted;
    EXPECT_TRUE(WaitFor(
        [&] {
            MSG msg;
            while (PeekMessageW(&msg, window, kPimMsgLocalCreated, kPimMsgRemoteChanged, PM_REMOVE))
                posted.emplace_back(msg.wParam, msg.message);
            return posted.size() >= 3;
        },
        6000));
    // Each expected oid and message pair must be among those posted; extra ones are allowed unless
    // they name the unchanged contact.
    for (const Told& told : expected)
        EXPECT_NE(posted.end(), std::find(posted.begin(), posted.end(), std::make_pair(WPARAM(told.oid), told.message)))
            << told.oid;
    for (const auto& one : posted)
        EXPECT_NE(WPARAM(kept), one.first) << "the contact nobody changed";
    // Still three: one contact was added and one deleted.
    ASSERT_EQ(S_OK, items->get_Count(&count));
    EXPECT_EQ(3, count);

    // The interfaces are released before CoUninitialize ends COM on this thread.
    SetEnvironmentVariableW(VEL_DEVICE_FAULTS_ENV, nullptr);
    asItem->Release();
    items->Release();
    folder->Release();
    app->Release();
    DestroyWindow(window);
    CoUninitialize();
}

}  // namespace
