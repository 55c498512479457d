// Free operations that edit a string in place. Indexes and counts are in
// UTF-16 units. Where characters are tested against a set, a surrogate pair
// is one character: it is a member when the same two units stand next to
// each other in the set.
#pragma once

#include "platform/String.h"

// Constructs an empty string at the address and returns it; null gives null.
plat::String* qelConstructString(void* address);

// Removes count units from index. Nothing happens when index < 0 or lies at
// or beyond the end; a count reaching past the end cuts the string at index;
// a negative count removes nothing.
void qelStringDelete(plat::String& str, int index, int count);

// Removes everything from index to the end (nothing when index < 0).
void qelStringTruncate(plat::String& str, int index);

// Index of the first occurrence of text at or after from; -1 when absent or
// when text is null. An empty text is found at from. A negative from counts
// as 0; a from beyond the end finds nothing.
int qelStringFind(const plat::String& str, const char16_t* text, int from);
int qelStringFind(const plat::String& str, const plat::String& text, int from);

// Replaces every occurrence of what by with, scanning on after each
// replacement (the inserted text is never searched again). An empty what
// changes nothing.
void qelStringReplaceAll(plat::String& str, const plat::String& what, const plat::String& with);

// When 0 <= index < length: deletes count units at index (a negative count
// deletes nothing), then inserts text there. Otherwise nothing.
void qelStringOverwrite(plat::String& str, int index, int count, const plat::String& text);

// Inserts text at index after fitting it to width: -1 keeps its length, a
// smaller width cuts it (a negative width other than -1 empties it), a
// larger one pads it on the right with pad. An index beyond the end pads the
// string with pad up to index. Nothing when index < 0.
void qelStringInsert(plat::String& str, const plat::String& text, int index, int width,
                     char16_t pad);

// Removes members of the set: mode 'L' leading, 'R' trailing, 'B' both,
// 'A' everywhere; any other mode empties the string. Returns str.
plat::String& qelStringTrim(plat::String& str, char16_t mode, const plat::String& set);

// True when the character starting at text[index] (one unit, or a surrogate
// pair of which text[index] is the high half) is a member of set. `units`
// receives the number of units of that character (1 or 2).
bool qelIsSetMember(std::u16string_view text, int index, std::u16string_view set, int& units);
