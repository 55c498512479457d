// The compiler's translator and writer: a translator that never executes and
// hands every token it emits to a binary code writer instead.
//
// aCompilerTranslator::Compile (inherited) runs the whole XMIV/MIV pipeline
// (normalise, wrap, preprocess, translate, walk); with execution off and
// hooks on, every emitted (creation code, value) pair reaches TokenHook,
// which forwards it to the sink. With no sink the tokens are dropped.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>

#include "compiler/BinaryWriter.h"
#include "engine/Translator.h"

// The inclusion files a translator reads, for the checks of the files a set
// reads: each "::include" name, the first time the translator meets it, adds
// to read (when not null) the identity on disk (device, inode) of the file
// that it finds from the folders (the current folder first, as the
// translator finds it), before the file is read; nothing when none is found.
class aInclusionNotes {
public:
    void Note(qelStringList& folders, const char16_t* name, int32_t nameLength);

    std::set<std::pair<uint64_t, uint64_t>>* read = nullptr;  // not owned

private:
    std::unordered_set<std::u16string> names_;
};

// The writer the conversion driver uses; it adds nothing to the base.
class aCompilerBinaryWriter : public aBinaryWriter {
public:
    ~aCompilerBinaryWriter() override;
};

class aCompilerTranslator : public mivTranslator {
public:
    // The compiler's error report names a missing inclusion file: the
    // translator does not show it first.
    aCompilerTranslator();
    ~aCompilerTranslator() override;

    // Fills lastError (file and line) from the error position that a failed
    // preprocessing or translation left.
    void RecordErrorPlace(mivResult result) { RecordError(result); }

    // Clears execution, turns the token hook on and makes the writer the
    // sink (not owned).
    void ForwardTo(aBinaryWriter* writer) noexcept {
        execute = 0;
        hooks = 1;
        tokenSink = writer;
    }

    void TokenHook(uint32_t code, mivValue value) override;
    // A string literal goes to the writer with its length.
    void StringTokenHook(uint32_t code, std::u16string_view text) override;
    // Token texts are not needed: the writer takes the pairs.
    void TextHook(const plat::String& tokenText) override;
    // A run of tokens goes to the writer in one call.
    void TokenRunHook(const mivHookToken* tokens, size_t count) override;

    // Notes the file found before it is read (aInclusionNotes).
    [[nodiscard]] mivResult LoadInclusion(qelByteBuffer& output, const char16_t* name,
                                          int32_t nameLength) override;

    aBinaryWriter* tokenSink = nullptr;
    aInclusionNotes inclusionNotes;
};
