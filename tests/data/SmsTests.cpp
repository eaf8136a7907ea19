/*
 * Tests the SMS side of the data layer. Messages seeded into the test store are read, after
 * OpenSmsStore, through a message table from CreateDataTable, with their text, people, times,
 * entry ids and read state. Notification tests connect a locked receiver to the four signals of
 * the store's MAPI sink. They drive changes either through a kldevice process or by calling the
 * sink's OnNotify with a hand-built batch. A test must open the store before reading, and TearDown
 * closes it before the base fixture goes.
 */
#include <CeMapi.h>

#include <memory>

#include "DataTestSupport.h"
#include "VelCreateDataTable.h"
#include "VelMapiMessage.h"
#include "VelMapiSink.h"
#include "VelSlotHolder.h"
#include "VelSmsItem.h"
#include "VelSmsStore.h"
#include "VelSmsTable.h"

namespace {

class SmsTest : public DataStoreTest {
protected:
    void TearDown() override
    {
        CloseSmsStore();
        DataStoreTest::TearDown();
    }

    // Turns minutes ago into a UTC delivery time and passes everything on to AddAt.
    DWORD Add(DWORD folder, const wchar_t* text, int minutesAgo, bool hasFlags = true, DWORD flags = 0)
    {
        return AddAt(folder, text, UtcMinutesAgo(minutesAgo), hasFlags, flags);
    }

    // Every message gets sender Ann at +4401 and a delivery time, and only sent-folder messages
    // get the two recipients Bob and Cy. With hasFlags false, the message is stored with no flags
    // at all.
    DWORD AddAt(DWORD folder, const wchar_t* text, const FILETIME& delivered, bool hasFlags = true, DWORD flags = 0)
    {
        VelDevMessage m;
        m.folder = folder;
        m.text = text;
        m.senderName = L"Ann";
        m.senderAddress = L"+4401";
        m.hasDeliveryTime = true;
        m.deliveryTime = delivered;
        m.hasFlags = hasFlags;
        m.flags = flags;
        if (folder == kDevSmsSent)
            m.recipients = {{L"Bob", L"+4402"}, {L"Cy", L"+4403"}};
        return Store()->AddMessage(m);
    }

    // Each forward Seek on the message table must report false, yet GetEntry keeps returning the
    // next message until it returns null at the end.
    std::vector<std::unique_ptr<VelSmsItem>> ReadAll()
    {
        std::unique_ptr<VelDataTable> table(CreateDataTable(kMessagesTable));
        std::vector<std::unique_ptr<VelSmsItem>> items;
        while (VelDataItem* item = table->GetEntry()) {
            items.emplace_back(static_cast<VelSmsItem*>(item));
            EXPECT_FALSE(table->Seek(1, VelDataTable::kSeekCurrent));
        }
        return items;
    }

    // Reads the whole table on every call and returns the first message whose text matches
    // exactly, freeing the others; returns nullptr when none matches.
    std::unique_ptr<VelSmsItem> ItemWithText(const std::wstring& text)
    {
        for (auto& item : ReadAll()) {
            if (item->GetText() == text)
                return std::move(item);
        }
        return nullptr;
    }
};

}  // namespace

