// Growing a string: a sole holder's block is resized where it lies, a
// shared one is copied first; the characters, the length and the other
// holders stay as they were, whatever size the text reaches (small blocks
// and blocks far beyond the allocator's mapping threshold).
#include <gtest/gtest.h>

#include <string>

#include "platform/String.h"

using plat::String;

namespace {

// The text of `steps` appends of `piece` to `start`, built the plain way.
std::u16string Expected(const std::u16string& start, const std::u16string& piece, int steps) {
    std::u16string text = start;
    for (int i = 0; i < steps; ++i) text += piece;
    return text;
}

struct GrowthCase {
    const char* name;
    std::u16string start;
    std::u16string piece;
    int steps;
    int reserve;  // Reserve before the appends (0: none)
};

}  // namespace

TEST(StringGrowth, AppendsKeepTheTextAtEverySize) {
    const GrowthCase cases[] = {
        {"from empty, one unit", u"", u"x", 1000, 0},
        {"from text, ten units", u"start:", u"0123456789", 20000, 0},
        {"past a few megabytes", u"s", u"0123456789abcdefghij", 200000, 0},
        {"reserved first", u"r", u"0123456789", 5000, 40000},
        {"reserved less than needed", u"r", u"0123456789", 5000, 100},
    };
    for (const GrowthCase& c : cases) {
        SCOPED_TRACE(c.name);
        String s(c.start);
        if (c.reserve > 0) s.Reserve(c.reserve);
        for (int i = 0; i < c.steps; ++i) s += std::u16string_view(c.piece);
        const std::u16string expected = Expected(c.start, c.piece, c.steps);
        ASSERT_EQ(s.GetLength(), static_cast<int>(expected.size()));
        EXPECT_TRUE(s.View() == expected);
        EXPECT_EQ(s.c_str()[s.GetLength()], u'\0');
        EXPECT_EQ(s.RefCount(), 1u);
    }
}

TEST(StringGrowth, SharedTextIsCopiedBeforeItGrows) {
    // At each size the copy taken stays as it was while the other holder
    // grows (and the other way round).
    String grown(u"abc");
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const String kept = grown;
        const std::u16string before(kept.View());
        EXPECT_EQ(grown.RefCount(), 2u);
        grown += grown;  // doubles: from 3 units to 12,288
        EXPECT_EQ(kept.View(), std::u16string_view(before));
        EXPECT_EQ(kept.RefCount(), 1u);
        EXPECT_EQ(grown.GetLength(), 2 * kept.GetLength());
        EXPECT_EQ(grown.View().substr(0, before.size()), std::u16string_view(before));
        EXPECT_EQ(grown.View().substr(before.size()), std::u16string_view(before));
    }
    // A large shared text appended to by its copy.
    String big(u'z', 3'000'000);
    String copy = big;
    copy += u"tail";
    EXPECT_EQ(big.GetLength(), 3'000'000);
    EXPECT_EQ(big.c_str()[3'000'000], u'\0');
    EXPECT_EQ(copy.GetLength(), 3'000'004);
    EXPECT_EQ(copy.Right(5), u"ztail");
}

TEST(StringGrowth, PartsOfItselfAppendedAcrossAGrowth) {
    // The appended text lies in the block that the growth resizes.
    String s(u'a', 1'000'000);
    s.SetAt(999'999, u'b');
    s.Append(s.c_str() + 999'998, 2);
    EXPECT_EQ(s.GetLength(), 1'000'002);
    EXPECT_EQ(s.Right(4), u"abab");
    s += s;
    EXPECT_EQ(s.GetLength(), 2'000'004);
    EXPECT_EQ(s.Right(3), u"bab");
    EXPECT_EQ(s.Mid(1'000'000, 4), u"abaa");
}
