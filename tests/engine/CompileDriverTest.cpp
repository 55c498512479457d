// The default compile driver with an interpreter: MIV texts are compiled
// and run, and the stack and dictionaries they leave are checked; errors
// carry their position mapped to file and line across inclusions.
#include <gtest/gtest.h>

#include <utility>

#include <map>
#include <string>
#include <vector>

#include "commands/AppInterpreter.h"
#include "engine/CompileContext.h"
#include "engine/DebugSlot.h"
#include "engine/Dictionary.h"
#include "engine/ObjectStack.h"
#include "engine/ParseList.h"
#include "engine/Sequence.h"
#include "foundation/ByteBuffer.h"
#include "tests/engine/EngineTestSupport.h"

namespace {

using enginetest::Narrow;

// A context whose inclusions come from a table of texts.
class TestContext : public enginetest::TableInclusionContext {
public:
    // Keeps the text of each object the translator emits, in emission order, so a test can compare
    // the whole list at once.
    void TextHook(const plat::String& text) override { texts.push_back(Narrow(text.View())); }
    // Keeps each object's creation code; when nestedText is set, the first token starts one
    // compilation of it from inside the hook, and the pointer is cleared before that call so the
    // nested compilation's own tokens do not start another.
    void TokenHook(uint32_t code, mivValue value) override {
        codes.push_back(code);
        if (nestedText != nullptr) {
            const char16_t* text = nestedText;
            nestedText = nullptr;
            nestedResult = Compile(text);
        }
        (void)value;
    }
    std::vector<std::string> texts;
    std::vector<uint32_t> codes;
    // Set by a test and used up by the next TokenHook call; left set if no token is emitted.
    const char16_t* nestedText = nullptr;
    // 0xFFFFFFFF means no nested compilation has run; a tokenizer failure in the outer text leaves
    // it so, since no hook fires.
    mivResult nestedResult = 0xFFFFFFFF;
};

// Records what the driver shows to a debugger.
class RecordingDebugger : public mivDebugHooks {
public:
    // Only BREAK actions are kept, with the object's text and source index, giving a list such as
    // "look" then "*** FINISH ***".
    void OnAction(const mivObject& object, int32_t action) override {
        if (action == mivDebugAction::BREAK) {
            pauses.push_back(Narrow(object.GetString().View()));
            pauseSourceIndexes.push_back(object.GetSourceIndex());
        }
    }
    // Every code shown is kept in order; the tests look at the last one.
    void SetReturnCode(mivResult code) override { returnCodes.push_back(code); }
    // Records the latest paused state; the driver always gets false back.
    bool SetPaused(bool paused) override {
        this->paused = paused;
        return false;
    }
    std::vector<std::string> pauses;
    std::vector<int32_t> pauseSourceIndexes;
    std::vector<mivResult> returnCodes;
    bool paused = false;
};

class CompileDriverTest : public ::testing::Test {
protected:
    // Every compilation in these tests runs through interpreter_, so its objects land on that
    // stack.
    CompileDriverTest() { ctx_.SetInterpreter(&interpreter_); }

    mivObjectStack& Stack() { return interpreter_.GetObjectStack(); }
    // n counts from the top, 0 being the top; a missing object fails the expectation and returns
    // -999999 instead of dereferencing null.
    int32_t TopInt(int32_t n = 0) {
        const mivObject* o = Stack().At(n);
        EXPECT_NE(o, nullptr);
        if (o == nullptr) return -999999;
        EXPECT_EQ(o->GetType(), mivType::INT);
        return o->GetInt();
    }

