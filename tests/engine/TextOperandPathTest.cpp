// Operations over texts done at once (a comparison with a text answered as
// the general fold answers it; a copied text as an operand, appended to a
// name's text in place), against the general run: each case runs without a
// debugger and with a silent one (tests/engine/PathCompare.h) and must
// leave the same codes, stacks, dictionaries, failed objects and what a
// debugger attached midway is told. The cases are walks over texts as a
// script writes them: conditions of IF_THEN, results pushed or assigned,
// a copy of the top compared, each comparison, texts against numbers and
// decimals, names redefined between runs (to a number, to a sequence),
// the walked list holding other objects, and a debugger attached midway.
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

constexpr uint32_t kAttach = 9971;

struct TextCase {
    const char* name;
    const char16_t* list;   // the walked sequence's elements
    const char16_t* body;   // the walk's body's elements
    const char16_t* later;  // compiled before the third run (may be empty)
    const char* probe;      // n and t after each run (null: not stated)
};

void RunCases(const std::vector<TextCase>& cases) {
    for (const TextCase& c : cases) {
        for (const int32_t bound : {0, 9, 10, 11}) {
            const std::string name = std::string(c.name) + " (bound " + std::to_string(bound) + ")";
            const PathOutcome out = CompareOnBothPaths(name, [&c, bound](HookedInterpreter& in, Codes& codes) {
                DefineMidwayAttach(in, kAttach);
                mivCompileContext context;
                context.SetInterpreter(&in);
                CompileText(context, u"defr := { `set_cur_act 4 }; n := 0; t := \"\"; key := \"cd\"; s := [ " +
                                         std::u16string(c.list) + u" ]; walk := { `do_with defr { " +
                                         std::u16string(c.body) + u" } `s };");
                if (bound > 0) in.SetMaxDepth(bound);
                for (int run = 0; run < 4; ++run) {
                    if (run == 2 && c.later[0] != 0) CompileText(context, c.later);
                    codes.push_back(Cmd(u"walk").Execute(in));
                    for (const char16_t* v : {u"n", u"t"})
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

constexpr const char16_t* kTexts = u"\"ab\" , \"cd\" , \"b\" , \"cd\" , \"zz\" , \"\"";
// n counted up where the element compares so with key.
std::u16string Counted(const char16_t* op) {
    return u"`if_then [ { `( `copy_any 3 `" + std::u16string(op) +
           u" `key `) } , { `n `:= `( `n `+ 1 `) } ] , `pop";
}

TEST(MivTextOperandPaths, ComparisonsInConditionsAgree) {
    std::vector<TextCase> cases;
    static const std::vector<std::u16string> bodies = {Counted(u"="),  Counted(u"!="), Counted(u"<"),
                                                        Counted(u">"),  Counted(u"<="), Counted(u">=")};
    static const char* const names[] = {"equal", "not equal", "less", "greater", "less or equal", "greater or equal"};
    for (size_t k = 0; k < bodies.size(); ++k)
        cases.push_back({names[k], kTexts, bodies[k].c_str(), u"", nullptr});
    cases.push_back({"key made a number between runs", u"\"1\" , \"2\" , 2 , \"b\" , 2.5", bodies[0].c_str(),
                     u"key := 2;", nullptr});
    cases.push_back({"key made a sequence between runs", kTexts, bodies[0].c_str(), u"key := [ \"cd\" ];", nullptr});
    // (The passes answer the condition over texts too; the walk over
    // numbers after them answers it over INT.)
    cases.push_back({"numbers walked after texts", kTexts, bodies[2].c_str(), u"s := [ 3 , 1 , 2 ]; key := 2;",
                     "3 \"\" |6 \"\" |7 \"\" |8 \"\" |"});
    cases.push_back({"lists and bodies among the texts", u"\"cd\" , [ \"cd\" ] , { `pop } , \"cd\"", bodies[2].c_str(),
                     u"", nullptr});
    RunCases(cases);
    RunCases({{"equal texts counted", kTexts, bodies[0].c_str(), u"", "2 \"\" |4 \"\" |6 \"\" |8 \"\" |"}});
}

// Conditions over texts and decimals answered in a walk's passes (the
// worked-out list's operands not INT), and the walk's last POP over texts:
// a number element against texts, both branches, decimals, names made
// other things between runs, texts the body makes in the element's place
// (kept by a name, or held by the stack alone), texts and other objects
// mixed in the walked list.
TEST(MivTextOperandPaths, ConditionsAndLastPopsOverTextsInPassesAgree) {
    const char16_t* const bothBranches =
        u"`if_then [ { `( `copy_any 3 `< `key `) } , { `n `:= `( `n `+ 1 `) } , { `n `:= `( `n `+ 10 `) } ] , `pop";
    const char16_t* const mixed = u"\"cd\" , 2 , \"2\" , 2.0 , \"ab\" , \"cd\"";
    RunCases({
        {"texts against a number element", mixed,
         u"`if_then [ { `( `copy_any 3 `= 2 `) } , { `n `:= `( `n `+ 1 `) } ] , `pop", u"", nullptr},
        {"a number element, not equal", mixed, u"`if_then [ { `( `copy_any 3 `!= 2 `) } , { `n `:= `( `n `+ 1 `) } ] , `pop",
         u"", nullptr},
        {"both branches over texts", kTexts, bothBranches, u"", nullptr},
        {"both branches, key made a decimal", mixed, bothBranches, u"key := 2.5;", nullptr},
        {"both branches, key made a body", kTexts, bothBranches, u"key := { `pop };", nullptr},
        {"decimals against a name's decimal", u"0.5 , 2.5 , -1.25 , 2 , 7.0", bothBranches, u"key := 2.0;", nullptr},
        {"texts and names' texts equal by their units", u"\"cd\" , \"c\" , \"cde\" , \"dc\" , \"cd\"",
         u"`if_then [ { `( `copy_any 3 `= `key `) } , { `n `:= `( `n `+ 1 `) } ] , `pop", u"key := \"dc\";",
         "2 \"\" |4 \"\" |5 \"\" |6 \"\" |"},
        {"a text kept by a name in the element's place", kTexts,
         u"`t `:= `( `copy_any 3 `+ \"x\" `) , `pop , `t , `n `:= `( `n `+ 1 `) , `pop", u"", nullptr},
        {"a text held by the stack alone in the element's place", kTexts,
         u"`pop , `( `t `+ \"y\" `) , `pop", u"t := \"u\";", nullptr},
        {"texts, names, lists and numbers walked", u"\"cd\" , `key , [ \"cd\" ] , 3 , \"cd\" , \"ab\"",
         u"`if_then [ { `( `copy_any 3 `= `key `) } , { `n `:= `( `n `+ 1 `) } ] , `pop", u"", nullptr},
        {"the walked list made numbers, then texts again", kTexts, bothBranches,
         u"s := [ 1 , 2 ]; key := 2; walk; s := [ \"a\" , \"cd\" ]; key := \"b\";", nullptr},
    });
}

// Texts ordered against a name's text in a walk's passes, by each operator,
// both branches: after the first pass the condition runs as its operator's
// text comparison (by units: case counts, a text before the longer texts
// it begins). Texts equal, less and greater, empty, differing only in
// length or case; the key made empty, another case, a number between
// runs; numbers among the texts (the general comparison for them).
TEST(MivTextOperandPaths, TextOrdersByOperatorAgree) {
    static std::vector<std::u16string> bodies;
    for (const ComparisonWritten& c : kComparisonsWritten)
        bodies.push_back(CountedBothWays(c.op, u"key", u"n"));
    const char16_t* const texts =
        u"\"cd\" , \"ab\" , \"zz\" , \"\" , \"c\" , \"cde\" , \"CD\" , \"cD\" , \"d\" , \"cd\"";
    std::vector<TextCase> cases;
    for (size_t k = 0; k < bodies.size(); ++k) {
        const char* const name = kComparisonsWritten[k].name;
        const char16_t* const body = bodies[k].c_str();
        cases.push_back(
            {CaseName(name, "equal, less, greater, length, case"), texts, body, u"", nullptr});
        cases.push_back({CaseName(name, "key made empty"), texts, body, u"key := \"\";", nullptr});
        cases.push_back(
            {CaseName(name, "key made upper case"), texts, body, u"key := \"CD\";", nullptr});
        cases.push_back({CaseName(name, "key made a number"), texts, body, u"key := 2;", nullptr});
        cases.push_back({CaseName(name, "numbers among the texts"),
                         u"\"cd\" , 2 , \"ab\" , 2.5 , \"\" , \"2\"", body, u"key := \"2\";",
                         nullptr});
    }
    // (n: 1 for each text before "cd", 10 for each other one.)
    cases.push_back({"less, counted", texts, bodies[2].c_str(), u"",
                     "55 \"\" |110 \"\" |165 \"\" |220 \"\" |"});
    RunCases(cases);
}

TEST(MivTextOperandPaths, ResultsPushedAssignedAndOnACopyAgree) {
    RunCases({
        {"results pushed and summed", kTexts,
         u"`( `copy_any 3 `< \"c\" `) , `n `:= `( `copy_any 3 `+ `n `) , `pop , `pop", u"", nullptr},
        {"results assigned", kTexts, u"`n `:= `( `copy_any 3 `>= `key `) , `pop", u"key := 3;", nullptr},
        {"a copy of the top compared with a literal", kTexts,
         u"`if_then [ { `copy_top , `start_op , `swap , \"cd\" , `end_op `&equal } , { `n `:= `( `n `+ 1 `) } ] , "
         u"`pop",
         u"", nullptr},
        {"texts appended to t in place", kTexts, u"`t `:= `( `copy_any 3 `+ `t `) , `pop", u"t := 5;", nullptr},
        {"texts appended to t shared by the stack", kTexts, u"`t , `t `:= `( `copy_any 4 `+ `t `) , `pop , `pop",
         u"", nullptr},
        {"a debugger attached at the second match", kTexts,
         u"`if_then [ { `( `copy_any 3 `= `key `) } , { `n `:= `( `n `+ 1 `) , `attach } ] , `pop", u"", nullptr},
    });
}

}  // namespace
