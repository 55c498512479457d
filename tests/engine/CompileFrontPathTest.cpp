// The quick ways of the compile stages before tokenizing, each against the
// way it stands for: MIV text normalised straight into its wrapped form
// (mivTranslator::WrapMivText) against normalising and then wrapping; the
// preprocessor's copy of active text eight units a step against what each
// unit becomes on its own; the compact tokenizer's quick scan of a double-
// quoted string against the node tokenizer's.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/CompactMiv.h"
#include "engine/CompileContext.h"
#include "engine/DebugSlot.h"
#include "engine/Interpreter.h"
#include "engine/Object.h"
#include "engine/ObjectStack.h"
#include "engine/ParseList.h"
#include "engine/ResultCodes.h"
#include "engine/Translator.h"
#include "foundation/ByteBuffer.h"
#include "platform/Chars.h"

namespace {

// A debugger that does nothing but keep the source text it is shown (the
// wrapped text).
class QuietDebugger : public mivDebugHooks {
public:
    void OnAction(const mivObject&, int32_t) override {}
    void ReportSource(const char16_t* text, int32_t) override {
        if (text != nullptr && shown.empty()) shown = text;
    }
    std::u16string shown;
};

struct SlotScope {
    explicit SlotScope(mivDebugHooks* hooks) { mivDebugSlot = hooks; }
    ~SlotScope() { mivDebugSlot = nullptr; }
};

// The wrapped text the general way makes: normalised, then wrapped.
std::u16string WrappedTheGeneralWay(const std::u16string& text) {
    mivTranslator translator;
    qelByteBuffer normalized;
    mivCompileContext::AppendNormalizedText(normalized, text.c_str());
    qelByteBuffer wrapped;
    translator.WrapSourceText(wrapped, normalized.GetText());
    return std::u16string(wrapped.GetText());
}

TEST(CompileFrontPath, MivTextIsWrappedAsNormalisingThenWrappingDoes) {
    const std::u16string marker = u"[*::10XMIV-SOURCE-V1::*]";
    const std::vector<std::u16string> cases = {
        u"",
        u"a ;",
        u"a := 1 ;\nb := 2 ;\n",
        u"a := 1 ;\r\nb := 2 ;\r\n",
        u"a := 1 ;\rb := 2 ;\r",
        u"\r\r\n\n\r",
        u"x ;\r",
        u"x ;\r\n\r\n\r",
        u"\"a\rb\" ;\r\n",
        // XMIV text: its marker line ends with a line feed, CR LF or CR.
        marker + u"\nx := 1 ;\n",
        marker + u"\r\nx := 1 ;\r\n",
        marker + u"\rx := 1 ;\r",
        // A marker not followed by a line break is MIV text.
        marker,
        marker + u" x ;",
        u" " + marker + u"\nx ;",
    };
    for (const std::u16string& text : cases) {
        SCOPED_TRACE(plat::String(text).ToUtf8());
        QuietDebugger debugger;
        mivInterpreter interpreter;
        {
            SlotScope slot(&debugger);
            mivTranslator translator;
            translator.SetInterpreter(&interpreter);
            translator.execute = 0;
            static_cast<void>(translator.Compile(text.c_str()));
        }
        EXPECT_EQ(debugger.shown, WrappedTheGeneralWay(text));
    }
}

TEST(CompileFrontPath, MivTextFailsAtTheSameLineWithAnyLineEnds) {
    // A bad name on the third line, whatever ends the lines.
    for (const char16_t* end : {u"\n", u"\r\n", u"\r"}) {
        const std::u16string eol(end);
        const std::u16string text = u"a := 1 ;" + eol + u"b := 2 ;" + eol + u"c := ) ;" + eol;
        mivTranslator translator;
        const mivResult result = translator.Compile(text.c_str());
        EXPECT_NE(result, mivRC::SUCCESS);
        EXPECT_EQ(translator.lastError.line, 3);
    }
}

// Preprocessed active text without directives, comments or strings: each
// unit on its own, white space a TAB.
std::u16string EachUnitOnItsOwn(const std::u16string& text) {
    std::u16string out;
    for (char16_t c : text) out.push_back(c != 0 && plat::IsSpace(c) ? u'\t' : c);
    return out;
}

std::u16string Preprocessed(const std::u16string& text, mivResult& result) {
    mivCompileContext context;
    qelByteBuffer output;
    result = context.Preprocess(output, context.definitions, context.inclusions, text.c_str());
    return std::u16string(output.GetText() ? output.GetText() : u"", output.GetLength() / 2);
}

TEST(CompileFrontPath, ActiveTextIsCopiedAsEachUnitWouldBe) {
    // Every unit class the copy looks at, at every place of an eight-unit
    // step: plain ASCII, blanks, line breaks, a lone ":", non-ASCII
    // letters and blanks, strings.
    const std::vector<std::u16string> pieces = {
        u"a", u"Z", u"9", u"(", u";", u" ", u"\t", u"\v", u"\f", u"\n", u"\r", u":", u"\u00E9", u"\u00A0",
        u"\u3000", u"\"s\"", u"'t'", u"\"\"", u":=", u"+", u"\u007F",
    };
    std::mt19937 random(1234);
    for (int round = 0; round < 4000; ++round) {
        std::u16string text;
        const size_t count = random() % 40;
        for (size_t i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
        // "::" starts a directive: lone colons only.
        for (size_t at; (at = text.find(u"::")) != std::u16string::npos;) text[at + 1] = u'x';
        SCOPED_TRACE(plat::String(text).ToUtf8());
        mivResult result = 0;
        const std::u16string out = Preprocessed(text, result);
        ASSERT_EQ(result, mivRC::SUCCESS);
        // Strings keep their blanks and line breaks: compared apart.
        std::u16string expected;
        for (size_t i = 0; i < text.size();) {
            if (text[i] == u'"' || text[i] == u'\'') {
                const size_t close = text.find(text[i], i + 1);
                expected += text.substr(i, close + 1 - i);
                i = close + 1;
            } else {
                expected += EachUnitOnItsOwn(text.substr(i, 1));
                ++i;
            }
        }
        EXPECT_EQ(out, expected);
    }
}

TEST(CompileFrontPath, DirectivesAfterLongRunsAreFoundWherever) {
    // "::" at every place of the eight-unit steps after a long run: the
    // directive is read (a bad one fails at its own place).
    for (size_t run = 0; run < 24; ++run) {
        const std::u16string before = u"x" + std::u16string(run, u'a') + u" ";
        mivResult result = 0;
        const std::u16string text = before + u"::nothing x ;";
        mivCompileContext context;
        qelByteBuffer output;
        result = context.Preprocess(output, context.definitions, context.inclusions, text.c_str());
        EXPECT_EQ(result, mivRC::BAD_PP_COMMAND) << run;
        EXPECT_EQ(context.errorOffset, before.size()) << run;
        // A defined name tested in the middle of a line.
        const std::u16string test = before + u"::ifdef A ::then y ::endif z";
        const std::u16string out = Preprocessed(test, result);
        EXPECT_EQ(result, mivRC::SUCCESS) << run;
        std::u16string visible;
        for (char16_t c : out)
            if (c != u'\t') visible.push_back(c);
        EXPECT_EQ(visible, u"x" + std::u16string(run, u'a') + u"z") << run;
    }
}

// An interpreter for which the language markers run as nothing and any
// other unknown name is an error.
struct MarkerInterpreter : mivInterpreter {
    bool UnknownCommand(const mivObject& object, mivResult& result) override {
        const std::u16string_view name = object.GetString().View();
        result = name == u"@@XMIV-V1@@" || name == u"@@MIV-V1@@" ? mivRC::SUCCESS : mivRC::NOT_A_CMD;
        return true;
    }
};

// What a compilation showed its hooks (token text, code and position of
// each object) and how it ended.
struct Recorder : mivTranslator {
    void TokenHook(uint32_t code, mivValue) override {
        record += std::to_string(code) + "@" + std::to_string(interpreter.GetTextOffset()) + "+" +
                  std::to_string(interpreter.GetTokenLength()) + "\n";
    }
    void TextHook(const plat::String& text) override { record += text.ToUtf8() + " "; }
    MarkerInterpreter interpreter;
    std::string record;
};

std::string Compiled(const std::u16string& text, bool compact) {
    Recorder context;
    context.compactText = compact;
    context.SetInterpreter(&context.interpreter);
    context.hooks = 1;
    context.execute = 0;
    const mivResult result = context.Compile(text.c_str());
    return context.record + "| " + std::to_string(result) + " at " + std::to_string(context.lastError.offset) +
           "+" + std::to_string(context.lastError.length) + " line " + std::to_string(context.lastError.line);
}

// The compact form's string tokens against the node tokenizer's.
TEST(CompileFrontPath, QuotedStringsReadAsTheNodeTokenizerReadsThem) {
    const std::vector<std::u16string> cases = {
        u"\"\"", u"\"a\"", u"\"text 12\"", u"\"a\\\"b\"", u"\"a\\\\\"", u"\"a\\tb\"", u"\"x\"y", u"\"x",
        u"\"a\"\"b\"", u"\"\u00E9\u3000\"", u"\"" + std::u16string(40, u'q') + u"\"",
        u"\"" + std::u16string(40, u'q') + u"\\n\"", u"\"a\"b\"", u"'a\"b'",
    };
    for (const std::u16string& token : cases) {
        for (const char16_t* after : {u" ;", u" ) ;", u";", u" ] ;", u",\"z\" ] ;"}) {
            const std::u16string text = u"[ " + token + after;
            SCOPED_TRACE(plat::String(text).ToUtf8());
            EXPECT_EQ(Compiled(text, true), Compiled(text, false));
        }
    }
}

}  // namespace

namespace {

// A text of more tokens than the first blocks of the compact form hold, so
// that later blocks come from slabs (several of them, freed as the
// statements run): every statement runs, in order.
TEST(CompileFrontPath, LongTextsRunEveryStatementThroughSlabs) {
    constexpr int kStatements = 200000;  // eight tokens each: three slabs
    std::u16string text = u"x := 0 ;\n";
    for (int i = 0; i < kStatements; ++i) text += u"x := ( x + 1 ) ;\n";
    text += u"x ;\n";
    MarkerInterpreter interpreter;
    mivObject dictionary;
    dictionary.Set(mivCreate::DICT, mivValue(uint32_t{16}));
    ASSERT_EQ(interpreter.GetDictStack().Push(dictionary), mivRC::SUCCESS);
    mivTranslator translator;
    translator.SetInterpreter(&interpreter);
    translator.hooks = 0;
    translator.execute = 1;
    ASSERT_EQ(translator.Compile(text.c_str()), mivRC::SUCCESS);
    const mivObject* top = interpreter.GetObjectStack().Top();
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->GetType(), mivType::INT);
    EXPECT_EQ(top->GetInt(), kStatements);
}

}  // namespace
