// Character functions: counting, spans, reading and replacing characters
// where a surrogate pair is one character.
#include "commands/Chars.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <string>
#include <vector>

namespace {

// U+1D11E as a surrogate pair.
const std::u16string kPair = u"\xD834\xDD1E";

struct CharAtCase {
    const char* name;
    std::u16string text;
    int32_t position;
    mivResult rc;
    std::u16string expected;  // out after the call (when rc is SUCCESS)
};

class CharAtTest : public ::testing::TestWithParam<CharAtCase> {};

TEST_P(CharAtTest, ReadsTheDesignatedCharacter) {
    const CharAtCase& c = GetParam();
    plat::String out(u"untouched");
    EXPECT_EQ(mivCharAt(out, std::u16string_view(c.text), c.position), c.rc) << c.name;
    if (c.rc == mivRC::SUCCESS)
        EXPECT_EQ(out.ToStd(), c.expected) << c.name;
    else
        EXPECT_EQ(out, u"untouched") << c.name;  // left unchanged on failure
}

INSTANTIATE_TEST_SUITE_P(
    Positions, CharAtTest,
    ::testing::Values(
        CharAtCase{"last", u"abc", -1, mivRC::SUCCESS, u"c"},
        CharAtCase{"first", u"abc", 0, mivRC::SUCCESS, u"a"},
        CharAtCase{"middle", u"abc", 1, mivRC::SUCCESS, u"b"},
        CharAtCase{"second last", u"abc", -2, mivRC::SUCCESS, u"b"},
        CharAtCase{"first from the end", u"abc", -3, mivRC::SUCCESS, u"a"},
        CharAtCase{"at the end", u"abc", 3, mivRC::SUCCESS, u""},
        CharAtCase{"past the end", u"abc", 99, mivRC::SUCCESS, u""},
        CharAtCase{"before the start", u"abc", -4, mivRC::SUCCESS, u""},
        CharAtCase{"largest position", u"abc", INT_MAX, mivRC::SUCCESS, u""},
        CharAtCase{"smallest position", u"abc", INT_MIN, mivRC::SUCCESS, u""},
        CharAtCase{"empty text, last", u"", -1, mivRC::SUCCESS, u""},
        CharAtCase{"empty text, first", u"", 0, mivRC::SUCCESS, u""},
        CharAtCase{"pair at 0", kPair, 0, mivRC::SUCCESS, kPair},
        CharAtCase{"pair at -1", kPair, -1, mivRC::SUCCESS, kPair},
        CharAtCase{"after the pair", kPair, 1, mivRC::SUCCESS, u""},
        CharAtCase{"pair counted once", u"a" + kPair + u"b", 2, mivRC::SUCCESS, u"b"},
        CharAtCase{"pair in the middle", u"a" + kPair + u"b", 1, mivRC::SUCCESS, kPair},
        CharAtCase{"pair from the end", u"a" + kPair + u"b", -2, mivRC::SUCCESS, kPair},
        CharAtCase{"first from the end past a pair", u"a" + kPair + u"b", -3, mivRC::SUCCESS,
                   u"a"},
        CharAtCase{"lone lead before the position", u"\xD800" u"ab", 1, mivRC::BAD_OBJ_VAL, u""},
        CharAtCase{"lone trail before the position", u"\xDC00" u"ab", 2, mivRC::BAD_OBJ_VAL, u""},
        CharAtCase{"lead before the position without its trail", u"a\xD800" u"b", 2,
                   mivRC::BAD_OBJ_VAL, u""},
        CharAtCase{"-1 is not checked", u"\xD800" u"ab", -1, mivRC::SUCCESS, u"b"},
        CharAtCase{"lone lead at the position is one unit", u"a\xD800", 1, mivRC::SUCCESS,
                   u"\xD800"},
        CharAtCase{"lone lead last", u"a\xD800", -1, mivRC::SUCCESS, u"\xD800"},
        CharAtCase{"lone trail alone, last", u"\xDC00", -1, mivRC::SUCCESS, u"\xDC00"},
        CharAtCase{"trail after a letter, last", u"a\xDC00", -1, mivRC::SUCCESS, u"\xDC00"}),
    [](const ::testing::TestParamInfo<CharAtCase>& info) {
        std::string n;
        for (const char* p = info.param.name; *p; ++p)
            n += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
        return n;
    });

TEST(CharsTest, CountCharsCountsAPairOnce) {
    struct Case {
        std::u16string text;
        int32_t count;
    } cases[] = {
        {u"", 0},
        {u"abc", 3},
        {kPair, 1},
        {u"a" + kPair + u"b", 3},
        {kPair + kPair, 2},
        {u"\xD800" u"a", 2},   // a lead without its trail is one unit on its own
        {u"\xDC00", 1},
        {u"a\xD800", 2},       // a lead at the end
        {u"\xDC00\xD800", 2},  // trail then lead: no pair
    };
    for (const Case& c : cases) EXPECT_EQ(mivCountChars(std::u16string_view(c.text)), c.count);
    EXPECT_EQ(mivCountChars(plat::String(u"xyz")), 3);
}

TEST(CharsTest, CharSpanCountsUnitsOfCharacters) {
    const std::u16string text = kPair + u"ab";  // 3 characters, 4 units
    struct Case {
        int32_t start;
        int32_t n;
        mivResult rc;
        int32_t units;
    } cases[] = {
        {0, 2, mivRC::SUCCESS, 3},
        {0, -1, mivRC::SUCCESS, 4},
        {0, 0, mivRC::SUCCESS, 0},
        {0, 99, mivRC::SUCCESS, 4},            // stops at the end
        {-1, 1, mivRC::SUCCESS, 1},            // begins at character 1 (unit 2)
        {-1, -1, mivRC::SUCCESS, 2},
        {2, 1, mivRC::SUCCESS, 1},             // a positive start is a unit
        {9, 3, mivRC::SUCCESS, 0},             // a start past the end: the end
        {1, 1, mivRC::BAD_OBJ_VAL, -7},        // begins inside the pair
        {0, -2, mivRC::BAD_OBJ_VAL, -7},
        {INT_MIN, 1, mivRC::SUCCESS, 0},       // begins at the end
        {0, INT_MAX, mivRC::SUCCESS, 4},
    };
    for (const Case& c : cases) {
        int32_t units = -7;
        EXPECT_EQ(mivCharSpan(units, c.start, c.n, text), c.rc) << c.start << " " << c.n;
        EXPECT_EQ(units, c.units) << c.start << " " << c.n;
    }
    int32_t units = -7;
    EXPECT_EQ(mivCharSpan(units, 0, 2, u"a\xDC00"), mivRC::BAD_OBJ_VAL);
    EXPECT_EQ(mivCharSpan(units, 0, 1, u"a\xDC00"), mivRC::SUCCESS);
    EXPECT_EQ(units, 1);
}

TEST(CharsTest, SetCharAtReplacesOneCharacter) {
    struct Case {
        std::u16string text;
        int32_t position;
        std::u16string replacement;
        mivResult rc;
        std::u16string expected;
    } cases[] = {
        {u"abc", 1, u"XY", mivRC::SUCCESS, u"aXYc"},
        {u"abc", -1, u"", mivRC::SUCCESS, u"ab"},
        {u"abc", 0, u"z", mivRC::SUCCESS, u"zbc"},
        {u"abc", -3, u"z", mivRC::SUCCESS, u"zbc"},
        {u"abc", 3, u"z", mivRC::SUCCESS, u"abc"},
        {u"abc", -4, u"z", mivRC::SUCCESS, u"abc"},
        {u"", -1, u"z", mivRC::SUCCESS, u""},
        {u"", 0, u"z", mivRC::SUCCESS, u""},
        {kPair, 0, u"z", mivRC::SUCCESS, u"z"},
        {u"a" + kPair, -1, u"q", mivRC::SUCCESS, u"aq"},
        {u"a" + kPair + u"b", 2, kPair, mivRC::SUCCESS, u"a" + kPair + kPair},
        {u"\xD800" u"ab", 2, u"z", mivRC::BAD_OBJ_VAL, u"\xD800" u"ab"},
    };
    for (const Case& c : cases) {
        plat::String text(c.text);
        const plat::String shared = text;  // another holder of the same text
        EXPECT_EQ(mivSetCharAt(text, c.position, std::u16string_view(c.replacement)), c.rc);
        EXPECT_EQ(text.ToStd(), c.expected);
        EXPECT_EQ(shared.ToStd(), c.text);  // copy on write: the other keeps the old text
    }
}

TEST(CharsTest, IsValidTextFindsLoneSurrogates) {
    EXPECT_TRUE(mivIsValidText(std::u16string_view(u"")));
    EXPECT_TRUE(mivIsValidText(std::u16string_view(u"abc")));
    EXPECT_TRUE(mivIsValidText(std::u16string_view(kPair)));
    EXPECT_FALSE(mivIsValidText(std::u16string_view(u"a\xD800")));
    EXPECT_FALSE(mivIsValidText(std::u16string_view(u"\xDC00" u"a")));
    EXPECT_FALSE(mivIsValidText(std::u16string_view(u"\xD800" u"a")));
    EXPECT_TRUE(mivIsValidText(static_cast<const char16_t*>(nullptr)));
    EXPECT_TRUE(mivIsValidText(u"ok"));
    EXPECT_FALSE(mivIsValidText(u"\xDBFF"));
}

// Unit-by-unit reference of the walks over a text: the characters counted
// and, for each character position, where it begins; false at a lone
// surrogate. The functions take runs of text without a surrogate at once;
// this walks every unit, so each case below is answered both ways.
struct ReferenceWalk {
    bool valid = true;
    std::vector<size_t> starts;  // unit where each character begins, up to the first lone surrogate
    size_t count = 0;            // characters, a lone surrogate counted as one
};

ReferenceWalk WalkEveryUnit(const std::u16string& text) {
    ReferenceWalk walk;
    for (size_t i = 0; i < text.size();) {
        const char16_t u = text[i];
        const bool lead = u >= 0xD800 && u <= 0xDBFF;
        const bool pair = lead && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        // The starts run up to the first lone surrogate, which is read as
        // one character but not walked over.
        if (walk.valid) walk.starts.push_back(i);
        if ((u >= 0xD800 && u <= 0xDFFF) && !pair) walk.valid = false;
        i += pair ? 2 : 1;
        ++walk.count;
    }
    return walk;
}

// Texts of 1 to 40 units with a pair, a lone lead or a lone trail at every
// place, so that each falls at every offset of a run and across the border
// of two runs, and plain texts of every length.
std::vector<std::u16string> RunTexts() {
    std::vector<std::u16string> texts;
    for (size_t length = 0; length <= 40; ++length) {
        std::u16string plain;
        for (size_t k = 0; k < length; ++k) plain += static_cast<char16_t>(u'a' + k % 26);
        texts.push_back(plain);
        for (size_t at = 0; at < length; ++at) {
            for (const std::u16string& odd : {kPair, std::u16string(1, u'\xD800'), std::u16string(1, u'\xDFFF'),
                                             std::u16string(1, u'\xD7FF'), std::u16string(1, u'\xE000')}) {
                std::u16string text = plain;
                text.replace(at, 1, odd);
                texts.push_back(text);
            }
        }
    }
    return texts;
}

// Every count, position and span of `text` against the unit-by-unit walk.
void ExpectAsEveryUnitWalked(const std::u16string& text) {
    {
        const ReferenceWalk walk = WalkEveryUnit(text);
        const std::u16string_view view(text);
        SCOPED_TRACE(::testing::Message() << "length " << text.size());
        EXPECT_EQ(mivCountChars(view), static_cast<int32_t>(walk.count));
        EXPECT_EQ(mivIsValidText(view), walk.valid);
        // Every position from the front, one past the end and from the back.
        const int32_t count = static_cast<int32_t>(walk.count);
        for (int32_t position = -count - 1; position <= count + 1; ++position) {
            int32_t first = -7, units = -7;
            const mivResult rc = mivCharUnits(first, units, view, position);
            const int64_t p = position == -1 ? count - 1 : (position < 0 ? position + count : position);
            if (position == -1) continue;  // the last character is read from the end
            if (p < 0) {
                EXPECT_EQ(rc, mivRC::SUCCESS) << position;
                EXPECT_EQ(units, 0) << position;
                continue;
            }
            if (static_cast<size_t>(p) < walk.starts.size()) {
                ASSERT_EQ(rc, mivRC::SUCCESS) << position;
                EXPECT_EQ(first, static_cast<int32_t>(walk.starts[static_cast<size_t>(p)])) << position;
            } else if (!walk.valid) {
                EXPECT_EQ(rc, mivRC::BAD_OBJ_VAL) << position;
            } else {
                EXPECT_EQ(rc, mivRC::SUCCESS) << position;
                EXPECT_EQ(units, 0) << position;
            }
        }
        // Spans of n characters from the front.
        for (int32_t n = -1; n <= count + 1; ++n) {
            int32_t units = -7;
            const mivResult rc = mivCharSpan(units, 0, n, view);
            const size_t reached = n < 0 || static_cast<size_t>(n) >= walk.count ? walk.count : static_cast<size_t>(n);
            if (reached <= walk.starts.size() && (walk.valid || reached < walk.starts.size())) {
                ASSERT_EQ(rc, mivRC::SUCCESS) << n;
                const size_t end = reached < walk.starts.size() ? walk.starts[reached] : text.size();
                EXPECT_EQ(units, static_cast<int32_t>(end)) << n;
            } else {
                EXPECT_EQ(rc, mivRC::BAD_OBJ_VAL) << n;
            }
        }
    }
}

TEST(CharsTest, RunsOfTextAnswerAsEveryUnitWalked) {
    for (const std::u16string& text : RunTexts()) ExpectAsEveryUnitWalked(text);
}

// Texts long enough for the tests of eight runs at once (64 units): lengths
// either side of one and two such blocks, the other units cycling through
// the values nearest the surrogates on both sides and the extremes, with a
// pair, a lone lead or trail, or a unit beside the surrogates at every place.
TEST(CharsTest, BlocksOfRunsAnswerAsEveryUnitWalked) {
    const char16_t fill[] = {u'a', 0xD7FF, 0xE000, 0xFFFF, 0x0000, 0x7FFF, 0x8000, 0xA7FF, 0xA800, 0x57FF};
    for (const size_t length : {63, 64, 65, 72, 128, 129, 150}) {
        std::u16string plain;
        for (size_t k = 0; k < length; ++k) plain += fill[k % (sizeof fill / sizeof fill[0])];
        ExpectAsEveryUnitWalked(plain);
        for (size_t at = 0; at < length; ++at) {
            for (const std::u16string& odd : {kPair, std::u16string(1, u'\xD800'), std::u16string(1, u'\xDFFF'),
                                             std::u16string(1, u'\xDBFF'), std::u16string(1, u'\xDC00')}) {
                std::u16string text = plain;
                text.replace(at, 1, odd);
                ExpectAsEveryUnitWalked(text);
            }
        }
    }
}

}  // namespace

