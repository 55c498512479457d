// The language version level that the running program declares: a level
// and a sub-value, set once at start-up from the program's file version by
// the application shell. The engine only records it.
#pragma once

#include <cstdint>

class mivVersionLevel {
public:
    constexpr mivVersionLevel() noexcept = default;
    virtual ~mivVersionLevel();

    // Stores the level as given and the sub-value clamped by level: level 2
    // keeps a sub-value of 0 or 1 (any other becomes 1); every other level
    // stores 0.
    void Set(int32_t level, int32_t value) noexcept;

    int32_t GetLevel() const noexcept { return level_; }
    int32_t GetSubValue() const noexcept { return subValue_; }

private:
    int32_t reserved_ = 0;
    int32_t level_ = 0;
    int32_t subValue_ = 0;
};

// The deliverable's one instance (all fields 0 until the shell sets it).
extern mivVersionLevel mivTheVersionLevel;
