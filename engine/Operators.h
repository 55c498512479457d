// The fourteen MIV operators as functions over objects and stacks, and the
// small arithmetic routines that go with them.
//
// The operators themselves are members of mivObject (Add ... Combine,
// IsEqual ... IsGreaterOrEqual; see engine/Object.h). This header adds:
//   - the fold of an operator over the operands above the topmost MARK 0 of
//     a stack (the evaluation of an OPRI object);
//   - comparisons that report data nested too deeply (a sequence that
//     contains itself) as an error instead of a plain "false";
//   - 32-bit wrap-around arithmetic done in unsigned arithmetic;
//   - the conversions of numbers to text.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/Object.h"
#include "engine/ObjectStack.h"
#include "platform/String.h"

// --- 32-bit script integers: wrap-around, never undefined ---
inline int32_t mivWrapAdd(int32_t a, int32_t b) noexcept {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t mivWrapSub(int32_t a, int32_t b) noexcept {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t mivWrapMul(int32_t a, int32_t b) noexcept {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t mivWrapNeg(int32_t a) noexcept {
    return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
}
// |a| as an unsigned number (|INT_MIN| = 2^31).
inline uint32_t mivMagnitude(int32_t a) noexcept {
    return a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
}

// The small routines the intrinsic commands use for their bounds.
// Signed a >= b.
inline bool mivAtLeast(int32_t a, int32_t b) noexcept { return a >= b; }
// Unsigned a < b.
inline bool mivUnsignedLess(uint32_t a, uint32_t b) noexcept { return a < b; }
// a - b, wrapping.
inline int32_t mivDifference(int32_t a, int32_t b) noexcept { return mivWrapSub(a, b); }
// The low byte of a value taken as a small flag or code.
inline uint8_t mivItemAsFlag(uint32_t value) noexcept { return static_cast<uint8_t>(value & 0xFFu); }
// Ordinal, case-sensitive, whole-length order of two texts.
inline bool mivSortsBefore(std::u16string_view a, std::u16string_view b) noexcept {
    return a.compare(b) < 0;
}

// base raised to an integer exponent by repeated squaring; a negative
// exponent gives 1 / result; x^0 = 1 for every x.
double mivPowerInt(double base, int32_t exponent) noexcept;

// Decimal text of a 32-bit integer ("-2147483648" for the smallest).
plat::String mivIntText(int32_t value);

// The text an object gives when it meets a string: INT decimal, DEC
// mivObject::DecText, STR/CMD/OPR their string, DICT its dictionary's name.
// False for other types.
bool mivObjectText(const mivObject& object, plat::String& out);

// The join a + b of two INT, DEC or STR operands of which at least one is a
// STR, as mivObject::Add makes its text, written into `target`'s own
// characters: `target` must be the only holder of them and neither operand
// may be the object holding it. False, with `target` unchanged, for other
// operands or a join longer than `longest` units.
bool mivJoinInto(plat::String& target, const mivObject& a, const mivObject& b, size_t longest);

// this := a op b for the operator codes 1..5 and 12..14 (ADD, SUB, DIV,
// MULT, POWER, AND, OR, COMBINE); result goes into `a`. Comparison codes
// and unknown codes answer SUCCESS and change nothing.
[[nodiscard]] mivResult mivApplyOperator(uint32_t op, mivObject& a, mivObject& b);

// Truth of a op b for the comparison codes 6..11 (EQUAL, N_EQUAL, LESS,
// GREAT, LESS_EQ, GREAT_EQ). SUCCESS, or BAD_OBJ_VAL when the operands are
// nested deeper than mivObject::kMaxNesting (truth is then false; so for a
// sequence that contains itself). Other codes
// answer SUCCESS with truth false.
[[nodiscard]] mivResult mivCompareObjects(uint32_t op, const mivObject& a, const mivObject& b, bool& truth);

// Whether the operator code is one of the six comparisons.
inline bool mivIsComparison(uint32_t op) noexcept { return op >= 6 && op <= 11; }

// The evaluation of an operator over a stack: the operands are the objects
// above the topmost MARK of value 0, the top one the first left operand.
// Arithmetic folds A = A op B from the top down; comparisons chain over
// adjacent operands and stop at the first false link. The operands and the
// MARK are replaced by the result (INT -1 / 0 for comparisons).
// FEW_STACK_ARGS (stack unchanged) with fewer than two operands or no MARK;
// an operator error ends the fold with its code, the objects popped so far
// released and the MARK and the remaining operands left on the stack.
[[nodiscard]] mivResult mivFoldOperator(mivObjectStack& stack, uint32_t op);

// An evaluation of three to 64 INT or DEC operands above the topmost MARK 0
// by ADD, SUB, MULT, or DIV with no divisor 0, done where the objects lie:
// the same result as the general fold leaves (mivFoldValues from the top
// down). Only while no debugger is attached and the stack allows in-place
// work; false, with nothing changed, otherwise (two operands included).
bool mivFoldManyInPlace(mivObjectStack& stack, uint32_t op) noexcept;

// The commonest evaluation, done where the objects lie: exactly two INT or
// DEC operands above a MARK 0 (a on top, b below it) and an arithmetic
// operator or comparison whose result cannot fail (ADD, SUB, MULT, DIV by a
// non-zero number, the six comparisons, and AND and OR of two INT). The
// three objects become the one result as the general fold leaves it: a
// fresh INT (INT op INT, and comparisons: -1 or 0) or DEC (any DEC
// operand, and DIV), action POBSTK,
// no attached procedures, position 0, 0, -1. Only while the stack allows
// in-place work (mivObjectStack::InPlaceRun); false, with nothing changed,
// wherever the general fold must run (mivFoldInPlace). mivFoldValues
// gives that result from the two operands alone (a on top) as its type and
// value word; false where the general fold must run.
// The truth of comparison op over two INT (a on top, x its value); false
// for an operator that is no comparison.
[[gnu::always_inline]] inline bool mivCompareInts(uint32_t op, int32_t x, int32_t y, bool& truth) noexcept {
    switch (op) {
    case mivOp::EQUAL: truth = x == y; return true;
    case mivOp::N_EQUAL: truth = x != y; return true;
    case mivOp::LESS: truth = x < y; return true;
    case mivOp::GREAT: truth = x > y; return true;
    case mivOp::LESS_EQ: truth = x <= y; return true;
    case mivOp::GREAT_EQ: truth = x >= y; return true;
    default: return false;
    }
}

[[gnu::always_inline]] inline bool mivFoldValues(uint32_t op, const mivObject& a, const mivObject& b,
                                                 uint8_t& resultType, uint64_t& resultRaw) noexcept {
    const uint8_t ta = a.GetType();
    const uint8_t tb = b.GetType();
    uint8_t type = mivType::INT;
    uint64_t raw = 0;
    if (ta == mivType::INT && tb == mivType::INT) {
        const int32_t x = a.GetInt();
        const int32_t y = b.GetInt();
        // Addition first (the commonest fold: a sum of results, a counter),
        // ahead of the switch's jump.
        if (op == mivOp::ADD) [[likely]] {
            resultType = mivType::INT;
            resultRaw = static_cast<uint32_t>(mivWrapAdd(x, y));
            return true;
        }
        int32_t r;
        bool truth;
        switch (op) {
        case mivOp::ADD: r = mivWrapAdd(x, y); break;
        case mivOp::SUB: r = mivWrapSub(x, y); break;
        case mivOp::MULT: r = mivWrapMul(x, y); break;
        // The bits of both (INT with INT only: any other operand is refused
        // by the general fold).
        case mivOp::AND: r = static_cast<int32_t>(a.GetUInt() & b.GetUInt()); break;
        case mivOp::OR: r = static_cast<int32_t>(a.GetUInt() | b.GetUInt()); break;
        case mivOp::DIV:
            if (y == 0) return false;
            type = mivType::DEC;
            raw = mivValue::FromDouble(static_cast<double>(x) / static_cast<double>(y)).raw;
            r = 0;
            break;
        default:
            if (!mivCompareInts(op, x, y, truth)) return false;
            r = truth ? -1 : 0;
            break;
        }
        if (type == mivType::INT) raw = static_cast<uint32_t>(r);
    } else {
        if ((ta != mivType::INT && ta != mivType::DEC) || (tb != mivType::INT && tb != mivType::DEC))
            return false;
        const double x = ta == mivType::INT ? static_cast<double>(a.GetInt()) : a.GetDec();
        const double y = tb == mivType::INT ? static_cast<double>(b.GetInt()) : b.GetDec();
        double d = 0.0;
        bool truth = false;
        bool compared = true;
        switch (op) {
        case mivOp::ADD: d = x + y, compared = false; break;
        case mivOp::SUB: d = x - y, compared = false; break;
        case mivOp::MULT: d = x * y, compared = false; break;
        case mivOp::DIV:
            if (y == 0.0) return false;
            d = x / y, compared = false;
            break;
        // As the general comparisons: "less or equal" is "less" or "equal".
        case mivOp::EQUAL: truth = x == y; break;
        case mivOp::N_EQUAL: truth = !(x == y); break;
        case mivOp::LESS: truth = x < y; break;
        case mivOp::GREAT: truth = y < x; break;
        case mivOp::LESS_EQ: truth = x < y || x == y; break;
        case mivOp::GREAT_EQ: truth = y < x || x == y; break;
        default: return false;
        }
        if (compared) {
            raw = truth ? 0xFFFFFFFFu : 0u;
        } else {
            type = mivType::DEC;
            raw = mivValue::FromDouble(d).raw;
        }
    }
    resultType = type;
    resultRaw = raw;
    return true;
}

// The truth of the fold of two operands (a on top) when it answers an
// INT: its value is not 0. False where mivFoldValues answers false or a
// DEC. A comparison of two INT gives its truth at once.
[[gnu::always_inline]] inline bool mivFoldTruth(uint32_t op, const mivObject& a, const mivObject& b,
                                                bool& truth) noexcept {
    if (a.GetType() == mivType::INT && b.GetType() == mivType::INT &&
        mivCompareInts(op, a.GetInt(), b.GetInt(), truth))
        return true;
    uint8_t type;
    uint64_t raw;
    if (!mivFoldValues(op, a, b, type, raw) || type != mivType::INT) return false;
    truth = static_cast<uint32_t>(raw) != 0;
    return true;
}

template <bool slotSeenEmpty = false>
[[gnu::always_inline]] inline bool mivFoldInPlace(mivObjectStack& stack, uint32_t op) noexcept {
    mivObject* run = stack.InPlaceRun<slotSeenEmpty>(3);
    if (run == nullptr) return false;
    const mivObject& mark = run[0];
    if (mark.GetType() != mivType::MARK || mark.GetUInt() != 0) return false;
    uint8_t type;
    uint64_t raw;
    if (!mivFoldValues(op, run[2], run[1], type, raw)) return false;
    stack.PopInPlace(2);
    mivObject::MakePlainAt(run, type, raw);  // the MARK owns nothing
    return true;
}

// END_OP over an intrinsic operator whose fold is done where the objects
// lie (mivFoldInPlace, mivFoldManyInPlace): the operator's own execution
// would fold and report nothing, and the fold cannot fail, so whether the
// operator leaves its stack first or last is not seen. False, with nothing
// changed, where END_OP must take its general way. The caller checks the
// nesting level the operator's execution would enter.
template <bool slotSeenEmpty = false>
[[gnu::always_inline]] inline bool mivEndOperationInPlace(mivObjectStack& operators, mivObjectStack& objects) noexcept {
    const mivObject* top = operators.InPlaceRun<slotSeenEmpty>(1);
    if (top == nullptr || top->GetType() != mivType::OPRI || top->QueryAction() != mivAction::EXINTR)
        return false;
    if (!mivFoldInPlace<slotSeenEmpty>(objects, top->GetUInt())) {
        // More than two operands (no MARK under the two top objects).
        const mivObject* run = objects.InPlaceRun<slotSeenEmpty>(3);
        if (run == nullptr || run[0].GetType() == mivType::MARK || !mivFoldManyInPlace(objects, top->GetUInt()))
            return false;
    }
    operators.PopInPlace(1);
    return true;
}
