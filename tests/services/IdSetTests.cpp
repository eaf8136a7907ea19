// The flat id set a contacts load notes its rows' ids in, against an ordered set.
#include <VelIdSet.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>

namespace {

struct IdRun {
    const char* name;
    int32_t low, high;  // ids drawn from here
    int inserts;
};

TEST(IdSet, AgreesWithAnOrderedSetThroughGrowth)
{
    const IdRun runs[] = {
        {"dense oids, many repeats", 1, 3000, 20000},
        {"zero and negatives among them", -50, 50, 2000},
        {"sparse over the whole range", INT32_MIN, INT32_MAX, 20000},
        {"ids a table size apart", 0, 0, 5000},
    };
    for (const IdRun& run : runs) {
        SCOPED_TRACE(run.name);
        std::mt19937 random(7);
        std::uniform_int_distribution<int32_t> draw(run.low, run.high);
        VelIdSet ids;
        std::set<int32_t> expected;
        for (int i = 0; i < run.inserts; ++i) {
            // The last run strides by powers of two, which a weak hash would pile in one slot.
            const int32_t id = run.high == 0 && run.low == 0 ? static_cast<int32_t>(i) * 1024 : draw(random);
            ASSERT_EQ(expected.count(id) == 0, ids.Insert(id)) << id;
            expected.insert(id);
            // Looked for both ways: one that is in, one that may not be.
            ASSERT_TRUE(ids.Contains(id));
            const int32_t other = draw(random);
            ASSERT_EQ(expected.count(other) != 0, ids.Contains(other)) << other;
        }
        EXPECT_EQ(expected.size(), ids.Size());
        for (int32_t id : expected)
            ASSERT_TRUE(ids.Contains(id)) << id;
    }
}

TEST(IdSet, EmptyHoldsNothingNotEvenZero)
{
    VelIdSet ids;
    EXPECT_FALSE(ids.Contains(0));
    EXPECT_FALSE(ids.Contains(1));
    EXPECT_EQ(0u, ids.Size());
    EXPECT_TRUE(ids.Insert(0));
    EXPECT_FALSE(ids.Insert(0));
    EXPECT_TRUE(ids.Contains(0));
    EXPECT_FALSE(ids.Contains(1));
}

}  // namespace
