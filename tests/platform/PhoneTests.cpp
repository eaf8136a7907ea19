/*
 * Tests the call-log and dialling calls of phone.dll against the device store that each test fills
 * through VelDevStore. CallTable opens a log handle, takes the row count from one seek to the
 * beginning and one to the end, then reads any row by seeking to it from the beginning and
 * fetching the entry. Entries come newest first, and their strings belong to the caller, who frees
 * them with FreeStrings after every successful read. The tests cover field mapping, argument and
 * handle checks, faults injected through VEL_DEVICE_FAULTS_ENV, the record a placed call leaves,
 * ordinal-only exports and a handle that keeps the log as it was when opened.
 */
#include "PlatformTestSupport.h"

#include "Phone.h"

#include <boost/shared_ptr.hpp>

namespace {

// The tests assume the store holds no calls when each one begins: the empty-log test adds none and
// expects a count of zero.
typedef TempStoreTest PhoneTest;

// The program's call table: open, count from the two seeks, then one seek and
// one read per row.
struct CallTable {
    // Zero means no open handle. The destructor tests it, so anything that closes the handle early
    // must also reset it.
    HANDLE log = 0;
    HRESULT openResult = E_FAIL;
    // Stays zero when the open or either seek fails, so a loop up to count reads nothing.
    DWORD count = 0;
    CallTable()
    {
        openResult = PhoneOpenCallLog(&log);
        if (FAILED(openResult))
            return;
        DWORD first = 0, last = 0;
        // If either seek fails the handle is closed and zeroed here, so the destructor does not
        // close it a second time. The empty-log test checks for that zero.
        if (FAILED(PhoneSeekCallLog(log, kCallLogSeekBegin, 0, &first)) ||
            FAILED(PhoneSeekCallLog(log, kCallLogSeekEnd, 0, &last))) {
            PhoneCloseCallLog(log);
            log = 0;
            return;
        }
        // For example, three calls give a first index of 0 and a last index of 2, so the count is
        // 2 - 0 + 1 = 3.
        count = last - first + 1;
    }
    ~CallTable()
    {
        if (log)
            PhoneCloseCallLog(log);
    }
    HRESULT Get(DWORD cursor, CallLogEntry* e)
    {
        // The seek is absolute from the beginning, with no position wanted back, so a handle's
        // earlier reads do not affect which row comes next.
        HRESULT hr = PhoneSeekCallLog(log, kCallLogSeekBegin, cursor, 0);
        if (FAILED(hr))
            return hr;
        // The entry is cleared and its size set before every fetch, because the library refuses a
        // wrong or zero cbSize with E_INVALIDARG. Clearing also means no string pointer from an
        // earlier read is left behind.
        memset(e, 0, sizeof *e);
        e->cbSize = kCallLogEntryBytes;
        return PhoneGetCallLogEntry(log, e);
    }
};

// Call once after each successful Get, when the caller is done with the strings. A missed call
// leaves number and name null.
void FreeStrings(CallLogEntry& e)
{
    LocalFree(e.number);
    LocalFree(e.name);
    LocalFree(e.nameType);
    LocalFree(e.note);
}

TEST_F(PhoneTest, AnEmptyLogCountsNothing)
{
    CallTable t;
    EXPECT_EQ(S_OK, t.openResult);
    EXPECT_EQ(0u, t.count);
    EXPECT_EQ(0, t.log) << "both seeks fail on an empty log, so the table closes it";
}

// Read order follows the last MakeCall argument, smallest first, not the order in which calls were
// added: out (1), then in (60), then missed (120).
TEST_F(PhoneTest, EntriesComeNewestFirstWithTheirStringsOrNull)
{
    boost::shared_ptr<VelDevStore> store = VelDevStore::Open();
    VelDevCall missed = MakeCall(kDevCallMissed, 0, 0, 120);  // withheld: no number, no name
    VelDevCall in = MakeCall(kDevCallIncoming, L"+1 555 0100", L"", 60);
    in.nameType = VelDevOptText(L"m");
    VelDevCall out = MakeCall(kDevCallOutgoing, L"+1 555 0199", L"Bo Ek", 1);
    out.callerIdType = 3;
    store->AddCall(missed);
    store->AddCall(out);
    store->AddCall(in);

    CallTable t;
    ASSERT_EQ(3u, t.count);
    CallLogEntry e;
    ASSERT_EQ(S_OK, t.Get(0, &e));
    EXPECT_EQ(kCallLogEntryBytes, e.cbSize);
    EXPECT_EQ(kCallLogEntryBytes, sizeof e);
    EXPECT_EQ(kCallOutgoing, e.direction);
    EXPECT_EQ(6u, e.flags);
    EXPECT_EQ(3u, e.callerIdType);
    ASSERT_TRUE(e.name);
    EXPECT_STREQ(L"Bo Ek", e.name);
    EXPECT_EQ(0, CompareFileTime(&out.start, &e.startTime));
    EXPECT_EQ(0, CompareFileTime(&out.end, &e.endTime));
    EXPECT_EQ(0, e.note);
    // A nonzero LocalSize shows the name was allocated from the local heap, which is why
    // FreeStrings uses LocalFree.
    EXPECT_NE(0, LocalSize(e.name)) << "the caller frees the strings with LocalFree";
    FreeStrings(e);

    ASSERT_EQ(S_OK, t.Get(1, &e));
    EXPECT_EQ(kCallIncoming, e.direction);
    ASSERT_TRUE(e.name) << "an empty name is not a null one";
    EXPECT_STREQ(L"", e.name);
    EXPECT_STREQ(L"m", e.nameType);
    FreeStrings(e);

    ASSERT_EQ(S_OK, t.Get(2, &e));
    EXPECT_EQ(kCallMissed, e.direction);
    EXPECT_EQ(0, e.number);
    EXPECT_EQ(0, e.name);
    FreeStrings(e);

    // Cursor 3 lies past the last row, index 2, so the seek fails.
    EXPECT_TRUE(FAILED(t.Get(3, &e)));
    DWORD index = 99;
    // An offset from the end counts back from the last row: 2 - 1 gives index 1.
    ASSERT_EQ(S_OK, PhoneSeekCallLog(t.log, kCallLogSeekEnd, 1, &index));
    EXPECT_EQ(1u, index);
}

TEST_F(PhoneTest, MisuseIsRefusedWithAFailure)
{
    VelDevStore::Open()->AddCall(MakeCall(kDevCallIncoming, L"1", 0, 1));
    HANDLE log = 0;
    ASSERT_EQ(S_OK, PhoneOpenCallLog(&log));
    CallLogEntry e = {};
    // A record larger than the library's entry is refused as firmly as a zero-sized one, and no
    // string is filled in.
    e.cbSize = kCallLogEntryBytes + 16;
    EXPECT_EQ(E_INVALIDARG, PhoneGetCallLogEntry(log, &e));
    EXPECT_EQ(0, e.number);
    e.cbSize = 0;
    EXPECT_EQ(E_INVALIDARG, PhoneGetCallLogEntry(log, &e));
    EXPECT_TRUE(FAILED(PhoneGetCallLogEntry(log, 0)));
    // 3 is none of the seek origins the library accepts.
    EXPECT_EQ(E_INVALIDARG, PhoneSeekCallLog(log, 3, 0, 0));

    int local = 0;
    // A null handle, INVALID_HANDLE_VALUE, the address of a stack variable and an arbitrary number
    // are each refused with E_HANDLE by all three calls that take a handle.
    HANDLE bogus[] = {0, INVALID_HANDLE_VALUE, &local, reinterpret_cast<HANDLE>(0x1234)};
    e.cbSize = kCallLogEntryBytes;
    for (HANDLE b : bogus) {
        EXPECT_EQ(E_HANDLE, PhoneGetCallLogEntry(b, &e));
        EXPECT_EQ(E_HANDLE, PhoneSeekCallLog(b, kCallLogSeekBegin, 0, 0));
        EXPECT_EQ(E_HANDLE, PhoneCloseCallLog(b));
    }
    EXPECT_EQ(S_OK, PhoneCloseCallLog(log));
    // Once closed, the same handle value is refused by close and by get alike.
    EXPECT_EQ(E_HANDLE, PhoneCloseCallLog(log)) << "a closed handle";
    EXPECT_EQ(E_HANDLE, PhoneGetCallLogEntry(log, &e));
    EXPECT_EQ(E_POINTER, PhoneOpenCallLog(0));
}

TEST_F(PhoneTest, AFailingOpenLeavesNoHandle)
{
    SetEnvironmentVariableW(VEL_DEVICE_FAULTS_ENV, L"phone.open=0x80070005");
    // The handle starts out nonzero to show that a failed open overwrites it with zero, not just
    // leaves it alone.
    HANDLE log = reinterpret_cast<HANDLE>(1);
    EXPECT_EQ(static_cast<HRESULT>(0x80070005), PhoneOpenCallLog(&log));
    EXPECT_EQ(0, log);
}

// "old" (10) is older than "new" (1), so it sits at index 1. Each handle keeps its own cursor, and
// reading one does not move the other.
TEST_F(PhoneTest, TwoHandlesReadIndependently)
{
    boost::shared_ptr<VelDevStore> store = VelDevStore::Open();
    store->AddCall(MakeCall(kDevCallIncoming, L"old", 0, 10));
    store->AddCall(MakeCall(kDevCallIncoming, L"new", 0, 1));
    CallTable a, b;
    CallLogEntry ea, eb;
    ASSERT_EQ(S_OK, a.Get(1, &ea));
    ASSERT_EQ(S_OK, b.Get(0, &eb));
    EXPECT_STREQ(L"old", ea.number);
    EXPECT_STREQ(L"new", eb.number);
    FreeStrings(ea);
    FreeStrings(eb);
}

// The record is zeroed and sized here. A null party means no name is given.
PhoneMakeCallInfo CallInfo(LPCWSTR number, LPCWSTR party)
{
    PhoneMakeCallInfo info = {};
    info.cbSize = kMakeCallInfoBytes;
    info.destination = number;
    info.calledParty = party;
    return info;
}

// The listener is added after the first call is stored, so only the two placed calls should reach
// it.
TEST_F(PhoneTest, PlacingACallRecordsItAndLogsTheOutgoingCall)
{
    boost::shared_ptr<VelDevStore> store = VelDevStore::Open();
    store->AddCall(MakeCall(kDevCallIncoming, L"earlier", 0, 5));
    std::vector<VelDevChange<VelDevCall>> seen;
    store->AddListener([&](const VelDevStoreChanges& c) { seen.insert(seen.end(), c.calls.begin(), c.calls.end()); });

    PhoneMakeCallInfo info = CallInfo(L"+1 555 0142", L"Ann Lee");
    // PhoneMakeCall returns a LONG, where zero means success and a negative value means failure.
    EXPECT_EQ(0, PhoneMakeCall(&info));
    info = CallInfo(L"+1 555 0143", 0);
    EXPECT_EQ(0, PhoneMakeCall(&info));

    std::vector<std::wstring> dialled = store->ReadLog(L"dialled.log");
    ASSERT_EQ(2u, dialled.size());
    EXPECT_NE(std::wstring::npos, dialled[0].find(L"\tnumber=+1 555 0142\tcalledParty=Ann Lee\t"));
    // The second call has no name, so its line goes straight from the number to the flags, with no
    // calledParty field.
    EXPECT_NE(std::wstring::npos, dialled[1].find(L"\tnumber=+1 555 0143\tflags=0"));
    EXPECT_EQ(std::wstring::npos, dialled[1].find(L"calledParty")) << "no name was given";

    CallTable t;
    // Two placed calls plus the earlier one. The last call placed reads first.
    ASSERT_EQ(3u, t.count);
    CallLogEntry e;
    ASSERT_EQ(S_OK, t.Get(0, &e));
    EXPECT_EQ(kCallOutgoing, e.direction);
    EXPECT_STREQ(L"+1 555 0143", e.number);
    EXPECT_EQ(0, e.name);
    FreeStrings(e);
    ASSERT_EQ(S_OK, t.Get(1, &e));
    EXPECT_STREQ(L"Ann Lee", e.name);
    FreeStrings(e);

    // Changes reach listeners only on Refresh, not while the calls are being placed.
    store->Refresh();
    ASSERT_EQ(2u, seen.size()) << "placing a call notifies like any change";
    EXPECT_EQ(kDevCreated, seen[0].type);
}

TEST_F(PhoneTest, BadMakeCallRecordsAreRefused)
{
    PhoneMakeCallInfo info = CallInfo(L"1", 0);
    info.cbSize = kMakeCallInfoBytes + 20;
    EXPECT_EQ(E_INVALIDARG, PhoneMakeCall(&info));
    info = CallInfo(L"", 0);
    // An empty number is refused just as a null one is.
    EXPECT_EQ(E_INVALIDARG, PhoneMakeCall(&info)) << "nothing to dial";
    info = CallInfo(0, 0);
    EXPECT_EQ(E_INVALIDARG, PhoneMakeCall(&info));
    EXPECT_TRUE(PhoneMakeCall(0) < 0);
    // With this fault set, the call fails and leaves no dialled line and no log entry.
    SetEnvironmentVariableW(VEL_DEVICE_FAULTS_ENV, L"phone.makecall");
    info = CallInfo(L"1", 0);
    EXPECT_TRUE(PhoneMakeCall(&info) < 0);
    EXPECT_TRUE(VelDevStore::Open()->ReadLog(L"dialled.log").empty());
    EXPECT_TRUE(VelDevStore::Open()->CallsNewestFirst().empty());
}

}  // namespace

