// Dictionary lookup commands.
#include "CommandTestSupport.h"

namespace {

using namespace cmdtest;

// Result that command 141 answers when no entry exists at the requested occurrence or position; it
// is compared as a raw value because the mivRC names used here do not include it.
constexpr mivResult kNoEntry = 0x80030007u;

// Dictionaries 'outer' (bottom, x = 1, y = 10) and 'inner' (top, x = 2,
// z = 30, x = 3).
class DictCommandsTest : public CommandTest {
protected:
    // Pushes outer first so inner ends on top; inner holds x twice, so a search for x from the top
    // meets 3, then 2, then outer's 1, which GetByName relies on.
    void Fill() {
        mivDictionary& outer = PushDict(u"outer");
        outer.Add(u"x", Int(1));
        outer.Add(u"y", Int(10));
        mivDictionary& inner = PushDict(u"inner");
        inner.Add(u"x", Int(2));
        inner.Add(u"z", Int(30));
        inner.Add(u"x", Int(3));
    }
    // Command 140 takes the name off the stack and pushes the dictionary's position counted from
    // the top, 1 being the top and 0 meaning none matched.
    int32_t FindDict(mivObject name) {
        Push(name);
        EXPECT_EQ(Run(140), mivRC::SUCCESS);
        return PopInt();
    }
};

TEST_F(DictCommandsTest, FindByName) {
    Fill();
    EXPECT_EQ(FindDict(Str(u"inner")), 1);
    EXPECT_EQ(FindDict(Str(u"outer")), 2);
    EXPECT_EQ(FindDict(Str(u"none")), 0);
    // A null name finds nothing while no dictionary has the empty name; once one is pushed, null
    // and the empty string both match it at 1 and outer moves to 3.
    EXPECT_EQ(FindDict(Null()), 0);
    PushDict(u"");
    EXPECT_EQ(FindDict(Null()), 1);
    EXPECT_EQ(FindDict(Str(u"")), 1);
    EXPECT_EQ(FindDict(Str(u"outer")), 3);
}

TEST_F(DictCommandsTest, FindByNameErrors) {
    EXPECT_EQ(Run(140), mivRC::EMPTY_STACK);
    Push(Int(1));
    EXPECT_EQ(Run(140), mivRC::BAD_OBJ_TYPE);
    // The INT of the wrong type is still consumed, leaving the stack empty.
    EXPECT_EQ(Depth(), 0);
    // An empty dictionary stack holds no dictionary of any name.
    EXPECT_EQ(FindDict(Str(u"x")), 0);
}

struct GetCase {
    const char16_t* name;
    int32_t n;  // 1 = not given
    // When false only the name is pushed and n serves just as a label in failure messages; value
    // is checked only when result is SUCCESS.
    bool given;
    mivResult result;
    int32_t value;
};

TEST_F(DictCommandsTest, GetByName) {
    Fill();
    // Occurrences of x count from the top, so n = 3 reaches outer; negative n counts from the
    // bottom, so -1 is outer's x = 1. With the empty name, n indexes inner's entries newest first
    // (1 gives 3, 2 gives z = 30, 3 gives 2) and negative n oldest first; the INT32 extremes fall
    // out of range without wrapping.
    const GetCase cases[] = {
        {u"x", 1, false, mivRC::SUCCESS, 3},
        {u"x", 1, true, mivRC::SUCCESS, 3},
        {u"x", 2, true, mivRC::SUCCESS, 2},
        {u"x", 3, true, mivRC::SUCCESS, 1},
        {u"x", 4, true, kNoEntry, 0},
        {u"x", -1, true, mivRC::SUCCESS, 1},
        {u"x", -2, true, mivRC::SUCCESS, 2},
        {u"x", -3, true, mivRC::SUCCESS, 3},
        {u"x", -4, true, kNoEntry, 0},
        {u"y", 1, false, mivRC::SUCCESS, 10},
        {u"w", 1, false, kNoEntry, 0},
        // Empty name: the top dictionary by position.
        {u"", 1, true, mivRC::SUCCESS, 3},
        {u"", 2, true, mivRC::SUCCESS, 30},
        {u"", 3, true, mivRC::SUCCESS, 2},
        {u"", 4, true, kNoEntry, 0},
        {u"", -1, true, mivRC::SUCCESS, 2},
        {u"", -3, true, mivRC::SUCCESS, 3},
        {u"", -4, true, kNoEntry, 0},
        {u"", INT32_MIN, true, kNoEntry, 0},
        {u"", INT32_MAX, true, kNoEntry, 0},
    };
    for (const GetCase& c : cases) {
        Push(Str(c.name));
        if (c.given) Push(Int(c.n));
        EXPECT_EQ(Run(141), c.result) << "name '" << plat::String(c.name).ToUtf8() << "' n " << c.n;
        if (c.result == mivRC::SUCCESS) {
            ASSERT_EQ(Depth(), 1);
            EXPECT_EQ(PopInt(), c.value);
        }
        // On failure the name and the count are consumed as well.
        EXPECT_EQ(Depth(), 0);
    }
}

TEST_F(DictCommandsTest, GetAllByName) {
    Fill();
    // A count of 0 pushes every match as a sequence, newest first; an unknown name gives an empty
    // sequence and still SUCCESS.
    Push(Str(u"x"), Int(0));
    ASSERT_EQ(Run(141), mivRC::SUCCESS);
    EXPECT_EQ(PopIntSeq(), (std::vector<int32_t>{3, 2, 1}));
    Push(Str(u""), Int(0));
    ASSERT_EQ(Run(141), mivRC::SUCCESS);
    EXPECT_EQ(PopIntSeq(), (std::vector<int32_t>{3, 30, 2}));
    Push(Str(u"w"), Int(0));
    ASSERT_EQ(Run(141), mivRC::SUCCESS);
    EXPECT_EQ(PopIntSeq(), std::vector<int32_t>{});
}

// The copy shares a container value: a change through it is seen in the
// dictionary.
TEST_F(DictCommandsTest, GetSharesContainers) {
    mivDictionary& dict = PushDict(u"d");
    dict.Add(u"list", IntSeq({1, 2}));
    Push(Str(u"list"));
    ASSERT_EQ(Run(141), mivRC::SUCCESS);
    ASSERT_EQ(Top().GetType(), mivType::SEQ);
    // Equal sequence pointers: the pushed value shares the container held by the entry.
    EXPECT_EQ(Top().GetSequence(), dict.EntryAt(0)->object.GetSequence());
}

TEST_F(DictCommandsTest, GetByNameErrors) {
    EXPECT_EQ(Run(141), mivRC::EMPTY_STACK);
    Push(Int(1));
    EXPECT_EQ(Run(141), mivRC::EMPTY_STACK);
    Push(Dec(1.0));
    EXPECT_EQ(Run(141), mivRC::BAD_OBJ_TYPE);
    Push(Str(u"x"), Null());
    EXPECT_EQ(Run(141), mivRC::BAD_OBJ_TYPE);
    // A null count is rejected but leaves the name below it; the INT and DEC from the earlier
    // calls are already gone.
    ASSERT_EQ(Depth(), 1);
    EXPECT_EQ(PopStr(), u"x");
    // No dictionary at all.
    Push(Str(u""), Int(1));
    EXPECT_EQ(Run(141), kNoEntry);
    Push(Str(u""), Int(0));
    ASSERT_EQ(Run(141), mivRC::SUCCESS);
    // With no dictionary pushed, position 1 finds nothing, yet count 0 still succeeds with an
    // empty sequence.
    EXPECT_EQ(PopIntSeq(), std::vector<int32_t>{});
}

TEST_F(DictCommandsTest, ListNames) {
    ASSERT_EQ(Run(142), mivRC::SUCCESS);
    {
        mivObject empty = PopTyped(mivType::SEQ);
        // With no dictionary pushed, command 142 still succeeds with an empty sequence.
        EXPECT_EQ(empty.GetSequence()->GetCount(), 0);
    }
    PushDict(u"below").Add(u"q", Int(0));
    mivDictionary& dict = PushDict(u"top");
    for (const char16_t* name : {u"a", u"b", u"c"}) dict.Add(name, Int(0));
    ASSERT_EQ(Run(142), mivRC::SUCCESS);
    mivObject names = PopTyped(mivType::SEQ);
    const mivSequence& sequence = *names.GetSequence();
    ASSERT_EQ(sequence.GetCount(), 3);
    // Names come from the top dictionary only, newest first; below's q is left out.
    const char16_t* expected[] = {u"c", u"b", u"a"};
    for (int32_t i = 0; i < 3; ++i) {
        ASSERT_EQ(sequence.At(i)->GetType(), mivType::STR);
        EXPECT_EQ(sequence.At(i)->GetString().View(), std::u16string_view(expected[i]));
    }
    EXPECT_EQ(Depth(), 0);
}

}  // namespace
