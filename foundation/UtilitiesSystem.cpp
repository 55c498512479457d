// Console operations, the Windows-version probe and the message-pumping
// wait of qelUtilities.
#include "foundation/FatalError.h"
#include "foundation/Utilities.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Errors.h"
#include "platform/MessageQueue.h"
#include "platform/Program.h"

namespace {

// Every console failure ends here, throwing a heap-allocated qelFatalError that carries the
// platform's last error code, so no console call reports failure by its return.
[[noreturn]] void ConsoleFailed() {
    throw new qelFatalError(qelErrPlatformCall, plat::GetLastError(), plat::String());
}

}  // namespace

// ---- Windows version ----

int qelUtilities::GetWindowsVersion() {
    // Not Windows: the start-up checks accept 0.
    return 0;
}

// Platform 1 ignores major; NT 5.1 and 5.2 both give 6, NT before 4 gives -1 like Win32s, and any
// pair not listed gives 0, e.g. (2, 6, 3) -> 0.
int qelUtilities::WindowsVersionCode(uint32_t platformId, uint32_t major, uint32_t minor) {
    switch (platformId) {
        case 0:  // Win32s
            return -1;
        case 1:  // Windows 95, 98, ME
            switch (minor) {
                case 0: return 1;
                case 10: return 3;
                case 90: return 4;
                default: return 0;
            }
        case 2:  // NT
            if (major < 4) return -1;
            if (major == 4) return minor == 0 ? 2 : 0;
            if (major == 5) return minor == 0 ? 5 : (minor == 1 || minor == 2) ? 6 : 0;
            if (major == 6) return minor == 0 ? 7 : minor == 1 ? 8 : minor == 2 ? 9 : 0;
            return 0;
        default:
            return 0;
    }
}

// ---- Console ----

void qelUtilities::ConsoleWrite(const plat::String& text, const char16_t* title) {
    plat::ConsoleService& console = plat::Console();
    // The title is set only when this call allocates the console, so a title passed while a
    // console exists is ignored.
    if (!console.HasConsole()) {
        if (!console.Allocate(plat::GetApplicationName())) ConsoleFailed();
        if (title != nullptr && !console.SetTitle(plat::String(title))) ConsoleFailed();
    }
    if (!console.Write(text.View())) ConsoleFailed();
}

void qelUtilities::ConsoleReadLine(plat::String& result, const plat::String& prompt) {
    // Writing the prompt first makes sure a console exists before reading; the line read is capped
    // at kConsoleLineLimit.
    ConsoleWrite(prompt, nullptr);
    plat::ConsoleService& console = plat::Console();
    console.BringToTop();
    if (!console.ReadLine(result, kConsoleLineLimit)) ConsoleFailed();
}

void qelUtilities::ConsoleFree() { plat::Console().Free(); }

// ---- Waiting ----

int qelUtilities::WaitWhile(const int* flag, plat::MessageWindow* window, bool disableMain,
                            uint32_t timeout, uint32_t period, bool idle) {
    const uint32_t start = plat::GetTickCount();
    // A timeout of 0xFFFFFFFF means wait without limit.
    const bool limited = timeout != 0xFFFFFFFFu;

    plat::MessageWindow* main = plat::GetMainWindow();
    bool disabled = false;
    // The main window is disabled only if it was enabled, so restore re-enables only what this
    // call disabled.
    if (disableMain && main != nullptr && main->IsEnabled()) {
        main->Enable(false);
        disabled = true;
    }
    auto restore = [&] {
        // The main window may be destroyed while messages are dispatched, hence the existence
        // check.
        if (disabled && plat::WindowExists(main)) main->Enable(true);
    };

    plat::MessageQueue& queue = plat::Messages();
    // With a null flag the wait ends only by timeout or WM_QUIT.
    while (flag == nullptr || *flag != 0) {
        // Elapsed time in wrapping arithmetic, so the tick counter's wrap
        // does not end or stretch the wait.
        if (limited && plat::GetTickCount() - start > timeout) break;
        plat::Sleep(period);
        plat::Message msg;
        while (queue.Peek(msg)) {
            if (msg.message == plat::WM_QUIT) {
                // WM_QUIT is posted back so an outer message loop still sees it; the wait answers
                // 2.
                queue.Post(msg);
                restore();
                return 2;
            }
            // Checked per message, since dispatching one may destroy the window.
            bool windowAlive = plat::WindowExists(window);
            if (windowAlive && window->IsDialogMessage(msg)) continue;
            if (windowAlive && window->PreTranslateMessage(msg)) continue;
            plat::MessageWindow* current = plat::GetMainWindow();
            if (msg.message == plat::WM_MOUSEMOVE && current != nullptr &&
                current->IsSelfOrDescendant(msg.window)) {
                // Mouse moves over the main window or its descendants get the default procedure
                // instead of being dispatched.
                msg.window->DefaultProcedure(msg);
                continue;
            }
            plat::MessageQueue::Dispatch(msg);
        }
        if (idle) plat::RunIdle();
    }
    restore();
    // Answers 1 when the flag was cleared, else 0 (timeout).
    return (flag != nullptr && *flag == 0) ? 1 : 0;
}
