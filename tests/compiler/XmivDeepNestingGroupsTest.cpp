// A text whose brackets nest deeper than a token tree may is refused at the
// opener that goes too deep. Translated in groups of statements (the way
// XMIVCompiler BINARY and RunXMIV compile), such a text lets its nodes go
// as they are read once that opener is known, instead of holding the whole
// tree only to refuse it; the result code and the error place stay those of
// the whole tree at once, also when a bracket is left unmatched or the
// tokenizer fails after the deep part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GroupedCompile.h"
#include "engine/ResultCodes.h"

namespace {

using Bytes = std::vector<uint8_t>;

using compilertest::kMarker;
using compilertest::Repeat;

using Outcome = compilertest::GroupedOutcome;
using compilertest::CompileInGroups;

// "if" nested `depth` levels deep around one assignment (the brackets nest
// `depth` deep: the parentheses of a condition close before its brace).
std::u16string DeepIf(int32_t depth) {
    return Repeat(u"if (x > 0) then {\n", depth) + u"y := 1 ;\n" + Repeat(u"} endif ;\n", depth);
}

// Statements enough for several groups of any size tried here.
std::u16string Statements(int32_t count) {
    std::u16string out;
    for (int32_t i = 0; i < count; ++i) {
        const std::u16string n(1, static_cast<char16_t>(u'0' + i % 10));
        out += u"v" + n + u" := [ " + n + u" , \"t\" , 2.5 ] ; if (v" + n + u" = 1) then { t := " + n +
               u" ; } endif ;\n";
    }
    return out;
}

constexpr int32_t kLimit = mivTranslator::kMaxNesting;

struct Case {
    const char* name;
    std::u16string body;
    // The text is refused at the opener that nests too deep, all brackets
    // matched, and nothing failed before: its nodes are not kept.
    bool refusedDeep;
    bool nodesGo = refusedDeep;
};

TEST(XmivDeepNestingGroups, SameResultAndPlaceAsTheWholeTree) {
    const std::u16string open = Repeat(u"[ ", kLimit + 1);
    const std::u16string close = Repeat(u"] ", kLimit + 1);
    const std::vector<Case> cases = {
        {"if nested one level too deep", DeepIf(kLimit + 1), true},
        {"if nested just deep enough", DeepIf(kLimit), false},
        {"if nested far too deep", DeepIf(3 * kLimit), true},
        {"square brackets one too deep", u"x := " + open + u"1 " + close + u";\n", true},
        {"exactly as deep as allowed", u"x := " + Repeat(u"[ ", kLimit) + u"1 " + Repeat(u"] ", kLimit) + u";\n",
         false},
        {"parentheses too deep", u"x := " + Repeat(u"( ", kLimit + 1) + u"1 " + Repeat(u") ", kLimit + 1) + u";\n",
         true},
        {"kinds mixed", u"x := " + Repeat(u"[ ( { ", kLimit / 3 + 1) + u"1 " + Repeat(u"} ) ] ", kLimit / 3 + 1) + u";\n",
         true},
        {"after statements of several groups", Statements(40) + DeepIf(kLimit + 5) + Statements(3), true},
        {"twice too deep", DeepIf(kLimit + 1) + Statements(5) + DeepIf(kLimit + 9), true},
        // A bracket left unmatched after the deep part: the whole tree's
        // pairing names it.
        {"an extra closer at the end", DeepIf(kLimit + 1) + u"]\n", false},
        {"an extra closer before a statement", DeepIf(kLimit + 1) + u"} ; y := 2 ;\n", false},
        {"an extra closer in the middle", u"x := " + open + u"1 ] ] " + Repeat(u"] ", kLimit) + u";\n", false},
        {"an opener left open", Statements(10) + DeepIf(kLimit + 1) + u"z := [ 1 ;\n", false},
        {"a closer missing", u"x := " + open + u"1 " + Repeat(u"] ", kLimit) + u";\n", false},
        {"a closer of another kind", u"x := " + open + u"1 ) " + Repeat(u"] ", kLimit) + u";\n", false},
        {"a mismatch before the deep part", u"z := 1 ) ;\n" + DeepIf(kLimit + 1), false},
        // The tokenizer's failures after the deep part come first.
        {"a string left open after", DeepIf(kLimit + 1) + u"z := \"open ;\n", false},
        {"a bad closer after", DeepIf(kLimit + 1) + u"z := ]x ;\n", false},
        {"a bad name after", DeepIf(kLimit + 1) + u"z := CMD:nosuch ;\n", false},
        // Openers from a definition's value (their place is the value's).
        {"openers from a definition", u"::define O [ [ [ [ [\n::define C ] ] ] ] ]\nx := " +
                                          Repeat(u":O: ", kLimit / 5 + 1) + u"1 " + Repeat(u":C: ", kLimit / 5 + 1) +
                                          u";\n",
         true},
        // A failure the passes find before the deep part: the bracket
        // check of the whole tree comes first.
        {"a key word out of place before", u"y := if ;\n" + Statements(5) + DeepIf(kLimit + 1), true, false},
        {"MIV text inside XMIV", u"x := 1 ; CMD:@@MIV-V1@@ ; " + Repeat(u"[ ", kLimit + 1) + Repeat(u"] ", kLimit + 1) +
                                     u"; CMD:@@XMIV-V1@@ ; y := 2 ;\n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string text = kMarker + c.body;
        const Outcome whole = CompileInGroups(text, 0);
        if (c.refusedDeep) {
            EXPECT_EQ(whole.result, mivRC::BAD_SYNTAX);
            EXPECT_EQ(whole.errorLength, 1u);
        }
        for (const uint32_t size : {1u, 7u, 100u, mivTranslator::kGroupTokens}) {
            SCOPED_TRACE("group tokens " + std::to_string(size));
            const Outcome grouped = CompileInGroups(text, size);
            ExpectSameCompile(grouped, whole);
            // The nodes of a text refused for its depth are gone.
            if (c.nodesGo) {
                EXPECT_EQ(grouped.nodesLeft, 0u);
            }
        }
    }
}

}  // namespace
