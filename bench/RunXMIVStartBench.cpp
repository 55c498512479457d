// RunXMIV's whole-process time: the program started, an empty script run
// and the process ended, as a shell or a build step would meet it. Standard
// input and output are /dev/null, so the batch back ends serve and no
// report waits. The program is <bench folder>/../bin/RunXMIV, or the one
// in $XMIV_BIN_DIR.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::string ProgramPath() {
    if (const char* dir = std::getenv("XMIV_BIN_DIR")) return std::string(dir) + "/RunXMIV";
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "RunXMIV";
    std::string path(self, static_cast<size_t>(n));
    path = path.substr(0, path.rfind('/'));
    return path.substr(0, path.rfind('/')) + "/bin/RunXMIV";
}

// Runs the program once; false when it could not be started or failed.
bool RunOnce(const std::string& program, std::vector<std::string> args) {
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string EmptyScript() {
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/xmiv-bench-empty.miv";
    std::ofstream(path, std::ios::binary).flush();
    return path;
}

// An empty script without the loader script: start-up, one empty run and
// the exit.
void BM_RunXMIV_EmptyScript(benchmark::State& state) {
    const std::string program = ProgramPath();
    const std::string script = "SCRIPTS=" + EmptyScript();
    for (auto _ : state) {
        if (!RunOnce(program, {"NO_LOADER", "NO_EXIT_MSG", script})) {
            state.SkipWithError("RunXMIV did not run");
            break;
        }
    }
}
BENCHMARK(BM_RunXMIV_EmptyScript)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with the default loader script (the run-time library loaded).
void BM_RunXMIV_EmptyScriptWithLoader(benchmark::State& state) {
    const std::string program = ProgramPath();
    const std::string script = "SCRIPTS=" + EmptyScript();
    for (auto _ : state) {
        if (!RunOnce(program, {"NO_EXIT_MSG", script})) {
            state.SkipWithError("RunXMIV did not run");
            break;
        }
    }
}
BENCHMARK(BM_RunXMIV_EmptyScriptWithLoader)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: starting a program that does nothing.
void BM_StartTrue(benchmark::State& state) {
    for (auto _ : state) RunOnce("/bin/true", {});
}
BENCHMARK(BM_StartTrue)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
