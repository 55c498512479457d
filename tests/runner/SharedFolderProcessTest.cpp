// RunXMIV writing files in a folder that other users may write (the
// temporary folder): a link another user planted under the name a script
// writes leads the write nowhere else, and the failure is reported; the
// user's own link there works as before.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>

#include "SharedFolderRun.h"

namespace {

using xmivtest::ProcessResult;

std::string SourceDir() {
    const char* dir = std::getenv("XMIV_SOURCE_DIR");
    return dir != nullptr ? dir : ".";
}

// The shared folder is the temporary folder too.
class SharedFolderProcessTest : public xmivtest::SharedFolderRunTest {
protected:
    void SetUp() override {
        SharedFolderRunTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        env_["TMPDIR"] = Native("tmp");
    }
    // The example that writes, reads and deletes "<temporary folder>/xmiv-example.txt".
    ProcessResult RunExample() {
        return Run("RunXMIV", {"NO_EXIT_MSG", "SCRIPTS=" + SourceDir() + "/examples/files.xmiv"});
    }
};

TEST_F(SharedFolderProcessTest, APlantedLinkLeadsTheScriptsWriteNowhere) {
    Put("home/.bashrc", "precious");
    ASSERT_TRUE(xmivtest::PlantLink(Native("home/.bashrc"), Native("tmp/xmiv-example.txt"), planter_));
    const ProcessResult r = RunExample();
    EXPECT_NE(r.status, 0) << r.out << r.err;
    EXPECT_EQ(Get("home/.bashrc"), "precious");
    // The failed write is reported (the open-failure code 10), not passed over.
    EXPECT_NE(r.err.find("(10)"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Read "), std::string::npos) << r.out;
}

TEST_F(SharedFolderProcessTest, TheUsersOwnLinkIsFollowed) {
    Put("home/notes.txt", "old");
    const xmivtest::LocalUser me{::geteuid(), ::getegid()};
    ASSERT_TRUE(xmivtest::PlantLink(Native("home/notes.txt"), Native("tmp/xmiv-example.txt"), me));
    const ProcessResult r = RunExample();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(Get("home/notes.txt"), "apples\npears\nplums\n");
    EXPECT_NE(r.out.find("3: plums"), std::string::npos) << r.out;
}

}  // namespace
