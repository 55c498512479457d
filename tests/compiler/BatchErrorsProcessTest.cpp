// XMIVCompiler in a batch run that fails: what the user who cannot answer
// the end-of-run question still sees on standard error (each error's line
// even with QUIET_RUN, and the path of the log that holds the errors).
#include <gtest/gtest.h>

#include <string>

#include "ProgramRunner.h"
#include "TempDir.h"

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class CompilerBatchErrors : public xmivtest::TempDirTest {};

}  // namespace

TEST_F(CompilerBatchErrors, MissingSourceIsShownWithTheLogPath) {
    const std::string reason =
        "The file (missing.xmiv) specified in the source file list (SRC_FILES=..., missing.xmiv, "
        "...) does not exist.";
    const std::string where = "The error messages are in " + Dir() + "/XMIVCompiler.log";
    struct Case {
        bool quiet;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.quiet ? "QUIET_RUN" : "echoed");
        std::vector<std::string> args = {"BINARY", "SRC_FILES=missing.xmiv"};
        if (c.quiet) args.push_back("QUIET_RUN");
        const auto r = compilertest::RunCompiler(Dir(), args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(Contains(r.err, "encountered errors")) << r.err;
        EXPECT_TRUE(Contains(r.err, where)) << r.err;
        EXPECT_TRUE(Contains(Get("XMIVCompiler.log"), reason));
        if (c.quiet) {
            // Nothing echoed, the reason on standard error all the same.
            EXPECT_EQ(r.out, "");
            EXPECT_TRUE(Contains(r.err, reason + "\n")) << r.err;
        } else {
            EXPECT_TRUE(Contains(r.out, reason)) << r.out;
        }
    }
}
