// The process service: command lines split by the Windows rules, programs
// found without looking in the current folder, children started without a
// shell, waited for through the injectable clock, and always reaped.
//
// The children are /bin/true, /bin/sleep and /bin/sh -c with short scripts;
// a manual clock makes every time-out pass at once, and children that would
// run on are ended by their ids.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Process.h"

namespace {

std::vector<std::string> Split(const char16_t* line) {
    std::vector<std::string> out;
    for (const plat::String& arg : plat::SplitCommandLine(plat::String(line)))
        out.push_back(arg.ToUtf8());
    return out;
}

using Args = std::vector<std::string>;

TEST(ProcessTest, CommandLinesSplitByTheWindowsRules) {
    struct Case {
        const char16_t* line;
        Args expected;
    } cases[] = {
        {u"prog a b", {"prog", "a", "b"}},
        {u"  prog \t a\tb  ", {"prog", "a", "b"}},
        {u"", {}},
        {u" \t ", {}},
        // The program has no escapes; a quoted one runs to the next quote.
        {u"\"C:\\Program Files\\x.exe\" arg", {"C:\\Program Files\\x.exe", "arg"}},
        {u"\"prog with space\"x y", {"prog with space", "x", "y"}},
        {u"pr\\\"og a", {"pr\\\"og", "a"}},
        {u"\"unclosed program", {"unclosed program"}},
        // Arguments: quoting and backslashes.
        {u"p \"a b\" c", {"p", "a b", "c"}},
        {u"p a\\b c\\\\d", {"p", "a\\b", "c\\\\d"}},
        {u"p a\\\"b", {"p", "a\"b"}},
        {u"p a\\\\\\\"b", {"p", "a\\\"b"}},
        {u"p a\\\\\"b c\"", {"p", "a\\b c"}},
        {u"p \"\" x", {"p", "", "x"}},
        {u"p \"a\"\"b\"", {"p", "a\"b"}},
        {u"p a\"b c\"d", {"p", "ab cd"}},
        {u"p \"open arg", {"p", "open arg"}},
        {u"p \"tab\there\"", {"p", "tab\there"}},
        {u"p ;|&$x `y`", {"p", ";|&$x", "`y`"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Split(c.line), c.expected) << plat::String(c.line).ToUtf8();
    }
}

// Sets PATH for the scope of a test.
class ScopedPath {
public:
    explicit ScopedPath(const std::string& value) {
        if (const char* old = std::getenv("PATH")) {
            had_ = true;
            old_ = old;
        }
        setenv("PATH", value.c_str(), 1);
    }
    ~ScopedPath() {
        if (had_)
            setenv("PATH", old_.c_str(), 1);
        else
            unsetenv("PATH");
    }

private:
    bool had_ = false;
    std::string old_;
};

TEST(ProcessTest, ProgramsAreFoundInAbsoluteSearchFoldersOnly) {
    xmivtest::TempDir dir;
    ASSERT_TRUE(dir.Made());
    dir.Put("quebec-tool", "#!/bin/sh\nexit 0\n");
    ASSERT_EQ(chmod(dir.Native("quebec-tool").c_str(), 0755), 0);
    dir.Put("quebec-plain", "data");
    ASSERT_EQ(chmod(dir.Native("quebec-plain").c_str(), 0644), 0);

    // The same folder named relative to the current folder is not searched.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::string relative;
    for (const char* p = cwd; *p; ++p)
        if (*p == '/' && p[1] != 0) relative += "../";
    relative += dir.Dir().substr(1);

    std::string found;
    {
        ScopedPath path(":.:" + relative);
        EXPECT_EQ(plat::FindProgram(u"quebec-tool", found), plat::ERROR_FILE_NOT_FOUND);
        EXPECT_TRUE(found.empty());
    }
    {
        ScopedPath path("relative/bin::" + dir.Dir());
        EXPECT_EQ(plat::FindProgram(u"quebec-tool", found), 0u);
        EXPECT_EQ(found, dir.Native("quebec-tool"));
        EXPECT_EQ(plat::FindProgram(u"quebec-plain", found), plat::ERROR_ACCESS_DENIED);
        EXPECT_EQ(plat::FindProgram(u"quebec-none", found), plat::ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(plat::FindProgram(u"", found), plat::ERROR_FILE_NOT_FOUND);
    }
    // A name with a folder part is taken as it is ("\" reads as "/").
    EXPECT_EQ(plat::FindProgram(u"./x/y", found), 0u);
    EXPECT_EQ(found, "./x/y");
    EXPECT_EQ(plat::FindProgram(u"sub\\prog", found), 0u);
    EXPECT_EQ(found, "sub/prog");
}

class ProcessRunTest : public ::testing::Test {
protected:
    // Runs a command line to its end and answers its exit code.
    uint32_t ExitCodeOf(const char16_t* line) {
        plat::Process process;
        EXPECT_EQ(process.Start(plat::String(line)), 0u) << plat::String(line).ToUtf8();
        EXPECT_EQ(process.Wait(plat::INFINITE), plat::Process::kEnded);
        uint32_t code = 12345;
        EXPECT_TRUE(process.GetExitCode(code));
        EXPECT_TRUE(process.HasEnded());
        return code;
    }
    // Ends the children that went on running without their Process objects.
    static void EndAbandoned() {
        for (pid_t pid : plat::AbandonedProcessIds()) kill(pid, SIGKILL);
        for (int i = 0; i < 1000000 && plat::ReapAbandoned() != 0; ++i) sched_yield();
    }

    plat::ManualClock clock;
    plat::ScopedClock scoped{&clock};
};

TEST_F(ProcessRunTest, ExitCodesAreRead) {
    EXPECT_EQ(ExitCodeOf(u"/bin/true"), 0u);
    EXPECT_EQ(ExitCodeOf(u"/bin/false"), 1u);
    EXPECT_EQ(ExitCodeOf(u"/bin/sh -c \"exit 7\""), 7u);
    EXPECT_EQ(ExitCodeOf(u"/bin/sh -c \"exit 255\""), 255u);
    // A signal gives 128 + its number.
    EXPECT_EQ(ExitCodeOf(u"/bin/sh -c \"kill -9 $$\""), 128u + 9u);
    // A bare name is found in PATH.
    EXPECT_EQ(ExitCodeOf(u"true"), 0u);
}

TEST_F(ProcessRunTest, ArgumentsArriveWithoutAShell) {
    // The script checks what it was given: "a b", an empty argument, and a
    // text that a shell would have taken apart.
    EXPECT_EQ(ExitCodeOf(u"/bin/sh -c "
                         u"\"[ \\\"$1\\\" = 'a b' ] && [ -z \\\"$2\\\" ] && "
                         u"[ \\\"$3\\\" = 'x;exit 3' ] && [ $# = 3 ]\" "
                         u"zero \"a b\" \"\" \"x;exit 3\""),
              0u);
    EXPECT_EQ(ExitCodeOf(u"/bin/true ; exit 3"), 0u);
}

TEST_F(ProcessRunTest, OpenFilesAreNotInherited) {
    const int fd = open("/dev/null", O_RDONLY);  // no close-on-exec
    ASSERT_GE(fd, 3);
    const std::string line =
        "/bin/sh -c \"[ ! -e /proc/self/fd/" + std::to_string(fd) + " ]\"";
    EXPECT_EQ(ExitCodeOf(plat::String::FromUtf8(line).c_str()), 0u);
    close(fd);
}

TEST_F(ProcessRunTest, StartFailuresGiveTheWindowsNumbers) {
    xmivtest::TempDir dir;
    ASSERT_TRUE(dir.Made());
    dir.Put("plain", "data");
    ASSERT_EQ(chmod(dir.Native("plain").c_str(), 0644), 0);
    const std::string plain = dir.Native("plain");
    const std::string folder = dir.Dir();
    struct Case {
        const char16_t* line;
        uint32_t expected;
    } cases[] = {
        {u"/no/such/program-quebec", plat::ERROR_FILE_NOT_FOUND},
        {u"no-such-program-quebec arg", plat::ERROR_FILE_NOT_FOUND},
        {u"", plat::ERROR_FILE_NOT_FOUND},
        {nullptr, plat::ERROR_ACCESS_DENIED},  // a file that may not be run
        {nullptr, plat::ERROR_ACCESS_DENIED},  // a folder
    };
    const plat::String plainLine = plat::String::FromUtf8(plain);
    const plat::String folderLine = plat::String::FromUtf8(folder);
    cases[3].line = plainLine.c_str();
    cases[4].line = folderLine.c_str();
    for (const Case& c : cases) {
        plat::Process process;
        plat::SetLastError(0);
        EXPECT_EQ(process.Start(plat::String(c.line)), c.expected) << plat::String(c.line).ToUtf8();
        EXPECT_EQ(plat::GetLastError(), c.expected);
        EXPECT_FALSE(process.IsStarted());
        uint32_t code = 77;
        EXPECT_FALSE(process.GetExitCode(code));
        EXPECT_EQ(code, 77u);
        EXPECT_EQ(process.Wait(0), plat::Process::kFailed);
    }
}

TEST_F(ProcessRunTest, TimeOutsPassOnTheClockWithoutEndingTheChild) {
    plat::Process process;
    ASSERT_EQ(process.Start(plat::String(u"/bin/sleep 30")), 0u);
    EXPECT_EQ(process.Wait(0), plat::Process::kTimedOut);
    const uint64_t slept = clock.TotalSlept();
    EXPECT_EQ(process.Wait(50, 10), plat::Process::kTimedOut);
    EXPECT_EQ(clock.TotalSlept() - slept, 50u);
    uint32_t code = 0;
    ASSERT_TRUE(process.GetExitCode(code));
    EXPECT_EQ(code, plat::STILL_ACTIVE);
    EXPECT_FALSE(process.HasEnded());

    ASSERT_EQ(kill(process.GetId(), SIGTERM), 0);
    EXPECT_EQ(process.Wait(plat::INFINITE), plat::Process::kEnded);
    ASSERT_TRUE(process.GetExitCode(code));
    EXPECT_EQ(code, 128u + SIGTERM);
}

TEST_F(ProcessRunTest, ChildrenLeftRunningAreReapedLater) {
    pid_t running = -1;
    pid_t ended = -1;
    {
        plat::Process sleeper;
        ASSERT_EQ(sleeper.Start(plat::String(u"/bin/sleep 30")), 0u);
        running = sleeper.GetId();
        plat::Process quick;
        ASSERT_EQ(quick.Start(plat::String(u"/bin/true")), 0u);
        ended = quick.GetId();
    }
    std::vector<pid_t> ids = plat::AbandonedProcessIds();
    EXPECT_NE(std::find(ids.begin(), ids.end(), running), ids.end());
    EndAbandoned();
    EXPECT_EQ(plat::ReapAbandoned(), 0u);
    // Both are gone: no zombie is left behind.
    EXPECT_NE(kill(running, 0), 0);
    for (int i = 0; i < 1000000 && kill(ended, 0) == 0; ++i) {
        plat::ReapAbandoned();
        sched_yield();
    }
    EXPECT_NE(kill(ended, 0), 0);
}

}  // namespace
