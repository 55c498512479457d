/*
 * Exercises the qelTextCodec converters between UTF-8, UTF-16, UTF-32 and code page 1252, along
 * with its validity checks. Each converter takes a pointer to an output cursor with a capacity in
 * units, a pointer to an input cursor with a count, and an optional character limit, and it
 * advances both cursors as far as it gets. A nonnegative return is the output size in bytes, for
 * example two per UTF-16 unit; otherwise it is qelCodecInvalid, qelCodecIncomplete or
 * qelCodecFull. The tests check the return, where each cursor stopped, and whether output written
 * before a failure is kept.
 */
#include "foundation/TextCodec.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Runs Utf8ToUtf16 over the whole input and reports result, units and how far
// the input cursor got.
struct Utf8Run {
    // The converter's return: output bytes written (two per UTF-16 unit) when nonnegative,
    // otherwise an error code.
    int64_t result;
    // Units from the buffer start up to the final output cursor, so the '#' fill after them is
    // never included.
    std::u16string text;
    // Input bytes the cursor passed; after an error this is the offset of the offending sequence.
    size_t consumed;
};

// cap is the output capacity in UTF-16 units and n the character limit, with -1 meaning none. One
// unit more than cap is allocated and filled with '#'.
Utf8Run RunUtf8ToUtf16(const Bytes& in, uint32_t cap = 64, int n = -1) {
    std::vector<char16_t> out(cap + 1, u'#');
    char16_t* o = out.data();
    const uint8_t* p = in.data();
    Utf8Run r;
    r.result = qelTextCodec::Utf8ToUtf16(&o, cap, &p, static_cast<uint32_t>(in.size()), n);
    // Builds the text from the buffer start to the advanced cursor, so it holds exactly what was
    // written before any stop.
    r.text.assign(out.data(), o);
    r.consumed = static_cast<size_t>(p - in.data());
    return r;
}

// One character of each UTF-8 length (1, 2, 3 and 4 bytes), then U+0000 and U+007F: 12 bytes, 6
// characters. UTF-16 needs 7 units because U+1F600 becomes a surrogate pair, which gives 14 bytes.
// UTF-32 needs 6 units, which gives 24 bytes. The embedded zero byte does not end the conversion.
TEST(TextCodecUtf8, DecodesValidCharactersOfEveryLength) {
    const Bytes in = {0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80, 0x00, 0x7F};
    Utf8Run r = RunUtf8ToUtf16(in);
    EXPECT_EQ(r.result, 2 * 7);
    EXPECT_EQ(r.text, std::u16string(u"A\u00E9\u20AC\U0001F600") + u'\0' + u"\x7F");
    EXPECT_EQ(r.consumed, in.size());

    char32_t out32[8];
    char32_t* o = out32;
    const uint8_t* p = in.data();
    // The capacity of 8 is counted in UTF-32 units; 6 are used.
    EXPECT_EQ(qelTextCodec::Utf8ToUtf32(&o, 8, &p, static_cast<uint32_t>(in.size())), 4 * 6);
    EXPECT_EQ(std::u32string(out32, o), std::u32string(U"A\u00E9\u20AC\U0001F600") + U'\0' + U"\x7F");
}

