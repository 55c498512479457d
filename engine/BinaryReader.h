// The binary code reader: runs compiled code (.bmiv files).
//
// Compiled code is a record stream (foundation/RecordStream.h) of code
// modules. Every record must have type 1 and id 1:
//
//   module record          the container of the three records below
//     code header record   16-bit flags (bit 0: string literals are UTF-16,
//                          else single-byte code page 1252), 16-bit second
//                          value (read, not used)
//     name table record    block: the command and operator names the code
//                          uses, one byte per character, separated by line
//                          feeds; name index k is the k-th name
//     code record          block: the item codes
//
// Modules follow one another while data remains behind the last one read
// and the previous module ran without error.
//
// Items: one code byte c, then its payload. With bit 7 set, i = c & 0x3F is
// an index into the fixed tables (i < 14: operator i + 1; 14..61: intrinsic
// command i + 86), bit 6 choosing the label form. With bit 7 clear, the type
// is c & 0x0F and n = ((c >> 5) & 3) + 1 is the length in bytes of the
// payload's unsigned little-endian number:
//   1 INT (value), 2 DEC (2n low-order bytes of the double), 3 STR (length
//   in characters, then the characters), 4 CMD label, 5 OPR label, 6 CMD,
//   7 OPR (name index), 8 MARK (value (c >> 4) & 7, no payload), 9 MEM
//   (capacity), 10 MEM over bytes (count, then the bytes), 11 NULL (no
//   payload), 12 EXE (command code); 0, 13, 14, 15 an empty object.
//
// Each item is decoded into a creation code and a value (mivObject::Set)
// and handed at once to the interpreter's run entry; with tracing on, its
// MIV token text and the pair also go to the trace hooks first.
//
// Compiled code comes from files: every count, length, offset and index is
// checked before it is used. A stream that ends inside a record, a record
// that reaches beyond the record that holds it or beyond the data, a block
// count beyond its record, an item cut off, a name index beyond the name
// table and a table index of 62 or 63 give kDamaged, and nothing is read
// outside the data. Items before the damage have run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/Object.h"
#include "engine/ResultCodes.h"
#include "foundation/Object.h"
#include "foundation/RecordStream.h"
#include "platform/String.h"

class mivInterpreter;
class qelByteBuffer;
class qelStringList;

class mivBinaryReader : public qelObject {
public:
    // Result codes of the reader (texts in the message library).
    static constexpr mivResult kNoModuleRecord = 0x00030080;   // first record's type not 1
    static constexpr mivResult kBadModuleId = 0x00030081;      // module record's id not 1
    static constexpr mivResult kNoCodeHeader = 0x00030082;     // code header record's type
    static constexpr mivResult kBadCodeHeaderId = 0x00030083;  // code header record's id
    static constexpr mivResult kNoNameTable = 0x00030084;      // name table record's type
    static constexpr mivResult kBadNameTableId = 0x00030085;   // name table record's id
    static constexpr mivResult kNoCodeRecord = 0x00030086;     // code record's type
    static constexpr mivResult kBadCodeRecordId = 0x00030087;  // code record's id
    // Damaged compiled code (the record stream's own code for damage).
    static constexpr mivResult kDamaged = static_cast<mivResult>(qelRecordStream::kDamaged);

    // Code header flag: string literals are UTF-16 (else code page 1252).
    static constexpr uint16_t kUtf16Strings = 0x0001;

    // Table sizes of the item codes with bit 7 set.
    static constexpr uint32_t kOperatorCount = 14;
    static constexpr uint32_t kTableCount = 62;

    // Trace flag 0, run flag 1, no interpreter.
    mivBinaryReader();
    ~mivBinaryReader() override;
    mivBinaryReader(const mivBinaryReader&) = delete;
    mivBinaryReader& operator=(const mivBinaryReader&) = delete;

    // Hooks for subclasses, called for every decoded item while the trace
    // flag is set: first its MIV token text, then its creation code and
    // value (valid only during the call). They do nothing here.
    virtual void TraceText(const plat::String& text);
    virtual void TraceItem(uint32_t code, mivValue value);

    // Attaches the interpreter that runs the items (not owned).
    mivBinaryReader& SetInterpreter(mivInterpreter* interpreter) noexcept {
        m_pInterpreter = interpreter;
        return *this;
    }
    mivInterpreter* GetInterpreter() const noexcept { return m_pInterpreter; }

    // Reads and runs modules from the stream's read offset. Answers 0, the
    // first error or EXIT_APP that an item gave, a record code above for a
    // record of the wrong type or id, or kDamaged. The read offset is left
    // behind the last module read (at the end of the data when damaged).
    [[nodiscard]] mivResult ReadAndRun(qelRecordStream& stream);

    // Decodes every item of one code record and hands each on (trace hooks,
    // then the interpreter). END from an item ends the record with 0; other
    // control codes except EXIT_APP are dropped; EXIT_APP and errors end it
    // and are returned.
    [[nodiscard]] mivResult DecodeItems(const uint8_t* code, uint32_t length, qelStringList& names,
                          uint16_t flags, uint16_t secondValue);
    [[nodiscard]] mivResult DecodeItems(const qelByteBuffer& code, qelStringList& names, uint16_t flags,
                          uint16_t secondValue);

    // Single-byte text (code page 1252) widened into the work buffer;
    // returns its zero-terminated characters.
    static const char16_t* WidenText(const uint8_t* text, uint32_t count, std::u16string& work);
    // UTF-16 text (little-endian bytes, any alignment) copied into the work
    // buffer; returns its zero-terminated characters.
    static const char16_t* KeepText(const uint8_t* text, uint32_t units, std::u16string& work);

    // Set directly by the owner.
    uint8_t traceFlag = 0;  // format every item for the trace hooks
    uint8_t runFlag = 1;    // execute every item (when an interpreter is attached)

private:
    // Reads the header of a record that must lie in [stream offset, end):
    // checks type and id and moves to the payload.
    [[nodiscard]] mivResult OpenRecord(qelRecordStream& stream, uint32_t end, mivResult typeCode,
                         mivResult idCode, uint32_t& payloadStart, uint32_t& payloadSize);
    // Reads a block that must fill no more than the record's payload.
    [[nodiscard]] mivResult ReadBlock(qelRecordStream& stream, uint32_t payloadStart, uint32_t payloadSize,
                        qelByteBuffer& target);
    // One module from the read offset; sets more when data follows it.
    [[nodiscard]] mivResult ReadModule(qelRecordStream& stream, bool& more);
    // Hands one decoded item to the hooks and the interpreter.
    [[nodiscard]] mivResult HandOn(uint32_t code, mivValue value);
    // The interpreter that formats token texts: the attached one, else one
    // of the reader's own.
    mivInterpreter& Formatter();

    mivInterpreter* m_pInterpreter = nullptr;
    std::unique_ptr<mivInterpreter> m_pFormatter;
    std::u16string m_work;  // characters of the current STR item
};
