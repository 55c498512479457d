// Folders that RunXMIV and XMIVCompiler make on the way to a file they write
// (a run log, a file a script writes or copies, a folder a script makes, a
// compiler output and the compiler's log beside it) in a folder that other users may write, such as
// /tmp, whatever the kernel's own rule there: a link that another user planted there as one of the
// folders on the way is not followed, so no folder is made where that user chose; the write fails
// and the failure is reported. The user's own link there is followed as before.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "SharedFolderRun.h"

namespace {

using xmivtest::ProcessResult;

// "mine": a folder of the user's own, not shared, that a link in the shared
// folder "tmp" leads to.
class PlantedFolderLinkProcessTest : public xmivtest::SharedFolderRunTest {
protected:
    void SetUp() override {
        SharedFolderRunTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(::mkdir(Native("mine").c_str(), 0755), 0);
        Put("work/a.miv", "1; 2;\n");
    }
    bool Exists(const std::string& name) {
        struct stat info;
        return ::lstat(Native(name).c_str(), &info) == 0;
    }
    ProcessResult RunScript(const std::string& text) {
        Put("work/s.miv", text);
        return Run("RunXMIV", {"NO_LOADER", "NO_EXIT_MSG", "LOG_FILE=" + Native("work/run.log"),
                               "SCRIPTS=s.miv"});
    }

    struct Case {
        const char* name;
        std::function<ProcessResult(const std::string& folder)> run;  // folder: "tmp/<link>/new"
        const char* written;  // the file written under that folder
    };
    std::vector<Case> Cases() {
        return {
            {"run log",
             [&](const std::string& folder) {
                 return Run("RunXMIV",
                            {"NO_LOADER", "NO_EXIT_MSG", "LOG_FILE=" + Native(folder + "/run.log"),
                             "SCRIPTS=fail.miv"});
             },
             "run.log"},
            {"151 write",
             [&](const std::string& folder) {
                 return RunScript("custom 151 0 \"" + Native(folder + "/w.txt") +
                                  "\" custom 232 \"text\\n\";\n");
             },
             "w.txt"},
            {"220 copy",
             [&](const std::string& folder) {
                 return RunScript("custom 157 custom 220 0 \"" + Native(folder + "/c.txt") +
                                  "\" \"a.miv\";\n");
             },
             "c.txt"},
            {"200 folder",
             [&](const std::string& folder) {
                 return RunScript("custom 200 \"" + Native(folder) + "\" -2;\n");
             },
             nullptr},
            {"compiler output",
             [&](const std::string& folder) {
                 return Run("XMIVCompiler",
                            {"BINARY", "SRC_FILES=a.miv", "OUT_FILE=" + Native(folder + "/a.bmiv"),
                             "NO_EXIT_MSG"});
             },
             "a.bmiv"},
        };
    }
};

TEST_F(PlantedFolderLinkProcessTest, AnotherUsersLinkOnTheWayMakesNoFolder) {
    ASSERT_TRUE(xmivtest::PlantLink(Native("mine"), Native("tmp/d"), planter_));
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const ProcessResult r = c.run("tmp/d/new");
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_FALSE(Exists("mine/new")) << r.out << r.err;
        // The failure names the folder that was not made.
        EXPECT_TRUE(Contains(r.out + r.err, "tmp/d/new")) << r.out << r.err;
        ::rmdir(Native("mine/new").c_str());
    }
    // Deeper: the planted link is two folders up.
    const ProcessResult r = Cases()[4].run("tmp/d/new/deeper");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_FALSE(Exists("mine/new")) << r.out << r.err;
}

// A new file of a unique name (command 203) is made in the folder by the
// same rule: not through another user's link, which ends the run with the
// error of a file that cannot be made.
TEST_F(PlantedFolderLinkProcessTest, AnotherUsersLinkTakesNoNewFileOfAUniqueName) {
    ASSERT_TRUE(xmivtest::PlantLink(Native("mine"), Native("tmp/d"), planter_));
    ASSERT_TRUE(xmivtest::PlantLink(Native("mine"), Native("tmp/own"), {::geteuid(), ::getegid()}));
    for (const char* folder : {"tmp/d", "tmp/d/", "tmp/own"}) {
        SCOPED_TRACE(folder);
        const ProcessResult r =
            RunScript("custom 157 custom 203 \"" + Native(folder) + "\" \"u\" \"tmp\" 4;\n");
        size_t made = 0;
        for (const auto& entry : std::filesystem::directory_iterator(Native("mine"))) {
            ++made;
            std::filesystem::remove(entry.path());
        }
        if (std::string(folder) == "tmp/own") {
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_EQ(made, 1u);
        } else {
            EXPECT_EQ(r.status, 1) << r.out << r.err;
            EXPECT_EQ(made, 0u);
            EXPECT_TRUE(Contains(r.err, "Access is denied")) << r.err;
        }
    }
}

// Deleting and renaming change the folder that holds the name: through
// another user's link on the way, they are refused with the message that
// 221 and 222 hand back, and the user's files stay.
TEST_F(PlantedFolderLinkProcessTest, AnotherUsersLinkOnTheWayDeletesOrMovesNothing) {
    ASSERT_TRUE(xmivtest::PlantLink(Native("mine"), Native("tmp/d"), planter_));
    ASSERT_TRUE(xmivtest::PlantLink(Native("mine"), Native("tmp/own"), {::geteuid(), ::getegid()}));
    struct Case {
        const char* name;
        const char* script;  // %s: the shared folder's link
        const char* target;  // in "mine": kept after a refusal, else gone
    };
    const Case cases[] = {
        {"222 file", "custom 157 custom 222 \"%s/keep.txt\";\n", "keep.txt"},
        {"222 folder", "custom 157 custom 222 \"%s/sub\";\n", "sub"},
        {"221 rename", "custom 157 custom 221 \"%s/keep.txt\" \"moved.txt\";\n", "keep.txt"},
    };
    for (const Case& c : cases) {
        for (const char* link : {"d", "own"}) {
            SCOPED_TRACE(std::string(c.name) + " through " + link);
            Put("mine/keep.txt", "kept\n");
            ::mkdir(Native("mine/sub").c_str(), 0755);
            std::string script = c.script;
            script.replace(script.find("%s"), 2, Native(std::string("tmp/") + link));
            const ProcessResult r = RunScript(script);
            EXPECT_EQ(r.status, 0) << r.err;
            if (std::string(link) == "d") {
                EXPECT_TRUE(Exists(std::string("mine/") + c.target)) << r.out << r.err;
                EXPECT_FALSE(Exists("mine/moved.txt"));
                EXPECT_TRUE(Contains(r.out, "Access is denied")) << r.out;
            } else {
                EXPECT_FALSE(Exists(std::string("mine/") + c.target)) << r.out << r.err;
                EXPECT_EQ(r.out, "") << r.err;
            }
            ::unlink(Native("mine/moved.txt").c_str());
        }
    }
}

TEST_F(PlantedFolderLinkProcessTest, TheUsersOwnLinkIsFollowed) {
    ASSERT_TRUE(xmivtest::PlantLink(Native("mine"), Native("tmp/own"), {::geteuid(), ::getegid()}));
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const ProcessResult r = c.run("tmp/own/new");
        EXPECT_TRUE(Exists("mine/new")) << r.out << r.err;
        if (c.written != nullptr) {
            EXPECT_TRUE(Exists(std::string("mine/new/") + c.written)) << r.out << r.err;
        }
        std::filesystem::remove_all(Native("mine/new"));
    }
}

}  // namespace
