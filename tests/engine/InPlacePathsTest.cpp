// The in-place paths of the operators and stack intrinsics (the fold of two
// INT or DEC operands above a MARK, END_OP, ASN_DICT_ITEM on a bound name,
// COPY_ANY, POP, SWAP, START_OP) against the general paths: each program
// runs once with an empty debug slot (the in-place paths may serve) and
// once with a silent debugger attached (every object takes the general
// path), as a procedure body and element by element. Both runs must leave
// the same codes, stacks, dictionaries, failed objects and flags. Programs
// are tables of cases chosen at the edges of the in-place paths: mixed
// types, overflow, zero divisors, infinities and NaN, a missing or
// non-zero MARK, one or three operands, empty stacks, unbound and
// non-text names, missing dictionaries, the nesting bound.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "commands/AppInterpreter.h"
#include "engine/DebugSlot.h"
#include "engine/Dictionary.h"
#include "engine/Interpreter.h"
#include "engine/ObjectStack.h"
#include "engine/Operators.h"
#include "engine/Sequence.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/LoopBuilders.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;

// The dictionaries a program starts with.
enum class Dicts { kNone, kOne, kTwo };

void DefineNames(mivInterpreter& in, Dicts dicts) {
    if (dicts == Dicts::kNone) return;
    Define(in, u"x", Int(1));
    Define(in, u"s", Str(u"old"));
    Define(in, u"p", AsData(IntSeq({1, 2}, mivCreate::PROC)));
    Define(in, u"plus", WithAction(Opri(mivOp::ADD), mivAction::EXINTR));
    if (dicts == Dicts::kTwo) {
        mivObject second = Dict();
        ASSERT_EQ(in.GetDictStack().Push(second), mivRC::SUCCESS);
        Define(in, u"x", Int(2));  // shadows the first x
        Define(in, u"y", Dec(0.5));
    }
}

struct Program {
    std::string name;
    std::function<mivObject()> build;  // a PROC: the program's elements
    Dicts dicts = Dicts::kOne;
    int32_t maxDepth = 0;  // 0: the default nesting bound
    int nesting = 0;       // procedure levels wrapped round the program
};

// Runs a program on both paths, as one procedure body and element by
// element, twice in each run: the second time meets the names bound by the
// first.
void ExpectSameOnBothPaths(const Program& program) {
    const StartDictionary start =
        program.dicts == Dicts::kNone ? StartDictionary::kNone : StartDictionary::kBase;
    for (bool asBody : {true, false}) {
        const std::string where = program.name + (asBody ? " (body)" : " (elements)");
        CompareOnBothPaths(
            where,
            [&program, asBody](HookedInterpreter& in, std::vector<mivResult>& codes) {
                DefineNames(in, program.dicts);
                if (program.maxDepth != 0) in.SetMaxDepth(program.maxDepth);
                mivObject body = program.build();
                for (int level = 0; level < program.nesting; ++level) body = Proc(body);
                for (int round = 0; round < 2; ++round) RunAsBodyOrElements(in, body, asBody, codes);
            },
            start);
    }
}

mivObject Exec(uint32_t intrinsic) { return Cmdi(intrinsic); }
// An operator run in place (the fold over the object stack).
mivObject Fold(uint32_t op) { return WithAction(Opri(op), mivAction::EXINTR); }

// Operands, each built fresh for every run.
using Maker = std::function<mivObject()>;
struct Operand {
    const char* name;
    Maker make;
};

