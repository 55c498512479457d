// The quick ways of the MIV text path, each against the way it replaces:
// the four-units-at-a-time search (every code unit as target and as text),
// the short decimal conversion (against strtod), the strings that need no
// conversion, the name table of the tokenizer, the line index, the comment
// block index and quote pre-scan of the preprocessor, and a compilation that
// is given the buffer of its text.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <random>
#include <string>
#include <vector>

#include "engine/CompileContext.h"
#include "engine/ParseList.h"
#include "engine/SourceFile.h"
#include "engine/TextScan.h"
#include "engine/Tokenizer.h"
#include "engine/Translator.h"
#include "foundation/ByteBuffer.h"
#include "foundation/Utilities.h"
#include "platform/Chars.h"

namespace {

const char16_t* NaiveFind(const char16_t* begin, const char16_t* end, std::u16string_view targets) {
    for (const char16_t* p = begin; p != end; ++p)
        if (targets.find(*p) != std::u16string_view::npos) return p;
    return end;
}

// Every code unit, as a target and as the text around a target, at every
// position of texts of 0 to 11 units and every alignment.
TEST(CompileScan, FindUnitMatchesTheUnitByUnitSearch) {
    std::vector<char16_t> storage(64);
    for (uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
        const char16_t t = static_cast<char16_t>(unit);
        // Neighbours that differ from the target by one bit or one borrow.
        const char16_t others[] = {static_cast<char16_t>(t ^ 1), static_cast<char16_t>(t + 1),
                                   static_cast<char16_t>(t - 1), static_cast<char16_t>(t ^ 0x8000),
                                   static_cast<char16_t>(t ^ 0x0100)};
        for (size_t length : {0u, 1u, 3u, 4u, 5u, 8u, 9u, 11u, 16u, 19u}) {
            for (size_t align = 0; align < 2; ++align) {
                char16_t* text = storage.data() + align;
                for (size_t at = 0; at <= length; ++at) {
                    // Every place for the ASCII targets and a spread of the
                    // others; the first, a middle and the last for the rest.
                    const bool every = unit < 0x80 || unit % 251 == 0;
                    if (!every && at != 0 && at != 5 && at + 1 < length) continue;
                    for (size_t k = 0; k < length; ++k) text[k] = others[(k + unit) % 5];
                    if (at < length) text[at] = t;
                    const char16_t* end = text + length;
                    const char16_t one[] = {t};
                    ASSERT_EQ(mivFindUnit(text, end, t), NaiveFind(text, end, std::u16string_view(one, 1)))
                        << unit << " " << length << " " << at;
                    const char16_t two[] = {u'[', t};
                    ASSERT_EQ(mivFindUnit(text, end, u'[', t), NaiveFind(text, end, std::u16string_view(two, 2)));
                    const char16_t four[] = {u'"', u'\'', t, u'\0'};
                    ASSERT_EQ(mivFindUnit(text, end, u'"', u'\'', t, u'\0'),
                              NaiveFind(text, end, std::u16string_view(four, 4)));
                }
            }
        }
    }
}

TEST(CompileScan, TextLengthStopsAtTheFirstZero) {
    for (size_t length = 0; length < 40; ++length) {
        std::u16string text(length, u'a');
        text += u'\0';
        text += u"bc";
        for (size_t k = 0; k < length; ++k) text[k] = static_cast<char16_t>(k % 3 == 0 ? 0xFFFF : 0x0100 + k);
        EXPECT_EQ(mivTextLength(text.c_str()), length);
        EXPECT_EQ(mivTextLength(text.c_str()), std::char_traits<char16_t>::length(text.c_str()));
    }
}

// Every start within an aligned block and every place of the zero up to a few
// blocks on: the unit-by-unit start, the whole blocks and the zero in each
// lane of a block.
TEST(CompileScan, TextLengthFromEveryStart) {
    alignas(16) char16_t buffer[80];
    for (size_t start = 0; start < 16; ++start) {
        for (size_t length = 0; start + length < 79; ++length) {
            for (size_t k = 0; k < 80; ++k) buffer[k] = static_cast<char16_t>(k % 5 == 0 ? 0xFF00 : 0x0041 + k);
            buffer[start + length] = 0;
            ASSERT_EQ(mivTextLength(buffer + start), length) << start << " " << length;
        }
    }
}

TEST(CompileScan, FindUnitOnRandomTexts) {
    std::mt19937 random(7);
    const char16_t alphabet[] = u"ab[*\"'\r\n\t \u00AF\u8000\uFFFF\u0100\u0001";
    for (int round = 0; round < 20000; ++round) {
        std::u16string text(random() % 40, u'x');
        for (char16_t& c : text) c = alphabet[random() % 15];
        const char16_t* b = text.data();
        const char16_t* e = b + text.size();
        ASSERT_EQ(mivFindUnit(b, e, u'\r'), NaiveFind(b, e, u"\r"));
        ASSERT_EQ(mivFindUnit(b, e, u'\n'), NaiveFind(b, e, u"\n"));
        ASSERT_EQ(mivFindUnit(b, e, u'[', u'*', u'\u8000'), NaiveFind(b, e, u"[*\u8000"));
        ASSERT_EQ(mivFindUnit(b, e, u'"', u'\'', u'\uFFFF'), NaiveFind(b, e, u"\"'\uFFFF"));
    }
}

double ReferenceDecimal(std::u16string_view text) {
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    std::string narrow(text.begin(), text.end());
    return strtod_l(narrow.c_str(), nullptr, c);
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(CompileScan, DecimalValuesAreThoseOfStrtod) {
    const char16_t* cases[] = {
        u"2.5", u"0.1", u"-0.0", u"+0.0", u"0", u"-0", u".5", u"-.5", u"123456789012345",
        u"1234567890123456", u"0.000000000000000000001", u"0.0000000000000000000001",
        u"0.00000000000000000000001", u"999999999999999.5", u"9007199254740993",
        u"000000000000000000000000000001.25", u"1.7976931348623157", u"2.2250738585072014",
        u"1e5", u"1.5E-3", u"-2.5e+10", u"4.35", u"0.3", u"3.14159265358979",
        u"100000000000000000000000", u"1.00000000000000000000000001",
    };
    for (const char16_t* text : cases) {
        const std::u16string_view v(text);
        ASSERT_TRUE(SameBits(mivDecimalValue(v), ReferenceDecimal(v))) << std::string(v.begin(), v.end());
    }
    // Random numbers of every digit count on either side of the point.
    std::mt19937_64 random(11);
    for (int round = 0; round < 200000; ++round) {
        std::u16string text;
        const int sign = static_cast<int>(random() % 3);
        if (sign == 1) text += u'-';
        if (sign == 2) text += u'+';
        const int whole = static_cast<int>(random() % 18);
        const int fraction = static_cast<int>(random() % 25);
        for (int i = 0; i < whole; ++i) text += static_cast<char16_t>(u'0' + random() % 10);
        if (fraction != 0 || whole == 0) {
            text += u'.';
            for (int i = 0; i < std::max(fraction, 1); ++i) text += static_cast<char16_t>(u'0' + random() % 10);
        }
        ASSERT_TRUE(mivIsDecimalLiteral(text));
        ASSERT_TRUE(SameBits(mivDecimalValue(text), ReferenceDecimal(text)))
            << std::string(text.begin(), text.end());
    }
}

// The text of every string token is what the conversion of the quoted
// text gives (Unescape for double quotes, FoldLineBreaks for single ones).
TEST(CompileScan, StringTokensAreTheirConvertedText) {
    const char16_t* cases[] = {
        u"\"\"", u"\"plain text\"", u"\"tab\\tand\\\\\"", u"\"quote\\\"inside\"",
        u"\"\\x41\\#20AC#\"", u"\"\u00AF\u8000\"", u"''", u"'plain'", u"'a'\u00AFb'",
        u"'line\nbreak'", u"'two\n\nbreaks'", u"'cr\r\nlf'", u"'\u00AF'", u"\"a\\0b\"",
    };
    for (const char16_t* quoted : cases) {
        const std::u16string token(quoted);
        const std::u16string inner = token.substr(1, token.size() - 2);
        std::u16string expected;
        if (token[0] == u'"') {
            const int count = qelUtilities::Unescape(nullptr, inner.c_str(), false);
            ASSERT_GE(count, 0);
            expected.resize(static_cast<size_t>(count));
            qelUtilities::Unescape(expected.data(), inner.c_str(), false);
        } else {
            const int count = qelUtilities::FoldLineBreaks(nullptr, inner.c_str(), false);
            expected.resize(static_cast<size_t>(count));
            qelUtilities::FoldLineBreaks(expected.data(), inner.c_str(), false);
        }
        mivCompileContext context;
        mivParseList list;
        const std::u16string text = token + u";";
        ASSERT_EQ(context.CompileText(&list, text.c_str(), context.definitions), 0u)
            << std::string(token.begin(), token.end());
        const auto* node = static_cast<const mivParseNode*>(list.First());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetType(), mivTok::STRING);
        EXPECT_EQ(node->TextView(), expected) << std::string(token.begin(), token.end());
    }
}

// Many names, long ones and more than the table holds: every node has its
// name; the nodes of a short name among the first ones share its string.
TEST(CompileScan, NameTableGivesEveryNodeItsName) {
    std::u16string text;
    std::vector<std::u16string> names;
    for (int i = 0; i < 20000; ++i) {
        std::u16string name = u"n" + std::u16string(static_cast<size_t>(i % 7), u'z');
        for (int v = i; v > 0; v /= 26) name += static_cast<char16_t>(u'a' + v % 26);
        if (i % 500 == 0) name += std::u16string(40, u'L');  // longer than the table keeps
        names.push_back(name);
    }
    for (int pass = 0; pass < 2; ++pass)
        for (const std::u16string& name : names) text += name + u"\t";
    text += u";";
    mivCompileContext context;
    mivParseList list;
    ASSERT_EQ(context.CompileText(&list, text.c_str(), context.definitions), 0u);
    std::vector<const mivParseNode*> nodes;
    for (qelNode* n = list.First(); n != nullptr; n = n->Next()) nodes.push_back(static_cast<const mivParseNode*>(n));
    ASSERT_EQ(nodes.size(), names.size() * 2 + 1);
    size_t shared = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ(nodes[i]->GetType(), mivTok::NAME);
        ASSERT_EQ(nodes[i]->TextView(), names[i]);
        ASSERT_EQ(nodes[names.size() + i]->TextView(), names[i]);
        if (nodes[i]->TextChars() == nodes[names.size() + i]->TextChars()) ++shared;
        if (i < 16000 && names[i].size() <= 32) {
            EXPECT_EQ(nodes[i]->TextChars(), nodes[names.size() + i]->TextChars()) << i;
        }
    }
    // The table is bounded: names beyond it have strings of their own.
    EXPECT_LT(shared, names.size());
    EXPECT_GE(shared, 15000u);
}

