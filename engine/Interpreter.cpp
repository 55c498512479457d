#include "engine/Interpreter.h"

#include <algorithm>
#include <cstring>

#include "engine/DebugSlot.h"
#include "foundation/FatalError.h"
#include "platform/NativeStack.h"

mivInterpreter::mivInterpreter() : currentStack_(&objectStack_) {
    objectStack_.SetBlockCapacity(kObjectStackBlock);
    // The debug dialog would be created here into an empty debug slot (a
    // dialog without a window never pauses). No dialog class exists yet, so
    // the slot keeps what it holds; shells and tests fill it when they debug.
}

mivInterpreter::~mivInterpreter() {
    // The stacks may hold objects whose release reaches the link table's
    // dictionaries; members are destroyed in reverse order, which releases
    // the failed objects and the link table before the stacks above them.
}

void* mivInterpreter::GetCommandState(uint32_t) { return nullptr; }

void mivInterpreter::SetCommandState(uint32_t, void*) {}

void mivInterpreter::ReportInclusions(const void* inclusionTable) {
    if (mivDebugHooks* debug = mivDebugSlot)
        debug->ReportInclusions(static_cast<const mivInclusionTable*>(inclusionTable),
                                debugSourceIndex_);
}

void mivInterpreter::ReportSource(const plat::String* sourceText) {
    if (mivDebugHooks* debug = mivDebugSlot)
        debug->ReportSource(sourceText != nullptr ? sourceText->c_str() : nullptr, debugSourceIndex_);
}

mivResult mivInterpreter::ExecuteCustom(uint32_t) { return mivRC::UNDEFINED_CUST; }

bool mivInterpreter::UnknownCommand(const mivObject& object, mivResult&) {
    plat::String name;
    if (object.IsText()) name = object.GetString();
    qelFatalError::Raise(qelErrNotFound, 0, name);
}

mivResult mivInterpreter::Run(uint8_t type, mivValue value) {
    mivObject object;
    object.SetPosition(textOffset_, tokenLength_, sourceIndex_);
    object.Set(type, value);
    return RunObject(object);
}

mivResult mivInterpreter::RunText(uint8_t type, const plat::String& text) {
    mivObject object;
    object.SetPosition(textOffset_, tokenLength_, sourceIndex_);
    object.SetString(type, text);
    return RunObject(object);
}

mivResult mivInterpreter::RunObject(mivObject& object) {
    const mivResult result = object.Execute(*this);
    if (mivDebugHooks* debug = mivDebugSlot) {
        if (!debug->IsRunningSilently()) debug->SetReturnCode(result);
        if (mivIsReported(result) && mivDebugSlot != nullptr)
            mivDebugSlot->NotifyAction(object, mivDebugAction::ERROR_REPORT);
    }
    return result;
}

void mivInterpreter::SetCompiler(mivCompileContext* compiler) {
    SetCommandState(162, compiler);
    if (mivDebugHooks* debug = mivDebugSlot) debug->SetCompiler(compiler);
}

mivInterpreter::StackId mivInterpreter::GetCurrentStackId() const noexcept {
    if (currentStack_ == &operatorStack_) return kOperatorStackId;
    if (currentStack_ == &dictStack_) return kDictStackId;
    return kObjectStackId;
}

bool mivInterpreter::SetCurrentStack(int32_t id) noexcept {
    switch (id) {
    case kObjectStackId: currentStack_ = &objectStack_; return true;
    case kOperatorStackId: currentStack_ = &operatorStack_; return true;
    case kDictStackId: currentStack_ = &dictStack_; return true;
    default: return false;
    }
}

const mivNameKey& mivInterpreter::NameKeyMiss(const plat::String& name, NameCacheSlot& slot) {
    const char16_t* chars = name.c_str();
    const mivNameKey fresh(name.View());
    slot.text = name;
    slot.chars = chars;
    slot.stackState = kUnbound;
    slot.sum = fresh.sum;
    slot.mix = fresh.mix;
    scratchKey_.text = name.View();
    scratchKey_.sum = fresh.sum;
    scratchKey_.mix = fresh.mix;
    return scratchKey_;
}

