// XMIVCompiler started under a file-size limit (`ulimit -f`) with an output
// that does not fit: the output is an error in the log, the process is not
// ended by the limit's signal, and neither the output nor its temporary
// file is left.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FileSizeLimit.h"
#include "ProgramRunner.h"
#include "TempDir.h"

namespace {

constexpr rlim_t kLimit = 64 * 1024;

// About 150 KB of XMIV whose string literals pack poorly.
std::string LargeScript() {
    std::string text = "[*::10XMIV-SOURCE-V1::*]\n";
    uint32_t state = 12345;
    for (int line = 0; line < 3000; ++line) {
        text += "s := \"";
        for (int i = 0; i < 40; ++i) {
            state = state * 1103515245u + 12345u;
            text += "abcdefghijklmnopqrstuvwxyz0123456789"[(state >> 16) % 36];
        }
        text += "\" ;\n";
    }
    return text;
}

TEST(FileSizeLimitProgramTest, AnOutputPastTheLimitIsAnErrorInTheLog) {
    xmivtest::TempDir dir;
    ASSERT_TRUE(dir.Made());
    std::filesystem::create_directories(dir.Native(".home"));
    std::filesystem::create_directories(dir.Native("out"));
    dir.Put("big.xmiv", LargeScript());
    const std::vector<std::string> env = {"XMIV_UI=batch", "HOME=" + dir.Native(".home"),
                                          "PATH=/usr/bin:/bin", "LANG=C.UTF-8",
                                          "XDG_RUNTIME_DIR=" + dir.Dir()};
    for (const char* mode : {"BINARY", "PACK", "INSTR", "PPROC"}) {
        SCOPED_TRACE(mode);
        ::unlink(dir.Native("run.log").c_str());
        const compilertest::ProgramResult r = xmivtest::RunProgramWithFileSizeLimit(
            compilertest::ProgramPath("XMIVCompiler"),
            {mode, "SRC_FILES=big.xmiv", "OUT_FILE=out/big.out", "NO_EXIT_MSG",
             "LOG_FILE=" + dir.Native("run.log")},
            dir.Dir(), env, kLimit);
        EXPECT_EQ(r.status, 1) << r.err;
        const std::string log = dir.Get("run.log");
        EXPECT_NE(log.find("big.out\" cannot be written"), std::string::npos) << log;
        EXPECT_EQ(log.find("*** SUCCESS ***"), std::string::npos) << log;
        // Nothing left in the output folder: no output, no temporary file.
        EXPECT_TRUE(std::filesystem::is_empty(dir.Native("out")));
    }
}

}  // namespace
