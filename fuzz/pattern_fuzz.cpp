// Fuzz target for the pattern matcher: any pattern, subject and stored
// sub-patterns must match or fail within the matcher's bounds, without
// reading outside the texts, and the captures must lie inside the subject.
//
// Input: one options byte (bit 0 capture stack, bit 1 prefix mode), then
// the pattern, the subject and up to four sub-patterns, separated by zero
// bytes. Bytes below 0x80 are themselves; 0x80-0x8F give a high surrogate,
// 0x90-0x9F a low surrogate, the rest characters above U+00A0.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/PatternMatcher.h"
#include "fuzz/FuzzSupport.h"

namespace {

char16_t Unit(uint8_t b) {
    if (b < 0x80) return b;
    if (b < 0x90) return static_cast<char16_t>(0xD83D + (b & 1));
    if (b < 0xA0) return static_cast<char16_t>(0xDE00 + (b & 15));
    return static_cast<char16_t>(0xA0 + (b - 0xA0) * 37);
}

void CheckCaptures(const qelPattern& matcher, int32_t length) {
    Check(matcher.captureStarts != nullptr && matcher.captureLengths != nullptr);
    int n = 0;
    for (; matcher.captureStarts[n]; ++n) {
        Check(n < 10);
        const int32_t* starts = matcher.captureStarts[n];
        const int32_t* lengths = matcher.captureLengths[n];
        Check(lengths != nullptr);
        for (int i = 0; starts[i] != -1; ++i) {
            const int32_t start = starts[i];
            const int32_t size = lengths[i];
            Check(start >= 0 && start <= length);
            Check(size == -1 - start || (size >= 0 && start + size <= length));
        }
    }
    Check(matcher.captureLengths[n] == nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 4096) return 0;
    const uint8_t options = data[0];
    std::vector<std::u16string> parts(1);
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0) {
            if (parts.size() == 6) break;
            parts.emplace_back();
        } else {
            parts.back() += Unit(data[i]);
        }
    }
    parts.resize(std::max<size_t>(parts.size(), 2));

    qelPattern matcher;
    matcher.flags = (options & 1) ? qelPattern::kCaptureStack : 0;
    matcher.mode = (options & 2) ? qelPattern::kModePrefix : qelPattern::kModeWhole;
    matcher.stepLimit = 100000;
    matcher.pattern = parts[0].c_str();
    for (size_t i = 2; i < parts.size(); ++i) matcher.StoreText(parts[i].c_str());
    const std::u16string& subject = parts[1];
    matcher.SetSubject(subject.c_str());

    const char16_t* end = matcher.Match();
    const int32_t length = static_cast<int32_t>(subject.size());
    if (end) {
        Check(!matcher.LimitReached());
        Check(end >= subject.c_str() && end <= subject.c_str() + length);
        if (matcher.mode == qelPattern::kModeWhole) Check(end == subject.c_str() + length);
        CheckCaptures(matcher, length);
    } else {
        Check(matcher.captureStarts == nullptr && matcher.captureLengths == nullptr);
    }

    // The same match again gives the same answer.
    const bool limited = matcher.LimitReached();
    const char16_t* again = matcher.Match();
    Check(again == end && matcher.LimitReached() == limited);
    return 0;
}
