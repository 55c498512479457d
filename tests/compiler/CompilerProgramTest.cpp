// XMIVCompiler as users meet it: the program started as a process in a
// temporary folder (batch user interface), its exit status, messages, output
// files and compilation log.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "TempDir.h"
#include "commands/AppInterpreter.h"
#include "engine/BinaryReader.h"
#include "engine/DebugSlot.h"
#include "engine/ObjectText.h"
#include "engine/SourceFile.h"
#include "engine/Translator.h"
#include "platform/InstanceLock.h"

namespace {

using compilertest::ProgramResult;
using compilertest::RunCompiler;

// The stack a script leaves, as text.
std::string StackText(mivInterpreter& in) {
    qelByteBuffer out;
    mivDumpStack(in, out, in.GetObjectStack());
    return plat::String(out.GetText(), static_cast<int>(out.GetLength() / 2)).ToUtf8();
}

// A file's content classified as the engine loads scripts.
struct Loaded {
    int kind = -1;
    std::string text;  // UTF-8 of a text
    mivSourceFile file;
};

void Load(Loaded& l, const std::string& bytes) {
    l.file.AppendBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    l.kind = l.file.DetectKind();
    if (l.kind == mivSourceFile::kText)
        l.text = plat::String(l.file.GetSourceText(), static_cast<int>(l.file.GetSourceLength())).ToUtf8();
}

// Runs compiled code (a loaded .bmiv) and answers the stack it leaves.
std::string RunCode(const std::string& bytes) {
    Loaded l;
    Load(l, bytes);
    EXPECT_EQ(l.kind, mivSourceFile::kCompiledCode);
    mivScopedDebugSlot noDebugger(nullptr);
    mivAppInterpreter interpreter;
    mivBinaryReader reader;
    reader.SetInterpreter(&interpreter);
    l.file.SetReadOffset(0);
    EXPECT_EQ(reader.ReadAndRun(l.file), 0u);
    return StackText(interpreter);
}

std::string RunScriptText(const std::string& utf8) {
    mivScopedDebugSlot noDebugger(nullptr);
    mivAppInterpreter interpreter;
    mivTranslator translator;
    translator.SetInterpreter(&interpreter);
    EXPECT_EQ(translator.Compile(plat::String::FromUtf8(utf8).c_str()), 0u);
    return StackText(interpreter);
}

const char* const kScript = "1; 2; &add 3.5 \"hi\" `lbl;\n[* note *] [ 1 , 2 ];\n";
const char* const kXmiv =
    "[*::10XMIV-SOURCE-V1::*]\n::define LIMIT 3\n[* comment *]\nx := 1 + 2 ;\n"
    "y := \"caf\xc3\xa9\" ;\n::include \"inc.xmiv\"\n";
const char* const kInclusion = "[*::10XMIV-SOURCE-V1::*]\nz += 2 ;\n";

class CompilerProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.Made());
        std::filesystem::create_directories(dir_.Native(".home"));
        std::filesystem::create_directories(dir_.Native(".home/Desktop"));
        dir_.Put("a.miv", kScript);
        dir_.Put("b.miv", "7; \"b\";\n");
        dir_.Put("c.miv", "[ \"c\" , 8 ];\n");
        dir_.Put("s.xmiv", kXmiv);
        dir_.Put("inc.xmiv", kInclusion);
    }
    ProgramResult Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
        return RunCompiler(dir_.Dir(), args, env);
    }
    std::string Log(const std::string& name = "XMIVCompiler.log") { return dir_.Get(name); }
    xmivtest::TempDir dir_;
};

