// Fuzz target for the keyword-argument parser: any syntax string, argument
// text and sub-syntax must give a result block whose pointers all lie inside
// it, or error lines; never a crash, a hang or a read outside the texts.
//
// Input: one options byte (bits 0-2 the parser flags, bit 3 the named
// parser, bits 4-5 the value separator), then the syntax, the argument text
// and a sub-syntax reference ("NAME:[syntax]"), separated by zero bytes.
// Bytes below 0x80 are themselves; 0x80, 0x81 and 0x82 give the
// guillemets and the macron, the others a few more characters.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/ArgParser.h"
#include "foundation/ByteBuffer.h"
#include "foundation/FatalError.h"
#include "fuzz/FuzzSupport.h"

namespace {

char16_t Unit(uint8_t b) {
    if (b < 0x80) return b;
    static const char16_t kHigh[] = {0xAB, 0xBB, 0xAF, 0x81, 0x8D, 0x8F, 0x90, 0x9D, 0xE9, 0x3000};
    return kHigh[(b - 0x80) % (sizeof(kHigh) / sizeof(kHigh[0]))];
}

bool Inside(const void* p, const char* begin, const char* end) {
    const char* c = static_cast<const char*>(p);
    return c >= begin && c < end;
}

// Every pointer of a block lies inside it and every string ends inside it.
void CheckBlock(qelArgEntry* block, uint32_t size, qelNamedArgParser* named, int depth) {
    Check(depth < 100);
    const char* begin = reinterpret_cast<const char*>(block);
    const char* end = begin + size;
    for (qelArgEntry* entry = block;; ++entry) {
        Check(Inside(entry, begin, end));
        if (!*entry) break;
        Check(Inside(*entry, begin, end));
        for (char16_t** item = *entry;; ++item) {
            Check(Inside(item, begin, end));
            if (!*item) break;
            if (named && item != *entry && named->IsOwnText(*item)) {
                // A nested block: checked with its own buffer's size.
                for (int32_t i = 0; i < named->results.GetCount(); ++i) {
                    auto* buffer = reinterpret_cast<qelByteBuffer*>(named->results.Get(i));
                    if (buffer->GetData() == *item)
                        CheckBlock(reinterpret_cast<qelArgEntry*>(*item), buffer->GetLength(), named,
                                   depth + 1);
                }
                continue;
            }
            const char16_t* s = *item;
            Check(Inside(s, begin, end));
            while (*s) Check(Inside(++s, begin, end));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 4096) return 0;
    const uint8_t options = data[0];
    std::vector<std::u16string> parts(1);
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0) {
            if (parts.size() == 3) break;
            parts.emplace_back();
        } else {
            parts.back() += Unit(data[i]);
        }
    }
    parts.resize(3);
    static const char16_t kSeparators[] = {u',', u';', u' ', u'\\'};

    if (options & 8) {
        qelNamedArgParser parser;
        parser.flags = options & 7;
        parser.valueSeparator = kSeparators[(options >> 4) & 3];
        parser.syntax = parts[0].c_str();
        parser.argumentText = parts[1].c_str();
        parser.AddSyntaxRef(parts[2].c_str());
        (void)parser.GetAllUsage();
        qelArgEntry* block = parser.Parse();
        if (block) {
            Check(!parser.failed);
            uint32_t blockSize = 0;
            for (int32_t i = 0; i < parser.results.GetCount(); ++i) {
                auto* buffer = reinterpret_cast<qelByteBuffer*>(parser.results.Get(i));
                if (buffer->GetData() == block) blockSize = buffer->GetLength();
            }
            Check(blockSize != 0);
            CheckBlock(block, blockSize, &parser, 0);
        } else {
            Check(parser.failed && parser.allErrors.GetCount() >= 2);
        }
        Check(parser.syntax == parts[0].c_str() && parser.argumentText == parts[1].c_str());
        return 0;
    }

    qelArgParser parser;
    parser.flags = options & 7;
    parser.valueSeparator = kSeparators[(options >> 4) & 3];
    parser.syntax = parts[0].c_str();
    parser.argumentText = parts[1].c_str();
    if (options & 0x40) parser.helpKeyword = parts[2].c_str();
    (void)parser.GetUsage();
    qelByteBuffer buffer;
    qelArgEntry* block = parser.Parse(&buffer);
    if (block) {
        Check(buffer.GetData() == block && buffer.GetLength() == parser.GetResultSize());
        CheckBlock(block, parser.GetResultSize(), nullptr, 0);
        Check(parser.errorList.GetCount() == 0);
    } else {
        const bool help = !parser.helpKeyword.IsEmpty() && parser.argumentText == parser.helpKeyword;
        Check(help || parser.errorList.GetCount() >= 2);
    }
    return 0;
}
