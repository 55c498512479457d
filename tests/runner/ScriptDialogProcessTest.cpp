// Script dialogs end to end: RunXMIV started as a process on the dialog
// example, without windows (batch: the run ends with -1), on the desktop
// module with Qt's offscreen platform driven by the autopilot (the entered
// values printed), and with a failing command handler (exit status 1, the
// error in the run log).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "RunProcess.h"
#include "TempDir.h"

using xmivtest::ProcessResult;

namespace {

std::string SourceDir() {
    const char* dir = std::getenv("XMIV_SOURCE_DIR");
    return dir != nullptr ? dir : ".";
}

class ScriptDialogProcess : public xmivtest::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        for (const char* d : {"home", "state", "run", "config", "work"})
            ASSERT_EQ(mkdir(Native(d).c_str(), 0700), 0);
        env_ = {{"HOME", Native("home")},         {"XDG_STATE_HOME", Native("state")},
                {"XDG_RUNTIME_DIR", Native("run")}, {"XDG_CONFIG_HOME", Native("config")},
                {"DISPLAY", ""},                   {"WAYLAND_DISPLAY", ""},
                {"XMIV_UI", "batch"}};
        example_ = xmivtest::ReadAll(SourceDir() + "/examples/dialog.xmiv");
        ASSERT_FALSE(example_.empty());
    }
    ProcessResult Run(const std::vector<std::string>& args) {
        return xmivtest::RunProgram(xmivtest::BinDir() + "/RunXMIV", args, Native("work"), env_);
    }
    bool Desktop(const std::string& steps) {
        if (!std::filesystem::exists(xmivtest::BinDir() + "/libxmiv_desktop.so")) return false;
        env_["XMIV_UI"] = "desktop";
        env_["QT_QPA_PLATFORM"] = "offscreen";
        env_["XMIV_DESKTOP_STEPS"] = steps;
        // Qt's own allocations kept for the life of the process are not leaks.
        env_["LSAN_OPTIONS"] = "suppressions=" + SourceDir() + "/tests/desktop/lsan.supp";
        return true;
    }

    std::map<std::string, std::string> env_;
    std::string example_;
};

TEST_F(ScriptDialogProcess, WithoutWindowsTheRunEndsWithMinusOne) {
    const ProcessResult r = Run({"NO_EXIT_MSG", "SCRIPTS=" + SourceDir() + "/examples/dialog.xmiv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "The dialog ended with -1\n");
}

TEST_F(ScriptDialogProcess, OnTheDesktopTheEnteredValuesArePrinted) {
    if (!Desktop("text=101:Ada;click=102;click=1")) GTEST_SKIP() << "no desktop module";
    ProcessResult r = Run({"NO_EXIT_MSG", "SCRIPTS=" + SourceDir() + "/examples/dialog.xmiv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Name: Ada\nNews: 1\n");
    // Cancel leaves the bindings alone.
    env_["XMIV_DESKTOP_STEPS"] = "text=101:Bob;click=2";
    r = Run({"NO_EXIT_MSG", "SCRIPTS=" + SourceDir() + "/examples/dialog.xmiv"});
    EXPECT_EQ(r.out, "The dialog ended with 2\n");
}

TEST_F(ScriptDialogProcess, AFailingHandlerEndsTheRunAfterTheLogIsWritten) {
    if (!Desktop("click=1")) GTEST_SKIP() << "no desktop module";
    std::string script = example_;
    const std::string handler = "onCommand := { `pop ; `pop ; `pop ; `pop ; 0 ; } ;";
    const size_t at = script.find(handler);
    ASSERT_NE(at, std::string::npos);
    script.replace(at, handler.size(), "onCommand := { \"not a number\" ; } ;");
    Put("work/failing.xmiv", script);
    const ProcessResult r = Run({"NO_EXIT_MSG", "LOG_FILE=run.log", "SCRIPTS=failing.xmiv"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "");  // nothing after the dialog ran
    const std::string log = Get("work/run.log");
    EXPECT_NE(log.find("BAD_OBJ_TYPE"), std::string::npos) << log;
}

}  // namespace