// Each malformed sequence follows "ab", so the converter must write the two good units, return the
// code and leave the input cursor at offset 2, the start of the bad sequence. A sequence cut off
// by the end of the input is incomplete rather than invalid, and that includes the cut F8 lead,
// whose full five-byte form is invalid.
TEST(TextCodecUtf8, RefusesMalformedSequencesAndStopsAtThem) {
    struct Case {
        const char* name;
        Bytes seq;
        int64_t code;
    };
    const Case cases[] = {
        {"overlong C0 80", {0xC0, 0x80}, qelCodecInvalid},
        {"overlong C1 BF", {0xC1, 0xBF}, qelCodecInvalid},
        {"overlong E0 80 80", {0xE0, 0x80, 0x80}, qelCodecInvalid},
        {"overlong F0 80 80 80", {0xF0, 0x80, 0x80, 0x80}, qelCodecInvalid},
        {"encoded surrogate", {0xED, 0xA0, 0x80}, qelCodecInvalid},
        {"above U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, qelCodecInvalid},
        {"lead F5", {0xF5, 0x80, 0x80, 0x80}, qelCodecInvalid},
        {"five-byte form", {0xF8, 0x88, 0x80, 0x80, 0x80}, qelCodecInvalid},
        {"six-byte form", {0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}, qelCodecInvalid},
        {"lone trailing byte", {0x80}, qelCodecInvalid},
        {"bad trailing byte", {0xC3, 0x41}, qelCodecInvalid},
        {"cut two-byte", {0xC3}, qelCodecIncomplete},
        {"cut three-byte", {0xE2, 0x82}, qelCodecIncomplete},
        {"cut four-byte", {0xF0, 0x9F, 0x98}, qelCodecIncomplete},
        {"cut five-byte form", {0xF8, 0x88}, qelCodecIncomplete},
    };
    for (const auto& c : cases) {
        Bytes in = {'a', 'b'};
        in.insert(in.end(), c.seq.begin(), c.seq.end());
        Utf8Run r = RunUtf8ToUtf16(in);
        EXPECT_EQ(r.result, c.code) << c.name;
        EXPECT_EQ(r.text, u"ab") << c.name;
        EXPECT_EQ(r.consumed, 2u) << c.name;

        const uint8_t* p = in.data();
        // CheckUtf8 gives the same verdict, and its cursor also stops at offset 2.
        EXPECT_FALSE(qelTextCodec::CheckUtf8(&p, static_cast<uint32_t>(in.size()))) << c.name;
        EXPECT_EQ(p - in.data(), 2) << c.name;
        // IsLegalUtf8 judges one whole sequence, and it is only given sequences of up to four
        // bytes. Five- and six-byte forms are therefore checked only through the cursor-based
        // functions.
        if (c.seq.size() <= 4) {
            EXPECT_FALSE(qelTextCodec::IsLegalUtf8(c.seq.data(), static_cast<int>(c.seq.size())))
                << c.name;
        }
    }
}

// Sequences just inside and just outside each range limit. After E0 the second byte must be at
// least A0 (lower is overlong), after ED at most 9F (higher is a surrogate), after F0 at least 90,
// and after F4 at most 8F (higher is above U+10FFFF). The last case shows that the length passed
// must equal the length the lead byte announces.
TEST(TextCodecUtf8, IsLegalUtf8BoundaryBytes) {
    struct Case {
        Bytes seq;
        bool legal;
    };
    const Case cases[] = {
        {{0x7F}, true},
        {{0xC2, 0x80}, true},
        {{0xE0, 0xA0, 0x80}, true},
        {{0xE0, 0x9F, 0xBF}, false},
        {{0xED, 0x9F, 0xBF}, true},
        {{0xED, 0xA0, 0x80}, false},
        {{0xF0, 0x90, 0x80, 0x80}, true},
        {{0xF0, 0x8F, 0xBF, 0xBF}, false},
        {{0xF4, 0x8F, 0xBF, 0xBF}, true},
        {{0xF4, 0x90, 0x80, 0x80}, false},
        {{0xC3, 0xC0}, false},
        {{0x41, 0x41}, false},  // length does not match the lead byte
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qelTextCodec::IsLegalUtf8(c.seq.data(), static_cast<int>(c.seq.size())), c.legal)
            << std::hex << int(c.seq[0]) << " " << c.seq.size();
    }
    // A null pointer gives false even with a nonzero length.
    EXPECT_FALSE(qelTextCodec::IsLegalUtf8(nullptr, 1));
}

TEST(TextCodecUtf8, OutputFullStopsBeforeTheCharacter) {
    // A surrogate pair needs two units; with one unit left it is -3.
    const Bytes in = {0x41, 0xF0, 0x9F, 0x98, 0x80};
    // With capacity 2, 'A' takes one unit and leaves one, which is too few for the pair. Nothing
    // of the emoji is written, and the input cursor stays on its lead byte at offset 1.
    Utf8Run r = RunUtf8ToUtf16(in, 2);
    EXPECT_EQ(r.result, qelCodecFull);
    EXPECT_EQ(r.text, u"A");
    EXPECT_EQ(r.consumed, 1u);

    char32_t out32[1];
    char32_t* o = out32;
    const uint8_t* p = in.data();
    // With UTF-32 capacity 1, 'A' fills the only slot, so the emoji fails with qelCodecFull and
    // both cursors stand just after 'A'.
    EXPECT_EQ(qelTextCodec::Utf8ToUtf32(&o, 1, &p, 5), qelCodecFull);
    EXPECT_EQ(o - out32, 1);
    EXPECT_EQ(p - in.data(), 1);
}

// The limit counts characters, not units or bytes. With n=2 the converter takes é (two bytes) and
// 'A': 3 input bytes consumed, 2 units and so 4 output bytes written, and 'B' left unread. With
// n=0 it converts nothing and returns 0.
TEST(TextCodecUtf8, CharacterLimit) {
    const Bytes in = {0xC3, 0xA9, 0x41, 0x42};
    Utf8Run r = RunUtf8ToUtf16(in, 64, 2);
    EXPECT_EQ(r.result, 4);
    EXPECT_EQ(r.text, u"\u00E9A");
    EXPECT_EQ(r.consumed, 3u);
    r = RunUtf8ToUtf16(in, 64, 0);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.consumed, 0u);

    // With limit 1, CheckUtf8 stops after 'A' and returns true without reaching 0xFF; its cursor
    // marks where it stopped.
    const uint8_t bad[] = {0x41, 0xFF};
    const uint8_t* p = bad;
    EXPECT_TRUE(qelTextCodec::CheckUtf8(&p, 2, 1));
    EXPECT_EQ(p, bad + 1);
}

