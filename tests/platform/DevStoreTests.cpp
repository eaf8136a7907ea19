/*
 * Runs the device store against the temporary folder of TempStoreTest and checks what each
 * operation leaves on disk and what listeners hear. Records written through one VelDevStore are
 * checked through a second store opened at the same folder, through Snapshot or through the raw
 * bytes from ReadBytes. For that reason a writer is closed or reset before its data is read back.
 * Helpers build damaged files out of good ones, switch faults on through settings.ini or the
 * environment variable, and start processes whose ids appear in the names of leftover temporary
 * files.
 */
#include "PlatformTestSupport.h"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace {

typedef TempStoreTest DevStoreTest;

// Reading back from disk, not from the writer's memory.
VelDevStoreData ReadFresh(const std::wstring& folder)
{
    // Callers let the writing store go out of scope or reset it first, so this reader sees only
    // what was saved.
    boost::shared_ptr<VelDevStore> store = VelDevStore::OpenAt(folder);
    return store->Snapshot();
}

TEST_F(DevStoreTest, RecordsSurviveSaveAndReload)
{
    VelDevContact c;
    // Leading and trailing blanks, a comma, a backslash and a non-ASCII letter must all come back
    // unchanged.
    c.fileAs = L"  Ørsted, Hans\\Christian  ";
    c.firstName = L"Hans";
    c.lastName = L"Ørsted";
    c.mobile = L"+45 1234";
    c.categories = L"Work, Favorites";
    VelDevCall call = MakeCall(kDevCallIncoming, L"", 0, 5);  // empty number, absent name
    call.start.dwLowDateTime |= 7;                            // sub-millisecond part
    // A note with CR LF and a tab must survive even though each field sits on one line of the
    // file.
    call.note = VelDevOptText(L"line1\r\nline2\ttab");
    VelDevMessage m;
    m.folder = kDevSmsSent;
    m.text = L"one\r\ntwo\tthree ";
    // The "; " inside the name must not split the recipient into two.
    m.recipients.push_back({L"Ann; B", L"+1 555"});
    m.recipients.push_back({L"", L"+1 556"});
    m.hasFlags = true;
    m.flags = 1;
    VelDevMessage bare;  // no delivery time, no flags
    // Text shaped like a section header must stay the message text and must not start a record of
    // its own.
    bare.text = L"[not a section]";
    DWORD cid, kid, mid, bid;
    {
        boost::shared_ptr<VelDevStore> store = VelDevStore::Open();
        cid = store->AddContact(c);
        kid = store->AddCall(call);
        mid = store->AddMessage(m);
        bid = store->AddMessage(bare);
        ASSERT_NE(0u, cid);
        ASSERT_NE(0u, kid);
        ASSERT_NE(0u, mid);
    }
    VelDevStoreData d = ReadFresh(m_folder);
    ASSERT_EQ(1u, d.contacts.size());
    const VelDevContact& rc = d.contacts[cid];
    EXPECT_EQ(c.fileAs, rc.fileAs);
    EXPECT_EQ(c.lastName, rc.lastName);
    EXPECT_EQ(c.categories, rc.categories);
    // A new record starts at revision 1, and its writer is the id of the process that saved it.
    EXPECT_EQ(1u, rc.revision);
    EXPECT_EQ(GetCurrentProcessId(), rc.writer);

    const VelDevCall& rk = d.calls[kid];
    // An empty number that was given stays present with empty text, while the name, which was
    // never given, stays absent: present-but-empty and absent are kept apart.
    EXPECT_TRUE(rk.number.present);
    EXPECT_EQ(L"", rk.number.text);
    EXPECT_FALSE(rk.name.present);
    EXPECT_FALSE(rk.nameType.present);
    EXPECT_EQ(call.note.text, rk.note.text);
    // The times are compared in full, so the low bits set on start must have been stored as well.
    EXPECT_EQ(0, CompareFileTime(&call.start, &rk.start));
    EXPECT_EQ(0, CompareFileTime(&call.end, &rk.end));
    EXPECT_EQ(kDevCallIncoming, rk.direction);
    EXPECT_EQ(6u, rk.flags);

    const VelDevMessage& rm = d.messages[mid];
    EXPECT_EQ(kDevSmsSent, rm.folder);
    EXPECT_EQ(m.text, rm.text);
    ASSERT_EQ(2u, rm.recipients.size());
    EXPECT_EQ(L"Ann; B", rm.recipients[0].name);
    EXPECT_EQ(L"+1 556", rm.recipients[1].address);
    // With hasFlags set and flags 1, the message is expected to read back as read.
    EXPECT_TRUE(rm.IsRead());
    // The bare message set neither flags nor a delivery time, and neither may appear after the
    // reload.
    EXPECT_FALSE(d.messages[bid].hasFlags);
    EXPECT_FALSE(d.messages[bid].hasDeliveryTime);
    EXPECT_EQ(L"[not a section]", d.messages[bid].text);
}

