// Entries fetched by their texts (`custom 141 "c"`: the text, 141 and
// CUSTOM), which the threaded form runs at once (the entry kept under the
// name stamp as a name's is) as an element of its own and as an operand of
// an operation of three or more operands (also in a loop's passes), against
// the general run: every case runs without a debugger and with a silent one
// (tests/engine/PathCompare.h), at several nesting bounds, and must leave
// the same codes, stacks, dictionaries, failed objects and what a debugger
// attached midway is told. The cases cover entries of every kind (numbers,
// decimals, texts, lists, bodies run by EXEC), texts bound to nothing, the
// empty text (the top dictionary's newest entry), a count given under the
// text, names redefined, dictionaries pushed and entries taken away between
// and inside the passes, a debugger attached midway, errors and breaks
// inside, and a dispatcher whose command 141 is a hook of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/DebugSlot.h"
#include "engine/Interpreter.h"
#include "tests/engine/LoopBuilders.h"
#include "tests/engine/LoopNameHooks.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;
using namespace mivIntrinsic;

constexpr uint32_t kRedefine = 9771;  // a newer entry of x (its number plus 10); then the AddNameHooks codes
constexpr uint32_t kAttach = kRedefine + 2;
constexpr uint32_t kTakeA = kRedefine + 3;
constexpr uint32_t kByText = 141;

void RunCases(const std::vector<BodyCase>& cases) {
    RunOperandCases(cases, kRedefine, {u"x", u"y", u"z", u"s", u"list"});
}

// `custom 141 "name"`: the text, the code and CUSTOM.
mivObject ByText(const char16_t* name) { return Proc(Str(name), Int(static_cast<int32_t>(kByText)), Cmdi(CUSTOM)); }

mivObject Op(uint32_t op) { return OpPushed(op); }

constexpr uint32_t kAdd = mivOp::ADD;
constexpr uint32_t kSub = mivOp::SUB;
constexpr uint32_t kMult = mivOp::MULT;

// The operand names, and a body "f" that adds 100 to the top object.
void DefineNames(HookedInterpreter& in) {
    AddNameHooks(in, kRedefine);
    DefineOperandNames(in);
    Define(in, u"f", Proc(Cmdi(START_OP), Cmdi(SWAP), Int(100), OpPushed(kAdd), Cmdi(END_OP)));
}

// A hook for 141 that pops the text and pushes its length (-1 for
// anything else): nothing is fetched at once where 141 is hooked.
mivResult PushTextLength(HookedInterpreter& h) {
    mivObject text;
    const mivResult rc = h.GetObjectStack().Pop(text);
    if (rc != mivRC::SUCCESS) return rc;
    mivObject length = Int(text.GetType() == mivType::STR ? text.GetString().GetLength() : -1);
    return h.GetObjectStack().Push(length);
}

void RunElementCases(const std::vector<BodyCase>& cases) {
    RunBodyCases(cases, {0, 16, 17, 18, 19, 20, 24}, DefineNames, {u"x", u"y", u"s", u"list"});
}

}  // namespace

