// Sequence splicing and name-linking commands: 2 insert a sequence into
// another, 3 cut a run of elements out, 4 and 5 link and unlink the names in
// the top objects of the current stack, 16 list the names no dictionary
// defines.
//
// Positions that scripts pass count from 1. Arguments come from the object
// stack, top first; the count of commands 4, 5 and 16 too, while the objects
// they work on are those of the current stack (SET_STACK).
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "commands/CommandFrame.h"
#include "commands/Commands.h"
#include "commands/AppInterpreter.h"
#include "engine/Dictionary.h"
#include "engine/ObjectStack.h"
#include "engine/Sequence.h"

namespace {


// The top object when it is a SEQ or PROC (it stays on the stack).
[[nodiscard]] mivResult TopContainer(mivObjectStack& stack, mivObject*& top) {
    top = stack.Top();
    if (top == nullptr) return mivRC::EMPTY_STACK;
    if (!top->IsSequence() || top->GetSequence() == nullptr) return mivRC::BAD_OBJ_TYPE;
    return mivRC::SUCCESS;
}

// Puts the cursor back where it was; a cursor that no longer designates an
// element is cleared.
void RestoreCursor(mivSequence& sequence, int32_t saved) {
    if (sequence.SetCursor(saved) != qelChunkArray::kOk) sequence.SetCursor(-1);
}

// Pops the count of commands 4, 5 and 16 and checks it against the current
// stack.
[[nodiscard]] mivResult PopGroupCount(mivAppInterpreter& interpreter, int32_t& n) {
    mivResult rc = mivPopInt(interpreter.GetObjectStack(), n);
    if (rc != mivRC::SUCCESS) return rc;
    if (n < 0) return mivRC::BAD_OBJ_VAL;
    if (interpreter.GetCurrentStack().GetCount() < n) return mivRC::FEW_STACK_ARGS;
    return mivRC::SUCCESS;
}

// Commands 4 and 5: n passes, each handling the top object and rolling the
// group by one. When an object cannot be handled the passes stop, and the
// group is rolled back into its starting order.
[[nodiscard]] mivResult LinkOrUnlink(mivAppInterpreter& interpreter, bool link) {
    int32_t n = 0;
    mivResult rc = PopGroupCount(interpreter, n);
    if (rc != mivRC::SUCCESS) return rc;
    mivObjectStack& stack = interpreter.GetCurrentStack();
    for (int32_t pass = 0; pass < n; ++pass) {
        mivObject* top = stack.Top();
        if (top == nullptr) break;
        rc = link ? top->Link(interpreter) : top->Unlink(interpreter);
        if (rc != mivRC::SUCCESS) {
            // Handled objects lie below the others: undo the completed rolls.
            if (pass > 0) static_cast<void>(stack.Roll(n, -pass));
            break;
        }
        static_cast<void>(stack.Roll(n, 1));
    }
    // The linking itself never fails the command.
    return mivRC::SUCCESS;
}

// Collects, in the order first met, the names of CMD and OPR objects at any
// depth of an object that no dictionary on the dictionary stack defines.
// Every container is walked once (shared or self-containing data included),
// without recursion.
class UndefinedNameCollector {
public:
    explicit UndefinedNameCollector(mivAppInterpreter& interpreter)
        : dictStack_(interpreter.GetDictStack()) {}

    void Visit(const mivObject& root) {
        Consider(root);
        while (!work_.empty()) {
            Frame& frame = work_.back();
            const mivObject* next = nullptr;
            if (frame.sequence != nullptr) {
                if (frame.index < frame.sequence->GetCount()) next = frame.sequence->At(frame.index++);
            } else if (frame.index < frame.dictionary->GetCount()) {
                next = &frame.dictionary->EntryAt(frame.index++)->object;
            }
            if (next == nullptr) {
                work_.pop_back();
                continue;
            }
            Consider(*next);  // may push a frame (frame is not used after)
        }
    }

    std::vector<plat::String>& Names() { return names_; }

private:
    struct Frame {
        const mivSequence* sequence;
        const mivDictionary* dictionary;
        int32_t index;
    };

    void Consider(const mivObject& object) {
        switch (object.GetType()) {
        case mivType::CMD:
        case mivType::OPR: {
            const plat::String& name = object.GetString();
            if (dictStack_.FindDictEntry(name.View()) != nullptr) return;
            if (seen_.insert(std::u16string(name.View())).second) names_.push_back(name);
            return;
        }
        case mivType::SEQ:
        case mivType::PROC: {
            const mivSequence* sequence = object.GetSequence();
            if (sequence != nullptr && visited_.insert(sequence).second)
                work_.push_back(Frame{sequence, nullptr, 0});
            return;
        }
        case mivType::DICT: {
            const mivDictionary* dictionary = object.GetDictionary();
            if (dictionary != nullptr && visited_.insert(dictionary).second)
                work_.push_back(Frame{nullptr, dictionary, 0});
            return;
        }
        default: return;
        }
    }

