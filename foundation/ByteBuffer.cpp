/*
 * The growable byte block behind qelByteBuffer. Each block is allocated two bytes beyond its
 * capacity, and the appending and inserting methods keep two zero bytes right behind the content,
 * so the content also reads as zero-terminated narrow or UTF-16 text. Every resize goes through
 * SetCapacity, which may move the block, so methods that can copy from this buffer's own bytes
 * take a snapshot before growing. PackZeroRuns and UnpackZeroRuns are a matched pair: the first
 * appends the coded form of a source range, the second decodes one coded group at an offset into
 * another buffer.
 */
#include "foundation/ByteBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/FatalError.h"
#include "foundation/Utilities.h"

namespace {

// True when p points into [block, block + size).
bool Inside(const void* p, const uint8_t* block, uint64_t size) {
    if (block == nullptr || p == nullptr) return false;
    // Testing a >= b first keeps a - b from wrapping; callers pass capacity + 2 so the zero pair
    // counts as inside.
    auto a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(block);
    return a >= b && a - b < size;
}

}  // namespace

qelByteBuffer::qelByteBuffer(uint32_t capacity) { SetCapacity(capacity); }

qelByteBuffer::~qelByteBuffer() { Free(); }

void qelByteBuffer::SetCapacity(uint32_t n) {
    if (n > kMaxCapacity) qelFatalError::Raise(qelErrMemoryRefused);
    // The two extra bytes hold the zero pair written below, which WriteZeroBehindLength relies on
    // since length never exceeds capacity.
    const size_t bytes = static_cast<size_t>(n) + 2;
    if (data_ == nullptr) {
        data_ = static_cast<uint8_t*>(qelUtilities::Alloc(bytes));
        length_ = 0;
        moved = true;
    } else {
        auto* block = static_cast<uint8_t*>(qelUtilities::Realloc(data_, bytes));
        // moved tells users that pointers into the old block are stale; a first allocation counts
        // as moved too.
        if (block != data_) moved = true;
        data_ = block;
        // Shrinking cuts the content to the new capacity.
        length_ = std::min(length_, n);
    }
    capacity_ = n;
    data_[n] = 0;
    data_[static_cast<size_t>(n) + 1] = 0;
}

uint32_t qelByteBuffer::Reserve(uint32_t count) {
    uint64_t need = static_cast<uint64_t>(length_) + count;
    if (need < capacity_) return capacity_;
    if (need > kMaxCapacity) qelFatalError::Raise(qelErrMemoryRefused);
    // Grows to need plus at least the spare room already there: length 10, capacity 12, count 5
    // and growStep 0 give need 15, spare 2, new capacity 17.
    uint64_t spare = std::max<uint64_t>(growStep, capacity_ - length_);
    uint64_t grown = std::min<uint64_t>(need + spare, kMaxCapacity);
    SetCapacity(static_cast<uint32_t>(grown));
    return capacity_;
}

void qelByteBuffer::Fill(uint8_t value) {
    // Only the capacity bytes; the zero pair behind capacity stays.
    if (data_ != nullptr) std::memset(data_, value, capacity_);
}

void qelByteBuffer::Free() {
    std::free(data_);
    Reset();
}

// Forgets the block without freeing it, which lets TakeBlock hand the block to its caller, who
// then owns it.
void qelByteBuffer::Reset() noexcept {
    data_ = nullptr;
    capacity_ = 0;
    length_ = 0;
    growStep = 0;
    moved = false;
}

qelByteBuffer& qelByteBuffer::KeepTail(uint32_t n) noexcept {
    // Moves the last n bytes to the start; n at or above length leaves the buffer as is, n = 0
    // empties it.
    if (n < length_) {
        if (n != 0) std::memmove(data_, data_ + (length_ - n), n);
        length_ = n;
    }
    return *this;
}

void* qelByteBuffer::TakeBlock() noexcept {
    void* block = data_;
    Reset();
    return block;
}

