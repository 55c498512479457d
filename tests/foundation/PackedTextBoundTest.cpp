// The packed-text writer on long inputs where its match search has the most
// to walk (runs of one byte, two alternating bytes, a few bytes repeated with
// small changes, random bytes, bytes whose three-byte groups hash alike): the
// blocks, whose search the writer cuts short on the hardest of them, are
// whole and expand to the input, with both header kinds.
#include "foundation/PackedText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Repeated(const Bytes& part, size_t n) {
    Bytes out;
    while (out.size() < n) out.insert(out.end(), part.begin(), part.end());
    out.resize(n);
    return out;
}

// `shared` bytes "abc..." and then a counter of `counter` bytes: every
// record shares its first bytes with every earlier one in the window and
// rarely more.
Bytes SharedPrefixes(size_t n, uint32_t shared, uint32_t counter) {
    Bytes out;
    for (uint32_t i = 0; out.size() < n; ++i) {
        for (uint32_t k = 0; k < shared; ++k) out.push_back(static_cast<uint8_t>('a' + k));
        for (uint32_t k = 0; k < counter; ++k) out.push_back(static_cast<uint8_t>(i >> (8 * k)));
    }
    out.resize(n);
    return out;
}

// A 16-byte block repeated, one byte of each copy changed at random.
Bytes BlocksWithChanges(size_t n) {
    std::mt19937 random(5);
    const Bytes block = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p'};
    Bytes out;
    while (out.size() < n) {
        Bytes copy = block;
        copy[random() % 16] = static_cast<uint8_t>(random());
        out.insert(out.end(), copy.begin(), copy.end());
    }
    out.resize(n);
    return out;
}

Bytes RandomBytes(size_t n, uint32_t alphabet) {
    std::mt19937 random(9);
    Bytes out(n);
    for (auto& c : out) c = static_cast<uint8_t>(random() % alphabet);
    return out;
}

// Bytes whose three-byte groups at every even position fall in one chain of
// the writer's 13-bit hash of three bytes, and rarely match.
Bytes HashCollisions(size_t n) {
    constexpr uint64_t kFactor = 0x9E3779B97F4A7C15ull;
    auto hash = [](uint64_t v) { return static_cast<uint32_t>((v * kFactor) >> (64 - 13)); };
    const uint32_t target = hash(0x636261);
    std::vector<std::vector<uint16_t>> next(256);
    for (uint32_t v = 0; v < (1u << 24); ++v) {
        if (hash(v) == target) next[v & 0xFF].push_back(static_cast<uint16_t>(v >> 8));
    }
    std::mt19937 random(3);
    Bytes out;
    uint32_t first = 0;
    while (out.size() < n) {
        while (next[first].empty()) first = random() & 0xFF;
        const uint16_t pair = next[first][random() % next[first].size()];
        out.push_back(static_cast<uint8_t>(first));
        out.push_back(static_cast<uint8_t>(pair));
        first = pair >> 8;
    }
    out.resize(n);
    return out;
}

// Packs with the header kind and expands again, which must give the input.
// The short header refuses control areas beyond 16 bits: that refusal is
// the writer's answer, not a fault.
void ExpectRoundTrip(const Bytes& input, int headerKind, const std::string& what) {
    SCOPED_TRACE(what + ", header kind " + std::to_string(headerKind));
    const uint32_t n = static_cast<uint32_t>(input.size());
    Bytes block(qelPackedText::PackBound(n));
    uint32_t controlPart = 0;
    const int64_t length = qelPackedText::PackInto(input.data(), n, block.data(), headerKind, &controlPart);
    if (length < 0) {
        EXPECT_EQ(headerKind, 1);
        return;
    }
    ASSERT_LE(static_cast<uint64_t>(length), block.size());
    const uint32_t blockLength = static_cast<uint32_t>(length);
    ASSERT_EQ(qelPackedText::CheckBlock(block.data(), blockLength, headerKind), static_cast<int64_t>(n));
    Bytes plain(n);
    ASSERT_EQ(qelPackedText::ExpandInto(block.data(), blockLength, headerKind, plain.data(), n),
              static_cast<int64_t>(n));
    EXPECT_TRUE(plain == input);
}

}  // namespace

TEST(PackedTextBound, HardInputsExpandToThemselves) {
    struct Case {
        const char* name;
        Bytes input;
    };
    const size_t n = 1000000;
    const Case cases[] = {
        {"one byte repeated", Bytes(n, 'a')},
        {"two bytes alternating", Repeated({'a', 'b'}, n)},
        {"three bytes shared, two-byte counter", SharedPrefixes(n, 3, 2)},
        {"four bytes shared, two-byte counter", SharedPrefixes(n, 4, 2)},
        {"five bytes shared, three-byte counter", SharedPrefixes(n, 5, 3)},
        {"nine bytes shared, three-byte counter", SharedPrefixes(n, 9, 3)},
        {"thirteen bytes shared, three-byte counter", SharedPrefixes(n, 13, 3)},
        {"blocks with a byte changed", BlocksWithChanges(n)},
        {"random bytes", RandomBytes(n, 256)},
        {"random bytes of two values", RandomBytes(n, 2)},
        {"random bytes of four values", RandomBytes(n, 4)},
        {"bytes hashing alike", HashCollisions(n)},
    };
    for (const Case& c : cases) {
        ExpectRoundTrip(c.input, 2, c.name);
        // The short header (its 16-bit control size may refuse the block).
        ExpectRoundTrip(Bytes(c.input.begin(), c.input.begin() + 400000), 1, c.name);
    }
}
