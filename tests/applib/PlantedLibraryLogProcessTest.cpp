// The library log line that libAppXMIV.so writes for a call from a thread
// that did not load it (a host started as a process), when the log named by
// that call's record lies in a folder that other users may write, such as
// /tmp: it follows the rules of every other write there, whatever the
// kernel's own setting. Another user's file left under the name takes
// nothing, and a link that another user planted as a folder on the way
// leads the line nowhere; the user's own links are followed, as the loading
// thread's log follows them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "LocalUsers.h"
#include "RunProcess.h"
#include "TempDir.h"
#include "Utf16Text.h"

namespace {

using xmivtest::ProcessResult;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

using xmivtest::Utf16;

// "work" holds the host's script and its own library log; "tmp" is shared
// as /tmp is; "mine" is a folder of the user's own that links lead to.
class PlantedLibraryLog : public xmivtest::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        std::string why;
        if (!xmivtest::GetPlanter(&planter_, &why)) GTEST_SKIP() << why;
        ASSERT_EQ(::chmod(Dir().c_str(), 0755), 0);
        for (const char* d : {"run", "work", "mine"})
            ASSERT_EQ(::mkdir(Native(d).c_str(), 0700), 0);
        ASSERT_EQ(::chmod(Native("mine").c_str(), 0755), 0);
        ASSERT_TRUE(xmivtest::MakeSharedFolder(Native("tmp")));
        Put("work/two.miv", "pop;\ncustom 157 \"two\\n\";\n");
    }
    bool Exists(const std::string& name) {
        struct stat info;
        return ::lstat(Native(name).c_str(), &info) == 0;
    }
    // The host's second thread calls every export; its xmivSetAppXMIV
    // names `log` (relative to "work") as the library log.
    ProcessResult RunWithOtherLog(const std::string& log) {
        const std::string build = xmivtest::BinDir() + "/..";
        return xmivtest::RunProgram(build + "/tests/applib/probe/appxmiv_host_probe",
                                    {build + "/lib/libAppXMIV.so", "thread"}, Native("work"),
                                    {{"XDG_RUNTIME_DIR", Native("run")},
                                     {"DISPLAY", ""},
                                     {"WAYLAND_DISPLAY", ""},
                                     {"XMIV_UI", "batch"},
                                     {"XMIV_PROBE_OTHER_LOG", log}});
    }

    xmivtest::LocalUser planter_;
};

const std::string kRefusal = Utf16("Application Error (APPXMIV:23)");

TEST_F(PlantedLibraryLog, AnotherUsersFileOrFolderLinkInASharedFolderTakesNothing) {
    // Another user's file, writable by all, under the log's name.
    Put("tmp/lib.log", "planted\n");
    ASSERT_EQ(::chown(Native("tmp/lib.log").c_str(), planter_.uid, planter_.gid), 0);
    ASSERT_EQ(::chmod(Native("tmp/lib.log").c_str(), 0666), 0);
    // Another user's link as a folder on the way, to the user's own folder.
    ASSERT_TRUE(xmivtest::PlantLink(Native("mine"), Native("tmp/d"), planter_));

    for (const char* log : {"../tmp/lib.log", "../tmp/d/lib.log"}) {
        SCOPED_TRACE(log);
        const ProcessResult r = RunWithOtherLog(log);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(Contains(r.out, "other: result 0x0000FFE9 after 1 round(s)")) << r.out;
        EXPECT_EQ(Get("tmp/lib.log"), "planted\n");
        EXPECT_FALSE(Exists("mine/lib.log"));
        // The refusals of the calls that name no log still reach the
        // loading thread's own.
        EXPECT_TRUE(Contains(Get("work/library.log"), kRefusal));
    }
}

TEST_F(PlantedLibraryLog, TheUsersOwnLinksAreFollowed) {
    const xmivtest::LocalUser me{::geteuid(), ::getegid()};
    ASSERT_TRUE(xmivtest::PlantLink(Native("mine"), Native("tmp/own"), me));
    ASSERT_TRUE(xmivtest::PlantLink(Native("mine/linked.log"), Native("tmp/linked.log"), me));
    for (const auto& [log, file] : std::map<std::string, std::string>{
             {"../tmp/own/lib.log", "mine/lib.log"}, {"../tmp/linked.log", "mine/linked.log"}}) {
        SCOPED_TRACE(log);
        const ProcessResult r = RunWithOtherLog(log);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(Contains(Get(file), kRefusal)) << file;
    }
}

}  // namespace
