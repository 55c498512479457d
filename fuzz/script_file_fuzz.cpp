// Fuzz target for the whole road of a script file's bytes up to the
// compiler: kind recognition, unpacking of packed content, encoding
// detection and conversion to UTF-16, the expansion of inclusions (served
// from memory), then compiling with execution off (every object formatted
// as token text, nothing run). Compiled code goes to the binary reader with
// tracing only. Any bytes must end with a kind and a result code, never a
// crash, a read or write outside a buffer, a hang or a leak.
//
// Input: the file's bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "commands/AppInterpreter.h"
#include "engine/BinaryReader.h"
#include "engine/CompileContext.h"
#include "engine/DebugSlot.h"
#include "engine/SourceFile.h"
#include "foundation/ByteBuffer.h"
#include "foundation/FatalError.h"
#include "foundation/PtrList.h"
#include "foundation/RecordStream.h"
#include "platform/MessageBox.h"

namespace {

void Fail(int line) {
    std::fprintf(stderr, "script_file_fuzz: check failed at line %d\n", line);
    std::abort();
}
#define Check(condition) ((condition) ? (void)0 : Fail(__LINE__))

// The inclusion files a script may name, as their texts.
const char16_t* InclusionText(std::u16string_view name) {
    if (name == u"a") return u"1 2 ;\n[ 3 , 4 ] ;\n";
    if (name == u"b") return u"::include \"a\"\nx := 5 ;\n";
    if (name == u"self") return u"::include \"self\"\n";
    if (name == u"src") return u"[*::10XMIV-SOURCE-V1::*]\nINT:7 ;\n[** c **] ::include \"a\"\n";
    return nullptr;
}

class MemorySource : public mivSourceFile {
public:
    bool ReadInclusionFile(qelByteBuffer& output, const char16_t* name,
                           int32_t nameLength) override {
        const std::u16string_view key(
            name, nameLength < 0 ? std::char_traits<char16_t>::length(name)
                                 : static_cast<size_t>(nameLength));
        const char16_t* text = InclusionText(key);
        if (text == nullptr || ++reads_ > 64) return false;
        output.SetLength(0);
        output.AppendText(text);
        output.AppendBytes(u"", sizeof(char16_t));
        return true;
    }

private:
    int reads_ = 0;
};

class FuzzContext : public mivCompileContext {
public:
    FuzzContext() {
        hooks = 1;
        execute = 0;
    }
    mivResult LoadInclusion(qelByteBuffer& output, const char16_t* name,
                            int32_t nameLength) override {
        const char16_t* text = InclusionText(std::u16string_view(name, static_cast<size_t>(nameLength)));
        if (text == nullptr) text = u"0bad;";
        output.SetLength(0);
        output.AppendText(text);
        output.AppendBytes(u"", sizeof(char16_t));
        return 0;
    }
    void TokenHook(uint32_t, mivValue) override { ++emitted; }
    void TextHook(const plat::String& text) override { units += text.GetLength(); }
    uint64_t emitted = 0;
    uint64_t units = 0;
};

class CountingReader : public mivBinaryReader {
public:
    void TraceText(const plat::String& text) override { units += text.GetLength(); }
    void TraceItem(uint32_t, mivValue) override { ++items; }
    uint64_t units = 0;
    uint64_t items = 0;
};

class QuietBoxes : public plat::MessageBoxService {
public:
    int Show(const plat::String&, const plat::String&, uint32_t) override { return plat::IDOK; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    static QuietBoxes boxes;
    plat::ScopedMessageBoxService quiet(&boxes);
    mivScopedDebugSlot noDebugger(nullptr);

    MemorySource file;
    if (size != 0) file.AppendBytes(data, static_cast<uint32_t>(size));
    const int kind = file.DetectKind();
    Check(kind == mivSourceFile::kNotAScript || kind == mivSourceFile::kText ||
          kind == mivSourceFile::kCompiledCode);
    Check(file.kind == kind);

    if (kind == mivSourceFile::kText) {
        const std::u16string text(file.GetSourceText(), file.GetSourceLength());
        Check(file.GetSourceText()[file.GetSourceLength()] == 0);
        // The expansion of the inclusions, comments stripped and white space
        // compacted, unpacked again.
        {
            MemorySource expanded;
            expanded.SetSourceText(text);
            expanded.flags = mivSourceFile::kCompactWhiteSpace | mivSourceFile::kStripComments;
            qelPtrList languages;
            qelGuardedEntry([&] {
                // Read back, the packed text is a script again (its kind may
                // differ: a text that begins with U+FFFE reads as the other
                // byte order).
                if (expanded.ExpandAndPack(languages)) {
                    const int again = expanded.DetectKind();
                    Check(again == mivSourceFile::kText || again == mivSourceFile::kNotAScript ||
                          again == mivSourceFile::kCompiledCode);
                }
            }, [](qelFatalError&) {});
            Check(languages.GetCount() == 0);
        }
        // Compiling with execution off.
        static mivAppInterpreter* interpreter = [] { return new mivAppInterpreter(); }();
        FuzzContext context;
        context.SetInterpreter(interpreter);
        qelGuardedEntry([&] {
            const mivResult result = context.Compile(text.c_str());
            Check(result == 0 || mivIsError(result));
        }, [](qelFatalError&) {});
        Check(context.inclusions.GetCount() == 0);
        Check(context.currentParseList == nullptr);
        Check(interpreter->GetObjectStack().GetCount() == 0);
    } else if (kind == mivSourceFile::kCompiledCode) {
        qelRecordStream stream;
        stream.Assign(file.GetBytes(), file.GetLength(), true);
        CountingReader reader;
        reader.traceFlag = 1;
        reader.runFlag = 0;
        qelGuardedEntry([&] { (void)reader.ReadAndRun(stream); }, [](qelFatalError&) {});
        Check(stream.GetReadOffset() <= file.GetLength());
    }
    return 0;
}
