// Arithmetic, comparison and math commands.
#include <climits>
#include <cmath>

#include "CommandTestSupport.h"

namespace {

using namespace cmdtest;

// The tests drive commands through CommandTest's stack helpers. Each one pushes operands, runs a
// command by its number, then checks the result code and whatever is left on the stack.
class MathCommandsTest : public CommandTest {};

// --- operators as commands: B pushed first, A on top, A op B ---

struct IntOpCase {
    // The command number that is run.
    uint32_t code;
    int32_t b;  // pushed first
    int32_t a;  // on top
    // The INT the command must leave as its only result.
    int32_t expected;
};

TEST_F(MathCommandsTest, IntegerOperators) {
    // A is on top and the result is A op B. Codes 100, 101 and 102 give 3+10=13, 3-10=-7 and
    // 3*10=30. Overflow wraps at 32 bits: INT32_MAX+1 gives INT32_MIN, INT32_MIN-1 gives
    // INT32_MAX, INT32_MIN*2 gives 0, and INT32_MIN*-1 stays INT32_MIN.
    const IntOpCase cases[] = {
        {100, 10, 3, 13},
        {101, 10, 3, -7},
        {102, 10, 3, 30},
        {100, 1, INT32_MAX, INT32_MIN},
        {101, 1, INT32_MIN, INT32_MAX},
        {102, 2, INT32_MIN, 0},
        {102, -1, INT32_MIN, INT32_MIN},
    };
    for (const IntOpCase& c : cases) {
        Push(Int(c.b), Int(c.a));
        ASSERT_EQ(Run(c.code), mivRC::SUCCESS) << c.code;
        // A depth of one shows that both operands were consumed and exactly one result was pushed.
        ASSERT_EQ(Depth(), 1);
        EXPECT_EQ(PopInt(), c.expected) << c.code << ": " << c.a << " op " << c.b;
    }
}

TEST_F(MathCommandsTest, DecimalOperators) {
    // Code 103 gives 3/10 = 0.3 as a DEC, so dividing two INTs does not truncate.
    Push(Int(10), Int(3));
    ASSERT_EQ(Run(103), mivRC::SUCCESS);
    EXPECT_DOUBLE_EQ(PopDec(), 0.3);
    // Adding an INT to a DEC gives a DEC: 1 + 2.5 = 3.5.
    Push(Dec(2.5), Int(1));
    ASSERT_EQ(Run(100), mivRC::SUCCESS);
    EXPECT_DOUBLE_EQ(PopDec(), 3.5);
    // Code 104 raises A to the power B: 2^10 = 1024, returned as a DEC.
    Push(Int(10), Int(2));
    ASSERT_EQ(Run(104), mivRC::SUCCESS);
    EXPECT_DOUBLE_EQ(PopDec(), 1024.0);
}

// The cases cover division by an INT or DEC zero, and 10.0^2000, which is too large for a double.
// Both give BAD_OBJ_VAL. STR operands are refused by 101 and 102 even though 100 joins strings.
// Code 105 refuses INTs.
TEST_F(MathCommandsTest, OperatorFailures) {
    struct Case {
        uint32_t code;
        // These are factories rather than objects, so each iteration builds fresh operands to
        // push.
        mivObject (*b)();
        mivObject (*a)();
        mivResult expected;
    };
    const Case cases[] = {
        {103, [] { return Int(0); }, [] { return Int(3); }, mivRC::BAD_OBJ_VAL},
        {103, [] { return Dec(0.0); }, [] { return Int(3); }, mivRC::BAD_OBJ_VAL},
        {104, [] { return Int(2000); }, [] { return Dec(10.0); }, mivRC::BAD_OBJ_VAL},
        {101, [] { return Str(u"x"); }, [] { return Int(1); }, mivRC::BAD_OBJ_TYPE},
        {102, [] { return Str(u"x"); }, [] { return Int(1); }, mivRC::BAD_OBJ_TYPE},
        {105, [] { return Int(1); }, [] { return Int(2); }, mivRC::BAD_OBJ_TYPE},
    };
    for (const Case& c : cases) {
        // The INT 99 underneath shows that a failing command removes exactly its two operands and
        // leaves the rest of the stack alone.
        Push(Int(99), c.b(), c.a());
        EXPECT_EQ(Run(c.code), c.expected) << c.code;
        // Both operands are gone, nothing is pushed.
        ASSERT_EQ(Depth(), 1);
        EXPECT_EQ(PopInt(), 99);
    }
    Push(Int(1));
    // One operand is not enough for code 100. Running it a second time also reports EMPTY_STACK.
    EXPECT_EQ(Run(100), mivRC::EMPTY_STACK);
    EXPECT_EQ(Run(100), mivRC::EMPTY_STACK);
}

TEST_F(MathCommandsTest, TextAndCombine) {
    Push(Str(u"b"), Str(u"a"));
    // With "b" pushed first and "a" on top, code 100 joins them as A then B, giving "ab".
    ASSERT_EQ(Run(100), mivRC::SUCCESS);
    EXPECT_EQ(PopStr(), u"ab");
    Push(IntSeq({3}), IntSeq({1, 2}));
    // Code 105 puts A's elements first: {1, 2} followed by {3} gives {1, 2, 3}.
    ASSERT_EQ(Run(105), mivRC::SUCCESS);
    EXPECT_EQ(PopIntSeq(), (std::vector<int32_t>{1, 2, 3}));
}

// --- comparisons ---

struct CompareCase {
    uint32_t code;
    // The operands are doubles so that the same case can also be pushed with B as a DEC.
    double b;
    double a;
    bool truth;
};

TEST_F(MathCommandsTest, Comparisons) {
    // Code 90 tests equal and 91 not equal. Code 92 tests A < B, where 3 vs 10 is true. Code 93
    // tests A <= B, 94 tests A > B and 95 tests A >= B. True is reported as INT -1 and false as 0.
    const CompareCase cases[] = {
        {90, 3, 3, true},  {90, 3, 4, false}, {91, 3, 3, false}, {91, 3, 4, true},
        {92, 10, 3, true}, {92, 3, 3, false}, {93, 3, 3, true},  {93, 2, 3, false},
        {94, 10, 3, false}, {94, 2, 3, true}, {95, 3, 3, true},  {95, 4, 3, false},
    };
    for (const CompareCase& c : cases) {
        // Every case value is a whole number, so casting it to INT loses nothing.
        Push(Int(static_cast<int32_t>(c.b)), Int(static_cast<int32_t>(c.a)));
        ASSERT_EQ(Run(c.code), mivRC::SUCCESS);
        EXPECT_EQ(PopInt(), c.truth ? -1 : 0) << c.code << ": " << c.a << " vs " << c.b;
        // The same with a DEC operand.
        Push(Dec(c.b), Int(static_cast<int32_t>(c.a)));
        ASSERT_EQ(Run(c.code), mivRC::SUCCESS);
        EXPECT_EQ(PopInt(), c.truth ? -1 : 0) << c.code << " (DEC)";
    }
    // Equal strings compare as equal under code 90.
    Push(Str(u"abc"), Str(u"abc"));
    ASSERT_EQ(Run(90), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), -1);
    Push(Int(1));
    // A comparison with only one operand reports EMPTY_STACK.
    EXPECT_EQ(Run(92), mivRC::EMPTY_STACK);
}

