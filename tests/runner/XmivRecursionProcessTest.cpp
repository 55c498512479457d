// RunXMIV started as a process on XMIV recursions that go far deeper than
// the nesting bound lets them: each ends with the bound's error at the
// calling line, and soon (a look-up of a global name inside the recursion
// costs the same at every depth; it once walked every call's dictionary,
// so these ran for minutes, past the test's time-out). Recursion that fits
// under the bound gives its result.
#include <gtest/gtest.h>

#include <string>

#include "RunProcess.h"
#include "runner/RunXMIVHome.h"

using xmivtest::ProcessResult;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class XmivRecursion : public xmivtest::RunXMIVHomeTest {};

TEST_F(XmivRecursion, RunawayRecursionEndsWithTheBoundsError) {
    const struct {
        const char* name;
        const char* script;
    } cases[] = {
        // No end at all.
        {"endless", "f := fnt: (n) { void f((n + 1)) ; } ;\nvoid f(0) ;\n"},
        // Deep, through a condition; global names looked up at every level.
        {"through if", "g := 1 ;\nf := fnt: (n) { if (n > 0) then { void f((n - g)) ; } endif ; } ;\nvoid f(1000000) ;\n"},
        // Two functions calling each other.
        {"mutual",
         "a := fnt: (n) { void b((n + 1)) ; } ;\nb := fnt: (n) { void a((n + 1)) ; } ;\nvoid a(0) ;\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Put("work/deep.xmiv", std::string("[*::10XMIV-SOURCE-V1::*]\n") + c.script);
        const ProcessResult r = Run({"NO_EXIT_MSG", "SCRIPTS=deep.xmiv"});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(Contains(r.err, "GENERAL_ERR")) << r.err;
        EXPECT_TRUE(Contains(r.err, "File: deep.xmiv, line ")) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(XmivRecursion, DeepRecursionUnderTheBoundGivesItsResult) {
    // A global read at every depth.
    Put("work/sum.xmiv",
        "[*::10XMIV-SOURCE-V1::*]\n"
        "one := 1 ;\n"
        "s := fnt: (n) { if (n = 0) then { 0 ; exitdo ; } endif ; (s((n - 1)) + one) ; } ;\n"
        "r := s(2000) ;\n"
        "if (r = 2000) then { custom 157 \"ok\\n\" ; } endif ;\n");
    const ProcessResult r = Run({"NO_EXIT_MSG", "SCRIPTS=sum.xmiv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ok\n") << r.err;
}

}  // namespace
