/*
 * Implements the codec's conversions among code page 1252, UTF-8, UTF-16 and UTF-32, and the
 * checks used for encoding detection. Each Unicode-to-Unicode conversion is one instance of the
 * Convert loop, which pairs a reader that decodes one character with a writer that encodes it, so
 * cursor handling and error results are shared. AnsiToUtf16 and Utf16ToAnsi work on the whole
 * input at once: the first widens ASCII runs with SSE2 or 64-bit word paths, the second checks
 * surrogates before writing and folds letter-plus-accent pairs through a sorted composition table.
 * The remaining code page 1252 conversions chain one of those two with a Convert-based step
 * through a temporary UTF-16 scratch buffer.
 */
#include "foundation/TextCodec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

#include "foundation/ByteBuffer.h"
#include "platform/Chars.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The character readers below take the input at p with `remaining` units
// left (at least 1). On success they return 0 and fill the value and the
// number of units read; on failure they return qelCodecIncomplete or
// qelCodecInvalid and set `length` to how far the input cursor moves past
// the failing character (0: it stays on it).

int DecodeUtf8(const uint8_t* p, uint32_t remaining, char32_t& value, int& length) {
    // TrailingBytes gives 0 for continuation bytes too, so a stray 0x80-0xBF byte becomes a
    // one-byte sequence that IsLegalUtf8 then refuses. On these failures length is not written, so
    // the caller's 0 keeps the cursor on the lead byte.
    const int trail = qelTextCodec::TrailingBytes(p[0]);
    // trail >= remaining means the sequence needs more bytes than are left, for example a
    // three-byte lead with only two bytes remaining.
    if (static_cast<uint32_t>(trail) >= remaining) return qelCodecIncomplete;
    const int bytes = trail + 1;
    if (!qelTextCodec::IsLegalUtf8(p, bytes)) return qelCodecInvalid;
    char32_t v;
    // Worked: E2 82 AC takes case 3 and gives (0x2 << 12) | (0x02 << 6) | 0x2C = 0x20AC.
    switch (bytes) {
        case 1: v = p[0]; break;
        case 2: v = ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu); break;
        case 3: v = ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu); break;
        default:
            v = ((p[0] & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) |
                (p[3] & 0x3Fu);
            break;
    }
    if (v > 0x10FFFF || plat::IsSurrogate(v)) return qelCodecInvalid;
    value = v;
    length = bytes;
    return 0;
}

// With one unit left, a high surrogate's partner may still come in later input, so the result is
// incomplete rather than invalid. On either failure length keeps the caller's value.
int ReadUtf16(const char16_t* p, uint32_t remaining, char32_t& value, int& length) {
    const char16_t u = p[0];
    if (plat::IsHighSurrogate(u)) {
        if (remaining < 2) return qelCodecIncomplete;
        if (!plat::IsLowSurrogate(p[1])) return qelCodecInvalid;
        value = plat::CombineSurrogates(u, p[1]);
        length = 2;
        return 0;
    }
    // A low surrogate with no high one before it is refused.
    if (plat::IsLowSurrogate(u)) return qelCodecInvalid;
    value = u;
    length = 1;
    return 0;
}

// A value above 0x10FFFF leaves the cursor just past it; a surrogate value
// leaves it on the value.
int ReadUtf32(const char32_t* p, uint32_t /*remaining*/, char32_t& value, int& length) {
    const char32_t v = *p;
    if (v > 0x10FFFF) {
        length = 1;
        return qelCodecInvalid;
    }
    if (plat::IsSurrogate(v)) return qelCodecInvalid;
    value = v;
    length = 1;
    return 0;
}

// Only PutUtf8 calls this, after a reader has accepted the value, so surrogates and values above
// 0x10FFFF never reach it.
int Utf8Length(char32_t v) {
    return v < 0x80 ? 1 : v < 0x800 ? 2 : v <= 0xFFFF ? 3 : 4;
}

