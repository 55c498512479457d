// A text that is mostly one long statement (a long literal list) is
// translated as one tree, as it always was; translated the way
// XMIVCompiler BINARY and RunXMIV compile (a list that runs as it is made),
// the preprocessed text it has read goes as the tokenizer reads on, once
// three quarters of it made no group, and the nodes of the list's elements go
// as they run. Result code, module bytes and error place stay those of the
// whole tree at once and of a list that keeps all its nodes: also when the
// tokenizer or the bracket check fails after the text began to go, when
// statements follow the long one, and when groups were made before it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GroupedCompile.h"
#include "engine/ResultCodes.h"

namespace {

using compilertest::kMarker;
using compilertest::Repeat;

using Outcome = compilertest::GroupedOutcome;
using compilertest::CompileInGroups;

// Elements of every kind the translator meets in a list: numbers, strings,
// names and expressions, calls, nested lists, a function.
std::u16string Elements(int32_t count) {
    std::u16string out;
    for (int32_t i = 0; i < count; ++i) {
        const std::u16string n = std::u16string(1, static_cast<char16_t>(u'0' + i % 10));
        switch (i % 8) {
            case 0: out += u" , " + n; break;
            case 1: out += u" , \"t" + n + u"\""; break;
            case 2: out += u" , " + n + u".5"; break;
            case 3: out += u" , [ " + n + u" , [ \"x\" , 2 ] ]\n"; break;
            case 4: out += u" , x" + n + u" + 1"; break;
            case 5: out += u" , f(" + n + u")"; break;
            case 6: out += u" , fnt: (a b) { (a + b) ; }"; break;
            default: out += u" , `y" + n + u"\n"; break;
        }
    }
    return out;
}

std::u16string LongList(int32_t count) { return u"s := [ 0" + Elements(count) + u" ] ;\n"; }

// Statements enough for many groups.
std::u16string Statements(int32_t count) {
    std::u16string out;
    for (int32_t i = 0; i < count; ++i) {
        const std::u16string n(1, static_cast<char16_t>(u'0' + i % 10));
        out += u"v" + n + u" := [ " + n + u" , \"t\" ] ; if (v" + n + u" = 1) then { t := " + n + u" ; } endif ;\n";
    }
    return out;
}

struct Case {
    const char* name;
    std::u16string body;
    // The text read was let go (no group before the long statement).
    bool released;
};

TEST(XmivLongStatement, SameResultAndPlaceAsTheWholeTree) {
    constexpr int32_t kLimit = mivTranslator::kMaxNesting;
    const std::u16string list = LongList(6000);
    const std::vector<Case> cases = {
        {"one long list", list, true},
        {"statements after it", list + Statements(40), true},
        {"statements before and after it", Statements(3) + list + Statements(20), true},
        {"groups made before it", Statements(1000) + list, false},
        // Failures after the text began to go: the tokenizer's, the bracket
        // check's, the passes'.
        // (The preprocessor refuses it before the tokenizer reads it.)
        {"a string left open after it", list + u"z := \"open ;\n", false},
        {"a bad closer near its end", u"s := [ 0" + Elements(6000) + u" , 1 ]x ;\n", true},
        {"a bad name after it", list + u"z := CMD:nosuch ;\n", true},
        {"an extra closer after it", list + u"] ;\n", true},
        {"an opener left open", u"s := [ 0" + Elements(6000) + u" ;\n", true},
        {"nested too deep after it", list + Repeat(u"if (x > 0) then {\n", kLimit + 1) + u"y := 1 ;\n" +
                                         Repeat(u"} endif ;\n", kLimit + 1),
         true},
        {"a key word out of place after it", list + u"y := if ;\n", true},
        {"a comma out of place in it", u"s := [ 0" + Elements(6000) + u" , , 1 ] ;\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string text = kMarker + c.body;
        const Outcome whole = CompileInGroups(text, 0);
        EXPECT_EQ(whole.releasedUnits, 0u);
        // From 4 KB of text on (the scripts here are 130 to 250 KB), and
        // from the programs' own size on.
        for (const uint32_t from : {2048u, mivTranslator::kReleaseTextFrom}) {
            for (const uint32_t size : {7u, mivTranslator::kGroupTokens}) {
                for (const bool compact : {true, false}) {
                    SCOPED_TRACE("group tokens " + std::to_string(size) + ", text let go from " +
                                 std::to_string(from) + (compact ? "" : ", all nodes kept"));
                    const Outcome grouped = CompileInGroups(text, size, from, compact);
                    ExpectSameCompile(grouped, whole);
                    if (compact && size == mivTranslator::kGroupTokens && from <= text.size()) {
                        EXPECT_EQ(grouped.releasedUnits > 0, c.released);
                    }
                }
            }
        }
    }
}

}  // namespace
