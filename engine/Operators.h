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
#include "platform/String.h"

class mivObjectStack;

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
