// Walks whose passes end with the last POP (DO_WITH's next element taken in
// the POP's place) run at once, the POP run in the pass loop itself,
// against the general run: each case runs without a debugger and with a
// silent one (tests/engine/PathCompare.h), at four nesting bounds, and must
// leave the same codes, stacks, dictionaries, failed objects and what a
// debugger attached midway is told. Walks as scripts write them: over
// numbers, texts, decimals and mixed sequences, with conditions, names and
// commands in the body; names and the walked list redefined between runs,
// the walked list changed during the walk, errors and breaks in the body,
// a debugger attached midway.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "engine/CompileContext.h"
#include "engine/DebugSlot.h"
#include "engine/Interpreter.h"
#include "engine/PassCounts.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;
using Codes = std::vector<mivResult>;

constexpr uint32_t kAttach = 9983;

struct WalkCase {
    const char* name;
    const char16_t* loop;   // the walk, run by `run`
    const char16_t* later;  // compiled before the third run (may be empty)
    const char* probe;      // sum, n and t after each run (null: not stated)
    const char16_t* setup = nullptr;  // where not null: compiled instead of `run := { loop };`
    int entered = 0;  // where not 0: the walks a run of EnteredAgain's counted loop enters
};

// The lists walked: s numbers, w texts, d decimals, m mixed.
constexpr const char16_t* kSetup =
    u"defr := { `set_cur_act 4 }; sum := 0; n := 0; t := \"\"; key := \"k5\"; lim := 2.5; z := 0;"
    u"s := [ 3 , 1 , 4 , 1 , 5 ]; w := [ \"k1\" , \"k5\" , \"k9\" , \"k5\" , \"\" ];"
    u"d := [ 0.5 , 2.5 , 4.75 , -1.0 ]; m := [ 1 , \"k5\" , 2.5 , [ 1 ] , \"k7\" , 4 , \"k5\" ];";

// Walks entered again: `times` (below 10) walks, each followed by `after`,
// from a counted loop whose body is data (defr: a body written inside a
// procedure would run at once, once), each walk's entry counted in
// `entries`.
std::u16string EnteredAgain(const std::u16string& walk, const char16_t* after = u"", int times = 3) {
    return u"entries := 0; run := { `do_loops defr { `entries `:= `( `entries `+ 1 `) , " + walk + after + u" } " +
           std::u16string(1, static_cast<char16_t>(u'0' + times)) + u" };";
}

void RunCases(const std::vector<WalkCase>& cases) {
    for (const WalkCase& c : cases) {
        for (const int32_t bound : {0, 9, 10, 11}) {
            const std::string name = std::string(c.name) + " (bound " + std::to_string(bound) + ")";
            std::vector<int32_t> walks;  // `entries` after each run (entered cases)
            const PathOutcome out = CompareOnBothPaths(name, [&c, bound, &walks](HookedInterpreter& in, Codes& codes) {
                walks.clear();
                DefineMidwayAttach(in, kAttach);
                mivCompileContext context;
                context.SetInterpreter(&in);
                CompileText(context, std::u16string(kSetup) +
                                         (c.setup != nullptr ? std::u16string(c.setup)
                                                             : u"run := { " + std::u16string(c.loop) + u" };"));
                if (bound > 0) in.SetMaxDepth(bound);
                for (int run = 0; run < 4; ++run) {
                    if (run == 2 && c.later[0] != 0) CompileText(context, c.later);
                    codes.push_back(Cmd(u"run").Execute(in));
                    for (const char16_t* v : {u"sum", u"n", u"t"})
                        if (const mivDictEntry* e = in.FindNameEntry(plat::String(v))) in.probe += Short(e->object) + " ";
                    in.probe += "|";
                    if (c.entered != 0) {
                        const mivDictEntry* e = in.FindNameEntry(plat::String(u"entries"));
                        walks.push_back(e != nullptr && e->object.GetType() == mivType::INT ? e->object.GetInt() : -1);
                    }
                }
            });
            if (c.probe != nullptr && bound == 0) {
                EXPECT_EQ(out.probe, c.probe) << name;
            }
            // The counted loop's body is data: the walk entered again in
            // some run (not once, the loop then failing), every walk
            // entered in a run that succeeded.
            if (c.entered != 0 && bound == 0) {
                ASSERT_EQ(walks.size(), out.codes.size()) << name;
                int32_t most = 0;
                for (size_t run = 0; run < walks.size(); ++run) {
                    const int32_t entries = walks[run] - (run > 0 ? walks[run - 1] : 0);
                    most = std::max(most, entries);
                    if (out.codes[run] == mivRC::SUCCESS) {
                        EXPECT_EQ(entries, c.entered) << name << " run " << run;
                    }
                }
                EXPECT_GE(most, 2) << name;
            }
        }
    }
}

// `run` (defined by `script` after the walks' lists) run `warm` times, then
// `counted` times, without a debugger: what the runs leave ("sum" and "n"
// in the probe) and the runs of passes and steps worked out anew in the
// counted runs.
struct CountedRuns {
    PathOutcome outcome;
    mivPassCounts counted;
};
CountedRuns RunCounted(const std::u16string& script, int warm, int counted) {
    CountedRuns r;
    r.outcome = RunOnPath(
        [&](HookedInterpreter& in, Codes& codes) {
            mivCompileContext context;
            context.SetInterpreter(&in);
            CompileText(context, std::u16string(kSetup) + script);
            for (int k = 0; k < warm; ++k) codes.push_back(Cmd(u"run").Execute(in));
            const mivPassCounts before = mivPassCountsSoFar();
            for (int k = 0; k < counted; ++k) codes.push_back(Cmd(u"run").Execute(in));
            const mivPassCounts after = mivPassCountsSoFar();
            r.counted = {after.runs - before.runs, after.workedOut - before.workedOut};
            for (const char16_t* v : {u"sum", u"n"})
                if (const mivDictEntry* e = in.FindNameEntry(plat::String(v))) in.probe += Short(e->object) + " ";
        },
        false);
    return r;
}

// (The bodies: a sum and a count; a text compared for equality; texts
// ordered, both branches; decimals compared and summed.)
constexpr const char16_t* kSumCount = u"`sum `:= `( `copy_any 3 `+ `sum `) , `n `:= `( `n `+ 1 `) , `pop";
constexpr const char16_t* kTextEqual = u"`if_then [ { `( `copy_any 3 `= `key `) } , { `n `:= `( `n `+ 1 `) } ] , `pop";
constexpr const char16_t* kTextOrder =
    u"`if_then [ { `( `copy_any 3 `< `key `) } , { `n `:= `( `n `+ 1 `) } , { `sum `:= `( `sum `+ 1 `) } ] , `pop";
constexpr const char16_t* kDecimals =
    u"`if_then [ { `( `copy_any 3 `> `lim `) } , { `n `:= `( `n `+ 1 `) } ] , "
    u"`sum `:= `( `copy_any 3 `+ `sum `) , `pop";

std::u16string Walk(const char16_t* body, const char16_t* list) {
    return u"`do_with defr { " + std::u16string(body) + u" } `" + list;
}

// A walk's case: run once, and entered again from a counted loop.
struct WalkRow {
    const char* name;
    const char16_t* body;   // the walk's body
    const char16_t* list;   // the walked list
    const char16_t* later;  // compiled before the third run
    const char16_t* names = u"";  // compiled with the loop
    // Entered again: steps after each walk, and what is compiled after the
    // loop (so that an error comes in a later entry, not the first).
    const char16_t* after = u"";
    const char16_t* again = u"";
};

// Every case of the table run once and entered again.
template <size_t N>
void RunOnceAndEnteredAgain(const WalkRow (&table)[N]) {
    std::vector<std::u16string> loops;
    loops.reserve(2 * N);  // (the cases keep pointers into these texts)
    std::vector<WalkCase> cases;
    for (const WalkRow& c : table) {
        loops.push_back(std::u16string(c.names) + u" run := { " + Walk(c.body, c.list) + u" };");
        cases.push_back({c.name, nullptr, c.later, nullptr});
        cases.back().setup = loops.back().c_str();
        loops.push_back(std::u16string(c.names) + EnteredAgain(Walk(c.body, c.list), c.after) + c.again);
        cases.push_back({CaseName(c.name, "entered again"), nullptr, c.later, nullptr, nullptr, 3});
        cases.back().setup = loops.back().c_str();
    }
    RunCases(cases);
}

