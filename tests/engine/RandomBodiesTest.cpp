// Procedure bodies made at random from the elements the execution loop
// treats specially (operations over data, names and stack copies,
// assignments, START_OP and END_OP, SWAP, POP, lists run by IF_THEN, loops
// over small bodies, empty loop bodies, names of bodies that are one
// IF_THEN) and from elements that defeat those ways (text, missing names,
// names of other bodies, a MARK copied as an operand); every fourth body is
// itself one IF_THEN over a list.
// Each body runs three times, so that its threaded form is made and used,
// with one of its elements changed in place or the body cut before the
// third run, at a high and at a low nesting bound: the run without a
// debugger and the general run must leave the same codes, stacks,
// dictionaries and failed objects (tests/engine/PathCompare.h).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/Interpreter.h"
#include "engine/Sequence.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;
using Codes = std::vector<mivResult>;

// Builds one random body from a seed.
class BodyMaker {
public:
    explicit BodyMaker(uint32_t seed) : random_(seed) {}

    mivObject Body(int elements) {
        mivObject body = Proc();
        for (int i = 0; i < elements; ++i) AddPiece(*body.GetSequence(), 0);
        return body;
    }

    // A body that is a list and IF_THEN, nothing else: conditions that are
    // operations (mostly) and branches of a few pieces.
    mivObject IfThenBody() {
        mivObject list = Seq();
        for (int i = 1 + Below(4); i > 0; --i) {
            mivObject body = Proc();
            if (i % 2 == 0 && Below(4) != 0) {
                Operation(*body.GetSequence(), false);
            } else {
                for (int k = Below(4); k > 0; --k) AddPiece(*body.GetSequence(), 1);
            }
            list.GetSequence()->MoveIn(body);
        }
        return Proc(std::move(list), Cmdi(mivIntrinsic::IF_THEN));
    }

private:
    int Below(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }

    static void Add(mivSequence& s, mivObject o) { s.MoveIn(o); }

    // A name: of numbers mostly, of text, of a body, or of nothing.
    mivObject Name() {
        static const char16_t* const names[] = {u"a", u"b", u"c", u"a", u"b", u"t", u"p", u"q", u"none"};
        return Cmd(names[Below(9)]);
    }
    const char16_t* Label() {
        static const char16_t* const labels[] = {u"a", u"b", u"c", u"t", u"none"};
        return labels[Below(5)];
    }

    // An operand of an operation: one or two elements.
    void Operand(mivSequence& s) {
        switch (Below(7)) {
        case 0:
        case 1: Add(s, Int(Below(9) - 3)); break;
        case 2: Add(s, Dec(0.5 * Below(5))); break;
        case 3: Add(s, Str(u"x")); break;
        case 4:
        case 5: Add(s, Name()); break;
        default:
            Add(s, Int(Below(5)));  // 0 to 4: nothing, the MARK, data below
            Add(s, Cmdi(mivIntrinsic::COPY_ANY));
            break;
        }
    }

    void Operation(mivSequence& s, bool assigned) {
        static const uint32_t ops[] = {mivOp::ADD, mivOp::SUB, mivOp::MULT, mivOp::DIV,
                                       mivOp::LESS, mivOp::EQUAL, mivOp::GREAT_EQ, mivOp::POWER};
        Add(s, Cmdi(mivIntrinsic::START_OP));
        Operand(s);
        Add(s, WithAction(Opri(ops[Below(8)]), mivAction::POPSTK));
        Operand(s);
        Add(s, Cmdi(mivIntrinsic::END_OP));
        if (assigned) {
            Add(s, Str(Label()));
            Add(s, Cmdi(mivIntrinsic::ASN_DICT_ITEM));
        }
    }

    // A body of one operation, or of a few pieces.
    mivObject SmallBody(int depth) {
        mivObject body = Proc();
        if (Below(3) != 0) {
            Operation(*body.GetSequence(), Below(2) == 0);
        } else {
            for (int i = Below(3); i > 0; --i) AddPiece(*body.GetSequence(), depth + 1);
        }
        return body;
    }

