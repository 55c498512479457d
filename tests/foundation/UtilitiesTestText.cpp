/*
 * Tests the qelUtilities text rewriting helpers: escape decoding, code point parsing, line break
 * folding, unquoting and trimming, star block stripping, and hex conversion. Unescape and
 * FoldLineBreaks run once with no buffer to count and once writing into a buffer filled with '#',
 * so the count must equal what is written and the terminating zero must really be written.
 * StripStarBlocks is checked on a string sharing its text with a copy.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/Utilities.h"

namespace {

// Keeps printable ASCII as is and writes other units as <hex>, so failure messages stay readable.
std::string Narrow(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) {
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            char buf[12];
            snprintf(buf, sizeof buf, "<%X>", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out;
}

// Unescape both counting and writing; the two must agree.
int UnescapeBoth(std::u16string_view in, std::u16string& out) {
    std::u16string text(in);
    int counted = qelUtilities::Unescape(nullptr, text.c_str(), false);
    // Two units more than the input; the '#' fill makes an unwritten terminator show.
    std::vector<char16_t> buffer(text.size() + 2, u'#');
    int written = qelUtilities::Unescape(buffer.data(), text.c_str(), true);
    EXPECT_EQ(counted, written) << Narrow(in);
    if (written >= 0) {
        EXPECT_EQ(buffer[static_cast<size_t>(written)], 0) << "terminator after " << Narrow(in);
        out.assign(buffer.data(), static_cast<size_t>(written));
    }
    return written;
}

}  // namespace

TEST(UtilitiesText, UnescapeGolden) {
    struct Case {
        std::u16string text;
        int result;
        std::u16string out;
    };
    // \x takes exactly two hex digits, so \x414 is A then 4; \#...# takes up to six hex digits
    // with an optional ~note, writes nothing for 0, and turns a code point above U+FFFF such as
    // 1F600 into a surrogate pair of 2 units. A backslash before a line break removes it, LF CR
    // included.
    const Case cases[] = {
        {u"a\\x41\\#42#", 3, u"aAB"},
        {u"\\q", -1, u""},
        {u"\\#1F600#", 2, u"\U0001F600"},
        {u"\\#0#", 0, u""},
        {u"\\#41~capital A#!", 2, u"A!"},
        {u"\\n\\r\\t\\a\\b\\f\\v", 7, u"\n\r\t\a\b\f\v"},
        {std::u16string(u"x\\0y", 4), 3, std::u16string(u"x\0y", 3)},
        {u"\\\\ \\ \\\"\\'", 5, u"\\ \\\"'"},
        {u"a\\\nb\\\r\nc\\\rd\\\n\re", 5, u"abcde"},
        {u"\\x4", -1, u""},
        {u"\\x4g", -1, u""},
        {u"\\x414", 2, u"A4"},
        {u"\\", -1, u""},
        {u"ab\\", -1, u""},
        {u"\\#110000#", -1, u""},     // beyond Unicode
        {u"\\#D800#", -1, u""},       // a surrogate has no UTF-16 form alone
        {u"\\#1234567#", -1, u""},    // at most six digits
        {u"\\#10FFFF#", 2, u"\U0010FFFF"},
        {u"\\#0x41#", -1, u""},
        {u"\\#41", -1, u""},
        {u"\\##", -1, u""},
        {u"", 0, u""},
    };
    for (const auto& c : cases) {
        std::u16string out;
        int r = UnescapeBoth(c.text, out);
        EXPECT_EQ(r, c.result) << Narrow(c.text);
        if (r >= 0) {
            EXPECT_EQ(out, c.out) << Narrow(c.text);
        }
    }
}

TEST(UtilitiesText, ParseCodePoint) {
    const char16_t* end = nullptr;
    const char16_t* t1 = u"#41#rest";
    // The end pointer lands on the closing '#', after any ~note: 3 units into "#41#", 15 into t2.
    EXPECT_EQ(qelUtilities::ParseCodePoint(t1, &end), 0x41);
    EXPECT_EQ(end, t1 + 3);
    const char16_t* t2 = u"#1F600~any note#";
    EXPECT_EQ(qelUtilities::ParseCodePoint(t2, &end), 0x1F600);
    EXPECT_EQ(end, t2 + 15);
    for (const char16_t* bad : {u"41#", u"##", u"#0x41#", u"#41", u"#41~note", u"#g#", u"#1000000#", u""})
        EXPECT_EQ(qelUtilities::ParseCodePoint(bad, &end), -1) << Narrow(bad);
    EXPECT_EQ(qelUtilities::ParseCodePoint(nullptr, &end), -1);
    // Up to six digits are read whatever their value, so FFFFFF passes here, while Unescape
    // rejects anything above 10FFFF.
    EXPECT_EQ(qelUtilities::ParseCodePoint(u"#FFFFFF#", nullptr), 0xFFFFFF);
}

TEST(UtilitiesText, FoldLineBreaks) {
    struct Case {
        std::u16string text;
        std::u16string out;
    };
    // In these rows a run of n line breaks leaves n - 1 CRLF pairs, and a U+00AF right after an
    // apostrophe is dropped while one elsewhere is kept.
    const Case cases[] = {
        {u"a\r\nb", u"ab"},                 // a single line break disappears
        {u"a\r\n\r\nb", u"a\r\nb"},         // an empty line becomes one break
        {u"a\n\nb", u"a\r\nb"},
        {u"a\nb", u"ab"},
        {u"a\rxb", u"ab"},                  // CR takes the next unit with it
        {u"a\r", u"a"},                     // CR at the end
        {u"it'\u00afs \u00af", u"it's \u00af"},
        {u"\u00af", u"\u00af"},
        {u"a\r\n\r\n\r\nb", u"a\r\n\r\nb"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        int counted = qelUtilities::FoldLineBreaks(nullptr, c.text.c_str(), false);
        std::vector<char16_t> buffer(c.text.size() + 2, u'#');
        int written = qelUtilities::FoldLineBreaks(buffer.data(), c.text.c_str(), true);
        EXPECT_EQ(counted, written) << Narrow(c.text);
        ASSERT_GE(written, 0);
        EXPECT_EQ(std::u16string(buffer.data(), static_cast<size_t>(written)), c.out) << Narrow(c.text);
        EXPECT_EQ(buffer[static_cast<size_t>(written)], 0);
    }
}

TEST(UtilitiesText, UnquoteTrimAndBlank) {
    struct Case {
        std::u16string text;
        bool whole;
        std::u16string result;
    };
    // With whole set, matching outer quotes on a text of two or more units are removed and the
    // inside is left alone; otherwise only a leading closed quoted token is taken, its escapes
    // kept as written, and the rest dropped.
    const Case cases[] = {
        {u"\"abc\"", true, u"abc"},
        {u"'abc'", true, u"abc"},
        {u"\"abc'", true, u"\"abc'"},       // not the same quote: unchanged
        {u"\"", true, u"\""},               // one character: unchanged
        {u"\"\"", true, u""},
        {u"abc", true, u"abc"},
        {u"\"a\"b\"", true, u"a\"b"},
        {u"\"a\\\"b\" rest", false, u"a\\\"b"},
        {u"'x' y", false, u"x"},
        {u"'x y", false, u"'x y"},          // unclosed: unchanged
        {u"x'y'", false, u"x'y'"},
    };
    for (const auto& c : cases) {
        std::u16string buf = c.text;
        char16_t* r = qelUtilities::Unquote(buf.data(), c.whole);
        EXPECT_EQ(std::u16string(r), c.result) << Narrow(c.text);
    }
    EXPECT_EQ(qelUtilities::Unquote(nullptr, true), nullptr);

    std::u16string t = u"ab \t\r\n";
    // Space, tab, CR and LF are cut from the end in place.
    EXPECT_EQ(std::u16string(qelUtilities::TrimRightSpace(t.data())), u"ab");
    std::u16string spaces = u"  ";
    EXPECT_EQ(std::u16string(qelUtilities::TrimRightSpace(spaces.data())), u"");
    std::u16string b = u"a\tb\nc\u00a0d";
    // Tab, LF and U+00A0 each become one space in place.
    EXPECT_EQ(std::u16string(qelUtilities::BlankSpaces(b.data())), u"a b c d");
}

TEST(UtilitiesText, StripStarBlocks) {
    struct Case {
        std::u16string text;
        bool keepQuoted;
        std::u16string out;
    };
    // Each closed block, nested blocks and all, becomes one space; with keepQuoted, blocks inside
    // a closed double-quoted string stay, and an unclosed block leaves its "[" as text.
    const Case cases[] = {
        {u"a[*note*]b", false, u"a b"},
        {u"a[**x[**y**]z**]b[*c*]", false, u"a b "},
        {u"x \"[*kept*]\" y", true, u"x \"[*kept*]\" y"},
        {u"x \"[*gone*]\" y", false, u"x \" \" y"},
        {u"a[b]c", false, u"a[b]c"},          // no block
        {u"a[*open", false, u"a[*open"},      // unclosed: "[" is text
        {u"\"open [*x*]", true, u"\"open  "},  // unclosed quote is not kept whole
        {u"", true, u""},
    };
    for (const auto& c : cases) {
        plat::String s(c.text);
        plat::String other = s;  // shared text must not change
        qelUtilities::StripStarBlocks(s, c.keepQuoted);
        EXPECT_EQ(s.ToStd(), c.out) << Narrow(c.text);
        EXPECT_EQ(other.ToStd(), c.text);
    }
}

TEST(UtilitiesText, HexAndBytes) {
    uint8_t bytes[8] = {};
    // The count is in hex digits and both letter cases are read, so 6 digits give 3 bytes.
    EXPECT_EQ(qelUtilities::HexToBytes(bytes, u"0aFf10", 6), 3);
    EXPECT_EQ(bytes[0], 0x0A);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(bytes[2], 0x10);
    uint8_t limited[8] = {};
    EXPECT_EQ(qelUtilities::HexToBytes(limited, u"123456", 3), 1);  // half a byte is not counted
    EXPECT_EQ(limited[0], 0x12);
    EXPECT_EQ(limited[1], 0);
    // Reading stops at the first non-hex unit, so only 12 converts.
    EXPECT_EQ(qelUtilities::HexToBytes(bytes, u"12x456", 6), 1);
    EXPECT_EQ(qelUtilities::HexToBytes(bytes, u"1", 6), 0);
    EXPECT_EQ(qelUtilities::HexToBytes(bytes, u"", 6), 0);

    const uint8_t data[] = {0x00, 0x9F, 0xA5};
    char16_t text[7];
    // Bytes become uppercase digit pairs followed by a zero; the result counts units without it.
    EXPECT_EQ(qelUtilities::BytesToHex(text, data, 3), 6);
    EXPECT_EQ(std::u16string(text), u"009FA5");
    EXPECT_EQ(qelUtilities::BytesToHex(text, data, 0), 0);
    EXPECT_EQ(text[0], 0);
}

TEST(UtilitiesText, StripStarBlocksWithManyUnclosedOpeningsStaysLinear) {
    std::u16string text;
    for (int i = 0; i < 100000; ++i) text += u"[*";
    text += u"[**x**]";
    plat::String s(text);
    qelUtilities::StripStarBlocks(s, false);
    // The 100000 unclosed "[*" openings, 200000 units, stay as text and only the closed block
    // becomes a space.
    EXPECT_EQ(s.ToStd(), text.substr(0, 200000) + u" ");

    // An opening that does close after an unclosed one is still found.
    plat::String mixed(u"[*a [*b*] c");
    qelUtilities::StripStarBlocks(mixed, false);
    // The first "[*" never closes because the "*]" belongs to the inner block, so it stays and the
    // inner block becomes one space between the two existing ones.
    EXPECT_EQ(mixed.ToStd(), u"[*a   c");
}
