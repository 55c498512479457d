// aBinaryWriter: turns the translator's token stream into one code module of
// compiled MIV code, the format that mivBinaryReader (engine/BinaryReader.h)
// reads and runs.
//
// Calling order: BeginModule, PutToken once per token (creation code and
// value, as mivObject::Set takes them), EndModule; then the caller reads the
// finished module from GetOutput(). Each BeginModule empties the output
// first, so one writer serves any number of modules in turn.
//
// Module layout (little-endian, records of foundation/RecordStream.h, all of
// type 1 and id 1): module record { code header record (flags 1: strings in
// UTF-16, reserved 0), name table record (block: the names, one byte per
// character, each followed by a line feed), code record (block: the items) },
// padded to a multiple of 4.
//
// Items: operators and intrinsic commands are one byte (bit 7, bit 6 for the
// value form, a 6-bit index); every other item is a code byte (kind in bits
// 0-3, value byte count - 1 in bits 5-6, the mark value in bits 4-6 for
// marks) followed by the value with its high zero bytes left out (DEC: its
// high zero 16-bit words), then the characters of a string or the bytes of a
// MEM literal.
//
// Names are stored one byte per character, so a name that holds a character
// above U+00FF, or a line feed, or a zero, or nothing at all cannot be
// stored as it stands: it would read back as another name or shift every
// later name's index. Such a name is refused: the token adds nothing, the
// first refused name is kept (RefusedName) and the module must not be used.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/HookToken.h"
#include "engine/Object.h"
#include "foundation/ByteBuffer.h"
#include "foundation/Object.h"
#include "foundation/RecordStream.h"
#include "platform/String.h"

class aBinaryWriter : public qelObject {
public:
    // Code header flag: string literals hold 2 bytes per character.
    static constexpr uint16_t kUtf16Strings = 0x0001;
    // Starting size and growth step of the output stream and code buffer.
    static constexpr uint32_t kBufferStep = 50000;

    aBinaryWriter();
    ~aBinaryWriter() override;
    aBinaryWriter(const aBinaryWriter&) = delete;
    aBinaryWriter& operator=(const aBinaryWriter&) = delete;

    // Starts a module: the output stream is emptied (made on first use) and
    // the module record and code header record are begun.
    void BeginModule();
    // Appends the item of one token; a creation code outside the format
    // adds nothing.
    virtual void PutToken(uint32_t code, mivValue value);
    // Appends the item of a token whose value is a text of known length
    // (a zero unit after it): a STR item keeps every character, zeros
    // included (the item stores its length); any other text goes to PutToken.
    void PutTextToken(uint32_t code, std::u16string_view text);
    // Appends the items of a run of tokens, each as PutTextToken (a string
    // with its length) or PutToken would, without a call per token. A
    // writer that takes tokens its own way (overrides PutToken) overrides
    // this too.
    virtual void PutTokens(const mivHookToken* tokens, size_t count);
    // Writes the name table and code records and closes the module.
    void EndModule();

    // The stream holding the last finished module (null before the first
    // BeginModule). Owned by the writer.
    qelRecordStream* GetOutput() const noexcept { return m_pOutput; }

    // True when a name of this module could not be stored (see above).
    bool HasRefusedName() const noexcept { return m_refused; }
    // The first refused name of this module.
    const plat::String& RefusedName() const noexcept { return m_refusedName; }

    // The 6-bit operation index of an operator code (1..14) or intrinsic
    // command code (100..147).
    static uint8_t OperatorIndex(uint32_t code) noexcept { return (code - 1) & 0x3F; }
    static uint8_t IntrinsicIndex(uint32_t code) noexcept { return (code - 86) & 0x3F; }
    // True when a name can be stored one byte per character.
    static bool IsStorableName(const char16_t* name) noexcept;

    // The writer's state: who owns the output, the ids of the module's records
    // and the code flags.
    uint16_t ownerFlags = 0;  // bit 0: the writer made the output stream
    uint16_t moduleId = 1;
    uint16_t codeHeaderId = 1;
    uint16_t nameTableId = 1;
    uint16_t codeId = 1;
    uint16_t codeFlags = 0;
    uint16_t reserved = 0;

private:
    // PutToken's work.
    void PutItem(uint32_t code, mivValue value);
    // The index of a name in this module's name table (added when new).
    uint32_t NameIndex(std::u16string_view name);
    // Where the next `count` bytes of code go (the buffer grown when
    // needed); the length is not changed.
    uint8_t* Room(uint32_t count);
    // Appends an item code byte with a counted little-endian value.
    void PutCounted(uint8_t kind, uint32_t value);
    // Appends a STR item of these characters.
    void PutStringItem(std::u16string_view text);

    qelRecordStream* m_pOutput = nullptr;
    // Names in order of first use, and their indexes by text.
    std::vector<std::u16string> m_names;
    // The names' indexes by text: an open-addressed table of index + 1 (0:
    // empty), a power of two in size and at most half full, and each name's
    // hash. A name met before costs no string copy.
    static uint32_t NameHash(std::u16string_view text) noexcept;
    std::vector<uint32_t> m_nameSlots;
    std::vector<uint32_t> m_nameHashes;
    // The index given last for a name at these characters' address: most
    // names of a module come from a few strings. A hit is taken only when
    // the characters still equal the table's name (which was storable).
    struct RecentName {
        const char16_t* chars = nullptr;
        uint32_t index = 0;
    };
    static constexpr size_t kRecentNames = 64;
    RecentName m_recentNames[kRecentNames];
    // The index of the name at `name` from m_recentNames, or -1.
    int64_t RecentNameIndex(const char16_t* name) const noexcept;
    qelByteBuffer m_code;
    uint32_t m_modulePos = 0;
    uint32_t m_codeHeaderPos = 0;
    uint32_t m_nameTablePos = 0;
    uint32_t m_codePos = 0;
    bool m_refused = false;
    plat::String m_refusedName;
};