TEST_F(DevStoreTest, RevisionsCountChangesAndIdsAreNeverReused)
{
    boost::shared_ptr<VelDevStore> store = VelDevStore::Open();
    VelDevContact c;
    c.firstName = L"A";
    DWORD a = store->AddContact(c);
    DWORD b = store->AddContact(c);
    EXPECT_NE(a, b);
    VelDevContact got;
    ASSERT_TRUE(store->FindContact(a, &got));
    // Saving unchanged content leaves the revision at 1; only the company change below raises it
    // to 2.
    ASSERT_TRUE(store->UpdateContact(got));  // unchanged content
    ASSERT_TRUE(store->FindContact(a, &got));
    EXPECT_EQ(1u, got.revision);
    got.company = L"Acme";
    ASSERT_TRUE(store->UpdateContact(got));
    ASSERT_TRUE(store->FindContact(a, &got));
    EXPECT_EQ(2u, got.revision);

    // Once deleted, the id cannot be deleted again, so the second call returns false.
    ASSERT_TRUE(store->DeleteContact(b));
    EXPECT_FALSE(store->DeleteContact(b));
    store.reset();
    // After the reopen, the new id must still be above the deleted b (a=1, b=2, so c3 > 2): ids
    // are not reused across a reload, and updating the deleted id does not bring it back.
    store = VelDevStore::Open();
    DWORD c3 = store->AddContact(c);
    EXPECT_GT(c3, b);
    got.id = b;
    EXPECT_FALSE(store->UpdateContact(got));
}

TEST_F(DevStoreTest, CallsComeNewestFirst)
{
    boost::shared_ptr<VelDevStore> store = VelDevStore::Open();
    // The expected order follows the last argument, smallest first (1, then 60, then 600), not the
    // order in which the calls were added.
    DWORD old = store->AddCall(MakeCall(kDevCallMissed, L"1", 0, 600));
    DWORD newest = store->AddCall(MakeCall(kDevCallOutgoing, L"2", 0, 1));
    DWORD middle = store->AddCall(MakeCall(kDevCallIncoming, L"3", 0, 60));
    std::vector<VelDevCall> calls = store->CallsNewestFirst();
    ASSERT_EQ(3u, calls.size());
    EXPECT_EQ(newest, calls[0].id);
    EXPECT_EQ(middle, calls[1].id);
    EXPECT_EQ(old, calls[2].id);
}

// One way of spoiling calllog.ini: damage turns the good text into the bad text, and debugPart is
// a piece of the debug output expected when the spoiled part is refused.
struct DamageCase {
    const char* what;
    std::string (*damage)(const std::string& good);
    const wchar_t* debugPart;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.what; }

std::string Truncate(const std::string& good)
{
    // Cut inside the last record, as a crash while writing by hand would.
    size_t last = good.rfind("[3]");
    // Everything before the direction line of [3] is kept, so record 3 loses its later lines. If
    // there were no [3], both searches would give npos and substr would return the whole text.
    return good.substr(0, good.find("direction", last));
}

std::string BadRecord(const std::string& good)
{
    std::string s = good;
    // Adds a start line whose value is no time to record 2; the store is expected to skip that
    // record for a bad or missing start.
    size_t at = s.find("direction", s.find("[2]"));
    return s.insert(at, "start = yesterday-ish\n");
}

std::string Latin1(const std::string& good)
{
    std::string s = good;
    size_t at = s.find("number", s.find("[2]"));
    // 0xFC on its own is never valid UTF-8, so record 2 is expected to be skipped as not UTF-8.
    return s.insert(at, "name = M\xFCller\n");
}

std::string JunkLine(const std::string& good)
{
    std::string s = good;
    size_t at = s.find("number", s.find("[2]"));
    // A line without "=" inside record 2 makes that record malformed.
    return s.insert(at, "this line has no equals sign\n");
}

std::string Utf16(const std::string& good)
{
    // The whole file, already spoiled by BadRecord, becomes the raw bytes of the wide string
    // behind FF FE, the UTF-16 little-endian mark. The store is expected to mention UTF-16 and
    // still keep record 1.
    std::wstring wide = VelDevFromUtf8(BadRecord(good));
    return std::string("\xFF\xFE") + std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
}

class DevStoreDamageTest : public TempStoreTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DevStoreDamageTest, LoadsTheGoodRecordsAndKeepsThemOnTheNextSave)
{
    const DamageCase& dc = GetParam();
    DWORD ids[3];
    {
        boost::shared_ptr<VelDevStore> store = VelDevStore::Open();
        for (int i = 0; i < 3; ++i)
            ids[i] = store->AddCall(MakeCall(kDevCallIncoming, L"555", L"N", 10 + i));
    }
    // Three adds into an empty store give ids 1, 2 and 3, and the damage helpers find records [2]
    // and [3] under exactly those names.
    ASSERT_EQ(3u, ids[2]);
    std::string good = ReadBytes(L"calllog.ini");
    WriteBytes(L"calllog.ini", dc.damage(good));

    boost::shared_ptr<VelDevStore> store = VelDevStore::Open();
    VelDevStoreData d = store->Snapshot();
    // Each kind of damage spoils one record, so two of the three remain, and record 1 is never the
    // one spoiled.
    EXPECT_EQ(2u, d.calls.size()) << dc.what;
    EXPECT_TRUE(d.calls.count(1)) << dc.what;
    EXPECT_TRUE(DebugSays(dc.debugPart)) << dc.what;
    EXPECT_TRUE(DebugSays(L"skipped")) << dc.what;

    DWORD added = store->AddCall(MakeCall(kDevCallMissed, L"777", 0, 1));
    EXPECT_GT(added, 3u) << "an id seen in the damaged record is not given out again";
    // The reset saves and closes the store, so the fresh read sees the two good records plus the
    // new one, three in all. The spoiled text is kept in calllog.ini.damaged.
    store.reset();
    VelDevStoreData after = ReadFresh(m_folder);
    EXPECT_EQ(3u, after.calls.size()) << dc.what;
    EXPECT_TRUE(after.calls.count(1)) << dc.what;
    EXPECT_TRUE(after.calls.count(added)) << dc.what;
    EXPECT_FALSE(ReadBytes(L"calllog.ini.damaged").empty()) << "the damaged file is kept aside";
}

