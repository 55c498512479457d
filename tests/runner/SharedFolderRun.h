// A temporary folder laid out for runs beside files that another local user
// planted: the user's own home, state, runtime and configuration folders
// (0700), a working folder "work" holding fail.miv (it ends with
// FEW_STACK_ARGS) and "tmp", shared as /tmp is (sticky, world-writable).
// The programs run in "work" with those folders and without a desktop.
// Skipped where no second user can be had to plant files.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "LocalUsers.h"
#include "RunProcess.h"
#include "TempDir.h"

namespace xmivtest {

class SharedFolderRunTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        std::string why;
        if (!GetPlanter(&planter_, &why)) GTEST_SKIP() << why;
        ASSERT_EQ(::chmod(Dir().c_str(), 0755), 0);
        for (const char* d : {"home", "state", "run", "config", "work"})
            ASSERT_EQ(::mkdir(Native(d).c_str(), 0700), 0);
        ASSERT_TRUE(MakeSharedFolder(Native("tmp")));
        env_ = {{"HOME", Native("home")},         {"XDG_STATE_HOME", Native("state")},
                {"XDG_RUNTIME_DIR", Native("run")}, {"XDG_CONFIG_HOME", Native("config")},
                {"DISPLAY", ""},                   {"WAYLAND_DISPLAY", ""},
                {"XMIV_UI", "batch"}};
        Put("work/fail.miv", "custom 17 196611;\n");  // FEW_STACK_ARGS
    }
    // One of the programs of bin/, run in "work".
    ProcessResult Run(const std::string& program, const std::vector<std::string>& args) {
        return RunProgram(BinDir() + "/" + program, args, Native("work"), env_);
    }
    static bool Contains(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

    LocalUser planter_;
    std::map<std::string, std::string> env_;
};

}  // namespace xmivtest
