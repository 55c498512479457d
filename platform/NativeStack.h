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

// The part of a stack of `size` bytes that code which recurses keeps free
// below it: a quarter of the stack, at least `least`, but never more than
// half of it, so a small stack (ulimit -s 256) still leaves half for the
// recursion instead of none.
uintptr_t StackReserve(uintptr_t size, uintptr_t least) noexcept;

// The bytes of the calling thread's stack left between the caller's frame
// and the reserve of StackReserve; UINTPTR_MAX when the stack is not known.
uintptr_t StackRoomAboveReserve(uintptr_t least) noexcept;

}  // namespace plat
