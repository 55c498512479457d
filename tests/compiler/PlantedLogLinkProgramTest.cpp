// XMIVCompiler writing its outputs into a folder that other users may write
// (such as /tmp), whatever the kernel's own rule for links there: a link
// another user planted under the name of the compilation log beside the
// outputs takes no entry, and the run ends with the failure reported.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "LocalUsers.h"
#include "ProgramRunner.h"
#include "TempDir.h"

namespace {

TEST(PlantedLogLinkProgramTest, APlantedLinkAsTheLogBesideTheOutputsTakesNoEntry) {
    xmivtest::TempDir dir;
    ASSERT_TRUE(dir.Made());
    xmivtest::LocalUser planter;
    std::string why;
    if (!xmivtest::GetPlanter(&planter, &why)) GTEST_SKIP() << why;
    ASSERT_EQ(::chmod(dir.Dir().c_str(), 0755), 0);
    std::filesystem::create_directories(dir.Native(".home"));
    ASSERT_TRUE(xmivtest::MakeSharedFolder(dir.Native("tmp")));
    dir.Put("a.miv", "1; 2;\n");
    dir.Put("victim.txt", "precious\n");
    ASSERT_TRUE(xmivtest::PlantLink(dir.Native("victim.txt"), dir.Native("tmp/XMIVCompiler.log"), planter));

    compilertest::ProgramResult r = compilertest::RunCompiler(
        dir.Dir(), {"BINARY", "SRC_FILES=a.miv", "OUT_FILE=" + dir.Native("tmp/a.bmiv"), "NO_EXIT_MSG"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(dir.Get("victim.txt"), "precious\n");
    EXPECT_NE(r.err.find("XMIVCompiler.log\" cannot be opened"), std::string::npos) << r.err;

    // The user's own link there takes the log.
    ASSERT_EQ(::unlink(dir.Native("tmp/XMIVCompiler.log").c_str()), 0);
    const xmivtest::LocalUser me{::geteuid(), ::getegid()};
    dir.Put("own.log", "");
    ASSERT_TRUE(xmivtest::PlantLink(dir.Native("own.log"), dir.Native("tmp/XMIVCompiler.log"), me));
    r = compilertest::RunCompiler(
        dir.Dir(), {"BINARY", "SRC_FILES=a.miv", "OUT_FILE=" + dir.Native("tmp/a.bmiv"), "NO_EXIT_MSG"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(dir.Get("own.log").find("*** SUCCESS ***"), std::string::npos) << dir.Get("own.log");
}

}  // namespace
