// Operations over decimals in a loop's passes run at once (an operation
// worked out for the run whose INT fold does not apply: DEC operands, a
// division), against the general run: each case runs without a debugger and
// with a silent one (tests/engine/PathCompare.h) and must leave the same
// codes, stacks, dictionaries, failed objects and what a debugger attached
// midway is told. Walks and counted loops as a script writes them: sums and
// products of decimals into names, numbers and decimals mixed, divisions
// (by zero too), results pushed, names made texts or sequences between
// runs, texts among the walked numbers, a debugger attached midway.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/CompileContext.h"
#include "engine/DebugSlot.h"
#include "engine/Interpreter.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;
using Codes = std::vector<mivResult>;

constexpr uint32_t kAttach = 9981;

struct DecimalCase {
    const char* name;
    const char16_t* loop;   // the loop, run by `run` (s: the list, defr: a body kept as data)
    const char16_t* later;  // compiled before the third run (may be empty)
    const char* probe;      // sum and q after each run (null: not stated)
    const char16_t* setup = u"";  // compiled before the first run, after the names' setup
};

void RunCases(const std::vector<DecimalCase>& cases) {
    for (const DecimalCase& c : cases) {
        for (const int32_t bound : {0, 9, 10, 11}) {
            const std::string name = std::string(c.name) + " (bound " + std::to_string(bound) + ")";
            const PathOutcome out = CompareOnBothPaths(name, [&c, bound](HookedInterpreter& in, Codes& codes) {
                DefineMidwayAttach(in, kAttach);
                mivCompileContext context;
                context.SetInterpreter(&in);
                CompileText(context, u"defr := { `set_cur_act 4 }; sum := 0.5; q := 0; z := 0;"
                                     u"s := [ 1.5 , 2 , 0.25 , -3 , 4.75 ]; run := { " +
                                         std::u16string(c.loop) + u" };");
                if (c.setup[0] != 0) CompileText(context, c.setup);
                if (bound > 0) in.SetMaxDepth(bound);
                for (int run = 0; run < 4; ++run) {
                    if (run == 2 && c.later[0] != 0) CompileText(context, c.later);
                    codes.push_back(Cmd(u"run").Execute(in));
                    for (const char16_t* v : {u"sum", u"q"})
                        if (const mivDictEntry* e = in.FindNameEntry(plat::String(v))) in.probe += Short(e->object) + " ";
                    in.probe += "|";
                }
            });
            if (c.probe != nullptr && bound == 0) {
                EXPECT_EQ(out.probe, c.probe) << name;
            }
        }
    }
}

