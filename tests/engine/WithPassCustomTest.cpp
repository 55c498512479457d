// A loop's pass that runs a CUSTOM of one of the dispatcher's commands that
// change no name among its operations and POPs (a walk over texts that
// measures each: `custom 116 , x := ( copy_any 3 + x ) , pop , pop`), run
// at once without the step dispatch, against the general run: every case
// runs without a debugger and with a silent one (tests/engine/PathCompare.h)
// and must leave the same codes, stacks, dictionaries, failed objects and
// what a debugger attached midway is told. The command is served by an
// override of the dispatcher that, at one of its runs, does something the
// passes must notice before they go on: names redefined, a debugger
// attached, a failure of its own, the body or the walked list changed, a
// script run in between, the dictionary stack made current; and the
// command itself fails on an element that is no text.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/CompileContext.h"
#include "engine/DebugSlot.h"
#include "engine/Interpreter.h"
#include "engine/Sequence.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;
using Codes = std::vector<mivResult>;

constexpr uint32_t kLength = 116;  // the dispatcher's text length
constexpr uint32_t kAbs = 30;      // the dispatcher's absolute value
constexpr uint32_t kAttach = 9961;

// What the override does at the n-th run of the command (before it runs the
// dispatcher's own command, unless it fails). The cases take a run of the
// second walk or later: the first runs the body before its form is made.
enum class Act { kNothing, kRedefine, kAttach, kFail, kEditBody, kShortenList, kTextInList, kSortList, kClearList, kRunScript, kDictCurrent };

// The loop's body: the first body among the elements of `walk`.
mivSequence* LoopBody(HookedInterpreter& h) {
    mivSequence* walk = TopBody(h, u"walk");
    if (walk == nullptr) return nullptr;
    for (int32_t k = 0; k < walk->GetCount(); ++k)
        if (walk->At(k)->GetType() == mivType::PROC || walk->At(k)->GetType() == mivType::SEQ)
            return walk->At(k)->GetSequence();
    return nullptr;
}

void AddOverride(HookedInterpreter& in, uint32_t code, Act act, int at) {
    auto runs = std::make_shared<int>(0);
    in.hooks[code] = [code, act, at, runs](HookedInterpreter& h) -> mivResult {
        if (++*runs == at) {
            switch (act) {
            case Act::kNothing: break;
            case Act::kRedefine: Define(h, u"x", Int(1000)); break;
            case Act::kAttach: mivDebugSlot = h.midwayDebugger; break;
            case Act::kFail: return mivRC::BAD_OBJ_VAL;
            case Act::kEditBody:
                // The command's own code becomes another one (the text's
                // length gives way to its size in bytes).
                if (mivSequence* body = LoopBody(h))
                    for (int32_t k = 0; k < body->GetCount(); ++k)
                        if (body->At(k)->GetType() == mivType::INT) {
                            *body->EditAt(k) = Int(body->At(k)->GetInt() == 116 ? 10291 : 31);
                            break;
                        }
                break;
            case Act::kShortenList: DropLast(TopBody(h, u"s")); break;
            case Act::kSortList:
                // (Sorting gathers the elements into a new block.)
                if (mivSequence* list = TopBody(h, u"s")) list->Sort();
                break;
            case Act::kClearList:
                // (Its block freed, a new one made.)
                if (mivSequence* list = TopBody(h, u"s")) list->Reset();
                break;
            case Act::kTextInList:
                if (mivSequence* list = TopBody(h, u"s"); list != nullptr && list->GetCount() > 0)
                    *list->EditAt(list->GetCount() - 1) = Str(u"t");
                break;
            case Act::kRunScript: {
                const mivResult r = Cmd(u"side").Execute(h);
                if (r != mivRC::SUCCESS) return r;
                break;
            }
            case Act::kDictCurrent:
                // The dictionary stack current for the command, then the
                // object stack again (the command reads the object stack
                // through its arguments either way).
                static_cast<void>(h.SetCurrentStack(1));
                static_cast<void>(h.SetCurrentStack(0));
                break;
            }
        }
        return h.mivAppInterpreter::ExecuteCustom(code);
    };
}

struct PassCase {
    const char* name;
    const char16_t* list;  // the walked sequence's elements
    const char16_t* body;  // the loop's body's elements
    uint32_t code;         // the command the override serves
    Act act;
    int at;  // at this run of the command
    const char* probe = nullptr;  // x after each run, at no bound (null: not stated)
};