// The caller must have room for Utf8Length(v) bytes; PutUtf8 checks that first.
void EncodeUtf8(char32_t v, uint8_t* o) {
    if (v < 0x80) {
        o[0] = static_cast<uint8_t>(v);
    } else if (v < 0x800) {
        o[0] = static_cast<uint8_t>(0xC0 | (v >> 6));
        o[1] = static_cast<uint8_t>(0x80 | (v & 0x3F));
    } else if (v <= 0xFFFF) {
        o[0] = static_cast<uint8_t>(0xE0 | (v >> 12));
        o[1] = static_cast<uint8_t>(0x80 | ((v >> 6) & 0x3F));
        o[2] = static_cast<uint8_t>(0x80 | (v & 0x3F));
    } else {
        o[0] = static_cast<uint8_t>(0xF0 | (v >> 18));
        o[1] = static_cast<uint8_t>(0x80 | ((v >> 12) & 0x3F));
        o[2] = static_cast<uint8_t>(0x80 | ((v >> 6) & 0x3F));
        o[3] = static_cast<uint8_t>(0x80 | (v & 0x3F));
    }
}

// The character writers: put v at o and advance it; false when it does not
// fit before end.

bool PutUtf16(char32_t v, char16_t*& o, const char16_t* end) {
    // Values above the BMP become a surrogate pair. Worked: 0x1F600 - 0x10000 = 0xF600, giving
    // 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00. The room check comes first, so a pair is
    // never split at the end of the output.
    if (v > 0xFFFF) {
        if (end - o < 2) return false;
        v -= 0x10000;
        *o++ = static_cast<char16_t>(0xD800 + (v >> 10));
        *o++ = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        return true;
    }
    if (o == end) return false;
    *o++ = static_cast<char16_t>(v);
    return true;
}

bool PutUtf8(char32_t v, uint8_t*& o, const uint8_t* end) {
    const int bytes = Utf8Length(v);
    // The whole sequence must fit or nothing is written, so the output cursor stays after the last
    // complete character.
    if (end - o < bytes) return false;
    EncodeUtf8(v, o);
    o += bytes;
    return true;
}

bool PutUtf32(char32_t v, char32_t*& o, const char32_t* end) {
    if (o == end) return false;
    *o++ = v;
    return true;
}

// The conversion loop shared by the Unicode conversions: reads characters
// with `read`, writes them with `put`, at most n characters (-1: no limit).
// Advances both cursors over what it converted and returns the bytes
// written or the negative code of the first failure.
template <typename Out, typename In, typename Reader, typename Writer>
int64_t Convert(Out** out, uint32_t outCap, const In** in, uint32_t inCount, int n, Reader read,
                Writer put) {
    Out* o = *out;
    const Out* const oEnd = o + outCap;
    const In* p = *in;
    const In* const end = p + inCount;
    int64_t result = 0;
    // n counts characters, not units: a surrogate pair or a four-byte UTF-8 sequence uses one. A
    // negative n never reaches 0, so only the end of the input stops the loop.
    while (p < end && n != 0) {
        char32_t v = 0;
        int len = 0;
        const int rc = read(p, static_cast<uint32_t>(end - p), v, len);
        // On a read failure the input moves by the reader's length (0 in most cases, 1 for a
        // UTF-32 value above 0x10FFFF), and the output keeps what was converted before it.
        if (rc != 0) {
            p += len;
            result = rc;
            break;
        }
        // When the output is full the character just read is not consumed, so a retry with more
        // room starts on it.
        if (!put(v, o, oEnd)) {
            result = qelCodecFull;
            break;
        }
        p += len;
        if (n > 0) --n;
    }
    // Success reports bytes, not units: three UTF-16 units written give 6.
    if (result == 0) result = static_cast<int64_t>((o - *out) * sizeof(Out));
    *out = o;
    *in = p;
    return result;
}

