// Arithmetic, comparison and math commands: the operators as commands
// (100..105, 90..95), min and max (31, 32), absolute value (30), the sum,
// product and average of a sequence (33..35), the modulo with the divisor's
// sign (36) and the math functions (40..51).
//
// In every two-operand command the object that was on top is the left
// operand: with B pushed before A the command computes A op B.
#include <cmath>

#include "commands/CommandFrame.h"
#include "commands/Commands.h"
#include "engine/Operators.h"

namespace {

using Operator = mivResult (mivObject::*)(mivObject&, mivObject&);


// Pops A and B, sets A to A op B and pushes it.
[[nodiscard]] mivResult RunOperator(mivAppInterpreter& interpreter, Operator op) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivObject a;
    mivObject b;
    mivResult rc = stack.Pop(a);
    if (rc == mivRC::SUCCESS) rc = stack.Pop(b);
    if (rc == mivRC::SUCCESS) rc = (a.*op)(a, b);
    if (rc == mivRC::SUCCESS) rc = stack.Push(a);
    return rc;
}

// Pops A and B and evaluates the comparison A op B.
[[nodiscard]] mivResult PopAndCompare(mivObjectStack& stack, uint32_t op, mivObject& a, mivObject& b,
                        bool& truth) {
    mivResult rc = stack.Pop(a);
    if (rc == mivRC::SUCCESS) rc = stack.Pop(b);
    if (rc == mivRC::SUCCESS) rc = mivCompareObjects(op, a, b, truth);
    return rc;
}

// Pushes INT -1 or 0 for the comparison A op B.
[[nodiscard]] mivResult RunComparison(mivAppInterpreter& interpreter, uint32_t op) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivObject a;
    mivObject b;
    bool truth = false;
    mivResult rc = PopAndCompare(stack, op, a, b, truth);
    if (rc == mivRC::SUCCESS) rc = mivPushInt(stack, truth ? -1 : 0);
    return rc;
}

// Pushes A when A op B holds, otherwise B.
[[nodiscard]] mivResult RunChoice(mivAppInterpreter& interpreter, uint32_t op) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivObject a;
    mivObject b;
    bool truth = false;
    mivResult rc = PopAndCompare(stack, op, a, b, truth);
    if (rc == mivRC::SUCCESS) rc = stack.Push(truth ? a : b);
    return rc;
}

bool IsContainer(uint8_t type) {
    return type == mivType::SEQ || type == mivType::PROC || type == mivType::DICT ||
           type == mivType::MEM;
}

// An operand of the fold over a sequence. The operators change container
// operands in place, so containers are duplicated: the sequence that is
// summed keeps its elements as they were.
[[nodiscard]] mivResult TakeOperand(mivObject& target, const mivObject& element) {
    if (IsContainer(element.GetType())) return target.DeepCopy(element);
    target = element;
    return mivRC::SUCCESS;
}

// Folds the operator over the elements of a popped SEQ, the accumulator as
// left operand; count receives the number of elements (0: nothing folded).
[[nodiscard]] mivResult FoldSequence(mivObjectStack& stack, Operator op, bool numbersOnly, mivObject& accumulator,
                       int32_t& count) {
    mivObject sequenceObject;
    mivResult rc = mivPopTyped(stack, sequenceObject, mivType::SEQ);
    if (rc != mivRC::SUCCESS) return rc;
    const mivSequence& sequence = *sequenceObject.GetSequence();
    count = sequence.GetCount();
    if (count == 0) return mivRC::SUCCESS;
    if (numbersOnly) {
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t type = sequence.At(i)->GetType();
            if (type != mivType::INT && type != mivType::DEC) return mivRC::BAD_OBJ_TYPE;
        }
    }
    if ((rc = TakeOperand(accumulator, *sequence.At(0))) != mivRC::SUCCESS) return rc;
    for (int32_t i = 1; i < count; ++i) {
        mivObject operand;
        if ((rc = TakeOperand(operand, *sequence.At(i))) != mivRC::SUCCESS) return rc;
        if ((rc = (accumulator.*op)(accumulator, operand)) != mivRC::SUCCESS) return rc;
    }
    return mivRC::SUCCESS;
}

