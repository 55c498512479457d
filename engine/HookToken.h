// mivHookToken: one emitted object as a run of them reaches the hooks
// (mivCompileContext::TokenRunHook) and a writer that takes them in runs.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/Object.h"

struct mivHookToken {
    uint32_t code;    // the creation code (mivCreate)
    uint32_t length;  // a string's (STR) units, zeros included; else 0
    mivValue value;   // as mivCompileContext::Emit takes it

    // The text of a string token (STR), a zero unit after it.
    std::u16string_view Text() const noexcept { return {value.As<const char16_t>(), length}; }
};
