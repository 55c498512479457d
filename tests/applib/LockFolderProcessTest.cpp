// The single-instance lock's folder when the usual ones cannot serve: the
// programs that take the lock (XMIVCompiler always, RunXMIV with SOLO, a
// library host asking for an exclusive instance) run as a user of their
// own, whose "/tmp/xmiv-<uid>" another user (here root) made first and
// whose $XDG_RUNTIME_DIR is unset or names no folder. They fall back to the
// user's private state folder; when that cannot be had either, the refusal
// names the folders and why. Needs root to run a program as another user.
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "RunProcess.h"
#include "TempDir.h"

using xmivtest::ProcessResult;
using xmivtest::TempDirTest;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string BuildDir() { return xmivtest::BinDir() + "/.."; }

// Runs program as user uid (group uid) in folder with exactly envText;
// stdout and stderr go to files in the test folder.
ProcessResult RunAs(uid_t uid, const std::string& program, const std::vector<std::string>& args,
                    const std::string& folder, std::vector<std::string> envText,
                    const std::string& outPath, const std::string& errPath) {
    std::vector<std::string> argText = xmivtest::ArgumentTexts(program, args);
    std::vector<char*> argv = xmivtest::PointerList(argText);
    std::vector<char*> envp = xmivtest::PointerList(envText);
    ProcessResult result;
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0)
            _exit(120);
        if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0) _exit(121);
        if (chdir(folder.c_str()) != 0) _exit(122);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(123);
    }
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid)
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = xmivtest::ReadAll(outPath);
    result.err = xmivtest::ReadAll(errPath);
    return result;
}

class LockFolder : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        if (geteuid() != 0) GTEST_SKIP() << "needs root to run the programs as another user";
        // A user id that no account has and whose lock folder in /tmp is
        // free: the test is the only one to use it.
        for (uid_t candidate = 61000 + static_cast<uid_t>(getpid() % 3000);; ++candidate) {
            shared_ = "/tmp/xmiv-" + std::to_string(candidate);
            struct stat info {};
            if (getpwuid(candidate) == nullptr && lstat(shared_.c_str(), &info) != 0) {
                uid_ = candidate;
                break;
            }
        }
        // Another user (root) made the user's folder in /tmp first.
        ASSERT_EQ(mkdir(shared_.c_str(), 0700), 0);
        ASSERT_EQ(chmod(Dir().c_str(), 0755), 0);
        for (const char* d : {"home", "work"}) {
            ASSERT_EQ(mkdir(Native(d).c_str(), 0700), 0);
            ASSERT_EQ(chown(Native(d).c_str(), uid_, uid_), 0);
        }
        // A home the user cannot write in.
        ASSERT_EQ(mkdir(Native("roothome").c_str(), 0755), 0);
        Put("work/hello.miv", "custom 157 \"hello\\n\";\n");
        Put("work/a.miv", "custom 157 \"a\";\n");
        for (const char* f : {"work/hello.miv", "work/a.miv"}) chmod(Native(f).c_str(), 0644);
    }
    void TearDown() override {
        if (!shared_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(shared_, ec);
        }
    }

    struct Program {
        const char* name;
        std::string path;
        std::vector<std::string> args;
        const char* lockName;
        const char* refusal;
    };
    std::vector<Program> Programs() const {
        return {
            {"RunXMIV SOLO", xmivtest::BinDir() + "/RunXMIV",
             {"NO_LOADER", "NO_EXIT_MSG", "SOLO", "SCRIPTS=hello.miv"}, "RUNXMIV",
             "The Run XMIV Scripts program (RunXMIV.exe) cannot be started."},
            {"XMIVCompiler", xmivtest::BinDir() + "/XMIVCompiler",
             {"PPROC", "SRC_FILES=a.miv", "OUT_FILE=out.miv", "NO_EXIT_MSG"}, "XMIVCOMPILER",
             "The XMIV Compiler program (XMIVCompiler.exe) cannot be started."},
            {"exclusive library host", BuildDir() + "/tests/applib/probe/appxmiv_probe",
             {BuildDir() + "/lib/libAppXMIV.so", "exclusive"}, "APPXMIV",
             "The XMIV for Applications program (AppXMIV.dll) cannot be started."},
        };
    }
    ProcessResult Run(const Program& p, const std::vector<std::string>& env) {
        std::vector<std::string> all = env;
        for (const char* e : {"DISPLAY=", "WAYLAND_DISPLAY=", "XMIV_UI=batch", "XMIV_PROBE_KEEP=1",
                              "PATH=/usr/bin:/bin"})
            all.push_back(e);
        return RunAs(uid_, p.path, p.args, Native("work"), all, Native("out.txt"),
                     Native("err.txt"));
    }

    uid_t uid_ = 0;
    std::string shared_;
};

}  // namespace

TEST_F(LockFolder, ATakenTmpFolderFallsBackToThePrivateStateFolder) {
    // $XDG_RUNTIME_DIR unset, or naming a folder that does not exist.
    const std::vector<std::vector<std::string>> environments = {
        {"HOME=" + Native("home")},
        {"HOME=" + Native("home"), "XDG_RUNTIME_DIR=" + Native("no-such-folder")},
    };
    for (const Program& p : Programs()) {
        for (const auto& env : environments) {
            SCOPED_TRACE(std::string(p.name) + " " + env.back());
            std::error_code ec;
            std::filesystem::remove_all(Native("home/.local"), ec);
            const ProcessResult r = Run(p, env);
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_FALSE(Contains(r.err, "cannot be started")) << r.err;
            struct stat info {};
            const std::string lock =
                Native("home/.local/state/xmiv-locks/") + p.lockName + ".lock";
            ASSERT_EQ(lstat(lock.c_str(), &info), 0) << lock;
            EXPECT_EQ(info.st_uid, uid_);
            // The folder in /tmp stays the other user's, untouched.
            EXPECT_EQ(std::filesystem::is_empty(shared_, ec), true);
        }
    }
}

TEST_F(LockFolder, WhenNoFolderServesTheRefusalNamesThemAndWhy) {
    for (const Program& p : Programs()) {
        SCOPED_TRACE(p.name);
        const ProcessResult r = Run(p, {"HOME=" + Native("roothome")});
        EXPECT_TRUE(Contains(r.err, p.refusal)) << r.err;
        EXPECT_TRUE(Contains(r.err, "The lock folder \"" + shared_ + "\" belongs to another user."))
            << r.err;
        EXPECT_TRUE(Contains(r.err, "No private state folder can be made")) << r.err;
        if (std::string(p.name) != "exclusive library host") {
            EXPECT_EQ(r.status, 1);
        } else {
            EXPECT_TRUE(Contains(r.out, "exclusive: api null")) << r.out;
        }
    }
}
