/*
 * Compiles a token stream into one module: each token becomes a compact item in the m_code buffer,
 * names are interned into a table shared by the whole module, and EndModule copies the name table
 * and code into records of the output stream. BeginModule must come first; it resets the code
 * buffer, the name table, the recent-name cache and the refusal state, and opens the module
 * record, which stays open until EndModule. PutToken, PutTextToken and PutTokens all end in
 * PutItem or PutStringItem. EndModule clears the per-module state and frees the code buffer, so
 * the next BeginModule starts from empty.
 */
#include "compiler/BinaryWriter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

#include "engine/CodeItems.h"
#include "engine/Object.h"
#include "engine/TextScan.h"

namespace {

using namespace mivCodeItems;

// Bytes a 32-bit value needs when its high zero bytes are left out (at
// least one).
inline uint32_t CountBytes(uint32_t value) noexcept {
    // Example: 0x1234 needs 2 bytes, and 0 still takes 1.
    if (value >> 24) return 4;
    if (value >> 16) return 3;
    if (value >> 8) return 2;
    return 1;
}

// Writes an item code byte with a counted little-endian value at p, which
// has room for 5 bytes; returns the bytes the item takes.
inline uint32_t WriteCounted(uint8_t* p, uint8_t kind, uint32_t value) noexcept {
    const uint32_t n = CountBytes(value);
    // Example: kind with value 300 (0x12C) gives n = 2, so the code byte is kind | 0x20, followed
    // by 0x2C 0x01.
    p[0] = static_cast<uint8_t>(kind | ((n - 1) << 5));
    if constexpr (std::endian::native == std::endian::little) {
        // Always 4 bytes, which is why callers give 5 bytes of room; only the counted bytes are
        // added to the length, and the next item overwrites the rest.
        std::memcpy(p + 1, &value, 4);  // the bytes beyond n are not counted
    } else {
        for (uint32_t i = 0; i < n; ++i) p[1 + i] = static_cast<uint8_t>(value >> (8 * i));
    }
    return 1 + n;
}

}  // namespace

aBinaryWriter::aBinaryWriter() = default;

aBinaryWriter::~aBinaryWriter() {
    // The stream is deleted only when BeginModule made it; a stream set from outside stays with
    // its owner.
    if (ownerFlags & 1) delete m_pOutput;
}

bool aBinaryWriter::IsStorableName(const char16_t* name) noexcept {
    // Each character is stored as one byte and names are separated by line feeds, so a wider
    // character or a line feed would not read back as the same name.
    if (name == nullptr || *name == 0) return false;
    for (const char16_t* p = name; *p != 0; ++p)
        if (*p > 0xFF || *p == u'\n') return false;
    return true;
}

void aBinaryWriter::BeginModule() {
    codeFlags = kUtf16Strings;
    if (m_pOutput == nullptr) {
        m_pOutput = new qelRecordStream();
        ownerFlags |= 1;
        m_pOutput->SetCapacity(kBufferStep);
        m_pOutput->growStep = kBufferStep;
    } else {
        // A reused stream is emptied by length only, so its capacity is kept.
        m_pOutput->SetLength(0);
    }
    m_pOutput->BeginRecord(1, moduleId, 0);
    m_modulePos = m_pOutput->GetLength();
    m_pOutput->BeginRecord(1, codeHeaderId, 0);
    m_codeHeaderPos = m_pOutput->GetLength();
    // The code header is closed at once; the module record stays open for the name table and code
    // records.
    m_pOutput->PutShort(codeFlags).PutShort(reserved);
    m_pOutput->EndRecord(m_codeHeaderPos);

    m_names.clear();
    m_nameSlots.clear();
    m_nameHashes.clear();
    // Cache entries hold indexes into the table just cleared.
    std::fill(std::begin(m_recentNames), std::end(m_recentNames), RecentName{});
    m_code.SetLength(0);
    if (m_code.GetCapacity() < kBufferStep) m_code.SetCapacity(kBufferStep);
    m_code.growStep = kBufferStep;
    m_refused = false;
    m_refusedName.Empty();
}