void qelByteBuffer::Assign(const void* p, uint32_t n, bool copy) {
    if (copy) {
        // Copy mode: the new capacity is n plus growStep.
        uint64_t capacity = static_cast<uint64_t>(n) + growStep;
        if (capacity > kMaxCapacity) qelFatalError::Raise(qelErrMemoryRefused);
        // The bytes may lie inside this buffer's own block.
        std::vector<uint8_t> saved;
        const void* source = p;
        // SetCapacity may move the block, so bytes taken from it are copied out first.
        if (Inside(p, data_, static_cast<uint64_t>(capacity_) + 2)) {
            saved.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
            source = saved.data();
        }
        SetCapacity(static_cast<uint32_t>(capacity));
        if (n != 0) {
            // A null source in copy mode gives n zero bytes.
            if (source != nullptr)
                std::memcpy(data_, source, n);
            else
                std::memset(data_, 0, n);
        }
        length_ = n;
        return;
    }
    // Without copy the buffer adopts p as its block and will free it later; passing its own block
    // back keeps it.
    if (p != data_) {
        Free();
        data_ = static_cast<uint8_t*>(const_cast<void*>(p));
    }
    // A null p gives an empty buffer.
    capacity_ = p != nullptr ? n : 0;
    length_ = capacity_;
}

void qelByteBuffer::WriteZeroBehindLength() noexcept {
    data_[length_] = 0;
    data_[static_cast<size_t>(length_) + 1] = 0;
}

uint8_t* qelByteBuffer::AppendBytes(const void* bytes, uint32_t count) {
    uint64_t need = static_cast<uint64_t>(length_) + count + 2;
    std::vector<uint8_t> saved;
    // The + 2 keeps room for the zero pair.
    if (need >= capacity_ || data_ == nullptr) {
        if (need > kMaxCapacity) qelFatalError::Raise(qelErrMemoryRefused);
        if (Inside(bytes, data_, static_cast<uint64_t>(capacity_) + 2)) {
            saved.assign(static_cast<const uint8_t*>(bytes),
                         static_cast<const uint8_t*>(bytes) + count);
            bytes = saved.data();
        }
        // Length 100, capacity 110 and count 10 give need 112, so Reserve(12) grows to 122 when
        // growStep is 0.
        Reserve(count + 2);
    }
    if (count != 0) {
        if (bytes != nullptr)
            std::memmove(data_ + length_, bytes, count);
        else
            std::memset(data_ + length_, 0, count);
    }
    length_ += count;
    WriteZeroBehindLength();
    // The address just behind the appended bytes, where the zero pair starts.
    return data_ + length_;
}

uint8_t* qelByteBuffer::AppendBuffer(const qelByteBuffer& other) {
    if (&other == this) {
        uint32_t n = length_;
        if (static_cast<uint64_t>(n) * 2 + 2 > kMaxCapacity)
            qelFatalError::Raise(qelErrMemoryRefused);
        Reserve(n + 2);
        // Reserve(n + 2) made room for 2n + 2 bytes; copying [0, n) to [n, 2n) does not overlap.
        if (n != 0) std::memcpy(data_ + n, data_, n);
        length_ += n;
        WriteZeroBehindLength();
        return data_ + length_;
    }
    return AppendBytes(other.data_, other.length_);
}

uint8_t* qelByteBuffer::AppendText(const char16_t* text, int32_t count) {
    uint64_t units = 0;
    if (text != nullptr) {
        // A negative count counts units up to the terminating zero; null text appends nothing but
        // still rewrites the zero pair.
        if (count < 0)
            while (text[units] != 0) ++units;
        else
            units = static_cast<uint32_t>(count);
    }
    if (units * 2 + 2 > kMaxCapacity) qelFatalError::Raise(qelErrMemoryRefused);
    return AppendBytes(text, static_cast<uint32_t>(units * 2));
}

uint8_t* qelByteBuffer::InsertFrom(const qelByteBuffer& source, uint32_t at, uint32_t from,
                                   int32_t count) {
    // Out-of-range positions are clamped, so they mean the end.
    at = std::min(at, length_);
    from = std::min(from, source.length_);
    uint32_t rest = source.length_ - from;
    uint32_t n = count < 0 ? rest : std::min(static_cast<uint32_t>(count), rest);
    // Nothing to insert: no change, and the insertion address (null without a block).
    if (n == 0) return data_ != nullptr ? data_ + at : nullptr;
    if (static_cast<uint64_t>(length_) + n + 2 > kMaxCapacity)
        qelFatalError::Raise(qelErrMemoryRefused);
    // Inserting a part of this buffer into itself: take the bytes first.
    std::vector<uint8_t> saved;
    const uint8_t* bytes = source.data_ + from;
    if (&source == this) {
        // Reserve may move the block when the source is this buffer.
        saved.assign(bytes, bytes + n);
        bytes = saved.data();
    }
    Reserve(n + 2);
    // Shifts the tail right by n, then fills the gap: "abcde" with "XY" at 2 gives "abXYcde" and
    // returns data + 4.
    std::memmove(data_ + at + n, data_ + at, length_ - at);
    std::memcpy(data_ + at, bytes, n);
    length_ += n;
    WriteZeroBehindLength();
    return data_ + at + n;
}

