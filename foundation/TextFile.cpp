/*
 * Detects the encoding of the text held in the byte buffer, converts it in place between code page
 * 1252, UTF-8, UTF-16 and UTF-32, and adds or removes a byte-order mark. DetectEncoding sets kind_
 * and order_, and every conversion and BOM method relies on them, so a text must be detected or
 * given SetEncoding before it is converted. ConvertInPlace first swaps big-endian wide text to
 * little-endian and then converts into a scratch block through qelTextCodec. It adopts that block
 * on success and swaps back to big-endian when asked. Terminate writes a zero unit behind the
 * bytes after each change. IsNoTextFile reads the start of a file and runs DetectEncoding on it.
 */
#include "foundation/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>

#include "platform/LargeBlocks.h"
#include "platform/Path.h"

namespace {

constexpr uint8_t kBomUtf8[] = {0xEF, 0xBB, 0xBF};
constexpr uint8_t kBomUtf16Le[] = {0xFF, 0xFE};
constexpr uint8_t kBomUtf16Be[] = {0xFE, 0xFF};
constexpr uint8_t kBomUtf32Le[] = {0xFF, 0xFE, 0x00, 0x00};
constexpr uint8_t kBomUtf32Be[] = {0x00, 0x00, 0xFE, 0xFF};

// Mark length in bytes for a kind, or 0 for any kind that has no mark. Callers subtract it from
// the length to keep only the text after the mark.
uint32_t BomLength(int32_t kind) {
    switch (kind) {
        case qelTextKindUtf8: return 3;
        case qelTextKindUtf16: return 2;
        case qelTextKindUtf32: return 4;
        default: return 0;
    }
}

// Control bytes and unassigned code page 1252 bytes that single-byte text
// may not hold when the forbidden-byte check is asked for.
constexpr bool IsForbiddenByte(uint8_t b) {
    switch (b) {
        case 0x05: case 0x06: case 0x11: case 0x12: case 0x13: case 0x14: case 0x15: case 0x16:
        case 0x81: case 0x8D: case 0x8F: case 0x90: case 0x9D:
            return true;
        default:
            return false;
    }
}

// The single-byte test over bytes without a zero byte check of its own.
bool SingleByteTest(const uint8_t* d, uint32_t len, bool checkForbidden) {
    // The loop records each kind of line end it meets, and whether any byte is 0x80 or above or is
    // on the forbidden list.
    bool crlf = false, lf = false, cr = false, high = false, forbidden = false;
    for (uint32_t i = 0; i < len; ++i) {
        const uint8_t b = d[i];
        // A zero byte rejects the text at once, whatever the other bytes hold.
        if (b == 0) return false;
        if (b == '\r') {
            // CR followed by LF counts as one CRLF end, and the LF is skipped so it is not also
            // counted as a bare LF. For example, "a\r\nb\n" sets both crlf and lf.
            if (i + 1 < len && d[i + 1] == '\n') {
                crlf = true;
                ++i;
            } else {
                cr = true;
            }
        } else if (b == '\n') {
            lf = true;
        } else {
            high |= b >= 0x80;
            forbidden |= IsForbiddenByte(b);
        }
    }
    if (!high) return true;  // 7-bit text passes whatever its line ends
    // Text with high bytes fails when it mixes line-end styles. Seeing CRLF and LF gives 1 + 1 = 2
    // > 1, so the test returns false.
    if (int{crlf} + int{lf} + int{cr} > 1) return false;
    return !(checkForbidden && forbidden);
}

void Swap16(uint8_t* d, uint32_t len) {
    // i + 1 < len leaves an odd last byte alone. With len 5, bytes 0-1 and 2-3 swap and byte 4
    // stays.
    for (uint32_t i = 0; i + 1 < len; i += 2) std::swap(d[i], d[i + 1]);
}

void Swap32(uint8_t* d, uint32_t len) {
    // Reverses each whole 4-byte unit; 1 to 3 trailing bytes stay as they are.
    for (uint32_t i = 0; i + 3 < len; i += 4) {
        std::swap(d[i], d[i + 3]);
        std::swap(d[i + 1], d[i + 2]);
    }
}

}  // namespace

qelTextFile::qelTextFile() = default;

qelTextFile::~qelTextFile() = default;

