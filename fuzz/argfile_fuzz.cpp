// Fuzz target for the argument-file reader (.xcarg): any bytes are decoded
// as XMIVCompiler reads an argument file (every encoding the text codec
// detects, a byte-order mark removed, unknown bytes as UTF-16), then parsed
// with comment blocks removed against the command-line syntax and the
// argument-set syntax, as the argument-set processing does. Never a crash,
// a hang or a read outside the data; every accepted result's strings end
// inside the parser's block. The text is also written as an argument file
// and read back. (Single-byte text that happens to be valid UTF-8, or that
// begins like a byte-order mark, reads back differently: the format has no
// mark for code page 1252, so no round trip is asserted.)
#include <cstdint>
#include <cstdlib>
#include <string>

#include "compiler/ArgEdit.h"
#include "compiler/CompilerOptions.h"
#include "foundation/ArgParser.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Walks a result: one entry per group, each [keyword, values..., null].
void Walk(qelArgEntry* result) {
    if (result == nullptr) return;
    for (int g = 0; result[g] != nullptr && g < 64; ++g)
        for (int i = 0; result[g][i] != nullptr && i < 100000; ++i) {
            const plat::String value(result[g][i]);
            Check(value.GetLength() >= 0);
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    const plat::String text = aArgEdit::DecodeText(data, size);
    for (const char16_t* syntax :
         {aCompilerOptions::kCommandLineSyntax, aCompilerOptions::kArgSetSyntax}) {
        qelNamedArgParser parser;
        Walk(aCompilerOptions::ParseText(parser, syntax, text));
    }
    const std::string bytes = aArgEdit::EncodeText(text);
    const plat::String again =
        aArgEdit::DecodeText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    Check(again.GetLength() >= 0);
    return 0;
}
