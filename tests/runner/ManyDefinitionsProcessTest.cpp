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
        const std::string work = Native("work");
        return xmivtest::RunPrepared(program_, args, xmivtest::EnvironmentWith(env_), work + "/.output", "",
                                     [&] {
                                         const rlimit cpu{kCpuSeconds, kCpuSeconds};
                                         setrlimit(RLIMIT_CPU, &cpu);
                                         return chdir(work.c_str()) == 0;
                                     });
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