void qelTextFile::Assign(const qelTextFile& other) {
    // Without this guard, freeing or copying its own block into itself could lose the data.
    if (&other == this) return;
    // A source without a block makes this object free its own, rather than copying from null.
    if (other.GetData() != nullptr) {
        qelByteBuffer::Assign(other.GetData(), other.GetLength(), true);
    } else {
        Free();
    }
    inputPath = other.inputPath;
    outputPath = other.outputPath;
    inputFlags = other.inputFlags;
    outputFlags = other.outputFlags;
    kind_ = other.kind_;
    order_ = other.order_;
    bomFlag_ = other.bomFlag_;
}

void qelTextFile::Terminate(uint32_t unitBytes) {
    // The sum is 64-bit so a length near the 32-bit limit plus the unit cannot wrap around.
    const uint64_t need = uint64_t{GetLength()} + unitBytes;
    if (GetBytes() == nullptr || need > GetCapacity()) {
        // When the needed capacity exceeds the buffer maximum, the method returns without writing
        // a terminator.
        if (need > qelByteBuffer::kMaxCapacity) return;
        SetCapacity(static_cast<uint32_t>(need));
    }
    // The zero unit lies past the length, so GetLength is unchanged.
    std::memset(GetBytes() + GetLength(), 0, unitBytes);
}

void qelTextFile::DropPartialUnit() {
    // Masking clears the low bits. A UTF-16 length of 7 becomes 6, and a UTF-32 length of 7
    // becomes 4.
    if (kind_ == qelTextKindUtf16) SetLength(GetLength() & ~1u);
    if (kind_ == qelTextKindUtf32) SetLength(GetLength() & ~3u);
}

void qelTextFile::SwapBytes16() {
    if (GetBytes() != nullptr) Swap16(GetBytes(), GetLength());
    // 3 - order exchanges orders 1 and 2, and order 0 is left as it is.
    if (order_ != qelByteOrderNone) order_ = 3 - order_;
}

void qelTextFile::SwapBytes32() {
    if (GetBytes() != nullptr) Swap32(GetBytes(), GetLength());
    if (order_ != qelByteOrderNone) order_ = 3 - order_;
}

int32_t qelTextFile::SniffBOM(const void* data, uint32_t size, int32_t* order) {
    const auto* d = static_cast<const uint8_t*>(data);
    int32_t kind = qelTextKindUnknown;
    int32_t o = qelByteOrderNone;
    // A null pointer is treated as an empty text so memcmp never reads through it.
    if (d == nullptr) size = 0;
    // The 4-byte marks are tested first because the UTF-32 little-endian mark starts with the same
    // two bytes as the UTF-16 little-endian mark.
    if (size >= 4 && std::memcmp(d, kBomUtf32Le, 4) == 0) {
        kind = qelTextKindUtf32;
        o = qelByteOrderLittle;
    } else if (size >= 4 && std::memcmp(d, kBomUtf32Be, 4) == 0) {
        kind = qelTextKindUtf32;
        o = qelByteOrderBig;
    } else if (size >= 2 && std::memcmp(d, kBomUtf16Le, 2) == 0) {
        kind = qelTextKindUtf16;
        o = qelByteOrderLittle;
    } else if (size >= 2 && std::memcmp(d, kBomUtf16Be, 2) == 0) {
        kind = qelTextKindUtf16;
        o = qelByteOrderBig;
    } else if (size >= 3 && std::memcmp(d, kBomUtf8, 3) == 0) {
        kind = qelTextKindUtf8;
    }
    if (order != nullptr) *order = o;
    return kind;
}

bool qelTextFile::StripBOM() {
    // The mark is found from the bytes themselves, not from kind_, so any leading mark is removed
    // whatever kind_ says.
    const int32_t kind = SniffBOM(GetBytes(), GetLength(), nullptr);
    if (kind == qelTextKindUnknown) return false;
    KeepTail(GetLength() - BomLength(kind));
    // A 2-byte terminator follows here whatever the kind.
    Terminate(2);
    bomFlag_ = true;
    return true;
}

