/*
 * Maps command codes to handlers for the compiler. Most built-in commands become aCmdStub, which
 * answers UNDEFINED_CUST. Code 165 and codes from 10274 up keep their own function, and three
 * codes become no-ops that succeed.
 */
#include "compiler/CompilerCommands.h"

#include "commands/AppInterpreter.h"
#include "commands/Commands.h"

mivResult aCmdStub(mivAppInterpreter& interpreter) {
    (void)interpreter;
    return mivRC::UNDEFINED_CUST;
}

mivResult aCmdCharStub(mivAppInterpreter& interpreter) {
    (void)interpreter;
    return mivRC::SUCCESS;
}

namespace {

// The dispatcher's own commands, which stay as they are.
template <auto Function>
mivResult Keep(mivAppInterpreter& interpreter) {
    return static_cast<mivResult>(Function(interpreter));
}

}  // namespace

aCommandFunction aCompilerCommand(uint32_t code) {
    // Tested before the switch, so these codes become no-ops even though they are 10274 or above.
    if (code == 10279u || code == 10289u || code == 10291u) return &aCmdCharStub;
    switch (code) {
#define A_COMPILER_COMMAND(value, function)                                  \
    case value:                                                              \
        if (value == 165u || value >= 10274u) return &Keep<&function>;       \
        return &aCmdStub;
        MIV_BUILTIN_COMMANDS(A_COMPILER_COMMAND)
#undef A_COMPILER_COMMAND
        default:
            return &aCmdStub;
    }
}

mivResult aCompilerExecuteCommand(mivAppInterpreter& interpreter, uint32_t code) {
    return aCompilerCommand(code)(interpreter);
}
