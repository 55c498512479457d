// libAppXMIV.so through its five exports: a host started as a process
// loads it with dlopen and plays one scenario; its output, standard error
// (the batch message boxes), exit status and the library log are checked.
// Also the exported symbol list, the record's layout and the example host.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "RunProcess.h"
#include "TempDir.h"
#include "include/xmiv/appxmiv.h"
#include "platform/InstanceLock.h"
#include "Utf16Text.h"

using xmivtest::ProcessResult;
using xmivtest::TempDirTest;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string BuildDir() { return xmivtest::BinDir() + "/.."; }
std::string LibraryPath() { return BuildDir() + "/lib/libAppXMIV.so"; }

using xmivtest::Utf16;

class AppXMIV : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        for (const char* d : {"run", "work"}) ASSERT_EQ(mkdir(Native(d).c_str(), 0700), 0);
        Put("work/RunXMIV.xmiv", "custom 157 \"loader \";\ncustom 157;\ncustom 157 \"\\n\";\n");
        Put("work/one.miv", "custom 157 \"one \";\ncustom 157;\ncustom 157 \"\\n\";\n");
        Put("work/two.miv", "pop;\ncustom 157 \"two\\n\";\n");
        Put("work/call.miv", "pop;\ncustom 165;\ncustom 157 \"called back\\n\";\n");
        Put("work/fail.miv", "custom 17 196611;\n");
        Put("work/exit.miv", "custom 17 -2147287036;\n");
        Put("work/debug.xmiv",
            "[*::10XMIV-SOURCE-V1::*]\n::ifdef _DEBUG ::then\ncustom 157 \"debug on\\n\";\n"
            "::else\ncustom 157 \"debug off\\n\";\n::endif\n");
        Put("work/binary.bin", std::string("\x81\x8D\x00\x00\x00\x00\xFF\xFF\xFF\xFF", 10));
        // The probe keeps the library loaded, so that a leak report names
        // the library's code.
        env_ = {{"XDG_RUNTIME_DIR", Native("run")}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""},
                {"XMIV_UI", "batch"}, {"XMIV_PROBE_KEEP", "1"}};
    }
    ProcessResult Probe(const std::string& scenario) {
        return xmivtest::RunProgram(BuildDir() + "/tests/applib/probe/appxmiv_probe",
                                    {LibraryPath(), scenario}, Native("work"), env_);
    }
    std::map<std::string, std::string> env_;
};

}  // namespace

TEST(AppXMIVLibrary, ExportsExactlyTheFiveFunctions) {
    const std::string command = "nm -D --defined-only " + LibraryPath() + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string names;
    char line[512];
    while (fgets(line, sizeof line, pipe)) {
        std::string text = line;
        const size_t last = text.find_last_of(' ');
        names += text.substr(last + 1);
    }
    EXPECT_EQ(pclose(pipe), 0) << names;
    EXPECT_EQ(names,
              "xmivProcessMIVError\nxmivRelease\nxmivSetAppXMIV\nxmivSetDebug\nxmivShowAbout\n");
}

TEST(AppXMIVLibrary, SettingsRecordLayout) {
    EXPECT_EQ(sizeof(xmivSettings), 56u);
    EXPECT_EQ(offsetof(xmivSettings, scripts), 32u);
    EXPECT_EQ(offsetof(xmivSettings, result), 48u);
}

TEST_F(AppXMIV, VersionOneRunsLoaderScriptsAndCallback) {
    const ProcessResult r = Probe("v1");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "loader arg\none first\ncallback with api\ncalled back\nv1: api yes, result "
              "0x00000000\ncalls 1\ndone\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(AppXMIV, OtherVersionRunsButRegistersNoCallback) {
    const ProcessResult r = Probe("v2");
    EXPECT_EQ(r.status, 0) << r.err;
    // The scripts run; command 165 finds no callback (NO_APP_FNT); nothing
    // is handed out, so the next call does not release first: the first
    // call's script list runs again, now with the callback.
    EXPECT_EQ(r.out, "loader \none first\nv2: api null, result 0x00030154\n"
                     "loader \none first\ncallback with api\ncalled back\n"
                     "then v1: api yes, result 0x00000000\ndone\n");
    EXPECT_TRUE(Contains(r.err, "NO_APP_FNT")) << r.err;
}