uint32_t aBinaryWriter::NameHash(std::u16string_view text) noexcept {
    // Names are short: a hash of a few instructions per unit.
    uint32_t h = 2166136261u;
    // The final shift folds high bits into the low bits that the slot mask keeps.
    for (const char16_t c : text) h = (h ^ c) * 16777619u;
    return h ^ (h >> 15);
}

uint32_t aBinaryWriter::NameIndex(std::u16string_view key) {
    // 256 slots to start; a power of two lets "& mask" replace a modulo.
    if (m_nameSlots.empty()) m_nameSlots.assign(256, 0);
    const uint32_t hash = NameHash(key);
    size_t mask = m_nameSlots.size() - 1;
    size_t slot = hash & mask;
    // Linear probing. Slots hold index + 1, so 0 means empty, and the stored hash is compared
    // before the text.
    for (; m_nameSlots[slot] != 0; slot = (slot + 1) & mask) {
        const uint32_t index = m_nameSlots[slot] - 1;
        if (m_nameHashes[index] == hash && mivSameText(m_names[index], key)) return index;
    }
    const auto index = static_cast<uint32_t>(m_names.size());
    m_names.emplace_back(key);
    m_nameHashes.push_back(hash);
    m_nameSlots[slot] = index + 1;
    // Keeps the table at most half full: with 256 slots, the 129th name gives 258 > 256, so the
    // table grows to 512 slots.
    if (m_names.size() * 2 > m_nameSlots.size()) {
        // Twice the slots, every name placed again.
        std::vector<uint32_t> slots(m_nameSlots.size() * 2, 0);
        mask = slots.size() - 1;
        for (uint32_t i = 0; i < m_names.size(); ++i) {
            size_t s = m_nameHashes[i] & mask;
            while (slots[s] != 0) s = (s + 1) & mask;
            slots[s] = i + 1;
        }
        m_nameSlots = std::move(slots);
    }
    return index;
}

int64_t aBinaryWriter::RecentNameIndex(const char16_t* name) const noexcept {
    // The slot is chosen by the characters' address; a hit needs the same pointer and still-equal
    // text, because that memory may by now hold other text.
    const RecentName& recent = m_recentNames[(reinterpret_cast<uintptr_t>(name) >> 4) % kRecentNames];
    if (recent.chars != name || recent.index >= m_names.size()) return -1;
    const std::u16string& known = m_names[recent.index];
    size_t k = 0;
    while (k < known.size() && name[k] == known[k]) ++k;
    // The terminator check makes a longer string that shares the name's prefix a miss.
    return k == known.size() && name[k] == 0 ? static_cast<int64_t>(recent.index) : -1;
}

uint8_t* aBinaryWriter::Room(uint32_t count) {
    // The sum is taken in 64 bits so it cannot wrap. The growth step becomes half the capacity: at
    // 200000 bytes, the buffer grows by 100000.
    if (static_cast<uint64_t>(m_code.GetLength()) + count >= m_code.GetCapacity()) {
        // Half again the code so far: a large module is not copied once per
        // fixed step of growth.
        m_code.growStep = std::max(kBufferStep, m_code.GetCapacity() / 2);
        m_code.Reserve(count);
    }
    // The pointer is only good until the next growth; callers write through it and then move the
    // length.
    return m_code.GetBytes() + m_code.GetLength();
}

void aBinaryWriter::PutCounted(uint8_t kind, uint32_t value) {
    uint8_t* p = Room(5);
    m_code.SetLength(m_code.GetLength() + WriteCounted(p, kind, value));
}