    // Holds the debug slot empty for the fixture; declared first, it is built before and destroyed
    // after the interpreter and the context.
    mivScopedDebugSlot noDebugger_{nullptr};
    mivAppInterpreter interpreter_;
    TestContext ctx_;
};

// Statements run in order, so the last one ends on top: 2, 1, 6 (2 * 3), then 2 (5 - 3) at the
// bottom.
TEST_F(CompileDriverTest, ArithmeticAndStatementOrder) {
    ASSERT_EQ(ctx_.Compile(u"( 5 - 3 );\n( 2 * 3 );\n1; 2;"), 0u);
    ASSERT_EQ(Stack().GetCount(), 4);
    EXPECT_EQ(TopInt(0), 2);
    EXPECT_EQ(TopInt(1), 1);
    EXPECT_EQ(TopInt(2), 6);
    EXPECT_EQ(TopInt(3), 2);
}

TEST_F(CompileDriverTest, EveryTokenKindReachesTheStack) {
    ASSERT_EQ(ctx_.Compile(u"1.5 \"a\\tb\" 'c' true 0x10 ! !3 ? &16 &0h0102 `foo `+ "
                           u"INT:7 DEC:2.5 STR:\"s\" MRK:1 MEM:4 NUL: LBC:bar LBO:add;"),
              0u);
    // Right to left: the last token is pushed first.
    const uint8_t types[] = {mivType::DEC, mivType::STR,  mivType::STR,  mivType::INT,
                             mivType::INT, mivType::MARK, mivType::MARK, mivType::NUL,
                             mivType::MEM, mivType::MEM,  mivType::CMD,  mivType::OPRI,
                             mivType::INT, mivType::DEC,  mivType::STR,  mivType::MARK,
                             mivType::MEM, mivType::NUL,  mivType::CMD,  mivType::OPRI};
    ASSERT_EQ(Stack().GetCount(), 20);
    for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(Stack().At(i)->GetType(), types[i]) << i;
    EXPECT_EQ(Stack().At(1)->GetString().View(), u"a\tb");
    EXPECT_EQ(Stack().At(2)->GetString().View(), u"c");
    // The name true becomes the integer -1.
    EXPECT_EQ(Stack().At(3)->GetInt(), -1);
    EXPECT_EQ(Stack().At(4)->GetInt(), 16);
    EXPECT_EQ(Stack().At(6)->GetInt(), 3);
    EXPECT_EQ(Stack().At(10)->GetString().View(), u"foo");
    EXPECT_EQ(Stack().At(11)->GetInt(), 1);
    EXPECT_EQ(Stack().At(12)->GetInt(), 7);
    EXPECT_EQ(Stack().At(18)->GetString().View(), u"bar");
}

TEST_F(CompileDriverTest, SequencesAndProcedures) {
    ASSERT_EQ(ctx_.Compile(u"[ 1 , 2 3 , [ 4 ] ]; { 5 };"), 0u);
    ASSERT_EQ(Stack().GetCount(), 2);
    EXPECT_EQ(Stack().At(0)->GetType(), mivType::PROC);
    const mivObject* seq = Stack().At(1);
    ASSERT_EQ(seq->GetType(), mivType::SEQ);
    mivSequence* s = seq->GetSequence();
    // Elements between commas keep their order, but the tokens inside one element go right to
    // left: "2 3" gives 3 then 2, hence 1, 3, 2 and the inner sequence.
    ASSERT_EQ(s->GetCount(), 4);
    EXPECT_EQ(s->At(0)->GetInt(), 1);
    EXPECT_EQ(s->At(1)->GetInt(), 3);
    EXPECT_EQ(s->At(2)->GetInt(), 2);
    EXPECT_EQ(s->At(3)->GetType(), mivType::SEQ);
}

// TEN is replaced before tokenizing; y takes x + 1 = 11 when its statement runs, then x doubles to
// 20, so "x; y;" leaves 11 on top and 20 below.
TEST_F(CompileDriverTest, DictionariesAndDefinitions) {
    ASSERT_EQ(ctx_.Compile(u"new_dict \"g\" 10;\n"
                           u"::define TEN 10\n"
                           u"x := :TEN:;\n"
                           u"y :- ( x + 1 );\n"
                           u"x := ( x * 2 );\n"
                           u"x; y;"),
              0u);
    ASSERT_EQ(Stack().GetCount(), 2);
    EXPECT_EQ(TopInt(0), 11);
    EXPECT_EQ(TopInt(1), 20);
    const mivObject* dict = interpreter_.GetDictStack().Top();
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(dict->GetDictionary()->name.View(), u"g");
    // A procedure stored by name runs when the name is executed.
    ASSERT_EQ(ctx_.Compile(u"twice := { ( 2 * x ) }; clear; twice;"), 0u);
    ASSERT_EQ(Stack().GetCount(), 1);
    EXPECT_EQ(TopInt(0), 40);
}

TEST_F(CompileDriverTest, PredefinedNames) {
    // The space-separated names count as defined, so ::ifdef ALPHA takes the ::then branch and
    // leaves 1.
    ctx_.predefinedNames = qelFieldString(u"ALPHA BETA");
    ASSERT_EQ(ctx_.Compile(u"::ifdef ALPHA ::then\n1;\n::else\n2;\n::endif\n"), 0u);
    ASSERT_EQ(Stack().GetCount(), 1);
    EXPECT_EQ(TopInt(0), 1);
}

TEST_F(CompileDriverTest, ControlCodesThatEndACompilation) {
    struct Case {
        const char16_t* text;
        mivResult result;
        int32_t left;
    } cases[] = {
        {u"1; end; 2;", 0, 1},
        {u"1; go_end; 2;", 0, 1},
        {u"1; [ 2 , 3 end 4 ]; 5;", 0, 4},
        {u"1; break; 2;", mivRC::BREAK, 1},
        {u"", 0, 0},
    };
    for (const Case& c : cases) {
        // Removes as many objects as the stack holds, so each case starts from an empty stack.
        Stack().Truncate(Stack().GetCount());
        EXPECT_EQ(ctx_.Compile(c.text), c.result) << Narrow(c.text);
        EXPECT_EQ(Stack().GetCount(), c.left) << Narrow(c.text);
    }
}

TEST_F(CompileDriverTest, FilterOfControlCodes) {
    // Zero and plain errors pass through; the listed break, exit and abort codes are kept, while
    // the codes that only end a text become 0.
    EXPECT_EQ(mivCompileContext::FilterDriverResult(0), 0u);
    EXPECT_EQ(mivCompileContext::FilterDriverResult(mivRC::BAD_CMD), mivRC::BAD_CMD);
    for (mivResult kept : {mivRC::BREAK, mivRC::EXIT_APP, mivRC::ERR_BREAK, 0x80030006u, mivRC::ABORT})
        EXPECT_EQ(mivCompileContext::FilterDriverResult(kept), kept);
    for (mivResult ended : {mivRC::GO_END, mivRC::END, mivRC::DONEXT, mivRC::EXITDO, 0x80030099u})
        EXPECT_EQ(mivCompileContext::FilterDriverResult(ended), 0u);
}

TEST_F(CompileDriverTest, AbortIsNotSuccess) {
    RecordingDebugger debugger;
    // With abort set, the compilation returns ABORT and no statement leaves anything on the stack.
    debugger.SetAbort(true);
    mivScopedDebugSlot slot(&debugger);
    EXPECT_EQ(ctx_.Compile(u"1; 2;"), mivRC::ABORT);
    EXPECT_EQ(Stack().GetCount(), 0);
}

TEST_F(CompileDriverTest, RunTimeErrorStopsTheText) {
    EXPECT_EQ(ctx_.Compile(u"1;\npop pop;\n2;"), mivRC::EMPTY_STACK);
    EXPECT_EQ(ctx_.lastError.code, mivRC::EMPTY_STACK);
    EXPECT_EQ(ctx_.lastError.offset, 3u);
    EXPECT_EQ(ctx_.lastError.length, 3u);
    EXPECT_EQ(Stack().GetCount(), 0);
    EXPECT_EQ(ctx_.lastError.line, 2);
    EXPECT_TRUE(ctx_.lastError.fileName.IsEmpty());
    // The driver clears the position once it is recorded.
    EXPECT_EQ(ctx_.errorLength, 0u);
    EXPECT_EQ(ctx_.errorOffset, 0u);
}

// A text given up by the caller is compiled as the same text passed by
// pointer would be; the compilation's hold on it ends with the call.
TEST_F(CompileDriverTest, GivenTextCompilesAsTheTextItself) {
    // kept shares the text, so a reference count of 1 after the call shows the compilation
    // released its own hold.
    plat::String text(u"1;\npop pop;\n2;");
    const plat::String kept = text;
    EXPECT_EQ(ctx_.CompileGivenText(std::move(text)), mivRC::EMPTY_STACK);
    EXPECT_EQ(ctx_.lastError.offset, 3u);
    EXPECT_EQ(ctx_.lastError.length, 3u);
    EXPECT_EQ(ctx_.lastError.line, 2);
    EXPECT_EQ(kept.RefCount(), 1u);
    EXPECT_EQ(kept, u"1;\npop pop;\n2;");
    EXPECT_EQ(ctx_.CompileGivenText(plat::String(u"9 5;")), 0u);
    EXPECT_EQ(TopInt(), 9);
}

TEST_F(CompileDriverTest, ErrorPositionsAcrossInclusions) {
    ctx_.files[u"inner.miv"] = u"5;\n6;\n0bad;\n";
    ctx_.files[u"outer.miv"] = u"3;\n::include \"inner.miv\"\n4;\n";
    // An error in the file included by an included file.
    EXPECT_EQ(ctx_.Compile(u"1;\n2;\n::include \"outer.miv\"\n7;"), mivRC::BAD_CMD);
    EXPECT_EQ(ctx_.lastError.code, mivRC::BAD_CMD);
    EXPECT_EQ(Narrow(ctx_.lastError.fileName.View()), "inner.miv");
    EXPECT_EQ(ctx_.lastError.line, 3);
    EXPECT_EQ(ctx_.lastError.fileOffset, 6u);
    EXPECT_EQ(ctx_.lastError.length, 4u);
    // Nothing ran: the tokenizer failed before the translation.
    EXPECT_EQ(Stack().GetCount(), 0);

    // An error in the main text after the inclusions: their lengths do not
    // count.
    ctx_.files[u"inner.miv"] = u"5;\n6;\n";
    EXPECT_EQ(ctx_.Compile(u"1;\n::include \"outer.miv\"\n\n0x;\n"), mivRC::BAD_CMD);
    EXPECT_TRUE(ctx_.lastError.fileName.IsEmpty());
    EXPECT_EQ(ctx_.lastError.line, 4);

    // An error after an inclusion inside the outer file.
    ctx_.files[u"outer.miv"] = u"3;\n::include \"inner.miv\"\n`0;\n";
    EXPECT_EQ(ctx_.Compile(u"::include \"outer.miv\"\n"), mivRC::BAD_LABEL);
    EXPECT_EQ(Narrow(ctx_.lastError.fileName.View()), "outer.miv");
    EXPECT_EQ(ctx_.lastError.line, 3);

    // A run-time error inside an included file.
    ctx_.files[u"outer.miv"] = u"3;\n\npop pop pop;\n";
    EXPECT_EQ(ctx_.Compile(u"1;\n::include \"outer.miv\"\n2;"), mivRC::EMPTY_STACK);
    EXPECT_EQ(Narrow(ctx_.lastError.fileName.View()), "outer.miv");
    EXPECT_EQ(ctx_.lastError.line, 3);
    // The inclusions are gone once the compilation is over.
    EXPECT_EQ(ctx_.inclusions.GetCount(), 0);
}

TEST_F(CompileDriverTest, DefinitionErrorsPointAtTheDefinition) {
    EXPECT_EQ(ctx_.Compile(u"1;\n::define BAD 0bad\n2;\n:BAD:;"), mivRC::BAD_CMD);
    EXPECT_EQ(ctx_.lastError.line, 2);
    EXPECT_EQ(ctx_.lastError.offset, 16u);
    EXPECT_EQ(ctx_.lastError.length, 4u);
}

TEST_F(CompileDriverTest, HooksWithoutExecution) {
    // Without execution the stack stays empty and the hooks see each object as it is emitted: the
    // statement's last tokens come first, then the sequence between start_seq and end_seq, then
    // the name and asn_dict_item.
    ctx_.hooks = 1;
    ctx_.execute = 0;
    ASSERT_EQ(ctx_.Compile(u"x := [ 1 , 2.5 ] &0h0A0B \"q\\n\";"), 0u);
    EXPECT_EQ(Stack().GetCount(), 0);
    const std::vector<std::string> expected = {
        "STR:\"q\\n\"", "MEM:0h0A0B", "CMD:start_seq", "INT:1", "DEC:2.5",
        "CMD:end_seq", "STR:\"x\"", "CMD:asn_dict_item"};
    EXPECT_EQ(ctx_.texts, expected);
    // One creation code for each text above, in the same order.
    const std::vector<uint32_t> codes = {3, 31, 8, 1, 2, 8, 3, 8};
    EXPECT_EQ(ctx_.codes, codes);
}

TEST_F(CompileDriverTest, HooksAndExecution) {
    ctx_.hooks = 1;
    // Inside parentheses the operands also go right to left, 2 before add before 1, between
    // start_op and end_op.
    ASSERT_EQ(ctx_.Compile(u"( 1 + 2 );"), 0u);
    EXPECT_EQ(TopInt(0), 3);
    const std::vector<std::string> expected = {"CMD:start_op", "INT:2", "OPR:add", "INT:1",
                                               "CMD:end_op"};
    EXPECT_EQ(ctx_.texts, expected);
}

TEST_F(CompileDriverTest, NestedCompilationKeepsTheOuterOne) {
    ctx_.hooks = 1;
    ctx_.files[u"inc.miv"] = u"10;\n";
    ctx_.nestedText = u"::include \"inc.miv\"\n100; 200;";
    // "0x" fails in the tokenizer, so no token reaches the hook and nestedText stays set for the
    // next compilation.
    ASSERT_EQ(ctx_.Compile(u"::include \"inc.miv\"\n1; 2;\n3 0x;"), mivRC::BAD_CMD);
    // The outer text failed in its tokenizer: nothing was emitted, so no
    // nested compilation happened.
    EXPECT_EQ(ctx_.nestedResult, 0xFFFFFFFFu);
    ASSERT_EQ(ctx_.Compile(u"::include \"inc.miv\"\n1; 2;\n3 add;"), mivRC::NOT_A_CMD);
    EXPECT_EQ(ctx_.nestedResult, 0u);
    // The outer error maps through the outer inclusions, not the nested ones.
    EXPECT_TRUE(ctx_.lastError.fileName.IsEmpty());
    EXPECT_EQ(ctx_.lastError.line, 3);
    // After both compilations the context holds no parse list, text or inclusion.
    EXPECT_EQ(ctx_.currentParseList, nullptr);
    EXPECT_EQ(ctx_.currentText, nullptr);
    EXPECT_EQ(ctx_.inclusions.GetCount(), 0);
}

TEST_F(CompileDriverTest, DebuggerSeesSourceIndexesAndFinish) {
    RecordingDebugger debugger;
    mivScopedDebugSlot slot(&debugger);
    // One compilation takes one debug source index, which the pause at ---:look also reports.
    const int32_t before = interpreter_.GetDebugSourceIndex();
    ASSERT_EQ(ctx_.Compile(u"1; ---:look 2;"), 0u);
    EXPECT_EQ(interpreter_.GetDebugSourceIndex(), before + 1);
    // The source index is restored after the compilation.
    EXPECT_EQ(interpreter_.GetSourceIndex(), -1);
    EXPECT_EQ(ctx_.sourceIndex, -1);
    const std::vector<std::string> pauses = {"look", "*** FINISH ***"};
    EXPECT_EQ(debugger.pauses, pauses);
    EXPECT_EQ(debugger.pauseSourceIndexes[0], before + 1);
    ASSERT_FALSE(debugger.returnCodes.empty());
    EXPECT_EQ(debugger.returnCodes.back(), 0u);
    EXPECT_TRUE(debugger.paused);
}

TEST_F(CompileDriverTest, WithoutInterpreter) {
    // A context with no interpreter still tokenizes and translates, returning 0 for a good text.
    TestContext alone;
    EXPECT_EQ(alone.Compile(u"1 2 [ 3 ];"), 0u);
    EXPECT_EQ(alone.Compile(u"1 0bad;"), mivRC::BAD_CMD);
    // Without an interpreter the error position stays.
    EXPECT_EQ(alone.errorOffset, 2u);
    EXPECT_EQ(alone.errorLength, 4u);
    EXPECT_EQ(alone.lastError.line, 1);
    // MEM bytes that nobody takes are released (leak check under ASan).
    alone.hooks = 1;
    // Both MEM tokens are built and dropped with no interpreter to take them.
    EXPECT_EQ(alone.Compile(u"&0h00FF MEM:0h01;"), 0u);
    EXPECT_TRUE(alone.texts.empty() || alone.texts[0].empty());
}

TEST_F(CompileDriverTest, MalformedTextsGiveResultCodes) {
    // Broken, empty and lopsided texts must end with 0 or an error code, each compiled in turn on
    // the same context.
    const char16_t* texts[] = {
        u"\"", u"'", u"[", u"]", u")", u"(", u"{ ]", u":", u"::", u"`", u"&", u"!9x",
        u"\u0000", u"\t\t;", u";;;", u"[[[[", u"}}}};", u"STR:\"", u"---:", u"INT:",
    };
    for (const char16_t* text : texts) {
        const mivResult result = ctx_.Compile(text);
        EXPECT_TRUE(result == 0 || mivIsError(result)) << Narrow(text) << " " << result;
    }
}

}  // namespace
