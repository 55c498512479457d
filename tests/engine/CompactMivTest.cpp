// The compact form of MIV text (engine/CompactMiv.h) against the parse
// list of nodes: every text compiles to the same objects at the same
// positions, with the same result, error position and line, through the
// translator's driver (as RunXMIV and XMIVCompiler compile), hooks on or
// objects run; the texts the form cannot hold are left to the nodes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/CompactMiv.h"
#include "engine/Interpreter.h"
#include "engine/ObjectStack.h"
#include "engine/ObjectText.h"
#include "engine/ParseList.h"
#include "engine/Translator.h"
#include "foundation/FatalError.h"
#include "foundation/TextBuffer.h"
#include "platform/String.h"

namespace {

// An interpreter for which the language markers run as nothing and any
// other unknown name is an error (no fatal error, so a text goes on being
// compared after it).
struct MarkerInterpreter : mivInterpreter {
    bool UnknownCommand(const mivObject& object, mivResult& result) override {
        const std::u16string_view name = object.GetString().View();
        result = name == u"@@XMIV-V1@@" || name == u"@@MIV-V1@@" ? mivRC::SUCCESS : mivRC::NOT_A_CMD;
        return true;
    }
};

// What a compilation emitted (token text, creation code and position of
// each object), and how it ended.
template <class Base>
struct Recorder : Base {
    void TokenHook(uint32_t code, mivValue value) override {
        (void)value;
        record += std::to_string(code) + "@" + std::to_string(interpreter.GetTextOffset()) + "+" +
                  std::to_string(interpreter.GetTokenLength()) + "\n";
    }
    void TextHook(const plat::String& text) override { record += text.ToUtf8() + " "; }
    MarkerInterpreter interpreter;
    std::string record;
};

struct Outcome {
    mivResult result = 0;
    std::string record;
    mivCompileContext::ErrorRecord error;
    std::string stack;
};

// Compiles text with the compact form allowed or not; with run, the objects
// run (the stack is recorded), else only the hooks see them.
template <class Base>
Outcome CompileWith(const std::u16string& text, bool compact, bool run) {
    Recorder<Base> context;
    context.compactText = compact;
    context.SetInterpreter(&context.interpreter);
    context.hooks = run ? 0 : 1;
    context.execute = run ? 1 : 0;
    Outcome outcome;
    outcome.result = context.Compile(text.c_str());
    outcome.record = context.record;
    outcome.error = context.lastError;
    const mivObjectStack& stack = context.interpreter.GetObjectStack();
    for (int32_t i = 0; i < stack.GetCount(); ++i) {
        const mivObject& object = *stack.At(i);
        if (object.GetType() == mivType::MEM) {
            // A buffer's display is its address, which differs between two
            // compiles: its bytes are compared instead.
            const qelTextBuffer& buffer = *object.GetTextBuffer();
            const auto* bytes = static_cast<const unsigned char*>(buffer.GetData());
            outcome.stack += "mem" + std::to_string(buffer.GetCapacity()) + ":";
            for (uint32_t b = 0; b < buffer.GetLength(); ++b) outcome.stack += std::to_string(bytes[b]) + ",";
            outcome.stack += "|";
            continue;
        }
        plat::String shown;
        mivDisplayText(context.interpreter, shown, object);
        outcome.stack += shown.ToUtf8() + "|";
    }
    return outcome;
}

template <class Base>
void ExpectSame(const std::u16string& text, bool run) {
    const Outcome nodes = CompileWith<Base>(text, false, run);
    const Outcome compact = CompileWith<Base>(text, true, run);
    const std::string shown(text.begin(), text.end());
    EXPECT_EQ(compact.result, nodes.result) << shown;
    EXPECT_EQ(compact.record, nodes.record) << shown;
    EXPECT_EQ(compact.stack, nodes.stack) << shown;
    EXPECT_EQ(compact.error.code, nodes.error.code) << shown;
    EXPECT_EQ(compact.error.offset, nodes.error.offset) << shown;
    EXPECT_EQ(compact.error.length, nodes.error.length) << shown;
    EXPECT_EQ(compact.error.line, nodes.error.line) << shown;
}

void ExpectSameEverywhere(const std::u16string& text) {
    ExpectSame<mivTranslator>(text, false);
    ExpectSame<mivTranslator>(text, true);
}

// Whether the preprocessed form of text (TABs for blanks) takes the compact
// form.
bool TakesCompactForm(const std::u16string& text) {
    mivCompileContext context;
    std::u16string tokens = text;
    for (char16_t& c : tokens)
        if (c == u' ' || c == u'\n') c = u'\t';
    return mivCompactMiv::Build(context, tokens.c_str()) != nullptr;
}

struct Case {
    const char16_t* text;
    bool compact;  // the compact form holds it
};

const Case kCases[] = {
    // Plain statements of every token kind.
    {u"x := ( 5 + 3 ) ; s := \"text\" ; d := 2.5 ;", true},
    {u"1 2 add ; 3 4 + ; -7 0x1F 0X7fffffff 99999999999 ;", true},
    {u"a := 1 ; b :- 2 ; `c `:= 3 ; `d `:- 4 ;", true},
    {u"p := { `a `:= `( `a `+ 5 `) , \"str\" , 2.5 } ; q := [ 1 , 2 , \"x\" , 3.5 , [ 4 , 5 ] ] ;", true},
    {u"[ ] ; { } ; [ [ [ ] ] ] ; { [ 1 , { 2 , 3 } ] , 4 } ;", true},
    {u"[ ( 1 , 2 ) , 3 ] ;", true},
    {u"`* `/ `+ `- `^ `= `< `> `) `( `[ `] `{ `} `!= `<= `>= `++ `<=x ;", true},
    {u"`&add `&foo `true `false `name true false ;", true},
    {u"* / ^ = - + < > <= >= ++ != ! !3 !7 !8 ? ;", true},
    {u"&12 &add &foo ;", true},
    {u"\"a\\tb\\\\c\" 'single' 'with\u00AFbar' \"zero\\0in\" \"\" '' ;", true},
    {u"INT:5 DEC:1.5 STR:\"s t\" CMD:foo OPR:bar LBC:lbc LBO:lbo MRK:3 MEM:7 NUL:x EXE:2 ;", true},
    {u"---:pause ; 1 ;", true},
    {u"1.5e3 -.5 +2. .5 1e ;", true},
    {u"name with@odd#chars more_names ;", true},
    {u"add ; `add ; &start_seq ; `&start_seq ; CMD:add ; LBO:start_seq ;", true},
    {u"new_dict \"d\" 10 ; v := 5 ; v ; w := v ;", true},
    {u"", true},
    // Left to the nodes: errors of every kind and what the form does not hold.
    {u"1 2 ", false},
    {u"[ 1 , 2 ;", false},
    {u"[ 1 , 2 ) ;", false},
    {u"[ ( ] ) ;", false},
    {u"] ;", false},
    {u"1 , 2 ;", false},
    {u"[ , 1 ] ;", false},
    {u"[ 1 , ] ;", false},
    {u"[ 1 , , 2 ] ;", false},
    {u"{ a ; b ; } ;", false},
    {u"( 1 ; ) ;", false},
    {u":= 1 ;", false},
    {u"5 := 1 ;", false},
    {u"a := := 1 ;", false},
    {u"\"open ;", false},
    {u"\"bad\\q\" ;", false},
    {u"&0h0A1B ; &-1 ; &0bad ;", false},
    {u"&0h0A1B ;", false},
    {u"`0bad ;", false},
    {u"` ;", false},
    {u"0bad ;", false},
    {u"a]b ;", false},
    {u"\"abc\"def ;", false},
    {u"ABC:5 ;", false},
    {u"INT:zz ;", false},
    {u"MEM:0h00FF ;", false},
    {u":X: ;", false},
    {u"::define X 5\n:X: ;", false},
    {u"CMD:@@XMIV-V1@@ ; 1 ;", false},
};

TEST(CompactMiv, TakesTheTextsItCanHoldAndLeavesTheOthers) {
    for (const Case& c : kCases)
        EXPECT_EQ(TakesCompactForm(c.text), c.compact) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
}

TEST(CompactMiv, EmitsWhatTheNodesEmitForEveryCase) {
    for (const Case& c : kCases) ExpectSameEverywhere(c.text);
}

TEST(CompactMiv, NestingAtAndPastTheTranslatorsBound) {
    for (int depth : {199, 200, 201}) {
        std::u16string text;
        for (int i = 0; i < depth; ++i) text += u"[ ";
        text += u"1 ";
        for (int i = 0; i < depth; ++i) text += u"] ";
        text += u";";
        ExpectSameEverywhere(text);
    }
}

TEST(CompactMiv, ManyNamesLongNamesAndManyStatements) {
    std::u16string text;
    for (int i = 0; i < 3000; ++i) {
        const std::u16string n = u"v" + std::u16string(static_cast<size_t>(i % 70), u'x') +
                                 plat::String::Format(u"%ld", static_cast<int32_t>(i)).View().data();
        text += n + u" := [ " + plat::String::Format(u"%ld", static_cast<int32_t>(i)).View().data() +
                u" , \"s\" ] ; " + n + u" ;\n";
    }
    EXPECT_TRUE(TakesCompactForm(text));
    ExpectSameEverywhere(text);
}

// Double-quoted strings with escapes, which the compact tokenizer reads and
// converts in one pass when each escape is one unit after the backslash:
// every such escape, at the ends and side by side, the escapes it leaves to
// the general conversion, and strings whose extent is decided by an escaped
// quote or a quote that does not end the token.
TEST(CompactMiv, EscapedStringsAsTheGeneralConversion) {
    const Case cases[] = {
        {u"\"\\n\\r\\t\\a\\b\\f\\v\\0\\\\\\\"\\'\" ;", true},
        // (TakesCompactForm turns the blank after the backslash into a TAB,
        // an unknown escape; the compilations compared keep it a blank.)
        {u"\"a\\ b\\t\" ;", false},
        {u"\"a\\tb\" \"\\n\" \"x\\\"\" \"\\\\\" \"\\\\\\\\\" \"\\\" \\\"\" ;", true},
        {u"s := \"line 1: a \\\"quoted\\\" word, tabs\\tand more\" ; s ;", true},
        {u"[ \"a\\tb\" , \"c\\nd\" ] ; ( \"\\0\" ) ;", true},
        {u"\"\\\"\"x ;", false},
        {u"\"a\\\"b\"c\" ;", false},
        {u"\"tab\\ttail\"; 1 ;", true},
        {u"\"\\x41\\t\" ;", true},
        {u"\"\\t\\x4\" ;", false},
        {u"\"\\#65;\\t\" ;", false},
        {u"\"\\#1F600#\\t\" ;", true},
        {u"\"\\q\\t\" ;", false},
        {u"\"\\t\\q\" ;", false},
        {u"\"\\t\\\n\" ;", false},
        {u"\"open\\t ;", false},
        {u"\"ends\\", false},
        {u"\"\\\" ;", false},
    };
    for (const Case& c : cases) {
        const std::u16string text(c.text);
        EXPECT_EQ(TakesCompactForm(text), c.compact) << std::string(text.begin(), text.end());
        ExpectSameEverywhere(text);
    }
    // Long strings with many escapes, across the texts' blocks.
    std::u16string text;
    for (int i = 0; i < 400; ++i) {
        text += u"\"";
        for (int k = 0; k < i % 97; ++k) text += k % 3 == 0 ? u"\\t" : k % 3 == 1 ? u"\\\"" : u"ab";
        text += u"\" ;\n";
    }
    text += u"\"" + std::u16string(40000, u'y') + u"\\n\" ;";
    EXPECT_TRUE(TakesCompactForm(text));
    ExpectSameEverywhere(text);
}

// Errors while the objects run: at the token, at the bracket around it, and
// a name that is an operator.
TEST(CompactMiv, ErrorsWhileRunningNoteTheSameToken) {
    for (const char16_t* text : {u"1 ; nowhere ; 2 ;", u"[ 1 , [ nowhere ] ] ;", u"{ nowhere , 2 } ;",
                                 u"( nowhere ) ;", u"add ;", u"`add ;", u"&start_seq ;", u"1 2 3 ; x := [ 1 , nowhere ] ;",
                                 u"end ; 5 ;", u"[ end ] ; 5 ;", u"break ; 5 ;"})
        ExpectSameEverywhere(text);
}

// Random texts from a vocabulary of tokens, good and bad, with blanks and
// line breaks between them.
TEST(CompactMiv, RandomTextsEmitTheSame) {
    static const char16_t* const kWords[] = {
        u"1", u"-2", u"0x1F", u"2.5", u"\"s\"", u"'q'", u"\"e\\n\"", u"name", u"add", u"pop", u"true", u"false",
        u":=", u":-", u"`a", u"`:=", u"`+", u"`)", u"`&add", u"&add", u"&3", u"+", u"<=", u"!", u"!2", u"?",
        u"(", u")", u"[", u"]", u"{", u"}", u";", u";", u";", u",", u",", u"INT:4", u"CMD:c", u"DEC:1.5",
        u"STR:\"t\"", u"0bad", u"x", u"y", u"z", u"end", u"ab\"cd\"", u"MRK:1", u"---:p", u"dup_top"};
    std::mt19937 random(20261215);
    int compactTaken = 0;
    for (int n = 0; n < 1500; ++n) {
        std::u16string text;
        const int words = 1 + static_cast<int>(random() % 24);
        for (int w = 0; w < words; ++w) {
            text += kWords[random() % (sizeof kWords / sizeof kWords[0])];
            text += random() % 5 == 0 ? u"\n" : u" ";
        }
        if (random() % 2 == 0) text += u";";
        if (TakesCompactForm(text)) ++compactTaken;
        ExpectSame<mivTranslator>(text, false);
        ExpectSame<mivTranslator>(text, true);
    }
    // Both ways are compared, not only the nodes.
    EXPECT_GT(compactTaken, 100);
}

// A compilation started while another one runs (a command that compiles)
// keeps the outer one's compact form.
TEST(CompactMiv, CompilationInsideARunningOne) {
    struct Nested : mivTranslator {
        mivResult Inner() { return Compile(u"7 8 ;"); }
    };
    struct Interpreter : MarkerInterpreter {
        Nested* translator = nullptr;
        bool UnknownCommand(const mivObject& object, mivResult& result) override {
            if (object.GetString().View() == u"inner") {
                result = translator->Inner();
                return true;
            }
            return MarkerInterpreter::UnknownCommand(object, result);
        }
    } interpreter;
    Nested translator;
    interpreter.translator = &translator;
    translator.SetInterpreter(&interpreter);
    EXPECT_EQ(translator.Compile(u"1 ; inner ; [ 2 , 3 ] ; inner ; 4 ;"), 0u);
    EXPECT_EQ(interpreter.GetObjectStack().GetCount(), 7);
}

}  // namespace
