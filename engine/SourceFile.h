// Scripts as whole files, and the framing of XMIV source text.
//
// A script reaches the engine as XMIV source text, MIV text, packed text or
// packed compiled code. mivSourceFile holds one such file in memory, tells
// which of these it is (unpacking, and converting text to UTF-16, on the
// way), and can rewrite a source text into one self-contained text: every
// "::include" expanded, white space compacted, comment blocks stripped, then
// packed. mivInclusionTable records, for one compilation, which file's text
// went where into the expanded text, so that positions map back to files and
// lines.
//
// Framing of XMIV source text:
//   - a text is XMIV source when it begins, at its first character, with the
//     source marker "[*::10XMIV-SOURCE-V1::*]"; any other text is MIV text;
//   - "[" and n stars open a comment block that closes at the first run of
//     exactly n stars followed by "]"; a "[" with exactly n stars inside
//     nests; other star counts are ordinary text; a block left open at the
//     end is no comment;
//   - directives begin with "::";
//   - the language marker lines below are MIV statements (typed CMD tokens)
//     that mark where the language changes at an inclusion.
//
// Inclusions that include themselves, directly or through other files, are
// refused instead of expanding without end: a file whose full path is
// already being expanded further up, or a chain deeper than
// kMaxInclusionDepth, ends the expansion with failure after one report
// (qelFatalError code 33 naming the path).
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/ByteBuffer.h"
#include "foundation/ChunkArray.h"
#include "foundation/PtrList.h"
#include "foundation/RecordStream.h"
#include "foundation/StringList.h"
#include "platform/String.h"

// The source marker and the language marker lines.
inline constexpr char16_t mivSourceMarker[] = u"[*::10XMIV-SOURCE-V1::*]";
inline constexpr uint32_t mivSourceMarkerLength = 24;
inline constexpr char16_t mivXmivMarkerLine[] = u"\nCMD:@@XMIV-V1@@;\n";
inline constexpr char16_t mivMivMarkerLine[] = u"\nCMD:@@MIV-V1@@;\n";
inline constexpr uint32_t mivXmivMarkerLineLength = 18;
inline constexpr uint32_t mivMivMarkerLineLength = 17;
static_assert(std::char_traits<char16_t>::length(mivSourceMarker) == mivSourceMarkerLength);
static_assert(std::char_traits<char16_t>::length(mivXmivMarkerLine) == mivXmivMarkerLineLength);
static_assert(std::char_traits<char16_t>::length(mivMivMarkerLine) == mivMivMarkerLineLength);

// True when the text (length characters; -1: up to its zero) begins with
// the source marker.
bool mivBeginsWithSourceMarker(const char16_t* text, int64_t length = -1) noexcept;

// The comment blocks of one text, found in a single pass. BlockLength(pos)
// gives the same answer as qelUtilities::MatchStarBlock(text + pos) (0 for
// a block left open or no block), but in O(1): scanning each "[" forward
// separately costs quadratic time on a text full of unclosed blocks.
class mivStarBlockIndex {
public:
    // Indexes the text up to length characters or its first zero.
    void Build(const char16_t* text, uint32_t length);
    // Length of the closed comment block starting at pos, else 0. Quickest
    // when asked in the order of the text (each answer notes where the next
    // block begins).
    uint32_t BlockLength(uint32_t pos) const noexcept {
        const size_t k = hint_;
        if (k < blocks_.size() && blocks_[k].start == pos) {
            hint_ = k + 1;
            return blocks_[k].end - pos;
        }
        return BlockLengthSearched(pos);
    }
    bool IsEmpty() const noexcept { return blocks_.empty(); }

private:
    struct Block {
        uint32_t start;  // the "[" position
        uint32_t end;    // behind the block's "]"
    };
    uint32_t BlockLengthSearched(uint32_t pos) const noexcept;
    std::vector<Block> blocks_;  // by start
    mutable size_t hint_ = 0;    // the block after the last one found
};

// One inclusion of a compilation. Elements are moved as raw bytes, so the
// loaded text is held through an owned pointer.
struct mivInclusionEntry {
    plat::String fileName;          // as written in the "::include" directive
    uint32_t startOffset = 0;       // where the included text begins (expanded text)
    uint32_t endOffset = 0;         // where it ends (== start when loading failed)
    qelByteBuffer* text = nullptr;  // the included text as loaded; owned; may be null

    // Copies name, offsets and text (a new buffer, or none).
    void CopyFrom(const mivInclusionEntry& other);
    // The loaded text's characters (never null; "" when there is none).
    const char16_t* GetText() const noexcept;
    // Replaces the stored text with a copy of count characters.
    void SetText(const char16_t* characters, uint32_t count);
};

class mivInclusionTable : public qelChunkArray {
public:
    mivInclusionTable();
    ~mivInclusionTable() override;
    mivInclusionTable(const mivInclusionTable&) = delete;
    mivInclusionTable& operator=(const mivInclusionTable&) = delete;

    // Appends an empty entry (empty name, offsets 0, no text); its index.
    int32_t AddEntry();
    // The entry at an index, or null.
    mivInclusionEntry* EntryAt(int32_t index) const noexcept {
        return static_cast<mivInclusionEntry*>(GetAt(index));
    }
    // Index of the first entry with exactly this file name, or -1.
    int32_t FindName(std::u16string_view fileName);
    // Replaces the contents with copies of the other table's entries.
    void Assign(mivInclusionTable& other);
    // Moves every entry of the other table behind this table's entries; the
    // other table is left empty.
    void TakeAll(mivInclusionTable& other);
    void RemoveAll();

