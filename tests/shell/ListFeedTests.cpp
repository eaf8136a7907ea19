// The one row loop every list's load runs: how many rows a unit reads, and what ends a load.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "VelDataTable.h"
#include "VelListFeed.h"
#include "VelRunState.h"

namespace {

// Counts the items alive, so that an entry the loop drops is seen freed.
struct Entry : VelDataItem {
    explicit Entry(int id) : id(id) { ++alive; }
    ~Entry() override { --alive; }
    int id;
    static int alive;
};
int Entry::alive = 0;

struct OtherEntry : VelDataItem {
    OtherEntry() { ++Entry::alive; }
    ~OtherEntry() override { --Entry::alive; }
};

// A table over a script: 'r' a row of the feed's kind, 'u' an entry that
// cannot be read, 'o' an entry of another kind.
class ScriptTable : public VelDataTable {
public:
    explicit ScriptTable(std::string script) : m_script(std::move(script)) {}
    VelDataItem* GetEntry() override
    {
        if (m_cursor >= m_script.size() || m_script[m_cursor] == 'u')
            return nullptr;
        if (m_script[m_cursor] == 'o')
            return new OtherEntry;
        return new Entry(static_cast<int>(m_cursor));
    }
    int32_t GetCount() override { return static_cast<int32_t>(m_script.size()); }
    bool Seek(int32_t offset, int) override
    {
        m_cursor += offset;
        return m_cursor < m_script.size();
    }

private:
    std::string m_script;
    size_t m_cursor = 0;
};

class RecordingFeed : public VelListFeed {
public:
    explicit RecordingFeed(const VelRunState& run) : VelListFeed(VelListKind::kCalls, true, run) {}
    VelKlView* View() const override { return nullptr; }
    int Lists(VelListView* lists[2]) const override { return 0; }
    void BeginLoad(VelKlView*) override {}

    std::vector<int> added;

protected:
    bool AddRow(std::unique_ptr<VelDataItem>& entry, VelDataTable*) override
    {
        Entry* row = dynamic_cast<Entry*>(entry.get());
        if (!row)
            return false;
        added.push_back(row->id);
        return true;  // the entry stays the caller's and goes with it
    }
};

struct StepCase {
    const char* name;
    std::string script;
    bool closing;
    LONGLONG deadline;  // 1: long past
    std::vector<size_t> rowsPerStep;
    bool endsDone;
};

TEST(ListFeedStepTest, ReadsAUnitOfRowsAndEndsWhereTheTableDoes)
{
    const StepCase cases[] = {
        // A unit is kRowsPerTick rows; the load ends when a unit finds no entry.
        {"units", std::string(25, 'r'), false, 0, {20, 5}, true},
        {"exact", std::string(20, 'r'), false, 0, {20, 0}, true},
        // An entry that cannot be read is passed over, not an end.
        {"unreadable", "rurur", false, 0, {3}, true},
        // An entry of another list ends the load, and is freed.
        {"other kind", "rrorr", false, 0, {2}, true},
        // Closing ends it at once.
        {"closing", "rrr", true, 0, {0}, true},
        // A passed deadline leaves one row a unit.
        {"deadline", "rrr", false, 1, {1, 1, 1, 0}, true},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        VelRunState run;
        if (c.closing)
            run.SetClosing();
        RecordingFeed feed(run);
        ScriptTable table(c.script);
        VelPendingLoad load{static_cast<int>(VelListKind::kCalls), nullptr, &table};
        bool done = false;
        for (size_t step = 0; step < c.rowsPerStep.size(); ++step) {
            const size_t before = feed.added.size();
            done = feed.Step(load, c.deadline);
            EXPECT_EQ(feed.added.size() - before, c.rowsPerStep[step]) << "unit " << step;
            EXPECT_EQ(done, step + 1 == c.rowsPerStep.size()) << "unit " << step;
        }
        EXPECT_EQ(done, c.endsDone);
        EXPECT_EQ(Entry::alive, 0);
        // Every row read is a readable one, in the table's order.
        for (size_t i = 0; i < feed.added.size(); ++i) {
            ASSERT_LT(size_t(feed.added[i]), c.script.size());
            EXPECT_EQ(c.script[feed.added[i]], 'r');
            if (i > 0) {
                EXPECT_LT(feed.added[i - 1], feed.added[i]);
            }
        }
    }
}

}  // namespace
