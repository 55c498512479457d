// The run-time library's compiled form: the build puts xmiv-runtime.bmiv,
// compiled from lib/xmiv-runtime.miv, beside the programs; the default
// loader script runs it when it is there and the text otherwise, and
// scripts see the same results, output and error reports either way.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "RunProcess.h"
#include "TempDir.h"

using xmivtest::ProcessResult;

namespace {

std::string SourceDir() {
    const char* dir = std::getenv("XMIV_SOURCE_DIR");
    return dir != nullptr ? dir : ".";
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class CompiledRuntimeProcess : public xmivtest::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        for (const char* d : {"home", "state", "run", "config", "work", "tmp", "bin"})
            ASSERT_EQ(mkdir(Native(d).c_str(), 0700), 0);
        env_ = {{"HOME", Native("home")},         {"XDG_STATE_HOME", Native("state")},
                {"XDG_RUNTIME_DIR", Native("run")}, {"XDG_CONFIG_HOME", Native("config")},
                {"TMPDIR", Native("tmp")},          {"DISPLAY", ""},
                {"WAYLAND_DISPLAY", ""},            {"XMIV_UI", "batch"}};
        std::filesystem::copy_file(xmivtest::BinDir() + "/RunXMIV", Native("bin/RunXMIV"));
        std::filesystem::copy_file(xmivtest::BinDir() + "/RunXMIV.xmiv", Native("bin/RunXMIV.xmiv"));
    }
    // The library files beside the copied program.
    void WithText(const std::string& text) { Put("bin/xmiv-runtime.miv", text); }
    void WithRealText() {
        std::filesystem::copy_file(SourceDir() + "/lib/xmiv-runtime.miv", Native("bin/xmiv-runtime.miv"));
    }
    void WithCode() {
        std::filesystem::copy_file(xmivtest::BinDir() + "/xmiv-runtime.bmiv", Native("bin/xmiv-runtime.bmiv"));
    }
    ProcessResult RunExample(const std::string& name) {
        return xmivtest::RunProgram(Native("bin/RunXMIV"),
                                    {"NO_EXIT_MSG", "SCRIPTS=" + SourceDir() + "/examples/" + name},
                                    Native("work"), env_);
    }

    std::map<std::string, std::string> env_;
};

// The compiled form is what the compiler program makes of the text.
TEST_F(CompiledRuntimeProcess, BuiltCodeIsTheCompilersBinaryOfTheText) {
    WithRealText();
    const ProcessResult r = xmivtest::RunProgram(
        xmivtest::BinDir() + "/XMIVCompiler",
        {"BINARY", "SRC_FILES=" + Native("bin/xmiv-runtime.miv"), "OUT_FILE=" + Native("work/rt.bmiv"),
         "NO_EXIT_MSG", "QUIET_RUN"},
        Native("work"), env_);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string built = ReadBytes(xmivtest::BinDir() + "/xmiv-runtime.bmiv");
    EXPECT_FALSE(built.empty());
    EXPECT_EQ(built, ReadBytes(Native("work/rt.bmiv")));
}

// With the compiled form beside the program its text is not read: a text
// that would fail does not matter.
TEST_F(CompiledRuntimeProcess, LoaderRunsTheCompiledForm) {
    WithCode();
    WithText("custom 17 196612;\n");
    const ProcessResult r = RunExample("loop.xmiv");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "1 squared is 1\n2 squared is 4\n3 squared is 9\n4 squared is 16\n5 squared is 25\n"
              "The sum of the squares is 55\n");
}

// Without the compiled form the loader runs the text.
TEST_F(CompiledRuntimeProcess, LoaderFallsBackToTheText) {
    WithRealText();
    const ProcessResult r = RunExample("loop.xmiv");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "1 squared is 1\n2 squared is 4\n3 squared is 9\n4 squared is 16\n5 squared is 25\n"
              "The sum of the squares is 55\n");
}

// Every example gives the same exit status, output and error report with
// the compiled library as with its text.
TEST_F(CompiledRuntimeProcess, SameResultsFromCodeAndText) {
    for (const char* example : {"hello.xmiv", "loop.xmiv", "files.xmiv", "error.xmiv", "countdown.miv"}) {
        SCOPED_TRACE(example);
        std::filesystem::remove(Native("bin/xmiv-runtime.bmiv"));
        std::filesystem::remove(Native("bin/xmiv-runtime.miv"));
        WithRealText();
        const ProcessResult text = RunExample(example);
        WithCode();
        const ProcessResult code = RunExample(example);
        EXPECT_EQ(code.status, text.status);
        EXPECT_EQ(code.out, text.out);
        EXPECT_EQ(code.err, text.err);
    }
}

}  // namespace
