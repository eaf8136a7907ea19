// The contacts tab over contacts seeded into a device store of the test's own:
// its groupings and the tab taps that switch them, the keypad filter and the
// runs it marks, and the rows as they are painted with Silver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <string>
#include <vector>

#include <VelDevStore.h>

#include "ContactStoreSupport.h"
#include "ContactTabTest.h"
#include "MainViewTestKit.h"
#include "VelApplication.h"
#include "VelContactItem.h"
#include "VelContactItemFilter.h"
#include "VelContactListView.h"
#include "VelContactListViewItem.h"
#include "VelControlCore.h"
#include "VelKeypad.h"
#include "VelKeypadButton.h"
#include "VelKeypadLayout.h"
#include "VelKlResourceIds.h"
#include "VelKlTheme.h"
#include "VelLocalizedStrings.h"
#include "VelMessageSource.h"
#include "VelMainView.h"
#include "VelPoomSession.h"
#include "VelStringItem.h"
#include "VelTabBar.h"
#include "VelThemeLibrary.h"
#include "VelToolbar.h"
#include "VelToolbarButton.h"
#include "ViewTestSupport.h"

namespace {

using namespace contact_store;

// The main view with its contacts tab the real one.
class ContactListViewTest : public ContactTabTest {
protected:
    // Supplies the two factories this fixture's main view is given: the contacts tab is built as a
    // real VelContactListView, and each list of typed keypad keys becomes a VelContactItemFilter
    // that serves as the list's predicate.
    void MakeTabs(VelMainViewTabs& tabs) override
    {
        // The third argument, a VelKlView pointer, is not used; only the parent and the name reach
        // the new view.
        tabs.contacts = [](VelMainView* parent, const std::string& name, VelKlView*) -> VelKlView* {
            return new VelContactListView(parent, name);
        };
        // The keys are taken by value and moved into the filter, so the predicate holds its own
        // copy of what was typed.
        tabs.contactFilter = [](std::vector<std::wstring> keys) -> VelListView::Predicate {
            return VelContactItemFilter(std::move(keys));
        };
    }
    // Runs the base setup first because it builds the main view this lookup reads; after a fatal
    // failure there it returns at once so nothing below touches a half-built fixture.
    void SetUp() override
    {
        ContactTabTest::SetUp();
        if (HasFatalFailure())
            return;
        // The dynamic_cast fails, and the assertion stops the test, unless the contacts page
        // really holds the VelContactListView made in MakeTabs.
        contacts = dynamic_cast<VelContactListView*>(view->GetListTabView(VelMainView::kContactsPageId));
        ASSERT_NE(contacts, nullptr);
        ASSERT_NE(contacts->GetList(), nullptr);
    }

    VelListView* List() { return contacts->GetList(); }
    void TapContactsTab() { TapTab(VelMainView::kContactsPageId); }
    // Makes the contacts tab current, which leaves its tab state alone.
    void ShowContacts()
    {
        // A tap on a tab that is already current moves it to its next grouping, as the first test
        // shows, so the tab is tapped only while another tab is current.
        if (!contacts->IsActive())
            TapContactsTab();
        ASSERT_TRUE(contacts->IsActive());
    }
    // Seeds the people into this tab's own list through the base fixture's helper.
    void Add(const std::vector<Person>& people) { ContactTabTest::Add(List(), people); }

    // Set once in SetUp and not owned here; the main view keeps the tab.
    VelContactListView* contacts = nullptr;
};

// Each tap on the current contacts tab moves its state 0, 1, 2 and back to 0, and with it the
// title, the images and how the rows are grouped; the caption stays the same in every state.
TEST_F(ContactListViewTest, EachTapOnTheCurrentTabRegroupsAndTheThirdComesBackToNames)
{
    // The fourth person has every field empty, so in each grouping it falls into the fallback
    // group; anna lists two categories and so appears under both Work and Golf in the category
    // grouping.
    Add({{L"anna", L"100", L"beta", L"Work, Golf"},
         {L"Bob", L"200", L"Alpha", L""},
         {L"alfred", L"300", L"", L"Golf"},
         {L"", L"", L"", L""}});
    ShowContacts();
    // The label of the nameless group is read from the loaded language at run time rather than
    // written into the expected text.
    const std::wstring noName = LoadLocalizedString(129);
    ASSERT_FALSE(noName.empty());

    // One expected state of the tab: the tab state number, its title, the rows as Shown prints
    // them, and the three theme image ids for normal, selected and highlighted.
    struct Step {
        int state;
        std::wstring title;
        std::wstring shown;
        UINT image, selected, highlighted;
    };
    // The last step repeats the first, so the third tap must come back to the name grouping. By
    // company, Bob's "Alpha" comes before anna's "beta" despite the case difference, and alfred
    // together with the empty contact lands in the fallback group.
    const Step steps[] = {
        {0, L"Contacts", L"A: alfred anna | B: Bob | " + noName + L": (none)", 161, 162, 163},
        {1, L"By company", L"Alpha: Bob | beta: anna | No company: alfred (none)", 211, 214, 217},
        {2, L"By category", L"Golf: anna alfred | Work: anna | No category: Bob (none)", 212, 215, 209},
        {0, L"Contacts", L"A: alfred anna | B: Bob | " + noName + L": (none)", 161, 162, 163},
    };
    // The first step checks the state ShowContacts left, with no tap; every later step taps the
    // current tab once before checking.
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i) {
        const Step& s = steps[i];
        if (i > 0)
            TapContactsTab();
        // The trace holds the state number, so the first and last steps, both state 0, carry the
        // same trace.
        SCOPED_TRACE(s.state);
        EXPECT_EQ(contacts->GetTabState(), s.state);
        EXPECT_EQ(contacts->GetTitle(), s.title);
        EXPECT_EQ(contacts->GetCaption(), LoadLocalizedString(119));
        // Each image is compared with the current theme's image for the step's id, so a change of
        // theme would not break the test.
        EXPECT_EQ(contacts->GetImage(), GetCurrentTheme()->GetImage(s.image));
        EXPECT_EQ(contacts->GetSelectedImage(), GetCurrentTheme()->GetImage(s.selected));
        EXPECT_EQ(contacts->GetHighlightedImage(), GetCurrentTheme()->GetImage(s.highlighted));
        EXPECT_EQ(Shown(List()), s.shown);
    }
}

// The fallback group's label is looked up again each time the rows are regrouped, so it follows
// whatever language is loaded at that moment instead of a label kept from an earlier load.
TEST_F(ContactListViewTest, TheFallbackGroupFollowsTheLanguageLoadedWhenTheRowsAreRegrouped)
{
    Add({{L"anna", L"100", L"beta", L""}, {L"Bob", L"200", L"Alpha", L""}, {L"alfred", L"300", L"", L""}});
    ShowContacts();
    // One tap on the current tab moves it from names to by company.
    TapContactsTab();
    ASSERT_EQ(contacts->GetTabState(), 1);
    const std::wstring noCompany = LoadLocalizedString(kStrNoCompany);
    ASSERT_FALSE(noCompany.empty());
    const std::wstring english = Shown(List());
    ASSERT_NE(english.find(noCompany), std::wstring::npos);
    // Back to by company, twice round: once with no language, once with English again.
    struct EnglishAgain {
        ~EnglishAgain() { LoadLanguage(L"English"); }
    } restore;
    // Three taps go round from state 1 through 2 and 0 back to 1, which makes the tab regroup its
    // rows under the language loaded just before.
    auto regroup = [&] {
        for (int i = 0; i < 3; ++i)
            TapContactsTab();
        ASSERT_EQ(contacts->GetTabState(), 1);
    };
    // Loading a language that does not exist has to fail.
    EXPECT_FALSE(LoadLanguage(L"NoSuchLanguage"));
    regroup();
    const std::wstring none = Shown(List());
    // Under no language the old English label must be gone, yet alfred, who has no company, must
    // still be shown.
    EXPECT_EQ(none.find(noCompany), std::wstring::npos) << "a label kept from the library freed: " << none;
    EXPECT_NE(none.find(L"alfred"), std::wstring::npos) << none;
    ASSERT_TRUE(LoadLanguage(L"English"));
    regroup();
    // With English loaded again and the rows regrouped, the text must equal the first English text
    // exactly, with the fallback group in the same place.
    EXPECT_EQ(Shown(List()), english) << "the fallback group last under its label again";
}

