// A host of libAppXMIV.so whose standard output is a pipe that its reader
// closes early, while a script writes to it through the console commands:
// the write failure is the console error (fatal error 51), answered to
// the host as any fatal error inside a call of the library; the host, which left SIGPIPE at its
// default action, is not ended by it, and its signal mask and the action
// stay as they were.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RunProcess.h"
#include "TempDir.h"

using xmivtest::TempDirTest;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class PipeHost : public TempDirTest {};

}  // namespace

TEST_F(PipeHost, AClosedOutputPipeIsAConsoleErrorNotADeath) {
    ASSERT_EQ(mkdir(Native("work").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(Native("run").c_str(), 0700), 0);
    Put("work/many.miv", "do_for { `pop , `custom 157 \"0123456789abcdef\\n\" } 1 1 200000;\n");
    const std::string build = xmivtest::BinDir() + "/..";
    std::string program = build + "/tests/applib/probe/appxmiv_pipe_host";
    std::string library = build + "/lib/libAppXMIV.so";

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    const std::string errPath = Native("err.txt");
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addchdir_np(&actions, Native("work").c_str());
    // The host starts with SIGPIPE unblocked and at its default action,
    // whatever the test process has.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &pipeOnly);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv{program.data(), library.data(), nullptr};
    std::vector<std::string> envText = xmivtest::EnvironmentWith(
        {{"XDG_RUNTIME_DIR", Native("run")}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""},
         {"XMIV_UI", "batch"}, {"XMIV_PROBE_KEEP", "1"}});
    std::vector<char*> envp;
    for (auto& s : envText) envp.push_back(s.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data()),
              0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(fds[1]);
    std::string got;
    char buffer[256];
    while (got.size() < 1000) {
        const ssize_t n = read(fds[0], buffer, std::min<size_t>(sizeof buffer, 1000 - got.size()));
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(got.size(), 1000u);
    const std::string err = Get("err.txt");
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << err;
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
    EXPECT_TRUE(Contains(err, "api null")) << err;
    EXPECT_TRUE(Contains(err, "SIGPIPE unblocked, default action")) << err;
    EXPECT_TRUE(Contains(err, "host alive")) << err;
    // The console error's code reaches the host as the call's result, as
    // any fatal error inside a call does.
    EXPECT_TRUE(Contains(err, "api null, result 0x00000033")) << err;
}
