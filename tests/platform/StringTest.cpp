/*
 * Exercises plat::String, a reference-counted text whose copies share one character block until
 * one of them is written, and the character helpers in Chars.h. The tests cover sharing and
 * copy-on-write, moving a String by copying its bytes, comparison over the full length, edits
 * whose source lies in the string being edited, substring and search calls, direct buffer access,
 * UTF-8 conversion that keeps stray bytes, printf-style Format, locale-independent character
 * classes, code page 1252 mapping, and the Hold, Detach and Drop functions that pass the
 * characters out as a bare pointer carrying one count.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/Chars.h"
#include "platform/String.h"

using plat::String;

TEST(String, IsOnePointerAndSharesUntilWritten) {
    String a(u"hello");
    String b = a;
    EXPECT_EQ(a.RefCount(), 2u);
    // Both copies point at the same characters; SetAt on b must copy them first, which is why a
    // keeps its text and drops back to a count of 1.
    EXPECT_EQ(a.c_str(), b.c_str());
    b.SetAt(0, u'j');
    EXPECT_EQ(a, u"hello");
    EXPECT_EQ(b, u"jello");
    EXPECT_EQ(a.RefCount(), 1u);
}

TEST(String, MovesAsRawBytes) {
    alignas(String) unsigned char raw[sizeof(String)];
    {
        String s(u"payload");
        // After the byte copy both s and raw own the block; constructing an empty String over s
        // keeps s's destructor from releasing it.
        std::memcpy(raw, &s, sizeof s);
        new (&s) String();  // the source no longer owns the characters
    }
    // std::launder is needed because the String in raw was made by memcpy rather than by a
    // constructor.
    String* moved = std::launder(reinterpret_cast<String*>(raw));
    EXPECT_EQ(*moved, u"payload");
    // raw is plain storage, so the destructor must be called by hand to release the characters.
    moved->~String();
}

TEST(String, ComparesWholeLengthIncludingZeroUnits) {
    // The explicit length keeps the zero unit; comparison runs over the whole length, so "ab"
    // sorts before it as its shorter prefix.
    String withZero(u"ab\0c", 4);
    EXPECT_EQ(withZero.GetLength(), 4);
    EXPECT_NE(withZero, String(u"ab"));
    EXPECT_LT(String(u"ab"), withZero);
    EXPECT_EQ(String(u"ABC").CompareNoCase(u"abc"), 0);
}

TEST(String, EditsThatReferToThemselves) {
    String s(u"abc");
    s += s;
    EXPECT_EQ(s, u"abcabc");
    // The view points into s itself, so Insert must read it before moving the characters: "abcabc"
    // inserted at index 1 of "abcabc" gives "a" + "abcabc" + "bcabc".
    s.Insert(1, s.View());
    EXPECT_EQ(s, u"aabcabcbcabc");
    // Appends units 2 to 4 of the current text ("bca"), taken from the block that the append may
    // reallocate.
    s.Append(s.c_str() + 2, 3);
    EXPECT_EQ(s, u"aabcabcbcabcbca");
}

TEST(String, SubstringsAndSearch) {
    String s(u"one two three");
    EXPECT_EQ(s.Mid(4, 3), u"two");
    EXPECT_EQ(s.Left(3), u"one");
    EXPECT_EQ(s.Right(5), u"three");
    EXPECT_EQ(s.Mid(50), u"");
    EXPECT_EQ(s.Find(u"t"), 4);
    // Searching from index 5 skips the "t" at 4 and finds the one starting "three" at 8.
    EXPECT_EQ(s.Find(u"t", 5), 8);
    EXPECT_EQ(s.Find(u"zz"), -1);
    EXPECT_EQ(s.ReverseFind(u'e'), 12);
    // Replace answers the number of replacements made.
    EXPECT_EQ(s.Replace(u"t", u"TT"), 2);
    EXPECT_EQ(s, u"one TTwo TThree");
    s.Delete(0, 4);
    EXPECT_EQ(s, u"TTwo TThree");
}

TEST(String, BufferAccess) {
    String s;
    // GetBuffer gives room for at least 10 units; ReleaseBuffer with no length takes it from the
    // zero written at index 2.
    char16_t* p = s.GetBuffer(10);
    p[0] = u'x';
    p[1] = u'y';
    p[2] = 0;
    s.ReleaseBuffer();
    EXPECT_EQ(s, u"xy");
    String shared = s;
    // s is shared here, so the buffer call copies before cutting the length to 1 and shared keeps
    // "xy".
    s.GetBufferSetLength(1);
    EXPECT_EQ(s, u"x");
    EXPECT_EQ(shared, u"xy");
}

TEST(String, Utf8KeepsStrayBytes) {
    std::string bad = "a\xff" "b\xc3\xa9\xf0\x9f\x98\x80";
    String s = String::FromUtf8(bad);
    EXPECT_EQ(s.GetLength(), 6);
    // A byte that is not valid UTF-8 becomes the single unit 0xDCFF, and ToUtf8 turns it back into
    // the same byte, so the round trip returns the input unchanged.
    EXPECT_EQ(s[1], 0xDCFF);
    EXPECT_EQ(s[3], 0xE9);
    EXPECT_EQ(s.ToUtf8(), bad);
}

struct FormatCase {
    const char16_t* format;
    String expected;
    String actual;
};

TEST(String, FormatsTheSystemsFormatTexts) {
    // Each case is formatted when the table is built; the cases pin down that %X of -1 gives 32
    // bits, %I64d takes a 64-bit value, %c takes a char16_t and a %s with no argument adds
    // nothing.
    const FormatCase cases[] = {
        {u"%ld", u"-42", String::Format(u"%ld", int32_t{-42})},
        {u"%u", u"4294967295", String::Format(u"%u", uint32_t{0xFFFFFFFF})},
        {u"%0.8X", u"0000FFFF", String::Format(u"%0.8X", uint32_t{0xFFFF})},
        {u"%04X", u"00AB", String::Format(u"%04X", uint32_t{0xAB})},
        {u"%X neg", u"FFFFFFFF", String::Format(u"%X", int32_t{-1})},
        {u"%s", u"x=abc", String::Format(u"x=%s", u"abc")},
        {u"%-5s|", u"ab   |", String::Format(u"%-5s|", u"ab")},
        {u"%5d", u"   12", String::Format(u"%5d", 12)},
        {u"%05d", u"-0012", String::Format(u"%05d", -12)},
        {u"%.2f", u"3.14", String::Format(u"%.2f", 3.14159)},
        {u"%e", u"1.500000e+00", String::Format(u"%e", 1.5)},
        {u"%g", u"1e+20", String::Format(u"%g", 1e20)},
        {u"%c", u"A", String::Format(u"%c", char16_t{u'A'})},
        {u"%%", u"100%", String::Format(u"100%%")},
        {u"missing", u"a", String::Format(u"a%s")},
        {u"%i64", u"-5", String::Format(u"%I64d", int64_t{-5})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.actual, c.expected) << String(c.format).ToUtf8();
    }
}

TEST(Chars, ClassesAndCaseIndependentOfLocale) {
    EXPECT_TRUE(plat::IsSpace(u' '));
    EXPECT_TRUE(plat::IsSpace(u'\t'));
    EXPECT_FALSE(plat::IsSpace(u'a'));
    // Letters outside ASCII count as letters, and case mapping covers them too.
    EXPECT_TRUE(plat::IsAlpha(u'\u00E9'));
    EXPECT_TRUE(plat::IsAlpha(u'\u0416'));
    EXPECT_TRUE(plat::IsDigit(u'7'));
    EXPECT_FALSE(plat::IsDigit(u'a'));
    EXPECT_EQ(plat::ToUpper(u'\u00E9'), U'\u00C9');
    EXPECT_EQ(plat::ToLower(u'Z'), U'z');
}

TEST(Chars, CodePage1252) {
    EXPECT_EQ(plat::Cp1252ToUnicode(0x80), 0x20AC);
    // These five bytes map to the same code point in both directions, and the following loop
    // checks that every byte survives a round trip.
    for (uint8_t b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        EXPECT_EQ(plat::Cp1252ToUnicode(b), b);
        EXPECT_EQ(plat::UnicodeToCp1252(b), b);
    }
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(plat::UnicodeToCp1252(plat::Cp1252ToUnicode(static_cast<uint8_t>(b))), b);
    }
    // A character with no byte in the code page becomes '?'.
    EXPECT_EQ(plat::UnicodeToCp1252OrQuestion(u'\u0416'), '?');
}

// Hold is Detach of a copy done inline: the same characters and one hold
// more on them, which Drop gives up, for every kind of string (the shared
// empty one, a string of its own, one shared already, one made unique
// again, a long one).
TEST(String, HoldIsDetachOfACopy) {
    String shared(u"shared");
    String sharer = shared;
    String written(u"written");
    String copy = written;
    copy.SetAt(0, u'W');
    // The cases cover the empty String, an empty literal, a one-unit text, a shared text, a text
    // made unique again by SetAt and a long text.
    const String cases[] = {String(), String(u""), String(u"x"), shared, copy, String(u'z', 5000)};
    for (const String& text : cases) {
        const uint32_t before = text.RefCount();
        const char16_t* held = String::Hold(text);
        const uint32_t afterHold = text.RefCount();
        // Detach of a temporary copy keeps that copy's count in the pointer it returns, so it must
        // match Hold.
        const char16_t* detached = String::Detach(String(text));
        EXPECT_EQ(held, detached);
        EXPECT_EQ(held, text.c_str());
        EXPECT_EQ(String::ViewOf(held), text.View());
        // Each hold counts as a copy would (the shared empty string counts
        // none).
        EXPECT_EQ(text.RefCount() - afterHold, afterHold - before);
        // Only non-empty texts are checked for exactly one count more, since an empty one may use
        // the shared empty block, which counts none.
        if (!text.IsEmpty()) {
            EXPECT_EQ(afterHold, before + 1);
        }
        String::Drop(detached);
        EXPECT_EQ(text.RefCount(), afterHold);
        // Dropping both pointers must give back exactly the counts that Hold and Detach added.
        String::Drop(held);
        EXPECT_EQ(text.RefCount(), before);
    }
    // shared, sharer and the table's copy; copy and the table's.
    EXPECT_EQ(shared.RefCount(), 3u);
    // The table keeps one copy of each, hence shared's 3 and copy's 2.
    EXPECT_EQ(copy.RefCount(), 2u);
}