// Latin letter + combining accent -> precomposed code page 1252 byte, sorted
// by letter and accent.
struct Composition {
    char16_t base;
    char16_t mark;
    uint8_t byte;
};
constexpr Composition kCompositions[] = {
    {0x0041, 0x0300, 0xC0}, {0x0041, 0x0301, 0xC1}, {0x0041, 0x0302, 0xC2}, {0x0041, 0x0303, 0xC3},
    {0x0041, 0x0308, 0xC4}, {0x0041, 0x030A, 0xC5}, {0x0043, 0x0327, 0xC7}, {0x0045, 0x0300, 0xC8},
    {0x0045, 0x0301, 0xC9}, {0x0045, 0x0302, 0xCA}, {0x0045, 0x0308, 0xCB}, {0x0049, 0x0300, 0xCC},
    {0x0049, 0x0301, 0xCD}, {0x0049, 0x0302, 0xCE}, {0x0049, 0x0308, 0xCF}, {0x004E, 0x0303, 0xD1},
    {0x004F, 0x0300, 0xD2}, {0x004F, 0x0301, 0xD3}, {0x004F, 0x0302, 0xD4}, {0x004F, 0x0303, 0xD5},
    {0x004F, 0x0308, 0xD6}, {0x0053, 0x030C, 0x8A}, {0x0055, 0x0300, 0xD9}, {0x0055, 0x0301, 0xDA},
    {0x0055, 0x0302, 0xDB}, {0x0055, 0x0308, 0xDC}, {0x0059, 0x0301, 0xDD}, {0x0059, 0x0308, 0x9F},
    {0x005A, 0x030C, 0x8E}, {0x0061, 0x0300, 0xE0}, {0x0061, 0x0301, 0xE1}, {0x0061, 0x0302, 0xE2},
    {0x0061, 0x0303, 0xE3}, {0x0061, 0x0308, 0xE4}, {0x0061, 0x030A, 0xE5}, {0x0063, 0x0327, 0xE7},
    {0x0065, 0x0300, 0xE8}, {0x0065, 0x0301, 0xE9}, {0x0065, 0x0302, 0xEA}, {0x0065, 0x0308, 0xEB},
    {0x0069, 0x0300, 0xEC}, {0x0069, 0x0301, 0xED}, {0x0069, 0x0302, 0xEE}, {0x0069, 0x0308, 0xEF},
    {0x006E, 0x0303, 0xF1}, {0x006F, 0x0300, 0xF2}, {0x006F, 0x0301, 0xF3}, {0x006F, 0x0302, 0xF4},
    {0x006F, 0x0303, 0xF5}, {0x006F, 0x0308, 0xF6}, {0x0073, 0x030C, 0x9A}, {0x0075, 0x0300, 0xF9},
    {0x0075, 0x0301, 0xFA}, {0x0075, 0x0302, 0xFB}, {0x0075, 0x0308, 0xFC}, {0x0079, 0x0301, 0xFD},
    {0x0079, 0x0308, 0xFF}, {0x007A, 0x030C, 0x9E},
};

// The binary search needs kCompositions sorted by base, then by mark, which is the order the
// comparator uses; an entry added out of order would be missed. -1 means there is no precomposed
// byte.
int Compose(char16_t base, char16_t mark) {
    const auto* end = std::end(kCompositions);
    const auto* it = std::lower_bound(std::begin(kCompositions), end, Composition{base, mark, 0},
                                      [](const Composition& a, const Composition& b) {
                                          return a.base != b.base ? a.base < b.base
                                                                  : a.mark < b.mark;
                                      });
    if (it != end && it->base == base && it->mark == mark) return it->byte;
    return -1;
}

// Only the Combining Diacritical Marks block counts; marks outside it go through Utf16ToAnsi as
// ordinary characters.
bool IsCombiningMark(char16_t u) { return u >= 0x0300 && u <= 0x036F; }

// Builds one unit from bytes in the requested order, whatever the machine's order.
uint32_t ReadUnit16(const uint8_t* p, bool littleEndian) {
    return littleEndian ? (p[0] | (uint32_t{p[1]} << 8)) : ((uint32_t{p[0]} << 8) | p[1]);
}

