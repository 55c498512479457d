// The debugger's presenters for the shells: the interface the shells hold
// (a view of the debug dialog and of the trace viewer at once) and the
// terminal presenter.
//
// Terminal presenter contract:
//   - output goes to one file descriptor, keys come from another; when the
//     input is a terminal it is put in single-key mode (no echo, no line
//     buffering, signals kept) while debugging is on and restored after;
//   - at every pause it shows the trace line, the source line with the
//     current token highlighted in the trace viewer's mark colour, and the
//     return code, then waits for a key: s step, c continue, k skip,
//     i silent continue, a abort, d run a command (a line is read),
//     o show only EXEC on/off, t show the stack, ? help;
//   - while debugging is on, Ctrl-C (SIGINT) pauses the run at its next
//     action instead of ending the program; while a command typed after d
//     runs (without the debugger, so nothing can pause it) Ctrl-C does what
//     it does without a debugger;
//   - a signal that ends the program while keys are read singly (SIGTERM,
//     SIGHUP, Ctrl-\) puts the terminal's mode back first, in the programs
//     that remove their unfinished files on those signals;
//   - end of input at a pause continues (nobody can answer any more), so a
//     run never hangs on a closed input;
//   - in batch form (no person: the batch user interface) it reads no key
//     and leaves Ctrl-C alone: it writes the trace and every pause
//     continues at once.
#pragma once

#include <csignal>
#include <cstddef>

#include "engine/DebugDialog.h"
#include "engine/TraceViewer.h"
#include "platform/String.h"

#include <memory>

class aDebugPresenter : public mivDebugView, public mivTraceView {
public:
    // Debugging goes on with this dialog and viewer, and off again.
    virtual void Open(mivDebugDialog& dialog, mivTraceViewer& viewer) {
        (void)dialog;
        (void)viewer;
    }
    virtual void Close() {}
};

// The presenter for the user interface the process uses (terminal, or batch
// when nobody can answer; the desktop windows fall back to the terminal).
std::unique_ptr<aDebugPresenter> aMakeDebugPresenter();

class aTerminalDebugPresenter : public aDebugPresenter {
public:
    aTerminalDebugPresenter(int inputFd, int outputFd, bool batch = false);
    ~aTerminalDebugPresenter() override;

    void Open(mivDebugDialog& dialog, mivTraceViewer& viewer) override;
    void Close() override;

    void Pump(mivDebugDialog& dialog, int milliseconds) override;
    void TraceLine(mivDebugDialog& dialog, const plat::String& line) override;
    void PausedChanged(mivDebugDialog& dialog, bool shown) override;
    void ShowMessage(mivDebugDialog& dialog, const plat::String& text, bool error) override;
    void Beep(mivTraceViewer& viewer) override;
    // The stack is shown only on request (the t key).
    bool ReadsStackAtEveryChange() const override { return false; }

    // The source line of the viewer's mark, the token in colour (without a
    // line end); empty without a mark.
    static plat::String MarkedSourceLine(const mivTraceViewer& viewer, bool colour);
    // "Script: name, line n" of the viewer's mark where the name is known
    // (an inclusion file's, or the one its compilation reported); empty
    // otherwise.
    static plat::String MarkedPlace(const mivDebugDialog& dialog, const mivTraceViewer& viewer,
                                    bool withLine);

private:
    void Write(const plat::String& text);
    void WriteAscii(const char* text);
    void HandleKey(mivDebugDialog& dialog, char key);
    plat::String ReadLine();
    void SetRawMode(bool raw);

    int in_;
    int out_;
    bool batch_ = false;
    bool terminal_ = false;
    bool rawSaved_ = false;
    bool prompted_ = false;
    bool hinted_ = false;
    alignas(alignof(std::max_align_t)) unsigned char savedMode_[128] = {};
    mivTraceViewer* viewer_ = nullptr;
    struct sigaction savedAction_ = {};
    bool handlerSet_ = false;
};
