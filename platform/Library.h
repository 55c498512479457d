// Shared libraries: loading, symbol look-up and unloading (the dynamic
// loader of the system). Handles are opaque; null means none.
#pragma once

#include "platform/String.h"

namespace plat {

// Loads the shared library at the path (a "\" separates folders as "/"
// does; the loader's search rules apply to a name without a separator),
// binding all symbols at once and keeping them
// local. Each successful call takes one reference: loading an already
// loaded library returns the same handle. Null when it cannot be loaded;
// a path that names a pipe, a socket or a device is refused without being
// opened. A path names the folders written in it: the loader's own words
// ("$ORIGIN", "$LIB", "$PLATFORM") are not read as other folders.
void* LoadLibrary(const String& path) noexcept;

// The address of the exported symbol, or null.
void* FindLibrarySymbol(void* handle, const char* name) noexcept;

// Drops one reference to the library; unloads it at the last.
void FreeLibrary(void* handle) noexcept;

// The loader's own text for the last LoadLibrary or FindLibrarySymbol that
// failed (a missing file, not a shared object, an unresolved symbol, ...);
// empty after one that succeeded.
String GetLibraryError();

}  // namespace plat
