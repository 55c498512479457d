/*
 * Tests for qelStringList, which holds its items as pointers into one text buffer it owns. The
 * tests cover splitting text by delimiter characters, growing, copying, inserting and removing
 * items, look-up by whole string or by prefix, and loading and saving files with their encoding.
 * Many cases take the source from the list's own text, or make that text grow while earlier items
 * are still in use. These cases check that items stay readable after the buffer is replaced or
 * moved. The span-replacement functions are tested at the end, with a list as the source of the
 * new text.
 */
#include "foundation/StringList.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/FatalError.h"
#include "foundation/FieldString.h"
#include "TempDir.h"

namespace {

// Joins the items with '|' so a whole list can be compared as one string; empty items show as
// adjacent bars, so three items "a", "", "b" give "a||b".
std::u16string Items(qelStringList& list) {
    std::u16string out;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        if (i) out += u'|';
        out += list.GetText(i);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Splitting

struct SplitCase {
    const char16_t* text;
    const char16_t* delimiters;
    // When true, runs of delimiters yield no empty items: "a,,b" gives two items instead of three.
    bool tokenMode;
    const char16_t* expected;  // items joined with '|'
    // Kept apart from expected because "" cannot tell an empty list from a list of one empty item.
    int count;
};

class StringListSplitTest : public ::testing::TestWithParam<SplitCase> {};

// Delimiters and tokenMode are set before SetText because the split happens when the text is set;
// changing delimiters later does not re-split the existing items, as SetTextFromOwnItem shows.
TEST_P(StringListSplitTest, Splits) {
    const SplitCase& c = GetParam();
    qelStringList list;
    list.SetDelimiters(c.delimiters);
    list.tokenMode = c.tokenMode;
    list.SetText(c.text);
    EXPECT_EQ(list.GetCount(), c.count);
    EXPECT_EQ(Items(list), std::u16string(c.expected));
}

// A trailing delimiter adds no empty item ("a,b," gives 2), but a leading one does (",a" gives ""
// and "a"). Empty delimiters keep the whole text as a single item, and empty text gives no items
// at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringListSplitTest,
    ::testing::Values(SplitCase{u"a,,b", u",", false, u"a||b", 3},
                      SplitCase{u"a,,b", u",", true, u"a|b", 2},
                      SplitCase{u"a,b,", u",", false, u"a|b", 2},
                      SplitCase{u",a", u",", false, u"|a", 2},
                      SplitCase{u",,a,,", u",", true, u"a", 1},
                      SplitCase{u"", u",", false, u"", 0},
                      SplitCase{u",,,", u",", true, u"", 0},
                      SplitCase{u"one two\tthree", u" \t", false, u"one|two|three", 3},
                      SplitCase{u"whole", u"", false, u"whole", 1}));

// The default delimiter is one space. Indexes past the end or below zero return empty text instead
// of failing, and a null text leaves the list empty.
TEST(StringListTest, DefaultsAndEmptyItemOutOfRange) {
    qelStringList list;
    EXPECT_EQ(std::u16string(list.GetDelimiters()), u" ");
    EXPECT_FALSE(list.tokenMode);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(std::u16string(list.GetText(0)), u"");
    list.SetText(u"a b");
    EXPECT_EQ(std::u16string(list.GetText(2)), u"");
    EXPECT_EQ(std::u16string(list.GetText(-1)), u"");
    EXPECT_EQ(list.GetString(1), u"b");
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    list.SetText(static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(StringListTest, SetTextFromOwnItem) {
    qelStringList list;
    list.SetText(u"x y,z");
    list.SetDelimiters(u",");
    // The argument points into the text that SetText replaces, so that item must be read before
    // the old text is dropped. "y,z" is then split by the new "," into two items.
    list.SetText(list.GetText(1));  // the item "y,z" of the text being replaced
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(Items(list), u"y|z");
}

TEST(StringListTest, FieldStringDelimitersAreKept) {
    qelStringList list;
    {
        qelFieldString field(u"a;b;c");
        field.delimiters = u";";
        // The block ends the field string before the list is used again, so the list must keep its
        // own copy of ";" for the later SetText.
        list.SetFromFieldString(field);
    }  // the field string is gone; the list still splits with ";"
    EXPECT_EQ(Items(list), u"a|b|c");
    list.SetText(u"d;e");
    EXPECT_EQ(Items(list), u"d|e");
}

TEST(StringListTest, TextFromBufferCopiedOrAdopted) {
    qelByteBuffer buffer;
    buffer.AppendText(u"p q r", -1);
    qelStringList list;
    // true copies the buffer's bytes and leaves the buffer intact. false hands the block to the
    // list, which leaves the buffer with no data.
    list.SetTextFromBuffer(buffer, true);
    EXPECT_EQ(Items(list), u"p|q|r");
    EXPECT_NE(buffer.GetData(), nullptr);

    void* block = buffer.GetData();
    list.SetTextFromBuffer(buffer, false);
    EXPECT_EQ(buffer.GetData(), nullptr);  // the list took the block
    EXPECT_EQ(Items(list), u"p|q|r");
    (void)block;

    // An odd byte count: the last byte is no character.
    qelByteBuffer odd;
    // Seven bytes of UTF-16: three characters 'a', ' ', 'b' and one stray byte, which is dropped
    // instead of read as half a character.
    odd.AppendBytes("a\0 \0b\0X", 7);
    list.SetTextFromBuffer(odd, true);
    EXPECT_EQ(Items(list), u"a|b");
}

// ---------------------------------------------------------------------------
// Appending

TEST(StringListTest, AppendKeepsEarlierItemsWhenTheTextGrows) {
    qelStringList list;
    std::vector<std::u16string> expected;
    // 2000 appends make the text grow many times; sampling every 97th item afterwards checks that
    // the earlier item pointers were moved with the text.
    for (int i = 0; i < 2000; ++i) {
        plat::String s = plat::String::Format(u"item%d", i);
        // Append returns a pointer to the new item inside the list's text.
        char16_t* item = list.Append(s.c_str());
        EXPECT_EQ(std::u16string(item), s.ToStd());
        expected.push_back(s.ToStd());
    }
    ASSERT_EQ(list.GetCount(), 2000);
    for (int i = 0; i < 2000; i += 97) EXPECT_EQ(list.GetText(i), expected[i]);
    EXPECT_EQ(list.GetText(1999), expected[1999]);
}

TEST(StringListTest, AppendWithLengthAndEmpty) {
    qelStringList list;
    // A length of 3 takes only "abc". A length of -1 reads up to the terminator. A null source
    // with any length gives one empty item, so three items result.
    list.Append(u"abcdef", 3);
    list.Append(u"", -1);
    list.Append(nullptr, 5);
    EXPECT_EQ(Items(list), u"abc||");
}

TEST(StringListTest, AppendOwnItemToItself) {
    qelStringList list;
    list.SetText(u"seed other");
    // Each source is an item of the list itself while appending may move the text. Even i appends
    // item 0 and odd i appends item 1, so i=298 puts "seed" at 300 and i=299 puts "other" at 301,
    // for 302 in all.
    for (int i = 0; i < 300; ++i) list.Append(list.GetText(i % 2 ? 1 : 0));
    ASSERT_EQ(list.GetCount(), 302);
    EXPECT_EQ(std::u16string(list.GetText(301)), u"other");
    EXPECT_EQ(std::u16string(list.GetText(300)), u"seed");
    EXPECT_EQ(std::u16string(list.GetText(0)), u"seed");
    // Part of an own item.
    list.Append(list.GetText(0) + 1, 2);
    EXPECT_EQ(std::u16string(list.GetText(302)), u"ee");
}

TEST(StringListTest, AppendRanges) {
    qelStringList list;
    const char16_t* base = u"alpha beta gamma";
    const int32_t offsets[] = {0, 6, 11, -1};
    const int32_t lengths[] = {5, 4, 5, 0};
    // With a count of -1 the ranges are read until an offset of -1. The return value is the number
    // of items appended, here 3.
    EXPECT_EQ(list.AppendRanges(base, offsets, lengths, -1), 3);
    EXPECT_EQ(Items(list), u"alpha|beta|gamma");
    // A count of 1 takes only the first range, "alpha", so the list grows from 3 to 4 items.
    EXPECT_EQ(list.AppendRanges(base, offsets, lengths, 1), 1);
    EXPECT_EQ(list.GetCount(), 4);
    // Ranges of the list's own text.
    const int32_t own[] = {1};
    const int32_t ownLength[] = {3};
    // Offset 1, length 3 of item 0 "alpha" gives "lph", even though the source lies in the text
    // being appended to.
    list.AppendRanges(list.GetText(0), own, ownLength, 1);
    EXPECT_EQ(std::u16string(list.GetText(4)), u"lph");
}

TEST(StringListTest, JoinWithAndWithoutSeparator) {
    qelStringList list;
    list.SetText(u"a bb c");
    qelByteBuffer buffer;
    // Join appends to the buffer without clearing it and puts the separator after every item, the
    // last included. "a, bb, c, " is 10 UTF-16 units, so GetLength counts 20 bytes.
    list.Join(buffer, u", ");
    EXPECT_EQ(std::u16string(buffer.GetText()), u"a, bb, c, ");
    EXPECT_EQ(buffer.GetLength(), 20u);
    list.Join(buffer, nullptr);
    EXPECT_EQ(std::u16string(buffer.GetText()), u"a, bb, c, abbc");

    // Into the list's own text: the items stay readable.
    list.Join(list.GetTextBuffer(), u"+");
    EXPECT_EQ(Items(list), u"a|bb|c");
    const char16_t* joined = list.GetText(2) + 2;  // behind "c" and its zero
    EXPECT_EQ(std::u16string(joined), u"a+bb+c+");
}

// ---------------------------------------------------------------------------
// Copying between lists

TEST(StringListTest, CopyRangeTakesItsOwnText) {
    qelStringList other;
    other.SetText(u"w x y z");
    qelStringList list;
    list.SetText(u"old");
    // CopyRange replaces the list's items with count items from start and returns how many were
    // copied. The test then overwrites the source to show the copied text is the list's own.
    EXPECT_EQ(list.CopyRange(other, 1, 2), 2);
    other.SetText(u"1 2 3 4 5 6 7 8 9");  // overwrites the other's text
    EXPECT_EQ(Items(list), u"x|y");
    // Items 7 and 8 are the last two of nine, so a count of 10 is cut to 2. A start of 9 is past
    // the end and copies nothing.
    EXPECT_EQ(list.CopyRange(other, 7, 10), 2);
    EXPECT_EQ(Items(list), u"8|9");
    EXPECT_EQ(list.CopyRange(other, 9, 1), 0);
    list.CopyAll(other);
    EXPECT_EQ(list.GetCount(), 9);
    // Copying from the list itself must read items 2 and 3 before its text is replaced.
    list.CopyRange(list, 2, 2);  // from itself
    EXPECT_EQ(Items(list), u"3|4");
    qelStringList assigned;
    // After Assign, the copy keeps its items when the original is changed.
    assigned.Assign(list);
    list.SetText(u"gone");
    EXPECT_EQ(Items(assigned), u"3|4");
}

TEST(StringListTest, InsertRangeAfterTheCursor) {
    qelStringList list;
    list.SetText(u"a b c");
    qelStringList other;
    other.SetText(u"x y");
    list.SetCursor(0);
    // InsertRange puts the items after the cursor and returns the new count. A count of -1 means
    // up to the end, and the cursor stays on "a".
    EXPECT_EQ(list.InsertRange(other, 0, -1, false), 5);
    EXPECT_EQ(Items(list), u"a|x|y|b|c");
    EXPECT_EQ(list.GetCursor(), 0);
    // atEnd: the text goes behind, the items still after the cursor.
    list.SetCursor(-1);
    EXPECT_EQ(list.InsertRange(other, 1, 1, true), 6);
    EXPECT_EQ(Items(list), u"y|a|x|y|b|c");
    // A start past the other list's end, or a count of 0, inserts nothing and the count stays 6.
    EXPECT_EQ(list.InsertRange(other, 5, 1, true), 6);
    EXPECT_EQ(list.InsertRange(other, 0, 0, true), 6);
    // Everything is still in order inside the text.
    qelStringList copy;
    copy.CopyAll(list);
    EXPECT_EQ(Items(copy), u"y|a|x|y|b|c");
}

TEST(StringListTest, InsertRangeFromUnorderedOrOwnList) {
    qelStringList other;
    other.SetText(u"d c b a");
    // Sort reorders the item pointers but not the text, so the copies below must not assume that
    // items follow one another in the text.
    other.Sort();  // items no longer in text order
    EXPECT_EQ(Items(other), u"a|b|c|d");
    qelStringList list;
    list.CopyRange(other, 1, 3);
    EXPECT_EQ(Items(list), u"b|c|d");
    // Appending the list to itself doubles it; the source items must be read before the text
    // grows.
    list.AppendAll(list);
    EXPECT_EQ(Items(list), u"b|c|d|b|c|d");
}

TEST(StringListTest, AppendAllKeepsTheCursor) {
    qelStringList list;
    list.SetText(u"a b");
    list.SetCursor(0);
    qelStringList other;
    other.SetText(u"c d");
    // AppendAll returns the new count and leaves the cursor where it was.
    EXPECT_EQ(list.AppendAll(other), 4);
    EXPECT_EQ(Items(list), u"a|b|c|d");
    EXPECT_EQ(list.GetCursor(), 0);
    qelStringList empty;
    empty.AppendAll(other);
    EXPECT_EQ(Items(empty), u"c|d");
}

TEST(StringListTest, RemoveRangeAndPositions) {
    qelStringList list;
    list.SetText(u"0 1 2 3 4 5");
    list.SetCursor(5);
    // Removing items 1 and 2, both before the cursor at 5, moves the cursor down to 3 so it stays
    // on "5".
    EXPECT_EQ(list.RemoveRange(1, 2), 4);
    EXPECT_EQ(Items(list), u"0|3|4|5");
    EXPECT_EQ(list.GetCursor(), 3);
    // A start equal to the count removes nothing. A count of -1 removes from the start to the end.
    EXPECT_EQ(list.RemoveRange(4, 1), 4);
    EXPECT_EQ(list.RemoveRange(2, -1), 2);
    EXPECT_EQ(Items(list), u"0|3");

    list.SetText(u"a b c d e");
    qelPtrList positions;
    positions.AppendItem(0);
    positions.AppendItem(3);
    // Positions 0 and 3 remove "a" and "d"; the return value is the remaining count.
    EXPECT_EQ(list.RemovePositions(positions), 3);
    EXPECT_EQ(Items(list), u"b|c|e");
}

TEST(StringListTest, NormalizeRebuildsOutOfOrderText) {
    qelStringList list;
    list.SetText(u"c a b");
    list.Sort();
    list.SetCursor(1);
    // Normalize rebuilds the text in item order after Sort and keeps the cursor at 1.
    list.Normalize();
    EXPECT_EQ(Items(list), u"a|b|c");
    EXPECT_EQ(list.GetCursor(), 1);
    // The text is now in item order: copying the span of items 1..2 works.
    const char16_t* first = list.GetText(0);
    EXPECT_LT(first, list.GetText(1));
    EXPECT_LT(list.GetText(1), list.GetText(2));
    // The text is already in item order, so the second call keeps the same text, and item 0 keeps
    // its address.
    list.Normalize();  // already ordered: unchanged
    EXPECT_EQ(list.GetText(0), first);
}

// ---------------------------------------------------------------------------
// Look-up

TEST(StringListTest, FindComparesWholeStrings) {
    qelStringList list;
    list.SetText(u"INT DEC int");
    const char16_t* key = u"int";
    // Find compares case-sensitively, so "int" matches item 2 and not "INT". The prefix "in"
    // matches nothing.
    EXPECT_EQ(list.Find(reinterpret_cast<qelPtrList::Item>(key)), 2);
    const char16_t* missing = u"in";
    EXPECT_EQ(list.Find(reinterpret_cast<qelPtrList::Item>(missing)), -1);
    // Compare returns a sign of ordering between the two strings: "a" is before "b", and "ab" is
    // after its prefix "a".
    EXPECT_LT(list.Compare(reinterpret_cast<qelPtrList::Item>(u"a"),
                           reinterpret_cast<qelPtrList::Item>(u"b")),
              0);
    EXPECT_GT(list.Compare(reinterpret_cast<qelPtrList::Item>(u"ab"),
                           reinterpret_cast<qelPtrList::Item>(u"a")),
              0);
    qelPtrList* made = nullptr;
    // CreateNew makes a new list of the same class, and the caller deletes it.
    list.CreateNew(made);
    EXPECT_NE(dynamic_cast<qelStringList*>(made), nullptr);
    delete made;
}

TEST(StringListTest, PrefixListFindsTheItemTheTextBeginsWith) {
    qelPrefixStringList list;
    list.SetText(u"INT DEC");
    const char16_t* text = u"int:5";
    // The prefix list finds the item the given text begins with, regardless of case: "int:5"
    // matches "INT" and "Dec:1.5" matches "DEC". "IN", shorter than any item, finds none.
    EXPECT_EQ(list.Find(reinterpret_cast<qelPtrList::Item>(text)), 0);
    const char16_t* dec = u"Dec:1.5";
    EXPECT_EQ(list.Find(reinterpret_cast<qelPtrList::Item>(dec)), 1);
    const char16_t* shorter = u"IN";
    EXPECT_EQ(list.Find(reinterpret_cast<qelPtrList::Item>(shorter)), -1);
    qelPtrList* made = nullptr;
    list.CreateNew(made);
    EXPECT_NE(dynamic_cast<qelPrefixStringList*>(made), nullptr);
    delete made;
}

// ---------------------------------------------------------------------------
// Files

class StringListFileTest : public xmivtest::TempDirTest {
protected:
    std::string PathOf(const char* name) const { return Native(name); }
    std::string Write(const char* name, const std::string& bytes) const {
        Put(name, bytes);
        return Native(name);
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(StringListFileTest, LoadFileRemovesCarriageReturns) {
    const std::string path = Write("lines.txt", "first\r\n\r\nthird\r\n");
    qelStringList list;
    // With "\n" as the delimiter the carriage returns are removed, so the blank line becomes an
    // empty item. The file is reported as single-byte, while the list holds the text as UTF-16.
    list.LoadFile(plat::String::FromUtf8(path), u"\n");
    EXPECT_EQ(Items(list), u"first||third");
    EXPECT_EQ(list.GetFileEncoding(), qelTextKindSingleByte);
    EXPECT_EQ(list.GetTextBuffer().GetKind(), qelTextKindUtf16);
    // Blank-delimited: the carriage returns stay.
    list.LoadFile(plat::String::FromUtf8(path), u" ");
    EXPECT_EQ(list.GetCount(), 1);
}

TEST_F(StringListFileTest, LoadFileDecodesUtf8AndUtf16) {
    // EF BB BF at the start marks UTF-8, and the two bytes of "é" become one character.
    const std::string utf8 = Write("u8.txt", "\xEF\xBB\xBF" "caf\xC3\xA9 x");
    qelStringList list;
    list.LoadFile(plat::String::FromUtf8(utf8), u" ");
    EXPECT_EQ(Items(list), u"caf\u00e9|x");

    // FF FE marks little-endian UTF-16, so the 8 bytes hold the BOM and three characters.
    const std::string utf16 = Write("u16.txt", std::string("\xFF\xFE" "a\0,\0b\0", 8));
    list.LoadFile(plat::String::FromUtf8(utf16), u",");
    EXPECT_EQ(Items(list), u"a|b");
    list.Append(u"more");  // the loaded text keeps growing normally
    EXPECT_EQ(Items(list), u"a|b|more");
}

TEST_F(StringListFileTest, LoadFileOfUnknownEncodingLeavesTheListEmpty) {
    // A byte above 0x7F that is not UTF-8 with mixed line ends.
    const std::string path = Write("bad.txt", "a\xE9\r\nb\nc");
    qelStringList list;
    list.SetText(u"previous items");
    list.LoadFile(plat::String::FromUtf8(path), u"\n");
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetFileEncoding(), qelTextKindUnknown);
    list.Append(u"after");
    EXPECT_EQ(Items(list), u"after");
}

TEST_F(StringListFileTest, LoadFileOfMissingFileThrows) {
    qelStringList list;
    int32_t code = 0;
    try {
        // The failure is thrown as a pointer to qelFatalError, which the catcher must Delete. Its
        // code is qelErrFileOpen, and the list stays empty.
        list.LoadFile(plat::String::FromUtf8(Dir() + "/missing.txt"), u"\n");
    } catch (qelFatalError* err) {
        code = err->code;
        err->Delete();
    }
    EXPECT_EQ(code, qelErrFileOpen);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(StringListFileTest, SaveFileSingleByteOrUtf8) {
    qelStringList list;
    list.SetDelimiters(u"\n");
    list.SetText(u"caf\u00e9\n\u20ac");
    const std::string narrow = PathOf("narrow.txt");
    // Each item is written followed by the delimiter. All three characters fit in one byte here,
    // so the return value is the byte count: 4 + 1 + 1 + 1 = 7.
    EXPECT_EQ(list.SaveFile(plat::String::FromUtf8(narrow)), 7u);
    EXPECT_EQ(Read(narrow), std::string("caf\xE9\n\x80\n"));

    list.Append(u"\u4e00");
    const std::string wide = PathOf("wide.txt");
    // Once an item has a character that fits in no single byte, the file is written as UTF-8 with
    // a BOM. The return value still equals the file size.
    const uint32_t written = list.SaveFile(plat::String::FromUtf8(wide));
    const std::string bytes = Read(wide);
    EXPECT_EQ(written, bytes.size());
    EXPECT_EQ(bytes, std::string("\xEF\xBB\xBF" "caf\xC3\xA9\n\xE2\x82\xAC\n\xE4\xB8\x80\n"));

    // Round trip through LoadFile.
    qelStringList back;
    back.LoadFile(plat::String::FromUtf8(wide), u"\n");
    EXPECT_EQ(Items(back), u"caf\u00e9|\u20ac|\u4e00");
    EXPECT_EQ(back.GetFileEncoding(), qelTextKindUtf8);
}

// ---------------------------------------------------------------------------
// Span replacement

TEST(StringReplaceSpansTest, ReplacesEachSpanByItsItem) {
    plat::String s(u"a-b");
    const int32_t offsets[] = {0, 2};
    const int32_t lengths[] = {1, 1};
    qelStringList items;
    items.SetText(u"x yz");
    // Span i is replaced by item i: offsets 0 and 2 of "a-b" become "x" and "yz". A null list
    // leaves the string unchanged.
    qelStringReplaceSpans(s, offsets, lengths, &items);
    EXPECT_EQ(s, u"x-yz");
    qelStringReplaceSpans(s, offsets, lengths, nullptr);
    EXPECT_EQ(s, u"x-yz");
}

TEST(StringReplaceSpansTest, SameTextForNSpans) {
    plat::String s(u"a-b-c");
    const int32_t offsets[] = {0, 2, 4};
    const int32_t lengths[] = {1, 1, 1};
    // The last argument is how many spans get the text; 0 changes nothing. Then 2 replaces only
    // the first two spans.
    qelStringReplaceSpansWith(s, offsets, lengths, u"<>", 0);
    EXPECT_EQ(s, u"a-b-c");
    qelStringReplaceSpansWith(s, offsets, lengths, u"<>", 2);
    EXPECT_EQ(s, u"<>-<>-c");
    // Empty text for the first span removes the '<' at offset 0, which gives ">-<>-c".
    qelStringReplaceSpansWith(s, offsets, lengths, u"", 1);
    EXPECT_EQ(s, u">-<>-c");
}

TEST(StringReplaceSpansTest, SpansOutsideTheStringAreClamped) {
    plat::String s(u"abc");
    const int32_t offsets[] = {2, 1, 50};
    const int32_t lengths[] = {5, 1, 3};
    qelStringList items;
    items.SetDelimiters(u",");
    items.SetText(u"X,Y,Z");
    // The expected "abXYZ" shows the clamping: offset 2 with length 5 is cut to "c" and becomes
    // "X". Offset 1 lies before that span's end and offset 50 lies past the string, so "Y" and "Z"
    // are inserted at the end instead of replacing anything.
    qelStringReplaceSpans(s, offsets, lengths, &items);
    EXPECT_EQ(s, u"abXYZ");
}

}  // namespace
