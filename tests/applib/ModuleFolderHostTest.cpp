// A host that loads libAppXMIV.so by a relative name and then changes its
// current folder into one that someone else filled (a file under the
// library's relative name, a desktop module beside it): the library's first
// window must still come from the module beside the library's own file
// (here there is none, so the batch back end serves), never from the
// planted one, which would run its code in the host.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "RunProcess.h"
#include "TempDir.h"

using xmivtest::ProcessResult;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class ModuleFolderHost : public xmivtest::TempDirTest {};

TEST_F(ModuleFolderHost, AChangedCurrentFolderDoesNotMoveTheLibrarysModule) {
    namespace fs = std::filesystem;
    for (const char* d : {"run", "work", "work/lib", "shared", "shared/lib"})
        ASSERT_EQ(mkdir(Native(d).c_str(), 0700), 0);
    fs::copy_file(xmivtest::BinDir() + "/../lib/libAppXMIV.so", Native("work/lib/libAppXMIV.so"));
    Put("shared/lib/libAppXMIV.so", "not the library\n");
    fs::copy_file(XMIV_PLANTED_MODULE, Native("shared/lib/libxmiv_desktop.so"));
    const ProcessResult r = xmivtest::RunProgram(
        xmivtest::BinDir() + "/../tests/applib/probe/appxmiv_host_probe",
        {"lib/libAppXMIV.so", "moved", Native("shared")}, Native("work"),
        {{"XDG_RUNTIME_DIR", Native("run")}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""},
         {"XMIV_UI", "desktop"}});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(Contains(r.out, "planted")) << r.out;
    EXPECT_TRUE(Contains(r.out, "about shown\ndone\n")) << r.out << r.err;
}

}  // namespace
