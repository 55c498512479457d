#include "engine/Interpreter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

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

mivInterpreter::CustomCommand mivInterpreter::DirectCustom(uint32_t) { return nullptr; }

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
    case kObjectStackId:
        if (currentStack_ == &dictStack_) LeaveDictStack();
        currentStack_ = &objectStack_;
        return true;
    case kOperatorStackId:
        if (currentStack_ == &dictStack_) LeaveDictStack();
        currentStack_ = &operatorStack_;
        return true;
    case kDictStackId:
        if (currentStack_ != &dictStack_) SnapDictStack();
        currentStack_ = &dictStack_;
        return true;
    default: return false;
    }
}

void mivInterpreter::SnapDictStack() noexcept {
    // Its elements may now be changed in place (see DeepBinding): the
    // dictionaries it holds are noted, to be compared when it stops being
    // current; a stack too deep or holding anything else moves the epoch
    // on at once.
    snapCount_ = -1;
    const int32_t count = dictStack_.GetCount();
    const mivObject* run = count > 0 ? dictStack_.TopRun(static_cast<uint32_t>(count)) : nullptr;
    if (count > kSnapLevels || (count > 0 && run == nullptr)) {
        ++bindingEpoch_;
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (run[i].GetType() != mivType::DICT) {
            ++bindingEpoch_;
            return;
        }
        snap_[i] = run[i].GetDictionary();
    }
    snapCount_ = count;
}

void mivInterpreter::LeaveDictStack() noexcept {
    // The names bound below call dictionaries stay bound when, since the
    // stack became current, only explained pops changed it and the levels
    // left hold the dictionaries they held, in their places.
    const int32_t count = dictStack_.GetCount();
    bool same = snapCount_ >= 0 && count <= snapCount_ && dictStack_.GetChangeCount() == explainedChanges_;
    const mivObject* run = same && count > 0 ? dictStack_.TopRun(static_cast<uint32_t>(count)) : nullptr;
    if (count > 0 && run == nullptr) same = false;
    for (int32_t i = 0; same && i < count; ++i)
        same = run[i].GetType() == mivType::DICT && run[i].GetDictionary() == snap_[i];
    snapCount_ = -1;
    if (!same) ++bindingEpoch_;
}

// The kept names (see the declaration): sets of kWays entries, a text's
// set found from its address; the table is made once kFirstTurnOuts names
// have been turned out (a script with few names, whose turn-outs are two
// names sharing a set, pays nothing more) and grows, up to kMaxSetBits,
// while more than half of its entries are taken. An entry is its slot's
// fields as they were when it was turned out (the slot's binding only where
// it was on the top level), with the slot's hold on the text's characters
// (null: no entry). (The holds move between the slots' texts and the
// entries as the texts' bytes, a plat::String being its characters'
// pointer.)
struct mivInterpreter::KeptNames {
    struct Kept {
        const char16_t* chars;
        uint32_t sum;
        uint32_t mix;
        uint64_t stackState;
        const mivObject* boundObject;
        mivDictionary* boundDict;
        uint64_t boundVersion;
        mivDictEntry* entry;
        uint64_t boundChanges;
    };
    static_assert(sizeof(Kept) == 64);
    static constexpr uint32_t kWays = 4;
    static constexpr uint32_t kFirstTurnOuts = 512;
    static constexpr int kFirstSetBits = 8;
    static constexpr int kMaxSetBits = 11;
    // The longest name kept, in units: an entry holds its text, perhaps
    // after the script has let go of it, so what the table keeps alive stays
    // small however long a script's names are.
    static constexpr int kLongest = 64;
    // The stackState of an entry whose slot was bound below the top level
    // (a count never reached, as kUnbound's).
    static constexpr uint64_t kFoundBelow = kUnbound - 1;
    struct Free {
        void operator()(void* block) const noexcept { std::free(block); }
    };
    // Zeroed blocks: an entry of zeros is unused, and a block of the larger
    // sizes comes zeroed from the system, with no writes.
    template <typename T>
    static std::unique_ptr<T[], Free> Zeroed(size_t count) {
        void* block = std::calloc(count, sizeof(T));
        if (block == nullptr) throw std::bad_alloc();
        return std::unique_ptr<T[], Free>(static_cast<T*>(block));
    }

