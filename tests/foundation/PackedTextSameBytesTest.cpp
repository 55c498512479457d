// The packed-text writer must give exactly the bytes of its earlier form,
// which walked every earlier position whose three bytes hash like those
// here. That form is kept below as the reference, and both pack a table of
// inputs and some thousands of generated ones: random bytes, small
// alphabets, long runs, repeated blocks at and around the window's edge,
// and sizes around every limit of the format.
#include "foundation/PackedText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// ------------------------------------------------------------ the reference

uint32_t ReferenceHash3(const uint8_t* p) {
    const uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                       (static_cast<uint32_t>(p[2]) << 16);
    return (v * 2654435761u) >> (32 - 13);
}

// The writer as it was: one chain of positions by a 13-bit hash of their
// three bytes, walked back through the whole window. Returns the block, or
// an empty vector where the writer answers -1 (short header, control area
// beyond 16 bits); controlPart as PackInto gives it.
Bytes ReferencePack(const Bytes& input, int headerKind, uint32_t* controlPart) {
    const uint8_t* s = input.data();
    const uint32_t n = static_cast<uint32_t>(input.size());
    Bytes buffer(qelPackedText::PackBound(n));
    uint8_t* out = buffer.data();
    const uint32_t headerSize = headerKind == 1 ? 2 : 8;
    uint8_t* control = out + headerSize;
    uint8_t* literals = out + headerSize + n + 4;
    uint32_t controlLen = 0;
    uint32_t literalLen = 0;
    uint32_t pending = 0;

    std::vector<uint16_t> chain(8192);
    std::vector<uint32_t> lastPos(8192, 0xFFFFFFFFu);
    uint32_t recorded = 0;

    auto flushLiterals = [&]() {
        if (pending == 0) {
            return;
        }
        const uint32_t v = pending - 1;
        if (pending <= 16) {
            control[controlLen++] = static_cast<uint8_t>(0x10 | v);
        } else {
            control[controlLen++] = static_cast<uint8_t>(v >> 8);
            control[controlLen++] = static_cast<uint8_t>(v & 0xFF);
        }
        pending = 0;
    };

    uint32_t p = 0;
    for (;;) {
        while (recorded <= p && n - recorded > 2) {
            const uint32_t q = recorded++;
            const uint32_t h = ReferenceHash3(s + q);
            const uint32_t prev = lastPos[h];
            const uint32_t distance = prev == 0xFFFFFFFFu ? 0 : q - prev;
            chain[q % 8192] = static_cast<uint16_t>(distance > 4096 ? 0 : distance);
            lastPos[h] = q;
        }
        if (p >= n) {
            flushLiterals();
            break;
        }
        const uint32_t windowStart = p - (p < 4096 ? p : 4096);
        const uint32_t maxHere = n - p < 16 ? n - p : 16;
        uint32_t bestLen = 0;
        uint32_t bestDistance = 0;
        if (maxHere >= 3) {
            uint32_t q = p;
            uint32_t step = chain[p % 8192];
            while (step != 0 && step <= q - windowStart) {
                q -= step;
                step = chain[q % 8192];
                const uint32_t limit = p - q < maxHere ? p - q : maxHere;
                if (limit <= bestLen || s[q + bestLen] != s[p + bestLen]) {
                    continue;
                }
                uint32_t m = 0;
                while (m < limit && s[q + m] == s[p + m]) {
                    ++m;
                }
                if (m <= bestLen) {
                    continue;
                }
                bestLen = m;
                bestDistance = p - q - m;
                if (bestDistance == 0) {
                    if (m == 16) {
                        break;
                    }
                } else if (m > 14) {
                    bestLen = 14;
                    bestDistance = p - q - 14;
                    break;
                } else if (m == 14) {
                    break;
                }
            }
        }
        if (bestLen < 3) {
            bestLen = 0;
            bestDistance = 0;
            if (p >= 2 && maxHere >= 2 && s[p - 2] == s[p] && s[p - 1] == s[p + 1]) {
                bestLen = 2;
            }
        }
        const bool accepted = bestLen > 2 || (bestLen == 2 && bestDistance == 0);
        if (!accepted) {
            literals[literalLen++] = s[p];
            ++pending;
            ++p;
            if (pending >= 4096) {
                flushLiterals();
            }
            continue;
        }
        flushLiterals();
        if (bestDistance == 0) {
            control[controlLen++] = static_cast<uint8_t>(0x20 | (bestLen - 1));
        } else {
            const uint32_t d = bestDistance - 1;
            control[controlLen++] = static_cast<uint8_t>(((bestLen + 1) << 4) | (d >> 8));
            control[controlLen++] = static_cast<uint8_t>(d & 0xFF);
        }
        p += bestLen;
    }

    if (headerKind == 1 && controlLen > 0xFFFF) {
        return {};
    }
    std::memmove(control + controlLen, literals, literalLen);
    const uint32_t blockLen = headerSize + controlLen + literalLen;
    if (headerKind == 1) {
        out[0] = static_cast<uint8_t>(controlLen);
        out[1] = static_cast<uint8_t>(controlLen >> 8);
        *controlPart = 2 + controlLen;
    } else {
        out[0] = 4;
        out[1] = 0;
        for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(controlLen >> (8 * i));
        uint32_t sum = 0;
        for (uint32_t i = 4; i < blockLen; ++i) sum += out[i];
        out[2] = static_cast<uint8_t>(0u - sum);
        out[3] = static_cast<uint8_t>((0u - sum) >> 8);
        *controlPart = 4 + controlLen;
    }
    buffer.resize(blockLen);
    return buffer;
}

