// A script's copy (command 220) of a file onto itself, by the same name,
// another spelling of it or a symbolic link to it, with the backup option:
// the file keeps its content under its own name and the backup holds a copy,
// as a copy onto itself without the option leaves the file as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "RunProcess.h"
#include "runner/RunXMIVHome.h"

namespace {

using xmivtest::ProcessResult;

class CopyOntoItselfProcessTest : public xmivtest::RunXMIVHomeTest {};

TEST_F(CopyOntoItselfProcessTest, TheFileStaysAndTheBackupIsACopy) {
    struct Case {
        const char* name;
        const char* source;
        const char* target;
    };
    const Case cases[] = {
        {"same name", "f.txt", "f.txt"},
        {"another spelling", "f.txt", "./f.txt"},
        {"source is a link to the target", "link.txt", "f.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put("work/f.txt", "content\n");
        ::unlink(Native("work/f~backup.txt").c_str());
        ::unlink(Native("work/link.txt").c_str());
        ASSERT_EQ(::symlink("f.txt", Native("work/link.txt").c_str()), 0);
        Put("work/copy.miv", std::string("custom 157 custom 220 1 \"") + c.target + "\" \"" +
                                 c.source + "\" ;\ncustom 157 \"|done\\n\" ;\n");
        const ProcessResult r = Run({"NO_LOADER", "NO_EXIT_MSG", "SCRIPTS=copy.miv"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "|done\n") << r.err;  // an empty message: success
        EXPECT_EQ(Get("work/f.txt"), "content\n");
        EXPECT_EQ(Get("work/f~backup.txt"), "content\n");
    }
}

}  // namespace
