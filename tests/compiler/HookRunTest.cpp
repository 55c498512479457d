// Objects emitted to hooks only (no interpreter, as XMIVCompiler compiles):
// the compact form's walk hands them on in runs (TokenRunHook), the parse
// list's one by one through Emit. Both must reach the hooks as the same
// calls in the same order, and the compiler's writer must make the same
// module of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/CompilerTranslator.h"
#include "engine/ParseList.h"
#include "engine/Translator.h"
#include "foundation/ByteBuffer.h"
#include "platform/String.h"

namespace {

// Every hook call with what its value stands for.
struct HookRecorder : mivTranslator {
    void TokenHook(uint32_t code, mivValue value) override {
        record += "T" + std::to_string(code) + ":" + ValueText(code, value) + "\n";
    }
    void StringTokenHook(uint32_t code, std::u16string_view text) override {
        record += "S" + std::to_string(code) + ":" + std::to_string(text.size()) + ":" +
                  plat::String(text).ToUtf8() + "\n";
    }
    void TextHook(const plat::String& text) override { record += "X" + text.ToUtf8() + " "; }
    static std::string ValueText(uint32_t code, mivValue value) {
        switch (code) {
            case mivCreate::DEC: return std::to_string(*value.As<const double>());
            case mivCreate::STR:
            case mivCreate::CMD:
            case mivCreate::OPR:
            case mivCreate::CMD_LABEL:
            case mivCreate::OPR_LABEL: return plat::String(value.As<const char16_t>()).ToUtf8();
            case mivCreate::MEM_TAKEOVER: {
                // A buffer of its own each time: its bytes, not its address.
                const auto* buffer = value.As<const qelByteBuffer>();
                std::string bytes = "mem";
                for (uint32_t i = 0; buffer != nullptr && i < buffer->GetLength(); ++i)
                    bytes += "," + std::to_string(buffer->GetBytes()[i]);
                return bytes;
            }
            default: return std::to_string(value.raw);
        }
    }
    std::string record;
};

struct Outcome {
    mivResult result = 0;
    std::string record;
    uint32_t errorOffset = 0;
    int32_t errorLine = 0;
};

Outcome HooksOf(const std::u16string& text, bool compact) {
    HookRecorder context;
    context.compactText = compact;
    context.hooks = 1;
    context.execute = 0;
    Outcome outcome;
    outcome.result = context.Compile(text.c_str());
    outcome.record = std::move(context.record);
    outcome.errorOffset = context.lastError.offset;
    outcome.errorLine = context.lastError.line;
    return outcome;
}

std::vector<uint8_t> ModuleOf(const std::u16string& text, bool compact, mivResult& result) {
    aCompilerTranslator translator;
    aCompilerBinaryWriter writer;
    translator.compactText = compact;
    translator.ForwardTo(&writer);
    writer.BeginModule();
    result = translator.Compile(text.c_str());
    writer.EndModule();
    const qelRecordStream& out = *writer.GetOutput();
    return std::vector<uint8_t>(out.GetBytes(), out.GetBytes() + out.GetLength());
}

// Statements of n tokens and more: runs fill up and go on across blocks of
// records.
std::u16string LongText(int statements, bool xmiv) {
    std::u16string text = xmiv ? u"[*::10XMIV-SOURCE-V1::*]\n" : u"new_dict \"d\" 10 ;\n";
    for (int i = 0; i < statements; ++i) {
        const std::u16string n = plat::String::Format(u"%ld", static_cast<int32_t>(i)).View().data();
        if (xmiv) {
            text += u"v" + n + u" := (" + n + u" + 3) ; s := \"t\\0x" + n + u"\" ; f := 2.5 ;\n";
            text += u"g := fnt: (a b) { (a + b) ; } ; if (v" + n + u" > 3) then { t := 1 ; } else { t := 2 ; } endif ;\n";
        } else {
            text += u"v" + n + u" := [ " + n + u" , \"s\\0" + n + u"\" , 1.5 , `add , &add , [ " + n + u" ] ] ;\n";
        }
    }
    return text;
}

const std::u16string kTexts[] = {
    u"x := ( 5 + 3 ) ; s := \"text\" ; d := 2.5 ;",
    u"1 2 add ; 3 4 + ; -7 0x1F 0X7fffffff 99999999999 ;",
    u"a := 1 ; b :- 2 ; `c `:= 3 ; `d `:- 4 ;",
    u"p := { `a `:= `( `a `+ 5 `) , \"str\" , 2.5 } ; q := [ 1 , 2 , \"x\" , 3.5 , [ 4 , 5 ] ] ;",
    u"`* `/ `+ `- `^ `= `< `> `) `( `[ `] `{ `} `!= `<= `>= `++ `<=x ;",
    u"\"a\\tb\\\\c\" 'single' \"zero\\0in\" \"\" '' ;",
    u"INT:5 DEC:1.5 STR:\"s t\" CMD:foo OPR:bar LBC:lbc LBO:lbo MRK:3 MEM:7 NUL:x EXE:2 ;",
    u"---:pause ; 1 ;",
    u"add ; `add ; &start_seq ; `&start_seq ; CMD:add ; LBO:start_seq ;",
    // Failures part way: the objects before them reach the hooks.
    u"1 2 ; CMD:&add ; 3 ;",
    u"5 6 ; LBC:&add ; 7 ;",
    // A byte buffer (the nodes hand it over, whichever form was asked for).
    u"3 ; 7466 ; 3333++ ; &0h3333 ; 3333+ ;",
    u"[*::10XMIV-SOURCE-V1::*]\nt := 0 ; do i from 1 to 2 { t += i ; } ; s := \"a\\0b\" ;\n",
    u"[*::10XMIV-SOURCE-V1::*]\np := data: { t := \"x\" ; n := 1 ; } ; p.n++ ; w := [ p.n , \"s\" , 2.5 ] ;\n",
};

TEST(HookRun, RunsReachTheHooksAsObjectsOneByOne) {
    std::vector<std::u16string> texts(std::begin(kTexts), std::end(kTexts));
    texts.push_back(LongText(400, false));
    texts.push_back(LongText(400, true));
    for (const std::u16string& text : texts) {
        const std::string shown = plat::String(text).ToUtf8().substr(0, 80);
        const Outcome nodes = HooksOf(text, false);
        const Outcome compact = HooksOf(text, true);
        EXPECT_EQ(compact.result, nodes.result) << shown;
        EXPECT_EQ(compact.record, nodes.record) << shown;
        EXPECT_EQ(compact.errorOffset, nodes.errorOffset) << shown;
        EXPECT_EQ(compact.errorLine, nodes.errorLine) << shown;
        EXPECT_FALSE(compact.record.empty()) << shown;
    }
}

TEST(HookRun, TheWriterMakesTheSameModuleOfRuns) {
    std::vector<std::u16string> texts(std::begin(kTexts), std::end(kTexts));
    texts.push_back(LongText(400, false));
    texts.push_back(LongText(400, true));
    for (const std::u16string& text : texts) {
        const std::string shown = plat::String(text).ToUtf8().substr(0, 80);
        mivResult nodesResult = 0, compactResult = 0;
        const std::vector<uint8_t> nodes = ModuleOf(text, false, nodesResult);
        const std::vector<uint8_t> compact = ModuleOf(text, true, compactResult);
        EXPECT_EQ(compactResult, nodesResult) << shown;
        EXPECT_EQ(compact, nodes) << shown;
    }
}

}  // namespace
