// Appending bytes to a file straight through the system, outside the file
// service and its open-file table: safe from any thread, for the few
// messages that a thread other than the engine's must still leave in a log.
#pragma once

#include <cstddef>

#include "platform/String.h"

namespace plat {

// Appends the bytes at the end of the file (a "\" in the path read as "/"),
// creating it (mode 0644) when it is missing, by the rules of the file
// service's writes: a link or a file that another user left in a shared
// folder (such as /tmp) is not followed or taken.
// unit: the size of the file's code unit (2 for UTF-16); a piece of a unit
// that an earlier, cut-short write left at the end is dropped first, so the
// bytes start on a unit boundary. False when the file cannot be opened or
// not every byte was written.
bool AppendFileAlone(const String& path, const void* bytes, size_t size, size_t unit = 1);

}  // namespace plat