// Each bad UTF-16 sequence follows one or two good units, and stop is the unit index of the fault.
// The good units are ASCII, so the UTF-8 output byte count also equals stop. A high surrogate
// followed by another high surrogate is refused at the first one, even though the second would
// pair with the unit after it.
TEST(TextCodecUtf16, ReadingErrors) {
    struct Case {
        const char* name;
        std::u16string in;
        int64_t code;
        size_t stop;
    };
    const Case cases[] = {
        {"lone low", u"a\xDC00" "b", qelCodecInvalid, 1},
        {"high then letter", u"a\xD800" "b", qelCodecInvalid, 1},
        {"high then high", u"a\xD800\xD800\xDC00", qelCodecInvalid, 1},
        {"high as last unit", u"ab\xD83D", qelCodecIncomplete, 2},
    };
    for (const auto& c : cases) {
        uint8_t out8[32];
        uint8_t* o = out8;
        const char16_t* p = c.in.data();
        const auto count = static_cast<uint32_t>(c.in.size());
        EXPECT_EQ(qelTextCodec::Utf16ToUtf8(&o, 32, &p, count), c.code) << c.name;
        EXPECT_EQ(static_cast<size_t>(p - c.in.data()), c.stop) << c.name;
        EXPECT_EQ(static_cast<size_t>(o - out8), c.stop) << c.name;

        char32_t out32[8];
        char32_t* o32 = out32;
        p = c.in.data();
        EXPECT_EQ(qelTextCodec::Utf16ToUtf32(&o32, 8, &p, count), c.code) << c.name;
        EXPECT_EQ(static_cast<size_t>(p - c.in.data()), c.stop) << c.name;

        // Conversions to code page 1252 move nothing on an error.
        o = out8;
        p = c.in.data();
        // Here both cursors end at their starts, so unlike the UTF-8 and UTF-32 targets the good
        // units before the fault are not kept.
        EXPECT_EQ(qelTextCodec::Utf16ToAnsi(&o, 32, &p, count), c.code) << c.name;
        EXPECT_EQ(p, c.in.data()) << c.name;
        EXPECT_EQ(o, out8) << c.name;
    }
}

// Units on each UTF-8 length boundary: U+007F and U+0080 (1 and 2 bytes), U+07FF and U+0800 (2 and
// 3), U+FFFF (3), and the pair for U+10000 (4). That makes 15 bytes in all.
TEST(TextCodecUtf16, Utf8LengthsAndOutputFull) {
    const std::u16string in = u"\x7F\x80\u07FF\u0800\uFFFF\U00010000";
    uint8_t out[32];
    uint8_t* o = out;
    const char16_t* p = in.data();
    EXPECT_EQ(qelTextCodec::Utf16ToUtf8(&o, 32, &p, static_cast<uint32_t>(in.size())),
              1 + 2 + 2 + 3 + 3 + 4);
    const Bytes expect = {0x7F, 0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80,
                          0xEF, 0xBF, 0xBF, 0xF0, 0x90, 0x80, 0x80};
    EXPECT_EQ(Bytes(out, o), expect);

    // Room for 1 + 2 bytes; the three-byte character does not fit.
    o = out;
    p = in.data();
    EXPECT_EQ(qelTextCodec::Utf16ToUtf8(&o, 4, &p, static_cast<uint32_t>(in.size())),
              qelCodecFull);
    // U+007F and U+0080 take 3 bytes, which leaves 1 byte, too few for U+07FF's two. The input
    // cursor stays on that unit at index 2.
    EXPECT_EQ(o - out, 3);
    EXPECT_EQ(p - in.data(), 2);
}

TEST(TextCodecUtf32, RefusesValuesOutsideUnicode) {
    // Past 0x10FFFF the cursor stands just past the value; on a surrogate
    // value it stands on it.
    const char32_t big[] = {U'a', 0x110000, U'b'};
    const char32_t sur[] = {U'a', 0xDFFF, U'b'};
    char16_t out16[8];
    uint8_t out8[8];
    // The same checks run once with UTF-16 output (toUtf8 = 0) and once with UTF-8 output.
    for (int toUtf8 = 0; toUtf8 < 2; ++toUtf8) {
        const char32_t* p = big;
        char16_t* o16 = out16;
        uint8_t* o8 = out8;
        int64_t rc = toUtf8 ? qelTextCodec::Utf32ToUtf8(&o8, 8, &p, 3)
                            : qelTextCodec::Utf32ToUtf16(&o16, 8, &p, 3);
        EXPECT_EQ(rc, qelCodecInvalid);
        EXPECT_EQ(p, big + 2);
        p = sur;
        rc = toUtf8 ? qelTextCodec::Utf32ToUtf8(&o8, 8, &p, 3)
                    : qelTextCodec::Utf32ToUtf16(&o16, 8, &p, 3);
        EXPECT_EQ(rc, qelCodecInvalid);
        EXPECT_EQ(p, sur + 1);
    }
    // A pair that does not fit.
    const char32_t emoji[] = {0x1F600};
    const char32_t* p = emoji;
    char16_t* o16 = out16;
    // Capacity 1 cannot hold both halves of U+1F600's pair, so neither cursor moves and no half is
    // written.
    EXPECT_EQ(qelTextCodec::Utf32ToUtf16(&o16, 1, &p, 1), qelCodecFull);
    EXPECT_EQ(p, emoji);
    EXPECT_EQ(o16, out16);
}

