/*
 * Exercises the list's item types: state bits and their change events, text ordering, a group's
 * children (sorting, batch appends merged by PutInOrder, removal, shared ownership and the
 * parent-group lists items keep), and painting through the global CurrentTheme. Helper types
 * record what happens. EventProbe counts StateChanged and DataChanged, RecordingTheme logs each
 * theme call with the canvas text format it saw, and ColourTheme fixes colours so painted pixels
 * can be read back. Several group tests build a second group one AddChild at a time and require
 * the batch-built group to end in exactly the same order. Both paint fixtures swap CurrentTheme in
 * their constructor and restore it in their destructor, so each test leaves the global as it found
 * it.
 */
#include <gtest/gtest.h>

#include "VelGDIRenderer.h"
#include "ListRows.h"
#include "VelGroupItem.h"
#include "VelThemeDefault.h"

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

typedef boost::shared_ptr<VelItem> ItemPtr;
typedef boost::shared_ptr<VelStringItem> StringPtr;
typedef boost::shared_ptr<VelGroupItem> GroupPtr;

// Shared text format for items whose format a test does not inspect; the paint tests that check
// formats pass others.
const UINT kFormat = DT_SINGLELINE | DT_END_ELLIPSIS;

// An entry with no text, like a menu entry.
class PlainItem : public VelItem {
public:
    // The defaults let a test build one with a key alone, or with nothing; cell defaults to true,
    // while a test below builds one with false to check IsCellItem.
    explicit PlainItem(const std::wstring& key = L"plain", DWORD state = 0, bool cell = true)
        : VelItem(key, state, cell)
    {
    }
    // Zero height without touching canvas or theme, so these items need no paint fixture.
    int Measure(VelCanvas*) override { return 0; }
};

// Counts the events an item raises.
class EventProbe {
public:
    // Binds handlers to this probe, so counting covers only calls made after the probe is built,
    // and the probe must not be destroyed while the item may still raise events.
    explicit EventProbe(VelItem& item)
    {
        item.StateChanged += VelBind(this, &EventProbe::OnState);
        item.DataChanged += VelBind(this, &EventProbe::OnData);
    }
    // Besides counting, checks that the event args name the item that raised the event.
    void OnState(VelItem* sender, const VelItemStateChangeEventArgs* args)
    {
        EXPECT_EQ(args->item, sender);
        ++stateChanges;
    }
    void OnData(VelItem* sender, const VelItemDataChangeEventArgs* args)
    {
        EXPECT_EQ(args->item, sender);
        ++dataChanges;
    }
    int stateChanges = 0;
    int dataChanges = 0;
};

// Reads each child's text in the group's current order; the static_cast assumes every child is a
// VelStringItem, so use it only on groups filled through Text().
std::vector<std::wstring> Texts(const VelGroupItem& group)
{
    return ReadChildren(group,
                        [](const VelItem* child) { return static_cast<const VelStringItem*>(child)->GetText(); });
}

// An empty key means the text doubles as key, e.g. Text(L"d") has key "d", which a later
// RemoveChildByKey(L"d") relies on.
StringPtr Text(const std::wstring& text, const std::wstring& key = std::wstring())
{
    return boost::make_shared<VelStringItem>(text, key.empty() ? text : key, kFormat);
}

// One row per setter and getter pair: set takes a bool, get reads the value back, and bit is the
// state bit that appears when set receives setsBitWhen.
struct StateCase {
    const char* name;
    std::function<void(VelItem&, bool)> set;
    std::function<bool(const VelItem&)> get;
    bool setsBitWhen;  // the argument that sets the bit
    DWORD bit;
};

// visible is the inverted row: SetVisible(false) sets kHidden, so its setsBitWhen is false, while
// the other four set their bit on true.
const StateCase kStateCases[] = {
    {"visible", [](VelItem& i, bool v) { i.SetVisible(v); }, [](const VelItem& i) { return i.IsVisible(); }, false,
     VelItem::kHidden},
    {"collapsed", [](VelItem& i, bool v) { i.SetCollapsed(v); }, [](const VelItem& i) { return i.IsCollapsed(); }, true,
     VelItem::kCollapsed},
    {"selected", [](VelItem& i, bool v) { i.SetSelected(v); }, [](const VelItem& i) { return i.IsSelected(); }, true,
     VelItem::kSelected},
    {"pressed", [](VelItem& i, bool v) { i.SetPressed(v); }, [](const VelItem& i) { return i.IsPressed(); }, true,
     VelItem::kPressed},
    {"disabled", [](VelItem& i, bool v) { i.SetDisabled(v); }, [](const VelItem& i) { return i.IsDisabled(); }, true,
     VelItem::kDisabled},
};

TEST(ItemStateTest, SettersRaiseOnlyOnARealChange)
{
    for (const StateCase& c : kStateCases) {
        SCOPED_TRACE(c.name);
        // Starts at 0x02, a bit none of the five rows uses, so the checks below require it to
        // survive every set and clear.
        PlainItem item(L"k", 0x02);
        EventProbe probe(item);

        // !setsBitWhen is what a fresh item already holds, e.g. SetVisible(true) on an item that
        // is not hidden, so no event may fire.
        c.set(item, !c.setsBitWhen);
        EXPECT_EQ(probe.stateChanges, 0) << "the value it already has";
        c.set(item, c.setsBitWhen);
        // Exactly one bit is added, state 0x02 | bit, and the getter returns setsBitWhen, e.g.
        // IsVisible() is false in the visible row.
        EXPECT_EQ(item.GetState(), 0x02 | c.bit);
        EXPECT_EQ(c.get(item), c.setsBitWhen);
        EXPECT_EQ(probe.stateChanges, 1);
        c.set(item, c.setsBitWhen);
        EXPECT_EQ(probe.stateChanges, 1) << "set again";
        c.set(item, !c.setsBitWhen);
        EXPECT_EQ(item.GetState(), 0x02u) << "the meaningless bit stays";
        EXPECT_EQ(probe.stateChanges, 2);
    }
}

TEST(ItemStateTest, TogglesFlipTheirBitSilently)
{
    struct Case {
        std::function<void(VelItem&)> toggle;
        DWORD bit;
    };
    const Case cases[] = {
        {[](VelItem& i) { i.ToggleHidden(); }, VelItem::kHidden},
        {[](VelItem& i) { i.ToggleSelected(); }, VelItem::kSelected},
        {[](VelItem& i) { i.ToggleCollapsed(); }, VelItem::kCollapsed},
        {[](VelItem& i) { i.TogglePressed(); }, VelItem::kPressed},
        {[](VelItem& i) { i.ToggleDisabled(); }, VelItem::kDisabled},
    };
    for (const Case& c : cases) {
        VelStringItem item(L"a", L"a", kFormat);
        EventProbe probe(item);
        // Toggles must change the bit both ways yet raise no StateChanged, unlike the setters of
        // the previous test.
        c.toggle(item);
        EXPECT_EQ(item.GetState(), c.bit);
        c.toggle(item);
        EXPECT_EQ(item.GetState(), 0u);
        EXPECT_EQ(probe.stateChanges, 0);
    }
}