std::vector<Operand> Operands() {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {
        {"i7", [] { return Int(7); }},
        {"i-3", [] { return Int(-3); }},
        {"i0", [] { return Int(0); }},
        {"imax", [] { return Int(INT32_MAX); }},
        {"imin", [] { return Int(INT32_MIN); }},
        {"i-1", [] { return Int(-1); }},
        {"i7@5", [] { return At(Int(7), 5); }},  // an operand with a source position
        {"d2.5", [] { return Dec(2.5); }},
        {"d0", [] { return Dec(0.0); }},
        {"d-0", [] { return Dec(-0.0); }},
        {"dinf", [inf] { return Dec(inf); }},
        {"dnan", [nan] { return Dec(nan); }},
        {"d1e308", [] { return Dec(1e308); }},
        {"d7@3", [] { return At(Dec(7.0), 3); }},
        {"s12", [] { return Str(u"12"); }},
        {"mark1", [] { return Mark(1); }},
        {"null", [] { return Make(mivCreate::NUL, mivValue(0u)); }},
        {"seq", [] { return IntSeq({4}); }},
    };
}

}  // namespace

// Two operands above a MARK 0, every operator, every pair of operands, in
// place (the operator run on the object stack) and through the operator
// stack (START_OP .. END_OP).
TEST(MivInPlacePaths, FoldOfTwoOperandsOverEveryPair) {
    const std::vector<Operand> operands = Operands();
    for (uint32_t op = mivOp::ADD; op <= mivOp::COMBINE; ++op) {
        for (const Operand& a : operands) {
            for (const Operand& b : operands) {
                for (bool viaOperatorStack : {true, false}) {
                    Program p;
                    p.name = "op " + std::to_string(op) + " " + a.name + " " + b.name +
                             (viaOperatorStack ? " opstack" : " direct");
                    const Maker ma = a.make, mb = b.make;
                    p.build = [=] {
                        if (viaOperatorStack)
                            return Proc(Exec(mivIntrinsic::START_OP), Opri(op), mb(), ma(),
                                        Exec(mivIntrinsic::END_OP));
                        return Proc(Mark(), mb(), ma(), Fold(op));
                    };
                    ExpectSameOnBothPaths(p);
                }
            }
        }
    }
}

// The stack shapes round the fold: no MARK, a MARK of another value, one
// or three operands, an empty stack, objects below the MARK, a MARK among
// the operands.
TEST(MivInPlacePaths, FoldOverStacksOfEveryShape) {
    const struct {
        const char* name;
        std::function<mivObject(mivObject)> build;  // takes the operator element
    } shapes[] = {
        {"empty", [](mivObject f) { return Proc(f); }},
        {"no mark", [](mivObject f) { return Proc(Int(1), Int(2), f); }},
        {"mark only", [](mivObject f) { return Proc(Mark(), f); }},
        {"one operand", [](mivObject f) { return Proc(Mark(), Int(2), f); }},
        {"three operands", [](mivObject f) { return Proc(Mark(), Int(1), Int(2), Int(3), f); }},
        {"three mixed", [](mivObject f) { return Proc(Mark(), Dec(1.5), Int(2), Int(3), f); }},
        {"mark 1", [](mivObject f) { return Proc(Mark(1), Int(2), Int(3), f); }},
        {"mark 1 under mark 0", [](mivObject f) { return Proc(Mark(1), Mark(), Int(2), Int(3), f); }},
        {"mark 0 under mark 1", [](mivObject f) { return Proc(Mark(), Int(9), Mark(1), Int(2), Int(3), f); }},
        {"objects below", [](mivObject f) { return Proc(Str(u"keep"), Int(5), Mark(), Int(2), Int(3), f); }},
        {"nested marks", [](mivObject f) { return Proc(Mark(), Int(4), Mark(), Int(2), Int(3), f, f); }},
        {"mark as operand", [](mivObject f) { return Proc(Mark(), Mark(), Int(3), f); }},
        {"two folds", [](mivObject f) { return Proc(Mark(), Int(2), Int(3), f, Mark(), Int(5), Int(6), f); }},
    };
    for (uint32_t op = mivOp::ADD; op <= mivOp::COMBINE; ++op) {
        for (const auto& shape : shapes) {
            Program p;
            p.name = std::string(shape.name) + " op " + std::to_string(op);
            const auto build = shape.build;
            p.build = [=] { return build(Fold(op)); };
            ExpectSameOnBothPaths(p);
        }
    }
}

