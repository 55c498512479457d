// XMIVCompiler SYNTAX run as a process: the listing on standard output, the
// warning-filter file, and the exit status (1 when an error remains).
#include <filesystem>
#include <gtest/gtest.h>

#include "ProgramRunner.h"
#include "TempDir.h"

namespace {

using compilertest::ProgramResult;
using compilertest::RunCompiler;

class SyntaxProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.Made());
        std::filesystem::create_directories(dir_.Native(".home/Desktop"));
        dir_.Put("bad.xmiv", "[*::10XMIV-SOURCE-V1::*]\nx := {1, 2};\ny := ||;\nz := (+);\n");
        dir_.Put("warn.xmiv", "[*::10XMIV-SOURCE-V1::*]\nx := { a := 1 };\n");
        dir_.Put("good.xmiv", "[*::10XMIV-SOURCE-V1::*]\nx := 1;\n");
    }
    ProgramResult Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
        return RunCompiler(dir_.Dir(), args, env);
    }
    xmivtest::TempDir dir_;
};

TEST_F(SyntaxProgramTest, ErrorsAndWarningsAreListedFilteredAndFail) {
    ProgramResult r = Run({"SYNTAX", "F: filter.txt", "SRC_FILES=bad.xmiv", "NO_EXIT_MSG"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("bad.xmiv:3: error XMIV:1001: Missing size expression \xe2\x80\xb9|\xe2\x80\xa6|\xe2\x80\xba argument.\n"
                         "bad.xmiv:2: warning XMIV:2004: Procedure with commas \xe2\x80\xb9,\xe2\x80\xba.\n"
                         "bad.xmiv:2: warning XMIV:2005: No last semicolon \xe2\x80\xb9;\xe2\x80\xba in procedure.\n"
                         "bad.xmiv:4: warning XMIV:2007: Wrong number of arguments in operator expression, "
                         "\xe2\x80\xb9(\xe2\x80\xa6)\xe2\x80\xba.\n"
                         "Errors: 1   Warnings: 3\n"),
              std::string::npos)
        << r.out;
    const std::string full = dir_.Native("bad.xmiv");
    EXPECT_EQ(dir_.Get("filter.txt"), "Source File: " + full + "\r\n2004\t2\tbad.xmiv\r\n2005\t2\tbad.xmiv\r\n"
                                      "2007\t4\tbad.xmiv\r\n\r\n");
    // The log says the filter file was missing and records the counts.
    const std::string log = dir_.Get("XMIVCompiler.log");
    EXPECT_NE(log.find("(SYNTAX F: filter.txt) is invalid or does not exist"), std::string::npos) << log;
    EXPECT_NE(log.find("*** SYNTAX FAILURE *** (Errors: 1   Warnings: 3)"), std::string::npos) << log;
    // Second run: the known warnings are not listed again; the error is.
    r = Run({"SYNTAX", "F: filter.txt", "SRC_FILES=bad.xmiv", "NO_EXIT_MSG"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("bad.xmiv:3: error XMIV:1001:"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("warning XMIV:"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Errors: 1   Warnings: 3   (3 known warnings not shown)"), std::string::npos) << r.out;
}

TEST_F(SyntaxProgramTest, AFilterFileThatTheSetReadsIsLeftAlone) {
    // The filter file is rewritten after the listing: named as the source
    // checked, another source of the set, the set's argument file or the
    // compilation log, or a file the source checked includes (known once it
    // is read), it would take the filter's lines. It is not used, the run
    // says so, and the file stays as it was.
    dir_.Put("set.xcarg", "SYNTAX F: set.xcarg SRC_FILES=warn.xmiv NO_EXIT_MSG LOG_FILE=run.log\r\n");
    dir_.Put("run.log", "earlier entry\r\n");
    dir_.Put("including.xmiv",
             "[*::10XMIV-SOURCE-V1::*]\nx := { a := 1 };\n::include \"good.xmiv\"\n");
    struct Case {
        std::vector<std::string> args;
        const char* file;
        const char* listed = "warn.xmiv:2: warning XMIV:2005";
    };
    const Case cases[] = {
        {{"SYNTAX", "F: warn.xmiv", "SRC_FILES=warn.xmiv", "LOG_FILE=run.log"}, "warn.xmiv"},
        {{"SYNTAX", "F: good.xmiv", "SRC_FILES=warn.xmiv,good.xmiv", "LOG_FILE=run.log"},
         "good.xmiv"},
        {{"SYNTAX", "F: run.log", "SRC_FILES=warn.xmiv", "LOG_FILE=run.log"}, "run.log"},
        {{"ARGS_PATH=set.xcarg", "NO_ED_ARGS"}, "set.xcarg"},
        {{"SYNTAX", "F: good.xmiv", "SRC_FILES=including.xmiv", "LOG_FILE=run.log"}, "good.xmiv",
         "including.xmiv:2: warning XMIV:2005"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string before = dir_.Get(c.file);
        std::vector<std::string> args = c.args;
        if (args[0] == "SYNTAX") args.push_back("NO_EXIT_MSG");
        const ProgramResult r = Run(args);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.out.find("is a file the set reads or the compilation log; it is not used"),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find(c.listed), std::string::npos) << r.out;
        const std::string after = dir_.Get(c.file);
        if (std::string(c.file) == "run.log") {
            // The log took this run's entries behind the earlier ones.
            EXPECT_EQ(after.rfind(before, 0), 0u) << after;
            EXPECT_EQ(after.find("Source File:"), std::string::npos) << after;
        } else {
            EXPECT_EQ(after, before);
        }
    }
}

TEST_F(SyntaxProgramTest, WarningsAloneDoNotFailTheRun) {
    ProgramResult r = Run({"SYNTAX", "SRC_FILES=warn.xmiv,good.xmiv", "NO_EXIT_MSG"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("warn.xmiv:2: warning XMIV:2005: No last semicolon"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Errors: 0   Warnings: 1"), std::string::npos);
    r = Run({"SYNTAX", "SRC_FILES=good.xmiv", "NO_EXIT_MSG"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("XMIV:"), std::string::npos) << r.out;
}

TEST_F(SyntaxProgramTest, TerminalListingMarksKindsInColour) {
    const ProgramResult r = Run({"SYNTAX", "SRC_FILES=bad.xmiv", "NO_EXIT_MSG"}, {"XMIV_UI=terminal"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("bad.xmiv:3: \x1b[1;31merror\x1b[0m XMIV:1001:"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("bad.xmiv:2: \x1b[1;34mwarning\x1b[0m XMIV:2004:"), std::string::npos) << r.out;
}

TEST_F(SyntaxProgramTest, UnreadableFilterFileIsLeftAloneAndReported) {
    const std::string binary("\x7f" "ELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00", 16);
    dir_.Put("filter.bin", binary);
    const ProgramResult r = Run({"SYNTAX", "F: filter.bin", "SRC_FILES=bad.xmiv", "NO_EXIT_MSG"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir_.Get("filter.bin"), binary);
    EXPECT_NE(dir_.Get("XMIVCompiler.log").find("is not a text file; it is left unchanged"), std::string::npos);
}

}  // namespace
