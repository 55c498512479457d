// The library API object that libAppXMIV.so hands a host, called from a
// thread that did not load the library (a host started as a process): each
// of its operations is refused, answering application error 23 where it
// answers a result code and its failure value otherwise, writes the
// refusal to the library log and touches neither the stacks nor the
// parameter objects it is given.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <sstream>
#include <string>

#include "RunProcess.h"
#include "TempDir.h"

namespace {

std::string Utf16(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        out += '\0';
    }
    return out;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class ApiOtherThread : public xmivtest::TempDirTest {};

}  // namespace

TEST_F(ApiOtherThread, EveryOperationIsRefusedAndTouchesNothing) {
    ASSERT_EQ(mkdir(Native("run").c_str(), 0700), 0);
    Put("two.miv", "pop;\ncustom 157 \"two\\n\";\n");
    const std::string build = xmivtest::BinDir() + "/..";
    const auto r = xmivtest::RunProgram(
        build + "/tests/applib/probe/appxmiv_api_thread_host", {build + "/lib/libAppXMIV.so"},
        Dir(),
        {{"XDG_RUNTIME_DIR", Native("run")}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""},
         {"XMIV_UI", "batch"}});
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    std::map<std::string, std::string> seen;  // operation -> "answer holder"
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        const size_t space = line.find(' ');
        if (space != std::string::npos) seen[line.substr(0, space)] = line.substr(space + 1);
    }
    const std::string refused = "0x0000FFE9 -";
    const std::string kept = "0x00000000 set";     // a parameter given stays held
    const std::string notMade = "0x00000000 null";  // no parameter is made or handed out
    const std::map<std::string, std::string> expected = {
        {"CountToMark", "0x00000000 -"},  {"StackCount", "0x00000000 -"},
        {"ExecuteCode", refused},         {"ExecuteName", refused},
        {"RunMem", refused},              {"RunFile", refused},
        {"GetDictionary", notMade},       {"GetDictionaryAlt", notMade},
        {"TopType", refused},             {"ApiForLibrary", "0x00000000 -"},
        {"NewDictParam", notMade},        {"NewMemParam", notMade},
        {"NewSeqParam", notMade},         {"NewParam", notMade},
        {"NewStringParam", notMade},      {"DropObjects", refused},
        {"PopDict", "0x0000FFE9 null"},   {"PopMem", "0x0000FFE9 null"},
        {"PopSeq", "0x0000FFE9 null"},    {"PopAny", "0x0000FFE9 null"},
        {"PopString", "0x0000FFE9 null"}, {"PopDec", refused},
        {"PopInt", refused},              {"PushString", refused},
        {"PushDict", refused},            {"PushMem", refused},
        {"PushSeq", refused},             {"PushAny", refused},
        {"PushText", refused},            {"PushDec", refused},
        {"PushInt", refused},             {"DeleteDict", kept},
        {"DeleteMem", kept},              {"DeleteSeq", kept},
        {"DeleteAny", kept},              {"DeleteString", kept},
    };
    ASSERT_EQ(expected.size(), 36u);
    for (const auto& [name, answer] : expected) EXPECT_EQ(seen[name], answer) << name;

    // The loading thread finds its stacks and parameters as it left them,
    // and the operations serve it as before.
    EXPECT_EQ(seen["stack:"], "0x00000000 7 0x00000000 3.5") << r.out;
    EXPECT_EQ(seen["dicts:"], "as before") << r.out;
    EXPECT_EQ(seen["params:"], "all held") << r.out;
    EXPECT_EQ(Count(r.out, "two\n"), 0u) << r.out;  // RunFile ran nothing
    EXPECT_TRUE(r.out.find("\ndone\n") != std::string::npos) << r.out;
    // One refusal in the library log for each operation called.
    EXPECT_EQ(Count(Get("library.log"), Utf16("Application Error (APPXMIV:23)")), 36u);
}
