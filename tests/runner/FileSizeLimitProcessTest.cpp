// RunXMIV started under a file-size limit (`ulimit -f`): a file a script
// writes, the standard output sent to a file and the run log each reach the
// limit. The write fails and is reported and logged as any failed write;
// the process is never ended by the limit's signal, and no half-written
// file or temporary file is left.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FileSizeLimit.h"
#include "RunXMIVHome.h"

namespace {

using xmivtest::ProcessResult;

constexpr rlim_t kLimit = 64 * 1024;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class FileSizeLimitProcessTest : public xmivtest::RunXMIVHomeTest {
protected:
    ProcessResult RunLimited(const std::vector<std::string>& args) {
        return xmivtest::RunProgramWithFileSizeLimit(program_, args, Native("work"),
                                                     xmivtest::EnvironmentWith(env_), kLimit);
    }
    // Names in the work folder left by an interrupted safe save.
    std::vector<std::string> Temporaries() const {
        std::vector<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(Native("work"))) {
            const std::string name = e.path().filename().string();
            if (Contains(name, "~temp")) found.push_back(name);
        }
        return found;
    }
};

TEST_F(FileSizeLimitProcessTest, AFileWrittenPastTheLimitIsAReportedError) {
    // 160 KiB of text written to one file by command 151.
    Put("work/big.xmiv",
        "[*::10XMIV-SOURCE-V1::*]\n"
        "s := \"0123456789\" ;\n"
        "do repeat 14 { s := ( s + s ) ; } ;\n"
        "custom 157 \"before\\n\" ;\n"
        "r := custom 151 \"out.txt\" custom 232 s ;\n"
        "custom 157 \"after\\n\" ;\n");
    const ProcessResult r = RunLimited({"NO_EXIT_MSG", "LOG_FILE=run.log", "SCRIPTS=big.xmiv"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "before\n");
    EXPECT_TRUE(Contains(r.err, "\"out.txt\" cannot be written")) << r.err;
    EXPECT_TRUE(Contains(Get("work/run.log"), "\"out.txt\" cannot be written"));
    EXPECT_FALSE(Has("work/out.txt"));
    EXPECT_TRUE(Temporaries().empty());
}

TEST_F(FileSizeLimitProcessTest, StandardOutputToAFilePastTheLimitIsAConsoleWriteError) {
    Put("work/many.xmiv",
        "[*::10XMIV-SOURCE-V1::*]\n"
        "do i from 1 to 20000 { custom 157 \"0123456789abcdef\\n\" ; } ;\n");
    const ProcessResult r = RunLimited({"NO_EXIT_MSG", "LOG_FILE=run.log", "SCRIPTS=many.xmiv"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out.size(), kLimit);
    EXPECT_TRUE(Contains(r.err, "Application Error (51)")) << r.err;
    EXPECT_TRUE(Contains(Get("work/run.log"), "Application Error (51)"));
}

TEST_F(FileSizeLimitProcessTest, ARunLogAtTheLimitIsReportedAndKeptWhole) {
    Put("work/fail.miv", "custom 17 196611;\n");  // FEW_STACK_ARGS
    const std::string full(kLimit - 20, 'x');
    Put("work/run.log", full);
    const ProcessResult r =
        RunLimited({"NO_LOADER", "NO_EXIT_MSG", "LOG_FILE=run.log", "SCRIPTS=fail.miv"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Contains(r.err, "run.log\" cannot be written")) << r.err;
    // The entry that did not fit is not left cut off at the end.
    EXPECT_EQ(Get("work/run.log"), full);
}

}  // namespace