class LineContext : public mivCompileContext {
public:
    using mivCompileContext::IndexedLineAt;
    using mivCompileContext::IndexLines;
};

// The lines of the old walk: LineAt's, with the language marker lines not
// counted when markerLines.
int32_t ReferenceLine(const std::u16string& text, uint32_t offset, bool markerLines) {
    int32_t line = 1;
    for (size_t i = 0; i < text.size() && i <= offset;) {
        if (text[i] == u'\n') {
            bool marker = false;
            if (markerLines) {
                for (std::u16string_view m : {std::u16string_view(mivXmivMarkerLine),
                                              std::u16string_view(mivMivMarkerLine)}) {
                    if (text.compare(i, m.size(), m) == 0) {
                        i += m.size();
                        marker = true;
                        break;
                    }
                }
            }
            if (marker) continue;
            ++line;
        }
        ++i;
    }
    return line;
}

TEST(CompileScan, LineIndexCountsAsTheWalk) {
    std::mt19937 random(5);
    const std::u16string pieces[] = {u"a", u"\n", u"bc", u"\n\n", std::u16string(mivXmivMarkerLine),
                                     std::u16string(mivMivMarkerLine), u"CMD:@@MIV-V1@@", u"\u8000"};
    for (int round = 0; round < 300; ++round) {
        std::u16string text;
        const int count = static_cast<int>(random() % 30);
        for (int i = 0; i < count; ++i) text += pieces[random() % 8];
        for (bool markerLines : {false, true}) {
            LineContext byLength;
            byLength.IndexLines(text.c_str(), text.size(), markerLines);
            LineContext byZero;
            byZero.IndexLines(text.c_str(), markerLines);
            for (uint32_t offset = 0; offset <= text.size() + 1; ++offset) {
                const int32_t expected = ReferenceLine(text, offset, markerLines);
                ASSERT_EQ(byLength.IndexedLineAt(offset), expected) << round << " " << offset;
                ASSERT_EQ(byZero.IndexedLineAt(offset), expected) << round << " " << offset;
                if (!markerLines) {
                    LineContext plain;
                    ASSERT_EQ(plain.LineAt(text.c_str(), offset), expected);
                }
            }
        }
    }
}

