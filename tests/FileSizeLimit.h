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
    const std::string outPath = folder + "/.stdout";
    const std::string errPath = folder + "/.stderr";
    ProcessResult result;
    result.status = RunPrepared(program, args, std::move(envText), outPath, errPath, [&] {
        const rlimit limit{limitBytes, limitBytes};
        return ::chdir(folder.c_str()) == 0 && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    });
    result.out = ReadAll(outPath);
    result.err = ReadAll(errPath);
    ::unlink(outPath.c_str());
    ::unlink(errPath.c_str());
    return result;
}

}  // namespace xmivtest
