// Programs and code: 160 and 161 with real programs (true, false, a missing
// program, a path with blanks, waiting until the child ends, messages
// pumped meanwhile, children reaped), 162 on MIV text from a file and a MEM,
// on packed compiled code, on junk, on a MEM shared by a variable, nested
// past the bound, EXIT_APP passing upward and a missing file.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "CommandTestSupport.h"
#include "engine/BinaryReader.h"
#include "engine/SourceFile.h"
#include "engine/Translator.h"
#include "foundation/FatalError.h"
#include "foundation/PackedText.h"
#include "foundation/RecordStream.h"
#include "platform/MessageQueue.h"
#include "platform/Process.h"
#include "tests/CompiledCode.h"
#include "tests/TempDir.h"

namespace {

using namespace cmdtest;

constexpr uint32_t kStart = 160;
constexpr uint32_t kRun = 161;
constexpr uint32_t kRunCode = 162;

class ProgramTest : public CommandTest {
protected:
    void SetUp() override { ASSERT_TRUE(temp.Made()); }
    // An executable shell script in the temporary folder.
    std::string Script(const std::string& name, const std::string& body) {
        std::filesystem::create_directories(std::filesystem::path(temp.Native(name)).parent_path());
        temp.Put(name, "#!/bin/sh\n" + body);
        chmod(temp.Native(name).c_str(), 0755);
        return temp.Native(name);
    }
    static std::u16string Quoted(const std::string& path) {
        return u"\"" + std::u16string(plat::String::FromUtf8(path).View()) + u"\"";
    }
    xmivtest::TempDir temp;
};

TEST_F(ProgramTest, StartAndRunPushZeroWhateverTheExitCode) {
    for (uint32_t code : {kStart, kRun}) {
        for (std::u16string_view line : {u"true", u"false", u"  true  --ignored \"a b\""}) {
            Push(Str(line));
            ASSERT_EQ(Run(code), mivRC::SUCCESS);
            EXPECT_EQ(StackText(), "0") << code;
            Clear();
        }
    }
}

TEST_F(ProgramTest, AMissingProgramPushesTwoAndSucceeds) {
    for (uint32_t code : {kStart, kRun}) {
        for (std::u16string_view line :
             {u"xmiv-no-such-program-anywhere", u"/no/such/folder/prog arg", u"", u"   "}) {
            Push(Str(line));
            ASSERT_EQ(Run(code), mivRC::SUCCESS);
            EXPECT_EQ(StackText(), "2") << code;
            Clear();
        }
    }
}

TEST_F(ProgramTest, RunWaitsForTheEndOfAProgramWithBlanksInItsPath) {
    const std::string script = Script("my tools/write it.sh", "sleep 0.3\necho \"$1\" > \"$2\"\n");
    const std::string marker = temp.Native("out put.txt");
    Push(Str(Quoted(script) + u" \"two words\" " + Quoted(marker)));
    ASSERT_EQ(Run(kRun), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 0);
    // The child has ended before the command returned: its output is there.
    EXPECT_EQ(temp.Get("out put.txt"), "two words\n");
}

TEST_F(ProgramTest, StartGoesOnAtOnceAndTheChildIsReaped) {
    const std::string gate = temp.Native("gate");
    const std::string script = Script("wait.sh", "while [ ! -e \"$1\" ]; do sleep 0.05; done\n");
    Push(Str(Quoted(script) + u" " + Quoted(gate)));
    ASSERT_EQ(Run(kStart), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 0);
    // The script waits for the gate, so the command cannot have waited.
    ASSERT_FALSE(plat::AbandonedProcessIds().empty());
    temp.Put("gate", "");
    for (int i = 0; i < 400 && plat::ReapAbandoned() != 0; ++i) usleep(25000);
    EXPECT_EQ(plat::ReapAbandoned(), 0u);
}

TEST_F(ProgramTest, RunPumpsPendingMessagesWhileItWaits) {
    struct Counter : plat::MessageWindow {
        void WindowProcedure(const plat::Message& msg) override {
            if (msg.message == plat::WM_USER) ++seen;
        }
        int seen = 0;
    } window;
    plat::Messages().Clear();
    plat::Messages().PostMessage(&window, plat::WM_USER);
    plat::Messages().PostMessage(&window, plat::WM_USER);
    const std::string script = Script("slow.sh", "sleep 0.3\n");
    Push(Str(Quoted(script)));
    ASSERT_EQ(Run(kRun), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 0);
    EXPECT_EQ(window.seen, 2);
    plat::Messages().Clear();
}

TEST_F(ProgramTest, ProgramArgumentErrors) {
    for (uint32_t code : {kStart, kRun}) {
        Push(Int(5), Int(7));
        EXPECT_EQ(Run(code), mivRC::BAD_OBJ_TYPE);
        EXPECT_EQ(StackText(), "5");
        Clear();
        EXPECT_EQ(Run(code), mivRC::EMPTY_STACK);
    }
}

// --- 162 ---

// Packed compiled code that pushes INT 4 and INT 2.
std::vector<uint8_t> CompiledFourTwo() {
    mivSourceFile file;
    xmivtest::AppendCodeModule(file, {0x01, 4, 0x01, 2});
    EXPECT_GE(qelPackedText::Pack(file), 0);
    return std::vector<uint8_t>(file.GetBytes(), file.GetBytes() + file.GetLength());
}

Bytes Utf8(std::string_view text) { return Bytes(text.begin(), text.end()); }

class RunCodeTest : public ProgramTest {
protected:
    RunCodeTest() { interpreter.SetCompiler(&translator); }
    mivTranslator translator;
};

TEST_F(RunCodeTest, MivTextFromAFileRunsOnTheCallersStacks) {
    temp.Put("five.miv", "5; 7;");
    Push(Int(1), Str(temp.Path("five.miv").View()));
    ASSERT_EQ(Run(kRunCode), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "1|5|7");
}

TEST_F(RunCodeTest, TheScriptSeesAndChangesTheCallersStackAndDictionaries) {
    PushDict(u"main");
    Push(Int(20), Mem(Utf8("x := 21; twice := { ( 2 * x ) }; twice;")));
    ASSERT_EQ(Run(kRunCode), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "20|42");
    // The names it defined stay in the caller's dictionary.
    Clear();
    Push(Mem(Utf8("twice; x;")));
    ASSERT_EQ(Run(kRunCode), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "42|21");
}

TEST_F(RunCodeTest, AMemIsTakenOverAndLeftEmptyForEverySharer) {
    mivObject mem = Mem(Utf8("3; 4;"));
    mivObject sharer;
    sharer = mem;
    ASSERT_EQ(sharer.GetTextBuffer(), mem.GetTextBuffer());
    Push(std::move(mem));
    ASSERT_EQ(Run(kRunCode), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "3|4");
    EXPECT_EQ(sharer.GetTextBuffer()->GetLength(), 0u);

    // A MEM shared by a script variable.
    Clear();
    PushDict(u"main");
    Push(Mem(Utf8("9;")));
    ASSERT_EQ(interpreter.SetVariable(u"code", *Stack().Top()), mivRC::SUCCESS);
    ASSERT_EQ(Run(kRunCode), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "9");
    Clear();
    Push(Mem(Utf8("code;")));
    ASSERT_EQ(Run(kRunCode), mivRC::SUCCESS);
    ASSERT_EQ(Top().GetType(), mivType::MEM);
    EXPECT_TRUE(TopBytes().empty());
}

TEST_F(RunCodeTest, UtfSixteenTextInAMemRuns) {
    const std::u16string text = u"\xFEFF" u"6;";
    Bytes bytes(reinterpret_cast<const uint8_t*>(text.data()),
                reinterpret_cast<const uint8_t*>(text.data()) + text.size() * 2);
    Push(Mem(bytes));
    ASSERT_EQ(Run(kRunCode), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "6");
}

TEST_F(RunCodeTest, PackedCompiledCodeRunsThroughTheCodeReader) {
    const Bytes code = CompiledFourTwo();
    Push(Mem(code));
    ASSERT_EQ(Run(kRunCode), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "4|2");

    Clear();
    temp.Put("four.bmiv", std::string(code.begin(), code.end()));
    Push(Str(temp.Path("four.bmiv").View()));
    ASSERT_EQ(Run(kRunCode), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "4|2");
}

TEST_F(RunCodeTest, JunkIsNoScript) {
    // Not UTF-8, mixed line ends, and zero bytes that fit no wide encoding.
    Push(Int(1), Mem(Bytes{0x80, 0x81, '\r', '\n', 0x82, '\n', 0x00, 0xD8, 0x00, 0xD8, 0x00,
                           0x00, 0x11}));
    EXPECT_EQ(Run(kRunCode), mivRC::GENERAL_ERR);
    EXPECT_EQ(StackText(), "1");
}

TEST_F(RunCodeTest, ArgumentErrors) {
    Push(Int(1), Int(2));
    EXPECT_EQ(Run(kRunCode), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(StackText(), "1");
    Clear();
    EXPECT_EQ(Run(kRunCode), mivRC::EMPTY_STACK);
}

TEST_F(RunCodeTest, AMissingFileThrowsTheFileErrorOutOfTheCommand) {
    Push(Str(temp.Path("missing.miv").View()));
    int32_t code = 0;
    try {
        (void)interpreter.ExecuteCustom(kRunCode);
    } catch (qelFatalError* error) {
        code = error->code;
        error->Delete();
    }
    EXPECT_EQ(code, qelErrFileOpen);
    EXPECT_EQ(Depth(), 0);
}

TEST_F(RunCodeTest, AFileErrorThrownThroughARunningScriptLosesNothing) {
    // The fatal error leaves through the translator that runs the calling
    // script; the translator is whole afterwards and frees what it held.
    Push(Mem(Utf8("1; custom 162 \"" + temp.Native("missing.miv") + "\"; 2;")));
    int32_t code = 0;
    try {
        (void)interpreter.ExecuteCustom(kRunCode);
    } catch (qelFatalError* error) {
        code = error->code;
        error->Delete();
    }
    EXPECT_EQ(code, qelErrFileOpen);
    EXPECT_EQ(StackText(), "1");
    Clear();
    temp.Put("after.miv", "3;");
    Push(Str(temp.Path("after.miv").View()));
    ASSERT_EQ(Run(kRunCode), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "3");
}

TEST_F(RunCodeTest, ErrorsAndExitAppPassUpward) {
    Push(Mem(Utf8("1; custom 17 -2147287036; 2;")));
    EXPECT_EQ(Run(kRunCode), mivRC::EXIT_APP);
    EXPECT_EQ(StackText(), "1");
    Clear();
    Push(Mem(Utf8("1; pop pop pop; 2;")));
    EXPECT_EQ(Run(kRunCode), mivRC::EMPTY_STACK);
}

TEST_F(RunCodeTest, WithoutACompilerTextCannotRun) {
    interpreter.SetCompiler(nullptr);
    Push(Mem(Utf8("1;")));
    EXPECT_EQ(Run(kRunCode), mivRC::GENERAL_ERR);
    EXPECT_EQ(Depth(), 0);
    // Compiled code needs none.
    Push(Mem(CompiledFourTwo()));
    EXPECT_EQ(Run(kRunCode), mivRC::SUCCESS);
}

TEST_F(RunCodeTest, NestedRunsPastTheBoundEndWithAnError) {
    // A script that runs itself again and again: the runs nest until the
    // bound stops the innermost one; the error then travels out of all.
    temp.Put("self.miv", "1; custom 162 \"" + temp.Native("self.miv") + "\";");
    Push(Str(temp.Path("self.miv").View()));
    EXPECT_EQ(Run(kRunCode), mivRC::GENERAL_ERR);
    // Every level got as far as its first statement.
    EXPECT_GE(Depth(), 32);
    EXPECT_LE(Depth(), 64);
    Clear();
    // Runs that end do not count against later ones.
    temp.Put("one.miv", "1;");
    for (int i = 0; i < 100; ++i) {
        Push(Str(temp.Path("one.miv").View()));
        ASSERT_EQ(Run(kRunCode), mivRC::SUCCESS) << i;
    }
    EXPECT_EQ(Depth(), 100);
}

}  // namespace
