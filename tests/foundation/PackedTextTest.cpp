/*
 * Tests qelPackedText's block format from several sides. Golden inputs fix either the whole block
 * or its control and literal areas. Two reference packers written here, a direct window scan and a
 * walk of per-byte chains, must match the packer byte for byte. CheckBlock and ExpandInto must
 * refuse malformed or cut-off blocks, and Pack and Unpack are run in place on a qelByteBuffer with
 * the header kind taken from qelPackSettings. A long-header block is a version byte, a zero byte,
 * a 16-bit checksum and a 32-bit little-endian control size, followed by the control area and then
 * the literal area; a short-header block has only a 16-bit control size before the two areas.
 */
#include "foundation/PackedText.h"

#include "foundation/ByteBuffer.h"
#include "foundation/Utilities.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes FromText(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Packs with the span algorithm; also returns the control part result.
Bytes PackSpan(const Bytes& input, int headerKind = 2, uint32_t* controlPart = nullptr) {
    // The output is sized by PackBound before PackInto writes into it, and the control part comes
    // back through part.
    Bytes out(qelPackedText::PackBound(static_cast<uint32_t>(input.size())));
    uint32_t part = 0;
    const int64_t len = qelPackedText::PackInto(input.data(), static_cast<uint32_t>(input.size()),
                                                out.data(), headerKind, &part);
    EXPECT_GE(len, 0);
    // A negative length, as the short header gives for a control area beyond 16 bits, yields an
    // empty vector after the failed EXPECT.
    out.resize(len < 0 ? 0 : static_cast<size_t>(len));
    if (controlPart != nullptr) {
        *controlPart = part;
    }
    return out;
}

// The packer's first form, which walked every earlier position holding the
// same byte: the packer must keep producing exactly its bytes. Short header.
Bytes ReferencePackShort(const Bytes& input) {
    const uint8_t* s = input.data();
    const uint32_t n = static_cast<uint32_t>(input.size());
    // 2n + 16 bytes covers the staging layout: the literals start at 2 + n + 4 and take at most n
    // bytes.
    Bytes buffer(static_cast<size_t>(n) * 2 + 16);
    uint8_t* out = buffer.data();

    const uint32_t headerSize = 2;
    uint8_t* control = out + headerSize;
    // Literals are staged behind the largest possible control area and moved
    // down behind the real one at the end.
    uint8_t* literals = out + headerSize + n + 4;
    uint32_t controlLen = 0;
    uint32_t literalLen = 0;
    uint32_t pending = 0;  // literal bytes not yet covered by a run token

    // chain[q % 8192]: distance back from q to the previous position holding
    // the same byte, 0 for none (or for one too far back to be used).
    uint16_t chain[8192u];
    // Per byte value, the latest recorded position holding it, or -1 until one is seen.
    int64_t lastPos[256];
    for (int64_t& entry : lastPos) {
        entry = -1;
    }
    uint32_t recorded = 0;  // positions below this are in the tables

    auto flushLiterals = [&]() noexcept {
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
        // Positions up to and including p are recorded before the search, so chain[p % 8192]
        // already leads to the nearest earlier same byte; the ring of 8192 is twice the 4096-byte
        // window, so no slot still in reach has been overwritten.
        while (recorded <= p && recorded < n) {
            const uint32_t q = recorded++;
            const int64_t prev = lastPos[s[q]];
            const int64_t distance = prev < 0 ? 0 : static_cast<int64_t>(q) - prev;
            // A distance over 4096 is stored as 0, which ends any walk there; every kept distance
            // fits in the uint16_t slot.
            chain[q % 8192u] = static_cast<uint16_t>(distance > 4096u ? 0 : distance);
            lastPos[s[q]] = q;
        }
        if (p >= n) {
            flushLiterals();
            break;
        }

        // Longest match among the earlier positions with the same byte, the
        // nearest first; only a strictly longer match replaces the best.
        const uint32_t windowStart = p - (p < 4096u ? p : 4096u);
        // A match is capped at 16 bytes and at the bytes left; with 2 bytes left only a repeat of
        // 2 can still be taken.
        const uint32_t maxHere = n - p < 16u ? n - p : 16u;
        uint32_t bestLen = 0;
        uint32_t bestDistance = 0;
        uint32_t q = p;
        uint32_t step = chain[p % 8192u];
        // The walk stops at a 0 step (no earlier same byte in reach) or when the step would pass
        // windowStart, so q never falls more than 4096 back.
        while (step != 0 && step <= q - windowStart) {
            q -= step;
            step = chain[q % 8192u];
            // limit also stops at p - q, so the source never overlaps p; in "abcabcabc" with p = 6
            // and q = 3 it is 3.
            uint32_t limit = p - q < maxHere ? p - q : maxHere;
            // A candidate can only win with a longer match, which needs the
            // byte just behind the present best to agree.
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
            // bestDistance is the gap between the source's end and p. A gap of 0 becomes a repeat
            // token (0x20 | len - 1, up to 16). Any other gap needs a copy token whose high nibble
            // holds len + 1, so it allows at most 14 and its first byte is 0x40 or more, while
            // runs start 0x0_ or 0x1_ and repeats 0x2_.
            if (bestDistance == 0) {
                if (m == 16u) {
                    break;
                }
            } else if (m > 14u) {
                // Cutting the match to 14 moves the source's end back, so the gap grows by m - 14;
                // the search stops because no copy can be longer.
                bestLen = 14u;
                bestDistance = p - q - 14u;
                break;
            } else if (m == 14u) {
                break;
            }
        }

        // A match of 3 or more is always taken and one of 2 only as a repeat (gap 0); anything
        // shorter makes p a literal.
        const bool accepted = bestLen > 2 || (bestLen == 2 && bestDistance == 0);
        if (!accepted) {
            literals[literalLen++] = s[p];
            ++pending;
            ++p;
            // A run is flushed at 4096, the most the two-byte run token holds: pending - 1 = 4095
            // gives 0x0F 0xFF, and runs of 17 and up always start with a byte below 0x10.
            if (pending >= 4096u) {
                flushLiterals();
            }
            continue;
        }
        flushLiterals();
        // The pending run is written before the match token, so tokens stay in input order.
        if (bestDistance == 0) {
            control[controlLen++] = static_cast<uint8_t>(0x20 | (bestLen - 1));
        } else {
            const uint32_t d = bestDistance - 1;
            control[controlLen++] = static_cast<uint8_t>(((bestLen + 1) << 4) | (d >> 8));
            control[controlLen++] = static_cast<uint8_t>(d & 0xFF);
        }
        p += bestLen;
    }

    std::memmove(control + controlLen, literals, literalLen);
    // The short header is the control size in two little-endian bytes; the control part of this
    // layout is 2 + controlLen.
    out[0] = static_cast<uint8_t>(controlLen);
    out[1] = static_cast<uint8_t>(controlLen >> 8);
    buffer.resize(headerSize + controlLen + literalLen);
    return buffer;
}

