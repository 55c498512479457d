// XMIVCompiler meeting an "::include" whose file does not exist: each mode
// that reads the inclusions reports it once (no fatal error before it),
// naming the file and the line that includes it, in the log and on the
// screen (standard output, or standard error with QUIET_RUN).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "TempDir.h"

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class CompilerMissingInclusion : public xmivtest::TempDirTest {};

}  // namespace

TEST_F(CompilerMissingInclusion, IsReportedOnceWithItsNameAndLine) {
    Put("inc.xmiv", "[*::10XMIV-SOURCE-V1::*]\nx := 1 ;\n::include \"nothere.xmiv\"\n");
    const std::string name = "XMIV inclusion file specified at '::include \"nothere.xmiv\"' not found.";
    const std::string line = "File: " + Dir() + "/inc.xmiv, line 3";
    struct Case {
        const char* mode;
        bool listing;  // the syntax check gives the line in its listing
    };
    for (const Case c : {Case{"BINARY", false}, Case{"PACK", false}, Case{"EXPACK", false},
                         Case{"PPROC", false}, Case{"INSTR", false}, Case{"SYNTAX", true}}) {
        for (const bool quiet : {false, true}) {
            SCOPED_TRACE(std::string(c.mode) + (quiet ? " QUIET_RUN" : ""));
            std::remove((Dir() + "/XMIVCompiler.log").c_str());
            std::vector<std::string> args = {c.mode, "SRC_FILES=inc.xmiv", "OUT_FILE=*.out"};
            if (quiet) args.push_back("QUIET_RUN");
            const auto r = compilertest::RunCompiler(Dir(), args);
            EXPECT_EQ(r.status, 1) << r.err;
            const std::string log = Get("XMIVCompiler.log");
            // Not shown first as a fatal error.
            EXPECT_FALSE(Contains(r.err, "Application Error (18)")) << r.err;
            EXPECT_FALSE(Contains(log, "Application Error (18)")) << log;
            // The name, once, in the log and on the screen.
            EXPECT_EQ(Count(log, name), 1u) << log;
            const std::string& screen = quiet ? r.err : r.out;
            EXPECT_EQ(Count(screen, name), 1u) << r.out << r.err;
            // (The syntax check's listing is its output, QUIET_RUN or not.)
            if (quiet && !c.listing) {
                EXPECT_EQ(r.out, "");
            }
            if (c.listing) {
                EXPECT_TRUE(Contains(r.out, "inc.xmiv:3: error XMIV:512:")) << r.out;
            } else {
                // One error report: the code, the including line, the name.
                EXPECT_EQ(Count(r.err, "(error)"), 1u) << r.err;
                EXPECT_TRUE(Contains(log, "NO_INCL_FILE\r\n" + line + "\r\n" + name)) << log;
                EXPECT_TRUE(Contains(screen, line)) << screen;
            }
        }
    }
}

// Expanding the inclusions (EXPACK) names the file that holds the "::include"
// and its own line, however deep it is included, whatever its line ends.
TEST_F(CompilerMissingInclusion, ExpandingNamesTheIncludingFileAndItsLine) {
    Put("top.xmiv", "[*::10XMIV-SOURCE-V1::*]\nx := 1 ;\n::include \"mid.xmiv\"\n");
    Put("mid.xmiv", "[*::10XMIV-SOURCE-V1::*]\r\ny := 2 ;\r\n\r\n::include \"gone.xmiv\"\r\n");
    const auto r = compilertest::RunCompiler(Dir(), {"EXPACK", "SRC_FILES=top.xmiv", "OUT_FILE=*.out"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_FALSE(Contains(r.err, "Application Error (18)")) << r.err;
    EXPECT_EQ(Count(r.err, "(error)"), 1u) << r.err;
    const std::string report = "NO_INCL_FILE\r\nFile: " + Dir() +
                               "/mid.xmiv, line 4\r\n"
                               "XMIV inclusion file specified at '::include \"gone.xmiv\"' not found.";
    EXPECT_TRUE(Contains(Get("XMIVCompiler.log"), report)) << Get("XMIVCompiler.log");
    EXPECT_FALSE(Contains(Get("XMIVCompiler.log"), "GENERAL_ERR"));
}

// A fault of the preprocessing inside a nested inclusion (the file that
// fails is included by a file that is itself included) is listed by the
// syntax check at the file that holds it and at its own line, as a fault of
// the top file is.
TEST_F(CompilerMissingInclusion, NestedInclusionFaultsNameTheirFileAndLine) {
    Put("top.xmiv", "[*::10XMIV-SOURCE-V1::*]\n::include \"mid.xmiv\"\nx := 1 ;\n");
    Put("mid.xmiv", "y := 2 ;\n\n::include \"low.xmiv\"\n");
    struct Case {
        const char* what;
        const char* line4;  // the fourth line of low.xmiv
        const char* code;
    };
    for (const Case c : {Case{"missing inclusion", "::include \"gone.xmiv\"", "512"},
                         Case{"inclusion of an including file", "::include \"mid.xmiv\"", "513"},
                         Case{"unknown directive", "::bogus", "53"},
                         Case{"::ifdef without ::then", "::ifdef", "52"},
                         Case{"::endif without ::ifdef", "::endif", "57"},
                         Case{"unclosed string", "w := \"abc", "35"}}) {
        SCOPED_TRACE(c.what);
        Put("low.xmiv", std::string("z := 3 ;\n\n\n") + c.line4 + "\n");
        const auto r = compilertest::RunCompiler(Dir(), {"SYNTAX", "SRC_FILES=top.xmiv"});
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_TRUE(Contains(r.out, std::string("low.xmiv:4: error XMIV:") + c.code + ":")) << r.out;
        EXPECT_FALSE(Contains(r.out, "top.xmiv:")) << r.out;
    }
}