bool qelTextFile::AddBOM(bool stripFirst) {
    // Without stripFirst, a mark already in the bytes stays, and a second one is put in front of
    // it.
    if (stripFirst) StripBOM();
    const uint8_t* mark = nullptr;
    if (kind_ == qelTextKindUtf8) {
        mark = kBomUtf8;
    } else if (kind_ == qelTextKindUtf16 && order_ != qelByteOrderNone) {
        mark = order_ == qelByteOrderLittle ? kBomUtf16Le : kBomUtf16Be;
    } else if (kind_ == qelTextKindUtf32 && order_ != qelByteOrderNone) {
        mark = order_ == qelByteOrderLittle ? kBomUtf32Le : kBomUtf32Be;
    }
    if (mark == nullptr) return false;
    const uint32_t markLength = BomLength(kind_);
    const uint32_t length = GetLength();
    // The extra 4 bytes are the size of the largest terminator written below.
    Reserve(markLength + 4);
    // The pointer is taken after Reserve, which may move the block.
    uint8_t* d = GetBytes();
    // The source and destination overlap (the text shifts right by the mark length), so memmove is
    // needed.
    std::memmove(d + markLength, d, length);
    std::memcpy(d, mark, markLength);
    SetLength(length + markLength);
    Terminate(kind_ == qelTextKindUtf32 ? 4 : 2);
    // The mark now sits among the bytes, so the flag that says a mark exists outside them is
    // cleared.
    bomFlag_ = false;
    return true;
}

bool qelTextFile::IsSingleByteText(bool checkForbiddenBytes) const {
    return SingleByteTest(GetBytes(), GetLength(), checkForbiddenBytes);
}

bool qelTextFile::IsValidUtf8() const {
    const uint8_t* p = GetBytes();
    return qelTextCodec::CheckUtf8(&p, GetLength());
}

bool qelTextFile::IsValidUtf16(bool littleEndian, bool requireZeroByte) const {
    const uint8_t* p = GetBytes();
    // The length is passed in units, so a 7-byte buffer checks 3 UTF-16 units and ignores the last
    // byte.
    return qelTextCodec::CheckUtf16(&p, GetLength() / 2, littleEndian, requireZeroByte);
}

bool qelTextFile::IsValidUtf32(bool littleEndian) const {
    const uint8_t* p = GetBytes();
    return qelTextCodec::CheckUtf32(&p, GetLength() / 4, littleEndian);
}

