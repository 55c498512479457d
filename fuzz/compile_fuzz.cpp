// Fuzz target for the MIV text tokenizer, the parse-list translation and the
// compile driver: any text must compile or be refused with a result code and
// an error position, without reading or writing outside its buffers, without
// unbounded recursion and without a hang.
//
// The first input byte chooses the path, the rest is the text (one byte, one
// character; bytes 0x80..0xFF are Latin-1, so names with those characters
// and the refused range U+0080..U+009F are reached):
//   even  the tokenizer on the raw text (no preprocessing), with a few
//         definitions that refer to each other and to themselves, then the
//         translation of the parse list into a recording sink;
//   odd   the whole driver (preprocess, tokenize, translate) with an
//         interpreter attached, hooks on and execution off, so every object
//         is formatted as token text but nothing runs (running arbitrary
//         commands could legitimately loop for ever); then the translator's
//         driver the same way, once with plain MIV text in compact form
//         and once through nodes, which must emit the same.
//
// Checked besides memory safety:
//   - results are SUCCESS or errors, never control codes;
//   - on a tokenizer error the error position lies inside the text (or,
//     when it was moved into a definition, inside that definition's value);
//   - every node that is not from a definition lies inside the text;
//   - the driver leaves no inclusions, parse list or current text behind.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "commands/AppInterpreter.h"
#include "engine/CompileContext.h"
#include "engine/Interpreter.h"
#include "engine/SourceFile.h"
#include "engine/Translator.h"
#include "engine/DebugSlot.h"
#include "engine/ParseList.h"
#include "foundation/ByteBuffer.h"

