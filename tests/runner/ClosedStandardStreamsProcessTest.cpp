// RunXMIV and XMIVCompiler started with standard input or standard output
// closed (a service manager, a parent that closed them, `>&-`): the first
// file a program opens then gets the closed stream's number. No file the
// program opens may take the stream's place: console text never lands in a
// file (the single-instance lock file is opened first), a line is never read
// from one, and a write or read of the closed stream fails as it does when
// no file is in the way.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "RunProcess.h"
#include "TempDir.h"

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class ClosedStandardStreams : public xmivtest::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        for (const char* d : {"home", "state", "run", "config", "work", "tmp"})
            ASSERT_EQ(mkdir(Native(d).c_str(), 0700), 0);
        env_ = xmivtest::EnvironmentWith(
            {{"HOME", Native("home")},           {"XDG_STATE_HOME", Native("state")},
             {"XDG_RUNTIME_DIR", Native("run")}, {"XDG_CONFIG_HOME", Native("config")},
             {"TMPDIR", Native("tmp")},          {"DISPLAY", ""},
             {"WAYLAND_DISPLAY", ""},            {"XMIV_UI", "batch"}});
    }

    // Runs a program in the work folder with the standard streams named in
    // closed (0, 1, 2) closed; the others are /dev/null (input), out.txt and
    // err.txt of the test folder. Answers the exit status (128 + signal).
    int Run(const std::string& name, const std::vector<std::string>& args,
            const std::vector<int>& closed) {
        const std::string program = xmivtest::BinDir() + "/" + name;
        std::vector<std::string> argText = xmivtest::ArgumentTexts(program, args);
        std::vector<char*> argv = xmivtest::PointerList(argText);
        std::vector<char*> envp = xmivtest::PointerList(env_);
        const std::string outPath = Native("out.txt");
        const std::string errPath = Native("err.txt");
        const std::string work = Native("work");
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int in = ::open("/dev/null", O_RDONLY);
            const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (in < 0 || out < 0 || err < 0 || ::chdir(work.c_str()) != 0) ::_exit(127);
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(err, 2);
            for (int fd : {in, out, err})
                if (fd > 2) ::close(fd);
            for (int fd : closed) ::close(fd);
            ::execve(program.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        if (pid < 0) return -1;
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::vector<std::string> env_;
};

TEST_F(ClosedStandardStreams, ConsoleTextNeverLandsInAFileTheProgramOpened) {
    Put("work/say.miv", "custom 157 \"console text\\n\";\n");
    Put("work/fail.miv", "custom 157 \"console text\\n\";\nno_such_name;\n");
    Put("work/a.miv", "1; 2;\n");
    struct Case {
        const char* program;
        std::vector<std::string> args;
        int closed;
        const char* lock;  // the single-instance lock file, opened first
        const char* log;   // the run's log, in the work folder
        const char* logged;
    };
    const Case cases[] = {
        // Standard output closed: writing to it fails as it does when no file
        // is in the way (RunXMIV's 157 ends the run; the compiler converts,
        // and its failed echo of the log is an error of the run).
        {"RunXMIV", {"NO_EXIT_MSG", "SOLO", "LOG_FILE=run1.log", "SCRIPTS=say.miv"}, 1,
         "run/RUNXMIV.lock", "work/run1.log", "The handle is invalid."},
        {"XMIVCompiler",
         {"BINARY", "SRC_FILES=a.miv", "OUT_FILE=a.bmiv", "LOG_FILE=c.log", "NO_EXIT_MSG"}, 1,
         "run/XMIVCOMPILER.lock", "work/c.log", "*** SUCCESS ***"},
        // Standard error closed: the report of the script's error goes nowhere
        // but the run log; the console text to standard output as ever.
        {"RunXMIV", {"NO_EXIT_MSG", "SOLO", "LOG_FILE=run2.log", "SCRIPTS=fail.miv"}, 2,
         "run/RUNXMIV.lock", "work/run2.log", "NO_DICT_ITEM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + std::string(" with stream ") + std::to_string(c.closed) + " closed");
        const int status = Run(c.program, c.args, {c.closed});
        EXPECT_EQ(Get(c.lock), "");
        EXPECT_EQ(status, 1) << Get("err.txt");
        EXPECT_TRUE(Contains(Get(c.log), c.logged)) << Get(c.log);
        if (c.closed == 2) {
            EXPECT_EQ(Get("out.txt"), "console text\n");
        } else {
            EXPECT_TRUE(Contains(Get("err.txt"), "The handle is invalid.")) << Get("err.txt");
        }
    }
    // The compiler's output is whole: the same as with every stream open.
    ASSERT_EQ(Run("XMIVCompiler",
                  {"BINARY", "SRC_FILES=a.miv", "OUT_FILE=again.bmiv", "LOG_FILE=c2.log",
                   "NO_EXIT_MSG"},
                  {}),
              0)
        << Get("err.txt");
    EXPECT_EQ(Get("work/a.bmiv"), Get("work/again.bmiv"));
}

TEST_F(ClosedStandardStreams, ALineIsNeverReadFromAFileTheProgramOpened) {
    // The lock file that a run with standard input closed opens first holds
    // a line (left there by an earlier run whose standard output was closed).
    Put("run/RUNXMIV.lock", "planted line\n");
    ASSERT_EQ(chmod(Native("run/RUNXMIV.lock").c_str(), 0600), 0);
    Put("work/ask.miv", "custom 157 custom 156 \"? \";\n");
    const int status =
        Run("RunXMIV", {"NO_EXIT_MSG", "SOLO", "LOG_FILE=run.log", "SCRIPTS=ask.miv"}, {0});
    EXPECT_FALSE(Contains(Get("out.txt"), "planted")) << Get("out.txt");
    // Reading the closed input fails as it does when no file is in the way.
    EXPECT_EQ(status, 1) << Get("err.txt");
    EXPECT_TRUE(Contains(Get("err.txt"), "The handle is invalid.")) << Get("err.txt");
    EXPECT_EQ(Get("run/RUNXMIV.lock"), "planted line\n");
}

// A program a script starts gets the streams as the run got them: one
// closed when the run began is closed for it too, not the null device that
// holds its number in the run.
TEST_F(ClosedStandardStreams, AStartedProgramFindsTheStreamsClosed) {
    Put("work/probe.sh",
        "#!/bin/sh\nexec 3> \"$1\"\nfor fd in 0 1 2; do if [ -e /proc/self/fd/$fd ]; then echo \"$fd open\" >&3; "
        "else echo \"$fd closed\" >&3; fi; done\n");
    ASSERT_EQ(chmod(Native("work/probe.sh").c_str(), 0755), 0);
    for (int closed : {0, 1, 2}) {
        SCOPED_TRACE("stream " + std::to_string(closed) + " closed");
        const std::string seen = "seen" + std::to_string(closed) + ".txt";
        Put("work/start.miv", "custom 161 \"" + Native("work/probe.sh") + " " + Native("work/" + seen) + "\";\npop;\n");
        Run("RunXMIV", {"NO_EXIT_MSG", "LOG_FILE=start.log", "SCRIPTS=start.miv"}, {closed});
        std::string expected;
        for (int fd : {0, 1, 2}) expected += std::to_string(fd) + (fd == closed ? " closed\n" : " open\n");
        EXPECT_EQ(Get("work/" + seen), expected) << Get("err.txt");
    }
}

}  // namespace
