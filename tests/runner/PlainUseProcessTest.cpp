// RunXMIV as a new user meets it, started as a process: a missing inclusion
// file, a small native stack, a settings file in UTF-16, a custom-command
// library with an invalid interface version, and the about box's system.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "RunProcess.h"
#include "TempDir.h"
#include "runner/RunXMIVHome.h"

using xmivtest::ProcessResult;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::string SourceDir() {
    const char* dir = std::getenv("XMIV_SOURCE_DIR");
    return dir != nullptr ? dir : ".";
}

using xmivtest::TestLibrary;

std::string ThrowingLibrary() {
#ifdef XMIV_TESTLIB_THROWING
    return XMIV_TESTLIB_THROWING;
#else
    return {};
#endif
}

// UTF-16 of an ASCII text, in either byte order, with or without a mark.
std::string Utf16(const std::string& text, bool little, bool mark) {
    std::string out;
    if (mark) out += little ? "\xFF\xFE" : "\xFE\xFF";
    for (char c : text) {
        out += little ? std::string{c, '\0'} : std::string{'\0', c};
    }
    return out;
}

class PlainUse : public xmivtest::RunXMIVHomeTest {
protected:
    // RunXMIV under a stack size limit (in KB), set by the shell before it
    // replaces itself with the program.
    ProcessResult RunWithStack(int kilobytes, const std::vector<std::string>& args) {
        std::vector<std::string> shellArgs = {
            "-c", "ulimit -s " + std::to_string(kilobytes) + " && exec \"$0\" \"$@\"", program_};
        shellArgs.insert(shellArgs.end(), args.begin(), args.end());
        return xmivtest::RunProgram("/bin/sh", shellArgs, Native("work"), env_);
    }
    std::string Log() { return Get("state/RunXMIV/RunXMIV.log"); }
};

TEST_F(PlainUse, MissingInclusionFileIsReportedOnceWithItsNameAndLine) {
    Put("work/inc.xmiv",
        "[*::10XMIV-SOURCE-V1::*]\ncustom 157 \"a\\n\" ;\n::include \"nothere.xmiv\"\n");
    const ProcessResult r = Run({"NO_LOADER", "NO_EXIT_MSG", "SCRIPTS=inc.xmiv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // One error report: the code, the including line and the file's name.
    EXPECT_EQ(Count(r.err, "(error)"), 1u) << r.err;
    EXPECT_TRUE(Contains(r.err,
                         "NO_INCL_FILE\nFile: inc.xmiv, line 3\nXMIV inclusion file specified at "
                         "'::include \"nothere.xmiv\"' not found."))
        << r.err;
    EXPECT_FALSE(Contains(r.err, "Application Error (18)")) << r.err;
    EXPECT_TRUE(Contains(Log(), "File: inc.xmiv, line 3\r\nXMIV inclusion file specified at")) << Log();
}

TEST_F(PlainUse, SmallNativeStackRunsOrSaysItIsTooSmall) {
    const std::string hello = "SCRIPTS=" + SourceDir() + "/examples/hello.xmiv";
    // 256 KB serves: the loader, the run-time library and the script run.
    const ProcessResult small = RunWithStack(256, {"NO_EXIT_MSG", hello});
    EXPECT_EQ(small.status, 0) << small.err;
    EXPECT_EQ(small.out, "Hello, world!\n");
    EXPECT_EQ(small.err, "");
    // A script's runaway recursion on that stack still ends with an error,
    // not with the process.
    Put("work/deep.xmiv",
        "[*::10XMIV-SOURCE-V1::*]\nf := fnt: (n) { if (n > 0) then { void f((n - 1)) ; } endif ; } ;\n"
        "void f(100000) ;\n");
    const ProcessResult deep = RunWithStack(256, {"NO_EXIT_MSG", "SCRIPTS=deep.xmiv"});
    EXPECT_EQ(deep.status, 1) << deep.err;
    EXPECT_TRUE(Contains(deep.err, "File: deep.xmiv, line 3")) << deep.err;
    // Too small to serve: said so, no script runs.
    const ProcessResult tiny = RunWithStack(128, {"NO_EXIT_MSG", hello});
    EXPECT_EQ(tiny.status, 1);
    EXPECT_EQ(tiny.out, "");
    EXPECT_TRUE(Contains(tiny.err, "native stack too small")) << tiny.err;
}

TEST_F(PlainUse, SettingsFileInAnyEncodingNamesTheLoadFolder) {
    std::filesystem::create_directories(Native("bin"));
    std::filesystem::copy_file(program_, Native("bin/RunXMIV"));
    std::filesystem::create_directories(Native("loaders"));
    Put("loaders/RunXMIV.xmiv", "pop;\ncustom 157 \"from LoadDir\\n\";\n");
    const std::string settings = "[Settings]\r\nLoadDir=" + Native("loaders") + "\r\n";
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"UTF-8", settings},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + settings},
        {"UTF-16LE with mark", Utf16(settings, true, true)},
        {"UTF-16BE with mark", Utf16(settings, false, true)},
        {"UTF-16LE without mark", Utf16(settings, true, false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Put("bin/RunXMIV.INI", c.bytes);
        const ProcessResult r = xmivtest::RunProgram(Native("bin/RunXMIV"), {"NO_EXIT_MSG"},
                                                     Native("work"), env_);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "from LoadDir\n") << r.err;
    }
}

