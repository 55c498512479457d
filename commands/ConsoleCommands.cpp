// Console: 157 opens the console when there is none and writes a text (or
// sets the title), 156 does the same and then reads one line, 158 gives the
// console up. The console is the platform's console service (the process's
// terminal streams, or an in-memory console in tests); whether one is in use
// is asked of it each time. A console that cannot be had, or a failed read
// or write, is a fatal error (code 51 with the system error).
#include "commands/CommandFrame.h"
#include "commands/Commands.h"
#include "commands/AppInterpreter.h"
#include "engine/ObjectStack.h"
#include "foundation/FatalError.h"
#include "platform/Console.h"
#include "platform/Errors.h"
#include "platform/Program.h"

namespace {


// The longest line 156 reads, in UTF-16 units.
constexpr int kLineUnits = 2500;

[[noreturn]] void RaiseConsoleError() {
    uint32_t error = plat::GetLastError();
    if (error == 0) error = plat::ERROR_GEN_FAILURE;
    qelFatalError::Raise(qelErrPlatformCall, error);
}

// The steps shared by 156 and 157: a console with the application's name as
// title, then a text written or (after a NULL) the title set.
[[nodiscard]] mivResult OpenAndWrite(mivAppInterpreter& interpreter) {
    plat::ConsoleService& console = plat::Console();
    if (!console.HasConsole() && !console.Allocate(plat::GetApplicationName()))
        RaiseConsoleError();

    mivObjectStack& stack = interpreter.GetObjectStack();
    uint8_t type = 0;
    mivResult rc = mivPeekType(stack, type);
    if (rc != mivRC::SUCCESS) return rc;
    mivObject text;
    if (type == mivType::NUL) {
        rc = stack.Drop();
        if (rc != mivRC::SUCCESS) return rc;
        rc = mivPopTyped(stack, text, mivType::STR);
        if (rc != mivRC::SUCCESS) return rc;
        if (console.HasConsole() && !console.SetTitle(text.GetString())) RaiseConsoleError();
        return 0;
    }
    rc = mivPopTyped(stack, text, mivType::STR);
    if (rc != mivRC::SUCCESS) return rc;
    if (!console.Write(text.GetString().View())) RaiseConsoleError();
    return 0;
}

}  // namespace

// 157: [STR text] or [STR title] [NULL] -> nothing
[[nodiscard]] mivResult mivCmdConsoleOpen(mivAppInterpreter& interpreter) { return OpenAndWrite(interpreter); }

// 156: as 157 (a prompt, or a title) -> STR the line read, without its end
[[nodiscard]] mivResult mivCmdConsoleReadLine(mivAppInterpreter& interpreter) {
    const mivResult result = OpenAndWrite(interpreter);
    if (result != 0) return result;
    plat::ConsoleService& console = plat::Console();
    console.BringToTop();
    plat::String line;
    if (!console.ReadLine(line, kLineUnits)) RaiseConsoleError();
    return mivPushString(interpreter.GetObjectStack(), line);
}

// 158: releases the console; a later 156 or 157 makes a new one.
[[nodiscard]] mivResult mivCmdConsoleClose(mivAppInterpreter&) {
    plat::Console().Free();
    return 0;
}