namespace {

// The program imports the library by ordinal alone: the five operations sit
// at 1 to 5 and no name gives any of them away.
TEST_F(PhoneTest, TheFiveOperationsAreReachedByOrdinalOnly)
{
    HMODULE dll = LoadLibraryW(L"phone.dll");
    ASSERT_TRUE(dll);
    for (const char* name : {"PhoneOpenCallLog", "PhoneGetCallLogEntry", "PhoneCloseCallLog", "PhoneSeekCallLog",
                             "PhoneMakeCall", "PhoneOpenCallLog@4"}) {
        // The decorated stdcall name is checked too, so no export under any name form reaches the
        // open call.
        EXPECT_EQ(nullptr, reinterpret_cast<void*>(GetProcAddress(dll, name))) << name;
    }
    // MAKEINTRESOURCEA turns the number into an ordinal lookup. Nothing is exported at 6.
    auto ordinal = [dll](WORD n) { return reinterpret_cast<void*>(GetProcAddress(dll, MAKEINTRESOURCEA(n))); };
    EXPECT_EQ(nullptr, ordinal(6));
    typedef HRESULT(WINAPI * Open)(HANDLE*);
    typedef HRESULT(WINAPI * Get)(HANDLE, CallLogEntry*);
    typedef HRESULT(WINAPI * Close)(HANDLE);
    typedef HRESULT(WINAPI * Seek)(HANDLE, DWORD, DWORD, LPDWORD);
    typedef LONG(WINAPI * MakeCall)(PhoneMakeCallInfo*);
    Open open = reinterpret_cast<Open>(ordinal(1));
    Get get = reinterpret_cast<Get>(ordinal(2));
    Close close = reinterpret_cast<Close>(ordinal(3));
    Seek seek = reinterpret_cast<Seek>(ordinal(4));
    MakeCall makeCall = reinterpret_cast<MakeCall>(ordinal(5));
    ASSERT_TRUE(open && get && close && seek && makeCall);

    PhoneMakeCallInfo info = CallInfo(L"+1 555 0150", L"Ann Lee");
    EXPECT_EQ(0, makeCall(&info));
    HANDLE log = 0;
    ASSERT_EQ(S_OK, open(&log));
    DWORD last = 99;
    EXPECT_EQ(S_OK, seek(log, kCallLogSeekEnd, 0, &last));
    // A single call in the log gives a last index of 0.
    EXPECT_EQ(0u, last);
    EXPECT_EQ(S_OK, seek(log, kCallLogSeekBegin, 0, 0));
    CallLogEntry e = {};
    e.cbSize = kCallLogEntryBytes;
    ASSERT_EQ(S_OK, get(log, &e));
    EXPECT_EQ(kCallOutgoing, e.direction);
    EXPECT_STREQ(L"+1 555 0150", e.number);
    EXPECT_STREQ(L"Ann Lee", e.name);
    FreeStrings(e);
    EXPECT_EQ(S_OK, close(log));
    FreeLibrary(dll);
}

}  // namespace

