// XMIVCompiler under a small native stack size limit: a source (XMIV or MIV)
// nested close to the translator's nesting limit is refused at start with
// the runner's "stack too small" application error and exit status 1, no
// output file written or changed, where the translation used to overflow
// the stack and end the process with a signal. The default stack converts
// it as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "TempDir.h"

namespace {

std::string Repeat(const std::string& part, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
}

// XMIV: "if" nested `depth` levels deep around one assignment.
std::string DeepIf(int depth) {
    return "[*::10XMIV-SOURCE-V1::*]\n" + Repeat("if (x > 0) then {\n", depth) + "y := 1 ;\n" +
           Repeat("} endif ;\n", depth);
}

// MIV: braces nested `depth` deep in one assignment.
std::string DeepBraces(int depth) {
    return "a := " + Repeat("{ ", depth) + "1 " + Repeat("} ", depth) + ";\n";
}

class CompilerSmallStack : public xmivtest::TempDirTest {
protected:
    // XMIVCompiler under a stack size limit (in KB; 0 leaves the default),
    // set by the shell before it replaces itself with the program.
    compilertest::ProgramResult RunWithStack(int kilobytes, const std::vector<std::string>& args) {
        std::vector<std::string> shellArgs = {
            "-c",
            kilobytes == 0 ? "exec \"$0\" \"$@\""
                           : "ulimit -s " + std::to_string(kilobytes) + " && exec \"$0\" \"$@\"",
            compilertest::ProgramPath("XMIVCompiler")};
        shellArgs.insert(shellArgs.end(), args.begin(), args.end());
        return xmivtest::RunProgramWithEnvironment(
            "/bin/sh", shellArgs, Dir(),
            {"XMIV_UI=batch", "HOME=" + Dir() + "/.home", "PATH=/usr/bin:/bin", "LANG=C.UTF-8",
             "XDG_RUNTIME_DIR=" + Dir()});
    }
};

}  // namespace

TEST_F(CompilerSmallStack, DeepSourceIsRefusedWithAnErrorNotASignal) {
    const struct {
        const char* source;
        std::string text;
        const char* mode;
        const char* output;  // the file the mode writes ("" for none)
    } cases[] = {
        {"deep.xmiv", DeepIf(190), "BINARY", "deep.bmiv"},
        {"deep.xmiv", DeepIf(190), "SYNTAX", ""},
        {"deep.miv", DeepBraces(190), "BINARY", "deep.bmiv"},
        {"deep.miv", DeepBraces(190), "SYNTAX", ""},
    };
    for (const auto& c : cases) {
        Put(c.source, c.text);
        const std::vector<std::string> args = {c.mode, std::string("SRC_FILES=") + c.source,
                                               "NO_EXIT_MSG"};
        for (const int kilobytes : {64, 96}) {
            SCOPED_TRACE(std::string(c.source) + " " + c.mode + " at " + std::to_string(kilobytes) +
                         " KB");
            // An output left by an earlier run stays as it was.
            if (*c.output != '\0') Put(c.output, "earlier output");
            const compilertest::ProgramResult r = RunWithStack(kilobytes, args);
            EXPECT_EQ(r.status, 1) << r.out << r.err;
            EXPECT_NE(r.err.find("Application Error (APP:22): The native stack is too small"),
                      std::string::npos)
                << r.err;
            EXPECT_NE(r.err.find("native stack too small: " + std::to_string(kilobytes) + " KB"),
                      std::string::npos)
                << r.err;
            EXPECT_EQ(r.out.find("SUCCESS"), std::string::npos) << r.out;
            if (*c.output != '\0') {
                EXPECT_EQ(Get(c.output), "earlier output");
            }
        }
        SCOPED_TRACE(std::string(c.source) + " " + c.mode + " on the default stack");
        const compilertest::ProgramResult r = RunWithStack(0, args);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("*** SUCCESS ***"), std::string::npos) << r.out;
        EXPECT_EQ(r.err.find("stack"), std::string::npos) << r.err;
        if (*c.output != '\0') {
            EXPECT_NE(Get(c.output), "earlier output");
        }
    }
}
