// XMIVCompiler's outputs as users meet them when something is in the way:
// an output that cannot be written is an error in the log (never a
// success), an output that is a source under another name is refused, and
// a link another user planted in a shared folder leads no output elsewhere.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "LocalUsers.h"
#include "ProgramRunner.h"
#include "TempDir.h"

namespace {

using compilertest::ProgramResult;
using compilertest::RunCompiler;

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class OutputSafetyProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.Made());
        std::filesystem::create_directories(dir_.Native(".home/Desktop"));
        dir_.Put("a.miv", "1; 2;\n");
        dir_.Put("b.miv", "7; \"b\";\n");
        dir_.Put("s.xmiv", "[*::10XMIV-SOURCE-V1::*]\nx := 1 + 2 ;\n");
    }
    // Runs with the log kept in the test folder, whatever the output's folder.
    ProgramResult Run(std::vector<std::string> args) {
        args.push_back("LOG_FILE=" + dir_.Native("run.log"));
        args.push_back("NO_EXIT_MSG");
        return RunCompiler(dir_.Dir(), args);
    }
    std::string Log() { return dir_.Get("run.log"); }

    xmivtest::TempDir dir_;
};

TEST_F(OutputSafetyProgramTest, AnOutputThatCannotBeWrittenIsAnErrorInTheLog) {
    // Outputs in the way: a folder, a read-only file, a loop of links.
    std::filesystem::create_directories(dir_.Native("folder.bmiv"));
    dir_.Put("readonly.bmiv", "old");
    ASSERT_EQ(::chmod(dir_.Native("readonly.bmiv").c_str(), 0444), 0);
    ASSERT_EQ(::symlink("loop2.bmiv", dir_.Native("loop1.bmiv").c_str()), 0);
    ASSERT_EQ(::symlink("loop1.bmiv", dir_.Native("loop2.bmiv").c_str()), 0);
    struct Case {
        const char* out;
        const char* sources;
    };
    const Case cases[] = {
        // One combined output of two sources.
        {"folder.bmiv", "a.miv,b.miv"},
        {"readonly.bmiv", "a.miv,b.miv"},
        {"loop1.bmiv", "a.miv,b.miv"},
        // One output per source (named after it): a.miv's is in the way.
        {"*.bmiv", "b.miv,a.miv"},
    };
    // For the per-source case, a.bmiv is the folder.
    std::filesystem::create_directories(dir_.Native("a.bmiv"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        ::unlink(dir_.Native("run.log").c_str());
        const ProgramResult r =
            Run({"BINARY", std::string("SRC_FILES=") + c.sources, std::string("OUT_FILE=") + c.out});
        EXPECT_EQ(r.status, 1) << r.err;
        const std::string log = Log();
        // The set's records are all there, then the error.
        EXPECT_NE(log.find("IN=\"" + dir_.Native("a.miv") + "\""), std::string::npos) << log;
        EXPECT_NE(log.find("cannot be written"), std::string::npos) << log;
        const std::string out = std::string(c.out) == "*.bmiv" ? "a.bmiv" : c.out;
        EXPECT_NE(log.find("The output file (" + dir_.Native(out) + ")"), std::string::npos) << log;
        if (std::string(c.out) == "*.bmiv") {
            // b.miv's own output was written: one success, for it alone.
            EXPECT_EQ(Count(log, "*** SUCCESS ***"), 1u) << log;
            EXPECT_LT(log.find("*** SUCCESS ***"), log.find("IN=\"" + dir_.Native("a.miv")));
            EXPECT_TRUE(dir_.Has("b.bmiv"));
        } else {
            EXPECT_EQ(Count(log, "*** SUCCESS ***"), 0u) << log;
        }
    }
    EXPECT_EQ(dir_.Get("readonly.bmiv"), "old");
}

TEST_F(OutputSafetyProgramTest, ACombinedOutputSucceedsOnceWritten) {
    const ProgramResult r = Run({"BINARY", "SRC_FILES=a.miv,b.miv", "OUT_FILE=all.bmiv"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string log = Log();
    EXPECT_EQ(Count(log, "*** SUCCESS ***"), 1u) << log;
    EXPECT_GT(log.find("*** SUCCESS ***"), log.find("IN=\"" + dir_.Native("b.miv")));
    EXPECT_TRUE(dir_.Has("all.bmiv"));
}

TEST_F(OutputSafetyProgramTest, AnOutputOnAFullDiskIsAnErrorInTheLog) {
    xmivtest::SmallDisk disk(dir_.Native("disk"), "64k");
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    ASSERT_TRUE(disk.Fill("filler", 0));
    for (const char* out : {"disk/all.bmiv", "disk/*.bmiv"}) {
        SCOPED_TRACE(out);
        ::unlink(dir_.Native("run.log").c_str());
        const ProgramResult r = Run({"BINARY", "SRC_FILES=a.miv,b.miv", std::string("OUT_FILE=") + out});
        EXPECT_EQ(r.status, 1) << r.err;
        const std::string log = Log();
        EXPECT_NE(log.find("cannot be written"), std::string::npos) << log;
        EXPECT_EQ(Count(log, "*** SUCCESS ***"), 0u) << log;
    }
    EXPECT_FALSE(dir_.Has("disk/all.bmiv"));
    EXPECT_FALSE(dir_.Has("disk/a.bmiv"));
}

TEST_F(OutputSafetyProgramTest, AnOutputThatIsASourceUnderAnotherNameIsRefused) {
    const std::string before = dir_.Get("s.xmiv");
    ASSERT_EQ(::symlink("s.xmiv", dir_.Native("link.xmiv").c_str()), 0);
    ASSERT_EQ(::link(dir_.Native("s.xmiv").c_str(), dir_.Native("hard.xmiv").c_str()), 0);
    struct Case {
        const char* sources;
        const char* out;
    };
    const Case cases[] = {
        {"link.xmiv", "s.xmiv"},    // the source named through a link
        {"s.xmiv", "link.xmiv"},    // the output named through a link
        {"s.xmiv", "hard.xmiv"},    // the output another name of the source
        {"hard.xmiv", "s.xmiv"},
        {"a.miv,link.xmiv", "s.xmiv"},  // a later source of the set
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sources) + " -> " + c.out);
        ::unlink(dir_.Native("run.log").c_str());
        const ProgramResult r = Run({"PPROC", std::string("SRC_FILES=") + c.sources,
                                     std::string("OUT_FILE=") + c.out});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(dir_.Get("s.xmiv"), before);
        EXPECT_NE(Log().find("is one of the source files"), std::string::npos) << Log();
        EXPECT_EQ(Count(Log(), "*** SUCCESS ***"), 0u) << Log();
    }
    // The links are as they were.
    struct stat st;
    ASSERT_EQ(::lstat(dir_.Native("link.xmiv").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(dir_.Native("s.xmiv").c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 2u);
}

TEST_F(OutputSafetyProgramTest, TwoSourcesOfOneNameNeverShareAnOutput) {
    // Two sources of one base name from two folders would name one output
    // per source in one folder: the first is kept, the second refused.
    std::filesystem::create_directories(dir_.Native("one"));
    std::filesystem::create_directories(dir_.Native("two"));
    dir_.Put("one/s.miv", "1;\n");
    dir_.Put("two/s.miv", "2;\n");
    for (const char* mode : {"INSTR", "BINARY"}) {
        SCOPED_TRACE(mode);
        std::filesystem::remove_all(dir_.Native("out"));
        ::unlink(dir_.Native("run.log").c_str());
        const ProgramResult r = Run({mode, "SRC_FILES=one/s.miv,two/s.miv", "OUT_FILE=out/*.?"});
        EXPECT_EQ(r.status, 1) << r.err;
        const std::string log = Log();
        EXPECT_NE(log.find("The output file (" + dir_.Native("out/s") +
                           ") was written for an earlier source"),
                  std::string::npos)
            << log;
        EXPECT_EQ(Count(log, "*** SUCCESS ***"), 1u) << log;
        // The first source's output is the one kept.
        const ProgramResult first = Run({mode, "SRC_FILES=one/s.miv", "OUT_FILE=first.?"});
        EXPECT_EQ(first.status, 0) << first.err;
        EXPECT_EQ(dir_.Get("out/s"), dir_.Get("first"));
    }
    // One source named twice writes the same output twice: no loss, no error.
    ::unlink(dir_.Native("run.log").c_str());
    const ProgramResult r = Run({"INSTR", "SRC_FILES=one/s.miv,one/../one/s.miv", "OUT_FILE=out/*.?"});
    EXPECT_EQ(r.status, 0) << r.err << Log();
    EXPECT_EQ(Count(Log(), "*** SUCCESS ***"), 2u) << Log();
}

TEST_F(OutputSafetyProgramTest, AnOutputThatIsAnIncludedFileIsRefused) {
    // The sources' "::include" files (found in the current folder or an
    // inclusion folder, one level down or two) are files the set reads: an
    // output in their place is refused in every mode, one output per source
    // or combined, and the file stays as it was.
    std::filesystem::create_directories(dir_.Native("lib"));
    dir_.Put("lib/deep.xmiv", "[*::10XMIV-SOURCE-V1::*]\nz := 3 ;\n");
    dir_.Put("near.xmiv", "[*::10XMIV-SOURCE-V1::*]\n::include \"deep.xmiv\"\ny := 2 ;\n");
    dir_.Put("main.xmiv", "[*::10XMIV-SOURCE-V1::*]\n::include \"near.xmiv\"\nx := y ;\n");
    dir_.Put("dirs.txt", dir_.Native("lib") + "\r\n");
    for (const char* out : {"near.xmiv", "lib/deep.xmiv"}) {
        for (const char* mode : {"BINARY", "PACK", "EXPACK", "INSTR", "PPROC"}) {
            for (const char* sources : {"main.xmiv", "main.xmiv,a.miv"}) {
                SCOPED_TRACE(std::string(out) + " " + mode + " " + sources);
                const std::string before = dir_.Get(out);
                ::unlink(dir_.Native("run.log").c_str());
                const ProgramResult r = Run({mode, std::string("SRC_FILES=") + sources,
                                             "INC_DIRS=dirs.txt", std::string("OUT_FILE=") + out});
                EXPECT_EQ(r.status, 1) << r.err;
                EXPECT_EQ(dir_.Get(out), before);
                EXPECT_NE(Log().find("is one of the source files"), std::string::npos) << Log();
                EXPECT_EQ(Count(Log(), "*** SUCCESS ***"), 0u) << Log();
            }
        }
    }
    // Elsewhere the same conversions write their outputs.
    for (const char* mode : {"BINARY", "PACK", "EXPACK", "INSTR", "PPROC"}) {
        SCOPED_TRACE(mode);
        const ProgramResult r =
            Run({mode, "SRC_FILES=main.xmiv", "INC_DIRS=dirs.txt", "OUT_FILE=out/main.x"});
        EXPECT_EQ(r.status, 0) << r.err << Log();
        EXPECT_TRUE(dir_.Has("out/main.x"));
    }
}

TEST_F(OutputSafetyProgramTest, AnOutputThatIsASpecialFileIsLeftAsItIs) {
    // A named pipe, a socket and (where this user may make one) a device
    // like /dev/null stay what they are: an ordinary file never takes their
    // place, and the output is an error in the log.
    ASSERT_EQ(::mkfifo(dir_.Native("pipe.miv").c_str(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir_.Native("sock.miv");
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::vector<std::string> outs = {"pipe.miv", "sock.miv"};
    if (::mknod(dir_.Native("null.miv").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        outs.push_back("null.miv");
    for (const std::string& out : outs) {
        for (const char* mode : {"INSTR", "BINARY"}) {
            SCOPED_TRACE(out + " " + mode);
            ::unlink(dir_.Native("run.log").c_str());
            const ProgramResult r = Run({mode, "SRC_FILES=a.miv", "OUT_FILE=" + out});
            EXPECT_EQ(r.status, 1) << r.err;
            struct stat st;
            ASSERT_EQ(::lstat(dir_.Native(out).c_str(), &st), 0);
            EXPECT_FALSE(S_ISREG(st.st_mode));
            EXPECT_NE(Log().find("cannot be written"), std::string::npos) << Log();
            EXPECT_EQ(Count(Log(), "*** SUCCESS ***"), 0u) << Log();
        }
    }
    ::close(sock);
}

TEST_F(OutputSafetyProgramTest, ALogThatIsTheNullDeviceTakesTheEntries) {
    // /dev/null as the log: every entry is taken (its position never moves,
    // which is no short write), and the outputs are written.
    for (const char* mode : {"INSTR", "BINARY", "PACK"}) {
        SCOPED_TRACE(mode);
        const ProgramResult r =
            RunCompiler(dir_.Dir(), {mode, "SRC_FILES=a.miv,b.miv", "OUT_FILE=out/*.?",
                                     "LOG_FILE=/dev/null", "NO_EXIT_MSG"});
        EXPECT_EQ(r.status, 0) << r.err << r.out;
        EXPECT_TRUE(dir_.Has("out/a")) << r.err;
        EXPECT_TRUE(dir_.Has("out/b")) << r.err;
        std::filesystem::remove_all(dir_.Native("out"));
    }
}

TEST_F(OutputSafetyProgramTest, AnOutputThatIsAFileTheSetReadsIsRefused) {
    // The argument file and the inclusion-directories file of the set stay
    // as they were; the output is an error in the log.
    const std::string dirs = "* folders\r\n" + dir_.Dir() + "\r\n";
    const std::string set = "INSTR SRC_FILES=a.miv OUT_FILE=set.xcarg NO_EXIT_MSG LOG_FILE=" +
                            dir_.Native("run.log") + "\r\n";
    struct Case {
        std::vector<std::string> args;
        const char* file;
        std::string content;
    };
    const Case cases[] = {
        {{"INSTR", "SRC_FILES=a.miv", "INC_DIRS=dirs.txt", "OUT_FILE=dirs.txt"}, "dirs.txt", dirs},
        {{"BINARY", "SRC_FILES=a.miv,b.miv", "INC_DIRS=dirs.txt", "OUT_FILE=dirs.txt"},
         "dirs.txt", dirs},
        {{"ARGS_PATH=set.xcarg", "NO_ED_ARGS"}, "set.xcarg", set},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        ::unlink(dir_.Native("run.log").c_str());
        dir_.Put(c.file, c.content);
        std::vector<std::string> args = c.args;
        if (args[0].rfind("ARGS_PATH=", 0) != 0) {
            args.push_back("LOG_FILE=" + dir_.Native("run.log"));
            args.push_back("NO_EXIT_MSG");
        }
        const ProgramResult r = RunCompiler(dir_.Dir(), args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(dir_.Get(c.file), c.content);
        EXPECT_NE(Log().find("is the argument file or the inclusion directories file of the set"),
                  std::string::npos)
            << Log();
        EXPECT_EQ(Count(Log(), "*** SUCCESS ***"), 0u) << Log();
    }
}

TEST_F(OutputSafetyProgramTest, AnOutputThatIsTheCompilationLogIsRefused) {
    // The log keeps what earlier runs wrote; an output in its place would
    // have ended it and mixed this run's entries into the output.
    const std::string earlier = "earlier entry\r\n";
    ASSERT_EQ(::symlink("own.log", dir_.Native("loglink.miv").c_str()), 0);
    struct Case {
        std::vector<std::string> args;
        const char* log;
    };
    const Case cases[] = {
        // The log beside the outputs, named by the output.
        {{"INSTR", "SRC_FILES=a.miv", "OUT_FILE=XMIVCompiler.log"}, "XMIVCompiler.log"},
        {{"INSTR", "SRC_FILES=a.miv,b.miv", "OUT_FILE=XMIVCompiler.log"}, "XMIVCompiler.log"},
        // LOG_FILE= named by the output, directly and through a link.
        {{"BINARY", "SRC_FILES=a.miv", "OUT_FILE=own.log", "LOG_FILE=own.log"}, "own.log"},
        {{"PACK", "SRC_FILES=a.miv", "OUT_FILE=loglink.miv", "LOG_FILE=own.log"}, "own.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[2]);
        dir_.Put(c.log, earlier);
        std::vector<std::string> args = c.args;
        args.push_back("NO_EXIT_MSG");
        const ProgramResult r = RunCompiler(dir_.Dir(), args);
        EXPECT_EQ(r.status, 1) << r.err;
        const std::string log = dir_.Get(c.log);
        EXPECT_EQ(log.rfind(earlier, 0), 0u) << log;
        EXPECT_NE(log.find("is the compilation log file: nothing is written"), std::string::npos)
            << log;
        EXPECT_EQ(Count(log, "*** SUCCESS ***"), 0u) << log;
    }
}

TEST_F(OutputSafetyProgramTest, ALogThatIsAFileTheSetReadsIsRefused) {
    // A LOG_FILE= naming a source of the set (directly, from its CDIR
    // folder, or through a link), its argument file or its
    // inclusion-directories file would get the records appended to it,
    // before a later source is read: error 13 names it, the records go to
    // the Desktop log, and the file stays as it was.
    std::filesystem::create_directories(dir_.Native("sub"));
    dir_.Put("sub/c.miv", "3;\n");
    dir_.Put("dirs.txt", "* folders\r\n");
    ASSERT_EQ(::symlink("b.miv", dir_.Native("blink.log").c_str()), 0);
    const std::string set = "INSTR SRC_FILES=a.miv OUT_FILE=out/*.? NO_EXIT_MSG LOG_FILE=set.xcarg\r\n";
    struct Case {
        std::vector<std::string> args;
        const char* file;
    };
    const Case cases[] = {
        {{"INSTR", "SRC_FILES=a.miv,b.miv", "OUT_FILE=out/*.?", "LOG_FILE=b.miv"}, "b.miv"},
        {{"SYNTAX", "SRC_FILES=s.xmiv", "LOG_FILE=s.xmiv"}, "s.xmiv"},
        {{"BINARY", "SRC_FILES=a.miv,b.miv", "OUT_FILE=out/*.?", "LOG_FILE=blink.log"}, "b.miv"},
        {{"BINARY", "CDIR=sub", "SRC_FILES=c.miv", "OUT_FILE=out/*.?", "LOG_FILE=sub/c.miv"},
         "sub/c.miv"},
        {{"INSTR", "SRC_FILES=a.miv", "INC_DIRS=dirs.txt", "OUT_FILE=out/*.?", "LOG_FILE=dirs.txt"},
         "dirs.txt"},
        {{"ARGS_PATH=set.xcarg", "NO_ED_ARGS"}, "set.xcarg"},
    };
    dir_.Put("set.xcarg", set);
    const std::string desktopLog = ".home/Desktop/XMIVCompiler.log";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        ::unlink(dir_.Native(desktopLog).c_str());
        const std::string before = dir_.Get(c.file);
        std::vector<std::string> args = c.args;
        if (args[0].rfind("ARGS_PATH=", 0) != 0) args.push_back("NO_EXIT_MSG");
        const ProgramResult r = RunCompiler(dir_.Dir(), args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(dir_.Get(c.file), before);
        const std::string log = dir_.Get(desktopLog);
        EXPECT_NE(log.find("Application Error (APP:13)"), std::string::npos) << log << r.err;
        EXPECT_NE(log.find("*** SUCCESS ***"), std::string::npos) << log;
    }
}

TEST_F(OutputSafetyProgramTest, ALogThatIsAnIncludedFileIsRefused) {
    // A LOG_FILE= naming a file that a source includes (found in the
    // current folder or an inclusion folder, one level down or two) is known
    // to be read only once the source is: nothing is appended to it before
    // (the header waits for the first entry), error 13 names it, the records
    // go to the Desktop log, and the file stays as it was, in every mode.
    std::filesystem::create_directories(dir_.Native("lib"));
    dir_.Put("lib/deep.xmiv", "[*::10XMIV-SOURCE-V1::*]\nz := 3 ;\n");
    dir_.Put("near.xmiv", "[*::10XMIV-SOURCE-V1::*]\n::include \"deep.xmiv\"\ny := 2 ;\n");
    dir_.Put("main.xmiv", "[*::10XMIV-SOURCE-V1::*]\n::include \"near.xmiv\"\nx := y ;\n");
    dir_.Put("dirs.txt", dir_.Native("lib") + "\r\n");
    const std::string desktopLog = ".home/Desktop/XMIVCompiler.log";
    for (const char* log : {"near.xmiv", "lib/deep.xmiv"}) {
        for (const char* mode : {"BINARY", "PACK", "EXPACK", "INSTR", "PPROC", "SYNTAX"}) {
            SCOPED_TRACE(std::string(log) + " " + mode);
            ::unlink(dir_.Native(desktopLog).c_str());
            const std::string before = dir_.Get(log);
            const ProgramResult r =
                RunCompiler(dir_.Dir(), {mode, "SRC_FILES=main.xmiv", "INC_DIRS=dirs.txt",
                                         "OUT_FILE=out/main.x", std::string("LOG_FILE=") + log,
                                         "NO_EXIT_MSG"});
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_EQ(dir_.Get(log), before);
            const std::string desktop = dir_.Get(desktopLog);
            // The header comes first.
            EXPECT_EQ(desktop.rfind(std::string(54, '=') + "\r\n[", 0), 0u) << desktop;
            EXPECT_NE(desktop.find("Application Error (APP:13)"), std::string::npos) << desktop;
            EXPECT_EQ(Count(desktop, "*** SUCCESS ***"), 1u) << desktop << r.err;
        }
    }
}

TEST_F(OutputSafetyProgramTest, ALogThatIsNoTextIsRefused) {
    // A LOG_FILE= naming a file that is no text (an earlier compiled
    // script, other binary bytes) is left as it was: error 13 names it and
    // the records go to the Desktop log. Text logs of any encoding, and one
    // whose first 64 KB end inside a character, take the records as before.
    const std::string binary("\x00\xDC\xDC\x00" "binary", 10);  // no encoding holds it
    std::string longText(64 * 1024 - 1, 'x');
    longText += "\xC3\xA9 and more\r\n";
    const ProgramResult compiled =
        RunCompiler(dir_.Dir(), {"BINARY", "SRC_FILES=a.miv", "OUT_FILE=old.bmiv", "NO_EXIT_MSG"});
    ASSERT_EQ(compiled.status, 0) << compiled.err;
    struct Case {
        const char* name;
        std::string content;  // empty: the compiled script
        bool refused;
    };
    const Case cases[] = {
        {"old.bmiv", "", true},
        {"binary.log", binary, true},
        {"utf8.log", "caf\xC3\xA9\r\n", false},
        {"utf16.log", std::string("\xFF\xFEo\0k\0\r\0\n\0", 10), false},
        {"long.log", longText, false},
    };
    const std::string desktopLog = ".home/Desktop/XMIVCompiler.log";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(dir_.Native(desktopLog).c_str());
        if (!c.content.empty()) dir_.Put(c.name, c.content);
        const std::string before = dir_.Get(c.name);
        ASSERT_FALSE(before.empty());
        const ProgramResult r = RunCompiler(
            dir_.Dir(), {"INSTR", "SRC_FILES=b.miv", "OUT_FILE=out/*.?",
                         std::string("LOG_FILE=") + c.name, "NO_EXIT_MSG"});
        const std::string log = dir_.Get(desktopLog);
        if (c.refused) {
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_EQ(dir_.Get(c.name), before);
            EXPECT_NE(log.find("Application Error (APP:13)"), std::string::npos) << log << r.err;
            EXPECT_NE(log.find("*** SUCCESS ***"), std::string::npos) << log;
        } else {
            EXPECT_EQ(r.status, 0) << r.err;
            const std::string after = dir_.Get(c.name);
            EXPECT_EQ(after.compare(0, before.size(), before), 0);
            EXPECT_GT(after.size(), before.size());
            EXPECT_EQ(log.find("APP:13"), std::string::npos) << log;
        }
    }
}

TEST_F(OutputSafetyProgramTest, ALinkPlantedInASharedFolderLeadsNoOutputElsewhere) {
    xmivtest::LocalUser planter;
    std::string why;
    if (!xmivtest::GetPlanter(&planter, &why)) GTEST_SKIP() << why;
    ASSERT_EQ(::chmod(dir_.Dir().c_str(), 0755), 0);
    ASSERT_TRUE(xmivtest::MakeSharedFolder(dir_.Native("tmp")));
    dir_.Put("victim.txt", "precious");
    ASSERT_TRUE(xmivtest::PlantLink(dir_.Native("victim.txt"), dir_.Native("tmp/x.bmiv"), planter));

    ProgramResult r = Run({"BINARY", "SRC_FILES=a.miv", "OUT_FILE=" + dir_.Native("tmp/x.bmiv")});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(dir_.Get("victim.txt"), "precious");
    EXPECT_NE(Log().find("cannot be written"), std::string::npos) << Log();
    EXPECT_EQ(Count(Log(), "*** SUCCESS ***"), 0u) << Log();

    // The user's own link there is followed as before.
    const xmivtest::LocalUser me{::geteuid(), ::getegid()};
    dir_.Put("mine.bmiv", "old");
    ASSERT_TRUE(xmivtest::PlantLink(dir_.Native("mine.bmiv"), dir_.Native("tmp/y.bmiv"), me));
    r = Run({"BINARY", "SRC_FILES=a.miv", "OUT_FILE=" + dir_.Native("tmp/y.bmiv")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(dir_.Get("mine.bmiv"), "old");
}

}  // namespace
