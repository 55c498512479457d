// mivDebugDialog: the debugger's platform-free core, the "MIV Debug" dialog
// without its window.
//
// It sits in the debug slot (engine/DebugSlot.h) while debugging is on and
// keeps the dialog's state: the flag machine (paused, stepping, continuing,
// silent, skipping, aborting), the trace text, the stack text, the return
// code, the command field and its Do command. A presenter (mivDebugView)
// shows that state and feeds the user's actions back through the command
// handlers (OnStep, OnContinue, ...): a recording presenter for tests, a
// terminal presenter, a desktop presenter.
//
// Contract:
//   - OnAction holds the script in the pause loop while paused: the loop
//     asks the presenter to wait 10 ms and handle waiting user input
//     (mivDebugView::Pump) until a step is requested, the dialog continues
//     or the abort flag is set. Handlers that run during a pause may pause
//     again (nested loops); a depth counter keeps track of them.
//   - Without a presenter (detached) the dialog traces nothing and never
//     pauses.
//   - RequestClose during a pause continues the script and leaves the slot
//     empty once the outermost pause loop has unwound; the owner destroys
//     the object afterwards, never under the loop.
//   - The trace text keeps its last kTraceLines lines (a ring), so a long
//     trace costs linear time.
//   - Notifications to the trace viewer go through the notify channel
//     (a qelObject whose target the shell sets): code 1 (object, action),
//     2 (inclusion table, source index), 3 (source text, source index); the
//     second argument points to a pair of pointer-sized values.
#pragma once

#include <csignal>
#include <cstdint>
#include <deque>
#include <vector>

#include "engine/DebugSlot.h"
#include "engine/ResultCodes.h"
#include "foundation/Object.h"
#include "platform/String.h"

class mivInterpreter;
class mivDebugDialog;

// What the dialog asks of its presenter. Every method but Pump has a
// do-nothing default.
class mivDebugView {
public:
    virtual ~mivDebugView() = default;
    // One pass of the pause loop: wait about `milliseconds`, then handle the
    // user's waiting input (calling the dialog's command handlers). Must
    // return: a presenter without input leaves the flags as they are.
    virtual void Pump(mivDebugDialog& dialog, int milliseconds) = 0;
    // A trace line was appended (without its line end).
    virtual void TraceLine(mivDebugDialog& dialog, const plat::String& line) {
        (void)dialog;
        (void)line;
    }
    // The stack text, the return code or the line field changed.
    virtual void StackChanged(mivDebugDialog& dialog) { (void)dialog; }
    // Whether the presenter reads the stack text at every change (a stack
    // pane always in view). One that reads it only when asked, during the
    // pause that follows the change, answers false: the text is then made
    // when it is first read, so a step costs no formatting of the whole
    // stack (which would make a deep recursion slow with the square of its
    // depth).
    virtual bool ReadsStackAtEveryChange() const { return true; }
    virtual void ReturnCodeChanged(mivDebugDialog& dialog) { (void)dialog; }
    virtual void LineChanged(mivDebugDialog& dialog) { (void)dialog; }
    // The "PAUSED" label is shown or hidden.
    virtual void PausedChanged(mivDebugDialog& dialog, bool shown) {
        (void)dialog;
        (void)shown;
    }
    // A message of the Do command (error: error icon, else information).
    virtual void ShowMessage(mivDebugDialog& dialog, const plat::String& text, bool error) {
        (void)dialog;
        (void)text;
        (void)error;
    }
};

class mivDebugDialog : public mivDebugHooks {
public:
    // Notification codes of the channel.
    static constexpr uintptr_t kNotifyAction = 1;
    static constexpr uintptr_t kNotifyInclusions = 2;
    static constexpr uintptr_t kNotifySource = 3;
    // Lines the trace text keeps.
    static constexpr size_t kTraceLines = 10000;
    // The pause loop's wait per pass.
    static constexpr int kPumpMilliseconds = 10;

    mivDebugDialog();
    ~mivDebugDialog() override;
    mivDebugDialog(const mivDebugDialog&) = delete;
    mivDebugDialog& operator=(const mivDebugDialog&) = delete;

    // Attaches the interpreter whose stacks are shown and the presenter;
    // null presenter detaches.
    void Attach(mivInterpreter* interpreter, mivDebugView* view);
    mivDebugView* GetView() const noexcept { return view_; }
    mivInterpreter* GetInterpreter() const noexcept { return interpreter_; }

    // ---- the hooks of the engine ----
    void OnAction(const mivObject& object, int32_t action) override;
    void AddDepth(int32_t delta) override { depth_ += delta; }
    void SetReturnCode(mivResult code) override;
    void NotifyAction(const mivObject& object, int32_t action) override;
    bool SetPaused(bool paused) override;
    void SetSilent(bool silent) override { silent_ = silent; }
    void SetSkipDepth(int32_t depth) override { skipDepth_ = depth; }
    bool IsRunningSilently() const override { return silent_ && !paused_ && skipDepth_ == -1; }
    void ReportInclusions(const mivInclusionTable* table, int32_t sourceIndex) override;
    void ReportSource(const char16_t* text, int32_t sourceIndex) override;
    void SetCompiler(mivCompileContext* compiler) override;