// `custom 141 "c"` as an element of its own: the copy of the entry pushed.
TEST(MivEntryByText, PushedCopiesAgree) {
    RunElementCases({
        {"a number", [] { return ByText(u"x"); }, "5 5 5"},
        {"a decimal", [] { return ByText(u"d"); }, nullptr},
        {"a text", [] { return ByText(u"s"); }, nullptr},
        {"a list, then appended to", [] {
             return Join({ByText(u"list"), Proc(Cmdi(START_OP), Cmdi(SWAP), Int(7), OpPushed(kAdd), Cmdi(END_OP))});
         },
         nullptr},
        {"a body run by EXEC", [] { return Join({Proc(Int(1)), ByText(u"f"), Proc(Cmdi(EXEC))}); }, "101 101 101"},
        {"a text bound to nothing", [] { return ByText(u"nothing"); }, nullptr},
        {"the empty text", [] { return ByText(u""); }, nullptr},
        {"a count under the text", [] { return Join({Proc(Int(2)), ByText(u"x")}); }, nullptr},
        {"two texts in a row", [] { return Join({ByText(u"x"), ByText(u"a"), Pop()}); }, "5 5 5"},
        {"x redefined after it", [] { return Join({ByText(u"x"), Hook(kRedefine)}); }, "5 15 25"},
        {"x redefined before it", [] { return Join({Hook(kRedefine), ByText(u"x")}); }, "15 25 35"},
        {"a dictionary with its own x pushed and taken off", [] {
             return Join({ByText(u"x"), Hook(kRedefine + 1), ByText(u"x")});
         },
         nullptr},
        {"a's entry taken away", [] { return Join({ByText(u"a"), Hook(kTakeA), ByText(u"a")}); }, nullptr},
        {"a debugger attached midway", [] { return Join({ByText(u"x"), Hook(kAttach), ByText(u"a")}); }, nullptr},
        {"in a do_loops, x redefined at every pass", [] { return Loops(3, Join({ByText(u"x"), Hook(kRedefine)})); },
         nullptr},
        {"in a do_loops, a taken away at the third pass", [] {
             return Loops(4, Join({ByText(u"a"), Hook(kTakeA), Pop()}));
         },
         nullptr},
        {"in a do_for, the counter added to it", [] {
             return For(1, 1, 4, Join({ByText(u"x"), Proc(Cmdi(START_OP), Cmdi(SWAP), Cmd(u"x"), OpPushed(kAdd),
                                                          Cmdi(END_OP), Str(u"x"), Cmdi(ASN_DICT_ITEM), Cmdi(POP))}));
         },
         nullptr},
        {"a break after it", [] {
             return Repeat(Join({ByText(u"x"), Hook(kRedefine),
                                 Proc(Seq(Compared(Cmd(u"x"), mivOp::GREAT, Int(30)), Proc(Cmdi(BREAK))), Cmdi(IF_THEN))}));
         },
         nullptr},
        {"an error after it", [] {
             return Loops(3, Join({ByText(u"x"), Hook(kRedefine),
                                   Proc(Seq(Compared(Cmd(u"x"), mivOp::GREAT, Int(20)), Proc(Cmd(u"nothing"))),
                                        Cmdi(IF_THEN))}));
         },
         nullptr},
    });
}

