#include "engine/ObjectStack.h"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "engine/DebugSlot.h"
#include "engine/Dictionary.h"
#include "engine/LinkTable.h"
#include "engine/Operators.h"

mivObjectStack::mivObjectStack() noexcept { SetElementSize(sizeof(mivObject)); }

mivObjectStack::~mivObjectStack() {
    // Top down, as before, a block at a time (no search of the block for
    // each object: a stack left with many objects goes at their pace).
    for (uint32_t end = chain_.Count(); end > 0;) {
        uint32_t first;
        uint8_t* const data = chain_.BlockHolding(end - 1, first);
        for (uint32_t i = end; i-- > first;)
            reinterpret_cast<mivObject*>(data + static_cast<size_t>(i - first) * chain_.elementSize)->Clear();
        end = first;
    }
    // The scratch object's last deep copy belongs to an element.
    scratch_.SetType(mivType::NIL);
}

// ---------------------------------------------------------------------------
// Push and pop
// ---------------------------------------------------------------------------

mivResult mivObjectStack::PushReported(mivObject& object) {
    if (mivDebugHooks* debug = mivDebugSlot) {
        debug->OnAction(object, mivDebugAction::PUSH);
        // The report may pause and set the abort flag meanwhile.
        if (mivDebugAbortRequested()) return mivRC::ABORT;
    }
    uint8_t* slot = chain_.TryAppendSlot();
    if (slot == nullptr) {
        GrowForPush();
        slot = chain_.AppendSlot();
    }
    new (slot) mivObject(std::move(object));
    return mivRC::SUCCESS;
}

void mivObjectStack::GrowForPush() {
    // Flat storage: one block that doubles when it is full.
    const uint32_t count = chain_.Count();
    uint32_t capacity = count < 0x3FFFFFFFu ? count * 2 : 0x7FFFFFFFu;
    if (capacity < GetBlockCapacity()) capacity = GetBlockCapacity();
    chain_.GrowFlat(capacity);
}

mivObject* mivObjectStack::TryPushRun(uint32_t n, uint32_t& k) {
    if (mivDebugSlot != nullptr || n == 0) return nullptr;
    uint32_t room = chain_.RoomInLast();
    if (room == 0) {
        GrowForPush();
        room = chain_.RoomInLast();
        if (room == 0) return nullptr;
    }
    k = n < room ? n : room;
    return reinterpret_cast<mivObject*>(chain_.TryAppendSlots(k));
}

mivResult mivObjectStack::PopReported(mivObject& target) {
    const int32_t count = GetCount();
    if (count == 0) return mivRC::EMPTY_STACK;
    if (mivDebugHooks* debug = mivDebugSlot) {
        debug->OnAction(*Slot(count - 1), mivDebugAction::PULL);
        if (mivDebugAbortRequested()) return mivRC::ABORT;
    }
    // The removed slot stays readable until the next append; move the
    // object out into a local first so the stack is consistent before the
    // target's old payload is released.
    mivObject top(std::move(*static_cast<mivObject*>(EndItem(kRemoveLast))));
    target.TakeFrom(top);
    return mivRC::SUCCESS;
}

mivResult mivObjectStack::SwapGeneral() {
    if (GetCount() < 2) return mivRC::FEW_STACK_ARGS;
    alignas(mivObject) unsigned char bytes[sizeof(mivObject)];
    void* a = At(0);
    void* b = At(1);
    std::memcpy(bytes, a, sizeof bytes);
    std::memcpy(a, b, sizeof bytes);
    std::memcpy(b, bytes, sizeof bytes);
    return mivRC::SUCCESS;
}

mivResult mivObjectStack::DupTop() {
    const mivObject* top = Top();
    if (top == nullptr) return mivRC::EMPTY_STACK;
    // The deep copy of an object that owns nothing is its bytes.
    if (!top->HasPayload() && TryPushPlainCopy(*top) != nullptr) return mivRC::SUCCESS;
    mivObject copy;
    const mivResult result = copy.DeepCopy(*top);
    if (result != mivRC::SUCCESS) return result;
    return Push(copy);
}

