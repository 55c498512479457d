// The packed format: a small Lempel-Ziv compressor of our own with a header
// that carries a version byte and a checksum. Packed scripts, packed compiled
// code and report templates all use it; the same input always packs to the
// same bytes.
//
// Long header (header kind other than 1), all integers little-endian:
//   0  1  version (4 when written; 4 to 7 accepted)
//   1  1  0
//   2  2  checksum: 16-bit negation of the byte sum from offset 4 to the end
//   4  4  control size
//   8  .. control area (tokens), then the literal area
// Short header (header kind 1): 16-bit control size at 0, control area at 2.
//
// Tokens (c = first byte, hi = c >> 4, lo = c & 15, b = second byte):
//   hi 0     2 bytes  long literal run of ((lo << 8) | b) + 1 bytes
//                     (a run below 17 copies nothing)
//   hi 1     1 byte   short literal run of lo + 1 bytes
//   hi 2     1 byte   repeat the last lo + 1 output bytes
//   hi 3-15  2 bytes  copy hi - 1 bytes that end D = ((lo << 8) | b) + 1
//                     bytes before the present end of the output
//
// The algorithms here work on plain byte spans; qelByteBuffer::Pack and
// qelByteBuffer::Unpack apply them to a buffer in place.
#pragma once

#include <cstdint>

class qelByteBuffer;

class qelPackedText {
public:
    static constexpr uint8_t kVersion = 4;
    static constexpr uint8_t kMaxVersion = 7;
    static constexpr uint32_t kLongHeaderSize = 8;
    static constexpr uint32_t kShortHeaderSize = 2;
    static constexpr uint32_t kWindowSize = 4096;
    static constexpr uint32_t kMaxLiteralRun = 4096;

    // Room that PackInto needs for an input of n bytes (header, worst-case
    // control area of n + 4 bytes and literal area of n bytes).
    static uint64_t PackBound(uint32_t n) noexcept;

    // Packs the n bytes at src into out, which must hold PackBound(n)
    // bytes. Returns the block length, or -1 when the short header is
    // selected and the control area does not fit its 16-bit size field.
    // controlPart receives the size of the control size field plus the
    // control area (the result of qelByteBuffer::Pack).
    static int64_t PackInto(const uint8_t* src, uint32_t n, uint8_t* out, int headerKind,
                            uint32_t* controlPart);

    // Checks a packed block completely without expanding it: header,
    // checksum and every token (literal runs inside the literal area,
    // copies and repeats inside the output made so far, no token cut off).
    // Returns the unpacked length, or -1 when the block is refused.
    static int64_t CheckBlock(const uint8_t* block, uint32_t length, int headerKind) noexcept;

    // Expands a block that CheckBlock accepted with result n into out,
    // which must hold n bytes. Returns n, or -1 when the block is refused
    // (out may then be partly written).
    static int64_t ExpandInto(const uint8_t* block, uint32_t length, int headerKind, uint8_t* out,
                              uint32_t outCapacity) noexcept;

    // The buffer operations, with the header kind of qelPackSettings.
    //
    // Pack replaces the content with its packed block (followed by a 16-bit
    // zero behind the length) and returns 4 + the control size (2 + the
    // control size with the short header). It returns -1 and leaves the
    // content as it was when the block cannot be described: a short-header
    // control area beyond 16 bits, or a block beyond the 32-bit capacity.
    static int32_t Pack(qelByteBuffer& buffer);
    // Unpack replaces a packed block with the bytes it was made from,
    // followed by two zero bytes; the capacity equals the new length.
    // Returns that length, or -1 with the buffer unchanged when the block
    // is refused (header, checksum, or a token outside the block).
    static int32_t Unpack(qelByteBuffer& buffer);

    // Checksum of a long-header block: the 16-bit negation of the sum of the
    // bytes from offset 4 to the end.
    static uint16_t Checksum(const uint8_t* block, uint32_t length) noexcept;
};
