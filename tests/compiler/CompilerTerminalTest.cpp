// XMIVCompiler at a terminal: the program started on a pseudo-terminal with
// the terminal user interface; a person chooses Start in the main dialog,
// and answers the end-of-run question and the editor.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "PtyChild.h"
#include "TempDir.h"

namespace {

// Starts XMIVCompiler in folder with the arguments on the terminal.
int Exec(const std::string& folder, const std::vector<std::string>& args) {
    setenv("XMIV_UI", "terminal", 1);
    setenv("HOME", (folder + "/.home").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    return xmivtest::ExecBuiltProgram("XMIVCompiler", folder, args);
}

// The number the terminal offers for a button ("2 Start").
std::string Choice(const std::string& output, const std::string& button) {
    std::smatch m;
    const std::string tail = output.substr(output.rfind("Choose"));
    if (std::regex_search(tail, m, std::regex("([0-9]+) " + button))) return m[1].str();
    return "";
}

TEST(CompilerTerminalTest, StartInTheMainDialogThenTheConversionRuns) {
    xmivtest::TempDir dir;
    ASSERT_TRUE(dir.Made());
    dir.Put("a.miv", "1; 2; &add;");
    dir.Put("one.xcarg", "SRC_FILES=a.miv");
    const std::string folder = dir.Dir();
    xmivtest::PtyChild child([&] { return Exec(folder, {"ARGS_PATH=one.xcarg", "NO_ED_ARGS", "START"}); });
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.WaitFor("Checks and converts XMIV code files.")) << child.Output();
    ASSERT_TRUE(child.WaitFor("Choose")) << child.Output();
    ASSERT_TRUE(child.WaitFor(": ")) << child.Output();
    const std::string start = Choice(child.Output(), "Start");
    ASSERT_FALSE(start.empty()) << child.Output();
    child.Type(start + "\n");
    // The run ends with the information box.
    ASSERT_TRUE(child.WaitFor("finished with no errors.")) << child.Output();
    ASSERT_TRUE(child.WaitFor("Press Enter")) << child.Output();
    child.Type("\n");
    EXPECT_EQ(child.Wait(), 0) << child.Output();
    EXPECT_TRUE(dir.Has("a.bmiv"));
}

TEST(CompilerTerminalTest, EditorProcessesTheArgumentFile) {
    xmivtest::TempDir dir;
    ASSERT_TRUE(dir.Made());
    dir.Put("a.miv", "1;");
    dir.Put("one.xcarg", "SRC_FILES=a.miv NO_EXIT_MSG");
    const std::string folder = dir.Dir();
    xmivtest::PtyChild child([&] { return Exec(folder, {"ARGS_PATH=one.xcarg"}); });
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.WaitFor("XMIV Compiler [Arguments File Editor]")) << child.Output();
    ASSERT_TRUE(child.WaitFor("SRC_FILES=a.miv NO_EXIT_MSG")) << child.Output();
    ASSERT_TRUE(child.WaitFor("Choose")) << child.Output();
    ASSERT_TRUE(child.WaitFor(": ")) << child.Output();
    const std::string process = Choice(child.Output(), "Process");
    ASSERT_FALSE(process.empty()) << child.Output();
    child.Type(process + "\n");
    EXPECT_EQ(child.Wait(), 0) << child.Output();
    EXPECT_TRUE(dir.Has("a.bmiv"));
}

}  // namespace