TEST(MivWalkPassLoopPaths, WalksEndingWithTheirLastPopAgree) {
    static const std::u16string sumCount = Walk(kSumCount, u"s");
    static const std::u16string textEqual = Walk(kTextEqual, u"w");
    static const std::u16string textOrder = Walk(kTextOrder, u"w");
    static const std::u16string decimals = Walk(kDecimals, u"d");
    static const std::u16string mixedSum = Walk(kSumCount, u"m");
    static const std::u16string mixedEqual = Walk(kTextEqual, u"m");
    static const std::u16string mixedOrder = Walk(kTextOrder, u"m");
    static const std::u16string mixedDecimals = Walk(kDecimals, u"m");
    static const std::u16string inCountedLoop = EnteredAgain(Walk(
        u"`if_then [ { `( `copy_any 3 `< `key `) } , { `n `:= `( `n `+ 1 `) } ] , `pop", u"w"));
    RunCases({
        {"numbers summed and counted", sumCount.c_str(), u"", "14 5 \"\" |28 10 \"\" |42 15 \"\" |56 20 \"\" |"},
        {"texts compared for equality", textEqual.c_str(), u"", "0 2 \"\" |0 4 \"\" |0 6 \"\" |0 8 \"\" |"},
        {"texts ordered, both branches", textOrder.c_str(), u"", "3 2 \"\" |6 4 \"\" |9 6 \"\" |12 8 \"\" |"},
        {"decimals compared and summed", decimals.c_str(), u"", nullptr},
        {"a mixed list summed (a text fails)", mixedSum.c_str(), u"", nullptr},
        {"a mixed list compared with a text", mixedEqual.c_str(), u"", nullptr},
        {"a mixed list ordered against a text", mixedOrder.c_str(), u"", nullptr},
        {"a mixed list against a decimal", mixedDecimals.c_str(), u"", nullptr},
        // Names and lists redefined between runs.
        {"the sum made a text between runs", sumCount.c_str(), u"sum := \"t\";", nullptr},
        {"the count made a decimal between runs", sumCount.c_str(), u"n := 1.5;", nullptr},
        {"the key made a number between runs", textEqual.c_str(), u"key := 5;", nullptr},
        {"the key made a decimal between runs", textOrder.c_str(), u"key := 2.5;", nullptr},
        {"the limit made a text between runs", decimals.c_str(), u"lim := \"k\";", nullptr},
        {"the walked numbers made texts", sumCount.c_str(), u"s := [ \"a\" , \"b\" ];", nullptr},
        {"the walked texts made numbers", textEqual.c_str(), u"w := [ 1 , 2 , 3 ];", nullptr},
        {"the walked texts made decimals and texts", textOrder.c_str(), u"w := [ 2.5 , \"k6\" , 7 , \"k4\" ];", nullptr},
        {"the walked list emptied", textEqual.c_str(), u"w := [ ];", nullptr},
        {"the body redefined between runs", sumCount.c_str(), u"run := { `do_with defr { `pop } `w };", nullptr},
        // The walked list changed during the walk: appended to, its name
        // rebound.
        {"the walked texts appended to in the walk",
         u"`do_with defr { `copy_top , `start_op , `swap , `w , `end_op `&add , `n `:= `( `n `+ 1 `) , `pop } `w", u"",
         nullptr},
        {"the walked numbers appended to where one is 4",
         u"`do_with defr { `if_then [ { `( `copy_any 3 `= 4 `) } , { `copy_top , `start_op , `swap , `s , `end_op `&add , "
         u"`pop } ] , `sum `:= `( `copy_any 3 `+ `sum `) , `pop } `s",
         u"", nullptr},
        {"the walked list's name rebound in the walk",
         u"`do_with defr { `if_then [ { `( `copy_any 3 `= `key `) } , { `w := [ \"x\" ] } ] , `pop } `w", u"", nullptr},
        // Errors and breaks in the body.
        {"a division by zero at an element",
         u"`do_with defr { `n `:= `( 12 `/ `( `copy_any 3 `- 1 `) `) , `pop } `s", u"", nullptr},
        {"a name unbound in the body", u"`do_with defr { `sum `:= `( `copy_any 3 `+ `nope `) , `pop } `s",
         u"nope := 2;", nullptr},
        {"a break where an element is 4",
         u"`do_with defr { `if_then [ { `( `copy_any 3 `= 4 `) } , { `break } ] , `sum `:= `( `copy_any 3 `+ `sum `) , "
         u"`pop } `s",
         u"", nullptr},
        {"a break at a text", u"`do_with defr { `if_then [ { `( `copy_any 3 `= `key `) } , { `break } ] , `pop } `w",
         u"", nullptr},
        // A debugger attached midway.
        {"a debugger attached in a later pass",
         u"`do_with defr { `sum `:= `( `copy_any 3 `+ `sum `) , `if_then [ { `( `sum `> 6 `) } , { `attach } ] , `pop } `s",
         u"", nullptr},
        {"a debugger attached at a text",
         u"`do_with defr { `if_then [ { `( `copy_any 3 `= \"k9\" `) } , { `attach } ] , `pop } `w", u"", nullptr},
        // The last POP of something else than the element, bodies of a POP
        // alone, texts left by the body, walks in walks.
        {"the element dropped, a number pushed and dropped", u"`do_with defr { `pop , 5 , `pop } `m", u"", nullptr},
        {"the element dropped, a text pushed and dropped", u"`do_with defr { `pop , \"t\" , `pop } `s", u"", nullptr},
        {"a POP alone over a mixed list", u"`do_with defr { `pop } `m", u"", nullptr},
        {"a text kept in a name", u"`do_with defr { `t `:= `( `copy_any 3 `+ \"\" `) , `pop } `w", u"", nullptr},
        {"a walk of texts in a walk of numbers",
         u"`do_with defr { `do_with defr { `if_then [ { `( `copy_any 3 `= `key `) } , { `n `:= `( `n `+ 1 `) } ] , `pop } "
         u"`w , `sum `:= `( `copy_any 3 `+ `sum `) , `pop } `s",
         u"", nullptr},
        {"walks in a counted loop", nullptr, u"", nullptr, inCountedLoop.c_str(), 3},
    });
}

// Texts and decimals compared in a walk's passes by each operator, the
// operands in each arrangement a script writes (the element against a
// name, a name against the element, two names, the element against a
// copy of itself), both branches taken; the name made another text, a
// number, or the other type between runs.
TEST(MivWalkPassLoopPaths, ComparisonsByOperandKindsAgree) {
    struct Arrangement {
        const char* name;
        const char16_t* left;
        const char16_t* right;
    };
    static const Arrangement arrangements[] = {
        {"the element against a name", u"`copy_any 3", u"`key"},
        {"a name against the element", u"`key", u"`copy_any 4"},
        {"two names", u"`t", u"`key"},
        {"the element against its copy", u"`copy_any 3", u"`copy_any 4"},
    };
    struct Values {
        const char* name;
        const char16_t* list;
        const char16_t* setup;  // compiled with the loop (t, key)
        const char16_t* later;
    };
    // (A branch first taken in a run runs the general way until the
    // passes are worked out again: the later runs have their names
    // redefined, and by then both branches have run.)
    static const Values values[] = {
        {"texts", u"w", u"t := \"k5\"; key := \"k5\";", u"key := \"k4\"; t := \"k9\";"},
        {"texts, then a number", u"w", u"t := \"k5\"; key := \"k5\";", u"key := \"k\"; t := 7;"},
        {"decimals", u"d", u"t := 2.5; key := 2.5;", u"key := 0.5; t := 4.75;"},
        {"decimals, then a number and a text", u"d", u"t := 2.5; key := 2.5;", u"key := 1; t := \"k\";"},
        {"texts and decimals mixed", u"m", u"t := \"k5\"; key := 2.5;", u"key := \"k7\";"},
        {"numbers against a decimal", u"s", u"t := 2; key := 2.5;", u"key := 3.5; t := 1;"},
        {"numbers and decimals", u"e", u"e := [ 1 , 2.5 , 3 , 0.5 , 4 , 2.5 , 2 ]; t := 2.5; key := 2;",
         u"key := 2.5; t := 3;"},
    };
    static std::vector<std::u16string> loops;
    loops.reserve(std::size(arrangements) * std::size(values) * std::size(kComparisonsWritten));
    std::vector<WalkCase> cases;
    for (const Values& v : values) {
        for (const Arrangement& a : arrangements) {
            for (const ComparisonWritten& c : kComparisonsWritten) {
                loops.push_back(std::u16string(v.setup) + u" run := { `do_with defr { `if_then [ { `( " + a.left +
                                u" `" + c.op + u" " + a.right +
                                u" `) } , { `n `:= `( `n `+ 1 `) } , { `sum `:= `( `sum `+ 10 `) } ] , `pop } `" +
                                v.list + u" };");
                cases.push_back({CaseName(CaseName(v.name, a.name), c.name), nullptr, v.later, nullptr});
                cases.back().setup = loops.back().c_str();
            }
        }
    }
    RunCases(cases);
}


// Walks entered again from a counted loop keep what their conditions and
// decimal sums answered in earlier entries; between entries the key, the
// other name or the walked list is made another type (texts, decimals,
// numbers), with errors, breaks and a debugger attached in a later entry.
TEST(MivWalkPassLoopPaths, WalksEnteredAgainAgree) {
    // The names rotated after each walk: key <- t <- z <- key, and the
    // walked list w <- v <- w.
    constexpr const char16_t* kRotateKey = u" , `z `:= `key , `key `:= `t , `t `:= `z";
    constexpr const char16_t* kRotateList = u" , `z `:= `w , `w `:= `v , `v `:= `z";
    struct Entered {
        const char* name;
        const char16_t* body;    // the walk's body (over w)
        const char16_t* rotate;  // after each walk
        const char16_t* names;   // compiled with the loop
    };
    static const Entered entered[] = {
        {"texts equal to a key made a decimal", kTextEqual, kRotateKey, u"t := 2.5; v := d;"},
        {"texts equal to a key made a number", kTextEqual, kRotateKey, u"t := 5; v := d;"},
        {"texts ordered, the key made a decimal", kTextOrder, kRotateKey, u"t := 2.5; v := d;"},
        {"texts ordered, the key another text", kTextOrder, kRotateKey, u"t := \"k0\"; v := d;"},
        {"the walked texts made decimals", kTextOrder, kRotateList, u"t := 2.5; v := d;"},
        {"the walked texts made numbers", kTextEqual, kRotateList, u"t := 2.5; v := s;"},
        {"the walked texts made a mixed list", kTextOrder, kRotateList, u"t := 2.5; v := m;"},
        {"decimals compared and summed, then texts", kDecimals, kRotateList, u"t := 2.5; v := w; w := d;"},
        {"decimals compared and summed, then a mixed list", kDecimals, kRotateList, u"t := 2.5; v := m; w := d;"},
        {"decimals against a limit made a text",
         u"`if_then [ { `( `copy_any 3 `< `key `) } , { `n `:= `( `n `+ 1 `) } ] , `pop", kRotateKey,
         u"key := 2.5; t := \"k\"; w := d;"},
        {"a name against the element, the name made a decimal",
         u"`if_then [ { `( `key `<= `copy_any 4 `) } , { `n `:= `( `n `+ 1 `) } ] , `pop", kRotateKey,
         u"t := 0.5; v := d;"},
        {"the element against its copy, then decimals",
         u"`if_then [ { `( `copy_any 3 `>= `copy_any 4 `) } , { `n `:= `( `n `+ 1 `) } ] , `pop", kRotateList,
         u"v := d;"},
        {"a sum before the condition", u"`sum `:= `( `sum `+ 1 `) , `if_then [ { `( `copy_any 3 `> `key `) } , "
                                       u"{ `n `:= `( `n `+ 1 `) } ] , `pop",
         kRotateKey, u"t := 2.5; v := d;"},
        // Numbers beside decimals folded into a decimal.
        {"numbers and decimals against a decimal, summed", kDecimals, kRotateList,
         u"lim := 2.5; sum := 0.5; w := [ 1 , 2.5 , 3 , 0.5 , 4 ]; v := d;"},
        {"a decimal taken from numbers and decimals", u"`sum `:= `( `copy_any 3 `- `sum `) , `pop", kRotateList,
         u"sum := 0.5; w := [ 1 , 2.5 , 3 , 0.5 , 4 ]; v := s;"},
        {"numbers and decimals multiplied, then texts among them", u"`sum `:= `( `copy_any 3 `* `sum `) , `pop",
         kRotateList, u"sum := 1.5; w := [ 2 , 0.5 , 3 , 1.5 ]; v := m;"},
        {"numbers summed into a number, then into a decimal", kSumCount, kRotateList,
         u"sum := 0; w := s; v := [ 0.5 , 1 , 2.5 ];"},
        // Errors, breaks and a debugger in a later entry.
        {"a break where the rotated key is met",
         u"`if_then [ { `( `copy_any 3 `= `key `) } , { `break } ] , `n `:= `( `n `+ 1 `) , `pop", kRotateKey,
         u"key := \"k0\"; t := \"k9\"; v := d;"},
        {"a break in the condition's branch, the next POP",
         u"`if_then [ { `( `copy_any 3 `= `key `) } , { `break } ] , `pop", kRotateKey,
         u"key := \"k0\"; t := \"k9\"; v := d;"},
        {"a division by zero in a later entry's branch",
         u"`if_then [ { `( `copy_any 3 `= `key `) } , { `n `:= `( 1 `/ `z `) } ] , `pop", kRotateKey,
         u"key := \"k0\"; t := \"k9\"; z := 0; v := d;"},
        {"a debugger attached in a later entry",
         u"`if_then [ { `( `copy_any 3 `= `key `) } , { `attach } ] , `pop", kRotateKey,
         u"key := \"k0\"; t := \"k9\"; v := d;"},
        {"the branch pushes what the POP drops",
         u"`if_then [ { `( `copy_any 3 `< `key `) } , { `pop , 7 } , { `pop , \"x\" } ] , `pop", kRotateKey,
         u"t := 2.5; v := d;"},
        {"the branches push what the POP drops", u"`if_then [ { `( `copy_any 3 `< `key `) } , { `copy_top } , { `copy_top } ] , `pop",
         kRotateList, u"key := 2.5; t := \"k5\"; v := d;"},
    };
    static std::vector<std::u16string> loops;
    loops.reserve(std::size(entered));
    std::vector<WalkCase> cases;
    for (const Entered& e : entered) {
        loops.push_back(std::u16string(e.names) + EnteredAgain(Walk(e.body, u"w"), e.rotate, 5));
        cases.push_back({e.name, nullptr, u"", nullptr, nullptr, 5});
        cases.back().setup = loops.back().c_str();
    }
    RunCases(cases);
}