void RunCases(const std::vector<PassCase>& cases) {
    for (const PassCase& c : cases) {
        for (const int32_t bound : {0, 8, 9, 10}) {
            const std::string name = std::string(c.name) + " (bound " + std::to_string(bound) + ")";
            std::string sidePasses;  // n after the last run: the counters side's loop summed
            const PathOutcome out = CompareOnBothPaths(name, [&c, bound, &sidePasses](HookedInterpreter& in,
                                                                                        Codes& codes) {
                DefineMidwayAttach(in, kAttach);
                AddOverride(in, c.code, c.act, c.at);
                mivCompileContext context;
                context.SetInterpreter(&in);
                // (side's loop body is data: written inside a procedure
                // alone it would run at once, once, and the loop then fail.)
                CompileText(context, u"defr := { `set_cur_act 4 }; x := 0; n := 0; s := [ " + std::u16string(c.list) +
                                         u" ]; side := { `do_for defr { `n `:= `( `n `+ `copy_any 2 `) , `pop } "
                                         u"1 1 3 , `y `:= `x };"
                                         u"walk := { `do_with defr { " +
                                         std::u16string(c.body) + u" } `s };");
                if (bound > 0) in.SetMaxDepth(bound);
                for (int run = 0; run < 4; ++run) {
                    codes.push_back(Cmd(u"walk").Execute(in));
                    if (const mivDictEntry* e = in.FindNameEntry(plat::String(u"x"))) in.probe += Short(e->object) + " ";
                }
                if (const mivDictEntry* e = in.FindNameEntry(plat::String(u"n"))) sidePasses = Short(e->object);
            });
            if (c.probe != nullptr && bound == 0) {
                EXPECT_EQ(out.probe, c.probe) << name;
            }
            // The script run by the command ran every pass of its loop
            // (1 + 2 + 3), and the walks went on after it.
            if (c.act == Act::kRunScript && bound == 0) {
                EXPECT_EQ(sidePasses, "6") << name;
                EXPECT_EQ(out.codes, Codes(4, mivRC::SUCCESS)) << name;
            }
        }
    }
}

constexpr const char16_t* kTexts = u"\"ab\" , \"cde\" , \"f\" , \"ghij\" , \"k\" , \"lm\" , \"nop\"";
// (The absolute value takes the number's place.)
constexpr const char16_t* kAbsBody = u"`custom 30 , `x `:= `( `copy_any 3 `+ `x `) , `pop";
// x doubled before each length is added (the order of the elements shows).
constexpr const char16_t* kMeasureInOrder =
    u"`custom 116 , `x `:= `( `x `+ `x `) , `x `:= `( `copy_any 3 `+ `x `) , `pop , `pop";
constexpr const char16_t* kMeasure = u"`custom 116 , `x `:= `( `copy_any 3 `+ `x `) , `pop , `pop";

TEST(MivWithPassCustom, OverridesThatChangeWhatThePassesKeepAgree) {
    RunCases({
        {"lengths summed", kTexts, kMeasure, kLength, Act::kNothing, 0, "16 32 48 64 "},
        {"x redefined by the command", kTexts, kMeasure, kLength, Act::kRedefine, 10},
        {"a debugger attached by the command", kTexts, kMeasure, kLength, Act::kAttach, 10},
        {"the command failing", kTexts, kMeasure, kLength, Act::kFail, 10},
        {"the loop's body changed by the command", kTexts, kMeasure, kLength, Act::kEditBody, 10},
        {"the walked list shortened by the command", kTexts, kMeasure, kLength, Act::kShortenList, 9},
        {"a script run by the command", kTexts, kMeasure, kLength, Act::kRunScript, 11},
        {"the walked list sorted by the command", kTexts, kMeasureInOrder, kLength, Act::kSortList, 9},
        {"the walked list emptied by the command", kTexts, kMeasure, kLength, Act::kClearList, 9},
        {"the dictionary stack current meanwhile", kTexts, kMeasure, kLength, Act::kDictCurrent, 12},
    });
}

TEST(MivWithPassCustom, ElementsAndBodiesOfOtherKindsAgree) {
    RunCases({
        {"a number among the texts (the length fails)", u"\"ab\" , \"cd\" , 7 , \"e\"", kMeasure, kLength,
         Act::kNothing, 0},
        {"absolute values of numbers", u"-3 , 4 , -5 , 6", kAbsBody, kAbs, Act::kNothing, 0, "18 36 54 72 "},
        {"absolute values, the walked list shortened", u"-3 , 4 , -5 , 6 , -7", kAbsBody, kAbs, Act::kShortenList, 7},
        {"absolute values, a text made the last element", u"-3 , 4 , -5 , 6 , -7", kAbsBody, kAbs, Act::kTextInList,
         7},
        {"absolute values, x redefined", u"-3 , 4 , -5 , 6", kAbsBody, kAbs, Act::kRedefine, 6},
        {"absolute values, the walked list sorted", u"-3 , 4 , -5 , 6 , -7", kAbsBody, kAbs, Act::kSortList, 6},
        {"absolute values, the walked list emptied", u"-3 , 4 , -5 , 6 , -7", kAbsBody, kAbs, Act::kClearList, 7},
        {"the text dropped first, the length last", kTexts,
         u"`custom 116 , `swap , `pop , `x `:= `( `copy_any 3 `+ `x `) , `pop", kLength, Act::kNothing, 0},
        {"two commands in a pass", kTexts,
         u"`custom 116 , `custom 30 , `x `:= `( `copy_any 3 `+ `x `) , `pop , `pop", kLength, Act::kRedefine, 10},
        {"a text left on the stack each pass", kTexts, u"`custom 116 , `x `:= `( `copy_any 3 `+ `x `) , `pop",
         kLength, Act::kNothing, 0},
    });
}

