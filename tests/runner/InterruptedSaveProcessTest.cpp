// RunXMIV and XMIVCompiler ended by Ctrl-C (SIGINT), Ctrl-\ (SIGQUIT),
// SIGTERM or SIGHUP while they save a file: the save's temporary file beside the target is
// removed, the target keeps its old content or holds the new one whole,
// and the signal still ends the program (status 128 + signal).
//
// The program is stopped (SIGSTOP) at moments of its run until it is
// caught with a temporary file in the folder; the signal is sent then, so
// every case meets an unfinished save.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "RunProcess.h"
#include "runner/RunXMIVHome.h"

namespace {

bool HasTemporary(const std::vector<std::string>& names) {
    for (const std::string& n : names)
        if (n.find(".~temp") != std::string::npos) return true;
    return false;
}

class InterruptedSaveProcessTest : public xmivtest::RunXMIVHomeTest {
protected:
    // Starts the program in the work folder with the four signals at their
    // default actions (a test run from a background job has SIGINT and
    // SIGQUIT ignored), and without core dumps (SIGQUIT's default action
    // makes one).
    pid_t Start(const std::string& program, const std::vector<std::string>& args) {
        std::vector<std::string> envText = xmivtest::EnvironmentWith(env_);
        std::vector<char*> envp = xmivtest::PointerList(envText);
        std::vector<std::string> argText = xmivtest::ArgumentTexts(program, args);
        std::vector<char*> argv = xmivtest::PointerList(argText);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, Native("out.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, Native("err.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addchdir_np(&actions, Native("work").c_str());
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&defaults, s);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        struct rlimit core {};
        const bool coreKnown = ::getrlimit(RLIMIT_CORE, &core) == 0;
        if (coreKnown) {
            struct rlimit none = core;
            none.rlim_cur = 0;
            ::setrlimit(RLIMIT_CORE, &none);
        }
        pid_t pid = 0;
        if (posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(),
                        envp.data()) != 0)
            pid = 0;
        if (coreKnown) ::setrlimit(RLIMIT_CORE, &core);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    // Stops the child now and then until it is caught with a temporary file
    // in the work folder, then sends the signal; answers the exit status
    // (128 + signal when one ended it), or -1 when the child ended or the
    // time ran out before it was caught.
    int InterruptWhileSaving(pid_t pid, int signal) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(25);
        int status = 0;
        bool caught = false;
        while (!caught && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            if (::kill(pid, SIGSTOP) != 0) break;
            ::waitpid(pid, &status, WUNTRACED);
            if (WIFEXITED(status) || WIFSIGNALED(status)) return -1;
            caught = HasTemporary(NamesIn("work"));
            if (!caught) ::kill(pid, SIGCONT);
        }
        if (!caught) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        ::kill(pid, signal);
        ::kill(pid, SIGCONT);
        while (::waitpid(pid, &status, 0) == pid && !WIFEXITED(status) && !WIFSIGNALED(status)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::vector<std::string> NamesIn(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Native(folder)))
            names.push_back(e.path().filename().string());
        return names;
    }
};

