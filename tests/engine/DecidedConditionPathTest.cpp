// Conditions whose operands are numbers of the body and copies of objects
// below (`( copy_any 3 < 2 )`), answered at once from the operands decoded
// with the condition's threaded form, against the general paths (a silent
// debugger attached; tests/engine/PathCompare.h): every comparison, each
// kind of operand (a number, a copy of an object below, a copy of the
// first operand, a copy of the MARK or the count, a copy from below the
// stack's bottom), INT, DEC and text objects compared, as the condition of
// a body that is one IF_THEN called by name, of an IF_THEN element after
// another element, of a GO_END that begins a body and of a DO_WHILE; the
// body defined again between calls with the operands swapped, and a
// debugger attached in the chosen branch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/CompileContext.h"
#include "engine/DebugSlot.h"
#include "engine/Interpreter.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;
using Codes = std::vector<mivResult>;

constexpr uint32_t kAttach = 9721;  // the midway debugger attached from here on

// An object pushed before a call: an INT (i), a DEC (d) or a text (s).
struct Value {
    char kind;
    double number = 0;
};
using Values = std::vector<Value>;
mivObject Made(const Value& v) {
    switch (v.kind) {
    case 'i': return Int(static_cast<int32_t>(v.number));
    case 'd': return Dec(v.number);
    default: return Str(u"x");
    }
}
std::string Named(const Values& values) {
    std::string out;
    for (const Value& v : values) out += std::string(1, v.kind) + std::to_string(v.number) + " ";
    return out;
}

// `pick` called by a body (the execution loop's call of a name).
const std::u16string kCall = u" call := { `pick };";

// Where the condition is asked.
enum class Place { kCalledIfThen, kIfThenElement, kGoEnd, kDoWhile };

// The body of `pick` asking `condition`; `branch` runs when it holds.
std::u16string Pick(Place place, const std::u16string& condition, const std::u16string& branch) {
    switch (place) {
    case Place::kCalledIfThen: return u"pick := { `if_then [ { " + condition + u" } , " + branch + u" , { 0 } ] };";
    case Place::kIfThenElement:
        return u"pick := { `copy_top `pop , `if_then [ { " + condition + u" } , " + branch + u" , { 0 } ] };";
    case Place::kGoEnd: return u"pick := { `go_end " + condition + u" , 0 };";
    case Place::kDoWhile:
        // The top object counted towards 5 (`branch`: up or down) while
        // the condition holds. The body and the condition are data (defr:
        // written inside a procedure alone, each would run at once, once).
        return u"defr := { `set_cur_act 4 }; pick := { `do_while defr { `( `copy_any 3 " + branch +
               u" 1 `) , `swap , `pop } defr { " + condition + u" } };";
    }
    return u"";
}

// `pick` over `condition` called six times with the objects `below`
// pushed before each call; before the fourth call it is defined again over
// `again` (the same condition where that is empty). (A body's threaded
// form is made at its second run: the third and the sixth calls take the
// fast paths.)
PathOutcome RunPick(const std::string& label, Place place, const std::u16string& condition,
                    const std::u16string& again, const Values& below,
                    const std::u16string& branch = u"{ 1 }") {
    return CompareOnBothPaths(label, [&](HookedInterpreter& in, Codes& codes) {
        DefineMidwayAttach(in, kAttach);
        mivCompileContext context;
        context.SetInterpreter(&in);
        CompileText(context, Pick(place, condition, branch) + kCall);
        for (int run = 0; run < 6; ++run) {
            if (run == 3 && !again.empty()) CompileText(context, Pick(place, again, branch));
            for (const Value& value : below) {
                mivObject pushed = Made(value);
                if (in.GetObjectStack().Push(pushed) != mivRC::SUCCESS) return;
            }
            codes.push_back(Cmd(u"call").Execute(in));
        }
    });
}

// The comparisons, as the translator reads them.
const char16_t* const kComparisons[] = {u"<", u">", u"=", u"!=", u"<=", u">="};