// Builds all 1,112,064 scalar values (0 to 0x10FFFF without the 2,048 surrogates) and chains
// UTF-32 to UTF-8 to UTF-16 to UTF-32, comparing the result with the start. It also compares the
// direct UTF-32 to UTF-16 result with the chained one.
TEST(TextCodecUtf32, EveryScalarValueRoundTripsThroughUtf8AndUtf16) {
    std::u32string all;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c < 0xD800 || c > 0xDFFF) all.push_back(c);
    }
    const auto count = static_cast<uint32_t>(all.size());
    // Four bytes per value is the UTF-8 maximum, so this capacity cannot run out.
    std::vector<uint8_t> utf8(count * 4);
    uint8_t* o8 = utf8.data();
    const char32_t* p32 = all.data();
    const int64_t bytes = qelTextCodec::Utf32ToUtf8(&o8, count * 4, &p32, count);
    ASSERT_GT(bytes, 0);

    std::vector<char16_t> utf16(count * 2);
    char16_t* o16 = utf16.data();
    const uint8_t* p8 = utf8.data();
    // bytes, the previous return, is the UTF-8 byte count and so serves as the input count here.
    // units2 is in bytes, so half of it is the number of UTF-16 units.
    const int64_t units2 = qelTextCodec::Utf8ToUtf16(&o16, count * 2, &p8, static_cast<uint32_t>(bytes));
    ASSERT_GT(units2, 0);
    {
        const uint8_t* c8 = utf8.data();
        EXPECT_TRUE(qelTextCodec::CheckUtf8(&c8, static_cast<uint32_t>(bytes)));
    }

    std::u32string back(count, U'\0');
    char32_t* o32 = back.data();
    const char16_t* p16 = utf16.data();
    // The expected return is 4 bytes per value, one UTF-32 unit each.
    EXPECT_EQ(qelTextCodec::Utf16ToUtf32(&o32, count, &p16, static_cast<uint32_t>(units2 / 2)),
              int64_t{count} * 4);
    EXPECT_EQ(back, all);

    std::vector<char16_t> direct(count * 2);
    o16 = direct.data();
    p32 = all.data();
    // The direct path must return the same byte count, and below, the same units.
    EXPECT_EQ(qelTextCodec::Utf32ToUtf16(&o16, count * 2, &p32, count), units2);
    EXPECT_TRUE(std::equal(direct.begin(), direct.begin() + units2 / 2, utf16.begin()));
}

// Every byte 0x00 to 0xFF goes to UTF-16 and back unchanged. A byte such as 0x81 maps to U+0081
// rather than being refused.
TEST(TextCodecAnsi, EveryByteRoundTripsThroughUtf16) {
    uint8_t all[256];
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    char16_t wide[256];
    char16_t* o16 = wide;
    const uint8_t* p = all;
    // 512 bytes of output means 256 units of two bytes.
    ASSERT_EQ(qelTextCodec::AnsiToUtf16(&o16, 256, &p, 256), 512);
    EXPECT_EQ(wide[0x80], 0x20AC);
    EXPECT_EQ(wide[0x81], 0x0081);
    EXPECT_EQ(wide[0x91], 0x2018);
    EXPECT_EQ(wide[0x9F], 0x0178);
    EXPECT_EQ(wide[0xE9], 0x00E9);

    uint8_t back[256];
    uint8_t* o = back;
    const char16_t* pw = wide;
    ASSERT_EQ(qelTextCodec::Utf16ToAnsi(&o, 256, &pw, 256), 256);
    EXPECT_TRUE(std::equal(back, back + 256, all));

    // The strict table takes everything but U+0000.
    o = back;
    pw = wide + 1;
    // Starting at wide + 1 skips the U+0000 unit, which leaves 255 units that must all map back to
    // their bytes.
    ASSERT_EQ(qelTextCodec::Utf16ToSingleByte(&o, 255, &pw, 255), 255);
    EXPECT_TRUE(std::equal(back, back + 255, all + 1));
}