void aBinaryWriter::PutStringItem(std::u16string_view text) {
    const auto units = static_cast<uint32_t>(text.size());
    // The count is in UTF-16 units, not bytes.
    PutCounted(kItemStr, units);
    if (units != 0) {
        // Little-endian UTF-16, as the code flags say.
        uint8_t* q = Room(2 * units);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(q, text.data(), 2 * static_cast<size_t>(units));
        } else {
            for (uint32_t i = 0; i < units; ++i) {
                q[2 * i] = static_cast<uint8_t>(text[i]);
                q[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
            }
        }
        m_code.SetLength(m_code.GetLength() + 2 * units);
    }
}

void aBinaryWriter::PutTextToken(uint32_t code, std::u16string_view text) {
    // A string keeps its length, zeros included (without a zero, its
    // characters up to the first zero are the same ones); every other token
    // takes the one way of PutToken.
    if (code == mivCreate::STR) {
        PutStringItem(text);
        return;
    }
    PutToken(code, mivValue(static_cast<const void*>(text.data())));
}

void aBinaryWriter::PutToken(uint32_t code, mivValue value) { PutItem(code, value); }

void aBinaryWriter::PutTokens(const mivHookToken* tokens, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const mivHookToken& token = tokens[i];
        // Text() gives the length held by the token, so zeros inside a string are kept here as
        // well.
        if (token.code == mivCreate::STR) PutStringItem(token.Text());
        else PutItem(token.code, token.value);
    }
}

[[gnu::always_inline]] inline void aBinaryWriter::PutItem(uint32_t code, mivValue value) {
    // Room for the code byte and the longest value (a DEC's 8 bytes).
    uint8_t* p = Room(9);
    const uint32_t at = m_code.GetLength();
    switch (code) {
        case mivCreate::INT:
            m_code.SetLength(at + WriteCounted(p, kItemInt, value.AsUInt()));
            return;
        case mivCreate::MEM:
            m_code.SetLength(at + WriteCounted(p, kItemMem, value.AsUInt()));
            return;
        case mivCreate::EXE:
            m_code.SetLength(at + WriteCounted(p, kItemExe, value.AsUInt()));
            return;
        case mivCreate::DEC: {
            double d = 0.0;
            // A DEC without a double value is written as 0.0.
            if (const auto* number = value.As<const double>()) d = *number;
            uint8_t bytes[8];
            std::memcpy(bytes, &d, sizeof bytes);
            uint32_t words = 4;
            while (words > 1 && bytes[2 * words - 1] == 0 && bytes[2 * words - 2] == 0) --words;
            p[0] = static_cast<uint8_t>(kItemDec | ((words - 1) << 5));
            std::memcpy(p + 1, bytes, 2 * words);
            m_code.SetLength(at + 1 + 2 * words);
            return;
        }
        case mivCreate::STR: {
            const auto* text = value.As<const char16_t>();
            PutStringItem(text == nullptr ? std::u16string_view() : std::u16string_view(text));
            return;
        }
        case mivCreate::CMD:
        case mivCreate::OPR:
        case mivCreate::CMD_LABEL:
        case mivCreate::OPR_LABEL: {
            const auto* name = value.As<const char16_t>();
            const uint8_t kind = code == mivCreate::CMD         ? kItemCmd
                                 : code == mivCreate::OPR       ? kItemOpr
                                 : code == mivCreate::CMD_LABEL ? kItemCmdLabel
                                                                : kItemOprLabel;
            if (name != nullptr) {
                // A cache hit skips both the storability scan and the hashing.
                if (const int64_t known = RecentNameIndex(name); known >= 0) {
                    m_code.SetLength(at + WriteCounted(p, kind, static_cast<uint32_t>(known)));
                    return;
                }
            }
            // The name's length, found while checking that it can be stored
            // (IsStorableName).
            size_t length = 0;
            // Same rule as IsStorableName, done here so the same pass also finds the length.
            bool storable = name != nullptr && *name != 0;
            if (storable) {
                for (char16_t c; (c = name[length]) != 0; ++length)
                    if (c > 0xFF || c == u'\n') {
                        storable = false;
                        break;
                    }
            }
            if (!storable) {
                // Only the first refused name is kept; the token writes nothing and later tokens
                // are still taken.
                if (!m_refused) {
                    m_refused = true;
                    m_refusedName = plat::String(name != nullptr ? name : u"");
                }
                return;
            }
            // The name table may grow; the code buffer does not move.
            const uint32_t index = NameIndex(std::u16string_view(name, length));
            // Remembers this address so that the next token with the same characters can hit the
            // cache.
            m_recentNames[(reinterpret_cast<uintptr_t>(name) >> 4) % kRecentNames] = {name, index};
            m_code.SetLength(at + WriteCounted(p, kind, index));
            return;
        }
        case mivCreate::CMDI:
        case mivCreate::CMDI_LABEL:
            // Example: intrinsic code 100 gives index 14, so the byte is 0x8E, or 0xCE in its
            // label form.
            p[0] = static_cast<uint8_t>(0x80 | (code == mivCreate::CMDI_LABEL ? 0x40 : 0) |
                                        IntrinsicIndex(value.AsUInt()));
            m_code.SetLength(at + 1);
            return;
        case mivCreate::OPRI:
        case mivCreate::OPRI_LABEL:
            p[0] = static_cast<uint8_t>(0x80 | (code == mivCreate::OPRI_LABEL ? 0x40 : 0) |
                                        OperatorIndex(value.AsUInt()));
            m_code.SetLength(at + 1);
            return;
        case mivCreate::MARK:
            // Only the low 3 bits of the mark value survive: 3 gives kItemMark + 0x30, and 8 wraps
            // to kItemMark.
            p[0] = static_cast<uint8_t>(kItemMark + ((value.AsUInt() * 16) & 0x70));
            m_code.SetLength(at + 1);
            return;
        case mivCreate::NUL:
            p[0] = kItemNull;
            m_code.SetLength(at + 1);
            return;
        case mivCreate::MEM_TAKEOVER: {
            // A missing buffer gives an empty MEM item.
            const auto* bytes = value.As<const qelByteBuffer>();
            const uint32_t count = bytes == nullptr ? 0 : bytes->GetLength();
            PutCounted(kItemMemBytes, count);
            if (count != 0) {
                m_code.Reserve(count);
                std::memcpy(m_code.GetBytes() + m_code.GetLength(), bytes->GetBytes(), count);
                m_code.SetLength(m_code.GetLength() + count);
            }
            return;
        }
        default:
            return;
    }
}

