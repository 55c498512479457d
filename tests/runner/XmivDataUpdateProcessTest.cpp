// RunXMIV started as a process on XMIV loops that update fields of data
// values (`p.n++`, `p.n--`, `p.n += e`, `p.t += "x"`, two levels down a
// path): the results printed are those of the arithmetic, long texts built
// by appends included, and an update that fails (a text made smaller)
// ends with the operator's error at its line.
#include <gtest/gtest.h>

#include <string>

#include "RunProcess.h"
#include "runner/RunXMIVHome.h"

using xmivtest::ProcessResult;

namespace {

class XmivDataUpdate : public xmivtest::RunXMIVHomeTest {};

TEST_F(XmivDataUpdate, FieldsUpdatedInLoopsGiveTheirResults) {
    Put("work/upd.xmiv",
        "[*::10XMIV-SOURCE-V1::*]\n"
        "p := data: { n := 0 ; m := 0 ; t := \"\" ; q := data: { k := 1 ; u := \"\" ; } ; } ;\n"
        "b := data: { s := 0 ; } ;\n"
        "do i from 1 to 5000 { p.n++ ; p.m -= 2 ; p.t += \"x\" ; p.q.k *= 1 ; p.q.u += \"y\" ; b.s += p.n ; } ;\n"
        "if (p.n = 5000) then { if (p.m = -10000) then { if (|p.t| = 5000) then { if (|p.q.u| = 5000) then {\n"
        "  if (b.s = 12502500) then { custom 157 \"ok\\n\" ; } endif ; } endif ; } endif ; } endif ; } endif ;\n");
    const ProcessResult r = Run({"NO_EXIT_MSG", "SCRIPTS=upd.xmiv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ok\n") << r.err;
}

TEST_F(XmivDataUpdate, AFailingUpdateEndsWithItsError) {
    Put("work/bad.xmiv",
        "[*::10XMIV-SOURCE-V1::*]\n"
        "p := data: { t := \"a\" ; n := 0 ; } ;\n"
        "do i from 1 to 5 { p.n++ ; if (i = 4) then { p.t -= 1 ; } endif ; p.t += \"b\" ; } ;\n");
    const ProcessResult r = Run({"NO_EXIT_MSG", "SCRIPTS=bad.xmiv"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("File: bad.xmiv, line 3"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

}  // namespace