Bytes PackNow(const Bytes& input, int headerKind, uint32_t* controlPart) {
    Bytes out(qelPackedText::PackBound(static_cast<uint32_t>(input.size())));
    const int64_t length = qelPackedText::PackInto(input.data(), static_cast<uint32_t>(input.size()), out.data(),
                                                   headerKind, controlPart);
    if (length < 0) {
        return {};
    }
    out.resize(static_cast<size_t>(length));
    return out;
}

// Both header kinds: the same block (or the same refusal) and the same
// control part as the reference. Returns false on the first difference.
bool SameAsReference(const Bytes& input, const std::string& what) {
    for (int headerKind : {2, 1}) {
        uint32_t expectedPart = 0;
        uint32_t part = 0;
        const Bytes expected = ReferencePack(input, headerKind, &expectedPart);
        const Bytes got = PackNow(input, headerKind, &part);
        if (got != expected || (!expected.empty() && part != expectedPart)) {
            ADD_FAILURE() << what << " (" << input.size() << " bytes, header kind " << headerKind
                          << "): the block differs from the reference";
            return false;
        }
    }
    return true;
}

// ------------------------------------------------------------ the inputs

class Random {
public:
    explicit Random(uint32_t seed) : x_(seed) {}
    uint32_t Next() {
        x_ ^= x_ << 13;
        x_ ^= x_ >> 17;
        x_ ^= x_ << 5;
        return x_;
    }
    uint32_t Below(uint32_t bound) { return Next() % bound; }

private:
    uint32_t x_;
};

Bytes RandomBytes(Random& random, uint32_t n, uint32_t alphabet) {
    Bytes out(n);
    for (auto& c : out) c = static_cast<uint8_t>(random.Below(alphabet));
    return out;
}

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// A block of the given length, repeated until n bytes, each copy with a few
// bytes changed: matches that reach exactly to the window's edge and just
// past it when the block is about 4096 bytes long.
Bytes RepeatedBlocks(Random& random, uint32_t block, uint32_t n, uint32_t changes, uint32_t alphabet) {
    const Bytes first = RandomBytes(random, block, alphabet);
    Bytes out;
    while (out.size() < n) {
        Bytes copy = first;
        for (uint32_t i = 0; i < changes; ++i) copy[random.Below(block)] = static_cast<uint8_t>(random.Below(256));
        out.insert(out.end(), copy.begin(), copy.end());
    }
    out.resize(n);
    return out;
}

// Many earlier positions sharing the same first bytes and no more: the
// search's worst case for candidates that never win.
Bytes Fan(uint32_t n, uint32_t shared) {
    Bytes out;
    for (uint32_t i = 0; out.size() < n; ++i) {
        for (uint32_t k = 0; k < shared; ++k) out.push_back(static_cast<uint8_t>('a' + k));
        out.push_back(static_cast<uint8_t>(255 - i % 200));
        out.push_back(static_cast<uint8_t>(i));
        out.push_back(static_cast<uint8_t>(i >> 8));
    }
    out.resize(n);
    return out;
}