[[gnu::always_inline]] inline bool mivInterpreter::DeepBindingHolds(
    const NameCacheSlot& slot) const noexcept {
    const uint64_t above = slot.stackState >> kLevelShift;
    if (above - 1 >= static_cast<uint64_t>(kMaxBoundLevels - 1) ||
        (slot.stackState & kCountMask) != dictStack_.GetChangeCount())
        return false;
    const mivObject* held = slot.boundObject;
    const mivDictionary* dictionary = slot.boundDict;
    if (held->GetType() != mivType::DICT || held->GetDictionary() != dictionary ||
        dictionary->GetVersion() != slot.boundVersion ||
        dictionary->GetChangeCount() != slot.boundChanges)
        return false;
    for (uint64_t i = 0; i < above; ++i) {
        // A level that holds no dictionary now hides nothing; one that
        // does must hold the same, unchanged dictionary.
        const mivObject& level = held[i + 1];
        const mivDictionary* d = level.GetType() == mivType::DICT ? level.GetDictionary() : nullptr;
        if (d != nullptr &&
            (d->GetVersion() != slot.aboveVersions[i] || d->GetChangeCount() != slot.aboveChanges[i]))
            return false;
    }
    return true;
}

mivDictEntry* mivInterpreter::FindNameEntrySlow(const plat::String& name) {
    // Small, so that the check of a name bound below the top level costs no
    // more than it needs; the search is a call of its own.
    const char16_t* chars = name.c_str();
    const NameCacheSlot& slot = nameCache_[SlotIndex(chars)];
    if (slot.chars == chars && DeepBindingHolds(slot)) return slot.entry;
    return SearchName(name);
}

mivDictEntry* mivInterpreter::SearchName(const plat::String& name) {
    const char16_t* chars = name.c_str();
    NameCacheSlot& slot = nameCache_[SlotIndex(chars)];
    const mivNameKey& key = NameKeyOf(name);
    slot.stackState = kUnbound;
    const int32_t count = dictStack_.GetCount();
    for (int32_t level = 0; level < count; ++level) {
        const mivObject* object = dictStack_.At(level);
        if (object->GetType() != mivType::DICT) continue;
        mivDictionary* dictionary = object->GetDictionary();
        if (dictionary == nullptr) continue;
        const int32_t index = dictionary->FindIndex(key, 1);
        if (index < 0) continue;
        mivDictEntry* entry = dictionary->EntryAt(index);
        // Bind when the levels down to the entry's lie side by side.
        const mivObject* run = level < kMaxBoundLevels && slot.chars == chars
                                   ? dictStack_.TopRun(static_cast<uint32_t>(level) + 1)
                                   : nullptr;
        if (run != nullptr) {
            // What each level holds now (after the searches, which may
            // have brought indexes up to date and moved versions on).
            for (int32_t i = 1; i <= level; ++i) {
                const mivObject& held = run[i];
                const mivDictionary* d = held.GetType() == mivType::DICT ? held.GetDictionary() : nullptr;
                slot.aboveVersions[i - 1] = d != nullptr ? d->GetVersion() : 0;
                slot.aboveChanges[i - 1] = d != nullptr ? d->GetChangeCount() : 0;
            }
            slot.boundObject = run;
            slot.boundDict = dictionary;
            slot.boundVersion = dictionary->GetVersion();
            slot.boundChanges = dictionary->GetChangeCount();
            slot.entry = entry;
            // (A count past the mask never matches: the slot just misses.)
            slot.stackState = static_cast<uint64_t>(level) << kLevelShift | (dictStack_.GetChangeCount() & kCountMask);
        }
        return entry;
    }
    return nullptr;
}

bool mivInterpreter::NativeStackLowSlow(uintptr_t sp) noexcept {
    if (sp < stackLow_ || sp >= stackHigh_) {
        // First use, or another thread's stack.
        const plat::StackRange range = plat::CurrentStackRange();
        if (range.high == 0 || sp < range.low || sp >= range.high) {
            // Not known: the level count alone bounds the nesting.
            stackLow_ = 0;
            stackHigh_ = UINTPTR_MAX;
            stackReserve_ = 0;
            return false;
        }
        stackLow_ = range.low;
        stackHigh_ = range.high;
        stackReserve_ = plat::StackReserve(range.high - range.low, kMinStackReserve);
    }
    return sp - stackLow_ < stackReserve_;
}

void mivInterpreter::KeepFailedObject(const mivObject& object) {
    mivObject copy;
    if (copy.DeepCopy(object) != mivRC::SUCCESS) {
        // Data nested too deeply to copy: keep a shared copy instead.
        copy = object;
    }
    if (failedObjects_.GetCount() >= kMaxFailedObjects) {
        failedObjects_.SetCursor(0);
        failedObjects_.RemoveAtCursor(1);
        failedObjects_.SetCursor(-1);
    }
    // The failed-objects stack is bookkeeping, not script data: the
    // debugger does not see these pushes.
    // With the slot empty the push cannot be refused.
    mivScopedDebugSlot quiet(nullptr);
    static_cast<void>(failedObjects_.Push(copy));
}
