// Named pipes in the programs' hands, started as processes: command 151
// with its append flag (16) writes its bytes into one (as the shell's ">>"
// does), and a script or a source read from one (or from standard input,
// or a shell's "<(...)") is read to its end; a seek that a pipe cannot do
// had failed both.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "RunProcess.h"
#include "TempDir.h"

using xmivtest::ProcessResult;
using xmivtest::TempDirTest;

namespace {

class NamedPipe : public TempDirTest {
protected:
    std::map<std::string, std::string> Env() const {
        return {{"XMIV_UI", "batch"}, {"DISPLAY", ""},           {"WAYLAND_DISPLAY", ""},
                {"HOME", Dir()},      {"XDG_STATE_HOME", Dir()}, {"XDG_RUNTIME_DIR", Dir()}};
    }
};

TEST_F(NamedPipe, AnAppendOntoANamedPipeWritesItsBytes) {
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
                             Dir(), Env());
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

TEST_F(NamedPipe, AScriptOrASourceReadFromANamedPipeIsReadToItsEnd) {
    const std::string pipe = Native("p.xmiv");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string script = "[*::10XMIV-SOURCE-V1::*]\ncustom 157 \"from the pipe\\n\" ;\n";
    Put("plain.xmiv", script);
    struct Case {
        std::string program;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"RunXMIV", {"NO_EXIT_MSG", "LOG_FILE=run.log", "SCRIPTS=p.xmiv"}},
        {"XMIVCompiler",
         {"BINARY", "SRC_FILES=p.xmiv", "OUT_FILE=out.bmiv", "NO_EXIT_MSG", "LOG_FILE=run.log"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        // The writer waits for the reader's open, then writes the script.
        std::thread writer([&] {
            const int fd = open(pipe.c_str(), O_WRONLY);
            if (fd < 0) return;
            EXPECT_EQ(write(fd, script.data(), script.size()), ssize_t(script.size()));
            close(fd);
        });
        const ProcessResult r =
            xmivtest::RunProgram(xmivtest::BinDir() + "/" + c.program, c.args, Dir(), Env());
        // A writer still waiting (the program never opened the pipe) is let go.
        if (const int fd = open(pipe.c_str(), O_RDONLY | O_NONBLOCK); fd >= 0) close(fd);
        writer.join();
        EXPECT_EQ(r.status, 0) << r.err << Get("run.log");
        if (c.program == "RunXMIV") {
            EXPECT_EQ(r.out, "from the pipe\n");
        }
    }
    // The compiled form is that of the same script in a file.
    const ProcessResult r = xmivtest::RunProgram(
        xmivtest::BinDir() + "/XMIVCompiler",
        {"BINARY", "SRC_FILES=plain.xmiv", "OUT_FILE=plain.bmiv", "NO_EXIT_MSG", "LOG_FILE=run.log"},
        Dir(), Env());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(Get("out.bmiv").empty());
    EXPECT_EQ(Get("out.bmiv"), Get("plain.bmiv"));
}

}  // namespace
