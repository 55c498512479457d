/*
 * Presents a debugged run on a terminal, or hands it to a window presenter when the desktop is
 * chosen. Open records the trace viewer, makes Ctrl-C pause the run and puts the input into
 * single-key mode; Close undoes all three, and the destructor calls it. While the run is traced,
 * TraceLine and PausedChanged write to the output descriptor. Pump polls the input for one key and
 * HandleKey turns it into a dialog action. In batch form no key is read and every pause continues
 * at once.
 */
#include "applib/DebugPresenter.h"

#include "applib/DebugWindows.h"
#include "engine/CompileContext.h"
#include "platform/Desktop.h"
#include "platform/UnfinishedFiles.h"
#include "platform/WindowService.h"
#include "platform/WriteSignal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// The dialog that the SIGINT handler pauses. It is set only while a non-batch presenter is open,
// and one dialog at a time can receive it.
mivDebugDialog* gInterruptTarget = nullptr;

void OnInterrupt(int) {
    if (mivDebugDialog* dialog = gInterruptTarget) dialog->RequestInterrupt();
}

// Ctrl-C pauses the run (OnInterrupt); the action it replaces goes into
// `saved` where one is asked for.
bool PauseOnInterrupt(struct sigaction* saved) {
    struct sigaction action = {};
    // No SA_RESTART flag is set, so a blocking read interrupted by Ctrl-C returns instead of
    // resuming.
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGINT, &action, saved) == 0;
}

// Maps the viewer's mark colour to an ANSI SGR sequence: bold, on a white background. Any other
// colour falls to the default case.
const char* AnsiColour(uint32_t colour) {
    switch (colour) {
    case mivTraceViewer::kErrorColour: return "\x1b[1;31;47m";
    case mivTraceViewer::kIntrinsicColour: return "\x1b[1;32;47m";
    case mivTraceViewer::kExecutedNameColour: return "\x1b[1;33;47m";
    case mivTraceViewer::kPushedCommandColour: return "\x1b[1;35;47m";
    default: return "\x1b[1;34;47m";
    }
}

// Shown once, at the first pause: a debugged run starts in the loader
// script and the run-time library, far from the user's own script.
const char* const kFirstPauseHint =
    "Hint: a run starts in the loader script and the run-time library; i runs on silently to the "
    "next stop (the end of a script, an error, or a ---:text token in your script), then s steps "
    "into the next script.\n";

// The language marker commands that wrap every text: internal, never the
// user's own source.
bool IsLanguageMarker(std::u16string_view token) {
    // The prefix is stripped so both the bare marker and its CMD: form match.
    if (token.substr(0, 4) == u"CMD:") token.remove_prefix(4);
    return token == u"@@XMIV-V1@@" || token == u"@@MIV-V1@@";
}

const char* const kHelp =
    "keys: s step, c continue, k skip, i silent continue, a abort, d run a command, "
    "o show only EXEC on/off, t stack, ? help\n";

}  // namespace

aTerminalDebugPresenter::aTerminalDebugPresenter(int inputFd, int outputFd, bool batch)
    : in_(inputFd), out_(outputFd), batch_(batch) {
    // The termios is kept in raw storage reinterpreted as termios, and the assert guarantees it
    // fits.
    static_assert(sizeof(termios) <= sizeof(savedMode_));
    // Raw mode is used only on an interactive input in non-batch form. Otherwise SetRawMode does
    // nothing.
    terminal_ = !batch && isatty(in_) != 0;
}

std::unique_ptr<aDebugPresenter> aMakeDebugPresenter() {
    // A window presenter is used only when the desktop is both chosen and available. Otherwise the
    // terminal presenter reads descriptor 0 and writes descriptor 2.
    if (plat::ChooseUi() == plat::UiChoice::Desktop && plat::WindowsAreDesktop())
        return std::make_unique<aWindowDebugPresenter>();
    const bool batch = plat::ChooseUi() == plat::UiChoice::Batch;
    return std::make_unique<aTerminalDebugPresenter>(0, 2, batch);
}

