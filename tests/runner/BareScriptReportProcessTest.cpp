// A failing script named alone on RunXMIV's command line (the default
// loader runs it) is reported exactly as the same script named with
// SCRIPTS=: the same error report, naming the script's own file and line
// (never the loader's), the same output and exit status, for text, MIV,
// compiled code, a missing inclusion and a script that runs another.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RunProcess.h"
#include "runner/RunXMIVHome.h"

using xmivtest::ProcessResult;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class BareScriptReport : public xmivtest::RunXMIVHomeTest {};

}  // namespace

TEST_F(BareScriptReport, IsTheReportOfTheListedScript) {
    Put("work/bad.xmiv", "[*::10XMIV-SOURCE-V1::*]\ncustom 157 \"bad\\n\" ;\n\ncustom 17 196611 ;\n");
    Put("work/bad.miv", "pop;\ncustom 157 \"bad\\n\";\nnosuchname;\n");
    Put("work/inc.xmiv", "[*::10XMIV-SOURCE-V1::*]\nx := 1 ;\n::include \"nothere.xmiv\"\n");
    Put("work/outer.xmiv", "[*::10XMIV-SOURCE-V1::*]\ncustom 157 \"outer\\n\" ;\ncustom 162 \"bad.miv\" ;\n");
    // The compiled form of bad.xmiv.
    const ProcessResult compiled = xmivtest::RunProgram(
        xmivtest::BinDir() + "/XMIVCompiler",
        {"BINARY", "SRC_FILES=bad.xmiv", "OUT_FILE=bad.bmiv", "QUIET_RUN"}, Native("work"), env_);
    ASSERT_EQ(compiled.status, 0) << compiled.err;

    struct Case {
        const char* script;
        const char* place;  // in the report
    };
    for (const Case c : {Case{"bad.xmiv", "FEW_STACK_ARGS\nFile: bad.xmiv, line 4\n"},
                         Case{"bad.miv", "NO_DICT_ITEM\nFile: bad.miv, line 3\n"},
                         Case{"inc.xmiv",
                              "NO_INCL_FILE\nFile: inc.xmiv, line 3\nXMIV inclusion file "
                              "specified at '::include \"nothere.xmiv\"' not found.\n"},
                         Case{"bad.bmiv", "FEW_STACK_ARGS\nFile: bad.bmiv\n"},
                         Case{"outer.xmiv", "NO_DICT_ITEM\nFile: outer.xmiv"}}) {
        SCOPED_TRACE(c.script);
        const ProcessResult listed = Run({std::string("SCRIPTS=") + c.script});
        const ProcessResult bare = Run({c.script});
        EXPECT_EQ(listed.status, 1) << listed.err;
        EXPECT_TRUE(Contains(listed.err, c.place)) << listed.err;
        EXPECT_EQ(bare.status, listed.status);
        EXPECT_EQ(bare.out, listed.out);
        EXPECT_EQ(bare.err, listed.err);
        EXPECT_FALSE(Contains(bare.err, "RunXMIV.xmiv")) << bare.err;
    }
}
