// A string literal that holds a zero character keeps every character in
// compiled code: XMIVCompiler writes it with its length and RunXMIV runs it
// with that length, as it runs the source.
#include <gtest/gtest.h>

#include <string>

#include "ProgramRunner.h"
#include "TempDir.h"

namespace {

TEST(ZeroInLiteral, CompiledCodeKeepsTheWholeString) {
    xmivtest::TempDir dir;
    ASSERT_TRUE(dir.Made());
    // Sizes of a literal with a zero in the middle, at the end, and none.
    dir.Put("z.xmiv",
            "[*::10XMIV-SOURCE-V1::*]\n"
            "s := \"a\\0b\" ; custom 157 (|s| + \"\\n\") ;\n"
            "t := \"ab\\0\" ; custom 157 (|t| + \"\\n\") ;\n"
            "u := \"abc\" ; custom 157 (|u| + \"\\n\") ;\n");
    const std::vector<std::string> env = {"XDG_STATE_HOME=" + dir.Dir(),
                                          "XDG_CONFIG_HOME=" + dir.Dir()};
    const compilertest::ProgramResult source =
        compilertest::RunProgram("RunXMIV", dir.Dir(), {"NO_EXIT_MSG", "SCRIPTS=z.xmiv"}, env);
    ASSERT_EQ(source.status, 0) << source.err;
    EXPECT_EQ(source.out, "3\n3\n3\n");

    const compilertest::ProgramResult compiled =
        compilertest::RunCompiler(dir.Dir(), {"BINARY", "SRC_FILES=z.xmiv", "NO_EXIT_MSG"}, env);
    ASSERT_EQ(compiled.status, 0) << compiled.err << compiled.out;
    ASSERT_TRUE(dir.Has("z.bmiv"));
    const compilertest::ProgramResult run =
        compilertest::RunProgram("RunXMIV", dir.Dir(), {"NO_EXIT_MSG", "SCRIPTS=z.bmiv"}, env);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, source.out);
}

}  // namespace
