// Shared support of the engine tests: builders of objects and containers,
// and a helper that defines names in the interpreter's top dictionary.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "engine/Dictionary.h"
#include "engine/Interpreter.h"
#include "engine/ObjectStack.h"
#include "engine/Sequence.h"

namespace enginetest {

inline mivObject Make(uint8_t code, mivValue value) {
    mivObject o;
    o.Set(code, value);
    return o;
}
inline mivObject Int(int32_t v) { return Make(mivCreate::INT, mivValue(v)); }
inline mivObject Dec(double d) {
    return Make(mivCreate::DEC, mivValue(static_cast<const void*>(&d)));
}
inline mivObject Str(const char16_t* s) { return Make(mivCreate::STR, mivValue(s)); }
inline mivObject Cmd(const char16_t* s) { return Make(mivCreate::CMD, mivValue(s)); }
inline mivObject Cmdi(uint32_t code) { return Make(mivCreate::CMDI, mivValue(code)); }
inline mivObject Opri(uint32_t code) { return Make(mivCreate::OPRI, mivValue(code)); }
inline mivObject Mark(uint32_t v = 0) { return Make(mivCreate::MARK, mivValue(v)); }
inline mivObject WithAction(mivObject o, uint8_t action) {
    o.StoreAction(action);
    return o;
}
inline mivObject At(mivObject o, int32_t sourceIndex) {
    o.SetPosition(10, 2, sourceIndex);
    return o;
}

// A container of the given create code holding the items (moved in).
template <class... T>
mivObject Build(uint8_t code, T&&... items) {
    mivObject o = Make(code, mivValue(0u));
    (o.GetSequence()->MoveIn(items), ...);
    return o;
}
template <class... T>
mivObject Proc(T&&... items) {
    return Build(mivCreate::PROC, std::forward<T>(items)...);
}
template <class... T>
mivObject Seq(T&&... items) {
    return Build(mivCreate::SEQ, std::forward<T>(items)...);
}
// A container (SEQ unless told otherwise) of INT elements.
inline mivObject IntSeq(std::initializer_list<int32_t> values, uint8_t code = mivCreate::SEQ) {
    mivObject o = Make(code, mivValue(0u));
    for (int32_t v : values) {
        mivObject e = Int(v);
        o.GetSequence()->MoveIn(e);
    }
    return o;
}

// Adds `name` to the top dictionary, pushing a new dictionary first when
// the dictionary stack is empty.
inline void Define(mivInterpreter& in, const char16_t* name, mivObject value) {
    if (in.GetDictStack().GetCount() == 0) {
        mivObject dict = Make(mivCreate::DICT, mivValue(0u));
        ASSERT_EQ(in.GetDictStack().Push(dict), mivRC::SUCCESS);
    }
    in.GetDictStack().Top()->GetDictionary()->Add(name, value);
}

}  // namespace enginetest
