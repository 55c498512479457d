/*
 * Tests the qelUtilities scanners that measure a token at the start of UTF-16 text: hex, quoted,
 * integer and number literals, bracketed groups, [* *] star blocks, and the search for a substring
 * outside quotes and brackets. Golden tables give the expected length or negative code. Further
 * tests use texts of 100000 units and more, and check that qelBracketScanner answers as
 * ScanBracketed does at every offset.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Utilities.h"

namespace {

// A text in its own heap block of exactly the right size, so that reading
// past its terminator shows up under the address sanitizer.
class Exact {
public:
    // The block holds exactly size + 1 units, the last set to zero; copying is deleted because two
    // copies would free the same block.
    explicit Exact(std::u16string_view text) : units_(new char16_t[text.size() + 1]) {
        std::memcpy(units_, text.data(), text.size() * sizeof(char16_t));
        units_[text.size()] = 0;
    }
    ~Exact() { delete[] units_; }
    Exact(const Exact&) = delete;
    Exact& operator=(const Exact&) = delete;
    char16_t* get() { return units_; }

private:
    char16_t* units_;
};

using Scanner = int (*)(const char16_t*, const char16_t*);

// result is the token length in units, 0 where no token starts, or a negative code; a non-null
// terminators lists the units that may follow the token, the end of text is accepted too, and any
// other follower gives -1.
struct ScanCase {
    const char* name;
    Scanner scan;
    std::u16string text;
    const char16_t* terminators;
    int result;
};

}  // namespace

TEST(UtilitiesScan, GoldenTable) {
    const Scanner hex = &qelUtilities::ScanHexLiteral;
    // ScanDoubleQuoted lets a backslash escape the next unit, so a text ending in a backslash and
    // quote is unclosed (-3); ScanQuoted's single-quoted form ignores backslashes but reads a
    // quote followed by U+00AF as part of the text, so 'it'¯s' is one 7-unit literal.
    const Scanner dq = &qelUtilities::ScanDoubleQuoted;
    const Scanner q = &qelUtilities::ScanQuoted;
    const Scanner integer = &qelUtilities::ScanInteger;
    const Scanner number = &qelUtilities::ScanNumber;
    // Negative codes differ per scanner: for hex, -2 is a 0 not followed by x and -3 a prefix with
    // no digit; for numbers, -4 is a point with no digit after it and -5 an exponent with none. A
    // sign must be followed directly by a digit, so -.5 gets -2.
    const ScanCase cases[] = {
        {"hex", hex, u"0x1F", nullptr, 4},
        {"hex upper X", hex, u"0XaBc;", u";", 5},
        {"hex blank after prefix", hex, u"0x ", nullptr, -3},
        {"hex prefix at end", hex, u"0x", nullptr, -3},
        {"hex 0z", hex, u"0z", nullptr, -2},
        {"hex lone zero", hex, u"0", nullptr, -2},
        {"hex not zero, no set", hex, u"123", nullptr, 0},
        {"hex not zero, not a terminator", hex, u"123", u" ", -1},
        {"hex not zero, terminator", hex, u" 1", u" ", 0},
        {"hex bad terminator", hex, u"0x1G", u" ;", -1},
        {"hex empty", hex, u"", u";", 0},
        {"dq", dq, u"\"abc\"", nullptr, 5},
        {"dq escaped quote", dq, u"\"a\\\"b\" ", u" ", 6},
        {"dq unclosed", dq, u"\"abc", nullptr, -3},
        {"dq ends with backslash quote", dq, u"\"abc\\\"", nullptr, -3},
        {"dq ends with backslash", dq, u"\"abc\\", nullptr, -3},
        {"dq not a quote", dq, u"abc", nullptr, -2},
        {"dq single quote", dq, u"'a'", nullptr, -2},
        {"dq bad terminator", dq, u"\"a\"b", u",", -1},
        {"q single with macron quote", q, u"'it'\u00afs'", nullptr, 7},
        {"q single, backslash does not escape", q, u"'a\\'", nullptr, 4},
        {"q single unclosed", q, u"'it'\u00af", nullptr, -3},
        {"q double", q, u"\"x\\\"\"", nullptr, 5},
        {"q neither", q, u"x", nullptr, -2},
        {"q terminator", q, u"'a';", u";", 3},
        {"q bad terminator", q, u"'a'x", u";", -1},
        {"int", integer, u"123", nullptr, 3},
        {"int signed", integer, u"-42,", u",", 3},
        {"int plus", integer, u"+7", nullptr, 2},
        {"int sign alone", integer, u"-", nullptr, -2},
        {"int sign then letter", integer, u"+a", nullptr, -2},
        {"int no digit", integer, u"abc", nullptr, 0},
        {"int arabic digit is not ASCII", integer, u"1\u0663", nullptr, 1},
        {"int bad terminator", integer, u"12a", u" ", -1},
        {"num 1.5E-3", number, u"1.5E-3", nullptr, 6},
        {"num 1.", number, u"1.", nullptr, -4},
        {"num .5", number, u".5", nullptr, 2},
        {"num E5", number, u"E5", nullptr, -3},
        {"num 1E+", number, u"1E+", nullptr, -5},
        {"num 1E", number, u"1E", nullptr, -5},
        {"num lower e", number, u"2e10 ", u" ", 4},
        {"num sign error passes", number, u"-x", nullptr, -2},
        {"num -.5 needs a digit after sign", number, u"-.5", nullptr, -2},
        {"num bad terminator", number, u"1.5x", u" ", -1},
        {"num .E", number, u".E", nullptr, -4},
        {"num 1.5.", number, u"1.5.", u";", -1},
    };
    for (const auto& c : cases) {
        Exact text(c.text);
        EXPECT_EQ(c.scan(text.get(), c.terminators), c.result) << c.name;
    }
    // These two take no terminator set and stop at the first unit that cannot continue the token,
    // so "77x" gives 2.
    EXPECT_EQ(qelUtilities::GetNumberLength(u"3.25"), 4);
    EXPECT_EQ(qelUtilities::GetIntegerLength(u"77x"), 2);
}

TEST(UtilitiesScan, BracketedAndStarBlocks) {
    struct Case {
        std::u16string text;
        int bracketed;
    };
    // ScanBracketed gives the length of the group or quoted string at the start, closing unit
    // included, and 0 when the text starts with neither or the group never closes; BracketedLength
    // must agree on every row.
    const Case bracketed[] = {
        {u"(a(b)c)d", 7},
        {u"[x]", 3},
        {u"{a{b}}", 6},
        {u"(a[b)", 5},             // only its own kind nests
        {u"(a\")\"b)", 7},         // a closed string hides its bracket
        {u"(a')'b)", 7},
        {u"(a\"b)", 5},            // an unclosed quote is passed over as one unit
        {u"((a)", 0},
        {u"\"a\\\"b\"", 6},
        {u"'a\\'b'", 6},           // backslash escapes here for both quotes
        {u"'abc", 0},
        {u"x(a)", 0},
        {u"", 0},
    };
    for (const auto& c : bracketed) {
        Exact text(c.text);
        int want = c.bracketed;
        EXPECT_EQ(qelUtilities::ScanBracketed(text.get()), want) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(qelUtilities::BracketedLength(text.get()), want);
    }

    // A block opened by "[" and n stars closes only at exactly n stars followed by "]", and nests
    // only blocks with the same n; the result is the block length, -1 for an opening that never
    // closes, or 0 when the text does not start with "[" and a star.
    const Case stars[] = {
        {u"[*a*]", 5},
        {u"[**a*]**]", 9},
        {u"[*a", -1},
        {u"[a]", 0},
        {u"[**x[**y**]z**]", 15},
        {u"[*x[**y*]", 9},        // other star counts are plain text
        {u"[*x[*y*]", -1},        // nested block closed, outer not
        {u"[**a***]b**]", 12},     // a longer run does not close
        {u"[*", -1},
        {u"x", 0},
        {u"[", 0},
        {u"", 0},
    };
    for (const auto& c : stars) {
        Exact text(c.text);
        EXPECT_EQ(qelUtilities::MatchStarBlock(text.get()), c.bracketed)
            << std::string(c.text.begin(), c.text.end());
    }
    EXPECT_EQ(qelUtilities::MatchStarBlock(nullptr), 0);
    EXPECT_EQ(qelUtilities::ScanBracketed(nullptr), 0);
}

TEST(UtilitiesScan, DeepNestingNeedsNoStack) {
    std::u16string text;
    // Nested 200000 deep, the block spans the whole 800000-unit text, a depth that would exhaust
    // the stack of a scanner recursing once per level.
    for (int i = 0; i < 200000; ++i) text += u"[*";
    for (int i = 0; i < 200000; ++i) text += u"*]";
    EXPECT_EQ(qelUtilities::MatchStarBlock(text.c_str()), static_cast<int>(text.size()));
    std::u16string open(200000, u'(');
    EXPECT_EQ(qelUtilities::ScanBracketed(open.c_str()), 0);
}

TEST(UtilitiesScan, ManyUnclosedQuotesStayLinear) {
    // Every quote here starts a string that never closes; a scanner that
    // rescanned each of them would take quadratic time.
    std::u16string text = u"(";
    for (int i = 0; i < 100000; ++i) text += u"\\\"";
    EXPECT_EQ(qelUtilities::ScanBracketed(text.c_str()), 0);
    text += u"x=1";
    // The "(" never closes either, so, like the quotes, it is passed over as one unit, and the
    // "x=" three units before the end is still found.
    EXPECT_EQ(qelUtilities::FindOutsideQuotes(text.c_str(), u"x="), text.c_str() + text.size() - 3);
}

TEST(UtilitiesScan, BracketScannerAnswersAsScanBracketedAtEveryOffset) {
    // Generated texts of brackets, quotes, backslashes and zeros, asked at
    // every offset in rising order and again in a shuffled order (later
    // answers come from the notes of earlier scans).
    const std::u16string units = u"()[]{}\"'\\ a";
    // A fixed seed with a linear congruential step makes every round repeat exactly; only bits
    // from 16 up are used, as the low bits of such a step repeat with short periods.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % bound;
    };
    for (int round = 0; round < 4000; ++round) {
        std::u16string text;
        const uint32_t length = next(48);
        for (uint32_t i = 0; i < length; ++i)
            text += next(40) == 0 ? u'\0' : units[next(static_cast<uint32_t>(units.size()))];
        std::vector<size_t> offsets(text.size());
        for (size_t i = 0; i < offsets.size(); ++i) offsets[i] = i;
        qelBracketScanner rising(text.c_str(), text.size());
        for (const size_t at : offsets)
            ASSERT_EQ(rising.Length(at), qelUtilities::ScanBracketed(text.c_str() + at))
                << round << " at " << at;
        // A Fisher–Yates shuffle from the same generator; a fresh scanner follows so nothing noted
        // in the rising pass is reused.
        for (size_t i = offsets.size(); i > 1; --i) std::swap(offsets[i - 1], offsets[next(i)]);
        qelBracketScanner shuffled(text.c_str(), text.size());
        for (const size_t at : offsets)
            ASSERT_EQ(shuffled.Length(at), qelUtilities::ScanBracketed(text.c_str() + at))
                << round << " at " << at;
    }
    // Long runs: unclosed brackets of every kind, nested closed runs.
    std::u16string open(100000, u'(');
    open += std::u16string(50000, u'[') + u"\"(\"" + std::u16string(50000, u']');
    qelBracketScanner scanner(open.c_str(), open.size());
    // Offsets step by 997 through the 100000 unclosed "(" (each giving 0) and the 50000 "[", whose
    // groups close because the quoted "(" between the runs hides its bracket.
    for (size_t at = 0; at < open.size(); at += 997)
        EXPECT_EQ(scanner.Length(at), qelUtilities::ScanBracketed(open.c_str() + at)) << at;
}

TEST(UtilitiesScan, FindOutsideQuotes) {
    struct Case {
        std::u16string text;
        const char16_t* what;
        int at;  // -1: absent
    };
    // The result points at the first match outside closed quotes and closed brackets, so the "="
    // in [y=1] is skipped and "==" is found at 12; an empty or null search text, or a null text,
    // gives null.
    const Case cases[] = {
        {u"a=b", u"=", 1},
        {u"\"a=b\"=c", u"=", 5},
        {u"'a=b'=c", u"=", 5},
        {u"(a=b)=c", u"=", 5},
        {u"f(x, [y=1]) == 2", u"==", 12},
        {u"\"unclosed = x", u"=", 10},   // an unclosed quote is one unit
        {u"a\"=\"", u"=", -1},
        {u"abc", u"abcd", -1},
        {u"xabab", u"ab", 1},
        {u"abc", u"", -1},
    };
    for (const auto& c : cases) {
        Exact text(c.text);
        const char16_t* found = qelUtilities::FindOutsideQuotes(static_cast<const char16_t*>(text.get()), c.what);
        if (c.at < 0)
            EXPECT_EQ(found, nullptr) << std::string(c.text.begin(), c.text.end());
        else
            EXPECT_EQ(found, text.get() + c.at) << std::string(c.text.begin(), c.text.end());
    }
    EXPECT_EQ(qelUtilities::FindOutsideQuotes(static_cast<const char16_t*>(nullptr), u"x"), nullptr);
    EXPECT_EQ(qelUtilities::FindOutsideQuotes(u"x", nullptr), nullptr);
}

TEST(UtilitiesScan, SpacesAndEntries) {
    const char16_t* text = u" \t\u00a0\u3000x y";
    // Space, tab, U+00A0 and U+3000 are all skipped, so the result is the x at offset 4.
    EXPECT_EQ(qelUtilities::SkipSpaces(text), text + 4);
    const char16_t* empty = u"";
    EXPECT_EQ(qelUtilities::SkipWhiteSpace(empty), empty);
    EXPECT_EQ(qelUtilities::SkipSpaces(static_cast<const char16_t*>(nullptr)), nullptr);
    const char16_t* only = u"   ";
    EXPECT_EQ(*qelUtilities::SkipSpaces(only), 0);

    const char* names[] = {"a", "b", "c", nullptr};
    EXPECT_EQ(qelUtilities::CountEntries(names), 3);
    const char* none[] = {nullptr};
    EXPECT_EQ(qelUtilities::CountEntries(none), 0);
    EXPECT_EQ(qelUtilities::CountEntries(static_cast<const char* const*>(nullptr)), 0);
    // The hash is the plain sum of the units: "A" (65) plus "B" (66) is 131.
    EXPECT_EQ(qelUtilities::HashName(u"AB"), 131u);
    EXPECT_EQ(qelUtilities::HashName(u""), 0u);
    EXPECT_EQ(qelUtilities::HashName(nullptr), 0u);
    // The sum wraps at 32 bits.
    std::u16string big(70000, u'\uffff');
    // 70000 × 65535 is 4587450000, over 2^32, so the expected value is that product cut to 32
    // bits, 292482704.
    EXPECT_EQ(qelUtilities::HashName(big.c_str()), static_cast<uint32_t>(70000ull * 0xFFFF));
}
