// A process keeps a contact as a few numbers (id, revision, writer and a
// digest of what it holds) and reads it from its file when asked: an edit of
// any one field, even one made by hand that leaves the revision alone, is
// still heard, by a listener that asks for the records and by one that asks
// for the ids alone; a file written again with the same content is not.
#include "PlatformTestSupport.h"

#include <boost/shared_ptr.hpp>

namespace {

VelDevContact Alma()
{
    VelDevContact c;
    c.fileAs = L"Alma";
    c.firstName = L"Al";
    c.lastName = L"Ma";
    c.company = L"Acme";
    c.mobile = L"+441";
    c.work = L"+442";
    c.home = L"+443";
    c.categories = L"Work";
    c.picture = L"1-1.png";
    return c;
}

// The same content, whatever the ids, revisions and writers.
bool SameFields(const VelDevContact& left, VelDevContact right)
{
    right.id = left.id;
    right.revision = left.revision;
    right.writer = left.writer;
    return left == right;
}

enum class Heard { kNothing, kChanged, kDeleted, kCreated };

struct SlotEdit {
    const char* what;
    std::string from;  // replaced once in contacts.ini
    std::string to;
    Heard heard;
    DWORD id;
};

void PrintTo(const SlotEdit& edit, std::ostream* out) { *out << edit.what; }

// The contact's record with every field one letter longer, one field at a time.
std::vector<SlotEdit> Edits()
{
    std::vector<SlotEdit> edits;
    const char* const fields[][2] = {{"fileAs", "Alma"},  {"firstName", "Al"},    {"lastName", "Ma"},
                                     {"company", "Acme"}, {"mobile", "+441"},     {"work", "+442"},
                                     {"home", "+443"},    {"categories", "Work"}, {"picture", "1-1.png"}};
    for (const auto& field : fields) {
        const std::string line = std::string(field[0]) + " = " + field[1];
        edits.push_back({field[0], line, line + "x", Heard::kChanged, 1});
    }
    edits.push_back({"blanks", "fileAs = Alma", "fileAs\t=   Alma  ", Heard::kNothing, 1});
    edits.push_back({"keyCase", "fileAs = Alma", "FILEAS = Alma", Heard::kNothing, 1});
    edits.push_back({"deleted", "[2]", "[9]", Heard::kCreated, 9});
    return edits;
}

class DevStoreSlotTest : public TempStoreTest, public ::testing::WithParamInterface<std::tuple<SlotEdit, unsigned>> {};

TEST_P(DevStoreSlotTest, AnEditIsHeardOnceAndTheSameContentNotAtAll)
{
    const SlotEdit& edit = std::get<0>(GetParam());
    const unsigned records = std::get<1>(GetParam());
    {
        boost::shared_ptr<VelDevStore> seeding = VelDevStore::Open();
        ASSERT_EQ(1u, seeding->AddContact(Alma()));
        VelDevContact bert;
        bert.fileAs = L"Bert";
        ASSERT_EQ(2u, seeding->AddContact(bert));
    }
    boost::shared_ptr<VelDevStore> store = VelDevStore::Open();
    std::vector<VelDevChange<VelDevContact>> seen;
    const DWORD cookie = store->AddListener(
        [&](const VelDevStoreChanges& changes) {
            seen.insert(seen.end(), changes.contacts.begin(), changes.contacts.end());
        },
        kDevContacts, records);
    // Read once first, so that the edit is compared with slots held, not with the first read.
    ASSERT_EQ(2u, store->Contacts().size());
    std::string text = ReadBytes(L"contacts.ini");
    const size_t at = text.find(edit.from);
    ASSERT_NE(std::string::npos, at) << edit.what;
    text.replace(at, edit.from.size(), edit.to);
    WriteBytes(L"contacts.ini", text);
    store->Refresh();
    store->Refresh();
    store->RemoveListener(cookie);

    if (edit.heard == Heard::kNothing) {
        EXPECT_TRUE(seen.empty()) << edit.what;
        VelDevContact now;
        ASSERT_TRUE(store->FindContact(1, &now)) << edit.what;
        EXPECT_TRUE(SameFields(now, Alma())) << edit.what;
        return;
    }
    // A section renamed is one record gone and another made.
    const size_t expected = edit.heard == Heard::kCreated ? 2u : 1u;
    ASSERT_EQ(expected, seen.size()) << edit.what;
    const VelDevChange<VelDevContact>& last = seen.back();
    if (edit.heard == Heard::kCreated) {
        EXPECT_EQ(kDevDeleted, seen[0].type) << edit.what;
        EXPECT_EQ(2u, seen[0].id) << edit.what;
        EXPECT_EQ(kDevCreated, last.type) << edit.what;
    } else {
        EXPECT_EQ(kDevChanged, last.type) << edit.what;
    }
    EXPECT_EQ(edit.id, last.id) << edit.what;
    if (records) {
        ASSERT_TRUE(last.after) << edit.what;
        EXPECT_EQ(edit.heard == Heard::kChanged, bool(last.before)) << edit.what;
    } else {
        EXPECT_FALSE(last.after) << edit.what << ": no record for a listener of ids";
        EXPECT_FALSE(last.before) << edit.what;
    }
    VelDevContact now;
    ASSERT_TRUE(store->FindContact(edit.id, &now)) << edit.what;
    if (edit.heard == Heard::kChanged) {
        EXPECT_FALSE(SameFields(now, Alma())) << edit.what << ": the lookup reads the file as it is now";
    }
}

INSTANTIATE_TEST_SUITE_P(Edits, DevStoreSlotTest,
                         ::testing::Combine(::testing::ValuesIn(Edits()),
                                            ::testing::Values(0u, static_cast<unsigned>(kDevContacts))),
                         [](const ::testing::TestParamInfo<std::tuple<SlotEdit, unsigned>>& info) {
                             return std::string(std::get<0>(info.param).what) +
                                    (std::get<1>(info.param) ? "_WithRecords" : "_IdsOnly");
                         });

}  // namespace
