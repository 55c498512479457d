// RunXMIV started by a relative path, whose script moves the current folder
// into one that someone else filled: a copy of the program's path there,
// with a desktop module beside it. The first window must still come from
// the module beside the program's own file (here there is none, so the
// batch back end serves), never from the planted one, which would run its
// code in the user's process.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "RunProcess.h"
#include "runner/RunXMIVHome.h"

using xmivtest::ProcessResult;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class ModuleFolder : public xmivtest::RunXMIVHomeTest {};

TEST_F(ModuleFolder, AChangedCurrentFolderDoesNotMoveTheProgramsModule) {
    namespace fs = std::filesystem;
    // The program copied alone into work/prog, started as "prog/RunXMIV".
    ASSERT_EQ(mkdir(Native("work/prog").c_str(), 0700), 0);
    fs::copy_file(program_, Native("work/prog/RunXMIV"));
    fs::permissions(Native("work/prog/RunXMIV"), fs::perms::owner_all);
    // The other folder: "prog/RunXMIV" and a module beside it.
    for (const char* d : {"shared", "shared/prog"}) ASSERT_EQ(mkdir(Native(d).c_str(), 0777), 0);
    Put("shared/prog/RunXMIV", "not the program\n");
    fs::copy_file(XMIV_PLANTED_MODULE, Native("shared/prog/libxmiv_desktop.so"));
    Put("work/box.miv", "custom 153 \"" + Native("shared") +
                            "\" ;\npop ;\ncustom 180 \"The text\" \"Caption\" 0 ;\npop ;\n"
                            "custom 157 \"shown\\n\" ;\n");
    program_ = "prog/RunXMIV";
    env_["XMIV_UI"] = "desktop";
    const ProcessResult r = Run({"NO_LOADER", "NO_EXIT_MSG", "SCRIPTS=box.miv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(Contains(r.out, "planted")) << r.out;
    EXPECT_EQ(r.out, "shown\n") << r.err;
    // No module beside the program: the box took the batch back end.
    EXPECT_TRUE(Contains(r.err, "The text")) << r.err;
}

}  // namespace
