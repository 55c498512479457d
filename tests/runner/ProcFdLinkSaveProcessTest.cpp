// RunXMIV writing through a link of the process file system
// (/proc/self/fd/N, a descriptor the program was started with). The link's
// text describes the file rather than naming it when the file has been
// deleted ("/dir/a.txt (deleted)"): a save there must not make a stray
// file of that name, nor write another file that has it; it is refused as
// a file that is not found. An append goes where the system's own follow
// of the link leads, and a descriptor of a file that still has its name is
// saved through that name, as before.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "RunProcess.h"
#include "TempDir.h"

namespace {

xmivtest::ProcessResult RunScript(const xmivtest::TempDir& dir, const std::string& script) {
    dir.Put("w.xmiv", "[*::10XMIV-SOURCE-V1::*]\n" + script);
    return xmivtest::RunProgram(
        xmivtest::BinDir() + "/RunXMIV", {"NO_EXIT_MSG", "SCRIPTS=w.xmiv"}, dir.Dir(),
        {{"XMIV_UI", "batch"}, {"HOME", dir.Dir()}, {"XDG_RUNTIME_DIR", dir.Dir()},
         {"XDG_STATE_HOME", dir.Dir()}, {"XDG_CONFIG_HOME", dir.Dir()}, {"DISPLAY", ""},
         {"WAYLAND_DISPLAY", ""}});
}

// The bytes of an open file from its start.
std::string ReadDescriptor(int fd) {
    std::string text;
    char buffer[256];
    ssize_t n;
    off_t at = 0;
    while ((n = ::pread(fd, buffer, sizeof buffer, at)) > 0) {
        text.append(buffer, static_cast<size_t>(n));
        at += n;
    }
    return text;
}

struct Writer {
    const char* what;
    // The script's statement; @P@ stands for the /proc/self/fd path.
    const char* statement;
};

const Writer kWriters[] = {
    {"151 write", "custom 151 \"@P@\" custom 232 \"new\" ;\n"},
    {"151 append", "custom 151 16 \"@P@\" custom 232 \"new\" ;\n"},
    {"220 copy", "custom 220 \"@P@\" \"source.txt\" ;\n"},
};

std::string ScriptFor(const Writer& writer, int fd) {
    std::string script = writer.statement;
    script.replace(script.find("@P@"), 3, "/proc/self/fd/" + std::to_string(fd));
    return script;
}

TEST(ProcFdLinkSaveProcessTest, ADeletedFilesDescriptorMakesNoStrayFileAndWritesNoOther) {
    for (const Writer& writer : kWriters) {
        for (const bool nameTaken : {false, true}) {
            SCOPED_TRACE(std::string(writer.what) + (nameTaken ? ", the described name taken" : ""));
            xmivtest::TempDir dir;
            ASSERT_TRUE(dir.Made());
            dir.Put("source.txt", "new");
            dir.Put("victim.txt", "old");
            // Inherited by the program (no close-on-exec).
            const int fd = ::open(dir.Native("victim.txt").c_str(), O_RDWR);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::unlink(dir.Native("victim.txt").c_str()), 0);
            if (nameTaken) dir.Put("victim.txt (deleted)", "someone else's");
            const xmivtest::ProcessResult r = RunScript(dir, ScriptFor(writer, fd));
            const std::string kept = ReadDescriptor(fd);
            ::close(fd);
            if (nameTaken)
                EXPECT_EQ(dir.Get("victim.txt (deleted)"), "someone else's") << r.err;
            else
                EXPECT_FALSE(dir.Has("victim.txt (deleted)")) << r.err;
            // An append opens the link as the system follows it: into the
            // deleted file itself. A save has no name to write beside.
            EXPECT_EQ(kept, std::string(writer.what) == "151 append" ? "oldnew" : "old") << r.err;
            EXPECT_FALSE(dir.Has("victim.txt"));
        }
    }
}

TEST(ProcFdLinkSaveProcessTest, ANamedFilesDescriptorIsWrittenThroughItsName) {
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.what);
        xmivtest::TempDir dir;
        ASSERT_TRUE(dir.Made());
        dir.Put("source.txt", "new");
        dir.Put("target.txt", "old");
        const int fd = ::open(dir.Native("target.txt").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        const xmivtest::ProcessResult r = RunScript(dir, ScriptFor(writer, fd));
        ::close(fd);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(dir.Get("target.txt"), std::string(writer.what) == "151 append" ? "oldnew" : "new")
            << r.err;
    }
}

}  // namespace