// Expands a block; false when it is refused.
bool UnpackSpan(const Bytes& block, Bytes& result, int headerKind = 2) {
    // CheckBlock gives the expanded size, or a negative value on refusal. The result is prefilled
    // with 0xCC, so bytes that ExpandInto leaves unwritten show up in the comparison.
    const int64_t n = qelPackedText::CheckBlock(block.data(), static_cast<uint32_t>(block.size()), headerKind);
    if (n < 0) {
        return false;
    }
    result.assign(static_cast<size_t>(n), 0xCC);
    const int64_t got = qelPackedText::ExpandInto(block.data(), static_cast<uint32_t>(block.size()), headerKind,
                                                  result.data(), static_cast<uint32_t>(n));
    EXPECT_EQ(got, n);
    return got == n;
}

// A long-header block with the given control and literal areas and a correct
// checksum.
Bytes MakeBlock(const Bytes& control, const Bytes& literals, uint8_t version = 4) {
    // Bytes 2 and 3 stay zero while Checksum runs over the whole block and are filled in
    // afterwards; byte 1 stays zero, as the header checks require.
    Bytes block = {version, 0, 0, 0};
    const uint32_t size = static_cast<uint32_t>(control.size());
    for (int i = 0; i < 4; ++i) {
        block.push_back(static_cast<uint8_t>(size >> (8 * i)));
    }
    block.insert(block.end(), control.begin(), control.end());
    block.insert(block.end(), literals.begin(), literals.end());
    const uint16_t sum = qelPackedText::Checksum(block.data(), static_cast<uint32_t>(block.size()));
    block[2] = static_cast<uint8_t>(sum);
    block[3] = static_cast<uint8_t>(sum >> 8);
    return block;
}

Bytes ControlArea(const Bytes& block) {
    // The size is read as 32-bit little-endian from bytes 4 to 7; block[7] is widened first so the
    // shift by 24 stays unsigned.
    uint32_t size = block[4] | (block[5] << 8) | (block[6] << 16) | (static_cast<uint32_t>(block[7]) << 24);
    return Bytes(block.begin() + 8, block.begin() + 8 + size);
}