// The comment blocks found in one pass are those that MatchStarBlock finds
// from each "[".
TEST(CompileScan, StarBlocksAreThoseOfTheForwardMatch) {
    std::mt19937 random(3);
    // (Counts of 16 stars and more are kept apart from the small ones.)
    const std::u16string many(17, u'*');
    const std::u16string pieces[] = {u"[", u"*", u"]", u"[*", u"*]", u"[**", u"**]", u"x", u" ",
                                     u"\"", u"\u8000", u"[***x***]", u"[" + many, many + u"]"};
    for (int round = 0; round < 3000; ++round) {
        std::u16string text;
        const int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) text += pieces[random() % 14];
        mivStarBlockIndex index;
        index.Build(text.c_str(), static_cast<uint32_t>(text.size()));
        auto expectedAt = [&](size_t pos) {
            const int expected = text[pos] == u'[' ? qelUtilities::MatchStarBlock(text.c_str() + pos) : 0;
            return static_cast<uint32_t>(expected > 0 ? expected : 0);
        };
        // In the order of the text (as the scans ask), then backwards and at
        // random places (every position, "[" or not).
        for (size_t pos = 0; pos < text.size(); ++pos) {
            if (text[pos] != u'[') continue;
            ASSERT_EQ(index.BlockLength(static_cast<uint32_t>(pos)), expectedAt(pos)) << round << " " << pos;
        }
        for (size_t pos = text.size(); pos-- > 0;)
            ASSERT_EQ(index.BlockLength(static_cast<uint32_t>(pos)), expectedAt(pos)) << round << " " << pos;
        for (int k = 0; k < 20 && !text.empty(); ++k) {
            const size_t pos = random() % text.size();
            ASSERT_EQ(index.BlockLength(static_cast<uint32_t>(pos)), expectedAt(pos)) << round << " " << pos;
        }
    }
    // A zero ends the indexed text even inside the given length.
    const char16_t withZero[] = u"[* a\0 *] [* b *]";
    mivStarBlockIndex index;
    index.Build(withZero, 16);
    EXPECT_EQ(index.BlockLength(0), 0u);
    EXPECT_EQ(index.BlockLength(9), 0u);
}

