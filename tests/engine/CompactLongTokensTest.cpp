// The compact form's records hold a token's length in 8 bits; longer
// tokens (strings and names of 255 units and more) keep theirs aside.
// Each object is emitted at the same place, and an error at a long token is
// reported with its whole length, as the parse list's nodes do; XMIV text
// translated in groups of statements emits the same objects at the same
// places as its whole tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Interpreter.h"
#include "engine/ObjectStack.h"
#include "engine/ObjectText.h"
#include "engine/ParseList.h"
#include "engine/Translator.h"
#include "platform/String.h"

namespace {

// Language markers run as nothing; any other unknown name is an error.
struct QuietInterpreter : mivInterpreter {
    bool UnknownCommand(const mivObject& object, mivResult& result) override {
        const std::u16string_view name = object.GetString().View();
        result = name == u"@@XMIV-V1@@" || name == u"@@MIV-V1@@" ? mivRC::SUCCESS : mivRC::NOT_A_CMD;
        return true;
    }
};

// The creation code and place of each emitted object.
struct Recorder : mivTranslator {
    void TokenHook(uint32_t code, mivValue value) override {
        (void)value;
        record += std::to_string(code) + "@" + std::to_string(runner.GetTextOffset()) + "+" +
                  std::to_string(runner.GetTokenLength()) + "\n";
    }
    QuietInterpreter runner;
    std::string record;
};

struct Outcome {
    mivResult result = 0;
    std::string record;
    mivCompileContext::ErrorRecord error;
    std::string stack;
};

// compact: the compact form and statement groups allowed (groupTokens);
// run: the objects run, else only the hooks see them.
Outcome CompileWith(const std::u16string& text, bool compact, bool run, uint32_t groupTokens) {
    Recorder context;
    context.compactText = compact;
    context.groupTokens = groupTokens;
    context.SetInterpreter(&context.runner);
    context.hooks = run ? 0 : 1;
    context.execute = run ? 1 : 0;
    Outcome outcome;
    outcome.result = context.Compile(text.c_str());
    outcome.record = context.record;
    outcome.error = context.lastError;
    const mivObjectStack& stack = context.runner.GetObjectStack();
    for (int32_t i = 0; i < stack.GetCount(); ++i) {
        plat::String shown;
        mivDisplayText(context.runner, shown, *stack.At(i));
        outcome.stack += std::to_string(shown.GetLength()) + ":" + shown.ToUtf8().substr(0, 40) + "|";
    }
    return outcome;
}

void ExpectSame(const std::u16string& text, bool run, uint32_t groupTokens) {
    const Outcome nodes = CompileWith(text, false, run, 0);
    const Outcome compact = CompileWith(text, true, run, groupTokens);
    const std::string shown(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(text.size(), 80)));
    EXPECT_EQ(compact.result, nodes.result) << shown;
    EXPECT_EQ(compact.record, nodes.record) << shown;
    EXPECT_EQ(compact.stack, nodes.stack) << shown;
    EXPECT_EQ(compact.error.code, nodes.error.code) << shown;
    EXPECT_EQ(compact.error.offset, nodes.error.offset) << shown;
    EXPECT_EQ(compact.error.length, nodes.error.length) << shown;
    EXPECT_EQ(compact.error.line, nodes.error.line) << shown;
}

TEST(CompactLongTokens, LongStringsAndNamesKeepTheirLengths) {
    const std::u16string longText(70000, u'x');
    const std::u16string longName = u"n" + std::u16string(70000, u'm');
    const std::u16string justShort(65534, u'y');
    const std::u16string justLong(65535, u'z');
    const std::vector<std::u16string> texts = {
        u"s := \"" + longText + u"\" ; t := 1 ;",
        u"s := \"" + justShort + u"\" ; t := \"" + justLong + u"\" ;",
        // An unknown name: the error is at the whole of it.
        u"1 ;\n" + longName + u" ;\n2 ;",
        // Assignments move the name behind them.
        longName + u" := 5 ; " + longName + u" ;",
        u"`" + longName + u" `:= 5 ; q := 1 ;",
        u"a := [ 1 , \"" + longText + u"\" , " + longName + u" ] ;",
        // XMIV: a long string in a group of statements, a long unknown name.
        u"[*::10XMIV-SOURCE-V1::*]\nx := 1 ; s := \"" + longText + u"\" ; y := 2 ;\n",
        u"[*::10XMIV-SOURCE-V1::*]\nx := 1 ; y := 2 ;\nCMD:" + longName + u" ;\n",
    };
    for (const std::u16string& text : texts) {
        for (const bool run : {false, true}) ExpectSame(text, run, 1);
    }
}