// Seven messages are stored, but only inbox and sent ones are listed, so the count is five. The
// list runs newest first, and of the two with the same time, the sent one comes before the
// received one.
TEST_F(SmsTest, ReadsReceivedAndSentMessagesNewestFirstWithTheirFields)
{
    Add(kDevSmsInbox, L"oldest", 40);
    const FILETIME tie = UtcMinutesAgo(30);
    AddAt(kDevSmsInbox, L"tie received", tie);
    AddAt(kDevSmsSent, L"tie sent", tie);
    Add(kDevSmsSent, L"two\r\nlines\tand tab", 20);
    Add(kDevSmsInbox, L"newest", 10);
    Add(kDevSmsDeleted, L"binned", 5);
    Add(kDevSmsOutbox, L"queued", 5);
    OpenSmsStore();

    std::unique_ptr<VelDataTable> table(CreateDataTable(kMessagesTable));
    EXPECT_EQ(5, table->GetCount());
    const auto items = ReadAll();
    std::vector<std::wstring> texts;
    for (const auto& item : items)
        texts.push_back(item->GetText());
    // Each control character in the sent text becomes one space: CR and LF give two spaces and the
    // tab gives one.
    const std::vector<std::wstring> expected = {L"newest", L"two  lines and tab", L"tie sent", L"tie received",
                                                L"oldest"};
    EXPECT_EQ(expected, texts);
    ASSERT_EQ(5u, items.size());

    const VelSmsItem& sent = *items[1];
    EXPECT_TRUE(sent.IsSent());
    ASSERT_EQ(2u, sent.GetRecipients().size());
    EXPECT_EQ(L"Bob", sent.GetRecipients()[0].name);
    EXPECT_EQ(L"+4403", sent.GetRecipients()[1].address);
    const VelSmsItem& received = *items[0];
    EXPECT_FALSE(received.IsSent());
    EXPECT_EQ(L"Ann", received.GetSenderName());
    EXPECT_EQ(L"+4401", received.GetSenderAddress());
    EXPECT_TRUE(received.GetRecipients().empty());
    EXPECT_TRUE(received.ToString().empty());

    const std::vector<VelDevMessage> stored = Store()->Messages();
    for (const VelDevMessage& m : stored) {
        if (m.text != L"newest")
            continue;
        FILETIME local;
        // The item's delivery time is the stored UTC time converted to local time.
        FileTimeToLocalFileTime(&m.deliveryTime, &local);
        EXPECT_TRUE(received.GetDeliveryTime() == VelDateTime(local));
    }
    // Message identifiers are kept with their varying last four bytes zero.
    ASSERT_EQ(20u, received.GetEntryId().size());
    EXPECT_EQ(0, received.GetEntryId()[16] | received.GetEntryId()[17] | received.GetEntryId()[18] |
                     received.GetEntryId()[19]);
}

// A fault on the broken id makes that one message fail to open; the walk continues past it and
// logs nothing.
TEST_F(SmsTest, AMessageThatCannotBeOpenedDoesNotHideTheOnesAfterIt)
{
    Add(kDevSmsInbox, L"newest", 10);
    const DWORD broken = Add(kDevSmsInbox, L"broken", 20);
    Add(kDevSmsSent, L"sent", 25);
    Add(kDevSmsInbox, L"oldest", 30);
    SetFaults((L"mapi.message=" + std::to_wstring(broken)).c_str());
    OpenSmsStore();

    std::vector<std::wstring> texts;
    for (const auto& item : ReadAll())
        texts.push_back(item->GetText());
    const std::vector<std::wstring> expected = {L"newest", L"sent", L"oldest"};
    EXPECT_EQ(expected, texts);
    EXPECT_TRUE(DebugLines().empty());
}

TEST_F(SmsTest, EntryIdentifiersOfTwentyBytesLoseTheirLastFourOnly)
{
    // Filling with 1 to 24 makes any change visible. A 20-byte id keeps bytes 0 to 15 and has its
    // last four zeroed, while a 24-byte id is kept whole.
    BYTE twenty[20];
    BYTE twentyFour[24];
    for (BYTE i = 0; i < 24; ++i) {
        if (i < 20)
            twenty[i] = i + 1;
        twentyFour[i] = i + 1;
    }
    VelMapiMessage a(twenty, 20, NULL);
    VelMapiMessage b(twentyFour, 24, NULL);
    EXPECT_EQ(VelEntryId(twenty, twenty + 16), VelEntryId(a.GetEntryId().begin(), a.GetEntryId().begin() + 16));
    EXPECT_EQ(VelEntryId(4, 0), VelEntryId(a.GetEntryId().begin() + 16, a.GetEntryId().end()));
    EXPECT_EQ(VelEntryId(twentyFour, twentyFour + 24), b.GetEntryId());
}

