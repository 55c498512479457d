// XMIVCompiler given argument texts full of brackets that never close (from
// an argument file, which has no length limit), run with its processor time
// limited: the set ends with its error as before, where the keyword parser
// scanned to the end of the text from every such bracket (a megabyte took
// hours).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LimitedRun.h"
#include "TempDir.h"

namespace {

class UnclosedBracketsArguments : public xmivtest::TempDirTest {};

}  // namespace

TEST_F(UnclosedBracketsArguments, AnArgumentFileOfUnclosedBracketsEndsWithItsError) {
    Put("a.miv", "1;\n");
    struct Case {
        const char* name;
        std::string part;
        const char* error;
    };
    // The brackets belong to the source's name: no such file; a name with
    // quotes in it is refused.
    const Case cases[] = {
        {"parentheses", "(", "does not exist"},
        {"square brackets", "[", "does not exist"},
        {"braces", "{", "does not exist"},
        {"kinds in turn", "([{", "does not exist"},
        {"with quotes", "('(\"", "Quote character is invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "SRC_FILES=a.miv ";
        while (text.size() < (1u << 20)) text += c.part;
        Put("set.xcarg", text + " NO_EXIT_MSG");
        const int status = compilertest::RunCompilerLimited(
            Dir(), {"ARGS_PATH=set.xcarg", "NO_ED_ARGS"}, {}, 120, 0);
        EXPECT_EQ(status, 1) << Get(".output");
        EXPECT_NE(Get(".output").find(c.error), std::string::npos);
        EXPECT_FALSE(Has("a.bmiv"));
    }
}