TEST(PackedTextSameBytes, TableOfInputs) {
    std::string lines;
    for (int i = 0; lines.size() < 50000; ++i) {
        lines += "v" + std::to_string(i % 300) + " := ( " + std::to_string(i) + " + 3 ) ; s := \"text " +
                 std::to_string(i % 77) + "\" ;\n";
    }
    Bytes wide;
    for (char c : lines.substr(0, 20000)) {
        wide.push_back(static_cast<uint8_t>(c));
        wide.push_back(0);
    }
    Random random(7);
    struct Case {
        std::string name;
        Bytes input;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"one byte", {0x41}},
        {"two bytes", Text("ab")},
        {"two equal bytes", Text("aa")},
        {"three equal bytes", Text("aaa")},
        {"four equal bytes", Text("aaaa")},
        {"abab", Text("abab")},
        {"ababa", Text("ababa")},
        {"abcabc", Text("abcabc")},
        {"abcdXabcd", Text("abcdXabcd")},
        {"xyzxyzxy", Text("xyzxyzxy")},
        {"run of 16", Bytes(16, 'a')},
        {"run of 17", Bytes(17, 'a')},
        {"run of 18", Bytes(18, 'a')},
        {"run of 4096", Bytes(4096, 0)},
        {"run of 4097", Bytes(4097, 0)},
        {"run of 70000", Bytes(70000, 0xFF)},
        {"run of a million", Bytes(1000000, 'x')},
        {"period 2", RepeatedBlocks(random, 2, 20000, 0, 256)},
        {"period 3", RepeatedBlocks(random, 3, 20000, 0, 256)},
        {"period 15", RepeatedBlocks(random, 15, 20000, 0, 256)},
        {"period 16", RepeatedBlocks(random, 16, 20000, 0, 256)},
        {"period 17", RepeatedBlocks(random, 17, 20000, 0, 256)},
        {"period 4095", RepeatedBlocks(random, 4095, 30000, 0, 256)},
        {"period 4096", RepeatedBlocks(random, 4096, 30000, 0, 256)},
        {"period 4097", RepeatedBlocks(random, 4097, 30000, 0, 256)},
        {"period 4098", RepeatedBlocks(random, 4098, 30000, 0, 256)},
        {"period 4099", RepeatedBlocks(random, 4099, 30000, 0, 256)},
        {"period 4110", RepeatedBlocks(random, 4110, 30000, 0, 256)},
        {"period 4112", RepeatedBlocks(random, 4112, 30000, 0, 256)},
        {"period 8192", RepeatedBlocks(random, 8192, 40000, 0, 256)},
        {"period 8193", RepeatedBlocks(random, 8193, 40000, 0, 256)},
        {"blocks of 4096 with changes", RepeatedBlocks(random, 4096, 40000, 20, 4)},
        {"blocks of 4100 with changes", RepeatedBlocks(random, 4100, 40000, 20, 4)},
        {"fan of 3", Fan(30000, 3)},
        {"fan of 5", Fan(30000, 5)},
        {"fan of 9", Fan(30000, 9)},
        {"fan of 13", Fan(30000, 13)},
        {"fan of 14", Fan(30000, 14)},
        {"fan of 16", Fan(30000, 16)},
        {"binary", RandomBytes(random, 100000, 2)},
        {"four values", RandomBytes(random, 100000, 4)},
        {"all values", RandomBytes(random, 100000, 256)},
        {"lines", Text(lines)},
        {"UTF-16 lines", wide},
        {"short header beyond 16 bits", RandomBytes(random, 400000, 3)},
    };
    for (const Case& c : cases) {
        SameAsReference(c.input, c.name);
    }
}

// Sizes around every limit of the format and of the search: the shortest
// inputs, the longest match (16), the longest copy (14), a long literal
// run (4096), the window (4096) and the chains' ring (8192).
TEST(PackedTextSameBytes, SizesAroundEveryLimit) {
    const uint32_t limits[] = {0, 3, 14, 16, 256, 4096, 8192, 16384};
    Random random(11);
    for (uint32_t limit : limits) {
        for (uint32_t delta = 0; delta <= 20; ++delta) {
            for (int side : {-1, 1}) {
                if (side < 0 && delta > limit) continue;
                const uint32_t n = side < 0 ? limit - delta : limit + delta;
                for (uint32_t alphabet : {1u, 2u, 5u, 256u}) {
                    if (!SameAsReference(RandomBytes(random, n, alphabet), "size " + std::to_string(n))) return;
                }
            }
        }
    }
}

