// Character functions: positions and counts of characters in UTF-16 text.
//
// STR objects hold UTF-16 units; most string commands count in units. These
// functions count in characters, a surrogate pair (a unit in D800..DBFF
// followed by one in DC00..DFFF) being one character. They touch no stack;
// the commands that count characters (character get and put, size, the
// character span and count commands, the string parameters of the library
// interface, the path commands) call them.
//
// Character positions: 0 is the first character, -1 the last; another
// negative position p means count + p, and a position still negative after
// that, or at or past the end, designates no character. For positions other
// than -1, a lone surrogate met before the position gives BAD_OBJ_VAL.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/ResultCodes.h"
#include "platform/String.h"

// True when the text has no lone surrogate: every unit in D800..DBFF is
// followed by one in DC00..DFFF, and no unit in DC00..DFFF stands alone.
bool mivIsValidText(std::u16string_view text) noexcept;
// The same for a zero-terminated text (up to its terminator; null is valid).
bool mivIsValidText(const char16_t* text) noexcept;

// Number of characters of the text: a lead surrogate followed by a trail
// surrogate counts once, every other unit once.
int32_t mivCountChars(std::u16string_view text) noexcept;
// The same; the leading units found without a surrogate are noted in the
// text (plat::String::NotePlainUnits), so that a text counted or read again
// is taken from there.
int32_t mivCountChars(const plat::String& text) noexcept;

// units = the number of units that n characters occupy from a beginning:
//   start 0: unit 0; start < 0: the unit at which character -start begins;
//   start > 0: unit start, or the end of the text when start is past it.
// n = -1 walks to the end; the walk stops early at the end of the text.
// BAD_OBJ_VAL (units unchanged) for n below -1, or for a lone surrogate met
// on the walk (the beginning included).
[[nodiscard]] mivResult mivCharSpan(int32_t& units, int32_t start, int32_t n, std::u16string_view text) noexcept;

// out = the character at a character position (one unit, or the two units
// of a pair); an empty out when the position designates no character or the
// text is empty. BAD_OBJ_VAL (out unchanged) for a lone surrogate met
// before the position.
[[nodiscard]] mivResult mivCharAt(plat::String& out, std::u16string_view text, int32_t position);
// The same, a position from the front within the units noted without a
// surrogate read at once (see mivCountChars).
[[nodiscard]] mivResult mivCharAt(plat::String& out, const plat::String& text, int32_t position);

// Replaces the character at a character position (positions as mivCharAt)
// by the whole replacement (which may be empty or longer). An empty text,
// or a position that designates no character, leaves the text unchanged
// with SUCCESS; BAD_OBJ_VAL (text unchanged) as for mivCharAt.
[[nodiscard]] mivResult mivSetCharAt(plat::String& text, int32_t position, std::u16string_view replacement);
[[nodiscard]] inline mivResult mivSetCharAt(plat::String& text, int32_t position,
                              const plat::String& replacement) {
    return mivSetCharAt(text, position, replacement.View());
}

// Where the character at a position lies, in units: first unit and unit
// count (0 when no character is designated). The common part of mivCharAt
// and mivSetCharAt; BAD_OBJ_VAL as for mivCharAt.
[[nodiscard]] mivResult mivCharUnits(int32_t& first, int32_t& count, std::u16string_view text,
                       int32_t position) noexcept;