    // Entries compare by file name, exactly.
    int32_t Compare(const void* a, const void* b) override;
    void DestroyElement(void* element) override;
    const void* CopySource(const void* element) override;
    void CreateNew(qelChunkArray*& result) override;

private:
    mivInclusionEntry scratch_;  // CopySource's copy; owns what it holds
};

// Restores a language stack to the depth it had when the guard was made,
// on every exit from the scope (an escaping exception included).
class mivLanguageStackGuard {
public:
    explicit mivLanguageStackGuard(qelPtrList& stack) noexcept
        : stack_(stack), count_(stack.GetCount()) {}
    ~mivLanguageStackGuard() {
        if (stack_.GetCount() > count_) stack_.SetCount(count_);
    }
    mivLanguageStackGuard(const mivLanguageStackGuard&) = delete;
    mivLanguageStackGuard& operator=(const mivLanguageStackGuard&) = delete;

private:
    qelPtrList& stack_;
    int32_t count_;
};

// The language on top of a language stack: true for XMIV (false when empty).
inline bool mivLanguageStackTop(qelPtrList& stack) noexcept {
    const int32_t n = stack.GetCount();
    return n > 0 && stack.Get(n - 1) != 0;
}

class mivSourceFile : public qelRecordStream {
public:
    // Flags.
    static constexpr uint32_t kCompactWhiteSpace = 1;
    static constexpr uint32_t kStripComments = 2;
    static constexpr uint32_t kNoMarkerLines = 4;
    static constexpr uint32_t kNoPack = 8;

    // Kinds of DetectKind.
    static constexpr int kNotAScript = 0;
    static constexpr int kText = 1;
    static constexpr int kCompiledCode = 2;

    // Deepest nesting of inclusions that ExpandInclusions follows.
    static constexpr int32_t kMaxInclusionDepth = 64;

    mivSourceFile();
    ~mivSourceFile() override;
    mivSourceFile(const mivSourceFile&) = delete;
    mivSourceFile& operator=(const mivSourceFile&) = delete;

    // Classifies the buffer: 0 not a script, 1 text (now UTF-16, followed
    // by a zero unit), 2 compiled code. Packed content is unpacked in place
    // first. An empty buffer is an empty text. Also stored in `kind`.
    int DetectKind();

    // Notes on the language stack whether the text begins with the source
    // marker, expands the inclusions and, on success, packs the buffer
    // unless flag 8 is set. The stack is as it was on return, whatever the
    // exit. False on any failure (the buffer is then unchanged).
    bool ExpandAndPack(qelPtrList& languageStack);
    bool ExpandAndPack();
    // Packs the buffer unless flag 8 is set; false when packing failed.
    bool Pack();

    // Rewrites the UTF-16 text of the buffer: "::include" directives
    // expanded (recursively), and flags 1 and 2 applied. On failure the
    // buffer is left as it was.
    bool ExpandInclusions(qelPtrList& languageStack);
    // Puts the language marker lines around text (which replaces the
    // content of buffer) and pushes the included text's language.
    void WrapInclusion(qelByteBuffer& buffer, const char16_t* text, uint32_t length,
                       qelPtrList& languageStack);

    // Finds the named file (the first nameLength characters; -1 up to the
    // zero), as written or in the inclusion directories, reads it and puts
    // its text (UTF-16) into output. A missing file is reported (code 18),
    // or, when showMissingInclusion is false, noted in missingInclusion;
    // a file that is not a text script fails without a report. When output
    // is the mivSourceFile of a nested inclusion, a file already being
    // expanded up its chain is reported (code 33) and refused. Expansion
    // calls this on the top file at every level.
    virtual bool ReadInclusionFile(qelByteBuffer& output, const char16_t* name,
                                   int32_t nameLength);

    // The text of the buffer as UTF-16 characters (the content must be text).
    const char16_t* GetSourceText() const noexcept;
    uint32_t GetSourceLength() const noexcept { return GetLength() / 2; }
    // Replaces the content with the characters (and a zero unit behind).
    void SetSourceText(std::u16string_view text);

    uint32_t flags = 0;
    qelStringList inclusionDirectories;
    // Most UTF-16 units the expanded text may hold: the buffer's limit, with
    // the zero unit behind. Inclusions that would expand past it are refused
    // (code 13, file too large), never cut; passed on to every inclusion.
    static constexpr uint32_t kMaxExpandedUnits = (qelByteBuffer::kMaxCapacity - 2) / 2;
    uint32_t maxExpandedUnits = kMaxExpandedUnits;
    // 0 not a script, 1 text, 2 compiled code (set by DetectKind).
    uint16_t kind = 0;

    // A missing inclusion file is shown as a fatal error (code 18) before
    // the expansion fails; an owner that reports the failure itself, from
    // missingInclusion, clears this on the top file so it is shown once.
    bool showMissingInclusion = true;
    // The missing inclusion file that ended the last expansion of this top
    // file while showMissingInclusion was false (missing false: none).
    struct MissingInclusion {
        bool missing = false;
        plat::String name;      // as written in the "::include" directive
        plat::String includer;  // full path of the including file; empty: the top text
        int32_t line = 0;       // the directive's line in the including file
    };
    MissingInclusion missingInclusion;

protected:
    // The path of a named inclusion file that exists, or an empty path.
    qelFilePath FindInclusionPath(const plat::String& name);

private:
    // The file whose expansion included this one (null at the top), and the
    // full path this file was read from (empty for the top text).
    const mivSourceFile* includer_ = nullptr;
    // The file whose ReadInclusionFile reads the inclusions at every level
    // (the top file, so that an override applies throughout; null: this).
    mivSourceFile* reader_ = nullptr;
    plat::String loadedPath_;
    int32_t depth_ = 0;
    // Line feeds put before this file's own text (the language marker line
    // of a wrapped inclusion), left out of its line numbers.
    int32_t leadingLines_ = 0;
};
