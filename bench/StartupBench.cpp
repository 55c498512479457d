// Start-up of RunXMIV on an empty script, with the desktop module beside the
// program and without it. The desktop is chosen (XMIV_UI=desktop, Qt's
// offscreen platform), but a run that shows no window must never load the
// module, so both figures should be the same.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// bin/ as built, and a copy of it without the module, each with the empty
// script; made once.
struct Folders {
    // The folder as built, named by XMIV_BENCH_BIN_DIR, with RunXMIV and libxmiv_desktop.so.
    std::string with;
    // A temporary bin folder holding every regular file of `with` except libxmiv_desktop.so.
    std::string without;
    std::string script;
    // Set only once every setup step has been reached; Start skips both benchmarks while it is
    // false.
    bool ok = false;
};

const Folders& Setup() {
    // A function-local static built by a lambda, so the copying happens once however many
    // benchmarks call Setup.
    static Folders f = [] {
        Folders r;
        r.with = XMIV_BENCH_BIN_DIR;
        if (!fs::exists(r.with + "/RunXMIV") || !fs::exists(r.with + "/libxmiv_desktop.so")) return r;
        char templ[] = "/tmp/xmiv-startup-XXXXXX";
        if (!::mkdtemp(templ)) return r;
        std::string root = templ;
        // Static so that the capture-free lambda given to std::atexit, which must convert to a
        // plain function pointer, can still reach the folder.
        static std::string toRemove = root;
        std::atexit([] {
            std::error_code ec;
            // The error_code overload keeps a failed removal from throwing during process exit.
            fs::remove_all(toRemove, ec);
        });
        r.without = root + "/bin";
        fs::create_directories(r.without);
        for (const auto& e : fs::directory_iterator(r.with)) {
            if (e.path().filename() == "libxmiv_desktop.so") continue;
            // Subfolders are not copied; a sibling System folder is copied separately below.
            if (e.is_regular_file()) fs::copy_file(e.path(), r.without / e.path().filename());
        }
        fs::path system = fs::path(r.with).parent_path() / "System";
        // Placed beside the copied bin, as System sits beside the built one, so both programs find
        // it at the same relative place.
        if (fs::exists(system)) fs::copy(system, root + "/System", fs::copy_options::recursive);
        r.script = root + "/empty.xmiv";
        fs::remove(r.script);
        { std::FILE* f = std::fopen(r.script.c_str(), "w"); if (f) std::fclose(f); }
        r.ok = true;
        return r;
    }();
    return f;
}

// Returns the child's exit status, or -1 when spawning fails or the child ends other than by
// exiting (for example by a signal).
int RunOnce(const std::string& folder, const std::string& script) {
    std::string program = folder + "/RunXMIV";
    std::string scripts = "SCRIPTS=" + script;
    std::vector<char*> argv = {program.data(), const_cast<char*>("NO_EXIT_MSG"), scripts.data(), nullptr};
    // The child gets only these three variables, so nothing else from the benchmark's environment
    // can change its start-up.
    std::vector<std::string> env = {"XMIV_UI=desktop", "QT_QPA_PLATFORM=offscreen", "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Stops at the first run that exits with a nonzero status, so one failure marks the whole
// benchmark.
void Start(benchmark::State& state, bool withModule) {
    const Folders& f = Setup();
    if (!f.ok) {
        state.SkipWithError("RunXMIV or the desktop module is not built");
        return;
    }
    const std::string& folder = withModule ? f.with : f.without;
    for (auto _ : state) {
        if (RunOnce(folder, f.script) != 0) {
            state.SkipWithError("RunXMIV failed");
            return;
        }
    }
}

void BM_RunXMIVEmptyScriptWithModule(benchmark::State& state) { Start(state, true); }
void BM_RunXMIVEmptyScriptWithoutModule(benchmark::State& state) { Start(state, false); }

// Real time, because the work happens in the child process and the benchmark's own CPU time would
// miss it.
BENCHMARK(BM_RunXMIVEmptyScriptWithModule)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_RunXMIVEmptyScriptWithoutModule)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace
