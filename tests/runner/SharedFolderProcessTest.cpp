// RunXMIV writing files in a folder that other users may write (the
// temporary folder): a link another user planted under the name a script
// writes, or whose attributes or times it sets, leads the change nowhere
// else, and the failure is reported; the user's own link there works as
// before.
#include <gtest/gtest.h>

#include <fcntl.h>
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

TEST_F(SharedFolderProcessTest, APlantedFolderLinkOnTheWayLeadsTheWriteNowhere) {
    // A link another user planted as a folder of the path (tmp/d leading to
    // the user's home): neither the write nor a change of attributes goes
    // through it into the home. The user's own folder link there works.
    Put("home/secret.txt", "precious");
    ASSERT_EQ(::chmod(Native("home/secret.txt").c_str(), 0600), 0);
    ASSERT_TRUE(xmivtest::PlantLink(Native("home"), Native("tmp/d"), planter_));
    const xmivtest::LocalUser me{::geteuid(), ::getegid()};
    ASSERT_EQ(::mkdir(Native("home/mine").c_str(), 0700), 0);
    ASSERT_TRUE(xmivtest::PlantLink(Native("home/mine"), Native("tmp/own"), me));
    const auto script = [&](const std::string& folder) {
        const std::string path = Native("tmp/" + folder);
        return "custom 157 custom 223 2 \"" + path + "/secret.txt\" 1 ;\ncustom 157 \"|\" ;\n" +
               "custom 151 \"" + path + "/new.txt\" custom 232 \"data\" ;\n";
    };
    Put("work/planted.miv", script("d"));
    ProcessResult r = Run("RunXMIV", {"NO_EXIT_MSG", "SCRIPTS=planted.miv"});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, Native("tmp/d/secret.txt") + ": Access is denied.|") << r.err;
    EXPECT_NE(r.err.find("(10)"), std::string::npos) << r.err;
    EXPECT_FALSE(Has("home/new.txt"));
    struct stat info {};
    ASSERT_EQ(::stat(Native("home/secret.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    Put("home/mine/secret.txt", "mine");
    Put("work/own.miv", script("own"));
    r = Run("RunXMIV", {"NO_EXIT_MSG", "SCRIPTS=own.miv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "|") << r.err;
    EXPECT_EQ(Get("home/mine/new.txt"), "data");
}

TEST_F(SharedFolderProcessTest, APlantedLinkLeadsNoChangeOfAttributesOrTimes) {
    // Command 223 sets the read-only attribute (mode 2) and the times (mode
    // 4, those of an old file of the user's) through a link another user
    // planted: the file it leads to keeps its permissions and times, and
    // the command's message tells the refusal. The user's own link there is
    // followed.
    Put("home/secret.txt", "precious");
    ASSERT_EQ(::chmod(Native("home/secret.txt").c_str(), 0600), 0);
    Put("home/old.txt", "old");
    const struct timespec old[2] = {{978307200, 0}, {978307200, 0}};  // 2001
    ASSERT_EQ(::utimensat(AT_FDCWD, Native("home/old.txt").c_str(), old, 0), 0);
    ASSERT_TRUE(xmivtest::PlantLink(Native("home/secret.txt"), Native("tmp/planted.txt"), planter_));
    const xmivtest::LocalUser me{::geteuid(), ::getegid()};
    Put("home/mine.txt", "mine");
    ASSERT_EQ(::chmod(Native("home/mine.txt").c_str(), 0600), 0);
    ASSERT_TRUE(xmivtest::PlantLink(Native("home/mine.txt"), Native("tmp/own.txt"), me));
    struct stat before {};
    ASSERT_EQ(::stat(Native("home/secret.txt").c_str(), &before), 0);
    const auto script = [&](const std::string& link) {
        const std::string path = Native("tmp/" + link);
        return "custom 157 custom 223 2 \"" + path + "\" 1 ;\ncustom 157 \"|\" ;\n" +
               "custom 223 3 \"" + Native("home/old.txt") + "\" ; pop ;\n" +
               "custom 157 custom 223 4 \"" + path + "\" ;\ncustom 157 \"|\" ;\n";
    };
    Put("work/planted.miv", script("planted.txt"));
    ProcessResult r = Run("RunXMIV", {"NO_EXIT_MSG", "SCRIPTS=planted.miv"});
    EXPECT_EQ(r.out, Native("tmp/planted.txt") + ": Access is denied.|" + Native("tmp/planted.txt") +
                         ": Access is denied.|")
        << r.err;
    struct stat after {};
    ASSERT_EQ(::stat(Native("home/secret.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(Get("home/secret.txt"), "precious");

    Put("work/own.miv", script("own.txt"));
    r = Run("RunXMIV", {"NO_EXIT_MSG", "SCRIPTS=own.miv"});
    EXPECT_EQ(r.out, "||") << r.err;
    ASSERT_EQ(::stat(Native("home/mine.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0400u);
    EXPECT_EQ(after.st_mtim.tv_sec, 978307200);
}

}  // namespace