// The writer takes positions into its tables in stretches ahead of where it
// searches: inputs that end just before, at and after the end of a stretch
// (stretches of 1024 from where the last match or literal left off) and
// the last 16 bytes that only some levels hold; matches that reach back the
// whole window and the ring's length (8192) when a stretch ends; matches
// that cross a stretch's end, of every length up to the longest.
TEST(PackedTextSameBytes, PositionsTakenAhead) {
    Random random(31);
    for (uint32_t base : {1024u, 2048u, 4096u, 5120u, 8192u, 9216u, 12288u}) {
        for (uint32_t delta : {0u, 1u, 2u, 14u, 15u, 16u, 17u, 31u}) {
            for (int side : {-1, 1}) {
                const uint32_t n = side < 0 ? base - delta : base + delta;
                const std::string what = "size " + std::to_string(n);
                if (!SameAsReference(RandomBytes(random, n, 3), what + ", three values")) return;
                for (uint32_t period : {4095u, 4096u, 4097u, 8191u, 8192u}) {
                    if (!SameAsReference(RepeatedBlocks(random, period, n, 2, 256),
                                         what + ", period " + std::to_string(period)))
                        return;
                }
            }
        }
    }
    // Copies of 1 to 20 bytes from 1 to 5000 bytes back, the copy's start
    // anywhere around the stretches' ends.
    for (uint32_t length = 1; length <= 20; ++length) {
        Bytes input = RandomBytes(random, 20000, 256);
        for (uint32_t at = 1000; at + length < input.size(); at += 1021) {
            const uint32_t back = 1 + random.Below(5000 < at ? 5000 : at);
            for (uint32_t k = 0; k < length; ++k) input[at + k] = input[at - back + k];
        }
        if (!SameAsReference(input, "copies of " + std::to_string(length))) return;
    }
}

// Some thousands of generated inputs of many kinds and lengths.
TEST(PackedTextSameBytes, GeneratedInputs) {
    Random random(2024);
    for (int i = 0; i < 3000; ++i) {
        const uint32_t kind = random.Below(7);
        const uint32_t n = random.Below(i % 10 == 0 ? 20000 : 600);
        Bytes input;
        switch (kind) {
            case 0:  // random bytes over alphabets of 1 to 256 values
                input = RandomBytes(random, n, 1 + random.Below(i % 2 == 0 ? 4 : 256));
                break;
            case 1: {  // runs of random lengths
                while (input.size() < n) {
                    input.insert(input.end(), 1 + random.Below(40), static_cast<uint8_t>(random.Below(3)));
                }
                input.resize(n);
                break;
            }
            case 2:  // short blocks repeated with changes
                input = RepeatedBlocks(random, 1 + random.Below(40), n, random.Below(3), 2 + random.Below(254));
                break;
            case 3: {  // words from a small dictionary
                static const char* const words[] = {"do ", "if ", "then ", " := ", "endif ; ", "x", "xy", "(a + b)",
                                                    "\n", "  ", "seq_append ", "\"text\""};
                std::string text;
                while (text.size() < n) text += words[random.Below(12)];
                input = Text(text);
                break;
            }
            case 4:  // blocks near the window's size, repeated with changes
                input = RepeatedBlocks(random, 4090 + random.Below(12), 9000 + random.Below(6000), random.Below(8),
                                       2 + random.Below(8));
                break;
            case 5:  // shared prefixes of every length
                input = Fan(n + 40, 1 + random.Below(16));
                break;
            default: {  // pieces copied from earlier at random distances and lengths
                input = RandomBytes(random, 64, 256);
                while (input.size() < n) {
                    const uint32_t length = 1 + random.Below(20);
                    const uint32_t back = 1 + random.Below(static_cast<uint32_t>(input.size()));
                    const size_t from = input.size() - back;
                    for (uint32_t k = 0; k < length; ++k) input.push_back(input[from + k]);
                    if (random.Below(4) == 0) input.push_back(static_cast<uint8_t>(random.Below(256)));
                }
                break;
            }
        }
        if (!SameAsReference(input, "input " + std::to_string(i) + " of kind " + std::to_string(kind))) {
            return;
        }
    }
}

}  // namespace