// `( x op y )` over the two operands.
std::u16string Condition(const std::u16string& x, const std::u16string& op, const std::u16string& y) {
    return u"`( " + x + u" `" + op + u" " + y + u" `)";
}

}  // namespace

// Every comparison over each kind of operand, with objects below that
// compare less, equal and greater, and with objects that are no INT.
TEST(MivDecidedCondition, EveryComparisonAndOperand) {
    // The operands (`( x op y )` pushes y first, above the MARK, then x):
    // as y, copy_any 2 is the top object, 3 the one under it and 1 the
    // MARK; as x, copy_any 1 is y, 2 the MARK, 3 the top object and 4 the
    // one under it; 9 reaches below the stack's bottom.
    const std::pair<std::u16string, std::u16string> operands[] = {
        {u"5", u"`copy_any 2"},           {u"`copy_any 3", u"5"},
        {u"`copy_any 3", u"`copy_any 3"}, {u"`copy_any 4", u"`copy_any 2"},
        {u"`copy_any 1", u"`copy_any 2"}, {u"`copy_any 1", u"-7"},
        {u"`copy_any 2", u"`copy_any 2"}, {u"5", u"`copy_any 1"},
        {u"`copy_any 9", u"5"},           {u"5", u"`copy_any 9"},
        {u"4", u"5"},
    };
    const std::vector<Values> belows = {
        {{'i', 4}, {'i', 5}}, {{'i', 5}, {'i', 5}}, {{'i', 6}, {'i', 5}}, {{'i', 5}, {'i', 4}},
        {{'i', -7}, {'i', 6}}, {{'d', 5.0}, {'i', 5}}, {{'i', 5}, {'d', 4.5}}, {{'s'}, {'i', 5}},
        {{'i', 5}, {'s'}},
    };
    for (const Place place : {Place::kCalledIfThen, Place::kIfThenElement, Place::kGoEnd}) {
        for (const char16_t* op : kComparisons) {
            for (const auto& [x, y] : operands) {
                for (size_t b = 0; b < belows.size(); ++b) {
                    const std::u16string condition = Condition(x, op, y);
                    const std::string label = "place " + std::to_string(static_cast<int>(place)) + ", " +
                                              Narrow(condition) + ", objects " + Named(belows[b]);
                    RunPick(label, place, condition, u"", belows[b]);
                    // Defined again with the operands swapped.
                    RunPick(label + ", swapped", place, condition, Condition(y, op, x), belows[b]);
                }
            }
        }
    }
    // The answers themselves: 5 < 4 does not hold, 5 > 4 does; a copy of
    // y equals it; 5 > 9 does not hold; the objects below stay (two pushed
    // per call).
    const PathOutcome less = RunPick("values", Place::kCalledIfThen, Condition(u"`copy_any 3", u"<", u"`copy_any 3"),
                                     Condition(u"`copy_any 3", u">", u"`copy_any 3"), {{'i', 4}, {'i', 5}});
    EXPECT_EQ(less.codes, Codes(6, mivRC::SUCCESS));
    EXPECT_EQ(less.shortStack, "4 5 0 4 5 0 4 5 0 4 5 1 4 5 1 4 5 1");
    const PathOutcome equal =
        RunPick("same", Place::kCalledIfThen, Condition(u"`copy_any 1", u"=", u"`copy_any 2"), u"", {{'i', 9}, {'i', 6}});
    EXPECT_EQ(equal.shortStack, "9 6 1 9 6 1 9 6 1 9 6 1 9 6 1 9 6 1");
    const PathOutcome leftOf =
        RunPick("5 > x", Place::kCalledIfThen, Condition(u"5", u">", u"`copy_any 3"), u"", {{'i', 9}, {'i', 6}});
    EXPECT_EQ(leftOf.shortStack, "9 6 0 9 6 0 9 6 0 9 6 0 9 6 0 9 6 0");
}