// With room for 2 of 3 units, AnsiToUtf16 reports qelCodecFull without writing the two that would
// fit, and both cursors stay at their starts.
TEST(TextCodecAnsi, AnsiToUtf16WithoutRoomMovesNothing) {
    const uint8_t in[] = {'a', 'b', 'c'};
    char16_t out[2];
    char16_t* o = out;
    const uint8_t* p = in;
    EXPECT_EQ(qelTextCodec::AnsiToUtf16(&o, 2, &p, 3), qelCodecFull);
    EXPECT_EQ(o, out);
    EXPECT_EQ(p, in);
}

// Utf16ToAnsi writes '?' for a character with no code page 1252 byte, and a surrogate pair yields
// a single '?'. A base letter followed by a combining accent becomes the precomposed byte when
// 1252 has one. An accent with no composed form is dropped, as are a second accent and an accent
// after a replaced character. U+0000 passes through as byte 0.
TEST(TextCodecAnsi, Utf16ToAnsiDefaultsComposesAndChecksRoom) {
    struct Case {
        const char* name;
        std::u16string in;
        Bytes out;
    };
    const Case cases[] = {
        {"missing character", u"a\u4E00b", {'a', '?', 'b'}},
        {"surrogate pair", u"a\U0001F600b", {'a', '?', 'b'}},
        {"euro and quotes", u"\u20AC\u2018\u2122", {0x80, 0x91, 0x99}},
        {"composed accent", u"e\u0301A\u030A", {0xE9, 0xC5}},
        {"caron", u"S\u030Cz\u030C", {0x8A, 0x9E}},
        {"accent without 1252 form dropped", u"a\u0304b", {'a', 'b'}},
        {"second accent dropped", u"e\u0301\u0301", {0xE9}},
        {"accent after missing character dropped", u"\u4E00\u0301", {'?'}},
        {"zero unit", std::u16string(1, u'\0'), {0}},
    };
    for (const auto& c : cases) {
        uint8_t out[16];
        uint8_t* o = out;
        const char16_t* p = c.in.data();
        const auto count = static_cast<uint32_t>(c.in.size());
        EXPECT_EQ(qelTextCodec::Utf16ToAnsi(&o, 16, &p, count), static_cast<int64_t>(c.out.size()))
            << c.name;
        EXPECT_EQ(Bytes(out, o), c.out) << c.name;
        EXPECT_EQ(p, c.in.data() + c.in.size()) << c.name;
    }
    const std::u16string in = u"abc";
    uint8_t out[2];
    uint8_t* o = out;
    const char16_t* p = in.data();
    // With room for 2 of 3 bytes, nothing is written and neither cursor moves, as with
    // AnsiToUtf16.
    EXPECT_EQ(qelTextCodec::Utf16ToAnsi(&o, 2, &p, 3), qelCodecFull);
    EXPECT_EQ(o, out);
    EXPECT_EQ(p, in.data());
}

// Utf16ToSingleByte takes only units that its table maps to a byte. U+0081 and U+009D map to
// themselves, while U+0080 is refused and byte 0x80 comes only from U+20AC. U+0000, units above
// the table and surrogates are refused. Each unit sits between 'x' and 'y', so a refusal must
// leave both cursors at index 1 with 'x' already written.
TEST(TextCodecAnsi, Utf16ToSingleByteIsStrict) {
    struct Case {
        char16_t unit;
        int byte;  // -1: refused
    };
    const Case cases[] = {
        {u'A', 'A'},       {0x2018, 0x91}, {0x20AC, 0x80}, {0x0178, 0x9F}, {0x0081, 0x81},
        {0x009D, 0x9D},    {0x00A0, 0xA0}, {0x00FF, 0xFF}, {0x0080, -1},   {0x0000, -1},
        {0x4E00, -1},      {0x0100, -1},   {0xD800, -1},
    };
    for (const auto& c : cases) {
        const char16_t in[] = {u'x', c.unit, u'y'};
        uint8_t out[4];
        uint8_t* o = out;
        const char16_t* p = in;
        const int64_t rc = qelTextCodec::Utf16ToSingleByte(&o, 4, &p, 3);
        if (c.byte < 0) {
            EXPECT_EQ(rc, qelCodecInvalid) << std::hex << int(c.unit);
            EXPECT_EQ(p, in + 1);
            EXPECT_EQ(o, out + 1);
        } else {
            // A return of 3 means all three bytes were written.
            EXPECT_EQ(rc, 3) << std::hex << int(c.unit);
            EXPECT_EQ(out[1], c.byte) << std::hex << int(c.unit);
        }
    }
    const char16_t in[] = {u'a', u'b'};
    uint8_t out[1];
    uint8_t* o = out;
    const char16_t* p = in;
    // With capacity 1, 'a' fits and 'b' does not. Unlike Utf16ToAnsi, the input cursor keeps its
    // progress, at index 1.
    EXPECT_EQ(qelTextCodec::Utf16ToSingleByte(&o, 1, &p, 2), qelCodecFull);
    EXPECT_EQ(p, in + 1);
}

