// A buffered file that knows the encoding of its bytes: it detects it,
// converts the bytes in place into another encoding, and removes or inserts
// the byte-order mark.
//
// After every conversion the bytes are followed by a zero 16-bit unit (a zero
// 32-bit unit after conversion to UTF-32), not counted in the length. A
// UTF-16 or UTF-32 text whose length is not a multiple of its unit has an
// incomplete last unit: conversions leave it out, so the result and its
// terminator stay aligned.
#pragma once

#include <cstdint>

#include "foundation/BufferedFile.h"
#include "foundation/TextCodec.h"

class qelTextFile : public qelBufferedFile {
public:
    qelTextFile();
    ~qelTextFile() override;
    qelTextFile(const qelTextFile&) = delete;
    qelTextFile& operator=(const qelTextFile&) = delete;

    // The byte buffer's own Assign(pointer, count, copy) stays available.
    using qelByteBuffer::Assign;
    // Copies the bytes, both paths, both open modes, kind, order and BOM flag.
    void Assign(const qelTextFile& other);

    // Sets kind and order from the bytes. With stripBOM a byte-order mark
    // that was found is removed and the BOM flag set. With
    // checkForbiddenBytes, single-byte text may not hold the control bytes
    // 05 06 11-16 nor the unassigned 1252 bytes 81 8D 8F 90 9D.
    void DetectEncoding(bool stripBOM, bool checkForbiddenBytes);

    // True when the path names an ordinary file whose beginning is no text
    // of any encoding (a compiled script, an image): a log must not take
    // lines there. Its first 64 KB decide; a character cut at their end is
    // left out. A missing, empty or other kind of file answers false.
    static bool IsNoTextFile(const plat::String& path);

    // In-place conversions: return the data, or null when the kind is
    // unknown or the conversion fails (the text is then left as it was).
    // Conversion to code page 1252 never fails for characters the code page
    // lacks: they become "?".
    uint8_t* ConvertToAnsi();
    uint8_t* ConvertToUtf8();
    char16_t* ConvertToUtf16(bool littleEndian);
    char32_t* ConvertToUtf32(bool littleEndian);

    // The text as UTF-16 little-endian (converted in place), or null.
    char16_t* GetWideText();
    // The text in code page 1252 through the strict table: null, with the
    // text unchanged, when a character has no 1252 form.
    uint8_t* GetSingleByteText();

    // Reverse the bytes of every whole 16-bit / 32-bit unit and exchange
    // byte orders 1 and 2 (0 stays).
    void SwapBytes16();
    void SwapBytes32();

    // Kind announced by a leading byte-order mark (0 when none); order gets
    // the mark's byte order (0 when none). order may be null.
    static int32_t SniffBOM(const void* data, uint32_t size, int32_t* order);
    // Removes a leading byte-order mark of any kind and sets the BOM flag;
    // true when one was removed.
    bool StripBOM();
    // Inserts the mark of the present kind and order (stripping one first
    // when asked) and clears the BOM flag; false for kinds 0 and 1 and for
    // order 0.
    bool AddBOM(bool stripFirst);

    // Tests on the bytes as they stand.
    bool IsSingleByteText(bool checkForbiddenBytes) const;
    bool IsValidUtf8() const;
    bool IsValidUtf16(bool littleEndian, bool requireZeroByte) const;
    bool IsValidUtf32(bool littleEndian) const;

    int32_t GetKind() const noexcept { return kind_; }
    int32_t GetByteOrder() const noexcept { return order_; }
    // Sets kind and order without touching the bytes.
    void SetEncoding(int32_t kind, int32_t order) noexcept {
        kind_ = kind;
        order_ = order;
    }
    // The text has a byte-order mark that is not among its bytes.
    bool GetBOMFlag() const noexcept { return bomFlag_; }
    void SetBOMFlag(bool set) noexcept { bomFlag_ = set; }

protected:
    // Writes a zero unit of unitBytes (2 or 4) behind the length, growing
    // the block when the capacity has no room for it.
    void Terminate(uint32_t unitBytes);
    // Cuts an incomplete trailing UTF-16 / UTF-32 unit off the length.
    void DropPartialUnit();

    int32_t kind_ = qelTextKindUnknown;
    int32_t order_ = qelByteOrderNone;
    bool bomFlag_ = false;

private:
    // Converts the whole text into a new block of the target kind.
    void* ConvertInPlace(int32_t targetKind, bool littleEndian);
};
