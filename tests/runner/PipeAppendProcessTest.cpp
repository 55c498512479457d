// Command 151 with its append flag (16) onto a file that has no end to
// find, started as a process: a named pipe takes the bytes as they are
// (as the shell's ">>" does), where a seek to its end had failed the write.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "RunProcess.h"
#include "TempDir.h"

using xmivtest::ProcessResult;
using xmivtest::TempDirTest;

namespace {

class PipeAppend : public TempDirTest {};

TEST_F(PipeAppend, AnAppendOntoANamedPipeWritesItsBytes) {
    const std::string pipe = Native("p.fifo");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    Put("append.miv", "custom 151 16 \"p.fifo\" custom 232 \"added\\n\";\ncustom 157 \"done\\n\";\n");
    // The reader waits for the writer's open, then reads to the end.
    std::string got;
    std::thread reader([&] {
        const int fd = open(pipe.c_str(), O_RDONLY);
        if (fd < 0) return;
        char buffer[256];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) got.append(buffer, size_t(n));
        close(fd);
    });
    const ProcessResult r =
        xmivtest::RunProgram(xmivtest::BinDir() + "/RunXMIV",
                             {"NO_LOADER", "NO_EXIT_MSG", "LOG_FILE=run.log", "SCRIPTS=append.miv"},
                             Dir(), {{"XMIV_UI", "batch"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""},
                                     {"HOME", Dir()}, {"XDG_STATE_HOME", Dir()}, {"XDG_RUNTIME_DIR", Dir()}});
    // A reader still waiting (the program never opened the pipe) is let go.
    if (const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) close(fd);
    reader.join();
    EXPECT_EQ(r.status, 0) << r.err << Get("run.log");
    EXPECT_EQ(r.out, "done\n");
    EXPECT_EQ(got, "added\n");
    struct stat info {};
    ASSERT_EQ(lstat(pipe.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

}  // namespace