aTerminalDebugPresenter::~aTerminalDebugPresenter() { Close(); }

void aTerminalDebugPresenter::Open(mivDebugDialog& dialog, mivTraceViewer& viewer) {
    viewer_ = &viewer;
    // Ctrl-C pauses only where a person can answer the pause; in batch
    // form it keeps ending the program.
    if (!batch_) {
        gInterruptTarget = &dialog;
        handlerSet_ = PauseOnInterrupt(&savedAction_);
    }
    SetRawMode(true);
    WriteAscii("MIV Debug: ");
    WriteAscii(batch_ ? "batch, no keys are read\n" : kHelp);
}

void aTerminalDebugPresenter::Close() {
    SetRawMode(false);
    // Puts back the action that Open replaced, and only if Open actually replaced it.
    if (handlerSet_) sigaction(SIGINT, &savedAction_, nullptr);
    handlerSet_ = false;
    gInterruptTarget = nullptr;
    viewer_ = nullptr;
}

void aTerminalDebugPresenter::SetRawMode(bool raw) {
    if (!terminal_) return;
    termios& saved = *reinterpret_cast<termios*>(savedMode_);
    // rawSaved_ makes repeated calls harmless, and it keeps the first saved mode from being
    // overwritten by a raw one.
    if (raw && !rawSaved_) {
        if (tcgetattr(in_, &saved) != 0) return;
        termios mode = saved;
        // Without canonical mode and echo, each key arrives at once without Return and is not
        // printed.
        mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        // VMIN 1 and VTIME 0 make a read wait for exactly one byte, with no timeout.
        mode.c_cc[VMIN] = 1;
        mode.c_cc[VTIME] = 0;
        if (tcsetattr(in_, TCSANOW, &mode) == 0) {
            rawSaved_ = true;
            plat::RestoreTerminalModeOnInterrupt(in_, &saved);
        }
    } else if (!raw && rawSaved_) {
        tcsetattr(in_, TCSANOW, &saved);
        rawSaved_ = false;
        plat::RestoreTerminalModeOnInterrupt(in_, nullptr);
    }
}

