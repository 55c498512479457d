// Field commands: a STR seen as fields separated by delimiter characters.
// 121 count, 122 replace a run of fields, 123 get a run, 124 find a field,
// 125 field start, 126 delete a run, 127 set the delimiter set.
//
// The delimiter set is command state of the application interpreter (codes
// 121..126 read it, 127 replaces it; one blank at first); each command
// builds a field string from the text on top of the stack and the set
// current at its call. No command fails on field numbers.
#include "commands/CommandFrame.h"
#include "commands/Commands.h"
#include "commands/AppInterpreter.h"
#include "engine/ObjectStack.h"
#include "foundation/FieldString.h"

namespace {


// The STR on top (it stays) as a field string with the current delimiters
// of the command `code`.
[[nodiscard]] mivResult TopFields(mivAppInterpreter& interpreter, uint32_t code, mivObject*& top,
                    qelFieldString& fields) {
    top = interpreter.GetObjectStack().Top();
    if (top == nullptr) return mivRC::EMPTY_STACK;
    if (top->GetType() != mivType::STR) return mivRC::BAD_OBJ_TYPE;
    fields = top->GetString();
    if (const auto* set = static_cast<const plat::String*>(interpreter.GetCommandState(code)))
        fields.delimiters = *set;
    return mivRC::SUCCESS;
}

}  // namespace

[[nodiscard]] mivResult mivCmdFieldCount(mivAppInterpreter& interpreter) {
    mivObject* top = nullptr;
    qelFieldString fields;
    const mivResult rc = TopFields(interpreter, 121, top, fields);
    if (rc != mivRC::SUCCESS) return rc;
    return mivPushInt(interpreter.GetObjectStack(), fields.CountFields());
}

[[nodiscard]] mivResult mivCmdFieldReplace(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    int32_t first = 0;
    int32_t count = 0;
    mivObject replacement;
    mivResult rc = mivPopInt(stack, first);
    if (rc == mivRC::SUCCESS) rc = mivPopInt(stack, count);
    if (rc == mivRC::SUCCESS) rc = mivPopTyped(stack, replacement, mivType::STR);
    if (rc != mivRC::SUCCESS) return rc;
    mivObject* top = nullptr;
    qelFieldString fields;
    if ((rc = TopFields(interpreter, 122, top, fields)) != mivRC::SUCCESS) return rc;
    if (fields.FieldStart(first) < 0) return mivRC::SUCCESS;
    fields.ReplaceFields(replacement.GetString(), first, count);
    top->GetString() = fields.Text();
    return mivRC::SUCCESS;
}

[[nodiscard]] mivResult mivCmdFieldGet(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    int32_t first = 0;
    int32_t count = 0;
    mivResult rc = mivPopInt(stack, first);
    if (rc == mivRC::SUCCESS) rc = mivPopInt(stack, count);
    if (rc != mivRC::SUCCESS) return rc;
    mivObject* top = nullptr;
    qelFieldString fields;
    if ((rc = TopFields(interpreter, 123, top, fields)) != mivRC::SUCCESS) return rc;
    mivObject result;
    result.SetString(mivCreate::STR, fields.GetFields(first, count).Text());
    return stack.Push(result);
}

[[nodiscard]] mivResult mivCmdFieldFind(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivObject wanted;
    mivResult rc = mivPopTyped(stack, wanted, mivType::STR);
    if (rc != mivRC::SUCCESS) return rc;
    mivObject* top = nullptr;
    qelFieldString fields;
    if ((rc = TopFields(interpreter, 124, top, fields)) != mivRC::SUCCESS) return rc;
    return mivPushInt(stack, fields.FindField(wanted.GetString()));
}

[[nodiscard]] mivResult mivCmdFieldPosition(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    int32_t n = 0;
    mivResult rc = mivPopInt(stack, n);
    if (rc != mivRC::SUCCESS) return rc;
    mivObject* top = nullptr;
    qelFieldString fields;
    if ((rc = TopFields(interpreter, 125, top, fields)) != mivRC::SUCCESS) return rc;
    return mivPushInt(stack, fields.FieldStart(n));
}

[[nodiscard]] mivResult mivCmdFieldDelete(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    int32_t count = 0;
    int32_t first = 0;
    mivResult rc = mivPopInt(stack, count);
    if (rc == mivRC::SUCCESS) rc = mivPopInt(stack, first);
    if (rc != mivRC::SUCCESS) return rc;
    mivObject* top = nullptr;
    qelFieldString fields;
    if ((rc = TopFields(interpreter, 126, top, fields)) != mivRC::SUCCESS) return rc;
    if (fields.FieldStart(first) < 0) return mivRC::SUCCESS;
    fields.RemoveFields(first, count);
    top->GetString() = fields.Text();
    return mivRC::SUCCESS;
}

[[nodiscard]] mivResult mivCmdSetFieldDelimiters(mivAppInterpreter& interpreter) {
    mivObject set;
    const mivResult rc = mivPopTyped(interpreter.GetObjectStack(), set, mivType::STR);
    if (rc != mivRC::SUCCESS) return rc;
    interpreter.SetCommandState(127, &set.GetString());
    return mivRC::SUCCESS;
}
