// Scripts that talk to people and start things, run by RunXMIV as a user
// meets them: without a terminal the message box takes its safest answer
// and the file dialog is cancelled at once; at a terminal (a
// pseudo-terminal here) a person types a folder and confirms it; scripts run
// other scripts and start programs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "PtyChild.h"
#include "RunProcess.h"
#include "TempDir.h"

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class UserCommands : public xmivtest::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        program_ = xmivtest::BinDir() + "/RunXMIV";
        if (xmivtest::BinDir().empty() || access(program_.c_str(), X_OK) != 0)
            GTEST_SKIP() << "RunXMIV was not built";
    }
    std::string program_;
};

TEST_F(UserCommands, WithoutATerminalNothingWaits) {
    Put("inner.miv", "custom 157 \"inner ran\\n\";");
    Put("write.sh", "#!/bin/sh\nsleep 0.2\necho done > \"$1\"\n");
    chmod(Native("write.sh").c_str(), 0755);
    Put("main.miv",
        "custom 157 \"start\\n\";\n"
        "custom 162 \"" + Native("inner.miv") + "\";\n"
        "custom 180 \"The text\" \"Caption\" 4;\n"
        "custom 181 2 \"Pick\" \"\" \"\" 0 \"\" \"\" \"\";\n"
        "custom 160 \"true\";\n"
        "custom 161 \"" + Native("write.sh") + " \\\"" + Native("out.txt") + "\\\"\";\n"
        "custom 157 \"end\\n\";\n");
    const xmivtest::ProcessResult r = xmivtest::RunProgram(
        program_, {"NO_EXIT_MSG", "SCRIPTS=" + Native("main.miv")}, Dir(), {{"XMIV_UI", "batch"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "start\ninner ran\nend\n");
    EXPECT_TRUE(Contains(r.err, "[RunXMIV - Caption]\nThe text\n(answered No)")) << r.err;
    EXPECT_TRUE(Contains(r.err, "[Pick] (file dialog: answered Cancel)")) << r.err;
    // 161 returned only after the program had written its file.
    EXPECT_EQ(Get("out.txt"), "done\n");
}

TEST_F(UserCommands, APersonPicksAFolderAtTheTerminal) {
    mkdir(Native("chosen").c_str(), 0755);
    Put("pick.miv", "custom 157 custom 181 1 \"Pick a folder\" \"\" \"\" 0 \"\" \"\" \"\";\n"
                    "custom 157 \"\\n\";");
    const std::string program = program_;
    const std::string script = Native("pick.miv");
    xmivtest::PtyChild child([program, script]() {
        setenv("XMIV_UI", "terminal", 1);
        execl(program.c_str(), program.c_str(), "NO_EXIT_MSG", ("SCRIPTS=" + script).c_str(),
              static_cast<char*>(nullptr));
        return 127;
    });
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.WaitFor("[Pick a folder]")) << child.Output();
    ASSERT_TRUE(child.WaitFor("Folder path [")) << child.Output();
    child.Type(Native("chosen") + "\n");
    ASSERT_TRUE(child.WaitFor("Do you want to accept '" + Native("chosen") + "'")) << child.Output();
    ASSERT_TRUE(child.WaitFor("Choose 1 Yes, 2 No, 3 Cancel")) << child.Output();
    child.Type("1\n");
    ASSERT_TRUE(child.WaitFor(Native("chosen") + "\r\n")) << child.Output();
    EXPECT_EQ(child.Wait(), 0) << child.Output();
}

}  // namespace
