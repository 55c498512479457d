// Fuzz target for XMIV translated in groups of statements, the way
// XMIVCompiler BINARY (and RunXMIV) translate a list that runs as it is made:
// any text must compile to the same module bytes, result code and error
// place in groups as it does as one tree and as a list that keeps a node per
// token, and never crash, hang or touch
// memory it does not own.
//
// The first input byte: bit 0 adds the source marker (see ScriptText); bits
// 1 to 3 choose the group size (1 to 8 tokens, so that small inputs make
// many groups); bit 4 lets the text read go (a long statement's) or be kept
// a byte a unit (once groups are made) from the first unit on, as large
// texts do. The rest is the text.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "tests/compiler/GroupedCompile.h"

using compilertest::CompileInGroups;
using compilertest::GroupedOutcome;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SilentMessageBox silent;
    static plat::ScopedMessageBoxService scoped(&silent);
    if (size == 0 || size > 8192) return 0;
    const plat::String text = ScriptText(data, size);
    const uint32_t groupTokens = 1u + ((data[0] >> 1) & 7u);
    const std::u16string chars(text.c_str(), static_cast<size_t>(text.GetLength()));
    const GroupedOutcome whole = CompileInGroups(chars, 0);
    const uint32_t releaseFrom = (data[0] & 0x10) != 0 ? 1u : mivTranslator::kReleaseTextFrom;
    const GroupedOutcome grouped = CompileInGroups(chars, groupTokens, releaseFrom);
    // A list in compact form holds no nodes.
    Check(!whole.compactWithNodes && !grouped.compactWithNodes);
    Check(grouped.result == whole.result);
    Check(grouped.bytes == whole.bytes);
    Check(grouped.refused == whole.refused);
    Check(grouped.errorOffset == whole.errorOffset && grouped.errorLength == whole.errorLength &&
          grouped.line == whole.line);
    // A list that keeps a node per token (no literal runs, no compact form)
    // compiles to the same.
    const GroupedOutcome nodes = CompileInGroups(chars, 0, mivTranslator::kReleaseTextFrom, false);
    Check(nodes.result == whole.result && nodes.bytes == whole.bytes && nodes.refused == whole.refused);
    Check(nodes.errorOffset == whole.errorOffset && nodes.errorLength == whole.errorLength && nodes.line == whole.line);
    return 0;
}