TEST(MivPassDecimalsPaths, WalksAndLoopsOverDecimalsAgree) {
    RunCases({
        {"a sum of decimals and numbers", u"`do_with defr { `sum `:= `( `copy_any 3 `+ `sum `) , `pop } `s", u"",
         "d:6 0 |d:11.5 0 |d:17 0 |d:22.5 0 |"},
        {"a product", u"`do_with defr { `sum `:= `( `copy_any 3 `* `sum `) , `pop } `s", u"", nullptr},
        {"a difference (the element first)", u"`do_with defr { `sum `:= `( `copy_any 3 `- `sum `) , `pop } `s", u"",
         nullptr},
        {"quotients of the counter", u"`do_for defr { `q `:= `( `copy_any 3 `/ 4 `) , `pop } 1 1 6", u"", nullptr},
        {"division by zero", u"`do_with defr { `q `:= `( `copy_any 3 `/ `z `) , `pop } `s", u"", nullptr},
        {"a result pushed, then summed",
         u"`do_with defr { `( `copy_any 3 `+ `sum `) , `sum `:= `( `copy_any 3 `+ `q `) , `pop , `pop } `s", u"",
         nullptr},
        {"sum made a text between runs", u"`do_with defr { `sum `:= `( `copy_any 3 `+ `sum `) , `pop } `s",
         u"sum := \"t\";", nullptr},
        {"sum made a sequence between runs", u"`do_with defr { `sum `:= `( `copy_any 3 `+ `sum `) , `pop } `s",
         u"sum := [ 1 ];", nullptr},
        {"a text among the walked numbers", u"`do_with defr { `sum `:= `( `copy_any 3 `+ `sum `) , `pop } `s",
         u"s := [ 1.5 , \"t\" , 2 ];", nullptr},
        {"numbers first, then decimals", u"`do_loops defr { `sum `:= `( `sum `+ `q `) , `q `:= `( `q `+ 1 `) } 3",
         u"q := 0.5;", nullptr},
        // (Walks of decimals alone: after the first pass each operation
        // runs as its operator's decimal fold.)
        {"a sum of decimals alone", u"`do_with defr { `sum `:= `( `copy_any 3 `+ `sum `) , `pop } `s",
         u"s := [ 0.5 , 1.25 , -2.75 , 8.0 ];", "d:6 0 |d:11.5 0 |d:18.5 0 |d:25.5 0 |"},
        {"a difference of decimals alone, into another name",
         u"`do_with defr { `q `:= `( `sum `- `copy_any 3 `) , `pop } `s", u"s := [ 0.5 , 1.25 , -2.75 ];",
         nullptr},
        {"a product of decimals alone, pushed then dropped",
         u"`do_with defr { `( `copy_any 3 `* `copy_any 3 `) , `sum `:= `( `copy_any 3 `+ `sum `) , `pop , `pop } `s",
         u"s := [ 0.5 , 1.25 , -2.75 ];", nullptr},
        {"decimals, then a number, then a text",
         u"`do_with defr { `sum `:= `( `copy_any 3 `+ `sum `) , `pop } `s", u"s := [ 0.5 , 1.25 , 2 , 0.75 , \"t\" ];",
         nullptr},
        {"the sum made a text by the walk",
         u"`do_with defr { `sum `:= `( `copy_any 3 `+ `sum `) , `if_then [ { `( `sum `> 3 `) } , { `sum `:= \"t\" } ] , "
         u"`pop } `s",
         u"s := [ 0.5 , 1.25 , 2.5 , 0.75 ];", nullptr},
        {"decimals compared with a name's decimal",
         u"`do_with defr { `if_then [ { `( `copy_any 3 `> `sum `) } , { `q `:= `( `q `+ 1 `) } ] , `pop } `s",
         u"s := [ 0.5 , 1.25 , 2 , -0.75 ]; sum := 0.75;", nullptr},
        {"decimals compared with a number, both branches",
         u"`do_with defr { `if_then [ { `( `copy_any 3 `<= 1 `) } , { `q `:= `( `q `+ 1 `) } , "
         u"{ `sum `:= `( `copy_any 3 `* `sum `) } ] , `pop } `s",
         u"", nullptr},
        {"a debugger attached in a later pass",
         u"`do_with defr { `sum `:= `( `copy_any 3 `+ `sum `) , `if_then [ { `( `sum `> 12 `) } , { `attach } ] , "
         u"`pop } `s",
         u"", nullptr},
    });
}

// Decimals compared with a name's decimal in a walk's passes, by each
// operator, both branches: after the first pass the condition runs as its
// operator's decimal comparison. Elements equal to, less and greater than
// the name's, zero against negative zero (either way round), the name or
// an element made a number or a text (the general comparison again).
TEST(MivPassDecimalsPaths, DecimalComparisonsByOperatorAgree) {
    static std::vector<std::u16string> loops;
    for (const ComparisonWritten& c : kComparisonsWritten)
        loops.push_back(u"`do_with defr { " + CountedBothWays(c.op, u"sum", u"q") + u" } `s");
    const char16_t* const decimals =
        u"s := [ 0.75 , 0.5 , 1.0 , 0.75 , -2.5 , 1.0e10 , -1.0e-10 ]; sum := 0.75;";
    const char16_t* const zeros =
        u"s := [ ( 0.0 * -1.0 ) , 0.0 , 0.5 , -0.5 , ( 0.0 * -1.0 ) ]; sum := 0.0;";
    std::vector<DecimalCase> cases;
    for (size_t k = 0; k < loops.size(); ++k) {
        const char* const name = kComparisonsWritten[k].name;
        const char16_t* const loop = loops[k].c_str();
        cases.push_back({CaseName(name, "equal, less and greater"), loop, u"", nullptr, decimals});
        cases.push_back({CaseName(name, "zeros against zero"), loop, u"", nullptr, zeros});
        cases.push_back({CaseName(name, "zeros against negative zero"), loop,
                         u"sum := ( 0.0 * -1.0 );", nullptr, zeros});
        cases.push_back(
            {CaseName(name, "the name made a number"), loop, u"sum := 1;", nullptr, decimals});
        cases.push_back(
            {CaseName(name, "the name made a text"), loop, u"sum := \"t\";", nullptr, decimals});
        cases.push_back({CaseName(name, "a number and a text among the decimals"), loop,
                         u"s := [ 0.5 , 1 , 0.75 , \"t\" , 2.0 ];", nullptr, decimals});
    }
    // (q: 1 for each element less than 0.75, 10 for each other one.)
    cases.push_back({"less, counted", loops[2].c_str(), u"",
                     "d:0.75 43 |d:0.75 86 |d:0.75 129 |d:0.75 172 |", decimals});
    RunCases(cases);
}

