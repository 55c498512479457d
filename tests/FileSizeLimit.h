// Starts a built program as a process under a file-size limit
// (RLIMIT_FSIZE, what `ulimit -f` sets): a write past it raises SIGXFSZ,
// which ends a process that does not expect it. Its standard output and
// error go to files in the folder, so the limit holds for them too (as for
// `program > file`).
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "RunProcess.h"

namespace xmivtest {

// Runs program with the arguments in folder with exactly the environment
// entries given ("NAME=value"), no file of it growing past limitBytes.
// Standard input is /dev/null. Returns the exit status (128 + signal when a
// signal ended it), the output and the error output.
inline ProcessResult RunProgramWithFileSizeLimit(const std::string& program,
                                                 const std::vector<std::string>& args,
                                                 const std::string& folder,
                                                 std::vector<std::string> envText,
                                                 rlim_t limitBytes) {
    std::vector<std::string> argText = ArgumentTexts(program, args);
    std::vector<char*> argv = PointerList(argText);
    std::vector<char*> envp = PointerList(envText);
    const std::string outPath = folder + "/.stdout";
    const std::string errPath = folder + "/.stderr";
    ProcessResult result;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const rlimit limit{limitBytes, limitBytes};
        if (in < 0 || out < 0 || err < 0 || ::chdir(folder.c_str()) != 0 ||
            ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    if (pid > 0) {
        int status = 0;
        if (::waitpid(pid, &status, 0) == pid)
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    result.out = ReadAll(outPath);
    result.err = ReadAll(errPath);
    ::unlink(outPath.c_str());
    ::unlink(errPath.c_str());
    return result;
}

}  // namespace xmivtest