// Zero-run coding. A group: count byte C (1..255), C pair bytes (high nibble
// L literal bytes, low nibble Z zero bytes), then the group's literal bytes.
uint32_t qelByteBuffer::PackZeroRuns(const qelByteBuffer& source, uint32_t from, int32_t count) {
    // Appends the coded form to this buffer, not to source, and returns its byte count; a from
    // past the source's length appends nothing and returns 0.
    if (from > source.length_) return 0;
    uint32_t rest = source.length_ - from;
    uint32_t n = count < 0 ? rest : std::min(static_cast<uint32_t>(count), rest);
    const uint8_t* in = source.data_ != nullptr ? source.data_ + from : nullptr;

    std::vector<uint8_t> out;
    uint8_t pairs[255];
    // A pair holds at most 15 literals, so 255 pairs need at most 255 * 15 literal bytes.
    uint8_t literals[255 * 15];
    uint32_t pairCount = 0, literalCount = 0;
    uint32_t L = 0, Z = 0;

    auto writeGroup = [&]() {
        out.push_back(static_cast<uint8_t>(pairCount));
        out.insert(out.end(), pairs, pairs + pairCount);
        out.insert(out.end(), literals, literals + literalCount);
        pairCount = 0;
        literalCount = 0;
    };
    auto closePair = [&]() {
        pairs[pairCount++] = static_cast<uint8_t>((L << 4) | Z);
        L = 0;
        Z = 0;
        if (pairCount == 255) writeGroup();
    };

    for (uint32_t i = 0; i < n; ++i) {
        uint8_t b = in[i];
        if (b != 0) {
            // A pair's literals come before its zeros, so a literal after zeros, or a 16th
            // literal, starts a new pair.
            if (Z != 0 || L == 15) closePair();
            literals[literalCount++] = b;
            ++L;
        } else {
            if (Z == 15) closePair();  // the next pair begins with L = 0
            ++Z;
        }
    }
    // The last pair is always written, so an empty range still codes as 01 00.
    closePair();
    if (pairCount != 0) writeGroup();

    // Input 41 00 00 42 gives the pairs 0x12 and 0x10, coded as 02 12 10 41 42.
    AppendBytes(out.data(), static_cast<uint32_t>(out.size()));
    return static_cast<uint32_t>(out.size());
}

uint32_t qelByteBuffer::UnpackZeroRuns(qelByteBuffer& target, uint32_t offset) const {
    // Decodes one group per call and returns the offset behind it, so callers step group by group;
    // an offset at or past the end appends nothing.
    if (offset >= length_) return length_;
    uint64_t pairCount = data_[offset];
    uint64_t pairPos = static_cast<uint64_t>(offset) + 1;
    uint64_t literalPos = pairPos + pairCount;
    std::vector<uint8_t> expanded;
    // Pair bytes that run past the data mark the group as cut.
    bool truncated = literalPos > length_;
    uint64_t pairEnd = std::min<uint64_t>(literalPos, length_);
    for (uint64_t p = pairPos; p < pairEnd; ++p) {
        uint32_t L = data_[p] >> 4, Z = data_[p] & 0x0F;
        uint64_t available = literalPos < length_ ? length_ - literalPos : 0;
        // Literals that run past the data: keep what is there and stop.
        if (L > available) {
            // A group that runs past the data: keep what is there and stop.
            expanded.insert(expanded.end(), data_ + literalPos, data_ + literalPos + available);
            literalPos += available;
            truncated = true;
            break;
        }
        expanded.insert(expanded.end(), data_ + literalPos, data_ + literalPos + L);
        literalPos += L;
        expanded.insert(expanded.end(), Z, 0);
    }
    target.AppendBytes(expanded.data(), static_cast<uint32_t>(expanded.size()));
    // Decoding 02 12 10 41 42 at offset 0 appends 41 00 00 42 and returns 5; a cut group returns
    // the length, ending a caller's loop.
    return truncated ? length_ : static_cast<uint32_t>(literalPos);
}
