// The intrinsic commands 100..147: building sequences, procedures and
// dictionaries, the stack commands, conditions, switches and loops, the
// control codes, and the action and attached-procedure commands.
//
// Arguments are popped from the object stack, the first listed from the
// top; a failing pop ends the command with its code and a popped object of
// the wrong type with BAD_OBJ_TYPE. Nothing popped is put back.
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>

#include "engine/Control.h"
#include "engine/DebugSlot.h"
#include "engine/Dictionary.h"
#include "engine/Interpreter.h"
#include "engine/ObjectStack.h"
#include "engine/Operators.h"
#include "engine/Sequence.h"
#include "engine/StackArgs.h"
#include "engine/ThreadedBody.h"
#include "foundation/TextBuffer.h"

namespace {

using namespace mivIntrinsic;

// --- argument helpers ---


// The code of a loop body: BREAK ends the loop with SUCCESS.
inline bool EndsLoop(mivResult result, mivResult& out) {
    if (result == mivRC::SUCCESS) return false;
    out = result == mivRC::BREAK ? mivRC::SUCCESS : result;
    return true;
}

// --- 101, 103 END_SEQ, END_PROC ---

// Runs of at least this many objects above the mark may become the new
// sequence's storage in place (smaller ones are copied in one move).
constexpr int32_t kHandOverRun = 4096;

[[nodiscard]] mivResult EndSequence(mivInterpreter& in, bool procedure) {
    mivObjectStack& stack = in.GetObjectStack();
    const int32_t depth = stack.FindMark(0);
    if (depth == 0) {
        // FindMark answers 0 both for a MARK 0 on top and for none at all.
        // Without a mark, an unrelated object would be taken for it.
        const mivObject* top = stack.Top();
        if (top == nullptr) return mivRC::EMPTY_STACK;
        if (top->GetType() != mivType::MARK || top->GetUInt() != 0)
            return procedure ? mivRC::BAD_END_PROC_BRAK : mivRC::BAD_END_SEQ_BRAK;
    }
    mivObject made;
    made.Set(procedure ? mivCreate::PROC : mivCreate::SEQ,
             mivValue(static_cast<uint32_t>(depth)));
    mivSequence* sequence = made.GetSequence();
    mivObject* run = stack.TopRun(static_cast<uint32_t>(depth));
    // A large run that is most of the stack becomes the sequence's storage
    // where it lies (the stack keeps what is below it), so that the gathered
    // objects are never held twice.
    mivObject* block = nullptr;
    if (run != nullptr && depth >= kHandOverRun &&
        (block = stack.HandOverTop(static_cast<uint32_t>(depth))) != nullptr) {
        sequence->AdoptRun(block, depth);  // the sequence was just made: empty
    } else if (run != nullptr && stack.InPlaceReady() && sequence->MoveInRun(run, depth)) {
        // Their bytes moved in at once: the stack drops them as they are.
        stack.PopInPlace(static_cast<uint32_t>(depth));
    } else {
        if (run != nullptr) {
            // The objects above the mark lie in one block: moved in from there.
            for (int32_t i = 0; i < depth; ++i) sequence->MoveIn(run[i]);
        } else {
            for (int32_t depthAt = depth - 1; depthAt >= 0; --depthAt)
                sequence->MoveIn(*stack.At(depthAt));
        }
        // They are NIL now: nothing to destroy.
        if (!stack.DiscardTopPlain(static_cast<uint32_t>(depth))) stack.Truncate(depth);
    }
    mivResult result = stack.Drop();  // the mark
    if (result != mivRC::SUCCESS) return result;
    if (procedure) sequence->Compact();
    return stack.Push(made);
}

// --- 106, 107 ASN_DICT_ITEM, NEW_DICT_ITEM ---

[[nodiscard]] [[gnu::noinline]] mivResult DictItem(mivInterpreter& in, bool assign) {
    mivObjectStack& stack = in.GetObjectStack();
    mivObject name;
    mivResult result = mivPopTyped(stack, name, mivType::STR);
    if (result != mivRC::SUCCESS) return result;
    mivObject value;
    result = stack.Pop(value);
    if (result != mivRC::SUCCESS) return result;
    mivDictStack& dicts = in.GetDictStack();
    if (assign) {
        mivDictEntry* entry = mivDebugSlot == nullptr
                                  ? in.FindNameEntry(name.GetString())
                                  : dicts.FindDictEntry(in.NameKeyOf(name.GetString()));
        if (entry != nullptr) {
            entry->object.TakeFrom(value);
            return mivRC::SUCCESS;
        }
    }
    const mivObject* top = dicts.Top();
    // Without a dictionary there is nowhere to add to.
    if (top == nullptr) return mivRC::EMPTY_STACK;
    if (top->GetType() != mivType::DICT) return mivRC::BAD_OBJ_TYPE;
    // The entry shares the popped name's text (no copy of its characters).
    top->GetDictionary()->AddMovedShared(name.GetString(), value);
    return mivRC::SUCCESS;
}

// --- 105 END_OP ---

// The operator on top of the operator stack runs (on the object stack).
[[nodiscard]] [[gnu::noinline]] mivResult EndOperation(mivInterpreter& in) {
    mivObject op;
    const mivResult result = in.GetOperatorStack().Pop(op);
    if (result != mivRC::SUCCESS) return result;
    return op.Execute(in);
}

// --- 108 NEW_DICT ---

[[nodiscard]] mivResult NewDict(mivInterpreter& in) {
    mivObjectStack& stack = in.GetObjectStack();
    mivObject name;
    mivResult result = mivPopTyped(stack, name, mivType::STR);
    if (result != mivRC::SUCCESS) return result;
    int32_t capacity = 0;
    result = mivPopCount(stack, capacity);
    if (result != mivRC::SUCCESS) return result;
    return in.PushNewDictionary(capacity, name.GetString());
}

// --- 109 NEG, 137 NOT ---

[[nodiscard]] mivResult Negate(mivInterpreter& in) {
    mivObject* top = in.GetObjectStack().Top();
    if (top == nullptr) return mivRC::EMPTY_STACK;
    if (top->GetType() == mivType::INT) {
        top->SetValue(mivValue(mivWrapNeg(top->GetInt())));
        return mivRC::SUCCESS;
    }
    if (top->GetType() == mivType::DEC) {
        top->StoreDec(-top->GetDec());
        return mivRC::SUCCESS;
    }
    return mivRC::BAD_OBJ_TYPE;
}

[[nodiscard]] mivResult Not(mivInterpreter& in) {
    mivObject* top = in.GetObjectStack().Top();
    if (top == nullptr) return mivRC::EMPTY_STACK;
    if (top->GetType() != mivType::INT) return mivRC::BAD_OBJ_TYPE;
    top->SetValue(mivValue(~top->GetUInt()));
    return mivRC::SUCCESS;
}

// --- 110 POP ---

[[nodiscard]] [[gnu::noinline]] mivResult DropGeneral(mivObjectStack& stack) { return stack.Drop(); }

// --- 113 COPY_TOP ---

[[nodiscard]] mivResult CopyTopToObjects(mivInterpreter& in) {
    const mivObject* top = in.GetCurrentStack().Top();
    if (top == nullptr) return mivRC::EMPTY_STACK;
    // The copy of an object that owns nothing is its bytes.
    if (!top->HasPayload() && in.GetObjectStack().TryPushPlainCopy(*top) != nullptr)
        return mivRC::SUCCESS;
    mivObject copy;
    copy = *top;
    return in.GetObjectStack().Push(copy);
}

// --- 114, 115, 117, 119 COPY, COPY_ANY, ROLL, CLEAR ---

[[nodiscard]] [[gnu::noinline]] mivResult CopyN(mivInterpreter& in, bool any) {
    int32_t n = 0;
    const mivResult result = mivPopCount(in.GetObjectStack(), n);
    if (result != mivRC::SUCCESS) return result;
    return any ? in.GetCurrentStack().CopyAt(n) : in.GetCurrentStack().CopyTop(n);
}

[[nodiscard]] mivResult Roll(mivInterpreter& in) {
    mivObjectStack& stack = in.GetObjectStack();
    int32_t k = 0;
    int32_t n = 0;
    mivResult result = mivPopInt(stack, k);
    if (result != mivRC::SUCCESS) return result;
    result = mivPopCount(stack, n);
    if (result != mivRC::SUCCESS) return result;
    return in.GetCurrentStack().Roll(n, k);
}

[[nodiscard]] mivResult ClearN(mivInterpreter& in) {
    int32_t n = 0;
    const mivResult result = mivPopCount(in.GetObjectStack(), n);
    if (result != mivRC::SUCCESS) return result;
    mivObjectStack& stack = in.GetCurrentStack();
    if (&stack == &in.GetDictStack() && mivDebugSlot == nullptr && stack.InPlaceReady()) {
        // The n top dictionaries taken off one by one, as POP takes them
        // (the names bound before their pushes are bound again).
        for (int32_t i = 0; i < n && stack.GetCount() > 0; ++i) in.DropTopDictionary();
        return mivRC::SUCCESS;
    }
    stack.Truncate(n);
    return mivRC::SUCCESS;
}

// --- 116 COPY_REL ---

[[nodiscard]] mivResult CopyRelative(mivInterpreter& in) {
    mivObjectStack& stack = in.GetObjectStack();
    int32_t m = 0;
    int32_t k = 0;
    mivResult result = mivPopInt(stack, m);
    if (result != mivRC::SUCCESS) return result;
    result = mivPopInt(stack, k);
    if (result != mivRC::SUCCESS) return result;
    if (m < -1) return mivRC::BAD_OBJ_VAL;
    const int64_t base = m >= 0 ? stack.FindMark(static_cast<uint32_t>(m)) : stack.GetCount();
    if (-static_cast<int64_t>(k) > base) return mivRC::BAD_OBJ_VAL;
    if (m == -1 && k >= 0) return mivRC::BAD_OBJ_VAL;
    const int64_t n = base + k + 1;
    if (n > stack.GetCount()) return mivRC::FEW_STACK_ARGS;
    return stack.CopyAt(static_cast<int32_t>(n));
}

// --- 120 CNT_TO_MARK ---

[[nodiscard]] mivResult CountToMark(mivInterpreter& in) {
    mivObjectStack& stack = in.GetObjectStack();
    int32_t v = 0;
    const mivResult result = mivPopInt(stack, v);
    if (result != mivRC::SUCCESS) return result;
    if (v < 0 || v > 7) return mivRC::BAD_OBJ_VAL;
    return mivPushInt(stack, stack.FindMark(static_cast<uint32_t>(v)));
}

// --- 121, 147 GET_TYPE, GET_CUR_ACT ---

[[nodiscard]] mivResult PushTopByte(mivInterpreter& in, bool action) {
    const mivObject* top = in.GetCurrentStack().Top();
    if (top == nullptr) return mivRC::EMPTY_STACK;
    return mivPushInt(in.GetObjectStack(), action ? top->QueryAction() : top->GetType());
}

// --- 122 CUSTOM, 124 SET_STACK, 125 EXEC ---

[[nodiscard]] mivResult Custom(mivInterpreter& in) {
    int32_t code = 0;
    const mivResult result = mivPopInt(in.GetObjectStack(), code);
    if (result != mivRC::SUCCESS) return result;
    return in.ExecuteCustom(static_cast<uint32_t>(code));
}

[[nodiscard]] mivResult SetStack(mivInterpreter& in) {
    int32_t id = 0;
    const mivResult result = mivPopInt(in.GetObjectStack(), id);
    if (result != mivRC::SUCCESS) return result;
    return in.SetCurrentStack(id) ? mivRC::SUCCESS : mivRC::BAD_OBJ_VAL;
}


// --- 126 IF_THEN, 127 SWITCH: control commands (engine/Control.h) ---

// --- 128..133 loops ---






// --- 138..141 attached procedures ---

[[nodiscard]] mivResult NewAttachedProc(mivInterpreter& in, mivSequence& table) {
    mivObject x;
    const mivResult result = in.GetObjectStack().Pop(x);
    if (result != mivRC::SUCCESS) return result;
    table.MoveIn(x);
    return mivPushInt(in.GetObjectStack(), table.GetCount());
}

[[nodiscard]] mivResult SetAttachedProc(mivInterpreter& in, bool tableB) {
    int32_t n = 0;
    const mivResult result = mivPopInt(in.GetObjectStack(), n);
    if (result != mivRC::SUCCESS) return result;
    mivObject* top = in.GetObjectStack().Top();
    if (top == nullptr) return mivRC::EMPTY_STACK;
    const uint16_t index = mivItemAsFlag(static_cast<uint32_t>(n));
    const uint16_t pair = top->GetAttachedProcs();
    top->SetAttachedProcs(tableB ? static_cast<uint16_t>((pair & 0x00FFu) | (index << 8))
                                 : static_cast<uint16_t>((pair & 0xFF00u) | index));
    return mivRC::SUCCESS;
}

// --- 142, 143 GET, PUT ---

[[nodiscard]] [[gnu::noinline]] mivResult Get(mivInterpreter& in) {
    mivObjectStack& stack = in.GetObjectStack();
    int32_t i = 0;
    mivResult result = mivPopInt(stack, i);
    if (result != mivRC::SUCCESS) return result;
    mivSequence* sequence = nullptr;
    if ((result = mivPeekSequence(stack, sequence)) != mivRC::SUCCESS) return result;
    const mivSequence& s = *sequence;
    mivObject value;
    if (i >= 1 && i <= s.GetCount())
        value = *s.At(i - 1);
    else
        value.Set(mivCreate::NUL, mivValue(0u));
    return stack.Push(value);
}

[[nodiscard]] [[gnu::noinline]] mivResult Put(mivInterpreter& in) {
    mivObjectStack& stack = in.GetObjectStack();
    int32_t i = 0;
    mivResult result = mivPopInt(stack, i);
    if (result != mivRC::SUCCESS) return result;
    mivObject value;
    if ((result = stack.Pop(value)) != mivRC::SUCCESS) return result;
    mivSequence* sequence = nullptr;
    if ((result = mivPeekSequence(stack, sequence)) != mivRC::SUCCESS) return result;
    mivSequence& s = *sequence;
    if (i >= 1 && i <= s.GetCount()) s.EditAt(i - 1)->TakeFrom(value);
    return mivRC::SUCCESS;
}

// --- 144 SIZE ---

[[nodiscard]] mivResult Size(mivInterpreter& in) {
    mivObjectStack& stack = in.GetObjectStack();
    const mivObject* top = stack.Top();
    if (top == nullptr) return mivRC::EMPTY_STACK;
    int64_t size = 0;
    switch (top->GetType()) {
    case mivType::STR: size = 2 * static_cast<int64_t>(top->GetString().GetLength()); break;
    case mivType::SEQ:
    case mivType::PROC: size = top->GetSequence()->GetCount(); break;
    case mivType::DICT: size = top->GetDictionary()->GetCount(); break;
    case mivType::MEM: size = top->GetTextBuffer()->GetLength(); break;
    default: return mivRC::BAD_OBJ_TYPE;
    }
    return mivPushInt(stack, static_cast<int32_t>(static_cast<uint32_t>(size)));
}

// --- 145 TRUNC ---

[[nodiscard]] mivResult Trunc(mivInterpreter& in) {
    mivObjectStack& stack = in.GetObjectStack();
    mivObject* top = stack.Top();
    if (top == nullptr) return mivRC::EMPTY_STACK;
    switch (top->GetType()) {
    case mivType::INT: return mivRC::SUCCESS;
    case mivType::STR: {
        plat::String& text = top->GetString();
        int length = text.GetLength();
        while (length > 0 && text[length - 1] == u' ') --length;
        // A new string: other objects that share the text keep theirs.
        if (length != text.GetLength()) text = text.Left(length);
        return mivRC::SUCCESS;
    }
    case mivType::DEC: {
        const double d = top->GetDec();
        mivObject replacement;
        if (d >= -2147483648.0 && d <= 2147483647.0) {
            replacement.Set(mivCreate::INT, mivValue(static_cast<int32_t>(d)));
        } else {
            double whole = 0.0;
            std::modf(d, &whole);
            replacement.Set(mivCreate::DEC, mivValue(&whole));
        }
        const mivResult result = stack.Drop();
        if (result != mivRC::SUCCESS) return result;
        return stack.Push(replacement);
    }
    default: return mivRC::BAD_OBJ_TYPE;
    }
}

// --- 146 SET_CUR_ACT ---

[[nodiscard]] mivResult SetCurrentAction(mivInterpreter& in) {
    int32_t a = 0;
    const mivResult result = mivPopInt(in.GetObjectStack(), a);
    if (result != mivRC::SUCCESS) return result;
    mivObject* top = in.GetCurrentStack().Top();
    if (top == nullptr) return mivRC::EMPTY_STACK;
    const uint8_t action = mivItemAsFlag(static_cast<uint32_t>(a));
    if (mivCheckAction(action, top->GetType()) != mivRC::SUCCESS) return mivRC::BAD_OBJ_VAL;
    top->StoreAction(action);
    return mivRC::SUCCESS;
}

}  // namespace

