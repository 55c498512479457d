/*
 * Tests the engine's binary operators, comparisons, number-to-text conversions and the fold of an
 * operator over a MARK-delimited run of an object stack. Local helpers build one object per type.
 * The hand-written rule functions EqualRule, LessRule and ArithmeticRule state which type pairs an
 * operator accepts and what type results, and the exhaustive tests run the operators over every
 * pair of the 17 sample types against those rules. Value tests then check actual results: text
 * joins and in-place growth, integer wraparound, decimal results, error codes, and what sequences,
 * MEM buffers and dictionaries do. The fold tests set up the stack through a fixture and compare a
 * dump of the whole stack after each fold.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/Dictionary.h"
#include "engine/Object.h"
#include "engine/ObjectStack.h"
#include "engine/Operators.h"
#include "engine/Sequence.h"
#include "foundation/TextBuffer.h"
#include "tests/engine/EngineTestSupport.h"

namespace {

// Only these: this file builds its strings with its own Str.
using enginetest::Dec;
using enginetest::Int;
using enginetest::IntSeq;

// Builds a text-valued object of the given creation code (STR, CMD or OPR) holding its own copy of
// the text.
mivObject Text(uint8_t code, std::u16string_view text) {
    mivObject o;
    o.SetString(code, plat::String(text));
    return o;
}

mivObject Str(std::u16string_view text) { return Text(mivCreate::STR, text); }

// Builds an object whose whole value is the number v. Sample's default case, MARK, NUL and EXE
// objects all come from this helper.
mivObject Plain(uint8_t code, uint32_t v) {
    mivObject o;
    o.Set(code, mivValue(v));
    return o;
}

// Builds a MEM object and appends the bytes to its text buffer. Embedded zero bytes go in too,
// because the length comes from the std::string.
mivObject Mem(const std::string& bytes) {
    mivObject o;
    o.Set(mivCreate::MEM, mivValue(16u));
    o.GetTextBuffer()->AppendBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return o;
}

// Copies exactly GetLength bytes into a std::string, so zero bytes inside the buffer survive and
// can be compared.
std::string Bytes(const mivObject& mem) {
    const qelTextBuffer* b = mem.GetTextBuffer();
    return std::string(reinterpret_cast<const char*>(b->GetBytes()), b->GetLength());
}

// Builds an empty dictionary with the given name. The name is the value that comparisons and text
// conversion use for a DICT.
mivObject Dict(std::u16string_view name) {
    mivObject o;
    o.Set(mivCreate::DICT, mivValue(0u));
    o.GetDictionary()->name = plat::String(name);
    return o;
}

// A sample object of each of the 17 types carrying the value v (a digit):
// numbers hold v, texts and dictionary names the digit, sequences [INT v],
// plain-valued types the value v, MEM the digit's byte.
mivObject Sample(uint8_t type, int v) {
    // This is a one-unit digit only for v from 0 to 9. The fold-truth test passes other values,
    // but only with INT and DEC, which never read it.
    const std::u16string digit(1, static_cast<char16_t>(u'0' + v));
    switch (type) {
    case mivType::NIL: return mivObject();
    case mivType::INT: return Int(v);
    case mivType::DEC: return Dec(v);
    case mivType::STR: return Str(digit);
    case mivType::SEQ: return IntSeq({v});
    case mivType::PROC: return IntSeq({v}, mivCreate::PROC);
    case mivType::CMD: return Text(mivCreate::CMD, digit);
    case mivType::OPR: return Text(mivCreate::OPR, digit);
    case mivType::DICT: return Dict(digit);
    case mivType::MEM: return Mem(std::string(1, static_cast<char>('0' + v)));
    default: return Plain(type, static_cast<uint32_t>(v));  // creation code = type
    }
}

// The exhaustive loops visit type codes 0 through 16, so each code in that range must be one that
// Sample can build.
constexpr uint8_t kTypes = 17;

// SEQ and PROC share every operator rule, so the rules test them together.
bool IsSeqType(uint8_t t) { return t == mivType::SEQ || t == mivType::PROC; }
bool IsNum(uint8_t t) { return t == mivType::INT || t == mivType::DEC; }
bool IsTxt(uint8_t t) { return t == mivType::STR || t == mivType::CMD || t == mivType::OPR; }

// --- the type rules, written out from the operator tables ---

// EQUAL for samples of equal value 7 (DEC 7 gives the text "7.0", so DEC
// and STR samples differ; those pairs are tested with values below).
bool EqualRule(uint8_t a, uint8_t b) {
    using namespace mivType;
    // Each sequence sample is [INT 7], and equality with a sequence holds by membership. So two
    // sequences are equal, and otherwise the answer is the rule for the INT element against the
    // other operand.
    if (IsSeqType(a)) return IsSeqType(b) ? true : EqualRule(INT, b);
    if (IsSeqType(b)) return EqualRule(INT, a);  // the element is the left operand
    if (IsNum(a) && IsNum(b)) return true;
    // INT 7 and STR "7" compare as texts and so are equal. DEC 7 against STR is excluded later
    // because its text is "7.0".
    if ((a == INT && b == STR) || (a == STR && b == INT)) return true;
    // Any two text types compare by content, except that a CMD and an OPR never count as equal.
    if (IsTxt(a) && IsTxt(b)) return !((a == CMD && b == OPR) || (a == OPR && b == CMD));
    // A DICT is compared through its name, so it can equal a STR or another DICT whose name is the
    // same.
    if ((a == STR && b == DICT) || (a == DICT && b == STR) || (a == DICT && b == DICT)) return true;
    // These types count as equal only with their own type and the same value. NIL, EXE and the
    // remaining codes fall through to false.
    if (a == b && (a == CMDL || a == CMDI || a == OPRL || a == OPRI || a == MARK || a == MEM ||
                   a == NUL))
        return true;
    return false;
}

// LESS for a sample of value 6 against one of value 7.
bool LessRule(uint8_t a, uint8_t b) {
    using namespace mivType;
    // Both samples hold numbers, so 6 < 7 holds across INT and DEC.
    if (IsNum(a) && IsNum(b)) return true;
    // A number against a STR is ordered by text. "6" sorts before "7", as does "6.0" against "7".
    if ((IsNum(a) && b == STR) || (a == STR && IsNum(b))) return true;
    if (IsTxt(a) && IsTxt(b)) return !((a == CMD && b == OPR) || (a == OPR && b == CMD));
    if ((a == STR && b == DICT) || (a == DICT && b == STR) || (a == DICT && b == DICT)) return true;
    // MARK is the only plain-valued type with an order; the value table shows the order is
    // unsigned.
    return a == MARK && b == MARK;
}

// Result type of an arithmetic operator, or 0 for BAD_OBJ_TYPE.
uint8_t ArithmeticRule(uint32_t op, uint8_t a, uint8_t b) {
    using namespace mivType;
    // The ints and nums flags choose between an integer result (both operands INT) and a decimal
    // one (any mix of INT and DEC).
    const bool ints = a == INT && b == INT;
    const bool nums = IsNum(a) && IsNum(b);
    switch (op) {
    case mivOp::ADD:
        // ADD with a sequence on either side gives that sequence's type. The left side is checked
        // first, so SEQ + PROC stays SEQ.
        if (IsSeqType(a)) return a;
        if (IsSeqType(b)) return b;
        if (ints) return INT;
        if (nums) return DEC;
        // A number or STR joined with a STR gives STR. Joining a CMD or OPR with INT or STR keeps
        // the CMD or OPR type, but CMD with OPR is refused.
        if ((IsNum(a) && b == STR) || (a == STR && IsNum(b)) || (a == STR && b == STR)) return STR;
        if ((a == INT && b == CMD) || (a == CMD && b == INT) || (a == STR && b == CMD) ||
            (a == CMD && b == CMD) || (a == CMD && b == STR))
            return CMD;
        if ((a == INT && b == OPR) || (a == OPR && b == INT) || (a == STR && b == OPR) ||
            (a == OPR && b == OPR) || (a == OPR && b == STR))
            return OPR;
        // MEM accepts INT counts and texts on either side, and MEM + MEM. Any other partner is a
        // type error.
        if ((a == MEM && (b == INT || b == STR || b == MEM)) || ((a == INT || a == STR) && b == MEM))
            return MEM;
        return 0;
    case mivOp::SUB:
        if (ints) return INT;
        if (nums) return DEC;
        // SUB on a MEM accepts only an INT count, on either side.
        if ((a == MEM && b == INT) || (a == INT && b == MEM)) return MEM;
        return 0;
    case mivOp::DIV:
    // DIV and POWER give DEC even for two INTs (7 / 2 is 3.5), and refuse any non-number.
    case mivOp::POWER: return nums ? DEC : 0;
    case mivOp::MULT: return ints ? INT : (nums ? DEC : 0);
    // AND and OR are bitwise on INT only; a DEC operand is refused.
    case mivOp::AND:
    case mivOp::OR: return ints ? INT : 0;
    case mivOp::COMBINE:
        // COMBINE joins two sequences, keeping the left one's type, or two dictionaries; nothing
        // else.
        if (IsSeqType(a) && IsSeqType(b)) return a;
        return a == DICT && b == DICT ? DICT : 0;
    default: return 0;
    }
}

// ---------------------------------------------------------------------------
// Every operator over every type pair
// ---------------------------------------------------------------------------

TEST(MivOperatorTypes, ArithmeticOverEveryPair) {
    // Each of these eight operators is checked against ArithmeticRule over all 17 × 17 type pairs.
    const uint32_t ops[] = {mivOp::ADD,   mivOp::SUB, mivOp::DIV, mivOp::MULT,
                            mivOp::POWER, mivOp::AND, mivOp::OR,  mivOp::COMBINE};
    for (uint32_t op : ops) {
        for (uint8_t ta = 0; ta < kTypes; ++ta) {
            for (uint8_t tb = 0; tb < kTypes; ++tb) {
                SCOPED_TRACE(::testing::Message() << "op " << op << " types " << int(ta) << ", "
                                                  << int(tb));
                // Left 7 and right 6 are chosen so that no value error can fire: the divisor is
                // non-zero, 7^6 is finite and MEM counts are non-negative. Every failure is then a
                // type failure.
                mivObject a = Sample(ta, 7), b = Sample(tb, 6);
                const uint8_t expected = ArithmeticRule(op, ta, tb);
                const mivResult result = mivApplyOperator(op, a, b);
                // A refused pair must return BAD_OBJ_TYPE without changing either operand's type.
                if (expected == 0) {
                    EXPECT_EQ(result, mivRC::BAD_OBJ_TYPE);
                    // The operands are left as they were.
                    EXPECT_EQ(a.GetType(), ta);
                    EXPECT_EQ(b.GetType(), tb);
                } else {
                    EXPECT_EQ(result, mivRC::SUCCESS);
                    // Only the result type is checked here; result values are covered by the value
                    // tests below.
                    EXPECT_EQ(a.GetType(), expected);
                }
            }
        }
    }
}

TEST(MivOperatorTypes, ComparisonsOverEveryPair) {
    for (uint8_t ta = 0; ta < kTypes; ++ta) {
        for (uint8_t tb = 0; tb < kTypes; ++tb) {
            SCOPED_TRACE(::testing::Message() << "types " << int(ta) << ", " << int(tb));
            // Pairs of value 7 test equality, and a 6 against a 7 tests ordering in both
            // directions.
            const mivObject a7 = Sample(ta, 7), b7 = Sample(tb, 7);
            const mivObject a6 = Sample(ta, 6), b6 = Sample(tb, 6);
            // No ordering comparison holds when either operand is a sequence, even where equality
            // holds by membership.
            const bool seq = IsSeqType(ta) || IsSeqType(tb);
            // DEC 7 becomes the text "7.0", which differs from STR "7". These pairs are therefore
            // unequal but ordered as texts.
            const bool decText = (ta == mivType::DEC && tb == mivType::STR) ||
                                 (ta == mivType::STR && tb == mivType::DEC);
            const bool equal = EqualRule(ta, tb) && !decText;
            const bool less = !seq && LessRule(ta, tb);

            EXPECT_EQ(a7.IsEqual(b7), equal);
            bool truth = false;
            // N_EQUAL must be the exact negation of IsEqual for every pair.
            EXPECT_EQ(mivCompareObjects(mivOp::N_EQUAL, a7, b7, truth), mivRC::SUCCESS);
            EXPECT_EQ(truth, !equal);
            EXPECT_EQ(a6.IsLess(b7), less);
            // A 7 is never less than a 6 for any type pair, and the mirrored greater check below
            // says the same.
            EXPECT_FALSE(a7.IsLess(b6));
            EXPECT_EQ(a7.IsGreater(b6), less);
            EXPECT_FALSE(a6.IsGreater(b7));
            // NULL equals NULL whatever the values; DEC 7 ("7.0") and STR 7
            // are ordered as texts.
            const bool nullPair = ta == mivType::NUL && tb == mivType::NUL;
            // With both sides 7, LESS_EQ holds when the values are equal, or for STR "7" against
            // DEC "7.0", since "7" is a prefix of "7.0" and sorts first.
            const bool lessEqSame = !seq && (equal || (decText && ta == mivType::STR));
            // GREATER_EQ holds for equal values, or for DEC "7.0" against STR "7", the mirror of
            // the case above.
            const bool greatEqSame = !seq && (equal || (decText && ta == mivType::DEC));
            // A 6 against a 7 satisfies LESS_EQ when LESS holds, or for two NUL objects, which are
            // equal whatever their values.
            EXPECT_EQ(a6.IsLessOrEqual(b7), less || nullPair);
            EXPECT_EQ(a7.IsLessOrEqual(b7), lessEqSame);
            EXPECT_EQ(a7.IsGreaterOrEqual(b6), less || nullPair);
            EXPECT_EQ(a7.IsGreaterOrEqual(b7), greatEqSame);
            // Through the code-based entry too.
            EXPECT_EQ(mivCompareObjects(mivOp::LESS, a6, b7, truth), mivRC::SUCCESS);
            EXPECT_EQ(truth, less);
            EXPECT_EQ(mivCompareObjects(mivOp::GREAT_EQ, a7, b7, truth), mivRC::SUCCESS);
            EXPECT_EQ(truth, greatEqSame);
            EXPECT_EQ(mivCompareObjects(mivOp::GREAT, a7, b6, truth), mivRC::SUCCESS);
            EXPECT_EQ(truth, less);
            EXPECT_EQ(mivCompareObjects(mivOp::EQUAL, a7, b7, truth), mivRC::SUCCESS);
            EXPECT_EQ(truth, equal);
            EXPECT_EQ(mivCompareObjects(mivOp::LESS_EQ, a6, b7, truth), mivRC::SUCCESS);
            EXPECT_EQ(truth, less || nullPair);
        }
    }
}

// ---------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------

TEST(MivOperators, AddNumbersAndTexts) {
    // The operands are built by function pointers, so each case gets fresh objects and no text is
    // shared between cases.
    struct Case {
        const char* name;
        mivObject (*a)();
        mivObject (*b)();
        uint8_t type;
        std::u16string text;  // for text results
    };
    // Numbers enter a text as their decimal text, on whichever side they stand. INT32_MIN gives
    // the full "-2147483648".
    const Case cases[] = {
        {"INT+STR", [] { return Int(7); }, [] { return Str(u"ab"); }, mivType::STR, u"7ab"},
        {"STR+INT", [] { return Str(u"ab"); }, [] { return Int(-7); }, mivType::STR, u"ab-7"},
        {"DEC+STR", [] { return Dec(0.5); }, [] { return Str(u"x"); }, mivType::STR, u"0.5x"},
        {"STR+DEC", [] { return Str(u"x"); }, [] { return Dec(-2.25); }, mivType::STR, u"x-2.25"},
        {"STR+STR", [] { return Str(u"a"); }, [] { return Str(u"b"); }, mivType::STR, u"ab"},
        {"INT+CMD", [] { return Int(1); }, [] { return Text(mivCreate::CMD, u"c"); }, mivType::CMD,
         u"1c"},
        {"CMD+STR", [] { return Text(mivCreate::CMD, u"c"); }, [] { return Str(u"s"); },
         mivType::CMD, u"cs"},
        {"STR+OPR", [] { return Str(u"s"); }, [] { return Text(mivCreate::OPR, u"o"); },
         mivType::OPR, u"so"},
        {"OPR+INT", [] { return Text(mivCreate::OPR, u"o"); }, [] { return Int(INT32_MIN); },
         mivType::OPR, u"o-2147483648"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mivObject a = c.a(), b = c.b();
        // The result goes into the left operand object, the same form the operators' own callers
        // use.
        ASSERT_EQ(a.Add(a, b), mivRC::SUCCESS);
        EXPECT_EQ(a.GetType(), c.type);
        EXPECT_EQ(a.GetString().View(), c.text);
    }
}

// A left string that nothing else holds takes the right text in place; one
// that is shared is copied, and its other holders keep their text.
TEST(MivOperators, AddAppendsToUnsharedTextInPlace) {
    mivObject a = Str(u"ab");
    // Reserving room first lets the join fit without growing the buffer. The pointer check below
    // then shows the text was appended in place, not copied.
    a.GetString().Reserve(64);
    const char16_t* before = a.GetString().c_str();
    mivObject b = Str(u"cd");
    ASSERT_EQ(a.Add(a, b), mivRC::SUCCESS);
    EXPECT_EQ(a.GetType(), mivType::STR);
    EXPECT_EQ(a.GetString().View(), u"abcd");
    EXPECT_EQ(a.GetString().c_str(), before);  // the same buffer
    EXPECT_EQ(b.GetString().View(), u"cd");

    mivObject shared = Str(u"xy");
    // Assigning makes holder share the same text, with a count of 2. The join must then build a
    // new string and leave holder's "xy" untouched.
    mivObject holder;
    holder = shared;  // shares the text
    ASSERT_EQ(shared.GetString().RefCount(), 2u);
    mivObject tail = Int(5);
    ASSERT_EQ(shared.Add(shared, tail), mivRC::SUCCESS);
    EXPECT_EQ(shared.GetString().View(), u"xy5");
    EXPECT_EQ(holder.GetString().View(), u"xy");

    // One object on both sides.
    mivObject twice = Str(u"ha");
    // With one object on both sides, the right text must be read before or apart from the append,
    // giving "haha" and not a runaway copy.
    ASSERT_EQ(twice.Add(twice, twice), mivRC::SUCCESS);
    EXPECT_EQ(twice.GetString().View(), u"haha");

    // Into another result object: the left operand gives its text up.
    mivObject left = Str(u"l"), right = Str(u"r"), result;
    ASSERT_EQ(result.Add(left, right), mivRC::SUCCESS);
    EXPECT_EQ(result.GetString().View(), u"lr");
    EXPECT_EQ(result.GetType(), mivType::STR);
}

// Joins of texts of every length from 0 to 13 units on either side (the
// parts are copied in word moves up to eight units, with memcpy beyond),
// each part's units distinct, against the standard string's join: a
// shared left text (copied into a new string), a number on the left, and
// a text left unchanged where the other side is empty.
TEST(MivOperators, AddJoinsTextsOfEveryShortLength) {
    // Each unit is first + i, so the units are distinct and any unit copied to the wrong place or
    // dropped changes the result.
    auto textOf = [](size_t n, char16_t first) {
        std::u16string t;
        for (size_t i = 0; i < n; ++i) t.push_back(static_cast<char16_t>(first + i));
        return t;
    };
    // Lengths 0 to 13 on each side cover the short word-move paths, the memcpy path and the empty
    // operands.
    for (size_t ln = 0; ln <= 13; ++ln) {
        for (size_t rn = 0; rn <= 13; ++rn) {
            SCOPED_TRACE(testing::Message() << ln << " + " << rn);
            const std::u16string l = textOf(ln, u'a'), r = textOf(rn, u'A');
            mivObject left = Str(l.c_str()), right = Str(r.c_str()), holder;
            // Sharing the left text forces the join into a new string, which is the path this loop
            // exercises for every length.
            holder = left;  // shared: the join makes a new string
            ASSERT_EQ(left.Add(left, right), mivRC::SUCCESS);
            EXPECT_EQ(left.GetString().View(), l + r);
            EXPECT_EQ(holder.GetString().View(), l);
            EXPECT_EQ(right.GetString().View(), r);
            // A number on the left of a text, written into a separate result object, covers the
            // number-first join at each right length.
            mivObject number = Int(-1234567), text = Str(r.c_str()), result;
            ASSERT_EQ(result.Add(number, text), mivRC::SUCCESS);
            EXPECT_EQ(result.GetString().View(), u"-1234567" + r);
        }
    }
}

TEST(MivOperators, IntegerArithmeticWraps) {
    struct Case {
        uint32_t op;
        int32_t a, b, result;
    };
    // INT arithmetic wraps in 32 bits. For example, 65536 × 65536 = 2^32 wraps to 0, and INT32_MIN
    // × -1 has no positive form and stays INT32_MIN. AND and OR are bitwise: 12 & 10 is 1100 &
    // 1010 = 1000 = 8, and 12 | 10 = 1110 = 14.
    const Case cases[] = {
        {mivOp::ADD, INT32_MAX, 1, INT32_MIN},
        {mivOp::ADD, INT32_MIN, -1, INT32_MAX},
        {mivOp::SUB, INT32_MIN, 1, INT32_MAX},
        {mivOp::SUB, 3, 5, -2},
        {mivOp::MULT, 65536, 65536, 0},
        {mivOp::MULT, INT32_MIN, -1, INT32_MIN},
        {mivOp::MULT, -3, 7, -21},
        {mivOp::AND, 12, 10, 8},
        {mivOp::OR, 12, 10, 14},
        {mivOp::AND, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.op << " " << c.a << " " << c.b);
        mivObject a = Int(c.a), b = Int(c.b);
        ASSERT_EQ(mivApplyOperator(c.op, a, b), mivRC::SUCCESS);
        EXPECT_EQ(a.GetType(), mivType::INT);
        EXPECT_EQ(a.GetInt(), c.result);
    }
}

TEST(MivOperators, DecimalResults) {
    struct Case {
        uint32_t op;
        mivObject (*a)();
        mivObject (*b)();
        double result;
    };
    // Any DIV or POWER, and any ADD, SUB or MULT with a DEC operand, gives DEC. For example, 7 / 2
    // = 3.5, 2^-1 = 0.5 and 9^0.5 = 3.
    const Case cases[] = {
        {mivOp::DIV, [] { return Int(7); }, [] { return Int(2); }, 3.5},
        {mivOp::DIV, [] { return Dec(1.0); }, [] { return Int(4); }, 0.25},
        {mivOp::ADD, [] { return Int(1); }, [] { return Dec(0.5); }, 1.5},
        {mivOp::SUB, [] { return Dec(1.0); }, [] { return Int(3); }, -2.0},
        {mivOp::MULT, [] { return Int(3); }, [] { return Dec(0.5); }, 1.5},
        {mivOp::POWER, [] { return Int(2); }, [] { return Int(10); }, 1024.0},
        {mivOp::POWER, [] { return Int(2); }, [] { return Int(-1); }, 0.5},
        {mivOp::POWER, [] { return Dec(9.0); }, [] { return Dec(0.5); }, 3.0},
        {mivOp::POWER, [] { return Int(5); }, [] { return Int(0); }, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        mivObject a = c.a(), b = c.b();
        ASSERT_EQ(mivApplyOperator(c.op, a, b), mivRC::SUCCESS);
        EXPECT_EQ(a.GetType(), mivType::DEC);
        EXPECT_DOUBLE_EQ(a.GetDec(), c.result);
    }
}

TEST(MivOperators, ValueErrors) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        uint32_t op;
        mivObject (*a)();
        mivObject (*b)();
        mivResult code;
    };
    // STR / INT 0 answers BAD_OBJ_VAL while STR / INT 1 answers BAD_OBJ_TYPE, so a zero divisor is
    // rejected before the types are checked. A DEC -0.0 also counts as zero.
    const Case cases[] = {
        {"STR / INT 0", mivOp::DIV, [] { return Str(u"x"); }, [] { return Int(0); },
         mivRC::BAD_OBJ_VAL},
        {"STR / INT 1", mivOp::DIV, [] { return Str(u"x"); }, [] { return Int(1); },
         mivRC::BAD_OBJ_TYPE},
        {"INT / -0.0", mivOp::DIV, [] { return Int(1); }, [] { return Dec(-0.0); },
         mivRC::BAD_OBJ_VAL},
        {"0 ^ -1", mivOp::POWER, [] { return Int(0); }, [] { return Int(-1); }, mivRC::BAD_OBJ_VAL},
        {"-8 ^ 0.5", mivOp::POWER, [] { return Dec(-8); }, [] { return Dec(0.5); },
         mivRC::BAD_OBJ_VAL},
        {"10 ^ 400", mivOp::POWER, [] { return Int(10); }, [] { return Int(400); },
         mivRC::BAD_OBJ_VAL},
        {"MEM + -1", mivOp::ADD, [] { return Mem("abc"); }, [] { return Int(-1); },
         mivRC::BAD_OBJ_VAL},
        {"-1 + MEM", mivOp::ADD, [] { return Int(-1); }, [] { return Mem("abc"); },
         mivRC::BAD_OBJ_VAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mivObject a = c.a(), b = c.b();
        EXPECT_EQ(mivApplyOperator(c.op, a, b), c.code);
    }
    // A NaN divisor is not zero.
    mivObject a = Int(1), b = Dec(nan);
    EXPECT_EQ(a.Divide(a, b), mivRC::SUCCESS);
    EXPECT_TRUE(std::isnan(a.GetDec()));
    // POWER stores its non-finite result before answering.
    mivObject p = Int(0), e = Int(-1);
    EXPECT_EQ(p.Power(p, e), mivRC::BAD_OBJ_VAL);
    EXPECT_EQ(p.GetType(), mivType::DEC);
    EXPECT_TRUE(std::isinf(p.GetDec()));
    // A refused MEM count leaves the buffer alone.
    mivObject m = Mem("abc"), n = Int(-5);
    EXPECT_EQ(m.Add(m, n), mivRC::BAD_OBJ_VAL);
    EXPECT_EQ(Bytes(m), "abc");
}

TEST(MivOperators, SequencesTakeTheOtherOperandIn) {
    // Adding to a sequence appends the right operand to the same container and moves it in,
    // leaving the operand NIL.
    mivObject seq = IntSeq({1});
    mivSequence* container = seq.GetSequence();
    mivObject two = Int(2);
    ASSERT_EQ(seq.Add(seq, two), mivRC::SUCCESS);
    EXPECT_EQ(seq.GetSequence(), container);  // the same container
    EXPECT_TRUE(two.IsNil());                 // moved in
    ASSERT_EQ(container->GetCount(), 2);
    EXPECT_EQ(container->At(1)->GetInt(), 2);

    // A non-sequence on the left goes in front: INT 0 + [1] becomes the sequence [0 1] in the left
    // object, and the right operand is moved out.
    mivObject zero = Int(0), front = IntSeq({1});
    ASSERT_EQ(zero.Add(zero, front), mivRC::SUCCESS);
    EXPECT_EQ(zero.GetType(), mivType::SEQ);
    EXPECT_EQ(zero.GetSequence()->At(0)->GetInt(), 0);
    EXPECT_EQ(zero.GetSequence()->At(1)->GetInt(), 1);
    EXPECT_TRUE(front.IsNil());

    // A sequence on the right is appended as one nested element, not spliced in.
    mivObject s1 = IntSeq({1}), s2 = IntSeq({2});
    ASSERT_EQ(s1.Add(s1, s2), mivRC::SUCCESS);
    ASSERT_EQ(s1.GetSequence()->GetCount(), 2);
    EXPECT_EQ(s1.GetSequence()->At(1)->GetType(), mivType::SEQ);  // nested
    EXPECT_EQ(s1.GetSequence()->At(1)->GetSequence()->At(0)->GetInt(), 2);

    // A PROC keeps its type; a holder of the container sees the change.
    mivObject proc = IntSeq({}, mivCreate::PROC), holder;
    holder = proc;
    mivObject text = Str(u"t");
    ASSERT_EQ(proc.Add(proc, text), mivRC::SUCCESS);
    EXPECT_EQ(proc.GetType(), mivType::PROC);
    EXPECT_EQ(holder.GetSequence()->GetCount(), 1);

    // One object as both operands: a copy goes in.
    mivObject self = IntSeq({5});
    ASSERT_EQ(self.Add(self, self), mivRC::SUCCESS);
    ASSERT_EQ(self.GetType(), mivType::SEQ);
    ASSERT_EQ(self.GetSequence()->GetCount(), 2);
    self.GetSequence()->EditAt(1)->Clear();  // break the cycle
}

TEST(MivOperators, MemBytes) {
    // MEM + INT n appends n zero bytes, and INT n + MEM puts n zero bytes in front. In the second
    // form the MEM operand moves into the result.
    mivObject m = Mem("abc"), two = Int(2);
    ASSERT_EQ(m.Add(m, two), mivRC::SUCCESS);
    EXPECT_EQ(Bytes(m), std::string("abc\0\0", 5));
    mivObject front = Int(2);
    ASSERT_EQ(front.Add(front, m), mivRC::SUCCESS);
    EXPECT_EQ(front.GetType(), mivType::MEM);
    EXPECT_EQ(Bytes(front), std::string("\0\0abc\0\0", 7));
    EXPECT_TRUE(m.IsNil());  // the operand moved into the result

    struct Case {
        bool memFirst;
        int32_t n;
        std::string result;
    };
    // SUB with MEM first drops n bytes from the end ("abcde" - 2 gives "abc"); with INT first it
    // drops n from the front ("cde"). A count of at least the length empties the buffer, 0 changes
    // nothing, and -1 read as unsigned is huge and also empties it.
    const Case cases[] = {{true, 2, "abc"}, {false, 2, "cde"}, {true, 9, ""},
                          {false, 9, ""},   {true, 0, "abcde"}, {false, 5, ""},
                          {true, -1, ""}};  // -1 taken as unsigned: empties
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.memFirst << " " << c.n);
        mivObject mem = Mem("abcde"), n = Int(c.n);
        mivObject& a = c.memFirst ? mem : n;
        mivObject& b = c.memFirst ? n : mem;
        ASSERT_EQ(a.Subtract(a, b), mivRC::SUCCESS);
        EXPECT_EQ(Bytes(a), c.result);
        const qelTextBuffer* buffer = a.GetTextBuffer();
        // A non-empty result keeps a zero byte just past its last byte.
        if (!c.result.empty()) {
            EXPECT_EQ(buffer->GetBytes()[buffer->GetLength()], 0);
        }
    }

    // MEM + MEM appends the right bytes and leaves the right buffer as it was, unlike INT + MEM,
    // which moves its operand.
    mivObject x = Mem("12"), y = Mem("34");
    ASSERT_EQ(x.Add(x, y), mivRC::SUCCESS);
    EXPECT_EQ(Bytes(x), "1234");
    EXPECT_EQ(Bytes(y), "34");

    mivObject text = Mem(""), s = Str(u"hi");
    ASSERT_EQ(text.Add(text, s), mivRC::SUCCESS);  // an empty unmarked buffer becomes UTF-16
    EXPECT_EQ(Bytes(text), std::string("h\0i\0", 4));
    // A STR on the left is prepended in the same two-byte-per-unit form that the buffer took on
    // from "hi".
    mivObject pre = Str(u"A");
    ASSERT_EQ(pre.Add(pre, text), mivRC::SUCCESS);
    EXPECT_EQ(Bytes(pre), std::string("A\0h\0i\0", 6));
}

TEST(MivOperators, Combine) {
    // COMBINE appends copies of each of b's elements to a and keeps a's type (SEQ), even though b
    // is a PROC. b keeps its own two elements.
    mivObject a = IntSeq({1, 2}), b = IntSeq({3}, mivCreate::PROC);
    mivObject nested = IntSeq({9});
    b.GetSequence()->AppendShared(nested);
    ASSERT_EQ(a.Combine(a, b), mivRC::SUCCESS);
    EXPECT_EQ(a.GetType(), mivType::SEQ);
    ASSERT_EQ(a.GetSequence()->GetCount(), 4);
    EXPECT_EQ(a.GetSequence()->At(2)->GetInt(), 3);
    // Copies share nested containers.
    EXPECT_EQ(a.GetSequence()->At(3)->GetSequence(), nested.GetSequence());
    EXPECT_EQ(b.GetSequence()->GetCount(), 2);

    // Combining a sequence with a second holder of the same container doubles it from [1 2] to [1
    // 2 1 2], so b's elements must be read as they stood before growth.
    mivObject self = IntSeq({1, 2}), same;
    same = self;
    ASSERT_EQ(self.Combine(self, same), mivRC::SUCCESS);
    ASSERT_EQ(self.GetSequence()->GetCount(), 4);
    EXPECT_EQ(self.GetSequence()->At(3)->GetInt(), 2);

    // Entries from d2 are added even where a key already exists, giving 3 entries with "k" twice.
    // A lookup finds the added entry, and the left dictionary keeps its own name.
    mivObject d1 = Dict(u"one"), d2 = Dict(u"two");
    d1.GetDictionary()->Add(u"k", Int(1));
    d2.GetDictionary()->Add(u"k", Int(2));
    d2.GetDictionary()->Add(u"m", Int(3));
    ASSERT_EQ(d1.Combine(d1, d2), mivRC::SUCCESS);
    EXPECT_EQ(d1.GetDictionary()->GetCount(), 3);
    EXPECT_EQ(d1.GetDictionary()->Find(u"k")->object.GetInt(), 2);  // added entries found first
    EXPECT_EQ(d1.GetDictionary()->name.View(), u"one");

    // A dictionary combined with a holder of itself gets its one entry added again, so its count
    // goes from 1 to 2.
    mivObject dd = Dict(u"d"), ddSame;
    dd.GetDictionary()->Add(u"k", Int(1));
    ddSame = dd;
    ASSERT_EQ(dd.Combine(dd, ddSame), mivRC::SUCCESS);
    EXPECT_EQ(dd.GetDictionary()->GetCount(), 2);
}

TEST(MivOperators, EqualAndLessValues) {
    struct Case {
        const char* name;
        mivObject (*a)();
        mivObject (*b)();
        bool equal;
        bool less;
    };
    // Texts order by unit values ("A" < "a", "10" < "9"), and a number against a text orders as
    // text. MARK values order unsigned, so 0xFFFFFFFF sorts before 0. NaN is neither equal nor
    // less, and NULL is equal whatever its value. NIL and EXE are never equal. MEM compares bytes
    // but has no order, and a sequence equals a value it contains.
    const Case cases[] = {
        {"INT 1 = DEC 1.0", [] { return Int(1); }, [] { return Dec(1.0); }, true, false},
        {"INT 1 = STR 1", [] { return Int(1); }, [] { return Str(u"1"); }, true, false},
        {"DEC 0.5 = STR 0.5", [] { return Dec(0.5); }, [] { return Str(u"0.5"); }, true, false},
        {"STR 1.0 = DEC 1", [] { return Str(u"1.0"); }, [] { return Dec(1.0); }, true, false},
        {"STR A = STR a", [] { return Str(u"A"); }, [] { return Str(u"a"); }, false, true},
        {"CMD x = OPR x", [] { return Text(mivCreate::CMD, u"x"); },
         [] { return Text(mivCreate::OPR, u"x"); }, false, false},
        {"STR 10 < STR 9", [] { return Str(u"10"); }, [] { return Str(u"9"); }, false, true},
        {"INT 10 < INT 9", [] { return Int(10); }, [] { return Int(9); }, false, false},
        {"INT 10 < STR 9", [] { return Int(10); }, [] { return Str(u"9"); }, false, true},
        {"INT -1 < INT 0", [] { return Int(-1); }, [] { return Int(0); }, false, true},
        {"MARK -1 < MARK 0", [] { return Plain(mivCreate::MARK, 0xFFFFFFFFu); },
         [] { return Plain(mivCreate::MARK, 0); }, false, true},
        {"NaN", [] { return Dec(std::numeric_limits<double>::quiet_NaN()); },
         [] { return Dec(std::numeric_limits<double>::quiet_NaN()); }, false, false},
        {"NULL = NULL", [] { return Plain(mivCreate::NUL, 1); },
         [] { return Plain(mivCreate::NUL, 2); }, true, false},
        {"NIL = NIL", [] { return mivObject(); }, [] { return mivObject(); }, false, false},
        {"EXE = EXE", [] { return Plain(mivCreate::EXE, 3); },
         [] { return Plain(mivCreate::EXE, 3); }, false, false},
        {"MEM = MEM", [] { return Mem("ab"); }, [] { return Mem("ab"); }, true, false},
        {"MEM ab = MEM abc", [] { return Mem("ab"); }, [] { return Mem("abc"); }, false, false},
        {"MEM = STR", [] { return Mem("1"); }, [] { return Str(u"1"); }, false, false},
        {"STR with NUL = prefix", [] { return Str(std::u16string(u"a\0", 2)); },
         [] { return Str(u"a"); }, false, false},
        {"prefix < STR with NUL", [] { return Str(u"a"); },
         [] { return Str(std::u16string(u"a\0", 2)); }, false, true},
        {"DICT name = STR", [] { return Dict(u"n"); }, [] { return Str(u"n"); }, true, false},
        {"SEQ [1 2] = INT 2", [] { return IntSeq({1, 2}); }, [] { return Int(2); }, true, false},
        {"INT 3 = SEQ [1 2]", [] { return Int(3); }, [] { return IntSeq({1, 2}); }, false, false},
        {"SEQ [] = SEQ []", [] { return IntSeq({}); }, [] { return IntSeq({}); }, true, false},
        {"SEQ [1] = SEQ [1 1]", [] { return IntSeq({1}); }, [] { return IntSeq({1, 1}); }, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const mivObject a = c.a(), b = c.b();
        EXPECT_EQ(a.IsEqual(b), c.equal);
        EXPECT_EQ(a.IsLess(b), c.less);
        // Swapping the operands of IsGreater must give the same answer as IsLess.
        EXPECT_EQ(b.IsGreater(a), c.less);
    }
    // LESS_EQ and GREAT_EQ are false with a sequence operand, even when
    // EQUAL holds by membership.
    const mivObject two = Int(2), seq = IntSeq({2});
    EXPECT_TRUE(two.IsEqual(seq));
    EXPECT_FALSE(two.IsLessOrEqual(seq));
    EXPECT_FALSE(two.IsGreaterOrEqual(seq));
    bool truth = false;
    // N_EQUAL is true when the value is not a member of the sequence, because 3 is not in [1 2].
    EXPECT_EQ(mivCompareObjects(mivOp::N_EQUAL, Int(3), IntSeq({1, 2}), truth), mivRC::SUCCESS);
    EXPECT_TRUE(truth);
}

// ---------------------------------------------------------------------------
// Conversions and small routines
// ---------------------------------------------------------------------------

TEST(MivConversions, IntegerText) {
    struct Case {
        int32_t value;
        const char16_t* text;
    };
    // INT32_MIN is included because its magnitude has no int32 form.
    const Case cases[] = {{0, u"0"},          {7, u"7"},
                          {-7, u"-7"},        {1000, u"1000"},
                          {INT32_MAX, u"2147483647"}, {INT32_MIN, u"-2147483648"}};
    for (const Case& c : cases) EXPECT_EQ(mivIntText(c.value).View(), c.text) << c.value;
}

// The integer's text (written two digits a step) against the standard
// library's: every value from -1100 to 1100, each power of ten and its
// neighbours with both signs, the ends of the range and a spread of others.
TEST(MivConversions, IntegerTextAgreesWithTheStandardLibrary) {
    std::vector<int64_t> values;
    // Every value from -1100 to 1100 covers each two-digit pair, both signs and lengths of one to
    // four digits.
    for (int64_t v = -1100; v <= 1100; ++v) values.push_back(v);
    // Each power of ten from 10 to 10^9, with the values just below and above it, checks where the
    // digit count changes.
    for (int64_t p = 10; p <= 1000000000; p *= 10)
        for (int64_t d : {-1, 0, 1}) values.insert(values.end(), {p + d, -(p + d)});
    values.insert(values.end(), {INT32_MAX, INT32_MAX - 1, INT32_MIN, INT32_MIN + 1});
    // A linear congruential sequence modulo 2^32 gives repeatable pseudo-random values. Shifting
    // each right by x % 31 (0 to 30 bits) spreads them over many digit counts.
    uint32_t x = 12345;
    for (int i = 0; i < 2000; ++i) {
        x = x * 1103515245u + 12345u;
        values.push_back(static_cast<int32_t>(x) >> (x % 31));
    }
    for (int64_t v : values) {
        const std::string expected = std::to_string(v);
        // The expected digits are ASCII, so widening unit by unit gives the UTF-16 text.
        const std::u16string wide(expected.begin(), expected.end());
        ASSERT_EQ(mivIntText(static_cast<int32_t>(v)).View(), wide) << v;
    }
}

TEST(MivConversions, ObjectText) {
    plat::String out;
    // A DEC's text must match mivObject::DecText, and a DICT gives its name. MEM and NIL have no
    // text, so the call answers false.
    EXPECT_TRUE(mivObjectText(Dec(0.5), out));
    EXPECT_EQ(out.View(), u"0.5");
    EXPECT_EQ(out.View(), mivObject::DecText(0.5).View());
    EXPECT_TRUE(mivObjectText(Dict(u"dn"), out));
    EXPECT_EQ(out.View(), u"dn");
    EXPECT_TRUE(mivObjectText(Text(mivCreate::OPR, u"op"), out));
    EXPECT_EQ(out.View(), u"op");
    EXPECT_FALSE(mivObjectText(Mem("x"), out));
    EXPECT_FALSE(mivObjectText(mivObject(), out));
}

TEST(MivConversions, PowerIntAndSmallRoutines) {
    struct Case {
        double base;
        int32_t exponent;
        double result;
    };
    // An exponent of INT32_MIN, whose magnitude has no int32 form, still works (1 to any power is
    // 1). 2^31 = 2147483648 is exact in a double.
    const Case cases[] = {{2, 10, 1024}, {2, -1, 0.5}, {-2, 3, -8}, {3, 0, 1},  {0, 0, 1},
                          {1, INT32_MIN, 1}, {2, 31, 2147483648.0}, {0.5, 2, 0.25}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(mivPowerInt(c.base, c.exponent), c.result) << c.base << "^" << c.exponent;
    // A zero exponent gives 1 even for a NaN base.
    EXPECT_EQ(mivPowerInt(std::numeric_limits<double>::quiet_NaN(), 0), 1.0);
    // Negating or taking the magnitude of INT32_MIN must wrap or widen rather than overflow. Its
    // magnitude is 2^31 as unsigned, and INT32_MIN - 1 wraps to INT32_MAX.
    EXPECT_EQ(mivWrapNeg(INT32_MIN), INT32_MIN);
    EXPECT_EQ(mivMagnitude(INT32_MIN), 0x80000000u);
    EXPECT_EQ(mivDifference(INT32_MIN, 1), INT32_MAX);
    // 300 gives 44, its low eight bits (300 - 256).
    EXPECT_EQ(mivItemAsFlag(300), 44);
    // The comparison is inclusive, and mivUnsignedLess puts 0xFFFFFFFF above 1. Texts order by
    // unit, so "10" comes before "9".
    EXPECT_TRUE(mivAtLeast(-1, -1));
    EXPECT_TRUE(mivUnsignedLess(1, 0xFFFFFFFFu));
    EXPECT_TRUE(mivSortsBefore(u"10", u"9"));
}

// ---------------------------------------------------------------------------
// The fold over a stack
// ---------------------------------------------------------------------------

class MivFold : public ::testing::Test {
protected:
    // Pushes MARK 0 and then the values (the last on top), over a floor.
    void Operands(const std::vector<int32_t>& values) {
        // INT 100 sits below the MARK so each case can check that a fold never touches anything
        // under its MARK.
        mivObject floor = Int(100), mark = Plain(mivCreate::MARK, 0);
        EXPECT_EQ(stack.Push(floor), mivRC::SUCCESS);
        EXPECT_EQ(stack.Push(mark), mivRC::SUCCESS);
        for (int32_t v : values) {
            mivObject o = Int(v);
            EXPECT_EQ(stack.Push(o), mivRC::SUCCESS);
        }
    }
    // At is indexed by depth from the top, so this loop lists the stack bottom first, as the
    // expected vectors read. A MARK is written with an "M" prefix.
    std::vector<std::string> Dump() {
        std::vector<std::string> out;
        for (int32_t d = stack.GetCount() - 1; d >= 0; --d) {
            const mivObject* o = stack.At(d);
            out.push_back((o->GetType() == mivType::MARK ? "M" : "") +
                          std::to_string(o->GetInt()));
        }
        return out;
    }
    mivObjectStack stack;
};

TEST_F(MivFold, ArithmeticAndComparisons) {
    struct Case {
        uint32_t op;
        std::vector<int32_t> operands;
        mivResult code;
        std::vector<std::string> after;
    };
    // The top is the first left operand, and the fold works downward: SUB over 1, 2, 10 is (10 -
    // 2) - 1 = 7. Comparisons chain pairwise and push -1 for true and 0 for false; LESS over 3, 2,
    // 1 checks 1 < 2 < 3. One operand gives FEW_STACK_ARGS and leaves the stack unchanged. A
    // failed step pops the two operands it used but keeps the MARK and any operands not yet
    // reached.
    const Case cases[] = {
        {mivOp::ADD, {1, 2, 3}, mivRC::SUCCESS, {"100", "6"}},
        {mivOp::SUB, {3, 5}, mivRC::SUCCESS, {"100", "2"}},
        {mivOp::SUB, {1, 2, 10}, mivRC::SUCCESS, {"100", "7"}},  // (10 - 2) - 1
        {mivOp::ADD, {5}, mivRC::FEW_STACK_ARGS, {"100", "M0", "5"}},
        {mivOp::LESS, {1, 2, 3}, mivRC::SUCCESS, {"100", "0"}},
        {mivOp::LESS, {3, 2, 1}, mivRC::SUCCESS, {"100", "-1"}},
        {mivOp::GREAT, {1, 2, 3}, mivRC::SUCCESS, {"100", "-1"}},
        {mivOp::EQUAL, {2, 2, 2}, mivRC::SUCCESS, {"100", "-1"}},
        {mivOp::EQUAL, {1, 2, 2, 2}, mivRC::SUCCESS, {"100", "0"}},
        {mivOp::EQUAL, {2, 2, 1, 2}, mivRC::SUCCESS, {"100", "0"}},  // stops early
        {mivOp::N_EQUAL, {1, 2}, mivRC::SUCCESS, {"100", "-1"}},
        {mivOp::LESS_EQ, {3, 3, 2}, mivRC::SUCCESS, {"100", "-1"}},
        {mivOp::GREAT_EQ, {1, 2, 2}, mivRC::SUCCESS, {"100", "-1"}},
        {mivOp::AND, {6, 3}, mivRC::SUCCESS, {"100", "2"}},
        {mivOp::DIV, {0, 5}, mivRC::BAD_OBJ_VAL, {"100", "M0"}},  // both popped, released
        {mivOp::DIV, {1, 0, 5}, mivRC::BAD_OBJ_VAL, {"100", "M0", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "op " << c.op);
        // Truncating by the full count empties the stack, so each case starts from the floor
        // alone.
        stack.Truncate(stack.GetCount());
        Operands(c.operands);
        EXPECT_EQ(mivFoldOperator(stack, c.op), c.code);
        EXPECT_EQ(Dump(), c.after);
    }
}

TEST_F(MivFold, MissingMarkAndDecimalResult) {
    mivObject a = Int(1), b = Int(2);
    EXPECT_EQ(stack.Push(a), mivRC::SUCCESS);
    EXPECT_EQ(stack.Push(b), mivRC::SUCCESS);
    // With no MARK on the stack the fold answers FEW_STACK_ARGS and leaves both operands in place.
    EXPECT_EQ(mivFoldOperator(stack, mivOp::ADD), mivRC::FEW_STACK_ARGS);
    EXPECT_EQ(stack.GetCount(), 2);
    stack.Truncate(2);
    Operands({7, 14});
    // 14 / 7 divides top by next, and DIV always gives DEC, so the result is 2.0.
    ASSERT_EQ(mivFoldOperator(stack, mivOp::DIV), mivRC::SUCCESS);
    EXPECT_EQ(stack.Top()->GetType(), mivType::DEC);
    EXPECT_DOUBLE_EQ(stack.Top()->GetDec(), 2.0);
}

TEST_F(MivFold, SelfContainingComparisonFails) {
    mivObject seq = IntSeq({1});
    mivSequence* cycle = seq.GetSequence();
    // The sequence holds itself, and other shares it, so comparing the two by membership would
    // recurse without end.
    seq.GetSequence()->AppendShared(seq);
    mivObject other;
    other = seq;
    mivObject mark = Plain(mivCreate::MARK, 0);
    EXPECT_EQ(stack.Push(mark), mivRC::SUCCESS);
    EXPECT_EQ(stack.Push(seq), mivRC::SUCCESS);
    EXPECT_EQ(stack.Push(other), mivRC::SUCCESS);
    // The fold reports the self-containing comparison as BAD_OBJ_VAL and pops both operands down
    // to the MARK.
    EXPECT_EQ(mivFoldOperator(stack, mivOp::EQUAL), mivRC::BAD_OBJ_VAL);
    EXPECT_EQ(stack.GetCount(), 1);  // the MARK stays
    // The comparison member alone answers false; a fresh comparison works.
    mivObject one = Int(1), again = Int(1);
    // After the failure a direct IsEqual call still works, so no failure state is left behind.
    EXPECT_TRUE(one.IsEqual(again));
    cycle->EditAt(1)->Clear();  // break the cycle: frees the sequence
}

// Many appends to a string that only the stack holds stay linear: the
// string grows in place.
TEST_F(MivFold, RepeatedAppendsToAStackedString) {
    // Each round pops the string, pushes MARK, the piece, and then the string back on top, so the
    // fold computes string + piece with the string as left operand. 2000 rounds of 10 units give
    // 20000.
    mivObject text = Str(u"");
    EXPECT_EQ(stack.Push(text), mivRC::SUCCESS);
    std::u16string expected;
    for (int i = 0; i < 2000; ++i) {
        mivObject mark = Plain(mivCreate::MARK, 0), piece = Str(u"0123456789");
        mivObject top;
        ASSERT_EQ(stack.Pop(top), mivRC::SUCCESS);
        EXPECT_EQ(stack.Push(mark), mivRC::SUCCESS);
        EXPECT_EQ(stack.Push(piece), mivRC::SUCCESS);
        EXPECT_EQ(stack.Push(top), mivRC::SUCCESS);
        ASSERT_EQ(mivFoldOperator(stack, mivOp::ADD), mivRC::SUCCESS);
        expected += u"0123456789";
    }
    ASSERT_EQ(stack.GetCount(), 1);
    EXPECT_EQ(stack.Top()->GetString().View(), expected);
}

}  // namespace

// The truth a condition takes from a fold (an operation run as IF_THEN's
// condition) is that of the INT the fold answers, for every operator
// (codes out of range too) over numbers at the edges and other types.
TEST(MivFoldTruth, AgreesWithTheFoldsAnswer) {
    std::vector<mivObject> operands;
    // Extreme INT values and mixed DEC and STR operands make the folds wrap, switch type or fail.
    for (int32_t v : {INT32_MIN, -3, 0, 2, 3, INT32_MAX}) operands.push_back(Sample(mivType::INT, v));
    for (int v : {-3, 0, 2}) operands.push_back(Sample(mivType::DEC, v));
    operands.push_back(Str(u"2"));
    // Codes 0 to 15 include values that are not operators; for those the fold and the truth must
    // agree that there is no answer.
    for (uint32_t op = 0; op < 16; ++op) {
        for (const mivObject& a : operands) {
            for (const mivObject& b : operands) {
                SCOPED_TRACE(::testing::Message() << "op " << op << ", types " << int(a.GetType()) << " "
                                                  << int(b.GetType()) << ", ints " << a.GetInt() << " "
                                                  << b.GetInt());
                uint8_t type = 0;
                uint64_t raw = 0;
                // A truth is expected only when mivFoldValues succeeds with an INT. Then
                // mivFoldTruth must succeed and say true exactly when the low 32 bits of raw are
                // non-zero.
                const bool folded = mivFoldValues(op, a, b, type, raw) && type == mivType::INT;
                bool truth = false;
                EXPECT_EQ(mivFoldTruth(op, a, b, truth), folded);
                if (folded) {
                    EXPECT_EQ(truth, static_cast<uint32_t>(raw) != 0);
                }
            }
        }
    }
}

namespace {

// The texts of the equality table: empty, one unit, lengths about eight and
// sixteen units, the same length differing at the first, a middle or the
// last unit, surrogates, a zero unit inside, a prefix of another.
const std::u16string kEqualityTexts[] = {
    u"",
    u"a",
    u"b",
    u"on",
    u"off",
    u"of",
    u"abcdefgh",
    u"abcdefgi",
    u"bbcdefgh",
    u"abcdXfgh",
    u"abcdefghabcdefgh",
    u"abcdefghabcdefgX",
    u"\xD834\xDD1E",
    u"\xD834\xDD1F",
    std::u16string(u"a\0b", 3),
    std::u16string(u"a\0c", 3),
};

}  // namespace

// Two texts asked EQUAL or N_EQUAL answer as the general comparison does:
// the same pair as CMD objects (compared by the general equality), as
// mivObject::IsEqual, and as their units. The texts held as their own
// copies, as one shared text, and a shared one after one holder changed.
TEST(MivCompareTexts, EqualityAnswersAsTheGeneralComparison) {
    for (const std::u16string& left : kEqualityTexts) {
        for (const std::u16string& right : kEqualityTexts) {
            SCOPED_TRACE(::testing::Message() << "sizes " << left.size() << " " << right.size() << ", first units "
                                              << (left.empty() ? 0 : int(left[0])) << " "
                                              << (right.empty() ? 0 : int(right[0])));
            const mivObject a = Str(left), b = Str(right);
            // The same texts as CMD objects go through the general equality path, so the STR
            // answers can be checked against it.
            const mivObject ca = Text(mivCreate::CMD, left), cb = Text(mivCreate::CMD, right);
            for (const uint32_t op : {mivOp::EQUAL, mivOp::N_EQUAL}) {
                // truth starts at the wrong answer, so a call that returns SUCCESS without writing
                // it fails the check below.
                bool truth = !((left == right) == (op == mivOp::EQUAL));
                ASSERT_EQ(mivCompareObjects(op, a, b, truth), mivRC::SUCCESS);
                bool general = false;
                ASSERT_EQ(mivCompareObjects(op, ca, cb, general), mivRC::SUCCESS);
                EXPECT_EQ(truth, general) << "op " << op;
                EXPECT_EQ(truth, (left == right) == (op == mivOp::EQUAL)) << "op " << op;
                EXPECT_EQ(a.IsEqual(b), left == right);
            }
        }
        // One text held twice, then the holders apart after a change.
        mivObject a = Str(left);
        mivObject b;
        // b takes a's string object, so both hold one text and must compare equal.
        b.SetString(mivCreate::STR, a.GetString());
        bool truth = false;
        ASSERT_EQ(mivCompareObjects(mivOp::EQUAL, a, b, truth), mivRC::SUCCESS);
        EXPECT_TRUE(truth);
        ASSERT_EQ(mivCompareObjects(mivOp::N_EQUAL, a, b, truth), mivRC::SUCCESS);
        EXPECT_FALSE(truth);
        // Appending through b must leave a's text as it was, which the last check confirms; the
        // two then compare unequal.
        b.GetString().Append(u"z", 1);
        ASSERT_EQ(mivCompareObjects(mivOp::EQUAL, a, b, truth), mivRC::SUCCESS);
        EXPECT_FALSE(truth);
        ASSERT_EQ(mivCompareObjects(mivOp::N_EQUAL, b, a, truth), mivRC::SUCCESS);
        EXPECT_TRUE(truth);
        EXPECT_EQ(a.GetString().View(), std::u16string_view(left));
    }
}
