/*
 * Unit tests for mivDictionary and for linking names against a stack of dictionaries. Filler names
 * push some look-ups through the name index and others through the direct search. The tests check
 * that the newest entry of a name wins and that FindIndex counts from the newest for positive n
 * and from the oldest for negative n. They also check that inserts, removals, renames, bare array
 * truncation, copies and release keep look-ups and reference counts right. The linking tests push
 * dictionaries onto a mivDictStack and turn CMD and OPR objects into links: the table position
 * plus one sits in the top byte and the entry index plus one in the low 24 bits, and
 * mivDictLinkTable holds each dictionary it records. The last test empties a dictionary for reuse
 * over several rounds and follows the holds on each name string.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Dictionary.h"
#include "engine/LinkTable.h"
#include "engine/Object.h"
#include "engine/ObjectStack.h"
#include "engine/Operators.h"
#include "engine/Sequence.h"
#include "foundation/Utilities.h"
#include "tests/engine/EngineTestSupport.h"

namespace {

using namespace enginetest;

mivObject Named(uint8_t code, const char16_t* name) { return Make(code, mivValue(name)); }

// The name set here is what mivDictLinkTable::FindByName matches, as in CommandBecomesLinkAndBack.
mivObject NewDict(const char16_t* name = u"") {
    mivObject o = Dict();
    o.GetDictionary()->name = name;
    return o;
}

// Fills a dictionary with `filler` distinct names first, so that look-ups
// run through the name index (large) or the direct search (small).
void Fill(mivDictionary& d, int filler) {
    // Each name is "filler", then an upper-case letter for i % 26, then a lower-case one for i /
    // 26, so i = 0 gives fillerAa and i = 27 gives fillerBb. The names stay distinct up to 676 and
    // never equal the short names the tests add.
    for (int i = 0; i < filler; ++i) {
        std::u16string name = u"filler" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                              std::u16string(1, static_cast<char16_t>(u'a' + i / 26));
        d.Add(name, Int(-1));
    }
}

// ---------------------------------------------------------------------------
// Look-up order
// ---------------------------------------------------------------------------

class MivDictionaryLookup : public ::testing::TestWithParam<int> {};

TEST_P(MivDictionaryLookup, NewestFirstAndNthSearch) {
    mivObject holder = NewDict();
    mivDictionary& d = *holder.GetDictionary();
    Fill(d, GetParam());
    // base is where the test's own entries start: x at base, y at base + 1, and the second x at
    // base + 2.
    const int32_t base = d.GetCount();
    d.Add(u"x", Int(1));
    d.Add(u"y", Int(2));
    d.Add(u"x", Int(3));

    ASSERT_NE(d.Find(u"x"), nullptr);
    EXPECT_EQ(d.Find(u"x")->object.GetInt(), 3);
    EXPECT_EQ(d.Find(u"y")->object.GetInt(), 2);
    EXPECT_EQ(d.Find(u"z"), nullptr);
    EXPECT_EQ(d.Find(u"X"), nullptr);  // exact comparison

    struct Case {
        int32_t n;
        int32_t index;  // relative to base, -1 none
    };
    // Positive n counts from the newest and negative n from the oldest. So n = 1 gives base + 2, n
    // = 2 gives base, n = -1 gives base and n = -2 gives base + 2. Zero, any count past the two x
    // entries, and the extreme values all give -1.
    const Case cases[] = {{1, 2}, {2, 0}, {3, -1}, {-1, 0}, {-2, 2}, {-3, -1}, {0, -1},
                          {INT32_MIN, -1}, {INT32_MAX, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(d.FindIndex(u"x", c.n), c.index < 0 ? -1 : base + c.index);
    }
    EXPECT_EQ(d.CountName(u"x"), 2);
    EXPECT_EQ(d.CountName(u"y"), 1);
    EXPECT_EQ(d.CountName(u"none"), 0);

    // Appends after the first look-up are found (the index follows them).
    d.Add(u"x", Int(4));
    EXPECT_EQ(d.Find(u"x")->object.GetInt(), 4);
    // Counting from the oldest, -1 still lands on base even after the newer x is appended.
    EXPECT_EQ(d.FindIndex(u"x", -1), base);
}

// Each value reruns the same checks over a dictionary that already holds that many filler names.
INSTANTIATE_TEST_SUITE_P(SmallAndIndexed, MivDictionaryLookup, ::testing::Values(0, 3, 40));

TEST(MivDictionary, NamesCompareExactlyOverTheWholeLength) {
    mivObject holder = NewDict();
    mivDictionary& d = *holder.GetDictionary();
    Fill(d, 20);
    // withNul is 'a' followed by a NUL, so it differs from "a" only in length, yet each must find
    // its own entry.
    const std::u16string withNul(u"a\0", 2);
    d.Add(u"a", Int(1));
    d.Add(withNul, Int(2));
    // "ab" and "ba" have the same character-sum hash.
    d.Add(u"ab", Int(3));
    d.Add(u"ba", Int(4));
    EXPECT_EQ(d.Find(u"a")->object.GetInt(), 1);
    EXPECT_EQ(d.Find(withNul)->object.GetInt(), 2);
    EXPECT_EQ(d.Find(u"ab")->object.GetInt(), 3);
    EXPECT_EQ(d.Find(u"ba")->object.GetInt(), 4);
    // The hashes are equal, yet each name finds its own entry, so a look-up does not stop at a
    // matching hash. The stored hash is qelUtilities::HashName of the name.
    EXPECT_EQ(d.Find(u"ab")->GetHash(), d.Find(u"ba")->GetHash());
    EXPECT_EQ(d.Find(u"ab")->GetHash(), qelUtilities::HashName(u"ab"));
}

TEST(MivDictionary, ManyNamesAreAllFound) {
    mivObject holder = NewDict();
    mivDictionary& d = *holder.GetDictionary();
    for (int i = 0; i < 5000; ++i) d.Add(mivIntText(i).View(), Int(i));
    // Every seventh name from 4999 down is looked up; "5000", one past the last, must be absent.
    for (int i = 4999; i >= 0; i -= 7) {
        const mivDictEntry* e = d.Find(mivIntText(i).View());
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->object.GetInt(), i);
    }
    EXPECT_EQ(d.Find(u"5000"), nullptr);
}

TEST(MivDictionary, InsertAtPositions) {
    for (int filler : {0, 30}) {
        SCOPED_TRACE(filler);
        mivObject holder = NewDict();
        mivDictionary& d = *holder.GetDictionary();
        Fill(d, filler);
        d.Add(u"n", Int(1));
        d.Add(u"n", Int(2));
        EXPECT_EQ(d.Find(u"n")->object.GetInt(), 2);
        const int32_t count = d.GetCount();
        // Valid positions run from 0 to the count; count + 1 and -1 are refused and leave the
        // count unchanged.
        EXPECT_FALSE(d.InsertAt(u"n", Int(9), count + 1));
        EXPECT_FALSE(d.InsertAt(u"n", Int(9), -1));
        EXPECT_EQ(d.GetCount(), count);
        // At the count: appended, so it is the newest.
        EXPECT_TRUE(d.InsertAt(u"n", Int(3), count));
        EXPECT_EQ(d.Find(u"n")->object.GetInt(), 3);
        // At the front: the oldest.
        EXPECT_TRUE(d.InsertAt(u"n", Int(0), 0));
        EXPECT_EQ(d.EntryAt(0)->object.GetInt(), 0);
        EXPECT_EQ(d.FindIndex(u"n", -1), 0);
        EXPECT_EQ(d.Find(u"n")->object.GetInt(), 3);
        // n now appears four times: 0 at the front, then 1, 2 and 3 in order.
        EXPECT_EQ(d.CountName(u"n"), 4);
    }
}

TEST(MivDictionary, RemoveRenameAndRemoveAll) {
    mivObject holder = NewDict();
    mivDictionary& d = *holder.GetDictionary();
    Fill(d, 12);
    d.Add(u"p", Int(1));
    d.Add(u"q", Int(2));
    d.Add(u"p", Int(3));
    ASSERT_EQ(d.Find(u"p")->object.GetInt(), 3);
    // Removing the last entry, the newest p, uncovers the older p = 1. RemoveAt accepts only 0 to
    // count - 1.
    EXPECT_TRUE(d.RemoveAt(d.GetCount() - 1));
    EXPECT_EQ(d.Find(u"p")->object.GetInt(), 1);
    EXPECT_FALSE(d.RemoveAt(d.GetCount()));
    EXPECT_FALSE(d.RemoveAt(-1));
    EXPECT_TRUE(d.RenameEntry(d.GetCount() - 1, u"p"));  // q becomes p
    // The renamed entry is now the newest p, so it hides p = 1 at once, and q no longer resolves.
    EXPECT_EQ(d.Find(u"p")->object.GetInt(), 2);
    EXPECT_EQ(d.Find(u"q"), nullptr);
    EXPECT_FALSE(d.RenameEntry(99, u"z"));
    // After RemoveAll the dictionary still takes new entries, and look-ups find them.
    d.RemoveAll();
    EXPECT_EQ(d.GetCount(), 0);
    EXPECT_EQ(d.Find(u"p"), nullptr);
    d.Add(u"p", Int(7));
    EXPECT_EQ(d.Find(u"p")->object.GetInt(), 7);
}

TEST(MivDictionary, TruncationThroughTheArrayIsNoticed) {
    mivObject holder = NewDict();
    mivDictionary& d = *holder.GetDictionary();
    Fill(d, 20);
    d.Add(u"t", Int(1));
    d.Add(u"t", Int(2));
    ASSERT_EQ(d.Find(u"t")->object.GetInt(), 2);
    // Remove the last entry through the bare chunked array.
    d.SetCursor(d.GetCount() - 1);
    d.RemoveAtCursor(1);
    // A removal through the cursor, not RemoveAt, still reaches look-ups: t falls back to 1.
    EXPECT_EQ(d.Find(u"t")->object.GetInt(), 1);

    // A bare truncation (entries destroyed by hand), then as many appends:
    // the count is back where it was, but the entries are new.
    const int32_t count = d.GetCount();
    d.EntryAt(count - 1)->~mivDictEntry();
    d.EntryAt(count - 2)->~mivDictEntry();
    d.SetCount(count - 2);
    d.Add(u"u", Int(5));
    d.Add(u"t", Int(7));
    // The count equals the one before the truncation, yet u and the new t = 7 must be found. So a
    // matching count must not let look-ups treat the destroyed entries as current.
    ASSERT_EQ(d.GetCount(), count);
    ASSERT_NE(d.Find(u"u"), nullptr);
    EXPECT_EQ(d.Find(u"u")->object.GetInt(), 5);
    EXPECT_EQ(d.Find(u"t")->object.GetInt(), 7);
}

TEST(MivDictionary, ArrayLevelCopiesDeepCopyEntries) {
    mivObject a = NewDict(), b = NewDict();
    mivObject seq = Seq();
    a.GetDictionary()->Add(u"s", seq);
    // AppendCopy copies deeply: b's s is a new sequence, and the original stays held only by seq
    // and a's entry, so its count is 2.
    b.GetDictionary()->AppendCopy(*a.GetDictionary());
    ASSERT_EQ(b.GetDictionary()->GetCount(), 1);
    const mivDictEntry* e = b.GetDictionary()->Find(u"s");
    ASSERT_NE(e, nullptr);
    EXPECT_NE(e->object.GetSequence(), seq.GetSequence());
    EXPECT_EQ(seq.GetSequence()->GetRefCount(), 2u);
}

TEST(MivDictionary, AddCopiesAndAddMovedMoves) {
    mivObject holder = NewDict();
    mivDictionary& d = *holder.GetDictionary();
    mivObject seq = Seq();
    d.Add(u"copy", seq);
    // Add shares the object: seq and the "copy" entry both hold the sequence.
    EXPECT_EQ(seq.GetSequence()->GetRefCount(), 2u);
    d.AddMoved(u"moved", seq);
    // AddMoved takes seq's hold and leaves seq nil, so "moved" and "copy" hold the same sequence.
    EXPECT_TRUE(seq.IsNil());
    EXPECT_EQ(d.Find(u"moved")->object.GetSequence(), d.Find(u"copy")->object.GetSequence());
    // An entry's own name and object can be added again.
    const mivDictEntry* e = d.Find(u"copy");
    // The name view and the object passed here both live in the dictionary's own entry; the test
    // checks that Add still stores a second "copy".
    d.Add(e->name.View(), e->object);
    EXPECT_EQ(d.CountName(u"copy"), 2);
}

TEST(MivDictionary, ReleaseDestroysEntries) {
    mivObject seq = Seq();
    {
        mivObject holder = NewDict();
        holder.GetDictionary()->Add(u"s", seq);
        EXPECT_EQ(seq.GetSequence()->GetRefCount(), 2u);
    }
    // Leaving the block destroys the dictionary and its entries, so only seq holds the sequence
    // again.
    EXPECT_EQ(seq.GetSequence()->GetRefCount(), 1u);
}

// ---------------------------------------------------------------------------
// Linking
// ---------------------------------------------------------------------------

class MivLinking : public ::testing::Test {
protected:
    // The stack gets its own copy of the object, so the dictionary is held by both the test's
    // object and the stack. A failed ASSERT_EQ ends only PushDict, not the calling test.
    void PushDict(mivObject& dict) {
        mivObject copy;
        copy = dict;
        ASSERT_EQ(stack.Push(copy), mivRC::SUCCESS);
    }
    mivDictStack stack;
    mivDictLinkTable table;
};

TEST_F(MivLinking, CommandBecomesLinkAndBack) {
    mivObject dict = NewDict(u"top");
    dict.GetDictionary()->Add(u"cmd", Int(42));
    PushDict(dict);

    mivObject cmd = Named(mivCreate::CMD, u"cmd");
    cmd.SetAttachedProcs(0x0203);
    cmd.SetPosition(5, 3, 2);
    // The link keeps the attached procs and the text position. Its value 0x01000001 stands for
    // table position 0 and entry index 0, each field stored one above its index.
    ASSERT_EQ(cmd.Link(stack, table), mivRC::SUCCESS);
    EXPECT_EQ(cmd.GetType(), mivType::CMDL);
    EXPECT_EQ(cmd.QueryAction(), mivAction::EXDICT);
    EXPECT_EQ(cmd.GetUInt(), 0x01000001u);  // dictionary 1, entry 1
    EXPECT_EQ(cmd.GetAttachedProcs(), 0x0203);
    EXPECT_EQ(cmd.GetTextOffset(), 5);
    EXPECT_EQ(cmd.GetTokenLength(), 3);
    EXPECT_EQ(cmd.GetSourceIndex(), 2);
    EXPECT_TRUE(dict.GetDictionary()->IsLinked());
    ASSERT_NE(table.Resolve(cmd.GetUInt()), nullptr);
    EXPECT_EQ(table.Resolve(cmd.GetUInt())->object.GetInt(), 42);
    EXPECT_EQ(table.DictionaryOf(cmd.GetUInt()), dict.GetDictionary());
    EXPECT_EQ(table.FindByName(u"top"), 0);
    EXPECT_EQ(table.FindByName(u"other"), -1);
    // The table holds a reference of its own.
    EXPECT_EQ(dict.GetDictionary()->GetRefCount(), 3u);

    // Linking a link changes nothing.
    EXPECT_EQ(cmd.Link(stack, table), mivRC::SUCCESS);
    EXPECT_EQ(cmd.GetType(), mivType::CMDL);

    // Unlinking restores the CMD with its name and attached procs but not its position: the source
    // index goes back to -1 and the offset to 0.
    ASSERT_EQ(cmd.Unlink(table), mivRC::SUCCESS);
    EXPECT_EQ(cmd.GetType(), mivType::CMD);
    EXPECT_EQ(cmd.GetString().View(), u"cmd");
    EXPECT_EQ(cmd.QueryAction(), mivAction::EXDICT);
    EXPECT_EQ(cmd.GetAttachedProcs(), 0x0203);
    EXPECT_EQ(cmd.GetSourceIndex(), -1);
    EXPECT_EQ(cmd.GetTextOffset(), 0);
}

TEST_F(MivLinking, OperatorNameAndNewestDefinitionFromTheTop) {
    mivObject lower = NewDict(u"lower"), upper = NewDict(u"upper");
    lower.GetDictionary()->Add(u"op", Int(1));
    lower.GetDictionary()->Add(u"op", Int(2));
    upper.GetDictionary()->Add(u"other", Int(3));
    PushDict(lower);
    PushDict(upper);
    mivObject opr = Named(mivCreate::OPR, u"op");
    // Only lower has "op", so the search from the top passes over upper and takes lower's newest
    // op, entry index 1. Lower enters the table at position 0, and upper is never recorded.
    ASSERT_EQ(opr.Link(stack, table), mivRC::SUCCESS);
    EXPECT_EQ(opr.GetType(), mivType::OPRL);
    EXPECT_EQ(opr.QueryAction(), mivAction::POPSTK);
    EXPECT_EQ(opr.GetUInt(), 0x01000002u);  // the newest "op", entry index 1
    EXPECT_TRUE(lower.GetDictionary()->IsLinked());
    EXPECT_FALSE(upper.GetDictionary()->IsLinked());
    ASSERT_EQ(opr.Unlink(table), mivRC::SUCCESS);
    EXPECT_EQ(opr.GetType(), mivType::OPR);
}

TEST_F(MivLinking, ResultCodesByType) {
    mivObject dict = NewDict();
    dict.GetDictionary()->Add(u"known", Int(1));
    PushDict(dict);

    struct Case {
        const char* name;
        mivObject object;
        mivResult link;
        mivResult unlink;
    };
    std::vector<Case> cases;
    cases.push_back({"STR", Named(mivCreate::STR, u"known"), mivRC::BAD_OBJ_TYPE,
                     mivRC::BAD_OBJ_TYPE});
    cases.push_back({"INT", Int(1), mivRC::BAD_OBJ_TYPE, mivRC::BAD_OBJ_TYPE});
    cases.push_back({"NIL", mivObject(), mivRC::BAD_OBJ_TYPE, mivRC::BAD_OBJ_TYPE});
    cases.push_back({"unknown CMD", Named(mivCreate::CMD, u"unknown"), mivRC::NO_DICT_ITEM,
                     mivRC::SUCCESS});
    mivObject cmdi = Cmdi(110u);
    cases.push_back({"CMDI", std::move(cmdi), mivRC::SUCCESS, mivRC::SUCCESS});
    mivObject opri = Opri(1u);
    cases.push_back({"OPRI", std::move(opri), mivRC::SUCCESS, mivRC::SUCCESS});
    mivObject mark = Mark(0u);
    cases.push_back({"MARK", std::move(mark), mivRC::BAD_OBJ_TYPE, mivRC::BAD_OBJ_TYPE});
    // A sequence answers its last element's code.
    mivObject seqUnknown = Seq();
    mivObject unknown = Named(mivCreate::CMD, u"unknown");
    seqUnknown.GetSequence()->MoveIn(unknown);
    cases.push_back({"SEQ [unknown]", std::move(seqUnknown), mivRC::NO_DICT_ITEM, mivRC::SUCCESS});
    mivObject seqThenInt = Proc();
    mivObject unknown2 = Named(mivCreate::CMD, u"unknown");
    mivObject five = Int(5);
    seqThenInt.GetSequence()->MoveIn(unknown2);
    seqThenInt.GetSequence()->MoveIn(five);
    cases.push_back({"PROC [unknown 5]", std::move(seqThenInt), mivRC::BAD_OBJ_TYPE,
                     mivRC::BAD_OBJ_TYPE});
    mivObject empty = Seq();
    cases.push_back({"SEQ []", std::move(empty), mivRC::SUCCESS, mivRC::SUCCESS});
    // An unresolvable link.
    mivObject badLink = Make(mivCreate::CMDL, mivValue(0x05000001u));
    cases.push_back({"bad CMDL", std::move(badLink), mivRC::SUCCESS, mivRC::NO_DICT_ITEM});

    // Every case keeps its type through Link, whether the link fails, the name is unknown, or the
    // object is already in link or index form. The bad CMDL links without error, but its
    // dictionary field 5 is past the one-entry table, so Unlink answers NO_DICT_ITEM.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint8_t type = c.object.GetType();
        EXPECT_EQ(c.object.Link(stack, table), c.link);
        EXPECT_EQ(c.object.GetType(), type);
        EXPECT_EQ(c.object.Unlink(table), c.unlink);
    }
}

TEST_F(MivLinking, ContainersLinkTheirElements) {
    mivObject dict = NewDict();
    dict.GetDictionary()->Add(u"a", Int(1));
    dict.GetDictionary()->Add(u"b", Int(2));
    PushDict(dict);

    mivObject inner = Seq();
    mivObject b = Named(mivCreate::OPR, u"b");
    inner.GetSequence()->MoveIn(b);
    mivObject data = Dict();
    data.GetDictionary()->Add(u"entry", Named(mivCreate::CMD, u"a"));
    data.GetDictionary()->Add(u"nested", inner);

    // Add shared inner into data's "nested" entry, so linking data changes inner itself. There "b"
    // is entry index 1, giving 0x01000002.
    ASSERT_EQ(data.Link(stack, table), mivRC::SUCCESS);
    EXPECT_EQ(data.GetDictionary()->Find(u"entry")->object.GetType(), mivType::CMDL);
    EXPECT_EQ(inner.GetSequence()->At(0)->GetType(), mivType::OPRL);
    EXPECT_EQ(inner.GetSequence()->At(0)->GetUInt(), 0x01000002u);
    ASSERT_EQ(data.Unlink(table), mivRC::SUCCESS);
    EXPECT_EQ(inner.GetSequence()->At(0)->GetType(), mivType::OPR);
    EXPECT_EQ(data.GetDictionary()->Find(u"entry")->object.GetString().View(), u"a");
}

TEST_F(MivLinking, SelfContainingAndDeepContainersEnd) {
    mivObject dict = NewDict();
    dict.GetDictionary()->Add(u"a", Int(1));
    PushDict(dict);
    mivObject seq = Seq();
    mivObject a = Named(mivCreate::CMD, u"a");
    seq.GetSequence()->MoveIn(a);
    seq.GetSequence()->AppendShared(seq);  // holds itself
    // A sequence that holds itself still finishes linking and unlinking.
    EXPECT_EQ(seq.Link(stack, table), mivRC::SUCCESS);
    EXPECT_EQ(seq.GetSequence()->At(0)->GetType(), mivType::CMDL);
    EXPECT_EQ(seq.Unlink(table), mivRC::SUCCESS);
    EXPECT_EQ(seq.GetSequence()->At(0)->GetType(), mivType::CMD);
    seq.GetSequence()->EditAt(1)->Clear();  // break the cycle

    // Nesting up to the bound links all the way down; beyond it the walk
    // ends with an error, not a stack overflow.
    mivObject deep = Seq();
    mivObject inner = Named(mivCreate::CMD, u"a");
    deep.GetSequence()->MoveIn(inner);
    const mivSequence* innermost = deep.GetSequence();
    // Each pass wraps deep in one more sequence. At levels == kMaxNesting, deep is exactly
    // kMaxNesting sequences deep and links down to the CMD; after the loop it is kMaxNesting + 11
    // deep.
    for (int levels = 1; levels <= mivObject::kMaxNesting + 10; ++levels) {
        if (levels == mivObject::kMaxNesting) {
            EXPECT_EQ(deep.Link(stack, table), mivRC::SUCCESS);
            EXPECT_EQ(innermost->At(0)->GetType(), mivType::CMDL);
            EXPECT_EQ(deep.Unlink(table), mivRC::SUCCESS);
            EXPECT_EQ(innermost->At(0)->GetType(), mivType::CMD);
        }
        mivObject outer = Seq();
        outer.GetSequence()->MoveIn(deep);
        // outer now owns deep's old tree, and TakeFrom moves it back into deep one level deeper.
        deep.TakeFrom(outer);
    }
    // Past the bound both walks return BAD_OBJ_VAL, and the innermost CMD stays unlinked.
    EXPECT_EQ(deep.Link(stack, table), mivRC::BAD_OBJ_VAL);
    EXPECT_EQ(innermost->At(0)->GetType(), mivType::CMD);
    EXPECT_EQ(deep.Unlink(table), mivRC::BAD_OBJ_VAL);
}

TEST_F(MivLinking, TableKeepsOnePositionPerDictionaryAndStopsAt255) {
    mivObject first = NewDict();
    first.GetDictionary()->Add(u"x", Int(1));
    PushDict(first);
    mivObject c1 = Named(mivCreate::CMD, u"x"), c2 = Named(mivCreate::CMD, u"x");
    ASSERT_EQ(c1.Link(stack, table), mivRC::SUCCESS);
    ASSERT_EQ(c2.Link(stack, table), mivRC::SUCCESS);
    // Two links to the same entry give the same value and use one table slot.
    EXPECT_EQ(c1.GetUInt(), c2.GetUInt());
    EXPECT_EQ(table.GetCount(), 1);

    // Fill the table up to 255 dictionaries.
    std::vector<mivObject> others;
    for (int i = 1; i < 255; ++i) {
        others.push_back(NewDict());
        others.back().GetDictionary()->Add(u"e", Int(i));
        EXPECT_NE(table.MakeLink(others.back().GetDictionary(), 0), 0u);
    }
    EXPECT_EQ(table.GetCount(), 255);
    // A dictionary already in the table keeps its position. The last filler sits at position 254,
    // which gives 0xFF in the top byte, the most that 8 bits hold.
    EXPECT_EQ(table.MakeLink(others.back().GetDictionary(), 0), 0xFF000001u);
    // The 256th: no link, the name stays a CMD (and the table keeps it).
    mivObject last = NewDict();
    last.GetDictionary()->Add(u"y", Int(9));
    PushDict(last);
    mivObject c3 = Named(mivCreate::CMD, u"y");
    // Position 255 would need 0x100 in the top byte, so Link returns SUCCESS but leaves a CMD,
    // even though the table has recorded the dictionary.
    EXPECT_EQ(c3.Link(stack, table), mivRC::SUCCESS);
    EXPECT_EQ(c3.GetType(), mivType::CMD);
    EXPECT_EQ(table.GetCount(), 256);
    EXPECT_EQ(table.PositionOf(last.GetDictionary()), 255);
    // An entry index beyond 24 bits gives no link.
    EXPECT_EQ(table.MakeLink(first.GetDictionary(), 0xFFFFFF), 0u);
    EXPECT_EQ(table.MakeLink(first.GetDictionary(), -1), 0u);
}

TEST_F(MivLinking, ResolveRefusesBadFields) {
    mivObject dict = NewDict();
    dict.GetDictionary()->Add(u"x", Int(1));
    const uint32_t link = table.MakeLink(dict.GetDictionary(), 0);
    ASSERT_EQ(link, 0x01000001u);
    EXPECT_NE(table.Resolve(link), nullptr);
    EXPECT_EQ(table.Resolve(0), nullptr);
    EXPECT_EQ(table.Resolve(0x01000000u), nullptr);  // entry field 0
    EXPECT_EQ(table.Resolve(0x00000001u), nullptr);  // dictionary field 0
    EXPECT_EQ(table.Resolve(0x01000002u), nullptr);  // beyond the entries
    EXPECT_EQ(table.Resolve(0x02000001u), nullptr);  // beyond the table
    EXPECT_EQ(table.At(1), nullptr);
    EXPECT_EQ(table.At(-1), nullptr);
}

TEST_F(MivLinking, TableHoldsAndReleasesItsDictionaries) {
    mivObject dict = NewDict(u"d");
    table.MakeLink(dict.GetDictionary(), 0);
    EXPECT_EQ(dict.GetDictionary()->GetRefCount(), 2u);
    {
        mivDictLinkTable copy;
        // Assign copies the other table's dictionaries and positions and takes a hold on each; the
        // copy gives these up when it is destroyed at the end of the block.
        copy.Assign(&table);
        EXPECT_EQ(dict.GetDictionary()->GetRefCount(), 3u);
        EXPECT_EQ(copy.At(0), dict.GetDictionary());
        EXPECT_EQ(copy.PositionOf(dict.GetDictionary()), 0);
    }
    EXPECT_EQ(dict.GetDictionary()->GetRefCount(), 2u);
    // Assign(nullptr) empties the table and releases its holds.
    table.Assign(nullptr);
    EXPECT_EQ(dict.GetDictionary()->GetRefCount(), 1u);
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(table.PositionOf(dict.GetDictionary()), -1);
}

TEST_F(MivLinking, LinkTopLinksFromTheDeepestAndCompactsTheTable) {
    mivObject dict = NewDict();
    dict.GetDictionary()->Add(u"a", Int(1));
    PushDict(dict);
    mivObjectStack objects;
    mivObject o1 = Named(mivCreate::CMD, u"a"), o2 = Named(mivCreate::CMD, u"zz"), o3 = Int(3),
              o4 = Named(mivCreate::CMD, u"a");
    EXPECT_EQ(objects.Push(o1), mivRC::SUCCESS);
    EXPECT_EQ(objects.Push(o2), mivRC::SUCCESS);
    EXPECT_EQ(objects.Push(o3), mivRC::SUCCESS);
    EXPECT_EQ(objects.Push(o4), mivRC::SUCCESS);
    // The two top objects: INT (BAD_OBJ_TYPE, go on), then CMD a.
    EXPECT_EQ(objects.LinkTop(stack, table, 2), mivRC::SUCCESS);
    EXPECT_EQ(objects.Top()->GetType(), mivType::CMDL);
    // At counts down from the top, so At(3) is o1, the deepest, which a count of 2 does not reach.
    EXPECT_EQ(objects.At(3)->GetType(), mivType::CMD);
    // All: the last one linked is the top (SUCCESS); "zz" does not stop it.
    EXPECT_EQ(objects.LinkTop(stack, table, -1), mivRC::SUCCESS);
    EXPECT_EQ(objects.At(3)->GetType(), mivType::CMDL);
    // At(2) is o2, whose unknown name "zz" stays a CMD.
    EXPECT_EQ(objects.At(2)->GetType(), mivType::CMD);
    // -1 unlinks every object on the stack.
    EXPECT_EQ(objects.UnlinkTop(table, -1), mivRC::SUCCESS);
    EXPECT_EQ(objects.At(3)->GetType(), mivType::CMD);
    EXPECT_EQ(objects.Top()->GetType(), mivType::CMD);
}

// A dictionary emptied for reuse keeps its first entries' names for the
// next appends at the same places: each entry of the refilled dictionary
// has the name it was given (the very text appended), the newest of a name
// is found, the emptying and refilling go on over three rounds, and once
// the dictionary is gone every text is held by its own string alone (no
// hold kept or given up twice). Texts: 0 "x", 1 "y", 2 another "x", 3 "z",
// 4 "w", 5 "v".
TEST(MivDictionary, NamesKeptOverEmptyForReuse) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> rounds;  // the texts appended in each round, in order
    };
    const std::vector<Case> cases = {
        {"the same names in the same order", {{0, 1}, {0, 1}, {0, 1}}},
        {"the names in another order", {{0, 1}, {1, 0}, {0, 1}}},
        {"an equal text of another string", {{0}, {2}, {0}}},
        {"fewer names, then more", {{0, 1, 3}, {0}, {0, 1, 3}}},
        {"more names than are kept", {{0, 1, 3, 4, 5}, {0, 1, 3, 4, 5}, {5, 4, 3, 1, 0}}},
        {"another name first, then the same", {{0, 1}, {3, 1}, {0, 1}}},
        {"one name twice", {{0, 0}, {0, 0}, {0, 2}}},
        {"nothing, then names", {{}, {0, 1}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built afresh for each case so every string starts with one hold; texts 0 and 2 are equal
        // text in two separate strings.
        const std::vector<plat::String> texts = {u"x", u"y", u"x", u"z", u"w", u"v"};
        {
            mivObject holder = Dict();
            mivDictionary& d = *holder.GetDictionary();
            for (size_t round = 0; round < c.rounds.size(); ++round) {
                if (round > 0) {
                    ASSERT_TRUE(d.EmptyForReuse());
                }
                EXPECT_EQ(d.GetCount(), 0);
                const std::vector<int>& names = c.rounds[round];
                for (size_t i = 0; i < names.size(); ++i) {
                    // The value records the round and position, e.g. round 2, position 1 gives 21.
                    mivObject value = Int(static_cast<int32_t>(round * 10 + i));
                    d.AddMovedShared(texts[static_cast<size_t>(names[i])], value);
                }
                ASSERT_EQ(d.GetCount(), static_cast<int32_t>(names.size()));
                for (size_t i = 0; i < names.size(); ++i) {
                    const mivDictEntry& entry = *d.EntryAt(static_cast<int32_t>(i));
                    // Compared by pointer: the entry's name must be the very string appended this
                    // round, not an equal text kept from an earlier round.
                    EXPECT_EQ(entry.name.c_str(), texts[static_cast<size_t>(names[i])].c_str()) << round << " " << i;
                    EXPECT_EQ(entry.object.GetInt(), static_cast<int32_t>(round * 10 + i));
                    // The newest entry of the name is found.
                    size_t newest = i;
                    // The last later name with the same text is the entry Find must return.
                    for (size_t j = i + 1; j < names.size(); ++j)
                        if (texts[static_cast<size_t>(names[j])].View() == entry.name.View()) newest = j;
                    ASSERT_NE(d.Find(entry.name.View()), nullptr);
                    EXPECT_EQ(d.Find(entry.name.View()), d.EntryAt(static_cast<int32_t>(newest)));
                }
                for (const plat::String& text : texts) {
                    uint32_t entries = 0;
                    for (int32_t i = 0; i < d.GetCount(); ++i)
                        if (d.EntryAt(i)->name.c_str() == text.c_str()) ++entries;
                    // Each string has at least its hold from texts plus one per entry named by it;
                    // more may remain from names kept over reuse.
                    EXPECT_GE(text.RefCount(), 1u + entries) << text.ToUtf8();
                }
            }
        }
        // Once the dictionary is gone, only texts holds each string.
        for (const plat::String& text : texts) EXPECT_EQ(text.RefCount(), 1u) << text.ToUtf8();
    }
}

}  // namespace
