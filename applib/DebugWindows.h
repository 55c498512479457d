// The debugger's window presenter: the "MIV Debug" dialog and the trace
// viewer's "SOURCE" window as modeless dialogs of the platform's window
// service (the desktop module shows them as real windows).
//
// Contract:
//   - Open shows both windows; Close ends them;
//   - the pause loop's Pump lets the window service handle what is pending,
//     then waits the rest of the pass; buttons act on the debug dialog
//     (1004 Step, 1005 Continue, 1010 Skip, 1009 Silent Continue, 1006
//     Abort, 1016 the check box, 1017 Do with the command field's text);
//     closing the dialog (Esc or its close box) requests the close;
//   - the dialog stands at the lower right of the screen (20 pixels from
//     its right edge, 50 from its bottom) when the window service knows
//     the screen; the actions field keeps the newest trace lines, grows at
//     its end and is scrolled to its last line after every line; the Do
//     command's messages carry the application's name;
//   - the trace viewer's window is a maximised frame with a read-only
//     rich-text control whose RTF holds the shown text with the comments
//     in green on pale green and the marked token in bold, in the mark's
//     colour on grey; the mark is scrolled about half-way down; closing it
//     beeps.
#pragma once

#include <memory>

#include "applib/DebugPresenter.h"
#include "platform/Window.h"

class aWindowDebugPresenter : public aDebugPresenter {
public:
    // Control ids of the debug dialog (template 101).
    enum : int {
        kActions = 1000, kStack = 1001, kStep = 1004, kContinue = 1005, kAbort = 1006,
        kReturnCode = 1007, kSilentContinue = 1009, kSkip = 1010, kLineLabel = 1011,
        kPausedLabel = 1012, kCommand = 1015, kShowOnlyExec = 1016, kDo = 1017, kLine = 1018,
        kSourceText = 1100
    };
    // Trace lines the actions field shows: at least the newest kShownLines,
    // trimmed back to that many once there are twice as many.
    static constexpr size_t kShownLines = 1000;

    aWindowDebugPresenter();
    ~aWindowDebugPresenter() override;

    static plat::DialogTemplate DebugTemplate();
    static plat::DialogTemplate ViewerTemplate();
    // The RTF document of the viewer's shown text, comments and mark.
    static std::string ViewerRtf(const mivTraceViewer& viewer);
    // Where the mark starts in that document (0 without a mark).
    static int32_t MarkPosition(const mivTraceViewer& viewer);

    void Open(mivDebugDialog& dialog, mivTraceViewer& viewer) override;
    void Close() override;
    void Pump(mivDebugDialog& dialog, int milliseconds) override;
    void TraceLine(mivDebugDialog& dialog, const plat::String& line) override;
    void StackChanged(mivDebugDialog& dialog) override;
    void ReturnCodeChanged(mivDebugDialog& dialog) override;
    void LineChanged(mivDebugDialog& dialog) override;
    void PausedChanged(mivDebugDialog& dialog, bool shown) override;
    void ShowMessage(mivDebugDialog& dialog, const plat::String& text, bool error) override;
    void TextShown(mivTraceViewer& viewer) override;
    void MarkChanged(mivTraceViewer& viewer) override;
    void Beep(mivTraceViewer& viewer) override;

    plat::Dialog* DebugWindow() { return debugWindow_.get(); }
    plat::Dialog* ViewerWindow() { return viewerWindow_.get(); }

private:
    void UpdateTexts(mivDebugDialog& dialog);
    // The Actions text made anew from the dialog's newest trace lines.
    void TakeNewestLines(mivDebugDialog& dialog);

    std::unique_ptr<plat::Dialog> debugWindow_;
    std::unique_ptr<plat::Dialog> viewerWindow_;
    mivDebugDialog* dialog_ = nullptr;
    mivTraceViewer* viewer_ = nullptr;
    plat::String actions_;
    size_t actionLines_ = 0;
};
