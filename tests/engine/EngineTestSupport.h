// Shared support of the engine tests: the object builders
// (tests/engine/ObjectBuilders.h) and a helper that defines names in the
// interpreter's top dictionary.
#pragma once

#include <gtest/gtest.h>

#include "engine/Interpreter.h"
#include "engine/ObjectStack.h"
#include "tests/engine/ObjectBuilders.h"

namespace enginetest {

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
