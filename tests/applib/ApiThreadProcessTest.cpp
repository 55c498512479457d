// The library API object that libAppXMIV.so hands a host, called from a
// thread that did not load the library (a host started as a process): each
// of its operations is refused, answering application error 23 where it
// answers a result code and its failure value otherwise, writes the
// refusal to the library log and touches neither the stacks nor the
// parameter objects it is given. The operations of the parameter objects
// themselves are refused the same way.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <sstream>
#include <string>

#include "RunProcess.h"
#include "TempDir.h"
#include "Utf16Text.h"

namespace {

using xmivtest::Utf16;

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

    // Every operation of the parameter objects made on the loading thread:
    // refused with error 23 where it answers a result code, else 0 (null,
    // nothing done), and no parameter handed out through a holder.
    const std::string zero = "0x00000000 -";
    const std::string refusedNull = "0x0000FFE9 null";
    const std::map<std::string, std::string> paramExpected = {
        {"Param.CopyOut", notMade},
        {"Param.DeepCopyOut", notMade},
        {"Str.AppendText", refused},
        {"Str.AppendChar", refused},
        {"Str.AppendParam", refused},
        {"Str.SetText", refused},
        {"Str.SetParam", refused},
        {"Str.Delete", refused},
        {"Str.Replace", refused},
        {"Str.GetCharAt", zero},
        {"Str.GetBuffer", zero},
        {"Str.GetText", zero},
        {"Str.Insert", refused},
        {"Str.GetLength", zero},
        {"Str.SetCharAt", refused},
        {"Str.ReleaseBuffer", zero},
        {"Str.Trim", zero},
        {"Str.CountChars", zero},
        {"Str.UnitsOfChars", refused},
        {"Mem.SetCapacity", zero},
        {"Mem.Append", zero},
        {"Mem.SetBOM", zero},
        {"Mem.ShareOut", notMade},
        {"Mem.Convert", zero},
        {"Mem.CopyOut", notMade},
        {"Mem.GetText", notMade},
        {"Mem.CopyBytes", zero},
        {"Mem.GetData", zero},
        {"Mem.GetLength", zero},
        {"Mem.GetLastError", zero},
        {"Mem.GetCapacity", zero},
        {"Mem.AppendText", zero},
        {"Mem.AppendString", zero},
        {"Mem.InsertBytes", zero},
        {"Mem.SetBytes", zero},
        {"Mem.ReadFileText", zero},
        {"Mem.ReadFile", zero},
        {"Mem.Encoding", zero},
        {"Mem.InputPath", refusedNull},
        {"Mem.InputPathParam", refusedNull},
        {"Mem.OutputPath", refusedNull},
        {"Mem.OutputPathParam", refusedNull},
        {"Mem.Reserve", zero},
        {"Mem.Fill", zero},
        {"Mem.SetLength", zero},
        {"Mem.WriteFileText", zero},
        {"Mem.WriteFile", zero},
        {"Seq.Append", zero},
        {"Seq.ShareOut", notMade},
        {"Seq.Clear", zero},
        {"Seq.Remove", zero},
        {"Seq.CopyOut", notMade},
        {"Seq.GetDict", refusedNull},
        {"Seq.GetMem", refusedNull},
        {"Seq.GetSeq", refusedNull},
        {"Seq.GetAny", refusedNull},
        {"Seq.GetString", refusedNull},
        {"Seq.GetDec", refused},
        {"Seq.GetInt", refused},
        {"Seq.GetType", refused},
        {"Seq.InsertString", zero},
        {"Seq.InsertDict", zero},
        {"Seq.InsertMem", zero},
        {"Seq.InsertSeq", zero},
        {"Seq.InsertAny", zero},
        {"Seq.InsertStringParam", zero},
        {"Seq.InsertDec", zero},
        {"Seq.InsertInt", zero},
        {"Seq.SetString", zero},
        {"Seq.SetDict", zero},
        {"Seq.SetMem", zero},
        {"Seq.SetSeq", zero},
        {"Seq.SetAny", zero},
        {"Seq.SetStringParam", zero},
        {"Seq.SetDec", zero},
        {"Seq.SetInt", zero},
        {"Seq.GetCount", zero},
        {"Dict.ShareOut", notMade},
        {"Dict.Clear", zero},
        {"Dict.Remove", zero},
        {"Dict.CopyOut", notMade},
        {"Dict.Execute", refused},
        {"Dict.FindIndex", zero},
        {"Dict.GetFlags", zero},
        {"Dict.GetName", notMade},
        {"Dict.GetEntryName", notMade},
        {"Dict.GetDict", refusedNull},
        {"Dict.GetMem", refusedNull},
        {"Dict.GetSeq", refusedNull},
        {"Dict.GetAny", refusedNull},
        {"Dict.GetString", refusedNull},
        {"Dict.GetDec", refused},
        {"Dict.GetInt", refused},
        {"Dict.GetType", refused},
        {"Dict.InsertString", zero},
        {"Dict.InsertDict", zero},
        {"Dict.InsertMem", zero},
        {"Dict.InsertSeq", zero},
        {"Dict.InsertAny", zero},
        {"Dict.InsertStringParam", zero},
        {"Dict.InsertDec", zero},
        {"Dict.InsertInt", zero},
        {"Dict.CountName", zero},
        {"Dict.SetFlags", zero},
        {"Dict.SetString", zero},
        {"Dict.SetDict", zero},
        {"Dict.SetMem", zero},
        {"Dict.SetSeq", zero},
        {"Dict.SetAny", zero},
        {"Dict.SetStringParam", zero},
        {"Dict.SetDec", zero},
        {"Dict.SetInt", zero},
        {"Dict.SetName", zero},
        {"Dict.SetEntryName", zero},
        {"Dict.GetCount", zero},
    };
    ASSERT_EQ(paramExpected.size(), 2u + 17u + 28u + 30u + 38u);
    for (const auto& [name, answer] : paramExpected) EXPECT_EQ(seen[name], answer) << name;
    // The parameter objects hold what they held before the other thread
    // called: "abc", the bytes "hello", [5], dictionary "d" with k=6, NULL.
    EXPECT_EQ(seen["before:"], "text=3abc mem=5:5:hello seq=1:0:5 dict=1:0:6:0:d:k any=0:0:0:15")
        << r.out;
    EXPECT_EQ(seen["after:"], seen["before:"]) << r.out;
    struct stat written;
    EXPECT_NE(stat(Native("w1.txt").c_str(), &written), 0);  // nothing written

    // The loading thread finds its stacks and parameters as it left them,
    // and the operations serve it as before.
    EXPECT_EQ(seen["stack:"], "0x00000000 7 0x00000000 3.5") << r.out;
    EXPECT_EQ(seen["dicts:"], "as before") << r.out;
    EXPECT_EQ(seen["params:"], "all held") << r.out;
    EXPECT_EQ(Count(r.out, "two\n"), 0u) << r.out;  // RunFile ran nothing
    EXPECT_TRUE(r.out.find("\ndone\n") != std::string::npos) << r.out;
    // One refusal in the library log for each operation called.
    EXPECT_EQ(Count(Get("library.log"), Utf16("Application Error (APPXMIV:23)")),
              36u + paramExpected.size());
}
