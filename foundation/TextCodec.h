// Text codec: the primitive conversions between code page 1252, UTF-8, UTF-16
// and UTF-32, and the validity checks that encoding detection relies on.
//
// Every conversion works on cursors: it takes a pointer to a pointer into the
// output, the output capacity, a pointer to a pointer into the input, the
// input count and a character limit (-1: none). It converts character by
// character, advances both cursors over what it converted and returns the
// number of output bytes written, or one of the negative codes below. On an
// error the cursors stand where the conversion stopped. Capacities and counts
// are in units of the data type of their side (bytes for UTF-8 and code page
// 1252, 16-bit units for UTF-16, 32-bit units for UTF-32).
//
// UTF-16 and UTF-32 in memory are in the machine's byte order (little-endian);
// the checks read bytes and take the byte order as a flag.
//
// Single-byte text is always code page 1252, never the machine's code page.
#pragma once

#include <bit>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "in-memory UTF-16 and UTF-32 are little-endian");

// Encoding kinds of a text.
constexpr int32_t qelTextKindUnknown = 0;
constexpr int32_t qelTextKindSingleByte = 1;  // 7-bit ASCII or code page 1252
constexpr int32_t qelTextKindUtf8 = 2;
constexpr int32_t qelTextKindUtf16 = 3;
constexpr int32_t qelTextKindUtf32 = 4;

// Byte orders of a text.
constexpr int32_t qelByteOrderNone = 0;  // kinds 0, 1 and 2
constexpr int32_t qelByteOrderLittle = 1;
constexpr int32_t qelByteOrderBig = 2;

// Negative results of the conversions.
constexpr int qelCodecInvalid = -1;     // invalid input
constexpr int qelCodecIncomplete = -2;  // input ends inside a multi-unit sequence
constexpr int qelCodecFull = -3;        // output full

class qelTextCodec {
public:
    qelTextCodec() = default;
    virtual ~qelTextCodec() = default;

    // ---- primitive conversions ----
    static int64_t Utf8ToUtf16(char16_t** out, uint32_t outCap, const uint8_t** in,
                               uint32_t inCount, int n = -1);
    static int64_t Utf8ToUtf32(char32_t** out, uint32_t outCap, const uint8_t** in,
                               uint32_t inCount, int n = -1);
    static int64_t Utf16ToUtf8(uint8_t** out, uint32_t outCap, const char16_t** in,
                               uint32_t inCount, int n = -1);
    static int64_t Utf16ToUtf32(char32_t** out, uint32_t outCap, const char16_t** in,
                                uint32_t inCount, int n = -1);
    // A value above 0x10FFFF leaves the input cursor just past it; a
    // surrogate value leaves it at the value.
    static int64_t Utf32ToUtf16(char16_t** out, uint32_t outCap, const char32_t** in,
                                uint32_t inCount, int n = -1);
    static int64_t Utf32ToUtf8(uint8_t** out, uint32_t outCap, const char32_t** in,
                               uint32_t inCount, int n = -1);

    // Code page 1252 conversions done over the whole input at once. On an
    // error neither cursor moves.
    // Every byte has a character, so the only failure is lack of room.
    static int64_t AnsiToUtf16(char16_t** out, uint32_t outCap, const uint8_t** in,
                               uint32_t inCount);
    // A lone or unfinished surrogate is -1 (-2 for a high surrogate as the
    // last unit). A surrogate pair and every character the code page lacks
    // become "?"; a letter followed by a combining accent becomes the
    // precomposed 1252 letter where there is one, and other combining
    // accents are dropped.
    static int64_t Utf16ToAnsi(uint8_t** out, uint32_t outCap, const char16_t** in,
                               uint32_t inCount);
    // Strict table: any character outside code page 1252, U+0000 included,
    // is -1 with the input cursor on it.
    static int64_t Utf16ToSingleByte(uint8_t** out, uint32_t outCap, const char16_t** in,
                                     uint32_t inCount);

    // Two steps through a UTF-16 scratch buffer. An error of the first step
    // is returned unchanged with the cursors where it stopped; when the
    // second step fails the input cursor is left where the second step's
    // input position maps back to (at the call's start for conversions to
    // code page 1252, which move nothing on an error).
    static int64_t Utf8ToAnsi(uint8_t** out, uint32_t outCap, const uint8_t** in,
                              uint32_t inCount, int n = -1);
    static int64_t AnsiToUtf8(uint8_t** out, uint32_t outCap, const uint8_t** in,
                              uint32_t inCount, int n = -1);
    static int64_t Utf32ToAnsi(uint8_t** out, uint32_t outCap, const char32_t** in,
                               uint32_t inCount, int n = -1);
    static int64_t AnsiToUtf32(char32_t** out, uint32_t outCap, const uint8_t** in,
                               uint32_t inCount, int n = -1);

    // ---- checks; on false the cursor stands at the offending unit ----
    // Well-formed UTF-8; a sequence cut by the end of the input is refused.
    static bool CheckUtf8(const uint8_t** in, uint32_t count, int n = -1);
    // count in 16-bit units read in the given byte order. Refuses a zero
    // unit and lone surrogates. With requireZeroByte, a text of at least one
    // unit must hold a zero byte among its 2 x count bytes, as the
    // high-order byte of a unit in the given order (a character below
    // U+0100).
    static bool CheckUtf16(const uint8_t** in, uint32_t count, bool littleEndian,
                           bool requireZeroByte, int n = -1);
    // count in 32-bit units read in the given byte order: every unit at most
    // 0x10FFFF and outside the surrogates; zero units are accepted.
    static bool CheckUtf32(const uint8_t** in, uint32_t count, bool littleEndian, int n = -1);
    // Well-formedness of one sequence of length 1 to 4.
    static bool IsLegalUtf8(const uint8_t* seq, int length);

    // Number of trailing bytes announced by a UTF-8 lead byte (0 to 5).
    static int TrailingBytes(uint8_t lead) noexcept;
};
