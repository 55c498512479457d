// RunXMIV started with a hundred thousand PPDEFS= names, under a limit of
// processor time: every name is defined for "::ifdef" and the run ends
// normally, where defining the names used to walk the whole name list again
// for each name (minutes of processor time for this many).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "RunXMIVHome.h"

namespace {

constexpr rlim_t kCpuSeconds = 60;

class RunnerManyDefinitions : public xmivtest::RunXMIVHomeTest {
protected:
    // RunXMIV with these arguments in the work folder, its processor time
    // limited to kCpuSeconds; standard output and error go to work/.output.
    // Returns the exit status (128 + signal when killed).
    int RunLimited(const std::vector<std::string>& args) {
        std::vector<std::string> argText{program_};
        argText.insert(argText.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& s : argText) argv.push_back(s.data());
        argv.push_back(nullptr);
        std::vector<std::string> envText = xmivtest::EnvironmentWith(env_);
        std::vector<char*> envp;
        for (auto& s : envText) envp.push_back(s.data());
        envp.push_back(nullptr);
        const std::string work = Native("work");
        const std::string outPath = work + "/.output";
        const pid_t pid = fork();
        if (pid == 0) {
            const rlimit cpu{kCpuSeconds, kCpuSeconds};
            setrlimit(RLIMIT_CPU, &cpu);
            const int in = open("/dev/null", O_RDONLY);
            const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (in < 0 || out < 0 || chdir(work.c_str()) != 0) _exit(127);
            dup2(in, 0);
            dup2(out, 1);
            dup2(out, 2);
            execve(program_.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        if (pid < 0) return -1;
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

}  // namespace

TEST_F(RunnerManyDefinitions, EveryNameIsDefined) {
    constexpr int kNames = 100000;
    Put("work/d.xmiv",
        "[*::10XMIV-SOURCE-V1::*]\n"
        "::ifdef N1 ::then custom 157 \"first\\n\" ; ::endif\n"
        "::ifdef N50000 ::then custom 157 \"middle\\n\" ; ::endif\n"
        "::ifdef N100000 ::then custom 157 \"last\\n\" ; ::endif\n"
        "::ifdef N100001 ::then custom 157 \"beyond\\n\" ; ::else custom 157 \"no more\\n\" ; ::endif\n");
    // The arguments are joined with blanks: one quoted value over many
    // arguments, as no single argument may be this long.
    std::vector<std::string> args;
    for (int i = 1; i <= kNames; ++i) args.push_back("N" + std::to_string(i));
    args.front() = "PPDEFS=\"" + args.front();
    args.back() += "\"";
    args.insert(args.end(), {"NO_EXIT_MSG", "LOG_FILE=run.log", "SCRIPTS=d.xmiv"});
    const int status = RunLimited(args);
    const std::string output = Get("work/.output");
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, "first\nmiddle\nlast\nno more\n");
}