TEST(TextCodecTwoStep, ConversionsThroughUtf16) {
    // Three euro signs in code page 1252 become nine UTF-8 bytes.
    const uint8_t euros[] = {0x80, 0x80, 0x80};
    uint8_t out[16];
    uint8_t* o = out;
    const uint8_t* p = euros;
    EXPECT_EQ(qelTextCodec::AnsiToUtf8(&o, 16, &p, 3), 9);
    EXPECT_EQ(Bytes(out, o), (Bytes{0xE2, 0x82, 0xAC, 0xE2, 0x82, 0xAC, 0xE2, 0x82, 0xAC}));
    EXPECT_EQ(p, euros + 3);

    // Without room for the second: the input cursor maps back to it.
    o = out;
    p = euros;
    EXPECT_EQ(qelTextCodec::AnsiToUtf8(&o, 5, &p, 3), qelCodecFull);
    // Capacity 5 holds one three-byte euro sign, and that first sign stays in the output.
    EXPECT_EQ(o - out, 3);
    EXPECT_EQ(p, euros + 1);

    // With a limit.
    o = out;
    p = euros;
    // A limit of 2 characters gives two euro signs: 6 bytes, with the cursor at index 2.
    EXPECT_EQ(qelTextCodec::AnsiToUtf8(&o, 16, &p, 3, 2), 6);
    EXPECT_EQ(p, euros + 2);

    // é, € and U+4E00 in UTF-8 take 2 + 3 + 3 = 8 bytes. In code page 1252 they become 0xE9, 0x80
    // and '?'.
    const uint8_t utf8[] = {0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xE4, 0xB8, 0x80};
    o = out;
    p = utf8;
    EXPECT_EQ(qelTextCodec::Utf8ToAnsi(&o, 16, &p, 8), 3);
    EXPECT_EQ(Bytes(out, o), (Bytes{0xE9, 0x80, '?'}));
    EXPECT_EQ(p, utf8 + 8);

    // The first step's error comes back unchanged, cursor where it stopped.
    const uint8_t badUtf8[] = {'a', 0xC0, 0x80};
    o = out;
    p = badUtf8;
    EXPECT_EQ(qelTextCodec::Utf8ToAnsi(&o, 16, &p, 3), qelCodecInvalid);
    EXPECT_EQ(p, badUtf8 + 1);
    // The second step's error leaves the input where it was.
    o = out;
    p = utf8;
    // Capacity 2 is too little for the 3 output bytes.
    EXPECT_EQ(qelTextCodec::Utf8ToAnsi(&o, 2, &p, 8), qelCodecFull);
    EXPECT_EQ(p, utf8);
    EXPECT_EQ(o, out);

    // In UTF-32 input, U+1F600 also becomes a single '?'.
    const char32_t utf32[] = {0xE9, 0x20AC, 0x1F600};
    o = out;
    const char32_t* p32 = utf32;
    EXPECT_EQ(qelTextCodec::Utf32ToAnsi(&o, 16, &p32, 3), 3);
    EXPECT_EQ(Bytes(out, o), (Bytes{0xE9, 0x80, '?'}));
    const char32_t bad32[] = {0x41, 0x110000};
    // o is not reset and continues after the previous 3 bytes, which still leaves room within 16.
    // The cursor ends past 0x110000, at index 2.
    p32 = bad32;
    EXPECT_EQ(qelTextCodec::Utf32ToAnsi(&o, 16, &p32, 2), qelCodecInvalid);
    EXPECT_EQ(p32, bad32 + 2);

    char32_t out32[4];
    char32_t* o32 = out32;
    p = euros;
    // Three euro signs give 12 bytes of UTF-32.
    EXPECT_EQ(qelTextCodec::AnsiToUtf32(&o32, 4, &p, 3), 12);
    EXPECT_EQ(std::u32string(out32, o32), U"\u20AC\u20AC\u20AC");
    o32 = out32;
    p = euros;
    // With capacity 2, the input cursor stops at index 2, before the third euro sign.
    EXPECT_EQ(qelTextCodec::AnsiToUtf32(&o32, 2, &p, 3), qelCodecFull);
    EXPECT_EQ(p, euros + 2);

    // Empty inputs convert to nothing.
    o = out;
    p = euros;
    EXPECT_EQ(qelTextCodec::Utf8ToAnsi(&o, 16, &p, 0), 0);
    // The zero-length call above left p at euros, so this call starts from the same place.
    EXPECT_EQ(qelTextCodec::AnsiToUtf8(&o, 16, &p, 0), 0);
}