// Conditions over texts and decimals in a walk's passes whose branches
// count a name up (the POP then takes the top the comparison read), or do
// something else (the top found again): the counted name made a decimal,
// a text or the largest number between runs (the count-up's runner runs
// it), the counted name the compared one or the walked list, branches that
// count down, push, break or attach a debugger; texts, numbers and lists
// among the walked decimals and texts; walks entered again.
TEST(MivWalkPassLoopPaths, BranchesThatCountUpAgree) {
    struct Counted {
        const char* name;
        const char16_t* body;   // the walk's body
        const char16_t* list;   // the walked list
        const char16_t* later;  // compiled before the third run
        const char* probe;      // sum, n and t after each run (null: not stated)
        const char16_t* names = u"";  // compiled with the loop
    };
    static const Counted counted[] = {
        {"decimals, both branches counting",
         u"`if_then [ { `( `copy_any 3 `>= `lim `) } , { `n `:= `( `n `+ 1 `) } , { `sum `:= `( `sum `+ 1 `) } ] , `pop",
         u"d", u"", "2 2 \"\" |4 4 \"\" |6 6 \"\" |8 8 \"\" |"},
        {"texts, both branches counting",
         u"`if_then [ { `( `copy_any 3 `!= `key `) } , { `n `:= `( `n `+ 1 `) } , { `sum `:= `( `sum `+ 1 `) } ] , `pop",
         u"w", u"", "2 3 \"\" |4 6 \"\" |6 9 \"\" |8 12 \"\" |"},
        {"a name against the element, counted by 3",
         u"`if_then [ { `( `key `< `copy_any 4 `) } , { `n `:= `( `n `+ 3 `) } ] , `pop", u"w", u"", nullptr},
        {"the element against its copy", u"`if_then [ { `( `copy_any 3 `<= `copy_any 4 `) } , { `n `:= `( 1 `+ `n `) } ] , `pop",
         u"d", u"", nullptr},
        {"the count made a decimal between runs",
         u"`if_then [ { `( `copy_any 3 `> `lim `) } , { `n `:= `( `n `+ 1 `) } ] , `pop", u"d", u"n := 0.5;", nullptr},
        {"the count made a text between runs",
         u"`if_then [ { `( `copy_any 3 `= `key `) } , { `n `:= `( `n `+ 1 `) } ] , `pop", u"w", u"n := \"c\";", nullptr},
        {"the count at the largest number", u"`if_then [ { `( `copy_any 3 `< `key `) } , { `n `:= `( `n `+ 1 `) } ] , `pop",
         u"w", u"n := 2147483647;", nullptr},
        {"the count made a sequence between runs",
         u"`if_then [ { `( `copy_any 3 `< `lim `) } , { `n `:= `( `n `+ 1 `) } ] , `pop", u"d", u"n := [ 1 ];", nullptr},
        {"the compared name counted up", u"`if_then [ { `( `copy_any 3 `< `lim `) } , { `lim `:= `( `lim `+ 1 `) } ] , `pop",
         u"d", u"lim := 1;", nullptr},
        {"the walked list counted up",
         u"`if_then [ { `( `copy_any 3 `= `key `) } , { `w `:= `( `w `+ 1 `) } ] , `pop", u"w", u"", nullptr},
        {"a count down", u"`if_then [ { `( `copy_any 3 `> `lim `) } , { `n `:= `( `n `- 1 `) } ] , `pop", u"d", u"",
         nullptr},
        {"a count into another name", u"`if_then [ { `( `copy_any 3 `> `key `) } , { `n `:= `( `sum `+ 1 `) } ] , `pop",
         u"w", u"sum := 7;", nullptr},
        {"a branch that pushes", u"`if_then [ { `( `copy_any 3 `> `lim `) } , { `n `:= `( `n `+ 1 `) } , { 5 , `pop } ] , `pop",
         u"d", u"", nullptr},
        {"a break in the other branch",
         u"`if_then [ { `( `copy_any 3 `< `key `) } , { `n `:= `( `n `+ 1 `) } , { `break } ] , `pop", u"w", u"", nullptr},
        {"a debugger attached in the other branch",
         u"`if_then [ { `( `copy_any 3 `>= `lim `) } , { `n `:= `( `n `+ 1 `) } , { `attach } ] , `pop", u"d", u"",
         nullptr},
        {"texts and numbers among the decimals",
         u"`if_then [ { `( `copy_any 3 `> `lim `) } , { `n `:= `( `n `+ 1 `) } , { `sum `:= `( `sum `+ 1 `) } ] , `pop",
         u"m", u"", nullptr},
        {"decimals and a list among the texts",
         u"`if_then [ { `( `copy_any 3 `< `key `) } , { `n `:= `( `n `+ 1 `) } , { `sum `:= `( `sum `+ 1 `) } ] , `pop",
         u"m", u"key := \"k6\";", nullptr},
        {"a text and a list after decimals",
         u"`if_then [ { `( `copy_any 3 `> `lim `) } , { `n `:= `( `n `+ 1 `) } , { `sum `:= `( `sum `+ 1 `) } ] , `pop",
         u"x", u"", "5 5 \"\" |10 10 \"\" |15 15 \"\" |20 20 \"\" |",
         u"x := [ 0.5 , 2.5 , 4.75 , \"k\" , 1.5 , 3.5 , 2.75 , \"j\" , 0.25 , [ 1 ] ];"},
        {"a decimal and a list after texts",
         u"`if_then [ { `( `copy_any 3 `< `key `) } , { `n `:= `( `n `+ 1 `) } , { `sum `:= `( `sum `+ 1 `) } ] , `pop",
         u"x", u"", nullptr, u"x := [ \"k1\" , \"k7\" , \"k3\" , 2.5 , \"k4\" , \"k9\" , 5 , \"k2\" , [ 1 ] ];"},
        {"the walked decimals made texts between runs",
         u"`if_then [ { `( `copy_any 3 `> `lim `) } , { `n `:= `( `n `+ 1 `) } ] , `pop", u"d",
         u"d := [ \"a\" , 1.5 , \"b\" , 3.5 ];", nullptr},
    };
    static std::vector<std::u16string> loops;
    loops.reserve(2 * std::size(counted));
    std::vector<WalkCase> cases;
    for (const Counted& c : counted) {
        loops.push_back(std::u16string(c.names) + u" run := { " + Walk(c.body, c.list) + u" };");
        cases.push_back({c.name, nullptr, c.later, c.probe});
        cases.back().setup = loops.back().c_str();
        // The same walk entered again from a counted loop.
        loops.push_back(std::u16string(c.names) + EnteredAgain(Walk(c.body, c.list)));
        cases.push_back({CaseName(c.name, "entered again"), nullptr, c.later, nullptr, nullptr, 3});
        cases.back().setup = loops.back().c_str();
    }
    RunCases(cases);
}

