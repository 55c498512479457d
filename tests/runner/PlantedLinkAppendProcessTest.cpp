// RunXMIV appending to files in a folder that other users may write (such
// as /tmp), whatever the kernel's own rule for links there: a link another
// user planted under the name of the run log or of a file a script appends
// to leads no entry elsewhere, and the failure is reported; the user's own
// link there is followed as before.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "SharedFolderRun.h"

namespace {

using xmivtest::ProcessResult;

class PlantedLinkAppendProcessTest : public xmivtest::SharedFolderRunTest {
protected:
    void SetUp() override {
        SharedFolderRunTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Appends a line to a file (command 151 with its append flag, 16).
        Put("work/append.miv",
            "custom 151 16 \"" + Native("tmp/notes.txt") + "\" custom 232 \"added\\n\";\n");
        Put("home/.bashrc", "precious\n");
    }
    ProcessResult Run(const std::vector<std::string>& args) { return SharedFolderRunTest::Run("RunXMIV", args); }
};

TEST_F(PlantedLinkAppendProcessTest, APlantedLinkAsTheRunLogTakesNoEntry) {
    ASSERT_TRUE(xmivtest::PlantLink(Native("home/.bashrc"), Native("tmp/run.log"), planter_));
    const ProcessResult r =
        Run({"NO_LOADER", "NO_EXIT_MSG", "LOG_FILE=" + Native("tmp/run.log"), "SCRIPTS=fail.miv"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(Get("home/.bashrc"), "precious\n");
    EXPECT_TRUE(Contains(r.err, "run.log\" cannot be opened")) << r.err;

    // The user's own link there takes the entry.
    const xmivtest::LocalUser me{::geteuid(), ::getegid()};
    Put("home/own.log", "");
    ASSERT_TRUE(xmivtest::PlantLink(Native("home/own.log"), Native("tmp/own.log"), me));
    Run({"NO_LOADER", "NO_EXIT_MSG", "LOG_FILE=" + Native("tmp/own.log"), "SCRIPTS=fail.miv"});
    EXPECT_TRUE(Contains(Get("home/own.log"), "FEW_STACK_ARGS")) << Get("home/own.log");
}

TEST_F(PlantedLinkAppendProcessTest, AScriptsAppendLeadsNowhereThroughAPlantedLink) {
    ASSERT_TRUE(xmivtest::PlantLink(Native("home/.bashrc"), Native("tmp/notes.txt"), planter_));
    const ProcessResult r = Run({"NO_LOADER", "NO_EXIT_MSG", "LOG_FILE=run.log", "SCRIPTS=append.miv"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(Get("home/.bashrc"), "precious\n");
    EXPECT_TRUE(Contains(r.err, "notes.txt\" cannot be opened")) << r.err;

    // The user's own link there is followed.
    ASSERT_EQ(::unlink(Native("tmp/notes.txt").c_str()), 0);
    const xmivtest::LocalUser me{::geteuid(), ::getegid()};
    Put("home/notes.txt", "first\n");
    ASSERT_TRUE(xmivtest::PlantLink(Native("home/notes.txt"), Native("tmp/notes.txt"), me));
    const ProcessResult own = Run({"NO_LOADER", "NO_EXIT_MSG", "LOG_FILE=run.log", "SCRIPTS=append.miv"});
    EXPECT_EQ(own.status, 0) << own.err;
    EXPECT_EQ(Get("home/notes.txt"), "first\nadded\n");
}

}  // namespace
