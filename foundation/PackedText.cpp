#include "foundation/PackedText.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "foundation/ByteBuffer.h"
#include "foundation/Utilities.h"

namespace {

inline uint16_t ReadLe16(const uint8_t* p) noexcept {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t ReadLe32(const uint8_t* p) noexcept {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void WriteLe16(uint8_t* p, uint32_t v) noexcept {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void WriteLe32(uint8_t* p, uint32_t v) noexcept {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

constexpr uint32_t kChainSize = 8192;  // positions kept in the chain rings
constexpr uint32_t kMaxMatch = 16;     // longest match looked for
constexpr uint32_t kMaxCopy = 14;      // longest copy a token can carry
constexpr uint32_t kMaxHashBits = 13;  // the hash tables' size for large inputs
constexpr uint32_t kNoPosition = 0xFFFFFFFFu;

// Positions are chained by a hash of their first 3 bytes, and again by
// their first 6 and 10 bytes (the "levels").
constexpr uint32_t kLevels = 3;
constexpr uint32_t kLevelLength[kLevels] = {3, 6, 10};

// The walk along the chains is bounded so that the writer's work stays linear
// in the input whatever the input: up to position p, all walks together take
// at most kStepReserve + kStepsPerByte * p steps. Scripts and compiled code
// walk at most about 3.3 steps a byte over a whole file, and no stretch of
// them spends more than a few thousand steps beyond what that rate gives, so
// the bound never stops their walks and their blocks stay what the whole
// walk makes; so do inputs of some tens of KB of any kind. Only long inputs
// where many earlier positions hash like here again and again (a few bytes
// repeated with small changes, bytes made to collide) run out; where the
// steps run out the best match found so far is taken.
constexpr uint32_t kStepsPerByte = 8;
constexpr uint32_t kStepReserve = 1u << 20;

// The steps that the bytes up to position p add to those granted so far
// (granted, which grows by them).
[[gnu::noinline]] uint32_t MoreSteps(uint64_t& granted, uint32_t p) noexcept {
    const uint64_t bound = kStepReserve + static_cast<uint64_t>(p) * kStepsPerByte;
    const uint32_t more = static_cast<uint32_t>(std::min<uint64_t>(bound - granted, kStepReserve));
    granted += more;
    return more;
}

constexpr uint64_t kHashFactor = 0x9E3779B97F4A7C15ull;
constexpr uint64_t kHashFactorHigh = 0xC2B2AE3D27D4EB4Full;

// The hash of a level's first bytes, given as little-endian words (lo: the
// first 8 bytes, hi: the next ones), unused bytes zero.
inline uint32_t HashOf(uint64_t lo, uint64_t hi, uint32_t shift) noexcept {
    return static_cast<uint32_t>((lo * kHashFactor + hi * kHashFactorHigh) >> shift);
}

// The chains and hash tables of the levels, in one block sized for the
// input: chain(level)[q % 8192]: the previous position whose first bytes
// (the level's length) hash alike (kNoPosition for none; it may lie outside
// the window); last(level)[hash]: the newest position of a hash. The ring of
// a chain holds 8192 positions, or all of a shorter input's.
class ChainTables {
public:
    ChainTables(uint32_t n, uint32_t hashBits)
        : chainSize_(RingSize(n)), hashSize_(1u << hashBits),
          block_(new uint32_t[static_cast<size_t>(kLevels) * (chainSize_ + hashSize_)]) {
        std::fill_n(block_.get() + static_cast<size_t>(kLevels) * chainSize_, kLevels * hashSize_, kNoPosition);
    }
    uint32_t* chain(uint32_t level) noexcept { return block_.get() + static_cast<size_t>(level) * chainSize_; }
    uint32_t* last(uint32_t level) noexcept {
        return block_.get() + static_cast<size_t>(kLevels) * chainSize_ + static_cast<size_t>(level) * hashSize_;
    }

private:
    static uint32_t RingSize(uint32_t n) noexcept {
        uint32_t size = 16;
        while (size < n && size < kChainSize) size <<= 1;
        return size;
    }
    uint32_t chainSize_;
    uint32_t hashSize_;
    std::unique_ptr<uint32_t[]> block_;
};

// Takes the positions from to to (each with 16 bytes ahead) into the chains
// and hash tables of all three levels.
constexpr uint32_t kRecordAhead = 1024;
[[gnu::noinline]] void RecordWhole(const uint8_t* s, uint32_t from, uint32_t to, uint32_t* const (&chains)[kLevels],
                                   uint32_t* const (&lasts)[kLevels], uint32_t hashShift) noexcept {
    uint32_t* const c0 = chains[0];
    uint32_t* const c1 = chains[1];
    uint32_t* const c2 = chains[2];
    uint32_t* const l0 = lasts[0];
    uint32_t* const l1 = lasts[1];
    uint32_t* const l2 = lasts[2];
    for (uint32_t q = from; q < to; ++q) {
        uint64_t lo;
        uint16_t hi16;
        std::memcpy(&lo, s + q, 8);
        std::memcpy(&hi16, s + q + 8, 2);
        const uint32_t slot = q % kChainSize;
        const uint32_t h0 = HashOf(lo & 0xFFFFFFu, 0, hashShift);
        const uint32_t h1 = HashOf(lo & 0xFFFFFFFFFFFFull, 0, hashShift);
        const uint32_t h2 = HashOf(lo, static_cast<uint64_t>(hi16) + 1, hashShift);
        c0[slot] = l0[h0];
        l0[h0] = q;
        c1[slot] = l1[h1];
        l1[h1] = q;
        c2[slot] = l2[h2];
        l2[h2] = q;
    }
}

// How many bytes from q agree with those from p (q < p), at most limit
// (<= kMaxMatch). With wide, 16 bytes from p are in the input: they are
// compared 8 at a time.
inline uint32_t CommonLength(const uint8_t* s, uint32_t q, uint32_t p, uint32_t limit, bool wide) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        static_assert(kMaxMatch == 16);
        if (wide) {
            uint64_t a, b;
            std::memcpy(&a, s + q, 8);
            std::memcpy(&b, s + p, 8);
            uint32_t m;
            if (a != b) {
                m = static_cast<uint32_t>(std::countr_zero(a ^ b)) / 8;
            } else {
                std::memcpy(&a, s + q + 8, 8);
                std::memcpy(&b, s + p + 8, 8);
                m = a != b ? 8 + static_cast<uint32_t>(std::countr_zero(a ^ b)) / 8 : 16;
            }
            return m < limit ? m : limit;
        }
    }
    uint32_t m = 0;
    while (m < limit && s[q + m] == s[p + m]) {
        ++m;
    }
    return m;
}

// True when prev, read from the chain at q, is a position before q and at or
// after windowStart (kNoPosition is neither).
inline bool InWindow(uint32_t prev, uint32_t q, uint32_t windowStart) noexcept {
    return q - 1 - prev < q - windowStart;
}

// The unpacked length must leave room for the two zero bytes behind it in a
// buffer whose capacity is a 32-bit field.
constexpr uint64_t kMaxUnpacked = 0xFFFFFFFFull - 2;

// Where the control area and the literal area of a block lie; false when the
// header is refused.
struct BlockLayout {
    uint32_t controlStart = 0;
    uint32_t controlSize = 0;
};

bool ReadHeader(const uint8_t* block, uint32_t length, int headerKind, BlockLayout& layout) noexcept {
    if (block == nullptr) {
        return false;
    }
    if (headerKind == 1) {
        if (length < qelPackedText::kShortHeaderSize) {
            return false;
        }
        const uint32_t controlSize = ReadLe16(block);
        if (controlSize > length - qelPackedText::kShortHeaderSize) {
            return false;
        }
        layout.controlStart = qelPackedText::kShortHeaderSize;
        layout.controlSize = controlSize;
        return true;
    }
    if (length < qelPackedText::kLongHeaderSize) {
        return false;
    }
    if (block[0] < qelPackedText::kVersion || block[0] > qelPackedText::kMaxVersion || block[1] != 0) {
        return false;
    }
    const uint32_t controlSize = ReadLe32(block + 4);
    if (controlSize > length - qelPackedText::kLongHeaderSize) {
        return false;
    }
    if (static_cast<uint16_t>(qelPackedText::Checksum(block, length) - ReadLe16(block + 2)) != 0) {
        return false;
    }
    layout.controlStart = qelPackedText::kLongHeaderSize;
    layout.controlSize = controlSize;
    return true;
}

// Walks the tokens of a block whose header was accepted. Every token is
// checked against the control area, the literal area and the output made so
// far before it is used. With a null out only the length is computed.
int64_t WalkTokens(const uint8_t* block, uint32_t length, const BlockLayout& layout, uint8_t* out,
                   uint64_t outCapacity) noexcept {
    const uint8_t* control = block + layout.controlStart;
    const uint32_t controlSize = layout.controlSize;
    const uint8_t* literals = control + controlSize;
    const uint32_t literalSize = length - layout.controlStart - controlSize;
    uint32_t literalPos = 0;
    uint64_t outLen = 0;
    uint32_t pos = 0;
    while (pos < controlSize) {
        const uint32_t c = control[pos];
        const uint32_t hi = c >> 4;
        const uint32_t lo = c & 0x0F;
        if (hi == 1 || hi == 0) {
            uint32_t run;
            if (hi == 1) {
                run = lo + 1;
                pos += 1;
            } else {
                if (controlSize - pos < 2) {
                    return -1;  // two-byte token cut off
                }
                run = ((lo << 8) | control[pos + 1]) + 1;
                pos += 2;
                if (run < 17) {
                    continue;  // a long run below 17 copies nothing
                }
            }
            if (run > literalSize - literalPos || outLen + run > outCapacity) {
                return -1;
            }
            if (out != nullptr) {
                std::memcpy(out + outLen, literals + literalPos, run);
            }
            literalPos += run;
            outLen += run;
        } else if (hi == 2) {
            const uint32_t count = lo + 1;
            pos += 1;
            if (count > outLen || outLen + count > outCapacity) {
                return -1;  // reaches before the start of the output
            }
            if (out != nullptr) {
                // The source ends where the destination begins: no overlap.
                std::memcpy(out + outLen, out + outLen - count, count);
            }
            outLen += count;
        } else {
            if (controlSize - pos < 2) {
                return -1;
            }
            const uint32_t count = hi - 1;
            const uint32_t distance = ((lo << 8) | control[pos + 1]) + 1;
            pos += 2;
            if (static_cast<uint64_t>(distance) + count > outLen || outLen + count > outCapacity) {
                return -1;
            }
            if (out != nullptr) {
                std::memcpy(out + outLen, out + outLen - distance - count, count);
            }
            outLen += count;
        }
    }
    return static_cast<int64_t>(outLen);
}

}  // namespace

uint64_t qelPackedText::PackBound(uint32_t n) noexcept {
    return kLongHeaderSize + static_cast<uint64_t>(n) + 4 + n;
}

uint16_t qelPackedText::Checksum(const uint8_t* block, uint32_t length) noexcept {
    uint32_t sum = 0;
    for (uint32_t i = 4; i < length; ++i) {
        sum += block[i];
    }
    return static_cast<uint16_t>(0u - sum);
}

int64_t qelPackedText::PackInto(const uint8_t* s, uint32_t n, uint8_t* out, int headerKind,
                                uint32_t* controlPart) {
    const uint32_t headerSize = headerKind == 1 ? kShortHeaderSize : kLongHeaderSize;
    uint8_t* control = out + headerSize;
    // Literals are staged behind the largest possible control area and moved
    // down behind the real one at the end.
    uint8_t* literals = out + headerSize + n + 4;
    uint32_t controlLen = 0;
    uint32_t literalLen = 0;
    uint32_t pending = 0;  // literal bytes not yet covered by a run token

    // A match is taken when it is at least three bytes long, or when it is
    // two bytes repeating the two just before (distance 0). The longest
    // match is the first strictly longest among the earlier positions in
    // the window, the nearest first. Positions whose first three bytes
    // differ from those here can never give three bytes, and among the ones
    // that can, shorter candidates never change which one wins; so only
    // positions with the same three bytes are walked (through a hash of the
    // three bytes), and the two-byte repeat is checked directly. Once the
    // best shares 5 (9) bytes with here, only positions sharing 6 (10)
    // bytes can win, so the walk goes on along here's chain of that level,
    // which holds the same positions of the lower level's chain minus ones
    // that cannot win, in the same order.
    // The walk ends early when its steps run out (see kStepsPerByte).
    uint32_t hashBits = kMaxHashBits;
    while (hashBits > 8 && (1u << (hashBits - 1)) >= n) {
        --hashBits;
    }
    const uint32_t hashShift = 64 - hashBits;
    ChainTables tables(n, hashBits);
    uint32_t* const chains[kLevels] = {tables.chain(0), tables.chain(1), tables.chain(2)};
    uint32_t* const lasts[kLevels] = {tables.last(0), tables.last(1), tables.last(2)};
    uint32_t recorded = 0;  // positions below this are in the tables
    // The walks' steps: stepBound is the bound at some earlier position,
    // stepsLeft the steps still free under it.
    uint64_t stepBound = kStepReserve;
    uint32_t stepsLeft = kStepReserve;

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

    auto chainIn = [&](uint32_t level, uint32_t q, uint32_t h) noexcept {
        chains[level][q % kChainSize] = lasts[level][h];
        lasts[level][h] = q;
    };

    // Positions with 16 bytes ahead get all three levels, a stretch at a
    // time in a loop of their own. Positions are taken into the tables up to
    // kRecordAhead beyond here: a walk reads the chains only at positions up to
    // here (down to the window's start), and a position recorded later reaches
    // the ring slot of one at least kChainSize behind it, so those stay as
    // they were.
    static_assert(kWindowSize + kRecordAhead <= kChainSize);
    const uint32_t wholeEnd = n >= 16 ? n - 15 : 0;  // q < wholeEnd: n - q >= 16
    uint32_t p = 0;
    for (;;) {
        if (recorded <= p && recorded < wholeEnd) {
            // (A match may have carried here past wholeEnd.)
            const uint64_t ahead = static_cast<uint64_t>(p) + kRecordAhead;
            const uint32_t stop = ahead < wholeEnd ? static_cast<uint32_t>(ahead) : wholeEnd;
            RecordWhole(s, recorded, stop, chains, lasts, hashShift);
            recorded = stop;
        }
        while (recorded <= p && n - recorded > 2) {
            const uint32_t q = recorded++;
            uint64_t lo = 0;
            uint64_t hi = 0;
            if (n - q >= 16) {
                std::memcpy(&lo, s + q, 8);
                std::memcpy(&hi, s + q + 8, 2);
                chainIn(0, q, HashOf(lo & 0xFFFFFFu, 0, hashShift));
                chainIn(1, q, HashOf(lo & 0xFFFFFFFFFFFFull, 0, hashShift));
                chainIn(2, q, HashOf(lo, hi + 1, hashShift));
                continue;
            }
            // Near the end: only the levels whose bytes are all there.
            std::memcpy(&lo, s + q, n - q < 8 ? n - q : 8);
            chainIn(0, q, HashOf(lo & 0xFFFFFFu, 0, hashShift));
            if (n - q >= kLevelLength[1]) {
                chainIn(1, q, HashOf(lo & 0xFFFFFFFFFFFFull, 0, hashShift));
            }
            if (n - q >= kLevelLength[2]) {
                std::memcpy(&hi, s + q + 8, 2);
                chainIn(2, q, HashOf(lo, hi + 1, hashShift));
            }
        }
        if (p >= n) {
            flushLiterals();
            break;
        }

        const uint32_t windowStart = p - (p < kWindowSize ? p : kWindowSize);
        const uint32_t maxHere = n - p < kMaxMatch ? n - p : kMaxMatch;
        uint32_t bestLen = 0;
        uint32_t bestDistance = 0;
        // The walk, with the bytes from here compared 8 at a time where 16 of
        // them are in the input (wide) and one at a time near its end.
        const auto walk = [&]<bool kWide>() noexcept {
            uint32_t level = 0;
            const uint32_t* chain = chains[0];
            uint32_t q = p;
            uint32_t prev = chain[p % kChainSize];
            while (InWindow(prev, q, windowStart)) {
                if (stepsLeft == 0) [[unlikely]] {
                    stepsLeft = MoreSteps(stepBound, p);
                    if (stepsLeft == 0) {
                        break;
                    }
                }
                --stepsLeft;
                q = prev;
                prev = chain[q % kChainSize];
                // A candidate can only win with a longer match, which needs
                // the byte just behind the present best to agree. (Wide: the
                // best is shorter than 16 while the walk goes on, so that
                // byte of here is in the input; the limit counts only for
                // the few candidates less than 16 bytes behind here.)
                uint32_t limit;
                if constexpr (kWide) {
                    if (s[q + bestLen] != s[p + bestLen]) [[likely]] {
                        continue;
                    }
                    limit = p - q < kMaxMatch ? p - q : kMaxMatch;
                    if (limit <= bestLen) {
                        continue;
                    }
                } else {
                    limit = p - q < maxHere ? p - q : maxHere;
                    if (limit <= bestLen || s[q + bestLen] != s[p + bestLen]) {
                        continue;
                    }
                }
                const uint32_t m = CommonLength(s, q, p, limit, kWide);
                if (m <= bestLen) {
                    continue;
                }
                bestLen = m;
                bestDistance = p - q - m;
                if (bestDistance == 0) {
                    if (m == kMaxMatch) {
                        break;
                    }
                } else if (m > kMaxCopy) {
                    bestLen = kMaxCopy;
                    bestDistance = p - q - kMaxCopy;
                    break;
                } else if (m == kMaxCopy) {
                    break;
                }
                if (level + 1 < kLevels && m + 1 >= kLevelLength[level + 1]) {
                    // Only positions sharing m + 1 bytes with here can win
                    // now: they are all in here's chain of the longest
                    // level no longer than that.
                    do {
                        ++level;
                    } while (level + 1 < kLevels && m + 1 >= kLevelLength[level + 1]);
                    chain = chains[level];
                    if (m >= kLevelLength[level]) {
                        // q shares m bytes with here, so it is in that
                        // chain: on from q.
                        prev = chain[q % kChainSize];
                    } else if (maxHere >= kLevelLength[level]) {
                        // From here: the few positions from q on that
                        // the chain holds were met already and cannot win.
                        q = p;
                        prev = chain[p % kChainSize];
                    } else {
                        break;  // fewer bytes left here than a winner needs
                    }
                }
            }
        };
        if (maxHere == kMaxMatch) {
            walk.template operator()<true>();
        } else if (maxHere >= 3) {
            walk.template operator()<false>();
        }
        if (bestLen < 3) {
            // No three-byte match (a shorter best came from a hash
            // collision): only the repeat of the two bytes just before
            // counts, and it is the nearest two-byte match when there is one.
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
            if (pending >= kMaxLiteralRun) {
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
        return -1;  // the short header cannot describe this control area
    }
    std::memmove(control + controlLen, literals, literalLen);
    const uint32_t blockLen = headerSize + controlLen + literalLen;
    if (headerKind == 1) {
        WriteLe16(out, controlLen);
        if (controlPart != nullptr) {
            *controlPart = 2 + controlLen;
        }
    } else {
        out[0] = kVersion;
        out[1] = 0;
        WriteLe32(out + 4, controlLen);
        WriteLe16(out + 2, Checksum(out, blockLen));
        if (controlPart != nullptr) {
            *controlPart = 4 + controlLen;
        }
    }
    return blockLen;
}

int64_t qelPackedText::CheckBlock(const uint8_t* block, uint32_t length, int headerKind) noexcept {
    BlockLayout layout;
    if (!ReadHeader(block, length, headerKind, layout)) {
        return -1;
    }
    return WalkTokens(block, length, layout, nullptr, kMaxUnpacked);
}

int64_t qelPackedText::ExpandInto(const uint8_t* block, uint32_t length, int headerKind, uint8_t* out,
                                  uint32_t outCapacity) noexcept {
    BlockLayout layout;
    if (!ReadHeader(block, length, headerKind, layout) || (out == nullptr && outCapacity != 0)) {
        return -1;
    }
    uint8_t scratch = 0;
    return WalkTokens(block, length, layout, out != nullptr ? out : &scratch, outCapacity);
}

// ------------------------------------------------------------ buffer glue

int32_t qelPackedText::Pack(qelByteBuffer& buffer) {
    const int headerKind = qelPackSettings::Instance().headerKind;
    const uint32_t n = buffer.GetLength();
    const uint64_t bound = PackBound(n);
    if (bound > qelByteBuffer::kMaxCapacity) {
        return -1;
    }
    qelByteBuffer packed(static_cast<uint32_t>(bound));
    uint32_t controlPart = 0;
    const int64_t length = PackInto(buffer.GetBytes(), n, packed.GetBytes(), headerKind, &controlPart);
    if (length < 0 || controlPart > 0x7FFFFFFFu) {
        return -1;
    }
    uint8_t* block = packed.GetBytes();
    // The allocation holds bound + 2 bytes, so the terminator fits.
    block[length] = 0;
    block[length + 1] = 0;
    const uint32_t growStep = buffer.growStep;
    buffer.Assign(packed.TakeBlock(), static_cast<uint32_t>(length), false);
    buffer.growStep = growStep;
    return static_cast<int32_t>(controlPart);
}

int32_t qelPackedText::Unpack(qelByteBuffer& buffer) {
    const int headerKind = qelPackSettings::Instance().headerKind;
    const uint8_t* data = buffer.GetBytes();
    const uint32_t length = buffer.GetLength();
    const int64_t n = CheckBlock(data, length, headerKind);
    if (n < 0 || n > 0x7FFFFFFF) {
        return -1;
    }
    qelByteBuffer expanded(static_cast<uint32_t>(n));  // n + 2 bytes, the last two zero
    if (ExpandInto(data, length, headerKind, expanded.GetBytes(), static_cast<uint32_t>(n)) != n) {
        return -1;
    }
    const uint32_t growStep = buffer.growStep;
    buffer.Assign(expanded.TakeBlock(), static_cast<uint32_t>(n), false);
    buffer.growStep = growStep;
    return static_cast<int32_t>(n);
}
