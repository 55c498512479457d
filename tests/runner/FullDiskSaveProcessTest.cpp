// A save that a full disk cuts short, as users meet it: RunXMIV's command
// 151, XMIVCompiler's output and its log on a small file system that is
// full. The write fails with its reason in the report (as a copy, an append
// or the run log give theirs), the previous file stays as it was and no
// temporary file is left.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include <map>
#include <string>
#include <vector>

#include "LocalUsers.h"
#include "RunProcess.h"
#include "TempDir.h"

namespace {

using xmivtest::ProcessResult;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class FullDiskSave : public xmivtest::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        for (const char* d : {"home", "state", "run", "config", "work", "tmp"})
            ASSERT_EQ(mkdir(Native(d).c_str(), 0700), 0);
        env_ = {{"HOME", Native("home")},         {"XDG_STATE_HOME", Native("state")},
                {"XDG_RUNTIME_DIR", Native("run")}, {"XDG_CONFIG_HOME", Native("config")},
                {"TMPDIR", Native("tmp")},          {"DISPLAY", ""},
                {"WAYLAND_DISPLAY", ""},            {"XMIV_UI", "batch"}};
    }
    ProcessResult Run(const std::string& program, const std::vector<std::string>& args) {
        return xmivtest::RunProgram(xmivtest::BinDir() + "/" + program, args, Native("work"), env_);
    }

    std::map<std::string, std::string> env_;
};

TEST_F(FullDiskSave, ASaveCutShortByAFullDiskGivesItsReason) {
    xmivtest::SmallDisk disk(Native("disk"), "64k");
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    Put("disk/old.txt", "old content\n");
    ASSERT_TRUE(disk.Fill("filler", 0));
    // 40,000 characters: more than the disk can take.
    const std::string text(40000, 'x');
    Put("work/big.txt", text);
    const std::string diskPath = Native("disk");
    Put("work/new.miv", "custom 151 \"" + diskPath + "/new.txt\" custom 150 \"big.txt\";\n");
    Put("work/over.miv", "custom 151 \"" + diskPath + "/old.txt\" custom 150 \"big.txt\";\n");
    Put("work/a.miv", "\"" + text + "\";\n");
    struct Case {
        const char* program;
        std::vector<std::string> args;
        const char* log;
    };
    const Case cases[] = {
        {"RunXMIV", {"NO_EXIT_MSG", "LOG_FILE=new.log", "SCRIPTS=new.miv"}, "work/new.log"},
        {"RunXMIV", {"NO_EXIT_MSG", "LOG_FILE=over.log", "SCRIPTS=over.miv"}, "work/over.log"},
        {"XMIVCompiler",
         {"BINARY", "SRC_FILES=a.miv", "OUT_FILE=" + diskPath + "/a.bmiv", "LOG_FILE=c.log",
          "NO_EXIT_MSG"},
         "work/c.log"},
        // The compiler's log itself on the full disk: the entry cannot be
        // appended, the report goes to standard error only.
        {"XMIVCompiler",
         {"BINARY", "SRC_FILES=a.miv", "OUT_FILE=b.bmiv", "LOG_FILE=" + diskPath + "/c.log",
          "NO_EXIT_MSG"},
         nullptr},
    };
    for (const Case& c : cases) {
        std::string line = c.program;
        for (const std::string& a : c.args) line += " " + a;
        SCOPED_TRACE(line);
        const ProcessResult r = Run(c.program, c.args);
        EXPECT_EQ(r.status, 1) << r.err;
        std::vector<std::string> reports{r.err};
        if (c.log != nullptr) reports.push_back(Get(c.log));
        for (const std::string& report : reports) {
            EXPECT_TRUE(Contains(report, "cannot be written")) << report;
            EXPECT_TRUE(Contains(report, "There is not enough space on the disk.")) << report;
        }
    }
    EXPECT_EQ(Get("disk/old.txt"), "old content\n");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Native("disk")))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"c.log", "filler", "old.txt"}));
    EXPECT_EQ(Get("disk/c.log"), "");
}

}  // namespace
