// RunXMIV on a script whose inclusion includes a file that fails while it is
// preprocessed: the report names the file that holds the fault and its own
// line, not the top script at a line that it does not have.
#include <gtest/gtest.h>

#include <string>

#include "RunProcess.h"
#include "runner/RunXMIVHome.h"

using xmivtest::ProcessResult;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class NestedInclusionReport : public xmivtest::RunXMIVHomeTest {};

TEST_F(NestedInclusionReport, NamesTheFileThatHoldsTheFaultAndItsLine) {
    Put("work/top.xmiv", "[*::10XMIV-SOURCE-V1::*]\n::include \"mid.xmiv\"\nx := 1 ;\n");
    Put("work/mid.xmiv", "y := 2 ;\n\n::include \"low.xmiv\"\n");
    const struct {
        const char* what;
        const char* line4;  // the fourth line of low.xmiv
        const char* code;
    } cases[] = {
        {"missing inclusion", "::include \"gone.xmiv\"", "NO_INCL_FILE"},
        {"inclusion of an including file", "::include \"mid.xmiv\"", "BAD_INCL_FILE"},
        {"unknown directive", "::bogus", "BAD_PP_COMMAND"},
        {"::ifdef without ::then", "::ifdef", "NO_PP_THEN"},
        {"unclosed string", "w := \"abc", "BAD_STRING"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Put("work/low.xmiv", std::string("z := 3 ;\n\n\n") + c.line4 + "\n");
        const ProcessResult r = Run({"NO_EXIT_MSG", "SCRIPTS=top.xmiv"});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(Contains(r.err, std::string(c.code) + "\nFile: low.xmiv, line 4\n")) << r.err;
    }
}

}  // namespace