// SortContactRowsByName must order rows exactly as a stable sort with CompareContactNames does:
// the cases cover names equal under case folding, accented letters, names that share more than
// four leading characters, an empty name, and rows that hold no contact.
TEST_F(ContactListViewTest, TheNameSortOrdersRowsAsAStableSortByTheRowComparator)
{
    // Ties under case folding keep their order; shared prefixes longer than
    // the four characters compared first; rows without a contact go last.
    const wchar_t* const names[] = {L"anna",
                                    L"Anna",
                                    L"ANNA",
                                    L"Andersson, Anna",
                                    L"andersson, anna 2",
                                    L"Andersson, Ann",
                                    L"Anders",
                                    L"Andé",
                                    L"ande",
                                    L"Öztürk",
                                    L"öztürk",
                                    L"",
                                    L"Bob",
                                    L"bobby",
                                    L"Abcd",
                                    L"abcd",
                                    L"Abcde",
                                    L"Zoë",
                                    L"ANDERSSON, ANNA",
                                    L"Andersson, Anna"};
    // Each name becomes a contact row with no number, company or category.
    std::vector<VelGroupItem::ItemPtr> rows;
    for (const wchar_t* name : names)
        rows.push_back(VelGroupItem::ItemPtr(store.Row({name, L"", L"", L""})));
    // Two plain string rows, which hold no contact, are put in among the contact rows at positions
    // 5 and 12.
    rows.insert(rows.begin() + 5, VelGroupItem::ItemPtr(new VelStringItem(L"plain", L"p1", 0)));
    rows.insert(rows.begin() + 12, VelGroupItem::ItemPtr(new VelStringItem(L"plain", L"p2", 0)));
    // Each rotation brings other rows first, so ties meet in other orders.
    for (size_t turn = 0; turn < rows.size(); turn += 3) {
        std::vector<VelGroupItem::ItemPtr> arrived(rows);
        std::rotate(arrived.begin(), arrived.begin() + ptrdiff_t(turn), arrived.end());
        std::vector<VelGroupItem::ItemPtr> expected(arrived);
        // The reference order comes from std::stable_sort with the same comparator, so rows that
        // compare equal must keep the order in which they arrived.
        std::stable_sort(expected.begin(), expected.end(), CompareContactNames);
        SortContactRowsByName(arrived);
        ASSERT_EQ(arrived.size(), expected.size());
        // The rows are compared as pointers, not by name, so two tied rows swapped with each other
        // fail the test even though their text is the same.
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(arrived[i].get(), expected[i].get())
                << "turn " << turn << ", row " << i << ": " << NameOf(expected[i].get());
    }
}

// For each grouping, the function that returns a row's keys and the function that fills a shared
// key buffer must give the same keys, and a row that is no contact must land in that grouping's
// fallback group.
TEST_F(ContactListViewTest, EachGroupingGivesARowsKeysTheSameThroughEitherForm)
{
    // First letters from several blocks of characters, each in its capital.
    const std::wstring noName = LoadLocalizedString(kStrNoName);
    // The fallback labels come from the loaded language, so the expected keys follow it.
    const std::wstring noCompany = LoadLocalizedString(kStrNoCompany);
    const std::wstring noCategory = LoadLocalizedString(kStrNoCategory);
    ASSERT_FALSE(noName.empty());
    typedef std::vector<std::wstring> Labels;
    struct Case {
        Person person;
        Labels byName, byCompany, byCategory;
    };
    // Name keys are the capital of the first letter: é gives É and ω gives Ω, the letter ǆ gives
    // U+01C4, its uppercase form rather than its titlecase one, and a leading digit stays as it
    // is. Company keys keep their own case, and "Work, Golf" gives two keys in that order.
    const Case cases[] = {
        {{L"anna", L"1", L"beta", L"Work, Golf"}, {L"A"}, {L"beta"}, {L"Work", L"Golf"}},
        {{L"Bob", L"2", L"Alpha", L""}, {L"B"}, {L"Alpha"}, {noCategory}},
        {{L"", L"", L"", L""}, {noName}, {noCompany}, {noCategory}},
        {{L"\u00e9va", L"4", L"\u00c9cole", L"Golf"}, {L"\u00c9"}, {L"\u00c9cole"}, {L"Golf"}},
        {{L"\u00f6zt\u00fcrk", L"5", L"a company with a long name", L"Golf"},
         {L"\u00d6"},
         {L"a company with a long name"},
         {L"Golf"}},
        {{L"\u03c9mega", L"6", L"", L"Friends"}, {L"\u03a9"}, {noCompany}, {L"Friends"}},
        {{L"\u0436\u0430\u043d\u043d\u0430", L"7", L"", L""}, {L"\u0416"}, {noCompany}, {noCategory}},
        {{L"\u01c6emal", L"8", L"", L""}, {L"\u01c4"}, {noCompany}, {noCategory}},
        {{L"1st", L"9", L"", L""}, {L"1"}, {noCompany}, {noCategory}},
        {{L"zo\u00eb", L"10", L"", L""}, {L"Z"}, {noCompany}, {noCategory}},
    };
    // One grouping under test: its name for the trace, both forms of its key function, and a
    // pointer to the member of Case that holds its expected labels.
    struct Grouping {
        const char* name;
        std::vector<VelListGrouping::GroupKey> (*keys)(const VelItem*);
        VelListGrouping::KeyFiller fill;
        Labels Case::*labels;
    };
    const Grouping groupings[] = {
        {"name", ContactNameGroupKeys, FillContactNameGroupKeys, &Case::byName},
        {"company", ContactCompanyGroupKeys, FillContactCompanyGroupKeys, &Case::byCompany},
        {"category", ContactCategoryGroupKeys, FillContactCategoryGroupKeys, &Case::byCategory},
    };
    // The rows are built once and then read by all three groupings.
    std::vector<VelGroupItem::ItemPtr> rows;
    for (const Case& c : cases)
        rows.push_back(VelGroupItem::ItemPtr(store.Row(c.person)));
    // A plain string row, which holds no contact, to check where each grouping puts a row of
    // another kind.
    const VelGroupItem::ItemPtr plain(new VelStringItem(L"plain", L"p", 0));
    for (const Grouping& g : groupings) {
        SCOPED_TRACE(g.name);
        // One buffer for every row, as the list keeps it: a row with fewer
        // keys than the one before must not keep the earlier row's.
        VelListGrouping::KeyBuffer buffer;
        for (size_t i = 0; i < rows.size(); ++i) {
            std::vector<VelListGrouping::GroupKey> expected;
            // Each expected key carries the same string as both its key and its label.
            for (const std::wstring& label : cases[i].*g.labels)
                expected.emplace_back(label, label);
            // The buffer is cleared before every row, so what is checked is the keys filled for
            // this row alone.
            buffer.Clear();
            g.fill(rows[i].get(), buffer);
            // Both forms are compared with the same expected vector, so the two must agree with
            // each other as well as with the labels.
            EXPECT_EQ(buffer.ToVector(), expected) << "row " << i;
            EXPECT_EQ(g.keys(rows[i].get()), expected) << "row " << i;
        }
        // A row that is no contact row goes to the fallback group.
        buffer.Clear();
        g.fill(plain.get(), buffer);
        // Exactly one key is expected for the plain row, the fallback of the grouping.
        ASSERT_EQ(buffer.GetCount(), 1u);
        // Picks the fallback label that belongs to the grouping, found by its name.
        const std::wstring fallback = std::string(g.name) == "name"      ? noName
                                      : std::string(g.name) == "company" ? noCompany
                                                                         : noCategory;
        EXPECT_EQ(buffer.ToVector(), (std::vector<VelListGrouping::GroupKey>{{fallback, fallback}}));
    }
}

