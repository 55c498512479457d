// Builders of engine objects for the tests and the benchmarks: values and
// containers made as a compiler would emit them. No test framework here,
// so that the benchmarks share them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "engine/Dictionary.h"
#include "engine/Object.h"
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

// A container of the given create code holding the items (moved in), its
// blocks gathered into one as a compiler leaves them.
template <class... T>
mivObject Build(uint8_t code, T&&... items) {
    mivObject o = Make(code, mivValue(0u));
    (o.GetSequence()->MoveIn(items), ...);
    o.GetSequence()->Compact();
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

// An empty dictionary.
inline mivObject Dict() { return Make(mivCreate::DICT, mivValue(0u)); }
// The object with the action that pushes it as data.
inline mivObject AsData(mivObject o) { return WithAction(std::move(o), mivAction::POBSTK); }

}  // namespace enginetest
