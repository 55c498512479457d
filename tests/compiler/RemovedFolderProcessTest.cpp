// XMIVCompiler started in a current folder that was removed before it ran:
// outputs named relative to that folder cannot be written, and the failure
// is reported with the name as given; the log goes to its default place.
// The program used to take the root folder for the missing current folder
// and wrote the outputs and its log there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "TempDir.h"

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

class CompilerRemovedFolder : public xmivtest::TempDirTest {
protected:
    // Runs XMIVCompiler with the arguments in the folder "gone", which is
    // removed just before the program starts; standard output and error go
    // to .output. Returns the exit status (128 + signal when killed).
    int RunInRemovedFolder(const std::vector<std::string>& args) {
        const std::string program = compilertest::ProgramPath("XMIVCompiler");
        std::vector<std::string> env = {"XMIV_UI=batch", "HOME=" + Native("home"),
                                        "PATH=/usr/bin:/bin", "LANG=C.UTF-8",
                                        "XDG_RUNTIME_DIR=" + Dir()};
        const std::string gone = Native("gone");
        if (::mkdir(gone.c_str(), 0700) != 0) return -1;
        return xmivtest::RunPrepared(program, args, std::move(env), Native(".output"), "", [&] {
            return chdir(gone.c_str()) == 0 && rmdir(gone.c_str()) == 0;
        });
    }
};

}  // namespace

TEST_F(CompilerRemovedFolder, RelativeOutputsAreNotWrittenElsewhere) {
    ASSERT_EQ(::mkdir(Native("home").c_str(), 0700), 0);
    // A name of its own, so that what a faulty run leaves in the root folder
    // is this test's and can be removed.
    const std::string base = "xmiv-removed-folder-" + std::to_string(::getpid());
    Put(base + ".xmiv", "[*::10XMIV-SOURCE-V1::*]\nx := 1 ;\n");
    const std::string source = "SRC_FILES=" + Native(base + ".xmiv");
    const bool rootLogBefore = Exists("/XMIVCompiler.log");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string output;  // as the error names it
    };
    const Case cases[] = {
        {"named output", {"BINARY", source, "OUT_FILE=" + base + ".bmiv"}, "./" + base + ".bmiv"},
        {"output in a folder", {"BINARY", source, "OUT_FILE=sub/" + base + ".bmiv"}, "sub/" + base + ".bmiv"},
        {"output by the source's name", {"INSTR", source}, "./" + base + ".miv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.push_back("QUIET_RUN");
        const int status = RunInRemovedFolder(args);
        const std::string output = Get(".output");
        for (const std::string& planted : {"/" + base + ".bmiv", "/" + base + ".miv"}) {
            EXPECT_FALSE(Exists(planted)) << planted;
            ::unlink(planted.c_str());
        }
        EXPECT_EQ(status, 1) << output;
        EXPECT_NE(output.find("The output file (" + c.output + ") cannot be written"), std::string::npos)
            << output;
        // The log: in the default place, the per-user state folder.
        EXPECT_NE(Get("home/.local/state/XMIVCompiler/XMIVCompiler.log").find(c.output), std::string::npos);
    }
    if (!rootLogBefore && Exists("/XMIVCompiler.log")) {
        ::unlink("/XMIVCompiler.log");
        ADD_FAILURE() << "the log was written to the root folder";
    }
}
