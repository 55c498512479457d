// RunXMIV's debugger at a terminal and the signals a person sends: Ctrl-C
// while a command typed at a pause runs, and signals that end the program
// while the debugger reads single keys. The program runs in a
// pseudo-terminal; every wait is bounded, so a program that does not end
// fails the test and is killed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "DebugAtTerminal.h"
#include "PtyChild.h"
#include "TempDir.h"

namespace {

// Echo and line editing on: the mode a shell hands a program.
bool Cooked(const xmivtest::PtyChild& child) {
    struct termios mode {};
    return child.TerminalMode(mode) && (mode.c_lflag & ECHO) != 0 && (mode.c_lflag & ICANON) != 0;
}

int ExecWithoutCore(const std::string& folder) {
    const struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
    return xmivtest::ExecRunXmivAtTerminal(folder, {"NO_LOADER", "NO_EXIT_MSG", "DEBUG", "SCRIPTS=t.miv"});
}

// A command typed after d that never ends: the debugger cannot pause it, so
// Ctrl-C ends the program as it does without a debugger (status 128 + 2),
// and the terminal gets its mode back.
TEST(DebugTerminalSignals, CtrlCEndsAnEndlessCommandTypedAtAPause) {
    xmivtest::TempDir dir;
    ASSERT_TRUE(dir.Made());
    dir.Put("t.miv", "1;\ncustom 157 \"never\\n\";\n");
    const std::string folder = dir.Dir();
    xmivtest::PtyChild child([&] { return ExecWithoutCore(folder); });
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.WaitFor(xmivtest::kDebugPrompt)) << child.Output();
    child.Type("d");
    ASSERT_TRUE(child.WaitFor("Command: ")) << child.Output();
    child.Type("do_while { } { 1 };\n");
    // The key may come before the command has begun: typed again until the
    // program ends, a few times.
    int status = -1;
    for (int attempt = 0; attempt < 5 && status == -1; ++attempt) {
        usleep(300 * 1000);
        child.Type("\x03");
        status = child.WaitStatus(2000);
    }
    ASSERT_NE(status, -1) << "Ctrl-C did not end the endless command\n" << child.Output();
    ASSERT_TRUE(WIFSIGNALED(status)) << status << "\n" << child.Output();
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_EQ(child.Output().find("never"), std::string::npos) << child.Output();
    EXPECT_TRUE(Cooked(child));
}

// SIGTERM, SIGHUP and Ctrl-\ at a pause end the program by the signal; the
// terminal is no longer left without echo and line editing.
TEST(DebugTerminalSignals, ASignalEndingTheProgramAtAPauseGivesTheTerminalItsModeBack) {
    for (const int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signal);
        xmivtest::TempDir dir;
        ASSERT_TRUE(dir.Made());
        dir.Put("t.miv", "1;\n2;\n");
        const std::string folder = dir.Dir();
        xmivtest::PtyChild child([&] { return ExecWithoutCore(folder); });
        ASSERT_TRUE(child.Started());
        ASSERT_TRUE(child.WaitFor(xmivtest::kDebugPrompt)) << child.Output();
        // At the pause the debugger reads single keys.
        EXPECT_FALSE(Cooked(child));
        if (signal == SIGQUIT) child.Type("\x1c");  // Ctrl-\ at the terminal
        else child.Kill(signal);
        const int status = child.WaitStatus(10000);
        ASSERT_NE(status, -1) << child.Output();
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_TRUE(Cooked(child));
    }
}

}  // namespace