TEST(ItemStateTest, HiddenAndEnabledGoThroughTheOverridableGetters)
{
    // Locked's getters answer true whatever the bits hold, so the setters below must decide
    // whether anything changes from the getters, not from the raw state.
    class Locked : public PlainItem {
    public:
        bool IsHidden() const override { return true; }
        bool IsDisabled() const override { return true; }
    };
    Locked item;
    EventProbe probe(item);
    EXPECT_FALSE(item.IsVisible());
    EXPECT_FALSE(item.IsEnabled());
    item.SetVisible(false);
    item.SetDisabled(true);
    EXPECT_EQ(probe.stateChanges, 0) << "the getters already answer so";
    EXPECT_EQ(item.GetState(), 0u);
    // The getter still reports hidden, so SetVisible(true) counts as a change and raises one event
    // although the bit was never set.
    item.SetVisible(true);
    EXPECT_EQ(probe.stateChanges, 1);
    EXPECT_EQ(item.GetState(), 0u) << "SetVisible(true) clears the hidden bit";
}

TEST(ItemTest, EachKindStartsAsItShould)
{
    // 0x3F sets all five state bits at once, as the check of every getter below shows; false makes
    // it a non-cell item.
    PlainItem plain(L"p", 0x3F, false);
    VelStringItem string(L"text", L"s", kFormat);
    VelGroupItem group(L"Group", L"g", DT_CENTER);

    EXPECT_EQ(plain.GetState(), 0x3Fu);
    EXPECT_TRUE(plain.IsHidden() && plain.IsDisabled() && plain.IsSelected() && plain.IsCollapsed() &&
                plain.IsPressed());
    EXPECT_FALSE(plain.IsCellItem());
    EXPECT_EQ(string.GetState(), 0u);
    EXPECT_TRUE(string.IsCellItem());
    EXPECT_FALSE(string.IsGroup());
    EXPECT_EQ(group.GetState(), 0u);
    EXPECT_FALSE(group.IsCellItem()) << "a group header takes a whole row";
    EXPECT_TRUE(group.IsGroup());
    EXPECT_EQ(group.GetFormat(), static_cast<UINT>(DT_CENTER));
    EXPECT_EQ(group.GetSortMode(), VelGroupItem::kNoSort);
    EXPECT_EQ(group.GetComparator(), nullptr);
    // All three kinds report the base class name, no owner and an empty name.
    for (const VelItem* item : {static_cast<const VelItem*>(&plain), static_cast<const VelItem*>(&string),
                                static_cast<const VelItem*>(&group)}) {
        EXPECT_STREQ(item->GetClassName(), L"VelItem");
        EXPECT_EQ(item->GetOwner(), nullptr);
        EXPECT_EQ(item->GetName(), "");
    }
    // Dump gives a tab-led line with the key, the object id from GetId() and the class name, ended
    // by a newline; the expected text is built from the live id so it holds for any id.
    EXPECT_EQ(string.Dump(), L"\t Item id s Object id " + std::to_wstring(string.GetId()) + L" class name VelItem\n");
}

TEST(ItemTest, OnlyTheTextRaisesDataChangedAndAlwaysDoes)
{
    VelStringItem item(L"same", L"key", kFormat);
    EventProbe probe(item);
    // Setting the text it already has still raises DataChanged, so no equality check guards it.
    item.SetText(L"same");
    EXPECT_EQ(probe.dataChanges, 1);
    item.SetText(L"other");
    EXPECT_EQ(item.GetText(), L"other");
    EXPECT_EQ(probe.dataChanges, 2);
    // Key and cell flag changes raise neither event, so DataChanged listeners see text changes
    // only.
    item.SetKey(L"new key");
    item.SetCellItem(false);
    EXPECT_EQ(item.GetKey(), L"new key");
    EXPECT_FALSE(item.IsCellItem());
    EXPECT_EQ(probe.dataChanges, 2);
    EXPECT_EQ(probe.stateChanges, 0);
}

TEST(ItemOrderTest, TextsCompareByUnsignedCodeUnits)
{
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        bool aFirst;
    };
    // Order is by code unit, e.g. "B" (0x42) before "a" (0x61) and "Anna" before "anna"; a prefix
    // comes before the longer text and the empty text before all. The escaped units are above the
    // ASCII range and sort after the letters they meet, which needs the units read as unsigned:
    // 0xD800 as a signed 16-bit value would be negative.
    const Case cases[] = {
        {L"a", L"b", true},      {L"b", L"a", false},      {L"B", L"a", true},       {L"ab", L"abc", true},
        {L"abc", L"ab", false},  {L"", L"a", true},        {L"a", L"a", false},      {L"\xD800", L"a", false},
        {L"z", L"\xFF21", true}, {L"\x00E9", L"e", false}, {L"Anna", L"anna", true},
    };
    for (const Case& c : cases) {
        // Labels failures with the case index, found by pointer arithmetic into the array.
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        VelStringItem a(c.a, L"a", kFormat);
        VelStringItem b(c.b, L"b", kFormat);
        EXPECT_EQ(a.IsLessThan(&b), c.aFirst);
        EXPECT_EQ(b.IsGreaterThan(&a), c.aFirst);
        // Greater and less must be mirror images; equal texts, as in "a"/"a", are neither.
        EXPECT_EQ(a.IsGreaterThan(&b), b.IsLessThan(&a));
        // IsEqualTo is false in every case, the equal-text "a"/"a" one included, so it does not
        // compare text.
        EXPECT_FALSE(a.IsEqualTo(&b));
    }
}

TEST(ItemOrderTest, AnItemWithoutTextIsUnordered)
{
    VelStringItem text(L"m", L"m", kFormat);
    PlainItem plain;
    // Against an item without text all four comparisons are false, so it is neither before nor
    // after a text.
    EXPECT_FALSE(text.IsGreaterThan(&plain));
    EXPECT_FALSE(text.IsLessThan(&plain));
    EXPECT_FALSE(plain.IsLessThan(&text));
    EXPECT_FALSE(plain.IsGreaterThan(&text));
}

// Lexicographic compare of the keys through std::wstring's operator<.
bool ByKey(const ItemPtr& a, const ItemPtr& b) { return a->GetKey() < b->GetKey(); }
// Texts from the last letter to the first: an order that neither built-in mode gives.
bool ByTextBackwards(const ItemPtr& a, const ItemPtr& b)
{
    // Arguments swapped: a comes first when its text is greater, e.g. "c" before "a".
    return static_cast<const VelStringItem*>(b.get())->GetText() <
           static_cast<const VelStringItem*>(a.get())->GetText();
}

