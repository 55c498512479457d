// Settings (INI) files, read only: "[section]" lines open sections, "key=value"
// lines give values, lines beginning with ";" or "#" are comments. Section
// and key names compare without regard to ASCII case; values are trimmed of
// surrounding white space and lose one pair of surrounding quotes (double
// or single). The first occurrence of a key in the first section of that
// name wins. The file is UTF-8 (a byte-order mark is skipped); a byte that
// is not valid UTF-8 keeps its value in U+DC80..U+DCFF.
#pragma once

#include <string_view>

#include "platform/String.h"

namespace plat {

// The value of the key; false (value empty) when the file cannot be read or
// has no such key. The file's name is looked up as a fixed name (exact,
// then without regard to case).
bool ReadIniValue(const String& filePath, const String& section, const String& key, String& value);

// The same look-up in a file's bytes already read (UTF-8, a leading
// byte-order mark skipped).
bool FindIniValue(std::string_view text, const String& section, const String& key, String& value);

}  // namespace plat
