/*
 * Checks mivVersionLevel: a fresh object and the shared mivTheVersionLevel read level 0 and sub
 * value 0, and Set stores the level as given while the sub value reads 1 only at level 2 with a
 * nonzero value, else 0.
 */
#include <gtest/gtest.h>

#include "engine/VersionLevel.h"

TEST(VersionLevelTest, StartsAtZero) {
    mivVersionLevel level;
    EXPECT_EQ(level.GetLevel(), 0);
    EXPECT_EQ(level.GetSubValue(), 0);
    EXPECT_EQ(mivTheVersionLevel.GetLevel(), 0);
}

TEST(VersionLevelTest, SubValueIsClampedByLevel) {
    struct Case {
        int32_t level, value, expectedSub;
    } cases[] = {
        {1, 0, 0}, {1, 1, 0},  {1, 7, 0},  {2, 0, 0},  {2, 1, 1},
        {2, 5, 1}, {2, -1, 1}, {3, 0, 0},  {3, 1, 0},  {0, 1, 0},
        {-4, 1, 0},
    };
    // For example, {2, -1, 1}: at level 2 even a negative value reads back as 1.
    for (const Case& c : cases) {
        mivVersionLevel level;
        level.Set(c.level, c.value);
        EXPECT_EQ(level.GetLevel(), c.level) << c.level << "," << c.value;
        EXPECT_EQ(level.GetSubValue(), c.expectedSub) << c.level << "," << c.value;
    }
}

TEST(VersionLevelTest, SetAgainReplacesBoth) {
    mivVersionLevel level;
    level.Set(2, 1);
    // Level 3 drops the sub value of 1 that the first Set left.
    level.Set(3, 1);
    EXPECT_EQ(level.GetLevel(), 3);
    EXPECT_EQ(level.GetSubValue(), 0);
}