mivResult mivObjectStack::CopyTop(int32_t n) {
    if (n < 0) return mivRC::BAD_OBJ_VAL;
    if (n == 0) return mivRC::SUCCESS;
    if (GetCount() < n) return mivRC::FEW_STACK_ARGS;
    // Each push raises the depth of the originals by one, so the next one
    // to copy is always at depth n - 1.
    for (int32_t i = 0; i < n; ++i) {
        mivObject copy;
        copy = *At(n - 1);
        const mivResult result = Push(copy);
        if (result != mivRC::SUCCESS) return result;
    }
    return mivRC::SUCCESS;
}

mivResult mivObjectStack::CopyAtGeneral(int32_t n) {
    if (n < 0) return mivRC::BAD_OBJ_VAL;
    if (n == 0) return mivRC::SUCCESS;
    if (GetCount() < n) return mivRC::FEW_STACK_ARGS;
    mivObject copy;
    copy = *At(n - 1);
    return Push(copy);
}

mivResult mivObjectStack::Roll(int32_t n, int32_t k) {
    if (n < 0) return mivRC::BAD_OBJ_VAL;
    const int32_t total = GetCount();
    if (total < n) return mivRC::FEW_STACK_ARGS;
    if (n < 2) return mivRC::SUCCESS;
    const uint32_t steps = mivMagnitude(k) % static_cast<uint32_t>(n);
    if (steps == 0) return mivRC::SUCCESS;
    // Rotate the group left by `first` places (k > 0: the top `steps`
    // objects go to the bottom of the group; k < 0: the bottom `steps` go to
    // the top). Objects move as raw bytes through indexed slots (no
    // compaction of the whole stack); the shorter part waits in a buffer.
    const uint32_t size = static_cast<uint32_t>(n);
    const uint32_t first = k > 0 ? size - steps : steps;
    constexpr size_t kRecord = sizeof(mivObject);
    if (steps == 1 || steps == size - 1) {
        // One place, the commonest roll: when the group lies in one block,
        // a single object waits aside and the rest move as one run.
        if (mivObject* run = TopRun(size)) {
            mivRotateRunByOne(run, size, first == 1);
            return mivRC::SUCCESS;
        }
    }
    const int32_t base = total - n;
    auto slot = [this, base](uint32_t i) { return GetAt(base + static_cast<int32_t>(i)); };
    const uint32_t saved = first <= size - first ? first : size - first;
    unsigned char local[16 * kRecord];
    std::vector<unsigned char> heap;
    unsigned char* buffer = local;
    if (saved > 16) {
        heap.resize(static_cast<size_t>(saved) * kRecord);
        buffer = heap.data();
    }
    if (first == saved) {
        // Save the first part, move the rest down, put the part at the end.
        for (uint32_t i = 0; i < first; ++i) std::memcpy(buffer + i * kRecord, slot(i), kRecord);
        for (uint32_t i = first; i < size; ++i) std::memcpy(slot(i - first), slot(i), kRecord);
        for (uint32_t i = 0; i < first; ++i)
            std::memcpy(slot(size - first + i), buffer + i * kRecord, kRecord);
    } else {
        // Save the last part, move the rest up, put the part at the start.
        const uint32_t tail = size - first;
        for (uint32_t i = 0; i < tail; ++i)
            std::memcpy(buffer + i * kRecord, slot(first + i), kRecord);
        for (uint32_t i = first; i-- > 0;) std::memcpy(slot(i + tail), slot(i), kRecord);
        for (uint32_t i = 0; i < tail; ++i) std::memcpy(slot(i), buffer + i * kRecord, kRecord);
    }
    return mivRC::SUCCESS;
}