Bytes LiteralArea(const Bytes& block) {
    return Bytes(block.begin() + 8 + ControlArea(block).size(), block.end());
}

// A straightforward model of the compressor, searching the window directly
// instead of through the chain tables; the real one must agree byte for byte.
Bytes ReferencePack(const Bytes& s) {
    const uint32_t n = static_cast<uint32_t>(s.size());
    Bytes control;
    Bytes literals;
    uint32_t pending = 0;
    auto flush = [&] {
        if (pending == 0) return;
        if (pending <= 16) {
            control.push_back(static_cast<uint8_t>(0x10 | (pending - 1)));
        } else {
            control.push_back(static_cast<uint8_t>((pending - 1) >> 8));
            control.push_back(static_cast<uint8_t>((pending - 1) & 0xFF));
        }
        pending = 0;
    };
    uint32_t p = 0;
    while (p < n) {
        const uint32_t w = p < 4096 ? p : 4096;
        uint32_t bestLen = 0;
        uint32_t bestD = 0;
        // Scanning down from p - 1 visits candidates nearest first, the same order as the chain
        // walk, and only a strictly longer match wins, so both keep the nearest of equal matches.
        for (int64_t q = static_cast<int64_t>(p) - 1; q >= static_cast<int64_t>(p - w); --q) {
            if (s[q] != s[p]) continue;
            uint32_t m = 0;
            while (m < 16 && q + m < p && p + m < n && s[q + m] == s[p + m]) ++m;
            if (m <= bestLen) continue;
            bestLen = m;
            bestD = p - static_cast<uint32_t>(q) - m;
            if (bestD == 0) {
                if (m == 16) break;
            } else if (m > 14) {
                bestLen = 14;
                bestD = p - static_cast<uint32_t>(q) - 14;
                break;
            } else if (m == 14) {
                break;
            }
        }
        if (bestLen < 2 || (bestLen == 2 && bestD > 0)) {
            literals.push_back(s[p]);
            ++pending;
            ++p;
            if (pending == 4096) flush();
            continue;
        }
        flush();
        if (bestD == 0) {
            control.push_back(static_cast<uint8_t>(0x20 | (bestLen - 1)));
        } else {
            control.push_back(static_cast<uint8_t>(((bestLen + 1) << 4) | ((bestD - 1) >> 8)));
            control.push_back(static_cast<uint8_t>((bestD - 1) & 0xFF));
        }
        p += bestLen;
    }
    flush();
    return MakeBlock(control, literals);
}

// Deterministic pseudo-random bytes over a small alphabet (many matches).
Bytes PseudoRandom(uint32_t n, uint32_t seed, uint32_t alphabet) {
    Bytes out(n);
    uint32_t x = seed;
    for (uint32_t i = 0; i < n; ++i) {
        // A linear congruential step whose bits 16 and up are reduced modulo the alphabet.
        x = x * 1664525u + 1013904223u;
        out[i] = static_cast<uint8_t>((x >> 16) % alphabet);
    }
    return out;
}

// Bytes in which the compressor finds no acceptable match: no 3-byte group
// repeats and no pair follows itself.
Bytes Unmatchable(uint32_t n) {
    Bytes out;
    // One flag for each of the 2^24 three-byte groups already placed.
    std::vector<bool> seen(1u << 24);
    uint32_t x = 12345;
    while (out.size() < n) {
        x = x * 1103515245u + 12345u;
        const uint8_t c = static_cast<uint8_t>(x >> 16);
        const size_t k = out.size();
        // A byte equal to its predecessor is skipped; a rejected candidate still advances x, so
        // the next try differs.
        if (k >= 1 && out[k - 1] == c) continue;
        if (k >= 3 && out[k - 3] == out[k - 1] && out[k - 2] == c) continue;  // a b a b
        if (k >= 2) {
            // Every new three-byte group must be unseen, so no 3-byte match exists anywhere.
            // Together with the a b a b check, no 2-byte repeat is found either, and every byte
            // ends up a literal.
            const uint32_t key = (out[k - 2] << 16) | (out[k - 1] << 8) | c;
            if (seen[key]) continue;
            seen[key] = true;
        }
        out.push_back(c);
    }
    return out;
}

// ---------------------------------------------------------------- golden

struct GoldenCase {
    const char* name;
    Bytes input;
    Bytes expected;    // whole block, or empty to check only the areas below
    Bytes control;
    Bytes literals;
};

