// qelChunkChain::HandOverLast: the last n elements of a single-block chain
// given away in a block of exactly n slots made from the chain's own
// storage, the elements before them kept in a new block of the chain; and
// the cases where it must refuse and change nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/ChunkArray.h"

namespace {

using V = std::vector<int32_t>;

// A flat chain of 4-byte elements holding 1 .. count.
void Fill(qelChunkChain& chain, uint32_t count) {
    chain.GrowFlat(count);
    for (uint32_t i = 1; i <= count; ++i) {
        const int32_t v = static_cast<int32_t>(i);
        std::memcpy(chain.AppendSlot(), &v, sizeof v);
    }
}

V Values(const qelChunkChain& chain) {
    V out;
    for (uint32_t i = 0; i < chain.Count(); ++i) {
        int32_t v;
        std::memcpy(&v, chain.Slot(i), sizeof v);
        out.push_back(v);
    }
    return out;
}

V Range(int32_t from, int32_t to) {
    V out;
    for (int32_t v = from; v <= to; ++v) out.push_back(v);
    return out;
}

struct HandOverCase {
    uint32_t count;  // elements in the chain
    uint32_t n;      // elements asked for
    bool given;      // whether the block is handed over
};

class ChunkHandOver : public ::testing::TestWithParam<HandOverCase> {};

TEST_P(ChunkHandOver, GivesTheLastElementsOrChangesNothing) {
    const HandOverCase& c = GetParam();
    qelChunkChain chain(sizeof(int32_t), 8);
    Fill(chain, c.count);
    const uint64_t changes = chain.changes;
    uint8_t* block = chain.HandOverLast(c.n);
    if (!c.given) {
        EXPECT_EQ(block, nullptr);
        EXPECT_EQ(Values(chain), Range(1, static_cast<int32_t>(c.count)));
        EXPECT_EQ(chain.changes, changes);
        return;
    }
    ASSERT_NE(block, nullptr);
    V taken(c.n);
    std::memcpy(taken.data(), block, c.n * sizeof(int32_t));
    std::free(block);
    const int32_t before = static_cast<int32_t>(c.count - c.n);
    EXPECT_EQ(taken, Range(before + 1, static_cast<int32_t>(c.count)));
    EXPECT_EQ(Values(chain), Range(1, before));
    EXPECT_NE(chain.changes, changes);
    // The chain goes on: appends after the kept elements, in one block.
    for (int32_t v = 100; v < 120; ++v) std::memcpy(chain.AppendSlot(), &v, sizeof v);
    V expected = Range(1, before);
    for (int32_t v = 100; v < 120; ++v) expected.push_back(v);
    EXPECT_EQ(Values(chain), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChunkHandOver,
                         ::testing::Values(HandOverCase{10, 10, true},    // nothing before
                                           HandOverCase{1, 1, true},
                                           HandOverCase{30, 20, true},    // before = n / 2
                                           HandOverCase{31, 20, false},   // before above n / 2
                                           HandOverCase{1000, 999, true},
                                           HandOverCase{10, 0, false},    // nothing asked
                                           HandOverCase{10, 11, false},   // more than there are
                                           HandOverCase{0, 0, false}));

TEST(ChunkHandOverRefusal, ChainsOfSeveralBlocksOrWithACursorKeepTheirElements) {
    qelChunkChain blocks(sizeof(int32_t), 4);
    for (int32_t v = 1; v <= 10; ++v) std::memcpy(blocks.AppendSlot(), &v, sizeof v);
    ASSERT_GT(blocks.BlockCount(), 1u);
    EXPECT_EQ(blocks.HandOverLast(10), nullptr);
    EXPECT_EQ(Values(blocks), Range(1, 10));

    qelChunkChain cursor(sizeof(int32_t), 4);
    Fill(cursor, 10);
    cursor.cursor = 3;
    EXPECT_EQ(cursor.HandOverLast(10), nullptr);
    EXPECT_EQ(Values(cursor), Range(1, 10));
    EXPECT_EQ(cursor.cursor, 3);
}

}  // namespace
