// The terminal debugger guides a person to their own script: a hint of the
// keys at the first pause, the script's name and line at each pause, the
// end of a script shown as such, a failure's line that agrees with the
// error report, and a word when the run is aborted. Driven through a
// pseudo-terminal as a person would.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "DebugAtTerminal.h"
#include "PtyChild.h"
#include "TempDir.h"

namespace {

TEST(DebugTerminalGuide, HintNameLineAndTheEndOfTheScript) {
    xmivtest::TempDir dir;
    ASSERT_TRUE(dir.Made());
    dir.Put("t.miv", "1;\n2;\n");
    const std::string folder = dir.Dir();
    xmivtest::PtyChild child(
        [&] { return xmivtest::ExecRunXmivAtTerminal(folder, {"NO_LOADER", "NO_EXIT_MSG", "DEBUG", "SCRIPTS=t.miv"}); });
    ASSERT_TRUE(child.Started());
    // The first pause tells how to get on to one's own script; later
    // pauses do not repeat it.
    ASSERT_TRUE(child.WaitFor("Hint: a run starts in the loader script")) << child.Output();
    ASSERT_TRUE(child.WaitFor("i runs on silently")) << child.Output();
    ASSERT_TRUE(child.WaitFor(xmivtest::kDebugPrompt)) << child.Output();
    child.Type("s");
    ASSERT_TRUE(child.WaitFor(xmivtest::kDebugPrompt)) << child.Output();
    child.Type("s");
    ASSERT_TRUE(child.WaitFor("  0  EXEC: INT:1")) << child.Output();
    ASSERT_TRUE(child.WaitFor("Script: t.miv, line 1\r\n")) << child.Output();
    ASSERT_TRUE(child.WaitFor(xmivtest::kDebugPrompt)) << child.Output();
    child.Type("s");
    ASSERT_TRUE(child.WaitFor("  0  EXEC: INT:2")) << child.Output();
    ASSERT_TRUE(child.WaitFor("Script: t.miv, line 2\r\n")) << child.Output();
    ASSERT_TRUE(child.WaitFor(xmivtest::kDebugPrompt)) << child.Output();
    child.Type("c");
    // The end of the script, not the internal marker command.
    ASSERT_TRUE(child.WaitFor("*** BREAK: :*** FINISH ***\r\n")) << child.Output();
    ASSERT_TRUE(child.WaitFor("SOURCE | (end of the script)\r\nScript: t.miv\r\n")) << child.Output();
    ASSERT_TRUE(child.WaitFor(xmivtest::kDebugPrompt)) << child.Output();
    child.Type("c");
    EXPECT_EQ(child.Wait(), 0) << child.Output();
    EXPECT_EQ(child.Output().find("@@MIV-V1@@;"), std::string::npos) << child.Output();
    const std::string& out = child.Output();
    size_t hints = 0;
    for (size_t at = out.find("Hint:"); at != std::string::npos; at = out.find("Hint:", at + 1)) ++hints;
    EXPECT_EQ(hints, 1u) << out;
}

TEST(DebugTerminalGuide, TheOpeningMarkerIsTheStartOfTheScript) {
    // The first step into a script stops at its opening marker: the start
    // of the script, never its end (which only the closing marker is).
    xmivtest::TempDir dir;
    ASSERT_TRUE(dir.Made());
    dir.Put("t.miv", "1;\n");
    const std::string folder = dir.Dir();
    xmivtest::PtyChild child(
        [&] { return xmivtest::ExecRunXmivAtTerminal(folder, {"NO_LOADER", "NO_EXIT_MSG", "DEBUG", "SCRIPTS=t.miv"}); });
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.WaitFor(xmivtest::kDebugPrompt)) << child.Output();
    child.Type("s");
    ASSERT_TRUE(child.WaitFor("  0  EXEC: CMD:@@MIV-V1@@\r\n")) << child.Output();
    ASSERT_TRUE(child.WaitFor(xmivtest::kDebugPrompt)) << child.Output();
    EXPECT_NE(child.Output().find("SOURCE | (start of the script)\r\nScript: t.miv\r\n"),
              std::string::npos)
        << child.Output();
    EXPECT_EQ(child.Output().find("(end of the script)"), std::string::npos) << child.Output();
    child.Type("c");
    ASSERT_TRUE(child.WaitFor("SOURCE | (end of the script)\r\nScript: t.miv\r\n")) << child.Output();
    ASSERT_TRUE(child.WaitFor(xmivtest::kDebugPrompt)) << child.Output();
    child.Type("c");
    EXPECT_EQ(child.Wait(), 0) << child.Output();
}

TEST(DebugTerminalGuide, FailureLineAgreesWithTheErrorReport) {
    xmivtest::TempDir dir;
    ASSERT_TRUE(dir.Made());
    dir.Put("fail.miv", "1;\ncustom 17 196611;\n");  // FEW_STACK_ARGS on line 2
    const std::string folder = dir.Dir();
    xmivtest::PtyChild child(
        [&] { return xmivtest::ExecRunXmivAtTerminal(folder, {"NO_LOADER", "NO_EXIT_MSG", "DEBUG", "SCRIPTS=fail.miv"}); });
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.WaitFor(xmivtest::kDebugPrompt)) << child.Output();
    child.Type("c");
    ASSERT_TRUE(child.WaitFor("*** ERROR ***")) << child.Output();
    ASSERT_TRUE(child.WaitFor("Script: fail.miv, line 2\r\n")) << child.Output();
    ASSERT_TRUE(child.WaitFor("Return Code: FEW_STACK_ARGS  Line: 2\r\n")) << child.Output();
    ASSERT_TRUE(child.WaitFor(xmivtest::kDebugPrompt)) << child.Output();
    child.Type("c");
    ASSERT_TRUE(child.WaitFor(xmivtest::kDebugPrompt)) << child.Output();  // the FINISH pause
    child.Type("c");
    ASSERT_TRUE(child.WaitFor("File: fail.miv, line 2")) << child.Output();
    child.EndInput();
    EXPECT_EQ(child.Wait(), 1) << child.Output();
}

TEST(DebugTerminalGuide, AbortIsSaid) {
    xmivtest::TempDir dir;
    ASSERT_TRUE(dir.Made());
    dir.Put("t.miv", "1;\ncustom 157 \"never\\n\";\n");
    const std::string folder = dir.Dir();
    xmivtest::PtyChild child(
        [&] { return xmivtest::ExecRunXmivAtTerminal(folder, {"NO_LOADER", "NO_EXIT_MSG", "DEBUG", "SCRIPTS=t.miv"}); });
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.WaitFor(xmivtest::kDebugPrompt)) << child.Output();
    child.Type("a");
    ASSERT_TRUE(child.WaitFor("aborted")) << child.Output();
    EXPECT_EQ(child.Wait(), 1) << child.Output();
    EXPECT_EQ(child.Output().find("never"), std::string::npos) << child.Output();
}

}  // namespace
