// Fuzz target for XMIV translated in groups of statements, the way
// XMIVCompiler BINARY (and RunXMIV) translate a list that runs as it is made:
// any text must compile to the same module bytes, result code and error
// place in groups as it does as one tree, and never crash, hang or touch
// memory it does not own.
//
// The first input byte: bit 0 adds the source marker (see ScriptText); bits
// 1 to 3 choose the group size (1 to 8 tokens, so that small inputs make
// many groups). The rest is the text.
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "compiler/BinaryWriter.h"
#include "compiler/CompilerTranslator.h"
#include "engine/CompileContext.h"
#include "engine/ParseList.h"
#include "foundation/RecordStream.h"

namespace {

struct Outcome {
    mivResult result = 0;
    std::vector<uint8_t> bytes;
    bool refused = false;
    uint32_t errorOffset = 0;
    uint32_t errorLength = 0;
    int32_t line = 0;
};

// The steps of XMIVCompiler's conversion to BINARY with a group size
// (0: the whole text as one tree).
Outcome Compile(const plat::String& text, uint32_t groupTokens) {
    aCompilerTranslator translator;
    translator.groupTokens = groupTokens;
    aCompilerBinaryWriter writer;
    translator.ForwardTo(&writer);
    writer.BeginModule();
    mivParseList tree;
    tree.compactAllowed = true;
    mivResult result = translator.TranslateText(text.c_str(), tree);
    // A list in compact form holds no nodes.
    if (tree.compact) Check(tree.First() == nullptr);
    if (result == 0) result = mivCompileContext::FilterDriverResult(translator.RunParseList(&tree, nullptr));
    writer.EndModule();
    Outcome outcome;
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
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SilentMessageBox silent;
    static plat::ScopedMessageBoxService scoped(&silent);
    if (size == 0 || size > 8192) return 0;
    const plat::String text = ScriptText(data, size);
    const uint32_t groupTokens = 1u + ((data[0] >> 1) & 7u);
    const Outcome whole = Compile(text, 0);
    const Outcome grouped = Compile(text, groupTokens);
    Check(grouped.result == whole.result);
    Check(grouped.bytes == whole.bytes);
    Check(grouped.refused == whole.refused);
    Check(grouped.errorOffset == whole.errorOffset && grouped.errorLength == whole.errorLength &&
          grouped.line == whole.line);
    return 0;
}