[[nodiscard]] mivResult mivCheckAction(uint8_t action, uint8_t type) {
    using namespace mivAction;
    if (type == mivType::NIL || type > mivType::LAST_BUILTIN)
        return mivGetCustomTypeHandler().CheckAction(action, type) == mivRC::SUCCESS
                   ? mivRC::SUCCESS
                   : mivRC::BAD_OBJ_VAL;
    if (action == NOMACT || action > DESTRY) return mivRC::BAD_OBJ_VAL;  // EXCUST too
    // Bit a set: action a is allowed.
    uint32_t allowed = 0;
    const auto bit = [](uint8_t a) { return 1u << a; };
    switch (type) {
    case mivType::STR: allowed = bit(EXDICT) | bit(POBSTK) | bit(DESTRY); break;
    case mivType::SEQ:
    case mivType::PROC: allowed = bit(EXMEBS) | bit(POBSTK) | bit(DESTRY); break;
    case mivType::CMD:
    case mivType::CMDL: allowed = bit(EXINTR) | bit(EXDICT) | bit(POBSTK) | bit(DESTRY); break;
    case mivType::CMDI:
    case mivType::EXE: allowed = bit(EXINTR) | bit(POBSTK) | bit(DESTRY); break;
    case mivType::OPR:
    case mivType::OPRL:
        allowed = bit(EXINTR) | bit(EXDICT) | bit(POBSTK) | bit(POPSTK) | bit(DESTRY);
        break;
    case mivType::OPRI: allowed = bit(EXINTR) | bit(POBSTK) | bit(POPSTK) | bit(DESTRY); break;
    case mivType::DICT: allowed = bit(POBSTK) | bit(PDKSTK) | bit(DESTRY); break;
    default: allowed = bit(POBSTK) | bit(DESTRY); break;  // INT, DEC, MARK, MEM, NULL
    }
    return (allowed & bit(action)) != 0 ? mivRC::SUCCESS : mivRC::BAD_OBJ_VAL;
}