INSTANTIATE_TEST_SUITE_P(Damage, DevStoreDamageTest,
                         ::testing::Values(DamageCase{"truncated", Truncate, L"record [3] skipped: no revision"},
                                           DamageCase{"bad field", BadRecord,
                                                      L"record [2] skipped: bad or missing start"},
                                           DamageCase{"latin-1 byte", Latin1, L"record [2] skipped: not UTF-8"},
                                           DamageCase{"junk line", JunkLine, L"record [2] skipped: malformed line"},
                                           DamageCase{"utf-16 file", Utf16, L"UTF-16"}),
                         [](const ::testing::TestParamInfo<DamageCase>& info) {
                             // Test names allow only letters, digits and underscores, so "latin-1
                             // byte" becomes "latin_1_byte".
                             std::string name = info.param.what;
                             for (char& c : name) {
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             }
                             return name;
                         });

TEST_F(DevStoreTest, ListenersHearOwnChangesWithWhatChanged)
{
    boost::shared_ptr<VelDevStore> store = VelDevStore::Open();
    DWORD keep = store->AddContact(VelDevContact());
    DWORD drop = store->AddContact(VelDevContact());
    // The test treats the callback as possibly running on another thread, so seen is guarded here
    // and in count.
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    std::vector<VelDevChange<VelDevContact>> seen;
    DWORD cookie = store->AddListener([&](const VelDevStoreChanges& c) {
        EnterCriticalSection(&cs);
        seen.insert(seen.end(), c.contacts.begin(), c.contacts.end());
        LeaveCriticalSection(&cs);
    });
    VelDevContact changed;
    ASSERT_TRUE(store->FindContact(keep, &changed));
    changed.categories = L"Favorites";
    ASSERT_TRUE(store->UpdateContact(changed));
    ASSERT_TRUE(store->DeleteContact(drop));
    DWORD made = store->AddContact(VelDevContact());
    auto count = [&] {
        EnterCriticalSection(&cs);
        size_t n = seen.size();
        LeaveCriticalSection(&cs);
        return n;
    };
    // Waits up to a second for all three changes; after RemoveListener, seen is read without the
    // lock.
    EXPECT_TRUE(WaitFor([&] { return count() >= 3; }, 1000));
    store->RemoveListener(cookie);
    ASSERT_EQ(3u, seen.size());
    // A flag is set only by the right type of change for the right id with the expected records: a
    // change carries before and after, a delete only before, a create only after.
    bool gotChange = false, gotDelete = false, gotCreate = false;
    for (const auto& c : seen) {
        EXPECT_TRUE(c.ownProcess);
        if (c.type == kDevChanged && c.id == keep) {
            gotChange = c.before && c.after && c.before->categories.empty() && c.after->categories == L"Favorites";
        }
        if (c.type == kDevDeleted && c.id == drop)
            gotDelete = c.before && !c.after;
        if (c.type == kDevCreated && c.id == made)
            gotCreate = !c.before && c.after;
    }
    EXPECT_TRUE(gotChange);
    EXPECT_TRUE(gotDelete);
    EXPECT_TRUE(gotCreate);
    DeleteCriticalSection(&cs);
}

TEST_F(DevStoreTest, AnEditOfTheFileFromOutsideIsNotOwn)
{
    boost::shared_ptr<VelDevStore> store = VelDevStore::Open();
    DWORD id = store->AddCall(MakeCall(kDevCallIncoming, L"1", 0, 3));
    std::vector<VelDevChange<VelDevCall>> seen;
    store->AddListener([&](const VelDevStoreChanges& c) { seen.insert(seen.end(), c.calls.begin(), c.calls.end()); });
    std::string text = ReadBytes(L"calllog.ini");
    // The writer is rewritten to 1 so the record no longer names this process, and flags goes from
    // 6 to 4 so there is a change to hear.
    size_t at = text.find("writer");
    text.replace(at, text.find('\n', at) - at, "writer = 1");
    text.replace(text.find("flags = 6"), 9, "flags = 4");
    WriteBytes(L"calllog.ini", text);
    // Refresh makes the store look at the file now. The one change must arrive with ownProcess
    // false, because this process did not write it.
    store->Refresh();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(kDevChanged, seen[0].type);
    EXPECT_EQ(id, seen[0].id);
    EXPECT_FALSE(seen[0].ownProcess);
    EXPECT_EQ(4u, seen[0].after->flags);
}

// A watched store's lookups leave the look at every file to its watcher:
// an edit made by hand still reaches them.
TEST_F(DevStoreTest, AWatchedStoresLookupSeesAnEditMadeByHand)
{
    boost::shared_ptr<VelDevStore> store = VelDevStore::Open();
    DWORD id = store->AddCall(MakeCall(kDevCallIncoming, L"1", 0, 3));
    // Only a listener of calls is added, which makes the store watched. The lookup below must then
    // see the edit without any call to Refresh.
    DWORD cookie = store->AddListener([](const VelDevStoreChanges&) {}, kDevCalls);
    VelDevCall call;
    ASSERT_TRUE(store->FindCall(id, &call));
    ASSERT_EQ(6u, call.flags);
    std::string text = ReadBytes(L"calllog.ini");
    text.replace(text.find("flags = 6"), 9, "flags = 4");
    WriteBytes(L"calllog.ini", text);
    // Polls FindCall for up to three seconds until the flags read 4.
    EXPECT_TRUE(WaitFor([&] { return store->FindCall(id, &call) && call.flags == 4u; }, 3000));
    store->RemoveListener(cookie);
}

