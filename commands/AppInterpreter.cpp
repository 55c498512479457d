#include "commands/AppInterpreter.h"

#include <cstring>
#include <typeinfo>

#include "commands/CommandFrame.h"
#include "commands/Commands.h"
#include "engine/Dictionary.h"
#include "commands/InlineCommands.h"
#include "engine/ObjectStack.h"
#include "engine/Sequence.h"

mivAppInterpreter::mivAppInterpreter() { SetServesLibraryCommands(true); }

mivAppInterpreter::~mivAppInterpreter() { mivFreeLibrarySlots(libraries_); }

// ---------------------------------------------------------------------------
// Command state
// ---------------------------------------------------------------------------

void* mivAppInterpreter::GetCommandState(uint32_t code) {
    switch (code) {
    case 63: return &baseDate_;
    case 64: return timeRecord_;
    case 121:
    case 122:
    case 123:
    case 124:
    case 125:
    case 126: return &fieldDelimiters_;
    case 162: return compiler_;
    case 163:
    case 164: return &libraries_;
    case 170: return &stringList_;
    default: return nullptr;
    }
}

void mivAppInterpreter::SetCommandState(uint32_t code, void* state) {
    switch (code) {
    case 63:
        if (state != nullptr) std::memcpy(static_cast<void*>(&baseDate_), state, 12);
        break;
    case 64:
        if (state != nullptr) std::memcpy(timeRecord_, state, sizeof timeRecord_);
        break;
    case 127:
        if (state != nullptr) fieldDelimiters_ = *static_cast<const plat::String*>(state);
        break;
    case 162: compiler_ = static_cast<mivCompileContext*>(state); break;
    case 170:
        if (state != nullptr && state != &stringList_)
            stringList_.CopyAll(*static_cast<qelStringList*>(state));
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Dispatcher
// ---------------------------------------------------------------------------

namespace {

// Commands that only pop and push numbers and texts on the object stack
// (130: makes the name on top its text; 141: pops a text, pushes a copy of
// the entry it names): they run no
// object, add, remove or store no entry and change neither
// the dictionary stack nor the current stack, so the names kept by the
// execution loop stay valid over them (mivInterpreter::LeftNamesAlone).
// A command is listed only when all of that holds for every argument (the
// list: mivInterpreter::CustomLeavesNamesAlone).
constexpr bool LeavesNamesAlone(uint32_t code) noexcept {
    return mivInterpreter::CustomLeavesNamesAlone(code);
}

}  // namespace

mivResult mivAppInterpreter::ExecuteCustom(uint32_t code) {
    const uint64_t run = NoteCustomRun();
    // One case per code of the built-in command table (commands/Commands.h);
    // the compiler turns the dense ranges into jump tables. A command that
    // changes no name notes its run.
    switch (code) {
#define MIV_DISPATCH_COMMAND(value, function)                              \
    case value:                                                            \
        if constexpr (LeavesNamesAlone(value)) {                           \
            const mivResult result = static_cast<mivResult>(function(*this)); \
            NoteNamesLeftAlone(run);                                       \
            return result;                                                 \
        } else {                                                           \
            return static_cast<mivResult>(function(*this));                \
        }
        MIV_BUILTIN_COMMANDS(MIV_DISPATCH_COMMAND)
#undef MIV_DISPATCH_COMMAND
    default:
        // Custom-command library commands: bit 31 set.
        if ((code & 0x80000000u) != 0) return mivInvokeLibraryCommand(*this, code, libraries_);
        return mivRC::UNDEFINED_CUST;
    }
}

namespace {

// A command that changes no name as the dispatcher runs it, its run noted
// the same way, without the dispatcher.
template <mivResult (*command)(mivAppInterpreter&)>
mivResult RunLeavingNamesAlone(mivInterpreter& interpreter) {
    mivAppInterpreter& app = static_cast<mivAppInterpreter&>(interpreter);
    const uint64_t run = app.NoteCustomRun();
    const mivResult result = command(app);
    app.NoteNamesLeftAlone(run);
    return result;
}

// Whether `interpreter`'s ExecuteCustom is mivAppInterpreter's own (the
// function its virtual call reaches; without that compiler's means, only
// for an object of exactly this class).
bool DispatchesAsBuilt(mivAppInterpreter& interpreter) {
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
    using Entry = mivResult (*)(mivInterpreter*, uint32_t);
    mivInterpreter* const self = &interpreter;
    return (Entry)(self->*(&mivInterpreter::ExecuteCustom)) == (Entry)(&mivAppInterpreter::ExecuteCustom);
#pragma GCC diagnostic pop
#else
    return typeid(interpreter) == typeid(mivAppInterpreter);
#endif
}

}  // namespace

mivInterpreter::CustomCommand mivAppInterpreter::DirectCustom(uint32_t code) {
    return DispatchesAsBuilt(*this) ? DispatcherCommand(code) : nullptr;
}

mivInterpreter::CustomCommand mivAppInterpreter::DispatcherCommand(uint32_t code) noexcept {
    switch (code) {
#define MIV_DIRECT_COMMAND(value, function)                                       \
    case value:                                                                   \
        if constexpr (LeavesNamesAlone(value)) return &RunLeavingNamesAlone<&function>; \
        return nullptr;
        MIV_BUILTIN_COMMANDS(MIV_DIRECT_COMMAND)
#undef MIV_DIRECT_COMMAND
    default: return nullptr;
    }
}

bool mivAppInterpreter::UnknownCommand(const mivObject& object, mivResult& result) {
    if (object.GetType() != mivType::CMD) return false;
    const std::u16string_view name = object.GetString().View();
    if (name != kMivMarker && name != kXmivMarker) return false;
    result = mivRC::SUCCESS;
    return true;
}

// ---------------------------------------------------------------------------
// Helpers of the inline commands
// ---------------------------------------------------------------------------

namespace {

// Pops a CMD: the name of a variable.
[[nodiscard]] mivResult PopName(mivObjectStack& stack, plat::String& name) {
    mivObject object;
    const mivResult result = mivPopTyped(stack, object, mivType::CMD);
    if (result == mivRC::SUCCESS) name = object.GetString();
    return result;
}

}  // namespace

mivResult mivAppInterpreter::PopAndExecute() {
    mivObject object;
    const mivResult result = GetObjectStack().Pop(object);
    if (result != mivRC::SUCCESS) return result;
    return object.Execute(*this);
}

mivResult mivAppInterpreter::PopRepeatCount(uint32_t& limit) {
    mivResult result = PopAndExecute();
    if (result != mivRC::SUCCESS) return result;
    mivObjectStack& stack = GetObjectStack();
    const mivObject* top = stack.Top();
    if (top == nullptr) return mivRC::EMPTY_STACK;
    if (top->GetType() != mivType::INT && top->GetType() != mivType::NUL) return mivRC::BAD_OBJ_TYPE;
    mivObject count;
    result = stack.Pop(count);
    if (result != mivRC::SUCCESS) return result;
    limit = count.GetType() == mivType::INT ? count.GetUInt() : 0x7FFFFFFFu;
    return mivRC::SUCCESS;
}

mivResult mivAppInterpreter::PopForRange(plat::String& name, int32_t& from, int32_t& to,
                                         int32_t& step) {
    mivObjectStack& stack = GetObjectStack();
    mivResult result = PopName(stack, name);
    if (result != mivRC::SUCCESS) return result;
    int32_t* const values[3] = {&from, &to, &step};
    for (int32_t* value : values) {
        if ((result = PopAndExecute()) != mivRC::SUCCESS) return result;
        if ((result = mivPopInt(stack, *value)) != mivRC::SUCCESS) return result;
    }
    return mivRC::SUCCESS;
}

mivResult mivAppInterpreter::PopWithSequence(plat::String& name, mivObject& holder) {
    mivObjectStack& stack = GetObjectStack();
    mivResult result = PopName(stack, name);
    if (result != mivRC::SUCCESS) return result;
    const mivObject* top = stack.Top();
    if (top == nullptr) return mivRC::EMPTY_STACK;
    if (!top->IsSequence()) return mivRC::BAD_OBJ_TYPE;
    if ((result = stack.Pop(holder)) != mivRC::SUCCESS) return result;
    if (holder.GetType() == mivType::PROC) {
        mivObject procedure;
        procedure.TakeFrom(holder);
        if ((result = procedure.Execute(*this)) != mivRC::SUCCESS) return result;
        top = stack.Top();
        if (top == nullptr) return mivRC::EMPTY_STACK;
        if (!top->IsSequence()) return mivRC::BAD_OBJ_TYPE;
        if ((result = stack.Pop(holder)) != mivRC::SUCCESS) return result;
    }
    return mivRC::SUCCESS;
}

mivResult mivAppInterpreter::PopWhileCondition(mivObject& condition) {
    return GetObjectStack().Pop(condition);
}

mivResult mivAppInterpreter::SetVariable(std::u16string_view name, const mivObject& value) {
    mivDictStack& dicts = GetDictStack();
    const mivNameKey key(name);
    if (mivDictEntry* entry = dicts.FindDictEntry(key)) {
        entry->object = value;
        return mivRC::SUCCESS;
    }
    return dicts.AddToTopDict(name, value);
}

bool mivAppInterpreter::GetIntVariable(std::u16string_view name, mivObject& out) {
    const mivDictEntry* entry = GetDictStack().FindDictEntry(mivNameKey(name));
    if (entry == nullptr || entry->object.GetType() != mivType::INT) return false;
    out = entry->object;
    return true;
}

mivResult mivAppInterpreter::DeepCopy(mivObject& destination, const mivObject& source) {
    if (&destination == &source) return mivRC::SUCCESS;
    return destination.DeepCopy(source, mivObject::CopyMode::kData);
}
