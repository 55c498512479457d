// Builders of the bodies and loops that the loop path tests run: operators
// pushed as a script pushes them, bodies joined from parts, folds of the
// top objects, IF_THEN on a copy of the top, and each loop command with its
// operands (the body pushed last: the command pops it first).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "engine/Sequence.h"
#include "tests/engine/PathCompare.h"

namespace enginetest {

inline mivObject OpPushed(uint32_t op) { return WithAction(Opri(op), mivAction::POPSTK); }

// A copy of every element of `from` appended to `to`.
inline void Append(mivSequence& to, const mivObject& from) {
    for (int32_t i = 0; i < from.GetSequence()->GetCount(); ++i) {
        mivObject copy;
        copy = *from.GetSequence()->At(i);
        to.MoveIn(copy);
    }
}
// A body made of the elements of several bodies, in order.
inline mivObject Join(std::initializer_list<mivObject> parts) {
    mivObject body = Proc();
    for (const mivObject& part : parts) Append(*body.GetSequence(), part);
    return body;
}
// The elements as a script writes `( first op second op ... )` (read right
// to left: START_OP, the last operand, its operator, ..., the first
// operand, END_OP): `parts` are the operands and operators in the order
// written, the first operand first; a part that is a body stands for its
// elements (`Proc(Int(3), Cmdi(COPY_ANY))`: copy_any 3).
inline mivObject Many(std::initializer_list<mivObject> parts) {
    std::vector<const mivObject*> order;
    for (const mivObject& part : parts) order.push_back(&part);
    mivObject body = Proc(Cmdi(mivIntrinsic::START_OP));
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if ((*it)->GetType() == mivType::PROC) {
            Append(*body.GetSequence(), **it);
            continue;
        }
        mivObject copy;
        copy = **it;
        body.GetSequence()->MoveIn(copy);
    }
    Append(*body.GetSequence(), Proc(Cmdi(mivIntrinsic::END_OP)));
    return body;
}
// `label := ( ... )`.
inline mivObject ManyAssigned(std::initializer_list<mivObject> parts, const char16_t* label) {
    return Join({Many(parts), Proc(Str(label), Cmdi(mivIntrinsic::ASN_DICT_ITEM))});
}
// Another reference to the same object (a shared sequence stays shared).
inline mivObject Shared(const mivObject& object) {
    mivObject copy;
    copy = object;
    return copy;
}

// START_OP, SWAP, operand, operator, END_OP: the top object folded.
inline mivObject TopFold(mivObject operand, uint32_t op = mivOp::ADD) {
    using namespace mivIntrinsic;
    return Proc(Cmdi(START_OP), Cmdi(SWAP), std::move(operand), OpPushed(op), Cmdi(END_OP));
}
// A comparison of a copy of the top object with `operand`.
inline mivObject OnCopy(mivObject operand, uint32_t op) {
    return Join({Proc(Cmdi(mivIntrinsic::COPY_TOP)), TopFold(std::move(operand), op)});
}
// IF_THEN: when a copy of the top compares so with `value`, `then` runs.
inline mivObject When(int32_t value, uint32_t op, mivObject then) {
    return Proc(Seq(OnCopy(Int(value), op), std::move(then)), Cmdi(mivIntrinsic::IF_THEN));
}

// A list of the numbers 1 .. n, built element by element (in blocks of
// ten, not gathered).
inline mivObject Numbers(int32_t n) {
    mivObject list = Make(mivCreate::SEQ, mivValue(0u));
    for (int32_t v = 1; v <= n; ++v) {
        mivObject e = Int(v);
        list.GetSequence()->MoveIn(e);
    }
    return list;
}

inline mivObject For(int32_t start, int32_t step, int32_t end, mivObject body) {
    return Proc(Int(end), Int(start), Int(step), AsData(std::move(body)), Cmdi(mivIntrinsic::DO_FOR));
}
inline mivObject Loops(int32_t n, mivObject body) {
    return Proc(Int(n), AsData(std::move(body)), Cmdi(mivIntrinsic::DO_LOOPS));
}
inline mivObject Repeat(mivObject body) { return Proc(AsData(std::move(body)), Cmdi(mivIntrinsic::DO_REPEAT)); }
inline mivObject With(mivObject list, mivObject body) {
    return Proc(std::move(list), AsData(std::move(body)), Cmdi(mivIntrinsic::DO_WITH));
}
inline mivObject While(uint32_t command, mivObject condition, mivObject body) {
    return Proc(AsData(std::move(condition)), AsData(std::move(body)), Cmdi(command));
}

}  // namespace enginetest
