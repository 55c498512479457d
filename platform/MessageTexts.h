// The outside message library: a UTF-8 text file "MsgTexts.txt" with one
// "number<TAB>text" per line ("#" starts a comment line). In a text, "\n",
// "\t" and "\\" stand for a line break, a tab and a backslash. The file is
// read afresh for every look-up; nothing is cached. When no file can be
// read, the system's own texts serve.
//
// Texts are data: the only substitution ever applied to them is the one
// argument for "%s" (SubstituteMessageArgument); they are never used as a
// format string.
#pragma once

#include <cstdint>

#include "platform/String.h"

namespace plat {

// The file name of the message library.
extern const char16_t kMessageTextsFileName[];  // u"MsgTexts.txt"

// The default place of the library: "<program folder>/../System/MsgTexts.txt".
String DefaultMessageTextsPath();

// Looks text number `number` up (at most 999 units are kept). The file is
// the one at `libraryPath` when that is not empty and can be read, else the
// default file. When a file was read, the result is its text, or an empty
// string when it has no such number. When no file could be read, the
// result is the built-in text (empty when there is none).
String LookupMessageText(const String& libraryPath, uint32_t number);

// Looks a number up in one file; false when the file cannot be read.
// `found` tells whether the number was present.
bool ReadMessageTextFile(const String& filePath, uint32_t number, String& text, bool& found);

// The system's own text for a number; empty when there is none.
String BuiltInMessageText(uint32_t number);

// Puts `argument` in place of the first "%s" of `text` and turns "%%" into
// "%"; every other character stays as it is.
String SubstituteMessageArgument(const String& text, const String& argument);

}  // namespace plat