// Decimal folds (+, -, *) over names and the element in a walk's passes,
// by operand arrangement and target: after the first pass each runs as its
// operator's fold for operands read by their kinds, an INT beside a DEC
// taken as its double there. Decimals alone, numbers among the decimals
// (an INT element beside a DEC name, an INT name beside a DEC element, two
// INT), the name made a number, a text or a sequence between runs, the
// other target made a text, a text element midway (the fold's error), a
// break, the walked list rebound in the walk and a debugger attached.
TEST(MivPassDecimalsPaths, DecimalFoldsByOperandKindsAgree) {
    static std::vector<std::u16string> loops;
    loops.clear();
    const char16_t* const ops[] = {u"+", u"-", u"*"};
    for (const char16_t* op : ops) {
        const std::u16string o(op);
        // The element left and right of a name, into that name; into the
        // other name; two names; the result pushed and then summed.
        loops.push_back(u"`do_with defr { `sum `:= `( `copy_any 3 `" + o + u" `sum `) , `pop } `s");
        loops.push_back(u"`do_with defr { `sum `:= `( `sum `" + o + u" `copy_any 2 `) , `pop } `s");
        loops.push_back(u"`do_with defr { `q `:= `( `copy_any 3 `" + o + u" `sum `) , `pop } `s");
        loops.push_back(u"`do_with defr { `q `:= `( `sum `" + o + u" `copy_any 2 `) , `sum `:= `( `sum `" + o +
                        u" `q `) , `pop } `s");
        loops.push_back(u"`do_with defr { `( `copy_any 3 `" + o +
                        u" `sum `) , `q `:= `( `copy_any 3 `+ `q `) , `pop , `pop } `s");
    }
    struct List {
        const char* name;
        const char16_t* setup;
        const char16_t* later;
    };
    const List lists[] = {
        {"decimals", u"s := [ 0.5 , 1.25 , -2.75 , 8.0 ]; sum := 0.5; q := 0.25;", u""},
        {"numbers among decimals", u"s := [ 1 , 0.5 , 2 , 1.25 , -3 ]; sum := 0.5; q := 0.25;", u""},
        {"numbers, the names numbers", u"s := [ 0.5 , 2 , 1.25 , 3 ]; sum := 1; q := 2;", u"sum := 2;"},
        {"numbers alone, then decimals", u"s := [ 1 , 2 , 3 ]; sum := 0.5; q := 0.25;",
         u"s := [ 0.5 , 1.25 , 2 , 0.75 ];"},
        {"the name made a text", u"s := [ 0.5 , 1.25 , 2 ]; sum := 0.5; q := 0.25;", u"sum := \"t\";"},
        {"the name made a sequence", u"s := [ 0.5 , 1.25 , 2 ]; sum := 0.5; q := 0.25;", u"sum := [ 1.5 ];"},
        {"the other name made a text", u"s := [ 0.5 , 1.25 , 2 ]; sum := 0.5; q := 0.25;", u"q := \"t\";"},
        {"a text among the elements", u"s := [ 0.5 , 1.25 , \"t\" , 2.0 ]; sum := 0.5; q := 0.25;", u""},
    };
    std::vector<DecimalCase> cases;
    for (size_t k = 0; k < loops.size(); ++k)
        for (const List& list : lists)
            cases.push_back({CaseName(list.name, ("fold " + std::to_string(k)).c_str()), loops[k].c_str(),
                             list.later, nullptr, list.setup});
    const char16_t* const mixed = u"s := [ 1 , 0.5 , 2 , 1.25 , -3 ]; sum := 0.5; q := 0.25;";
    cases.push_back({"numbers beside decimals, summed", loops[0].c_str(), u"",
                     "d:2.25 d:0.25 |d:4 d:0.25 |d:5.75 d:0.25 |d:7.5 d:0.25 |", mixed});
    cases.push_back({"numbers beside decimals, the element less the name", loops[5 + 0].c_str(), u"",
                     "d:-2.25 d:0.25 |d:0.5 d:0.25 |d:-2.25 d:0.25 |d:0.5 d:0.25 |", mixed});
    cases.push_back({"a break where the sum passes 2",
                     u"`do_with defr { `sum `:= `( `copy_any 3 `+ `sum `) , `if_then [ { `( `sum `> 2 `) } , "
                     u"{ `break } ] , `pop } `s",
                     u"", nullptr, mixed});
    cases.push_back({"the walked list rebound in the walk",
                     u"`do_with defr { `sum `:= `( `copy_any 3 `+ `sum `) , `if_then [ { `( `sum `> 2 `) } , "
                     u"{ `s := [ 9.5 , 1 ] } ] , `pop } `s",
                     u"", nullptr, mixed});
    cases.push_back({"the walked list appended to in the walk",
                     u"`do_with defr { `sum `:= `( `copy_any 3 `* `sum `) , `if_then [ { `( `sum `< 1 `) } , "
                     u"{ `copy_top , `start_op , `swap , `s , `end_op `&add , `pop } ] , `pop } `s",
                     u"", nullptr, u"s := [ 1.5 , 0.5 , 2 ]; sum := 0.5; q := 0.25;"});
    cases.push_back({"a debugger attached midway, numbers beside decimals",
                     u"`do_with defr { `q `:= `( `copy_any 3 `- `sum `) , `if_then [ { `( `q `> 1 `) } , "
                     u"{ `attach } ] , `pop } `s",
                     u"", nullptr, mixed});
    RunCases(cases);
}

