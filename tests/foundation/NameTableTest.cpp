/*
 * Tests a chunked table of entries that each hold a hash, a name and a value, covering adding,
 * lookup by hash then name, range removal, copying, inserting, rehashing and joining names into
 * text. The fixture's Fill gives entries the values 0, 1, 2… in the order they are added. Names
 * renders the whole table as one comma-separated string, so each test can check the full order in
 * a single assertion. Several tests clear the source table after copying to show that the copies
 * keep their own names.
 */
#include "foundation/NameTable.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/ByteBuffer.h"
#include "foundation/PtrList.h"
#include "foundation/StringList.h"
#include "foundation/Utilities.h"

namespace {

class NameTableTest : public ::testing::Test {
protected:
    // Each value records the entry's original position, so later tests can tell which entry ended
    // up where after removals or inserts.
    void Fill(std::initializer_list<const char16_t*> names) {
        int32_t v = 0;
        for (const char16_t* n : names) table.Add(n, v++);
    }
    // No separator follows the last name, and an empty name shows as an empty field, as in
    // "c,a,,b,c".
    static std::u16string Names(const qelNameTable& t) {
        std::u16string out;
        for (int32_t i = 0; i < t.GetCount(); ++i) {
            if (i) out += u',';
            out += t.EntryAt(i)->name.View();
        }
        return out;
    }
    qelNameTable table;
};

TEST_F(NameTableTest, AddStoresHashNameAndValue) {
    qelNameEntry* e = table.Add(u"AB", 17);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->hash, 131u);
    EXPECT_EQ(e->name, u"AB");
    EXPECT_EQ(e->value, 17);
    EXPECT_EQ(table.GetCount(), 1);
    EXPECT_EQ(table.EntryAt(0), e);
    // Out-of-range positions return null, both past the count and below zero.
    EXPECT_EQ(table.EntryAt(1), nullptr);
    EXPECT_EQ(table.EntryAt(-1), nullptr);
}

TEST_F(NameTableTest, FindComparesHashThenName) {
    Fill({u"AB", u"x", u"BA", u"x"});  // AB and BA share the hash 131
    EXPECT_EQ(table.Find(u"BA"), 2);
    EXPECT_EQ(table.Find(u"AB"), 0);
    // The second argument is the start index: from 2, the second "x" at 3 is found, and a start of
    // -5 still finds the first "x" at 1.
    EXPECT_EQ(table.Find(u"x", 2), 3);
    EXPECT_EQ(table.Find(u"x", -5), 1);
    EXPECT_EQ(table.Find(u"ab"), -1);  // case-sensitive
    EXPECT_EQ(table.Find(u"AB", 1), -1);
    EXPECT_EQ(table.Find(u"nothing"), -1);

    // The virtual comparison: equal hash compares names, else -1.
    qelNameEntry a{131, 0, u"AB"}, b{131, 0, u"BA"}, c{5, 0, u"AB"};
    EXPECT_LT(table.Compare(&a, &b), 0);
    EXPECT_GT(table.Compare(&b, &a), 0);
    EXPECT_EQ(table.Compare(&a, &a), 0);
    // When the hashes differ, the result is -1 even though c's name equals a's.
    EXPECT_EQ(table.Compare(&a, &c), -1);
    // The chunked array's own Find goes through it.
    EXPECT_EQ(table.qelChunkArray::Find(&b, 0), 2);
}

TEST_F(NameTableTest, RemoveRangeKeepsCursorPosition) {
    Fill({u"a", u"b", u"c", u"d", u"e"});
    table.SetCursor(1);
    // The call returns the new count: removing c and d from five entries leaves 3, and the cursor
    // at 1, before the range, stays put.
    EXPECT_EQ(table.RemoveRange(2, 2), 3);
    EXPECT_EQ(Names(table), u"a,b,e");
    EXPECT_EQ(table.GetCursor(), 1);
    EXPECT_EQ(table.RemoveRange(3, 1), 3);  // start at the count: nothing
    // A count of -1 removes everything from index 1 to the end.
    EXPECT_EQ(table.RemoveRange(1, -1), 1);
    EXPECT_EQ(Names(table), u"a");
}

TEST_F(NameTableTest, TruncateAndRemoveAll) {
    Fill({u"a", u"b", u"c"});
    table.Truncate(2);
    EXPECT_EQ(Names(table), u"a,b");
    // A length above the count leaves the table unchanged.
    table.Truncate(5);
    EXPECT_EQ(table.GetCount(), 2);
    table.Truncate(0);
    EXPECT_EQ(table.GetCount(), 0);
    table.Add(u"again", 1);
    table.RemoveAll();
    EXPECT_EQ(table.GetCount(), 0);
}

TEST_F(NameTableTest, AssignCopiesEntriesAndIgnoresItself) {
    Fill({u"a", u"b"});
    qelNameTable copy;
    copy.Add(u"old", 9);
    // Assign replaces the target's own "old" entry rather than appending to it.
    copy.Assign(table);
    table.RemoveAll();
    EXPECT_EQ(Names(copy), u"a,b");
    EXPECT_EQ(copy.EntryAt(1)->value, 1);
    copy.Assign(copy);
    EXPECT_EQ(Names(copy), u"a,b");
}

