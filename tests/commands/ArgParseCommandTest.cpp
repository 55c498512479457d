// Argument parsing (190): results as nested sequences, sub-syntaxes, parse
// errors as data, special characters and options, usage texts, argument
// errors.
#include "CommandTestSupport.h"
#include "foundation/ArgParser.h"

namespace {

using namespace cmdtest;

class ArgParseTest : public CommandTest {
protected:
    // A SEQ of STR.
    static mivObject Texts(std::initializer_list<std::u16string_view> items) {
        mivObject o;
        o.Set(mivCreate::SEQ, mivValue(0));
        for (std::u16string_view item : items) {
            mivObject e = Str(item);
            o.GetSequence()->MoveIn(e);
        }
        return o;
    }
};

TEST_F(ArgParseTest, OneKeywordWithOneValue) {
    Push(Str(u"LOG=run.log"), Texts({u"{/LOG=(#file)}"}), Int(1));
    ASSERT_EQ(Run(190), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "{{'LOG=', 'run.log'}}|-1");
}

TEST_F(ArgParseTest, GroupsInSyntaxOrderWithDefaults) {
    Push(Str(u"DEBUG NAME=a,b"),
         Texts({u"{/DEBUG}{EXIT_MSG/NO_EXIT_MSG}{/NAME=(#first,$x,?)}"}), Int(1));
    ASSERT_EQ(Run(190), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), -1);
    EXPECT_EQ(StackText(), "{{'DEBUG'}, {'EXIT_MSG'}, {'NAME=', 'a', 'b'}}");
}

TEST_F(ArgParseTest, NamedSubSyntaxesGiveNestedSequences) {
    Push(Str(u"TRACER: [TYPE_FACE=Courier New]"),
         Texts({u"{//TRACER:(#[TRACER-syntax])}", u"TRACER:[{/TYPE_FACE=(#face-name)}]"}),
         Int(1));
    ASSERT_EQ(Run(190), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), -1);
    EXPECT_EQ(StackText(), "{{'TRACER:', {{'TYPE_FACE=', 'Courier New'}}}}");
    Clear();

    Push(Str(u"OPT=SUB:[K=1 F], plain, [K=2]"),
         Texts({u"{/OPT=(#x,?)}", u"SUB:[{/K=(#v)}{/F}]"}), Int(1));
    ASSERT_EQ(Run(190), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), -1);
    EXPECT_EQ(StackText(), "{{'OPT=', {{'K=', '1'}, {'F'}}, 'plain', '[K=2]'}}");
}

TEST_F(ArgParseTest, ParseErrorsAreDataNotResultCodes) {
    Push(Int(9), Str(u"DEBUG 1"), Texts({u"{/DEBUG}"}), Int(1));
    ASSERT_EQ(Run(190), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "9|{'Errors:', '*** Too many arguments for keyword: DEBUG'}|0");

    Clear();
    Push(Str(u"T:[Y]"), Texts({u"{//T:(#[T-syntax])}", u"T:[{//X=(#v)}]"}), Int(1));
    ASSERT_EQ(Run(190), mivRC::SUCCESS);
    EXPECT_EQ(StackText(),
              "{'Errors:', '*** Syntax error at: Y', '*** Keyword must be entered: <X= v>'}|0");
}

TEST_F(ArgParseTest, SpecialCharactersReplaceSeparatorsByPosition) {
    // ";;0": items and values separated by ";", the usage separator kept.
    Push(Str(u"A=1;2,3"), Texts({u"{/A=(#x;#y)}"}), Str(u";;0"), Int(1));
    ASSERT_EQ(Run(190), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "{{'A=', '1', '2,3'}}|-1");

    Clear();
    // An empty text changes nothing.
    Push(Str(u"A=1,2"), Texts({u"{/A=(#x,#y)}"}), Str(u""), Int(1));
    ASSERT_EQ(Run(190), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "{{'A=', '1', '2'}}|-1");

    Clear();
    // The third position sets the usage separator of mode 2.
    Push(Texts({u"{A/B/C}"}), Str(u"00|"), Int(2));
    ASSERT_EQ(Run(190), mivRC::SUCCESS);
    EXPECT_EQ(PopStr(), u"[{A}|B|C] \r\n");
}

TEST_F(ArgParseTest, OptionsReplaceTheParsersOptionWord) {
    // Option bit 1 removes "[* ... *]" comments before parsing.
    Push(Str(u"[* note *]A=1"), Texts({u"{/A=(#x)}"}), Int(2), Int(1));
    ASSERT_EQ(Run(190), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "{{'A=', '1'}}|-1");
    Clear();
    Push(Str(u"[* note *]A=1"), Texts({u"{/A=(#x)}"}), Int(0), Str(u"0"), Int(1));
    ASSERT_EQ(Run(190), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 0);
}

TEST_F(ArgParseTest, UsageOfAllSyntaxes) {
    qelNamedArgParser parser;
    parser.syntax = u"{//TRACER:(#[TRACER-syntax])}";
    parser.AddSyntax(u"TRACER", u"{/TYPE_FACE=(#face-name)}");
    Push(Int(5), Texts({u"{//TRACER:(#[TRACER-syntax])}", u"TRACER:[{/TYPE_FACE=(#face-name)}]"}),
         Int(2));
    ASSERT_EQ(Run(190), mivRC::SUCCESS);
    EXPECT_EQ(PopStr(), std::u16string(parser.GetAllUsage().View()));
    EXPECT_EQ(StackText(), "5");
}

TEST_F(ArgParseTest, OtherModesDoNothing) {
    Push(Int(7), Int(3));
    ASSERT_EQ(Run(190), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "7");
    Push(Int(0));
    ASSERT_EQ(Run(190), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "7");
}

TEST_F(ArgParseTest, ArgumentErrors) {
    // Empty syntax list.
    Push(Str(u"x"), Texts({}), Int(1));
    EXPECT_EQ(Run(190), mivRC::FEW_SEQ_ELMS);
    EXPECT_EQ(Depth(), 0);
    // The main syntax is not a STR.
    Push(Str(u"x"), Seq(Int(1)), Int(1));
    EXPECT_EQ(Run(190), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(Depth(), 0);
    // A sub-syntax is not a STR.
    Push(Str(u"x"), Seq(Str(u"{/A}"), Int(1)), Int(1));
    EXPECT_EQ(Run(190), mivRC::BAD_OBJ_TYPE);
    // The syntax list is not a SEQ.
    Push(Str(u"x"), Str(u"{/A}"), Int(1));
    EXPECT_EQ(Run(190), mivRC::BAD_OBJ_TYPE);  // taken as the special characters, then x
    EXPECT_EQ(Depth(), 0);
    Push(Int(4), Int(1));
    EXPECT_EQ(Run(190), mivRC::EMPTY_STACK);  // 4 taken as the options; nothing left
    // The argument text is not a STR.
    Push(Int(3), Texts({u"{/A}"}), Int(1));
    EXPECT_EQ(Run(190), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(Depth(), 0);
    // Nothing where an optional argument is looked for.
    Push(Int(1));
    EXPECT_EQ(Run(190), mivRC::EMPTY_STACK);
    Push(Int(2));
    EXPECT_EQ(Run(190), mivRC::EMPTY_STACK);
    Push(Int(2), Int(2));
    EXPECT_EQ(Run(190), mivRC::BAD_OBJ_TYPE);  // mode 2 takes no options
    EXPECT_EQ(Run(190), mivRC::EMPTY_STACK);
    Push(Str(u"x"));
    EXPECT_EQ(Run(190), mivRC::BAD_OBJ_TYPE);
}

}  // namespace
