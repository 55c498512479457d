// RunXMIV at a terminal in a graphical session, asked whether to view the
// error messages: Yes hands the run log to xdg-open as its one argument.
// The xdg-open of xdg-utils takes exactly one file or URL and refuses every
// argument that begins with "-" ("--" included), so nothing else may come
// before the path. The xdg-open here is a stand-in on PATH that answers the
// same way and notes the arguments it was given.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "PtyChild.h"
#include "TempDir.h"
#include "platform/Viewer.h"

namespace {

// The stand-in: refuses what xdg-utils' xdg-open refuses, else writes its
// arguments, one a line, to the file "opened" beside itself.
const char kXdgOpen[] =
    "#!/bin/sh\n"
    "for a in \"$@\"; do case \"$a\" in -*) echo \"xdg-open: unexpected option '$a'\" >&2; exit 1;; esac; done\n"
    "if [ $# -ne 1 ]; then echo 'xdg-open: one file or URL' >&2; exit 1; fi\n"
    "printf '%s\\n' \"$1\" > \"$(dirname \"$0\")/opened.part\" && mv \"$(dirname \"$0\")/opened.part\" \"$(dirname \"$0\")/opened\"\n";

TEST(ViewLogProcess, YesOpensTheRunLogWithXdgOpen) {
    xmivtest::TempDir dir;
    ASSERT_TRUE(dir.Made());
    const std::string folder = dir.Dir();
    ASSERT_EQ(mkdir(dir.Native("bin").c_str(), 0700), 0);
    dir.Put("bin/xdg-open", kXdgOpen);
    ASSERT_EQ(chmod(dir.Native("bin/xdg-open").c_str(), 0700), 0);
    dir.Put("bad.xmiv", "x = 1\n");
    const std::string log = dir.Native("run.log");

    xmivtest::PtyChild child([&] {
        setenv("XMIV_UI", "terminal", 1);
        setenv("HOME", folder.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        setenv("XDG_STATE_HOME", folder.c_str(), 1);
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        // A graphical session: the log goes to the desktop's viewer.
        setenv("DISPLAY", ":77", 1);
        unsetenv("WAYLAND_DISPLAY");
        const char* path = std::getenv("PATH");
        setenv("PATH", (folder + "/bin:" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
        // RunXMIV runs as a child of this process, which leads the
        // terminal's session: when a session leader ends, the terminal's
        // processes get SIGHUP, which would end xdg-open before it is done.
        // So this one stays until xdg-open has noted its arguments (or a
        // bounded while has passed), then gives RunXMIV's exit status.
        const pid_t program = fork();
        if (program == 0)
            _exit(xmivtest::ExecBuiltProgram("RunXMIV", folder, {"LOG_FILE=" + log, "SCRIPTS=bad.xmiv"}));
        int status = 0;
        if (program < 0 || waitpid(program, &status, 0) != program) return 125;
        for (int i = 0; i < 200 && access((folder + "/bin/opened").c_str(), F_OK) != 0; ++i)
            usleep(50 * 1000);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 124;
    });
    ASSERT_TRUE(child.Started());
    // The error's own box first.
    ASSERT_TRUE(child.WaitFor("NO_DICT_ITEM")) << child.Output();
    ASSERT_TRUE(child.WaitFor("Press Enter")) << child.Output();
    child.Type("\n");
    ASSERT_TRUE(child.WaitFor("Do you want to view the error messages?")) << child.Output();
    ASSERT_TRUE(child.WaitFor("Choose")) << child.Output();
    ASSERT_TRUE(child.WaitFor(": ")) << child.Output();
    child.Type("yes\n");
    EXPECT_EQ(child.Wait(), 1) << child.Output();
    EXPECT_EQ(child.Output().find("could not be displayed"), std::string::npos) << child.Output();
    EXPECT_EQ(dir.Get("bin/opened"), log + "\n");
}

}  // namespace

namespace {

// Sets an environment variable for one scope, then puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_) setenv(name_, old_.c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

TEST(ViewLogProcess, APathBeginningWithADashReachesXdgOpenAsAPath) {
    xmivtest::TempDir dir;
    ASSERT_TRUE(dir.Made());
    ASSERT_EQ(mkdir(dir.Native("bin").c_str(), 0700), 0);
    dir.Put("bin/xdg-open", kXdgOpen);
    ASSERT_EQ(chmod(dir.Native("bin/xdg-open").c_str(), 0700), 0);
    const char* path = std::getenv("PATH");
    const ScopedEnv display("DISPLAY", ":77");
    const ScopedEnv search("PATH", dir.Native("bin") + ":" + (path ? path : "/usr/bin:/bin"));
    ASSERT_TRUE(plat::ShowFileInViewer(u"-notes.txt"));
    for (int i = 0; i < 200 && !dir.Has("bin/opened"); ++i) usleep(50 * 1000);
    EXPECT_EQ(dir.Get("bin/opened"), "./-notes.txt\n");
}

}  // namespace
