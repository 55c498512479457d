// What the fuzz targets share: the allocator queries of the address
// sanitizer that their memory budgets use. They are declared here rather
// than taken from the sanitizer's header, so that the targets also build as
// plain replay programs (fuzz/replay/ReplayMain.cpp answers them there).
#pragma once

#include <cstddef>

extern "C" {
// Bytes the program has allocated and not freed.
size_t __sanitizer_get_current_allocated_bytes();
// Calls the hooks at every allocation and release (nonzero when installed).
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
}