TEST(GroupTest, SortModesOrderTheChildren)
{
    struct Case {
        int mode;
        VelGroupItem::Comparator comparator;
        std::vector<std::wstring> order;
    };
    // Children arrive as b (key 2), a (1), B (3). Ascending gives B, a, b since 'B' is 0x42 and
    // 'a' 0x61; descending reverses it; ByKey follows keys 1, 2, 3. kCustomSort without a
    // comparator, and mode 7, both keep arrival order.
    const Case cases[] = {
        {VelGroupItem::kNoSort, nullptr, {L"b", L"a", L"B"}},
        {VelGroupItem::kAscending, nullptr, {L"B", L"a", L"b"}},
        {VelGroupItem::kDescending, nullptr, {L"b", L"a", L"B"}},
        {VelGroupItem::kCustomSort, &ByKey, {L"a", L"b", L"B"}},
        {VelGroupItem::kCustomSort, nullptr, {L"b", L"a", L"B"}},
        {7, &ByKey, {L"b", L"a", L"B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        VelGroupItem group(L"g", L"g", kFormat);
        group.SetSortMode(c.mode);
        group.SetComparator(c.comparator);
        group.AddChild(Text(L"b", L"2"));
        group.AddChild(Text(L"a", L"1"));
        group.AddChild(Text(L"B", L"3"));
        EXPECT_EQ(Texts(group), c.order);
    }
}

TEST(GroupTest, SortingIsRedoneOnDemandAndAfterRemoval)
{
    VelGroupItem group(L"g", L"g", kFormat);
    for (const wchar_t* text : {L"c", L"a", L"d", L"b"})
        group.AddChild(Text(text));
    // Setting the mode on children already held leaves them where they are.
    group.SetSortMode(VelGroupItem::kAscending);
    EXPECT_EQ(Texts(group), (std::vector<std::wstring>{L"c", L"a", L"d", L"b"})) << "a mode alone sorts nothing";
    // The removal sorts the remaining c, a, b into a, b, c.
    group.RemoveChildByKey(L"d");
    EXPECT_EQ(Texts(group), (std::vector<std::wstring>{L"a", L"b", L"c"}));
    // Changing a child's text does not move it: "a" becomes "z" at the front, and only the
    // explicit Sort() gives b, c, z.
    static_cast<VelStringItem*>(group.GetChildren()[0].get())->SetText(L"z");
    group.Sort();
    EXPECT_EQ(Texts(group), (std::vector<std::wstring>{L"b", L"c", L"z"}));
}

TEST(GroupTest, ChildrenAddedOutOfOrderTakeTheirPlaceAndEqualsKeepTheirArrival)
{
    struct Case {
        int mode;
        VelGroupItem::Comparator comparator;
        std::vector<std::wstring> order;
    };
    // Texts with their keys: "b" arrives twice, first as key 1 then as key 2.
    const std::vector<std::pair<std::wstring, std::wstring>> arrivals = {{L"d", L"0"}, {L"b", L"1"}, {L"e", L"2"},
                                                                         {L"a", L"3"}, {L"b", L"4"}, {L"c", L"5"}};
    // Both "b" entries keep arrival order, b1 then b4, even when descending, so equal texts are
    // never reversed. ByKey sees keys 0 to 5 in arrival order, so it matches kNoSort.
    const Case cases[] = {
        {VelGroupItem::kAscending, nullptr, {L"a3", L"b1", L"b4", L"c5", L"d0", L"e2"}},
        {VelGroupItem::kDescending, nullptr, {L"e2", L"d0", L"c5", L"b1", L"b4", L"a3"}},
        {VelGroupItem::kCustomSort, &ByKey, {L"d0", L"b1", L"e2", L"a3", L"b4", L"c5"}},
        {VelGroupItem::kNoSort, nullptr, {L"d0", L"b1", L"e2", L"a3", L"b4", L"c5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        VelGroupItem group(L"g", L"g", kFormat);
        group.SetSortMode(c.mode);
        group.SetComparator(c.comparator);
        for (const auto& a : arrivals)
            group.AddChild(Text(a.first, a.second));
        // Text and key joined, e.g. "b1", so the two equal texts can be told apart.
        const std::vector<std::wstring> order = ReadChildren(group, [](const VelItem* child) {
            return static_cast<const VelStringItem*>(child)->GetText() + child->GetKey();
        });
        EXPECT_EQ(order, c.order);
    }
}

TEST(GroupTest, ChildrenAppendedInABatchEndWhereOneByOneAddsPutThem)
{
    // Many equals, more than a sort handles by insertion alone: a sort that
    // is not stable mixes up their arrival.
    std::vector<std::pair<std::wstring, std::wstring>> arrivals;
    // (i*7)%3 cycles 0, 1, 2: i=0 gives 'c', i=1 gives 7%3=1 'a', i=2 gives 14%3=2 'b'. That is 30
    // of each letter, with keys 100 to 189 in arrival order.
    for (int i = 0; i < 90; ++i)
        arrivals.emplace_back(std::wstring(1, L"cab"[(i * 7) % 3]), std::to_wstring(100 + i));
    const int modes[] = {VelGroupItem::kAscending, VelGroupItem::kDescending, VelGroupItem::kNoSort};
    for (int mode : modes) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        auto order = [](const VelGroupItem& group) {
            return ReadChildren(group, [](const VelItem* child) {
                return static_cast<const VelStringItem*>(child)->GetText() + child->GetKey();
            });
        };
        VelGroupItem oneByOne(L"g", L"g", kFormat);
        VelGroupItem batch(L"g", L"g", kFormat);
        oneByOne.SetSortMode(mode);
        batch.SetSortMode(mode);
        for (size_t i = 0; i < arrivals.size(); ++i) {
            oneByOne.AddChild(Text(arrivals[i].first, arrivals[i].second));
            // The batch comes after a few rows added one by one.
            if (i < 10)
                batch.AddChild(Text(arrivals[i].first, arrivals[i].second));
            else
                batch.AppendChild(Text(arrivals[i].first, arrivals[i].second));
        }
        // Appended children sit unsorted at the end, so IsInOrder is false for the sorted modes;
        // kNoSort has no order to break.
        EXPECT_EQ(batch.IsInOrder(), mode == VelGroupItem::kNoSort);
        // PutInOrder must place the 80 appended children exactly as 80 AddChild calls did, equals
        // keeping arrival.
        batch.PutInOrder();
        EXPECT_TRUE(batch.IsInOrder());
        EXPECT_EQ(order(batch), order(oneByOne));
        // A removal leaves the others where they were.
        oneByOne.RemoveChildAt(5);
        // Index 5 names the same child in both groups only because their orders already match.
        batch.RemoveChildAt(5);
        EXPECT_EQ(order(batch), order(oneByOne));
    }
}

TEST(GroupTest, BatchesMergedRoundByRoundKeepTheOrderOfOneByOneAdds)
{
    // Rounds of appends, as a load's ticks give them, each put in order at
    // its end, with removals from the ordered part and the appended one
    // while a round is open: the same rows in the same order as adds one by one.
    auto order = [](const VelGroupItem& group) {
        return ReadChildren(group, [](const VelItem* child) {
            return static_cast<const VelStringItem*>(child)->GetText() + child->GetKey();
        });
    };
    // ByTextBackwards is set for every mode below, and kCustomSort orders by it.
    const int modes[] = {VelGroupItem::kAscending, VelGroupItem::kDescending, VelGroupItem::kCustomSort};
    for (int mode : modes) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        VelGroupItem oneByOne(L"g", L"g", kFormat);
        VelGroupItem batch(L"g", L"g", kFormat);
        for (VelGroupItem* group : {&oneByOne, &batch}) {
            group->SetSortMode(mode);
            group->SetComparator(&ByTextBackwards);
        }
        int serial = 0;
        for (int round = 0; round < 6; ++round) {
            for (int i = 0; i < 23; ++i, ++serial) {
                // Letters come from (serial*11+round)%7, so only 'a' to 'g' occur and equals
                // abound; in round 0, serial 0 gives 'a' and serial 1 gives 11%7=4, 'e'.
                const std::wstring text(1, wchar_t(L'a' + (serial * 11 + round) % 7));
                // Keys from 1000 up follow arrival and tell equal texts apart in the compared
                // strings.
                const std::wstring key = std::to_wstring(1000 + serial);
                oneByOne.AddChild(Text(text, key));
                batch.AppendChild(Text(text, key));
            }
            // Odd rounds remove two rows from each group, one from the merged part and one from
            // the open round.
            if (round % 2 == 1) {
                // The first child is ordered already; the last came in this round.
                const std::wstring keys[] = {batch.GetChildren().front()->GetKey(),
                                             batch.GetChildren().back()->GetKey()};
                for (const std::wstring& key : keys) {
                    // Each key names a single row, so each group must report exactly one removal;
                    // ASSERT ends the test at the first mismatch.
                    ASSERT_EQ(batch.RemoveChildByKey(key), 1);
                    ASSERT_EQ(oneByOne.RemoveChildByKey(key), 1);
                }
            }
            // Over six rounds 138 rows arrive and rounds 1, 3 and 5 remove two each, leaving 132
            // after the last merge.
            batch.PutInOrder();
            ASSERT_EQ(order(batch), order(oneByOne)) << "round " << round;
        }
    }
}

// Texts by code units, plain items (no text) after them; the key gives the
// same order, a character a word, and plain items none.
bool TextsThenPlain(const ItemPtr& a, const ItemPtr& b)
{
    const VelStringItem* first = dynamic_cast<const VelStringItem*>(a.get());
    const VelStringItem* second = dynamic_cast<const VelStringItem*>(b.get());
    // With a plain side, a is first only when it has text and b has none; two plain items compare
    // equal and keep arrival order.
    if (!first || !second)
        return first && !second;
    return first->GetText() < second->GetText();
}

void TextWords(const VelItem* item, std::vector<uint64_t>& words)
{
    // Plain items add no words; a text gives a leading 0 and then one word per code unit, e.g.
    // "ab" gives {0, 0x61, 0x62} and "" gives {0}.
    if (const VelStringItem* text = dynamic_cast<const VelStringItem*>(item)) {
        // A word for the text's start too, so an empty text has a key.
        words.push_back(0);
        for (wchar_t c : text->GetText())
            words.push_back(uint64_t(uint16_t(c)));
    }
}

TEST(GroupTest, ChildrenKeyedAsTheyComeEndWhereOneByOneAddsPutThem)
{
    // Texts sharing starts longer than a word, texts that start others,
    // many equals, code units past the signed range, and plain items.
    const wchar_t* const texts[] = {L"abc", L"ab", L"abcd", L"b", L"", L"abd", L"\xe9t\xe9", L"\xff0fz", L"ab"};
    std::vector<ItemPtr> arrivals;
    for (int i = 0; i < 120; ++i) {
        const std::wstring key = std::to_wstring(1000 + i);
        // i%17==5 makes arrivals 5, 22, 39, 56, 73, 90 and 107 plain, seven in all; the rest take
        // texts[(i*7)%9], e.g. i=0 "abc" and i=2 (14%9=5) "abd".
        if (i % 17 == 5)
            arrivals.push_back(boost::make_shared<PlainItem>(key));
        else
            arrivals.push_back(Text(texts[(i * 7) % (sizeof texts / sizeof texts[0])], key));
    }
    auto order = [](const VelGroupItem& group) {
        return ReadChildren(group, [](const VelItem* child) {
            const VelStringItem* text = dynamic_cast<const VelStringItem*>(child);
            // A plain child shows as "-" and is told apart by its key.
            return (text ? text->GetText() : std::wstring(L"-")) + L"/" + child->GetKey();
        });
    };
    // What happens to both groups when the arrival at `at` has come.
    struct Case {
        const char* name;
        size_t at;
        std::function<void(VelGroupItem& group, bool batch)> step;
    };
    // Key 1034 is arrival 34, a text that has already come when the step runs at 40. "emptied and
    // filled again" clears at 50, so arrivals 51 to 119 refill both groups.
    const Case cases[] = {
        {"appended only", 0, [](VelGroupItem&, bool) {}},
        {"a removal while appending", 40, [](VelGroupItem& g, bool) { EXPECT_EQ(g.RemoveChildByKey(L"1034"), 1); }},
        {"an add in place while appending", 40,
         [](VelGroupItem& g, bool) { g.AddChild(ItemPtr(Text(L"abcc", L"added"))); }},
        {"put in order half way", 60,
         [](VelGroupItem& g, bool batch) {
             // Only the batch group merges half way; the other is always in order.
             if (batch)
                 g.PutInOrder();
         }},
        {"a child changes while appending", 70,
         [](VelGroupItem& g, bool) {
             // Key 1010 is arrival 10, a text since 10%17 is not 5; each group changes its own
             // copy to "zz", and ResortChild must then move it.
             for (const ItemPtr& child : g.GetChildren())
                 if (child->GetKey() == L"1010") {
                     static_cast<VelStringItem*>(child.get())->SetText(L"zz");
                     g.ResortChild(child.get());
                     return;
                 }
             FAIL() << "no child 1010";
         }},
        {"emptied and filled again", 50, [](VelGroupItem& g, bool) { g.ClearChildren(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each group has rows of its own, so a text changed in one is not changed in the other.
        std::vector<ItemPtr> copies;
        for (const ItemPtr& item : arrivals) {
            const VelStringItem* text = dynamic_cast<const VelStringItem*>(item.get());
            copies.push_back(text ? ItemPtr(Text(text->GetText(), item->GetKey()))
                                  : ItemPtr(boost::make_shared<PlainItem>(item->GetKey())));
        }
        VelGroupItem oneByOne(L"g", L"g", kFormat);
        VelGroupItem batch(L"g", L"g", kFormat);
        for (VelGroupItem* group : {&oneByOne, &batch}) {
            group->SetSortMode(VelGroupItem::kCustomSort);
            group->SetComparator(&TextsThenPlain);
        }
        // Only the batch group gets the order key, so its result is checked against
        // comparator-only sorting in the other group.
        batch.SetOrderKey(&TextWords);
        for (size_t i = 0; i < arrivals.size(); ++i) {
            oneByOne.AddChild(arrivals[i]);
            batch.AppendChild(copies[i]);
            // at 0 means no step; otherwise the step runs right after arrival at has joined both
            // groups, oneByOne first.
            if (c.at != 0 && i == c.at) {
                c.step(oneByOne, false);
                c.step(batch, true);
            }
        }
        batch.PutInOrder();
        EXPECT_TRUE(batch.IsInOrder());
        EXPECT_EQ(order(batch), order(oneByOne));
    }
}

TEST(GroupTest, AChildAddedAfterTheModeChangedSortsTheRestAndAChangedChildMovesBack)
{
    VelGroupItem group(L"g", L"g", kFormat);
    for (const wchar_t* text : {L"c", L"a", L"d"})
        group.AddChild(Text(text));
    // The mode alone does not sort c, a, d; the next AddChild places "b" and sorts the rest with
    // it.
    group.SetSortMode(VelGroupItem::kAscending);
    group.AddChild(Text(L"b"));
    EXPECT_EQ(Texts(group), (std::vector<std::wstring>{L"a", L"b", L"c", L"d"}));

    VelStringItem* first = static_cast<VelStringItem*>(group.GetChildren()[0].get());
    first->SetText(L"cc");
    // SetText left "cc" at the front; ResortChild moves it after "c", since "c" is a prefix of
    // "cc".
    group.ResortChild(first);
    EXPECT_EQ(Texts(group), (std::vector<std::wstring>{L"b", L"c", L"cc", L"d"}));
    group.AddChild(Text(L"a"));
    EXPECT_EQ(Texts(group), (std::vector<std::wstring>{L"a", L"b", L"c", L"cc", L"d"}));
    // Removed and added again (its parents still name the group): once, in its place.
    ItemPtr b = group.GetChildren()[1];
    // After RemoveChild b still lists the group as a parent, yet the two AddChild calls put it
    // back once, between a and c.
    group.RemoveChild(b.get());
    group.AddChild(b);
    group.AddChild(b);
    EXPECT_EQ(Texts(group), (std::vector<std::wstring>{L"a", L"b", L"c", L"cc", L"d"}));
    StringPtr stranger = Text(L"x");
    // ResortChild on an item the group does not hold changes nothing.
    group.ResortChild(stranger.get());
    EXPECT_EQ(group.GetChildCount(), 5u) << "an item the group does not hold is left alone";
}

TEST(GroupTest, AChildIsHeldOnce)
{
    VelGroupItem group(L"g", L"g", kFormat);
    StringPtr item = Text(L"a");
    group.AddChild(item);
    // Repeats of the same item, as shared_ptr or raw pointer, and null in both forms, are ignored;
    // the group also appears once in the item's parent list.
    group.AddChild(item);
    group.AddChild(item.get());
    group.AddChild(ItemPtr());
    group.AddChild(static_cast<VelItem*>(nullptr));
    EXPECT_EQ(group.GetChildCount(), 1u);
    EXPECT_TRUE(group.ContainsChild(item.get()));
    EXPECT_EQ(item->GetParentGroups(), std::vector<VelGroupItem*>{&group});
}

TEST(GroupTest, RemovalAnswersWhetherAChildWentAndKeepsTheOthersInOrder)
{
    VelGroupItem group(L"g", L"g", kFormat);
    // Text(key) uses the key as text too, so the texts read back are the keys; keys match exactly,
    // "k" but not "K".
    for (const wchar_t* key : {L"k", L"x", L"K", L"y", L"k"})
        group.AddChild(Text(key));
    PlainItem stranger;

    EXPECT_EQ(group.RemoveChild(&stranger), 0);
    // Index 5 is one past the last of five children, so nothing is removed.
    EXPECT_EQ(group.RemoveChildAt(5), 0);
    EXPECT_EQ(group.RemoveChildByKey(L"z"), 0);
    EXPECT_EQ(group.GetChildCount(), 5u);

    EXPECT_EQ(group.RemoveChildByKey(L"k"), 1);
    EXPECT_EQ(Texts(group), (std::vector<std::wstring>{L"x", L"K", L"y", L"k"})) << "the first exact match only";
    // After the key removal, index 1 holds "K".
    EXPECT_EQ(group.RemoveChildAt(1), 1);
    EXPECT_EQ(Texts(group), (std::vector<std::wstring>{L"x", L"y", L"k"}));
    EXPECT_EQ(group.RemoveChild(group.GetChildren()[1].get()), 1);
    EXPECT_EQ(Texts(group), (std::vector<std::wstring>{L"x", L"k"}));
    group.ClearChildren();
    EXPECT_TRUE(group.IsEmpty());
    EXPECT_FALSE(group.HasChildren());
}

TEST(GroupTest, ARemovedChildLivesOnlyWhileAnotherOwnerHoldsIt)
{
    GroupPtr group = boost::make_shared<VelGroupItem>(L"g", L"g", kFormat);
    StringPtr kept = Text(L"kept");
    boost::weak_ptr<VelItem> dropped;
    {
        // The inner scope drops the test's pointer, leaving the group as the only owner of
        // "dropped".
        StringPtr item = Text(L"dropped");
        dropped = item;
        group->AddChild(item);
        group->AddChild(kept);
    }
    EXPECT_FALSE(dropped.expired()) << "the group shares the ownership";
    // Once removed, no owner remains, so the item is destroyed at once.
    group->RemoveChild(dropped.lock().get());
    EXPECT_TRUE(dropped.expired());

    StringPtr again = Text(L"again");
    boost::weak_ptr<VelItem> released = again;
    group->AddChild(again);
    // The reset leaves the group as the sole owner of "again", so destroying the group destroys
    // it.
    again.reset();
    group.reset();
    EXPECT_TRUE(released.expired()) << "a destroyed group releases its children";
    // kept lives on, owned by the test, and the destroyed group has taken itself out of kept's
    // parent list.
    EXPECT_TRUE(kept->GetParentGroups().empty());
}

TEST(GroupTest, ARawItemAlreadySharedJoinsThatOwnership)
{
    GroupPtr group = boost::make_shared<VelGroupItem>(L"g", L"g", kFormat);
    StringPtr owner = Text(L"a");
    boost::weak_ptr<VelItem> watch = owner;
    // A raw pointer to an item a shared_ptr already owns must join that ownership, so after
    // owner.reset() the group keeps it alive and holds the same pointer watch.lock() gives.
    group->AddChild(owner.get());
    owner.reset();
    ASSERT_FALSE(watch.expired()) << "a second, separate owner would have deleted it here";
    EXPECT_EQ(group->GetChildren()[0], watch.lock());

    // A raw pointer nobody owns is taken in as a new child.
    group->AddChild(new VelStringItem(L"raw", L"raw", kFormat));
    EXPECT_EQ(group->GetChildCount(), 2u);
    group.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(GroupTest, VisibleChildrenFollowTheHiddenBit)
{
    VelGroupItem group(L"g", L"g", kFormat);
    EXPECT_FALSE(group.HasChildren());
    EXPECT_FALSE(group.HasVisibleChildren());
    StringPtr first = Text(L"a");
    StringPtr second = Text(L"b");
    // Both are hidden before they join, so the group has children but no visible ones.
    first->SetVisible(false);
    second->SetVisible(false);
    group.AddChild(first);
    group.AddChild(second);
    EXPECT_TRUE(group.HasChildren());
    EXPECT_FALSE(group.HasVisibleChildren());
    // Unhiding a child after it joined shows at once in HasVisibleChildren.
    second->SetVisible(true);
    EXPECT_TRUE(group.HasVisibleChildren());
    // A string item has no children of its own.
    EXPECT_FALSE(first->HasChildren());
}

TEST(GroupTest, ParentGroupsOutliveRemovalButNotTheGroup)
{
    StringPtr item = Text(L"a");
    GroupPtr first = boost::make_shared<VelGroupItem>(L"1", L"1", kFormat);
    GroupPtr second = boost::make_shared<VelGroupItem>(L"2", L"2", kFormat);
    first->AddChild(item);
    second->AddChild(item);
    // Parent groups are listed in the order the item joined them.
    EXPECT_EQ(item->GetParentGroups(), (std::vector<VelGroupItem*>{first.get(), second.get()}));

    // How the list removes an item everywhere: a walk that removes as it goes.
    for (VelGroupItem* group : item->GetParentGroups())
        EXPECT_EQ(group->RemoveChild(item.get()), 1);
    // Removal leaves the item's parent list as it was, so walking that list while removing works;
    // both entries remain.
    EXPECT_EQ(item->GetParentGroups().size(), 2u);

    second->AddChild(item);
    // Joining second again appends a second entry for it rather than reusing the old one.
    EXPECT_EQ(item->GetParentGroups(), (std::vector<VelGroupItem*>{first.get(), second.get(), second.get()}));
    // Destroying second takes out both of its entries, leaving first.
    second.reset();
    EXPECT_EQ(item->GetParentGroups(), std::vector<VelGroupItem*>{first.get()}) << "the held item forgets it";
    first.reset();
    EXPECT_TRUE(item->GetParentGroups().empty()) << "so does an item it held once";

    // Removing null from an empty list changes nothing.
    item->RemoveParentGroup(nullptr);
    EXPECT_TRUE(item->GetParentGroups().empty());
}

// The key and the groups are kept together: each must survive every change of the other.
TEST(GroupTest, KeyAndParentGroupsSurviveEachOthersChanges)
{
    GroupPtr first = boost::make_shared<VelGroupItem>(L"1", L"1", kFormat);
    GroupPtr second = boost::make_shared<VelGroupItem>(L"2", L"2", kFormat);
    // The key starts empty.
    boost::shared_ptr<PlainItem> item = boost::make_shared<PlainItem>(L"");
    EXPECT_EQ(item->GetKey(), L"");
    first->AddChild(item);
    item->SetKey(L"set after the group");
    EXPECT_EQ(item->GetKey(), L"set after the group");
    EXPECT_EQ(item->GetParentGroups(), std::vector<VelGroupItem*>{first.get()});
    EXPECT_TRUE(first->ContainsChild(item.get()));

    second->AddChild(item);
    // Setting the key back to empty must keep both groups.
    item->SetKey(L"");
    EXPECT_EQ(item->GetKey(), L"");
    EXPECT_EQ(item->GetParentGroups(), (std::vector<VelGroupItem*>{first.get(), second.get()}));
    EXPECT_TRUE(second->ContainsChild(item.get()));

    second.reset();
    EXPECT_EQ(item->GetParentGroups(), std::vector<VelGroupItem*>{first.get()});
    EXPECT_TRUE(first->ContainsChild(item.get()));
    item->SetKey(L"again");
    EXPECT_EQ(first->RemoveChild(item.get()), 1);
    EXPECT_EQ(item->GetKey(), L"again");
    EXPECT_EQ(item->GetParentGroups(), std::vector<VelGroupItem*>{first.get()}) << "a former group stays listed";
    first.reset();
    EXPECT_TRUE(item->GetParentGroups().empty());
    EXPECT_EQ(item->GetKey(), L"again");

    // An item with a key, in two groups, gone before both.
    GroupPtr third = boost::make_shared<VelGroupItem>(L"3", L"3", kFormat);
    GroupPtr fourth = boost::make_shared<VelGroupItem>(L"4", L"4", kFormat);
    StringPtr keyed = Text(L"k", L"a key");
    third->AddChild(keyed);
    fourth->AddChild(keyed);
    EXPECT_EQ(third->RemoveChild(keyed.get()), 1);
    EXPECT_EQ(fourth->RemoveChild(keyed.get()), 1);
    // The item goes first while both former groups exist; destroying them afterwards must not
    // touch it.
    keyed.reset();
    third.reset();
    fourth.reset();
}

TEST(GroupTest, AnItemGoneBeforeItsFormerGroupLeavesNothingBehind)
{
    GroupPtr group = boost::make_shared<VelGroupItem>(L"g", L"g", kFormat);
    StringPtr item = Text(L"a");
    group->AddChild(item);
    // After RemoveChildAt the item still lists the group as a former parent, and here the item is
    // destroyed before the group.
    group->RemoveChildAt(0);
    item.reset();
    // The group's destructor must not reach the destroyed item.
    group.reset();

    VelGroupItem other(L"o", L"o", kFormat);
    PlainItem plain;
    // Each AddParentGroup adds an entry, a repeat included, and RemoveParentGroup takes away one,
    // so one entry remains.
    plain.AddParentGroup(&other);
    plain.AddParentGroup(&other);
    plain.RemoveParentGroup(&other);
    EXPECT_EQ(plain.GetParentGroups(), std::vector<VelGroupItem*>{&other});
}

// However a child leaves, a group destroyed later takes itself out of the
// lists of the items it held, whether they left, came back or died.
TEST(GroupTest, EveryWayOutLeavesNoDeadGroupInAnyList)
{
    // Each way removes "leaving". "by index" relies on it being second of a, b, c, d in the
    // unsorted group; "all at once" removes the other three too, so the later removals of dying
    // and returning find nothing.
    const std::vector<std::pair<const char*, std::function<void(VelGroupItem&, VelItem*)>>> ways = {
        {"by item", [](VelGroupItem& g, VelItem* i) { EXPECT_EQ(g.RemoveChild(i), 1); }},
        {"by key", [](VelGroupItem& g, VelItem* i) { EXPECT_EQ(g.RemoveChildByKey(i->GetKey()), 1); }},
        {"by index", [](VelGroupItem& g, VelItem*) { EXPECT_EQ(g.RemoveChildAt(1), 1); }},
        {"all at once", [](VelGroupItem& g, VelItem*) { g.ClearChildren(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.first);
        GroupPtr group = boost::make_shared<VelGroupItem>(L"g", L"g", kFormat);
        GroupPtr kept = boost::make_shared<VelGroupItem>(L"k", L"k", kFormat);
        StringPtr first = Text(L"a");
        StringPtr leaving = Text(L"b");
        StringPtr dying = Text(L"c");
        StringPtr returning = Text(L"d");
        for (const StringPtr& item : {first, leaving, dying, returning})
            group->AddChild(item);
        // kept also holds "leaving", so once the group is destroyed leaving must list kept alone.
        kept->AddChild(leaving);
        way.second(*group, leaving.get());
        group->RemoveChild(dying.get());
        group->RemoveChild(returning.get());
        group->AddChild(returning);
        EXPECT_TRUE(group->ContainsChild(returning.get()));
        EXPECT_FALSE(group->ContainsChild(leaving.get()));
        dying.reset();  // gone before its former group
        group.reset();
        EXPECT_EQ(leaving->GetParentGroups(), std::vector<VelGroupItem*>{kept.get()});
        // first and returning named the group until its destruction; afterwards their lists must
        // be empty.
        EXPECT_TRUE(first->GetParentGroups().empty());
        EXPECT_TRUE(returning->GetParentGroups().empty());
    }
}

// Records the item operations of the theme, with the canvas format each text
// operation found.
class RecordingTheme : public VelThemeDefault {
public:
    // One text call: its name, the point, the canvas format during the call and the size passed
    // in; plain item text has no size argument and records {0, 0}.
    struct Text {
        std::string name;
        VelPoint point;
        UINT format;
        SIZE size;
    };

    void DrawItemBackground(VelCanvas* c, const RECT& r) override { Call("ItemBackground", c, r); }
    void DrawPressedItemBackground(VelCanvas* c, const RECT& r) override { Call("PressedBackground", c, r); }
    void DrawSelectedItemBackground(VelCanvas* c, const RECT& r) override { Call("SelectedBackground", c, r); }
    void DrawDisabledOverlay(VelCanvas* c, const RECT& r) override { Call("DisabledOverlay", c, r); }
    void DrawGroupHeaderBackground(VelCanvas* c, const RECT& r) override { Call("GroupBackground", c, r); }
    void DrawCollapsedGroupMark(VelCanvas* c, const RECT& r) override { Call("CollapsedMark", c, r); }
    void DrawExpandedGroupMark(VelCanvas* c, const RECT& r) override { Call("ExpandedMark", c, r); }
    void DrawItemText(VelCanvas* c, const VelPoint& p, const std::wstring&) override
    {
        Write("ItemText", c, p, SIZE{0, 0});
    }
    void DrawPressedItemText(VelCanvas* c, const VelPoint& p, const std::wstring&, const SIZE& s) override
    {
        Write("PressedText", c, p, s);
    }
    void DrawSelectedItemText(VelCanvas* c, const VelPoint& p, const std::wstring&, const SIZE& s) override
    {
        Write("SelectedText", c, p, s);
    }
    void DrawGroupHeaderText(VelCanvas* c, const VelPoint& p, const std::wstring&, const SIZE& s) override
    {
        Write("GroupText", c, p, s);
    }

    std::vector<std::string> calls;
    std::vector<Text> texts;

private:
    // Each background, overlay and mark must cover exactly kRect, the rectangle the fixture paints
    // into.
    void Call(const char* name, VelCanvas*, const RECT& rect)
    {
        calls.push_back(name);
        EXPECT_EQ(VelRect(rect), VelRect(kRect)) << name;
    }
    void Write(const char* name, VelCanvas* canvas, const VelPoint& point, const SIZE& size)
    {
        calls.push_back(name);
        // Reads the canvas format during the call, so a test can tell which format the item set
        // before drawing text.
        texts.push_back(Text{name, point, canvas->GetTextFormat(), size});
    }

public:
    // Width 100 and height 40, the size the group header text is expected to receive.
    static constexpr RECT kRect = {10, 20, 110, 60};
};

class ItemPaintTest : public ::testing::Test {
protected:
    // renderer is declared before canvas, so it exists when CreateCanvas runs and is destroyed
    // after the canvas; the previous CurrentTheme is saved before this theme replaces it, and the
    // destructor puts it back.
    ItemPaintTest() : canvas(renderer.CreateCanvas(160, 80)), previous(CurrentTheme) { CurrentTheme = &theme; }
    ~ItemPaintTest() override { CurrentTheme = previous; }

    // Clears the records first, so the result holds only this item's calls; each item is painted
    // into kRect.
    std::vector<std::string> PaintAll(VelItem& item)
    {
        theme.calls.clear();
        theme.texts.clear();
        item.PaintAll(canvas.get(), RecordingTheme::kRect);
        return theme.calls;
    }

    VelGDIRenderer renderer;
    std::unique_ptr<VelCanvas> canvas;
    RecordingTheme theme;
    VelTheme* previous;
};

typedef std::vector<std::string> Calls;

TEST_F(ItemPaintTest, PaintAllRunsTheFourPartsInOrder)
{
    class Parts : public PlainItem {
    public:
        void PaintBackground(VelCanvas*, const RECT&) override { order += "B"; }
        void PaintContent(VelCanvas*, const RECT&) override { order += "C"; }
        void PaintOverlay(VelCanvas*, const RECT&) override { order += "O"; }
        void PaintState(VelCanvas*, const RECT&) override { order += "S"; }
        std::string order;
    };
    Parts parts;
    // Parts overrides all four hooks, so the theme sees no call and only the order string shows
    // the sequence.
    EXPECT_TRUE(PaintAll(parts).empty());
    EXPECT_EQ(parts.order, "BCOS");
    // All five state bits set and still no theme call: the base painting hooks draw nothing.
    PlainItem plain(L"p", 0x3F);
    EXPECT_TRUE(PaintAll(plain).empty()) << "a bare item draws nothing";
}

TEST_F(ItemPaintTest, AStringItemPaintsByItsState)
{
    struct Case {
        DWORD state;
        Calls calls;
    };
    // Hidden and collapsed leave a string item's painting unchanged. With pressed and selected
    // each pressed call comes before its selected one, so the selected drawing ends on top;
    // disabled adds the overlay after the text.
    const Case cases[] = {
        {0, {"ItemBackground", "ItemText"}},
        {VelItem::kHidden | VelItem::kCollapsed, {"ItemBackground", "ItemText"}},
        {VelItem::kSelected, {"SelectedBackground", "SelectedText"}},
        {VelItem::kPressed, {"PressedBackground", "PressedText"}},
        {VelItem::kPressed | VelItem::kSelected,
         {"PressedBackground", "SelectedBackground", "PressedText", "SelectedText"}},
        {VelItem::kDisabled, {"ItemBackground", "ItemText", "DisabledOverlay"}},
        {VelItem::kDisabled | VelItem::kSelected, {"SelectedBackground", "SelectedText", "DisabledOverlay"}},
    };
    for (const Case& c : cases) {
        VelStringItem item(L"text", L"k", kFormat);
        // Each setter gets a bool from masking the case's state.
        item.SetSelected(c.state & VelItem::kSelected);
        item.SetPressed(c.state & VelItem::kPressed);
        item.SetDisabled(c.state & VelItem::kDisabled);
        item.SetVisible(!(c.state & VelItem::kHidden));
        item.SetCollapsed(c.state & VelItem::kCollapsed);
        EXPECT_EQ(PaintAll(item), c.calls) << "state " << c.state;
    }
}

TEST_F(ItemPaintTest, AGroupShowsItsMarkByTheCollapsedBitAndNoOtherState)
{
    struct Case {
        DWORD state;
        const char* mark;
    };
    const Case cases[] = {
        {0, "ExpandedMark"},
        {VelItem::kCollapsed, "CollapsedMark"},
        {VelItem::kSelected | VelItem::kPressed | VelItem::kDisabled, "ExpandedMark"},
    };
    for (const Case& c : cases) {
        VelGroupItem group(L"Group", L"g", kFormat);
        group.SetCollapsed(c.state & VelItem::kCollapsed);
        group.SetSelected(c.state & VelItem::kSelected);
        group.SetPressed(c.state & VelItem::kPressed);
        group.SetDisabled(c.state & VelItem::kDisabled);
        // Background, text, then exactly one mark; selected, pressed and disabled add nothing for
        // a group.
        EXPECT_EQ(PaintAll(group), (Calls{"GroupBackground", "GroupText", c.mark})) << "state " << c.state;
    }
}

TEST_F(ItemPaintTest, TextGoesToTheTopLeftInTheItemsOwnFormat)
{
    // A format the items must neither draw with nor leave changed.
    const UINT before = DT_CENTER | DT_VCENTER;
    canvas->SetTextFormat(before);
    VelStringItem item(L"text", L"k", DT_RIGHT | DT_SINGLELINE);
    item.SetPressed(true);
    item.SetSelected(true);
    VelGroupItem group(L"Group", L"g", DT_END_ELLIPSIS);
    // Pressed and selected give two text calls and the group one, three in all.
    PaintAll(item);
    std::vector<RecordingTheme::Text> texts = theme.texts;
    PaintAll(group);
    texts.insert(texts.end(), theme.texts.begin(), theme.texts.end());

    ASSERT_EQ(texts.size(), 3u);
    for (const RecordingTheme::Text& text : texts) {
        SCOPED_TRACE(text.name);
        // Text goes to kRect's top-left, (10, 20).
        EXPECT_EQ(text.point, VelPoint(RecordingTheme::kRect.left, RecordingTheme::kRect.top));
        EXPECT_EQ(text.format, text.name == "GroupText" ? static_cast<UINT>(DT_END_ELLIPSIS)
                                                        : static_cast<UINT>(DT_RIGHT | DT_SINGLELINE));
        if (text.name != "GroupText") {
            const int measure = VelCanvas::kMeasure;
            EXPECT_EQ(text.size.cx, measure) << "the canvas measures the text";
            EXPECT_EQ(text.size.cy, measure);
        } else {
            EXPECT_EQ(text.size.cx, 100) << "the header row's size";
            EXPECT_EQ(text.size.cy, 40);
        }
    }
    EXPECT_EQ(canvas->GetTextFormat(), before) << "the next painter finds the format it left";
}

TEST_F(ItemPaintTest, NothingIsDrawnWithoutATheme)
{
    // The fixture's destructor still restores the saved theme afterwards.
    CurrentTheme = nullptr;
    VelStringItem item(L"text", L"k", kFormat);
    item.SetDisabled(true);
    VelGroupItem group(L"Group", L"g", kFormat);
    EXPECT_TRUE(PaintAll(item).empty());
    EXPECT_TRUE(PaintAll(group).empty());
    // With no theme, Measure returns 0 for both kinds.
    EXPECT_EQ(item.Measure(canvas.get()), 0);
    EXPECT_EQ(group.Measure(canvas.get()), 0);
}

// The default theme's drawing with colours of its own, read back as pixels.
class ColourTheme : public VelThemeDefault {
public:
    // A large bold header font makes a group measure taller than an item in the last test.
    ColourTheme() : groupFont(L"Tahoma", 30, FW_BOLD) {}
    // Each getter fills and returns the caller's colour, so the pixel tests know exactly which
    // fill to expect.
    VelColor& GetItemColor(VelColor& c) override { return c = VelColor(200, 200, 200); }
    VelColor& GetSelectedItemColor(VelColor& c) override { return c = VelColor(0, 0, 160); }
    VelColor& GetPressedItemColor(VelColor& c) override { return c = VelColor(160, 0, 0); }
    VelColor& GetGroupHeaderColor(VelColor& c) override { return c = VelColor(0, 120, 0); }
    VelColor& GetGroupHeaderTextColor(VelColor& c) override { return c = VelColor(255, 255, 255); }
    VelFont* GetGroupHeaderFont() override { return &groupFont; }
    VelFont groupFont;
};

class ItemPixelTest : public ::testing::Test {
protected:
    // Same pattern as the paint fixture: renderer before canvas, theme swapped in and restored.
    ItemPixelTest() : canvas(renderer.CreateCanvas(kWidth, kHeight)), previous(CurrentTheme) { CurrentTheme = &theme; }
    ~ItemPixelTest() override { CurrentTheme = previous; }

    // GDI GetPixel on the canvas DC returns the colour as a COLORREF, comparable with RGB().
    COLORREF Pixel(int x, int y) const { return ::GetPixel(canvas->GetDC(), x, y); }
    // Rows of the rectangle that hold a pixel other than the colour.
    int InkedRows(const RECT& area, COLORREF background) const
    {
        // The break after the first differing pixel counts a row once; e.g. a bar two pixels thick
        // counts 2 rows.
        int rows = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                if (Pixel(x, y) != background) {
                    ++rows;
                    break;
                }
        return rows;
    }

    static const int kWidth = 200;
    static const int kHeight = 80;
    VelGDIRenderer renderer;
    std::unique_ptr<VelCanvas> canvas;
    ColourTheme theme;
    VelTheme* previous;
};

TEST_F(ItemPixelTest, TheCellTakesTheColourOfItsState)
{
    struct Case {
        bool selected;
        bool pressed;
        COLORREF fill;
    };
    // Selected and pressed together fill with the selected colour, matching the order in which the
    // selected background is drawn last.
    const Case cases[] = {
        {false, false, RGB(200, 200, 200)},
        {true, false, RGB(0, 0, 160)},
        {false, true, RGB(160, 0, 0)},
        {true, true, RGB(0, 0, 160)},
    };
    const VelRect cell(0, 0, kWidth, kHeight);
    for (const Case& c : cases) {
        VelStringItem item(L"Text", L"k", kFormat);
        item.SetSelected(c.selected);
        item.SetPressed(c.pressed);
        item.PaintAll(canvas.get(), cell);
        // The bottom-right pixel lies away from the text, so it shows the fill.
        EXPECT_EQ(Pixel(kWidth - 2, kHeight - 2), c.fill) << c.selected << c.pressed;
        // Text ink must appear in the top half against that fill.
        EXPECT_GT(InkedRows(VelRect(0, 0, kWidth, kHeight / 2), c.fill), 0) << "the text is drawn";
    }
}

TEST_F(ItemPixelTest, ADisabledItemIsDithered)
{
    // Empty text, so any pattern comes from the overlay alone.
    VelStringItem item(L"", L"k", kFormat);
    item.SetDisabled(true);
    item.PaintAll(canvas.get(), VelRect(0, 0, kWidth, kHeight));
    const COLORREF a = Pixel(100, 40);
    const COLORREF b = Pixel(101, 40);
    // Neighbouring pixels differ and one keeps the item colour, as a checkered overlay over the
    // fill would give.
    EXPECT_NE(a, b);
    EXPECT_TRUE(a == RGB(200, 200, 200) || b == RGB(200, 200, 200));
}

TEST_F(ItemPixelTest, ACollapsedGroupShowsAMinusAndAnExpandedOneAPlus)
{
    const COLORREF header = RGB(0, 120, 0);
    const VelRect cell(0, 0, kWidth, kHeight);
    // The mark is looked for in the rightmost 20 columns only.
    const VelRect markArea(kWidth - 20, 0, kWidth, kHeight);
    VelGroupItem group(L"", L"g", kFormat);
    canvas->SetOpaque(false);

    group.SetCollapsed(true);
    group.PaintAll(canvas.get(), cell);
    // The same group is repainted after SetCollapsed changes; each mark is measured by the rows
    // that differ from the header colour.
    const int minusRows = InkedRows(markArea, header);
    group.SetCollapsed(false);
    group.PaintAll(canvas.get(), cell);
    const int plusRows = InkedRows(markArea, header);

    EXPECT_GT(minusRows, 0);
    // A minus spans only its bar's thickness, so the plus must reach more than two rows beyond it.
    EXPECT_GT(plusRows, minusRows + 2) << "the plus has a vertical stroke";
    // The bottom middle keeps the header colour, so the fill covers the cell there.
    EXPECT_EQ(Pixel(kWidth / 2, kHeight - 2), header);
}

TEST_F(ItemPixelTest, EachKindMeasuresTheLinesOfItsThemeFont)
{
    VelStringItem item(L"text", L"k", kFormat);
    VelGroupItem group(L"Group", L"g", kFormat);
    // Metrics come from the same canvas and the fonts the theme hands each kind.
    const TEXTMETRICW itemMetrics = canvas->GetTextMetrics(theme.GetItemFont()).metrics;
    const TEXTMETRICW groupMetrics = canvas->GetTextMetrics(&theme.groupFont).metrics;

    // Measured height is tmHeight plus tmExternalLeading of the theme font for that kind.
    EXPECT_EQ(item.Measure(canvas.get()), itemMetrics.tmHeight + itemMetrics.tmExternalLeading);
    EXPECT_EQ(group.Measure(canvas.get()), groupMetrics.tmHeight + groupMetrics.tmExternalLeading);
    EXPECT_GT(group.Measure(canvas.get()), item.Measure(canvas.get())) << "the group measures with its own font";
}

}  // namespace