// Decimal comparisons with a name in a walk's passes where numbers lie
// among the decimals: once the condition compares decimals at once, an INT
// beside a DEC (and two INT: the name made a number) is compared there as
// doubles; texts still go the general way. Every operator, both branches.
TEST(MivPassDecimalsPaths, DecimalComparisonsWithNumbersAmongThemAgree) {
    static std::vector<std::u16string> loops;
    loops.clear();
    for (const ComparisonWritten& c : kComparisonsWritten)
        loops.push_back(u"`do_with defr { " + CountedBothWays(c.op, u"sum", u"q") + u" } `s");
    const char16_t* const mixed = u"s := [ 0.75 , 1 , 0.5 , 0 , 1.0 , -2 , 0.75 ]; sum := 0.75;";
    const char16_t* const whole = u"s := [ 0.75 , 1 , 0.5 , 0 , 1.0 , -2 , 0.75 ]; sum := 1.0;";
    std::vector<DecimalCase> cases;
    for (size_t k = 0; k < loops.size(); ++k) {
        const char* const name = kComparisonsWritten[k].name;
        const char16_t* const loop = loops[k].c_str();
        cases.push_back({CaseName(name, "numbers among decimals"), loop, u"", nullptr, mixed});
        cases.push_back({CaseName(name, "a whole decimal against numbers"), loop, u"", nullptr, whole});
        cases.push_back({CaseName(name, "the name made a number"), loop, u"sum := 1;", nullptr, mixed});
        cases.push_back({CaseName(name, "the name made a text"), loop, u"sum := \"t\";", nullptr, mixed});
        cases.push_back({CaseName(name, "numbers alone later"), loop, u"s := [ 0 , 1 , 2 , -5 ];", nullptr, mixed});
        cases.push_back(
            {CaseName(name, "a text among them later"), loop, u"s := [ 0.5 , 1 , \"t\" , 2 ];", nullptr, mixed});
    }
    // (q: 1 for each element greater than 0.75, 10 for each other one.)
    cases.push_back({"greater, counted", loops[3].c_str(), u"", "d:0.75 52 |d:0.75 104 |d:0.75 156 |d:0.75 208 |",
                     mixed});
    RunCases(cases);
}

}  // namespace
