// The system's growable block of bytes, reference-counted.
//
// A block the buffer allocates itself always has capacity + 2 bytes, and the
// two bytes behind the capacity are zero, so single-byte and UTF-16 content
// is terminated even when it fills the capacity. The append and insert
// operations also write a 16-bit zero right behind the new length (not
// counted in the length). Blocks come from qelUtilities::Alloc/Realloc and go
// back with free(); a block handed over with Assign (no copy) or taken away
// with TakeBlock belongs to that same heap.
//
// Sizes are 32-bit; a growth whose size would not fit ends with
// qelFatalError code 1, as a refused allocation does.
#pragma once

#include <cstdint>

#include "foundation/RefCounted.h"

class qelByteBuffer : public qelRefCounted {
public:
    qelByteBuffer() noexcept = default;
    explicit qelByteBuffer(uint32_t capacity);
    ~qelByteBuffer() override;
    qelByteBuffer(const qelByteBuffer&) = delete;
    qelByteBuffer& operator=(const qelByteBuffer&) = delete;

    // Largest capacity a buffer can have (the block needs capacity + 2 bytes).
    static constexpr uint32_t kMaxCapacity = 0xFFFFFFFDu;

    // Allocates or reallocates the block to n + 2 bytes; length becomes
    // min(length, n); the bytes at n and n + 1 become zero. Sets `moved`
    // whenever the block is new or changes address.
    void SetCapacity(uint32_t n);
    // Grows the block when length + count reaches the capacity, by the
    // larger of growStep and the present free space; returns the capacity.
    uint32_t Reserve(uint32_t count);

    // Sets every byte of the capacity (not only the length).
    void Fill(uint8_t value);
    void ZeroFill() { Fill(0); }
    // Frees the block, then Reset.
    void Free();
    // Forgets the block without freeing it: data null, sizes and grow step 0.
    void Reset() noexcept;

    uint32_t GetLength() const noexcept { return length_; }
    uint32_t GetCapacity() const noexcept { return capacity_; }
    void* GetData() const noexcept { return data_; }
    uint8_t* GetBytes() const noexcept { return data_; }
    // The content as UTF-16 units (the block is terminated, see above).
    char16_t* GetText() const noexcept { return reinterpret_cast<char16_t*>(data_); }

    // length = min(n, capacity); the bytes are not changed. Returns the length.
    // (Inline: writers set it once per item they append.)
    uint32_t SetLength(uint32_t n) noexcept {
        length_ = n < capacity_ ? n : capacity_;
        return length_;
    }
    // When n < length, moves the last n bytes to the start; length n.
    qelByteBuffer& KeepTail(uint32_t n) noexcept;
    // Returns the block (the caller frees it with free()) and does Reset.
    void* TakeBlock() noexcept;

    // copy set: SetCapacity(n + growStep), copies n bytes from p, length n.
    // copy clear: Free, then adopts p (from qelUtilities::Alloc or malloc) as
    // the block with capacity n and length n. An adopted block has no zero
    // bytes behind its capacity.
    // (The pointer is const so that copies can come from read-only data; an
    // adopted block must be a writable heap block all the same.)
    void Assign(const void* p, uint32_t n, bool copy);

    // Appends the other buffer's bytes (the other may be this buffer) and a
    // 16-bit zero behind them; returns a pointer to the end of the data.
    uint8_t* AppendBuffer(const qelByteBuffer& other);
    // Appends count UTF-16 units (-1: up to the text's terminating zero) and
    // a 16-bit zero; returns a pointer to the end of the data.
    uint8_t* AppendText(const char16_t* text, int32_t count = -1);
    // Appends count raw bytes and a 16-bit zero; returns the end of the data.
    uint8_t* AppendBytes(const void* bytes, uint32_t count);
    // Inserts count bytes of source (from its offset `from`; -1: to its end)
    // at offset `at`; offsets are clamped to the lengths. Returns a pointer
    // just behind the inserted bytes. The source may be this buffer.
    uint8_t* InsertFrom(const qelByteBuffer& source, uint32_t at, uint32_t from,
                        int32_t count = -1);

    // Zero-run coding: appends the coding of source's bytes [from, from+count)
    // (count -1: to the end) to this buffer; returns the bytes appended.
    uint32_t PackZeroRuns(const qelByteBuffer& source, uint32_t from, int32_t count = -1);
    // Expands the group at `offset` of this buffer onto the end of target;
    // returns the offset behind the group (the length when offset is at or
    // beyond it, or when the group runs past the end of the data).
    uint32_t UnpackZeroRuns(qelByteBuffer& target, uint32_t offset) const;

    // Set by SetCapacity whenever the block is new or moved; never cleared by
    // the buffer. Users that keep pointers into the block clear it before an
    // operation that may grow the buffer and test it afterwards.
    bool moved = false;
    // Minimum spare bytes added when the buffer has to grow; users set it.
    uint32_t growStep = 0;

private:
    void WriteZeroBehindLength() noexcept;

    uint8_t* data_ = nullptr;
    uint32_t capacity_ = 0;
    uint32_t length_ = 0;
};
