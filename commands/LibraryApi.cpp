// The 36 operations of the library API object.
#include "commands/LibraryApi.h"

#include <algorithm>
#include <atomic>
#include <type_traits>

#include "commands/Chars.h"
#include "commands/Commands.h"
#include "commands/LibraryInvoker.h"
#include "commands/Params.h"
#include "commands/AppInterpreter.h"
#include "engine/Dictionary.h"
#include "engine/Interpreter.h"
#include "engine/ObjectStack.h"
#include "engine/Sequence.h"
#include "foundation/TextBuffer.h"
#include "platform/Library.h"

// Casts the API object's stored interpreter pointer back to mivInterpreter; the pointer stays null
// until mivInvokeLibraryCommand gives it the interpreter the first time a code reaches a loaded
// library.
mivInterpreter* mivLibraryApiInterpreter(const mivLibraryApi& api) noexcept {
    return static_cast<mivInterpreter*>(api.interpreter);
}

namespace {

// The API object for a version: itself for version 1, else null.
mivLibraryApi* ForVersion(int32_t version, mivLibraryApi& api) noexcept {
    // Any other version is refused without touching the object; a served version is written back
    // each time, so api.version always names what the object serves.
    if (version != MIVLIB_INTERFACE_VERSION) return nullptr;
    api.version = MIVLIB_INTERFACE_VERSION;
    return &api;
}

// The interpreter of an API object; null when there is none yet.
mivInterpreter* In(mivLibraryApi* api) noexcept {
    return api == nullptr ? nullptr : mivLibraryApiInterpreter(*api);
}

// Passes the mark value to FindMark as unsigned, so -1 arrives as 0xFFFFFFFF; answers 0 when there
// is no interpreter yet.
int32_t CountToMark(mivLibraryApi* api, int32_t markValue) {
    mivInterpreter* in = In(api);
    if (in == nullptr) return 0;
    return in->GetObjectStack().FindMark(static_cast<uint32_t>(markValue));
}

// Works on the dictionary stack, not the object stack, and answers either its count, a result code
// or 0, depending on the case below.
int32_t StackCount(mivLibraryApi* api, int32_t count, int32_t depth) {
    return mivLibGuard(0, [&]() -> int32_t {
        mivInterpreter* in = In(api);
        if (in == nullptr) return 0;
        mivObjectStack& dicts = in->GetDictStack();
        const int32_t k = dicts.GetCount();
        // Nothing to remove: the answer is the current count k, as for the refused cases on the
        // line below.
        if (k == 0 || count == 0) return k;
        // The common case of dropping the top dictionary answers Drop's result code, not a count.
        if (count == 1 && depth == 1) return static_cast<int32_t>(dicts.Drop());
        // A depth outside 1..k or a negative count leaves the stack untouched and answers k.
        if (depth < 1 || depth > k || count < 0) return k;
        // Remove count dictionaries from depth d downwards: roll the group
        // above them out of the way, cut, and put it back.
        const int32_t c = std::min(count, k - depth + 1);
        // With depth=2 and count=2, above=1 and the roll below is Roll(3, 1), bringing depths 2
        // and 3 on top of the one above them.
        const int32_t above = depth - 1;
        // above + c <= k, so the roll cannot fail.
        if (above > 0) static_cast<void>(dicts.Roll(above + c, above));  // the c to remove come on top
        // Truncate removes the c dictionaries now on top, which leaves the rolled group on top
        // again.
        dicts.Truncate(c);
        // A real removal answers 0, unlike the early exits that answer the count.
        return 0;
    });
}

// Wraps the code in a CMDI object and executes it, so the code goes through the interpreter's own
// dispatch; the execution's result code is answered unchanged.
[[nodiscard]] mivResult ExecuteCode(mivLibraryApi* api, int32_t code) {
    return mivLibGuard(mivRC::GENERAL_ERR, [&]() -> mivResult {
        mivInterpreter* in = In(api);
        if (in == nullptr) return mivRC::GENERAL_ERR;
        mivObject object;
        object.Set(mivCreate::CMDI, mivValue(code));
        return object.Execute(*in);
    });
}

[[nodiscard]] mivResult ExecuteName(mivLibraryApi* api, const char16_t* name) {
    return mivLibGuard(mivRC::GENERAL_ERR, [&]() -> mivResult {
        mivInterpreter* in = In(api);
        // A null or empty name succeeds doing nothing, and is checked before the interpreter, so
        // it succeeds even before an interpreter is set.
        if (name == nullptr || *name == 0) return mivRC::SUCCESS;
        if (in == nullptr) return mivRC::GENERAL_ERR;
        // Text that fails mivIsValidText never becomes a command name; the call answers
        // BAD_OBJ_VAL instead.
        if (!mivIsValidText(name)) return mivRC::BAD_OBJ_VAL;
        mivObject object;
        object.Set(mivCreate::CMD, mivValue(name));
        return object.Execute(*in);
    });
}

// Runs built-in command 162 on what lies on top of the object stack.
[[nodiscard]] mivResult RunCode(mivInterpreter& in) {
    // Command 162 belongs to the application interpreter; any other interpreter answers
    // UNDEFINED_CUST and leaves what was pushed on the stack.
    auto* app = dynamic_cast<mivAppInterpreter*>(&in);
    if (app == nullptr) return mivRC::UNDEFINED_CUST;
    return static_cast<mivResult>(mivCmdRunCode(*app));
}

// A null param succeeds without running anything; otherwise a MEM object over the param's buffer
// is pushed and command 162 runs it from the stack top.
[[nodiscard]] mivResult RunMem(mivLibraryApi* api, mivMemParam* mem) {
    return mivLibGuard(mivRC::GENERAL_ERR, [&]() -> mivResult {
        if (mem == nullptr) return mivRC::SUCCESS;
        mivInterpreter* in = In(api);
        if (in == nullptr) return mivRC::GENERAL_ERR;
        mivObject object;
        mivMakeMemObject(object, mivData(mem)->buffer);
        const mivResult rc = in->GetObjectStack().Push(object);
        // A failed push returns at once, so command 162 never acts on whatever object was already
        // on top.
        if (rc != mivRC::SUCCESS) return rc;
        return RunCode(*in);
    });
}

[[nodiscard]] mivResult RunFile(mivLibraryApi* api, const char16_t* path) {
    return mivLibGuard(mivRC::GENERAL_ERR, [&]() -> mivResult {
        // Same steps as RunMem, with the path pushed as a STR object for command 162; a null or
        // empty path succeeds doing nothing.
        if (path == nullptr || *path == 0) return mivRC::SUCCESS;
        mivInterpreter* in = In(api);
        if (in == nullptr) return mivRC::GENERAL_ERR;
        mivObject object;
        object.SetString(mivCreate::STR, plat::String(path));
        const mivResult rc = in->GetObjectStack().Push(object);
        if (rc != mivRC::SUCCESS) return rc;
        return RunCode(*in);
    });
}

// The DICT object at a depth of the dictionary stack (1 = top), or null.
mivDictionary* DictAtDepth(mivInterpreter& in, int32_t depth) {
    // Depth counts from 1 while At counts from 0.
    const mivObject* object = in.GetDictStack().At(depth - 1);
    // An entry that is not a DICT gives null, which the callers treat as not found.
    if (object == nullptr || object->GetType() != mivType::DICT) return nullptr;
    return object->GetDictionary();
}

// Finds the n-th dictionary of that name on the dictionary stack, stores it in the holder and
// answers its depth; every failure, including n of 0, answers 0 and leaves the holder as it was.
int32_t GetDictionary(mivLibraryApi* api, mivDictParam** holder, const char16_t* dictName,
                      int32_t n) {
    return mivLibGuard(0, [&]() -> int32_t {
        mivInterpreter* in = In(api);
        if (in == nullptr || holder == nullptr || n == 0) return 0;
        const int32_t depth = in->GetDictStack().FindNthNamedDict(mivView(dictName), n);
        if (depth <= 0) return 0;
        mivDictionary* dict = DictAtDepth(*in, depth);
        if (dict == nullptr) return 0;
        // The holder receives the dictionary in the form for this API object's version.
        mivHoldDictionary(holder, api->version, dict);
        return depth;
    });
}

// Like GetDictionary, but the dictionary is found by an entry it holds; a null or empty entry name
// answers 0.
int32_t GetDictionaryAlt(mivLibraryApi* api, mivDictParam** holder, const char16_t* entryName,
                         int32_t n) {
    return mivLibGuard(0, [&]() -> int32_t {
        mivInterpreter* in = In(api);
        if (in == nullptr || holder == nullptr || entryName == nullptr || *entryName == 0) return 0;
        int32_t depth = 0;
        mivDictionary* dict =
            in->GetDictStack().FindNthDictWith(std::u16string_view(entryName), n, &depth);
        // A found dictionary with no positive depth is treated as not found, so 0 always means
        // nothing was stored.
        if (dict == nullptr || depth <= 0) return 0;
        mivHoldDictionary(holder, api->version, dict);
        return depth;
    });
}

// Reads the top object's type without popping it; an empty stack answers EMPTY_STACK and leaves
// *type unwritten.
[[nodiscard]] mivResult TopType(mivLibraryApi* api, uint8_t* type) {
    mivInterpreter* in = In(api);
    if (in == nullptr || type == nullptr) return mivRC::GENERAL_ERR;
    const mivObject* top = in->GetObjectStack().Top();
    if (top == nullptr) return mivRC::EMPTY_STACK;
    *type = top->GetType();
    return mivRC::SUCCESS;
}

// With a module, the version comes from the module's own mivGetCCMapping and the version argument
// is ignored; without one, the argument is checked as given.
mivLibraryApi* ApiForLibrary(mivLibraryApi* api, void* module, int32_t version) {
    return mivLibGuard(static_cast<mivLibraryApi*>(nullptr), [&]() -> mivLibraryApi* {
        if (api == nullptr) return nullptr;
        if (module != nullptr) {
            auto mapping = reinterpret_cast<mivGetCCMappingFn>(
                plat::FindLibrarySymbol(module, "mivGetCCMapping"));
            // A module without mivGetCCMapping gets version 0, which ForVersion refuses, so the
            // answer is null.
            version = 0;
            if (mapping != nullptr) {
                // The static one-entry arrays are valid terminated lists in case the mapping
                // leaves the pointers alone; only the returned version is kept.
                static const char16_t* const kNoNames[] = {nullptr};
                static const int32_t kNoOrdinals[] = {0};
                const char16_t* const* names = kNoNames;
                const int32_t* ordinals = kNoOrdinals;
                // Unlike the load command, no parameter words are passed here.
                version = mapping(&names, &ordinals, nullptr, 0, 0, 0);
            }
        }
        return ForVersion(version, *api);
    });
}

// New operations: the holder's old parameter is freed and a new one stored.
void NewDictParam(mivLibraryApi* api, mivDictParam** holder) {
    // The new param is made before the old one is freed, so if making it throws the holder still
    // points to the old param.
    mivLibGuardVoid([&] {
        if (api == nullptr || holder == nullptr) return;
        mivDictParam* made = mivNewDictParam(api->version);
        mivFreeDictParam(*holder);
        *holder = made;
    });
}
// Same order as NewDictParam: make, then free the old one, then store.
void NewMemParam(mivLibraryApi* api, mivMemParam** holder) {
    mivLibGuardVoid([&] {
        if (api == nullptr || holder == nullptr) return;
        mivMemParam* made = mivNewMemParam(api->version);
        mivFreeMemParam(*holder);
        *holder = made;
    });
}
// Same order as NewDictParam, for sequence params.
void NewSeqParam(mivLibraryApi* api, mivSeqParam** holder) {
    mivLibGuardVoid([&] {
        if (api == nullptr || holder == nullptr) return;
        mivSeqParam* made = mivNewSeqParam(api->version);
        mivFreeSeqParam(*holder);
        *holder = made;
    });
}
// Same order as NewDictParam, for params of any type.
void NewParam(mivLibraryApi* api, mivParam** holder) {
    mivLibGuardVoid([&] {
        if (api == nullptr || holder == nullptr) return;
        mivParam* made = mivNewParam(api->version);
        mivFreeParam(*holder);
        *holder = made;
    });
}
// Same order as NewDictParam, for string params.
void NewStringParam(mivLibraryApi* api, mivStringParam** holder) {
    mivLibGuardVoid([&] {
        if (api == nullptr || holder == nullptr) return;
        mivStringParam* made = mivNewStringParam(api->version);
        mivFreeStringParam(*holder);
        *holder = made;
    });
}

// Removing one object answers Drop's result code; larger counts are clamped, so 5 with 3 objects
// on the stack removes 3 and succeeds, and a count of 0 or less removes nothing.
[[nodiscard]] mivResult DropObjects(mivLibraryApi* api, int32_t count) {
    return mivLibGuard(mivRC::GENERAL_ERR, [&]() -> mivResult {
        mivInterpreter* in = In(api);
        if (in == nullptr) return mivRC::GENERAL_ERR;
        mivObjectStack& stack = in->GetObjectStack();
        if (count == 1) return stack.Drop();
        if (count > 0) stack.Truncate(std::min(count, stack.GetCount()));
        return mivRC::SUCCESS;
    });
}

// The common steps of the Pop operations: pops the top object (from the
// dictionary stack when asked) and checks its type.
[[nodiscard]] mivResult PopTyped(mivLibraryApi* api, mivObject& object, uint8_t type, bool fromDictStack) {
    // A null api also fails here, because In answers null for it; the Pop operations below rely on
    // this before reading api->version.
    mivInterpreter* in = In(api);
    if (in == nullptr) return mivRC::GENERAL_ERR;
    mivObjectStack& stack = fromDictStack ? in->GetDictStack() : in->GetObjectStack();
    const mivResult rc = stack.Pop(object);
    if (rc != mivRC::SUCCESS) return rc;
    // The object is already popped when its type is checked, so a wrong type is still gone from
    // the stack; NIL accepts any type.
    return (type == mivType::NIL || object.GetType() == type) ? mivRC::SUCCESS : mivRC::BAD_OBJ_TYPE;
}

// A nonzero fromDictStack pops from the dictionary stack instead of the object stack.
[[nodiscard]] mivResult PopDict(mivLibraryApi* api, mivDictParam** holder, int32_t fromDictStack) {
    return mivLibGuard(mivRC::GENERAL_ERR, [&]() -> mivResult {
        if (holder == nullptr) return mivRC::GENERAL_ERR;
        mivObject object;
        const mivResult rc = PopTyped(api, object, mivType::DICT, fromDictStack != 0);
        if (rc != mivRC::SUCCESS) return rc;
        mivHoldDictionary(holder, api->version, object.GetDictionary());
        return mivRC::SUCCESS;
    });
}

[[nodiscard]] mivResult PopMem(mivLibraryApi* api, mivMemParam** holder) {
    return mivLibGuard(mivRC::GENERAL_ERR, [&]() -> mivResult {
        if (holder == nullptr) return mivRC::GENERAL_ERR;
        mivObject object;
        const mivResult rc = PopTyped(api, object, mivType::MEM, false);
        if (rc != mivRC::SUCCESS) return rc;
        // The holder receives the popped MEM object's text buffer.
        mivHoldBuffer(holder, api->version, object.GetTextBuffer());
        return mivRC::SUCCESS;
    });
}

[[nodiscard]] mivResult PopSeq(mivLibraryApi* api, mivSeqParam** holder, int32_t type) {
    return mivLibGuard(mivRC::GENERAL_ERR, [&]() -> mivResult {
        // The type is converted and checked before anything is popped, so a type that is not a
        // sequence type leaves the stack unchanged.
        const uint8_t t = mivTypeByte(type);
        if (!mivIsSeqType(t) || holder == nullptr) return mivRC::GENERAL_ERR;
        mivObject object;
        const mivResult rc = PopTyped(api, object, t, false);
        if (rc != mivRC::SUCCESS) return rc;
        mivHoldSequence(holder, api->version, object.GetSequence());
        return mivRC::SUCCESS;
    });
}

// With NIL as the wanted type, whatever is on top is popped and moved into the holder.
[[nodiscard]] mivResult PopAny(mivLibraryApi* api, mivParam** holder) {
    return mivLibGuard(mivRC::GENERAL_ERR, [&]() -> mivResult {
        if (holder == nullptr) return mivRC::GENERAL_ERR;
        mivObject object;
        const mivResult rc = PopTyped(api, object, mivType::NIL, false);
        if (rc != mivRC::SUCCESS) return rc;
        mivHoldMovedObject(holder, api->version, object);
        return mivRC::SUCCESS;
    });
}

[[nodiscard]] mivResult PopString(mivLibraryApi* api, mivStringParam** holder, int32_t type) {
    return mivLibGuard(mivRC::GENERAL_ERR, [&]() -> mivResult {
        const uint8_t t = mivTypeByte(type);
        // Only text types are accepted, checked before the pop.
        if (!mivIsTextType(t) || holder == nullptr) return mivRC::GENERAL_ERR;
        mivObject object;
        const mivResult rc = PopTyped(api, object, t, false);
        if (rc != mivRC::SUCCESS) return rc;
        mivHoldText(holder, api->version, object.GetString());
        return mivRC::SUCCESS;
    });
}

// Only a DEC is accepted: an INT on top is popped and answers BAD_OBJ_TYPE, with no conversion.
[[nodiscard]] mivResult PopDec(mivLibraryApi* api, double* value) {
    return mivLibGuard(mivRC::GENERAL_ERR, [&]() -> mivResult {
        if (value == nullptr) return mivRC::GENERAL_ERR;
        mivObject object;
        const mivResult rc = PopTyped(api, object, mivType::DEC, false);
        if (rc != mivRC::SUCCESS) return rc;
        *value = object.GetDec();
        return mivRC::SUCCESS;
    });
}

[[nodiscard]] mivResult PopInt(mivLibraryApi* api, int32_t* value, int32_t type) {
    return mivLibGuard(mivRC::GENERAL_ERR, [&]() -> mivResult {
        const uint8_t t = mivTypeByte(type);
        // Only integer types are accepted, checked before the pop.
        if (!mivIsIntType(t) || value == nullptr) return mivRC::GENERAL_ERR;
        mivObject object;
        const mivResult rc = PopTyped(api, object, t, false);
        if (rc != mivRC::SUCCESS) return rc;
        *value = object.GetInt();
        return mivRC::SUCCESS;
    });
}

// Pushes a made object onto the object stack (or the dictionary stack).
[[nodiscard]] mivResult PushMade(mivLibraryApi* api, mivObject& object, bool toDictStack = false) {
    mivInterpreter* in = In(api);
    if (in == nullptr) return mivRC::GENERAL_ERR;
    return (toDictStack ? in->GetDictStack() : in->GetObjectStack()).Push(object);
}

[[nodiscard]] mivResult PushString(mivLibraryApi* api, const char16_t* text, int32_t type) {
    return mivLibGuard(mivRC::GENERAL_ERR, [&]() -> mivResult {
        const uint8_t t = mivTypeByte(type);
        // A type that is not a text type fails before any object is made; text that
        // mivMakeTextObject refuses answers BAD_OBJ_VAL with the stack unchanged.
        if (!mivIsTextType(t)) return mivRC::GENERAL_ERR;
        mivObject object;
        if (!mivMakeTextObject(object, text, t)) return mivRC::BAD_OBJ_VAL;
        return PushMade(api, object);
    });
}

[[nodiscard]] mivResult PushDict(mivLibraryApi* api, mivDictParam* dict, int32_t toDictStack) {
    return mivLibGuard(mivRC::GENERAL_ERR, [&]() -> mivResult {
        mivObject object;
        mivMakeDictObject(object, dict != nullptr ? mivData(dict)->dictionary : nullptr);
        return PushMade(api, object, toDictStack != 0);
    });
}

[[nodiscard]] mivResult PushMem(mivLibraryApi* api, mivMemParam* mem) {
    return mivLibGuard(mivRC::GENERAL_ERR, [&]() -> mivResult {
        mivObject object;
        mivMakeMemObject(object, mem != nullptr ? mivData(mem)->buffer : nullptr);
        return PushMade(api, object);
    });
}

[[nodiscard]] mivResult PushSeq(mivLibraryApi* api, mivSeqParam* seq, int32_t type) {
    return mivLibGuard(mivRC::GENERAL_ERR, [&]() -> mivResult {
        const uint8_t t = mivTypeByte(type);
        if (!mivIsSeqType(t)) return mivRC::GENERAL_ERR;
        mivObject object;
        mivMakeSeqObject(object, seq != nullptr ? mivData(seq)->sequence : nullptr, t);
        return PushMade(api, object);
    });
}

[[nodiscard]] mivResult PushAny(mivLibraryApi* api, mivParam* any) {
    return mivLibGuard(mivRC::GENERAL_ERR, [&]() -> mivResult {
        // A null param answers GENERAL_ERR, whereas PushDict, PushMem and PushSeq go ahead with a
        // null param.
        if (any == nullptr) return mivRC::GENERAL_ERR;
        mivObject object;
        object = mivData(any)->object;
        return PushMade(api, object);
    });
}

[[nodiscard]] mivResult PushText(mivLibraryApi* api, mivStringParam* text, int32_t type) {
    // Has no guard of its own; PushString supplies it, and a null param passes null text to it.
    if (text == nullptr) return PushString(api, nullptr, type);
    return PushString(api, mivData(text)->text.c_str(), type);
}

[[nodiscard]] mivResult PushDec(mivLibraryApi* api, double value) {
    return mivLibGuard(mivRC::GENERAL_ERR, [&]() -> mivResult {
        mivObject object;
        mivMakeDecObject(object, value);
        return PushMade(api, object);
    });
}

[[nodiscard]] mivResult PushInt(mivLibraryApi* api, int32_t value, int32_t type) {
    return mivLibGuard(mivRC::GENERAL_ERR, [&]() -> mivResult {
        mivObject object;
        // The type byte is checked inside mivMakeIntObject; a refusal answers GENERAL_ERR, not
        // BAD_OBJ_VAL as PushString does.
        if (!mivMakeIntObject(object, value, mivTypeByte(type))) return mivRC::GENERAL_ERR;
        return PushMade(api, object);
    });
}

void DeleteDict(mivLibraryApi*, mivDictParam** holder) {
    if (holder == nullptr) return;
    // Setting the holder to null after freeing means the caller's variable never points to a freed
    // param.
    mivFreeDictParam(*holder);
    *holder = nullptr;
}
void DeleteMem(mivLibraryApi*, mivMemParam** holder) {
    if (holder == nullptr) return;
    // Same as DeleteDict, for MEM params.
    mivFreeMemParam(*holder);
    *holder = nullptr;
}
void DeleteSeq(mivLibraryApi*, mivSeqParam** holder) {
    if (holder == nullptr) return;
    // Same as DeleteDict, for sequence params.
    mivFreeSeqParam(*holder);
    *holder = nullptr;
}
void DeleteAny(mivLibraryApi*, mivParam** holder) {
    if (holder == nullptr) return;
    // Same as DeleteDict, for params of any type.
    mivFreeParam(*holder);
    *holder = nullptr;
}
void DeleteString(mivLibraryApi*, mivStringParam** holder) {
    if (holder == nullptr) return;
    // Same as DeleteDict, for string params.
    mivFreeStringParam(*holder);
    *holder = nullptr;
}

}  // namespace

