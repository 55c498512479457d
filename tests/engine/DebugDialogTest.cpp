// The debugger's core driven through the recording presenter: stepping,
// continuing, skipping, silent runs, aborting, typed commands, closing
// while paused, the trace and stack texts, and the trace viewer's marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "commands/AppInterpreter.h"
#include "engine/CompileContext.h"
#include "engine/DebugDialog.h"
#include "engine/DebugRecording.h"
#include "engine/Object.h"
#include "engine/TraceViewer.h"
#include "foundation/ByteBuffer.h"
#include "tests/engine/EngineTestSupport.h"

namespace {

using Key = mivRecordingDebugView::Key;

using enginetest::Narrow;

using IncludingContext = enginetest::TableInclusionContext;

// Wires one interpreter, compile context, dialog, trace viewer and recording presenter together,
// so that each script compiled through ctx_ runs under the dialog and pauses into view_, whose key
// queue each test fills beforehand.
class DebugDialogTest : public ::testing::Test {
protected:
    // The dialog's notify target is the viewer's listener, so each action the dialog reports also
    // reaches the viewer, which draws its marks into the same view_ that records the pauses;
    // CreateViewer gets no source text here.
    DebugDialogTest() {
        ctx_.SetInterpreter(&interpreter_);
        dialog_.Attach(&interpreter_, &view_);
        dialog_.notifyChannel.notifyTarget = viewer_.GetListener();
        viewer_.SetView(&view_);
        viewer_.SetCompileContext(&ctx_);
        viewer_.CreateViewer(nullptr);
        interpreter_.SetCompiler(&ctx_);
    }
    // Narrows the dialog's UTF-16 trace so whole traces can be compared with std::string literals.
    std::string Trace() const { return Narrow(dialog_.GetTraceText().View()); }

    mivAppInterpreter interpreter_;
    IncludingContext ctx_;
    mivDebugDialog dialog_;
    // Declared after dialog_ so the dialog is constructed before the slot takes its address; it
    // puts the dialog in mivDebugSlot, as DoRunsTheCaretLineBetweenTheHooks checks.
    mivScopedDebugSlot slot_{&dialog_};
    mivTraceViewer viewer_;
    mivRecordingDebugView view_;
};

// Pointer values in trace lines differ from run to run.
std::string Masked(std::string text) {
    // Each "0x" followed by at least eight characters has those eight replaced:
    // "PROC:0x1234abcd\r\n" becomes "PROC:0x########\r\n"; a shorter tail at the end is left as it
    // is, and the search resumes past the "0x".
    for (size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 2))
        if (at + 10 <= text.size()) text.replace(at + 2, 8, "########");
    return text;
}

// Makes a dictionary, binds twice to a body computing 2 * 5, calls it by name and pushes 1; the
// call's lines appear at depth 1 in the trace.
constexpr const char16_t* kScript = u"new_dict \"g\" 10;\ntwice := { ( 2 * 5 ) };\ntwice; 1;";

TEST_F(DebugDialogTest, StepThroughComparesWholeTrace) {
    // Three Step keys only; after they are used up the presenter answers with continue, which lets
    // the run reach the end without more keys.
    for (int n = 0; n < 3; ++n) view_.Push(Key::Step);
    EXPECT_EQ(ctx_.Compile(kScript), 0u);
    EXPECT_EQ(Masked(Trace()),
              "  0  EXEC: INT:10\r\n"
              "  0  EXEC: STR:\"g\"\r\n"
              "  0  EXEC: CMDI:NEW_DICT\r\n"
              "  0  EXEC: CMDI:START_PROC\r\n"
              "  0  EXEC: CMDI:START_OP\r\n"
              "  0  EXEC: INT:5\r\n"
              "  0  EXEC: OPRI:MULT\r\n"
              "  0  EXEC: INT:2\r\n"
              "  0  EXEC: CMDI:END_OP\r\n"
              "  0  EXEC: OPRI:MULT\r\n"
              "  0  EXEC: CMDI:END_PROC\r\n"
              "  0  EXEC: STR:\"twice\"\r\n"
              "  0  EXEC: CMDI:ASN_DICT_ITEM\r\n"
              "  0  EXEC: CMD:twice\r\n"
              "  1  EXEC: PROC:0x########\r\n"
              "  1  EXEC: INT:10\r\n"
              "  0  EXEC: INT:1\r\n"
              "  0  *** BREAK: :*** FINISH ***\r\n");
    // Paused at the first action, after each of the three steps, and at the
    // end; the queue ran dry after the third step (the presenter continued).
    ASSERT_EQ(view_.pausedAt.size(), 5u);
    EXPECT_EQ(Narrow(view_.pausedAt[0].View()), "  0  EXEC: INT:10");
    // Index 3 is the third step's stop: INT:10 (0), then STR "g" (1), NEW_DICT (2), START_PROC
    // (3).
    EXPECT_EQ(Narrow(view_.pausedAt[3].View()), "  0  EXEC: CMDI:START_PROC");
    EXPECT_EQ(Narrow(view_.pausedAt[4].View()), "  0  *** BREAK: :*** FINISH ***");
    EXPECT_TRUE(view_.ranDry);
    // The presenter's clock advances by exactly kPumpMilliseconds per pump, so the two stay in
    // step.
    EXPECT_EQ(view_.clock, view_.pumps * mivDebugDialog::kPumpMilliseconds);
    EXPECT_EQ(dialog_.GetReturnCodeText().View(), u"SUCCESS");
    EXPECT_FALSE(dialog_.IsReturnCodeError());
    EXPECT_FALSE(dialog_.IsInPauseLoop());
}

