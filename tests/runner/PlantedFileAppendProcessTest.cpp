// RunXMIV and XMIVCompiler appending to files in a folder that other users
// may write (such as /tmp), whatever the kernel's own rule there: an
// ordinary file that another user left under the name of the run log, which
// is opened to be created when missing, takes nothing, and the failure is
// reported. The user's own file there, a file of the folder's owner, and
// another user's file in a folder that is not shared take the entries as
// before.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "SharedFolderRun.h"

namespace {

using xmivtest::ProcessResult;

// Beside the shared folder, "mine": another folder, not shared.
class PlantedFileAppendProcessTest : public xmivtest::SharedFolderRunTest {
protected:
    void SetUp() override {
        SharedFolderRunTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(::mkdir(Native("mine").c_str(), 0700), 0);
        ASSERT_EQ(::chmod(Native("mine").c_str(), 0755), 0);
        Put("work/a.miv", "1; 2;\n");
    }
    // A file with the text at the path, owned by the user and writable by all.
    void Plant(const std::string& name, const std::string& text, const xmivtest::LocalUser& owner) {
        Put(name, text);
        ASSERT_EQ(::chown(Native(name).c_str(), owner.uid, owner.gid), 0);
        ASSERT_EQ(::chmod(Native(name).c_str(), 0666), 0);
    }
    // Appends "added" to the file (command 151 with its append flag, 16).
    ProcessResult RunAppend(const std::string& name) {
        Put("work/append.miv", "custom 151 16 \"" + Native(name) + "\" custom 232 \"added\\n\";\n");
        return Run("RunXMIV", {"NO_LOADER", "NO_EXIT_MSG", "LOG_FILE=run.log", "SCRIPTS=append.miv"});
    }
    ProcessResult RunWithLog(const std::string& name) {
        return Run("RunXMIV", {"NO_LOADER", "NO_EXIT_MSG", "LOG_FILE=" + Native(name), "SCRIPTS=fail.miv"});
    }
    ProcessResult RunCompiler(const std::string& folder) {
        return Run("XMIVCompiler",
                   {"BINARY", "SRC_FILES=a.miv", "OUT_FILE=" + Native(folder + "/a.bmiv"), "NO_EXIT_MSG"});
    }
};

TEST_F(PlantedFileAppendProcessTest, AnotherUsersFileInASharedFolderTakesNothing) {
    struct Case {
        const char* name;
        std::string file;
        std::function<ProcessResult()> run;
    };
    const Case cases[] = {
        {"run log", "tmp/run.log", [&] { return RunWithLog("tmp/run.log"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plant(c.file, "planted\n", planter_);
        const ProcessResult r = c.run();
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(Get(c.file), "planted\n");
        const std::string base = c.file.substr(c.file.find('/') + 1);
        EXPECT_TRUE(Contains(r.err, base + "\" cannot be opened")) << r.err;
    }
}

TEST_F(PlantedFileAppendProcessTest, TrustedFilesTakeTheEntries) {
    const xmivtest::LocalUser me{::geteuid(), ::getegid()};
    // The user's own file in the shared folder.
    Plant("tmp/own.log", "", me);
    RunWithLog("tmp/own.log");
    EXPECT_TRUE(Contains(Get("tmp/own.log"), "FEW_STACK_ARGS")) << Get("tmp/own.log");
    Plant("tmp/own.txt", "first\n", me);
    EXPECT_EQ(RunAppend("tmp/own.txt").status, 0);
    EXPECT_EQ(Get("tmp/own.txt"), "first\nadded\n");

    // Another user's file in a folder that is not shared.
    Plant("mine/theirs.log", "", planter_);
    RunWithLog("mine/theirs.log");
    EXPECT_TRUE(Contains(Get("mine/theirs.log"), "FEW_STACK_ARGS")) << Get("mine/theirs.log");
    Plant("mine/XMIVCompiler.log", "", planter_);
    EXPECT_EQ(RunCompiler("mine").status, 0);
    EXPECT_TRUE(Contains(Get("mine/XMIVCompiler.log"), "*** SUCCESS ***")) << Get("mine/XMIVCompiler.log");

    // A file of the shared folder's owner.
    ASSERT_EQ(::chown(Native("tmp").c_str(), planter_.uid, planter_.gid), 0);
    ASSERT_EQ(::chmod(Native("tmp").c_str(), 01777), 0);
    Plant("tmp/owners.txt", "first\n", planter_);
    EXPECT_EQ(RunAppend("tmp/owners.txt").status, 0);
    EXPECT_EQ(Get("tmp/owners.txt"), "first\nadded\n");
}

}  // namespace