TEST_F(SmsTest, ReadStateIsReadAndWrittenInTheStore)
{
    // A message stored with flags 0x4 reads as unread.
    const DWORD unread = Add(kDevSmsInbox, L"unread", 10, true, 0x4);
    // A message without flags reads as read, and marking it unread must give it flags.
    const DWORD noFlags = Add(kDevSmsInbox, L"no flags", 20, false);
    OpenSmsStore();

    std::unique_ptr<VelSmsItem> item = ItemWithText(L"unread");
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->IsUnread());
    EXPECT_TRUE(item->WasUnreadWhenRead());
    EXPECT_TRUE(item->SetUnread(false));
    EXPECT_FALSE(item->IsUnread());
    // The state as read stays what the store held then; a fresh read sees the change.
    EXPECT_TRUE(item->WasUnreadWhenRead());
    std::unique_ptr<VelSmsItem> again = ItemWithText(L"unread");
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->WasUnreadWhenRead());
    VelDevMessage stored;
    ASSERT_TRUE(Store()->FindMessage(unread, &stored));
    EXPECT_EQ(0x5u, stored.flags);  // other bits kept

    std::unique_ptr<VelSmsItem> bare = ItemWithText(L"no flags");
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->IsUnread());  // no flags read as read
    EXPECT_FALSE(bare->WasUnreadWhenRead());
    EXPECT_TRUE(bare->SetUnread(true));
    ASSERT_TRUE(Store()->FindMessage(noFlags, &stored));
    ASSERT_TRUE(stored.hasFlags);
    EXPECT_EQ(0u, stored.flags);  // not every other bit set
    EXPECT_TRUE(bare->IsUnread());
}

// After the store was closed, each fault breaks a different step of opening it. The table then
// exists but is empty, the earlier item can neither read nor write its read state, and each
// attempt writes at most one debug line.
TEST_F(SmsTest, WithoutTheStoreNothingIsReadOrWritten)
{
    Add(kDevSmsInbox, L"hello", 10);
    OpenSmsStore();
    std::unique_ptr<VelSmsItem> item = ItemWithText(L"hello");
    ASSERT_TRUE(item);
    CloseSmsStore();

    for (const wchar_t* fault : {L"mapi.logon", L"mapi.init", L"store.missing"}) {
        SCOPED_TRACE(fault);
        const size_t linesBefore = DebugLines().size();
        SetFaults(fault);
        OpenSmsStore();
        std::unique_ptr<VelDataTable> table(CreateDataTable(kMessagesTable));
        ASSERT_TRUE(table);
        EXPECT_EQ(0, table->GetCount());
        EXPECT_EQ(nullptr, table->GetEntry());
        EXPECT_FALSE(item->IsUnread());
        EXPECT_FALSE(item->SetUnread(false));
        CloseSmsStore();
        EXPECT_LE(DebugLines().size(), linesBefore + 1);
    }
}

// None of these kind values makes a table; the factory returns null for each.
TEST(DataTableFactory, OnlyTheThreeKindsMakeTables)
{
    for (int kind : {1, 4, -1, 99})
        EXPECT_EQ(nullptr, CreateDataTable(kind));
}

namespace {

// Sink signals come on the messaging system's thread.
class SmsReceiver : public VelSlotHolder {
public:
    // The critical section guards m_events between the sink's thread and the test thread, and
    // lives exactly as long as the receiver.
    SmsReceiver() { InitializeCriticalSection(&m_lock); }
    ~SmsReceiver() override { DeleteCriticalSection(&m_lock); }
    void OnCreated(VelMapiMessage* m) { Record('c', m); }
    void OnDeleted(VelMapiMessage* m) { Record('d', m); }
    void OnMoved(VelMapiMessage* m) { Record('v', m); }
    void OnModified(VelMapiMessage* m) { Record('m', m); }

    struct Event {
        char kind;
        std::wstring text;
        VelEntryId id;
    };
    // Returns a copy taken under the lock, so callers can inspect events while the sink keeps
    // appending.
    std::vector<Event> Events()
    {
        EnterCriticalSection(&m_lock);
        std::vector<Event> copy = m_events;
        LeaveCriticalSection(&m_lock);
        return copy;
    }
    void Clear()
    {
        EnterCriticalSection(&m_lock);
        m_events.clear();
        LeaveCriticalSection(&m_lock);
    }

private:
    // Reads the entry id and subject before taking the lock, so the lock covers only the push.
    void Record(char kind, VelMapiMessage* m)
    {
        Event e = {kind, L"", m->GetEntryId()};
        ReadMapiText(m->GetMessage(), kMapiTagSubject, &e.text);
        EnterCriticalSection(&m_lock);
        m_events.push_back(e);
        LeaveCriticalSection(&m_lock);
    }
    CRITICAL_SECTION m_lock;
    std::vector<Event> m_events;
};

class SmsNotificationTest : public SmsTest {
protected:
    // Needs the store open, since the sink comes from it. The ASSERT returns only from this
    // helper, so with a null sink the later steps of the test fail instead.
    void Connect()
    {
        VelMapiSink* sink = GetSmsStore().sink;
        ASSERT_TRUE(sink);
        sink->MessageCreated.Connect(&m_receiver, &SmsReceiver::OnCreated);
        sink->MessageDeleted.Connect(&m_receiver, &SmsReceiver::OnDeleted);
        sink->MessageMoved.Connect(&m_receiver, &SmsReceiver::OnMoved);
        sink->MessageModified.Connect(&m_receiver, &SmsReceiver::OnModified);
    }