namespace {

// --- one handler per intrinsic, named after it ---

[[nodiscard]] mivResult Intrinsic_START_SEQ(mivInterpreter& in) {
    return mivPushMark(in.GetObjectStack(), 0);
}
[[nodiscard]] mivResult Intrinsic_END_SEQ(mivInterpreter& in) {
    return EndSequence(in, false);
}
[[nodiscard]] mivResult Intrinsic_START_PROC(mivInterpreter& in) {
    return mivPushMark(in.GetObjectStack(), 0);
}
[[nodiscard]] mivResult Intrinsic_END_PROC(mivInterpreter& in) {
    return EndSequence(in, true);
}
[[nodiscard]] mivResult Intrinsic_START_OP(mivInterpreter& in) {
    return mivPushMark(in.GetObjectStack(), 0);
}
[[nodiscard]] mivResult Intrinsic_END_OP(mivInterpreter& in) {
    // The operator's own execution would enter one nesting level: the
    // bound is checked here too.
    if (in.DepthRoom() > 0 && mivEndOperationInPlace(in.GetOperatorStack(), in.GetObjectStack()))
        return mivRC::SUCCESS;
    return EndOperation(in);
}
[[nodiscard]] mivResult Intrinsic_ASN_DICT_ITEM(mivInterpreter& in) {
    // The commonest assignment, done where the objects lie: a STR name on
    // top whose entry exists (looked up before anything moves; the look-up
    // reads no stack object but the name). The two objects leave the stack
    // first, then the value moves into the entry and the name is released,
    // as DictItem does it.
    mivObjectStack& stack = in.GetObjectStack();
    if (mivObject* run = stack.InPlaceRun(2)) {
        if (run[1].GetType() == mivType::STR) {
            if (mivDictEntry* entry = in.FindNameEntry(run[1].GetString())) {
                // The name's text moves out as its bytes (its slot is
                // dropped without destruction) and is released last.
                alignas(plat::String) unsigned char name[sizeof(plat::String)];
                std::memcpy(name, static_cast<const void*>(&run[1].GetString()), sizeof name);
                stack.PopInPlace(2);
                // run[0]'s bytes are still there; its slot is not read again.
                entry->object.TakeDroppedBytes(run[0]);
                std::launder(reinterpret_cast<plat::String*>(name))->~String();
                return mivRC::SUCCESS;
            } else if (mivDebugSlot == nullptr) {
                // No entry: the name is added to the top dictionary, as
                // DictItem's look-up, which would find none again (the
                // pops change no dictionary), would leave it.
                return DictItem(in, false);
            }
        }
    }
    return DictItem(in, true);
}
[[nodiscard]] mivResult Intrinsic_NEW_DICT_ITEM(mivInterpreter& in) {
    return DictItem(in, false);
}
[[nodiscard]] mivResult Intrinsic_NEW_DICT(mivInterpreter& in) {
    return NewDict(in);
}
[[nodiscard]] mivResult Intrinsic_NEG(mivInterpreter& in) {
    return Negate(in);
}
[[nodiscard]] mivResult Intrinsic_POP(mivInterpreter& in) {
    mivObjectStack& stack = in.GetCurrentStack();
    if (stack.TryDropPlain()) return mivRC::SUCCESS;
    // The top dictionary taken off: the names bound before its push are
    // bound again (mivInterpreter::DropTopDictionary).
    if (&stack == &in.GetDictStack() && mivDebugSlot == nullptr && stack.InPlaceReady() && stack.GetCount() > 0) {
        in.DropTopDictionary();
        return mivRC::SUCCESS;
    }
    // A sequence or body that another reference keeps (a list pushed from a
    // name, an append's result): its count taken down where it lies, as the
    // general pop releases it (nothing is destroyed, so nothing else runs).
    if (&stack != &in.GetDictStack()) {
        if (mivObject* top = stack.InPlaceRun(1);
            top != nullptr && (top->GetType() == mivType::SEQ || top->GetType() == mivType::PROC) &&
            top->GetSequence() != nullptr && top->GetSequence()->GetRefCount() > 1) {
            stack.PopInPlace(1);
            top->Clear();  // (the bytes are still in the slot)
            return mivRC::SUCCESS;
        }
    }
    return DropGeneral(stack);
}
[[nodiscard]] mivResult Intrinsic_SWAP(mivInterpreter& in) {
    return in.GetCurrentStack().Swap();
}
[[nodiscard]] mivResult Intrinsic_DUP_TOP(mivInterpreter& in) {
    return in.GetCurrentStack().DupTop();
}
[[nodiscard]] mivResult Intrinsic_COPY_TOP(mivInterpreter& in) {
    return CopyTopToObjects(in);
}
[[nodiscard]] mivResult Intrinsic_COPY(mivInterpreter& in) {
    return CopyN(in, false);
}
[[nodiscard]] mivResult Intrinsic_COPY_ANY(mivInterpreter& in) {
    // On the object stack, done where the objects lie: the count on top is
    // replaced by the copy (the count's pop and the copy's push leave the
    // stack as high as before).
    mivObjectStack& stack = in.GetObjectStack();
    if (&in.GetCurrentStack() == &stack) {
        if (mivObject* top = stack.InPlaceRun(1)) {
            if (top->GetType() == mivType::INT) {
                const int32_t n = top->GetInt();
                if (n > 0 && n < stack.GetCount()) {
                    *top = *stack.At(n);  // the INT owns nothing
                    return mivRC::SUCCESS;
                }
            }
        }
    }
    return CopyN(in, true);
}
[[nodiscard]] mivResult Intrinsic_COPY_REL(mivInterpreter& in) {
    return CopyRelative(in);
}
[[nodiscard]] mivResult Intrinsic_ROLL(mivInterpreter& in) {
    return Roll(in);
}
[[nodiscard]] mivResult Intrinsic_COUNT(mivInterpreter& in) {
    return mivPushInt(in.GetObjectStack(), in.GetCurrentStack().GetCount());
}
[[nodiscard]] mivResult Intrinsic_CLEAR(mivInterpreter& in) {
    return ClearN(in);
}
[[nodiscard]] mivResult Intrinsic_CNT_TO_MARK(mivInterpreter& in) {
    return CountToMark(in);
}
[[nodiscard]] mivResult Intrinsic_GET_TYPE(mivInterpreter& in) {
    return PushTopByte(in, false);
}
[[nodiscard]] mivResult Intrinsic_CUSTOM(mivInterpreter& in) {
    return Custom(in);
}
[[nodiscard]] mivResult Intrinsic_ASK_STACK(mivInterpreter& in) {
    return mivPushInt(in.GetObjectStack(), in.GetCurrentStackId());
}
[[nodiscard]] mivResult Intrinsic_SET_STACK(mivInterpreter& in) {
    return SetStack(in);
}
[[nodiscard]] mivResult Intrinsic_EXEC(mivInterpreter& in) {
    return mivRunControlCommand(EXEC, in);
}
[[nodiscard]] mivResult Intrinsic_IF_THEN(mivInterpreter& in) {
    return mivRunControlCommand(IF_THEN, in);
}
[[nodiscard]] mivResult Intrinsic_SWITCH(mivInterpreter& in) {
    return mivRunControlCommand(SWITCH, in);
}
[[nodiscard]] mivResult Intrinsic_DO_FOR(mivInterpreter& in) {
    return mivRunControlCommand(DO_FOR, in);
}
[[nodiscard]] mivResult Intrinsic_DO_REPEAT(mivInterpreter& in) {
    return mivRunControlCommand(DO_REPEAT, in);
}
[[nodiscard]] mivResult Intrinsic_DO_LOOPS(mivInterpreter& in) {
    return mivRunControlCommand(DO_LOOPS, in);
}
[[nodiscard]] mivResult Intrinsic_DO_WITH(mivInterpreter& in) {
    return mivRunControlCommand(DO_WITH, in);
}
[[nodiscard]] mivResult Intrinsic_DO_WHILE(mivInterpreter& in) {
    return mivRunControlCommand(DO_WHILE, in);
}
[[nodiscard]] mivResult Intrinsic_DO_UNTIL(mivInterpreter& in) {
    return mivRunControlCommand(DO_UNTIL, in);
}
[[nodiscard]] mivResult Intrinsic_BREAK(mivInterpreter&) {
    return mivRC::BREAK;
}
[[nodiscard]] mivResult Intrinsic_GO_END(mivInterpreter&) {
    return mivRC::GO_END;
}
[[nodiscard]] mivResult Intrinsic_END(mivInterpreter&) {
    return mivRC::END;
}
[[nodiscard]] mivResult Intrinsic_NOT(mivInterpreter& in) {
    return Not(in);
}
[[nodiscard]] mivResult Intrinsic_NEW_APROC_A(mivInterpreter& in) {
    return NewAttachedProc(in, in.GetAttachedProcsA());
}
[[nodiscard]] mivResult Intrinsic_SET_APROC_A(mivInterpreter& in) {
    return SetAttachedProc(in, false);
}
[[nodiscard]] mivResult Intrinsic_NEW_APROC_B(mivInterpreter& in) {
    return NewAttachedProc(in, in.GetAttachedProcsB());
}
[[nodiscard]] mivResult Intrinsic_SET_APROC_B(mivInterpreter& in) {
    return SetAttachedProc(in, true);
}
[[nodiscard]] mivResult Intrinsic_GET(mivInterpreter& in) {
    // An INT index on a SEQ or PROC, done where the objects lie: the index
    // is replaced by the copy of the element (NULL beyond the elements).
    mivObjectStack& stack = in.GetObjectStack();
    if (mivObject* run = stack.InPlaceRun(2)) {
        if (run[1].GetType() == mivType::INT && run[0].IsSequence() &&
            run[0].GetSequence() != nullptr) {
            const mivObject* element = run[0].GetSequence()->At(mivWrapSub(run[1].GetInt(), 1));
            if (element != nullptr)
                run[1] = *element;  // the INT owns nothing
            else
                mivObject::MakePlainAt(&run[1], mivType::NUL, 0);
            return mivRC::SUCCESS;
        }
    }
    return Get(in);
}
[[nodiscard]] mivResult Intrinsic_PUT(mivInterpreter& in) {
    // An INT index and a value above a SEQ or PROC, done where the objects
    // lie: the value leaves the stack with the index, then moves into the
    // element (or is released beyond the elements), as Put does it.
    mivObjectStack& stack = in.GetObjectStack();
    if (mivObject* run = stack.InPlaceRun(3)) {
        if (run[2].GetType() == mivType::INT && run[0].IsSequence() &&
            run[0].GetSequence() != nullptr) {
            mivObject* element = run[0].GetSequence()->EditAt(mivWrapSub(run[2].GetInt(), 1));
            mivObject value;
            std::memcpy(static_cast<void*>(&value), static_cast<const void*>(&run[1]),
                        sizeof(mivObject));
            stack.PopInPlace(2);
            if (element != nullptr) element->TakeFrom(value);
            return mivRC::SUCCESS;
        }
    }
    return Put(in);
}
[[nodiscard]] mivResult Intrinsic_SIZE(mivInterpreter& in) {
    return Size(in);
}
[[nodiscard]] mivResult Intrinsic_TRUNC(mivInterpreter& in) {
    return Trunc(in);
}
[[nodiscard]] mivResult Intrinsic_SET_CUR_ACT(mivInterpreter& in) {
    return SetCurrentAction(in);
}
[[nodiscard]] mivResult Intrinsic_GET_CUR_ACT(mivInterpreter& in) {
    return PushTopByte(in, true);
}

}  // namespace

// The dispatch table, indexed by code - mivIntrinsic::FIRST.
const mivIntrinsicHandler mivIntrinsicHandlers[mivIntrinsicCount] = {
#define MIV_INTRINSIC_HANDLER(name, code) &Intrinsic_##name,
    MIV_INTRINSICS(MIV_INTRINSIC_HANDLER)
#undef MIV_INTRINSIC_HANDLER
};

mivResult mivExecuteIntrinsic(uint32_t code, mivInterpreter& in) {
    const mivIntrinsicHandler handler = mivIntrinsicHandlerOf(code);
    return handler != nullptr ? handler(in) : mivRC::SUCCESS;
}