// Walks whose first step is a condition over texts or decimals with other
// steps after it before the last POP (the element read once a pass: the
// POP takes the top the comparison read while the stack has not changed,
// the next comparison the top the POP filled): sums, counts and pushes
// after the condition; steps that pop and push, or replace the top, in
// between; numbers, texts, lists among the walked decimals and texts; the
// names and the walked list changed between runs and in the walk; breaks,
// errors and a debugger in the steps after the condition; walks entered
// again.
TEST(MivWalkPassLoopPaths, ConditionsFirstWithStepsAfterAgree) {
    constexpr const char16_t* kDecSum = kDecimals;
    constexpr const char16_t* kTextCount =
        u"`if_then [ { `( `copy_any 3 `< `key `) } , { `n `:= `( `n `+ 1 `) } , { `sum `:= `( `sum `+ 2 `) } ] , "
        u"`z `:= `( `z `+ 1 `) , `pop";
    static const WalkRow leads[] = {
        {"decimals compared, then summed", kDecSum, u"d", u""},
        {"numbers beside decimals compared, then summed", kDecSum, u"x", u"", u"x := [ 1 , 2.5 , 3 , 0.5 , 4 , -2 ];"},
        {"numbers alone compared with a decimal, then summed", kDecSum, u"s", u""},
        {"texts and a list among the decimals", kDecSum, u"m", u""},
        {"a list among the decimals", kDecSum, u"x", u"", u"x := [ 0.5 , 3.5 , [ 1 ] , 2.75 , 4.0 ];"},
        {"the limit made a text, then a number", kDecSum, u"d", u"lim := \"k\";"},
        {"the limit made a number", kDecSum, u"d", u"lim := 3;"},
        {"the sum made a text", kDecSum, u"d", u"sum := \"s\";"},
        {"the walked decimals made texts", kDecSum, u"d", u"d := [ \"a\" , 1.5 , \"b\" , 3.5 ];"},
        {"every comparison of decimals",
         u"`if_then [ { `( `lim `<= `copy_any 4 `) } , { `n `:= `( `n `+ 1 `) } , { `t `:= `( `n `- 1 `) } ] , "
         u"`sum `:= `( `sum `- `copy_any 4 `) , `pop",
         u"d", u"lim := 0.5;"},
        {"equal decimals, -0.0 among them",
         u"`if_then [ { `( `copy_any 3 `= `lim `) } , { `n `:= `( `n `+ 1 `) } ] , `sum `:= `( `copy_any 3 `* `sum `) , `pop",
         u"x", u"lim := -0.0;", u"x := [ 0.0 , -0.0 , 2.5 , 0.0 ]; lim := 0.0; sum := 1.5;"},
        {"the element against its copy, then a count",
         u"`if_then [ { `( `copy_any 3 `!= `copy_any 4 `) } , { `n `:= `( `n `+ 1 `) } ] , `z `:= `( `z `+ 1 `) , `pop",
         u"d", u""},
        {"texts ordered, then counted", kTextCount, u"w", u""},
        {"texts equal, then counted, the key made a decimal",
         u"`if_then [ { `( `copy_any 3 `= `key `) } , { `n `:= `( `n `+ 1 `) } ] , `z `:= `( `z `+ 1 `) , `pop", u"w",
         u"key := 2.5;"},
        {"texts, numbers and a list among texts", kTextCount, u"m", u""},
        {"the walked texts made numbers", kTextCount, u"w", u"w := s;"},
        {"a step after that pops and pushes",
         u"`if_then [ { `( `copy_any 3 `> `lim `) } , { `n `:= `( `n `+ 1 `) } ] , `pop , 7 , `pop", u"d", u""},
        {"a step after that pushes a copy, then a sum over it",
         u"`if_then [ { `( `copy_any 3 `< `key `) } , { `n `:= `( `n `+ 1 `) } ] , `copy_top , `pop , `pop", u"w", u""},
        {"the top replaced by a text after the condition",
         u"`if_then [ { `( `copy_any 3 `> `lim `) } , { `n `:= `( `n `+ 1 `) } ] , `pop , \"k\" , `pop", u"d", u""},
        {"a push after the condition that the POP drops",
         u"`if_then [ { `( `copy_any 3 `> `lim `) } , { `n `:= `( `n `+ 1 `) } ] , 5 , `pop", u"d", u""},
        {"a sum pushed after the condition that the POP drops",
         u"`if_then [ { `( `copy_any 3 `< `key `) } , { `n `:= `( `n `+ 1 `) } ] , `( `copy_any 3 `+ `z `) , `pop",
         u"w", u""},
        {"a decimal pushed after the condition that the POP drops",
         u"`if_then [ { `( `copy_any 3 `>= `lim `) } , { `n `:= `( `n `+ 1 `) } ] , `( `copy_any 3 `* `lim `) , `pop",
         u"x", u"", u"x := [ 1 , 2.5 , 3 , 0.5 , 4 ];"},
        {"a push and a sum after the condition",
         u"`if_then [ { `( `copy_any 3 `> `lim `) } , { `n `:= `( `n `+ 1 `) } ] , `( `copy_any 3 `+ `lim `) , "
         u"`sum `:= `( `copy_any 3 `+ `sum `) , `pop , `pop",
         u"d", u""},
        {"a branch that pushes and pops",
         u"`if_then [ { `( `copy_any 3 `> `lim `) } , { `n `:= `( `n `+ 1 `) } , { `pop , 1.5 } ] , "
         u"`sum `:= `( `copy_any 3 `+ `sum `) , `pop",
         u"d", u""},
        {"the walked list changed after the condition",
         u"`if_then [ { `( `copy_any 3 `> `lim `) } , { `n `:= `( `n `+ 1 `) } ] , `d `:= `( `d `+ 1 `) , `pop", u"d",
         u""},
        {"the walked list rebound after the condition",
         u"`if_then [ { `( `copy_any 3 `> `lim `) } , { `n `:= `( `n `+ 1 `) } ] , `d `:= `s , `pop", u"d", u""},
        {"a break after the condition",
         u"`if_then [ { `( `copy_any 3 `< `lim `) } , { `break } ] , `sum `:= `( `copy_any 3 `+ `sum `) , `pop", u"d",
         u""},
        {"a division by zero after the condition",
         u"`if_then [ { `( `copy_any 3 `> `lim `) } , { `n `:= `( `n `+ 1 `) } ] , `t `:= `( `n `/ `z `) , `pop", u"d",
         u"", u"", u" , `z `:= `( `z `- 1 `)", u"z := 2;"},
        {"a debugger attached after the condition",
         u"`if_then [ { `( `copy_any 3 `> `lim `) } , { `n `:= `( `n `+ 1 `) } , { `attach } ] , "
         u"`sum `:= `( `copy_any 3 `+ `sum `) , `pop",
         u"d", u""},
        {"an unbound name after the condition",
         u"`if_then [ { `( `copy_any 3 `< `key `) } , { `n `:= `( `n `+ 1 `) } ] , `sum `:= `( `nowhere `+ 1 `) , `pop",
         u"w", u"", u"",
         // (entered again: the name bound in a dictionary taken off after the second walk)
         u" , `if_then [ { `( `entries `= 2 `) } , { `set_stack 3 , `pop , `set_stack 1 } ]",
         u"new_dict \"more\" 4; new_dict_item \"nowhere\" 1;"},
    };
    RunOnceAndEnteredAgain(leads);
}

// Walks whose condition comes after other steps (a sum, a count), its
// names kept under an earlier stamp when the passes are worked out (the
// branch's first runs, the walk entered again): found again as the
// condition's own run finds them, so that these passes run at once; a
// step before the condition that pushes what the POP then drops (the top
// the POP fills is the next condition's only where no step comes first).
// The names rebound between runs (a shadowing entry in a dictionary pushed,
// the name made a text, a number, unbound), a break, an error and a
// debugger in the body; each walk also entered again from a counted loop.
TEST(MivWalkPassLoopPaths, StepsBeforeTheConditionAgree) {
    struct After {
        const char* name;
        const char16_t* body;   // the walk's body
        const char16_t* list;   // the walked list
        const char16_t* later;  // compiled before the third run
    };
    constexpr const char16_t* kSumFirst =
        u"`sum `:= `( `copy_any 3 `+ `sum `) , `if_then [ { `( `copy_any 3 `> `lim `) } , { `n `:= `( `n `+ 1 `) } ] , "
        u"`pop";
    constexpr const char16_t* kCountFirst =
        u"`z `:= `( `z `+ 1 `) , `if_then [ { `( `key `< `copy_any 4 `) } , { `n `:= `( `n `+ 1 `) } , "
        u"{ `sum `:= `( `sum `+ 2 `) } ] , `pop";
    static const After afters[] = {
        {"decimals summed, then compared", kSumFirst, u"d", u""},
        {"numbers and texts among them", kSumFirst, u"m", u""},
        {"the limit shadowed in a dictionary pushed", kSumFirst, u"d",
         u"new_dict \"more\" 4; new_dict_item \"lim\" 0.25;"},
        {"the limit made a text", kSumFirst, u"d", u"lim := \"k\";"},
        {"the limit made a number", kSumFirst, u"d", u"lim := 1;"},
        {"texts counted, then ordered against the key", kCountFirst, u"w", u""},
        {"the key shadowed in a dictionary pushed", kCountFirst, u"w",
         u"new_dict \"more\" 4; new_dict_item \"key\" \"k0\";"},
        {"the key made a decimal", kCountFirst, u"w", u"key := 2.5;"},
        {"two steps before the condition, both branches",
         u"`sum `:= `( `copy_any 3 `+ `sum `) , `z `:= `( `z `+ 1 `) , `if_then [ { `( `copy_any 3 `<= `lim `) } , "
         u"{ `n `:= `( `n `+ 1 `) } , { `t `:= `( `z `- 1 `) } ] , `pop",
         u"d", u"new_dict \"more\" 4; new_dict_item \"lim\" 4.75;"},
        {"a break in the branch",
         u"`sum `:= `( `copy_any 3 `+ `sum `) , `if_then [ { `( `copy_any 3 `> `lim `) } , { `break } ] , `pop", u"d",
         u"lim := 0.25;"},
        {"a division by zero in the branch",
         u"`z `:= `( `z `+ 1 `) , `if_then [ { `( `copy_any 3 `= `key `) } , { `n `:= `( 1 `/ `t `) } ] , `pop", u"w",
         u"t := 0;"},
        {"a debugger attached in the branch",
         u"`sum `:= `( `copy_any 3 `+ `sum `) , `if_then [ { `( `copy_any 3 `> `lim `) } , { `attach } ] , `pop", u"d",
         u""},
        {"a decimal pushed before the condition, the POP drops it",
         u"`( `lim `+ 2.0 `) , `if_then [ { `( `copy_any 3 `>= `lim `) } , { `n `:= `( `n `+ 1 `) } ] , `pop", u"d",
         u""},
        {"the element doubled before the condition, the POP drops it",
         u"`( `copy_any 3 `* 2.0 `) , `if_then [ { `( `copy_any 3 `> `lim `) } , { `n `:= `( `n `+ 1 `) } ] , `pop",
         u"d", u""},
        {"the limit unbound in a later run", kSumFirst, u"d",
         u"run := { `do_with defr { `sum `:= `( `copy_any 3 `+ `sum `) , `if_then [ { `( `copy_any 3 `> `nolim `) } , "
         u"{ `n `:= `( `n `+ 1 `) } ] , `pop } `d };"},
    };
    static std::vector<std::u16string> loops;
    loops.reserve(std::size(afters));
    std::vector<WalkCase> cases;
    for (const After& c : afters) {
        loops.push_back(u"run := { " + Walk(c.body, c.list) + u" };");
        cases.push_back({c.name, nullptr, c.later, nullptr});
        cases.back().setup = loops.back().c_str();
    }
    RunCases(cases);
    // The sum before the condition, the walk entered 20 times: its passes
    // run at once at each entry after the first few (each walk's passes
    // begun at its first element), with what they leave stated.
    const CountedRuns plain = RunCounted(u"run := { " + Walk(kSumFirst, u"d") + u" };", 4, 16);
    EXPECT_GE(plain.counted.runs, 16u);
    EXPECT_EQ(plain.outcome.codes, Codes(20, mivRC::SUCCESS));
    EXPECT_EQ(plain.outcome.probe, "d:135 20 ");
}

