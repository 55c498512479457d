// A text file that also carries one encoding code for kind and byte order
// together, keeps it in step with the bytes, converts between the codes and
// adds UTF-16 texts and other buffers with conversion to its own encoding.
// It is the store under MEM values that hold text.
//
// Codes: 0 none (unmarked: the encoding of the bytes is not recorded),
// 1 single-byte (code page 1252), 2 UTF-8, 3 UTF-16 LE, 4 UTF-16 BE,
// 5 UTF-32 LE, 6 UTF-32 BE. After every operation that succeeds the code
// equals GetEncodingCode(); a failed operation leaves bytes, kind, order and
// code as they were.
#pragma once

#include <cstdint>

#include "foundation/TextFile.h"

constexpr int32_t qelTextCodeNone = 0;
constexpr int32_t qelTextCodeSingleByte = 1;
constexpr int32_t qelTextCodeUtf8 = 2;
constexpr int32_t qelTextCodeUtf16Le = 3;
constexpr int32_t qelTextCodeUtf16Be = 4;
constexpr int32_t qelTextCodeUtf32Le = 5;
constexpr int32_t qelTextCodeUtf32Be = 6;

class qelTextBuffer : public qelTextFile {
public:
    // Option bits of ConvertTo.
    static constexpr uint32_t kOrderLittle = 1;
    static constexpr uint32_t kOrderBig = 2;
    static constexpr uint32_t kClearBOMFlag = 4;
    static constexpr uint32_t kSetBOMFlag = 8;

    qelTextBuffer();
    explicit qelTextBuffer(uint32_t capacity);
    ~qelTextBuffer() override;

    using qelTextFile::Assign;
    // The text file's Assign, and the code.
    void Assign(const qelTextBuffer& other);
    // Adopts the other buffer's block with its capacity and length (the
    // other is left without data); with release, releases the other buffer.
    void TakeOver(qelByteBuffer* other, bool release);

    // The code derived from kind and byte order.
    int32_t GetEncodingCode() const noexcept;
    // The code recorded for the bytes (0: unmarked).
    int32_t GetCode() const noexcept { return code_; }
    // Sets kind, order and code (0-6) without touching the bytes; codes 0
    // and 1 also clear the BOM flag; other codes change nothing.
    void SetEncodingCode(int32_t code);

    // Option bits 0-1: 1 little-endian, 2 big-endian, else the present
    // order; bits 2-3: 4 clears the BOM flag, 8 sets it. The kind (0-4) and
    // the order give the code (another kind keeps the present code), then
    // ConvertToCode.
    bool ConvertTo(int32_t kind, uint32_t options);
    // Converts (or, for an unmarked buffer, examines) the bytes for code
    // 0-6; false for a failed conversion or another code.
    bool ConvertToCode(int32_t code);

    // Adds the UTF-16 text (zero-terminated) at the end or at the start,
    // converted to the buffer's encoding. An empty unmarked buffer becomes
    // UTF-16 LE.
    bool AppendText(const char16_t* text, bool atEnd);
    // Appends the other buffer's bytes, converted when both are marked with
    // different codes. Appending unmarked bytes leaves the result unmarked.
    bool AppendBuffer(const qelTextBuffer& other);

protected:
    // Cuts an incomplete trailing unit of a UTF-16 / UTF-32 code.
    void DropPartialUnitOfCode();

    int32_t code_ = qelTextCodeNone;
};