uint32_t ReadUnit32(const uint8_t* p, bool littleEndian) {
    if (littleEndian)
        return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// A UTF-16 scratch area for the two-step conversions (a byte buffer, so
// running out of memory takes the system's retry prompt).
class Utf16Scratch {
public:
    // The cap keeps units_ * 2 within 32 bits (0x7FFFFFFE * 2 = 0xFFFFFFFC). A larger request gets
    // a smaller scratch, so callers pass Units() as the limit.
    explicit Utf16Scratch(uint64_t units)
        : units_(static_cast<uint32_t>(std::min<uint64_t>(units, 0x7FFFFFFEu))) {
        buffer_.SetCapacity(units_ * 2);
    }
    char16_t* Data() { return buffer_.GetText(); }
    uint32_t Units() const { return units_; }

private:
    uint32_t units_;
    qelByteBuffer buffer_;
};

// Unicode to code page 1252 in two steps: `toUtf16` fills a scratch of
// scratchUnits units, then Utf16ToAnsi. An error of the first step is
// returned with the input cursor where it stopped; an error of the second
// leaves the input cursor at the call's start.
template <typename In, typename FirstStep>
int64_t ToAnsiThroughUtf16(uint8_t** out, uint32_t outCap, const In** in, uint32_t inCount,
                           int n, uint64_t scratchUnits, FirstStep toUtf16) {
    Utf16Scratch scratch(scratchUnits);
    char16_t* s = scratch.Data();
    const In* p = *in;
    // first is a byte count of UTF-16 or a negative code; first / 2 below turns it into units for
    // the second step.
    const int64_t first = toUtf16(&s, scratch.Units(), &p, inCount, n);
    if (first < 0) {
        *in = p;
        return first;
    }
    const char16_t* sp = scratch.Data();
    const int64_t second =
        qelTextCodec::Utf16ToAnsi(out, outCap, &sp, static_cast<uint32_t>(first / 2));
    // The input cursor moves only on success. n limits only the first step; the second converts
    // everything the first produced.
    if (second >= 0) *in = p;
    return second;
}

// Code page 1252 to Unicode in two steps: AnsiToUtf16 into a scratch, then
// `fromUtf16`; the input cursor moves over the bytes whose characters the
// second step converted.
template <typename Out, typename SecondStep>
int64_t FromAnsiThroughUtf16(Out** out, uint32_t outCap, const uint8_t** in, uint32_t inCount,
                             int n, SecondStep fromUtf16) {
    // Each byte is one UTF-16 unit, so only the first n bytes are needed.
    const uint32_t count = n >= 0 ? std::min<uint32_t>(inCount, static_cast<uint32_t>(n))
                                  : inCount;
    // The scratch holds one unit per byte and AnsiToUtf16 is given Units() as both capacity and
    // count, so it cannot report full; that is why its result goes unchecked.
    Utf16Scratch scratch(count);
    char16_t* s = scratch.Data();
    const uint8_t* p = *in;
    qelTextCodec::AnsiToUtf16(&s, scratch.Units(), &p, scratch.Units());
    const char16_t* sp = scratch.Data();
    const int64_t result = fromUtf16(out, outCap, &sp, scratch.Units(), n);
    *in += sp - scratch.Data();
    return result;
}

}  // namespace

int qelTextCodec::TrailingBytes(uint8_t lead) noexcept {
    // Bytes below 0xC0 (ASCII and continuation bytes) announce no trailing bytes. Leads from 0xF8
    // up announce the old five- and six-byte forms, which IsLegalUtf8 refuses.
    if (lead < 0xC0) return 0;
    if (lead < 0xE0) return 1;
    if (lead < 0xF0) return 2;
    if (lead < 0xF8) return 3;
    if (lead < 0xFC) return 4;
    return 5;
}

bool qelTextCodec::IsLegalUtf8(const uint8_t* seq, int length) {
    if (seq == nullptr || length < 1 || length > 4) return false;
    const uint8_t lead = seq[0];
    if (TrailingBytes(lead) + 1 != length) return false;
    // 0xC0 and 0xC1 can only start overlong two-byte forms, leads above 0xF4 give values beyond
    // 0x10FFFF, and continuation bytes cannot lead.
    if ((lead >= 0x80 && lead <= 0xC1) || lead > 0xF4) return false;
    for (int i = 1; i < length; ++i) {
        if (seq[i] < 0x80 || seq[i] > 0xBF) return false;
    }
    // The second-byte ranges refuse overlong three- and four-byte forms (after E0 and F0), the
    // surrogate range (after ED) and values above 0x10FFFF (after F4).
    if (length >= 2) {
        const uint8_t second = seq[1];
        if (lead == 0xE0 && second < 0xA0) return false;
        if (lead == 0xED && second > 0x9F) return false;
        if (lead == 0xF0 && second < 0x90) return false;
        if (lead == 0xF4 && second > 0x8F) return false;
    }
    return true;
}