// Walks whose bodies hold a command run by a number (CUSTOM: the text's
// length, 116) beside a condition: their passes run at once where the
// command runs without the dispatcher, and the steps are kept for the next
// entries with the command's result going to each entry's own place (the
// length of a text answered in the pass itself); a command the dispatcher
// runs (a hook) beside a condition goes the general way. The length of a number (an error inside the passes), names
// redefined between runs, a break and a debugger.
TEST(MivWalkPassLoopPaths, CommandsBesideConditionsAgree) {
    struct Beside {
        const char* name;
        const char16_t* body;   // the walk's body
        const char16_t* list;   // the walked list
        const char16_t* later;  // compiled before the third run
        bool hooked = false;    // 116 through a hook of the dispatcher
    };
    constexpr const char16_t* kOrderLength =
        u"`if_then [ { `( `copy_any 3 `< `key `) } , { `n `:= `( `n `+ 1 `) } ] , `custom 116 , "
        u"`sum `:= `( `copy_any 3 `+ `sum `) , `pop , `pop";
    constexpr const char16_t* kLengthCompared =
        u"`custom 116 , `if_then [ { `( `copy_any 3 `> `z `) } , { `n `:= `( `n `+ 1 `) } , "
        u"{ `sum `:= `( `sum `+ 1 `) } ] , `pop , `pop";
    static const Beside besides[] = {
        {"texts ordered, then their lengths summed", kOrderLength, u"w", u""},
        {"lengths summed without a condition", u"`custom 116 , `sum `:= `( `copy_any 3 `+ `sum `) , `pop , `pop", u"w",
         u"w := m;"},
        {"texts' lengths compared with a name", kLengthCompared, u"w", u"z := 1;"},
        {"the key made a number", kOrderLength, u"w", u"key := 3;"},
        {"the sum made a text", kOrderLength, u"w", u"sum := \"s\";"},
        {"the compared name made a decimal", kLengthCompared, u"w", u"z := 1.5;"},
        {"the length of a number among texts", kOrderLength, u"m", u""},
        {"the walked texts made numbers", kLengthCompared, u"w", u"w := s;"},
        {"a break at a text's length",
         u"`custom 116 , `if_then [ { `( `copy_any 3 `= 0 `) } , { `break } ] , `pop , `pop", u"w", u""},
        {"a debugger attached at a text",
         u"`if_then [ { `( `copy_any 3 `= `key `) } , { `attach } ] , `custom 116 , `n `:= `( `copy_any 3 `+ `n `) , "
         u"`pop , `pop",
         u"w", u""},
        {"the length through a hook", kOrderLength, u"w", u"", true},
    };
    for (const Beside& c : besides) {
        for (const int32_t bound : {0, 9, 10, 11}) {
            const std::string name = std::string(c.name) + " (bound " + std::to_string(bound) + ")";
            CompareOnBothPaths(name, [&c, bound](HookedInterpreter& in, Codes& codes) {
                DefineMidwayAttach(in, kAttach);
                if (c.hooked)
                    in.hooks[116] = [](HookedInterpreter& h) { return h.mivAppInterpreter::ExecuteCustom(116); };
                mivCompileContext context;
                context.SetInterpreter(&in);
                CompileText(context, std::u16string(kSetup) + u"run := { " + Walk(c.body, c.list) + u" };");
                if (bound > 0) in.SetMaxDepth(bound);
                for (int run = 0; run < 5; ++run) {
                    if (run == 2 && c.later[0] != 0) CompileText(context, c.later);
                    codes.push_back(Cmd(u"run").Execute(in));
                    for (const char16_t* v : {u"sum", u"n", u"t"})
                        if (const mivDictEntry* e = in.FindNameEntry(plat::String(v))) in.probe += Short(e->object) + " ";
                    in.probe += "|";
                }
            });
        }
    }
    // On the fast path: texts ordered and their lengths summed, the walk
    // entered 6 times from a counted loop, twice; each entry's passes run
    // at once, the steps worked out at most once a run.
    const CountedRuns plain = RunCounted(u"run := { `do_loops defr { " + Walk(kOrderLength, u"w") + u" } 6 };", 1, 1);
    EXPECT_GE(plain.counted.runs, 6u);
    EXPECT_LE(plain.counted.workedOut, 1u);
    EXPECT_EQ(plain.outcome.codes, Codes(2, mivRC::SUCCESS));
    EXPECT_EQ(plain.outcome.probe, "96 24 ");
}

// Walks over decimals whose pass sums the element into a name
// (`sum := ( copy_any 3 + sum )`) beside a condition: the sum run in the
// pass loop itself, the element taken where the condition read it while
// the stack is as it was then. Numbers beside decimals (an INT taken as its
// double), rounding, the sum made a number, a text or shadowed between
// runs, steps that push or replace the top before the sum, errors and a
// debugger in the body; each walk also entered again from a counted loop.
TEST(MivWalkPassLoopPaths, DecimalSumsInThePassAgree) {
    constexpr const char16_t* kSumAfter =
        u"`if_then [ { `( `copy_any 3 `> `lim `) } , { `n `:= `( `n `+ 1 `) } ] , `sum `:= `( `copy_any 3 `+ `sum `) , "
        u"`pop";
    constexpr const char16_t* kSumBefore =
        u"`sum `:= `( `copy_any 3 `+ `sum `) , `if_then [ { `( `copy_any 3 `> `lim `) } , { `n `:= `( `n `+ 1 `) } ] , "
        u"`pop";
    constexpr const char16_t* kMixed = u"x := [ 1 , 2.5 , 3 , 0.1 , 2147483647 , -2 , 0.2 ]; sum := 0.1;";
    static const WalkRow sums[] = {
        {"decimals summed after the condition", kSumAfter, u"d", u""},
        {"decimals summed before the condition", kSumBefore, u"d", u""},
        {"numbers beside decimals, rounded", kSumAfter, u"x", u"", kMixed},
        {"numbers beside decimals, summed first", kSumBefore, u"x", u"", kMixed},
        {"numbers alone into a decimal", kSumAfter, u"s", u"sum := 0.3;"},
        {"the sum made a number", kSumAfter, u"x", u"sum := 5;", kMixed},
        {"the sum made a text", kSumAfter, u"d", u"sum := \"s\";"},
        {"the sum shadowed in a dictionary pushed", kSumAfter, u"d",
         u"new_dict \"more\" 4; new_dict_item \"sum\" 0.25;"},
        {"the walked decimals made texts and a list", kSumAfter, u"d", u"d := [ 0.5 , \"a\" , [ 1 ] , 3.5 ];"},
        {"a push before the sum, the POP drops it",
         u"`if_then [ { `( `copy_any 3 `> `lim `) } , { `n `:= `( `n `+ 1 `) } ] , 0.125 , "
         u"`sum `:= `( `copy_any 3 `+ `sum `) , `pop , `pop",
         u"d", u""},
        {"the element doubled before the sum",
         u"`if_then [ { `( `copy_any 3 `> `lim `) } , { `n `:= `( `n `+ 1 `) } ] , `( `copy_any 3 `* 2.0 `) , "
         u"`sum `:= `( `copy_any 3 `+ `sum `) , `pop , `pop",
         u"x", u"", kMixed},
        {"a branch that replaces the top",
         u"`if_then [ { `( `copy_any 3 `> `lim `) } , { `n `:= `( `n `+ 1 `) } , { `pop , 1.5 } ] , "
         u"`sum `:= `( `copy_any 3 `+ `sum `) , `pop",
         u"x", u"", kMixed},
        {"a branch that replaces the top by a number",
         u"`if_then [ { `( `copy_any 3 `> `lim `) } , { `pop , 7 } ] , `sum `:= `( `copy_any 3 `+ `sum `) , `pop", u"d",
         u""},
        {"a branch that pushes and pops",
         u"`if_then [ { `( `copy_any 3 `> `lim `) } , { 2.0 , `pop } ] , `sum `:= `( `copy_any 3 `+ `sum `) , `pop",
         u"d", u""},
        {"a debugger attached before the sum",
         u"`if_then [ { `( `copy_any 3 `> `lim `) } , { `attach } ] , `sum `:= `( `copy_any 3 `+ `sum `) , `pop", u"x",
         u"", kMixed},
        {"a break after the sum",
         u"`if_then [ { `( `copy_any 3 `< `lim `) } , { `n `:= `( `n `+ 1 `) } ] , `sum `:= `( `copy_any 3 `+ `sum `) , "
         u"`if_then [ { `( `sum `> 4.0 `) } , { `break } ] , `pop",
         u"d", u""},
        {"the sum made a text in a later entry", kSumAfter, u"d", u"", u"",
         u" , `if_then [ { `( `entries `= 2 `) } , { `sum `:= \"s\" } ]"},
        {"the sum's shadowing dictionary taken off in a later entry", kSumAfter, u"d", u"", u"",
         u" , `if_then [ { `( `entries `= 2 `) } , { `set_stack 3 , `pop , `set_stack 1 } ]",
         u"new_dict \"more\" 4; new_dict_item \"sum\" 0.5;"},
    };
    RunOnceAndEnteredAgain(sums);
}