TEST_F(CompilerProgramTest, BinaryOutputRunsAsItsTextRunsAndIsStable) {
    ProgramResult r = Run({"BINARY", "SRC_FILES=a.miv", "NO_EXIT_MSG"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(dir_.Has("a.bmiv"));
    const std::string first = dir_.Get("a.bmiv");
    EXPECT_EQ(RunCode(first), RunScriptText(kScript));
    r = Run({"SRC_FILES=a.miv", "OUT_FILE=again.bmiv", "NO_EXIT_MSG"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir_.Get("again.bmiv"), first);
    // Compiled code compiled again is the same code, packed again.
    r = Run({"BINARY", "SRC_FILES=a.bmiv", "OUT_FILE=copy.bmiv", "NO_EXIT_MSG"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir_.Get("copy.bmiv"), first);
    // The console echo: mode heading, paths, success.
    EXPECT_NE(r.out.find("------ (1) Compiling to binary MIV ------"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("*** SUCCESS ***"), std::string::npos);
}

TEST_F(CompilerProgramTest, EveryModeOnATextScript) {
    struct Case {
        std::string mode;
        std::string outFile;   // OUT_FILE= value, or empty
        std::string expected;  // output file, or empty for none
    };
    const std::vector<Case> cases = {
        {"BINARY", "", "a.bmiv"}, {"PACK", "", "a.pmiv"},         {"EXPACK", "", "ex.pmiv"},
        {"INSTR", "i.miv", "i.miv"}, {"PPROC", "", "a.xmiv"},     {"SYNTAX", "", ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {c.mode, "SRC_FILES=a.miv", "NO_EXIT_MSG"};
        if (c.mode == "EXPACK") args.push_back("OUT_FILE=ex.pmiv");
        if (!c.outFile.empty()) args.push_back("OUT_FILE=" + c.outFile);
        const ProgramResult r = Run(args);
        EXPECT_EQ(r.status, 0) << c.mode << r.err;
        if (!c.expected.empty()) {
            EXPECT_TRUE(dir_.Has(c.expected)) << c.mode;
        }
    }
    Loaded packed;
    Load(packed, dir_.Get("a.pmiv"));
    EXPECT_EQ(packed.kind, mivSourceFile::kText);
    EXPECT_NE(packed.text.find("&add"), std::string::npos) << packed.text;
    EXPECT_EQ(packed.text.find("note"), std::string::npos) << "comments are removed";
    EXPECT_NE(dir_.Get("a.pmiv"), dir_.Get("a.miv")) << "packed";
    // INSTR: one token per line, each ending with ";" and CR LF, no markers.
    const std::string instr = dir_.Get("i.miv");
    EXPECT_EQ(instr.find("@@MIV-V1@@"), std::string::npos);
    EXPECT_NE(instr.find("INT:1;\r\nINT:2;\r\n"), std::string::npos) << instr;
    EXPECT_EQ(instr.substr(instr.size() - 3), ";\r\n");
    // PPROC: UTF-8 with a byte-order mark, ending with the trailer.
    const std::string pproc = dir_.Get("a.xmiv");
    EXPECT_EQ(pproc.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(pproc.substr(pproc.size() - 7), "[*\xEF\xBF\xBD*]");
    // The PPROC output reads back as the same script.
    EXPECT_EQ(RunScriptText(pproc.substr(3)), RunScriptText(kScript));
    // SYNTAX writes nothing, not even the OUT= line.
    const std::string log = Log();
    EXPECT_NE(log.find("------ (1) Syntax checking ------"), std::string::npos);
}

TEST_F(CompilerProgramTest, EveryModeOnCompiledCode) {
    ASSERT_EQ(Run({"SRC_FILES=a.miv", "NO_EXIT_MSG"}).status, 0);
    const std::string code = dir_.Get("a.bmiv");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"PACK", "a.pmiv"}, {"INSTR", "a.miv"}, {"PPROC", "a.miv"}, {"SYNTAX", ""}};
    for (const auto& [mode, out] : cases) {
        std::filesystem::remove(dir_.Native("a.miv"));
        std::filesystem::remove(dir_.Native("a.pmiv"));
        const ProgramResult r = Run({mode, "SRC_FILES=a.bmiv", "NO_EXIT_MSG"});
        EXPECT_EQ(r.status, 0) << mode << r.err;
        if (!out.empty()) {
            ASSERT_TRUE(dir_.Has(out)) << mode;
            Loaded l;
            Load(l, dir_.Get(out));
            ASSERT_EQ(l.kind, mivSourceFile::kText) << mode;
            // The decoded text runs as the compiled code does.
            EXPECT_EQ(RunScriptText(l.text), RunCode(code)) << mode << l.text;
        }
    }
    ASSERT_EQ(Run({"EXPACK", "SRC_FILES=a.bmiv", "OUT_FILE=e.pmiv", "NO_EXIT_MSG"}).status, 0);
    Loaded l;
    Load(l, dir_.Get("e.pmiv"));
    EXPECT_EQ(l.kind, mivSourceFile::kText);
    EXPECT_EQ(RunScriptText(l.text), RunCode(code));
}

TEST_F(CompilerProgramTest, XmivScriptWithInclusionAndDefinition) {
    ProgramResult r = Run({"BINARY", "SRC_FILES=s.xmiv", "LIST_INCFILES", "NO_EXIT_MSG"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(Log().find("INCL=\"inc.xmiv\""), std::string::npos) << Log();
    Loaded code;
    Load(code, dir_.Get("s.bmiv"));
    EXPECT_EQ(code.kind, mivSourceFile::kCompiledCode);

    ASSERT_EQ(Run({"PACK", "SRC_FILES=s.xmiv", "NO_EXIT_MSG"}).status, 0);
    Loaded pack;
    Load(pack, dir_.Get("s.pmiv"));
    EXPECT_NE(pack.text.find("::define LIMIT 3"), std::string::npos) << pack.text;
    EXPECT_EQ(pack.text.find("::include"), std::string::npos) << pack.text;

    ASSERT_EQ(Run({"EXPACK", "SRC_FILES=s.xmiv", "OUT_FILE=ex.pmiv", "NO_EXIT_MSG"}).status, 0);
    Loaded expack;
    Load(expack, dir_.Get("ex.pmiv"));
    EXPECT_NE(expack.text.find("::define"), std::string::npos) << expack.text;
    EXPECT_NE(expack.text.find("z += 2"), std::string::npos) << "inclusion expanded";

    ASSERT_EQ(Run({"INSTR", "SRC_FILES=s.xmiv", "NO_EXIT_MSG"}).status, 0);
    const std::string instr = dir_.Get("s.miv");
    EXPECT_EQ(instr.find("@@XMIV-V1@@"), std::string::npos) << instr;
    EXPECT_NE(instr.find("STR:\"caf\xe9\";\r\n"), std::string::npos) << "code page 1252 text";

    ASSERT_EQ(Run({"PPROC", "SRC_FILES=s.xmiv", "OUT_FILE=p.xmiv", "NO_EXIT_MSG"}).status, 0);
    EXPECT_NE(dir_.Get("p.xmiv").find("::define LIMIT 3"), std::string::npos);
}

TEST_F(CompilerProgramTest, OutputNaming) {
    // Folder and "*": one output per source, named after it.
    ProgramResult r = Run({"PACK", "SRC_FILES=a.miv,b.miv", "OUT_FILE=out/*.pmiv", "NO_EXIT_MSG"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(dir_.Has("out/a.pmiv"));
    EXPECT_TRUE(dir_.Has("out/b.pmiv"));
    // The automatic log goes beside the outputs.
    EXPECT_NE(dir_.Get("out/XMIVCompiler.log").find("*** SUCCESS ***"), std::string::npos);

    // A name without "*": all sources combined, packed once.
    r = Run({"BINARY", "SRC_FILES=a.miv,b.miv,c.miv", "OUT_FILE=all.bmiv", "NO_EXIT_MSG"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(dir_.Has("a.bmiv"));
    EXPECT_EQ(RunCode(dir_.Get("all.bmiv")),
              RunScriptText(std::string(kScript) + dir_.Get("b.miv") + dir_.Get("c.miv")));

    // "?" as extension: no extension at all.
    r = Run({"INSTR", "SRC_FILES=a.miv,b.miv", "OUT_FILE=x.?", "NO_EXIT_MSG"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(dir_.Has("x"));
    EXPECT_NE(dir_.Get("x").find("STR:\"b\";"), std::string::npos);

    // PPROC of compiled code: ".miv" only for the exact extension "bmiv".
    ASSERT_EQ(Run({"SRC_FILES=b.miv", "OUT_FILE=p.bmiv", "NO_EXIT_MSG"}).status, 0);
    std::filesystem::copy_file(dir_.Native("p.bmiv"), dir_.Native("q.BMIV"));
    r = Run({"PPROC", "SRC_FILES=p.bmiv,q.BMIV", "NO_EXIT_MSG"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(dir_.Has("p.miv"));
    EXPECT_TRUE(dir_.Has("q.xmiv"));

    // CDIR: sources and outputs relative to that folder.
    std::filesystem::create_directories(dir_.Native("sub"));
    dir_.Put("sub/d.miv", "5;\n");
    r = Run({"CDIR=sub", "SRC_FILES=d.miv", "NO_EXIT_MSG"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(dir_.Has("sub/d.bmiv"));
}

TEST_F(CompilerProgramTest, OutputEqualToASourceIsRefused) {
    const std::string before = dir_.Get("s.xmiv");
    ProgramResult r = Run({"PPROC", "SRC_FILES=s.xmiv", "NO_EXIT_MSG"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir_.Get("s.xmiv"), before);
    EXPECT_NE(Log().find("is one of the source files"), std::string::npos) << Log();
    // Also when a later source is the output of an earlier one.
    ASSERT_EQ(Run({"SRC_FILES=a.miv", "OUT_FILE=a.bmiv", "NO_EXIT_MSG"}).status, 0);
    const std::string code = dir_.Get("a.bmiv");
    r = Run({"BINARY", "SRC_FILES=b.miv,a.bmiv", "OUT_FILE=a.bmiv", "NO_EXIT_MSG"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir_.Get("a.bmiv"), code);
}

TEST_F(CompilerProgramTest, MissingSourceEndsTheSetAfterTheSourcesBeforeIt) {
    const ProgramResult r = Run({"BINARY", "SRC_FILES=a.miv,nope.miv,b.miv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(dir_.Has("a.bmiv"));
    EXPECT_FALSE(dir_.Has("b.bmiv"));
    EXPECT_NE(Log().find("The file (nope.miv) specified in the source file list (SRC_FILES=..., "
                         "nope.miv, ...) does not exist."),
              std::string::npos)
        << Log();
    // The end-of-run question, answered No by batch.
    EXPECT_NE(r.err.find("has encountered errors"), std::string::npos) << r.err;
}

TEST_F(CompilerProgramTest, SourceThatIsNoScriptIsAnError) {
    dir_.Put("junk.miv", std::string("\x00\x01\xFF\xFE\x00\x00\x00\x80\x81", 9));
    const ProgramResult r = Run({"BINARY", "SRC_FILES=junk.miv", "NO_EXIT_MSG"});
    // Taken for a text (nearly any bytes are UTF-16), it fails to translate.
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(dir_.Has("junk.bmiv"));
}

TEST_F(CompilerProgramTest, TranslationErrorIsReportedAndStopsTheRun) {
    dir_.Put("bad.miv", "1 2 ) ( ;\n");
    const ProgramResult r = Run({"BINARY", "SRC_FILES=bad.miv,a.miv", "NO_EXIT_MSG"});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(dir_.Has("bad.bmiv"));
    EXPECT_FALSE(dir_.Has("a.bmiv"));
    EXPECT_NE(r.err.find("(error)"), std::string::npos) << r.err;
}

TEST_F(CompilerProgramTest, SyntaxFailureCountsAsAnError) {
    dir_.Put("bad.miv", "1 2 ) ( ;\n");
    const ProgramResult r = Run({"SYNTAX", "SRC_FILES=bad.miv,a.miv", "NO_EXIT_MSG"});
    EXPECT_EQ(r.status, 1);
    const std::string log = Log();
    EXPECT_NE(log.find("*** SYNTAX FAILURE *** (Errors: 1   Warnings: 0)"), std::string::npos) << log;
    // The next source is still checked.
    EXPECT_NE(log.find("------ (2) Syntax checking ------"), std::string::npos);
    EXPECT_NE(log.find("*** SUCCESS ***"), std::string::npos);
}

TEST_F(CompilerProgramTest, StandardOutputHasPlainLineEnds) {
    // The log keeps CR LF; the same records echoed on standard output end
    // their lines with LF alone.
    dir_.Put("bad.miv", "1 2 ) ( ;\n");
    const ProgramResult r = Run({"SYNTAX", "SRC_FILES=a.miv,bad.miv", "NO_EXIT_MSG"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("*** SUCCESS ***\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\r'), std::string::npos) << r.out;
    EXPECT_NE(Log().find("*** SUCCESS ***\r\n"), std::string::npos);
}

TEST_F(CompilerProgramTest, ArgumentFiles) {
    dir_.Put("one.xcarg", "BINARY\r\n  SRC_FILES=a.miv [* the first set *]\r\n NO_EXIT_MSG");
    dir_.Put("two.xcarg", "PACK SRC_FILES=b.miv NO_EXIT_MSG");
    ProgramResult r = Run({"ARGS_PATH=one.xcarg,two.xcarg", "NO_ED_ARGS"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(dir_.Has("a.bmiv"));
    EXPECT_TRUE(dir_.Has("b.pmiv"));
    const std::string log = Log();
    EXPECT_NE(log.find("ARG FILE=\"one.xcarg\""), std::string::npos) << log;
    EXPECT_NE(log.find("ARG FILE=\"two.xcarg\""), std::string::npos) << log;

    // A file that names further files, and a file that names itself.
    dir_.Put("nest.xcarg", "ARGS_PATH=three.xcarg NO_ED_ARGS");
    dir_.Put("three.xcarg", "SRC_FILES=c.miv NO_EXIT_MSG");
    r = Run({"ARGS_PATH=nest.xcarg", "NO_ED_ARGS"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(dir_.Has("c.bmiv"));
    dir_.Put("self.xcarg", "ARGS_PATH=self.xcarg NO_ED_ARGS");
    r = Run({"ARGS_PATH=self.xcarg", "NO_ED_ARGS"});
    EXPECT_EQ(r.status, 0) << r.err;

    // An argument file in UTF-16 with a byte-order mark.
    std::string wide = "\xFF\xFE";
    for (char c : std::string("INSTR SRC_FILES=b.miv OUT_FILE=w.miv NO_EXIT_MSG")) {
        wide.push_back(c);
        wide.push_back('\0');
    }
    dir_.Put("wide.xcarg", wide);
    r = Run({"ARGS_PATH=wide.xcarg", "NO_ED_ARGS"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(dir_.Has("w.miv"));
}

TEST_F(CompilerProgramTest, AChainOfArgumentFilesOfAnyLengthIsFollowed) {
    // Each file names the next: the chain is followed to its set (it took
    // a call per file, and a long chain overflowed the stack); one whose end
    // names its start again ends there.
    constexpr int kFiles = 50000;
    auto name = [](int i) { return "chain" + std::to_string(i) + ".xcarg"; };
    for (int i = 0; i + 1 < kFiles; ++i)
        dir_.Put(name(i), "ARGS_PATH=" + name(i + 1) + " NO_ED_ARGS");
    dir_.Put(name(kFiles - 1), "SRC_FILES=c.miv NO_EXIT_MSG");
    ProgramResult r = Run({"ARGS_PATH=" + name(0), "NO_ED_ARGS"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(dir_.Has("c.bmiv"));
    EXPECT_NE(Log().find("ARG FILE=\"" + name(kFiles - 1) + "\""), std::string::npos);
    dir_.Put(name(kFiles - 1), "ARGS_PATH=" + name(0) + " NO_ED_ARGS");
    r = Run({"ARGS_PATH=" + name(0), "NO_ED_ARGS"});
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(CompilerProgramTest, ArgumentErrors) {
    // A missing argument file.
    ProgramResult r = Run({"ARGS_PATH=none.xcarg", "NO_ED_ARGS"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Application Error (APP:10): The argument file path (none.xcarg)"),
              std::string::npos) << r.err;
    // An argument file with invalid keyword-arguments.
    dir_.Put("bad.xcarg", "BOGUS=1");
    r = Run({"ARGS_PATH=bad.xcarg", "NO_ED_ARGS"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Application Error (APP:11)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("*** Syntax error at: BOGUS=1"), std::string::npos) << r.err;
    // Invalid keyword-arguments on the command line.
    r = Run({"BOGUS=1", "SRC_FILES=a.miv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Application Error (APP:12)"), std::string::npos) << r.err;
    // A stray quote in a value ends the program.
    r = Run({"SRC_FILES=\"a.miv\"x", "NO_EXIT_MSG"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Application Error (APP:20): Quote character is invalid"),
              std::string::npos) << r.err;
    EXPECT_FALSE(dir_.Has("a.bmiv"));
    // A second set is not processed after a failed one.
    dir_.Put("fail.xcarg", "SRC_FILES=bad.miv NO_EXIT_MSG");
    dir_.Put("bad.miv", "1 ) ;");
    dir_.Put("after.xcarg", "SRC_FILES=b.miv NO_EXIT_MSG");
    r = Run({"ARGS_PATH=fail.xcarg,after.xcarg", "NO_ED_ARGS"});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(dir_.Has("b.bmiv"));
}

TEST_F(CompilerProgramTest, AnArgumentFileThatCannotBeReadIsAnError) {
    // A named pipe that nobody writes: the reading fails, the failure is
    // reported, and the run ends as one with errors (never "finished with
    // no errors" and status 0); the sets named after it are not run.
    ASSERT_EQ(::mkfifo(dir_.Native("pipe.xcarg").c_str(), 0600), 0);
    dir_.Put("after.xcarg", "SRC_FILES=b.miv NO_EXIT_MSG");
    const ProgramResult r = Run({"ARGS_PATH=pipe.xcarg,after.xcarg", "NO_ED_ARGS"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("cannot be read"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("finished with no errors"), std::string::npos) << r.err;
    EXPECT_FALSE(dir_.Has("b.bmiv"));
}

TEST_F(CompilerProgramTest, EditorWithNobodyToAnswerSkipsTheSet) {
    dir_.Put("one.xcarg", "SRC_FILES=a.miv NO_EXIT_MSG");
    ProgramResult r = Run({"ARGS_PATH=one.xcarg"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(dir_.Has("a.bmiv"));
    EXPECT_NE(r.err.find("XMIV Compiler [Arguments File Editor]"), std::string::npos) << r.err;
    // No arguments at all: the empty editor; nobody answers, so it ends
    // as Quit does, without the end-of-run report.
    r = Run({});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("XMIV Compiler [Arguments File Editor]"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("finished with no errors"), std::string::npos) << r.err;
    // START: the main dialog, cancelled by batch: nothing runs.
    r = Run({"START"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("Checks and converts XMIV code files."), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("finished with no errors"), std::string::npos) << r.err;
}

TEST_F(CompilerProgramTest, LogLinesAndEncodings) {
    ProgramResult r = Run({"BINARY", "SRC_FILES=a.miv", "LOG_FILE=my.log", "NO_EXIT_MSG"});
    ASSERT_EQ(r.status, 0);
    EXPECT_FALSE(dir_.Has("XMIVCompiler.log"));
    std::string log = Log("my.log");
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(\[\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\] \*\*\* SUCCESS \*\*\*\r\n\r\n)")))
        << log;
    EXPECT_NE(log.find("======================================================\r\n[") , std::string::npos);
    EXPECT_NE(log.find("IN=\"" + dir_.Dir() + "/a.miv\"\r\n"), std::string::npos) << log;
    // A source whose name has no code page 1252 form: that flush is UTF-8,
    // the earlier part of the file stays single-byte.
    dir_.Put("\xce\xb1\xce\xb2.miv", "1;");
    dir_.Put("caf\xc3\xa9.miv", "2;");
    r = Run({"SRC_FILES=caf\xc3\xa9.miv,\xce\xb1\xce\xb2.miv", "LOG_FILE=my.log", "NO_EXIT_MSG"});
    ASSERT_EQ(r.status, 0) << r.err;
    log = Log("my.log");
    EXPECT_NE(log.find("caf\xe9.miv"), std::string::npos) << "single-byte flush";
    EXPECT_NE(log.find("\xce\xb1\xce\xb2.miv"), std::string::npos) << "UTF-8 flush";
    EXPECT_EQ(log.find("\xEF\xBB\xBF"), std::string::npos) << "no byte-order mark";
    // QUIET_RUN: nothing echoed.
    r = Run({"SRC_FILES=a.miv", "QUIET_RUN", "NO_EXIT_MSG"});
    EXPECT_EQ(r.out, "");
}

TEST_F(CompilerProgramTest, LogThatCannotBeCreatedFallsBackToTheDesktop) {
    const ProgramResult r = Run({"SRC_FILES=a.miv", "LOG_FILE=a.miv/x.log", "NO_EXIT_MSG"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Application Error (APP:13)"), std::string::npos) << r.err;
    const std::string desktop = dir_.Get(".home/Desktop/XMIVCompiler.log");
    EXPECT_NE(desktop.find("Application Error (APP:13)"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("*** SUCCESS ***"), std::string::npos) << desktop;
    EXPECT_TRUE(dir_.Has("a.bmiv"));
    // Without a desktop folder: the per-user state folder.
    std::filesystem::remove_all(dir_.Native(".home/Desktop"));
    ASSERT_EQ(Run({"SRC_FILES=b.miv", "LOG_FILE=a.miv/x.log", "NO_EXIT_MSG"}).status, 1);
    const std::string state = dir_.Get(".home/.local/state/XMIVCompiler/XMIVCompiler.log");
    EXPECT_NE(state.find("*** SUCCESS ***"), std::string::npos) << state;
}

TEST_F(CompilerProgramTest, NoLogAtAllEndsLoggingOnceAndTheRunGoesOn) {
    // No desktop, no home: the log dialog is cancelled by batch.
    const ProgramResult r = Run({"SRC_FILES=a.miv", "LOG_FILE=a.miv/x.log", "NO_EXIT_MSG"},
                                {"HOME=" + dir_.Native("a.miv/home")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(dir_.Has("a.bmiv"));
    size_t count = 0;
    for (size_t at = r.err.find("Application Error (APP:13)"); at != std::string::npos;
         at = r.err.find("Application Error (APP:13)", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << r.err;
}

TEST_F(CompilerProgramTest, SetRecordsForBadOptions) {
    // A SYNTAX option that is not "F: path": record 65; with OUT_FILE
    // nothing is written and no OUT= line is logged.
    ProgramResult r = Run({"SYNTAX", "bogus", "SRC_FILES=a.miv", "OUT_FILE=x.out", "NO_EXIT_MSG"});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(dir_.Has("x.out"));
    std::string log = Log();
    EXPECT_NE(log.find("Warning: The option (bogus) specified for the syntax warning filter file "
                       "(SYNTAX bogus) is invalid."),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("OUT=\""), std::string::npos);
    // A CDIR that cannot be used: record 63, and no further set runs.
    dir_.Put("cdir.xcarg", "CDIR=nowhere SRC_FILES=a.miv NO_EXIT_MSG");
    dir_.Put("next.xcarg", "SRC_FILES=b.miv NO_EXIT_MSG");
    r = Run({"ARGS_PATH=cdir.xcarg,next.xcarg", "NO_ED_ARGS"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(Log().find("The directory (nowhere) specified for the current directory (CDIR=nowhere)"),
              std::string::npos);
    EXPECT_FALSE(dir_.Has("b.bmiv"));
    // A missing inclusion-directories file: record 60, the set is skipped
    // and the next set runs.
    dir_.Put("inc.xcarg", "INC_DIRS=none.txt SRC_FILES=a.miv NO_EXIT_MSG");
    r = Run({"ARGS_PATH=inc.xcarg,next.xcarg", "NO_ED_ARGS"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(Log().find("Cannot open the inclusion directories file (none.txt)"), std::string::npos);
    EXPECT_FALSE(dir_.Has("a.bmiv"));
    EXPECT_TRUE(dir_.Has("b.bmiv"));
    // An inclusion-directories file naming a folder: the inclusion is found.
    std::filesystem::create_directories(dir_.Native("lib"));
    dir_.Put("lib/libinc.xmiv", kInclusion);
    dir_.Put("dirs.txt", "* the folders\r\n  lib\r\n");
    dir_.Put("u.xmiv", "[*::10XMIV-SOURCE-V1::*]\n::include \"libinc.xmiv\"\n");
    r = Run({"SRC_FILES=u.xmiv", "INC_DIRS=dirs.txt", "NO_EXIT_MSG"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(dir_.Has("u.bmiv"));
}

TEST_F(CompilerProgramTest, ExampleScriptsRunTheSameFromCompiledCode) {
    // Every example script, compiled to .bmiv, runs in RunXMIV with the same
    // output and exit status as its text.
    const char* source = std::getenv("XMIV_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    int seen = 0;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(source) / "examples")) {
        const std::string name = e.path().filename().string();
        const std::string ext = e.path().extension().string();
        if ((ext != ".xmiv" && ext != ".miv") || name.rfind("bench_", 0) == 0) continue;
        std::filesystem::copy_file(e.path(), dir_.Native(name),
                                   std::filesystem::copy_options::overwrite_existing);
        const std::string code = e.path().stem().string() + "-compiled.bmiv";
        const ProgramResult c = Run({"BINARY", "SRC_FILES=" + name, "OUT_FILE=" + code, "NO_EXIT_MSG"});
        ASSERT_EQ(c.status, 0) << name << c.err;
        const ProgramResult text =
            compilertest::RunProgram("RunXMIV", dir_.Dir(), {"SCRIPTS=" + name, "NO_EXIT_MSG"});
        const ProgramResult compiled =
            compilertest::RunProgram("RunXMIV", dir_.Dir(), {"SCRIPTS=" + code, "NO_EXIT_MSG"});
        EXPECT_EQ(compiled.status, text.status) << name << compiled.err;
        EXPECT_EQ(compiled.out, text.out) << name;
        EXPECT_FALSE(text.out.empty()) << name;
        ++seen;
    }
    EXPECT_GE(seen, 4);
}

TEST_F(CompilerProgramTest, SecondInstanceIsRefused) {
    // This test process holds the lock of the folder the program will use.
    plat::SetInstanceLockFolder(dir_.Root());
    ASSERT_EQ(plat::AcquireInstanceLock(u"XMIVCOMPILER"), plat::InstanceLockResult::kAcquired);
    plat::SetInstanceLockFolder(plat::String());
    const ProgramResult r = Run({"SRC_FILES=a.miv", "NO_EXIT_MSG"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("The XMIV Compiler program (XMIVCompiler.exe) has already been started."),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(dir_.Has("a.bmiv"));
    EXPECT_FALSE(dir_.Has("XMIVCompiler.log"));
}

}  // namespace

namespace {

TEST(CompilerStandardOutput, AReaderThatHasGoneIsOneErrorAndTheRunEndsWithErrors) {
    // The echo of the log and the SYNTAX listing go to standard output,
    // here a pipe whose reader has gone: the failure is reported once (not
    // once per line) and the exit status says that the run had an error.
    xmivtest::TempDir dir;
    ASSERT_TRUE(dir.Made());
    std::string text = "[*::10XMIV-SOURCE-V1::*]\n";
    for (int i = 0; i < 200; ++i) text += "x" + std::to_string(i) + " := y ;\n";
    dir.Put("w.xmiv", text);
    for (const char* mode : {"SYNTAX", "INSTR"}) {
        SCOPED_TRACE(mode);
        const int status = xmivtest::RunWithReaderGone(
            compilertest::ProgramPath("XMIVCompiler"),
            {mode, "SRC_FILES=w.xmiv", "NO_EXIT_MSG", "LOG_FILE=run.log"}, dir.Dir(),
            {"XMIV_UI=batch", "HOME=" + dir.Dir(), "PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + dir.Dir()},
            1, dir.Native("err.txt"));
        EXPECT_EQ(status, 1);
        const std::string shown = dir.Get("err.txt");
        size_t reports = 0;
        for (size_t at = shown.find("The pipe has been ended"); at != std::string::npos;
             at = shown.find("The pipe has been ended", at + 1))
            ++reports;
        EXPECT_EQ(reports, 1u) << shown;
    }
}

}  // namespace