TEST_F(AppXMIV, NullRecordSearchesTheLoader) {
    const ProcessResult r = Probe("null");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "loader \nnull record: api yes, result 0x00000000\ndone\n");
}

TEST_F(AppXMIV, NoLoaderTakesOnlyTheKnownFlags) {
    const ProcessResult r = Probe("noloader");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "one first\ncallback with api\ncalled back\nno loader: api yes, result "
                     "0x00000000\ndone\n");
}

TEST_F(AppXMIV, DebugFlagDefinesTheSymbol) {
    const ProcessResult r = Probe("debug");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "debug on\ndebug: api yes, result 0x00000000\ndebug off\nno debug: api yes, "
                     "result 0x00000000\ndone\n");
}

TEST_F(AppXMIV, ExclusiveInstance) {
    ProcessResult r = Probe("exclusive");
    EXPECT_EQ(r.status, 0) << r.err;
    // The lock stays after the release: a later start is refused, exclusive
    // or not.
    EXPECT_EQ(r.out, "exclusive: api yes, result 0x00000000\nexclusive again: api null, result "
                     "0x00000000\nplain: api null, result 0x00000000\ndone\n");
    EXPECT_TRUE(Contains(r.err, "The XMIV for Applications program (AppXMIV.dll) is already running."))
        << r.err;
    // Another process without the flag runs beside none.
    r = Probe("plain");
    EXPECT_EQ(r.out, "plain: api yes, result 0x00000000\ndone\n");
}

TEST_F(AppXMIV, ExclusiveInstanceRefusesAnotherProcess) {
    // The first host holds the exclusive instance until told to let go.
    const std::string probe = BuildDir() + "/tests/applib/probe/appxmiv_probe";
    const pid_t holder = xmivtest::StartProgram(probe, {LibraryPath(), "hold"}, Native("work"),
                                                xmivtest::EnvironmentWith(env_), "/dev/null");
    ASSERT_NE(holder, 0);
    plat::SetInstanceLockFolder(Root() + u"/run");
    for (int i = 0; i < 500 && !plat::IsInstanceLockHeld(u"APPXMIV"); ++i) usleep(10000);
    EXPECT_TRUE(plat::IsInstanceLockHeld(u"APPXMIV"));
    plat::SetInstanceLockFolder(plat::String());

    const ProcessResult r = Probe("plain");
    EXPECT_EQ(r.out, "plain: api null, result 0x00000000\ndone\n");
    EXPECT_TRUE(Contains(r.err, "is already running.")) << r.err;

    Put("work/release.now", "");
    int status = 0;
    waitpid(holder, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Probe("plain").out, "plain: api yes, result 0x00000000\ndone\n");
}

TEST_F(AppXMIV, FailingScriptStopsTheList) {
    const ProcessResult r = Probe("fail");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "one \nfail: api null, result 0x00030003\n"
              // A second call without release adds its lines to the first's.
              "one \nafter failure: api null, result 0x00030003\n"
              "two\nafter release: api yes, result 0x00000000\ndone\n");
    EXPECT_TRUE(Contains(r.err, "XMIV error (MIV:3): FEW_STACK_ARGS")) << r.err;
    // The library log: UTF-16LE lines without a byte-order mark.
    const std::string log = Get("work/library.log");
    EXPECT_EQ(log[0], '[');
    EXPECT_EQ(log[1], '\0');
    EXPECT_TRUE(Contains(log, Utf16("] XMIV error (MIV:3): FEW_STACK_ARGS"))) << log;
}