// Rows added between BeginLoading and EndLoading must end up in the same groups, in the same
// order, as the same rows added one at a time; regrouping from another grouping must give that
// result too.
TEST_F(ContactListViewTest, RowsFiledInALoadingCycleGiveTheGroupsAndOrderOfOneByOneAdds)
{
    // Case ties, accents, names equal but for the contact, shared long
    // prefixes, empty names, companies and categories, the fallback groups.
    const Person people[] = {
        {L"anna", L"1", L"beta", L"Work, Golf"},
        {L"Anna", L"2", L"Beta", L"Golf"},
        {L"ANNA", L"3", L"beta", L""},
        {L"Andersson, Anna", L"4", L"", L"Work"},
        {L"andersson, anna", L"5", L"Alpha", L"Golf, Work"},
        {L"Andersson, Anna", L"6", L"Alpha", L""},
        {L"Andé", L"7", L"\u00c9cole", L"Friends"},
        {L"ande", L"8", L"ecole", L"friends"},
        {L"\u00e9va", L"9", L"\u00c9cole", L""},
        {L"Eva", L"10", L"", L"Golf"},
        {L"", L"", L"", L""},
        {L"", L"", L"Alpha", L"Work"},
        {L"Bob", L"13", L"", L""},
        {L"bobby", L"14", L"beta", L"Friends, Golf"},
        {L"Zo\u00eb", L"15", L"Zeta", L""},
        {L"zoe", L"16", L"zeta", L"Work"},
    };
    // The contacts go into the store only; the list is filled later, in each order tried.
    std::vector<DWORD> ids;
    for (const Person& p : people)
        ids.push_back(store.Add(p));
    ShowContacts();
    VelListView* list = List();
    // Each group with whether it shows, then its rows by contact id.
    auto filed = [list] {
        std::wstring text;
        for (const VelGridView::GroupPtr& group : list->GetGroups()) {
            text += group->GetText() + (group->IsVisible() ? L":" : L"(hidden):");
            for (const VelGroupItem::ItemPtr& row : group->GetChildren()) {
                const VelContactListViewItem* contact = dynamic_cast<const VelContactListViewItem*>(row.get());
                text += L" " + (contact ? std::to_wstring(contact->GetContact()->GetId()) : std::wstring(L"?"));
            }
            text += L" | ";
        }
        return text;
    };
    // Removes every row and then every group, so each fill starts from an empty list.
    auto empty = [list] {
        list->RemoveAllItems();
        list->RemoveAllGroups();
    };
    // With oneCycle set the adds are wrapped in one loading cycle; either way Settle runs before
    // the result is read.
    auto fill = [&](const std::vector<DWORD>& order, bool oneCycle) {
        empty();
        if (oneCycle)
            list->BeginLoading();
        for (DWORD id : order)
            list->AddItem(store.RowOf(id));
        if (oneCycle)
            list->EndLoading();
        Settle();
    };
    std::vector<std::vector<DWORD>> orders;
    // Sixteen ids at a step of five give rotations at 0, 5, 10 and 15, each tried forwards and
    // reversed, so there are eight orders.
    for (size_t turn = 0; turn < ids.size(); turn += 5) {
        std::vector<DWORD> order(ids);
        std::rotate(order.begin(), order.begin() + ptrdiff_t(turn), order.end());
        orders.push_back(order);
        orders.push_back(std::vector<DWORD>(order.rbegin(), order.rend()));
    }
    for (int state = 0; state < 3; ++state) {
        // The grouping is set through the tab state calls, not by taps: first state, then one step
        // forward for each state number.
        contacts->SelectFirstTabState();
        for (int i = 0; i < state; ++i)
            contacts->SelectNextTabState();
        ASSERT_EQ(contacts->GetTabState(), state);
        for (size_t o = 0; o < orders.size(); ++o) {
            SCOPED_TRACE(testing::Message() << "grouping " << state << ", order " << o);
            fill(orders[o], false);
            // Filling one row at a time gives the reference text.
            const std::wstring oneByOne = filed();
            fill(orders[o], true);
            EXPECT_EQ(filed(), oneByOne) << "filled in one cycle";
            // Regrouped from another grouping: the rows are filed again in the order they came.
            contacts->SelectNextTabState();
            for (int i = 0; i < 2; ++i)
                contacts->SelectNextTabState();
            ASSERT_EQ(contacts->GetTabState(), state);
            Settle();
            EXPECT_EQ(filed(), oneByOne) << "regrouped";
        }
    }
}

// The new-contact and menu buttons must be found in the title bar, and the list must start right
// under it.
TEST_F(ContactListViewTest, TheNewContactAndMenuButtonsSitInTheTitleBarOverTheList)
{
    ShowContacts();
    EXPECT_NE(contacts->FindTitleBarItem(VelContactListView::kNewContactButtonId), nullptr);
    EXPECT_NE(contacts->FindTitleBarItem(VelContactListView::kMenuButtonId), nullptr);
    // The bar's height is the height of one theme image plus 640 / 160, which is 4 pixels.
    EXPECT_EQ(contacts->GetTitleBarHeight(), GetCurrentTheme()->GetImage(175)->GetHeight() + 640 / 160);
    EXPECT_EQ(List()->GetTop(), contacts->GetTitleBarHeight());
}

// With keys typed, only rows whose name or number holds a run of characters from those keys are
// shown: each key stands for one character, taken from its letters or, when it is a bare digit,
// that digit alone.
TEST_F(ContactListViewTest, TypedKeysKeepRowsWhoseNameOrNumberHoldsTheRun)
{
    // Keys as the keypad gives them: the letters of each key.
    Add({{L"anna", L"555 0101", L"", L""}, {L"Bob", L"555 2620", L"", L""}, {L"carl", L"555 0303", L"", L""}});
    ShowContacts();
    struct Case {
        std::vector<std::wstring> keys;
        std::wstring shown;
    };
    // The empty key list shows every row. "ABC2", "6", "ABC2" can match only "262" in Bob's number
    // "555 2620", because the middle key gives nothing but the digit 6; "9" matches nothing, so
    // nothing is shown.
    const Case cases[] = {
        {{}, L"A: anna | B: Bob | C: carl"},
        {{L"ABC2", L"MNO6", L"ABC2"}, L"B: Bob"},   // "bob", and nothing in "anna"
        {{L"ABC2", L"MNO6", L"MNO6"}, L"A: anna"},  // "ann"
        {{L"ABC2", L"6", L"ABC2"}, L"B: Bob"},      // "262" in Bob's number only
        {{L"9"}, L""},
    };
    for (const Case& c : cases) {
        // The filter is set fresh for each case, and Settle runs before the rows are read.
        List()->SetFilter(VelContactItemFilter(c.keys), true);
        Settle();
        EXPECT_EQ(Shown(List()), c.shown) << c.keys.size() << " keys";
    }
}