// CheckUtf16 reads count units from bytes in the given order, where true means little-endian. With
// requireZero set, a nonempty text with no unit whose high byte is zero is refused, and the cursor
// is then at the end (offsets 2 and 4 in the cases); an empty text passes. The zero unit and
// broken surrogates are refused at their own offset.
TEST(TextCodecChecks, CheckUtf16) {
    struct Case {
        const char* name;
        Bytes bytes;  // little-endian
        bool requireZero;
        bool ok;
        size_t stop;  // byte offset of the cursor after a refusal
    };
    const Case cases[] = {
        {"ascii", {'A', 0, 'B', 0}, true, true, 0},
        {"no zero byte needed", {0x41, 0x4E}, false, true, 0},
        {"zero byte missing", {0x41, 0x4E}, true, false, 2},
        // 00 41 read little-endian is U+4100: its zero byte is the low one.
        {"zero byte in the low-order position", {0x00, 0x41, 0x00, 0x42}, true, false, 4},
        {"zero byte in the low-order position, not required", {0x00, 0x41}, false, true, 0},
        {"zero unit", {'A', 0, 0, 0, 'B', 0}, true, false, 2},
        {"pair", {'A', 0, 0x3D, 0xD8, 0x00, 0xDE}, true, true, 0},
        {"lone low", {'A', 0, 0x00, 0xDC, 'B', 0}, true, false, 2},
        {"high then letter", {'A', 0, 0x3D, 0xD8, 'B', 0}, true, false, 2},
        {"high at end", {'A', 0, 0x3D, 0xD8}, true, false, 2},
        {"empty", {}, true, true, 0},
    };
    for (const auto& c : cases) {
        const auto units = static_cast<uint32_t>(c.bytes.size() / 2);
        const uint8_t* p = c.bytes.data();
        EXPECT_EQ(qelTextCodec::CheckUtf16(&p, units, true, c.requireZero), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(static_cast<size_t>(p - c.bytes.data()), c.stop) << c.name;
        }
        // The same text big-endian.
        Bytes be = c.bytes;
        // Swapping each pair of bytes gives the same units in big-endian order, so the verdict
        // must not change. The stop offset is checked only on the little-endian run.
        for (size_t i = 0; i + 1 < be.size(); i += 2) std::swap(be[i], be[i + 1]);
        p = be.data();
        EXPECT_EQ(qelTextCodec::CheckUtf16(&p, units, false, c.requireZero), c.ok) << c.name;
    }
    // Limit: the check stops after n characters.
    const uint8_t text[] = {'A', 0, 0, 0};
    const uint8_t* p = text;
    // With limit 1, the check accepts after 'A' without reaching the zero unit it would refuse,
    // and leaves the cursor at byte 2.
    EXPECT_TRUE(qelTextCodec::CheckUtf16(&p, 2, true, false, 1));
    EXPECT_EQ(p, text + 2);
}

