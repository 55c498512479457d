// Paths at the system boundary. "/" separates folders; a "\" is read as "/"
// so that scripts written with backslashes work. Names cross to the system
// as UTF-8 (stray bytes map losslessly, see String.h).
#pragma once

#include <string>
#include <string_view>

#include "platform/String.h"

namespace plat {

// The platform's longest path (in UTF-16 units) where a buffer is sized.
constexpr int kMaxPath = 4096;

// The one path normalisation: every "\" becomes "/" and runs of "/" become
// one. Nothing else changes (no "." or ".." folding, no trimming).
String NormalizePath(const String& path);

// The normalised path as UTF-8 bytes for system calls.
std::string PathToNative(const String& path);

// A name as the system gave it (UTF-8 bytes) as a string.
String PathFromNative(std::string_view native);

// True for "/" and "\" (both read as the folder separator).
inline bool IsPathSeparator(char16_t ch) noexcept { return ch == u'/' || ch == u'\\'; }

}  // namespace plat
