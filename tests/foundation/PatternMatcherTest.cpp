/*
 * Tests qelPattern, a matcher for its own pattern language over UTF-16 text. A caller sets
 * pattern, mode and flags, gives a subject with SetSubject or SetSubjectBuffer, and calls Match.
 * Match returns a pointer to the end of the match or null, and the caller then reads
 * captureStarts, captureLengths and LimitReached. As the literal cases show, mode 2 needs the
 * whole subject to match, while mode 1 accepts a match of a prefix. Tables cover the syntax,
 * lenient parsing of malformed patterns and capture occurrences. Separate tests cover stored
 * sub-patterns, the step and nesting bounds, reuse of one matcher, and qelCaptureStack copying and
 * freezing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ByteBuffer.h"
#include "foundation/PatternMatcher.h"

namespace {

// In the patterns below "`" is the escape character of the pattern language.

// Matches and returns the end offset, or -1 for no match.
int MatchEnd(const std::u16string& pattern, const std::u16string& subject, int mode,
             uint32_t flags = 0) {
    // A fresh matcher is used for each call. The pattern pointer is borrowed from the argument
    // string, so it is valid only during this call.
    qelPattern matcher;
    matcher.pattern = pattern.c_str();
    matcher.mode = mode;
    matcher.flags = flags;
    matcher.SetSubject(subject.c_str());
    const char16_t* end = matcher.Match();
    // Any table case that hits the work limit fails here, so every table row must finish within
    // the default bounds.
    EXPECT_FALSE(matcher.LimitReached()) << "pattern needed too much work";
    // The offset counts UTF-16 units, so one surrogate pair counts 2; for example, "?" on U+1F600
    // ends at 2.
    return end ? static_cast<int>(end - subject.c_str()) : -1;
}

// The occurrences of every capture number: (start, length) pairs.
using Occurrences = std::vector<std::vector<std::pair<int, int>>>;

// The two arrays are parallel. The outer arrays are indexed by capture number and ended by a null
// pointer, and each inner start array is ended by -1. A matcher with no arrays, as after a failed
// match, yields an empty result.
Occurrences Captures(const qelPattern& matcher) {
    Occurrences result;
    if (!matcher.captureStarts) return result;
    for (int n = 0; matcher.captureStarts[n]; ++n) {
        const int32_t* starts = matcher.captureStarts[n];
        const int32_t* lengths = matcher.captureLengths[n];
        // A capture never closed that began at 0 has length -1, so the
        // start array gives the count.
        std::vector<std::pair<int, int>> list;
        for (int i = 0; starts[i] != -1; ++i) list.emplace_back(starts[i], lengths[i]);
        result.push_back(list);
    }
    // The outer lengths array must end at the same index as the starts array.
    EXPECT_EQ(matcher.captureLengths[result.size()], nullptr);
    return result;
}

// end is the expected offset in UTF-16 units.
struct Case {
    const char16_t* pattern;
    const char16_t* subject;
    int mode;
    int end;  // -1: no match
};

// Several rows pin down commitment. "%?b" fails on "aab" because the possessive run also takes the
// "b" and never gives it back, while "$?b" grows lazily until "b" fits. "[a{ab}]b" fails on "abb"
// because the first member "a" wins and is not retried. "`03#`d" rejects "1234" even in prefix
// mode, unlike "`3#`d", which ends at 3.
TEST(PatternMatch, Language) {
    const Case cases[] = {
        // Literals and modes.
        {u"abc", u"abc", 2, 3},
        {u"abc", u"abcd", 2, -1},
        {u"abc", u"abcd", 1, 3},
        {u"abc", u"ab", 1, -1},
        {u"", u"", 2, 0},
        {u"", u"x", 2, -1},
        {u"", u"x", 1, 0},
        // Lazy search, possessive runs.
        {u"$?b", u"aab", 1, 3},
        {u"$?b", u"aab", 2, 3},
        {u"$?b", u"aaa", 1, -1},
        {u"%?b", u"aab", 1, -1},
        {u"%?", u"aab", 2, 3},
        // White space runs.
        {u"a.b", u"ab", 2, 2},
        {u"a.b", u"a b", 2, 3},
        {u"a.b", u"a \t b", 2, 5},
        // Optional element.
        {u"#ab", u"ab", 2, 2},
        {u"#ab", u"b", 2, 1},
        {u"#ab", u"a", 2, -1},
        // Lazy and possessive one-or-more.
        {u"$$`d", u"123x", 1, 1},
        {u"%%`d", u"123x", 1, 3},
        {u"$$`d", u"x", 1, -1},
        {u"%%`d", u"x", 1, -1},
        {u"%`d", u"x", 1, 0},
        {u"$`dx", u"12x", 2, 3},
        // Alternatives and groups commit to their first match.
        {u"[ab]c", u"ac", 2, 2},
        {u"[ab]c", u"bc", 2, 2},
        {u"[ab]c", u"cc", 2, -1},
        {u"[a{ab}]b", u"ab", 2, 2},
        {u"[a{ab}]b", u"abb", 2, -1},
        {u"{a#b}b", u"ab", 2, -1},
        {u"a#bb", u"ab", 2, 2},
        {u"{ab}{cd}", u"abcd", 2, 4},
        {u"[#ab]c", u"bc", 2, -1},  // the member "#a" matches empty and is final
        {u"[%ab]", u"aaab", 1, 3},
        // Counted repetition.
        {u"`3#`d", u"123", 2, 3},
        {u"`3#`d", u"1234", 1, 3},
        {u"`3#`d", u"12", 1, -1},
        {u"`03#`d", u"123", 2, 3},
        {u"`03#`d", u"1234", 1, -1},
        {u"`03#`d", u"1234", 2, -1},
        {u"`0#a?", u"b", 2, 1},
        {u"`0#a?", u"a", 2, -1},
        {u"`2#{ab}", u"abab", 2, 4},
        {u"`0#a", u"", 2, 0},
        // Negation.
        {u"~[ab]", u"c", 2, 1},
        {u"~[ab]", u"a", 2, -1},
        {u"~a", u"", 2, -1},
        {u"~a", u"b", 2, 1},
        {u"~~a", u"a", 2, 1},
        {u"~`d", u"x", 2, 1},
        {u"~`d", u"5", 2, -1},
        {u"~a", u"\U0001F600", 2, 2},
        // Ranges by code point.
        {u"`U#41-5A#", u"Q", 2, 1},
        {u"`U#41-5A#", u"q", 2, -1},
        {u"`U#1F600#", u"\U0001F600", 2, 2},
        {u"`U#1F600#", u"\U0001F601", 2, -1},
        {u"`U#4G#", u"G", 2, -1},
        {u"`U#41", u"A", 2, -1},
        // Special elements.
        {u"<()>x", u"(a(b))x", 2, 7},
        {u"<()>x", u"(a(b)x", 2, -1},
        {u"<[]>", u"[a]", 2, 3},
        {u"<{}>", u"(a)", 2, -1},
        {u"<n>", u"12.5E3", 2, 6},
        {u"<n>", u"x", 2, -1},
        {u"<n>", u"1.", 2, -1},
        // Escapes.
        {u"` ", u"`", 2, 1},
        {u"``", u"`", 2, 1},
        {u"`#`$`[`]`?`~`.`{`}`<`>`%", u"#$[]?~.{}<>%", 2, 12},
        {u"`a", u"\u00e9", 2, 1},
        {u"`a", u"1", 2, -1},
        {u"`a", u"\U0001D400", 2, -1},  // a letter outside the 16-bit range
        {u"`d`d", u"42", 2, 2},
        {u"`d", u"\u0663", 2, -1},
        {u"`h`h", u"fA", 2, 2},
        {u"`l`u", u"aB", 2, 2},
        {u"`l", u"A", 2, -1},
        {u"`n`n`n", u"a1_", 2, 3},
        {u"`n", u"-", 2, -1},
        {u"`p", u"x", 2, 1},
        {u"`p", u"\u0007", 2, -1},
        {u"`q", u"!", 2, 1},
        {u"`q", u"a", 2, -1},
        {u"`s", u"\u00e9", 2, -1},
        {u"`x", u"\u00e9", 2, 1},
        {u"`x", u"\u0100", 2, -1},
        {u"`w", u"\t", 2, 1},
        {u"`c", u"\u0001", 2, 1},
        {u"`c", u"a", 2, -1},
        {u"`La", u"\u00e9", 2, 1},
        {u"`La", u"\u0101", 2, -1},
        {u"`Sa", u"\u00e9", 2, -1},
        {u"`Sa", u"z", 2, 1},
        {u"`Sc", u"\u0001", 2, 1},
        {u"`Lc", u"\u0001", 2, -1},
        {u"`Lz", u"a", 2, -1},
        {u"`z", u"z", 2, -1},
        {u"`", u"`", 2, -1},
        // Any character; surrogate pairs are one character.
        {u"?", u"\U0001F600", 2, 2},
        {u"??", u"\U0001F600", 2, -1},
        {u"\U0001F600", u"\U0001F600", 2, 2},
        {u"\U0001F600", u"\U0001F601", 2, -1},
        {u"?", u"", 2, -1},
        // Characters without a special meaning where they stand.
        {u"a]b}", u"a]b}", 2, 4},
    };
    for (const Case& c : cases) {
        // Pattern, subject and mode are converted to UTF-8 so that a failing row can be read.
        EXPECT_EQ(MatchEnd(c.pattern, c.subject, c.mode), c.end)
            << "pattern '" << plat::String(c.pattern).ToUtf8() << "' subject '"
            << plat::String(c.subject).ToUtf8() << "' mode " << c.mode;
    }
}

// Broken syntax never stops matching. It is read leniently or simply matches nothing. The last two
// rows use a count too large for 32 bits: "a" repeated that often fails on "aaa", while the
// empty-capable "." still matches an empty subject.
TEST(PatternMatch, MalformedPatternsMatchLess) {
    const Case cases[] = {
        {u"[ab", u"a", 2, 1},       // an unterminated "[" runs to the end
        {u"{ab", u"ab", 2, 2},      // so does "{"
        {u"`3a", u"3a", 2, -1},     // ESC and digits without "#"
        {u"<p0>", u"a", 2, -1},     // no sub-pattern stored
        {u"<px>", u"a", 2, -1},
        {u"<q>", u"a", 2, -1},
        {u"<", u"<", 2, -1},
        {u"%", u"a", 1, 0},
        {u"$", u"a", 1, 0},
        {u"#", u"", 2, 0},
        {u"~", u"a", 2, -1},
        {u"`U#", u"#", 2, -1},
        {u"`L", u"a", 2, -1},
        {u">a", u"a", 2, 1},        // a closer with nothing open is ignored
        {u"`99999999999#a", u"aaa", 1, -1},
        {u"`99999999999#.", u"", 2, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchEnd(c.pattern, c.subject, c.mode), c.end)
            << "pattern '" << plat::String(c.pattern).ToUtf8() << "'";
    }
}

// Stored texts are numbered from 0 in the order they are stored, and "<pN>" matches stored text N
// in place. Storing sets kOwnsStore. The subject stays set while the pattern is changed between
// calls.
TEST(PatternMatch, SubPatterns) {
    qelPattern matcher;
    EXPECT_EQ(matcher.GetStoredCount(), 0);
    const char16_t* stored = matcher.StoreText(u"`d`d");
    EXPECT_EQ(std::u16string(stored), u"`d`d");
    matcher.StoreText(u"#x");
    EXPECT_EQ(matcher.GetStoredCount(), 2);
    EXPECT_NE(matcher.flags & qelPattern::kOwnsStore, 0u);

    const std::u16string subject = u"12-34";
    matcher.SetSubject(subject.c_str());
    matcher.pattern = u"<p0>-<p0>";
    // Each "<p0>" takes two digits, so "12-34" ends at offset 5.
    EXPECT_EQ(matcher.Match(), subject.c_str() + 5);
    matcher.pattern = u"<p+0>-%<p0>";
    EXPECT_NE(matcher.Match(), nullptr);
    // Sub-pattern 1 matches empty here, which counts as failure.
    matcher.pattern = u"#<p1>12-34";
    EXPECT_NE(matcher.Match(), nullptr);
    matcher.pattern = u"<p1>12-34";
    // Without the optional marker, the empty match of sub-pattern 1 fails the whole pattern.
    // Indexes 2 and -1 lie outside the two stored texts and also give no match.
    EXPECT_EQ(matcher.Match(), nullptr);
    matcher.pattern = u"<p2>";
    EXPECT_EQ(matcher.Match(), nullptr);
    matcher.pattern = u"<p-1>";
    EXPECT_EQ(matcher.Match(), nullptr);
}

// The stored text "a<p0>" calls itself once per "a", so 5000 a's exceed the bound. Match then
// gives null with the limit flag set, and the next Match clears that flag.
TEST(PatternMatch, SubPatternThatRefersToItselfIsBounded) {
    qelPattern matcher;
    matcher.StoreText(u"a<p0>");
    const std::u16string subject(5000, u'a');
    matcher.SetSubject(subject.c_str());
    matcher.pattern = u"<p0>";
    matcher.mode = 1;
    EXPECT_EQ(matcher.Match(), nullptr);
    EXPECT_TRUE(matcher.LimitReached());
    // A later match within the bounds works again.
    matcher.pattern = u"aa";
    EXPECT_NE(matcher.Match(), nullptr);
    EXPECT_FALSE(matcher.LimitReached());
}

// Without a subject, Match fails but still leaves empty outer arrays whose first entry is null.
// This differs from a failed match on a subject, which sets both pointers to null.
TEST(PatternMatch, NoSubjectGivesEmptyResults) {
    qelPattern matcher;
    matcher.pattern = u"a";
    EXPECT_EQ(matcher.Match(), nullptr);
    ASSERT_NE(matcher.captureStarts, nullptr);
    ASSERT_NE(matcher.captureLengths, nullptr);
    EXPECT_EQ(matcher.captureStarts[0], nullptr);
    EXPECT_EQ(matcher.captureLengths[0], nullptr);
}

// "<1a>" opens capture 1, so the first match fills the arrays that the second, failing match must
// clear.
TEST(PatternMatch, FailedMatchClearsResults) {
    qelPattern matcher;
    matcher.pattern = u"<1a>";
    matcher.SetSubject(u"a");
    ASSERT_NE(matcher.Match(), nullptr);
    EXPECT_NE(matcher.captureStarts, nullptr);
    matcher.SetSubject(u"b");
    EXPECT_EQ(matcher.Match(), nullptr);
    EXPECT_EQ(matcher.captureStarts, nullptr);
    EXPECT_EQ(matcher.captureLengths, nullptr);
}

// SetSubjectBuffer returns the buffer's text pointer and matches in place, so the end pointer is
// that text plus 3.
TEST(PatternMatch, SubjectFromBuffer) {
    qelByteBuffer buffer;
    buffer.AppendText(u"abc");
    qelPattern matcher;
    EXPECT_EQ(matcher.SetSubjectBuffer(buffer), buffer.GetText());
    EXPECT_EQ(matcher.GetSubject(), buffer.GetText());
    matcher.pattern = u"a?c";
    EXPECT_EQ(matcher.Match(), buffer.GetText() + 3);
}

// captures[n] lists the occurrences of capture number n, and numbers below the highest that were
// never opened appear as empty lists.
struct CaptureCase {
    const char16_t* pattern;
    const char16_t* subject;
    int mode;
    uint32_t flags;
    int end;
    Occurrences captures;
};

// The first two rows differ only in flags. With 1, the closers pair with their openers through the
// stack; with 0, capture 1 is left open with length -1 - 0 = -1.
TEST(PatternCaptures, Occurrences) {
    const CaptureCase cases[] = {
        // Nested captures with the capture stack.
        {u"<1a<2b>c>", u"abc", 2, 1, 3, {{}, {{0, 3}}, {{1, 1}}}},
        // Without it the second closer closes capture 2 again; capture 1
        // stays open.
        {u"<1a<2b>c>", u"abc", 2, 0, 3, {{}, {{0, -1}}, {{1, 2}}}},
        {u"$`w<1`n>", u"  ab", 1, 1, 3, {{}, {{2, 1}}}},
        // A capture inside a failed branch leaves no trace.
        {u"#{<1x>}y", u"y", 2, 1, 1, {}},
        {u"#{<1x>}y", u"xy", 2, 1, 2, {{}, {{0, 1}}}},
        {u"#{<1x>}y", u"y", 2, 0, 1, {}},
        // Repeated captures are listed in the order they were opened.
        {u"%{<0`d>,}", u"1,2,3,", 2, 1, 6, {{{0, 1}, {2, 1}, {4, 1}}}},
        {u"%{<0`d>,}", u"1,2,3,", 2, 0, 6, {{{0, 1}, {2, 1}, {4, 1}}}},
        // An unclosed capture has length -1 - start.
        {u"ab<3c", u"abc", 2, 1, 3, {{}, {}, {}, {{2, -3}}}},
        // Captures opened in lazy repetitions.
        {u"$?<1b>", u"aab", 2, 1, 3, {{}, {{2, 1}}}},
        // A closer inside a failed branch does not close the capture.
        {u"<1a#{>x}y", u"ay", 2, 0, 2, {{}, {{0, -1}}}},
        {u"<1a#{>x}y", u"ay", 2, 1, 2, {{}, {{0, -1}}}},
        // A reused slot starts unclosed.
        {u"#{<1a>b}<2a", u"a", 2, 0, 1, {{}, {}, {{0, -1}}}},
    };
    for (const CaptureCase& c : cases) {
        qelPattern matcher;
        matcher.pattern = c.pattern;
        matcher.mode = c.mode;
        matcher.flags = c.flags;
        const std::u16string subject = c.subject;
        matcher.SetSubject(subject.c_str());
        const char16_t* end = matcher.Match();
        // The label names the pattern and flags, because several rows share a pattern.
        const std::string label = plat::String(c.pattern).ToUtf8() + " flags " +
                                  std::to_string(c.flags);
        ASSERT_NE(end, nullptr) << label;
        EXPECT_EQ(end - subject.c_str(), c.end) << label;
        EXPECT_EQ(Captures(matcher), c.captures) << label;
    }
}

// This reads the raw layout that Captures decodes. Capture 0 is never opened, so its first start
// and first length are both the -1 terminator. Capture 2 ends its lengths list with -1 as well.
TEST(PatternCaptures, GoldenArraysForNestedCaptures) {
    qelPattern matcher;
    matcher.flags = qelPattern::kCaptureStack;
    matcher.pattern = u"<1a<2b>c>";
    matcher.SetSubject(u"abc");
    ASSERT_NE(matcher.Match(), nullptr);
    // Three numbers (0, 1, 2), then the null pointer.
    ASSERT_NE(matcher.captureStarts[2], nullptr);
    EXPECT_EQ(matcher.captureStarts[3], nullptr);
    EXPECT_EQ(matcher.captureStarts[0][0], -1);
    EXPECT_EQ(matcher.captureLengths[0][0], -1);
    EXPECT_EQ(matcher.captureStarts[1][0], 0);
    EXPECT_EQ(matcher.captureStarts[1][1], -1);
    EXPECT_EQ(matcher.captureLengths[1][0], 3);
    EXPECT_EQ(matcher.captureStarts[2][0], 1);
    EXPECT_EQ(matcher.captureLengths[2][0], 1);
    EXPECT_EQ(matcher.captureLengths[2][1], -1);
}

// A successful match without captures still gives non-null outer arrays, each ending at once with
// null.
TEST(PatternCaptures, NoCaptureGivesEmptyArrays) {
    qelPattern matcher;
    matcher.pattern = u"abc";
    matcher.SetSubject(u"abc");
    ASSERT_NE(matcher.Match(), nullptr);
    ASSERT_NE(matcher.captureStarts, nullptr);
    EXPECT_EQ(matcher.captureStarts[0], nullptr);
    EXPECT_EQ(matcher.captureLengths[0], nullptr);
}

// The same matcher is reused on three subjects, and the failing third subject must not be affected
// by the earlier results. The first word, a white-space run and the digits give 6 for "abc 12" and
// 3 for "x 7".
TEST(PatternCaptures, ManyRepeatedMatchesReuseTheMatcher) {
    qelPattern matcher;
    matcher.flags = qelPattern::kCaptureStack;
    matcher.pattern = u"<1%`a>.<2%`d>";
    const std::u16string subjects[] = {u"abc 12", u"x 7", u"nope!"};
    const int expected[] = {6, 3, -1};
    for (int i = 0; i < 3; ++i) {
        matcher.SetSubject(subjects[i].c_str());
        const char16_t* end = matcher.Match();
        EXPECT_EQ(end ? end - subjects[i].c_str() : -1, expected[i]);
    }
}

// Inputs that would take exponential time or deep recursion end as no match
// with the limit flag instead.
TEST(PatternLimits, BacktrackingIsBounded) {
    // The pattern is 25 optional "a" elements followed by 25 plain ones, tried on 25 a's followed
    // by "b". The ways of choosing which optional elements take an "a" multiply, so the step limit
    // of 200000 ends the search as no match.
    std::u16string pattern;
    for (int i = 0; i < 25; ++i) pattern += u"#a";
    pattern += std::u16string(25, u'a');
    const std::u16string subject = std::u16string(25, u'a') + u"b";
    qelPattern matcher;
    matcher.pattern = pattern.c_str();
    matcher.stepLimit = 200000;
    matcher.SetSubject(subject.c_str());
    EXPECT_EQ(matcher.Match(), nullptr);
    EXPECT_TRUE(matcher.LimitReached());
}

// Each pattern nests deeply: 20000 opened groups, 100000 negations, 100000 optional markers, or
// 50000 optional elements. Every one must fail with the limit flag, even where the input would
// otherwise match.
TEST(PatternLimits, DeepNestingIsBounded) {
    const struct {
        std::u16string pattern;
        std::u16string subject;
    } cases[] = {
        {std::u16string(20000, u'{') + u"a", u"a"},
        {std::u16string(100000, u'~') + u"a", u"a"},
        {std::u16string(100000, u'#'), u""},
        {[] {
             std::u16string p;
             for (int i = 0; i < 50000; ++i) p += u"#a";
             return p;
         }(),
         std::u16string(50000, u'a')},
    };
    for (const auto& c : cases) {
        qelPattern matcher;
        matcher.pattern = c.pattern.c_str();
        matcher.SetSubject(c.subject.c_str());
        EXPECT_EQ(matcher.Match(), nullptr);
        EXPECT_TRUE(matcher.LimitReached());
    }
}

TEST(PatternLimits, LongSubjectsNeedNoDeepRecursion) {
    // Lazy and possessive runs iterate: their length does not grow the stack.
    const std::u16string subject = std::u16string(200000, u'a') + u"b";
    // The lazy run covers 200000 a's and then ends at the "b" at 200001. "%a" stops just before
    // the "b", and the possessive group keeps reopening capture 1 once for each "a".
    EXPECT_EQ(MatchEnd(u"$?b", subject, 1), static_cast<int>(subject.size()));
    EXPECT_EQ(MatchEnd(u"%a", subject, 1), 200000);
    EXPECT_EQ(MatchEnd(u"%{<1a>}b", subject, 2, qelPattern::kCaptureStack),
              static_cast<int>(subject.size()));
}

TEST(PatternLimits, EmptyRepetitionsDoNotSpin) {
    // A huge count of an element that consumes nothing ends at once.
    EXPECT_EQ(MatchEnd(u"`2000000000#.a", u"a", 2), 1);
    EXPECT_EQ(MatchEnd(u"%.a", u"a", 2), 1);
    qelPattern matcher;
    // A group that holds only an empty capture is repeated two billion times on an empty subject.
    // Unlike "." above, which ends at once without the flag, this stops at the limit with no
    // match.
    matcher.pattern = u"`2000000000#{<1>}";
    matcher.SetSubject(u"");
    EXPECT_EQ(matcher.Match(), nullptr);
    EXPECT_TRUE(matcher.LimitReached());
}

// Clone copies the open slots and starts with one reference, so popping the original down to the
// -1 it returns when empty leaves the copy at depth 2. Freeze raises holdCount by one, from 1 to
// 2, and Thaw restores it and resets savedHoldCount to -1. The base qelPatternState cannot be
// cloned and returns null.
TEST(PatternState, CaptureStackCloneAndFreeze) {
    auto* stack = new qelCaptureStack();
    stack->Push(3);
    stack->Push(5);
    auto* copy = static_cast<qelCaptureStack*>(stack->Clone());
    EXPECT_EQ(copy->openSlots, stack->openSlots);
    EXPECT_EQ(copy->GetRefCount(), 1u);
    EXPECT_EQ(stack->Pop(), 5);
    EXPECT_EQ(stack->Pop(), 3);
    EXPECT_EQ(stack->Pop(), -1);
    EXPECT_EQ(copy->GetDepth(), 2);

    stack->AddRef();
    stack->holdCount = 1;
    stack->Freeze();
    EXPECT_EQ(stack->holdCount, 2);
    stack->Thaw();
    EXPECT_EQ(stack->holdCount, 1);
    EXPECT_EQ(stack->savedHoldCount, -1);
    stack->Release();
    stack->Release();
    copy->Release();

    qelPatternState base;
    EXPECT_EQ(base.Clone(), nullptr);
}

}  // namespace
