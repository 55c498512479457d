#include <gtest/gtest.h>

#include "foundation/FieldString.h"

using plat::String;

TEST(FieldString, ConstructionAndDefaults) {
    qelFieldString a;
    EXPECT_EQ(a.Text(), u"");
    EXPECT_EQ(a.delimiters, u" ");
    qelFieldString b(u"x y");
    b.delimiters = u",";
    qelFieldString c(b);
    EXPECT_EQ(c.Text(), u"x y");
    EXPECT_EQ(c.delimiters, u",");
    c.SetDefaultDelimiters();
    EXPECT_EQ(c.delimiters, u" ");
    // Assigning plain text keeps the delimiter set.
    b = String(u"p,q");
    EXPECT_EQ(b.delimiters, u",");
    EXPECT_EQ(b.CountFields(), 2);
}

TEST(FieldString, FieldStartAndCount) {
    struct Case {
        const char16_t* text;
        int count;
        int start1;
        int start2;
    };
    const Case cases[] = {
        {u"  ab", 1, 2, -1},
        {u"", 0, -1, -1},
        {u"   ", 0, -1, -1},
        {u" a  b ", 2, 1, 4},
        {u"a  b ", 2, 0, 3},
    };
    for (const auto& c : cases) {
        qelFieldString f(c.text);
        EXPECT_EQ(f.CountFields(), c.count) << String(c.text).ToUtf8();
        EXPECT_EQ(f.FieldStart(1), c.start1) << String(c.text).ToUtf8();
        EXPECT_EQ(f.FieldStart(2), c.start2) << String(c.text).ToUtf8();
        EXPECT_EQ(f.FieldStart(0), -1);
        EXPECT_EQ(f.FieldStart(-3), -1);
    }
}

TEST(FieldString, PathDelimiters) {
    qelFieldString f(u"C:\\dir\\file.txt");
    f.delimiters = u"\\/:";
    ASSERT_EQ(f.CountFields(), 3);
    EXPECT_EQ(f.GetFields(1, 1).Text(), u"C");
    EXPECT_EQ(f.GetFields(2, 1).Text(), u"dir");
    EXPECT_EQ(f.GetFields(3, 1).Text(), u"file.txt");
}

TEST(FieldString, SurrogatePairs) {
    const String pair(u"\U0001F600");
    qelFieldString f(String(u" ") + pair + u"x");
    EXPECT_EQ(f.FieldStart(1), 1);  // the pair's first unit
    // The whole pair in the set is a delimiter.
    qelFieldString g(String(u"a") + pair + u"b");
    g.delimiters = pair;
    EXPECT_EQ(g.CountFields(), 2);
    EXPECT_EQ(g.FieldStart(2), 3);
    // Only its high half does not make the pair a delimiter.
    g.delimiters = String(u"\xD83D");
    EXPECT_EQ(g.CountFields(), 1);
    // The two units apart in the set do not count either.
    g.delimiters = String(u"\xD83D-\xDE00");
    EXPECT_EQ(g.CountFields(), 1);
}

TEST(FieldString, GetFields) {
    qelFieldString f(u"a b c");
    f.delimiters = u" ";
    struct Case {
        int first;
        int count;
        const char16_t* expected;
    };
    const Case cases[] = {
        {1, 2, u"a b"},   {3, 5, u"c"},  {1, 0, u""},      {2, 1, u"b"},
        {2, -1, u""},     // field 1 exists: empty
        {2, -5, u"b c"},  // reaching below field 1: the rest from field 2
        {1, 99, u"a b c"}, {4, 1, u""},  {0, 1, u""},
        {2, 0x7FFFFFFF, u"b c"},  // no overflow of first + count
    };
    for (const auto& c : cases) {
        EXPECT_EQ(f.GetFields(c.first, c.count).Text(), c.expected) << c.first << "," << c.count;
    }
    // Trailing delimiters are removed; the set travels with the result.
    qelFieldString g(u"a,,b,,c");
    g.delimiters = u",";
    qelFieldString r = g.GetFields(1, 2);
    EXPECT_EQ(r.Text(), u"a,,b");
    EXPECT_EQ(r.delimiters, u",");
    // A missing field gives the default set, whatever the source's was.
    qelFieldString missing = g.GetFields(7, 1);
    EXPECT_EQ(missing.Text(), u"");
    EXPECT_EQ(missing.delimiters, u" ");
}

TEST(FieldString, RemoveAndReplaceFields) {
    qelFieldString f(u"a b c");
    f.RemoveFields(2, 1);
    EXPECT_EQ(f.Text(), u"a  c");

    qelFieldString g(u"a b c");
    g.ReplaceFields(u"x", 2, 1);
    EXPECT_EQ(g.Text(), u"a x c");

    qelFieldString h(u"a b c");
    h.ReplaceFields(u"xy", 1, 2);
    EXPECT_EQ(h.Text(), u"xy c");

    qelFieldString none(u"a b");
    none.RemoveFields(5, 1);
    none.ReplaceFields(u"z", 3, 1);
    EXPECT_EQ(none.Text(), u"a b");

    // Replacing with the field string's own text.
    qelFieldString self(u"a b");
    self.ReplaceFields(self, 2, 1);
    EXPECT_EQ(self.Text(), u"a a b");
}

TEST(FieldString, FindField) {
    qelFieldString f(u"  one two  one three");
    EXPECT_EQ(f.FindField(u"one"), 1);
    EXPECT_EQ(f.FindField(u"three"), 4);
    EXPECT_EQ(f.FindField(u"ONE"), 0);  // exact comparison
    EXPECT_EQ(f.FindField(u"missing"), 0);
    EXPECT_EQ(f.FindField(u"on"), 0);
    EXPECT_EQ(qelFieldString().FindField(u""), 0);
}

TEST(FieldString, TrimDelimiters) {
    qelFieldString f(u"//a/b//");
    f.delimiters = u"/";
    f.TrimDelimiters(u'L');
    EXPECT_EQ(f.Text(), u"a/b//");
    f.TrimDelimiters(u'R');
    EXPECT_EQ(f.Text(), u"a/b");
    f.TrimDelimiters(u'A');
    EXPECT_EQ(f.Text(), u"ab");
}
