// How libAppXMIV.so fails towards a host, with a host started as a process:
// a listed script that cannot be read and a start-up run ended by a fatal
// error give their code in the settings record and their text in the
// library log (and nothing on standard error in silent mode); a code
// without a message of its family shows its number; calls from a thread
// that did not load the library are refused; failing calls and host
// threads that call and end keep no memory; the library's thread data stay
// out of the loader's static reserve; an installed library finds the
// run-time library in its data folder.
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "RunProcess.h"
#include "TempDir.h"
#include "Utf16Text.h"

using xmivtest::ProcessResult;
using xmivtest::TempDirTest;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string BuildDir() { return xmivtest::BinDir() + "/.."; }
std::string SourceDir() { return std::getenv("XMIV_SOURCE_DIR"); }

using xmivtest::Utf16;

int Shell(const std::string& command, std::string& output) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class HostFailures : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        for (const char* d : {"run", "work"}) ASSERT_EQ(mkdir(Native(d).c_str(), 0700), 0);
        Put("work/two.miv", "pop;\ncustom 157 \"two\\n\";\n");
        Put("work/greet.xmiv",
            "[*::10XMIV-SOURCE-V1::*]\nx := \"greet \" ; x += \"from XMIV\\n\" ; custom 157 x ;\n");
        env_ = {{"XDG_RUNTIME_DIR", Native("run")}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""},
                {"XMIV_UI", "batch"}};
    }
    ProcessResult Probe(const std::string& library, const std::vector<std::string>& args,
                        const std::string& folder = "work") {
        std::vector<std::string> all{library};
        all.insert(all.end(), args.begin(), args.end());
        return xmivtest::RunProgram(BuildDir() + "/tests/applib/probe/appxmiv_host_probe", all,
                                    Native(folder), env_);
    }
    ProcessResult Probe(const std::vector<std::string>& args) {
        return Probe(BuildDir() + "/lib/libAppXMIV.so", args);
    }
    // The default loader of the programs, beside the host's scripts: it
    // looks for the run-time library beside the host program, where there
    // is none.
    void PutDefaultLoader() {
        std::filesystem::copy_file(SourceDir() + "/lib/RunXMIV.xmiv", Native("work/RunXMIV.xmiv"));
    }
    std::string Log() { return Get("work/library.log"); }
    std::map<std::string, std::string> env_;
};

}  // namespace

TEST_F(HostFailures, FatalErrorsGiveTheirCodeAndReachTheLog) {
    struct Case {
        const char* scenario;
        bool silent;
        std::string text;  // in the log
    };
    PutDefaultLoader();
    for (const Case& c : {Case{"unreadable", false, "missing.miv"},
                          Case{"unreadable-silent", true, "missing.miv"},
                          Case{"loader", false, "xmiv-runtime.miv"},
                          Case{"loader-silent", true, "xmiv-runtime.miv"}}) {
        SCOPED_TRACE(c.scenario);
        std::filesystem::remove(Native("work/library.log"));
        const ProcessResult r = Probe({c.scenario});
        EXPECT_EQ(r.status, 0) << r.err;
        // Fatal error 10: the file cannot be opened.
        EXPECT_TRUE(Contains(r.out, ": api null, result 0x0000000A")) << r.out;
        EXPECT_TRUE(Contains(Log(), Utf16(c.text))) << c.text;
        if (c.silent) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_TRUE(Contains(r.err, c.text)) << r.err;
        }
    }
}