// `custom 141 "c"` as an operand of an operation of three or more operands,
// at once and in a loop's passes.
TEST(MivEntryByText, OperandsAgree) {
    RunCases({
        {"three texts added", [] { return Many({ByText(u"x"), Op(kAdd), ByText(u"a"), Op(kAdd), ByText(u"z")}); },
         "10 10 10"},
        {"names, numbers and texts", [] { return Many({Cmd(u"x"), Op(kSub), ByText(u"a"), Op(kMult), Int(2)}); },
         nullptr},
        {"a decimal by its text", [] { return Many({Cmd(u"x"), Op(kAdd), ByText(u"d"), Op(kAdd), Int(1)}); }, nullptr},
        {"a text's text", [] { return Many({Cmd(u"x"), Op(kAdd), ByText(u"s"), Op(kAdd), Int(1)}); }, nullptr},
        {"a list's text", [] { return Many({Cmd(u"x"), Op(kAdd), ByText(u"list"), Op(kAdd), Int(1)}); }, nullptr},
        {"a text bound to nothing", [] { return Many({Cmd(u"x"), Op(kAdd), ByText(u"nothing"), Op(kAdd), Int(1)}); },
         nullptr},
        {"the empty text", [] { return Many({Cmd(u"x"), Op(kAdd), ByText(u""), Op(kAdd), Int(1)}); }, nullptr},
        {"a copy of the operand before", [] {
             return Many({ByText(u"x"), Op(kAdd), Proc(Int(1), Cmdi(COPY_ANY)), Op(kMult), ByText(u"z")});
         },
         nullptr},
        {"eight texts", [] {
             return Many({ByText(u"x"), Op(kAdd), ByText(u"a"), Op(kAdd), ByText(u"z"), Op(kAdd), ByText(u"y"), Op(kAdd),
                          ByText(u"x"), Op(kAdd), ByText(u"a"), Op(kAdd), ByText(u"z"), Op(kAdd), ByText(u"y")});
         },
         "20 20 20"},
        {"y := y + a + z, the target's own text", [] {
             return ManyAssigned({ByText(u"y"), Op(kAdd), ByText(u"a"), Op(kAdd), ByText(u"z")}, u"y");
         },
         ""},
        {"in a do_loops", [] {
             return Loops(5, ManyAssigned({Cmd(u"y"), Op(kAdd), ByText(u"x"), Op(kAdd), ByText(u"a")}, u"y"));
         },
         ""},
        {"in a do_for, the counter popped", [] {
             return For(1, 1, 5, Join({ManyAssigned({ByText(u"y"), Op(kSub), ByText(u"x"), Op(kAdd), Int(1)}, u"y"),
                                       Pop()}));
         },
         ""},
        {"pushed in a do_loops, then popped", [] {
             return Loops(4, Join({Many({ByText(u"x"), Op(kSub), Int(7), Op(kSub), ByText(u"a")}), Pop()}));
         },
         ""},
        {"x redefined between the passes", [] {
             return Loops(3, Join({ManyAssigned({ByText(u"x"), Op(kAdd), ByText(u"a"), Op(kAdd), Int(1)}, u"y"),
                                   Hook(kRedefine)}));
         },
         ""},
        {"x redefined between the entries", [] {
             return Loops(3, Join({Loops(4, ManyAssigned({Cmd(u"y"), Op(kAdd), ByText(u"x"), Op(kSub), ByText(u"a")},
                                                         u"y")),
                                   Hook(kRedefine)}));
         },
         ""},
        {"x redefined between the runs", [] {
             return Join({Loops(3, ManyAssigned({ByText(u"x"), Op(kAdd), ByText(u"x"), Op(kAdd), Int(1)}, u"y")),
                          Hook(kRedefine)});
         },
         ""},
        {"a dictionary pushed and taken off between the entries", [] {
             return Loops(4, Join({Loops(3, ManyAssigned({Cmd(u"y"), Op(kAdd), ByText(u"x"), Op(kAdd), Int(1)}, u"y")),
                                   Hook(kRedefine + 1)}));
         },
         nullptr},
        {"a's entry taken away between the entries", [] {
             return Loops(5, Join({Loops(3, ManyAssigned({Cmd(u"x"), Op(kAdd), ByText(u"a"), Op(kMult), Cmd(u"y")}, u"y")),
                                   Hook(kTakeA)}));
         },
         nullptr},
        {"x made a decimal in a later pass", [] {
             return Loops(4, Join({ManyAssigned({Cmd(u"y"), Op(kAdd), ByText(u"x"), Op(kAdd), Int(1)}, u"y"),
                                   Proc(Dec(0.5), Str(u"x"), Cmdi(ASN_DICT_ITEM))}));
         },
         nullptr},
        {"a debugger attached midway", [] {
             return Loops(4, Join({ManyAssigned({ByText(u"x"), Op(kAdd), ByText(u"a"), Op(kMult), Int(2)}, u"x"),
                                   Hook(kAttach)}));
         },
         nullptr},
        {"a debugger attached between the entries", [] {
             return Loops(5, Join({Loops(3, ManyAssigned({Cmd(u"y"), Op(kSub), ByText(u"a"), Op(kSub), Int(2)}, u"y")),
                                   Hook(kAttach)}));
         },
         nullptr},
        {"an error in a later pass", [] {
             return Loops(4, Join({ManyAssigned({ByText(u"x"), Op(kAdd), ByText(u"a"), Op(kAdd), Int(1)}, u"x"),
                                   Proc(Seq(Compared(Cmd(u"x"), mivOp::GREAT, Int(12)), Proc(Cmd(u"nothing"))),
                                        Cmdi(IF_THEN))}));
         },
         nullptr},
        {"a break in a later pass", [] {
             return Repeat(Join({ManyAssigned({Cmd(u"y"), Op(kSub), ByText(u"a"), Op(kSub), Int(1)}, u"y"),
                                 Proc(Seq(Compared(Cmd(u"y"), mivOp::LESS, Int(-20)), Proc(Cmdi(BREAK))), Cmdi(IF_THEN))}));
         },
         nullptr},
    });
}