TEST_F(DevStoreTest, PicturesLiveBesideTheDataAndGoWithTheContact)
{
    boost::shared_ptr<VelDevStore> store = VelDevStore::Open();
    DWORD id = store->AddContact(VelDevContact());
    ASSERT_TRUE(store->SetContactPicture(id, "first", L"bmp"));
    VelDevContact c;
    ASSERT_TRUE(store->FindContact(id, &c));
    std::wstring firstPath = store->PicturePath(c);
    // Setting a second picture must remove the first picture's file, as checked by the old path no
    // longer existing.
    ASSERT_TRUE(store->SetContactPicture(id, "second", L"bmp"));
    std::string bytes;
    ASSERT_TRUE(store->ReadContactPicture(id, &bytes));
    EXPECT_EQ("second", bytes);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(firstPath.c_str()));
    ASSERT_TRUE(store->FindContact(id, &c));
    // Revision 3 is 1 from the add, plus one for each of the two pictures set.
    EXPECT_EQ(3u, c.revision);
    std::wstring path = store->PicturePath(c);
    // Deleting the contact removes its picture file too, and afterwards no picture can be set on
    // that id.
    ASSERT_TRUE(store->DeleteContact(id));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
    EXPECT_FALSE(store->SetContactPicture(id, "x", L"bmp"));
}

TEST_F(DevStoreTest, FaultsComeFromTheEnvironmentAndTheSettings)
{
    // phone.open is expected off before settings.ini says anything about it.
    EXPECT_FALSE(VelDevFault(L"phone.open"));
    WriteBytes(L"settings.ini", "[faults]\nphone.open = 0x80004005\ndb.open = 0\n");
    // In settings.ini, a number other than 0 turns a fault on and VelDevFaultValue returns that
    // number, while 0 turns it off. The second argument is what VelDevFaultValue returns when no
    // number is given, as the 9 below shows.
    EXPECT_TRUE(VelDevFault(L"phone.open"));
    EXPECT_EQ(0x80004005u, VelDevFaultValue(L"phone.open", 7));
    EXPECT_FALSE(VelDevFault(L"db.open"));
    // The environment list holds comma-separated names, each with an optional =number. Here it
    // turns db.open on with 2, even though settings.ini gave it 0.
    SetEnvironmentVariableW(VEL_DEVICE_FAULTS_ENV, L"poom.logon,db.open=2");
    EXPECT_TRUE(VelDevFault(L"poom.logon"));
    EXPECT_EQ(2u, VelDevFaultValue(L"db.open", 0));
    EXPECT_EQ(9u, VelDevFaultValue(L"poom.logon", 9)) << "a switch without a number";
}

TEST_F(DevStoreTest, AMissingStoreReadsEmptyAndRefusesWrites)
{
    boost::shared_ptr<VelDevStore> store = VelDevStore::Open();
    ASSERT_NE(0u, store->AddContact(VelDevContact()));
    // store.missing makes the store behave as if it were gone: reads come back empty, an add
    // returns 0 and AppendLog fails.
    SetEnvironmentVariableW(VEL_DEVICE_FAULTS_ENV, L"store.missing");
    EXPECT_TRUE(store->IsMissing());
    EXPECT_TRUE(store->Contacts().empty());
    EXPECT_EQ(0u, store->AddContact(VelDevContact()));
    EXPECT_FALSE(store->AppendLog(L"x.log", L"line"));
    // Once the variable is cleared, the earlier contact is there again, so the fault hid the data
    // without touching it.
    SetEnvironmentVariableW(VEL_DEVICE_FAULTS_ENV, 0);
    EXPECT_EQ(1u, store->Contacts().size());
}

// The folder taken away under a listener: quiet while it is gone, heard
// again once it is back.
TEST_F(DevStoreTest, AFolderThatGoesAwayIsWaitedForQuietly)
{
    boost::shared_ptr<VelDevStore> store = VelDevStore::Open();
    store->AddContact(VelDevContact());
    // The count is added with an interlocked operation because the callback may run on the
    // watcher's thread.
    volatile LONG heard = 0;
    DWORD cookie =
        store->AddListener([&](const VelDevStoreChanges& c) { InterlockedExchangeAdd(&heard, c.contacts.size()); });
    // RemoveDirectoryW needs an empty folder, so contacts.ini is deleted first.
    DeleteFileW(File(L"contacts.ini").c_str());
    ASSERT_TRUE(RemoveDirectoryW(m_folder.c_str()));
    // Wine removes the folder only once the watcher's handle on it is closed.
    ASSERT_TRUE(WaitFor([&] { return store->IsMissing(); }, 3000));
    Sleep(800);  // several of the watcher's polls
    // While the folder is gone, the store must not report files that cannot be read.
    EXPECT_FALSE(DebugSays(L"cannot be read"));
    // After the folder is recreated, a new contact must reach the listener within a second.
    CreateDirectoryW(m_folder.c_str(), 0);
    VelDevContact back;
    back.firstName = L"Back";
    store->AddContact(back);
    EXPECT_TRUE(WaitFor([&] { return heard > 0; }, 1000));
    store->RemoveListener(cookie);
}

