// The inline built-in commands: the command codes that the application
// interpreter's dispatcher serves itself instead of the built-in command
// library. Each takes the interpreter, pops its operands from the object
// stack (whatever the current stack is), pushes its results there and
// answers a result code that the dispatcher passes on unchanged.
//
// The helpers they share (PopAndExecute, the do loop's operand readers,
// SetVariable, GetIntVariable, DeepCopy) are members of mivAppInterpreter
// (commands/AppInterpreter.h).
#pragma once

#include "engine/ResultCodes.h"

class mivAppInterpreter;

namespace mivInlineCode {
inline constexpr uint32_t HOST_CALLBACK = 165;
inline constexpr uint32_t DO_LOOP = 10274;
inline constexpr uint32_t DEEP_COPY = 10277;
inline constexpr uint32_t CHAR_GET = 10279;
inline constexpr uint32_t ELEMENT_GET = 10280;
inline constexpr uint32_t ELEMENT_INSERT = 10286;
inline constexpr uint32_t SEQUENCE_INSERT = 10287;
inline constexpr uint32_t CHAR_PUT = 10289;
inline constexpr uint32_t ELEMENT_PUT = 10290;
inline constexpr uint32_t SIZE = 10291;
inline constexpr uint32_t DROP = 10300;
}  // namespace mivInlineCode

[[nodiscard]] mivResult mivInlineHostCallback(mivAppInterpreter& interpreter);   // 165
[[nodiscard]] mivResult mivInlineDoLoop(mivAppInterpreter& interpreter);         // 10274
[[nodiscard]] mivResult mivInlineDeepCopy(mivAppInterpreter& interpreter);       // 10277
[[nodiscard]] mivResult mivInlineCharGet(mivAppInterpreter& interpreter);        // 10279
[[nodiscard]] mivResult mivInlineElementGet(mivAppInterpreter& interpreter);     // 10280
[[nodiscard]] mivResult mivInlineElementInsert(mivAppInterpreter& interpreter);  // 10286
[[nodiscard]] mivResult mivInlineSequenceInsert(mivAppInterpreter& interpreter); // 10287
[[nodiscard]] mivResult mivInlineCharPut(mivAppInterpreter& interpreter);        // 10289
[[nodiscard]] mivResult mivInlineElementPut(mivAppInterpreter& interpreter);     // 10290
[[nodiscard]] mivResult mivInlineSize(mivAppInterpreter& interpreter);           // 10291
[[nodiscard]] mivResult mivInlineDrop(mivAppInterpreter& interpreter);           // 10300
