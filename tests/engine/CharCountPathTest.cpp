// The count of a text's characters (`custom 134`, which leaves the text and
// pushes its count): a text on top counted where it lies, against the
// general run that pops it and pushes it back (a debugger attached;
// tests/engine/PathCompare.h). The command alone on each kind of top object
// (the stack's count of changes, later reads of the text's characters and
// what the debugger is told included), and in loop bodies at several nesting bounds: texts changed,
// given other objects or redefined between and inside the passes, a
// debugger attached midway, failures and breaks inside.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "commands/Chars.h"
#include "engine/Dictionary.h"
#include "engine/Interpreter.h"
#include "engine/Sequence.h"
#include "tests/engine/LoopBuilders.h"
#include "tests/engine/LoopNameHooks.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;
using namespace mivIntrinsic;

constexpr uint32_t kCount = 134;

// A character outside the basic plane (a surrogate pair), and lone halves.
const std::u16string kPair = u"\xD834\xDD1E";
const std::u16string kLead = u"\xD834";
const std::u16string kTrail = u"\xDD1E";

std::u16string Repeated(const std::u16string& part, int n) {
    std::u16string out;
    for (int i = 0; i < n; ++i) out += part;
    return out;
}

mivObject Text(const std::u16string& s) { return Str(s.c_str()); }

// What the command left and what the stack counted, with every character
// of a text on top read afterwards (the text's note of plain units is read
// and taken further there) and counted again.
struct CountOutcome {
    mivResult code = mivRC::SUCCESS;
    std::string stack;
    uint64_t changes = 0;
    std::string reads;
    std::vector<std::string> trace;  // what a debugger attached for the command was told
};

CountOutcome CountOnPath(const std::function<void(mivObjectStack&)>& fill, bool general) {
    RecordingDebugger debugger;
    CountOutcome out;
    HookedInterpreter in;
    mivObjectStack& stack = in.GetObjectStack();
    fill(stack);
    const uint64_t before = stack.GetChangeCount();
    {
        mivScopedDebugSlot slot(general ? &debugger : nullptr);
        out.code = in.ExecuteCustom(kCount);
    }
    out.trace = debugger.trace;
    out.changes = stack.GetChangeCount() - before;
    out.stack = DescribeStack(stack);
    for (int32_t d = 0; d < stack.GetCount() && d < 2; ++d) {
        const mivObject& o = *stack.At(d);
        if (o.GetType() != mivType::STR) continue;
        const plat::String& text = o.GetString();
        const int32_t count = mivCountChars(text);
        out.reads += std::to_string(count) + ":";
        for (int32_t i = -1; i <= count; ++i) {
            plat::String c;
            const mivResult rc = mivCharAt(c, text, i);
            plat::String walked;
            const mivResult walkedRc = mivCharAt(walked, text.View(), i);
            EXPECT_EQ(rc, walkedRc) << i;
            EXPECT_TRUE(c.View() == walked.View()) << i;
            out.reads += std::to_string(rc) + "/" + std::to_string(c.View().size()) + " ";
        }
    }
    return out;
}