// Walks whose condition over decimals or texts comes after other steps,
// the element the last POP has put in place kept for those steps and the
// condition while the stack's change count has not moved since; numbers
// beside decimals compared in the pass loop as their doubles. Steps before
// the condition that push, pop or replace the top; numbers at the 32-bit
// edges, numbers against numbers, a named number beside the element; the
// limit, the key and the walked list made other types between runs; a
// branch that pushes; a break, an error and a debugger in the body; each
// walk also entered again from a counted loop.
TEST(MivWalkPassLoopPaths, ConditionsAfterStepsKeepTheTopAgree) {
    constexpr const char16_t* kSumFirst =
        u"`sum `:= `( `copy_any 3 `+ `sum `) , `if_then [ { `( `copy_any 3 `> `lim `) } , { `n `:= `( `n `+ 1 `) } ] , "
        u"`pop";
    constexpr const char16_t* kCountFirst =
        u"`z `:= `( `z `+ 1 `) , `if_then [ { `( `copy_any 3 `<= `lim `) } , { `n `:= `( `n `+ 1 `) } , "
        u"{ `t `:= `( `t `+ 1 `) } ] , `pop";
    constexpr const char16_t* kTextsAfter =
        u"`z `:= `( `z `+ 1 `) , `if_then [ { `( `copy_any 3 `< `key `) } , { `n `:= `( `n `+ 1 `) } ] , `pop";
    constexpr const char16_t* kMixed =
        u"x := [ 1 , 2.5 , 3 , 0.1 , 2147483647 , -2 , 0.2 , -2147483647 , 2 , -0.0 , 0 ]; sum := 0.1; t := 0;";
    // (t counted down after each walk entered again: the division's error
    // comes in the second entry.)
    constexpr const char16_t* kMixedOne = u"x := [ 1 , 2.5 , 3 , 0.1 , -2 ]; t := 1;";
    constexpr const char16_t* kNumbers = u"x := [ 3 , 1 , 4 , 1 , 5 , 2 , -7 ]; t := 0;";
    static const WalkRow rows[] = {
        {"decimals summed, then compared", kSumFirst, u"d", u""},
        {"numbers beside decimals summed, then compared", kSumFirst, u"x", u"", kMixed},
        {"numbers beside decimals counted, then compared", kCountFirst, u"x", u"", kMixed},
        {"numbers alone against a decimal", kCountFirst, u"x", u"", kNumbers},
        {"numbers against a number", kCountFirst, u"x", u"lim := 2;", kNumbers},
        {"numbers beside decimals against a number", kCountFirst, u"x", u"lim := 0;", kMixed},
        {"the element on the right of the comparison",
         u"`z `:= `( `z `+ 1 `) , `if_then [ { `( `lim `< `copy_any 4 `) } , { `n `:= `( `n `+ 1 `) } ] , `pop", u"x",
         u"lim := 3;", kMixed},
        {"the element against its copy",
         u"`z `:= `( `z `+ 1 `) , `if_then [ { `( `copy_any 3 `= `copy_any 4 `) } , { `n `:= `( `n `+ 1 `) } ] , `pop",
         u"x", u"", kMixed},
        {"the limit made a text", kCountFirst, u"x", u"lim := \"k\";", kMixed},
        {"the limit shadowed in a dictionary pushed", kSumFirst, u"x",
         u"new_dict \"more\" 4; new_dict_item \"lim\" 1;", kMixed},
        {"the walked list made texts and a list", kSumFirst, u"d", u"d := [ 0.5 , \"a\" , [ 1 ] , 3 , 3.5 ];"},
        {"texts counted, then ordered", kTextsAfter, u"w", u""},
        {"texts beside numbers", kTextsAfter, u"m", u""},
        {"the key made a decimal", kTextsAfter, u"w", u"key := 2.5;"},
        {"the element replaced before the condition",
         u"`z `:= `( `z `+ 1 `) , `pop , 1.5 , `if_then [ { `( `copy_any 3 `> `lim `) } , { `n `:= `( `n `+ 1 `) } ] , "
         u"`pop",
         u"x", u"", kMixed},
        {"a text replaced before the condition",
         u"`z `:= `( `z `+ 1 `) , `pop , \"k0\" , `if_then [ { `( `copy_any 3 `< `key `) } , { `n `:= `( `n `+ 1 `) } ] , "
         u"`pop",
         u"w", u""},
        {"the element doubled before the condition, the POP drops it",
         u"`z `:= `( `z `+ 1 `) , `( `copy_any 3 `* 2 `) , `if_then [ { `( `copy_any 3 `>= `lim `) } , "
         u"{ `n `:= `( `n `+ 1 `) } ] , `pop",
         u"x", u"", kMixed},
        {"a text pushed before the condition, the POP drops it",
         u"`z `:= `( `z `+ 1 `) , \"k0\" , `if_then [ { `( `copy_any 3 `< `key `) } , { `n `:= `( `n `+ 1 `) } ] , `pop",
         u"w", u""},
        {"a join pushed before the condition, the POP drops it",
         u"`z `:= `( `z `+ 1 `) , `( `copy_any 3 `+ \"0\" `) , `if_then [ { `( `copy_any 3 `< `key `) } , "
         u"{ `n `:= `( `n `+ 1 `) } ] , `pop",
         u"w", u""},
        {"a text copied before the condition, the POP drops it",
         u"`z `:= `( `z `+ 1 `) , `key , `if_then [ { `( `copy_any 3 `< \"k4\" `) } , { `n `:= `( `n `+ 1 `) } ] , `pop",
         u"w", u""},
        {"a push and a pop before the condition",
         u"7 , `pop , `sum `:= `( `copy_any 3 `+ `sum `) , `if_then [ { `( `copy_any 3 `> `lim `) } , "
         u"{ `n `:= `( `n `+ 1 `) } ] , `pop",
         u"x", u"", kMixed},
        {"a branch that pushes",
         u"`z `:= `( `z `+ 1 `) , `if_then [ { `( `copy_any 3 `> `lim `) } , { 2.0 } ] , `pop", u"x", u"", kMixed},
        {"a branch that replaces the element by a text",
         u"`sum `:= `( `copy_any 3 `+ `sum `) , `if_then [ { `( `copy_any 3 `> `lim `) } , { `pop , \"k\" } ] , `pop",
         u"x", u"", kMixed},
        {"a break in the branch",
         u"`sum `:= `( `copy_any 3 `+ `sum `) , `if_then [ { `( `copy_any 3 `> `lim `) } , { `break } ] , `pop", u"x",
         u"lim := 2;", kMixed},
        {"a division by zero in the branch",
         u"`z `:= `( `z `+ 1 `) , `if_then [ { `( `copy_any 3 `< `lim `) } , { `n `:= `( 1 `/ `t `) } ] , `pop", u"x",
         u"t := 0;", kMixedOne, u" , `t `:= `( `t `- 1 `)"},
        {"a debugger attached before the condition",
         u"`sum `:= `( `copy_any 3 `+ `sum `) , `if_then [ { `( `z `= 4 `) } , { `attach } ] , `z `:= `( `z `+ 1 `) , "
         u"`if_then [ { `( `copy_any 3 `> `lim `) } , { `n `:= `( `n `+ 1 `) } ] , `pop",
         u"x", u"", kMixed},
        {"a debugger attached in the branch",
         u"`z `:= `( `z `+ 1 `) , `if_then [ { `( `copy_any 3 `< `key `) } , { `attach } ] , `pop", u"w", u""},
        {"the limit made a text in a later entry", kCountFirst, u"x", u"", kMixed,
         u" , `if_then [ { `( `entries `= 2 `) } , { `lim `:= \"k\" } ]"},
    };
    RunOnceAndEnteredAgain(rows);
}

// Walks started in every pass of a counted loop, their command's start and
// first step taken at once (the state, the first element pushed, the
// body's frame entered): lists of numbers, texts, decimals and lists, the
// first element a text or a list, lists one element long or empty, the
// walked name made a number, a text or an empty list in a later entry,
// bodies of one operation or whose passes do not run at once, the walked
// list changed or rebound in the walk, a break, an error and a debugger in
// the first pass of a later entry.
TEST(MivWalkPassLoopPaths, WalksStartedInALoopAgree) {
    // The walked list w <- v <- w after each walk.
    constexpr const char16_t* kRotateList = u" , `z `:= `w , `w `:= `v , `v `:= `z";
    struct Started {
        const char* name;
        const char16_t* body;    // the walk's body (over w)
        const char16_t* after;   // after each walk
        const char16_t* names;   // compiled with the loop
        int entered;             // the walks a run that succeeds enters (0: not checked)
    };
    static const Started started[] = {
        {"numbers summed and counted", kSumCount, u"", u"w := s;", 3},
        {"texts ordered", kTextOrder, u"", u"", 3},
        {"decimals compared and summed", kDecimals, u"", u"w := d;", 3},
        {"a list of lists counted", u"`n `:= `( `n `+ 1 `) , `pop", u"", u"w := [ [ 1 ] , [ 2 , 3 ] , [ 4 ] ];", 3},
        {"a text first, then numbers", u"`n `:= `( `n `+ 1 `) , `pop", u"", u"w := [ \"a\" , 1 , 2 ];", 3},
        {"a list of one element", kTextOrder, u"", u"w := [ \"k1\" ];", 3},
        {"an empty list", kTextOrder, u"", u"w := [ ];", 3},
        {"the walked list emptied in a later entry", kTextOrder, kRotateList, u"v := [ ];", 3},
        {"the walked name made a number in a later entry", kTextOrder, kRotateList, u"v := 5;", 0},
        {"the walked name made a text in a later entry", kTextOrder, kRotateList, u"v := \"k1\";", 0},
        {"texts, then decimals, then texts", kTextOrder, kRotateList, u"v := d;", 3},
        {"a body of one operation", u"`sum `:= `( `copy_any 3 `+ `sum `)", u" , `pop , `pop , `pop , `pop , `pop",
         u"w := s;", 3},
        {"a body whose passes do not run at once",
         u"`do_with defr { `n `:= `( `n `+ 1 `) , `pop } `s , `pop", u"", u"", 3},
        {"the walked list appended to in the walk",
         u"`copy_top , `start_op , `swap , `w , `end_op `&add , `n `:= `( `n `+ 1 `) , `pop", u"", u"", 3},
        {"the walked name rebound in the walk",
         u"`if_then [ { `( `copy_any 3 `= `key `) } , { `w := [ \"x\" ] } ] , `pop", u" , `w `:= `v", u"v := w;", 3},
        {"a break at the first element of a later entry",
         u"`if_then [ { `( `copy_any 3 `= \"k9\" `) } , { `break } ] , `n `:= `( `n `+ 1 `) , `pop", kRotateList,
         u"v := [ \"k9\" , \"k1\" ];", 3},
        {"a division by zero at the first element of a later entry",
         u"`n `:= `( 12 `/ `( `copy_any 3 `- 1 `) `) , `pop", kRotateList, u"w := s; v := [ 1 , 2 ];", 0},
        {"a debugger attached at the first element of a later entry",
         u"`if_then [ { `( `copy_any 3 `= 1 `) } , { `attach } ] , `sum `:= `( `copy_any 3 `+ `sum `) , `pop",
         kRotateList, u"w := d; v := [ 1 , 2.5 ];", 3},
    };
    static std::vector<std::u16string> loops;
    loops.reserve(std::size(started));
    std::vector<WalkCase> cases;
    for (const Started& e : started) {
        loops.push_back(std::u16string(e.names) + EnteredAgain(Walk(e.body, u"w"), e.after, 3));
        cases.push_back({e.name, nullptr, u"", nullptr, nullptr, e.entered});
        cases.back().setup = loops.back().c_str();
    }
    RunCases(cases);
}