void aBinaryWriter::EndModule() {
    // EndModule without BeginModule still yields an empty, well-formed module.
    if (m_pOutput == nullptr) BeginModule();
    qelRecordStream& out = *m_pOutput;

    out.BeginRecord(1, nameTableId, 0);
    m_nameTablePos = out.GetLength();
    uint64_t nameBytes = 0;
    // Each name needs one byte per character plus its line feed.
    for (const auto& name : m_names) nameBytes += name.size() + 1;
    out.PutInt(static_cast<uint32_t>(nameBytes));
    out.Reserve(static_cast<uint32_t>(nameBytes));
    // Room is reserved first so the names can be written straight into the stream; the length is
    // moved afterwards.
    uint8_t* p = out.GetBytes() + out.GetLength();
    for (const auto& name : m_names) {
        for (char16_t c : name) *p++ = static_cast<uint8_t>(c);
        *p++ = 0x0A;
    }
    out.SetLength(out.GetLength() + static_cast<uint32_t>(nameBytes));
    out.EndRecord(m_nameTablePos);

    out.BeginRecord(1, codeId, 0);
    m_codePos = out.GetLength();
    out.PutBlock(m_code);
    out.EndRecord(m_codePos);

    // The module is padded to a multiple of 4 before its record is closed.
    out.Align(4, true);
    out.EndRecord(m_modulePos);

    m_names.clear();
    m_nameSlots.clear();
    m_nameHashes.clear();
    std::fill(std::begin(m_recentNames), std::end(m_recentNames), RecentName{});
    // The buffer is freed; BeginModule gives it its starting capacity again.
    m_code.Free();
}
