// RunXMIV started as a process in a home of its own: private home, state,
// runtime and settings folders and a work folder under the test's
// temporary folder, no display, the batch back end.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "RunProcess.h"
#include "TempDir.h"

namespace xmivtest {

// The custom-command library the runner's tests load (none when it is not
// built).
inline std::string TestLibrary() {
#ifdef XMIV_TESTLIB
    return XMIV_TESTLIB;
#else
    return {};
#endif
}

class RunXMIVHomeTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        for (const char* d : {"home", "state", "run", "config", "work"})
            ASSERT_EQ(mkdir(Native(d).c_str(), 0700), 0);
        program_ = BinDir() + "/RunXMIV";
        env_ = {{"HOME", Native("home")},           {"XDG_STATE_HOME", Native("state")},
                {"XDG_RUNTIME_DIR", Native("run")}, {"XDG_CONFIG_HOME", Native("config")},
                {"DISPLAY", ""},                    {"WAYLAND_DISPLAY", ""},
                {"XMIV_UI", "batch"}};
    }
    // RunXMIV with these arguments in the work folder.
    ProcessResult Run(const std::vector<std::string>& args) {
        return RunProgram(program_, args, Native("work"), env_);
    }

    std::string program_;
    std::map<std::string, std::string> env_;
};

}  // namespace xmivtest
