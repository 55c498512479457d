// The definitions table of one compilation: the names that "::define" lines
// (and the compile context's predefined names) give a value text.
//
// The preprocessor stores definitions and its conditions ask whether a name
// is defined; the tokenizer's definition references (":NAME:") compile the
// value text in place of the reference. Each entry keeps the offset in the
// preprocessed text where its value was written, so positions inside an
// expanded value still point into the source.
//
// Entries are never removed one by one; the compile driver clears the whole
// table at the start of every compilation. Names compare exactly
// (case-sensitively); a hash index makes every look-up O(1).
//
// Definition references may nest (a value may refer to another definition),
// but a definition that refers to itself, directly or through others, would
// expand without end. The table therefore keeps the chain of definitions
// whose values are being expanded: EnterReference refuses a definition that
// is already on the chain, and any chain deeper than kMaxReferenceDepth. A
// refused reference is reported as BAD_PPNAME (kRecursiveReference) at the
// reference. mivDefinitionReference does the enter/leave pair for a scope,
// so the chain is restored on every exit path, exceptions included.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/ResultCodes.h"
#include "foundation/ChunkArray.h"
#include "platform/String.h"

// One definition.
struct mivDefinitionEntry {
    plat::String name;
    uint32_t hash = 0;          // qelUtilities::HashName of the name
    plat::String value;         // the value text, normalised
    uint32_t valueOffset = 0;   // offset of the value in the preprocessed text
};

class mivDefinitions : public qelChunkArray {
public:
    // Deepest nesting of definition references being expanded at once.
    static constexpr int32_t kMaxReferenceDepth = 64;
    // The result of a reference that is refused (self-reference, cycle or
    // nesting beyond kMaxReferenceDepth).
    static constexpr mivResult kRecursiveReference = mivRC::BAD_PPNAME;

    mivDefinitions();
    ~mivDefinitions() override;
    mivDefinitions(const mivDefinitions&) = delete;
    mivDefinitions& operator=(const mivDefinitions&) = delete;

    // Defines the name (its first nameLength characters; -1: up to its
    // zero) with the value (valueLength characters; -1: up to its zero),
    // normalised as described at NormalizeValue. A name already defined gets
    // the new value and value offset.
    void Define(const char16_t* name, int32_t nameLength, const char16_t* value,
                int32_t valueLength, uint32_t valueOffset);
    void Define(std::u16string_view name, std::u16string_view value, uint32_t valueOffset) {
        Define(name.data(), static_cast<int32_t>(name.size()), value.data(),
               static_cast<int32_t>(value.size()), valueOffset);
    }
    // The index of the entry of the name (exact comparison), or -1.
    int32_t Find(const char16_t* name, int32_t nameLength);
    int32_t Find(std::u16string_view name) {
        return Find(name.data(), static_cast<int32_t>(name.size()));
    }
    bool IsDefined(std::u16string_view name) { return Find(name) >= 0; }

    // The entry at an index, or null.
    mivDefinitionEntry* EntryAt(int32_t index) const noexcept {
        return static_cast<mivDefinitionEntry*>(GetAt(index));
    }
    // The value text and value offset of an entry (empty / 0 for an index
    // that does not exist).
    const plat::String& ValueText(int32_t index) const noexcept;
    uint32_t ValueOffset(int32_t index) const noexcept;

    // Removes every entry (and ends no reference in progress).
    void Clear();

    // Normalises a value text in place without changing its length: a
    // double-quoted string stays as it is; inside an apostrophe-quoted string
    // a backslash directly before a line feed becomes a carriage return;
    // a comment block becomes TABs; elsewhere blanks, TABs, line breaks and
    // a backslash before a line break become TABs. A quoted string left open
    // keeps the rest of the value unchanged.
    static void NormalizeValue(char16_t* text, uint32_t length);

    // The chain of definition references being expanded. EnterReference
    // answers false (and changes nothing) when the entry is already being
    // expanded or the chain is kMaxReferenceDepth long; LeaveReference ends
    // the innermost one.
    bool EnterReference(int32_t index);
    void LeaveReference() noexcept;
    int32_t GetReferenceDepth() const noexcept {
        return static_cast<int32_t>(referenceChain_.size());
    }

    // The search key of the last Find (kept as the table's find state).
    uint32_t searchHash = 0;
    bool searchFound = false;

    void DestroyElement(void* element) override;
    // The array's find: key is a zero-terminated name; the index of its
    // entry when that is at or after start, else -1.
    int32_t Find(const void* key, int32_t start) override;

private:
    // The hash index: name text -> entry index. The views point at the
    // characters of the entries' names, which live as long as the entries.
    std::unordered_map<std::u16string_view, int32_t> index_;
    std::vector<int32_t> referenceChain_;
};

// Enters a definition reference for the lifetime of the object.
//
//     mivDefinitionReference ref(definitions, index);
//     if (!ref.Entered()) return mivDefinitions::kRecursiveReference;
class mivDefinitionReference {
public:
    mivDefinitionReference(mivDefinitions& definitions, int32_t index)
        : definitions_(definitions), entered_(definitions.EnterReference(index)) {}
    ~mivDefinitionReference() {
        if (entered_) definitions_.LeaveReference();
    }
    mivDefinitionReference(const mivDefinitionReference&) = delete;
    mivDefinitionReference& operator=(const mivDefinitionReference&) = delete;

    bool Entered() const noexcept { return entered_; }

private:
    mivDefinitions& definitions_;
    bool entered_;
};