// The list's filter hook works only for a VelContactItemFilter, returning false for any other
// predicate or an empty one so the list filters by itself; for the keypad filter it fills the
// shown positions of each group and the rows' visibility.
TEST_F(ContactListViewTest, TheListSearchesTheKeypadsFilterAtOnceAndLeavesOtherPredicatesToItself)
{
    Add({{L"anna", L"555 0101", L"", L""}, {L"Bob", L"555 2620", L"", L""}, {L"Bea", L"555 0303", L"", L""}});
    ShowContacts();
    VelListFilterHook* hook = List()->GetFilterHook();
    ASSERT_NE(hook, nullptr) << "the contacts tab gives its list the keypad search";
    // The list is kept locked while the hook runs and while its items are read.
    VelListView::Lock lock(List());
    std::vector<VelGridView::ShownChildren> shown;
    // A plain lambda that accepts every row is not a keypad filter, so the hook must decline it.
    EXPECT_FALSE(hook->FilterAll(
        *List(), [](const VelItem*) { return true; }, shown))
        << "not a keypad filter";
    EXPECT_FALSE(hook->FilterAll(*List(), VelListView::Predicate(), shown));

    // "an" in anna, "bo" in Bob, nothing in Bea's name or number.
    ASSERT_TRUE(hook->FilterAll(*List(), VelContactItemFilter({L"ABC2", L"MNO6"}), shown));
    std::vector<std::wstring> rows;
    for (const VelGridView::ShownChildren& group : shown)
        for (uint32_t at : group.positions)
            rows.push_back(group.group->GetText() + L": " + NameOf(group.group->GetChildren()[at].get()));
    EXPECT_EQ(rows, (std::vector<std::wstring>{L"A: anna", L"B: Bob"}));
    // Besides filling the positions, the hook must leave Bea's row hidden and the other rows
    // shown.
    for (VelItem* row : List()->GetItems())
        EXPECT_EQ(row->IsVisible(), NameOf(row) != L"Bea") << NameOf(row);
}

// The contacts tab finds a contact row by the contact's id and returns null for an id that is not
// in the list; another tab finds no contact row, and the contacts tab finds no message row.
TEST_F(ContactListViewTest, FindsTheRowOfAContactByItsObjectIdAndNoOtherKindOfRow)
{
    Add({{L"anna", L"555 0101", L"", L""}, {L"Bob", L"555 2620", L"", L""}, {L"carl", L"555 0303", L"", L""}});
    VelListView::Lock lock(List());
    std::vector<int32_t> ids;
    for (VelItem* item : List()->GetItems()) {
        VelContactListViewItem* row = dynamic_cast<VelContactListViewItem*>(item);
        // Every item of this list must be a contact row with a contact, since only contacts were
        // added.
        ASSERT_TRUE(row && row->GetContact());
        ids.push_back(row->GetContact()->GetId());
        EXPECT_EQ(contacts->FindContactRow(ids.back()), row);
    }
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_NE(ids[0], ids[1]);
    // The sum of the three ids plus one stands for an id that is none of the three.
    EXPECT_EQ(contacts->FindContactRow(ids[0] + ids[1] + ids[2] + 1), nullptr);
    // A tab of other rows finds no contact, and the contacts tab no message.
    VelListTabView* calls = dynamic_cast<VelListTabView*>(view->GetListTabView(VelMainView::kCallsPageId));
    // The calls page is checked only when its view is a VelListTabView.
    if (calls) {
        EXPECT_EQ(calls->FindContactRow(ids[0]), nullptr);
    }
    // A message lookup by any bytes must come back empty on the contacts tab.
    EXPECT_EQ(contacts->FindSmsRow(std::vector<BYTE>{1, 2, 3}), nullptr);
}

// The filter records on the row what kind of match it found, where it starts and how long it is,
// and resets this on every call.
TEST_F(ContactListViewTest, TheFilterMarksWhereTheKeysMatched)
{
    // The row stands alone, outside any list, so only the filter writes its marks.
    std::unique_ptr<VelContactListViewItem> row(store.Row({L"Maria", L"0172 2620", L"", L""}));
    struct Case {
        std::vector<std::wstring> keys;
        bool shown;
        int kind, start, length;
    };
    // "ia" begins at index 3 of "Maria". In "0172 2620" the run "262" begins at index 5, just
    // after the space, and is 3 long. With no keys every row is shown with no mark, and "WXYZ9"
    // hides the row.
    const Case cases[] = {
        {{}, true, VelContactListViewItem::kMatchNone, 0, 0},
        {{L"GHI4", L"ABC2"}, true, VelContactListViewItem::kMatchName, 3, 2},    // "ia"
        {{L"2", L"6", L"2"}, true, VelContactListViewItem::kMatchNumber, 5, 3},  // "262"
        {{L"WXYZ9"}, false, VelContactListViewItem::kMatchNone, 0, 0},
    };
    // A match left from an earlier filter never survives a later one.
    row->SetMatch(VelContactListViewItem::kMatchName, 9, 9);
    for (const Case& c : cases) {
        // The filter sets the row's marks as it tests it, so the marks are read right after the
        // call.
        const bool shown = VelContactItemFilter(c.keys)(row.get());
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(row->GetMatchKind(), c.kind);
        if (c.kind != VelContactListViewItem::kMatchNone) {
            EXPECT_EQ(row->GetMatchStart(), c.start);
            EXPECT_EQ(row->GetMatchLength(), c.length);
        }
    }
}

// The keys the uppercase keypad types for a row of digits, as its key of each digit gives them.
std::vector<std::wstring> KeypadKeys(const wchar_t* digits)
{
    const VelKeypadLayout* layout = VelKeypadLayout::GetBuiltIn(0);
    std::vector<std::wstring> keys;
    for (const wchar_t* digit = digits; *digit; ++digit) {
        for (const VelKeypadLayout::Key& key : layout->keys) {
            // The second character must be the terminator, so only a label of exactly one
            // character counts.
            if (key.label[0] == *digit && key.label[1] == 0)
                keys.push_back(key.multiTapChars);
        }
    }
    // One key per digit is expected: a digit with no key, or with more than one, changes the count
    // and fails here.
    EXPECT_EQ(keys.size(), std::wcslen(digits)) << digits;
    return keys;
}

// Letters of any script match keys that list only their capitals, so small letters need no keys of
// their own; characters on no key fail, and scripts with no case match as they are.
TEST_F(ContactListViewTest, SmallLettersOfEveryScriptMeetTheKeysThatListTheirCapitals)
{
    struct Case {
        const wchar_t* name;
        std::vector<std::wstring> keys;
        int start;  // -1: not found
    };
    // Starts count characters in the name: "ürg" begins at 7 in "Übel, Jürgen" after the comma,
    // the space and J, and "hán" at 13 in "O'Brien, Siobhán". A start of -1 means the row must be
    // hidden.
    const Case cases[] = {
        {L"\u00dcbel, J\u00fcrgen", KeypadKeys(L"823"), 0},              // "Übe"
        {L"\u00dcbel, J\u00fcrgen", KeypadKeys(L"874"), 7},              // "ürg"
        {L"O'Brien, Siobh\u00e1n", KeypadKeys(L"426"), 13},              // "hán"
        {L"\u00d1\u00fa\u00f1ez", KeypadKeys(L"686"), 0},                // "Ñúñ"
        {L"\u00f1\u00fa\u00f1ez", KeypadKeys(L"6863"), 0},               // all small
        {L"Zo\u00eb \u00e5lund", KeypadKeys(L"96312"), 0},               // "Zoë å"
        {L"\u00e9mile c\u00f6t\u00e9", KeypadKeys(L"36"), 0},            // "ém"
        {L"\u00e9mile c\u00f6t\u00e9", KeypadKeys(L"2683"), 6},          // "côté"
        {L"\u00ffvonne", KeypadKeys(L"986"), -1},                        // Ÿ is on no key
        {L"\u0436\u0430\u043d\u043d\u0430", {L"\u0416", L"\u0410"}, 0},  // Cyrillic
        {L"\u041e\u043b\u044c\u0433\u0430", {L"\u041b\u042c"}, 1},       // "ль"
        {L"\u03c9\u03bc\u03ad\u03b3\u03b1", {L"\u03a9", L"\u039c"}, 0},  // Greek "ωμ"
        {L"\u03a3\u03bf\u03c6\u03af\u03b1", {L"\u039f\u03a6"}, 1},       // "ο"
        {L"\u03a3\u03bf\u03c6\u03af\u03b1", {L"\u0399\u038a"}, 3},       // "ί" meets "Ί"
        {L"\u05d3\u05d5\u05d3", {L"\u05d5"}, 1},                         // no case at all
    };
    for (const Case& c : cases) {
        std::unique_ptr<VelContactListViewItem> row(store.Row({c.name, L"", L"", L""}));
        const bool shown = VelContactItemFilter(c.keys)(row.get());
        // The row must be shown exactly when a start is given.
        EXPECT_EQ(shown, c.start >= 0) << NameOf(row.get());
        if (shown && c.start >= 0) {
            EXPECT_EQ(row->GetMatchKind(), VelContactListViewItem::kMatchName) << NameOf(row.get());
            EXPECT_EQ(row->GetMatchStart(), c.start) << NameOf(row.get());
            // In a name each key matches one character, so the mark is as long as the keys are
            // many.
            EXPECT_EQ(row->GetMatchLength(), int(c.keys.size())) << NameOf(row.get());
        }
    }
}

