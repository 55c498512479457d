// Starts XMIVCompiler as a process in a folder, with a clean environment
// (batch user interface, HOME inside the test folder), and collects its
// exit status, standard output and standard error.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace compilertest {

struct ProgramResult {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string ProgramPath(const std::string& name) {
    const char* bin = std::getenv("XMIV_BIN_DIR");
    return std::string(bin ? bin : ".") + "/" + name;
}

// Runs a program of bin/ in folder with the arguments; extra environment
// entries ("NAME=value") replace or add to the defaults.
inline ProgramResult RunProgram(const std::string& name, const std::string& folder,
                                const std::vector<std::string>& args,
                                const std::vector<std::string>& env = {}) {
    const std::string program = ProgramPath(name);
    const std::string outPath = folder + "/.stdout";
    const std::string errPath = folder + "/.stderr";
    std::vector<std::string> envStrings = {"XMIV_UI=batch", "HOME=" + folder + "/.home",
                                           
                                           "PATH=/usr/bin:/bin", "LANG=C.UTF-8",
                                           // The single-instance lock of this folder only.
                                           "XDG_RUNTIME_DIR=" + folder};
    for (const auto& e : env) {
        // An entry replaces the default of the same name.
        const std::string name = e.substr(0, e.find('=') + 1);
        std::erase_if(envStrings, [&](const std::string& s) { return s.rfind(name, 0) == 0; });
        envStrings.push_back(e);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    ProgramResult r;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        r.status = WEXITSTATUS(status);
    r.out = ReadAll(outPath);
    r.err = ReadAll(errPath);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return r;
}

inline ProgramResult RunCompiler(const std::string& folder, const std::vector<std::string>& args,
                                 const std::vector<std::string>& env = {}) {
    return RunProgram("XMIVCompiler", folder, args, env);
}

}  // namespace compilertest
