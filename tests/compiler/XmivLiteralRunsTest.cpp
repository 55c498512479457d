// Literal elements of a sequence that follow one another are held by one
// run node while a list that runs once is translated (mivLiteralRun): the
// module's bytes, result code and error place are those of the list that
// keeps a node per token, wherever the literals stand (sequences, blocks,
// calls, expressions, statements around them), whole tree or in groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GroupedCompile.h"

namespace {

using compilertest::CompileInGroups;
using compilertest::kMarker;
using compilertest::Repeat;
using Outcome = compilertest::GroupedOutcome;

// Literals of every kind: integers, decimals, strings (an escape, a zero
// unit, one of 300 units, whose length a node keeps aside), true and false.
std::u16string Literals(int32_t count) {
    std::u16string out;
    for (int32_t i = 0; i < count; ++i) {
        const std::u16string n(1, static_cast<char16_t>(u'0' + i % 10));
        switch (i % 7) {
            case 0: out += u" , " + n; break;
            case 1: out += u" , \"t" + n + u"\\n\""; break;
            case 2: out += u" , " + n + u".5"; break;
            case 3: out += u" , 12345678" + n + u"\n"; break;
            case 4: out += u" , \"" + std::u16string(300, u'w') + u"\""; break;
            case 5: out += i % 2 == 0 ? u" , true" : u" , false"; break;
            default: out += u" , \"a\\0b\""; break;
        }
    }
    return out;
}

// A string literal of `length` units with its quotes.
std::u16string Quoted(size_t length) { return u"\"" + std::u16string(length - 2, u'q') + u"\""; }

struct Case {
    const char* name;
    std::u16string body;
    // The runs stay as they are up to the emission (the tree's nodes are
    // a fraction of its tokens; true and false end a run).
    bool runsStay;
};

TEST(XmivLiteralRuns, SameAsANodePerToken) {
    const std::u16string lits = Literals(60);
    const std::vector<Case> cases = {
        {"one list", u"s := [ 0" + lits + u" ] ;\n", true},
        {"lists in a list", u"s := [ [ 1" + lits + u" ] , 2" + lits + u" , [ \"x\"" + lits + u" ] ] ;\n", true},
        {"two statements", u"s := [ 1" + lits + u" ] ; t := [ \"u\"" + lits + u" ] ;\n", true},
        {"an empty list and one element", u"s := [ ] ; t := [ 1 ] ; u := [ 1 , 2 ] ;\n", false},
        {"an expression after the run", u"s := [ 0" + lits + u" , 3 + 4 ] ;\n", false},
        {"an expression before the run", u"s := [ x + 1" + lits + u" ] ;\n", false},
        {"a name after the run", u"s := [ 0" + lits + u" , x ] ;\n", true},
        {"a negative number in it", u"s := [ 0" + lits + u" , -5" + lits + u" ] ;\n", false},
        {"a block of literals", u"p := { 1" + lits + u" } ;\n", false},
        {"call arguments", u"y := f(1" + lits + u") ;\n", false},
        {"a function and a call", u"g := fnt: (a b) { (a + b) ; } ; s := [ 1" + lits + u" ] ; y := g(1 , 2) ;\n",
         false},
        {"an if after the list", u"s := [ 1" + lits + u" ] ; if (x > 0) then { y := [ 2" + lits + u" ] ; } endif ;\n",
         false},
        {"a path assignment", u"a.b := [ 1" + lits + u" ] ;\n", false},
        {"a name pass 1 splits", u"a$b := [ 1" + lits + u" ] ;\n", false},
        {"an element of the list read", u"s := [ 1" + lits + u" ] ; y := s[2] ;\n", false},
        {"a do loop over it", u"do i from 1 to 2 { t := [ i" + lits + u" ] ; } ;\n", false},
        // Failures around and inside the runs.
        {"two commas", u"s := [ 1" + lits + u" , , 2" + lits + u" ] ;\n", false},
        {"a comma before the closer", u"s := [ 1" + lits + u" , ] ;\n", false},
        {"a comma after the opener", u"s := [ , 1" + lits + u" ] ;\n", false},
        {"commas outside a block", u"s := 1" + lits + u" ;\n", false},
        {"a closer too many", u"s := [ 1" + lits + u" ] ] ;\n", false},
        {"a list left open", u"s := [ 1" + lits + u" ;\n", false},
        {"a comma in a paren", u"s := ( 1" + lits + u" ) ;\n", false},
        {"no ; at the end", u"s := [ 1" + lits + u" ]\n", false},
        {"a reserved word after it", u"s := [ 1" + lits + u" ] ; y := then ;\n", false},
        {"an assignment to a literal", u"s := [ 1" + lits + u" ] ; 5 := 1 ;\n", false},
        {"a bad string after it", u"s := [ 1" + lits + u" , \"open ] ;\n", false},
        // Elements an entry cannot hold (a length or a distance from the ","
        // of 32,768 units or more) stay nodes between runs.
        {"strings at the longest an entry holds and past it",
         u"s := [ 1" + lits + u" , " + Quoted(32765) + u" , " + Quoted(32766) + lits + u" , 2 ] ;\n", false},
        {"a long string first", u"s := [ " + Quoted(40000) + lits + u" ] ; t := [ " + Quoted(32765) + lits + u" ] ;\n",
         false},
        {"a long string made nodes again", u"s := [ 1" + lits + u" , " + Quoted(40000) + lits + u" , 3 + 4 ] ;\n", false},
        {"a comma far before its literal",
         u"s := [ 1" + lits + u" , " + std::u16string(32766, u' ') + u"2 , " + std::u16string(32767, u' ') + u"3" + lits +
             u" , x ] ;\n",
         false},
        {"a far comma made a node again",
         u"s := [ 1 , " + std::u16string(40000, u'\n') + u"2" + lits + u" , " + std::u16string(32766, u'\t') + u"3" + lits +
             u" , 3 + 4 ] ;\n",
         false},
        {"a far comma and a failure after it",
         u"s := [ 1 , " + std::u16string(32766, u' ') + u"2 , " + std::u16string(32767, u' ') + u"\"t\"" + lits +
             u" , , 5 ] ;\n",
         false},
    };
    for (const Case& c : cases) {
        for (const bool xmiv : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (xmiv ? "" : ", MIV text"));
            const std::u16string text = (xmiv ? kMarker : std::u16string()) + c.body;
            const Outcome nodes = CompileInGroups(text, 0, mivTranslator::kReleaseTextFrom, false);
            for (const uint32_t groupTokens : {0u, 5u, 40u, mivTranslator::kGroupTokens}) {
                SCOPED_TRACE("group tokens " + std::to_string(groupTokens));
                const Outcome runs = CompileInGroups(text, groupTokens);
                ExpectSameCompile(runs, nodes);
                if (xmiv && groupTokens == 0 && c.runsStay) {
                    EXPECT_EQ(runs.result, 0u);
                    EXPECT_LT(runs.nodesLeft * 4, nodes.nodesLeft);
                }
            }
        }
    }
}

// A text of one long list in many statements' worth of lines: the groups
// read before it and the text let go as it is read keep the same outcome.
TEST(XmivLiteralRuns, LongListAfterGroups) {
    const std::u16string list = u"s := [ 0" + Literals(20000) + u" ] ;\n";
    const std::u16string before = Repeat(u"v := [ 1 , 2 , \"t\" ] ; w := 2 ;\n", 600);
    for (const std::u16string& body : {list, before + list, list + before}) {
        const std::u16string text = kMarker + body;
        const Outcome nodes = CompileInGroups(text, 0, mivTranslator::kReleaseTextFrom, false);
        const Outcome runs = CompileInGroups(text, mivTranslator::kGroupTokens);
        ExpectSameCompile(runs, nodes);
    }
}

}  // namespace
