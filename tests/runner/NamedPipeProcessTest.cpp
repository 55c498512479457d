// Pipes in the programs' hands, started as processes: command 151 with its
// append flag (16) writes its bytes into a named pipe (as the shell's ">>"
// does), and a script or a source read from a pipe (standard input, a
// shell's "<(...)", a named pipe) is read to its end; a seek that a pipe
// cannot do had failed both.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "RunProcess.h"
#include "TempDir.h"

using xmivtest::TempDirTest;

namespace {

class NamedPipe : public TempDirTest {
protected:
    std::vector<std::string> Env() const {
        return xmivtest::EnvironmentWith({{"XMIV_UI", "batch"},
                                          {"DISPLAY", ""},
                                          {"WAYLAND_DISPLAY", ""},
                                          {"HOME", Dir()},
                                          {"XDG_STATE_HOME", Dir()},
                                          {"XDG_RUNTIME_DIR", Dir()}});
    }
    // Runs the program in the test folder with standard input a pipe that
    // holds `input` and has no writer left (its end follows the bytes);
    // standard output and standard error go to out.txt and err.txt. The exit
    // status, or -1.
    int RunWithInput(const std::string& program, const std::vector<std::string>& args,
                     const std::string& input) {
        int ends[2];
        if (pipe(ends) != 0) return -1;
        // The input fits the pipe's buffer: written whole before the start.
        if (write(ends[1], input.data(), input.size()) != ssize_t(input.size())) return -1;
        close(ends[1]);
        std::vector<std::string> argText = xmivtest::ArgumentTexts(xmivtest::BinDir() + "/" + program, args);
        std::vector<char*> argv = xmivtest::PointerList(argText);
        std::vector<std::string> envText = Env();
        std::vector<char*> envp = xmivtest::PointerList(envText);
        const std::string out = Native("out.txt");
        const std::string err = Native("err.txt");
        const pid_t pid = fork();
        if (pid == 0) {
            const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (o < 0 || e < 0 || chdir(Dir().c_str()) != 0) _exit(127);
            dup2(ends[0], 0);
            dup2(o, 1);
            dup2(e, 2);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        close(ends[0]);
        if (pid < 0) return -1;
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

TEST_F(NamedPipe, AnAppendOntoANamedPipeWritesItsBytes) {
    const std::string pipe = Native("p.fifo");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    Put("append.miv", "custom 151 16 \"p.fifo\" custom 232 \"added\\n\";\ncustom 157 \"done\\n\";\n");
    // The reading end, open before the run: the bytes wait in the pipe.
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const xmivtest::ProcessResult r = xmivtest::RunProgramWithEnvironment(
        xmivtest::BinDir() + "/RunXMIV",
        {"NO_LOADER", "NO_EXIT_MSG", "LOG_FILE=run.log", "SCRIPTS=append.miv"}, Dir(), Env());
    char buffer[256];
    const ssize_t n = read(reader, buffer, sizeof buffer);
    close(reader);
    EXPECT_EQ(r.status, 0) << r.err << Get("run.log");
    EXPECT_EQ(r.out, "done\n");
    EXPECT_EQ(std::string(buffer, n > 0 ? size_t(n) : 0), "added\n");
    struct stat info {};
    ASSERT_EQ(lstat(pipe.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(NamedPipe, AScriptOrASourceReadFromAPipeIsReadToItsEnd) {
    const std::string script = "[*::10XMIV-SOURCE-V1::*]\ncustom 157 \"from the pipe\\n\" ;\n";
    Put("plain.xmiv", script);
    // Standard input, named as a file: its bytes come through a pipe.
    EXPECT_EQ(RunWithInput("RunXMIV", {"NO_EXIT_MSG", "LOG_FILE=run.log", "SCRIPTS=/dev/stdin"}, script),
              0)
        << Get("err.txt") << Get("run.log");
    EXPECT_EQ(Get("out.txt"), "from the pipe\n");
    EXPECT_EQ(RunWithInput("XMIVCompiler",
                           {"BINARY", "SRC_FILES=/dev/stdin", "OUT_FILE=out.bmiv", "NO_EXIT_MSG",
                            "LOG_FILE=run.log"},
                           script),
              0)
        << Get("err.txt") << Get("run.log");
    // The compiled form is that of the same script in a file.
    const xmivtest::ProcessResult r = xmivtest::RunProgramWithEnvironment(
        xmivtest::BinDir() + "/XMIVCompiler",
        {"BINARY", "SRC_FILES=plain.xmiv", "OUT_FILE=plain.bmiv", "NO_EXIT_MSG", "LOG_FILE=run.log"},
        Dir(), Env());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(Get("out.bmiv").empty());
    EXPECT_EQ(Get("out.bmiv"), Get("plain.bmiv"));
    // A pipe that gives nothing (nobody wrote it) is a file that cannot be
    // read, as before.
    EXPECT_EQ(RunWithInput("RunXMIV", {"NO_EXIT_MSG", "LOG_FILE=run.log", "SCRIPTS=/dev/stdin"}, ""), 1);
    EXPECT_NE(Get("err.txt").find("cannot be read"), std::string::npos) << Get("err.txt");
}


// A device that has no size but gives bytes without end (zeros, random
// bytes) is a file that cannot be read, as a script, a source or an
// inclusion; it had run as an empty script. The null device, which ends at
// once, still reads as an empty file.
class DeviceInput : public NamedPipe {};

TEST_F(DeviceInput, ADeviceThatGivesBytesWithoutEndCannotBeRead) {
    Put("includes.xmiv",
        "[*::10XMIV-SOURCE-V1::*]\n::include \"/dev/zero\"\ncustom 157 \"after the inclusion\\n\" ;\n");
    struct Case {
        std::string program;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"RunXMIV", {"NO_LOADER", "NO_EXIT_MSG", "LOG_FILE=run.log", "SCRIPTS=/dev/zero"}},
        {"RunXMIV", {"NO_LOADER", "NO_EXIT_MSG", "LOG_FILE=run.log", "SCRIPTS=/dev/urandom"}},
        {"RunXMIV", {"NO_LOADER", "NO_EXIT_MSG", "LOG_FILE=run.log", "SCRIPTS=includes.xmiv"}},
        {"XMIVCompiler",
         {"BINARY", "SRC_FILES=/dev/zero", "OUT_FILE=out.bmiv", "NO_EXIT_MSG", "LOG_FILE=run.log"}},
        {"XMIVCompiler",
         {"BINARY", "SRC_FILES=/dev/urandom", "OUT_FILE=out.bmiv", "NO_EXIT_MSG", "LOG_FILE=run.log"}},
    };
    for (const Case& c : cases) {
        std::string line = c.program;
        for (const std::string& a : c.args) line += " " + a;
        SCOPED_TRACE(line);
        std::remove(Native("run.log").c_str());
        const xmivtest::ProcessResult r = xmivtest::RunProgramWithEnvironment(
            xmivtest::BinDir() + "/" + c.program, c.args, Dir(), Env());
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.err.find("cannot be read"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("after the inclusion"), std::string::npos) << r.out;
        EXPECT_FALSE(Has("out.bmiv"));
    }
    // The null device: an empty script and an empty source, as before.
    xmivtest::ProcessResult r = xmivtest::RunProgramWithEnvironment(
        xmivtest::BinDir() + "/RunXMIV",
        {"NO_LOADER", "NO_EXIT_MSG", "LOG_FILE=run.log", "SCRIPTS=/dev/null"}, Dir(), Env());
    EXPECT_EQ(r.status, 0) << r.err;
    r = xmivtest::RunProgramWithEnvironment(
        xmivtest::BinDir() + "/XMIVCompiler",
        {"BINARY", "SRC_FILES=/dev/null", "OUT_FILE=out.bmiv", "NO_EXIT_MSG", "LOG_FILE=run.log"}, Dir(),
        Env());
    EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace

namespace {

// The reason a device or a stream cannot be read reaches the report: the
// refusal raised inside the read kept only "cannot be read".
TEST_F(DeviceInput, TheReportGivesTheReasonADeviceCannotBeRead) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"RunXMIV", {"NO_LOADER", "NO_EXIT_MSG", "LOG_FILE=run.log", "SCRIPTS=/dev/zero"}},
        {"XMIVCompiler",
         {"BINARY", "SRC_FILES=/dev/zero", "OUT_FILE=out.bmiv", "NO_EXIT_MSG", "LOG_FILE=run.log"}},
    };
    for (const auto& [program, args] : cases) {
        SCOPED_TRACE(program);
        std::remove(Native("run.log").c_str());
        const xmivtest::ProcessResult r =
            xmivtest::RunProgramWithEnvironment(xmivtest::BinDir() + "/" + program, args, Dir(), Env());
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.err.find("cannot be read.\n\nSystem Error: Incorrect function."), std::string::npos)
            << r.err;
        if (program == "RunXMIV") {
            EXPECT_NE(Get("run.log").find("System Error: Incorrect function."), std::string::npos)
                << Get("run.log");
        }
    }
}

// A script or a source read from a pipe is read up to a bound: an endless
// stream (a shell's "<(yes)") is refused as too large there instead of
// being read up to 4 GB.
class StreamInput : public NamedPipe {
protected:
    // Runs the program on the named pipe p.fifo while `total` bytes of
    // `fill` are written into it, and ends the pipe after them. The test
    // holds both ends of the pipe, so the program's own opens of it (the
    // checks before the read) neither wait nor end it; writes stop when the
    // program has ended. The exit status; `written` gets the bytes the pipe
    // took.
    int RunOnPipe(const std::string& program, const std::vector<std::string>& args, size_t total,
                  char fill, size_t& written) {
        const std::string path = Native("p.fifo");
        std::remove(path.c_str());
        written = 0;
        if (mkfifo(path.c_str(), 0600) != 0) return -1;
        const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK);
        if (fd < 0) return -1;
        fcntl(fd, F_SETPIPE_SZ, 1 << 20);  // fewer, larger reads where allowed
        const pid_t pid = xmivtest::StartProgram(xmivtest::BinDir() + "/" + program, args, Dir(), Env(),
                                                 Native("out.txt"), Native("err.txt"));
        if (pid == 0) {
            close(fd);
            return -1;
        }
        const std::string block(1 << 20, fill);
        int status = 0;
        bool ended = false;
        while (written < total) {
            const ssize_t n = write(fd, block.data(), std::min(block.size(), total - written));
            if (n > 0) {
                written += size_t(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN) break;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
                break;
            }
            pollfd wait{fd, POLLOUT, 0};
            poll(&wait, 1, 20);
        }
        close(fd);  // the end of the stream, when the program still reads
        if (!ended && waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

TEST_F(StreamInput, AStreamPastTheBoundIsRefusedAsTooLarge) {
    constexpr size_t kBound = size_t{256} << 20;
    // Written beyond the bound, then ended: without the bound the program
    // would read it all and report the bytes as no valid script.
    constexpr size_t kOffered = kBound + (size_t{32} << 20);
    // One program: the compiler's sources are read by the same code, and
    // each run moves a quarter of a gigabyte through the pipe.
    size_t written = 0;
    EXPECT_EQ(RunOnPipe("RunXMIV", {"NO_LOADER", "NO_EXIT_MSG", "LOG_FILE=run.log", "SCRIPTS=p.fifo"},
                        kOffered, '\0', written),
              1);
    const std::string err = Get("err.txt");
    EXPECT_NE(err.find("p.fifo\" cannot be read.\n\nSystem Error: The file size exceeds the limit "
                       "allowed"),
              std::string::npos)
        << err;
    EXPECT_NE(Get("run.log").find("exceeds the limit allowed"), std::string::npos) << Get("run.log");
    // The reader stopped one byte past the bound; the pipe's own buffer may
    // hold a little more.
    EXPECT_GT(written, kBound);
    EXPECT_LT(written, kOffered);
}

}  // namespace
