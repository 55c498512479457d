// RunXMIV started as a process on MIV walks whose passes run commands of
// the dispatcher that change no name (a text's length, an absolute value):
// the program's own interpreter runs them without the dispatcher in the
// walks' passes, with the results of the general run, and a command that
// fails midway is reported at its script's line.
#include <gtest/gtest.h>

#include <string>

#include "RunProcess.h"
#include "runner/RunXMIVHome.h"

using xmivtest::ProcessResult;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class WalkCommands : public xmivtest::RunXMIVHomeTest {};

TEST_F(WalkCommands, CommandsInPassesGiveTheirResultsAndFailAtTheirLine) {
    // "k1" .. "k100": 292 units a walk; the absolute values of -3, 4,
    // -5.5, 6, -7: 25.5 a walk. The last walk meets a number (the length
    // fails on line 12).
    Put("work/walk.miv",
        "new_dict \"t\" 10;\n"
        "defr := { `set_cur_act 4 };\n"
        "s := [ do_for { `start_op , `swap , \"k\" , `swap , `end_op `&add } 1 1 100 ];\n"
        "sum := 0;\n"
        "do_loops { `do_with defr { `custom 116 , `sum `:= `( `copy_any 3 `+ `sum `) , `pop , `pop } `s } 3;\n"
        "if_then [ { `( `sum `= 876 `) } , { `custom 157 \"lengths\\n\" } ];\n"
        "n := [ -3 , 4 , -5.5 , 6 , -7 ];\n"
        "sum := 0;\n"
        "do_loops { `do_with defr { `custom 30 , `sum `:= `( `copy_any 3 `+ `sum `) , `pop } `n } 2;\n"
        "if_then [ { `( `sum `= 51.0 `) } , { `custom 157 \"absolute\\n\" } ];\n"
        "s := [ \"ab\" , \"cde\" , 7 , \"f\" ];\n"
        "do_loops { `do_with defr { `custom 116 , `sum `:= `( `copy_any 3 `+ `sum `) , `pop , `pop } `s } 1;\n"
        "custom 157 \"not reached\\n\";\n");
    const ProcessResult r = Run({"NO_EXIT_MSG", "SCRIPTS=walk.miv"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "lengths\nabsolute\n") << r.err;
    EXPECT_TRUE(Contains(r.err, "BAD_OBJ_TYPE\nFile: walk.miv, line 12\n")) << r.err;
}

}  // namespace
