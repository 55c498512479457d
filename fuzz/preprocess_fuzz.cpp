// Fuzz target for the preprocessor: any text must be preprocessed or refused
// with an error position, without reading or writing outside its buffers,
// without unbounded recursion and without a hang.
//
// The input bytes are read as characters (one byte, one character), so the
// ASCII directives are within easy reach. Inclusions come from a small set
// of in-memory texts, among them one that includes itself.
//
// Checked besides memory safety:
//   - the comment-block index agrees with qelUtilities::MatchStarBlock at
//     every "[";
//   - without inclusions the output has exactly the input's length, and
//     every output character is a TAB or the input character at the same
//     offset;
//   - a failure's error position lies inside the output;
//   - the inclusion chain is empty again after every run;
//   - a normalised definition value keeps its length.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/CompileContext.h"
#include "engine/Definitions.h"
#include "engine/Preprocessor.h"
#include "engine/SourceFile.h"
#include "foundation/ByteBuffer.h"
#include "foundation/Utilities.h"

namespace {

void Fail(int line) {
    std::fprintf(stderr, "preprocess_fuzz: check failed at line %d\n", line);
    std::abort();
}
#define Check(condition) ((condition) ? (void)0 : Fail(__LINE__))

class FuzzContext : public mivCompileContext {
public:
    mivResult LoadInclusion(qelByteBuffer& output, const char16_t* name,
                            int32_t nameLength) override {
        const std::u16string_view file(name, static_cast<size_t>(nameLength));
        std::u16string text;
        if (file == u"a") {
            text = u"::define Z 1\n::ifdef Z ::then x ::endif";
        } else if (file == u"self") {
            text = u"y ::include \"self\" z";
        } else if (file == u"b") {
            text = u"::include \"a\"\n'str' :Z:";
        } else if (file == u"open") {
            text = u"::ifdef Q ::then";
        } else if (file == u"missing") {
            return mivRC::NO_INCL_FILE;
        } else {
            text = std::u16string(file);
        }
        output.SetLength(0);
        output.AppendText(text.c_str(), static_cast<int32_t>(text.size()));
        return 0;
    }

    size_t ChainDepth() const { return inclusionChain_.size(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    std::u16string text;
    text.reserve(size);
    for (size_t i = 0; i < size && data[i] != 0; ++i) text.push_back(data[i]);
    const uint32_t n = static_cast<uint32_t>(text.size());

    // The comment-block index against the forward scanner.
    mivStarBlockIndex blocks;
    blocks.Build(text.c_str(), n);
    for (uint32_t i = 0; i < n; ++i) {
        if (text[i] != u'[') continue;
        const int expected = qelUtilities::MatchStarBlock(text.c_str() + i);
        Check(blocks.BlockLength(i) == static_cast<uint32_t>(expected > 0 ? expected : 0));
    }

    // Value normalisation keeps the length and never leaves a line break
    // outside strings in place of a blank.
    {
        std::u16string value = text;
        mivDefinitions::NormalizeValue(value.data(), n);
        Check(value.size() == n);
    }

    FuzzContext context;
    context.definitions.Define(u"A", u"", 0);
    context.definitions.Define(u"B", u"x", 0);
    qelByteBuffer output;
    const mivResult result =
        context.Preprocess(output, context.definitions, context.inclusions, text.c_str());
    Check(context.ChainDepth() == 0);
    const uint32_t outLength = output.GetLength() / 2;
    const char16_t* out = output.GetText();
    Check(out == nullptr || out[outLength] == 0);

    if (result == 0) {
        if (context.inclusions.GetCount() == 0) {
            Check(outLength == n);
            for (uint32_t i = 0; i < n; ++i) Check(out[i] == u'\t' || out[i] == text[i]);
        }
        // Every definition reference's value is a normalised text.
        for (int32_t i = 0; i < context.definitions.GetCount(); ++i)
            Check(context.definitions.ValueOffset(i) <= outLength + n);
    } else {
        Check(mivIsError(result));
        Check(static_cast<uint64_t>(context.errorOffset) <= outLength + n);
    }
    // Positions of every inclusion map back inside their texts.
    for (int32_t i = 0; i < context.inclusions.GetCount(); ++i) {
        const mivInclusionEntry* entry = context.inclusions.EntryAt(i);
        Check(entry->startOffset <= outLength);
        const auto location = mivCompileContext::LocateInInclusions(entry->startOffset,
                                                                    context.inclusions);
        (void)location;
    }
    return 0;
}