TEST_F(AppXMIV, ALogThatIsAScriptOfTheRunTakesNoLine) {
    // The log named as the failing script, a listed one, or (through
    // another name) the script the error came from: the script stays as
    // it was, and the refused line is reported.
    const std::string before = Get("work/fail.miv");
    ASSERT_EQ(symlink("fail.miv", Native("work/fail-link.miv").c_str()), 0);
    for (const char* log : {"fail.miv", "one.miv", "fail-link.miv"}) {
        SCOPED_TRACE(log);
        env_["XMIV_PROBE_LOG"] = log;
        const std::string listed = Get("work/one.miv");
        const ProcessResult r = Probe("silent");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(Contains(r.out, "silent: api null, result 0x00030003")) << r.out;
        EXPECT_EQ(Get("work/fail.miv"), before);
        EXPECT_EQ(Get("work/one.miv"), listed);
    }
    env_.erase("XMIV_PROBE_LOG");
    // Not silent, the refusal is shown.
    env_["XMIV_PROBE_LOG"] = "fail.miv";
    const ProcessResult r = Probe("fail");
    EXPECT_EQ(Get("work/fail.miv"), before);
    EXPECT_TRUE(Contains(r.err, "The file \"fail.miv\" cannot be written")) << r.err;
    EXPECT_TRUE(Contains(r.err, "XMIV error (MIV:3): FEW_STACK_ARGS")) << r.err;
}

TEST_F(AppXMIV, ALogThatIsNoTextTakesNoLine) {
    // A log file that holds no text (a compiled script, other binary
    // bytes) stays as it was and the refused line is reported; a UTF-16
    // log takes the line as before.
    const std::string binary("\x00\xDC\xDC\x00" "binary", 10);  // no encoding holds it
    Put("work/old.bmiv", binary);
    env_["XMIV_PROBE_LOG"] = "old.bmiv";
    const ProcessResult r = Probe("fail");
    EXPECT_EQ(Get("work/old.bmiv"), binary);
    EXPECT_TRUE(Contains(r.err, "The file \"old.bmiv\" cannot be written")) << r.err;
    EXPECT_TRUE(Contains(r.err, "XMIV error (MIV:3): FEW_STACK_ARGS")) << r.err;
    const std::string text = Utf16("earlier\r\n");
    Put("work/text.log", text);
    env_["XMIV_PROBE_LOG"] = "text.log";
    Probe("silent");
    env_.erase("XMIV_PROBE_LOG");
    const std::string log = Get("work/text.log");
    EXPECT_EQ(log.compare(0, text.size(), text), 0) << log;
    EXPECT_TRUE(Contains(log, Utf16("] XMIV error (MIV:3): FEW_STACK_ARGS"))) << log;
}

TEST_F(AppXMIV, SilentReportsOnlyToTheLog) {
    const ProcessResult r = Probe("silent");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "silent: api null, result 0x00030003")) << r.out;
    EXPECT_FALSE(Contains(r.err, "FEW_STACK_ARGS")) << r.err;
    EXPECT_TRUE(Contains(Get("work/library.log"), Utf16("FEW_STACK_ARGS")));
}

TEST_F(AppXMIV, ProcessMIVErrorTexts) {
    const ProcessResult r = Probe("errors");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "binary: api null, result 0x0000FFEC")) << r.out;
    const std::string named =
        "Application Error (APPXMIV:20): The file (binary.bin) does not contain valid XMIV code.";
    const std::string unnamed =
        "Application Error (APPXMIV:20): The file () does not contain valid XMIV code.";
    EXPECT_TRUE(Contains(r.err, named)) << r.err;
    // The second report names no file: the list was emptied.
    EXPECT_TRUE(Contains(r.err, unnamed)) << r.err;
    EXPECT_TRUE(Contains(r.err, "Syntax error (MIV:4): BAD_OBJ_TYPE")) << r.err;
    const std::string log = Get("work/library.log");
    EXPECT_TRUE(Contains(log, Utf16(named)));
    EXPECT_TRUE(Contains(log, Utf16("BAD_OBJ_TYPE")));
}

TEST_F(AppXMIV, ExitAppEndsTheHostProcess) {
    const ProcessResult r = Probe("exit");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "one \n");
}