TEST_F(InterruptedSaveProcessTest, TheTemporaryFileGoesAndTheTargetStaysWhole) {
    // 2.6 MB of digits.
    std::string text;
    for (int i = 0; i < 262144; ++i) text += "0123456789";
    Put("work/source.txt", text);
    // XMIVCompiler: many sources, each saved to its own output; the outputs
    // of a run that is not interrupted are the reference.
    std::string sources;
    for (int i = 0; i < 200; ++i) {
        const std::string name = "s" + std::to_string(i) + ".xmiv";
        Put("work/" + name, "[*::10XMIV-SOURCE-V1::*]\nx := " + std::to_string(i) +
                                " ;\ncustom 157 x ;\n");
        sources += (i ? "," : "") + name;
    }
    const std::vector<std::string> compile = {"BINARY", "SRC_FILES=" + sources, "NO_EXIT_MSG",
                                              "QUIET_RUN"};
    std::vector<std::string> reference = compile;
    reference.push_back("OUT_FILE=../ref/*.bmiv");
    const xmivtest::ProcessResult made =
        xmivtest::RunProgram(xmivtest::BinDir() + "/XMIVCompiler", reference, Native("work"), env_);
    ASSERT_EQ(made.status, 0) << made.err;
    Put("work/writes.xmiv",
        "[*::10XMIV-SOURCE-V1::*]\n"
        "s := \"0123456789\" ;\n"
        "do i from 1 to 18 { s += s ; } ;\n"
        "m := custom 232 s ;\n"
        "do i from 1 to 100000 { custom 151 \"data.txt\" m ; } ;\n");
    Put("work/copies.xmiv",
        "[*::10XMIV-SOURCE-V1::*]\n"
        "do i from 1 to 100000 { m := custom 220 \"data.txt\" \"source.txt\" ; } ;\n");

    struct Case {
        const char* name;
        bool compiler;
        const char* script;
        int signal;
    };
    const Case cases[] = {
        {"RunXMIV writes a file (151), Ctrl-C", false, "writes.xmiv", SIGINT},
        {"RunXMIV copies a file (220), SIGTERM", false, "copies.xmiv", SIGTERM},
        {"RunXMIV writes a file (151), SIGHUP", false, "writes.xmiv", SIGHUP},
        {"XMIVCompiler saves its outputs, Ctrl-C", true, "", SIGINT},
        {"XMIVCompiler saves its outputs, SIGTERM", true, "", SIGTERM},
        {"RunXMIV writes a file (151), Ctrl-\\", false, "writes.xmiv", SIGQUIT},
        {"RunXMIV copies a file (220), Ctrl-\\", false, "copies.xmiv", SIGQUIT},
        {"XMIVCompiler saves its outputs, Ctrl-\\", true, "", SIGQUIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without outputs and temporary files.
        for (const std::string& n : NamesIn("work"))
            if ((n.size() > 5 && n.substr(n.size() - 5) == ".bmiv") ||
                n.find(".~temp") != std::string::npos)
                ::unlink(Native("work/" + n).c_str());
        Put("work/data.txt", "old");
        std::vector<std::string> args = compile;
        args.push_back("OUT_FILE=*.bmiv");
        if (!c.compiler)
            args = {"NO_EXIT_MSG", "LOG_FILE=../run.log", std::string("SCRIPTS=") + c.script};
        const pid_t pid =
            Start(xmivtest::BinDir() + (c.compiler ? "/XMIVCompiler" : "/RunXMIV"), args);
        ASSERT_NE(pid, 0);
        const int status = InterruptWhileSaving(pid, c.signal);
        ASSERT_NE(status, -1) << "never caught while saving";
        EXPECT_EQ(status, 128 + c.signal) << Get("err.txt");
        const std::vector<std::string> names = NamesIn("work");
        for (const std::string& n : names) EXPECT_EQ(n.find(".~temp"), std::string::npos) << n;
        const std::string data = Get("work/data.txt");
        EXPECT_TRUE(data == "old" || data == text) << data.size();
        // Every output made is whole.
        for (const std::string& n : names) {
            if (n.size() > 5 && n.substr(n.size() - 5) == ".bmiv") {
                EXPECT_EQ(Get("work/" + n), Get("ref/" + n)) << n;
            }
        }
    }
}

// A file with a second name (a hard link) is saved where it is, so that
// both names see the new content; no temporary file stands in for it. A
// Ctrl-C or Ctrl-\ in the middle of that save (sent by the program itself
// right after its first write into the file, through a module loaded before
// everything else) waits until the file is whole: the program still ends by
// the signal, and both names hold the new content.
TEST_F(InterruptedSaveProcessTest, AFileWithTwoNamesIsNeverLeftCut) {
#ifndef XMIV_INTERRUPT_AT_WRITE
    GTEST_SKIP() << "the interrupting module was not built";
#else
    const std::string module = XMIV_INTERRUPT_AT_WRITE;
    if (::access(module.c_str(), R_OK) != 0) GTEST_SKIP() << "the interrupting module was not built";
    // 2.6 MB of digits, and a part of them.
    std::string text;
    for (int i = 0; i < 262144; ++i) text += "0123456789";
    Put("work/source.txt", text);
    Put("work/longer.xmiv",
        "[*::10XMIV-SOURCE-V1::*]\n"
        "s := \"0123456789\" ;\n"
        "do i from 1 to 18 { s += s ; } ;\n"
        "m := custom 232 s ;\n"
        "custom 151 \"linked.txt\" m ;\n");
    Put("work/shorter.xmiv",
        "[*::10XMIV-SOURCE-V1::*]\n"
        "m := custom 232 \"new\" ;\n"
        "custom 151 \"linked.txt\" m ;\n");
    Put("work/copies.xmiv",
        "[*::10XMIV-SOURCE-V1::*]\n"
        "m := custom 220 \"linked.txt\" \"source.txt\" ;\n");
    Put("work/c.xmiv", "[*::10XMIV-SOURCE-V1::*]\nx := 1 ;\ncustom 157 x ;\n");
    const std::vector<std::string> compile = {"BINARY", "SRC_FILES=c.xmiv", "NO_EXIT_MSG",
                                              "QUIET_RUN"};
    std::vector<std::string> reference = compile;
    reference.push_back("OUT_FILE=../ref/c.bmiv");
    const xmivtest::ProcessResult made =
        xmivtest::RunProgram(xmivtest::BinDir() + "/XMIVCompiler", reference, Native("work"), env_);
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string compiled = Get("ref/c.bmiv");
    ASSERT_GT(compiled.size(), 3u);

    env_["LD_PRELOAD"] = module;
    env_["XMIV_INTERRUPT_WRITE_TO"] = "linked.txt";
    // A program built with AddressSanitizer accepts a module loaded first.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env_["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";

    struct Case {
        const char* name;
        bool compiler;
        const char* script;
        std::string previous;
        std::string expected;
        int signal;
    };
    const Case cases[] = {
        {"RunXMIV writes a longer content (151)", false, "longer.xmiv", "old", text, SIGINT},
        {"RunXMIV writes a shorter content (151)", false, "shorter.xmiv", text + text, "new",
         SIGINT},
        {"RunXMIV copies a file onto it (220)", false, "copies.xmiv", "old", text, SIGINT},
        {"XMIVCompiler saves its output onto it", true, "", "old", compiled, SIGINT},
        {"RunXMIV writes a longer content (151), Ctrl-\\", false, "longer.xmiv", "old", text,
         SIGQUIT},
        {"RunXMIV writes a shorter content (151), Ctrl-\\", false, "shorter.xmiv", text + text,
         "new", SIGQUIT},
        {"XMIVCompiler saves its output onto it, Ctrl-\\", true, "", "old", compiled, SIGQUIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env_["XMIV_INTERRUPT_SIGNAL"] = std::to_string(c.signal);
        ::unlink(Native("work/linked.txt").c_str());
        ::unlink(Native("work/other.txt").c_str());
        Put("work/linked.txt", c.previous);
        ASSERT_EQ(::link(Native("work/linked.txt").c_str(), Native("work/other.txt").c_str()), 0);
        std::vector<std::string> args = compile;
        args.push_back("OUT_FILE=linked.txt");
        if (!c.compiler)
            args = {"NO_EXIT_MSG", "LOG_FILE=../run.log", std::string("SCRIPTS=") + c.script};
        const pid_t pid =
            Start(xmivtest::BinDir() + (c.compiler ? "/XMIVCompiler" : "/RunXMIV"), args);
        ASSERT_NE(pid, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Ended by the signal, after the save.
        ASSERT_TRUE(WIFSIGNALED(status)) << Get("err.txt");
        EXPECT_EQ(WTERMSIG(status), c.signal);
        struct stat linked {};
        struct stat other {};
        ASSERT_EQ(::stat(Native("work/linked.txt").c_str(), &linked), 0);
        ASSERT_EQ(::stat(Native("work/other.txt").c_str(), &other), 0);
        EXPECT_EQ(linked.st_ino, other.st_ino);
        const std::string content = Get("work/linked.txt");
        EXPECT_TRUE(content == c.expected)
            << content.size() << " bytes, beginning " << content.substr(0, 12);
        for (const std::string& n : NamesIn("work")) EXPECT_EQ(n.find(".~temp"), std::string::npos) << n;
    }
#endif
}

}  // namespace
