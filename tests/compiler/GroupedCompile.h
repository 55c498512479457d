// The steps XMIVCompiler BINARY takes to compile a text, with the size of the
// statement groups the translator hands over (0: the whole tree at once) and
// whether MIV text may take the compact form, and what came of them: result
// code, module bytes, error place and how the translation went. Tests and the
// groups fuzz target compare groups of every size with the whole tree, and
// the compact form with the node form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compiler/BinaryWriter.h"
#include "compiler/CompilerTranslator.h"
#include "engine/CompileContext.h"
#include "engine/ParseList.h"
#include "engine/ResultCodes.h"
#include "foundation/RecordStream.h"

namespace compilertest {

// The first line that makes a text XMIV source.
inline const std::u16string kMarker = u"[*::10XMIV-SOURCE-V1::*]\n";

// `part` written `times` times over.
inline std::u16string Repeat(const std::u16string& part, int32_t times) {
    std::u16string out;
    for (int32_t i = 0; i < times; ++i) out += part;
    return out;
}

struct GroupedOutcome {
    mivResult result = 0;
    std::vector<uint8_t> bytes;
    bool refused = false;
    std::string refusedName;
    uint32_t errorOffset = 0;
    uint32_t errorLength = 0;
    int32_t line = 0;
    uint64_t grouped = 0;
    uint64_t regrouped = 0;
    // Nodes the list still held when the translation came back.
    uint32_t nodesLeft = 0;
    // The list came back in compact form (and whether it still held nodes).
    bool compactTaken = false;
    bool compactWithNodes = false;
    // Units of the preprocessed text let go as they were read; kept a byte
    // each once groups were made of them.
    uint64_t releasedUnits = 0;
    uint64_t narrowedUnits = 0;
};

// releaseTextFrom: the translator's setting of that name; compactAllowed
// false: a list that does not run as it is made (one tree, whose nodes all
// stay until the list goes).
inline GroupedOutcome CompileInGroups(const std::u16string& text, uint32_t groupTokens,
                                      uint32_t releaseTextFrom = mivTranslator::kReleaseTextFrom,
                                      bool compactAllowed = true) {
    aCompilerTranslator translator;
    translator.groupTokens = groupTokens;
    translator.releaseTextFrom = releaseTextFrom;
    aCompilerBinaryWriter writer;
    translator.ForwardTo(&writer);
    writer.BeginModule();
    mivParseList tree;
    tree.compactAllowed = compactAllowed;
    GroupedOutcome outcome;
    mivResult result = translator.TranslateText(text.c_str(), tree);
    outcome.nodesLeft = tree.CountNodes();
    outcome.compactTaken = tree.compact != nullptr;
    outcome.compactWithNodes = outcome.compactTaken && tree.First() != nullptr;
    if (result == 0) result = mivCompileContext::FilterDriverResult(translator.RunParseList(&tree, nullptr));
    writer.EndModule();
    outcome.result = result;
    if (result != 0) {
        translator.RecordErrorPlace(result);
        outcome.errorOffset = translator.lastError.offset;
        outcome.errorLength = translator.lastError.length;
        outcome.line = translator.lastError.line;
    }
    const qelRecordStream* stream = writer.GetOutput();
    outcome.bytes.assign(stream->GetBytes(), stream->GetBytes() + stream->GetLength());
    outcome.refused = writer.HasRefusedName();
    outcome.refusedName = writer.RefusedName().ToUtf8();
    outcome.grouped = translator.groupedLists;
    outcome.regrouped = translator.regroupedLists;
    outcome.releasedUnits = translator.releasedTextUnits;
    outcome.narrowedUnits = translator.narrowedTextUnits;
    return outcome;
}

// The two compiles agree in what a user sees: the result, the module's
// bytes and the error's place.
inline void ExpectSameCompile(const GroupedOutcome& got, const GroupedOutcome& want) {
    EXPECT_EQ(got.result, want.result);
    EXPECT_TRUE(got.bytes == want.bytes) << "the module's bytes differ";
    EXPECT_EQ(got.errorOffset, want.errorOffset);
    EXPECT_EQ(got.errorLength, want.errorLength);
    EXPECT_EQ(got.line, want.line);
}

}  // namespace compilertest