void qelTextFile::DetectEncoding(bool stripBOM, bool checkForbiddenBytes) {
    // State is reset first, so every early return leaves kind unknown unless a branch sets it.
    bomFlag_ = false;
    kind_ = qelTextKindUnknown;
    order_ = qelByteOrderNone;
    const uint8_t* const d = GetBytes();
    const uint32_t len = GetLength();
    // An empty buffer or no block leaves the kind unknown.
    if (d == nullptr || len == 0) return;

    // Plain 7-bit text without a zero byte.
    bool zeroByte = false;
    bool ascii = true;
    // Eight bytes at a time while none is zero or above 0x7F (the usual
    // script); the rest byte by byte.
    uint32_t start = 0;
    for (; len - start >= 8; start += 8) {
        uint64_t word;
        std::memcpy(&word, d + start, sizeof word);
        // (word - 0x01..) & ~word & 0x80.. is non-zero exactly when some byte of the word is zero.
        // The second term catches bytes with the high bit set. For a 20-byte text whose bytes are
        // all 7-bit and non-zero, words at 0 and 8 pass, and the byte loop checks bytes 16 to 19.
        const uint64_t zero = (word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull;
        if ((zero | (word & 0x8080808080808080ull)) != 0) break;
    }
    // The byte loop restarts at the first word that failed. It stops at the first zero, so ascii
    // is not updated past that point; zeroByte then rules out the 7-bit branch.
    for (uint32_t i = start; i < len; ++i) {
        if (d[i] == 0) {
            zeroByte = true;
            break;
        }
        if (d[i] >= 0x80) ascii = false;
    }
    // Pure 7-bit text is taken as single-byte before any mark test. A UTF-8 mark has high bytes,
    // so a text holding one never ends here.
    if (!zeroByte && ascii) {
        kind_ = qelTextKindSingleByte;
        return;
    }

    // A byte-order mark decides alone: the whole text must pass its check.
    int32_t markOrder = qelByteOrderNone;
    // A found mark decides alone: if the check fails, the kind stays unknown and none of the later
    // guesses run.
    const int32_t markKind = SniffBOM(d, len, &markOrder);
    if (markKind != qelTextKindUnknown) {
        const bool le = markOrder == qelByteOrderLittle;
        const uint8_t* p = d;
        bool ok = false;
        // The check covers the whole buffer, mark included.
        if (markKind == qelTextKindUtf8) ok = qelTextCodec::CheckUtf8(&p, len);
        // requireZeroByte is false here, unlike in the guesses below, because the mark already
        // names the form.
        if (markKind == qelTextKindUtf16) ok = qelTextCodec::CheckUtf16(&p, len / 2, le, false);
        if (markKind == qelTextKindUtf32) ok = qelTextCodec::CheckUtf32(&p, len / 4, le);
        if (!ok) return;
        kind_ = markKind;
        order_ = markOrder;
        // The mark is only removed after the check has accepted the text.
        if (stripBOM) {
            KeepTail(len - BomLength(markKind));
            Terminate(2);
            bomFlag_ = true;
        }
        return;
    }

    // Text without zero bytes is tried as UTF-8 before single-byte, so high bytes that form valid
    // UTF-8 are taken as UTF-8.
    if (!zeroByte) {
        const uint8_t* p = d;
        if (qelTextCodec::CheckUtf8(&p, len)) {
            kind_ = qelTextKindUtf8;
            return;
        }
        if (SingleByteTest(d, len, checkForbiddenBytes)) {
            kind_ = qelTextKindSingleByte;
            return;
        }
    }

    // Wide forms. A text too short to hold one whole unit is not taken for
    // an empty wide text.
    const uint32_t units16 = len / 2;
    const uint32_t units32 = len / 4;
    const uint8_t* p = d;
    // The forms are tried in a fixed order: UTF-16 little-endian, UTF-16 big-endian, UTF-32
    // little-endian, UTF-32 big-endian. The first that passes wins. p is reset to d before each
    // try because the checkers advance it.
    if (units16 > 0 && qelTextCodec::CheckUtf16(&p, units16, true, true)) {
        kind_ = qelTextKindUtf16;
        order_ = qelByteOrderLittle;
    } else if (p = d; units16 > 0 && qelTextCodec::CheckUtf16(&p, units16, false, true)) {
        kind_ = qelTextKindUtf16;
        order_ = qelByteOrderBig;
    } else if (p = d; units32 > 0 && qelTextCodec::CheckUtf32(&p, units32, true)) {
        kind_ = qelTextKindUtf32;
        order_ = qelByteOrderLittle;
    } else if (p = d; units32 > 0 && qelTextCodec::CheckUtf32(&p, units32, false)) {
        kind_ = qelTextKindUtf32;
        order_ = qelByteOrderBig;
    }
}

void* qelTextFile::ConvertInPlace(int32_t target, bool littleEndian) {
    // An unknown kind gives null with nothing changed.
    if (kind_ < qelTextKindSingleByte || kind_ > qelTextKindUtf32) return nullptr;
    const bool wideTarget = target == qelTextKindUtf16 || target == qelTextKindUtf32;
    const uint32_t unitBytes = target == qelTextKindUtf32 ? 4 : 2;

    // For the same kind there is no re-encoding. Wide text is brought to little-endian and then
    // swapped when big-endian is asked for. Single-byte and UTF-8 text only get a terminator.
    if (kind_ == target) {
        // Only the byte order may change.
        if (wideTarget) {
            // The partial unit is dropped before swapping, so the swap and the terminator stay
            // unit-aligned.
            DropPartialUnit();
            if (order_ == qelByteOrderBig) target == qelTextKindUtf16 ? SwapBytes16() : SwapBytes32();
            order_ = qelByteOrderLittle;
            if (!littleEndian) target == qelTextKindUtf16 ? SwapBytes16() : SwapBytes32();
        }
        Terminate(unitBytes);
        return GetData();
    }

    const int32_t source = kind_;
    bool swapped = false;
    // The converters get the source as little-endian units. swapped records the swap so that a
    // failure can undo it.
    if (order_ == qelByteOrderBig && (source == qelTextKindUtf16 || source == qelTextKindUtf32)) {
        source == qelTextKindUtf16 ? SwapBytes16() : SwapBytes32();
        swapped = true;
    }
    const uint64_t len = GetLength();
    uint64_t room = 0;
    switch (target) {
        case qelTextKindSingleByte:
            // room is the largest output each pair can need. A single byte becomes at most 3 UTF-8
            // bytes, so 100 bytes need 300. 100 bytes of UTF-16 are 50 units, which need at most
            // 150 UTF-8 bytes. UTF-32 to UTF-16 never grows.
            room = source == qelTextKindUtf8 ? len : source == qelTextKindUtf16 ? len / 2 : len / 4;
            break;
        case qelTextKindUtf8:
            room = source == qelTextKindSingleByte ? 3 * len
                   : source == qelTextKindUtf16    ? 3 * len / 2
                                                   : len;
            break;
        case qelTextKindUtf16:
            room = source == qelTextKindUtf32 ? len : 2 * len;
            break;
        default:
            room = source == qelTextKindUtf16 ? 2 * len + 2 : 4 * len + 2;
            break;
    }
    int64_t written = qelCodecFull;
    if (room <= qelByteBuffer::kMaxCapacity) {
        qelByteBuffer scratch(static_cast<uint32_t>(room));
        // Single bytes and UTF-8 (mostly ASCII) become UTF-16 filling the
        // block from end to end: large pages make that cheaper.
        if (target == qelTextKindUtf16 && source != qelTextKindUtf32)
            plat::AdviseLargeBlock(scratch.GetBytes(), static_cast<size_t>(room));
        const auto cap = static_cast<uint32_t>(room);
        const auto count = static_cast<uint32_t>(len);
        const uint8_t* in8 = GetBytes();
        const auto* in16 = reinterpret_cast<const char16_t*>(in8);
        const auto* in32 = reinterpret_cast<const char32_t*>(in8);
        uint8_t* out8 = scratch.GetBytes();
        auto* out16 = reinterpret_cast<char16_t*>(out8);
        auto* out32 = reinterpret_cast<char32_t*>(out8);
        // source * 8 + target gives each pair its own key because kinds are below 8. Same-kind
        // pairs returned earlier.
        switch (source * 8 + target) {
            case qelTextKindUtf8 * 8 + qelTextKindSingleByte:
                written = qelTextCodec::Utf8ToAnsi(&out8, cap, &in8, count);
                break;
            case qelTextKindUtf16 * 8 + qelTextKindSingleByte:
                // Unit counts are truncated, so an odd trailing byte is not converted.
                written = qelTextCodec::Utf16ToAnsi(&out8, cap, &in16, count / 2);
                break;
            case qelTextKindUtf32 * 8 + qelTextKindSingleByte:
                written = qelTextCodec::Utf32ToAnsi(&out8, cap, &in32, count / 4);
                break;
            case qelTextKindSingleByte * 8 + qelTextKindUtf8:
                written = qelTextCodec::AnsiToUtf8(&out8, cap, &in8, count);
                break;
            case qelTextKindUtf16 * 8 + qelTextKindUtf8:
                written = qelTextCodec::Utf16ToUtf8(&out8, cap, &in16, count / 2);
                break;
            case qelTextKindUtf32 * 8 + qelTextKindUtf8:
                written = qelTextCodec::Utf32ToUtf8(&out8, cap, &in32, count / 4);
                break;
            case qelTextKindSingleByte * 8 + qelTextKindUtf16:
                written = qelTextCodec::AnsiToUtf16(&out16, cap / 2, &in8, count);
                break;
            case qelTextKindUtf8 * 8 + qelTextKindUtf16:
                written = qelTextCodec::Utf8ToUtf16(&out16, cap / 2, &in8, count);
                break;
            case qelTextKindUtf32 * 8 + qelTextKindUtf16:
                written = qelTextCodec::Utf32ToUtf16(&out16, cap / 2, &in32, count / 4);
                break;
            case qelTextKindSingleByte * 8 + qelTextKindUtf32:
                written = qelTextCodec::AnsiToUtf32(&out32, cap / 4, &in8, count);
                break;
            case qelTextKindUtf8 * 8 + qelTextKindUtf32:
                written = qelTextCodec::Utf8ToUtf32(&out32, cap / 4, &in8, count);
                break;
            case qelTextKindUtf16 * 8 + qelTextKindUtf32:
                written = qelTextCodec::Utf16ToUtf32(&out32, cap / 4, &in16, count / 2);
                break;
            default:
                break;
        }
        // On failure, scratch frees its block when it goes out of scope, and the text keeps its
        // old bytes.
        if (written >= 0) {
            // Hand the scratch block over without copying.
            const uint32_t scratchCap = scratch.GetCapacity();
            void* block = scratch.TakeBlock();
            // copy false adopts the block. Assign receives the capacity as a length, so SetLength
            // then sets the real output size.
            qelByteBuffer::Assign(block, scratchCap, false);
            SetLength(static_cast<uint32_t>(written));
        }
    }
    if (written < 0) {
        if (swapped) source == qelTextKindUtf16 ? SwapBytes16() : SwapBytes32();
        return nullptr;
    }
    // The terminator matches the target unit: 4 bytes for UTF-32, otherwise 2.
    Terminate(unitBytes);
    kind_ = target;
    // Converted wide text is little-endian at this point; the swap below happens only when
    // big-endian was asked for.
    order_ = wideTarget ? qelByteOrderLittle : qelByteOrderNone;
    if (wideTarget && !littleEndian) target == qelTextKindUtf16 ? SwapBytes16() : SwapBytes32();
    return GetData();
}

uint8_t* qelTextFile::ConvertToAnsi() {
    return static_cast<uint8_t*>(ConvertInPlace(qelTextKindSingleByte, true));
}

uint8_t* qelTextFile::ConvertToUtf8() {
    return static_cast<uint8_t*>(ConvertInPlace(qelTextKindUtf8, true));
}

char16_t* qelTextFile::ConvertToUtf16(bool littleEndian) {
    return static_cast<char16_t*>(ConvertInPlace(qelTextKindUtf16, littleEndian));
}

char32_t* qelTextFile::ConvertToUtf32(bool littleEndian) {
    return static_cast<char32_t*>(ConvertInPlace(qelTextKindUtf32, littleEndian));
}

char16_t* qelTextFile::GetWideText() {
    char16_t* text = ConvertToUtf16(true);
    // Gives null both when the conversion fails and when the kind is unknown.
    return kind_ != qelTextKindUnknown ? text : nullptr;
}

uint8_t* qelTextFile::GetSingleByteText() {
    switch (kind_) {
        case qelTextKindSingleByte:
            Terminate(2);
            return GetBytes();
        case qelTextKindUtf16:
            // Only little-endian UTF-16 converts directly. Big-endian UTF-16 breaks out to the
            // copy path, whose ConvertToUtf16(true) makes it little-endian first.
            if (order_ == qelByteOrderLittle) {
                const uint32_t units = GetLength() / 2;
                // Each unit gives at most one output byte, so a block of units bytes is enough.
                qelByteBuffer scratch(units);
                uint8_t* out = scratch.GetBytes();
                const auto* in = reinterpret_cast<const char16_t*>(GetBytes());
                const int64_t written = qelTextCodec::Utf16ToSingleByte(&out, units, &in, units);
                // On failure the scratch block is freed and this text is unchanged.
                if (written < 0) return nullptr;
                const uint32_t cap = scratch.GetCapacity();
                qelByteBuffer::Assign(scratch.TakeBlock(), cap, false);
                SetLength(static_cast<uint32_t>(written));
                Terminate(2);
                kind_ = qelTextKindSingleByte;
                order_ = qelByteOrderNone;
                bomFlag_ = false;
                return GetBytes();
            }
            break;
        case qelTextKindUtf8:
        case qelTextKindUtf32:
            break;
        default:
            return nullptr;
    }
    // Any other known kind: convert a copy, and take it only when both steps
    // succeed.
    qelTextFile copy;
    // Only the bytes, kind and order go to the copy, not paths or flags.
    if (GetData() != nullptr) copy.qelByteBuffer::Assign(GetData(), GetLength(), true);
    copy.kind_ = kind_;
    copy.order_ = order_;
    if (copy.ConvertToUtf16(true) == nullptr || copy.GetSingleByteText() == nullptr) {
        return nullptr;
    }
    const uint32_t cap = copy.GetCapacity();
    const uint32_t length = copy.GetLength();
    qelByteBuffer::Assign(copy.TakeBlock(), cap, false);
    SetLength(length);
    kind_ = qelTextKindSingleByte;
    order_ = qelByteOrderNone;
    bomFlag_ = false;
    return GetBytes();
}

bool qelTextFile::IsNoTextFile(const plat::String& path) {
    constexpr size_t kLook = 64 * 1024;
    const std::string native = plat::PathToNative(path);
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return false;
    const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    std::string bytes(kLook, '\0');
    const ssize_t got = ::read(fd, bytes.data(), bytes.size());
    ::close(fd);
    if (got <= 0) return false;
    bytes.resize(static_cast<size_t>(got));
    // The whole file is read when it is shorter: nothing was cut then.
    const size_t cuts = bytes.size() < kLook ? 0 : 3;
    for (size_t cut = 0; cut <= cuts; ++cut) {
        qelTextFile text;
        text.Assign(static_cast<const void*>(bytes.data()), static_cast<uint32_t>(bytes.size() - cut),
                    true);
        // The forbidden-byte check is on, so single-byte text holding those bytes counts as no
        // text.
        text.DetectEncoding(false, true);
        if (text.GetKind() != qelTextKindUnknown) return false;
    }
    return true;
}