std::vector<GoldenCase> GoldenCases() {
    // Twenty distinct bytes 0 to 19 hold no match: one run of 20, above 16, so two bytes 0x00 and
    // 19 = 0x13.
    Bytes counting(20);
    for (uint8_t i = 0; i < 20; ++i) counting[i] = i;
    Bytes countingControl = {0x00, 0x13};
    // AbcTwice: run 0x12 covers 3 bytes and 0x22 repeats 3; bytes 4 onward sum to 0x15C, and
    // 0xFEA4 is 0x10000 - 0x15C. SixteenA: p 0 and 1 stay literals, because one byte back gives
    // only a 1-byte match; repeats of 2, 4 and 8 follow at p 2, 4 and 8, each doubling what lies
    // before. XyzRefusedPair: at p 6 the best is "xy" 3 back with gap 1, a refused 2-byte copy, so
    // both bytes end as a run.
    return {
        {"Empty", {}, {0x04, 0, 0, 0, 0, 0, 0, 0}, {}, {}},
        {"AbcTwice", FromText("abcabc"), {0x04, 0x00, 0xA4, 0xFE, 0x02, 0, 0, 0, 0x12, 0x22, 0x61, 0x62, 0x63}, {}, {}},
        {"SixteenA", Bytes(16, 'a'), {0x04, 0x00, 0xBE, 0xFE, 0x04, 0, 0, 0, 0x11, 0x21, 0x23, 0x27, 0x61, 0x61}, {}, {}},
        {"AbcThrice", FromText("abcabcabc"), {}, {0x12, 0x22, 0x22}, FromText("abc")},
        {"XyzRefusedPair", FromText("xyzxyzxy"), {}, {0x12, 0x22, 0x11}, FromText("xyzxy")},
        {"LongLiteralRun", counting, {}, countingControl, counting},
    };
}

TEST(PackedTextGolden, PackGivesTheSpecifiedBytes) {
    for (const GoldenCase& c : GoldenCases()) {
        SCOPED_TRACE(c.name);
        const Bytes block = PackSpan(c.input);
        if (!c.expected.empty()) {
            EXPECT_EQ(block, c.expected);
        } else {
            EXPECT_EQ(ControlArea(block), c.control);
            EXPECT_EQ(LiteralArea(block), c.literals);
        }
        Bytes back;
        // Each golden block must also expand back to its input.
        ASSERT_TRUE(UnpackSpan(block, back));
        EXPECT_EQ(back, c.input);
    }
}

TEST(PackedTextGolden, ControlPartIsSizeFieldPlusControlArea) {
    // The control part is the 4-byte size field plus the control area: 0, 2 and 4 control bytes
    // for these three inputs.
    uint32_t part = 0;
    PackSpan({}, 2, &part);
    EXPECT_EQ(part, 4u);
    PackSpan(FromText("abcabc"), 2, &part);
    EXPECT_EQ(part, 6u);
    PackSpan(Bytes(16, 'a'), 2, &part);
    EXPECT_EQ(part, 8u);
}

TEST(PackedTextGolden, LiteralRunStopsAt4096) {
    // 4100 unmatched bytes give a full run of 4096 (0x0F 0xFF) and then a run of 4 (0x13).
    const Bytes input = Unmatchable(4100);
    const Bytes block = PackSpan(input);
    EXPECT_EQ(ControlArea(block), (Bytes{0x0F, 0xFF, 0x13}));
    EXPECT_EQ(LiteralArea(block), input);
    EXPECT_EQ(ReferencePack(input), block);

    // With exactly 4096 bytes, the flush at the limit leaves nothing pending, so no further run
    // token follows.
    const Bytes exact = Unmatchable(4096);
    EXPECT_EQ(ControlArea(PackSpan(exact)), (Bytes{0x0F, 0xFF}));
}

TEST(PackedTextGolden, CopyTokenLayout) {
    // "abcdXabcd": the 4 bytes abcd match 4 back at D = 1.
    const Bytes block = PackSpan(FromText("abcdXabcd"));
    // literal run 5, copy of 4 with D = 1: ((4 + 1) << 4) | 0, 0.
    EXPECT_EQ(ControlArea(block), (Bytes{0x14, 0x50, 0x00}));
    EXPECT_EQ(LiteralArea(block), FromText("abcdX"));
}

