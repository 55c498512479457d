// XMIVCompiler on scripts whose brackets of different kinds cross
// ("[ { ] }") many times inside a block, run under a memory limit: the
// translation ends with a syntax error and the program with exit status 1,
// where the number of items statement preparation made used to double with
// every crossing (gigabytes from a few dozen bytes).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "TempDir.h"

#if defined(__SANITIZE_ADDRESS__)
#define XMIV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XMIV_TEST_ASAN 1
#endif
#endif

namespace {

constexpr rlim_t kMemoryLimitMb = 768;

// Runs XMIVCompiler in folder with the arguments, its address space (or,
// under the address sanitizer, whose shadow memory needs a vast address
// space, its resident size) limited to kMemoryLimitMb and its processor
// time to two minutes. Returns the exit status (128 + signal when killed).
int RunCompilerLimited(const std::string& folder, const std::vector<std::string>& args) {
    const std::string program = compilertest::ProgramPath("XMIVCompiler");
    std::vector<std::string> env = {"XMIV_UI=batch", "HOME=" + folder + "/.home", "PATH=/usr/bin:/bin",
                                    "LANG=C.UTF-8", "XDG_RUNTIME_DIR=" + folder};
#ifdef XMIV_TEST_ASAN
    env.push_back("ASAN_OPTIONS=hard_rss_limit_mb=" + std::to_string(kMemoryLimitMb) +
                  ":detect_leaks=0:allocator_may_return_null=1");
#endif
    std::vector<std::string> argText{program};
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argText) argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    const std::string outPath = folder + "/.output";
    const pid_t pid = fork();
    if (pid == 0) {
#ifndef XMIV_TEST_ASAN
        const rlimit memory{kMemoryLimitMb << 20, kMemoryLimitMb << 20};
        setrlimit(RLIMIT_AS, &memory);
#endif
        const rlimit cpu{120, 120};
        setrlimit(RLIMIT_CPU, &cpu);
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || chdir(folder.c_str()) != 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    if (pid < 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string Repeat(const std::string& part, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
}

class CompilerCrossedBrackets : public xmivtest::TempDirTest {};

}  // namespace

TEST_F(CompilerCrossedBrackets, ManyCrossingsEndWithASyntaxError) {
    struct Case {
        const char* name;
        std::string body;
    };
    const Case cases[] = {
        {"crossings", "{" + Repeat("[{]}", 6) + ";} ;\n"},
        {"crossings in a statement", "x := 1 ;\ny := { z := " + Repeat("[{]}", 8) + " ; } ;\n"},
        {"crossings in a branch", "x := 1 ;\nif (x > 0) then { y := 2 ; {" + Repeat("[{]}", 8) + ";} ; } endif ;\n"},
        {"nested crossings", "{" + Repeat("[", 40) + "{]}" + Repeat("{]}", 39) + ";} ;\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put("a.xmiv", "[*::10XMIV-SOURCE-V1::*]\n" + c.body);
        const int status = RunCompilerLimited(Dir(), {"BINARY", "SRC_FILES=a.xmiv", "QUIET_RUN"});
        const std::string output = Get(".output");
        EXPECT_EQ(status, 1) << output;
        EXPECT_NE(output.find("Syntax error"), std::string::npos) << output;
        EXPECT_FALSE(Has("a.bmiv"));
    }
}