int64_t qelTextCodec::Utf8ToUtf16(char16_t** out, uint32_t outCap, const uint8_t** in,
                                  uint32_t inCount, int n) {
    // DecodeUtf8 and PutUtf16 plug into the shared loop; the Unicode pairs below differ only in
    // their reader and writer.
    return Convert(out, outCap, in, inCount, n, DecodeUtf8, PutUtf16);
}

int64_t qelTextCodec::Utf8ToUtf32(char32_t** out, uint32_t outCap, const uint8_t** in,
                                  uint32_t inCount, int n) {
    return Convert(out, outCap, in, inCount, n, DecodeUtf8, PutUtf32);
}

int64_t qelTextCodec::Utf16ToUtf8(uint8_t** out, uint32_t outCap, const char16_t** in,
                                  uint32_t inCount, int n) {
    return Convert(out, outCap, in, inCount, n, ReadUtf16, PutUtf8);
}

int64_t qelTextCodec::Utf16ToUtf32(char32_t** out, uint32_t outCap, const char16_t** in,
                                   uint32_t inCount, int n) {
    return Convert(out, outCap, in, inCount, n, ReadUtf16, PutUtf32);
}

int64_t qelTextCodec::Utf32ToUtf16(char16_t** out, uint32_t outCap, const char32_t** in,
                                   uint32_t inCount, int n) {
    return Convert(out, outCap, in, inCount, n, ReadUtf32, PutUtf16);
}

int64_t qelTextCodec::Utf32ToUtf8(uint8_t** out, uint32_t outCap, const char32_t** in,
                                  uint32_t inCount, int n) {
    return Convert(out, outCap, in, inCount, n, ReadUtf32, PutUtf8);
}

int64_t qelTextCodec::AnsiToUtf16(char16_t** out, uint32_t outCap, const uint8_t** in,
                                  uint32_t inCount) {
    // Each byte needs one unit, so if outCap < inCount nothing is converted and neither cursor
    // moves.
    if (outCap < inCount) return qelCodecFull;
    char16_t* o = *out;
    const uint8_t* p = *in;
    // Bytes below 0x80 are their own characters (no call per byte for them);
    // sixteen (or eight) bytes without one above are widened at once.
    uint32_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; inCount - i >= 16; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // A byte with its high bit set sends the whole 16-byte block to the per-byte table.
        // Otherwise, unpacking with zero pairs each byte with a zero high byte, which forms the
        // little-endian unit.
        if (_mm_movemask_epi8(bytes) != 0) {
            for (uint32_t k = 0; k < 16; ++k)
                o[i + k] = p[i + k] < 0x80 ? char16_t{p[i + k]} : plat::Cp1252ToUnicode(p[i + k]);
            continue;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i + 8), _mm_unpackhi_epi8(bytes, zero));
    }
#endif
    for (; inCount - i >= 8; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, sizeof word);
        // The lane trick relies on little-endian unit storage. On any other order, or when a byte
        // is 0x80 or above, the eight bytes are mapped one by one.
        if ((word & 0x8080808080808080ull) != 0 || std::endian::native != std::endian::little) {
            for (uint32_t k = 0; k < 8; ++k)
                o[i + k] = p[i + k] < 0x80 ? char16_t{p[i + k]} : plat::Cp1252ToUnicode(p[i + k]);
            continue;
        }
        // Each byte moved into a 16-bit lane of its own, four at a time.
        for (int half = 0; half < 2; ++half) {
            uint64_t lanes = (word >> (32 * half)) & 0xFFFFFFFFull;
            // Worked for bytes 41 42 43 44 (half value 0x44434241): the first step keeps
            // 0x0000444300004241, the second gives 0x0044004300420041, which is stored as units
            // 0x41, 0x42, 0x43, 0x44.
            lanes = (lanes | (lanes << 16)) & 0x0000FFFF0000FFFFull;
            lanes = (lanes | (lanes << 8)) & 0x00FF00FF00FF00FFull;
            std::memcpy(o + i + 4 * half, &lanes, sizeof lanes);
        }
    }
    // This handles the fewer than eight bytes that the block loops leave over.
    for (; i < inCount; ++i) o[i] = p[i] < 0x80 ? char16_t{p[i]} : plat::Cp1252ToUnicode(p[i]);
    *out = o + inCount;
    *in = p + inCount;
    return int64_t{inCount} * 2;
}