[[nodiscard]] mivResult RunFold(mivAppInterpreter& interpreter, Operator op) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivObject accumulator;
    int32_t count = 0;
    mivResult rc = FoldSequence(stack, op, false, accumulator, count);
    if (rc == mivRC::SUCCESS && count > 0) rc = stack.Push(accumulator);
    return rc;
}

double AsDouble(const mivObject& object) {
    return object.GetType() == mivType::INT ? static_cast<double>(object.GetInt())
                                            : object.GetDec();
}

// Commands 40..51: y = f(x) pushed as DEC. With decOnly the argument is
// popped and must be a DEC; otherwise an INT or DEC is checked on top before
// it is popped. A result that is not finite gives BAD_OBJ_VAL.
[[nodiscard]] mivResult RunFunction(mivAppInterpreter& interpreter, double (*function)(double), bool decOnly) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivObject argument;
    mivResult rc;
    if (decOnly) {
        rc = mivPopTyped(stack, argument, mivType::DEC);
    } else {
        uint8_t type = 0;
        rc = mivPeekType(stack, type);
        if (rc == mivRC::SUCCESS && type != mivType::INT && type != mivType::DEC)
            rc = mivRC::BAD_OBJ_TYPE;
        if (rc == mivRC::SUCCESS) rc = stack.Pop(argument);
    }
    if (rc != mivRC::SUCCESS) return rc;
    const double y = function(AsDouble(argument));
    if (!std::isfinite(y)) return mivRC::BAD_OBJ_VAL;
    return mivPushDec(stack, y);
}

}  // namespace

// --- arithmetic (100..105) ---
[[nodiscard]] mivResult mivCmdAdd(mivAppInterpreter& interpreter) { return RunOperator(interpreter, &mivObject::Add); }
[[nodiscard]] mivResult mivCmdSub(mivAppInterpreter& interpreter) {
    return RunOperator(interpreter, &mivObject::Subtract);
}
[[nodiscard]] mivResult mivCmdMult(mivAppInterpreter& interpreter) {
    return RunOperator(interpreter, &mivObject::Multiply);
}
[[nodiscard]] mivResult mivCmdDiv(mivAppInterpreter& interpreter) {
    return RunOperator(interpreter, &mivObject::Divide);
}
[[nodiscard]] mivResult mivCmdPower(mivAppInterpreter& interpreter) {
    return RunOperator(interpreter, &mivObject::Power);
}
[[nodiscard]] mivResult mivCmdCombine(mivAppInterpreter& interpreter) {
    return RunOperator(interpreter, &mivObject::Combine);
}

// --- comparisons (90..95) ---
[[nodiscard]] mivResult mivCmdIsEqual(mivAppInterpreter& interpreter) {
    return RunComparison(interpreter, mivOp::EQUAL);
}
[[nodiscard]] mivResult mivCmdIsNotEqual(mivAppInterpreter& interpreter) {
    return RunComparison(interpreter, mivOp::N_EQUAL);
}
[[nodiscard]] mivResult mivCmdIsLess(mivAppInterpreter& interpreter) {
    return RunComparison(interpreter, mivOp::LESS);
}
[[nodiscard]] mivResult mivCmdIsLessEqual(mivAppInterpreter& interpreter) {
    return RunComparison(interpreter, mivOp::LESS_EQ);
}
[[nodiscard]] mivResult mivCmdIsGreater(mivAppInterpreter& interpreter) {
    return RunComparison(interpreter, mivOp::GREAT);
}
[[nodiscard]] mivResult mivCmdIsGreaterEqual(mivAppInterpreter& interpreter) {
    return RunComparison(interpreter, mivOp::GREAT_EQ);
}

// --- values (30..36) ---
[[nodiscard]] mivResult mivCmdMin(mivAppInterpreter& interpreter) { return RunChoice(interpreter, mivOp::LESS); }
[[nodiscard]] mivResult mivCmdMax(mivAppInterpreter& interpreter) { return RunChoice(interpreter, mivOp::GREAT); }