TEST_F(AppXMIV, AboutBox) {
    const ProcessResult r = Probe("about");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "About: AppXMIV")) << r.err;
    EXPECT_TRUE(Contains(r.out, "about shown"));
}

TEST_F(AppXMIV, ExampleHostBuiltInTheTree) {
    const std::string host = BuildDir() + "/tests/applib/probe/appxmiv_example_host";
    const std::string folder = std::string(std::getenv("XMIV_SOURCE_DIR")) + "/examples/host";
    // The example host unloads the library; see SetUp on what that drops.
    auto env = env_;
    env["ASAN_OPTIONS"] = "detect_leaks=0";
    const ProcessResult r = xmivtest::RunProgram(host, {LibraryPath()}, folder, env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "loader: from the host\nhello, world\nping -> pong from the host\nhost: 1 "
              "callback(s), 0 object(s) left on the stack\n");
}

namespace {

// Runs a shell command line (test set-up only), with its output captured.
int Shell(const std::string& command, std::string& output) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// A host built outside this build loads a sanitized library only when it
// is sanitized itself.
#ifdef __SANITIZE_ADDRESS__
const std::string kHostFlags = "-fsanitize=address,undefined";
#else
const std::string kHostFlags;
#endif

TEST_F(AppXMIV, ExampleHostAgainstTheInstalledPackage) {
    const std::string source = std::getenv("XMIV_SOURCE_DIR");
    const std::string prefix = Native("prefix");
    std::string log;
    ASSERT_EQ(Shell("cmake --install '" + BuildDir() + "' --prefix '" + prefix + "'", log), 0) << log;
    EXPECT_TRUE(Has("prefix/include/xmiv/appxmiv.h"));
    EXPECT_TRUE(Has("prefix/include/xmiv/mivlib.h"));
    EXPECT_TRUE(Has("prefix/lib/libAppXMIV.so"));
    EXPECT_TRUE(Has("prefix/lib/cmake/AppXMIV/AppXMIVConfig.cmake"));
    EXPECT_TRUE(Has("prefix/lib/pkgconfig/appxmiv.pc"));
    EXPECT_TRUE(Has("prefix/bin/RunXMIV"));
    EXPECT_TRUE(Has("prefix/bin/RunXMIV.xmiv"));
    EXPECT_TRUE(Has("prefix/System/MsgTexts.txt"));
    const std::string installed = prefix + "/lib/libAppXMIV.so";

    // find_package(AppXMIV).
    log.clear();
    ASSERT_EQ(Shell("cmake -S '" + source + "/examples/host' -B '" + Native("hostbuild") +
                        "' -DCMAKE_PREFIX_PATH='" + prefix + "' -DCMAKE_C_FLAGS='" + kHostFlags +
                        "' && cmake --build '" +
                        Native("hostbuild") + "'",
                    log),
              0)
        << log;
    auto env = env_;
    env["ASAN_OPTIONS"] = "detect_leaks=0";
    ProcessResult r = xmivtest::RunProgram(Native("hostbuild/host"), {installed},
                                           source + "/examples/host", env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "ping -> pong from the host\n")) << r.out;

    // pkg-config.
    log.clear();
    ASSERT_EQ(Shell("PKG_CONFIG_PATH='" + prefix + "/lib/pkgconfig' cc -std=c11 -Wall -Werror " + kHostFlags + " -o '" +
                        Native("host2") + "' '" + source +
                        "/examples/host/host.c' $(PKG_CONFIG_PATH='" + prefix +
                        "/lib/pkgconfig' pkg-config --cflags --libs appxmiv) -ldl",
                    log),
              0)
        << log;
    // Linked with -lAppXMIV too, the host finds the library by its name.
    r = xmivtest::RunProgram(Native("host2"), {}, source + "/examples/host",
                             {{"LD_LIBRARY_PATH", prefix + "/lib"}, {"XMIV_UI", "batch"},
                              {"XDG_RUNTIME_DIR", Native("run")}, {"ASAN_OPTIONS", "detect_leaks=0"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "hello, world\n")) << r.out;
}
