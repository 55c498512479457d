#include "foundation/ProgramLauncher.h"

#include "platform/Errors.h"
#include "platform/MessageQueue.h"
#include "platform/Process.h"

qelProgramLauncher::~qelProgramLauncher() = default;

uint32_t qelProgramLauncher::Start(const plat::String& commandLine) {
    plat::Process process;
    // The child is reaped later (the process service keeps track of it).
    return process.Start(commandLine);
}

uint32_t qelProgramLauncher::RunAndPump(const plat::String& commandLine) {
    plat::Process process;
    if (const uint32_t err = process.Start(commandLine)) return err;
    bool quit = false;
    plat::Message quitMessage;
    while (process.Wait(kPumpStep) == plat::Process::kTimedOut) {
        plat::Message msg;
        if (!plat::Messages().Peek(msg)) continue;
        if (msg.window == nullptr && msg.message == plat::WM_QUIT) {
            // Kept for the caller's message loop, which must still see it.
            if (!quit) quitMessage = msg;
            quit = true;
            continue;
        }
        plat::MessageQueue::Dispatch(msg);
    }
    if (quit) plat::Messages().Post(quitMessage);
    return 0;
}

uint32_t qelProgramLauncher::RunWithTimeout(const plat::String& commandLine, uint32_t* exitCode,
                                            int32_t showWindow, uint32_t timeout) {
    (void)showWindow;  // programs here have no main window to show
    plat::Process process;
    if (const uint32_t err = process.Start(commandLine)) return err;
    process.Wait(timeout);
    uint32_t code = 0;
    if (!process.GetExitCode(code)) return plat::GetLastError();
    if (exitCode != nullptr) *exitCode = code;
    return 0;
}