TEST(MivCharCountPath, TopObjectsAgree) {
    struct Case {
        const char* name;
        std::function<void(mivObjectStack&)> fill;
        mivResult code;
        int32_t count;  // the count pushed; -1: none
    };
    const auto push = [](mivObjectStack& s, mivObject o) { ASSERT_EQ(s.Push(o), mivRC::SUCCESS); };
    const auto texts = [&push](std::u16string s) {
        return [&push, s](mivObjectStack& st) { push(st, Text(s)); };
    };
    const std::vector<Case> cases = {
        {"the empty text", texts(u""), mivRC::SUCCESS, 0},
        {"one unit", texts(u"a"), mivRC::SUCCESS, 1},
        {"a short text", texts(u"abcdefg"), mivRC::SUCCESS, 7},
        {"300 units", texts(Repeated(u"abcdefghij", 30)), mivRC::SUCCESS, 300},
        {"a pair first", texts(kPair + u"abc"), mivRC::SUCCESS, 4},
        {"a pair in the middle", texts(Repeated(u"x", 20) + kPair + Repeated(u"y", 20)), mivRC::SUCCESS, 41},
        {"a pair last", texts(Repeated(u"abc", 5) + kPair), mivRC::SUCCESS, 16},
        {"pairs alone", texts(Repeated(kPair, 9)), mivRC::SUCCESS, 9},
        {"a lone lead unit", texts(u"ab" + kLead + u"c"), mivRC::SUCCESS, 4},
        {"a lone trail unit first", texts(kTrail + u"bc"), mivRC::SUCCESS, 3},
        {"characters outside ASCII", texts(u"a\u00e9b\u4e2d"), mivRC::SUCCESS, 4},
        {"a text held twice on the stack", [&push](mivObjectStack& s) {
             mivObject t = Text(u"shared" + kPair);
             mivObject copy;
             copy = t;
             push(s, std::move(t));
             push(s, std::move(copy));
         },
         mivRC::SUCCESS, 7},
        {"a text above a number", [&push](mivObjectStack& s) {
             push(s, Int(5));
             push(s, Text(u"over"));
         },
         mivRC::SUCCESS, 4},
        {"a number", [&push](mivObjectStack& s) { push(s, Int(12)); }, mivRC::BAD_OBJ_TYPE, -1},
        {"a name as data", [&push](mivObjectStack& s) { push(s, AsData(Cmd(u"name"))); }, mivRC::BAD_OBJ_TYPE, -1},
        {"a list of texts", [&push](mivObjectStack& s) { push(s, Seq(Text(u"a"))); }, mivRC::BAD_OBJ_TYPE, -1},
        {"a decimal over a text", [&push](mivObjectStack& s) {
             push(s, Text(u"t"));
             push(s, Dec(2.5));
         },
         mivRC::BAD_OBJ_TYPE, -1},
        {"the empty stack", [](mivObjectStack&) {}, mivRC::EMPTY_STACK, -1},
    };
    for (const Case& c : cases) {
        const CountOutcome fast = CountOnPath(c.fill, false);
        const CountOutcome general = CountOnPath(c.fill, true);
        EXPECT_EQ(fast.code, c.code) << c.name;
        EXPECT_EQ(fast.code, general.code) << c.name;
        EXPECT_EQ(fast.stack, general.stack) << c.name;
        EXPECT_EQ(fast.changes, general.changes) << c.name;
        EXPECT_EQ(fast.reads, general.reads) << c.name;
        if (c.count >= 0) {
            // The debugger sees the text popped and pushed back, then the
            // count pushed.
            ASSERT_GE(general.trace.size(), 3u) << c.name;
            EXPECT_EQ(general.trace[0].rfind("pull \"", 0), 0u) << c.name;
            EXPECT_EQ(general.trace[1], "push" + general.trace[0].substr(4)) << c.name;
            EXPECT_EQ(general.trace.back(), "push " + std::to_string(c.count)) << c.name;
            HookedInterpreter in;
            c.fill(in.GetObjectStack());
            ASSERT_EQ(in.ExecuteCustom(kCount), mivRC::SUCCESS) << c.name;
            EXPECT_EQ(Short(*in.GetObjectStack().Top()), std::to_string(c.count)) << c.name;
        }
    }
}

// Hooks run through CUSTOM in the bodies below.
constexpr uint32_t kRedefine = 9801;  // a newer entry of x (its number plus 10)
constexpr uint32_t kToggle = 9802;    // a dictionary with its own x pushed, or taken off again
constexpr uint32_t kAttach = 9803;    // the midway debugger attached at the third call
constexpr uint32_t kRemove = 9804;    // the newest entry of "a" taken away at the third call
constexpr uint32_t kGrow = 9805;      // t's text joined with a pair and a unit (held by t alone)
constexpr uint32_t kRetext = 9806;    // a newer entry of t, "new" and its call count in units
constexpr uint32_t kNumberAt3 = 9807; // t given a number at the third call
constexpr uint32_t kShare = 9808;     // s given t's text (both hold it)

mivObject Custom(uint32_t code) { return Proc(Int(static_cast<int32_t>(code)), Cmdi(CUSTOM)); }
// `n := ( n + copy_any 2 )`: the count just pushed added to n.
mivObject AddCount() {
    return Proc(Cmdi(START_OP), Int(2), Cmdi(COPY_ANY), OpPushed(mivOp::ADD), Cmd(u"n"), Cmdi(END_OP), Str(u"n"),
                Cmdi(ASN_DICT_ITEM));
}
// `t , custom 134 , n := ( n + copy_any 2 ) , pop , pop`, with `name` pushed.
mivObject Counted(const char16_t* name) { return Join({Proc(Cmd(name)), Custom(kCount), AddCount(), Pop(), Pop()}); }