// 30: the INT or DEC on top becomes its absolute value in place (an INT by
// 32-bit negation: -2147483648 stays).
[[nodiscard]] mivResult mivCmdAbs(mivAppInterpreter& interpreter) {
    mivObject* top = interpreter.GetObjectStack().Top();
    if (top == nullptr) return mivRC::EMPTY_STACK;
    if (top->GetType() == mivType::INT) {
        top->SetValue(mivValue(mivMagnitude(top->GetInt())));
    } else if (top->GetType() == mivType::DEC) {
        top->StoreDec(std::fabs(top->GetDec()));
    } else {
        return mivRC::BAD_OBJ_TYPE;
    }
    return mivRC::SUCCESS;
}

[[nodiscard]] mivResult mivCmdSeqSum(mivAppInterpreter& interpreter) {
    return RunFold(interpreter, &mivObject::Add);
}
[[nodiscard]] mivResult mivCmdSeqProduct(mivAppInterpreter& interpreter) {
    return RunFold(interpreter, &mivObject::Multiply);
}

// 35: the average of a SEQ of INT and DEC as a DEC (the sum as command 33
// makes it, so an all-INT sum wraps at 32 bits).
[[nodiscard]] mivResult mivCmdSeqAverage(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivObject sum;
    int32_t count = 0;
    const mivResult rc = FoldSequence(stack, &mivObject::Add, true, sum, count);
    if (rc != mivRC::SUCCESS || count == 0) return rc;
    return mivPushDec(stack, AsDouble(sum) / static_cast<double>(count));
}

// 36: pops INT a (on top) and INT b; pushes a modulo b with the sign of b.
// b = -2147483648 is taken with its full magnitude 2^31.
[[nodiscard]] mivResult mivCmdModulo(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    int32_t a = 0;
    int32_t b = 0;
    mivResult rc = mivPopInt(stack, a);
    if (rc == mivRC::SUCCESS) rc = mivPopInt(stack, b);
    if (rc != mivRC::SUCCESS) return rc;
    if (b == 0) return mivRC::BAD_OBJ_VAL;
    const int64_t m = b < 0 ? -static_cast<int64_t>(b) : static_cast<int64_t>(b);
    const int64_t r = ((static_cast<int64_t>(a) % m) + m) % m;
    return mivPushInt(stack, static_cast<int32_t>(b > 0 ? r : -r));
}

// --- math functions (40..51) ---
[[nodiscard]] mivResult mivCmdSin(mivAppInterpreter& i) {
    return RunFunction(i, [](double x) { return std::sin(x); }, false);
}
[[nodiscard]] mivResult mivCmdCos(mivAppInterpreter& i) {
    return RunFunction(i, [](double x) { return std::cos(x); }, false);
}
[[nodiscard]] mivResult mivCmdTan(mivAppInterpreter& i) {
    return RunFunction(i, [](double x) { return std::tan(x); }, false);
}
[[nodiscard]] mivResult mivCmdSinh(mivAppInterpreter& i) {
    return RunFunction(i, [](double x) { return std::sinh(x); }, false);
}
[[nodiscard]] mivResult mivCmdCosh(mivAppInterpreter& i) {
    return RunFunction(i, [](double x) { return std::cosh(x); }, false);
}
[[nodiscard]] mivResult mivCmdTanh(mivAppInterpreter& i) {
    return RunFunction(i, [](double x) { return std::tanh(x); }, false);
}
[[nodiscard]] mivResult mivCmdAsin(mivAppInterpreter& i) {
    return RunFunction(i, [](double x) { return std::asin(x); }, true);
}
[[nodiscard]] mivResult mivCmdAcos(mivAppInterpreter& i) {
    return RunFunction(i, [](double x) { return std::acos(x); }, true);
}
[[nodiscard]] mivResult mivCmdAtan(mivAppInterpreter& i) {
    return RunFunction(i, [](double x) { return std::atan(x); }, true);
}
[[nodiscard]] mivResult mivCmdLog(mivAppInterpreter& i) {
    return RunFunction(i, [](double x) { return std::log(x); }, false);
}
[[nodiscard]] mivResult mivCmdLog10(mivAppInterpreter& i) {
    return RunFunction(i, [](double x) { return std::log10(x); }, false);
}
[[nodiscard]] mivResult mivCmdSqrt(mivAppInterpreter& i) {
    return RunFunction(i, [](double x) { return std::sqrt(x); }, false);
}
