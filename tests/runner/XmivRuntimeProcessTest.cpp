// The XMIV run-time library and the default loader script end to end: the
// built RunXMIV started as a process with no set-up, running the examples
// and a script of every statement form, its exit status, output, error
// report and run log checked.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "RunProcess.h"
#include "TempDir.h"

using xmivtest::ProcessResult;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string SourceDir() {
    const char* dir = std::getenv("XMIV_SOURCE_DIR");
    return dir != nullptr ? dir : ".";
}

class XmivRuntimeProcess : public xmivtest::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        for (const char* d : {"home", "state", "run", "config", "work", "tmp"})
            ASSERT_EQ(mkdir(Native(d).c_str(), 0700), 0);
        program_ = xmivtest::BinDir() + "/RunXMIV";
        env_ = {{"HOME", Native("home")},         {"XDG_STATE_HOME", Native("state")},
                {"XDG_RUNTIME_DIR", Native("run")}, {"XDG_CONFIG_HOME", Native("config")},
                {"TMPDIR", Native("tmp")},          {"DISPLAY", ""},
                {"WAYLAND_DISPLAY", ""},            {"XMIV_UI", "batch"}};
    }
    // RunXMIV in the work folder, with the loader script beside it.
    ProcessResult Run(const std::vector<std::string>& args) {
        return xmivtest::RunProgram(program_, args, Native("work"), env_);
    }
    ProcessResult RunExample(const std::string& name) {
        return Run({"NO_EXIT_MSG", "SCRIPTS=" + SourceDir() + "/examples/" + name});
    }
    std::string Log() { return Get("state/RunXMIV/RunXMIV.log"); }

    std::string program_;
    std::map<std::string, std::string> env_;
};

TEST_F(XmivRuntimeProcess, HelloWorld) {
    const ProcessResult r = RunExample("hello.xmiv");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Hello, world!\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(XmivRuntimeProcess, LoopWithFunctions) {
    const ProcessResult r = RunExample("loop.xmiv");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "1 squared is 1\n2 squared is 4\n3 squared is 9\n4 squared is 16\n5 squared is 25\n"
              "The sum of the squares is 55\n");
}

TEST_F(XmivRuntimeProcess, FileWrittenReadAndDeleted) {
    const ProcessResult r = RunExample("files.xmiv");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Read 19 characters from " + Native("tmp") +
                         "/xmiv-example.txt\n1: apples\n2: pears\n3: plums\n");
    EXPECT_TRUE(std::filesystem::is_empty(Native("tmp")));
}

TEST_F(XmivRuntimeProcess, MivExample) {
    const ProcessResult r = RunExample("countdown.miv");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Counting down: 3 2 1 lift-off!\n");
}

TEST_F(XmivRuntimeProcess, RunTimeErrorIsReported) {
    const ProcessResult r = RunExample("error.xmiv");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Dividing by zero next.\n");
    EXPECT_TRUE(Contains(r.err, "BAD_OBJ_VAL")) << r.err;
    EXPECT_TRUE(Contains(r.err, "error.xmiv, line 14")) << r.err;
    EXPECT_TRUE(Contains(Log(), "BAD_OBJ_VAL")) << Log();
}

// Every statement form: each check prints its name and "ok" when the value
// is the one the form must give. The first check compares two different
// values on purpose, to show that a wrong value is caught.
TEST_F(XmivRuntimeProcess, EveryStatementForm) {
    const ProcessResult r = Run(
        {"NO_EXIT_MSG", "SCRIPTS=" + SourceDir() + "/tests/runner/scripts/statement_forms.xmiv"});
    EXPECT_EQ(r.status, 0) << r.err;
    static const char* const kChecks[] = {
        "assign", "define", "add", "subtract", "multiply", "divide", "and", "or", "increment",
        "decrement", "copy assignment", "text add", "negation", "copy", "size", "append", "combine",
        "element", "element path", "element assignment", "element append", "insertion",
        "sequence insertion", "character", "last character", "character assignment",
        "last character assignment", "if", "if not, else", "when is", "when >, else", "do once",
        "do repeat", "do repeat, exitdo_if", "do from to step", "do with", "do while", "donext_if",
        "donext, exitdo", "call", "call, early return", "recursion", "data field",
        "field assignment", "field update", "path of two steps", "path assignment", "method call",
    };
    std::string expected = "a wrong value is caught: FAILED\n";
    for (const char* name : kChecks) expected += std::string(name) + ": ok\n";
    EXPECT_EQ(r.out, expected);
}

// A run-time error inside a routine of the library is reported at the
// script's statement.
TEST_F(XmivRuntimeProcess, ErrorInARoutineNamesTheScriptLine) {
    Put("work/append.xmiv", "[*::10XMIV-SOURCE-V1::*]\nx := 5 ;\n\nx +:= 1 ;\n");
    const ProcessResult r = Run({"NO_EXIT_MSG", "SCRIPTS=append.xmiv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "BAD_OBJ_TYPE")) << r.err;
    EXPECT_TRUE(Contains(r.err, "append.xmiv, line 4")) << r.err;
}

// Without the loader script a script brings the library in itself through
// an inclusion folder.
TEST_F(XmivRuntimeProcess, LibraryAsAnInclusion) {
    Put("work/dirs.txt", xmivtest::BinDir() + "\n");
    Put("work/include.xmiv",
        "[*::10XMIV-SOURCE-V1::*]\n::include \"xmiv-runtime.miv\"\n"
        "n := 0 ; do i from 1 to 4 { n += i ; } ; custom 157 (\"n=\" + n) ;\n");
    const ProcessResult r = Run({"NO_LOADER", "NO_EXIT_MSG", "INC_DIRS=dirs.txt", "SCRIPTS=include.xmiv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "n=10");
}

// The default loader script beside a program whose folder lacks the
// library: the failure is reported and no listed script runs.
TEST_F(XmivRuntimeProcess, LoaderWithoutTheLibrary) {
    std::filesystem::create_directories(Native("bin"));
    std::filesystem::copy_file(program_, Native("bin/RunXMIV"));
    std::filesystem::copy_file(xmivtest::BinDir() + "/RunXMIV.xmiv", Native("bin/RunXMIV.xmiv"));
    Put("work/hello.miv", "custom 157 \"hello\\n\";\n");
    const ProcessResult r =
        xmivtest::RunProgram(Native("bin/RunXMIV"), {"NO_EXIT_MSG", "SCRIPTS=hello.miv"}, Native("work"), env_);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(Contains(r.err, "xmiv-runtime.miv")) << r.err;
}

}  // namespace
