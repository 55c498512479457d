// Appending straight through the system (the library log's lines from a
// thread that may not touch the engine): a named pipe that nobody reads
// refuses the append at once instead of holding the calling thread.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/AppendFile.h"
#include "tests/TempDir.h"

namespace {

// The answer of AppendFileAlone in a child process: 1 appended, 0 refused,
// -1 still waiting after a minute (the child is ended then).
int AppendInChild(const std::string& path) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const bool ok = plat::AppendFileAlone(plat::String::FromUtf8(path), "line\n", 5);
        ::_exit(ok ? 1 : 0);
    }
    if (pid < 0) return -2;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

TEST(AppendFileAlone, APipeNobodyReadsIsRefusedAtOnceAndOneWithAReaderGetsTheLine) {
    xmivtest::TempDir dir;
    ASSERT_TRUE(dir.Made());
    const std::string pipe = dir.Native("log.pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(AppendInChild(pipe), 0);

    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(AppendInChild(pipe), 1);
    char got[16] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 5);
    EXPECT_EQ(std::string(got), "line\n");
    ::close(reader);

    // An ordinary file: created, then appended to.
    EXPECT_EQ(AppendInChild(dir.Native("log.txt")), 1);
    EXPECT_EQ(AppendInChild(dir.Native("log.txt")), 1);
    EXPECT_EQ(dir.Get("log.txt"), "line\nline\n");
}

}  // namespace