    KeptNames() = default;
    ~KeptNames() {
        if (kept == nullptr) return;
        const size_t count = (size_t{1} << setBits) * kWays;
        for (size_t i = 0; i < count; ++i)
            if (kept[i].chars != nullptr) plat::String::Drop(kept[i].chars);
    }
    KeptNames(const KeptNames&) = delete;
    KeptNames& operator=(const KeptNames&) = delete;
    void Make(int bits) {
        kept = Zeroed<Kept>((size_t{1} << bits) * kWays);
        next = Zeroed<uint8_t>(size_t{1} << bits);
        setBits = bits;
    }

    // The first entry of the set of a text's characters.
    Kept* SetOf(const char16_t* chars) const noexcept {
        const uint64_t bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(chars));
        return &kept[((bits * 0x9E3779B97F4A7C15ull) >> (64 - setBits)) * kWays];
    }
    // The entry of the characters, or null.
    [[gnu::always_inline]] Kept* Find(const char16_t* chars) const noexcept {
        if (kept == nullptr) return nullptr;
        Kept* set = SetOf(chars);
        for (uint32_t way = 0; way < kWays; ++way)
            if (set[way].chars == chars) return &set[way];
        return nullptr;
    }
    // Takes in the name of a slot being turned out, with the slot's hold
    // on its characters: into an unused entry of its set, else the set's
    // entries in turn (the hold of the one replaced given up).
    void Keep(const NameCacheSlot& slot, const char16_t* held) {
        if ((used + 1) * 2 > (uint32_t{1} << setBits) * kWays && setBits < kMaxSetBits) Grow();
        Kept* set = SetOf(held);
        Kept* into = nullptr;
        for (uint32_t way = 0; way < kWays; ++way) {
            if (set[way].chars == nullptr) {
                into = &set[way];
                break;
            }
        }
        if (into != nullptr) {
            ++used;
        } else {
            uint8_t& turn = next[static_cast<size_t>(set - kept.get()) / kWays];
            into = &set[turn];
            turn = static_cast<uint8_t>((turn + 1) % kWays);
            plat::String::Drop(into->chars);
        }
        into->chars = held;
        into->sum = slot.sum;
        into->mix = slot.mix;
        // (A binding below the top level rests on more than the slot's
        // first fields: not kept, only noted.)
        const bool top = (slot.stackState >> kLevelShift) == 0 && slot.boundObject != nullptr;
        into->stackState = top ? slot.stackState : slot.boundObject != nullptr ? kFoundBelow : kUnbound;
        into->boundObject = top ? slot.boundObject : nullptr;
        into->boundDict = slot.boundDict;
        into->boundVersion = slot.boundVersion;
        into->entry = slot.entry;
        into->boundChanges = slot.boundChanges;
    }
    // Twice the sets, the entries taken over (one that finds no room in
    // its new set let go).
    void Grow() {
        KeptNames grown;
        grown.Make(setBits + 1);
        const size_t count = (size_t{1} << setBits) * kWays;
        for (size_t i = 0; i < count; ++i) {
            Kept& from = kept[i];
            if (from.chars == nullptr) continue;
            Kept* set = grown.SetOf(from.chars);
            uint32_t way = 0;
            while (way < kWays && set[way].chars != nullptr) ++way;
            if (way < kWays) {
                set[way] = from;
                ++grown.used;
            } else {
                plat::String::Drop(from.chars);
            }
            from.chars = nullptr;
        }
        std::swap(setBits, grown.setBits);
        std::swap(used, grown.used);
        std::swap(kept, grown.kept);
        std::swap(next, grown.next);
    }

    // Whether a kept name's entry is still the answer: bound on the top
    // level, whose element is still the top of the stack and holds that
    // dictionary, unchanged (TopBindingHolds' check, whatever else the
    // stack went through). The binding then rests on the stack's state as
    // it is, as in the slot.
    static bool Holds(mivInterpreter& in, Kept& kept) noexcept {
        const mivObject* held = kept.boundObject;
        if (held == nullptr || held != in.dictStack_.TopRun(1)) return false;
        const mivDictionary* dictionary = kept.boundDict;
        if (held->GetType() != mivType::DICT || held->GetDictionary() != dictionary ||
            dictionary->GetVersion() != kept.boundVersion || dictionary->GetChangeCount() != kept.boundChanges)
            return false;
        kept.stackState = in.StackStamp() & kCountMask;
        return true;
    }

    // A kept name with no binding that holds, found in the dictionary on top
    // of the stack (the topmost one that has it) with the hashes kept, and
    // bound there as the slot's search would bind it on the top level; null
    // where the top holds no dictionary or no entry of the name, or the
    // name was last found below the top (its search is left to the slot).
    static mivDictEntry* BindOnTop(mivInterpreter& in, const plat::String& name, Kept& kept) {
        if (kept.stackState == kFoundBelow) return nullptr;
        const mivObject* top = in.dictStack_.TopRun(1);
        if (top == nullptr || top->GetType() != mivType::DICT) return nullptr;
        mivDictionary* dictionary = top->GetDictionary();
        in.scratchKey_.text = name.View();
        in.scratchKey_.sum = kept.sum;
        in.scratchKey_.mix = kept.mix;
        const int32_t at = dictionary->FindIndex(in.scratchKey_, 1);
        if (at < 0) return nullptr;
        mivDictEntry* entry = dictionary->EntryAt(at);
        kept.boundObject = top;
        kept.boundDict = dictionary;
        kept.boundVersion = dictionary->GetVersion();
        kept.boundChanges = dictionary->GetChangeCount();
        kept.entry = entry;
        kept.stackState = in.StackStamp() & kCountMask;
        return entry;
    }

    // Gives the name a slot of its set (an empty one, else the two in
    // turn; the name there turned out: kept, where its text is held
    // elsewhere), as `found` kept it (taken out of the kept names), else
    // with its hashes made. Answers the slot's index.
    static uint32_t GiveSlot(mivInterpreter& in, const plat::String& name, Kept* found) {
        const char16_t* chars = name.c_str();
        const uint32_t first = SetIndex(chars);
        uint32_t index = first;
        if (in.nameCache_[first].chars != nullptr) {
            if (in.nameCache_[first + 1].chars == nullptr) {
                index = first + 1;
            } else {
                uint8_t& next = in.nextWay_[first >> 1];
                index = first + next;
                next ^= 1u;
            }
        }
        NameCacheSlot& slot = in.nameCache_[index];
        // (Taken out first: the turn-out below may need its entry.)
        Kept back{};
        if (found != nullptr) {
            back = *found;
            found->chars = nullptr;
            --in.keptNames_->used;
        }
        // The slot's hold on its text, taken over here.
        const char16_t* old = nullptr;
        std::memcpy(static_cast<void*>(&old), static_cast<const void*>(&slot.text), sizeof old);
        if (slot.chars != nullptr && !slot.text.IsEmpty() && slot.text.GetLength() <= kLongest &&
            slot.text.RefCount() > 1) {
            // (An empty text's characters are shared by every empty text:
            // not kept.)
            if (in.keptNames_ == nullptr) in.keptNames_ = std::make_unique<KeptNames>();
            KeptNames& names = *in.keptNames_;
            if (names.kept == nullptr && ++names.turnOuts == kFirstTurnOuts) names.Make(kFirstSetBits);
            if (names.kept != nullptr)
                names.Keep(slot, old);
            else
                plat::String::Drop(old);
        } else {
            plat::String::Drop(old);
        }
        // A binding below call dictionaries left in this slot belongs to the
        // text it held, which may since have been freed and its address reused.
        in.deepBindings_[index].chars = nullptr;
        in.deepBindings_[index].olderShapeBinding = 0;
        slot.chars = chars;
        slot.shapeBinding = 0;
        const char16_t* held = nullptr;
        if (found != nullptr) {
            held = back.chars;
            slot.stackState = back.boundObject != nullptr ? back.stackState : kUnbound;
            slot.boundObject = back.boundObject;
            slot.boundDict = back.boundDict;
            slot.boundVersion = back.boundVersion;
            slot.entry = back.entry;
            slot.boundChanges = back.boundChanges;
            slot.sum = back.sum;
            slot.mix = back.mix;
        } else {
            const mivNameKey fresh(name.View());
            held = plat::String::Hold(name);
            slot.stackState = kUnbound;
            slot.boundObject = nullptr;
            slot.sum = fresh.sum;
            slot.mix = fresh.mix;
        }
        std::memcpy(static_cast<void*>(&slot.text), static_cast<const void*>(&held), sizeof held);
        return index;
    }

    int setBits = 0;
    uint32_t used = 0;
    uint32_t turnOuts = 0;  // before the table is made
    std::unique_ptr<Kept[], Free> kept;
    std::unique_ptr<uint8_t[], Free> next;  // per set: the entry the next turn-out into a full set takes
};