void mivObjectStack::Truncate(int32_t n) {
    const int32_t count = GetCount();
    if (n <= 0 || count == 0) return;
    const int32_t removed = n < count ? n : count;
    for (int32_t i = count - 1; i >= count - removed; --i) Slot(i)->Clear();
    SetCount(count - removed);
}

int32_t mivObjectStack::FindMark(uint32_t value) const noexcept {
    const int32_t count = GetCount();
    if (const mivObject* run = TopRun(static_cast<uint32_t>(count))) {
        // The whole stack in one block: a walk down the storage, the top
        // four objects one by one (a mark usually lies near the top), then
        // four at a time while none of them is a mark.
        const mivObject* object = run + count;
        const mivObject* const four = count > 4 ? object - 4 : run;
        auto isMark = [value](const mivObject* o) {
            return o->GetType() == mivType::MARK && o->GetUInt() == value;
        };
        while (object != four)
            if (isMark(--object)) return static_cast<int32_t>(run + count - 1 - object);
        while (object - run >= 4) {
            if (object[-1].GetType() != mivType::MARK && object[-2].GetType() != mivType::MARK &&
                object[-3].GetType() != mivType::MARK && object[-4].GetType() != mivType::MARK) {
                object -= 4;
                continue;
            }
            for (int k = 0; k < 4; ++k)
                if (isMark(--object)) return static_cast<int32_t>(run + count - 1 - object);
        }
        while (object != run)
            if (isMark(--object)) return static_cast<int32_t>(run + count - 1 - object);
        return 0;
    }
    for (int32_t i = count - 1; i >= 0; --i) {
        const mivObject* object = Slot(i);
        if (object->GetType() == mivType::MARK && object->GetUInt() == value) return count - 1 - i;
    }
    return 0;
}