// The condition of a DO_WHILE (the top object counted towards 5, every
// pass of the loop run: the first answer and the answers after a pass),
// and a debugger attached in the chosen branch.
TEST(MivDecidedCondition, LoopConditionAndDebuggerAttached) {
    const std::vector<Values> belows = {{{'i', 4}}, {{'i', 5}}, {{'i', 6}}, {{'d', 5.0}},
                                        {{'i', 1}}, {{'i', 9}}, {{'d', 1.0}}, {{'d', 9.0}}};
    int32_t mostPasses = 0;
    for (const char16_t* op : kComparisons) {
        const std::u16string o = op;
        for (const Values& below : belows) {
            const std::u16string condition = Condition(u"`copy_any 3", op, u"5");
            // Counted towards 5 (so that `!=` ends), up for the comparisons
            // that hold below it.
            const double start = below[0].number;
            const bool up = o == u"!=" ? start < 5 : o == u"<" || o == u"<=" || o == u"=";
            const PathOutcome loop = RunPick("do_while " + Narrow(condition) + " " + Named(below), Place::kDoWhile,
                                             condition, u"", below, up ? u"`+" : u"`-");
            // The passes, as the loop runs them: each call leaves the
            // counted object.
            const auto holds = [&o](double v) {
                return o == u"<" ? v < 5 : o == u">" ? v > 5 : o == u"=" ? v == 5 : o == u"!=" ? v != 5
                                                                     : o == u"<=" ? v <= 5 : v >= 5;
            };
            double end = start;
            int32_t passes = 0;
            for (; holds(end); ++passes) end += up ? 1 : -1;
            mostPasses = std::max(mostPasses, passes);
            const std::string left = Short(below[0].kind == 'd' ? Dec(end) : Int(static_cast<int32_t>(end)));
            std::string stack;
            for (int run = 0; run < 6; ++run) stack += (run > 0 ? " " : "") + left;
            EXPECT_EQ(loop.codes, Codes(6, mivRC::SUCCESS)) << Narrow(condition) << " " << Named(below);
            EXPECT_EQ(loop.shortStack, stack) << Narrow(condition) << " " << Named(below);
            RunPick("attached " + Narrow(condition) + " " + Named(below), Place::kCalledIfThen, condition, u"",
                    below, u"{ `attach , 1 }");
        }
    }
    // (The loops ran passes after the first, the condition answered after
    // each.)
    EXPECT_GE(mostPasses, 4);
}

