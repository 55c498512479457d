// Dictionary lookup commands: the position of a named dictionary (140), the
// value of the n-th entry of a name or all of them (141) and the entry names
// of the top dictionary (142). They read the dictionary stack and never
// change it.
#include <string_view>

#include "commands/CommandFrame.h"
#include "commands/Commands.h"
#include "commands/AppInterpreter.h"
#include "engine/DebugSlot.h"
#include "engine/Dictionary.h"

namespace {

// The control code command 141 answers when no entry is designated.
constexpr mivResult kNoEntry = 0x80030007u;


// The dictionary of a stacked object, or null when it holds none.
mivDictionary* DictionaryOf(const mivObject* object) {
    if (object == nullptr || object->GetType() != mivType::DICT) return nullptr;
    return object->GetDictionary();
}

// The dictionary on top of the dictionary stack, or null.
mivDictionary* TopDictionary(mivAppInterpreter& interpreter) {
    return DictionaryOf(interpreter.GetDictStack().Top());
}

// Command 141 with n = 0: a SEQ of copies of every designated object.
[[nodiscard]] mivResult PushAllEntries(mivAppInterpreter& interpreter, std::u16string_view name) {
    mivObject result;
    mivMakeSequence(result);
    mivSequence& sequence = *result.GetSequence();
    if (name.empty()) {
        // Every entry of the top dictionary, newest first.
        if (const mivDictionary* dictionary = TopDictionary(interpreter)) {
            for (int32_t i = dictionary->GetCount() - 1; i >= 0; --i)
                sequence.AppendShared(dictionary->EntryAt(i)->object);
        }
    } else {
        // Every entry of the name: dictionaries from the top down, each from
        // its newest entry back (the order of n = 1, 2, 3, ...).
        const mivDictStack& dicts = interpreter.GetDictStack();
        for (int32_t depth = 0; depth < dicts.GetCount(); ++depth) {
            const mivDictionary* dictionary = DictionaryOf(dicts.At(depth));
            if (dictionary == nullptr) continue;
            for (int32_t i = dictionary->GetCount() - 1; i >= 0; --i) {
                const mivDictEntry* entry = dictionary->EntryAt(i);
                if (entry->name.View() == name) sequence.AppendShared(entry->object);
            }
        }
    }
    return interpreter.GetObjectStack().Push(result);
}

// Command 141 with n not 0: the designated entry, or null.
const mivDictEntry* DesignatedEntry(mivAppInterpreter& interpreter, std::u16string_view name,
                                    int32_t n) {
    if (!name.empty()) return interpreter.GetDictStack().FindNthDictEntry(name, n);
    // By position in the top dictionary: n > 0 the n-th newest, n < 0 the
    // -n-th oldest.
    const mivDictionary* dictionary = TopDictionary(interpreter);
    if (dictionary == nullptr) return nullptr;
    const int64_t count = dictionary->GetCount();
    const int64_t index = n > 0 ? count - n : -static_cast<int64_t>(n) - 1;
    if (index < 0 || index >= count) return nullptr;
    return dictionary->EntryAt(static_cast<int32_t>(index));
}

// Command 141 for a STR `top` on top of the stack with no count above it,
// while no debugger is attached: where the text is held elsewhere too (a
// name's text, a list's element: a text that comes again), the entry it
// designates (the newest entry of the text in the topmost dictionary that
// has one: the entry a name of the same text stands for) is the one the
// interpreter's name cache keeps for it, holding the text itself (shared
// text never changes in place) and checking the dictionaries it was found
// in, so the text is hashed once, not at every look-up. The entry's copy
// then takes the text's place at once. False, with nothing changed, for a
// text made for this look-up alone (held by the stack only), the empty text
// and a text bound to nothing: the command's general run answers those.
// (A call of its own: the general run keeps its own short start.)
[[gnu::noinline]] bool TakeCachedEntryByText(mivAppInterpreter& interpreter, mivObject& top) {
    const plat::String& text = top.GetString();
    if (text.IsEmpty() || text.RefCount() == 1) return false;
    const mivDictEntry* entry = interpreter.FindNameEntry(text);
    if (entry == nullptr) return false;
    // (The copy made first, into an object that owns nothing; then the text
    // released as the copy moves in.)
    mivObject copy;
    copy = entry->object;
    top.Clear();
    top.TakeFrom(copy);
    return true;
}

}  // namespace

// 140: pops a STR name (a NULL: the empty name); pushes the position
// (1 = top) of the topmost dictionary with that name, 0 when none.
[[nodiscard]] mivResult mivCmdDictFindByName(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivObject argument;
    const mivResult rc = stack.Pop(argument);
    if (rc != mivRC::SUCCESS) return rc;
    std::u16string_view name;
    if (argument.GetType() == mivType::STR)
        name = argument.GetString().View();
    else if (argument.GetType() != mivType::NUL)
        return mivRC::BAD_OBJ_TYPE;
    return mivPushInt(stack, interpreter.GetDictStack().FindNthNamedDict(name, 1));
}

// 141: optional INT n (default 1), STR name. n not 0 pushes a copy of the
// designated entry's object (0x80030007 when there is none); n = 0 pushes a
// SEQ of copies of all of them. An empty name designates entries of the top
// dictionary by position.
[[nodiscard]] mivResult mivCmdDictGetByName(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    int32_t n = 1;
    mivResult rc = mivRC::SUCCESS;
    if (mivObject* top = stack.TopRun(1); top == nullptr || top->GetType() != mivType::STR) {
        if ((rc = mivPopOptionalInt(stack, n)) != mivRC::SUCCESS) return rc;
    } else if (mivDebugSlot == nullptr && TakeCachedEntryByText(interpreter, *top)) {
        // A text on top (no count) whose entry the name cache gives, no
        // debugger to see the pop and the push: the entry's copy has taken
        // the text's place at once.
        return mivRC::SUCCESS;
    }
    mivObject nameObject;
    if ((rc = mivPopTyped(stack, nameObject, mivType::STR)) != mivRC::SUCCESS) return rc;
    const std::u16string_view name = nameObject.GetString().View();
    if (n == 0) return PushAllEntries(interpreter, name);
    const mivDictEntry* entry = DesignatedEntry(interpreter, name, n);
    if (entry == nullptr) return kNoEntry;
    // (Made in its place where no debugger is to see the push.)
    if (mivObject* pushed = stack.TryPushNew()) {
        *pushed = entry->object;
        return mivRC::SUCCESS;
    }
    mivObject copy;
    copy = entry->object;
    return stack.Push(copy);
}

// 142: pushes a SEQ of the entry names of the top dictionary, newest first
// (empty when the dictionary stack is empty).
[[nodiscard]] mivResult mivCmdDictListNames(mivAppInterpreter& interpreter) {
    mivObject result;
    mivMakeSequence(result);
    if (const mivDictionary* dictionary = TopDictionary(interpreter)) {
        mivSequence& sequence = *result.GetSequence();
        for (int32_t i = dictionary->GetCount() - 1; i >= 0; --i) {
            mivObject name;
            name.SetString(mivCreate::STR, dictionary->EntryAt(i)->name);
            sequence.MoveIn(name);
        }
    }
    return interpreter.GetObjectStack().Push(result);
}
