// How often the execution loop has run a loop's passes at once and worked
// out the steps of such passes (engine/Execute.cpp), counted over the
// process. Lets a test see that a loop's passes ran at once and that the
// steps kept for a body's next entry served it, which the results alone do
// not show.
#pragma once

#include <cstdint>

struct mivPassCounts {
    uint64_t runs = 0;       // runs of passes at once (the kept steps or new ones)
    uint64_t workedOut = 0;  // the passes' steps worked out anew
};
mivPassCounts mivPassCountsSoFar() noexcept;