// Each value follows a valid 'A', in both byte orders. Values up to 0x10FFFF outside the surrogate
// range pass, including 0, and a refusal leaves the little-endian cursor on the bad unit at byte
// 4.
TEST(TextCodecChecks, CheckUtf32) {
    struct Case {
        uint32_t value;
        bool ok;
    };
    const Case cases[] = {{0, true},          {0x41, true},      {0xD7FF, true},
                          {0xD800, false},    {0xDFFF, false},   {0xE000, true},
                          {0x10FFFF, true},   {0x110000, false}, {0xFFFFFFFF, false}};
    for (const auto& c : cases) {
        const uint32_t v = c.value;
        const uint8_t le[] = {'A', 0, 0, 0, uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        const uint8_t be[] = {0, 0, 0, 'A', uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        const uint8_t* p = le;
        EXPECT_EQ(qelTextCodec::CheckUtf32(&p, 2, true), c.ok) << std::hex << v;
        if (!c.ok) {
            EXPECT_EQ(p, le + 4);
        }
        p = be;
        EXPECT_EQ(qelTextCodec::CheckUtf32(&p, 2, false), c.ok) << std::hex << v;
    }
}

// Untrusted input with every output capacity: nothing is read or written
// outside the buffers (the sanitizer build checks), and the cursors never
// run past them.
TEST(TextCodecUntrusted, RandomInputAndTightOutputs) {
    // ASCII, zero, trailing bytes, UTF-8 lead bytes and surrogate high bytes, so random strings
    // reach error paths as well as valid text.
    static const uint8_t kAlphabet[] = {0x00, 0x41, 0x80, 0x9F, 0xBF, 0xC2, 0xDF, 0xE0, 0xED,
                                        0xEF, 0xF0, 0xF4, 0xF8, 0xFC, 0xD8, 0xDC, 0xFF, 0x10};
    uint32_t seed = 777;
    // A linear congruential generator with a fixed seed makes every run identical, so failures can
    // be reproduced; it returns the upper bits.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int round = 0; round < 2000; ++round) {
        // n runs from 0 to 16. The block holds n*4 bytes plus one, and the UTF-16 and UTF-32 views
        // read it as n*2 and n units.
        const uint32_t n = next() % 17;
        // Exact-size heap blocks so that any overrun is caught.
        std::unique_ptr<uint8_t[]> in(new uint8_t[n * 4 + 1]);
        for (uint32_t i = 0; i < n * 4; ++i) in[i] = kAlphabet[next() % sizeof(kAlphabet)];
        // Output capacity runs from 0 to 11 units, and each block has one unit more.
        const uint32_t cap = next() % 12;
        std::unique_ptr<char16_t[]> o16(new char16_t[cap + 1]);
        std::unique_ptr<char32_t[]> o32(new char32_t[cap + 1]);
        std::unique_ptr<uint8_t[]> o8(new uint8_t[cap + 1]);
        char16_t* w16;
        char32_t* w32;
        uint8_t* w8;
        const uint8_t* p8;
        const char16_t* p16;
        const char32_t* p32;
        const auto* in16 = reinterpret_cast<const char16_t*>(in.get());
        const auto* in32 = reinterpret_cast<const char32_t*>(in.get());
        // About one round in three uses a limit from 0 to 4; the others run without one.
        const int limit = next() % 3 == 0 ? static_cast<int>(next() % 5) : -1;

        w16 = o16.get(), p8 = in.get();
        int64_t rc = qelTextCodec::Utf8ToUtf16(&w16, cap, &p8, n, limit);
        EXPECT_TRUE(w16 <= o16.get() + cap && p8 <= in.get() + n);
        // A nonnegative result must equal two bytes for each UTF-16 unit written.
        if (rc >= 0) {
            EXPECT_EQ(rc, (w16 - o16.get()) * 2);
        }
        w32 = o32.get(), p8 = in.get();
        qelTextCodec::Utf8ToUtf32(&w32, cap, &p8, n, limit);
        EXPECT_TRUE(w32 <= o32.get() + cap && p8 <= in.get() + n);
        w8 = o8.get(), p16 = in16;
        qelTextCodec::Utf16ToUtf8(&w8, cap, &p16, n * 2, limit);
        EXPECT_TRUE(w8 <= o8.get() + cap && p16 <= in16 + n * 2);
        w32 = o32.get(), p16 = in16;
        qelTextCodec::Utf16ToUtf32(&w32, cap, &p16, n * 2, limit);
        w16 = o16.get(), p32 = in32;
        qelTextCodec::Utf32ToUtf16(&w16, cap, &p32, n, limit);
        EXPECT_TRUE(w16 <= o16.get() + cap && p32 <= in32 + n);
        w8 = o8.get(), p32 = in32;
        qelTextCodec::Utf32ToUtf8(&w8, cap, &p32, n, limit);
        w16 = o16.get(), p8 = in.get();
        qelTextCodec::AnsiToUtf16(&w16, cap, &p8, n);
        w8 = o8.get(), p16 = in16;
        qelTextCodec::Utf16ToAnsi(&w8, cap, &p16, n * 2);
        w8 = o8.get(), p16 = in16;
        qelTextCodec::Utf16ToSingleByte(&w8, cap, &p16, n * 2);
        w8 = o8.get(), p8 = in.get();
        // The two-step functions get all n*4 bytes of the block, excluding its spare byte.
        qelTextCodec::Utf8ToAnsi(&w8, cap, &p8, n * 4, limit);
        EXPECT_TRUE(w8 <= o8.get() + cap && p8 <= in.get() + n * 4);
        w8 = o8.get(), p8 = in.get();
        qelTextCodec::AnsiToUtf8(&w8, cap, &p8, n * 4, limit);
        EXPECT_TRUE(w8 <= o8.get() + cap && p8 <= in.get() + n * 4);
        w8 = o8.get(), p32 = in32;
        qelTextCodec::Utf32ToAnsi(&w8, cap, &p32, n, limit);
        w32 = o32.get(), p8 = in.get();
        qelTextCodec::AnsiToUtf32(&w32, cap, &p8, n * 4, limit);
        EXPECT_TRUE(w32 <= o32.get() + cap && p8 <= in.get() + n * 4);

        p8 = in.get();
        qelTextCodec::CheckUtf8(&p8, n * 4, limit);
        EXPECT_LE(p8, in.get() + n * 4);
        p8 = in.get();
        // n*2 two-byte units cover the n*4 bytes. The byte order is random and requireZero is set.
        qelTextCodec::CheckUtf16(&p8, n * 2, next() % 2 == 0, true, limit);
        EXPECT_LE(p8, in.get() + n * 4);
        p8 = in.get();
        // n units of four bytes cover the same n*4 bytes.
        qelTextCodec::CheckUtf32(&p8, n, next() % 2 == 0, limit);
        EXPECT_LE(p8, in.get() + n * 4);
    }
}

}  // namespace
