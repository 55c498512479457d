// RunXMIV's debugger in batch form (and at a terminal until the stack is
// asked for) does not format the object stack at every step: a step costs
// no more for a deep stack of large values than for a shallow one, so a deep
// recursion under DEBUG runs in time that grows with its depth, not with its
// square. The stack a person asks for with the t key is the one at the pause,
// also after a command typed at that pause.
#include <gtest/gtest.h>

#include <sys/resource.h>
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

struct Finished {
    int status = -1;   // the exit status, or 128 + signal
    long peakKb = -1;  // the peak resident size
};

// RunXMIV in the folder, batch user interface, its processor time bounded
// (a run that formats the whole stack at every step would otherwise go on
// for minutes before it fails the test).
Finished RunBatch(const xmivtest::TempDir& dir, const std::vector<std::string>& args) {
    std::vector<std::string> env = xmivtest::EnvironmentWith(
        {{"XMIV_UI", "batch"}, {"HOME", dir.Dir()}, {"XDG_RUNTIME_DIR", dir.Dir()},
         {"XDG_STATE_HOME", dir.Dir()}, {"XDG_CONFIG_HOME", dir.Dir()}, {"DISPLAY", ""},
         {"WAYLAND_DISPLAY", ""}, {"ASAN_OPTIONS", "detect_leaks=0"}});
    Finished done;
    const pid_t pid = xmivtest::StartProgram(xmivtest::BinDir() + "/RunXMIV", args, dir.Dir(), env,
                                             dir.Native("out.txt"), dir.Native("err.txt"));
    if (pid == 0) return done;
    const rlimit cpu{60, 60};
    ::prlimit(pid, RLIMIT_CPU, &cpu, nullptr);
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) return done;
    done.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    done.peakKb = usage.ru_maxrss;
    return done;
}

// A sequence that displays as about 32 MB of text (some 250 texts of 65,536
// units, nested eight deep), passed down a short recursion so that it stays
// on the object stack for a few hundred steps. The trace shows the sequence
// by its address only.
constexpr const char* kLargeStack =
    "[*::10XMIV-SOURCE-V1::*]\n"
    "t := \"0123456789abcdef\" ;\n"
    "do i from 1 to 12 { t := (t + t) ; } ;\n"
    "l := [ t ] ;\n"
    "do i from 1 to 8 { l := [ l l ] ; } ;\n"
    "down := fnt: (n s) { if (n < 1) then { 0 ; exitdo ; } endif ; (down((n - 1) s) + 1) ; } ;\n"
    "r := down(3 l) ;\n"
    "if not (r = 3) then { custom 17 196612 ; } endif ;\n"
    "custom 157 \"done\\n\" ;\n";

TEST(DebugStackCostProcessTest, ABatchStepDoesNotFormatTheWholeStack) {
    xmivtest::TempDir dir;
    ASSERT_TRUE(dir.Made());
    dir.Put("large.xmiv", kLargeStack);

    const Finished plain = RunBatch(dir, {"NO_EXIT_MSG", "SCRIPTS=large.xmiv"});
    ASSERT_EQ(plain.status, 0) << dir.Get("err.txt");
    ASSERT_EQ(dir.Get("out.txt"), "done\n");

    const Finished debugged = RunBatch(dir, {"NO_EXIT_MSG", "DEBUG", "SCRIPTS=large.xmiv"});
    EXPECT_EQ(debugged.status, 0);
    EXPECT_EQ(dir.Get("out.txt"), "done\n");
    const std::string trace = dir.Get("err.txt");
    EXPECT_NE(trace.find("*** BREAK: :*** FINISH ***"), std::string::npos);
    // One formatting of the stack would hold the 32 MB text twice (the
    // line and the stack text); the debugged run may only add its trace.
    EXPECT_LT(debugged.peakKb - plain.peakKb, 16 * 1024)
        << "plain " << plain.peakKb << " KB, debugged " << debugged.peakKb << " KB";
}

// The stack asked for at a pause, before and after a command typed there
// changed it, and at the next pause.
TEST(DebugStackCostProcessTest, TheStackAskedForIsTheOneAtThePause) {
    xmivtest::TempDir dir;
    ASSERT_TRUE(dir.Made());
    dir.Put("t.miv", "1; 2;\n3;\n");
    const std::string folder = dir.Dir();
    xmivtest::PtyChild child(
        [&] { return xmivtest::ExecRunXmivAtTerminal(folder, {"NO_LOADER", "NO_EXIT_MSG", "DEBUG", "SCRIPTS=t.miv"}); });
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.WaitFor(xmivtest::kDebugPrompt)) << child.Output();
    child.Type("s");
    ASSERT_TRUE(child.WaitFor(xmivtest::kDebugPrompt)) << child.Output();
    child.Type("s");
    ASSERT_TRUE(child.WaitFor("  0  EXEC: INT:1")) << child.Output();
    ASSERT_TRUE(child.WaitFor(xmivtest::kDebugPrompt)) << child.Output();
    child.Type("t");
    ASSERT_TRUE(child.WaitFor("Stack:\r\n\u00AB\u00BB\r\n-----")) << child.Output();
    ASSERT_TRUE(child.WaitFor(xmivtest::kDebugPrompt)) << child.Output();
    child.Type("d");
    ASSERT_TRUE(child.WaitFor("Command: ")) << child.Output();
    child.Type("7;\n");
    ASSERT_TRUE(child.WaitFor(xmivtest::kDebugPrompt)) << child.Output();
    child.Type("t");
    ASSERT_TRUE(child.WaitFor("Stack:\r\n7\r\n\u00AB\u00BB\r\n-----")) << child.Output();
    ASSERT_TRUE(child.WaitFor(xmivtest::kDebugPrompt)) << child.Output();
    child.Type("s");
    ASSERT_TRUE(child.WaitFor("  0  EXEC: INT:2")) << child.Output();
    ASSERT_TRUE(child.WaitFor(xmivtest::kDebugPrompt)) << child.Output();
    child.Type("t");
    ASSERT_TRUE(child.WaitFor("Stack:\r\n1\r\n7\r\n\u00AB\u00BB\r\n-----")) << child.Output();
    ASSERT_TRUE(child.WaitFor(xmivtest::kDebugPrompt)) << child.Output();
    child.Type("c");
    ASSERT_TRUE(child.WaitFor("*** BREAK: :*** FINISH ***")) << child.Output();
    ASSERT_TRUE(child.WaitFor(xmivtest::kDebugPrompt)) << child.Output();
    child.Type("c");
    EXPECT_EQ(child.Wait(), 0) << child.Output();
}

}  // namespace