int32_t mivObjectStack::PeekTypeValue(uint8_t& type, mivValue& value, int32_t depth) const noexcept {
    const mivObject* object = At(depth);
    if (object == nullptr) {
        type = mivType::NIL;
        value = mivValue();
    } else {
        type = object->GetType();
        value = object->GetValue();
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Dictionary look-ups
// ---------------------------------------------------------------------------

namespace {

inline mivDictionary* DictionaryOf(const mivObject* object) noexcept {
    return object->GetType() == mivType::DICT ? object->GetDictionary() : nullptr;
}

}  // namespace

mivDictEntry* mivObjectStack::FindDictEntry(std::u16string_view entryName) const {
    return FindDictEntry(mivNameKey(entryName));
}

mivDictEntry* mivObjectStack::FindDictEntry(const mivNameKey& key) const {
    for (int32_t i = GetCount() - 1; i >= 0; --i) {
        mivDictionary* dictionary = DictionaryOf(Slot(i));
        if (dictionary == nullptr) continue;
        if (mivDictEntry* entry = dictionary->Find(key)) return entry;
    }
    return nullptr;
}

mivDictionary* mivObjectStack::FindNthDictWith(std::u16string_view entryName, int32_t n,
                                               int32_t* depthOut, int32_t* entryIndexOut) const {
    if (n == 0) return nullptr;
    const mivNameKey key(entryName);
    const int32_t count = GetCount();
    uint32_t wanted = mivMagnitude(n);
    for (int32_t step = 0; step < count; ++step) {
        // n > 0 from the top down, n < 0 from the bottom up.
        const int32_t position = n > 0 ? count - 1 - step : step;
        mivDictionary* dictionary = DictionaryOf(Slot(position));
        if (dictionary == nullptr) continue;
        if (wanted == 1) {
            // The first entry met is the one: found without counting the
            // dictionary's entries of the name.
            const int32_t index = dictionary->FindIndex(key, n > 0 ? 1 : -1);
            if (index < 0) continue;
            if (depthOut) *depthOut = count - position;
            if (entryIndexOut) *entryIndexOut = index;
            return dictionary;
        }
        const uint32_t here = static_cast<uint32_t>(dictionary->CountName(key));
        if (wanted > here) {
            wanted -= here;
            continue;
        }
        const int32_t index =
            dictionary->FindIndex(key, n > 0 ? static_cast<int32_t>(wanted)
                                             : -static_cast<int32_t>(wanted));
        if (depthOut) *depthOut = count - position;
        if (entryIndexOut) *entryIndexOut = index;
        return dictionary;
    }
    return nullptr;
}

mivDictEntry* mivObjectStack::FindNthDictEntry(std::u16string_view entryName, int32_t n) const {
    int32_t index = -1;
    mivDictionary* dictionary = FindNthDictWith(entryName, n, nullptr, &index);
    return dictionary ? dictionary->EntryAt(index) : nullptr;
}

int32_t mivObjectStack::FindNthNamedDict(std::u16string_view dictName, int32_t n) const {
    const int32_t count = GetCount();
    uint32_t wanted = n == 0 ? 1u : mivMagnitude(n);
    for (int32_t step = 0; step < count; ++step) {
        const int32_t position = n >= 0 ? count - 1 - step : step;
        const mivDictionary* dictionary = DictionaryOf(Slot(position));
        if (dictionary == nullptr || dictionary->name.View() != dictName) continue;
        if (--wanted == 0) return count - position;
    }
    return 0;
}

mivResult mivObjectStack::AddToTopDict(std::u16string_view entryName, const mivObject& object) {
    const mivObject* top = Top();
    if (top == nullptr) return mivRC::EMPTY_STACK;
    mivDictionary* dictionary = DictionaryOf(top);
    if (dictionary == nullptr) return mivRC::BAD_OBJ_TYPE;
    dictionary->Add(entryName, object);
    return mivRC::SUCCESS;
}

// ---------------------------------------------------------------------------
// Linking of stacked objects
// ---------------------------------------------------------------------------

mivResult mivObjectStack::LinkTop(mivObjectStack& dictStack, mivDictLinkTable& table, int32_t n) {
    const int32_t count = GetCount();
    const int32_t m = (n == -1 || n > count) ? count : (n < 0 ? 0 : n);
    mivResult result = mivRC::SUCCESS;
    for (int32_t i = count - m; i < count && i < GetCount(); ++i) {
        result = Slot(i)->Link(dictStack, table);
        if (result != mivRC::SUCCESS && result != mivRC::BAD_OBJ_TYPE &&
            result != mivRC::NO_DICT_ITEM)
            break;
    }
    table.Compact();
    return result;
}

mivResult mivObjectStack::UnlinkTop(mivDictLinkTable& table, int32_t n) {
    const int32_t count = GetCount();
    const int32_t m = (n == -1 || n > count) ? count : (n < 0 ? 0 : n);
    mivResult result = mivRC::SUCCESS;
    for (int32_t i = count - m; i < count && i < GetCount(); ++i) {
        result = Slot(i)->Unlink(table);
        if (result != mivRC::SUCCESS && result != mivRC::BAD_OBJ_TYPE) break;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Chunked-array element operations
// ---------------------------------------------------------------------------

void mivObjectStack::DestroyElement(void* element) { static_cast<mivObject*>(element)->Clear(); }

const void* mivObjectStack::CopySource(const void* element) {
    scratch_.SetType(mivType::NIL);  // the previous copy belongs to an element
    scratch_.ResetPosition();
    // A source nested too deep to copy leaves the copy NIL.
    static_cast<void>(scratch_.DeepCopy(*static_cast<const mivObject*>(element)));
    return &scratch_;
}

void mivObjectStack::CreateNew(qelChunkArray*& result) {
    auto* stack = new mivObjectStack();
    stack->Reset(0);
    result = stack;
}

int32_t mivDictStack::Compare(const void* dictObject, const void* name) {
    const mivDictionary* dictionary = DictionaryOf(static_cast<const mivObject*>(dictObject));
    if (dictionary == nullptr) return -1;
    const int order = dictionary->name.Compare(*static_cast<const plat::String*>(name));
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}