TEST_F(HostFailures, ReportOfTheCodeRepeatsTheFailure) {
    const ProcessResult r = Probe({"unreadable"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Once from the start-up run, once from xmivProcessMIVError(result).
    const std::string log = Log();
    const size_t first = log.find(Utf16("missing.miv"));
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find(Utf16("missing.miv"), first + 1), std::string::npos);
}

TEST_F(HostFailures, CodeWithoutAFamilyTextShowsItsNumber) {
    const ProcessResult r = Probe({"general"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "Application Error (1005): 7")) << r.err;
    EXPECT_TRUE(Contains(Log(), Utf16("Application Error (1005): 7")));
}

TEST_F(HostFailures, StartupRunsNestedByTheCallbackEndAtTheirBound) {
    // The callback calls xmivSetAppXMIV again, whose script calls back
    // again. A host that does so at every call once nested start-up runs
    // until the native stack ran out, each level's script list one longer
    // (minutes of work, a hang to the host); now the 65th call is refused
    // and every level fails with the general error. A host that nests a
    // few levels still runs.
    Put("work/back.miv", "custom 165;\n");
    const ProcessResult endless = Probe({"nested"});
    EXPECT_EQ(endless.status, 0) << endless.err;  // 142: the probe's alarm ended a hang
    EXPECT_TRUE(Contains(endless.out, "nested: api null, result 0x00030008")) << endless.out;
    EXPECT_TRUE(Contains(endless.out, "nested: 64 callback(s), 64 deep")) << endless.out;
    EXPECT_TRUE(Contains(Log(), Utf16("GENERAL_ERR")));

    const ProcessResult few = Probe({"nested", "3"});
    EXPECT_EQ(few.status, 0) << few.err;
    EXPECT_TRUE(Contains(few.out, "nested: api yes, result 0x00000000")) << few.out;
    EXPECT_TRUE(Contains(few.out, "3 deep")) << few.out;
}

TEST_F(HostFailures, OtherThreadIsRefusedAndLogged) {
    const ProcessResult r = Probe({"thread"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "main: api yes, result 0x00000000")) << r.out;
    EXPECT_TRUE(Contains(r.out, "other: result 0x0000FFE9 after 1 round(s)")) << r.out;
    // The loading thread's state is untouched: the next start runs as ever.
    EXPECT_TRUE(Contains(r.out, "main again: api yes, result 0x00000000")) << r.out;
    // Only the loading thread's two starts ran the script.
    size_t runs = 0;
    for (size_t at = r.out.find("two\n"); at != std::string::npos; at = r.out.find("two\n", at + 1))
        ++runs;
    EXPECT_EQ(runs, 2u) << r.out;
    // No about box, no debugger, no report from the other thread.
    EXPECT_FALSE(Contains(r.err, "About")) << r.err;
    EXPECT_FALSE(Contains(r.err, "BAD_OBJ_TYPE")) << r.err;
    const std::string log = Log();
    EXPECT_TRUE(Contains(log, Utf16("Application Error (APPXMIV:23)")));
}

TEST_F(HostFailures, OtherThreadsRefusalGoesWhereTheLoadingThreadsLineWould) {
    // The refusal of a call from another thread, into the log its record
    // names or the loading thread's: never into a file the run reads or a
    // file that is no text, and a "\" in the path read as "/".
    ASSERT_EQ(mkdir(Native("work/sub").c_str(), 0700), 0);
    const std::string script = Get("work/two.miv");
    const std::string binary("\x00\xDC\xDC\x00" "binary", 10);  // no encoding holds it
    Put("work/old.bmiv", binary);
    const std::string refusal = Utf16("Application Error (APPXMIV:23)");
    struct Case {
        const char* log;       // the loading thread's record (null: library.log)
        const char* otherLog;  // the other thread's record (null: none)
        const char* written;   // the file that gets the refusals (null: none)
        size_t lines;          // how many
    };
    for (const Case& c : {Case{"two.miv", nullptr, nullptr, 0},
                          Case{nullptr, "two.miv", "work/library.log", 4},
                          Case{nullptr, "old.bmiv", "work/library.log", 4},
                          Case{"old.bmiv", nullptr, nullptr, 0},
                          Case{nullptr, "sub\\other.log", "work/sub/other.log", 1},
                          Case{"sub\\lib.log", nullptr, "work/sub/lib.log", 5}}) {
        SCOPED_TRACE(std::string(c.log ? c.log : "-") + " " + (c.otherLog ? c.otherLog : "-"));
        for (const char* name : {"work/library.log", "work/sub/other.log", "work/sub/lib.log"})
            std::filesystem::remove(Native(name));
        env_.erase("XMIV_PROBE_LOG");
        env_.erase("XMIV_PROBE_OTHER_LOG");
        if (c.log != nullptr) env_["XMIV_PROBE_LOG"] = c.log;
        if (c.otherLog != nullptr) env_["XMIV_PROBE_OTHER_LOG"] = c.otherLog;
        const ProcessResult r = Probe({"thread"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(Contains(r.out, "other: result 0x0000FFE9 after 1 round(s)")) << r.out;
        EXPECT_TRUE(Contains(r.out, "main again: api yes, result 0x00000000")) << r.out;
        EXPECT_EQ(Get("work/two.miv"), script);
        EXPECT_EQ(Get("work/old.bmiv"), binary);
        if (c.written != nullptr) {
            const std::string log = Get(c.written);
            size_t lines = 0;
            for (size_t at = log.find(refusal); at != std::string::npos; at = log.find(refusal, at + 1))
                ++lines;
            EXPECT_EQ(lines, c.lines) << c.written;
        }
        // No file is named with the "\".
        for (const auto& entry : std::filesystem::directory_iterator(Native("work")))
            EXPECT_EQ(entry.path().filename().string().find('\\'), std::string::npos)
                << entry.path();
    }
    env_.erase("XMIV_PROBE_LOG");
    env_.erase("XMIV_PROBE_OTHER_LOG");
}

TEST_F(HostFailures, TwoThreadsAtOnce) {
    const ProcessResult r = Probe({"threads"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "main: 0 failure(s); other: result 0x0000FFE9, called")) << r.out;
}

TEST_F(HostFailures, FailingCallsKeepNoMemory) {
    PutDefaultLoader();
    const ProcessResult r = Probe({"heap", "3000"});
    EXPECT_EQ(r.status, 0) << r.err;
    long grown = -1;
    ASSERT_EQ(std::sscanf(r.out.c_str(), "heap: %ld bytes more", &grown), 1) << r.out;
    // Less than one byte per call: nothing is kept call after call.
    EXPECT_LT(grown, 3000) << r.out;
}

TEST_F(HostFailures, ReloadingTheLibraryKeepsNoMemory) {
    // A host that unloads the library and loads it again, a run each time:
    // the objects that live as long as the library's code (the file
    // service, the table of open files, the shared file-error record) go
    // with it, where each load once left about 140 bytes on the heap.
    const ProcessResult r = Probe({"reload", "400"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("failed"), std::string::npos) << r.out;
    long grown = -1;
    ASSERT_NE(r.out.find("reload: "), std::string::npos) << r.out;
    ASSERT_EQ(std::sscanf(r.out.c_str() + r.out.find("reload: "), "reload: %ld bytes more", &grown), 1)
        << r.out;
    EXPECT_LT(grown, 40 * 400) << r.out;
}

TEST_F(HostFailures, HostThreadsThatEndKeepNoMemory) {
    // Threads of the host that call the library (which refuses them, the
    // refusal making and releasing its texts on the thread) and end, eight
    // at a time: the library keeps nothing of a thread that ended, where
    // each would keep the short texts' blocks it had cut (a slab of 16 KB
    // of each size it used). What may grow after the first wave is bounded
    // by the threads at once: a slab of each size for each of them.
    const ProcessResult r = Probe({"thread-texts", "41"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "main: api yes")) << r.out;
    long grown = -1;
    ASSERT_NE(r.out.find("thread-texts: "), std::string::npos) << r.out;
    ASSERT_EQ(std::sscanf(r.out.c_str() + r.out.find("thread-texts: "), "thread-texts: %ld bytes more", &grown), 1)
        << r.out;
    EXPECT_LT(grown, 4096 * 320) << r.out;
    // The refusals reached the log from every thread.
    const std::string log = Log();
    const std::string refusal = Utf16("Application Error (APPXMIV:23)");
    size_t refusals = 0;
    for (size_t at = log.find(refusal); at != std::string::npos; at = log.find(refusal, at + 1)) ++refusals;
    EXPECT_EQ(refusals, 328u * 20u);
}

TEST_F(HostFailures, LibraryKeepsItsThreadDataOutOfTheStaticReserve) {
    // libAppXMIV.so is loaded with dlopen: thread data of the initial-exec
    // model would come from the loader's small static reserve, which a
    // host's other libraries may have used up (the load would then fail).
    // Such data marks the library with DF_STATIC_TLS.
    std::ifstream file(BuildDir() + "/lib/libAppXMIV.so", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    ASSERT_GT(bytes.size(), sizeof(Elf64_Ehdr));
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    ASSERT_EQ(std::memcmp(header.e_ident, ELFMAG, SELFMAG), 0);
    bool threadData = false;
    bool dynamic = false;
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        std::memcpy(&segment, bytes.data() + header.e_phoff + static_cast<size_t>(i) * header.e_phentsize,
                    sizeof segment);
        if (segment.p_type == PT_TLS) threadData = true;
        if (segment.p_type != PT_DYNAMIC) continue;
        dynamic = true;
        for (size_t at = segment.p_offset; at + sizeof(Elf64_Dyn) <= segment.p_offset + segment.p_filesz;
             at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry;
            std::memcpy(&entry, bytes.data() + at, sizeof entry);
            if (entry.d_tag == DT_NULL) break;
            if (entry.d_tag == DT_FLAGS) {
                EXPECT_EQ(entry.d_un.d_val & DF_STATIC_TLS, 0u);
            }
        }
    }
    EXPECT_TRUE(dynamic);
    // (The library has thread data, so the check is not empty.)
    EXPECT_TRUE(threadData);
}

TEST_F(HostFailures, InstalledLibraryFindsTheRunTimeLibrary) {
    const std::string prefix = Native("prefix");
    std::string log;
    ASSERT_EQ(Shell("cmake --install '" + BuildDir() + "' --prefix '" + prefix + "'", log), 0) << log;
    EXPECT_TRUE(Has("prefix/share/xmiv/xmiv-runtime.miv"));
    EXPECT_TRUE(Has("prefix/share/xmiv/RunXMIV.xmiv"));
    // The package and the .pc file name the folder.
    EXPECT_TRUE(Contains(Get("prefix/lib/cmake/AppXMIV/AppXMIVConfig.cmake"), "AppXMIV_DATA_DIR"));
    log.clear();
    ASSERT_EQ(Shell("PKG_CONFIG_PATH='" + prefix + "/lib/pkgconfig' pkg-config --variable=datadir appxmiv",
                    log),
              0)
        << log;
    EXPECT_EQ(std::filesystem::canonical(log.substr(0, log.find('\n'))),
              std::filesystem::canonical(prefix + "/share/xmiv"));

    // A host with no loader script of its own and an XMIV script: the
    // library runs its installed loader, which brings the run-time library in.
    const ProcessResult r = Probe(prefix + "/lib/libAppXMIV.so", {"loader"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "greet from XMIV\nloader: api yes, result 0x00000000")) << r.out;
}

TEST_F(HostFailures, HostsStartingTogetherKeepEveryLineOfANewLog) {
    // Hosts that start at the same time, each writing one line to a
    // library log that does not exist yet: the one that makes the file
    // never empties it under another's line. Several rounds, as the
    // hosts meet at the file's making only now and then.
    constexpr int kHosts = 16;
    const std::string probe = BuildDir() + "/tests/applib/probe/appxmiv_host_probe";
    const std::string line = Utf16("Application Error (1005): 7");
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        std::filesystem::remove(Native("work/library.log"));
        std::vector<pid_t> hosts;
        for (int i = 0; i < kHosts; ++i) {
            const pid_t pid = xmivtest::StartProgram(
                probe, {BuildDir() + "/lib/libAppXMIV.so", "general"}, Native("work"),
                xmivtest::EnvironmentWith(env_), "/dev/null", "/dev/null");
            ASSERT_NE(pid, 0);
            hosts.push_back(pid);
        }
        for (const pid_t pid : hosts) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        const std::string log = Log();
        size_t lines = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++lines;
        ASSERT_EQ(lines, static_cast<size_t>(kHosts));
    }
}
