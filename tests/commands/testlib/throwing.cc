// A custom-command library written in C++ whose commands throw: command 1 a
// std::runtime_error, command 2 an int. The program reports either as the
// command's error instead of ending.
#include <cstdint>
#include <stdexcept>

#include "xmiv/mivlib.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
const char16_t* const kNames[] = {u"ThrowError", u"ThrowInt", nullptr};
const int32_t kOrdinals[] = {1, 2, 0};
}  // namespace

EXPORT int32_t mivGetCCMapping(const char16_t* const** names, const int32_t** ordinals,
                               const char16_t* const*, int32_t, int32_t, int32_t) {
    *names = kNames;
    *ordinals = kOrdinals;
    return 1;
}
EXPORT mivResultCode mivOrdinal_1(mivLibraryApi*) { throw std::runtime_error("thrown by the library"); }
EXPORT mivResultCode mivOrdinal_2(mivLibraryApi*) { throw 42; }