// A command with no override (no hook for its code) runs without the
// dispatcher in passes (mivInterpreter::DirectCustom); `change` is compiled
// before run `changeAt`: names redefined, the walked list replaced, a
// debugger attached midway.
struct DirectCase {
    const char* name;
    const char16_t* list;  // the walked sequence's elements
    const char16_t* body;  // the loop's body's elements
    const char16_t* change = u"";
    int changeAt = 0;
};

constexpr const char16_t* kManyTexts = u"do_for { `start_op , `swap , \"k\" , `swap , `end_op `&add } 1 1 300";

TEST(MivWithPassCustom, CommandsRunWithoutTheDispatcherAgree) {
    const std::vector<DirectCase> cases = {
        {"lengths summed", kTexts, kMeasure},
        {"lengths summed in order", kTexts, kMeasureInOrder},
        {"x made a text between runs", kTexts, kMeasure, u"x := \"t\";", 2},
        {"x made a large number between runs", kTexts, kMeasure, u"x := 2147483600;", 2},
        {"the walked list replaced between runs", kTexts, kMeasure, u"s := [ \"q\" , \"rs\" , \"tuv\" ];", 2},
        {"a number among the texts from the second run", kTexts, kMeasure, u"s := [ \"q\" , 5 , \"rs\" ];", 1},
        {"a debugger attached midway", kTexts, kMeasure, u"attach;", 2},
        {"a number among the texts (the length fails)", u"\"ab\" , \"cd\" , 7 , \"e\"", kMeasure},
        {"absolute values of numbers", u"-3 , 4 , -5 , 6", kAbsBody},
        {"absolute values, a text among the numbers", u"-3 , 4 , \"x\" , 6", kAbsBody},
        {"absolute values, decimals among the numbers", u"-3 , -4.5 , 5 , 6.25", kAbsBody},
        {"two commands in a pass", kTexts,
         u"`custom 116 , `custom 30 , `x `:= `( `copy_any 3 `+ `x `) , `pop , `pop"},
        {"the text dropped first, the length last", kTexts,
         u"`custom 116 , `swap , `pop , `x `:= `( `copy_any 3 `+ `x `) , `pop"},
        {"a text and its length left on the stack each pass", kManyTexts, u"`custom 116"},
        {"lengths of many texts, the list replaced midway", kManyTexts, kMeasure,
         u"s := [ \"a\" , 1 , \"b\" ];", 3},
        {"upper case texts", kTexts, u"`custom 119 , `pop"},
        {"a command that fails on every text", kTexts, u"`custom 30 , `pop"},
    };
    for (const DirectCase& c : cases) {
        for (const int32_t bound : {0, 8, 9, 10}) {
            CompareCompiledRuns(c.name, kAttach,
                                u"defr := { `set_cur_act 4 }; x := 0; s := [ " + std::u16string(c.list) +
                                    u" ]; walk := { `do_with defr { " + std::u16string(c.body) + u" } `s };",
                                u"walk", 4, c.changeAt, c.change, bound);
        }
    }
}

// The dispatcher's commands that change no name are given as functions
// only by an interpreter whose dispatcher is not overridden (or that says
// which codes its override passes on as they are).
TEST(MivWithPassCustom, CommandsAreGivenOnlyWhereTheDispatcherIsOwn) {
    struct Plain : mivAppInterpreter {};
    struct Overriding : mivAppInterpreter {
        mivResult ExecuteCustom(uint32_t code) override { return mivAppInterpreter::ExecuteCustom(code); }
    };
    mivAppInterpreter app;
    Plain plain;
    Overriding overriding;
    HookedInterpreter hooked;
    hooked.hooks[kAbs] = [](HookedInterpreter&) { return mivRC::SUCCESS; };
    for (const uint32_t code : {kLength, kAbs, 100u, 119u, 10291u}) {
        EXPECT_NE(app.DirectCustom(code), nullptr) << code;
        EXPECT_NE(plain.DirectCustom(code), nullptr) << code;
        EXPECT_EQ(overriding.DirectCustom(code), nullptr) << code;
        EXPECT_EQ(hooked.DirectCustom(code) == nullptr, code == kAbs) << code;
    }
    // Commands that may change names, run objects or are no command.
    for (const uint32_t code : {1u, 162u, 165u, 10274u, 99999u}) EXPECT_EQ(app.DirectCustom(code), nullptr) << code;
    mivInterpreter base;
    EXPECT_EQ(base.DirectCustom(kLength), nullptr);
}

}  // namespace
