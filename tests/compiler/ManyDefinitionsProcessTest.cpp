// XMIVCompiler with a hundred thousand PPDEFS= names from an argument file,
// under a limit of processor time: every name is defined for "::ifdef" in
// each mode that preprocesses, and the run ends normally, where defining the
// names used to walk the whole name list again for each name (minutes of
// processor time for this many).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LimitedRun.h"
#include "TempDir.h"

namespace {

class CompilerManyDefinitions : public xmivtest::TempDirTest {};

}  // namespace

TEST_F(CompilerManyDefinitions, EveryNameIsDefinedInEveryMode) {
    constexpr int kNames = 100000;
    Put("d.xmiv",
        "[*::10XMIV-SOURCE-V1::*]\n"
        "::ifdef N1 ::then custom 157 \"first\" ; ::endif\n"
        "::ifdef N50000 ::then custom 157 \"middle\" ; ::endif\n"
        "::ifdef N100000 ::then custom 157 \"last\" ; ::endif\n"
        "::ifdef N100001 ::then custom 157 \"beyond\" ; ::else custom 157 \"no more\" ; ::endif\n");
    std::string names;
    for (int i = 1; i <= kNames; ++i) names += " N" + std::to_string(i);
    struct Case {
        const char* mode;
        const char* output;  // empty: no output file
        bool plainTexts;     // the output holds the texts as they stand
    };
    const Case cases[] = {{"PPROC", "d.out", true},
                          {"INSTR", "d.out", true},
                          {"BINARY", "d.out", false},
                          {"SYNTAX", "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::string args = std::string(c.mode) + " SRC_FILES=d.xmiv QUIET_RUN NO_EXIT_MSG";
        if (*c.output != 0) args += std::string(" OUT_FILE=") + c.output;
        Put("a.xcarg", args + " PPDEFS=\"" + names + "\"\n");
        const int status = compilertest::RunCompilerLimited(Dir(), {"ARGS_PATH=a.xcarg", "NO_ED_ARGS"}, {}, 60, 0);
        EXPECT_EQ(status, 0) << Get(".output");
        if (*c.output == 0) continue;
        const std::string out = Get(c.output);
        EXPECT_FALSE(out.empty());
        if (!c.plainTexts) continue;
        for (const char* text : {"first", "middle", "last", "no more"})
            EXPECT_NE(out.find(text), std::string::npos) << text;
        EXPECT_EQ(out.find("beyond"), std::string::npos);
    }
}
