// Scripts that make containers hold themselves leave nothing behind once
// their interpreter is gone.
#include <gtest/gtest.h>

#include <string>

#include "commands/AppInterpreter.h"
#include "engine/CompileContext.h"
#include "engine/CycleCollector.h"
#include "engine/DebugSlot.h"

namespace {

// Each script is run in a fresh interpreter, and the live container count is compared before and
// after that interpreter's scope.
TEST(CycleScripts, SelfHoldingContainersAreReclaimedWithTheInterpreter) {
    mivScopedDebugSlot noDebugger(nullptr);
    const char16_t* const scripts[] = {
        u"s := [ 1 ] ; ( s + s ) ;",
        u"s := [ 1 ] ; put 1 s s ;",
        u"s := [ 1 ] ; t := [ s ] ; put 0 s t ; ( s + 2 ) ;",
    };
    for (const char16_t* script : scripts) {
        SCOPED_TRACE(std::u16string(script).size());
        // Collecting first keeps cycles left by an earlier script out of the baseline, so each
        // script is measured on its own.
        mivCollectCycles();
        const size_t before = mivLiveContainers();
        {
            mivAppInterpreter in;
            mivObject globals;
            globals.Set(mivCreate::DICT, mivValue(0u));
            ASSERT_EQ(in.GetDictStack().Push(globals), mivRC::SUCCESS);
            mivCompileContext context;
            context.SetInterpreter(&in);
            ASSERT_EQ(context.Compile(script), 0u);
            // This proves the script made containers at all; without it, the final equality would
            // also pass for a script that did nothing.
            EXPECT_GT(mivLiveContainers(), before);
        }
        // No collection runs between the block's end and this check, so the count must fall back
        // to the baseline through the interpreter's teardown alone.
        EXPECT_EQ(mivLiveContainers(), before);
    }
}

}  // namespace