// END_OP with what the operator stack may hold: nothing, an operator
// name (defined or not), an operator given another action, an unknown
// operator code; and END_OP at the nesting bound.
TEST(MivInPlacePaths, EndOperationOverEveryOperatorStack) {
    using namespace mivIntrinsic;
    const auto opr = [](const char16_t* name) { return Make(mivCreate::OPR, mivValue(name)); };
    const std::vector<Program> programs = {
        {"nothing on the operator stack", [] { return Proc(Mark(), Int(1), Int(2), Exec(END_OP)); }},
        {"operator name", [=] { return Proc(Exec(START_OP), opr(u"plus"), Int(1), Int(2), Exec(END_OP)); }},
        {"unknown operator name",
         [=] { return Proc(Exec(START_OP), opr(u"nothing"), Int(1), Int(2), Exec(END_OP)); }},
        {"operator pushed as data",
         [] {
             // The operator stack's top holds the operator with its push
             // action: END_OP runs it, which pushes it onto the stack.
             return Proc(Exec(START_OP), WithAction(Opri(mivOp::ADD), mivAction::POPSTK), Int(1),
                         Int(2), Exec(SWAP), Exec(END_OP));
         }},
        {"unknown operator code", [] { return Proc(Exec(START_OP), Opri(99), Int(1), Int(2), Exec(END_OP)); }},
        {"no dictionary", [] { return Proc(Exec(START_OP), Opri(mivOp::SUB), Int(1), Int(2), Exec(END_OP)); },
         Dicts::kNone},
        {"two operators stacked",
         [] {
             return Proc(Exec(START_OP), Opri(mivOp::ADD), Exec(START_OP), Opri(mivOp::MULT), Int(2),
                         Int(3), Exec(END_OP), Int(4), Exec(END_OP));
         }},
    };
    for (const Program& p : programs) ExpectSameOnBothPaths(p);

    // The operator's own execution enters one more nesting level: at the
    // bound it fails on both paths alike.
    for (int nesting = 10; nesting <= 16; ++nesting) {
        for (bool viaOperatorStack : {true, false}) {
            Program p;
            p.name = "nesting " + std::to_string(nesting) + (viaOperatorStack ? " opstack" : " direct");
            p.maxDepth = 16;
            p.nesting = nesting;
            p.build = [=] {
                if (viaOperatorStack)
                    return Proc(Exec(START_OP), Opri(mivOp::ADD), Int(1), Int(2), Exec(END_OP));
                return Proc(Mark(), Int(1), Int(2), Fold(mivOp::ADD));
            };
            ExpectSameOnBothPaths(p);
        }
    }
}

