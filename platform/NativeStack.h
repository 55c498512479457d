// The native stack of the calling thread: where it lies, so that code
// which recurses in C++ can stop before the stack runs out.
#pragma once

#include <cstdint>

namespace plat {

struct StackRange {
    uintptr_t low = 0;   // lowest usable address (the stack grows down to it)
    uintptr_t high = 0;  // one past the highest address; 0 when unknown
};

// The stack of the calling thread; {0, 0} when the system does not say.
StackRange CurrentStackRange() noexcept;

}  // namespace plat