// A run of digits matches a number across the spaces, brackets, dashes, dots and slashes between
// them; the mark starts and ends on a digit and covers the punctuation in between, while letters
// and commas break the run.
TEST_F(ContactListViewTest, ANumberIsFoundByItsDigitsWhateverPunctuationStandsBetweenThem)
{
    struct Case {
        const wchar_t* name;
        const wchar_t* number;
        const wchar_t* digits;
        int kind, start, span;
    };
    // Short local names for the three match kinds, so the table below fits on one line per case.
    const int none = VelContactListViewItem::kMatchNone, name = VelContactListViewItem::kMatchName,
              number = VelContactListViewItem::kMatchNumber;
    // Runs of more keys than one machine word holds: fourteen groups of
    // "(01) 234-56." after a "+", the digits "0123456" each.
    std::wstring longNumber = L"+", digits98;
    // Each group "(01) 234-56." is 12 characters long, so the number is 1 + 14 * 12 = 169
    // characters and holds 98 digits.
    for (int i = 0; i < 14; ++i) {
        longNumber += L"(01) 234-56.";
        digits98 += L"0123456";
    }
    // 64 digits reach the 0 of the tenth group, which stands at index 1 + 9 * 12 + 1 = 110; 65 add
    // the 1 after it. wrongLast ends in 9 where the number has 6, so it must not match.
    const std::wstring digits64 = digits98.substr(0, 64), digits65 = digits98.substr(0, 65),
                       wrongLast = digits98.substr(0, 97) + L"9";
    // In "+49 (0) 7272 602882" the run "0727" starts at the 0 at index 5 and ends at the second 7
    // at index 10, a span of 6. For the long number the mark starts at the first 0, index 2, so 64
    // digits span 2 to 110, which is 109, and all 98 span 2 to 167, the last 6, which is 166.
    const Case cases[] = {
        {L"Lutz", L"+49 (0) 7272 602882", L"0727", number, 5, 6},       // "0) 727"
        {L"Lutz", L"+49 (0) 7272 602882", L"49072726", number, 1, 13},  // "49 (0) 7272 6"
        {L"Lutz", L"+44(0)114 4960583", L"0114", number, 4, 5},         // "0)114"
        {L"Lutz", L"+7 (718) 382-5747", L"718382", number, 4, 8},       // "718) 382"
        {L"Lutz", L"+7 (718) 382-5747", L"25747", number, 11, 6},       // "2-5747"
        {L"Lutz", L"+7 (718) 382-5747", L"205", number, 11, 3},         // the 0 key types "-"
        {L"Lutz", L"030/123.45.67", L"0301234567", number, 0, 13},      // slashes and dots
        {L"Lutz", L"+90(129)172-6956x5241", L"91726", number, 6, 7},    // "9)172-6"
        {L"Lutz", L"(0172) 2620", L"0172", number, 1, 4},               // the mark starts at a digit
        {L"Lutz", L"0172 2620 ", L"2620", number, 5, 4},                // and ends at one
        {L"Lutz", L"555 0101 ext 2", L"01012", none, 0, 0},             // letters are not skipped
        {L"Lutz", L"555,0101", L"5550", none, 0, 0},                    // nor commas
        {L"Jo-Ann", L"", L"5626", none, 0, 0},                          // names as before
        {L"Jo-Ann", L"56-26", L"5626", number, 0, 5},
        {L"Jo Ann", L"", L"561", name, 0, 3},                             // the 1 key types a space
        {L"Ann", L"+46 555 0123", L"266", name, 0, 3},                    // the name first
        {L"Lutz", longNumber.c_str(), digits64.c_str(), number, 2, 109},  // to the tenth group's 0
        {L"Lutz", longNumber.c_str(), digits65.c_str(), number, 2, 110},
        {L"Lutz", longNumber.c_str(), digits98.c_str(), number, 2, 166},  // to the last 6
        {L"Lutz", longNumber.c_str(), wrongLast.c_str(), none, 0, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<VelContactListViewItem> row(store.Row({c.name, c.number, L"", L""}));
        // The digits are turned into the keypad's keys first, so every case goes through the keys
        // a user would type.
        const bool shown = VelContactItemFilter(KeypadKeys(c.digits))(row.get());
        SCOPED_TRACE(c.digits);
        EXPECT_EQ(shown, c.kind != none) << NameOf(row.get());
        EXPECT_EQ(row->GetMatchKind(), c.kind) << NameOf(row.get());
        if (c.kind != none) {
            EXPECT_EQ(row->GetMatchStart(), c.start) << NameOf(row.get());
            EXPECT_EQ(row->GetMatchLength(), c.span) << NameOf(row.get());
        }
    }
}

// Each letter group holds the small and capital forms of its letter under that letter's capital,
// and the groups of accented, Greek and Cyrillic letters come after Z.
TEST_F(ContactListViewTest, EachLetterGroupHoldsBothCasesOfItsLetter)
{
    Add({{L"\u00e9mile", L"1", L"", L""},
         {L"\u00c9va", L"2", L"", L""},
         {L"Zo\u00eb", L"3", L"", L""},
         {L"\u00f1\u00fa\u00f1ez", L"4", L"", L""},
         {L"\u00d1and\u00fa", L"5", L"", L""},
         {L"\u0436\u0430\u043d\u043d\u0430", L"6", L"", L""},
         {L"\u0416\u043e\u0440\u0430", L"7", L"", L""},
         {L"\u03c9\u03bc\u03ad\u03b3\u03b1", L"8", L"", L""},
         {L"anna", L"9", L"", L""}});
    ShowContacts();
    // Accented capitals still come after Z, each group once.
    EXPECT_EQ(Shown(List()), L"A: anna | Z: Zo\u00eb | \u00c9: \u00c9va \u00e9mile | "
                             L"\u00d1: \u00d1and\u00fa \u00f1\u00fa\u00f1ez | \u03a9: \u03c9\u03bc\u03ad\u03b3\u03b1 | "
                             L"\u0416: \u0416\u043e\u0440\u0430 \u0436\u0430\u043d\u043d\u0430");
}

// Keys typed, taken back and cleared on the keypad, rows added, changed and
// removed and the grouping switched between them: after each step every row
// shows, and carries the marks, that a fresh filter of the keys typed gives
// it, each group shows while it has a row to show, and the rows laid out are
// the shown rows of the shown groups.
TEST_F(ContactListViewTest, EachKeypadStepShowsAndMarksWhatAFreshFilterWould)
{
    // Sixteen contacts with names, numbers, companies and categories chosen so that keys 2, 6 and
    // 9 match runs in names, in numbers and across a number's punctuation.
    const std::vector<Person> people = {
        {L"anna", L"555 0101", L"beta", L"Work, Golf"},
        {L"Bob", L"555 2620", L"Alpha", L""},
        {L"carl", L"0303", L"", L"Golf"},
        {L"Andersson, Ann", L"+44 20 7946 0321", L"beta", L"Work"},
        {L"Anders", L"", L"", L""},
        {L"", L"2662", L"", L""},
        {L"Zoë Ålund", L"9963", L"Gamma", L"Golf"},
        {L"Émile Cöté", L"3645 2", L"", L""},
        {L"Maria", L"0172 2620", L"Alpha", L"Work"},
        {L"Mario", L"0172 2626", L"", L""},
        {L"Bobby Banner", L"226 2266", L"Delta", L"Work, Golf"},
        {L"cocoa", L"2626", L"", L""},
        {L"Aaron Abba", L"22 22", L"", L""},
        {L"Ben", L"2366", L"Alpha", L""},
        {L"ann-marie", L"266", L"", L"Golf"},
        {L"Fritz Quell", L"(02) 6-62.66", L"", L""},  // runs over punctuation, nothing in the name
    };
    Add(people);
    ShowContacts();
    VelKeypad* keypad = view->GetKeypad();
    ASSERT_NE(keypad, nullptr);
    std::vector<std::wstring> typed;
    VelContactListViewItem* changed = nullptr;

    // Sends the key at a keypad position through the main view's button handler, as a tap would.
    auto press = [&](int position) {
        VelKeypadButtonEventArgs args(keypad->GetKey(position));
        view->OnKeypadButton(keypad, &args);
    };
    // The keypad's positions: 1 2 3 backspace, 4 5 6 0, 7 8 9.
    auto type = [&](wchar_t digit) {
        // The string lists digits in keypad position order; the dash stands in the backspace slot
        // so that each digit's index is its position, with 2 at 1, 6 at 6 and 9 at 10.
        static const wchar_t order[] = L"123-4560789";
        const int position = int(std::wcschr(order, digit) - order);
        // Records the key's multi-tap characters before the press, so typed holds what the list is
        // filtering by.
        typed.push_back(keypad->GetKey(position)->GetMultiTapChars());
        press(position);
    };
    // After settling, compares every row's visibility and marks with a fresh filter of the keys
    // typed, checks that each group shows exactly when one of its rows does, and compares the
    // laid-out text with the shown groups and rows.
    auto check = [&](const std::string& when) {
        Settle();
        SCOPED_TRACE(when);
        VelListView::Lock lock(List());
        const std::vector<VelItem*> rows = List()->GetItems();
        for (VelItem* item : rows) {
            // Only contact rows are added in this test, so the static_cast holds.
            VelContactListViewItem* row = static_cast<VelContactListViewItem*>(item);
            const bool shown = row->IsVisible();
            // The marks the list left are read first, because the fresh filter below overwrites
            // them.
            const int kind = row->GetMatchKind(), start = row->GetMatchStart(), length = row->GetMatchLength();
            // The fresh filter is run on the row itself and rewrites its marks.
            const bool fresh = VelContactItemFilter(typed)(row);
            EXPECT_EQ(shown, fresh) << NameOf(row);
            if (shown && fresh) {
                EXPECT_EQ(kind, row->GetMatchKind()) << NameOf(row);
                EXPECT_EQ(start, row->GetMatchStart()) << NameOf(row);
                EXPECT_EQ(length, row->GetMatchLength()) << NameOf(row);
            }
            // Writes the list's own marks back, so this check does not change what the next step
            // sees.
            row->SetMatch(kind, start, length);
        }
        std::vector<std::wstring> expected;
        for (const VelGridView::GroupPtr& group : List()->GetGroups()) {
            bool any = false;
            for (const VelGroupItem::ItemPtr& child : group->GetChildren())
                any = any || child->IsVisible();
            EXPECT_EQ(group->IsVisible(), any) << group->GetText();
            if (group->IsVisible())
                expected.push_back(L"[" + group->GetText() + L"]");
            for (const VelGroupItem::ItemPtr& child : group->GetChildren())
                if (child->IsVisible())
                    expected.push_back(NameOf(child.get()));
        }
        // Group headers print as their text in brackets and rows as their names, so the layout can
        // be compared with the expected list.
        const RowText text = [](const VelItem* item) {
            const VelGroupItem* group = dynamic_cast<const VelGroupItem*>(item);
            return group ? L"[" + group->GetText() + L"]" : NameOf(item);
        };
        std::vector<std::wstring> laidOut;
        // Each laid-out line gives its first cell, or "-" when it has none.
        for (const std::vector<std::wstring>& cells : ReadLayout(*List(), text, EmptyCells::kSkip, 1))
            laidOut.push_back(cells.empty() ? L"-" : cells[0]);
        EXPECT_EQ(Joined(laidOut, L" "), Joined(expected, L" "));
    };

    struct Step {
        // digits typed, b backspace, c clear, g next grouping, a add, u change, r remove,
        // k the keypad opened, d the keypad closed, n the contact added last renamed
        // into another group, m renamed within its group
        const char* ops;
        const char* what;
    };
    const Step steps[] = {
        {"2", "one key"},
        {"26", "a key more"},
        {"262", "and another"},
        {"b", "back one"},
        {"bb", "back to nothing typed"},
        {"2662b", "again, and back"},
        {"c", "cleared"},
        {"22b6", "a key after a backspace"},
        {"cdak", "a contact added, then the keypad opened"},
        {"26b", "keys once the keypad opened"},
        {"udk", "a row changed, the keypad opened with a key typed"},
        {"b6c", "back, a key and a clear after that"},
        {"a", "a contact added while keys are typed"},
        {"2", "a key after the add"},
        {"u", "a shown contact changed"},
        {"bb", "back after the change"},
        {"dnk", "a contact renamed into another group, the keypad opened"},
        {"26", "keys after the rename"},
        {"cdmk2", "renamed within its group, the keypad opened and a key typed"},
        {"cdrk", "a row removed, the keypad opened"},
        {"2b", "keys after the removal"},
        {"cdak6", "a contact added, the keypad opened and a key typed"},
        {"g", "by company"},
        {"62", "keys by company"},
        {"g", "by category, a row in two groups"},
        {"6b6", "keys by category"},
        {"r", "a row removed"},
        {"b", "back after the removal"},
        {"c", "cleared by category"},
        {"g", "by name again"},
        {"9", "a key no name holds"},
        {"c", "cleared at the end"},
    };
    int added = 0;
    DWORD changedId = 0;
    for (const Step& step : steps) {
        for (const char* op = step.ops; *op; ++op) {
            switch (*op) {
            case 'b':
                // typed follows the keypad: a backspace drops the last key, and a backspace with
                // nothing typed leaves it empty while the press still reaches the keypad.
                if (!typed.empty())
                    typed.pop_back();
                press(VelKeypad::kBackspaceKeyId);
                break;
            case 'c':
                typed.clear();
                view->ClearKeypadSearch(keypad, nullptr);
                break;
            case 'g':
                contacts->SelectNextTabState();
                break;
            case 'k':
            case 'd':
                // 'd' docks the keypad and 'k' undocks it, which is what opens it, at once and
                // whatever its current state.
                keypad->SetDocked(*op == 'd', VelKeypad::DockChange::Always, VelKeypad::DockMotion::Immediate);
                break;
            // Each added contact gets a new "Bianca" name with a number that matches 2 and 6, and
            // becomes the row the change, rename and remove steps work on.
            case 'a': {
                const std::wstring name = L"Bianca " + std::to_wstring(++added);
                const DWORD id = store.Add({name.c_str(), L"2626", L"Alpha", L"Golf"});
                changedId = id;
                changed = store.RowOf(id);
                List()->AddItem(changed);
                break;
            }
            case 'u':
                ASSERT_NE(changed, nullptr);
                // The marks are wiped before the refresh, so the list has to mark the row again
                // for the check to pass.
                changed->SetMatch(VelContactListViewItem::kMatchNone, 0, 0);
                List()->RefreshItem(changed);
                break;
            case 'n':
            case 'm':
                ASSERT_NE(changed, nullptr);
                // 'n' moves the row into the Z group as "Zander"; a later 'm' names it "Zz Ann",
                // so a row already under Z stays there. The counter keeps every name new.
                store.Rename(changedId, *op == 'n' ? L"Zander " + std::to_wstring(++added)
                                                   : L"Zz Ann " + std::to_wstring(++added));
                // Reloads the contact from the store so the row shows the new name before the list
                // is told to refresh it.
                changed->GetContact()->Load(nullptr);
                List()->RefreshItem(changed);
                break;
            case 'r': {
                // Removes the third row in the list's item order, whichever it is after the
                // earlier steps.
                std::vector<VelItem*> rows = List()->GetItems();
                ASSERT_GT(rows.size(), 3u);
                List()->RemoveItem(rows[2]);
                break;
            }
            default:
                type(wchar_t(*op));
                break;
            }
            // Checks after every single operation, not only at the end of a step, with the step's
            // text and the operation's character in the trace.
            check(std::string(step.what) + " (" + *op + ")");
        }
    }
}

// Many single rows changed between searches, each search after the keypad
// opened: the copy, read again row by row and its texts packed once most of
// them are stale, finds what a fresh filter finds, marks included.
TEST_F(ContactListViewTest, RowsChangedOneAtATimeBetweenSearchesAreFoundAsAFreshFilterFindsThem)
{
    // Twenty-four contacts named by a letter from A to F in turn and their index, for example
    // "Bnna 7" with number "555 0107".
    std::vector<DWORD> ids;
    std::vector<VelContactListViewItem*> rows;
    for (int i = 0; i < 24; ++i) {
        const std::wstring name = std::wstring(1, wchar_t(L'A' + i % 6)) + L"nna " + std::to_wstring(i);
        const std::wstring number = L"555 0" + std::to_wstring(100 + i);
        ids.push_back(store.Add({name.c_str(), number.c_str(), L"", L""}));
        rows.push_back(store.RowOf(ids.back()));
        List()->AddItem(rows.back());
    }
    Settle();
    ShowContacts();
    VelKeypad* keypad = view->GetKeypad();
    ASSERT_NE(keypad, nullptr);
    // The keypad's positions: 1 2 3 backspace, 4 5 6 0, 7 8 9.
    const int keyTwo = 1, keySix = 6, keyNine = 10;
    // Opening the keypad means undocking it, and closing means docking it.
    auto open = [&](bool opened) {
        keypad->SetDocked(!opened, VelKeypad::DockChange::Always, VelKeypad::DockMotion::Immediate);
    };
    // Same row check as in the test before: visibility and marks against a fresh filter of the
    // keys typed, with the list's marks written back afterwards.
    auto check = [&](const std::vector<std::wstring>& typed, int round) {
        Settle();
        VelListView::Lock lock(List());
        for (VelItem* item : List()->GetItems()) {
            VelContactListViewItem* row = static_cast<VelContactListViewItem*>(item);
            const bool shown = row->IsVisible();
            const int kind = row->GetMatchKind(), start = row->GetMatchStart(), length = row->GetMatchLength();
            const bool fresh = VelContactItemFilter(typed)(row);
            EXPECT_EQ(shown, fresh) << NameOf(row) << " in round " << round;
            if (shown && fresh) {
                EXPECT_EQ(kind, row->GetMatchKind()) << NameOf(row) << " in round " << round;
                EXPECT_EQ(start, row->GetMatchStart()) << NameOf(row) << " in round " << round;
                EXPECT_EQ(length, row->GetMatchLength()) << NameOf(row) << " in round " << round;
            }
            row->SetMatch(kind, start, length);
        }
    };
    open(true);
    for (int round = 0; round < 60; ++round) {
        // Each round clears the search and closes the keypad before a row changes, then opens it
        // again for the next search.
        view->ClearKeypadSearch(keypad, nullptr);
        open(false);
        // Renamed within its group or into another, the name longer or shorter.
        const size_t at = size_t(round * 7) % ids.size();
        // Every third round uses a letter from A to G, which can move the row into another group:
        // round 6 gives G to row 18, whose letter is A. Other rounds keep the row's own letter.
        const wchar_t first = wchar_t(L'A' + (round % 3 == 0 ? round % 7 : at % 6));
        const std::wstring name =
            std::wstring(1, first) + (round % 2 ? L"mon " : L"nnabelle Bo ") + std::to_wstring(round);
        store.Rename(ids[at], name);
        rows[at]->GetContact()->Load(nullptr);
        List()->RefreshItem(rows[at]);
        open(true);
        std::vector<std::wstring> typed;
        // Types 2, 6 and then 6, or 9 on rounds divisible by four, checking after each key.
        for (int position : {keyTwo, keySix, round % 4 ? keySix : keyNine}) {
            typed.push_back(keypad->GetKey(position)->GetMultiTapChars());
            VelKeypadButtonEventArgs args(keypad->GetKey(position));
            view->OnKeypadButton(keypad, &args);
            check(typed, round);
        }
    }
    // A final clear must leave every row shown, as a filter of no keys shows it.
    view->ClearKeypadSearch(keypad, nullptr);
    check({}, -1);
}

// Rows painted alone on a canvas with Silver.
class ContactRowPaintTest : public CanvasTest {
protected:
    // A black 480 by 130 canvas to paint single rows on, with the screen set to 480 by 640.
    ContactRowPaintTest() : CanvasTest(480, 130, RGB(0, 0, 0)), screen(480, 640) {}

    void SetUp() override
    {
        // Constructed once for every test of this fixture and kept until the program ends.
        static English english;
        ASSERT_NE(LoadTheme(L"Silver"), nullptr);
    }
    // Paints the row at the height it measures, across the full width, starting 30 pixels from the
    // top, and returns where it painted.
    VelRect Paint(VelContactListViewItem* row)
    {
        const int height = row->Measure(canvas.get());
        const VelRect rect(0, 30, 480, 30 + height);
        row->PaintBackground(canvas.get(), rect);
        row->PaintContent(canvas.get(), rect);
        return rect;
    }
    bool HasColour(const RECT& area, COLORREF colour)
    {
        return Holds(area, [colour](COLORREF c) { return c == colour; });
    }
    // The smallest rectangle of the area holding every pixel of the colour.
    VelRect ColourBounds(const RECT& area, COLORREF colour)
    {
        // Stays default-constructed, which the tests check with IsEmpty, when no pixel has the
        // colour.
        VelRect found;
        bool any = false;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                if (Pixel(x, y) == colour) {
                    // The first hit starts a 1 by 1 rectangle; each later hit widens it, with
                    // right and bottom one past the pixel.
                    found = any ? VelRect(std::min<int>(found.left, x), std::min<int>(found.top, y),
                                          std::max<int>(found.right, x + 1), std::max<int>(found.bottom, y + 1))
                                : VelRect(x, y, x + 1, y + 1);
                    any = true;
                }
        return found;
    }
    // The theme's plain item text colour.
    COLORREF ItemText()
    {
        VelColor c;
        GetCurrentTheme()->GetItemTextColor(c);
        return c.ToColorRef();
    }
    // A colour darkened by 0.4, which the match marks are expected to use.
    COLORREF Darker(VelColor c)
    {
        c.Darken(0.4f);
        return c.ToColorRef();
    }

    // Constructed before the screen and the store, in declaration order, so they exist under a
    // running application.
    VelApplication app{L"Velmora KL contact row test"};
    ScreenScope screen;
    SeededStore store;
};

// A contact in the "Favorites" category is a favourite and is drawn in a fixed colour instead of
// the item text colour; a plain contact is the reverse.
TEST_F(ContactRowPaintTest, AFavouriteIsDrawnInItsOwnColour)
{
    std::unique_ptr<VelContactListViewItem> plain(store.Row({L"Plain", L"111", L"", L""}));
    std::unique_ptr<VelContactListViewItem> favourite(store.Row({L"Fave", L"222", L"", L"Favorites"}));
    ASSERT_TRUE(favourite->GetContact()->GetFavorite());
    VelRect r = Paint(favourite.get());
    EXPECT_TRUE(HasColour(r, RGB(222, 125, 57)));
    EXPECT_FALSE(HasColour(r, ItemText()));
    r = Paint(plain.get());
    EXPECT_FALSE(HasColour(r, RGB(222, 125, 57)));
    EXPECT_TRUE(HasColour(r, ItemText()));
}

TEST_F(ContactRowPaintTest, OnlyTheMatchedLineShowsTheHighlightColour)
{
    std::unique_ptr<VelContactListViewItem> row(store.Row({L"Maria", L"0172 2620", L"", L""}));
    VelColor dim;
    GetCurrentTheme()->GetDimTextColor(dim);
    // Rebuilds a VelColor from the parts of the item text colour so it can be darkened.
    const COLORREF nameMark = Darker(VelColor(GetRValue(ItemText()), GetGValue(ItemText()), GetBValue(ItemText())));
    const COLORREF numberMark = Darker(dim);
    // The two marks must differ, or the checks below could not tell which line is marked.
    ASSERT_NE(nameMark, numberMark);

    // Before any filter runs, neither mark colour appears.
    VelRect r = Paint(row.get());
    EXPECT_FALSE(HasColour(r, nameMark));
    EXPECT_FALSE(HasColour(r, numberMark));

    // "262" lies in the number, so only the number's mark appears.
    ASSERT_TRUE(VelContactItemFilter({L"2", L"6", L"2"})(row.get()));
    r = Paint(row.get());
    EXPECT_FALSE(HasColour(r, nameMark));
    EXPECT_TRUE(HasColour(r, numberMark));
    EXPECT_TRUE(HasColour(r, dim.ToColorRef()));  // the digits before the run

    // A later match in the name replaces the number's mark, since the filter sets new marks each
    // time.
    ASSERT_TRUE(VelContactItemFilter({L"GHI4", L"ABC2"})(row.get()));
    r = Paint(row.get());
    EXPECT_TRUE(HasColour(r, nameMark));
    EXPECT_FALSE(HasColour(r, numberMark));
}

// A run that crosses the dash is drawn whole in the mark colour: all eight digits leave none of
// the number dim, while "01722" marks "0172-2" and leaves "620" in the dim colour.
TEST_F(ContactRowPaintTest, ARunOverANumbersPunctuationIsMarkedWholePunctuationIncluded)
{
    std::unique_ptr<VelContactListViewItem> row(store.Row({L"Maria", L"0172-2620", L"", L""}));
    VelColor dim;
    GetCurrentTheme()->GetDimTextColor(dim);
    const COLORREF numberMark = Darker(dim);
    struct Case {
        std::vector<std::wstring> keys;
        bool plainLeft;  // some of the number still in the plain colour
    };
    const Case cases[] = {
        {{L"0", L"1", L"7", L"2", L"2", L"6", L"2", L"0"}, false},  // every digit and the dash
        {{L"0", L"1", L"7", L"2", L"2"}, true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(VelContactItemFilter(c.keys)(row.get())) << c.keys.size();
        const VelRect r = Paint(row.get());
        EXPECT_TRUE(HasColour(r, numberMark)) << c.keys.size();
        EXPECT_EQ(HasColour(r, dim.ToColorRef()), c.plainLeft) << c.keys.size();
    }
}

// A name with no number is one line centred in the row; with a number the name moves up and the
// number, dim, is drawn in the lower half.
TEST_F(ContactRowPaintTest, ANameWithoutANumberIsOneLineInTheMiddle)
{
    std::unique_ptr<VelContactListViewItem> both(store.Row({L"Named", L"5550101", L"", L""}));
    std::unique_ptr<VelContactListViewItem> nameOnly(store.Row({L"Named", L"", L"", L""}));
    ASSERT_TRUE(nameOnly->GetContact()->GetPrimaryNumberText().empty());
    // Known only by its number, which stands in for the name: shown once.
    std::unique_ptr<VelContactListViewItem> numberOnly(store.Row({L"", L"5550102", L"", L""}));
    // With no name, the display name is the number itself, so the number is not drawn a second
    // time.
    ASSERT_EQ(numberOnly->GetContact()->GetDisplayNameText(), L"5550102");
    VelColor dim;
    GetCurrentTheme()->GetDimTextColor(dim);

    VelRect r;
    VelRect lit;
    // Each row is painted on a cleared canvas. The right 80 pixels are left out of the text area
    // so the picture column does not count.
    for (VelContactListViewItem* row : {numberOnly.get(), nameOnly.get()}) {
        SCOPED_TRACE(std::wstring(row->GetContact()->GetDisplayNameText()));
        canvas->SetBackColor(VelColor(0, 0, 0));
        canvas->FillRect(VelRect(0, 0, 480, 130));
        r = Paint(row);
        const VelRect text(r.left, r.top, r.right - 80, r.bottom);
        lit = ColourBounds(text, ItemText());
        ASSERT_FALSE(lit.IsEmpty());
        // The centre of the text must lie within 4 pixels of the row's centre.
        EXPECT_LE(std::abs((lit.top + lit.bottom) / 2 - (r.top + r.bottom) / 2), 4);
        EXPECT_FALSE(HasColour(text, dim.ToColorRef())) << "no second, dim line";
    }
    // r and lit are still those of the last row painted, the one with a name only, and are used as
    // the reference below.
    const VelRect text(r.left, r.top, r.right - 80, r.bottom);
    const int middle = (r.top + r.bottom) / 2;

    // With a number the name goes up and the number, dim, takes the lower half.
    canvas->SetBackColor(VelColor(0, 0, 0));
    canvas->FillRect(VelRect(0, 0, 480, 130));
    r = Paint(both.get());
    // Dim text below the middle shows the number in the lower half.
    EXPECT_TRUE(HasColour(VelRect(r.left, middle, r.right - 80, r.bottom), dim.ToColorRef()));
    // The name must start higher than the single centred line did.
    EXPECT_LT(ColourBounds(text, ItemText()).top, lit.top);
}

// A picture taller than it is wide is scaled to half the column's width and centred in the column
// at the right, both across and down, inside the row.
TEST_F(ContactRowPaintTest, ThePictureIsCentredInItsColumnAtTheRight)
{
    // Twice as high as wide: the thumbnail is half the column wide and
    // higher than a row.
    const DWORD id = store.Add({L"Pic", L"123", L"", L""});
    const COLORREF green = RGB(10, 200, 30);
    // A 20 by 40 green picture for the contact.
    store.SetPicture(id, green, 20, 40);
    std::unique_ptr<VelContactListViewItem> row(store.RowOf(id));
    ASSERT_NE(row->GetContact()->GetThumbnail(), nullptr);
    const VelRect r = Paint(row.get());
    // 640 / 10 gives a 64-pixel column, so the picture must be 32 pixels wide.
    const int column = 640 / 10;
    const VelRect picture = ColourBounds(VelRect(0, 0, 480, 130), green);
    ASSERT_FALSE(picture.IsEmpty());
    EXPECT_EQ(picture.right - picture.left, column / 2);
    // The gap from the column's left edge at r.right - 8 - 64 to the picture equals the gap from
    // the picture to r.right - 8.
    EXPECT_EQ(picture.left - (r.right - 8 - column), r.right - 8 - picture.right);
    // Sums of edges are compared, so a difference of 1 allows half a pixel of offset in the
    // centre.
    EXPECT_LE(std::abs((picture.top + picture.bottom) - (r.top + r.bottom)), 1);
    // A thumbnail higher than the row stays inside it.
    EXPECT_GE(picture.top, r.top);
    EXPECT_LE(picture.bottom, r.bottom);
}

}  // namespace