int64_t qelTextCodec::Utf16ToAnsi(uint8_t** out, uint32_t outCap, const char16_t** in,
                                  uint32_t inCount) {
    const char16_t* const p = *in;
    // Surrogates first: a pair stands for one character, anything else is
    // refused before a byte is written.
    for (uint32_t i = 0; i < inCount; ++i) {
        const char16_t u = p[i];
        if (plat::IsHighSurrogate(u)) {
            // i + 1 == inCount means the pair would need a unit beyond the input.
            if (i + 1 == inCount) return qelCodecIncomplete;
            if (!plat::IsLowSurrogate(p[i + 1])) return qelCodecInvalid;
            ++i;
        } else if (plat::IsLowSurrogate(u)) {
            return qelCodecInvalid;
        }
    }
    uint8_t* const o = *out;
    uint32_t written = 0;
    char16_t base = 0;  // the character a following accent may combine with
    for (uint32_t i = 0; i < inCount; ++i) {
        const char16_t u = p[i];
        uint8_t byte;
        // The first pass guarantees a low surrogate follows, so skipping it stays within the
        // input. The pair gets one '?', and since base is cleared it cannot take an accent.
        if (plat::IsHighSurrogate(u)) {
            ++i;
            byte = '?';
            base = 0;
        } else if (IsCombiningMark(u)) {
            // A composed accent replaces the byte just written for its base. Resetting base means
            // a second accent on the same letter is dropped instead of composed again.
            const int composed = base != 0 ? Compose(base, u) : -1;
            base = 0;
            // composed >= 0 requires base != 0, which is only set after a byte was written, so
            // written - 1 is in range.
            if (composed >= 0) o[written - 1] = static_cast<uint8_t>(composed);
            continue;
        } else {
            // base keeps the UTF-16 letter rather than the byte because the composition table is
            // keyed by code points.
            byte = plat::UnicodeToCp1252OrQuestion(u);
            base = u;
        }
        // Full returns before either cursor moves, though bytes up to outCap are already in the
        // output.
        if (written == outCap) return qelCodecFull;
        o[written++] = byte;
    }
    *out = o + written;
    *in = p + inCount;
    return written;
}

int64_t qelTextCodec::Utf16ToSingleByte(uint8_t** out, uint32_t outCap, const char16_t** in,
                                        uint32_t inCount) {
    uint8_t* o = *out;
    const uint8_t* const oEnd = o + outCap;
    const char16_t* p = *in;
    const char16_t* const end = p + inCount;
    int64_t result = 0;
    for (; p < end; ++p) {
        // Zero is refused explicitly; a negative result from UnicodeToCp1252 is treated as a unit
        // with no byte in the code page.
        const int byte = *p == 0 ? -1 : plat::UnicodeToCp1252(*p);
        // The input cursor stays on the refused unit, and the output cursor reflects the bytes
        // written before it.
        if (byte < 0) {
            result = qelCodecInvalid;
            break;
        }
        if (o == oEnd) {
            result = qelCodecFull;
            break;
        }
        *o++ = static_cast<uint8_t>(byte);
    }
    if (result == 0) result = o - *out;
    *out = o;
    *in = p;
    return result;
}

int64_t qelTextCodec::Utf8ToAnsi(uint8_t** out, uint32_t outCap, const uint8_t** in,
                                 uint32_t inCount, int n) {
    // A scratch of inCount units is enough: UTF-8 sequences of one to three bytes give one unit,
    // and four bytes give two, so there is never more than one unit per byte.
    return ToAnsiThroughUtf16(out, outCap, in, inCount, n, uint64_t{inCount},
                              qelTextCodec::Utf8ToUtf16);
}