TEST(MivInPlacePaths, AssignmentsOfEveryKind) {
    using namespace mivIntrinsic;
    const auto cmd = [](const char16_t* name) { return Cmd(name); };
    const std::vector<Program> programs = {
        {"bound name", [] { return Proc(Int(5), Str(u"x"), Exec(ASN_DICT_ITEM)); }},
        {"bound name read back", [=] { return Proc(Int(5), Str(u"x"), Exec(ASN_DICT_ITEM), cmd(u"x")); }},
        {"bound name, shadowed", [=] { return Proc(Int(5), Str(u"x"), Exec(ASN_DICT_ITEM), cmd(u"x")); },
         Dicts::kTwo},
        {"name in the lower dictionary", [=] { return Proc(Int(5), Str(u"s"), Exec(ASN_DICT_ITEM), cmd(u"s")); },
         Dicts::kTwo},
        {"unbound name", [=] { return Proc(Int(5), Str(u"new"), Exec(ASN_DICT_ITEM), cmd(u"new")); }},
        {"unbound name, no dictionary", [] { return Proc(Int(5), Str(u"new"), Exec(ASN_DICT_ITEM)); },
         Dicts::kNone},
        {"name is an INT", [] { return Proc(Int(5), Int(6), Exec(ASN_DICT_ITEM)); }},
        {"name is a CMD", [=] { return Proc(Int(5), AsData(cmd(u"x")), Exec(ASN_DICT_ITEM)); }},
        {"name alone", [] { return Proc(Str(u"x"), Exec(ASN_DICT_ITEM)); }},
        {"empty stack", [] { return Proc(Exec(ASN_DICT_ITEM)); }},
        {"text value", [=] { return Proc(Str(u"new text"), Str(u"x"), Exec(ASN_DICT_ITEM), cmd(u"x")); }},
        {"sequence value", [=] { return Proc(IntSeq({7, 8}), Str(u"x"), Exec(ASN_DICT_ITEM), cmd(u"x")); }},
        {"MARK value", [=] { return Proc(Mark(3), Str(u"x"), Exec(ASN_DICT_ITEM), cmd(u"x")); }},
        {"text entry replaced", [=] { return Proc(Int(5), Str(u"s"), Exec(ASN_DICT_ITEM), cmd(u"s")); }},
        {"procedure entry replaced", [=] { return Proc(Int(5), Str(u"p"), Exec(ASN_DICT_ITEM), cmd(u"p")); }},
        {"entry given its own value",
         [=] { return Proc(cmd(u"s"), Str(u"s"), Exec(ASN_DICT_ITEM), cmd(u"s"), cmd(u"s")); }},
        {"counter",
         [=] {
             return Proc(Mark(), Int(1), cmd(u"x"), Fold(mivOp::ADD), Str(u"x"), Exec(ASN_DICT_ITEM),
                         Mark(), Int(1), cmd(u"x"), Fold(mivOp::ADD), Str(u"x"), Exec(ASN_DICT_ITEM),
                         cmd(u"x"));
         }},
        {"new entry then assignment",
         [=] {
             return Proc(Int(1), Str(u"z"), Exec(NEW_DICT_ITEM), Int(2), Str(u"z"), Exec(ASN_DICT_ITEM),
                         cmd(u"z"));
         }},
        {"name with a source position", [=] { return Proc(Int(5), At(Str(u"x"), 4), Exec(ASN_DICT_ITEM), cmd(u"x")); }},
    };
    for (const Program& p : programs) ExpectSameOnBothPaths(p);
}

