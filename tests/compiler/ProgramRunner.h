// Starts XMIVCompiler as a process in a folder, with a clean environment
// (batch user interface, HOME inside the test folder), and collects its
// exit status, standard output and standard error.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "RunProcess.h"

namespace compilertest {

using ProgramResult = xmivtest::ProcessResult;
using xmivtest::ReadAll;

inline std::string ProgramPath(const std::string& name) {
    const char* bin = std::getenv("XMIV_BIN_DIR");
    return std::string(bin ? bin : ".") + "/" + name;
}

// Runs a program of bin/ in folder with the arguments; extra environment
// entries ("NAME=value") replace or add to the defaults.
inline ProgramResult RunProgram(const std::string& name, const std::string& folder,
                                const std::vector<std::string>& args,
                                const std::vector<std::string>& env = {}) {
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
    return xmivtest::RunProgramWithEnvironment(ProgramPath(name), args, folder,
                                               std::move(envStrings));
}

inline ProgramResult RunCompiler(const std::string& folder, const std::vector<std::string>& args,
                                 const std::vector<std::string>& env = {}) {
    return RunProgram("XMIVCompiler", folder, args, env);
}

}  // namespace compilertest