    // The one event the last change brought.
    SmsReceiver::Event Single()
    {
        // Waits for the first event, then pumps 600 ms more so a duplicate would break the count
        // of one. The events are cleared for the next step, and a default Event is returned when
        // none came.
        EXPECT_TRUE(PumpUntil([&] { return !m_receiver.Events().empty(); }));
        PumpFor(600);
        const auto events = m_receiver.Events();
        EXPECT_EQ(1u, events.size());
        m_receiver.Clear();
        return events.empty() ? SmsReceiver::Event() : events[0];
    }

    SmsReceiver m_receiver;
};

}  // namespace

// A separate kldevice process receives, reads, moves and deletes one message. Each step must reach
// the receiver once, with the entry id of the created message.
TEST_F(SmsNotificationTest, ChangesByAnotherProcessArriveOnceWithTheirMessage)
{
    OpenSmsStore();
    Connect();
    std::string printed;
    ASSERT_EQ(0, RunKlDevice(L"sms receive +4401 \"see you\"", &printed));
    const std::wstring id = std::to_wstring(LastNumber(printed));
    SmsReceiver::Event created = Single();
    EXPECT_EQ('c', created.kind);
    EXPECT_EQ(L"see you", created.text);
    std::unique_ptr<VelSmsItem> item = ItemWithText(L"see you");
    ASSERT_TRUE(item);
    // The id in the create event equals the id the table reports for the same message.
    EXPECT_EQ(item->GetEntryId(), created.id);

    ASSERT_EQ(0, RunKlDevice(L"sms read " + id));
    SmsReceiver::Event modified = Single();
    EXPECT_EQ('m', modified.kind);
    EXPECT_EQ(created.id, modified.id);

    ASSERT_EQ(0, RunKlDevice(L"sms move " + id + L" deleted"));
    SmsReceiver::Event moved = Single();
    EXPECT_EQ('v', moved.kind);
    EXPECT_EQ(created.id, moved.id);

    ASSERT_EQ(0, RunKlDevice(L"sms delete " + id));
    SmsReceiver::Event deleted = Single();
    EXPECT_EQ('d', deleted.kind);
    EXPECT_EQ(created.id, deleted.id);
}

// Marking a message read through the item itself raises a modified event for its entry id.
TEST_F(SmsNotificationTest, MarkingReadHereNotifiesToo)
{
    Add(kDevSmsInbox, L"hello", 10, true, 0);
    OpenSmsStore();
    Connect();
    std::unique_ptr<VelSmsItem> item = ItemWithText(L"hello");
    ASSERT_TRUE(item);
    ASSERT_TRUE(item->SetUnread(false));
    SmsReceiver::Event modified = Single();
    EXPECT_EQ('m', modified.kind);
    EXPECT_EQ(item->GetEntryId(), modified.id);
}