// `custom 141 k` with the text in a name's entry or a list's element: the
// dispatcher's command runs, and finds the entry of a text held elsewhere
// too through the interpreter's name cache where no debugger is attached
// (and by a search of the dictionary stack where one is).
TEST(MivEntryByText, TextsOfNamesAndListsAgree) {
    const auto byName = [](const char16_t* name) { return Proc(Cmd(name), Int(static_cast<int32_t>(kByText)), Cmdi(CUSTOM)); };
    const auto counted = [](const char16_t* name, int32_t n) {
        return Proc(Cmd(name), Int(n), Int(static_cast<int32_t>(kByText)), Cmdi(CUSTOM));
    };
    const auto assignText = [](const char16_t* text, const char16_t* name) {
        return Proc(Str(text), Str(name), Cmdi(ASN_DICT_ITEM));
    };
    // `y := ( y + custom 141 k )`.
    const auto addToY = [](const char16_t* name) {
        return ManyAssigned({Cmd(u"y"), Op(kAdd), Proc(Cmd(name), Int(static_cast<int32_t>(kByText)), Cmdi(CUSTOM))},
                            u"y");
    };
    const auto setup = [](HookedInterpreter& in) {
        DefineNames(in);
        Define(in, u"k", Str(u"x"));
        Define(in, u"w", Str(u"a"));
        Define(in, u"none", Str(u"nothing"));
        Define(in, u"xx", Int(7));
        Define(in, u"words", Seq(Str(u"x"), Str(u"a"), Str(u"x"), Str(u"z"), Str(u"x")));
    };
    RunBodyCases(
        {
            {"a name's text", [&] { return byName(u"k"); }, "5 5 5"},
            {"the same text twice", [&] { return Join({byName(u"k"), byName(u"k"), Pop()}); }, "5 5 5"},
            {"x redefined between the look-ups", [&] { return Join({byName(u"k"), Hook(kRedefine), byName(u"k")}); },
             nullptr},
            {"k given another text between the look-ups", [&] {
                 return Join({byName(u"k"), assignText(u"a", u"k"), byName(u"k"), assignText(u"x", u"k")});
             },
             nullptr},
            {"k's text grown by a join", [&] {
                 return Join({byName(u"k"),
                              Proc(Cmdi(START_OP), Str(u"x"), OpPushed(kAdd), Cmd(u"k"), Cmdi(END_OP), Str(u"k"),
                                   Cmdi(ASN_DICT_ITEM)),
                              byName(u"k")});
             },
             nullptr},
            {"a dictionary with its own x pushed and taken off", [&] {
                 return Join({byName(u"k"), Hook(kRedefine + 1), byName(u"k"), Hook(kRedefine + 1), byName(u"k")});
             },
             nullptr},
            {"a's entry taken away", [&] { return Loops(4, Join({byName(u"w"), Hook(kTakeA), byName(u"w"), Pop()})); },
             nullptr},
            {"a count on top of the text", [&] {
                 return Join({Hook(kRedefine), counted(u"k", 2), counted(u"k", 1), counted(u"k", -1), counted(u"k", 0)});
             },
             nullptr},
            {"a text bound to nothing", [&] { return Join({byName(u"k"), byName(u"none")}); }, nullptr},
            {"a debugger attached midway", [&] {
                 return Loops(4, Join({byName(u"k"), Hook(kAttach), Hook(kRedefine), byName(u"k"), Pop()}));
             },
             nullptr},
            {"the words of a list counted into their entries", [&] {
                 return With(Cmd(u"words"), Join({Proc(Cmdi(COPY_TOP), Int(static_cast<int32_t>(kByText)), Cmdi(CUSTOM)),
                                                  TopFold(Int(1)), Proc(Cmdi(SWAP), Cmdi(ASN_DICT_ITEM))}));
             },
             nullptr},
            {"y := y + the entry in a do_loops, x redefined at every pass", [&] {
                 return Loops(3, Join({addToY(u"k"), Hook(kRedefine)}));
             },
             nullptr},
            {"a break after it", [&] {
                 return Repeat(Join({addToY(u"k"), Hook(kRedefine),
                                     Proc(Seq(Compared(Cmd(u"y"), mivOp::GREAT, Int(60)), Proc(Cmdi(BREAK))),
                                          Cmdi(IF_THEN))}));
             },
             nullptr},
            {"an error after it", [&] {
                 return Loops(3, Join({addToY(u"k"), Hook(kRedefine),
                                       Proc(Seq(Compared(Cmd(u"x"), mivOp::GREAT, Int(20)), Proc(Cmd(u"nothing"))),
                                            Cmdi(IF_THEN))}));
             },
             nullptr},
        },
        {0, 16, 20}, setup, {u"x", u"y", u"a", u"z", u"k"});
}

