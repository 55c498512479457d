// The system's value files read by a script (command 150) and run as a
// script: sysfs reports the size of a page for each of its files, which
// hold a few bytes. Their bytes are what the read gives, as for any file;
// the read used to take the shorter content for a file cut while it was
// read and refused it (error 13, "cannot be read").
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

#include "RunProcess.h"
#include "runner/RunXMIVHome.h"

namespace {

using xmivtest::ProcessResult;

class SystemValueFileProcessTest : public xmivtest::RunXMIVHomeTest {};

// The file's bytes when it is one whose reported size is not the length
// of its content (empty otherwise: the case does not apply here).
std::string ShorterThanItsSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.empty() || static_cast<off_t>(bytes.size()) >= st.st_size) return {};
    return bytes;
}

TEST_F(SystemValueFileProcessTest, AValueFileIsReadAsTheBytesItHolds) {
    int tried = 0;
    for (const char* path : {"/sys/devices/system/cpu/online", "/sys/devices/system/cpu/possible",
                             "/sys/kernel/mm/transparent_hugepage/enabled"}) {
        SCOPED_TRACE(path);
        const std::string bytes = ShorterThanItsSize(path);
        if (bytes.empty()) continue;
        ++tried;
        // 150 gives a MEM of the file's bytes; 128 its text.
        Put("work/read.miv", std::string("custom 157 custom 128 custom 150 \"") + path +
                                 "\" ;\ncustom 157 \"|done\\n\" ;\n");
        ProcessResult r = Run({"NO_LOADER", "NO_EXIT_MSG", "SCRIPTS=read.miv"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, bytes + "|done\n") << r.err;
        EXPECT_EQ(r.err.find("cannot be read"), std::string::npos) << r.err;

        // Run as a script: its text is read (and then refused as MIV code
        // or run, as its content says), never "cannot be read".
        r = Run({"NO_LOADER", "NO_EXIT_MSG", std::string("SCRIPTS=") + path});
        EXPECT_EQ(r.err.find("cannot be read"), std::string::npos) << r.err;
    }
    if (tried == 0) GTEST_SKIP() << "no sysfs value file here";
}

}  // namespace