void aTerminalDebugPresenter::Write(const plat::String& text) {
    // Line ends as the terminal wants them: its own \n translation.
    std::string bytes;
    for (char c : text.ToUtf8())
        if (c != '\r') bytes += c;
    // A reader that went away (the trace piped into a pager that was
    // closed) ends the trace, not the run.
    const plat::WriteSignalGuard quiet;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(out_, bytes.data() + done, bytes.size() - done);
        // An error or a zero-length write drops the rest of the text silently.
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

void aTerminalDebugPresenter::WriteAscii(const char* text) {
    Write(plat::String::FromUtf8(text));
}

void aTerminalDebugPresenter::TraceLine(mivDebugDialog&, const plat::String& line) {
    Write(line);
    WriteAscii("\n");
}

// Builds "| " plus the source line that holds the mark, with the marked token wrapped in colour or
// brackets. For example, with text "ab\ncd EF gh", start 6 and length 2, the line runs from 3 to
// 11 and the result is "| cd [EF] gh".
plat::String aTerminalDebugPresenter::MarkedSourceLine(const mivTraceViewer& viewer, bool colour) {
    if (!viewer.HasMark()) return plat::String();
    const std::u16string_view text = viewer.GetShownText().View();
    const size_t start = static_cast<size_t>(viewer.GetHighlightStart());
    // A start past the text yields an empty string, which callers take as nothing to show.
    if (start > text.size()) return plat::String();
    size_t first = text.find_last_of(u"\n", start == 0 ? std::u16string_view::npos : start - 1);
    first = (first == std::u16string_view::npos || start == 0) ? 0 : first + 1;
    if (start == 0) first = 0;
    size_t end = text.find_first_of(u"\n", start);
    if (end == std::u16string_view::npos) end = text.size();
    size_t tokenEnd = start + static_cast<size_t>(viewer.GetHighlightLength());
    // A token running past its line end is clipped to that line.
    if (tokenEnd > end) tokenEnd = end;
    plat::String out = u"| ";
    out += text.substr(first, start - first);
    if (colour) out += plat::String::FromUtf8(AnsiColour(viewer.GetMarkColour()));
    else out += u'[';
    out += text.substr(start, tokenEnd - start);
    if (colour) out += plat::String::FromUtf8("\x1b[0m");
    else out += u']';
    out += text.substr(tokenEnd, end - tokenEnd);
    return out;
}

plat::String aTerminalDebugPresenter::MarkedPlace(const mivDebugDialog& dialog,
                                                  const mivTraceViewer& viewer, bool withLine) {
    if (!viewer.HasMark()) return plat::String();
    // An inclusion file is shown under its name; the main text under the
    // name its compilation reported.
    plat::String name = viewer.GetTitle();
    // The main text's viewer is titled "SOURCE", so its real name comes from the dialog by the
    // shown index.
    if (name == u"SOURCE") name = dialog.GetSourceName(viewer.GetShownIndex());
    if (name.IsEmpty()) return plat::String();
    plat::String place = u"Script: ";
    place += name;
    // A line number is added only when it is asked for and a line compiler exists. A result of 0
    // or less is left out.
    if (mivCompileContext* lines = withLine ? dialog.GetLineCompiler() : nullptr) {
        const int32_t line =
            lines->LineAt(viewer.GetShownText().c_str(), static_cast<uint32_t>(viewer.GetHighlightStart()));
        if (line > 0) place += plat::String::Format(u", line %ld", line);
    }
    return place;
}

void aTerminalDebugPresenter::PausedChanged(mivDebugDialog& dialog, bool shown) {
    if (!shown) {
        prompted_ = false;
        return;
    }
    // The hint is written once per presenter, and never in batch form.
    if (!hinted_) {
        hinted_ = true;
        if (!batch_) WriteAscii(kFirstPauseHint);
    }
    if (viewer_ != nullptr && viewer_->HasMark()) {
        const std::u16string_view text = viewer_->GetShownText().View();
        const auto start = static_cast<size_t>(viewer_->GetHighlightStart());
        // A start beyond the text gives an empty token, which is not a marker.
        const std::u16string_view token =
            start <= text.size()
                ? text.substr(start, static_cast<size_t>(viewer_->GetHighlightLength()))
                : std::u16string_view();
        const bool atEnd = IsLanguageMarker(token);
        const plat::String place = MarkedPlace(dialog, *viewer_, !atEnd);
        if (atEnd) {
            // A text's opening or closing marker: no line of the user's. The
            // opening one has nothing but blanks before it.
            const bool atStart =
                start <= text.size() &&
                text.substr(0, start).find_first_not_of(u" \t\r\n") == std::u16string_view::npos;
            Write(viewer_->GetTitle());
            WriteAscii(atStart ? " | (start of the script)\n" : " | (end of the script)\n");
            if (!place.IsEmpty()) {
                Write(place);
                WriteAscii("\n");
            }
        } else {
            // Colour is used only on a terminal. Piped output gets brackets instead.
            plat::String source = MarkedSourceLine(*viewer_, terminal_);
            if (!source.IsEmpty()) {
                Write(viewer_->GetTitle());
                WriteAscii(" ");
                Write(source);
                WriteAscii("\n");
                if (!place.IsEmpty()) {
                    Write(place);
                    WriteAscii("\n");
                }
            }
        }
    }
    WriteAscii("Return Code: ");
    Write(dialog.GetReturnCodeText());
    if (dialog.IsLineShown())
        WriteAscii((std::string("  Line: ") + std::to_string(dialog.GetLine())).c_str());
    // In batch form no prompt is written, because Pump continues the pause itself.
    if (batch_) {
        WriteAscii("\nPAUSED (batch: continues)\n");
        return;
    }
    WriteAscii("\nPAUSED [s c k i a d o t ?]> ");
    prompted_ = true;
}

void aTerminalDebugPresenter::ShowMessage(mivDebugDialog&, const plat::String& text, bool) {
    WriteAscii("\n");
    Write(text);
    WriteAscii("\n");
}

void aTerminalDebugPresenter::Beep(mivTraceViewer&) { WriteAscii("\a"); }

plat::String aTerminalDebugPresenter::ReadLine() {
    // Cooked mode lets the person see and edit the command line. The read blocks until newline or
    // end of input, and carriage returns are dropped.
    SetRawMode(false);
    std::string line;
    char c = 0;
    while (read(in_, &c, 1) == 1 && c != '\n') {
        if (c != '\r') line += c;
    }
    SetRawMode(true);
    return plat::String::FromUtf8(line);
}

void aTerminalDebugPresenter::HandleKey(mivDebugDialog& dialog, char key) {
    switch (key) {
    case 's': dialog.OnStep(); break;
    case 'c': dialog.OnContinue(); break;
    case 'k': dialog.OnSkip(); break;
    case 'i': dialog.OnSilentContinue(); break;
    case 'a':
        dialog.OnAbort();
        WriteAscii("\naborted");
        break;
    case 'd': {
        WriteAscii("\nCommand: ");
        dialog.commandText = ReadLine();
        dialog.caretLine = 0;
        // The command runs without the debugger, which cannot pause it: Ctrl-C
        // does meanwhile what it does in a run without one (ends the program
        // where nothing else was asked), so an endless command can be left.
        const bool handler = handlerSet_;
        // PauseOnInterrupt(nullptr) reinstalls the pause handler afterwards without overwriting
        // savedAction_, so Close can still restore the original action.
        if (handler) sigaction(SIGINT, &savedAction_, nullptr);
        dialog.OnDo();
        if (handler) PauseOnInterrupt(nullptr);
        break;
    }
    case 'o':
        dialog.SetShowOnlyExec(!dialog.GetShowOnlyExec());
        WriteAscii(dialog.GetShowOnlyExec() ? "\nShow only EXEC actions: on\n"
                                            : "\nShow only EXEC actions: off\n");
        break;
    case 't':
        WriteAscii("\nStack:\n");
        Write(dialog.GetStackText());
        WriteAscii("-----\n");
        break;
    case '?': WriteAscii("\n"); WriteAscii(kHelp); break;
    // Unknown keys are ignored with no output and no new prompt.
    default: return;
    }
    // The prompt is written again only after keys that leave the run paused. The run keys s, c, k,
    // i and a just end the line.
    if (key != 's' && key != 'c' && key != 'k' && key != 'i' && key != 'a' && dialog.IsPaused())
        WriteAscii("PAUSED [s c k i a d o t ?]> ");
    else
        WriteAscii("\n");
}

void aTerminalDebugPresenter::Pump(mivDebugDialog& dialog, int milliseconds) {
    if (batch_) {
        // Nobody can answer: every pause continues at once.
        if (dialog.IsPaused()) dialog.OnContinue();
        return;
    }
    pollfd fd = {in_, POLLIN, 0};
    // The timeout applies only while paused. Otherwise the poll returns at once, so a running
    // trace is never held up.
    const int ready = poll(&fd, 1, dialog.IsPaused() ? milliseconds : 0);
    if (ready <= 0) return;
    char key = 0;
    const ssize_t n = read(in_, &key, 1);
    if (n <= 0) {
        // End of input: nobody can answer any more.
        if (dialog.IsPaused()) dialog.OnContinue();
        return;
    }
    // A stray Return, which raw mode delivers as a key, is ignored.
    if (key == '\r' || key == '\n') return;
    HandleKey(dialog, key);
}