TEST(PackedTextGolden, ShortHeaderKind) {
    uint32_t part = 0;
    // Short header: control size 2 in two bytes, then the areas; the control part is 2 + 2 = 4.
    const Bytes block = PackSpan(FromText("abcabc"), 1, &part);
    EXPECT_EQ(block, (Bytes{0x02, 0x00, 0x12, 0x22, 0x61, 0x62, 0x63}));
    EXPECT_EQ(part, 4u);
    Bytes back;
    ASSERT_TRUE(UnpackSpan(block, back, 1));
    EXPECT_EQ(back, FromText("abcabc"));
    // A short-header block is no long-header block.
    EXPECT_FALSE(UnpackSpan(block, back, 2));
}

// ------------------------------------------------------- agreement with model

TEST(PackedTextModel, AgreesWithDirectWindowSearch) {
    struct Case {
        uint32_t n, seed, alphabet;
    };
    const Case cases[] = {
        {1, 1, 256}, {2, 2, 1}, {3, 3, 2}, {100, 4, 2}, {1000, 5, 3}, {5000, 6, 4},
        {9000, 7, 16}, {20000, 8, 2}, {20000, 9, 200}, {13000, 10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "n=" << c.n << " alphabet=" << c.alphabet);
        const Bytes input = PseudoRandom(c.n, c.seed, c.alphabet);
        const Bytes block = PackSpan(input);
        EXPECT_EQ(block, ReferencePack(input));
        Bytes back;
        ASSERT_TRUE(UnpackSpan(block, back));
        EXPECT_EQ(back, input);
    }
}

TEST(PackedTextModel, AgreesOnTextWithDistantRepeats) {
    // Repeats more than a window apart must not be used; repeats inside it are.
    std::string text;
    for (int i = 0; i < 600; ++i) {
        // i * 7919 % 1000 revisits line numbers out of order, so the same line text recurs at
        // varying distances, some farther back than the 4096-byte window.
        text += "line " + std::to_string(i * 7919 % 1000) + " of the script; ";
    }
    const Bytes input = FromText(text);
    const Bytes block = PackSpan(input);
    EXPECT_EQ(block, ReferencePack(input));
    // Being under half the input shows that the repeats within the window are used.
    EXPECT_LT(block.size(), input.size() / 2);
    Bytes back;
    ASSERT_TRUE(UnpackSpan(block, back));
    EXPECT_EQ(back, input);
}

TEST(PackedTextModel, RoundTripsAnyBytes) {
    std::vector<Bytes> inputs = {
        Bytes(1, 0), Bytes(70000, 0), Bytes(70001, 0xFF), PseudoRandom(100000, 42, 256),
        PseudoRandom(50000, 43, 3), Unmatchable(9000),
    };
    Bytes mixed = PseudoRandom(30000, 44, 256);
    // Zeroing every 37th byte plants short matches among random bytes.
    for (size_t i = 0; i < mixed.size(); i += 37) mixed[i] = 0;
    inputs.push_back(mixed);
    for (const Bytes& input : inputs) {
        const Bytes block = PackSpan(input);
        Bytes back;
        ASSERT_TRUE(UnpackSpan(block, back));
        EXPECT_EQ(back, input);
        uint32_t part = 0;
        // The short-header round trip is checked only when a block came back.
        const Bytes shortBlock = PackSpan(input, 1, &part);
        if (!shortBlock.empty()) {
            ASSERT_TRUE(UnpackSpan(shortBlock, back, 1));
            EXPECT_EQ(back, input);
        }
    }
}

TEST(PackedTextModel, ShortHeaderRefusesAControlAreaBeyond16Bits) {
    // 70000 unmatched bytes need more than 65535 control bytes only when the
    // runs are short; random bytes over a tiny alphabet give many tokens.
    const Bytes input = PseudoRandom(400000, 77, 3);
    Bytes out(qelPackedText::PackBound(static_cast<uint32_t>(input.size())));
    uint32_t part = 0;
    const int64_t longLen =
        qelPackedText::PackInto(input.data(), static_cast<uint32_t>(input.size()), out.data(), 2, &part);
    ASSERT_GT(longLen, 0);
    // part - 4 is the control area's size; it must pass 0xFFFF for the refusal below to be the
    // case under test.
    ASSERT_GT(part - 4, 0xFFFFu);
    EXPECT_EQ(qelPackedText::PackInto(input.data(), static_cast<uint32_t>(input.size()), out.data(), 1, &part),
              -1);
}

// ------------------------------------------------------------------ refusal