void mivSetLibraryApiCallerCheck(const mivLibraryApiCallerCheck* check) noexcept {
    // The release store pairs with the acquire load in mivCallerChecked::Call, so a thread that
    // sees the new pointer also sees the check's fields.
    mivLibraryApiCallerCheckInForce.store(check, std::memory_order_release);
}

// The entries must stay in the field order of mivLibraryApiOps; each is wrapped by mivChecked, so
// the caller check runs before the operation.
const mivLibraryApiOps mivLibraryApiOperations = {
    mivChecked<CountToMark>,   mivChecked<StackCount>,       mivChecked<ExecuteCode>,
    mivChecked<ExecuteName>,   mivChecked<RunMem>,           mivChecked<RunFile>,
    mivChecked<GetDictionary>, mivChecked<GetDictionaryAlt>, mivChecked<TopType>,
    mivChecked<ApiForLibrary>, mivChecked<NewDictParam>,     mivChecked<NewMemParam>,
    mivChecked<NewSeqParam>,   mivChecked<NewParam>,         mivChecked<NewStringParam>,
    mivChecked<DropObjects>,   mivChecked<PopDict>,          mivChecked<PopMem>,
    mivChecked<PopSeq>,        mivChecked<PopAny>,           mivChecked<PopString>,
    mivChecked<PopDec>,        mivChecked<PopInt>,           mivChecked<PushString>,
    mivChecked<PushDict>,      mivChecked<PushMem>,          mivChecked<PushSeq>,
    mivChecked<PushAny>,       mivChecked<PushText>,         mivChecked<PushDec>,
    mivChecked<PushInt>,       mivChecked<DeleteDict>,       mivChecked<DeleteMem>,
    mivChecked<DeleteSeq>,     mivChecked<DeleteAny>,        mivChecked<DeleteString>,
};

mivLibraryApi* mivLibraryApiForVersion(int32_t version, mivLibrarySlotTable& slots) noexcept {
    // The API object lives in the slot table, so every loaded library of that interpreter is
    // handed the same object.
    return ForVersion(version, slots.api);
}