TEST(MivInPlacePaths, StackIntrinsicsAtTheirEdges) {
    using namespace mivIntrinsic;
    std::vector<Program> programs;
    // COPY_ANY with every count from below 0 to above the stack.
    for (int32_t n = -1; n <= 5; ++n) {
        programs.push_back({"copy_any " + std::to_string(n), [n] {
                                return Proc(Str(u"deep"), IntSeq({1}), At(Int(3), 7), Int(n),
                                            Exec(COPY_ANY));
                            }});
    }
    const std::vector<Program> fixed = {
        {"copy_any of a DEC", [] { return Proc(Dec(1.5), Int(1), Exec(COPY_ANY)); }},
        {"copy_any, count not an INT", [] { return Proc(Int(1), Str(u"1"), Exec(COPY_ANY)); }},
        {"copy_any, count a DEC", [] { return Proc(Int(1), Dec(1.0), Exec(COPY_ANY)); }},
        {"copy_any, empty stack", [] { return Proc(Exec(COPY_ANY)); }},
        {"copy_any of the operator stack",
         [] {
             return Proc(Opri(mivOp::SUB), Int(mivInterpreter::kOperatorStackId), Exec(SET_STACK), Int(1),
                         Exec(COPY_ANY), Int(mivInterpreter::kObjectStackId), Exec(SET_STACK));
         }},
        {"copy", [] { return Proc(Int(1), Str(u"a"), Int(2), Exec(COPY)); }},
        {"pop, empty", [] { return Proc(Exec(POP)); }},
        {"pop INT", [] { return Proc(Int(1), At(Int(2), 3), Exec(POP)); }},
        {"pop STR", [] { return Proc(Int(1), Str(u"a"), Exec(POP)); }},
        {"pop SEQ", [] { return Proc(Int(1), IntSeq({1, 2}), Exec(POP)); }},
        {"pop MARK", [] { return Proc(Mark(2), Exec(POP), Exec(POP)); }},
        {"pop of the operator stack",
         [] {
             return Proc(Opri(mivOp::SUB), Int(mivInterpreter::kOperatorStackId), Exec(SET_STACK), Exec(POP),
                         Exec(POP), Int(mivInterpreter::kObjectStackId), Exec(SET_STACK));
         }},
        {"swap, empty", [] { return Proc(Exec(SWAP)); }},
        {"swap, one object", [] { return Proc(Int(1), Exec(SWAP)); }},
        {"swap", [] { return Proc(Int(1), Str(u"a"), IntSeq({2}), Exec(SWAP)); }},
        {"start_op", [] { return Proc(Int(1), Exec(START_OP), Exec(START_OP)); }},
        {"dup_top, empty", [] { return Proc(Exec(DUP_TOP)); }},
        {"dup_top INT", [] { return Proc(At(Int(3), 6), Exec(DUP_TOP), Exec(DUP_TOP)); }},
        {"dup_top DEC and MARK", [] { return Proc(Dec(0.5), Exec(DUP_TOP), Mark(2), Exec(DUP_TOP)); }},
        {"dup_top STR and SEQ", [] { return Proc(Str(u"a"), Exec(DUP_TOP), IntSeq({1, 2}), Exec(DUP_TOP)); }},
        {"copy_top, empty", [] { return Proc(Exec(COPY_TOP)); }},
        {"copy_top INT", [] { return Proc(At(Int(3), 6), Exec(COPY_TOP)); }},
        {"copy_top STR", [] { return Proc(Str(u"a"), Exec(COPY_TOP)); }},
        {"copy_top of the operator stack",
         [] {
             return Proc(Opri(mivOp::SUB), Int(mivInterpreter::kOperatorStackId), Exec(SET_STACK),
                         Exec(COPY_TOP), Int(mivInterpreter::kObjectStackId), Exec(SET_STACK));
         }},
        {"count and push", [] { return Proc(Int(1), Exec(COUNT), Exec(START_SEQ), Int(2), Exec(END_SEQ)); }},
    };
    programs.insert(programs.end(), fixed.begin(), fixed.end());
    for (const Program& p : programs) ExpectSameOnBothPaths(p);
}

// What the in-place fold leaves, checked directly: a fresh object (action
// POBSTK, no attached procedures, position 0, 0, -1) in place of the MARK.
TEST(MivInPlacePaths, TheFoldLeavesAFreshObject) {
    const struct {
        uint32_t op;
        std::function<mivObject()> a, b;
        uint8_t type;
        double value;
    } cases[] = {
        {mivOp::ADD, [] { return At(Int(7), 5); }, [] { return Int(3); }, mivType::INT, 10},
        {mivOp::ADD, [] { return Int(INT32_MAX); }, [] { return Int(1); }, mivType::INT, INT32_MIN},
        {mivOp::SUB, [] { return Int(INT32_MIN); }, [] { return Int(1); }, mivType::INT, INT32_MAX},
        {mivOp::MULT, [] { return Int(INT32_MIN); }, [] { return Int(-1); }, mivType::INT, INT32_MIN},
        {mivOp::DIV, [] { return Int(7); }, [] { return Int(2); }, mivType::DEC, 3.5},
        {mivOp::ADD, [] { return Dec(0.5); }, [] { return Int(2); }, mivType::DEC, 2.5},
        {mivOp::LESS, [] { return Int(1); }, [] { return Dec(1.5); }, mivType::INT, -1},
        {mivOp::GREAT_EQ, [] { return Dec(2.0); }, [] { return Int(2); }, mivType::INT, -1},
        {mivOp::N_EQUAL, [] { return Int(2); }, [] { return Int(2); }, mivType::INT, 0},
    };
    for (const auto& c : cases) {
        mivAppInterpreter in;
        mivObject program = Proc(Mark(), c.b(), c.a(), Fold(c.op));
        ASSERT_EQ(program.Execute(in), mivRC::SUCCESS);
        ASSERT_EQ(in.GetObjectStack().GetCount(), 1);
        const mivObject& r = *in.GetObjectStack().Top();
        EXPECT_EQ(r.GetType(), c.type);
        EXPECT_EQ(r.QueryAction(), mivAction::POBSTK);
        EXPECT_EQ(r.GetAttachedProcs(), 0);
        EXPECT_EQ(r.GetTextOffset(), 0);
        EXPECT_EQ(r.GetTokenLength(), 0);
        EXPECT_EQ(r.GetSourceIndex(), -1);
        if (c.type == mivType::INT)
            EXPECT_EQ(r.GetInt(), static_cast<int32_t>(c.value));
        else
            EXPECT_EQ(r.GetDec(), c.value);
    }
}