    // ---- the user's commands ----
    void OnStep();
    void OnContinue();
    void OnSilentContinue();
    void OnSkip();
    void OnAbort();
    void SetShowOnlyExec(bool on) { showOnlyExec_ = on; }
    // Runs the command field's caret line between the two script hooks.
    void OnDo();
    // Closing the dialog: continues a paused script; the slot empties once
    // no pause loop is active any more (at once when none is).
    void RequestClose();
    bool IsCloseRequested() const noexcept { return closeRequested_; }
    // Safe in a signal handler: the next action pauses (the terminal's
    // Ctrl-C stops a silent or continuing run this way).
    void RequestInterrupt() noexcept { interrupt_ = 1; }

    // ---- state for the presenters ----
    bool IsPaused() const noexcept { return paused_; }
    bool IsSilent() const noexcept { return silent_; }
    bool IsStepRequested() const noexcept { return stepRequest_; }
    int32_t GetSkipDepth() const noexcept { return skipDepth_; }
    int32_t GetCallDepth() const noexcept { return depth_; }
    bool IsInPauseLoop() const noexcept { return pauseDepth_ > 0; }
    int32_t GetPauseDepth() const noexcept { return pauseDepth_; }
    bool GetShowOnlyExec() const noexcept { return showOnlyExec_; }
    // The trace text: its kept lines, each ended by CR LF.
    plat::String GetTraceText() const;
    const std::deque<plat::String>& GetTraceLines() const noexcept { return trace_; }
    // The stack as it was at the last refresh, one object a line (each
    // ended by CR LF).
    const plat::String& GetStackText() const;
    const plat::String& GetReturnCodeText() const noexcept { return returnCodeText_; }
    // Red while the shown code is not 0.
    bool IsReturnCodeError() const noexcept { return returnCodeError_; }
    int32_t GetLine() const noexcept { return line_; }
    bool IsLineShown() const noexcept { return lineShown_; }
    const mivInclusionTable* GetInclusions() const noexcept { return inclusions_; }
    mivCompileContext* GetCommandCompiler() const noexcept { return commandCompiler_; }
    void SetCommandCompiler(mivCompileContext* compiler) noexcept { commandCompiler_ = compiler; }
    void SetLineCompiler(mivCompileContext* compiler) noexcept { lineCompiler_ = compiler; }
    mivCompileContext* GetLineCompiler() const noexcept { return lineCompiler_; }
    // The file name of a reported source (the line compiler's sourceName
    // when the source was reported); empty when not known.
    plat::String GetSourceName(int32_t sourceIndex) const;

    // The command field and the line its caret is on (0 = the first).
    plat::String commandText;
    int32_t caretLine = 0;
    // Printed after the depth in every trace line.
    char16_t marker = u' ';
    // The channel to the trace viewer; the shell sets its target.
    qelObject notifyChannel;

    // One trace line without its line end (exposed for tests).
    plat::String FormatTraceLine(const mivObject& object, int32_t action, int32_t depth,
                                 char16_t markerChar);
    void WriteTraceLine(const mivObject& object, int32_t action, int32_t depth, char16_t markerChar);
    void RefreshStack();
    void ShowLine(int32_t line, bool show);

private:
    void PauseLoop();
    void Send(uintptr_t code, uintptr_t first, uintptr_t second);
    // The Do command's steps 3 to 6; the result code of the run.
    mivResult RunCommand();
    mivResult RunHook(const char16_t* name, plat::String& text);

    mivInterpreter* interpreter_ = nullptr;
    mivDebugView* view_ = nullptr;
    volatile std::sig_atomic_t interrupt_ = 0;
    int32_t pauseDepth_ = 0;
    bool silent_ = false;
    bool paused_ = true;
    bool stepRequest_ = false;
    bool closeRequested_ = false;
    bool showOnlyExec_ = true;
    int32_t skipDepth_ = -1;
    int32_t depth_ = 0;
    const mivInclusionTable* inclusions_ = nullptr;
    mivCompileContext* lineCompiler_ = nullptr;
    mivCompileContext* commandCompiler_ = nullptr;
    // Formats the stack into stackText_.
    void FormatStack() const;

    std::deque<plat::String> trace_;
    // Made at the refresh, or at the first read after it when the presenter
    // reads it only when asked (stackPending_); the stack does not change
    // between the two (the pause that follows the refresh).
    mutable plat::String stackText_;
    mutable bool stackPending_ = false;
    plat::String returnCodeText_;
    bool returnCodeError_ = false;
    int32_t line_ = 0;
    bool lineShown_ = false;
    std::vector<plat::String> sourceNames_;
};
