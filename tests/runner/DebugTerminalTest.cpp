// RunXMIV's debugger at a terminal: the program started with DEBUG on a
// pseudo-terminal; a person steps, looks at the stack, continues, runs a
// command, and stops a long silent run with Ctrl-C.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "DebugAtTerminal.h"
#include "PtyChild.h"
#include "RunProcess.h"
#include "TempDir.h"

namespace {

TEST(DebugTerminalTest, StepThreeTimesLookAtTheStackAndContinue) {
    xmivtest::TempDir dir;
    ASSERT_TRUE(dir.Made());
    dir.Put("t.miv", "1; 2;\n3; 4;\ncustom 157 \"out\\n\";\n");
    const std::string folder = dir.Dir();
    xmivtest::PtyChild child(
        [&] { return xmivtest::ExecRunXmivAtTerminal(folder, {"NO_LOADER", "NO_EXIT_MSG", "DEBUG", "SCRIPTS=t.miv"}); });
    ASSERT_TRUE(child.Started());
    // The first pause: the script's argument string.
    ASSERT_TRUE(child.WaitFor("  0  EXEC: STR:\"\"")) << child.Output();
    ASSERT_TRUE(child.WaitFor(xmivtest::kDebugPrompt)) << child.Output();
    child.Type("s");
    ASSERT_TRUE(child.WaitFor(xmivtest::kDebugPrompt)) << child.Output();
    child.Type("s");
    // The source line with the token marked in colour.
    ASSERT_TRUE(child.WaitFor("  0  EXEC: INT:1")) << child.Output();
    ASSERT_TRUE(child.WaitFor("SOURCE | \x1b[1;34;47m1\x1b[0m; 2;")) << child.Output();
    ASSERT_TRUE(child.WaitFor(xmivtest::kDebugPrompt)) << child.Output();
    child.Type("s");
    ASSERT_TRUE(child.WaitFor("  0  EXEC: INT:2")) << child.Output();
    ASSERT_TRUE(child.WaitFor("SOURCE | 1; \x1b[1;34;47m2\x1b[0m;")) << child.Output();
    ASSERT_TRUE(child.WaitFor(xmivtest::kDebugPrompt)) << child.Output();
    // The stack on request: 1 on top of the script's argument.
    child.Type("t");
    ASSERT_TRUE(child.WaitFor("Stack:\r\n1\r\n")) << child.Output();
    ASSERT_TRUE(child.WaitFor(xmivtest::kDebugPrompt)) << child.Output();
    child.Type("c");
    ASSERT_TRUE(child.WaitFor("  0  EXEC: INT:3\r\n  0  EXEC: INT:4\r\n")) << child.Output();
    ASSERT_TRUE(child.WaitFor("out")) << child.Output();
    ASSERT_TRUE(child.WaitFor("*** BREAK: :*** FINISH ***")) << child.Output();
    ASSERT_TRUE(child.WaitFor(xmivtest::kDebugPrompt)) << child.Output();
    child.Type("c");
    EXPECT_EQ(child.Wait(), 0) << child.Output();
}

TEST(DebugTerminalTest, CtrlCPausesASilentRunAndAbortEndsIt) {
    xmivtest::TempDir dir;
    ASSERT_TRUE(dir.Made());
    dir.Put("loop.miv", "do_loops { pop 1; } 2147483647;\ncustom 157 \"never\\n\";\n");
    const std::string folder = dir.Dir();
    xmivtest::PtyChild child(
        [&] { return xmivtest::ExecRunXmivAtTerminal(folder, {"NO_LOADER", "NO_EXIT_MSG", "DEBUG", "SCRIPTS=loop.miv"}); });
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.WaitFor(xmivtest::kDebugPrompt)) << child.Output();
    child.Type("i");  // silent continue: the loop runs on without a trace
    usleep(300 * 1000);
    child.Type("\x03");  // Ctrl-C
    ASSERT_TRUE(child.WaitFor(xmivtest::kDebugPrompt, 10000)) << child.Output();
    // A command typed at the pause runs between two actions.
    child.Type("d");
    ASSERT_TRUE(child.WaitFor("Command: ")) << child.Output();
    child.Type("custom 157 \"typed\\n\";\n");
    ASSERT_TRUE(child.WaitFor("typed")) << child.Output();
    ASSERT_TRUE(child.WaitFor(xmivtest::kDebugPrompt)) << child.Output();
    child.Type("a");
    const int status = child.Wait();
    EXPECT_EQ(child.Output().find("never"), std::string::npos) << child.Output();
    // An aborted script is a failed run.
    EXPECT_EQ(status, 1) << child.Output();
}

// Without a person (the batch user interface) the debugger traces to
// standard error and never waits; the script's output stays alone on
// standard output.
TEST(DebugTerminalTest, BatchDebuggingTracesAndNeverWaits) {
    xmivtest::TempDir dir;
    ASSERT_TRUE(dir.Made());
    dir.Put("t.miv", "1; custom 157 \"out\\n\";\n");
    const xmivtest::ProcessResult r = xmivtest::RunProgram(
        xmivtest::BinDir() + "/RunXMIV", {"NO_LOADER", "NO_EXIT_MSG", "DEBUG", "SCRIPTS=t.miv"},
        dir.Dir(),
        {{"XMIV_UI", "batch"}, {"HOME", dir.Dir()}, {"XDG_RUNTIME_DIR", dir.Dir()},
         {"XDG_STATE_HOME", dir.Dir()}, {"XDG_CONFIG_HOME", dir.Dir()}, {"DISPLAY", ""},
         {"WAYLAND_DISPLAY", ""}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "out\n");
    EXPECT_NE(r.err.find("  0  EXEC: INT:1\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("*** BREAK: :*** FINISH ***"), std::string::npos) << r.err;
}

TEST(DebugTerminalTest, ABatchTraceWhoseReaderHasGoneEndsTheTraceNotTheRun) {
    // The trace goes to standard error, here a pipe whose reader has gone
    // (a pager that was closed): the run still ends as it would have.
    xmivtest::TempDir dir;
    ASSERT_TRUE(dir.Made());
    dir.Put("t.miv", "1; 2; 3; custom 157 \"out\\n\";\n");
    std::vector<std::string> env = xmivtest::EnvironmentWith(
        {{"XMIV_UI", "batch"}, {"HOME", dir.Dir()}, {"XDG_RUNTIME_DIR", dir.Dir()},
         {"XDG_STATE_HOME", dir.Dir()}, {"XDG_CONFIG_HOME", dir.Dir()}, {"DISPLAY", ""},
         {"WAYLAND_DISPLAY", ""}});
    const int status = xmivtest::RunWithReaderGone(
        xmivtest::BinDir() + "/RunXMIV", {"NO_LOADER", "NO_EXIT_MSG", "DEBUG", "SCRIPTS=t.miv"},
        dir.Dir(), env, 2, dir.Native("out.txt"));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dir.Get("out.txt"), "out\n");
}

}  // namespace