namespace {

void Fail(int line) {
    std::fprintf(stderr, "compile_fuzz: check failed at line %d\n", line);
    std::abort();
}
#define Check(condition) ((condition) ? (void)0 : Fail(__LINE__))

class FuzzContext : public mivCompileContext {
public:
    FuzzContext() {
        hooks = 1;
        execute = 0;
    }
    mivResult LoadInclusion(qelByteBuffer& output, const char16_t* name,
                            int32_t nameLength) override {
        const std::u16string key(name, static_cast<size_t>(nameLength));
        const char16_t* text = key == u"a" ? u"1 2 ;\n[ 3 , 4 ];\n"
                               : key == u"b" ? u"::include \"a\"\nx := 5;\n"
                                             : u"0bad;";
        output.SetLength(0);
        output.AppendText(text);
        output.AppendBytes(u"", sizeof(char16_t));
        return 0;
    }
    void TokenHook(uint32_t code, mivValue value) override {
        ++emitted;
        (void)code;
        (void)value;
    }
    void TextHook(const plat::String& text) override { textLength += text.GetLength(); }
    uint64_t emitted = 0;
    uint64_t textLength = 0;
};

// Definition values and the offsets they claim to be written at.
struct Definition {
    const char16_t* name;
    const char16_t* value;
    uint32_t offset;
};
constexpr Definition kDefinitions[] = {
    {u"A", u"1\t2", 1000},
    {u"B", u":A:\t[\t:A:\t]", 2000},
    {u"S", u":S:", 3000},
    {u"X", u":Y:", 4000},
    {u"Y", u":X:", 5000},
    {u"E", u"", 6000},
    {u"BAD", u"\t0bad", 7000},
};

bool InsideSomeValue(uint32_t offset, uint32_t length) {
    for (const Definition& d : kDefinitions) {
        const uint32_t size = static_cast<uint32_t>(std::char_traits<char16_t>::length(d.value));
        if (offset >= d.offset && offset + length <= d.offset + size) return true;
    }
    return false;
}

void FuzzTokenizer(const std::u16string& text) {
    FuzzContext context;
    for (const Definition& d : kDefinitions) context.definitions.Define(d.name, d.value, d.offset);
    mivParseList list;
    const mivResult result = context.CompileText(&list, text.c_str(), context.definitions);
    Check(result == 0 || mivIsError(result));
    Check(context.definitions.GetReferenceDepth() == 0);
    const uint32_t size = static_cast<uint32_t>(text.size());
    if (result != 0) {
        if (context.errorFlag == 0)
            Check(context.errorOffset + context.errorLength <= size);
        else
            Check(InsideSomeValue(context.errorOffset, context.errorLength));
    }
    for (qelNode* n = list.First(); n != nullptr; n = n->Next()) {
        const mivParseNode* node = static_cast<const mivParseNode*>(n);
        if (node->positionFlag == 0)
            Check(node->offset + node->Length() <= size);
        else
            Check(InsideSomeValue(node->offset, node->Length()));
        Check(node->Length() > 0);
    }
    if (result == 0) {
        const mivResult translated = context.RunParseList(&list, nullptr);
        Check(translated == 0 || mivIsError(translated));
        if (translated != 0)
            Check(context.errorOffset + context.errorLength <= size ||
                  InsideSomeValue(context.errorOffset, context.errorLength));
    }
}

void FuzzDriver(const std::u16string& text) {
    static mivAppInterpreter* interpreter = [] {
        mivDebugSlot = nullptr;
        return new mivAppInterpreter();
    }();
    FuzzContext context;
    context.predefinedNames = qelFieldString(u"P Q");
    context.SetInterpreter(interpreter);
    const mivResult result = context.Compile(text.c_str());
    Check(result == 0 || mivIsError(result));
    Check(context.inclusions.GetCount() == 0);
    Check(context.currentParseList == nullptr);
    Check(context.currentText == nullptr);
    Check(interpreter->GetObjectStack().GetCount() == 0);
}

// The translator's driver (as RunXMIV compiles) with plain MIV text in
// compact form and through nodes: the same objects at the same positions,
// the same result and error.
class FuzzTranslator : public mivTranslator {
public:
    FuzzTranslator() {
        hooks = 1;
        execute = 0;
    }
    // No file is read: every inclusion is a short text.
    mivResult LoadInclusion(qelByteBuffer& output, const char16_t* name, int32_t nameLength) override {
        (void)name;
        (void)nameLength;
        output.SetLength(0);
        output.AppendText(u"\n1 2 ;\n");
        output.AppendBytes(u"", sizeof(char16_t));
        return 0;
    }
    void TokenHook(uint32_t code, mivValue value) override {
        if (mivInterpreter* in = GetInterpreter()) {
            record += std::to_string(code) + "@" + std::to_string(in->GetTextOffset()) + "+" +
                      std::to_string(in->GetTokenLength()) + " ";
            return;
        }
        // Without an interpreter (as XMIVCompiler compiles) the objects
        // themselves: the compact form hands them on in runs.
        record += std::to_string(code) + "=";
        switch (code) {
            case mivCreate::DEC: record += std::to_string(*value.As<const double>()); break;
            case mivCreate::CMD:
            case mivCreate::OPR:
            case mivCreate::CMD_LABEL:
            case mivCreate::OPR_LABEL: record += plat::String(value.As<const char16_t>()).ToUtf8(); break;
            case mivCreate::MEM_TAKEOVER:
                // A buffer of its own each time: its bytes, not its address.
                if (const auto* buffer = value.As<const qelByteBuffer>())
                    for (uint32_t i = 0; i < buffer->GetLength(); ++i) record += std::to_string(buffer->GetBytes()[i]) + ",";
                break;
            default: record += std::to_string(value.raw); break;
        }
        record += " ";
    }
    void StringTokenHook(uint32_t code, std::u16string_view text) override {
        if (GetInterpreter() != nullptr) {
            mivTranslator::StringTokenHook(code, text);
            return;
        }
        record += std::to_string(code) + "=" + std::to_string(text.size()) + ":" + plat::String(text).ToUtf8() + " ";
    }
    void TextHook(const plat::String& text) override { record += text.ToUtf8() + " "; }
    std::string record;
};

void FuzzCompactForm(const std::u16string& text) {
    static mivAppInterpreter* interpreter = [] {
        mivDebugSlot = nullptr;
        return new mivAppInterpreter();
    }();
    for (mivInterpreter* in : {static_cast<mivInterpreter*>(interpreter), static_cast<mivInterpreter*>(nullptr)}) {
        std::string records[2];
        mivCompileContext::ErrorRecord errors[2];
        mivResult results[2] = {0, 0};
        for (int compact = 0; compact < 2; ++compact) {
            FuzzTranslator translator;
            translator.compactText = compact != 0;
            translator.SetInterpreter(in);
            results[compact] = translator.Compile(text.c_str());
            Check(translator.currentParseList == nullptr);
            records[compact] = std::move(translator.record);
            errors[compact] = translator.lastError;
        }
        Check(results[0] == results[1]);
        Check(records[0] == records[1]);
        Check(errors[0].code == errors[1].code && errors[0].offset == errors[1].offset &&
              errors[0].length == errors[1].length && errors[0].line == errors[1].line);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 20000) return 0;
    std::u16string text;
    text.reserve(size - 1);
    for (size_t i = 1; i < size; ++i) text.push_back(static_cast<char16_t>(data[i]));
    if ((data[0] & 1) == 0) {
        FuzzTokenizer(text);
    } else {
        FuzzDriver(text);
        // XMIV text (the source marker) is the translator fuzz target's.
        if (!mivBeginsWithSourceMarker(text.c_str(), static_cast<int64_t>(text.size()))) FuzzCompactForm(text);
    }
    return 0;
}
