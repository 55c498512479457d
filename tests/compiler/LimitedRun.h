// XMIVCompiler started as a process under resource limits, for the tests
// that show a hostile input ends within bounded time and memory.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ProgramRunner.h"

namespace compilertest {

// Runs XMIVCompiler in folder with the arguments, the batch environment plus
// extraEnv, its processor time limited to cpuSeconds and, when memoryMb is
// not 0, its address space to memoryMb. Standard output and error go to
// folder/.output. Returns the exit status (128 + signal when killed).
inline int RunCompilerLimited(const std::string& folder, const std::vector<std::string>& args,
                              const std::vector<std::string>& extraEnv, rlim_t cpuSeconds,
                              rlim_t memoryMb) {
    const std::string program = ProgramPath("XMIVCompiler");
    std::vector<std::string> env = {"XMIV_UI=batch", "HOME=" + folder + "/.home", "PATH=/usr/bin:/bin",
                                    "LANG=C.UTF-8", "XDG_RUNTIME_DIR=" + folder};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    return xmivtest::RunPrepared(program, args, std::move(env), folder + "/.output", "", [&] {
        if (memoryMb != 0) {
            const rlimit memory{memoryMb << 20, memoryMb << 20};
            setrlimit(RLIMIT_AS, &memory);
        }
        const rlimit cpu{cpuSeconds, cpuSeconds};
        setrlimit(RLIMIT_CPU, &cpu);
        return chdir(folder.c_str()) == 0;
    });
}

}  // namespace compilertest
