// Pipes in the programs' hands, started as processes: command 151 with its
// append flag (16) writes its bytes into a named pipe (as the shell's ">>"
// does), and a script or a source read from a pipe (standard input, a
// shell's "<(...)", a named pipe) is read to its end; a seek that a pipe
// cannot do had failed both.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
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