TEST_F(PlainUse, LibraryWithANegativeInterfaceVersionIsRefused) {
    const std::string library = TestLibrary();
    if (library.empty() || access(library.c_str(), R_OK) != 0)
        GTEST_SKIP() << "the test library was not built";
    // The slot result of command 163 is written as a number.
    const auto script = [&](const std::string& words) {
        return "say := { `custom 157 };\n"
               "num := { `start_op , `swap , \" \" , `swap , `end_op `&add , `say };\n"
               "custom 163 \"" + words + "\" \"" + library + "\";\nnum;\n";
    };
    Put("work/good.miv", script("version=1"));
    const ProcessResult good = Run({"NO_EXIT_MSG", "SCRIPTS=good.miv"});
    EXPECT_EQ(good.out, "1 ") << good.err;
    Put("work/negative.miv", script("version=-1"));
    const ProcessResult negative = Run({"NO_EXIT_MSG", "SCRIPTS=negative.miv"});
    // Refused as a version the program cannot serve, with the reason.
    EXPECT_EQ(negative.out, "-3 ") << negative.err;
    EXPECT_TRUE(Contains(Log(), "interface version -1 is not valid")) << Log();
}

TEST_F(PlainUse, LibraryNamedWithBackslashesIsLoaded) {
    const std::string library = TestLibrary();
    if (library.empty() || access(library.c_str(), R_OK) != 0)
        GTEST_SKIP() << "the test library was not built";
    // A "\\" in a script's library path separates folders, as in every
    // other path a script names (the name had gone to the loader as it was,
    // which found no such file).
    std::string backslashed;
    for (char c : library) backslashed += c == '/' ? std::string("\\\\") : std::string(1, c);
    Put("work/lib.miv",
        "say := { `custom 157 };\n"
        "num := { `start_op , `swap , \" \" , `swap , `end_op `&add , `say };\n"
        "custom 163 \"\" \"" + backslashed + "\";\nnum;\n");
    const ProcessResult r = Run({"NO_EXIT_MSG", "SCRIPTS=lib.miv"});
    EXPECT_EQ(r.out, "1 ") << r.err << Log();
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(PlainUse, LibraryCommandThatThrowsEndsTheRunWithItsError) {
    const std::string library = ThrowingLibrary();
    if (library.empty() || access(library.c_str(), R_OK) != 0)
        GTEST_SKIP() << "the throwing test library was not built";
    // The library is the first one loaded: slot 1, its command n has the
    // code 0x81000000 + n. What it throws (a C++ exception of its own C++
    // runtime) becomes the command's error, reported and logged as any
    // other, and the run ends with status 1 (the process had been aborted).
    struct Case {
        const char* name;
        const char* code;
    };
    const Case cases[] = {
        {"std::runtime_error", "2164260865"},
        {"int", "2164260866"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put("work/throw.miv", "new_dict \"T\" 8;\nsay := { `custom 157 };\n"
                              "custom 163 \"\" \"" + library + "\";\npop; pop; pop; pop;\n"
                              "say \"before\\n\";\ncustom " + c.code + ";\nsay \"after\\n\";\n");
        const ProcessResult r = Run({"NO_LOADER", "NO_EXIT_MSG", "SCRIPTS=throw.miv"});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out, "before\n") << r.err;
        EXPECT_TRUE(Contains(r.err, "XMIV error (MIV:8): GENERAL_ERR\nFile: throw.miv, line 6")) << r.err;
        EXPECT_TRUE(Contains(Log(), "XMIV error (MIV:8): GENERAL_ERR\r\nFile: throw.miv, line 6")) << Log();
    }
}

TEST_F(PlainUse, AboutBoxShowsTheSystemItRunsOn) {
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    const ProcessResult r = Run({"ABOUT", "START"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(Contains(r.err, std::string(names.sysname) + " " + names.release)) << r.err;
    EXPECT_FALSE(Contains(r.err, "Windows")) << r.err;
}

}  // namespace