TEST_F(DevStoreTest, LogLinesKeepTheirText)
{
    boost::shared_ptr<VelDevStore> store = VelDevStore::Open();
    // A line holding quotes, a backslash and CR LF must read back as one line, so the line break
    // inside the text is not taken as the end of that line.
    ASSERT_TRUE(store->AppendLog(L"outbox.log", L"-service \"SMS\" -to \"C:\\x\r\n\""));
    ASSERT_TRUE(store->AppendLog(L"outbox.log", L"second"));
    std::vector<std::wstring> lines = store->ReadLog(L"outbox.log");
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(L"-service \"SMS\" -to \"C:\\x\r\n\"", lines[0]);
    EXPECT_EQ(L"second", lines[1]);
}

TEST_F(DevStoreTest, TwoThreadsWritingAtOnceLoseNothing)
{
    // Each thread opens its own store on the default folder and adds 40 messages. All 2 × 40 = 80
    // must be on disk, so no store's save may overwrite records another store has added.
    struct Writer {
        static DWORD WINAPI Main(void*)
        {
            boost::shared_ptr<VelDevStore> store = VelDevStore::Open();
            for (int i = 0; i < 40; ++i)
                store->AddMessage(VelDevMessage());
            return 0;
        }
    };
    HANDLE t[2];
    for (HANDLE& h : t)
        h = CreateThread(0, 0, &Writer::Main, 0, 0, 0);
    WaitForMultipleObjects(2, t, TRUE, INFINITE);
    for (HANDLE h : t)
        CloseHandle(h);
    EXPECT_EQ(80u, ReadFresh(m_folder).messages.size());
}

// A process of build/out that runs no code until it is ended: alive for as
// long as the test wants.
HANDLE StartSuspended(const std::wstring& program)
{
    std::wstring exe = TestOutFolder() + L"\\" + program;
    // CreateProcessW may write into its command line, so it gets a writable copy of the path
    // ending in a nul.
    std::vector<wchar_t> line(exe.begin(), exe.end());
    line.push_back(0);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // Returns 0 if the process cannot start. CREATE_SUSPENDED gives the process an id while it
    // runs none of its code.
    if (!CreateProcessW(exe.c_str(), &line[0], 0, 0, FALSE, CREATE_SUSPENDED, 0, 0, &si, &pi))
        return 0;
    // Only the process handle goes back to the caller, who must end the process and close the
    // handle.
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

// A writer killed between its temporary file and the replacing move leaves
// the temporary file behind: the next opening of the store takes it away,
// but never one a writer still running may yet move into place.
TEST_F(DevStoreTest, LeftoversOfWritersNoLongerRunningGoWhenTheStoreOpens)
{
    // Gone and still held by a handle, gone and forgotten, running here, running elsewhere.
    HANDLE ended = StartKlDevice(L"where");
    // ended has run to completion but its handle stays open, so Windows does not give its id to a
    // new process during the test.
    ASSERT_NE(ended, HANDLE(0));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ended, 30000));
    HANDLE forgotten = StartKlDevice(L"where");
    ASSERT_NE(forgotten, HANDLE(0));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(forgotten, 30000));
    // Only the id of forgotten is kept; its handle is closed at once.
    const DWORD forgottenId = GetProcessId(forgotten);
    CloseHandle(forgotten);
    HANDLE running = StartSuspended(L"kldevice.exe");
    ASSERT_NE(running, HANDLE(0));
    const DWORD endedId = GetProcessId(ended), runningId = GetProcessId(running), ownId = GetCurrentProcessId();

    // A leftover's name is the target file, ".tmp", the writer's process id and a suffix. For
    // example, temp(L"calllog.ini", 1234, L".1416") gives "calllog.ini.tmp1234.1416".
    auto temp = [](const wchar_t* file, DWORD process, const wchar_t* rest) {
        return std::wstring(file) + L".tmp" + std::to_wstring(process) + rest;
    };
    // kept says whether the file must survive the opening. Only names of the full shape whose
    // process has ended are expected to go; names of this process or of the suspended one stay,
    // and so does any other shape.
    struct Case {
        std::wstring name;
        bool kept;
    } const cases[] = {
        {temp(L"contacts.ini", endedId, L".1416"), false},
        {temp(L"messages-6.ini", forgottenId, L".1416"), false},
        {temp(L"pictures\\3-2.png", endedId, L".20"), false},
        {temp(L"calllog.ini", ownId, L".1416"), true},
        {temp(L"messages-6.ini", runningId, L".1416"), true},
        {temp(L"pictures\\3-2.png", runningId, L".20"), true},
        // Not names the store writes.
        {temp(L"contacts.ini", endedId, L""), true},
        {temp(L"contacts.ini", endedId, L".1416.old"), true},
        {temp(L"contacts.ini", endedId, L".x"), true},
        {L"contacts.ini.tmp.1416", true},
    };
    // The pictures folder has to exist before leftovers can be written inside it.
    ASSERT_TRUE(CreateDirectoryW(File(L"pictures").c_str(), 0));
    // A real contacts.ini whose single record must still load after the leftovers are cleared.
    WriteBytes(L"contacts.ini", "[store]\nnextId = 2\n[1]\nfirstName = Ann\nwriter = 1\nrevision = 1\n");
    for (const Case& c : cases)
        WriteBytes(c.name, "[store]\nnextId = 9\n");

    // Opening the store is the step that judges the leftovers.
    boost::shared_ptr<VelDevStore> store = VelDevStore::OpenAt(m_folder);
    for (const Case& c : cases)
        EXPECT_EQ(c.kept, GetFileAttributesW(File(c.name).c_str()) != INVALID_FILE_ATTRIBUTES) << c.name;
    ASSERT_EQ(1u, store->Contacts().size());
    EXPECT_EQ(L"Ann", store->Contacts()[0].firstName);

    // The suspended process is ended and waited for so it does not outlive the test, and both held
    // handles are closed.
    TerminateProcess(running, 1);
    WaitForSingleObject(running, 30000);
    CloseHandle(running);
    CloseHandle(ended);
}