// A sequence that contains itself makes a comparison fail instead of
// recursing without end.
TEST_F(MathCommandsTest, ComparisonOfSelfContainingSequenceFails) {
    // a = {1, a} and b = {1, b}: comparing them never reaches an end.
    mivObject a = IntSeq({1});
    mivObject b = IntSeq({1});
    // keepA and keepB are second holders that reach the sequences after the originals have been
    // moved into the stack.
    mivObject keepA;
    mivObject keepB;
    keepA = a;
    keepB = b;
    mivObject selfA;
    mivObject selfB;
    selfA = a;
    selfB = b;
    // Moving selfA into a's own sequence makes a's element 1 refer to a itself.
    a.GetSequence()->MoveIn(selfA);
    b.GetSequence()->MoveIn(selfB);
    Push(b, a);
    EXPECT_EQ(Run(90), mivRC::BAD_OBJ_VAL);
    // On this failure both operands are consumed as well.
    EXPECT_EQ(Depth(), 0);
    // Break the cycles so the sequences are freed.
    keepA.GetSequence()->EditAt(1)->Clear();
    keepB.GetSequence()->EditAt(1)->Clear();
}

// --- min and max ---

TEST_F(MathCommandsTest, MinAndMax) {
    // Equal values: the one pushed first (B) is chosen.
    mivObject first = Int(4);
    // The text offset tags this operand, so the test can tell which of two equal values survived.
    first.SetPosition(11, 0, -1);
    Push(first, Int(4));
    // Code 31 is min and code 32 is max. The tests below show that each keeps the chosen operand's
    // type: min(5, 2.5) is the DEC 2.5 in either order, and max(5, 2.5) is the INT 5.
    ASSERT_EQ(Run(31), mivRC::SUCCESS);
    EXPECT_EQ(Top().GetTextOffset(), 11);
    PopInt();
    first = Int(4);
    first.SetPosition(12, 0, -1);
    Push(first, Int(4));
    ASSERT_EQ(Run(32), mivRC::SUCCESS);
    // On a tie, max also keeps B.
    EXPECT_EQ(Top().GetTextOffset(), 12);
    PopInt();

    Push(Int(5), Dec(2.5));
    ASSERT_EQ(Run(31), mivRC::SUCCESS);
    EXPECT_DOUBLE_EQ(PopDec(), 2.5);
    Push(Dec(2.5), Int(5));
    ASSERT_EQ(Run(31), mivRC::SUCCESS);
    EXPECT_DOUBLE_EQ(PopDec(), 2.5);
    Push(Int(5), Dec(2.5));
    ASSERT_EQ(Run(32), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 5);
    Push(Int(-3), Int(7));
    ASSERT_EQ(Run(32), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 7);
    // min on an empty stack reports EMPTY_STACK.
    EXPECT_EQ(Run(31), mivRC::EMPTY_STACK);
}

