// Starts a built program as a process for end-to-end tests: arguments,
// working folder and environment given, standard output and standard error
// captured, the exit status returned. Standard input is /dev/null, so the
// programs take their batch back ends.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace xmivtest {

struct ProcessResult {
    int status = -1;  // the exit status, or 128 + signal
    std::string out;
    std::string err;
};

inline std::string BinDir() {
    const char* dir = std::getenv("XMIV_BIN_DIR");
    return dir ? dir : "";
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The null-ended list of pointers that execve and posix_spawn take for
// argument or environment texts; it points into texts, which must outlive it.
inline std::vector<char*> PointerList(std::vector<std::string>& texts) {
    std::vector<char*> list;
    list.reserve(texts.size() + 1);
    for (auto& s : texts) list.push_back(s.data());
    list.push_back(nullptr);
    return list;
}

// The program's name followed by the arguments: the texts of its argv.
inline std::vector<std::string> ArgumentTexts(const std::string& program,
                                              const std::vector<std::string>& args) {
    std::vector<std::string> texts{program};
    texts.insert(texts.end(), args.begin(), args.end());
    return texts;
}

// This process's environment with env applied: an entry replaces a variable,
// or removes it when its value is empty. Entries are "NAME=value".
inline std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& env) {
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const size_t eq = entry.find('=');
        if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [k, v] : env) {
        if (v.empty()) vars.erase(k);
        else vars[k] = v;
    }
    std::vector<std::string> envText;
    for (const auto& [k, v] : vars) envText.push_back(k + "=" + v);
    return envText;
}

// Starts program with the arguments in the folder and exactly the
// environment entries given, without waiting for it. Standard input is
// /dev/null; standard output and standard error go to the files named
// (created or emptied), or stay this process's own when a name is empty.
// Returns the child's process id, or 0 when it could not be started.
inline pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::string& folder, std::vector<std::string> envText,
                          const std::string& outPath = "", const std::string& errPath = "") {
    std::vector<char*> envp = PointerList(envText);
    std::vector<std::string> argText = ArgumentTexts(program, args);
    std::vector<char*> argv = PointerList(argText);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!outPath.empty())
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!errPath.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The working folder: the child changes into it before the program runs.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Runs program with the arguments and exactly the environment entries given,
// in a child that first calls prepare() (after the fork, before the program
// starts: resource limits, a change of folder; false ends it with status
// 127). Standard input is /dev/null; standard output goes to outPath (created
// or emptied), standard error to errPath, or to outPath too when errPath is
// empty. Returns the exit status (128 + signal when a signal ended it), or -1
// when the child could not be started or waited for.
template <class Prepare>
inline int RunPrepared(const std::string& program, const std::vector<std::string>& args,
                       std::vector<std::string> envText, const std::string& outPath,
                       const std::string& errPath, Prepare prepare) {
    std::vector<std::string> argText = ArgumentTexts(program, args);
    std::vector<char*> argv = PointerList(argText);
    std::vector<char*> envp = PointerList(envText);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err =
            errPath.empty() ? out : ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || !prepare()) ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    if (pid < 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs program with the arguments in the folder and exactly the environment
// entries given, with one standard stream (1 or 2) a pipe whose reader has
// gone (a pager that was closed) and SIGPIPE at its default action; the
// other stream goes to otherPath (created or emptied), standard input is
// /dev/null. Returns the exit status (128 + signal when a signal ended it),
// or -1 when the child could not be started or waited for.
inline int RunWithReaderGone(const std::string& program, const std::vector<std::string>& args,
                             const std::string& folder, std::vector<std::string> envText,
                             int pipedStream, const std::string& otherPath) {
    std::vector<std::string> argText = ArgumentTexts(program, args);
    std::vector<char*> argv = PointerList(argText);
    std::vector<char*> envp = PointerList(envText);
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return -1;
    ::close(pipeEnds[0]);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int other = ::open(otherPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || other < 0 || ::chdir(folder.c_str()) != 0) ::_exit(127);
        ::signal(SIGPIPE, SIG_DFL);
        ::dup2(in, 0);
        ::dup2(pipedStream == 1 ? pipeEnds[1] : other, 1);
        ::dup2(pipedStream == 1 ? other : pipeEnds[1], 2);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    if (pid < 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs program with the arguments in the folder and exactly the environment
// entries given ("NAME=value"). Output goes through files in a private
// temporary folder of its own, removed afterwards: test programs that run in
// parallel may start programs in one folder (the source tree's examples), so
// files in that folder would be shared between them.
inline ProcessResult RunProgramWithEnvironment(const std::string& program,
                                               const std::vector<std::string>& args,
                                               const std::string& folder,
                                               std::vector<std::string> envText) {
    const char* tmp = std::getenv("TMPDIR");
    std::string outFolder = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/xmivtest-run-XXXXXX";
    ProcessResult result;
    if (::mkdtemp(outFolder.data()) == nullptr) {
        result.err = "cannot make a folder for the program's output";
        return result;
    }
    const std::string outPath = outFolder + "/stdout";
    const std::string errPath = outFolder + "/stderr";
    if (const pid_t pid = StartProgram(program, args, folder, std::move(envText), outPath, errPath)) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    result.out = ReadAll(outPath);
    result.err = ReadAll(errPath);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    rmdir(outFolder.c_str());
    return result;
}

// Runs program with the arguments in the folder; env entries replace (or,
// with an empty value, remove) variables of this process's environment.
inline ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::string& folder,
                                const std::map<std::string, std::string>& env) {
    return RunProgramWithEnvironment(program, args, folder, EnvironmentWith(env));
}

}  // namespace xmivtest