// With a debugger attached after the entry was found through the name
// cache, the command's run is told as the general run tells it: the text
// pulled off the stack and the entry's copy pushed.
TEST(MivEntryByText, DebuggerHearsTheTextPulledAndTheCopyPushed) {
    HookedInterpreter in;
    mivObject base = Make(mivCreate::DICT, mivValue(0u));
    static_cast<void>(in.GetDictStack().Push(base));
    DefineNames(in);
    Define(in, u"k", Str(u"x"));
    mivObject body = Proc(Cmd(u"k"), Int(static_cast<int32_t>(kByText)), Cmdi(CUSTOM), Cmdi(POP));
    ASSERT_EQ(body.Execute(in), mivRC::SUCCESS);  // found and kept without a debugger
    RecordingDebugger recording;
    {
        mivScopedDebugSlot slot(&recording);
        ASSERT_EQ(body.Execute(in), mivRC::SUCCESS);
    }
    const auto told = [&recording](const std::string& line) {
        for (const std::string& l : recording.trace)
            if (l == line) return true;
        return false;
    };
    EXPECT_TRUE(told("pull \"x\"") || told("pull x")) << ::testing::PrintToString(recording.trace);
    EXPECT_TRUE(told("push 5")) << ::testing::PrintToString(recording.trace);
}

// An interpreter whose dispatcher runs a hook of its own for 141 (it pushes
// the text's length): nothing is fetched at once, at the element or in an
// operation, and both paths push what the hook pushes.
TEST(MivEntryByText, HookedCommandRunsItsOwn) {
    const auto setup = [](HookedInterpreter& in) {
        DefineNames(in);
        in.hooks[kByText] = PushTextLength;
    };
    RunBodyCases(
        {
            {"an element", [] { return ByText(u"list"); }, "4 4 4"},
            {"an operand", [] { return Many({ByText(u"x"), Op(kAdd), ByText(u"list"), Op(kAdd), Int(1)}); }, "6 6 6"},
            {"in a do_loops", [] {
                 return Loops(3, ManyAssigned({Cmd(u"y"), Op(kAdd), ByText(u"list"), Op(kAdd), ByText(u"x")}, u"y"));
             },
             ""},
        },
        {0, 16, 20}, setup, {u"x", u"y"});
}