// --- absolute value ---

TEST_F(MathCommandsTest, Abs) {
    Push(Int(-5));
    // Code 30 is absolute value.
    ASSERT_EQ(Run(30), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 5);
    Push(Int(INT32_MIN));
    ASSERT_EQ(Run(30), mivRC::SUCCESS);
    // INT32_MIN stays INT32_MIN because its negation wraps back to itself.
    EXPECT_EQ(PopInt(), INT32_MIN);
    Push(Int(8));
    ASSERT_EQ(Run(30), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 8);
    Push(Dec(-0.5));
    ASSERT_EQ(Run(30), mivRC::SUCCESS);
    EXPECT_DOUBLE_EQ(PopDec(), 0.5);
    Push(Str(u"-1"));
    // A STR is refused without being consumed.
    EXPECT_EQ(Run(30), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(PopStr(), u"-1");  // stays
    EXPECT_EQ(Run(30), mivRC::EMPTY_STACK);
}

// --- sum, product, average ---

TEST_F(MathCommandsTest, SumAndProduct) {
    Push(IntSeq({}));
    // Code 33 sums a sequence. An empty sequence is consumed and nothing is pushed.
    ASSERT_EQ(Run(33), mivRC::SUCCESS);
    EXPECT_EQ(Depth(), 0);
    Push(IntSeq({1, 2, 3}));
    ASSERT_EQ(Run(33), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 6);
    Push(Seq(Int(1), Dec(2.5)));
    ASSERT_EQ(Run(33), mivRC::SUCCESS);
    EXPECT_DOUBLE_EQ(PopDec(), 3.5);
    // An all-INT sum wraps: INT32_MAX + 1 gives INT32_MIN.
    Push(IntSeq({INT32_MAX, 1}));
    ASSERT_EQ(Run(33), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), INT32_MIN);
    Push(IntSeq({2, 3, 4}));
    // Code 34 is the product: 2*3*4 = 24. An empty sequence again yields nothing.
    ASSERT_EQ(Run(34), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 24);
    Push(IntSeq({}));
    ASSERT_EQ(Run(34), mivRC::SUCCESS);
    EXPECT_EQ(Depth(), 0);
    Push(Seq(Str(u"a"), Str(u"b")));
    // Summing STRs joins them in order.
    ASSERT_EQ(Run(33), mivRC::SUCCESS);
    EXPECT_EQ(PopStr(), u"ab");
    Push(Seq(Int(1), Str(u"b")));
    // On a type failure the sequence is still consumed, leaving the stack empty. The same holds
    // for a non-sequence argument below.
    EXPECT_EQ(Run(34), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(Depth(), 0);
    Push(Proc(Int(1)));
    EXPECT_EQ(Run(33), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(Depth(), 0);
}

// Summing a sequence of sequences builds a new sequence; the summed
// sequence's elements are left as they were.
TEST_F(MathCommandsTest, SumLeavesElementsUnchanged) {
    mivObject outer = Seq(IntSeq({1}), IntSeq({2}));
    mivObject keep;
    // keep holds the outer sequence so its elements can be inspected after the sum.
    keep = outer;
    Push(outer);
    ASSERT_EQ(Run(33), mivRC::SUCCESS);
    EXPECT_EQ(Depth(), 1);
    // PopTyped takes off the new sequence that the sum built. This test only checks its type.
    PopTyped(mivType::SEQ);
    const mivSequence& elements = *keep.GetSequence();
    ASSERT_EQ(elements.GetCount(), 2);
    // Each element still holds one item, so the sum did not append into the first element.
    EXPECT_EQ(elements.At(0)->GetSequence()->GetCount(), 1);
    EXPECT_EQ(elements.At(1)->GetSequence()->GetCount(), 1);
}

TEST_F(MathCommandsTest, Average) {
    Push(IntSeq({1, 2}));
    // Code 35 always answers with a DEC: {1, 2} gives 1.5, and (1 + 2.0 + 6)/3 = 3.0.
    ASSERT_EQ(Run(35), mivRC::SUCCESS);
    EXPECT_DOUBLE_EQ(PopDec(), 1.5);
    Push(IntSeq({4}));
    ASSERT_EQ(Run(35), mivRC::SUCCESS);
    EXPECT_DOUBLE_EQ(PopDec(), 4.0);
    Push(Seq(Int(1), Dec(2.0), Int(6)));
    ASSERT_EQ(Run(35), mivRC::SUCCESS);
    EXPECT_DOUBLE_EQ(PopDec(), 3.0);
    // An all-INT sum wraps at 32 bits before the division.
    Push(IntSeq({INT32_MAX, 1}));
    ASSERT_EQ(Run(35), mivRC::SUCCESS);
    // The wrapped sum INT32_MIN divided by 2 gives -1073741824.
    EXPECT_DOUBLE_EQ(PopDec(), static_cast<double>(INT32_MIN) / 2.0);
    Push(IntSeq({}));
    // An empty sequence yields nothing.
    ASSERT_EQ(Run(35), mivRC::SUCCESS);
    EXPECT_EQ(Depth(), 0);
    Push(Seq(Int(1), Str(u"x")));
    // Average refuses STRs, whether they are mixed with INTs or on their own, even though a sum
    // accepts a sequence of STRs.
    EXPECT_EQ(Run(35), mivRC::BAD_OBJ_TYPE);
    Push(Seq(Str(u"x")));
    EXPECT_EQ(Run(35), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(Depth(), 0);
}

// --- modulo ---

TEST_F(MathCommandsTest, Modulo) {
    struct Case {
        int32_t a;
        int32_t b;
        int32_t expected;
    };
    // With a positive divisor the result lies in 0..B-1: -7 mod 3 gives 2, and INT32_MIN mod 3
    // gives 1. The INT32_MIN and INT32_MAX cases run without a fault.
    const Case cases[] = {
        {7, 3, 1},    {-7, 3, 2},   {7, -3, -1},  {-7, -3, -2}, {6, 3, 0},
        {0, 5, 0},    {INT32_MIN, 3, 1},          {INT32_MAX, INT32_MIN, -2147483647},
        {-1, INT32_MIN, -2147483647},        {INT32_MIN, INT32_MIN, 0},  {5, INT32_MAX, 5},
    };
    for (const Case& c : cases) {
        // A is on top and B is below, matching the operators above. Code 36 is modulo.
        Push(Int(c.b), Int(c.a));
        ASSERT_EQ(Run(36), mivRC::SUCCESS);
        EXPECT_EQ(PopInt(), c.expected) << c.a << " mod " << c.b;
    }
    Push(Int(0), Int(7));
    // Modulo by zero reports BAD_OBJ_VAL and consumes both operands.
    EXPECT_EQ(Run(36), mivRC::BAD_OBJ_VAL);
    EXPECT_EQ(Depth(), 0);
    Push(Int(3), Dec(7.0));
    EXPECT_EQ(Run(36), mivRC::BAD_OBJ_TYPE);
    // A DEC operand is refused, and one of the two operands remains on the stack.
    EXPECT_EQ(Depth(), 1);
}

// --- math functions ---

struct FunctionCase {
    uint32_t code;
    double x;
    double expected;
};

TEST_F(MathCommandsTest, FunctionsOfDec) {
    // Codes 40 to 48 are sin, cos, tan, sinh, cosh, tanh, asin, acos and atan. Code 49 is the
    // natural log, 50 is the base-10 log (1000 gives 3) and 51 is the square root (2.25 gives
    // 1.5).
    const FunctionCase cases[] = {
        {40, 0.5, std::sin(0.5)},   {41, 0.5, std::cos(0.5)},   {42, 0.5, std::tan(0.5)},
        {43, 0.5, std::sinh(0.5)},  {44, 0.5, std::cosh(0.5)},  {45, 0.5, std::tanh(0.5)},
        {46, 0.5, std::asin(0.5)},  {47, 0.5, std::acos(0.5)},  {48, 0.5, std::atan(0.5)},
        {49, 2.0, std::log(2.0)},   {50, 1000.0, 3.0},          {51, 2.25, 1.5},
    };
    for (const FunctionCase& c : cases) {
        Push(Dec(c.x));
        ASSERT_EQ(Run(c.code), mivRC::SUCCESS) << c.code;
        EXPECT_DOUBLE_EQ(PopDec(), c.expected) << c.code;
    }
}

TEST_F(MathCommandsTest, FunctionsOfInt) {
    // Codes 51, 40 and 50 accept an INT and answer with a DEC.
    Push(Int(16));
    ASSERT_EQ(Run(51), mivRC::SUCCESS);
    EXPECT_DOUBLE_EQ(PopDec(), 4.0);
    Push(Int(0));
    ASSERT_EQ(Run(40), mivRC::SUCCESS);
    EXPECT_DOUBLE_EQ(PopDec(), 0.0);
    Push(Int(100));
    ASSERT_EQ(Run(50), mivRC::SUCCESS);
    EXPECT_DOUBLE_EQ(PopDec(), 2.0);
}

TEST_F(MathCommandsTest, FunctionFailures) {
    struct Case {
        uint32_t code;
        mivObject (*argument)();
        mivResult expected;
        bool argumentStays;
    };
    // Arguments outside a function's domain, and cosh(1000), which overflows, give BAD_OBJ_VAL and
    // are consumed. argumentStays records case by case whether a refused argument remains: asin
    // refuses an INT and atan refuses a STR, consuming them, while sin and the square root leave
    // theirs in place.
    const Case cases[] = {
        {51, [] { return Int(-1); }, mivRC::BAD_OBJ_VAL, false},
        {49, [] { return Int(0); }, mivRC::BAD_OBJ_VAL, false},
        {50, [] { return Dec(-1.0); }, mivRC::BAD_OBJ_VAL, false},
        {46, [] { return Dec(2.0); }, mivRC::BAD_OBJ_VAL, false},
        {44, [] { return Dec(1000.0); }, mivRC::BAD_OBJ_VAL, false},
        {46, [] { return Int(1); }, mivRC::BAD_OBJ_TYPE, false},
        {48, [] { return Str(u"x"); }, mivRC::BAD_OBJ_TYPE, false},
        {40, [] { return Str(u"x"); }, mivRC::BAD_OBJ_TYPE, true},
        {51, [] { return Null(); }, mivRC::BAD_OBJ_TYPE, true},
    };
    for (const Case& c : cases) {
        Push(c.argument());
        EXPECT_EQ(Run(c.code), c.expected) << c.code;
        EXPECT_EQ(Depth(), c.argumentStays ? 1 : 0) << c.code;
        Stack().Truncate(Depth());
    }
    // With nothing on the stack, both codes report EMPTY_STACK.
    EXPECT_EQ(Run(40), mivRC::EMPTY_STACK);
    EXPECT_EQ(Run(46), mivRC::EMPTY_STACK);
}

}  // namespace
