// A custom-command library freed (command 164) by script text that one of
// its own commands runs, through RunMem or RunFile of the API object,
// started as RunXMIV does it: the command returns into its library's code
// afterwards, so the library is unloaded only then, and its slot is free
// again for the next load.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "RunXMIVHome.h"

namespace {

using xmivtest::ProcessResult;

using xmivtest::TestLibrary;

class LibraryFreedByItsCommand : public xmivtest::RunXMIVHomeTest {};

TEST_F(LibraryFreedByItsCommand, IsUnloadedOnlyOnceTheCommandHasReturned) {
    const std::string library = TestLibrary();
    if (library.empty() || access(library.c_str(), R_OK) != 0)
        GTEST_SKIP() << "the test library was not built";
    Put("work/free.miv", "say \"freeing\\n\";\ncustom 164 slot;\n");
    // The test library's command 10 runs the STR it pops through RunMem and
    // pushes the buffer's length (0: RunMem took the bytes); command 11
    // runs the script file named by the STR it pops through RunFile. The
    // library is the first one loaded: slot 1, so its command n has the
    // code 0x81000000 + n.
    struct Case {
        const char* name;
        const char* call;
        const char* output;
    };
    const Case cases[] = {
        {"RunMem", "num custom 2164260874 \"say \\\"freeing\\n\\\"; custom 164 slot;\";\n",
         "1 freeing\n0 back\n1 5 "},
        {"RunFile", "custom 2164260875 \"free.miv\";\n", "1 freeing\nback\n1 5 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string load = "custom 163 \"\" \"" + library + "\";\n";
        Put("work/self.miv", "new_dict \"T\" 8;\n"
                             "say := { `custom 157 };\n"
                             "num := { `start_op , `swap , \" \" , `swap , `end_op `&add , `say };\n" +
                                 load + "slot := ;\npop; pop; pop;\nnum slot;\n" + c.call +
                                 "say \"back\\n\";\n"
                                 // Loaded again: slot 1 once more, and its
                                 // commands run.
                                 + load + "num;\npop; pop; pop;\nnum custom 2164260865 2 3;\n");
        const ProcessResult r = Run({"NO_LOADER", "NO_EXIT_MSG", "LOG_FILE=run.log", "SCRIPTS=self.miv"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.output) << r.err;
    }
}

}  // namespace
