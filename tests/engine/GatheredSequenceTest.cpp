// Sequences gathered from the object stack ("[ ... ]", END_SEQ): a large
// run above the mark becomes the new sequence's storage where it lies,
// smaller ones are copied in. Every case runs once with an empty debug slot
// (where the storage may be handed over) and once with a silent debugger
// attached (every object popped on the general path): both must leave the
// same elements, the same objects below the mark and a stack that goes on
// working.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/AppInterpreter.h"
#include "engine/CompileContext.h"
#include "engine/DebugSlot.h"
#include "engine/ObjectStack.h"
#include "engine/Sequence.h"
#include "tests/engine/PathCompare.h"

namespace {

struct GatherCase {
    const char* name;
    int below;       // INTs pushed before the mark
    int count;       // elements gathered
    bool texts;      // elements are texts "1e", "2e", ... instead of 1, 2, ...
};

// The stack as text, top first: every object, a sequence with each of its
// elements.
std::string Picture(mivObjectStack& stack) {
    std::string out;
    for (int32_t depth = 0; depth < static_cast<int32_t>(stack.GetCount()); ++depth) {
        const mivObject* o = stack.At(depth);
        if (o->GetType() == mivType::SEQ) {
            const mivSequence* s = o->GetSequence();
            out += "[" + std::to_string(s->GetCount()) + ":";
            for (int32_t i = 0; i < s->GetCount(); ++i) {
                const mivObject* e = s->At(i);
                out += e->GetType() == mivType::STR ? e->GetString().ToUtf8() : std::to_string(e->GetInt());
                out += ",";
            }
            out += "]";
        } else if (o->GetType() == mivType::INT) {
            out += std::to_string(o->GetInt());
        } else {
            out += "?" + std::to_string(o->GetType());
        }
        out += " ";
    }
    return out;
}

std::string Script(const GatherCase& c) {
    std::string text = "new_dict \"t\" 10;\n";
    if (c.below > 0) text += "do_for { } 1 1 " + std::to_string(c.below) + ";\n";
    if (c.texts)
        text += "[ do_for { `start_op , `swap , \"e\" , `swap , `end_op `&add } 1 1 " +
                std::to_string(c.count) + " ];\n";
    else
        text += "[ do_for { } 1 1 " + std::to_string(c.count) + " ];\n";
    // The stack goes on working: 7 and -1 pushed above the sequence, a copy
    // of it on top, and -1 appended to the copy, which shares the storage
    // with the original (the sequence's storage grows past the gathered
    // block).
    text += "7;\n-1;\ncopy_any 3;\nstart_op;\nroll 1 3;\n&add;\nend_op;\n";
    return text;
}

std::string RunCase(const GatherCase& c, bool debugger) {
    enginetest::SilentDebugger silent;
    mivScopedDebugSlot slot(debugger ? &silent : nullptr);
    mivAppInterpreter interpreter;
    mivCompileContext context;
    context.SetInterpreter(&interpreter);
    const std::string text = Script(c);
    const mivResult result = context.Compile(plat::String::FromUtf8(text).c_str());
    return std::to_string(result) + " | " + Picture(interpreter.GetObjectStack());
}

class GatheredSequence : public ::testing::TestWithParam<GatherCase> {};

TEST_P(GatheredSequence, SameElementsAndStackOnTheFastAndTheGeneralPath) {
    const GatherCase& c = GetParam();
    const std::string fast = RunCase(c, false);
    const std::string general = RunCase(c, true);
    EXPECT_EQ(fast, general);

    // What both must be, top first: the extended copy, 7, the sequence
    // (the same storage), the INTs below.
    std::string seq = "[" + std::to_string(c.count + 1) + ":";
    for (int i = 1; i <= c.count; ++i) seq += std::to_string(i) + (c.texts ? "e," : ",");
    seq += "-1,] ";
    std::string expected = "0 | " + seq + "7 " + seq;
    for (int i = c.below; i >= 1; --i) expected += std::to_string(i) + " ";
    EXPECT_EQ(fast, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, GatheredSequence,
    ::testing::Values(GatherCase{"Small", 3, 10, false},
                      GatherCase{"JustBelowTheHandOver", 0, 4095, false},
                      GatherCase{"AtTheHandOver", 0, 4096, false},
                      GatherCase{"LargeAlone", 0, 20000, false},
                      GatherCase{"LargeOverAFew", 5, 20000, false},
                      GatherCase{"LargeOverHalfItsSize", 10000, 20000, false},
                      GatherCase{"LargeOverMoreThanHalf", 10001, 20000, false},
                      GatherCase{"LargeOverMore", 30000, 20000, false},
                      GatherCase{"LargeTexts", 2, 9000, true},
                      GatherCase{"SmallTexts", 2, 50, true}),
    [](const ::testing::TestParamInfo<GatherCase>& info) { return std::string(info.param.name); });

}  // namespace
