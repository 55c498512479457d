// The chunked entries of literal and integer runs answer as a deque would:
// the same entries in the same order forwards and backwards, front and
// pop_front, sizes, across the chunks' bounds and after pops.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "engine/ParseList.h"

namespace {

struct Item {
    intptr_t value;
    uint32_t offset;
    uint16_t type;
};

std::vector<intptr_t> Forward(const mivRunEntries<Item>& entries) {
    std::vector<intptr_t> out;
    for (const Item& item : entries) out.push_back(item.value);
    return out;
}

std::vector<intptr_t> Backward(const mivRunEntries<Item>& entries) {
    std::vector<intptr_t> out;
    for (auto item = entries.rbegin(); item != entries.rend(); ++item) out.push_back(item->value);
    return out;
}

std::vector<intptr_t> Forward(const std::deque<Item>& entries) {
    std::vector<intptr_t> out;
    for (const Item& item : entries) out.push_back(item.value);
    return out;
}

std::vector<intptr_t> Backward(const std::deque<Item>& entries) {
    std::vector<intptr_t> out;
    for (auto item = entries.rbegin(); item != entries.rend(); ++item) out.push_back(item->value);
    return out;
}

}  // namespace

TEST(RunEntries, AnswersAsADeque) {
    // {entries pushed, entries then popped from the front, entries pushed
    // after the pops}: around the chunks' bounds (4, 12, 28, ... entries)
    // and past the largest chunk.
    struct Case {
        int pushed;
        int popped;
        int pushedAfter;
    };
    const Case cases[] = {
        {0, 0, 0},    {1, 0, 0},    {1, 1, 0},    {1, 1, 1},    {3, 0, 0},      {4, 0, 0},    {5, 0, 0},
        {4, 3, 0},    {4, 4, 0},    {4, 4, 3},    {5, 4, 0},    {5, 5, 2},      {12, 0, 0},   {13, 0, 0},
        {12, 4, 0},   {13, 5, 1},   {28, 27, 9},  {29, 28, 0},  {100, 50, 100}, {3000, 0, 0}, {3000, 2047, 5},
        {4100, 4099, 1}, {4100, 4100, 4},
    };
    for (const Case& c : cases) {
        mivRunEntries<Item> entries;
        std::deque<Item> expected;
        intptr_t next = 1;
        const auto push = [&](int n) {
            for (int i = 0; i < n; ++i, ++next) {
                const Item item{next * 7, static_cast<uint32_t>(next), static_cast<uint16_t>(next % 3)};
                entries.push_back(item);
                expected.push_back(item);
            }
        };
        push(c.pushed);
        for (int i = 0; i < c.popped; ++i) {
            ASSERT_FALSE(entries.empty());
            EXPECT_EQ(entries.front().value, expected.front().value);
            EXPECT_EQ(entries.front().offset, expected.front().offset);
            entries.pop_front();
            expected.pop_front();
            ASSERT_EQ(entries.size(), expected.size());
        }
        push(c.pushedAfter);
        SCOPED_TRACE(testing::Message() << c.pushed << " pushed, " << c.popped << " popped, " << c.pushedAfter
                                        << " pushed after");
        EXPECT_EQ(entries.size(), expected.size());
        EXPECT_EQ(entries.empty(), expected.empty());
        EXPECT_EQ(Forward(entries), Forward(expected));
        EXPECT_EQ(Backward(entries), Backward(expected));
        // Entries changed in place through the forward walk stay changed.
        for (Item& item : entries) item.offset += 10;
        size_t i = 0;
        for (const Item& item : entries) EXPECT_EQ(item.offset, expected[i++].offset + 10);
        EXPECT_EQ(i, expected.size());
        // Popped down to nothing, in order.
        while (!expected.empty()) {
            ASSERT_FALSE(entries.empty());
            EXPECT_EQ(entries.front().value, expected.front().value);
            entries.pop_front();
            expected.pop_front();
        }
        EXPECT_TRUE(entries.empty());
        EXPECT_EQ(Forward(entries), std::vector<intptr_t>());
        EXPECT_EQ(Backward(entries), std::vector<intptr_t>());
    }
}
