// The index of a list's groups by label, without a window: which groups a
// grouping's keys file a row in, and that its cache of recent labels never
// answers a group that went, was replaced, or was never recorded.
#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "VelGroupItem.h"
#include "VelListGroupIndex.h"
#include "VelListGrouping.h"
#include "VelStringItem.h"

namespace {

// Resolves a label as the list does: the group recorded under it, else a new
// group made and recorded. Counts the groups it makes.
class GroupIndexTest : public ::testing::Test {
protected:
    VelGroupItem* Make(const std::wstring& label)
    {
        groups.emplace_back(new VelGroupItem(label, L"key:" + label, DT_SINGLELINE));
        return groups.back().get();
    }
    std::vector<VelGroupItem*> GroupsOf(const std::wstring& text)
    {
        VelStringItem row(text, text, DT_SINGLELINE);
        std::vector<VelGroupItem*> found{nullptr, nullptr};  // emptied by the index first
        index.GroupsFor(&grouping, &row, found);
        return found;
    }
    std::vector<std::wstring> LabelsOf(const std::wstring& text)
    {
        std::vector<std::wstring> labels;
        for (VelGroupItem* group : GroupsOf(text))
            labels.push_back(group->GetText());
        return labels;
    }

    std::vector<std::unique_ptr<VelGroupItem>> groups;
    int made = 0;
    int resolved = 0;
    VelListGroupIndex index{[this](const std::wstring& label, const VelListGroupIndex::Key& key) {
        ++resolved;
        EXPECT_EQ(std::wstring(key.label, key.labelLength), label);
        if (VelGroupItem* group = index.Find(label))
            return group;
        ++made;
        VelGroupItem* group = Make(label);
        index.Record(group);
        return group;
    }};
    VelListGrouping grouping;
};

const std::wstring& TextOf(const VelItem* row) { return static_cast<const VelStringItem*>(row)->GetText(); }

// Each character of the text is a label of one letter, copied; "|" splits the
// text into labels read where they lie instead.
void FillLetters(const VelItem* row, VelListGrouping::KeyBuffer& keys)
{
    const std::wstring& text = TextOf(row);
    if (text.find(L'|') == std::wstring::npos) {
        for (const wchar_t& c : text)
            keys.AddCopy(&c, 1);
        return;
    }
    static thread_local std::vector<std::wstring> parts;  // must outlive the filing
    parts.clear();
    for (size_t from = 0;;) {
        const size_t bar = text.find(L'|', from);
        parts.push_back(text.substr(from, bar == std::wstring::npos ? std::wstring::npos : bar - from));
        if (bar == std::wstring::npos)
            break;
        from = bar + 1;
    }
    for (const std::wstring& part : parts)
        keys.AddView(part, part);
}

std::vector<VelListGrouping::GroupKey> LettersAsKeys(const VelItem* row)
{
    VelListGrouping::KeyBuffer keys;
    FillLetters(row, keys);
    return keys.ToVector();
}

TEST_F(GroupIndexTest, KeysFileARowInEachOfTheirGroupsOnceInTheirOrder)
{
    struct Case {
        const wchar_t* text;
        std::vector<std::wstring> labels;
    };
    const Case cases[] = {
        {L"B", {L"B"}},
        {L"BAB", {L"B", L"A"}},
        {L"Work|Golf|Work", {L"Work", L"Golf"}},
        {L"|Golf|", {L"Golf"}},  // empty labels file nowhere
        {L"", {}},
    };
    for (bool filler : {true, false}) {
        SCOPED_TRACE(filler ? "keys written into the buffer" : "keys returned");
        grouping.fillKeys = filler ? &FillLetters : nullptr;
        grouping.keys = filler ? VelListGrouping::KeyFunction() : &LettersAsKeys;
        for (const Case& c : cases)
            EXPECT_EQ(LabelsOf(c.text), c.labels) << std::string(c.text, c.text + std::wcslen(c.text));
    }
    EXPECT_EQ(made, 4) << "B, A, Work and Golf, each made once for both forms";

    grouping.fillKeys = nullptr;
    grouping.keys = VelListGrouping::KeyFunction();
    EXPECT_TRUE(GroupsOf(L"B").empty()) << "a grouping without keys files nowhere";
    std::vector<VelGroupItem*> found{nullptr};
    VelStringItem row(L"B", L"B", DT_SINGLELINE);
    index.GroupsFor(nullptr, &row, found);
    EXPECT_TRUE(found.empty()) << "nor does no grouping";
}

TEST_F(GroupIndexTest, ManyLabelsEachAnswerTheirOwnGroup)
{
    // More labels than the cache has places: labels that share one must not
    // answer each other's group.
    grouping.fillKeys = &FillLetters;
    std::vector<std::wstring> labels;
    for (int i = 0; i < 600; ++i)
        labels.push_back(L"label " + std::to_wstring(i * 7919));
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        for (const std::wstring& label : labels) {
            const std::vector<VelGroupItem*> found = GroupsOf(L"|" + label);
            ASSERT_EQ(found.size(), 1u);
            ASSERT_EQ(found[0]->GetText(), label);
            ASSERT_EQ(found[0], index.Find(label));
        }
    }
    EXPECT_EQ(made, 600);
    // The labels of a row after another row of the same labels are answered without the resolver.
    resolved = 0;
    GroupsOf(L"|" + labels[5]);
    GroupsOf(L"|" + labels[5]);
    EXPECT_LE(resolved, 1);
}

TEST_F(GroupIndexTest, AGroupThatWentOrWasReplacedIsNeverAnsweredAgain)
{
    grouping.fillKeys = &FillLetters;
    VelGroupItem* first = GroupsOf(L"A").at(0);
    ASSERT_EQ(GroupsOf(L"A").at(0), first) << "answered again, from the cache";

    VelGroupItem* replacement = nullptr;
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"the group forgotten", [&] { index.Forget(index.Find(L"A")); }},
        {"every group forgotten", [&] { index.Forget(nullptr); }},
        {"another group recorded under the label",
         [&] {
             replacement = Make(L"A");
             index.Record(replacement);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        VelGroupItem* before = GroupsOf(L"A").at(0);
        replacement = nullptr;
        const int madeBefore = made;
        step.change();
        VelGroupItem* now = GroupsOf(L"A").at(0);
        EXPECT_NE(now, before);
        EXPECT_EQ(now, index.Find(L"A"));
        EXPECT_EQ(now, replacement ? replacement : groups.back().get());
        EXPECT_EQ(made, madeBefore + (replacement ? 0 : 1));
    }
    EXPECT_EQ(index.Find(L"B"), nullptr);
}

TEST_F(GroupIndexTest, AGroupTheIndexDoesNotHoldIsAskedForAtEveryRow)
{
    // The list's default group and groups handed straight to its grid are
    // found elsewhere and may go without the index hearing of it.
    VelGroupItem* elsewhere = Make(L"Elsewhere");
    int asked = 0;
    VelListGroupIndex outside([&](const std::wstring&, const VelListGroupIndex::Key&) {
        ++asked;
        return elsewhere;
    });
    grouping.fillKeys = &FillLetters;
    VelStringItem row(L"|Elsewhere", L"|Elsewhere", DT_SINGLELINE);
    std::vector<VelGroupItem*> found;
    for (int i = 0; i < 3; ++i) {
        outside.GroupsFor(&grouping, &row, found);
        ASSERT_EQ(found, std::vector<VelGroupItem*>{elsewhere});
    }
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(outside.Find(L"Elsewhere"), nullptr);
}

}  // namespace
