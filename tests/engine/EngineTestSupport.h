// Shared support of the engine tests: the object builders
// (tests/engine/ObjectBuilders.h), helpers that define names in the
// interpreter's top dictionary (and nest a run under names), a compile
// context whose inclusions come from a table of texts, and ASCII text of a
// UTF-16 text.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "engine/CompileContext.h"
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

// Sets the nesting bound and defines names na, nb, ... (`levels` of them),
// each running the one before and the first running `name`: the name to run
// so that `name` runs that many names deep (each name enters two levels).
// A bound of 0 changes nothing and answers `name`.
inline std::u16string NestUnderNames(mivInterpreter& in, const char16_t* name, int levels, int32_t maxDepth) {
    std::u16string inner = name;
    if (maxDepth == 0) return inner;
    in.SetMaxDepth(maxDepth);
    for (int k = 0; k < levels; ++k) {
        const std::u16string outer = u"n" + std::u16string(1, static_cast<char16_t>(u'a' + k));
        Define(in, outer.c_str(), Proc(Cmd(inner.c_str())));
        inner = outer;
    }
    return inner;
}

// ASCII text of a UTF-16 text; other characters read as '?'.
inline std::string Narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

// A compile context whose inclusions come from a table of texts (each
// handed out with its terminating zero); a name not in the table answers
// NO_INCL_FILE.
class TableInclusionContext : public mivCompileContext {
public:
    mivResult LoadInclusion(qelByteBuffer& output, const char16_t* name,
                            int32_t nameLength) override {
        const std::u16string key(name, static_cast<size_t>(nameLength));
        auto it = files.find(key);
        if (it == files.end()) return mivRC::NO_INCL_FILE;
        output.SetLength(0);
        output.AppendText(it->second.c_str(), static_cast<int32_t>(it->second.size()));
        output.AppendBytes(u"", sizeof(char16_t));
        return 0;
    }
    std::map<std::u16string, std::u16string> files;
};

}  // namespace enginetest