void AddHooks(HookedInterpreter& in) {
    AddNameHooks(in, kRedefine);
    in.hooks[kGrow] = [](HookedInterpreter& h) {
        const mivDictEntry* t = h.FindNameEntry(plat::String(u"t"));
        if (t == nullptr || t->object.GetType() != mivType::STR) return mivResult{mivRC::SUCCESS};
        std::u16string grown(t->object.GetString().View());
        grown += kPair + u"z";
        Define(h, u"t", Text(grown));
        return mivResult{mivRC::SUCCESS};
    };
    in.hooks[kRetext] = [](HookedInterpreter& h) {
        Define(h, u"t", Text(u"new" + Repeated(u"u", Called(h, 'e'))));
        return mivRC::SUCCESS;
    };
    in.hooks[kNumberAt3] = [](HookedInterpreter& h) {
        if (Called(h, 'b') == 3) Define(h, u"t", Int(7));
        return mivRC::SUCCESS;
    };
    in.hooks[kShare] = [](HookedInterpreter& h) {
        const mivDictEntry* t = h.FindNameEntry(plat::String(u"t"));
        if (t != nullptr) {
            mivObject copy;
            copy = t->object;
            Define(h, u"s", std::move(copy));
        }
        return mivRC::SUCCESS;
    };
    Define(in, u"x", Int(1));
    Define(in, u"y", Int(0));
    Define(in, u"a", Int(3));
    Define(in, u"n", Int(0));
    Define(in, u"t", Text(Repeated(u"abcdefghij", 3)));
    Define(in, u"p", Text(kPair + u"ab" + kPair));
    Define(in, u"e", Text(u""));
    Define(in, u"num", Int(4));
    Define(in, u"texts", Seq(Text(u"k1"), Text(u"k2" + kPair), Text(u""), Int(3)));
}

void RunCases(const std::vector<BodyCase>& cases) {
    RunBodyCases(cases, {0, 10, 11, 12, 13, 24}, AddHooks, {u"x", u"y", u"n", u"t", u"s"});
}

TEST(MivCharCountPath, CountsInLoopsAgree) {
    RunCases({
        {"a text's count added in each pass", [] { return Loops(4, Counted(u"t")); }, ""},
        {"a text with pairs", [] { return Loops(3, Counted(u"p")); }, ""},
        {"the empty text", [] { return Loops(3, Counted(u"e")); }, ""},
        {"the count kept on the stack", [] { return Loops(3, Join({Proc(Cmd(u"p")), Custom(kCount), Proc(Cmdi(SWAP)), Pop()})); },
         "4 4 4 4 4 4 4 4 4"},
        {"texts walked, a number among them", [] {
             return With(Cmd(u"texts"), Join({Custom(kCount), AddCount(), Pop(), Pop()}));
         },
         nullptr},
        {"a number counted", [] { return Loops(3, Join({Step(u"x", 1), Counted(u"num")})); }, nullptr},
        {"a count of an empty stack", [] { return Loops(2, Join({Step(u"x", 1), Custom(kCount)})); }, nullptr},
        {"a text joined in the passes", [] {
             return Loops(4, Join({Counted(u"t"),
                                   Assigned(Cmd(u"t"), mivOp::ADD, Str(u"\xD834\xDD1E"), u"t")}));
         },
         ""},
        {"the counter's text counted", [] {
             return For(1, 1, 4, Join({Proc(Cmd(u"t")), Custom(kCount), AddCount(), Pop(), Pop(), Pop()}));
         },
         ""},
        {"a break after the count", [] {
             return Repeat(Join({Counted(u"t"), Step(u"x", 1),
                                 Proc(Seq(Compared(Cmd(u"x"), mivOp::GREAT, Int(3)), Proc(Cmdi(BREAK))), Cmdi(IF_THEN))}));
         },
         ""},
        {"counted in a while loop", [] {
             return While(DO_WHILE, Compared(Cmd(u"x"), mivOp::LESS, Int(4)), Join({Counted(u"p"), Step(u"x", 1)}));
         },
         ""},
    });
}

TEST(MivCharCountPath, TextsChangedAroundTheCountAgree) {
    RunCases({
        {"t grown by a pair between the counts", [] { return Loops(4, Join({Counted(u"t"), Custom(kGrow)})); }, ""},
        {"t given a newer entry before each count", [] { return Loops(4, Join({Custom(kRetext), Counted(u"t")})); },
         ""},
        {"t held by s as well, then grown", [] {
             return Loops(3, Join({Custom(kShare), Counted(u"t"), Custom(kGrow), Counted(u"s")}));
         },
         ""},
        {"t given a number at the third pass", [] { return Loops(5, Join({Custom(kNumberAt3), Counted(u"t")})); },
         nullptr},
        {"x redefined between the counts", [] {
             return Loops(4, Join({Counted(u"t"), Custom(kRedefine), Step(u"y", 1)}));
         },
         ""},
        {"x hidden and shown again", [] { return Loops(4, Join({Step(u"x", 2), Custom(kToggle), Counted(u"p")})); },
         ""},
        {"the operand a taken away", [] {
             return Loops(5, Join({Counted(u"t"), Assigned(Cmd(u"a"), mivOp::ADD, Cmd(u"y"), u"y"), Custom(kRemove)}));
         },
         nullptr},
        {"the debugger attached midway", [] { return Loops(5, Join({Counted(u"p"), Custom(kAttach), Step(u"y", 1)})); },
         ""},
        {"the debugger attached between the push and the count", [] {
             return Loops(5, Join({Proc(Cmd(u"t")), Custom(kAttach), Custom(kCount), AddCount(), Pop(), Pop()}));
         },
         ""},
    });
}

}  // namespace
