// What the tests of names kept across loop passes share: operations over
// names, and hooks that, run as other objects between or inside the
// passes, change what those names stand for.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>
#include <string>
#include <functional>
#include <string_view>
#include <utility>

#include "engine/DebugSlot.h"
#include "engine/Dictionary.h"
#include "engine/Interpreter.h"
#include "engine/Sequence.h"
#include "tests/engine/LoopBuilders.h"
#include "tests/engine/PathCompare.h"

namespace enginetest {

// `label := ( left op right )`: START_OP, right, the operator, left,
// END_OP, the label, ASN_DICT_ITEM.
inline mivObject Assigned(mivObject left, uint32_t op, mivObject right, const char16_t* label) {
    using namespace mivIntrinsic;
    return Proc(Cmdi(START_OP), std::move(right), OpPushed(op), std::move(left), Cmdi(END_OP), Str(label),
                Cmdi(ASN_DICT_ITEM));
}
// `( left op right )` as a condition.
inline mivObject Compared(mivObject left, uint32_t op, mivObject right) {
    using namespace mivIntrinsic;
    return Proc(Cmdi(START_OP), std::move(right), OpPushed(op), std::move(left), Cmdi(END_OP));
}

// A hook run as an object of its own body.
inline mivObject Hook(uint32_t code) { return Proc(Exe(code)); }
inline mivObject Pop() { return Proc(Cmdi(mivIntrinsic::POP)); }
// `name := ( name + by )`.
inline mivObject Step(const char16_t* name, int32_t by) { return Assigned(Cmd(name), mivOp::ADD, Int(by), name); }
// A name pushed as data (a text).
inline mivObject NameData(const char16_t* name) { return WithAction(Cmd(name), mivAction::POBSTK); }

inline mivDictionary& TopDictionary(mivInterpreter& in) { return *in.GetDictStack().Top()->GetDictionary(); }

// Counts a hook's calls in the probe, one letter per hook.
inline int32_t Called(HookedInterpreter& h, char letter) {
    h.probe += letter;
    int32_t n = 0;
    for (char c : h.probe) n += c == letter ? 1 : 0;
    return n;
}

// Hooks at codes first to first + 3:
//   first      a newer entry of x (its number plus 10);
//   first + 1  a dictionary with its own x pushed, or taken off again;
//   first + 2  the midway debugger attached at the third call;
//   first + 3  the newest entry of "a" taken away at the third call.
inline void AddNameHooks(HookedInterpreter& in, uint32_t first) {
    in.hooks[first] = [](HookedInterpreter& h) {
        const mivDictEntry* x = TopDictionary(h).Find(std::u16string_view(u"x"));
        Define(h, u"x", Int(x != nullptr && x->object.GetType() == mivType::INT ? x->object.GetInt() + 10 : 0));
        return mivRC::SUCCESS;
    };
    in.hooks[first + 1] = [](HookedInterpreter& h) {
        mivObjectStack& dicts = h.GetDictStack();
        if (TopDictionary(h).name.View() == u"own") {
            mivObject taken;
            return dicts.Pop(taken);
        }
        mivObject own = Dict();
        own.GetDictionary()->name = u"own";
        own.GetDictionary()->Add(u"x", Int(50));
        return dicts.Push(own);
    };
    in.hooks[first + 2] = [](HookedInterpreter& h) {
        if (Called(h, 'd') == 3) mivDebugSlot = h.midwayDebugger;
        return mivRC::SUCCESS;
    };
    in.hooks[first + 3] = [](HookedInterpreter& h) {
        if (Called(h, 'r') == 3) {
            mivDictionary& d = TopDictionary(h);
            const int32_t at = d.FindIndex(std::u16string_view(u"a"), 1);
            if (at >= 0) d.RemoveAt(at);
        }
        return mivRC::SUCCESS;
    };
}

// A hook at code: the sequence of the entry "texts" loses its last element.
inline void AddShortenHook(HookedInterpreter& in, uint32_t code) {
    in.hooks[code] = [](HookedInterpreter& h) {
        mivSequence* list = TopBody(h, u"texts");
        DropLast(list);
        return mivRC::SUCCESS;
    };
}

// A row of the tables that compare a body's runs on both paths.
struct BodyCase {
    std::string name;
    std::function<mivObject()> body;  // run three times
    const char* stack;                // the short stack after the runs at no bound; null: not stated
};

// Runs every case at every nesting bound on both paths: setup adds the hooks
// and names, the case's body is defined as "body" and run three times
// through names nested to the bound, and what the names probed stand for at
// the end goes into the probe.
inline void RunBodyCases(const std::vector<BodyCase>& cases, std::initializer_list<int32_t> bounds,
                         const std::function<void(HookedInterpreter&)>& setup,
                         std::initializer_list<const char16_t*> probed) {
    const std::vector<const char16_t*> names(probed);
    for (const BodyCase& c : cases) {
        for (const int32_t maxDepth : bounds) {
            const std::string name = c.name + " (bound " + std::to_string(maxDepth) + ")";
            const PathOutcome out = CompareOnBothPaths(name, [&](HookedInterpreter& in, std::vector<mivResult>& codes) {
                setup(in);
                Define(in, u"body", c.body());
                const std::u16string inner = NestUnderNames(in, u"body", 3, maxDepth);
                for (int run = 0; run < 3; ++run) codes.push_back(Cmd(inner.c_str()).Execute(in));
                in.probe += "|";
                for (const char16_t* n : names)
                    if (const mivDictEntry* e = in.FindNameEntry(plat::String(n))) in.probe += Short(e->object) + " ";
            });
            if (maxDepth == 0 && c.stack != nullptr) {
                EXPECT_EQ(out.shortStack, c.stack) << name;
            }
        }
    }
}


// The names the operation tables read: numbers x, a, y and z, a decimal d,
// a text s and a list.
inline void DefineOperandNames(HookedInterpreter& in) {
    Define(in, u"x", Int(5));
    Define(in, u"a", Int(3));
    Define(in, u"y", Int(0));
    Define(in, u"z", Int(2));
    Define(in, u"d", Dec(1.5));
    Define(in, u"s", Str(u"s"));
    Define(in, u"list", Seq(Int(1)));
}

// An operation table's cases at the usual nesting bounds, with the name
// hooks from code `first` and the operand names above.
inline void RunOperandCases(const std::vector<BodyCase>& cases, uint32_t first,
                            std::initializer_list<const char16_t*> probed) {
    RunBodyCases(cases, {0, 16, 17, 18, 19, 20, 24},
                 [first](HookedInterpreter& in) {
                     AddNameHooks(in, first);
                     DefineOperandNames(in);
                 },
                 probed);
}

}  // namespace enginetest