// Lengths on either side of the record's bound: strings and names of 252 to
// 258 units (the quotes count in a string's length), named, assigned to,
// moved behind an assignment, unknown, in sequences and in XMIV groups.
TEST(CompactLongTokens, LengthsAroundTheRecordsBound) {
    std::vector<std::u16string> texts;
    for (size_t units = 252; units <= 258; ++units) {
        const std::u16string chars(units, u'q');
        const std::u16string name = u"n" + std::u16string(units - 1, u'm');
        texts.push_back(u"s := \"" + chars + u"\" ; " + name + u" := 4 ; " + name + u" ;");
        texts.push_back(u"a := [ \"" + chars + u"\" , 1 ] ; `" + name + u" `:= 5 ;");
        texts.push_back(u"1 ;\n" + name + u" ;\n2 ;");
        texts.push_back(u"[*::10XMIV-SOURCE-V1::*]\nx := 1 ; " + name + u" := \"" + chars + u"\" ; y := " + name +
                        u" ;\n");
        texts.push_back(u"[*::10XMIV-SOURCE-V1::*]\nx := 1 ; y := 2 ;\nCMD:" + name + u" ;\n");
    }
    for (const std::u16string& text : texts) {
        for (const bool run : {false, true}) ExpectSame(text, run, 1);
    }
}

// Texts of their own fill blocks of 32,768 units, a longer one gets a block
// of its own, and a token finds its text by block and place: thousands of
// different strings over many blocks, long ones in between (as the first,
// last and only text of a block), each pushed and compared whole on the
// stack, in MIV text and in XMIV groups.
TEST(CompactLongTokens, StringsOverManyTextBlocks) {
    std::u16string strings;
    for (int i = 0; i < 6000; ++i) {
        const std::string shown = "s" + std::to_string(i) + "-" + std::string(static_cast<size_t>(i % 23), 'k');
        strings += u"\"" + std::u16string(shown.begin(), shown.end()) + u"\" ; ";
        if (i % 1500 == 0 || i == 5999) {
            const std::string head = "L" + std::to_string(i) + "-";
            strings += u"\"" + std::u16string(head.begin(), head.end()) +
                       std::u16string(32768 + static_cast<size_t>(i % 5), u'w') + u"\" ; ";
        }
    }
    for (const bool run : {false, true}) {
        ExpectSame(strings, run, 1);
        ExpectSame(u"[*::10XMIV-SOURCE-V1::*]\nx := 1 ; " + strings + u"\n", run, 40);
    }
}

// A record holds its offset from the first token of its run of 256 in 16
// bits; tokens further off (after a long string or blank run, or before the
// run's first token) keep theirs aside. Assignments around a run's bound
// (and a block's, every 4,096 tokens) move a name into the next run; errors
// are reported at far tokens. Each object keeps its place, in MIV text and
// in XMIV groups.
TEST(CompactLongTokens, OffsetsFarFromTheirRunsFirstToken) {
    const std::u16string gap(40000, u' ');
    const std::u16string longText(33000, u'g');
    std::vector<std::u16string> texts;
    for (size_t lead = 4092; lead <= 4097; ++lead) {
        // lead tokens ("1 ;" is two, "2" before the next statement's name
        // one), then the far ones.
        std::u16string head;
        for (size_t i = 0; i < lead / 2; ++i) head += u"1 ; ";
        if (lead % 2 != 0) head += u"2 ";
        texts.push_back(head + u"abc := 5 ;" + gap + u"abc := \"" + longText + u"\" ; x := 2 ; abc ;");
        texts.push_back(head + u"s := \"" + longText + u"\" ; t := 1 ;" + gap + u"u := [ 1 ," + gap + u"2 ] ;");
        texts.push_back(head + gap + u"q := 1 ;" + gap + u"nope_name ;");
        texts.push_back(head + u"s := \"" + longText + u"\" ;" + gap + u"[ 1 , ( 2" + gap + u"] ;");
    }
    for (const std::u16string& text : texts) {
        for (const bool run : {false, true}) ExpectSame(text, run, 1);
        ExpectSame(u"[*::10XMIV-SOURCE-V1::*]\nx := 1 ; " + text + u"\n", false, 40);
    }
}

TEST(CompactLongTokens, XmivGroupsEmitTheSameObjectsAtTheSamePlaces) {
    const std::u16string marker = u"[*::10XMIV-SOURCE-V1::*]\n";
    const std::vector<std::u16string> bodies = {
        u"x := 5 ; x += 2 ; x++ ; s := [ 1 , [ 2 ] ] ; s%1 := 9 ; t := \"ab\" ; t#0 := \"c\" ;",
        u"f := fnt: (a b) { (a + b) ; } ; y := f(1 2) ; z := a.b.c ;",
        u"if (x = 1) then { r := 1 ; } else { r := 2 ; } endif ; when x is 1 then { r := 3 ; } endwhen ;",
        u"do i from 1 to 3 { n += i ; } ; do with v of [ 1 , 2 ] { n += v ; } ; do while (n < 5) { n += 2 ; } ;",
        u"x := 1 ; CMD:@@MIV-V1@@ ; 1 2 add ; CMD:@@XMIV-V1@@ ; y := 2 ;",
        u"x := 1 ; y := [ 1 , , 2 ] ; z := 3 ;",
        u"x := 1 ; y := endif ; z := 3 ;",
        u"x := 1 ; y := CMD:add ; z := 3 ;",
    };
    for (const std::u16string& body : bodies) {
        for (const uint32_t size : {1u, 7u}) ExpectSame(marker + body + u"\n", false, size);
    }
}

}  // namespace
