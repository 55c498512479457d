// The compiler's build of the built-in commands: a command table in which
// every built-in command answers UNDEFINED_CUST without touching the
// interpreter, so that nothing a script names can run in the compiler.
//
// Codes of the built-in command table (commands/Commands.h) below the
// support commands, the library commands 163 and 164, and every code with
// bit 31 set answer UNDEFINED_CUST. The host call (165) and the support
// commands (10274, 10277 and up) are the dispatcher's own and stay, except
// the three character helpers (10279 get character, 10289 put character,
// 10291 size), which answer SUCCESS and leave everything as it is. Codes
// the table does not know answer UNDEFINED_CUST, as in every build.
#pragma once

#include <cstdint>

#include "engine/ResultCodes.h"

class mivAppInterpreter;

using aCommandFunction = mivResult (*)(mivAppInterpreter&);

// The dummy of a built-in command.
mivResult aCmdStub(mivAppInterpreter& interpreter);
// The dummy of a character helper of the support commands.
mivResult aCmdCharStub(mivAppInterpreter& interpreter);

// The compiler's function for a command code.
aCommandFunction aCompilerCommand(uint32_t code);
// Runs a command code the way the compiler's dispatcher does.
mivResult aCompilerExecuteCommand(mivAppInterpreter& interpreter, uint32_t code);
