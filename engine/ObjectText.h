// Objects as text: the MIV text of a token, the display form of an object,
// and the diagnostic dump of the interpreter's failed objects.
//
// The token text is what the compilers and the code reader show for each
// object they emit ("INT:5", "STR:\"a\\n\"", "CMD:pop"); the display form is
// what the debugger and the dump show ("[1, «a», []]"). The display-text
// operations count the elements they format in the interpreter's display
// budget (mivInterpreter::DisplayCounter): past kDisplayBudget elements
// since the caller last set it to 0, every further element shows as "...".
// That bounds both the length of the text and the nesting it follows, so a
// sequence that contains itself displays in bounded time and stack.
//
// None of these functions fails; the dump alone changes interpreter state
// (it may clear the failed-objects stack when asked to).
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/Object.h"
#include "platform/String.h"

class mivInterpreter;
class mivObjectStack;
class mivSequence;
class qelByteBuffer;

// Elements formatted per top-level text before "..." takes their place.
inline constexpr int32_t kDisplayBudget = 500;

// The MIV text of one token, "type:value" without the closing semicolon,
// from a creation code of mivObject::Set and its value (a pointer to a
// double for DEC, to a zero-terminated text for the text codes, to a byte
// buffer for 31). Codes without a token form give "<type>:???".
void mivTokenText(mivInterpreter& interpreter, plat::String& out, uint32_t code, mivValue value);
// The same for the text codes (STR, CMD, OPR and their labels) from a whole
// string, which may hold U+0000 (written as \0 in a STR).
void mivTokenText(mivInterpreter& interpreter, plat::String& out, uint32_t code,
                  const plat::String& text);
// A STR's value text: the escaped string between double quotes.
plat::String mivQuotedString(std::u16string_view text);

// The display form of one object, by its type byte and value word (the
// word as the object holds it: the double itself for a DEC, the shared
// string for the text types).
void mivDisplayText(mivInterpreter& interpreter, plat::String& out, uint8_t type, mivValue value);
// The same for an object.
void mivDisplayText(mivInterpreter& interpreter, plat::String& out, const mivObject& object);
// The display form of one element, counted in the display budget.
void mivElementDisplayText(mivInterpreter& interpreter, plat::String& out, const mivObject& object);
// The elements of a sequence, separated by ", ".
void mivSequenceDisplayText(mivInterpreter& interpreter, plat::String& out,
                            const mivSequence& sequence);

// Appends one line per stacked object, top first: "action:type:display",
// or a separator line for a NULL of value -1. Each line sets the display
// budget to 0 first.
void mivDumpStack(mivInterpreter& interpreter, qelByteBuffer& out, const mivObjectStack& stack);
// The whole dump (header with the local time, the failed objects, the error
// code), appended as UTF-16 text; with clear, the failed-objects stack is
// emptied afterwards.
void mivDiagnosticDump(mivInterpreter& interpreter, qelByteBuffer& out, mivResult code, bool clear);