TEST(DevStoreText, TimesRoundTripAndMalformedOnesAreRefused)
{
    FILETIME t = VelDevNow();
    FILETIME back;
    // Formatting a time and parsing it back must give exactly the same FILETIME.
    ASSERT_TRUE(VelDevParseTime(VelDevFormatTime(t), &back));
    EXPECT_EQ(0, CompareFileTime(&t, &back));
    // The accepted form ends in Z. The bad cases refuse an empty string, a date alone, month 13,
    // hour 25, a missing Z, a dot with no digits and text after the Z.
    ASSERT_TRUE(VelDevParseTime(L"2026-12-10 09:15:00Z", &back));
    SYSTEMTIME st;
    FileTimeToSystemTime(&back, &st);
    EXPECT_EQ(2026, st.wYear);
    EXPECT_EQ(15, st.wMinute);
    const wchar_t* bad[] = {L"",
                            L"2026-12-10",
                            L"2026-13-10 09:15:00Z",
                            L"2026-12-10 25:00:00Z",
                            L"2026-12-10 09:15:00",
                            L"2026-12-10 09:15:00.Z",
                            L"2026-12-10 09:15:00Zx"};
    for (const wchar_t* b : bad)
        EXPECT_FALSE(VelDevParseTime(b, &back)) << b;
}

}  // namespace