// Every unit value a read can meet (ASCII, which reads share, and the units
// around it) read at every position of a text, against the unit itself; a
// read's text then changed by each way a text changes, with the text read
// again and another read of the same character: each holder keeps its own
// characters.
TEST(CharsTest, SharedCharacterTextsAnswerAsTheUnitRead) {
    std::u16string text;
    for (char16_t u = 0; u < 300; ++u) text += u;
    text += kPair;
    for (int32_t position = 0; position < 300; ++position) {
        plat::String out(u"untouched");
        ASSERT_EQ(mivCharAt(out, std::u16string_view(text), position), mivRC::SUCCESS);
        EXPECT_EQ(out.ToStd(), std::u16string(1, text[static_cast<size_t>(position)])) << position;
    }
    struct Change {
        const char* name;
        void (*change)(plat::String& s);
    };
    static const Change changes[] = {
        {"set", [](plat::String& s) { s.SetAt(0, u'#'); }},
        {"appended", [](plat::String& s) { s += u'z'; }},
        {"inserted", [](plat::String& s) { s.Insert(0, u'y'); }},
        {"deleted", [](plat::String& s) { s.Delete(0, 1); }},
        {"upper case", [](plat::String& s) { s.MakeUpper(); }},
        {"replaced", [](plat::String& s) { s.Replace(s.GetAt(0), u'%'); }},
        {"through the buffer",
         [](plat::String& s) {
             s.GetBuffer(1)[0] = u'!';
             s.ReleaseBuffer(1);
         }},
        {"a character put", [](plat::String& s) { ASSERT_EQ(mivSetCharAt(s, 0, std::u16string_view(u"xy")), mivRC::SUCCESS); }},
    };
    const std::u16string source = u"ab\x7F\x80 zq";
    for (const Change& c : changes) {
        for (int32_t position = 0; position < static_cast<int32_t>(source.size()); ++position) {
            SCOPED_TRACE(::testing::Message() << c.name << " at " << position);
            const std::u16string unit(1, source[static_cast<size_t>(position)]);
            plat::String first, second;
            ASSERT_EQ(mivCharAt(first, std::u16string_view(source), position), mivRC::SUCCESS);
            ASSERT_EQ(mivCharAt(second, std::u16string_view(source), position), mivRC::SUCCESS);
            std::u16string expected = unit;
            {
                plat::String reference(expected);
                c.change(reference);
                expected = reference.ToStd();
            }
            c.change(first);
            EXPECT_EQ(first.ToStd(), expected);
            EXPECT_EQ(second.ToStd(), unit);
            plat::String third;
            ASSERT_EQ(mivCharAt(third, std::u16string_view(source), position), mivRC::SUCCESS);
            EXPECT_EQ(third.ToStd(), unit);
        }
    }
}