// Walks whose condition comes first with a step after it that pushes
// another kind of object, or whose branch replaces the element by one: the
// last POP finds the top again (its type no longer the one the comparison
// read). Texts with a decimal or a number on top, decimals with a text,
// a list or a number; run once and entered again.
TEST(MivWalkPassLoopPaths, ConditionsFirstWithTheTopReplacedAgree) {
    static const WalkRow rows[] = {
        {"texts, a decimal pushed after the condition",
         u"`if_then [ { `( `copy_any 3 `< `key `) } , { `n `:= `( `n `+ 1 `) } ] , `( `sum `+ 1.5 `) , `pop", u"w",
         u"sum := 1.0;"},
        {"texts, a number pushed after the condition",
         u"`if_then [ { `( `copy_any 3 `< `key `) } , { `n `:= `( `n `+ 1 `) } ] , `( `n `+ 2 `) , `pop", u"w", u""},
        {"decimals, a text pushed after the condition",
         u"`if_then [ { `( `copy_any 3 `> `lim `) } , { `n `:= `( `n `+ 1 `) } ] , `( `t `+ \"k\" `) , `pop", u"d",
         u""},
        {"texts, the element made a decimal",
         u"`if_then [ { `( `copy_any 3 `< `key `) } , { `pop , 2.5 } ] , `n `:= `( `n `+ 1 `) , `pop", u"w", u""},
        {"texts, the element made a number",
         u"`if_then [ { `( `copy_any 3 `>= `key `) } , { `pop , 7 } ] , `n `:= `( `n `+ 1 `) , `pop", u"w", u""},
        {"texts, the element made a list",
         u"`if_then [ { `( `copy_any 3 `= `key `) } , { `pop , `s } ] , `n `:= `( `n `+ 1 `) , `pop", u"w", u""},
        {"decimals, the element made a text",
         u"`if_then [ { `( `copy_any 3 `> `lim `) } , { `pop , \"k\" } ] , `sum `:= `( `sum `+ 1 `) , `pop", u"d",
         u""},
        {"decimals, the element made a list",
         u"`if_then [ { `( `copy_any 3 `< `lim `) } , { `pop , `w } ] , `sum `:= `( `sum `+ 1 `) , `pop", u"d",
         u""},
        {"decimals, the element made a number",
         u"`if_then [ { `( `copy_any 3 `< `lim `) } , { `pop , 3 } ] , `n `:= `( `n `+ 1 `) , `pop", u"d", u""},
    };
    RunOnceAndEnteredAgain(rows);
}

// Walks written in the body of a loop whose passes run at once, each walk
// run as a step of those passes (its start, its passes and its end at
// once, the walked list held by the walk): walks of numbers, texts,
// decimals and mixed lists in every pass of a do_loops, a do_for and a
// do_while, two walks in one body, a walk in a walk's body; a list whose
// last element is a list; the walked name rebound to a number after the
// walk and in it (the list then held by the walk alone), made empty, a
// number or other kinds between runs; a break, a division by zero and a
// debugger attached in a later entry; the list appended to in the walk.
TEST(MivWalkPassLoopPaths, WalksWrittenInALoopsBodyAgree) {
    struct Written {
        const char* name;
        const char16_t* loop;   // run's body
        const char16_t* later;  // compiled before the third run
        const char16_t* names;  // compiled with run
    };
    static const Written written[] = {
        {"numbers in every pass of a do_loops", u"`do_loops defr { `do_with defr { `sum `:= `( `copy_any 3 `+ `sum `) , `n `:= `( `n `+ 1 `) , `pop } `s } 7",
         u"", u""},
        {"texts ordered, both branches",
         u"`do_loops defr { `do_with defr { `if_then [ { `( `copy_any 3 `< `key `) } , { `n `:= `( `n `+ 1 `) } , "
         u"{ `sum `:= `( `sum `+ 1 `) } ] , `pop } `w } 6",
         u"", u""},
        {"decimals compared and summed",
         u"`do_loops defr { `do_with defr { `if_then [ { `( `copy_any 3 `> `lim `) } , { `n `:= `( `n `+ 1 `) } ] , "
         u"`sum `:= `( `copy_any 3 `+ `sum `) , `pop } `d } 6",
         u"", u""},
        {"a mixed list with a list among its elements",
         u"`do_loops defr { `do_with defr { `n `:= `( `n `+ 1 `) , `pop } `m } 5", u"", u""},
        {"a list whose last element is a list",
         u"`do_loops defr { `do_with defr { `n `:= `( `n `+ 1 `) , `pop } `v } 5", u"", u"v := [ 1 , \"a\" , [ 2 ] ];"},
        {"a list of one text", u"`do_loops defr { `do_with defr { `n `:= `( `n `+ 1 `) , `pop } `v } 5", u"",
         u"v := [ \"k1\" ];"},
        {"a do_for's counter popped first",
         u"`do_for defr { `pop , `do_with defr { `sum `:= `( `copy_any 3 `+ `sum `) , `pop } `s } 1 1 6", u"", u""},
        {"a do_for's counter read in the walk",
         u"`do_for defr { `do_with defr { `sum `:= `( `copy_any 4 `+ `sum `) , `pop } `s , `pop } 1 1 6", u"", u""},
        {"a do_while's body",
         u"`do_while defr { `do_with defr { `n `:= `( `n `+ 1 `) , `pop } `s } defr { `( `n `< 33 `) }", u"", u""},
        {"two walks in one body",
         u"`do_loops defr { `do_with defr { `n `:= `( `n `+ 1 `) , `pop } `s , "
         u"`do_with defr { `sum `:= `( `copy_any 3 `+ `sum `) , `pop } `d } 5",
         u"", u""},
        {"a walk in a walk's body",
         u"`do_loops defr { `do_with defr { `do_with defr { `n `:= `( `n `+ 1 `) , `pop } `s , `pop } `w } 4", u"",
         u""},
        {"the walked name made a number after the first walk",
         u"`v `:= `s , `do_loops defr { `do_with defr { `n `:= `( `n `+ 1 `) , `pop } `v , `v `:= 0 } 4", u"", u""},
        {"the walked name made a number in the walk",
         u"`v `:= `s , `do_loops defr { `do_with defr { `if_then [ { `( `copy_any 3 `= 4 `) } , { `v `:= 0 } ] , "
         u"`sum `:= `( `copy_any 3 `+ `sum `) , `pop } `v } 4",
         u"", u""},
        {"the walked name given a sum in the walk",
         u"`v `:= `s , `do_loops defr { `do_with defr { `if_then [ { `( `copy_any 3 `= 4 `) } , "
         u"{ `v `:= `( `n `+ 1 `) } ] , `n `:= `( `n `+ 1 `) , `pop } `v } 4",
         u"", u""},
        {"the walked list made empty between runs",
         u"`do_loops defr { `do_with defr { `n `:= `( `n `+ 1 `) , `pop } `s } 5", u"s := [ ];", u""},
        {"the walked name made a number between runs",
         u"`do_loops defr { `do_with defr { `n `:= `( `n `+ 1 `) , `pop } `s } 5", u"s := 3;", u""},
        {"numbers, then texts, decimals and a list between runs",
         u"`do_loops defr { `do_with defr { `n `:= `( `n `+ 1 `) , `pop } `s } 5", u"s := [ \"a\" , 2.5 , [ 1 ] , 4 ];",
         u""},
        {"texts, then decimals between runs",
         u"`do_loops defr { `do_with defr { `if_then [ { `( `copy_any 3 `< `key `) } , { `n `:= `( `n `+ 1 `) } ] , "
         u"`pop } `w } 5",
         u"w := d; key := 1.5;", u""},
        {"a break in every entry",
         u"`do_loops defr { `do_with defr { `if_then [ { `( `copy_any 3 `= \"k9\" `) } , { `break } ] , "
         u"`n `:= `( `n `+ 1 `) , `pop } `w } 4",
         u"", u""},
        {"a division by zero in a later entry",
         u"`z `:= 0 , `do_loops defr { `do_with defr { `n `:= `( 12 `/ `( `copy_any 3 `- `z `) `) , `pop } `s , "
         u"`z `:= `( `z `+ 1 `) } 4",
         u"", u""},
        {"a debugger attached in a later entry",
         u"`z `:= 0 , `do_loops defr { `do_with defr { `if_then [ { `( `copy_any 3 `= `z `) } , { `attach } ] , "
         u"`sum `:= `( `copy_any 3 `+ `sum `) , `pop } `s , `z `:= `( `z `+ 1 `) } 6",
         u"", u""},
        {"the walked list appended to in the walk",
         u"`do_loops defr { `do_with defr { `copy_top , `start_op , `swap , `v , `end_op `&add , "
         u"`n `:= `( `n `+ 1 `) , `pop } `v } 3",
         u"", u"v := [ 1 , 2 ];"},
    };
    static std::vector<std::u16string> loops;
    loops.reserve(std::size(written));
    std::vector<WalkCase> cases;
    for (const Written& e : written) {
        loops.push_back(std::u16string(e.names) + u" run := { " + e.loop + u" };");
        cases.push_back({e.name, nullptr, e.later, nullptr});
        cases.back().setup = loops.back().c_str();
    }
    RunCases(cases);
    // Seven walks in every run of a counted loop: one run of passes begun
    // from the execution loop a run (the walks run as steps of the loop's
    // passes, not each begun from it), with what they leave stated.
    const CountedRuns plain = RunCounted(u"run := { " + std::u16string(written[0].loop) + u" };", 2, 4);
    EXPECT_EQ(plain.counted.runs, 4u);
    EXPECT_EQ(plain.outcome.codes, Codes(6, mivRC::SUCCESS));
    EXPECT_EQ(plain.outcome.probe, "588 210 ");
}