namespace {

typedef TempStoreTest DevStoreHostileTest;

std::string ContactWithPicture(const std::string& picture)
{
    // Record 1 carries the given picture name and record 2 has none; nextId 3 is past both.
    return "[store]\nnextId = 3\n[1]\nfirstName = Ann\npicture = " + picture +
           "\nwriter = 1\nrevision = 1\n"
           "[2]\nfirstName = Bo\nwriter = 1\nrevision = 1\n";
}

// A name that could open a device, a folder or a file elsewhere costs the
// contact its picture, never the contact.
TEST_F(DevStoreHostileTest, APictureNameThatIsNoPlainFileNameLosesThePictureNotTheContact)
{
    // Device names with or without an extension or a trailing blank, dot names, parent and
    // drive-relative paths, a forward slash, a trailing dot and a control character. "a\x01" is
    // split from "b.png" so that the b is not read as part of the hex escape.
    const char* const bad[] = {"COM1",
                               "AUX.png",
                               "com9.jpg",
                               "nul",
                               "LPT1.gif",
                               "CON .png",
                               "conin$",
                               "..",
                               ".",
                               "..\\\\settings.ini",
                               "../x.png",
                               "C:x.png",
                               "sub/x.png",
                               "x.png.",
                               "a\x01"
                               "b.png"};
    for (const char* name : bad) {
        SCOPED_TRACE(name);
        WriteBytes(L"contacts.ini", ContactWithPicture(name));
        boost::shared_ptr<VelDevStore> store = VelDevStore::OpenAt(m_folder);
        VelDevContact ann;
        ASSERT_TRUE(store->FindContact(1, &ann));
        EXPECT_EQ(L"Ann", ann.firstName);
        EXPECT_EQ(L"", ann.picture);
        EXPECT_EQ(L"", store->PicturePath(ann));
        std::string bytes;
        EXPECT_FALSE(store->ReadContactPicture(1, &bytes));
        // A null out-pointer just asks whether record 2 exists; the other contact must be
        // unharmed.
        EXPECT_TRUE(store->FindContact(2, 0));
        EXPECT_TRUE(DebugSays(L"picture name refused"));
        // The next save keeps the file as it was, since something of it was dropped.
        ASSERT_NE(0u, store->AddContact(VelDevContact()));
        // The refused name is found in contacts.ini.damaged, so the text as it was is kept aside
        // before the save.
        EXPECT_NE(std::string::npos, ReadBytes(L"contacts.ini.damaged").find(name));
        // The copy is deleted on each round so that the next name's copy is again named .damaged,
        // not .damaged-2.
        DeleteFileW(File(L"contacts.ini.damaged").c_str());
    }
    WriteBytes(L"contacts.ini", ContactWithPicture("1-2.png"));
    VelDevContact ann;
    ASSERT_TRUE(VelDevStore::OpenAt(m_folder)->FindContact(1, &ann));
    EXPECT_EQ(L"1-2.png", ann.picture) << "a plain name stays";
}

TEST_F(DevStoreHostileTest, APictureIsReadOnlyUpToItsLimitAndNamedOnlyWithAPlainExtension)
{
    boost::shared_ptr<VelDevStore> store = VelDevStore::Open();
    DWORD id = store->AddContact(VelDevContact());
    // An extension holding path separators or a colon is refused.
    EXPECT_FALSE(store->SetContactPicture(id, "x", L"png\\..\\..\\x"));
    EXPECT_FALSE(store->SetContactPicture(id, "x", L"p:ng"));
    ASSERT_TRUE(store->SetContactPicture(id, "small", L"png"));
    VelDevContact c;
    ASSERT_TRUE(store->FindContact(id, &c));
    // Moving the end pointer makes the file one byte over 4 MiB without writing any content.
    const size_t kLimit = 4 * 1024 * 1024;
    HANDLE f = CreateFileW(store->PicturePath(c).c_str(), GENERIC_WRITE, 0, 0, CREATE_ALWAYS, 0, 0);
    ASSERT_NE(INVALID_HANDLE_VALUE, f);
    LARGE_INTEGER end;
    end.QuadPart = kLimit + 1;
    SetFilePointerEx(f, end, 0, FILE_BEGIN);
    SetEndOfFile(f);
    CloseHandle(f);
    // bytes starts non-empty so the test can see that a refused read also empties it.
    std::string bytes = "left over";
    EXPECT_FALSE(store->ReadContactPicture(id, &bytes)) << "a junk file past the limit is not read at all";
    EXPECT_TRUE(bytes.empty());
    // A picture one byte over the limit is refused when set as well.
    EXPECT_FALSE(store->SetContactPicture(id, std::string(kLimit + 1, 'x'), L"png"));
}

// A full or read-only store: nothing is added, no id is promised, and the
// next add that is saved gets the id the refused one would have had.
TEST_F(DevStoreHostileTest, AnAddWhoseSaveFailsFailsAndHandsOutNoId)
{
    boost::shared_ptr<VelDevStore> store = VelDevStore::Open();
    ASSERT_EQ(1u, store->AddContact(VelDevContact()));
    ASSERT_EQ(1u, store->AddCall(MakeCall(kDevCallIncoming, L"1", 0, 1)));
    ASSERT_EQ(1u, store->AddMessage(VelDevMessage()));
    // With store.write on, every add returns 0, and the update and the delete below both fail.
    SetEnvironmentVariableW(VEL_DEVICE_FAULTS_ENV, L"store.write");
    EXPECT_EQ(0u, store->AddContact(VelDevContact()));
    EXPECT_EQ(0u, store->AddCall(MakeCall(kDevCallIncoming, L"2", 0, 1)));
    EXPECT_EQ(0u, store->AddMessage(VelDevMessage()));
    VelDevContact changed;
    ASSERT_TRUE(store->FindContact(1, &changed));
    changed.company = L"Acme";
    EXPECT_FALSE(store->UpdateContact(changed));
    EXPECT_FALSE(store->DeleteCall(1));
    EXPECT_TRUE(DebugSays(L"cannot be written"));
    SetEnvironmentVariableW(VEL_DEVICE_FAULTS_ENV, 0);
    // A fresh store shows each kind still holding one record, with the contact's company still
    // empty.
    VelDevStoreData d = VelDevStore::OpenAt(m_folder)->Snapshot();
    EXPECT_EQ(1u, d.contacts.size());
    EXPECT_EQ(L"", d.contacts[1].company);
    EXPECT_EQ(1u, d.calls.size());
    EXPECT_EQ(1u, d.messages.size());
    // The ids refused while the fault was on were never used up, so the next saved contact gets 2.
    EXPECT_EQ(2u, store->AddContact(VelDevContact()));
}

struct IdCase {
    const char* what;
    const char* file;
    // Expected result of the add, where 0 means refused.
    DWORD next;  // the id the next add gets, 0 when it is refused
};

void PrintTo(const IdCase& c, std::ostream* os) { *os << c.what; }

class DevStoreIdTest : public TempStoreTest, public ::testing::WithParamInterface<IdCase> {};

TEST_P(DevStoreIdTest, TheNextIdIsPastEveryIdSeenAndNeverWraps)
{
    WriteBytes(L"messages.ini", GetParam().file);
    boost::shared_ptr<VelDevStore> store = VelDevStore::Open();
    // The next id must lie past every id seen, and record 1 must load whatever else is wrong.
    EXPECT_EQ(GetParam().next, store->AddMessage(VelDevMessage())) << GetParam().what;
    EXPECT_TRUE(store->FindMessage(1, 0)) << "the good record stays readable: " << GetParam().what;
    if (GetParam().next == 0) {
        EXPECT_TRUE(DebugSays(L"every id has been given out"));
    }
}

// In the first case the [store] line is damaged and 9 appears under [deleted], giving 10. In the
// second, the cut record 40 still counts, giving 41. With 4294967294 or 4294967295 in use, or
// nextId at 4294967295, the largest DWORD, nothing is left to give and the add returns 0.
INSTANTIATE_TEST_SUITE_P(
    Ids, DevStoreIdTest,
    ::testing::Values(
        IdCase{"a damaged [store] and a deleted id",
               "[store]\nnext id\n[1]\ntext = a\nrevision = 1\n[deleted]\n9 = 5\n", 10},
        IdCase{"a damaged record", "[1]\ntext = a\nrevision = 1\n[40]\ntext = cut sh", 41},
        IdCase{"the last id in use", "[1]\ntext = a\nrevision = 1\n[4294967294]\ntext = b\nrevision = 1\n", 0},
        IdCase{"nextId at the end", "[store]\nnextId = 4294967295\n[1]\ntext = a\nrevision = 1\n", 0},
        IdCase{"an id past the last", "[1]\ntext = a\nrevision = 1\n[4294967295]\ntext = b\nrevision = 1\n", 0}),
    [](const ::testing::TestParamInfo<IdCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(DevStoreHostileTest, EveryDamagedCopyIsKept)
{
    const std::string first = "[1]\ntext = a\nrevision = 1\n[2]\ntext = first damage\n";
    const std::string second = "[1]\ntext = a\nrevision = 1\n[3]\ntext = second damage\n";
    WriteBytes(L"messages.ini", first);
    ASSERT_NE(0u, VelDevStore::Open()->AddMessage(VelDevMessage()));
    WriteBytes(L"messages.ini", second);
    ASSERT_NE(0u, VelDevStore::Open()->AddMessage(VelDevMessage()));
    // The first damaged copy goes to .damaged, and the second goes to .damaged-2 instead of
    // overwriting it.
    EXPECT_EQ(first, ReadBytes(L"messages.ini.damaged"));
    EXPECT_EQ(second, ReadBytes(L"messages.ini.damaged-2"));
}

// What one process writes, another reads back the same, whatever UTF-16 the
// text holds; and the file stays valid UTF-8.
TEST_F(DevStoreHostileTest, LoneSurrogatesAndNulsReadBackAsWritten)
{
    // Lone high and low surrogates, an embedded nul (its length of 3 given explicitly because the
    // literal would stop at the nul), a valid pair, a pair after a lone high surrogate, and
    // backslash sequences typed as plain text.
    const std::wstring values[] = {
        std::wstring(L"a\xD800z"),          std::wstring(L"\xDC00"), std::wstring(L"x\0y", 3),
        std::wstring(L"\xD83D\xDE00 pair"), std::wstring(L"\xD83D"), std::wstring(L"\\u0041 and \\0 as typed"),
        std::wstring(L"\xDBFF\xDBFF\xDFFF")};
    boost::shared_ptr<VelDevStore> store = VelDevStore::Open();
    std::vector<DWORD> ids;
    for (const std::wstring& v : values) {
        VelDevMessage m;
        m.text = v;
        // The sender is the value twice, so a second field in the same record is checked as well.
        m.senderName = v + v;
        ids.push_back(store->AddMessage(m));
    }
    std::string bytes = ReadBytes(L"messages.ini");
    // With MB_ERR_INVALID_CHARS, any invalid UTF-8 makes the count 0, so a positive count means
    // the whole file is valid UTF-8.
    EXPECT_GT(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), 0, 0),
              0);
    EXPECT_EQ(std::string::npos, bytes.find('\0'));
    store.reset();
    boost::shared_ptr<VelDevStore> other = VelDevStore::OpenAt(m_folder);
    for (size_t i = 0; i < ids.size(); ++i) {
        VelDevMessage m;
        ASSERT_TRUE(other->FindMessage(ids[i], &m)) << i;
        EXPECT_TRUE(m.text == values[i]) << i;
        EXPECT_TRUE(m.senderName == values[i] + values[i]) << i;
    }
}

// Each change rewrites only the file of its record; a store written before
// with every record in one file is read and changed where it stands.
TEST_F(DevStoreHostileTest, AChangeRewritesOnlyTheFileOfItsRecord)
{
    // All 300 records are put in the single contacts.ini, with nextId 301.
    std::string old = "[store]\nnextId = 301\n";
    for (int id = 1; id <= 300; ++id)
        old += "[" + std::to_string(id) + "]\nfirstName = N" + std::to_string(id) + "\nrevision = 1\n";
    WriteBytes(L"contacts.ini", old);
    boost::shared_ptr<VelDevStore> store = VelDevStore::Open();
    EXPECT_EQ(300u, store->Contacts().size());
    ASSERT_TRUE(store->ChangeContact(250, [](VelDevContact& c) {
        c.company = L"Acme";
        return true;
    }));
    // The change to record 250 is written into contacts.ini, where that record already stands.
    EXPECT_NE(std::string::npos, ReadBytes(L"contacts.ini").find("Acme"));
    DWORD added = store->AddContact(VelDevContact());
    // The new record takes the 301 given by nextId.
    EXPECT_EQ(301u, added);
    const std::string before = ReadBytes(L"contacts.ini");
    ASSERT_TRUE(store->ChangeContact(added, [](VelDevContact& c) {
        c.company = L"New";
        return true;
    }));
    // Changing record 301 must leave contacts.ini byte for byte the same as before.
    EXPECT_EQ(before, ReadBytes(L"contacts.ini")) << "a change of another file's record leaves it alone";
    std::vector<std::wstring> others;
    WIN32_FIND_DATAW fd;
    // Exactly one contacts-*.ini must exist, holding the new record and not [250].
    HANDLE find = FindFirstFileW(File(L"contacts-*.ini").c_str(), &fd);
    ASSERT_NE(INVALID_HANDLE_VALUE, find);
    do
        others.push_back(fd.cFileName);
    while (FindNextFileW(find, &fd));
    FindClose(find);
    ASSERT_EQ(1u, others.size()) << "the new record went to a file of its own";
    const std::string theirs = ReadBytes(others[0]);
    EXPECT_NE(std::string::npos, theirs.find("New"));
    EXPECT_EQ(std::string::npos, theirs.find("[250]"));
    store.reset();
    VelDevStoreData d = VelDevStore::OpenAt(m_folder)->Snapshot();
    EXPECT_EQ(301u, d.contacts.size());
    EXPECT_EQ(L"Acme", d.contacts[250].company);
    EXPECT_EQ(L"New", d.contacts[added].company);
    // After a reopen, the ids carry on from 302.
    EXPECT_EQ(302u, VelDevStore::OpenAt(m_folder)->AddContact(VelDevContact()));
}

}  // namespace