// GET and PUT at every index round a sequence and a procedure, with
// elements and values that own payloads, and the shapes the general path
// refuses.
TEST(MivInPlacePaths, ElementsGotAndPut) {
    using namespace mivIntrinsic;
    const auto seq = [] { return Seq(Int(1), Str(u"two"), IntSeq({3}), Dec(4.5)); };
    const auto proc = [] { return AsData(Build(mivCreate::PROC, Int(1), Str(u"two"))); };
    std::vector<Program> programs;
    for (int32_t i : {INT32_MIN, -1, 0, 1, 2, 3, 4, 5, INT32_MAX}) {
        const std::string at = std::to_string(i);
        programs.push_back({"get " + at, [=] { return Proc(seq(), Int(i), Exec(GET)); }});
        programs.push_back({"get " + at + " of a procedure", [=] { return Proc(proc(), Int(i), Exec(GET)); }});
        programs.push_back({"put INT " + at, [=] { return Proc(seq(), Int(9), Int(i), Exec(PUT)); }});
        programs.push_back({"put STR " + at, [=] { return Proc(seq(), Str(u"new"), Int(i), Exec(PUT)); }});
        programs.push_back({"put SEQ " + at + " into a procedure",
                            [=] { return Proc(proc(), IntSeq({7, 8}), Int(i), Exec(PUT)); }});
        programs.push_back({"put then get " + at,
                            [=] { return Proc(seq(), At(Int(9), 4), Int(i), Exec(PUT), Int(i), Exec(GET)); }});
    }
    const std::vector<Program> refused = {
        {"get, empty stack", [] { return Proc(Exec(GET)); }},
        {"get, index alone", [] { return Proc(Int(1), Exec(GET)); }},
        {"get, index not an INT", [=] { return Proc(seq(), Dec(1.0), Exec(GET)); }},
        {"get from a STR", [] { return Proc(Str(u"abc"), Int(1), Exec(GET)); }},
        {"put, empty stack", [] { return Proc(Exec(PUT)); }},
        {"put, index alone", [] { return Proc(Int(1), Exec(PUT)); }},
        {"put, no sequence", [] { return Proc(Str(u"value"), Int(1), Exec(PUT)); }},
        {"put into a STR", [] { return Proc(Str(u"abc"), Str(u"value"), Int(1), Exec(PUT)); }},
        {"put, index not an INT", [=] { return Proc(seq(), Int(9), Str(u"1"), Exec(PUT)); }},
        {"put the sequence into itself", [=] {
             return Proc(seq(), Int(1), Exec(COPY_ANY), Int(2), Exec(PUT));
         }},
    };
    programs.insert(programs.end(), refused.begin(), refused.end());
    for (const Program& p : programs) ExpectSameOnBothPaths(p);
}

