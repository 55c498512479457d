#include <gtest/gtest.h>

#include <climits>
#include <new>

#include "foundation/StringOps.h"

using plat::String;

TEST(StringOps, ConstructStringBuildsInPlaceAndRefusesNull) {
    alignas(String) unsigned char storage[sizeof(String)];
    String* s = qelConstructString(storage);
    ASSERT_EQ(static_cast<void*>(s), static_cast<void*>(storage));
    EXPECT_TRUE(s->IsEmpty());
    *s = u"abc";
    EXPECT_EQ(*s, u"abc");
    s->~String();
    EXPECT_EQ(qelConstructString(nullptr), nullptr);
}

TEST(StringOps, DeleteAndTruncate) {
    struct Case {
        const char16_t* text;
        int index;
        int count;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"abcdef", 1, 2, u"adef"},
        {u"abcdef", 0, 6, u""},
        {u"abcdef", 4, 100, u"abcd"},       // count past the end cuts at index
        {u"abcdef", 6, 1, u"abcdef"},       // index at the end
        {u"abcdef", 99, 1, u"abcdef"},      // index past the end
        {u"abcdef", -1, 2, u"abcdef"},      // negative index
        {u"abcdef", 2, -3, u"abcdef"},      // negative count removes nothing
        {u"abcdef", 2, INT_MAX, u"ab"},     // no overflow in the arithmetic
        {u"abcdef", 2, INT_MIN, u"abcdef"},
    };
    for (const auto& c : cases) {
        String s(c.text);
        qelStringDelete(s, c.index, c.count);
        EXPECT_EQ(s, c.expected) << c.index << "," << c.count;
    }
    String s(u"abcdef");
    qelStringTruncate(s, 3);
    EXPECT_EQ(s, u"abc");
    qelStringTruncate(s, 10);
    EXPECT_EQ(s, u"abc");
    qelStringTruncate(s, -1);
    EXPECT_EQ(s, u"abc");
    qelStringTruncate(s, 0);
    EXPECT_EQ(s, u"");
}

TEST(StringOps, Find) {
    const String s(u"abcabc");
    EXPECT_EQ(qelStringFind(s, u"bc", 0), 1);
    EXPECT_EQ(qelStringFind(s, u"bc", 2), 4);
    EXPECT_EQ(qelStringFind(s, u"bc", 5), -1);
    EXPECT_EQ(qelStringFind(s, u"x", 0), -1);
    EXPECT_EQ(qelStringFind(s, static_cast<const char16_t*>(nullptr), 0), -1);
    EXPECT_EQ(qelStringFind(s, u"", 3), 3);  // an empty text is found at from
    EXPECT_EQ(qelStringFind(s, String(u"ca"), 0), 2);
    // Starting positions outside the string are held safe.
    EXPECT_EQ(qelStringFind(s, u"ab", -5), 0);
    EXPECT_EQ(qelStringFind(s, u"ab", 100), -1);
}

TEST(StringOps, ReplaceAll) {
    struct Case {
        const char16_t* text;
        const char16_t* what;
        const char16_t* with;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"aXa", u"a", u"aa", u"aaXaa"},  // inserted text is not searched again
        {u"aXa", u"", u"b", u"aXa"},      // empty search text changes nothing
        {u"abcabc", u"bc", u"", u"aa"},
        {u"aaaa", u"aa", u"b", u"bb"},
        {u"xyz", u"q", u"r", u"xyz"},
        {u"", u"a", u"b", u""},
    };
    for (const auto& c : cases) {
        String s(c.text);
        qelStringReplaceAll(s, c.what, c.with);
        EXPECT_EQ(s, c.expected) << String(c.text).ToUtf8();
    }
}

