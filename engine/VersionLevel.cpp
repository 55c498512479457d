/*
 * Holds the one version-level instance; Set stores a level and clamps its sub-value.
 */
#include "engine/VersionLevel.h"

mivVersionLevel mivTheVersionLevel;

mivVersionLevel::~mivVersionLevel() = default;

void mivVersionLevel::Set(int32_t level, int32_t value) noexcept {
    level_ = level;
    if (level == 2)
        subValue_ = (value == 0 || value == 1) ? value : 1;
    else
        subValue_ = 0;
}