const mivNameKey& mivInterpreter::NameKeyMiss(const plat::String& name) {
    KeptNames::Kept* found =
        keptNames_ != nullptr && !name.IsEmpty() ? keptNames_->Find(name.c_str()) : nullptr;
    const NameCacheSlot& slot = nameCache_[KeptNames::GiveSlot(*this, name, found)];
    scratchKey_.text = name.View();
    scratchKey_.sum = slot.sum;
    scratchKey_.mix = slot.mix;
    return scratchKey_;
}

[[gnu::always_inline]] inline bool mivInterpreter::DeepBindingHolds(
    const NameCacheSlot& slot) const noexcept {
    const uint64_t above = slot.stackState >> kLevelShift;
    if (above - 1 >= static_cast<uint64_t>(kMaxBoundLevels - 1) ||
        (slot.stackState & kCountMask) != stackStamp_ || dictStack_.GetChangeCount() != stampedChanges_)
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

[[gnu::always_inline]] inline bool mivInterpreter::TopBindingHolds(const NameCacheSlot& slot) const noexcept {
    // (boundObject is null unless the slot holds an entry bound on the top
    // level: the check reads it only where the stack has it now.)
    const mivObject* held = slot.boundObject;
    if ((slot.stackState >> kLevelShift) != 0 || held == nullptr || held != dictStack_.TopRun(1)) return false;
    const mivDictionary* dictionary = slot.boundDict;
    return held->GetType() == mivType::DICT && held->GetDictionary() == dictionary &&
           dictionary->GetVersion() == slot.boundVersion && dictionary->GetChangeCount() == slot.boundChanges;
}

bool mivInterpreter::DeepCallBindingHolds(const DeepBinding& binding) const noexcept {
    if (binding.epoch != bindingEpoch_ || binding.edits != mivCallDictionaryEdits ||
        dictStack_.GetChangeCount() != explainedChanges_ || currentStack_ == &dictStack_)
        return false;
    const int32_t count = dictStack_.GetCount();
    // The elements where they lie when the stack is one run (bottom first).
    const mivObject* const all = count > 0 ? dictStack_.TopRun(static_cast<uint32_t>(count)) : nullptr;
    for (int32_t i = 0; i <= binding.others; ++i) {
        const DeepBinding::Level& level = binding.levels[i];
        if (level.position >= count) return false;
        const mivObject* held = all != nullptr ? all + level.position : dictStack_.At(count - 1 - level.position);
        const mivDictionary* dict = held->GetType() == mivType::DICT ? held->GetDictionary() : nullptr;
        if (dict != level.dict ||
            (dict != nullptr && (dict->GetVersion() != level.version || dict->GetChangeCount() != level.changes)))
            return false;
    }
    return true;
}

void mivInterpreter::NoteCallDictNames(const mivDictionary& dictionary) noexcept {
    uint64_t bits[4] = {};
    for (int32_t i = dictionary.GetCount() - 1; i >= 0; --i) {
        const uint32_t mix = dictionary.EntryAt(i)->mixHash;
        const uint32_t a = mix & 255u;
        const uint32_t b = (mix >> 8) & 255u;
        bits[a >> 6] |= uint64_t{1} << (a & 63);
        bits[b >> 6] |= uint64_t{1} << (b & 63);
    }
    bool added = false;
    for (int i = 0; i < 4; ++i) {
        added |= (bits[i] & ~callNames_[i]) != 0;
        callNames_[i] |= bits[i];
    }
    // A name new among them may hide a name bound below.
    if (added) ++bindingEpoch_;
}

namespace {
// The owner mark of the dictionaries PushNotedDictionary pushes (no
// function's: such a dictionary is never kept for a call).
const char kNotedDictionaryOwner = 0;
// The same for those NEW_DICT makes, whose storage DropTopDictionary keeps
// for the next (a data value's dictionary pushed as a copy is not made
// again by NEW_DICT).
const char kNewDictOwner = 0;
// The most entries whose names a push notes.
constexpr int32_t kMaxNotedEntries = 16;
}  // namespace

mivResult mivInterpreter::PushNotedDictionary(mivObject& dictionary) {
    if (mivDebugSlot != nullptr || dictionary.GetType() != mivType::DICT ||
        dictionary.GetDictionary()->GetCount() > kMaxNotedEntries)
        return dictStack_.Push(dictionary);
    mivDictionary& pushed = *dictionary.GetDictionary();
    // From here on its entries' changes are counted (mivCallDictionaryEdits).
    if (pushed.callOwner == nullptr) pushed.callOwner = &kNotedDictionaryOwner;
    BeginCallDictChange();
    // (An empty one, as NEW_DICT makes it, has no names to note.)
    if (pushed.GetCount() != 0) NoteCallDictNames(pushed);
    const mivResult result = PushCallDictionary(dictionary);
    EndCallDictChange();
    return result;
}

// (Beside its one caller, DropTopDictionary, which takes it inline.)
bool mivDictionary::EmptyForReuse() {
    const int32_t count = GetCount();
    if (refCount_ != 1 || flags != 0 || count > kIndexThreshold) return false;
    // (Nothing else holds it, so releasing its entries' objects cannot reach
    // it again.) Its entries taken off the end at once, as DropCallEntries
    // takes them; the version moves on below.
    // (Where all lie in one block, side by side: most often.)
    uint8_t* const run = count > 0 ? chain_.LastRun(static_cast<uint32_t>(count)) : nullptr;
    for (int32_t i = count - 1; i >= 0; --i) {
        mivDictEntry* entry = run != nullptr ? reinterpret_cast<mivDictEntry*>(run + static_cast<size_t>(i) * sizeof(mivDictEntry))
                                             : EntryAtInline(i);
        if (i < kKeptNames) {
            // The name's hold kept for the next dictionary made here (see
            // keptNames_), moved out as raw bytes: the name is not destroyed.
            if (keptNames_[i] != nullptr) plat::String::Drop(keptNames_[i]);
            std::memcpy(static_cast<void*>(&keptNames_[i]), &entry->name, sizeof(const char16_t*));
            entry->object.~mivObject();
        } else {
            entry->~mivDictEntry();
        }
    }
    chain_.cursor = -1;
    if (count > 0 && !chain_.TryRemoveLastN(static_cast<uint32_t>(count))) static_cast<void>(qelChunkArray::SetCount(0));
    // (Its name stays until TakeIntoUse names it again.)
    callOwner = nullptr;
    callShape = 0;
    callEntries = 0;
    pushStampBefore = pushStampAfter = pushStampVersion = 0;
    liveStamp = liveVersion = 0;
    localBefore = localShape = localAfter = 0;
    localEntry = nullptr;
    slots_.clear();
    older_.clear();
    indexed_ = used_ = 0;
    Forget();
    return true;
}

[[gnu::flatten]] void mivInterpreter::DropTopDictionary() {
    // A dictionary NEW_DICT made and pushed the noted way (see below) is
    // taken off straight into the spares' next place and emptied there
    // (without a debugger, whose look at the pop may refuse it).
    const mivObject* top = dictStack_.TopRun(1);
    if (mivDebugSlot == nullptr && spareCount_ < kSpareDictionaries && top != nullptr &&
        top->GetType() == mivType::DICT &&
        top->QueryAction() == mivAction::PDKSTK && top->GetAttachedProcs() == 0 &&
        top->GetDictionary()->callOwner == &kNewDictOwner) {
        mivObject& kept = spareDictionaries_[spareCount_];
        BeginCallDictChange();
        // (Into the spares' place, NIL there: nothing to release.)
        if (!kept.HasPayload() && dictStack_.InPlaceReady<true>())
            PopCallDictionary<true>(kept);
        else
            PopCallDictionary(kept);
        EndCallDictChange();
        if (kept.GetDictionary()->EmptyForReuse()) {
            ++spareCount_;
            return;
        }
        // Held elsewhere (or too large to empty): let go as below.
        mivObject taken;
        taken.TakeFrom(kept);
        return;
    }
    mivObject taken;
    BeginCallDictChange();
    PopCallDictionary(taken);
    EndCallDictChange();
    // A dictionary NEW_DICT made and pushed the noted way that nothing
    // else holds is kept empty for a later NEW_DICT.
    // (Only an object as NEW_DICT makes it: TakeSpareDictionary hands it
    // on as it stands.)
    if (spareCount_ < kSpareDictionaries && taken.GetType() == mivType::DICT &&
        taken.QueryAction() == mivAction::PDKSTK && taken.GetAttachedProcs() == 0 &&
        taken.GetDictionary()->callOwner == &kNewDictOwner &&
        taken.GetDictionary()->EmptyForReuse())
        spareDictionaries_[spareCount_++].TakeFrom(taken);
}

bool mivInterpreter::TakeSpareDictionary(mivObject& made, int32_t capacity, const plat::String& name) {
    if (spareCount_ == 0 || mivDebugSlot != nullptr) return false;
    mivObject& kept = spareDictionaries_[spareCount_ - 1];
    // The block capacity the dictionary's constructor would give.
    const auto wanted = static_cast<uint32_t>(capacity);
    const uint32_t blocks = wanted == 0 ? 10 : std::min(wanted, mivDictionary::kMaxBlockCapacity);
    mivDictionary& spare = *kept.GetDictionary();
    if (spare.GetBlockCapacity() != blocks) return false;
    made.TakeFrom(kept);
    --spareCount_;
    made.ResetPosition();
    spare.TakeIntoUse(name);
    return true;
}

void mivInterpreter::GrowCallPushes() {
    // (Doubling from one, as a vector grows.)
    const uint32_t room = callPushRoom_ == 0 ? 1 : callPushRoom_ * 2;
    std::unique_ptr<CallPush[]> grown(new CallPush[room]);
    std::copy(callPushData_.get(), callPushData_.get() + callPushCount_, grown.get());
    callPushData_ = std::move(grown);
    callPushRoom_ = room;
}

mivResult mivInterpreter::PushNewDictionary(int32_t capacity, const plat::String& name) {
    static const uint64_t emptyShape = mivNewDictShape();
    if (spareCount_ != 0 && mivDebugSlot == nullptr) {
        // A spare's storage (TakeSpareDictionary), pushed as
        // PushNotedDictionary pushes an empty dictionary (no debugger, no
        // names to note), already marked as NEW_DICT's.
        mivObject& kept = spareDictionaries_[spareCount_ - 1];
        mivDictionary& spare = *kept.GetDictionary();
        const auto wanted = static_cast<uint32_t>(capacity);
        if (spare.GetBlockCapacity() == (wanted == 0 ? 10 : std::min(wanted, mivDictionary::kMaxBlockCapacity))) {
            --spareCount_;
            spare.TakeIntoUse(name);
            spare.SetShape(emptyShape);
            spare.callOwner = &kNewDictOwner;
            BeginCallDictChange();
            mivResult result;
            if (dictStack_.RoomOnTop() != 0) {
                // (Its bytes moved straight into the stack's new top slot.)
                result = PushCallDictionary<true>(kept);
            } else {
                mivObject dict;
                dict.TakeFrom(kept);
                dict.ResetPosition();
                result = PushCallDictionary(dict);
            }
            EndCallDictChange();
            return result;
        }
    }
    mivObject dict;
    if (!TakeSpareDictionary(dict, capacity, name)) {
        dict.Set(mivCreate::DICT, mivValue(static_cast<uint32_t>(capacity)));
        dict.GetDictionary()->name = name;
    }
    mivDictionary* made = dict.GetDictionary();
    // Every dictionary NEW_DICT makes starts empty, so all share one shape:
    // a name added in one call of a recursion is found at its place in the
    // next call's dictionary (ShapeBoundEntry) without a search.
    if (made->GetCount() == 0) made->SetShape(emptyShape);
    const mivResult result = PushNotedDictionary(dict);
    if (made->callOwner == &kNotedDictionaryOwner) made->callOwner = &kNewDictOwner;
    return result;
}

mivDictEntry* mivInterpreter::FindNameEntryNext(const plat::String& name) {
    const char16_t* chars = name.c_str();
    const uint32_t first = SetIndex(chars);
    const NameCacheSlot& second = nameCache_[first + 1];
    if (TopBindingFound(second, chars)) return second.entry;
    const NameCacheSlot& slot = nameCache_[first].chars == chars ? nameCache_[first] : second;
    if (slot.chars == chars && DeepBindingHolds(slot)) return slot.entry;
    return FindNameEntrySlow(name);
}

mivDictEntry* mivInterpreter::FindNameEntrySlow(const plat::String& name) {
    // Small, so that the check of a name bound below the top level costs no
    // more than it needs; the search is a call of its own.
    const char16_t* chars = name.c_str();
    uint32_t index = WayOf(chars);
    // A name turned out of its slot and kept.
    if (nameCache_[index].chars != chars && keptNames_ != nullptr && !name.IsEmpty()) {
        if (KeptNames::Kept* found = keptNames_->Find(chars)) {
            // Its entry bound on the top level, still the answer, or found
            // in the dictionary on top: given from where it is kept. Else
            // its slot is given back.
            if (KeptNames::Holds(*this, *found)) return found->entry;
            if (mivDictEntry* entry = KeptNames::BindOnTop(*this, name, *found)) return entry;
            index = KeptNames::GiveSlot(*this, name, found);
        }
    }
    NameCacheSlot& slot = nameCache_[index];
    // (FindNameEntryNext has checked a binding on the top level as the
    // stack is and one below it.)
    if (slot.chars == chars) {
        if (TopBindingHolds(slot)) {
            // The entry's level is the top element of the stack as it is
            // now: the binding rests on this state from here on, so that the
            // inline check finds it.
            slot.stackState = StackStamp() & kCountMask;
            return slot.entry;
        }
        DeepBinding& deep = deepBindings_[index];
        if (deep.chars == chars && DeepCallBindingHolds(deep)) return deep.entry;
        // A name found before on the top level in a dictionary of the shape
        // the top one has now (a parameter or local of a function, in any
        // call of it).
        if (mivDictEntry* entry = ShapeBoundEntry(slot, deep.olderShapeBinding)) return entry;
        // A name of the call dictionary on top (a function's parameter or
        // local, looked up in each call of a recursion in another
        // dictionary): the top level has it, so its newest entry there is
        // the answer, bound as the search would bind it.
        if (mivObject* top = dictStack_.TopRun(1); top != nullptr && top->GetType() == mivType::DICT) {
            mivDictionary* dictionary = top->GetDictionary();
            if (dictionary->callOwner != nullptr) {
                const int32_t at = dictionary->FindIndex(NameKeyOf(name), 1);
                if (at >= 0) {
                    mivDictEntry* entry = dictionary->EntryAt(at);
                    slot.boundObject = top;
                    slot.boundDict = dictionary;
                    slot.boundVersion = dictionary->GetVersion();
                    slot.boundChanges = dictionary->GetChangeCount();
                    slot.entry = entry;
                    slot.stackState = StackStamp() & kCountMask;
                    NoteShapeBinding(slot, deep, ShapeBindingOf(dictionary->GetShape(), at));
                    return entry;
                }
            }
        }
    }
    return SearchName(name);
}

mivDictEntry* mivInterpreter::SearchName(const plat::String& name) {
    const char16_t* chars = name.c_str();
    // (The key first: a name new to the cache gets its slot there.)
    const mivNameKey& key = NameKeyOf(name);
    const uint32_t slotIndex = WayOf(chars);
    NameCacheSlot& slot = nameCache_[slotIndex];
    slot.stackState = kUnbound;
    slot.boundObject = nullptr;
    DeepBinding& deep = deepBindings_[slotIndex];
    deep.chars = nullptr;
    // A binding below call dictionaries: the stack as it is now is the one
    // it rests on.
    if (dictStack_.GetChangeCount() != explainedChanges_) {
        ++bindingEpoch_;
        explainedChanges_ = dictStack_.GetChangeCount();
    }
    bool deepBindable = slot.chars == chars && currentStack_ != &dictStack_ && !MayBeCallName(key.mix) &&
                        !mivMayBeCallEntryName(key.mix) && !mivMayBeNotedCallName(key.mix);
    int32_t others = 0;
    const int32_t count = dictStack_.GetCount();
    for (int32_t level = 0; level < count; ++level) {
        const mivObject* object = dictStack_.At(level);
        mivDictionary* dictionary = object->GetType() == mivType::DICT ? object->GetDictionary() : nullptr;
        const int32_t index = dictionary != nullptr ? dictionary->FindIndex(key, 1) : -1;
        if (index < 0) {
            // A level passed: a call dictionary is left to the checks of
            // DeepBinding, any other is kept to be checked again.
            if (deepBindable && (dictionary == nullptr || dictionary->callOwner == nullptr)) {
                if (others == kMaxDeepOthers) {
                    deepBindable = false;
                } else {
                    ++others;
                    DeepBinding::Level& kept = deep.levels[others];
                    kept.position = count - 1 - level;
                    kept.dict = dictionary;
                }
            }
            continue;
        }
        mivDictEntry* entry = dictionary->EntryAt(index);
        if (level == 0 && slot.chars == chars) NoteShapeBinding(slot, deep, ShapeBindingOf(dictionary->GetShape(), index));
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
            slot.stackState = static_cast<uint64_t>(level) << kLevelShift | (StackStamp() & kCountMask);
        }
        if (deepBindable) {
            DeepBinding::Level& at = deep.levels[0];
            at.position = count - 1 - level;
            at.dict = dictionary;
            // (The versions of the levels passed are taken as the search
            // left them: a look-up brings an index up to date without a
            // new version.)
            at.version = dictionary->GetVersion();
            at.changes = dictionary->GetChangeCount();
            for (int32_t i = 1; i <= others; ++i) {
                DeepBinding::Level& kept = deep.levels[i];
                kept.version = kept.dict != nullptr ? kept.dict->GetVersion() : 0;
                kept.changes = kept.dict != nullptr ? kept.dict->GetChangeCount() : 0;
            }
            deep.others = others;
            deep.entry = entry;
            deep.epoch = bindingEpoch_;
            deep.edits = mivCallDictionaryEdits;
            deep.chars = chars;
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