int64_t qelTextCodec::AnsiToUtf8(uint8_t** out, uint32_t outCap, const uint8_t** in,
                                 uint32_t inCount, int n) {
    return FromAnsiThroughUtf16(out, outCap, in, inCount, n, qelTextCodec::Utf16ToUtf8);
}

int64_t qelTextCodec::Utf32ToAnsi(uint8_t** out, uint32_t outCap, const char32_t** in,
                                  uint32_t inCount, int n) {
    // Each UTF-32 unit yields at most two UTF-16 units, hence the doubled scratch.
    return ToAnsiThroughUtf16(out, outCap, in, inCount, n, uint64_t{inCount} * 2,
                              qelTextCodec::Utf32ToUtf16);
}

int64_t qelTextCodec::AnsiToUtf32(char32_t** out, uint32_t outCap, const uint8_t** in,
                                  uint32_t inCount, int n) {
    return FromAnsiThroughUtf16(out, outCap, in, inCount, n, qelTextCodec::Utf16ToUtf32);
}

bool qelTextCodec::CheckUtf8(const uint8_t** in, uint32_t count, int n) {
    const uint8_t* p = *in;
    const uint8_t* const end = p + count;
    bool ok = true;
    while (p < end && n != 0) {
        // ASCII bytes skip the full decoder; n counts characters, as in Convert.
        if (*p < 0x80) {  // the common case
            ++p;
        } else {
            char32_t v;
            int len;
            if (DecodeUtf8(p, static_cast<uint32_t>(end - p), v, len) != 0) {
                ok = false;
                break;
            }
            p += len;
        }
        if (n > 0) --n;
    }
    *in = p;
    return ok;
}

bool qelTextCodec::CheckUtf16(const uint8_t** in, uint32_t count, bool littleEndian,
                              bool requireZeroByte, int n) {
    const uint8_t* const start = *in;
    const uint8_t* p = start;
    // count is in units. The byte length is computed in 64 bits, so counts above 2^31 units do not
    // wrap.
    const uint8_t* const end = start + uint64_t{count} * 2;
    while (p < end && n != 0) {
        const uint32_t u = ReadUnit16(p, littleEndian);
        // Zero units are refused here, unlike in CheckUtf32. On false the cursor points at the
        // first byte of the offending unit, which is the high surrogate for a broken pair.
        if (u == 0 || plat::IsLowSurrogate(u)) {
            *in = p;
            return false;
        }
        if (plat::IsHighSurrogate(u)) {
            // end - p < 4 means the high surrogate is the last unit, so no low surrogate can
            // follow.
            if (end - p < 4 || !plat::IsLowSurrogate(ReadUnit16(p + 2, littleEndian))) {
                *in = p;
                return false;
            }
            p += 2;
        }
        p += 2;
        if (n > 0) --n;
    }
    *in = p;
    // The zero-byte scan covers all count units from the start, even when n stopped validation
    // earlier; an empty text passes without it.
    if (count != 0 && requireZeroByte) {
        // The zero byte must be the high-order byte of a unit in this byte
        // order, as it is for every Latin character; so 00 41 00 42 is
        // big-endian and 41 00 42 00 little-endian, not both.
        for (const uint8_t* q = start + (littleEndian ? 1 : 0); q < end; q += 2) {
            if (*q == 0) return true;
        }
        return false;
    }
    return true;
}

bool qelTextCodec::CheckUtf32(const uint8_t** in, uint32_t count, bool littleEndian, int n) {
    const uint8_t* p = *in;
    const uint8_t* const end = p + uint64_t{count} * 4;
    bool ok = true;
    while (p < end && n != 0) {
        const uint32_t v = ReadUnit32(p, littleEndian);
        // Unlike ReadUtf32, the cursor stays on the refused unit for both kinds of failure.
        if (v > 0x10FFFF || plat::IsSurrogate(v)) {
            ok = false;
            break;
        }
        p += 4;
        if (n > 0) --n;
    }
    *in = p;
    return ok;
}