// `custom 141 k` as an operand of an operation (`( y + custom 141 k )`: two
// operands or more), which the threaded form runs at once with the entry
// found through the name cache from the text k's entry holds, at once and
// in a loop's passes: every kind of entry and of k, k given other texts
// and other objects between the runs and by the operation itself, the
// entry redefined, a dictionary pushed, an entry taken away, a debugger
// attached midway, errors and breaks inside, and a dispatcher whose command
// 141 is a hook of its own.
TEST(MivEntryByText, TextsOfNamesAsOperandsAgree) {
    const auto byName = [](const char16_t* name) {
        return Proc(Cmd(name), Int(static_cast<int32_t>(kByText)), Cmdi(CUSTOM));
    };
    const auto assignText = [](const char16_t* text, const char16_t* name) {
        return Proc(Str(text), Str(name), Cmdi(ASN_DICT_ITEM));
    };
    const auto setup = [](HookedInterpreter& in) {
        DefineNames(in);
        Define(in, u"k", Str(u"x"));
        Define(in, u"w", Str(u"a"));
        Define(in, u"none", Str(u"nothing"));
        Define(in, u"empty", Str(u""));
        Define(in, u"xx", Int(7));
        Define(in, u"kd", Str(u"d"));
        Define(in, u"ks", Str(u"s"));
        Define(in, u"kl", Str(u"list"));
        Define(in, u"kf", Str(u"f"));
    };
    std::vector<BodyCase> cases = {
        {"two operands pushed", [&] { return Many({Cmd(u"y"), Op(kAdd), byName(u"k")}); }, "5 5 5"},
        {"the entry first, subtracted", [&] { return Many({byName(u"k"), Op(kSub), Cmd(u"a")}); }, "2 2 2"},
        {"two such operands and a number", [&] {
             return Many({byName(u"k"), Op(kMult), byName(u"w"), Op(kSub), Int(1)});
         },
         nullptr},
        {"both operands by names' texts", [&] { return Many({byName(u"w"), Op(kAdd), byName(u"k")}); }, "8 8 8"},
        {"a decimal's text", [&] { return Many({Cmd(u"x"), Op(kAdd), byName(u"kd")}); }, nullptr},
        {"a text's text", [&] { return Many({Cmd(u"x"), Op(kAdd), byName(u"ks")}); }, nullptr},
        {"a list's text", [&] { return Many({Cmd(u"x"), Op(kAdd), byName(u"kl")}); }, nullptr},
        {"a body's text", [&] { return Many({Cmd(u"x"), Op(kAdd), byName(u"kf")}); }, nullptr},
        {"a text bound to nothing", [&] { return Many({Cmd(u"x"), Op(kAdd), byName(u"none")}); }, nullptr},
        {"the empty text", [&] { return Many({Cmd(u"x"), Op(kAdd), byName(u"empty")}); }, nullptr},
        {"a name that holds a number", [&] { return Many({Cmd(u"x"), Op(kAdd), byName(u"xx")}); }, nullptr},
        {"a name bound to nothing", [&] { return Many({Cmd(u"x"), Op(kAdd), byName(u"nothing")}); }, nullptr},
        {"divided by 0", [&] {
             return Join({Proc(Int(0), Str(u"z"), Cmdi(ASN_DICT_ITEM)), Proc(Str(u"z"), Str(u"w"), Cmdi(ASN_DICT_ITEM)),
                          Many({Cmd(u"x"), Op(mivOp::DIV), byName(u"w")})});
         },
         nullptr},
        {"y := y + the entry in a do_loops", [&] {
             return Loops(5, ManyAssigned({Cmd(u"y"), Op(kAdd), byName(u"k")}, u"y"));
         },
         ""},
        {"x := x + the entry of x", [&] { return Loops(4, ManyAssigned({Cmd(u"x"), Op(kAdd), byName(u"k")}, u"x")); },
         ""},
        {"k := 1 + the entry, k a number after", [&] {
             return Loops(3, ManyAssigned({Int(1), Op(kAdd), byName(u"k")}, u"k"));
         },
         nullptr},
        {"k := 1 + the entry over many passes", [&] {
             return Loops(40, Join({ManyAssigned({Int(1), Op(kAdd), byName(u"k")}, u"k"),
                                    Proc(Int(1), Str(u"z"), Cmdi(ASN_DICT_ITEM))}));
         },
         nullptr},
        {"y := y * the entry over many passes", [&] {
             return Loops(40, Join({ManyAssigned({Cmd(u"y"), Op(kMult), byName(u"k")}, u"y"),
                                    Proc(Int(1), Str(u"z"), Cmdi(ASN_DICT_ITEM))}));
         },
         ""},
        {"k given another text at every pass", [&] {
             return Loops(4, Join({ManyAssigned({Cmd(u"y"), Op(kAdd), byName(u"k")}, u"y"), assignText(u"a", u"k"),
                                   ManyAssigned({Cmd(u"y"), Op(kMult), byName(u"k")}, u"y"), assignText(u"x", u"k")}));
         },
         ""},
        {"k given another text between the entries", [&] {
             return Loops(4, Join({Loops(3, Join({ManyAssigned({Cmd(u"y"), Op(kAdd), byName(u"k")}, u"y"),
                                                  Proc(Int(1), Str(u"z"), Cmdi(ASN_DICT_ITEM))})),
                                   assignText(u"a", u"k")}));
         },
         ""},
        {"k's text grown by a join between the runs", [&] {
             return Join({Loops(3, ManyAssigned({Cmd(u"y"), Op(kAdd), byName(u"k")}, u"y")),
                          Proc(Cmdi(START_OP), Str(u"x"), OpPushed(kAdd), Cmd(u"k"), Cmdi(END_OP), Str(u"k"),
                               Cmdi(ASN_DICT_ITEM))});
         },
         nullptr},
        {"k's text grown by a join in the passes", [&] {
             // (k names x, then xx, then nothing: the entry found again at
             // each pass, then the elements one by one.)
             return Loops(4, Join({ManyAssigned({Cmd(u"y"), Op(kAdd), byName(u"k")}, u"y"),
                                   ManyAssigned({Cmd(u"k"), Op(kAdd), Str(u"x")}, u"k")}));
         },
         nullptr},
        {"k given the text of the assigned name in the passes", [&] {
             return Loops(5, Join({ManyAssigned({Int(2), Op(kMult), byName(u"k"), Op(kSub), Cmd(u"y")}, u"y"),
                                   ManyAssigned({Str(u""), Op(kAdd), Str(u"y")}, u"k")}));
         },
         ""},
        {"three operands, the entry between, over many passes", [&] {
             return Loops(30, Join({ManyAssigned({Cmd(u"y"), Op(kAdd), byName(u"k"), Op(kSub), Int(1)}, u"y"),
                                    Proc(Int(1), Str(u"z"), Cmdi(ASN_DICT_ITEM))}));
         },
         ""},
        {"the entry pushed in the passes, then dropped", [&] {
             return Loops(6, Join({Many({byName(u"w"), Op(kSub), Cmd(u"y")}), Proc(Cmdi(POP))}));
         },
         ""},
        {"x redefined between the passes", [&] {
             return Loops(3, Join({ManyAssigned({Cmd(u"y"), Op(kAdd), byName(u"k")}, u"y"), Hook(kRedefine)}));
         },
         ""},
        {"x redefined between the entries", [&] {
             return Loops(3, Join({Loops(4, ManyAssigned({Cmd(u"y"), Op(kSub), byName(u"k")}, u"y")), Hook(kRedefine)}));
         },
         ""},
        {"a dictionary with its own x pushed and taken off", [&] {
             return Loops(4, Join({Loops(3, ManyAssigned({Cmd(u"y"), Op(kAdd), byName(u"k")}, u"y")),
                                   Hook(kRedefine + 1)}));
         },
         nullptr},
        {"a's entry taken away between the entries", [&] {
             return Loops(5, Join({Loops(3, ManyAssigned({Cmd(u"y"), Op(kAdd), byName(u"w")}, u"y")), Hook(kTakeA)}));
         },
         nullptr},
        {"x made a decimal in a later pass", [&] {
             return Loops(4, Join({ManyAssigned({Cmd(u"y"), Op(kAdd), byName(u"k")}, u"y"),
                                   Proc(Dec(0.5), Str(u"x"), Cmdi(ASN_DICT_ITEM))}));
         },
         nullptr},
        {"a debugger attached midway", [&] {
             return Loops(5, Join({Loops(3, ManyAssigned({Cmd(u"y"), Op(kAdd), byName(u"k")}, u"y")), Hook(kAttach)}));
         },
         nullptr},
        {"an error in a later pass", [&] {
             return Loops(4, Join({ManyAssigned({Cmd(u"x"), Op(kAdd), byName(u"k")}, u"x"),
                                   Proc(Seq(Compared(Cmd(u"x"), mivOp::GREAT, Int(30)), Proc(Cmd(u"nothing"))),
                                        Cmdi(IF_THEN))}));
         },
         nullptr},
        {"a break in a later pass", [&] {
             return Repeat(Join({ManyAssigned({Cmd(u"y"), Op(kAdd), byName(u"k")}, u"y"),
                                 Proc(Seq(Compared(Cmd(u"y"), mivOp::GREAT, Int(22)), Proc(Cmdi(BREAK))), Cmdi(IF_THEN))}));
         },
         nullptr},
    };
    RunBodyCases(cases, {0, 16, 17, 20, 24}, setup, {u"x", u"y", u"a", u"z", u"k"});
    // (A dispatcher whose 141 pushes the text's length: nothing fetched at once.)
    const auto hooked = [&setup](HookedInterpreter& in) {
        setup(in);
        in.hooks[kByText] = PushTextLength;
    };
    RunBodyCases(
        {
            {"hooked: an operand", [&] { return Many({Cmd(u"x"), Op(kAdd), byName(u"k")}); }, "6 6 6"},
            {"hooked: a list's text", [&] { return Many({Cmd(u"x"), Op(kAdd), byName(u"kl")}); }, "9 9 9"},
            {"hooked: in a do_loops", [&] {
                 return Loops(3, ManyAssigned({Cmd(u"y"), Op(kAdd), byName(u"k")}, u"y"));
             },
             ""},
        },
        {0, 16, 20}, hooked, {u"x", u"y"});
}