TEST_F(DebugDialogTest, SkipRunsTheCallSilently) {
    for (int n = 0; n < 13; ++n) view_.Push(Key::Step);  // to the EXEC of twice
    // Skip at the call runs twice's body without writing its depth-1 lines or pausing in it; the
    // next pause is INT:1.
    view_.Push(Key::Skip);
    view_.Push(Key::Continue);
    EXPECT_EQ(ctx_.Compile(kScript), 0u);
    const std::string trace = Trace();
    EXPECT_NE(trace.find("  0  EXEC: CMD:twice\r\n  0  EXEC: INT:1\r\n"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("  1  EXEC"), std::string::npos);
    ASSERT_GE(view_.pausedAt.size(), 15u);
    EXPECT_EQ(Narrow(view_.pausedAt[13].View()), "  0  EXEC: CMD:twice");
    EXPECT_EQ(Narrow(view_.pausedAt[14].View()), "  0  EXEC: INT:1");
    // After the skipped call has returned, the skip depth reads -1.
    EXPECT_EQ(dialog_.GetSkipDepth(), -1);
}

TEST_F(DebugDialogTest, SilentContinueThenPauseAtTheEnd) {
    // After the first pause, tracing stops until the end, where the dialog pauses again; the
    // queued Continue answers that pause, so the queue is not used up.
    view_.Push(Key::SilentContinue);
    view_.Push(Key::Continue);
    EXPECT_EQ(ctx_.Compile(kScript), 0u);
    EXPECT_EQ(Trace(), "  0  EXEC: INT:10\r\n  0  *** BREAK: :*** FINISH ***\r\n");
    EXPECT_EQ(view_.pauses, 2);
    EXPECT_FALSE(view_.ranDry);
}

TEST_F(DebugDialogTest, ContinueTracesWithoutStopping) {
    // The first Continue still writes each EXEC line but no longer pauses; the second answers the
    // end's pause.
    view_.Push(Key::Continue);
    view_.Push(Key::Continue);
    EXPECT_EQ(ctx_.Compile(u"1; 2; 3;"), 0u);
    EXPECT_EQ(Trace(), "  0  EXEC: INT:1\r\n  0  EXEC: INT:2\r\n  0  EXEC: INT:3\r\n"
                       "  0  *** BREAK: :*** FINISH ***\r\n");
    EXPECT_EQ(view_.pauses, 2);
    // Each continuing action passes once through the wait and the pump.
    EXPECT_GE(view_.pumps, 4);
}

TEST_F(DebugDialogTest, AbortStopsTheScriptWithItsCode) {
    // One step reaches INT:2; Abort there ends the run with ABORT before INT:2 executes, so only
    // the 1 stays on the stack.
    view_.Push(Key::Step);
    view_.Push(Key::Abort);
    EXPECT_EQ(ctx_.Compile(u"1; 2; 3;"), mivRC::ABORT);
    EXPECT_EQ(Trace(), "  0  EXEC: INT:1\r\n  0  EXEC: INT:2\r\n");
    EXPECT_TRUE(dialog_.IsAborting());
    EXPECT_EQ(dialog_.GetReturnCodeText().View(), u"ABORT");
    EXPECT_TRUE(dialog_.IsReturnCodeError());
    EXPECT_EQ(interpreter_.GetObjectStack().GetCount(), 1);
}

// The stack text lists objects top first, one per CRLF line: 3, "two", 1 gives a text starting
// "3\r\n", ending "1\r\n" and holding three newlines.
TEST_F(DebugDialogTest, StackTextTopFirst) {
    view_.Push(Key::Step);
    view_.Push(Key::Step);
    view_.Push(Key::Continue);
    EXPECT_EQ(ctx_.Compile(u"1; \"two\"; 3;"), 0u);
    // Rebuilt at every shown action; the last is the end, with all three.
    EXPECT_EQ(Narrow(dialog_.GetStackText().View()).substr(0, 3), "3\r\n");
    EXPECT_EQ(dialog_.GetStackText().View().substr(dialog_.GetStackText().GetLength() - 3),
              u"1\r\n");
    const std::string stack = Narrow(dialog_.GetStackText().View());
    EXPECT_EQ(std::count(stack.begin(), stack.end(), '\n'), 3);
}

TEST_F(DebugDialogTest, ShowOnlyExecOffTracesPushesAndCreations) {
    // ShowAll turns showing only executions off, so pushes and creations are traced too.
    view_.Push(Key::ShowAll);
    view_.Push(Key::Step);
    view_.Push(Key::Continue);
    EXPECT_EQ(ctx_.Compile(u"1; 2;"), 0u);
    const std::string trace = Trace();
    EXPECT_NE(trace.find("PUSH: INT:1"), std::string::npos) << trace;
    EXPECT_NE(trace.find("CREA: INT:2"), std::string::npos) << trace;
    // With it on (the default), only executions and breaks appear.
    mivDebugDialog quiet;
    mivRecordingDebugView quietView;
    quiet.Attach(&interpreter_, &quietView);
    mivScopedDebugSlot slot(&quiet);
    EXPECT_EQ(ctx_.Compile(u"1; 2;"), 0u);
    const std::string only = Narrow(quiet.GetTraceText().View());
    EXPECT_EQ(only.find("PUSH"), std::string::npos);
    EXPECT_EQ(only.find("CREA"), std::string::npos);
}

TEST_F(DebugDialogTest, DoRunsTheCaretLineBetweenTheHooks) {
    // Each PushDo queues a typed command run at a pause; the third gives a caret line of 2, so
    // only one line of its text runs.
    view_.PushDo(u"7 8;");
    // Six pops run out of objects, which gives the single EMPTY_STACK message, flagged as an
    // error.
    view_.PushDo(u"pop pop pop pop pop pop;");
    view_.PushDo(u"100;\n\n5;", 2);  // the blank line counts
    view_.Push(Key::Continue);
    EXPECT_EQ(ctx_.Compile(u"1;"), 0u);
    mivObjectStack& stack = interpreter_.GetObjectStack();
    ASSERT_GE(stack.GetCount(), 2);
    EXPECT_EQ(stack.At(0)->GetInt(), 1);
    EXPECT_EQ(stack.At(1)->GetInt(), 5);
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_EQ(view_.messages[0].View(), u"Debug Command Error: EMPTY_STACK");
    EXPECT_TRUE(view_.messageErrors[0]);
    // The command ran without debugging: nothing of it in the trace.
    EXPECT_EQ(Trace(), "  0  EXEC: INT:1\r\n  0  *** BREAK: :*** FINISH ***\r\n");
    // Running the commands left the dialog in the slot.
    EXPECT_EQ(mivDebugSlot, &dialog_);
}

TEST_F(DebugDialogTest, DoHooksWrapTheCommand) {
    // With the queue empty the presenter continues, so this first compile runs through and leaves
    // the dialog continuing.
    ASSERT_EQ(ctx_.Compile(u"new_dict \"g\" 10; pre := { \"40 \" }; post := { \" 60;\" };"), 0u);
    // Stepped through; now the hooks get their names.
    mivDictionary* dict = interpreter_.GetDictStack().Top()->GetDictionary();
    // The two reserved names make the dialog run pre before and post after a typed command; pre
    // leaves "40 " and post " 60;".
    dict->Add(u"_@DB@_PRECMD", dict->Find(u"pre")->object);
    dict->Add(u"_@DB@_POSTCMD", dict->Find(u"post")->object);
    // The stack and the key queue are cleared so that only the second run's objects and keys are
    // counted.
    interpreter_.GetObjectStack().SetCount(0);
    view_.queue.clear();
    view_.PushDo(u"50");
    view_.Push(Key::Continue);
    EXPECT_EQ(ctx_.Compile(u"1;"), 0u);
    mivObjectStack& stack = interpreter_.GetObjectStack();
    // The dialog was left continuing by the first script, so the command
    // ran at the end's pause: "40 50; 60;" after the 1.
    ASSERT_EQ(stack.GetCount(), 4) << Narrow(dialog_.GetStackText().View());
    EXPECT_EQ(stack.At(0)->GetInt(), 60);
    EXPECT_EQ(stack.At(1)->GetInt(), 40);
    EXPECT_EQ(stack.At(2)->GetInt(), 50);
    EXPECT_EQ(stack.At(3)->GetInt(), 1);
    EXPECT_TRUE(view_.messages.empty());
}

TEST_F(DebugDialogTest, DoWithoutCompilerSaysSo) {
    // Without a command compiler, a typed command only produces a notice that is not flagged as an
    // error.
    dialog_.SetCommandCompiler(nullptr);
    view_.PushDo(u"1;");
    view_.Push(Key::Continue);
    EXPECT_EQ(ctx_.Compile(u"2;"), 0u);
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_EQ(view_.messages[0].View(), u"Debug command execution is not available.");
    EXPECT_FALSE(view_.messageErrors[0]);
}

TEST_F(DebugDialogTest, CloseWhilePausedContinuesWithoutDebugging) {
    // Close at the first pause lets the rest of the script run undebugged: one trace line, the
    // slot emptied, all three objects pushed.
    view_.Push(Key::Close);
    EXPECT_EQ(ctx_.Compile(u"1; 2; 3;"), 0u);
    EXPECT_EQ(Trace(), "  0  EXEC: INT:1\r\n");
    EXPECT_EQ(mivDebugSlot, nullptr);
    EXPECT_TRUE(dialog_.IsCloseRequested());
    EXPECT_EQ(interpreter_.GetObjectStack().GetCount(), 3);
}

// A handler that runs during a pause (as a script dialog would) runs a
// script that pauses again; closing in the inner pause empties the slot only
// once the outer loop has unwound.
class NestingView : public mivRecordingDebugView {
public:
    // On the first pause at depth 1, compiling "9;" opens a nested pause at depth 2, where a close
    // is requested; the slot must still hold the dialog both inside and after that inner run, and
    // OnContinue then ends the outer pause.
    void Pump(mivDebugDialog& dialog, int milliseconds) override {
        maxDepth = std::max(maxDepth, dialog.GetPauseDepth());
        if (dialog.GetPauseDepth() == 1 && !nested) {
            nested = true;
            innerResult = context->Compile(u"9;");
            slotAfterInner = mivDebugSlot;
            dialog.OnContinue();
            return;
        }
        if (dialog.GetPauseDepth() == 2) {
            dialog.RequestClose();
            slotInInner = mivDebugSlot;
            return;
        }
        // Every other pump behaves as the recording presenter's.
        mivRecordingDebugView::Pump(dialog, milliseconds);
    }
    mivCompileContext* context = nullptr;
    bool nested = false;
    int32_t maxDepth = 0;
    // Starts nonzero so the test can tell the inner compile ran and returned 0.
    mivResult innerResult = 1;
    mivDebugHooks* slotInInner = nullptr;
    mivDebugHooks* slotAfterInner = nullptr;
};

TEST_F(DebugDialogTest, NestedPausesCloseAfterTheOuterLoop) {
    // Replaces the fixture's presenter; the slot is emptied only once the outer loop has unwound.
    NestingView nesting;
    nesting.context = &ctx_;
    dialog_.Attach(&interpreter_, &nesting);
    EXPECT_EQ(ctx_.Compile(u"1; 2;"), 0u);
    EXPECT_EQ(nesting.innerResult, 0u);
    EXPECT_EQ(nesting.maxDepth, 2);
    EXPECT_EQ(nesting.slotInInner, &dialog_);
    EXPECT_EQ(nesting.slotAfterInner, &dialog_);
    EXPECT_EQ(mivDebugSlot, nullptr);
    EXPECT_FALSE(dialog_.IsInPauseLoop());
}

TEST_F(DebugDialogTest, DetachedDialogNeverPauses) {
    // With no presenter the dialog neither traces nor pauses, so no pump ever runs.
    dialog_.Attach(&interpreter_, nullptr);
    EXPECT_EQ(ctx_.Compile(u"1; 2;"), 0u);
    EXPECT_EQ(Trace(), "");
    EXPECT_EQ(view_.pumps, 0);
}

TEST(DebugDialogText, TraceLineForms) {
    mivAppInterpreter interpreter;
    mivDebugDialog dialog;
    dialog.Attach(&interpreter, nullptr);
    // Keeps the slot empty, so no script here runs under the dialog.
    mivScopedDebugSlot none(nullptr);
    mivObject dec;
    const double value = 2.5;
    dec.Set(mivCreate::DEC, mivValue(static_cast<const void*>(&value)));
    // The number is right-aligned in three places, then the marker character and the action: 12
    // gives " 12> PUSH"; 1234 is wider and is kept whole.
    EXPECT_EQ(dialog.FormatTraceLine(dec, mivDebugAction::PUSH, 12, u'>').View(),
              u" 12> PUSH: DEC:2.5");
    mivObject nil;
    EXPECT_EQ(dialog.FormatTraceLine(nil, mivDebugAction::PULL, -3, u' ').View(),
              u" -3  PULL: NIL:");
    mivObject mark;
    mark.SetMark(7);
    EXPECT_EQ(dialog.FormatTraceLine(mark, mivDebugAction::CREA, 1234, u' ').View(),
              u"1234  CREA: MARK:7");
    mivObject text;
    text.Set(mivCreate::STR, mivValue(static_cast<const void*>(u"a b")));
    // A BREAK line writes "*** BREAK: :" followed by the object's text.
    EXPECT_EQ(dialog.FormatTraceLine(text, mivDebugAction::BREAK, 0, u' ').View(),
              u"  0  *** BREAK: :a b");
}

TEST(DebugDialogText, TraceKeepsTheLastLines) {
    mivDebugDialog dialog;
    mivScopedDebugSlot none(nullptr);
    mivObject object;
    // Five lines more than kTraceLines are written; the oldest five are dropped, so the first kept
    // is INT:5.
    for (int32_t n = 0; n < static_cast<int32_t>(mivDebugDialog::kTraceLines) + 5; ++n) {
        object.SetInt(n);
        dialog.WriteTraceLine(object, mivDebugAction::EXEC, 0, u' ');
    }
    ASSERT_EQ(dialog.GetTraceLines().size(), mivDebugDialog::kTraceLines);
    EXPECT_EQ(dialog.GetTraceLines().front().View(), u"  0  EXEC: INT:5");
}

// ---------------------------------------------------------- trace viewer

TEST_F(DebugDialogTest, ViewerMarksEachActionKind) {
    // Two Continues trace the whole script without stopping, so every action gets a mark.
    view_.Push(Key::Continue);
    view_.Push(Key::Continue);
    EXPECT_EQ(ctx_.Compile(kScript), 0u);
    ASSERT_FALSE(view_.marks.empty());
    // INT:10 in `new_dict "g" 10;`: default colour, its token marked.
    EXPECT_EQ(view_.marks[0].start, 13);
    EXPECT_EQ(view_.marks[0].length, 2);
    EXPECT_EQ(view_.marks[0].colour, mivTraceViewer::kDefaultColour);
    EXPECT_EQ(view_.marks[0].title.View(), u"SOURCE");
    // NEW_DICT: an intrinsic.
    EXPECT_EQ(view_.marks[2].colour, mivTraceViewer::kIntrinsicColour);
    // twice, executed by name.
    bool sawName = false;
    for (const auto& mark : view_.marks)
        if (mark.colour == mivTraceViewer::kExecutedNameColour) sawName = true;
    EXPECT_TRUE(sawName);
    // With no tracer options in the source, the face stays Courier New.
    EXPECT_EQ(viewer_.GetFace().View(), u"Courier New");
}

TEST_F(DebugDialogTest, ViewerMarksAnErrorInRed) {
    view_.Push(Key::Continue);
    view_.Push(Key::Continue);
    EXPECT_EQ(ctx_.Compile(u"1;\npop pop;\n2;"), mivRC::EMPTY_STACK);
    ASSERT_FALSE(view_.marks.empty());
    bool sawError = false;
    for (const auto& mark : view_.marks)
        if (mark.colour == mivTraceViewer::kErrorColour) sawError = true;
    EXPECT_TRUE(sawError);
    EXPECT_TRUE(dialog_.IsLineShown());
    EXPECT_EQ(dialog_.GetLine(), 2);
}

TEST_F(DebugDialogTest, ViewerSwitchesToInclusionsAndBack) {
    ctx_.files[u"inc.miv"] = u"3;\n";
    view_.Push(Key::Continue);
    view_.Push(Key::Continue);
    // The included file's action is marked first, from position 0, under its own title; the viewer
    // then switches back to SOURCE, still holding one table and one text.
    EXPECT_EQ(ctx_.Compile(u"::include \"inc.miv\"\n1;"), 0u);
    std::vector<std::string> titles;
    for (const auto& mark : view_.marks) titles.push_back(Narrow(mark.title.View()));
    ASSERT_GE(titles.size(), 2u);
    EXPECT_EQ(titles[0], "inc.miv");
    EXPECT_EQ(view_.marks[0].start, 0);
    EXPECT_EQ(titles[1], "SOURCE");
    EXPECT_EQ(viewer_.CountTables(), 1);
    EXPECT_EQ(viewer_.CountTexts(), 1);
}

TEST(TraceViewerText, TracerOptions) {
    struct Case {
        const char16_t* text;
        bool valid;
        const char16_t* face;
    } cases[] = {
        {u"1; [*::40 TRACER:[TYPE_FACE=Lucida Console]::*] 2;", true, u"Lucida Console"},
        {u"[*::40 TRACER:[]::*]", true, u""},
        {u"1; 2;", false, u""},
        {u"\"x [*::40 TRACER:[TYPE_FACE=A]::*]\"", false, u""},
        {u"'open [*::40 TRACER:[TYPE_FACE=A]::*]", false, u""},
        {u"[*::40 TRACER:[TYPE_FACE=A]", false, u""},
        {u"[*::40 NOTHING::*]", false, u""},
        {u"[* c *] [*::40 TRACER:[TYPE_FACE=B]::*] [*::40 TRACER:[TYPE_FACE=C]::*]", true, u"B"},
    };
    for (const Case& c : cases) {
        // Starts as "unset" to show that every case overwrites the face, with an empty one when no
        // options are read.
        plat::String face = u"unset";
        EXPECT_EQ(mivTraceViewer::ReadTracerOptions(c.text, face), c.valid) << Narrow(c.text);
        EXPECT_EQ(face.View(), std::u16string_view(c.face)) << Narrow(c.text);
    }
}

TEST(TraceViewerText, CommentsUpToAnUnterminatedQuote) {
    // Ranges are (start, length): [* a *] at 2; the quoted comment is skipped; [* b *] at 21;
    // nothing is found after the unterminated quote.
    const auto ranges = mivTraceViewer::FindComments(u"1 [* a *] \"[* no *]\" [* b *] 'open [* c *]");
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0], std::make_pair(2, 7));
    EXPECT_EQ(ranges[1], std::make_pair(21, 7));
}

TEST(TraceViewerText, FaceAndCloseBeep) {
    mivTraceViewer viewer;
    mivRecordingDebugView view;
    viewer.SetView(&view);
    // The face and the comments come from the source text given at creation, with the title
    // SOURCE.
    viewer.CreateViewer(u"[*::40 TRACER:[TYPE_FACE=Lucida Console]::*]\n1;");
    EXPECT_EQ(viewer.GetFace().View(), u"Lucida Console");
    EXPECT_EQ(viewer.GetTitle().View(), u"SOURCE");
    EXPECT_EQ(viewer.GetComments().size(), 1u);
    viewer.OnClose();
    // Closing the viewer beeps once.
    EXPECT_EQ(view.beeps, 1);
    // Without a compile context, positions are ignored.
    mivObject object;
    object.SetInt(1);
    object.SetPosition(0, 1, 0);
    // The viewer has no compile context here, so the position is ignored and no mark is drawn.
    viewer.ShowObjectPosition(object, mivDebugAction::EXEC);
    EXPECT_TRUE(view.marks.empty());
}

}  // namespace
