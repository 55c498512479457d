// The library log is UTF-16: an entry appended to a log that an earlier,
// cut-short write left with half a code unit at its end starts on a unit
// boundary, both from the loading thread and from a refused other thread.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "RunProcess.h"
#include "TempDir.h"
#include "Utf16Text.h"

namespace {

using xmivtest::Utf16;

class LibraryLogAppend : public xmivtest::TempDirTest {};

}  // namespace

TEST_F(LibraryLogAppend, EntriesStartOnAUnitBoundary) {
    struct Case {
        const char* scenario;
        const char* text;  // what the scenario logs
    };
    for (const Case& c : {Case{"general", "Application Error (1005): 7"},
                          Case{"thread", "Application Error (APPXMIV:23)"}}) {
        SCOPED_TRACE(c.scenario);
        for (const char* d : {"run", "work"}) mkdir(Native(d).c_str(), 0700);
        Put("work/two.miv", "pop;\ncustom 157 \"two\\n\";\n");
        // A mark, "ok", then the first byte of a unit that was never finished.
        const std::string old = std::string("\xff\xfe", 2) + Utf16("ok") + "X";
        Put("work/library.log", old);
        const xmivtest::ProcessResult r = xmivtest::RunProgram(
            xmivtest::BinDir() + "/../tests/applib/probe/appxmiv_host_probe",
            {xmivtest::BinDir() + "/../lib/libAppXMIV.so", c.scenario}, Native("work"),
            {{"XDG_RUNTIME_DIR", Native("run")}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""},
             {"XMIV_UI", "batch"}});
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string log = Get("work/library.log");
        ASSERT_EQ(log.compare(0, 6, old, 0, 6), 0);
        EXPECT_EQ(log.size() % 2, 0u);
        const size_t at = log.find(Utf16(c.text));
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(at % 2, 0u) << "the entry continues the half unit";
    }
}