    void AddPiece(mivSequence& s, int depth) {
        using namespace mivIntrinsic;
        switch (Below(depth < 2 ? 14 : 10)) {
        case 0:
        case 1:
        case 2: Operation(s, Below(2) == 0); break;
        case 3: Add(s, Int(Below(9) - 3)); break;
        case 4: Add(s, Name()); break;
        case 5: Add(s, Cmdi(Below(2) == 0 ? SWAP : POP)); break;
        case 6: Add(s, Cmdi(Below(2) == 0 ? START_OP : END_OP)); break;
        case 7:
            Add(s, Str(Label()));
            Add(s, Cmdi(ASN_DICT_ITEM));
            break;
        case 8: Add(s, Cmdi(DUP_TOP)); break;
        case 9: Add(s, WithAction(Opri(mivOp::ADD), mivAction::POPSTK)); break;
        case 10: {
            // if_then over a list of bodies: [condition, branch, ...].
            mivObject list = Seq();
            for (int i = 1 + Below(4); i > 0; --i) {
                mivObject body = SmallBody(depth);
                list.GetSequence()->MoveIn(body);
            }
            Add(s, std::move(list));
            Add(s, Cmdi(IF_THEN));
            break;
        }
        case 11:
            Add(s, Int(Below(4)));
            Add(s, AsData(SmallBody(depth)));
            Add(s, Cmdi(DO_LOOPS));
            break;
        case 12:
            Add(s, Int(Below(6)));  // end
            Add(s, Int(Below(3)));  // start
            Add(s, Int(1 + Below(2)));  // step
            Add(s, AsData(Below(2) == 0 ? Proc() : SmallBody(depth)));
            Add(s, Cmdi(DO_FOR));
            break;
        default: {
            mivObject body = SmallBody(depth);
            Add(s, std::move(body));
            break;
        }
        }
    }

    std::mt19937 random_;
};

// What happens to the body before its third run.
void ChangeBody(mivSequence& s, uint32_t seed) {
    std::mt19937 random(seed);
    const int32_t count = s.GetCount();
    if (count == 0) return;
    mivObject& e = *s.EditAt(static_cast<int32_t>(random() % static_cast<uint32_t>(count)));
    switch (random() % 5) {
    case 0:
        // The value word of an element that owns nothing (a command's code,
        // a number).
        if (!e.HasPayload()) e.SetValue(mivValue(static_cast<uint32_t>(mivIntrinsic::POP)));
        break;
    case 1: e.StoreAction(mivAction::POBSTK); break;
    case 2: e = Int(2); break;
    case 3:
        // Cut (SetCount destroys nothing: the cut elements are cleared first).
        for (int32_t i = count / 2; i < count; ++i) s.EditAt(i)->Clear();
        s.SetCount(count / 2);
        break;
    default: break;  // unchanged
    }
}

TEST(MivRandomBodies, BothPathsAgree) {
    for (uint32_t seed = 1; seed <= 1000; ++seed) {
        for (const int32_t maxDepth : {0, 16, 17, 18, 19, 20}) {
            const std::string name = "seed " + std::to_string(seed) + " bound " + std::to_string(maxDepth);
            CompareOnBothPaths(name, [seed, maxDepth](HookedInterpreter& in, Codes& codes) {
                Define(in, u"a", Int(5));
                Define(in, u"b", Int(-2));
                Define(in, u"c", Dec(1.5));
                Define(in, u"t", Str(u"t"));
                Define(in, u"p", Proc(Int(1)));
                // A body that is one IF_THEN over a list (its condition an
                // operation on the object below, a copy).
                Define(in, u"q", Proc(Seq(Proc(Cmdi(mivIntrinsic::START_OP), Int(2), Cmdi(mivIntrinsic::COPY_ANY),
                                               WithAction(Opri(mivOp::LESS), mivAction::POPSTK), Int(2),
                                               Cmdi(mivIntrinsic::END_OP)),
                                          Proc(Int(3)), Proc(Int(4), Cmdi(mivIntrinsic::SWAP))),
                                      Cmdi(mivIntrinsic::IF_THEN)));
                BodyMaker maker(seed);
                // Every fourth seed: the body itself is one IF_THEN.
                mivObject body = seed % 4 == 0 ? maker.IfThenBody() : maker.Body(2 + static_cast<int>(seed % 7));
                mivSequence* s = body.GetSequence();
                Define(in, u"body", std::move(body));
                // Low bounds are met inside the body: it runs nested.
                const std::u16string inner = NestUnderNames(in, u"body", 5, maxDepth);
                for (int run = 0; run < 3; ++run) {
                    if (run == 2) ChangeBody(*s, seed * 7919u);
                    codes.push_back(Cmd(inner.c_str()).Execute(in));
                }
            });
            if (::testing::Test::HasFailure()) return;  // the first seed that differs is enough
        }
    }
}

}  // namespace