namespace {

// `below` INT objects, `top` above them and then SWAP, POP `pairs` times.
mivObject PairsOver(int32_t below, mivObject top, int32_t pairs) {
    using namespace mivIntrinsic;
    mivObject body = Proc();
    for (int32_t i = 0; i < below; ++i) {
        mivObject e = At(Int(i + 1), i);
        body.GetSequence()->MoveIn(e);
    }
    body.GetSequence()->MoveIn(top);
    for (int32_t i = 0; i < pairs; ++i) {
        mivObject swap = Exec(SWAP);
        mivObject pop = Exec(POP);
        body.GetSequence()->MoveIn(swap);
        body.GetSequence()->MoveIn(pop);
    }
    return body;
}

}  // namespace

// Runs of SWAP POP pairs (a result left in place of the arguments under
// it), which the threaded form drops at once: runs of every length to
// beyond the longest done at once (63), fewer objects than pairs, objects
// that own something among those dropped or on top, a MARK among them,
// the operator stack current, a nesting bound inside the run.
TEST(MivInPlacePaths, RunsOfSwapAndPop) {
    using namespace mivIntrinsic;
    std::vector<Program> programs;
    for (const int32_t pairs : {1, 2, 3, 4, 5, 63, 64, 70})
        programs.push_back({std::to_string(pairs) + " pairs",
                            [pairs] { return PairsOver(pairs + 1, At(Int(99), 40), pairs); }});
    const std::vector<Program> fixed = {
        {"fewer objects than pairs", [] { return PairsOver(1, Int(9), 3); }},
        {"no object under the top", [] { return PairsOver(0, Int(9), 2); }},
        {"a text among them",
         [] { return Join({Proc(Int(1), Str(u"a"), Int(2)), PairsOver(0, Int(9), 3)}); }},
        {"a list on top", [] { return PairsOver(3, IntSeq({1, 2}), 3); }},
        {"a MARK among them", [] { return Join({Proc(Int(1), Mark(2)), PairsOver(0, Int(9), 2)}); }},
        {"on the operator stack",
         [] {
             return Join({Proc(Opri(mivOp::SUB), Opri(mivOp::ADD), Opri(mivOp::MULT),
                               Int(mivInterpreter::kOperatorStackId), Exec(SET_STACK)),
                          PairsOver(0, Opri(mivOp::DIV), 2),
                          Proc(Int(mivInterpreter::kObjectStackId), Exec(SET_STACK))});
         }},
        {"a nesting bound met", [] { return PairsOver(4, Int(9), 3); }, Dicts::kOne, 3},
        {"nested in procedures", [] { return PairsOver(4, Int(9), 3); }, Dicts::kOne, 0, 3},
    };
    programs.insert(programs.end(), fixed.begin(), fixed.end());
    for (const Program& p : programs) ExpectSameOnBothPaths(p);
}

// The objects a run of SWAP POP pairs drops let go of what they hold (a
// list shared with a name's entry), on both paths: its count after the
// runs is that before them.
TEST(MivInPlacePaths, RunsOfSwapAndPopLetGoOfWhatTheyDrop) {
    using namespace mivIntrinsic;
    for (const bool debugger : {false, true}) {
        uint32_t before = 0;
        uint32_t after = 0;
        static_cast<void>(RunOnPath(
            [&](HookedInterpreter& in, std::vector<mivResult>& codes) {
                mivObject list = IntSeq({1, 2});
                mivSequence* shared = list.GetSequence();
                mivObject holder;
                holder = list;  // another holder of the list, as a name's entry would be
                mivObject body = Join({Proc(Int(1)), Proc(std::move(list)), Proc(Int(2)), PairsOver(0, Int(9), 3)});
                before = shared->GetRefCount();
                for (int round = 0; round < 3; ++round) codes.push_back(body.Execute(in));
                after = shared->GetRefCount();
            },
            debugger));
        EXPECT_EQ(before, after) << (debugger ? "with a debugger" : "without");
    }
}