TEST(StringOps, Insert) {
    struct Case {
        const char16_t* text;
        const char16_t* insert;
        int index;
        int width;
        char16_t pad;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"xyz", u"ab", 5, -1, u'-', u"xyz--ab"},
        {u"xyz", u"ab", 1, 4, u'*', u"xab**yz"},
        {u"xyz", u"ab", 1, 1, u'*', u"xayz"},
        {u"xyz", u"ab", 0, -1, u' ', u"abxyz"},
        {u"xyz", u"ab", 3, -1, u' ', u"xyzab"},
        {u"xyz", u"ab", -1, -1, u' ', u"xyz"},  // negative index: nothing
        {u"xyz", u"ab", 1, -7, u' ', u"xyz"},   // other negative width: empty text
        {u"xyz", u"ab", 5, -7, u'.', u"xyz.."}, // ... still placed at index
        {u"xyz", u"ab", 1, 0, u' ', u"xyz"},
        {u"", u"ab", 2, 3, u'_', u"__ab_"},
    };
    for (const auto& c : cases) {
        String s(c.text);
        qelStringInsert(s, c.insert, c.index, c.width, c.pad);
        EXPECT_EQ(s, c.expected) << c.index << "," << c.width;
    }
}

TEST(StringOps, Overwrite) {
    struct Case {
        const char16_t* text;
        int index;
        int count;
        const char16_t* with;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"abcdef", 1, 2, u"XY", u"aXYdef"},
        {u"abcdef", 1, 2, u"XYZ", u"aXYZdef"},
        {u"abcdef", 4, 10, u"XY", u"abcdXY"},
        {u"abcdef", 6, 1, u"XY", u"abcdef"},   // index at the end: nothing
        {u"abcdef", -1, 1, u"XY", u"abcdef"},
        {u"abcdef", 1, -2, u"XY", u"aXYbcdef"},  // negative count counts as 0
    };
    for (const auto& c : cases) {
        String s(c.text);
        qelStringOverwrite(s, c.index, c.count, c.with);
        EXPECT_EQ(s, c.expected) << c.index << "," << c.count;
    }
}

TEST(StringOps, TrimModes) {
    struct Case {
        const char16_t* text;
        char16_t mode;
        const char16_t* set;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u" a.b. ", u'B', u" .", u"a.b"},
        {u"a b c", u'A', u" ", u"abc"},
        {u" .. ", u'L', u" .", u""},
        {u" .. ", u'R', u" .", u""},
        {u"  ab  ", u'L', u" ", u"ab  "},
        {u"  ab  ", u'R', u" ", u"  ab"},
        {u"abc", u'X', u" ", u""},   // unknown mode empties
        {u"abc", u'l', u" ", u""},   // the letters are upper case
        {u"abc", u'B', u"", u"abc"},
    };
    for (const auto& c : cases) {
        String s(c.text);
        String& r = qelStringTrim(s, c.mode, c.set);
        EXPECT_EQ(&r, &s);
        EXPECT_EQ(s, c.expected) << String(c.text).ToUtf8() << " " << char(c.mode);
    }
}

TEST(StringOps, TrimTreatsSurrogatePairsAsOneCharacter) {
    const String pair(u"\U0001F600");  // D83D DE00
    const String other(u"\U0001F601");  // D83D DE01
    // A set with the whole pair removes it; a set with only its high half
    // or only its low half does not.
    String s = pair + u"a" + pair;
    qelStringTrim(s, u'B', pair);
    EXPECT_EQ(s, u"a");

    s = pair + u"a" + pair;
    qelStringTrim(s, u'B', String(u"\xD83D"));
    EXPECT_EQ(s, pair + u"a" + pair);

    s = pair + u"a" + pair;
    qelStringTrim(s, u'R', String(u"\xDE00"));
    EXPECT_EQ(s, pair + u"a" + pair);

    s = pair + other + u"a" + pair;
    qelStringTrim(s, u'A', pair);
    EXPECT_EQ(s, other + u"a");

    // A lone low surrogate at the front is taken alone.
    s = String(u"\xDE00");
    qelStringTrim(s, u'R', String(u"\xDE00"));
    EXPECT_EQ(s, u"");
}

TEST(StringOps, TrimWithItselfAsTheSet) {
    String s(u"aba");
    qelStringTrim(s, u'A', s);
    EXPECT_EQ(s, u"");
}