// The pre-scan unit by unit, as it was: comment blocks blanked, strings
// outside them complete.
int64_t ReferencePreScan(std::u16string& text) {
    const uint64_t n = text.size();
    mivStarBlockIndex blocks;
    blocks.Build(text.c_str(), static_cast<uint32_t>(n));
    uint64_t i = 0;
    while (i < n) {
        const char16_t c = text[i];
        if (c == u'"' || c == u'\'') {
            const int k = qelUtilities::ScanQuoted(text.c_str() + i, nullptr);
            if (k <= 0) return -static_cast<int64_t>(i);
            i += static_cast<uint64_t>(k);
        } else if (c == u'[') {
            const uint32_t k = blocks.BlockLength(static_cast<uint32_t>(i));
            if (k == 0) {
                ++i;
            } else {
                std::fill(text.begin() + static_cast<ptrdiff_t>(i), text.begin() + static_cast<ptrdiff_t>(i + k), u' ');
                i += k;
            }
        } else {
            ++i;
        }
    }
    return static_cast<int64_t>(n);
}

TEST(CompileScan, PreScanAsUnitByUnit) {
    std::mt19937 random(9);
    const std::u16string pieces[] = {u"[*", u"*]", u"\"", u"'", u"\\", u"x", u"[", u"\n", u"'\u00AF",
                                     u"\"a\\\"b\"", u"[* \" *]", u"' [* '"};
    for (int round = 0; round < 20000; ++round) {
        std::u16string text;
        const int count = static_cast<int>(random() % 16);
        for (int i = 0; i < count; ++i) text += pieces[random() % 12];
        std::u16string expected = text;
        const int64_t expectedResult = ReferencePreScan(expected);
        std::u16string actual = text;
        const int64_t result = mivCompileContext::CheckQuotesAndComments(actual.data());
        ASSERT_EQ(result, expectedResult) << round;
        if (result >= 0) {
            ASSERT_EQ(actual, expected) << round;
        }
        std::u16string counted = text;
        ASSERT_EQ(mivCompileContext::CheckQuotesAndComments(counted.data(), counted.size()), expectedResult);
        if (result >= 0) {
            ASSERT_EQ(counted, expected) << round;
        }
    }
}