// The list of a body that is one IF_THEN called by name, of every length
// from none to three pairs and a last element: each condition holding or
// not, a chosen element that is empty, no body or a body that fails, and
// the list defined again between calls (one element less, or one for an
// empty list).
TEST(MivDecidedCondition, CalledListsOfEveryLength) {
    const std::u16string holds = Condition(u"`copy_any 3", u"<", u"5");     // the argument (3) under 5
    const std::u16string fails = Condition(u"`copy_any 3", u">", u"5");
    const std::u16string elements[] = {u"{ 10 }", u"{ }", u"7", u"{ `fail , 20 }", u"{ `attach , 30 }"};
    // Lists of n elements: conditions (holding where bit k of `truths` is
    // set) and branches alternating, the branch at 2k + 1 being element
    // (k + shift) of `elements`.
    const auto list = [&](int32_t n, uint32_t truths, size_t shift) {
        std::u16string out;
        for (int32_t i = 0; i < n; ++i) {
            if (i > 0) out += u" , ";
            if (i % 2 == 0 && i + 1 < n)
                out += u"{ " + (((truths >> (i / 2)) & 1) != 0 ? holds : fails) + u" }";
            else
                out += elements[(static_cast<size_t>(i / 2) + shift) % std::size(elements)];
        }
        return out;
    };
    for (int32_t n = 0; n <= 7; ++n) {
        for (uint32_t truths = 0; truths < 8; ++truths) {
            if (truths >= (1u << (n / 2))) continue;
            for (size_t shift = 0; shift < std::size(elements); ++shift) {
                const std::u16string l = list(n, truths, shift);
                const std::u16string again = list(n == 0 ? 1 : n - 1, truths, shift);
                const std::string label = "[ " + Narrow(l) + " ]";
                CompareOnBothPaths(label, [&](HookedInterpreter& in, Codes& codes) {
                    in.hooks[kAttach] = [](HookedInterpreter& h) {
                        mivDebugSlot = h.midwayDebugger;
                        return mivRC::SUCCESS;
                    };
                    in.hooks[kAttach + 1] = [](HookedInterpreter&) { return mivRC::BAD_OBJ_VAL; };
                    Define(in, u"attach", Exe(kAttach));
                    Define(in, u"fail", Exe(kAttach + 1));
                    mivCompileContext context;
                    context.SetInterpreter(&in);
                    CompileText(context, u"pick := { `if_then [ " + l + u" ] };" + kCall);
                    for (int run = 0; run < 6; ++run) {
                        if (run == 3) CompileText(context, u"pick := { `if_then [ " + again + u" ] };");
                        mivObject argument = Int(3);
                        if (in.GetObjectStack().Push(argument) != mivRC::SUCCESS) return;
                        codes.push_back(Cmd(u"call").Execute(in));
                    }
                });
            }
        }
    }
    // The values: one pair that holds, then (defined again) a pair that
    // does not and a last element.
    const PathOutcome values = CompareOnBothPaths("values", [&](HookedInterpreter& in, Codes& codes) {
        mivCompileContext context;
        context.SetInterpreter(&in);
        CompileText(context, u"pick := { `if_then [ { " + holds + u" } , { 10 } ] };" + kCall);
        for (int run = 0; run < 6; ++run) {
            if (run == 3) CompileText(context, u"pick := { `if_then [ { " + fails + u" } , { 10 } , { 40 } ] };");
            mivObject argument = Int(3);
            static_cast<void>(in.GetObjectStack().Push(argument));
            codes.push_back(Cmd(u"call").Execute(in));
        }
    });
    EXPECT_EQ(values.codes, Codes(6, mivRC::SUCCESS));
    EXPECT_EQ(values.shortStack, "3 10 3 10 3 10 3 40 3 40 3 40");
}

namespace {

// An edit of a called body's list or of what it holds, made between calls
// without defining the body again (the list's elements and the conditions'
// elements edited where they lie).
enum class Edit {
    kNone,
    kFirstConditionNumber,   // the first condition's first number (its copy's place) one more
    kSecondConditionNumber,  // the second condition's last number one more
    kBranchEmptied,          // the first pair's branch becomes the (empty) second one
    kBranchFilled,           // the second pair's branch becomes the first one
    kLastNoBody,             // the last element becomes a number
    kConditionNoBody,        // the first condition becomes a number
    kRedefined,              // the body defined again with the first pair only
    kListReplaced,           // the body's list becomes the list of a twin with other branches
};

// The n-th INT (from the end where n < 0) of a sequence made one more.
bool BumpInt(mivSequence& s, int n) {
    std::vector<int32_t> at;
    for (int32_t k = 0; k < s.GetCount(); ++k)
        if (s.At(k)->GetType() == mivType::INT) at.push_back(k);
    if (at.empty()) return false;
    const int32_t k = at[n >= 0 ? static_cast<size_t>(n) : at.size() - 1];
    *s.EditAt(k) = Int(s.At(k)->GetInt() + 1);
    return true;
}

}  // namespace