    mivDictStack& dictStack_;
    std::vector<Frame> work_;
    std::unordered_set<const void*> visited_;
    std::unordered_set<std::u16string> seen_;
    std::vector<plat::String> names_;
};

}  // namespace

[[nodiscard]] mivResult mivCmdSeqInsertSeq(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    int32_t p = 0;
    mivResult rc = mivPopInt(stack, p);
    if (rc != mivRC::SUCCESS) return rc;
    mivObject* top = nullptr;
    if ((rc = TopContainer(stack, top)) != mivRC::SUCCESS) return rc;
    mivObject source;
    if ((rc = stack.Pop(source)) != mivRC::SUCCESS) return rc;
    if ((rc = TopContainer(stack, top)) != mivRC::SUCCESS) return rc;
    mivSequence& target = *top->GetSequence();
    const uint32_t count = static_cast<uint32_t>(target.GetCount());
    const uint32_t position = static_cast<uint32_t>(p);
    if (position == 0 || position > count + 1) return mivRC::BAD_OBJ_VAL;

    // Copies first, so that a sequence inserted into itself gives its
    // elements as they were.
    const mivSequence& from = *source.GetSequence();
    const int32_t n = from.GetCount();
    if (n == 0) return mivRC::SUCCESS;
    std::vector<mivObject> copies(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) copies[static_cast<size_t>(i)] = *from.At(i);

    const int32_t saved = target.GetCursor();
    target.SetCursor(static_cast<int32_t>(position) - 2);  // -1 when p is 1
    target.InsertAtCursor(n);
    const int32_t first = static_cast<int32_t>(position) - 1;
    for (int32_t i = 0; i < n; ++i) target.EditAt(first + i)->TakeFrom(copies[static_cast<size_t>(i)]);
    RestoreCursor(target, saved);
    return mivRC::SUCCESS;
}

[[nodiscard]] mivResult mivCmdSeqExtract(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    int32_t p = 0;
    int32_t n = 0;
    mivResult rc = mivPopInt(stack, p);
    if (rc == mivRC::SUCCESS) rc = mivPopInt(stack, n);
    if (rc != mivRC::SUCCESS) return rc;
    mivObject* top = nullptr;
    if ((rc = TopContainer(stack, top)) != mivRC::SUCCESS) return rc;
    if (p == 0) return mivRC::BAD_OBJ_VAL;

    mivSequence& container = *top->GetSequence();
    const uint32_t start = static_cast<uint32_t>(p) - 1;
    const uint32_t count = static_cast<uint32_t>(container.GetCount());
    uint32_t k = 0;
    if (start < count) {
        // Unsigned: a negative count takes everything to the end.
        const uint32_t wanted = static_cast<uint32_t>(n);
        k = wanted < count - start ? wanted : count - start;
    }

    mivObject cut;
    cut.Set(top->GetType() == mivType::PROC ? mivCreate::PROC : mivCreate::SEQ, mivValue(k));
    if (k > 0) {
        mivSequence& result = *cut.GetSequence();
        for (uint32_t i = 0; i < k; ++i)
            result.MoveIn(*container.EditAt(static_cast<int32_t>(start + i)));
        const int32_t saved = container.GetCursor();
        container.SetCursor(static_cast<int32_t>(start));
        container.RemoveAtCursor(static_cast<int32_t>(k));
        RestoreCursor(container, saved);
    }
    return stack.Push(cut);
}

[[nodiscard]] mivResult mivCmdLinkNames(mivAppInterpreter& interpreter) { return LinkOrUnlink(interpreter, true); }

[[nodiscard]] mivResult mivCmdUnlinkNames(mivAppInterpreter& interpreter) {
    return LinkOrUnlink(interpreter, false);
}

[[nodiscard]] mivResult mivCmdListUndefinedNames(mivAppInterpreter& interpreter) {
    int32_t n = 0;
    const mivResult rc = PopGroupCount(interpreter, n);
    if (rc != mivRC::SUCCESS) return rc;
    // The top object first, then the ones below it; the group keeps its
    // order (reading by depth visits them as the rotating passes would).
    mivObjectStack& stack = interpreter.GetCurrentStack();
    UndefinedNameCollector collector(interpreter);
    for (int32_t depth = 0; depth < n; ++depth) {
        if (const mivObject* object = stack.At(depth)) collector.Visit(*object);
    }
    std::vector<plat::String>& names = collector.Names();
    mivObject list;
    list.Set(mivCreate::SEQ, mivValue(static_cast<uint32_t>(names.size())));
    for (const plat::String& name : names) {
        mivObject text;
        text.SetString(mivCreate::STR, name);
        list.GetSequence()->MoveIn(text);
    }
    return interpreter.GetObjectStack().Push(list);
}