// Loops written in a loop's body whose own bodies hold a command run by a
// number without the dispatcher (CUSTOM 116, the text's length), and where
// it fails (the length of a number) the failure is the CUSTOM's own. Walks
// of texts with the length first, after a condition and compared, a
// do_for's and a do_while's body, a walk in a walk's body (the command two
// loops in); the length of a number among texts and the texts made numbers
// between runs (a failure inside), the dispatcher given a hook of 116 from
// the first run and between runs (the inner bodies then run as their
// elements stand), the sum made a text, a break and a debugger attached at
// a text, each at six nesting bounds.
TEST(MivWalkPassLoopPaths, CommandsInLoopsWrittenInALoopsBodyAgree) {
    struct Inner {
        const char* name;
        const char16_t* loop;   // run's body
        const char16_t* later;  // compiled before the third run
        int hookedFrom = -1;    // the run from which 116 goes through a hook (-1: never)
    };
    constexpr const char16_t* kLengths =
        u"`do_loops defr { `do_with defr { `custom 116 , `sum `:= `( `copy_any 3 `+ `sum `) , `pop , `pop } `w } 4";
    constexpr const char16_t* kOrdered =
        u"`do_loops defr { `do_with defr { `if_then [ { `( `copy_any 3 `< `key `) } , { `n `:= `( `n `+ 1 `) } ] , "
        u"`custom 116 , `sum `:= `( `copy_any 3 `+ `sum `) , `pop , `pop } `w } 3";
    constexpr const char16_t* kCompared =
        u"`do_loops defr { `do_with defr { `custom 116 , `if_then [ { `( `copy_any 3 `> `z `) } , "
        u"{ `n `:= `( `n `+ 1 `) } , { `sum `:= `( `sum `+ 1 `) } ] , `pop , `pop } `w } 3";
    constexpr const char16_t* kInWalk =
        u"`do_loops defr { `do_with defr { `do_with defr { `custom 116 , `n `:= `( `copy_any 3 `+ `n `) , `pop , "
        u"`pop } `w , `pop } `s } 3";
    static const Inner inners[] = {
        {"lengths summed in a do_loops' walk", kLengths, u""},
        {"texts ordered, then their lengths summed", kOrdered, u""},
        {"lengths compared with a name", kCompared, u"z := 1;"},
        {"the length of a number among texts", kLengths, u"w := m;"},
        {"the walked texts made numbers between runs", kCompared, u"w := s;"},
        {"the sum made a text", kOrdered, u"sum := \"s\";"},
        {"a do_for's body",
         u"`do_loops defr { `do_for defr { `pop , `key , `custom 116 , `sum `:= `( `copy_any 3 `+ `sum `) , `pop , "
         u"`pop } 1 1 3 } 3",
         u"key := 7;"},
        {"a do_while's body",
         u"`do_loops defr { `n `:= 0 , `do_while defr { `key , `custom 116 , `n `:= `( `copy_any 3 `+ `n `) , `pop , "
         u"`pop } defr { `( `n `< 7 `) } } 3",
         u"key := \"k\";"},
        {"a walk in a walk's body", kInWalk, u""},
        {"a walk in a walk's body, a number among the texts", kInWalk, u"w := m;"},
        {"the length through a hook", kOrdered, u"", 0},
        {"the length through a hook from the third run", kLengths, u"", 2},
        {"a walk in a walk's body through a hook from the third run", kInWalk, u"", 2},
        {"a break at a text's length",
         u"`do_loops defr { `do_with defr { `custom 116 , `if_then [ { `( `copy_any 3 `= 0 `) } , { `break } ] , "
         u"`pop , `pop } `w , `n `:= `( `n `+ 1 `) } 3",
         u""},
        {"a debugger attached at a text",
         u"`do_loops defr { `do_with defr { `if_then [ { `( `copy_any 3 `= `key `) } , { `attach } ] , `custom 116 , "
         u"`n `:= `( `copy_any 3 `+ `n `) , `pop , `pop } `w } 3",
         u""},
    };
    for (const Inner& c : inners) {
        for (const int32_t bound : {0, 8, 9, 10, 11, 12}) {
            const std::string name = std::string(c.name) + " (bound " + std::to_string(bound) + ")";
            CompareOnBothPaths(name, [&c, bound](HookedInterpreter& in, Codes& codes) {
                DefineMidwayAttach(in, kAttach);
                mivCompileContext context;
                context.SetInterpreter(&in);
                CompileText(context, std::u16string(kSetup) + u"run := { " + c.loop + u" };");
                if (bound > 0) in.SetMaxDepth(bound);
                for (int run = 0; run < 5; ++run) {
                    if (run == 2 && c.later[0] != 0) CompileText(context, c.later);
                    if (run == c.hookedFrom)
                        in.hooks[116] = [](HookedInterpreter& h) { return h.mivAppInterpreter::ExecuteCustom(116); };
                    codes.push_back(Cmd(u"run").Execute(in));
                    for (const char16_t* v : {u"sum", u"n", u"t"})
                        if (const mivDictEntry* e = in.FindNameEntry(plat::String(v))) in.probe += Short(e->object) + " ";
                    in.probe += "|";
                }
            });
        }
    }
}

// Walks whose pass loop reads the next element from a cursor kept across
// the passes (over decimals, and of steps without a condition), a name
// counted up among the steps over decimals: numbers beside decimals,
// texts, lists and numbers among them (the POP then runs
// as it stands and the cursor is made again), the element read after such
// a POP, the walked list appended to or rebound in the walk and redefined
// between runs, a list too long for one block (no cursor), a break, an
// error and a debugger in the body; each walk also entered again.
TEST(MivWalkPassLoopPaths, WalksReadFromACursorAgree) {
    // The lists: r decimals and numbers, e decimals with a number, a text
    // and a list, q numbers and texts, big 300 numbers, bigd 300 decimals.
    constexpr const char16_t* kLists =
        u"r := [ 0.5 , 3 , 2.5 , 4.75 , 1 , 5.5 ]; e := [ 0.5 , 3 , 2.5 , \"k5\" , 4.75 , 1 , [ 2 ] , 5.5 ];"
        u"q := [ 1 , \"k5\" , 2 , 3 , \"k7\" , \"k5\" , 4 ]; big := [ do_for { } 1 1 300 ];"
        u"bigd := [ do_for { `start_op , `swap , 0.5 , `end_op `&mult } 1 1 300 ];";
    constexpr const char16_t* kCompareFirst =
        u"`if_then [ { `( `copy_any 3 `> `lim `) } , { `n `:= `( `n `+ 1 `) } ] , `sum `:= `( `copy_any 3 `+ `sum `) , "
        u"`pop";
    constexpr const char16_t* kSumFirst =
        u"`sum `:= `( `copy_any 3 `+ `sum `) , `if_then [ { `( `copy_any 3 `> `lim `) } , { `n `:= `( `n `+ 1 `) } ] , "
        u"`pop";
    constexpr const char16_t* kCompareAlone =
        u"`if_then [ { `( `copy_any 3 `> `lim `) } , { `n `:= `( `n `+ 1 `) } , { `sum `:= `( `sum `+ 1 `) } ] , `pop";
    // (The element joined to t: its order seen whatever its type.)
    constexpr const char16_t* kCompareJoin =
        u"`if_then [ { `( `copy_any 3 `>= `lim `) } , { `n `:= `( `n `+ 1 `) } ] , `t `:= `( `t `+ `copy_any 3 `) , "
        u"`pop";
    constexpr const char16_t* kJoin = u"`t `:= `( `t `+ `copy_any 3 `) , `n `:= `( `n `+ 1 `) , `pop";
    static const WalkRow rows[] = {
        // Decimals beside numbers: the condition first, after a sum, alone.
        {"decimals and numbers compared, then summed", kCompareFirst, u"r", u"", kLists},
        {"decimals and numbers summed, then compared", kSumFirst, u"r", u"", kLists},
        {"decimals and numbers compared alone", kCompareAlone, u"r", u"", kLists},
        // A name counted up after the condition and before the sum (the
        // count-up's runner where the name is no number or overflows).
        {"decimals compared, then a name counted up",
         u"`if_then [ { `( `copy_any 3 `> `lim `) } , { `sum `:= `( `sum `+ 1 `) } ] , `n `:= `( `n `+ 1 `) , `pop", u"r",
         u"n := 2147483647;", kLists},
        {"the counted name made a decimal in the walk",
         u"`if_then [ { `( `copy_any 3 `> `lim `) } , { `n `:= `( `n `+ 0.5 `) } ] , `n `:= `( `n `+ 1 `) , `pop", u"r",
         u"n := 0;", kLists},
        {"decimals counted, summed, then compared",
         u"`z `:= `( `z `+ 1 `) , `sum `:= `( `copy_any 3 `+ `sum `) , `if_then [ { `( `copy_any 3 `> `lim `) } , "
         u"{ `n `:= `( `n `+ 1 `) } ] , `pop",
         u"r", u"z := 1.5;", kLists},
        // A text and a list among them: the POP as it stands, then the
        // cursor made again (the element after it joined to t).
        {"a text and a list among decimals, joined after the condition", kCompareJoin, u"e", u"", kLists},
        {"a text and a list among decimals, compared alone", kCompareAlone, u"e", u"", kLists},
        {"a text and a list among decimals, summed first", kSumFirst, u"e", u"", kLists},
        {"numbers and texts joined in order", kJoin, u"q", u"", kLists},
        {"numbers only joined, then texts between runs", kJoin, u"s", u"s := [ \"a\" , 1 , \"b\" , \"c\" , 2 ];",
         kLists},
        // The walked list changed in the walk and between runs.
        {"decimals appended to where one is 1",
         u"`if_then [ { `( `copy_any 3 `= 1 `) } , { `copy_top , `start_op , `swap , `r , `end_op `&add , `pop } ] , "
         u"`sum `:= `( `copy_any 3 `+ `sum `) , `pop",
         u"r", u"", kLists},
        {"the decimals' name rebound in the walk",
         u"`if_then [ { `( `copy_any 3 `> `lim `) } , { `r `:= `( `lim `+ 1.0 `) } ] , "
         u"`sum `:= `( `copy_any 3 `+ `sum `) , `pop",
         u"r", u"", kLists},
        {"the decimals made texts and numbers between runs", kCompareJoin, u"r",
         u"r := [ \"a\" , 2.5 , 7 , \"b\" , 0.5 ];", kLists},
        {"the decimals made one decimal between runs", kSumFirst, u"r", u"r := [ 9.5 ];", kLists},
        {"the decimals emptied between runs", kCompareAlone, u"r", u"r := [ ];", kLists},
        // Lists too long for one block.
        {"300 numbers summed", kSumCount, u"big", u"", kLists},
        {"300 decimals compared and summed", kCompareFirst, u"bigd", u"", kLists},
        // Breaks, errors and a debugger in the body.
        {"a break where a decimal passes the limit",
         u"`sum `:= `( `copy_any 3 `+ `sum `) , `if_then [ { `( `copy_any 3 `> `lim `) } , { `break } ] , `pop", u"r",
         u"lim := 4.0;", kLists},
        {"a division by zero after the condition",
         u"`if_then [ { `( `copy_any 3 `> `lim `) } , { `n `:= `( `n `+ 1 `) } ] , `t `:= `( `n `/ `z `) , `pop", u"r",
         u"", kLists, u" , `z `:= `( `z `- 1 `)", u"z := 2;"},
        {"a debugger attached once the sum passes 6",
         u"`sum `:= `( `copy_any 3 `+ `sum `) , `if_then [ { `( `sum `> 6 `) } , { `attach } ] , `pop", u"r", u"",
         kLists},
        {"a debugger attached at a text among numbers",
         u"`t `:= `( `t `+ `copy_any 3 `) , `if_then [ { `( `copy_any 3 `= `key `) } , { `attach } ] , `pop", u"q",
         u"", kLists},
    };
    RunOnceAndEnteredAgain(rows);
    // Decimals beside numbers, the condition first, the walk entered 20
    // times: its passes run at once, with what they leave stated.
    const CountedRuns runs =
        RunCounted(std::u16string(kLists) + u"run := { " + Walk(kCompareFirst, u"r") + u" };", 4, 16);
    EXPECT_GE(runs.counted.runs, 16u);
    EXPECT_EQ(runs.outcome.codes, Codes(20, mivRC::SUCCESS));
    EXPECT_EQ(runs.outcome.probe, "d:345 60 ");
}

}  // namespace