// The list of a body that is one IF_THEN called by name, as worked out at
// a call (two pairs and a last element), against the general paths: the
// list, a condition or a branch edited in place between calls, the body
// defined again, the second condition first asked several calls after the
// list was worked out, conditions that are not one comparison alone
// (elements after it, a GO_END), operands that are no INT, and a debugger
// attached in the last branch.
TEST(MivDecidedCondition, CalledListWorkedOutAndChangedInPlace) {
    const std::u16string seconds[] = {
        Condition(u"`copy_any 3", u"=", u"7"),
        Condition(u"7", u"<=", u"`copy_any 3"),
        Condition(u"`copy_any 3", u"=", u"`copy_any 3") + u" , `pop , `copy_any 2",
        Condition(u"`copy_any 3", u"=", u"7") + u" , `pop , 1",
        u"`go_end " + Condition(u"`copy_any 3", u"!=", u"7") + u" , 1",
    };
    const std::u16string lasts[] = {u"{ 40 }", u"{ `attach , 40 }", u"{ `pop , 1 , 2 }"};
    // The arguments of the calls: every condition asked at the first two
    // calls (the list is worked out whole at the third), asked from the
    // second call on, or the second only from the fifth call on.
    const std::vector<std::vector<Value>> argumentRuns = {
        {{'i', 9}, {'i', 9}, {'i', 3}, {'i', 7}, {'i', 9}, {'i', 3}, {'i', 7}, {'i', 9}, {'i', 3}},
        {{'i', 3}, {'i', 7}, {'i', 9}, {'i', 3}, {'i', 7}, {'i', 9}, {'i', 3}, {'i', 7}, {'i', 9}},
        {{'i', 3}, {'i', 3}, {'i', 3}, {'i', 3}, {'i', 7}, {'i', 9}, {'i', 7}, {'i', 9}, {'i', 3}},
        {{'i', 3}, {'i', 7}, {'d', 7.0}, {'i', 9}, {'s'}, {'i', 7}, {'i', 3}, {'i', 9}, {'i', 7}},
    };
    const Edit edits[] = {Edit::kNone,          Edit::kFirstConditionNumber, Edit::kSecondConditionNumber,
                          Edit::kBranchEmptied, Edit::kBranchFilled,         Edit::kLastNoBody,
                          Edit::kConditionNoBody, Edit::kRedefined,         Edit::kListReplaced};
    for (const std::u16string& second : seconds) {
        for (const std::u16string& last : lasts) {
            const std::u16string pick = u"pick := { `if_then [ { " + Condition(u"`copy_any 3", u"<", u"5") +
                                        u" } , { 10 } , { " + second + u" } , { } , " + last + u" ] };";
            for (size_t a = 0; a < argumentRuns.size(); ++a) {
                for (const Edit edit : edits) {
                    const std::string label = Narrow(pick) + ", arguments " + Named(argumentRuns[a]) + ", edit " +
                                              std::to_string(static_cast<int>(edit));
                    CompareOnBothPaths(label, [&](HookedInterpreter& in, Codes& codes) {
                        DefineMidwayAttach(in, kAttach);
                        mivCompileContext context;
                        context.SetInterpreter(&in);
                        CompileText(context, pick + kCall);
                        // A twin of the body: the same list (made the same
                        // way) but for its branches.
                        std::u16string twin = pick;
                        twin.replace(0, 4, u"twin");
                        twin.replace(twin.find(u"{ 10 }"), 6, u"{ 11 }");
                        CompileText(context, twin);
                        int run = 0;
                        // The elements an edit replaced, kept (a list worked
                        // out before would find them as they were).
                        std::deque<mivObject> replaced;
                        for (const Value& argument : argumentRuns[a]) {
                            // (Edited before the fourth call, after the list
                            // was worked out, and again before the seventh.)
                            if (run == 3 || run == 6) {
                                mivSequence* body = TopBody(in, u"pick");
                                mivSequence* list = body != nullptr && body->GetCount() > 0 &&
                                                            body->At(0)->GetType() == mivType::SEQ
                                                        ? body->At(0)->GetSequence()
                                                        : nullptr;
                                ASSERT_NE(list, nullptr);
                                const auto bodyAt = [list](int32_t k) {
                                    const uint8_t type =
                                        list->GetCount() > k ? list->At(k)->GetType() : static_cast<uint8_t>(mivType::NIL);
                                    return type == mivType::SEQ || type == mivType::PROC ? list->At(k)->GetSequence()
                                                                                         : nullptr;
                                };
                                switch (edit) {
                                case Edit::kNone: break;
                                case Edit::kFirstConditionNumber:
                                    if (mivSequence* c = bodyAt(0)) static_cast<void>(BumpInt(*c, 0));
                                    break;
                                case Edit::kSecondConditionNumber:
                                    if (mivSequence* c = bodyAt(2)) static_cast<void>(BumpInt(*c, -1));
                                    break;
                                case Edit::kBranchEmptied:
                                    replaced.emplace_back() = *list->At(1);
                                    *list->EditAt(1) = *list->At(3);
                                    break;
                                case Edit::kBranchFilled:
                                    replaced.emplace_back() = *list->At(3);
                                    *list->EditAt(3) = *list->At(1);
                                    break;
                                case Edit::kLastNoBody:
                                    replaced.emplace_back() = *list->At(4);
                                    *list->EditAt(4) = Int(run);
                                    break;
                                case Edit::kConditionNoBody:
                                    replaced.emplace_back() = *list->At(0);
                                    *list->EditAt(0) = Int(run);
                                    break;
                                case Edit::kListReplaced:
                                    if (mivSequence* other = TopBody(in, u"twin")) {
                                        replaced.emplace_back() = *body->At(0);
                                        *body->EditAt(0) = *other->At(0);
                                    }
                                    break;
                                case Edit::kRedefined:
                                    CompileText(context, u"pick := { `if_then [ { " +
                                                             Condition(u"`copy_any 3", u"<", u"5") +
                                                             u" } , { 10 } , " + last + u" ] };");
                                    break;
                                }
                            }
                            ++run;
                            mivObject pushed = Made(argument);
                            if (in.GetObjectStack().Push(pushed) != mivRC::SUCCESS) return;
                            codes.push_back(Cmd(u"call").Execute(in));
                        }
                    });
                }
            }
        }
    }
    // The answers: 3 < 5 takes the first branch, 7 the second pair's empty
    // one, 9 the last element; with the first condition's copy moved one
    // place down (edited before the fourth call), it compares the object
    // under the argument.
    const std::u16string pick = u"pick := { `if_then [ { " + Condition(u"`copy_any 3", u"<", u"5") + u" } , { 10 } , { " +
                                Condition(u"`copy_any 3", u"=", u"7") + u" } , { } , { 40 } ] };";
    const PathOutcome values = CompareOnBothPaths("values", [&](HookedInterpreter& in, Codes& codes) {
        mivCompileContext context;
        context.SetInterpreter(&in);
        CompileText(context, pick + kCall);
        for (const int32_t argument : {3, 7, 9, 3, 7, 9}) {
            mivObject pushed = Int(argument);
            static_cast<void>(in.GetObjectStack().Push(pushed));
            codes.push_back(Cmd(u"call").Execute(in));
        }
    });
    EXPECT_EQ(values.codes, Codes(6, mivRC::SUCCESS));
    EXPECT_EQ(values.shortStack, "3 10 7 9 40 3 10 7 9 40");
}

// A condition whose comparison is followed by other elements answers as
// its last element leaves it, wherever it is asked.
TEST(MivDecidedCondition, ComparisonFollowedByOtherElements) {
    for (const Place place : {Place::kCalledIfThen, Place::kIfThenElement}) {
        for (const std::u16string& condition :
             {Condition(u"`copy_any 3", u"<", u"5") + u" , `pop , 0", Condition(u"`copy_any 3", u">", u"5") + u" , `pop , 1",
              u"`go_end " + Condition(u"`copy_any 3", u"<", u"5") + u" , 0"}) {
            for (const Values& below : std::vector<Values>{{{'i', 4}}, {{'i', 6}}}) {
                RunPick(Narrow(condition) + " " + Named(below) + " place " + std::to_string(static_cast<int>(place)),
                        place, condition, u"", below);
            }
        }
    }
    // `( 3 < 5 ) , pop , 0` does not hold: the other branch (0) each time.
    const PathOutcome values = RunPick("values", Place::kCalledIfThen, Condition(u"`copy_any 3", u"<", u"5") + u" , `pop , 0",
                                       u"", {{'i', 3}});
    EXPECT_EQ(values.shortStack, "3 0 3 0 3 0 3 0 3 0 3 0");
}