TEST(PackedTextUnpack, HeaderChecks) {
    const Bytes good = PackSpan(FromText("abcabc"));
    struct Case {
        const char* name;
        size_t offset;
        int delta;
    };
    // Each case shifts one byte of a valid long-header block. Version 4 + 4 = 8 and 4 - 1 = 3 are
    // out of range, byte 1 must stay 0, the checksum no longer matches, a control size of 2 + 10
    // runs past the block, and changing byte 9 (the 0x22 token) breaks the checksum.
    const Case cases[] = {
        {"version 8", 0, 4},       {"version 3", 0, -1}, {"byte 1 is 1", 1, 1},
        {"checksum + 1", 2, 1},    {"checksum - 1", 2, -1}, {"control size too big", 4, 10},
        {"payload byte changed", 9, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes block = good;
        block[c.offset] = static_cast<uint8_t>(block[c.offset] + c.delta);
        Bytes back;
        EXPECT_FALSE(UnpackSpan(block, back));
        EXPECT_EQ(qelPackedText::CheckBlock(block.data(), static_cast<uint32_t>(block.size()), 2), -1);
    }
    Bytes back;
    // Inputs shorter than the 8-byte long header or the 2-byte short header are refused.
    EXPECT_FALSE(UnpackSpan(Bytes{4, 0, 0, 0, 0, 0, 0}, back));  // 7 bytes
    EXPECT_FALSE(UnpackSpan(Bytes{}, back));
    EXPECT_FALSE(UnpackSpan(Bytes{0x05}, back, 1));
}

TEST(PackedTextUnpack, AcceptsVersions4To7) {
    for (uint8_t version = 4; version <= 7; ++version) {
        Bytes block = PackSpan(FromText("abcabc"));
        block[0] = version;  // byte 0 is outside the checksum
        Bytes back;
        ASSERT_TRUE(UnpackSpan(block, back)) << int(version);
        EXPECT_EQ(back, FromText("abcabc"));
    }
}

TEST(PackedTextUnpack, ChecksumOf0x8000IsAccepted) {
    Bytes literals(128, 0xFF);
    literals.push_back(0x80);  // 128 * 255 + 128 = 0x8000
    // The expected checksum bytes 0x00 and 0x80 are checked first; with no control bytes, the
    // block expands to nothing.
    const Bytes block = MakeBlock({}, literals);
    EXPECT_EQ(block[2], 0x00);
    EXPECT_EQ(block[3], 0x80);
    Bytes back;
    ASSERT_TRUE(UnpackSpan(block, back));
    EXPECT_TRUE(back.empty());
}

TEST(PackedTextUnpack, TokensOutsideTheBlockAreRefused) {
    struct Case {
        const char* name;
        Bytes control;
        Bytes literals;
        bool accepted;
        Bytes output;
    };
    // 0x13 is a run of 4 over 3 literals, and 0x00 0x10 is a run of 17 over 16. 0x21 repeats 2
    // bytes when only 1 is out. 0x40 0x00 copies 3 bytes with gap 1, so after 3 output bytes it
    // would start at -1 and after 4 at 0. A token missing its second byte is cut off, and the long
    // run 0x00 0x05 is expected to put out nothing.
    const std::vector<Case> cases = {
        {"short run beyond literals", {0x13}, FromText("abc"), false, {}},
        {"long run beyond literals", {0x00, 0x10}, Bytes(16, 'x'), false, {}},
        {"long run cut off", {0x10, 0x00}, FromText("a"), false, {}},
        {"repeat before start", {0x10, 0x21}, FromText("a"), false, {}},
        {"repeat of exact output", {0x11, 0x21}, FromText("ab"), true, FromText("abab")},
        {"copy before start", {0x12, 0x40, 0x00}, FromText("abc"), false, {}},
        {"copy reaching exact start", {0x13, 0x40, 0x00}, FromText("abcd"), true, FromText("abcdabc")},
        {"copy cut off", {0x12, 0x40}, FromText("abc"), false, {}},
        {"long run below 17 copies nothing", {0x00, 0x05, 0x10}, FromText("a"), true, FromText("a")},
        {"unused literals are ignored", {0x10}, FromText("ab"), true, FromText("a")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes block = MakeBlock(c.control, c.literals);
        Bytes back;
        EXPECT_EQ(UnpackSpan(block, back), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(back, c.output);
        }
    }
}

TEST(PackedTextUnpack, ExpandIntoRefusesASmallOutput) {
    const Bytes block = PackSpan(FromText("abcabc"));
    Bytes out(5);
    // The output must hold all 6 bytes; 5 bytes of room or a null output both give -1.
    EXPECT_EQ(qelPackedText::ExpandInto(block.data(), static_cast<uint32_t>(block.size()), 2, out.data(), 5), -1);
    EXPECT_EQ(qelPackedText::ExpandInto(block.data(), static_cast<uint32_t>(block.size()), 2, nullptr, 6), -1);
}

TEST(PackedTextUnpack, ExpansionIsBoundedByTheControlArea) {
    // 100000 repeat tokens of 16 bytes expand to 1.6 MB and no more.
    Bytes control(100000, 0x2F);
    // 0x0F 0xFF first puts out 4096 literals, so every 16-byte repeat that follows has bytes
    // before it.
    control.insert(control.begin(), {0x0F, 0xFF});
    const Bytes block = MakeBlock(control, Bytes(4096, 'z'));
    EXPECT_EQ(qelPackedText::CheckBlock(block.data(), static_cast<uint32_t>(block.size()), 2),
              4096 + 100000 * 16);
}

// ------------------------------------------------------- buffer operations

// Selects a header kind for one test and restores the previous one.
class HeaderKindScope {
public:
    // The kind is saved here and written back in the destructor, so an ASSERT that leaves the test
    // early still restores the setting for later tests.
    explicit HeaderKindScope(int32_t kind) : saved_(qelPackSettings::Instance().headerKind) {
        qelPackSettings::Instance().headerKind = kind;
    }
    ~HeaderKindScope() { qelPackSettings::Instance().headerKind = saved_; }

private:
    int32_t saved_;
};

Bytes Content(const qelByteBuffer& buffer) {
    const uint8_t* p = buffer.GetBytes();
    // A buffer without storage reads as empty.
    return p == nullptr ? Bytes() : Bytes(p, p + buffer.GetLength());
}

void Fill(qelByteBuffer& buffer, const Bytes& bytes) {
    // Free first, so a reused buffer holds only these bytes.
    buffer.Free();
    buffer.AppendBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

TEST(PackedTextBuffer, PackAndUnpackInPlace) {
    HeaderKindScope kind(2);
    qelByteBuffer buffer;
    Fill(buffer, FromText("abcabc"));
    buffer.growStep = 64;
    // Pack returns the control part (6 here), replaces the content with the block and keeps
    // growStep.
    EXPECT_EQ(qelPackedText::Pack(buffer), 6);
    EXPECT_EQ(Content(buffer), (Bytes{0x04, 0x00, 0xA4, 0xFE, 0x02, 0, 0, 0, 0x12, 0x22, 0x61, 0x62, 0x63}));
    // The two bytes past the 13-byte block are expected to be zero.
    EXPECT_EQ(buffer.GetBytes()[13], 0);
    EXPECT_EQ(buffer.GetBytes()[14], 0);
    EXPECT_EQ(buffer.growStep, 64u);

    EXPECT_EQ(qelPackedText::Unpack(buffer), 6);
    EXPECT_EQ(Content(buffer), FromText("abcabc"));
    // After Unpack, the capacity is exactly the expanded length and two zero bytes follow it.
    EXPECT_EQ(buffer.GetCapacity(), 6u);
    EXPECT_EQ(buffer.GetBytes()[6], 0);
    EXPECT_EQ(buffer.GetBytes()[7], 0);
    EXPECT_EQ(buffer.growStep, 64u);
}

TEST(PackedTextBuffer, EmptyBuffer) {
    HeaderKindScope kind(2);
    qelByteBuffer buffer;
    // Packing nothing still gives the 8-byte header and a control part of 4.
    EXPECT_EQ(qelPackedText::Pack(buffer), 4);
    EXPECT_EQ(Content(buffer), (Bytes{4, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(qelPackedText::Unpack(buffer), 0);
    EXPECT_EQ(buffer.GetLength(), 0u);
    // An empty unpacked buffer still has storage, followed by two zero bytes.
    ASSERT_NE(buffer.GetBytes(), nullptr);
    EXPECT_EQ(buffer.GetBytes()[0], 0);
    EXPECT_EQ(buffer.GetBytes()[1], 0);
}

TEST(PackedTextBuffer, RefusedBlockLeavesTheBufferUnchanged) {
    HeaderKindScope kind(2);
    // Plain text, an empty buffer, a run past the literals and a 16-byte repeat after one byte
    // must all be refused without moving, resizing or changing the buffer.
    const std::vector<Bytes> refused = {
        FromText("plain script text, not packed"),
        {},
        MakeBlock({0x13}, FromText("ab")),           // literal run beyond the area
        MakeBlock({0x10, 0x2F}, FromText("a")),      // repeat before the start
    };
    for (const Bytes& bytes : refused) {
        qelByteBuffer buffer;
        Fill(buffer, bytes);
        const uint8_t* data = buffer.GetBytes();
        const uint32_t capacity = buffer.GetCapacity();
        EXPECT_EQ(qelPackedText::Unpack(buffer), -1);
        EXPECT_EQ(buffer.GetBytes(), data);
        EXPECT_EQ(buffer.GetCapacity(), capacity);
        EXPECT_EQ(Content(buffer), bytes);
    }
}

TEST(PackedTextBuffer, ShortHeaderFromSettings) {
    HeaderKindScope kind(1);
    qelByteBuffer buffer;
    Fill(buffer, FromText("abcabc"));
    // With header kind 1 from the settings, Pack returns 2 + 2 = 4.
    EXPECT_EQ(qelPackedText::Pack(buffer), 4);
    EXPECT_EQ(Content(buffer), (Bytes{0x02, 0x00, 0x12, 0x22, 0x61, 0x62, 0x63}));
    EXPECT_EQ(qelPackedText::Unpack(buffer), 6);
    EXPECT_EQ(Content(buffer), FromText("abcabc"));
}

TEST(PackedTextBuffer, LargeRoundTrip) {
    HeaderKindScope kind(2);
    Bytes input = PseudoRandom(200000, 99, 5);
    // Zeroing every third byte plants many short matches, so the block comes out shorter than the
    // input.
    for (size_t i = 0; i < input.size(); i += 3) input[i] = 0;
    qelByteBuffer buffer;
    Fill(buffer, input);
    ASSERT_GT(qelPackedText::Pack(buffer), 4);
    EXPECT_LT(buffer.GetLength(), input.size());
    ASSERT_EQ(qelPackedText::Unpack(buffer), static_cast<int32_t>(input.size()));
    EXPECT_EQ(Content(buffer), input);
}

}  // namespace

// The packer's bytes agree with the first form's on texts of many kinds:
// repeated lines, runs, UTF-16 text, few-valued and random bytes, and the
// compiled code of a generated script shape.
TEST(PackedTextTest, SameBytesAsFirstFormOnManyInputs) {
    std::vector<Bytes> inputs;
    uint32_t seed = 12345;
    // The same linear congruential step as Unmatchable, with bits 16 and up used.
    auto next = [&]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    // Five alphabets times nine sizes, from empty to 20000 bytes.
    for (int alphabet : {2, 3, 4, 16, 256}) {
        for (size_t size : {0u, 1u, 2u, 3u, 5u, 17u, 300u, 5000u, 20000u}) {
            Bytes b(size);
            for (auto& c : b) c = static_cast<uint8_t>(next() % alphabet);
            inputs.push_back(b);
        }
    }
    std::string lines;
    for (int i = 0; lines.size() < 60000; ++i)
        lines += "v" + std::to_string(i % 100) + " := " + std::to_string(i) + " + w" +
                 std::to_string(i % 50) + " * 3 ; s := \"text " + std::to_string(i) + "\" ;\n";
    inputs.push_back(FromText(lines));
    Bytes wide;
    // Each character is followed by a zero byte, as ASCII text reads in UTF-16LE.
    for (char c : lines.substr(0, 30000)) {
        wide.push_back(static_cast<uint8_t>(c));
        wide.push_back(0);
    }
    inputs.push_back(wide);
    inputs.push_back(Bytes(10000, 'a'));
    // Long runs joined by a short pair, ending in a repeated pair pattern.
    inputs.push_back(FromText(std::string(3000, 'a') + "ab" + std::string(5000, 'b') + "abababababab"));
    Bytes periodic;
    // (i % 7) * (i % 13) repeats every 91 bytes.
    for (int i = 0; i < 20000; ++i) periodic.push_back(static_cast<uint8_t>((i % 7) * (i % 13)));
    inputs.push_back(periodic);
    for (const Bytes& input : inputs) {
        // ReferencePackShort writes the short-header layout, so the packer runs with header kind 1
        // for the comparison.
        const Bytes expected = ReferencePackShort(input);
        const uint32_t controlLen = expected[0] | (expected[1] << 8);
        if (expected.size() < 2 || controlLen > 0xFFFF) continue;
        EXPECT_EQ(PackSpan(input, 1), expected) << "input of " << input.size() << " bytes";
    }
}