TEST_F(NameTableTest, InsertAtTakesHashAndNameButNotValue) {
    Fill({u"a", u"b", u"c"});
    // The source entry is the table's own and shifts when the new entry goes in front of it, yet
    // the inserted copy gets value 0.
    qelNameEntry* e = table.InsertAt(table.EntryAt(2), 0);  // own entry, which moves
    EXPECT_EQ(Names(table), u"c,a,b,c");
    EXPECT_EQ(e, table.EntryAt(0));
    EXPECT_EQ(e->value, 0);
    EXPECT_EQ(e->hash, qelUtilities::HashName(u"c"));
    // A null source inserts an entry with an empty name, and position 100 appends at the end.
    table.InsertAt(nullptr, 2);
    EXPECT_EQ(Names(table), u"c,a,,b,c");
    table.InsertAt(nullptr, 100);
    EXPECT_EQ(table.GetCount(), 6);
    EXPECT_EQ(table.Find(u"b"), 3);
}

TEST_F(NameTableTest, InsertFromOtherAndItself) {
    Fill({u"a", u"b"});
    qelNameTable other;
    other.Add(u"x", 5);
    EXPECT_EQ(table.InsertFrom(other, 1), 3);
    EXPECT_EQ(Names(table), u"a,x,b");
    EXPECT_EQ(table.EntryAt(1)->value, 5);
    // The three entries are copied as they were before the insert, so the count becomes 6.
    EXPECT_EQ(table.InsertFrom(table, 3), 6);
    EXPECT_EQ(Names(table), u"a,x,b,a,x,b");
}

TEST_F(NameTableTest, RemovePositions) {
    Fill({u"a", u"b", u"c", u"d"});
    qelPtrList positions;
    // Positions are given out of order, and the remaining "c" keeps its value 2.
    positions.AppendItem(3);
    positions.AppendItem(1);
    EXPECT_EQ(table.RemovePositions(positions), 2);
    EXPECT_EQ(Names(table), u"a,c");
    EXPECT_EQ(table.EntryAt(1)->value, 2);
}

TEST_F(NameTableTest, RehashRecomputesChangedNames) {
    Fill({u"a"});
    // Writing the name directly leaves the stored hash stale, so Find misses until Rehash
    // recomputes it.
    table.EntryAt(0)->name = u"AB";
    EXPECT_EQ(table.Find(u"AB"), -1);
    table.Rehash();
    EXPECT_EQ(table.Find(u"AB"), 0);
}

TEST_F(NameTableTest, JoinNamesAppendsTerminatedText) {
    qelByteBuffer buffer;
    table.JoinNames(buffer, u";");
    // Even with no entries, the buffer holds a readable zero-terminated empty text.
    EXPECT_EQ(buffer.GetLength(), 0u);
    ASSERT_NE(buffer.GetText(), nullptr);
    EXPECT_EQ(buffer.GetText()[0], 0);

    Fill({u"one", u"two"});
    buffer.AppendText(u">", 1);
    table.JoinNames(buffer, u";");
    EXPECT_EQ(std::u16string(buffer.GetText()), u">one;two;");
    // A null separator joins the names with nothing between them.
    table.JoinNames(buffer, nullptr);
    EXPECT_EQ(std::u16string(buffer.GetText()), u">one;two;onetwo");
}

TEST_F(NameTableTest, AddFromList) {
    qelStringList list;
    list.SetText(u"p q r s");
    // The call returns the number of names added; count -1 takes the rest of the list, a start
    // past the end adds none, and the values are 0.
    EXPECT_EQ(table.AddFromList(list, 1, 2), 2);
    EXPECT_EQ(Names(table), u"q,r");
    EXPECT_EQ(table.AddFromList(list, 2, -1), 2);
    EXPECT_EQ(Names(table), u"q,r,r,s");
    EXPECT_EQ(table.AddFromList(list, 9, 1), 0);
    EXPECT_EQ(table.EntryAt(0)->value, 0);
    EXPECT_EQ(table.Find(u"s"), 3);
}

TEST_F(NameTableTest, BaseCopyOperationsMakeOwnCopies) {
    Fill({u"a", u"b", u"c"});
    qelNameTable target;
    target.AppendCopy(table);
    target.SetCursor(-1);
    // With the cursor at -1, the one entry taken from index 2 goes to the front.
    target.InsertRangeAtCursor(table, 2, 1);
    table.RemoveAll();  // the copies must not share the names' storage
    EXPECT_EQ(Names(target), u"c,a,b,c");
    // The first occurrence is kept, so the trailing "c" is removed.
    target.RemoveDuplicates();
    EXPECT_EQ(Names(target), u"c,a,b");

    qelChunkArray* made = nullptr;
    target.CreateNew(made);
    ASSERT_NE(dynamic_cast<qelNameTable*>(made), nullptr);
    delete made;
}

TEST_F(NameTableTest, ManyEntriesAcrossBlocks) {
    // 500 entries span several blocks, and truncating to 100 drops "n499".
    for (int i = 0; i < 500; ++i) table.Add(plat::String::Format(u"n%d", i), i);
    EXPECT_EQ(table.Find(u"n499"), 499);
    EXPECT_EQ(table.EntryAt(250)->value, 250);
    table.Truncate(100);
    EXPECT_EQ(table.Find(u"n499"), -1);
}

}  // namespace
