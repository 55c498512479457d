// What a new user meets first, with RunXMIV started as a process: a script
// named as the bare argument (the default loader runs it, or says how to
// name scripts), printing with standard input closed, the log's path at
// the end of a batch run that failed, and the text of a code that has no
// message of its family.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "RunProcess.h"
#include "TempDir.h"
#include "runner/RunXMIVHome.h"

using xmivtest::ProcessResult;
using xmivtest::TempDirTest;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class FirstUse : public xmivtest::RunXMIVHomeTest {
protected:
    void SetUp() override {
        RunXMIVHomeTest::SetUp();
        // An XMIV script that needs the run-time library, and one that fails.
        Put("work/good.xmiv",
            "[*::10XMIV-SOURCE-V1::*]\nx := \"good \" ; x += \"script\\n\" ; custom 157 x ;\n");
        Put("work/bad.xmiv", "[*::10XMIV-SOURCE-V1::*]\ncustom 157 \"bad\\n\" ;\ncustom 17 196611 ;\n");
        Put("work/family.miv", "custom 17 327687;\n");  // 0x00050007
    }
    std::string DefaultLog() { return Get("state/RunXMIV/RunXMIV.log"); }
};

}  // namespace

TEST_F(FirstUse, BareArgumentRunsTheScriptLikeScripts) {
    ProcessResult bare = Run({"good.xmiv"});
    EXPECT_EQ(bare.status, 0) << bare.err;
    EXPECT_EQ(bare.out, "good script\n");

    // A failing script: the same report and status either way.
    bare = Run({"bad.xmiv"});
    const ProcessResult listed = Run({"SCRIPTS=bad.xmiv"});
    EXPECT_EQ(listed.status, 1) << listed.err;
    EXPECT_EQ(bare.status, 1) << bare.err;
    EXPECT_EQ(bare.out, "bad\n");
    EXPECT_TRUE(Contains(listed.err, "FEW_STACK_ARGS")) << listed.err;
    EXPECT_TRUE(Contains(bare.err, "FEW_STACK_ARGS")) << bare.err;
}

TEST_F(FirstUse, ArgumentThatNamesNoScriptSaysHowToNameScripts) {
    for (const std::string argument :
         {"SCRIPT=good.xmiv", "scripts=good.xmiv", "--help", "missing.xmiv"}) {
        SCOPED_TRACE(argument);
        const ProcessResult r = Run({argument});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(Contains(r.err, "(" + argument + ") is not a script file")) << r.err;
        EXPECT_TRUE(Contains(r.err, "SCRIPTS=")) << r.err;
        EXPECT_FALSE(Contains(r.err, "finished with no errors")) << r.err;
    }
    // No argument at all: only the loader runs, without a word.
    const ProcessResult none = Run({});
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.out, "");
}

TEST_F(FirstUse, PrintingNeedsOnlyStandardOutput) {
    // Standard input closed, as "<&-" leaves it.
    const std::string examples = std::string(std::getenv("XMIV_SOURCE_DIR")) + "/examples";
    const ProcessResult r = xmivtest::RunProgram(
        "/bin/sh", {"-c", "exec \"$0\" \"$@\" <&-", program_, "SCRIPTS=" + examples + "/hello.xmiv"},
        Native("work"), env_);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(r.out.empty());
    EXPECT_FALSE(Contains(r.err, "Application Error")) << r.err;
}

TEST_F(FirstUse, BatchRunThatFailedNamesItsLog) {
    const ProcessResult r = Run({"SCRIPTS=bad.xmiv"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Contains(r.err, "The error messages are in " + Native("state/RunXMIV/RunXMIV.log")))
        << r.err;
    EXPECT_TRUE(Contains(DefaultLog(), "FEW_STACK_ARGS"));
}

TEST_F(FirstUse, CodeWithoutAFamilyTextShowsItsNumber) {
    const ProcessResult r = Run({"NO_LOADER", "SCRIPTS=family.miv"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Contains(r.err, "Application Error (1005): 7")) << r.err;
    EXPECT_TRUE(Contains(DefaultLog(), "Application Error (1005): 7"));
}