// The same with long stretches between the units that matter, so that
// strings are scanned eight units at a time: escapes, quotes followed by
// U+00AF and string ends at every place of a stretch, strings left open at
// the text's end.
TEST(CompileScan, PreScanOfLongStringsAsUnitByUnit) {
    std::mt19937 random(21);
    const std::u16string pieces[] = {u"\"", u"'", u"\\", u"\\\"", u"'\u00AF", u"[*", u"*]", u"\n",
                                     u"abcdefghijk", u"0123456789abcdefghi", u"x", u"\u00AF", u"yz"};
    constexpr size_t kPieces = sizeof pieces / sizeof pieces[0];
    for (int round = 0; round < 20000; ++round) {
        std::u16string text;
        const int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) text += pieces[random() % kPieces];
        std::u16string expected = text;
        const int64_t expectedResult = ReferencePreScan(expected);
        std::u16string actual = text;
        ASSERT_EQ(mivCompileContext::CheckQuotesAndComments(actual.data()), expectedResult) << round;
        if (expectedResult >= 0) {
            ASSERT_EQ(actual, expected) << round;
        }
    }
}

// Text without directives and comment blocks: the preprocessor writes a TAB
// for every line break and blank and copies the rest, strings whole (random
// texts with every kind of unit that ends or continues a copied run).
TEST(CompileScan, ActiveTextRunsAsUnitByUnit) {
    std::mt19937 random(13);
    const std::u16string pieces[] = {u"abc", u"x", u" ", u"\t", u"\v", u"\f", u"\n", u"\r", u"\r\n",
                                     u"b:", u"a:b", u"\"str ing\"", u"'q s'", u"\u00A0", u"\u2003",
                                     u"\u00E9", u"\u0080", u"\u007F", u"\u0001", u"12345678", u"( [ { ; , } ] )",
                                     u"\uFF80", u"\u0100"};
    for (int round = 0; round < 20000; ++round) {
        std::u16string text;
        const int count = static_cast<int>(random() % 24);
        for (int i = 0; i < count; ++i) text += pieces[random() % 23];
        std::u16string expected;
        for (size_t i = 0; i < text.size();) {
            const char16_t c = text[i];
            if (c == u'"' || c == u'\'') {
                const size_t close = text.find(c, i + 1);
                expected += text.substr(i, close + 1 - i);
                i = close + 1;
            } else {
                expected += c == u'\n' || c == u'\r' || plat::IsSpace(c) ? u'\t' : c;
                ++i;
            }
        }
        mivCompileContext context;
        qelByteBuffer output;
        ASSERT_EQ(context.Preprocess(output, context.definitions, context.inclusions, text.c_str()), 0u) << round;
        ASSERT_EQ(std::u16string(output.GetText(), output.GetLength() / 2), expected) << round;
    }
}

// A compilation given the buffer of its text frees it once the text is
// normalised, and compiles as the text passed alone: the same result,
// error position and line.
TEST(CompileScan, GivenBufferIsFreedAndCompilesAsTheText) {
    const char16_t* texts[] = {u"1 2 ;\r\n3 ;", u"1 ;\n0bad ;\n", u"\"open ;", u""};
    for (const char16_t* text : texts) {
        mivTranslator alone;
        alone.execute = 0;
        const mivResult expected = alone.Compile(text);

        mivTranslator given;
        given.execute = 0;
        qelByteBuffer buffer;
        buffer.AppendText(text);
        buffer.AppendBytes(u"", sizeof(char16_t));
        EXPECT_EQ(given.CompileGivenBuffer(buffer, buffer.GetText()), expected);
        EXPECT_EQ(buffer.GetLength(), 0u);
        EXPECT_EQ(given.lastError.code, alone.lastError.code);
        EXPECT_EQ(given.lastError.offset, alone.lastError.offset);
        EXPECT_EQ(given.lastError.line, alone.lastError.line);
        // The next compilation does not free it again.
        qelByteBuffer other;
        other.AppendText(u"5 ;");
        other.AppendBytes(u"", sizeof(char16_t));
        EXPECT_EQ(given.Compile(other.GetText()), 0u);
        EXPECT_NE(other.GetLength(), 0u);
    }
}

}  // namespace

TEST(CompileScan, SameTextAsEquality) {
    using namespace std::string_view_literals;
    const std::u16string_view texts[] = {u""sv, u"a"sv, u"b"sv, u"ab"sv, u"ba"sv, u"abc"sv, u"abd"sv, u"\u8000"sv, u"a\0b"sv, u"a\0c"sv};
    for (std::u16string_view a : texts)
        for (std::u16string_view b : texts) EXPECT_EQ(mivSameText(a, b), a == b) << std::u16string(a).size();
    // Views of different places with the same units.
    const std::u16string one = u"name_1", two = u"name_1";
    EXPECT_TRUE(mivSameText(one, two));
    EXPECT_FALSE(mivSameText(std::u16string_view(one).substr(0, 5), two));
}