// The hand-built batch has five events. The folder event and the modified event for an unknown id
// are dropped. The modified and moved events for known messages arrive in batch order with their
// subjects. The delete of an unknown id is still reported, with its id normalised.
TEST_F(SmsNotificationTest, ABatchIsHandledInOrderAndForeignEntriesAreDropped)
{
    Add(kDevSmsInbox, L"first", 20);
    Add(kDevSmsInbox, L"second", 10);
    OpenSmsStore();
    Connect();
    std::unique_ptr<VelSmsItem> first = ItemWithText(L"first");
    std::unique_ptr<VelSmsItem> second = ItemWithText(L"second");
    ASSERT_TRUE(first && second);

    VelEntryId unknown(20, 0xEE);
    MapiNotification batch[5] = {};
    // Takes the id by reference because lpEntryID points into its buffer, which must stay alive
    // until OnNotify has run.
    auto set = [](MapiNotification& n, ULONG event, VelEntryId& id, ULONG type) {
        n.ulEventType = event;
        n.info.obj.cbEntryID = static_cast<ULONG>(id.size());
        n.info.obj.lpEntryID = reinterpret_cast<MapiEntryId*>(id.data());
        n.info.obj.ulObjType = type;
    };
    VelEntryId a = first->GetEntryId();
    VelEntryId b = second->GetEntryId();
    set(batch[0], kMapiEventModified, b, kMapiObjMessage);
    set(batch[1], kMapiEventCreated, a, kMapiObjFolder);          // not a message
    set(batch[2], kMapiEventModified, unknown, kMapiObjMessage);  // not in the store
    set(batch[3], kMapiEventMoved, a, kMapiObjMessage);
    set(batch[4], kMapiEventDeleted, unknown, kMapiObjMessage);  // gone already
    EXPECT_EQ(0u, GetSmsStore().sink->OnNotify(5, batch));

    const auto events = m_receiver.Events();
    ASSERT_EQ(3u, events.size());
    EXPECT_EQ('m', events[0].kind);
    EXPECT_EQ(L"second", events[0].text);
    EXPECT_EQ('v', events[1].kind);
    EXPECT_EQ(L"first", events[1].text);
    // A message deleted outright still names its row.
    EXPECT_EQ('d', events[2].kind);
    // Normalising zeroes bytes 16 to 19 of the 20-byte id, the same way a read entry id is kept.
    VelEntryId normalised = unknown;
    std::fill(normalised.begin() + 16, normalised.end(), 0);
    EXPECT_EQ(normalised, events[2].id);
    size_t deletedLines = 0;
    for (const std::wstring& line : DebugLines())
        deletedLines += line.find(L"VelMapiSink::OnNotify: deleted.") != std::wstring::npos;
    EXPECT_EQ(1u, deletedLines);
    // An empty batch with a null array is also answered with 0.
    EXPECT_EQ(0u, GetSmsStore().sink->OnNotify(0, NULL));
}

// A create and a delete in one batch, for an id the store does not hold, both arrive, each with
// the normalised id.
TEST_F(SmsNotificationTest, AMessageGoneBeforeItsCreationWasNoticedIsCreatedAndDeleted)
{
    OpenSmsStore();
    Connect();
    VelEntryId gone(20, 0x5C);
    MapiNotification batch[2] = {};
    for (MapiNotification& n : batch) {
        n.info.obj.cbEntryID = static_cast<ULONG>(gone.size());
        n.info.obj.lpEntryID = reinterpret_cast<MapiEntryId*>(gone.data());
        n.info.obj.ulObjType = kMapiObjMessage;
    }
    batch[0].ulEventType = kMapiEventCreated;
    batch[1].ulEventType = kMapiEventDeleted;
    EXPECT_EQ(0u, GetSmsStore().sink->OnNotify(2, batch));

    const auto events = m_receiver.Events();
    ASSERT_EQ(2u, events.size());
    VelEntryId normalised = gone;
    std::fill(normalised.begin() + 16, normalised.end(), 0);
    EXPECT_EQ('c', events[0].kind);
    EXPECT_EQ(normalised, events[0].id);
    EXPECT_EQ('d', events[1].kind);
    EXPECT_EQ(normalised, events[1].id);
}

// QueryInterface adds a reference on success, so each successful call is followed by Release,
// while a refused call sets the out pointer to null. AddRef returns the new count, and Release
// returns one less.
TEST_F(SmsNotificationTest, TheSinkAnswersOnlyItsOwnInterfaces)
{
    OpenSmsStore();
    VelMapiSink* sink = GetSmsStore().sink;
    ASSERT_TRUE(sink);
    void* object = NULL;
    EXPECT_EQ(S_OK, sink->QueryInterface(IID_IUnknown, &object));
    EXPECT_EQ(static_cast<IUnknown*>(sink), object);
    sink->Release();
    EXPECT_EQ(S_OK, sink->QueryInterface(IID_ICeMapiAdviseSink, &object));
    sink->Release();
    EXPECT_EQ(E_NOINTERFACE, sink->QueryInterface(IID_IStream, &object));
    EXPECT_EQ(nullptr, object);
    EXPECT_EQ(E_NOINTERFACE, sink->QueryInterface(IID_ICeMapiTable, &object));
    const ULONG refs = sink->AddRef();
    EXPECT_EQ(refs - 1, sink->Release());
}