namespace {

// Every position's character and the count of a text, read through the
// text (which notes its leading units without a surrogate and reads from
// the note) and through its bare units (walked from the start every time).
void ExpectNotedAsWalked(const plat::String& text, const std::string& step) {
    SCOPED_TRACE(step);
    const std::u16string units = text.ToStd();
    const int32_t length = static_cast<int32_t>(units.size());
    for (int32_t position = -length - 2; position <= length + 2; ++position) {
        plat::String noted(u"untouched"), walked(u"untouched");
        const mivResult rc = mivCharAt(noted, text, position);
        EXPECT_EQ(rc, mivCharAt(walked, std::u16string_view(units), position)) << position;
        EXPECT_EQ(noted.ToStd(), walked.ToStd()) << position;
    }
    EXPECT_EQ(mivCountChars(text), mivCountChars(std::u16string_view(units)));
}

struct NoteChange {
    const char* name;
    void (*change)(plat::String& text);
};

}  // namespace

// A text read by position (its note made), then changed by each way a text's
// characters or length change, read again: as the walk from the start every
// time, for plain texts of every size about the runs and blocks, and for
// texts with a pair or a lone surrogate early, late or none.
TEST(CharsTest, NotedPlainUnitsAnswerAsWalkedAfterEveryChange) {
    static const NoteChange changes[] = {
        {"none", [](plat::String&) {}},
        {"set a unit to a lead", [](plat::String& t) { t.SetAt(t.GetLength() / 2, u'\xD800'); }},
        {"set a unit to a trail", [](plat::String& t) { t.SetAt(0, u'\xDC00'); }},
        {"set the last unit", [](plat::String& t) { t.SetAt(t.GetLength() - 1, u'\xDBFF'); }},
        {"append a pair", [](plat::String& t) { t += std::u16string_view(kPair); }},
        {"append a lone lead", [](plat::String& t) { t += u'\xD801'; }},
        {"append plain", [](plat::String& t) { t += std::u16string_view(u"xyz"); }},
        {"insert a pair first", [](plat::String& t) { t.Insert(0, std::u16string_view(kPair)); }},
        {"insert a trail inside", [](plat::String& t) { t.Insert(t.GetLength() / 3, u'\xDE00'); }},
        {"delete the first units", [](plat::String& t) { t.Delete(0, 3); }},
        {"delete one inside", [](plat::String& t) { t.Delete(t.GetLength() / 2, 1); }},
        {"write through the buffer",
         [](plat::String& t) {
             const int n = t.GetLength();
             char16_t* b = t.GetBuffer(n);
             if (n > 0) b[n - 1] = u'\xD900';
             t.ReleaseBuffer(n);
         }},
        {"buffer written after a read",
         [](plat::String& t) {
             // A read between the buffer's hand-out and its release notes
             // the units as they were before the write.
             const int n = t.GetLength();
             char16_t* b = t.GetBuffer(n);
             plat::String read;
             (void)mivCharAt(read, t, n > 0 ? n - 1 : 0);
             if (n > 0) b[0] = u'\xD900';
             t.ReleaseBuffer(n);
         }},
        {"buffer set shorter",
         [](plat::String& t) {
             char16_t* b = t.GetBufferSetLength(t.GetLength() / 2 + 1);
             b[0] = u'\xDD00';
         }},
        {"release a buffer longer",
         [](plat::String& t) {
             const int n = t.GetLength();
             char16_t* b = t.GetBuffer(n + 4);
             b[n] = u'q';
             b[n + 1] = u'\xD805';
             b[n + 2] = 0;
             t.ReleaseBuffer();
         }},
        {"replace a unit", [](plat::String& t) { t.Replace(u'a', u'\xDA00'); }},
        {"replace a text", [](plat::String& t) { t.Replace(std::u16string_view(u"b"), std::u16string_view(kPair)); }},
        {"upper case", [](plat::String& t) { t.MakeUpper(); }},
        {"trim", [](plat::String& t) { t.Trim(); }},
        {"character replaced",
         [](plat::String& t) { (void)mivSetCharAt(t, 1, std::u16string_view(u"\xDC01")); }},
        {"emptied", [](plat::String& t) { t.Empty(); }},
        {"assigned anew", [](plat::String& t) { t = std::u16string_view(u"\xD800" u"abc"); }},
    };
    std::vector<std::u16string> bases;
    for (const size_t length : {1, 2, 7, 8, 9, 40, 63, 64, 65, 130}) {
        std::u16string plain;
        for (size_t k = 0; k < length; ++k) plain += static_cast<char16_t>(u'a' + k % 26);
        bases.push_back(plain);
        for (const size_t at : {size_t{0}, length / 2, length - 1}) {
            std::u16string withPair = plain, withLone = plain;
            withPair.replace(at, 1, kPair);
            withLone[at] = u'\xDC05';
            bases.push_back(withPair);
            bases.push_back(withLone);
        }
    }
    bases.push_back(u"");
    for (const std::u16string& base : bases) {
        for (const NoteChange& c : changes) {
            SCOPED_TRACE(::testing::Message() << c.name << ", text of " << base.size() << " units");
            plat::String text(base);
            ExpectNotedAsWalked(text, "before");
            // Another holder of the same units, which a change must not touch.
            const plat::String other = text;
            c.change(text);
            ExpectNotedAsWalked(text, "changed");
            ExpectNotedAsWalked(other, "the other holder");
            EXPECT_EQ(other.ToStd(), base);
            // Changed again when it is the only holder: in place.
            // A note made only part of the way (one read near the start).
            plat::String alone(base);
            plat::String first;
            (void)mivCharAt(first, alone, 2);
            c.change(alone);
            ExpectNotedAsWalked(alone, "alone changed");
        }
    }
}