namespace {

// Calls logged while a handle is read, from this process and another, cannot
// shift its records: it reads the log as it was when opened, each call once.
TEST_F(PhoneTest, AnOpenHandleReadsTheLogAsItWasWhenOpened)
{
    boost::shared_ptr<VelDevStore> store = VelDevStore::Open();
    const int kCalls = 6;
    for (int i = 0; i < kCalls; ++i)
        store->AddCall(MakeCall(kDevCallIncoming, std::to_wstring(i).c_str(), 0, 100 - i));
    CallTable t;
    ASSERT_EQ(static_cast<DWORD>(kCalls), t.count);
    std::vector<std::wstring> read;
    for (DWORD cursor = 0; cursor < t.count; ++cursor) {
        CallLogEntry e;
        ASSERT_EQ(S_OK, t.Get(cursor, &e)) << cursor;
        read.push_back(e.number);
        FreeStrings(e);
        // A newer call arrives after every read: it would push the rest one place on.
        store->AddCall(MakeCall(kDevCallMissed, L"new", 0, 0));
        if (cursor == 2) {
            // At cursor 2 a separate process logs one more incoming call while this handle is
            // still being read.
            ASSERT_EQ(0, RunKlDevice(L"call incoming \"+1 555 0100\""));
        }
    }
    std::vector<std::wstring> expected;
    for (int i = kCalls - 1; i >= 0; --i)
        expected.push_back(std::to_wstring(i));
    EXPECT_EQ(expected, read);
    DWORD last = 0;
    EXPECT_EQ(S_OK, PhoneSeekCallLog(t.log, kCallLogSeekEnd, 0, &last));
    // Even after seven more calls, the handle's last index still reflects the six that were there
    // when it was opened.
    EXPECT_EQ(static_cast<DWORD>(kCalls - 1), last);
    CallTable later;
    // 6 original + 6 added during the reads + 1 from the other process = 13.
    EXPECT_EQ(static_cast<DWORD>(2 * kCalls + 1), later.count) << "a handle opened later sees them all";
}

// On a full store the call that cannot be logged is not reported as placed.
TEST_F(PhoneTest, PlacingACallThatCannotBeLoggedFails)
{
    SetEnvironmentVariableW(VEL_DEVICE_FAULTS_ENV, L"store.write");
    PhoneMakeCallInfo info = CallInfo(L"+1 555 0142", L"Ann Lee");
    EXPECT_TRUE(PhoneMakeCall(&info) < 0);
    // The fault is cleared before the check, so the store can be opened and read normally.
    SetEnvironmentVariableW(VEL_DEVICE_FAULTS_ENV, 0);
    EXPECT_TRUE(VelDevStore::Open()->CallsNewestFirst().empty());
}

}  // namespace
