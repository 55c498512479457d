// mivObjectStack: the stacks of MIV objects the interpreter works on.
//
// An array of mivObject whose last element is the top. Depth 0 is the top;
// "the n-th object from the top" counts from 1. The objects lie in one flat
// block that doubles when a push finds it full (the chunked array's
// interface stays, so cursor and position operations work as on any chunked
// array; an operation of that interface that adds a block leaves the chain
// chunked until the next growth gathers it again). Pushes and pops move the
// objects' bytes (no reference count changes). Every push and pop is
// reported to the debugger in the debug slot, and while its abort flag is set
// both answer ABORT without changing anything; with an empty slot that costs
// one pointer test.
//
// Element operations of the chunked array: DestroyElement clears the object;
// CopySource gives a deep copy, so array-level copies of a stack duplicate
// payloads; Compare keeps the default.
//
// mivDictStack is the stack of DICT objects searched for names; the
// dictionary look-ups below are members of every stack (they take each
// stacked DICT object's dictionary and pass over any other object).
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "engine/DebugSlot.h"
#include "engine/Object.h"
#include "foundation/ChunkArray.h"

class mivDictionary;
class mivDictEntry;
class mivDictLinkTable;
struct mivNameKey;

// Rotates `size` objects lying side by side by one place, moving them as raw
// bytes: with bottomUp the bottom object goes to the top and the others move
// down one place; otherwise the top object goes to the bottom.
[[gnu::always_inline]] inline void mivRotateRunByOne(mivObject* run, uint32_t size,
                                                    bool bottomUp) noexcept {
    constexpr size_t kRecord = sizeof(mivObject);
    unsigned char* bytes = reinterpret_cast<unsigned char*>(run);
    unsigned char one[kRecord];
    if (size == 3) {
        // (The commonest group: the 72 bytes read in four 16-byte and one
        // 8-byte piece, all before any is written, then written back in
        // their new places: no call, nothing kept in memory meanwhile.)
        static_assert(kRecord == 24);
        using Piece = uint64_t __attribute__((vector_size(16)));
        Piece p0, p1, p2, p3;
        uint64_t tail;
        if (bottomUp) {
            // a b c -> b c a: bytes 24..72 move down to 0..48, 0..24 go on top.
            std::memcpy(&p0, bytes, 16);
            std::memcpy(&tail, bytes + 16, 8);
            std::memcpy(&p1, bytes + 24, 16);
            std::memcpy(&p2, bytes + 40, 16);
            std::memcpy(&p3, bytes + 56, 16);
            std::memcpy(bytes, &p1, 16);
            std::memcpy(bytes + 16, &p2, 16);
            std::memcpy(bytes + 32, &p3, 16);
            std::memcpy(bytes + 48, &p0, 16);
            std::memcpy(bytes + 64, &tail, 8);
        } else {
            // a b c -> c a b: bytes 0..48 move up to 24..72, 48..72 go under.
            std::memcpy(&p0, bytes, 16);
            std::memcpy(&p1, bytes + 16, 16);
            std::memcpy(&p2, bytes + 32, 16);
            std::memcpy(&p3, bytes + 48, 16);
            std::memcpy(&tail, bytes + 64, 8);
            std::memcpy(bytes, &p3, 16);
            std::memcpy(bytes + 16, &tail, 8);
            std::memcpy(bytes + 24, &p0, 16);
            std::memcpy(bytes + 40, &p1, 16);
            std::memcpy(bytes + 56, &p2, 16);
        }
        return;
    }
    const size_t rest = (size - 1) * kRecord;
    if (bottomUp) {
        std::memcpy(one, bytes, kRecord);
        std::memmove(bytes, bytes + kRecord, rest);
        std::memcpy(bytes + rest, one, kRecord);
    } else {
        std::memcpy(one, bytes + rest, kRecord);
        std::memmove(bytes + kRecord, bytes, rest);
        std::memcpy(bytes, one, kRecord);
    }
}

class mivObjectStack : public qelChunkArray {
public:
    // Empty, no block yet, 10 objects per block.
    mivObjectStack() noexcept;
    // Destroys every object.
    ~mivObjectStack() override;
    mivObjectStack(const mivObjectStack&) = delete;
    mivObjectStack& operator=(const mivObjectStack&) = delete;

    // --- basic operations ---
    // Moves the object onto the stack; it is left NIL with position
    // 0, 0, -1. ABORT (object untouched) while the debugger aborts.
    [[nodiscard]] mivResult Push(mivObject& object) {
        if (mivDebugSlot == nullptr) {
            if (uint8_t* slot = chain_.TryAppendSlot()) {
                new (slot) mivObject(std::move(object));
                return mivRC::SUCCESS;
            }
        }
        return PushReported(object);
    }
    // Moves the top object into target (whose old payload is released).
    // EMPTY_STACK (target untouched) or ABORT (top stays).
    [[nodiscard]] mivResult Pop(mivObject& target) {
        if (mivDebugSlot == nullptr && !target.HasPayload()) {
            if (uint8_t* slot = chain_.TryRemoveLast()) {
                // The removed slot's bytes go to target as they are; the
                // slot beyond the count is raw storage again.
                alignas(mivObject) unsigned char bytes[sizeof(mivObject)];
                std::memcpy(bytes, slot, sizeof bytes);
                std::memcpy(static_cast<void*>(&target), bytes, sizeof bytes);
                return mivRC::SUCCESS;
            }
        }
        return PopReported(target);
    }
    // Pops the top object and destroys it; codes as Pop.
    [[nodiscard]] mivResult Drop() {
        mivObject dropped;
        return Pop(dropped);
    }
    // Exchanges the two top objects; FEW_STACK_ARGS below 2 objects.
    [[nodiscard]] mivResult Swap() {
        if (TrySwapInPlace()) return mivRC::SUCCESS;
        return SwapGeneral();
    }
    // Swaps the two top objects where they lie when in-place work is
    // allowed (InPlaceRun); false, with nothing changed, otherwise.
    template <bool slotSeenEmpty = false>
    [[gnu::always_inline]] bool TrySwapInPlace() noexcept {
        mivObject* run = InPlaceRun<slotSeenEmpty>(2);
        if (run == nullptr) return false;
        // (Each object read whole, in a piece of 16 bytes and one of 8,
        // before either is written.)
        static_assert(sizeof(mivObject) == 24);
        using Piece = uint64_t __attribute__((vector_size(16)));
        unsigned char* const a = reinterpret_cast<unsigned char*>(&run[0]);
        unsigned char* const b = reinterpret_cast<unsigned char*>(&run[1]);
        Piece a16, b16;
        uint64_t a8, b8;
        std::memcpy(&a16, a, 16);
        std::memcpy(&a8, a + 16, 8);
        std::memcpy(&b16, b, 16);
        std::memcpy(&b8, b + 16, 8);
        std::memcpy(a, &b16, 16);
        std::memcpy(a + 16, &b8, 8);
        std::memcpy(b, &a16, 16);
        std::memcpy(b + 16, &a8, 8);
        return true;
    }
    // A push then SWAP where the objects lie: a fresh object of a plain
    // type (mivObject::MakePlainAt) goes under the top object when in-place
    // work is allowed and the storage of the top object's block has room;
    // false, with nothing changed, otherwise.
    template <bool slotSeenEmpty = false>
    [[gnu::always_inline]] bool TryPushPlainUnderTop(uint8_t type, uint64_t raw) noexcept {
        if (InPlaceRun<slotSeenEmpty>(1) == nullptr) return false;
        // The new slot lies in the block of the top object, just above it.
        uint8_t* slot = chain_.TryAppendSlot();
        if (slot == nullptr) return false;
        mivObject* top = reinterpret_cast<mivObject*>(slot) - 1;
        std::memcpy(static_cast<void*>(slot), static_cast<void*>(top), sizeof(mivObject));
        mivObject::MakePlainAt(top, type, raw);
        return true;
    }
    // A push then a rotation that moves it under the n objects below it,
    // where the objects lie: a fresh object of a plain type goes under the
    // n top objects (1 <= n <= 63) when in-place work is allowed, they lie
    // side by side and the storage of their block has room for one more;
    // false, with nothing changed, otherwise.
    template <bool slotSeenEmpty = false>
    [[gnu::always_inline]] bool TryPushPlainUnder(uint32_t n, uint8_t type, uint64_t raw) noexcept {
        mivObject* run = InPlaceRun<slotSeenEmpty>(n);
        if (run == nullptr) return false;
        // The new slot lies in the block of the top object, just above it.
        if (chain_.TryAppendSlot() == nullptr) return false;
        if (n == 2) {
            // (The commonest group: 48 bytes moved up in three pieces, read
            // before any is written.)
            using Piece = uint64_t __attribute__((vector_size(16)));
            Piece p0, p1, p2;
            unsigned char* bytes = reinterpret_cast<unsigned char*>(run);
            std::memcpy(&p0, bytes, 16);
            std::memcpy(&p1, bytes + 16, 16);
            std::memcpy(&p2, bytes + 32, 16);
            std::memcpy(bytes + 24, &p0, 16);
            std::memcpy(bytes + 40, &p1, 16);
            std::memcpy(bytes + 56, &p2, 16);
        } else {
            std::memmove(static_cast<void*>(run + 1), static_cast<const void*>(run), n * sizeof(mivObject));
        }
        mivObject::MakePlainAt(run, type, raw);
        return true;
    }
    // SWAP then POP where the objects lie: drops the object below the top
    // when it owns nothing (nothing to release) and in-place work is
    // allowed; false, with nothing changed, otherwise.
    template <bool slotSeenEmpty = false>
    [[gnu::always_inline]] bool TryDropSecondPlain() noexcept {
        mivObject* run = InPlaceRun<slotSeenEmpty>(2);
        if (run == nullptr || run[0].HasPayload()) return false;
        std::memcpy(static_cast<void*>(&run[0]), static_cast<void*>(&run[1]), sizeof(mivObject));
        PopInPlace(1);
        return true;
    }
    // SWAP then POP n times over (1 <= n <= 63) where the objects lie: the
    // top object takes the place of the n objects below it when none of
    // them owns anything and in-place work is allowed; false, with nothing
    // changed, otherwise.
    template <bool slotSeenEmpty = false>
    [[gnu::always_inline]] bool TryDropUnderTopPlain(uint32_t n) noexcept {
        mivObject* run = InPlaceRun<slotSeenEmpty>(n + 1);
        if (run == nullptr) return false;
        for (uint32_t i = 0; i < n; ++i)
            if (run[i].HasPayload()) return false;
        std::memcpy(static_cast<void*>(&run[0]), static_cast<void*>(&run[n]), sizeof(mivObject));
        PopInPlace(n);
        return true;
    }
    // Drops a top object that owns nothing (nothing to release) when
    // in-place work is allowed; false, with nothing changed, otherwise.
    template <bool slotSeenEmpty = false>
    [[gnu::always_inline]] bool TryDropPlain() noexcept {
        const mivObject* top = InPlaceRun<slotSeenEmpty>(1);
        if (top == nullptr || top->HasPayload()) return false;
        PopInPlace(1);
        return true;
    }
    // Pushes a deep copy of the top object; EMPTY_STACK when empty, the
    // deep copy's error for data nested too deeply, else the push's code.
    [[nodiscard]] mivResult DupTop();
    // Pushes copies (operator=) of the n top objects, deepest first, so they
    // stand on the stack twice in the same order. n = 0 does nothing;
    // FEW_STACK_ARGS with fewer than n objects; BAD_OBJ_VAL for n < 0.
    // Stops at the first failing push.
    [[nodiscard]] mivResult CopyTop(int32_t n);
    // Pushes a copy (operator=) of the n-th object from the top (1 = top);
    // n = 0 does nothing; FEW_STACK_ARGS with fewer than n objects;
    // BAD_OBJ_VAL for n < 0.
    [[nodiscard]] mivResult CopyAt(int32_t n) {
        if (n > 0 && n <= GetCount()) {
            const mivObject* source = At(n - 1);
            if (!source->HasPayload() && TryPushPlainCopy(*source) != nullptr)
                return mivRC::SUCCESS;
        }
        return CopyAtGeneral(n);
    }
    // Rotates the n top objects by k places: k > 0 moves the top object to
    // the bottom of the group k times, k < 0 the bottom object to the top
    // -k times; k is taken modulo n. n of 0 or 1 changes nothing;
    // FEW_STACK_ARGS with fewer than n objects; BAD_OBJ_VAL for n < 0.
    [[nodiscard]] mivResult Roll(int32_t n, int32_t k);
    // Number of objects.
    int32_t GetCount() const noexcept { return qelChunkArray::GetCount(); }
    // Removes and destroys the n top objects (all when n >= count; nothing
    // for n <= 0). A cursor above the new top moves down.
    void Truncate(int32_t n);
    // Depth of the topmost MARK with that value; 0 when there is none (the
    // same answer as for a matching MARK on top).
    int32_t FindMark(uint32_t value) const noexcept;
    // Type byte and value word at a depth; type 0 and value 0 at or beyond
    // the count. Answers 0.
    int32_t PeekTypeValue(uint8_t& type, mivValue& value, int32_t depth) const noexcept;
    // The top object, or null when empty.
    mivObject* Top() const noexcept { return At(0); }
    // The object at a depth (0 = top), or null at or beyond the count.
    [[gnu::always_inline]] mivObject* At(int32_t depth) const noexcept {
        return static_cast<uint32_t>(depth) < chain_.Count()
                   ? reinterpret_cast<mivObject*>(chain_.SlotFromEnd(static_cast<uint32_t>(depth)))
                   : nullptr;
    }
    // Pushes a byte copy of an object that owns no payload (the caller
    // knows it: a plain copy is then what operator= makes) and returns the
    // pushed object; null, with nothing pushed, while the debug slot is
    // filled or when the general Push must run.
    template <bool slotSeenEmpty = false>
    [[gnu::always_inline]] mivObject* TryPushPlainCopy(const mivObject& object) noexcept {
        if (!slotSeenEmpty && mivDebugSlot != nullptr) return nullptr;
        uint8_t* slot = chain_.TryAppendSlot();
        if (slot == nullptr) return nullptr;
        std::memcpy(slot, static_cast<const void*>(&object), sizeof(mivObject));
        return reinterpret_cast<mivObject*>(slot);
    }
    // Pushes a new NIL object (as made by the default constructor) for the
    // caller to make in place and returns it; null, with nothing pushed,
    // while the debug slot is filled or when the general Push must run.
    // The caller must leave the object as it would push it (the pushes of
    // a debugger would have seen it finished).
    [[gnu::always_inline]] mivObject* TryPushNew() noexcept {
        if (mivDebugSlot != nullptr) return nullptr;
        uint8_t* slot = chain_.TryAppendSlot();
        if (slot == nullptr) return nullptr;
        return new (slot) mivObject();
    }
    // Removes the n top objects without destroying them, for a caller that
    // knows they own no payload (n at most the count). The interpreter's
    // fast paths use it while the debug slot is empty; false (nothing
    // changed) when the stack has a cursor, which the general removal
    // keeps up to date.
    bool DiscardTopPlain(uint32_t n) noexcept { return chain_.TryRemoveLastN(n); }
    // The n top objects as one run when they follow each other in storage
    // (run[n - 1] is the top): null when they do not or fewer are stacked.
    [[gnu::always_inline]] mivObject* TopRun(uint32_t n) const noexcept {
        return reinterpret_cast<mivObject*>(chain_.LastRun(n));
    }
    // How many objects lie side by side in the block of the top one, up to
    // it, and the address just past the top one: TopRun(n) is TopEnd() - n
    // for n from 1 to TopReach() (the objects of the stack are its
    // elements).
    [[gnu::always_inline]] uint32_t TopReach() const noexcept { return chain_.LastBlockCount(); }
    [[gnu::always_inline]] const mivObject* TopEnd() const noexcept {
        assert(chain_.elementSize == sizeof(mivObject));
        return reinterpret_cast<const mivObject*>(chain_.LastEnd());
    }
    // The n top objects taken off the stack as they lie, in a block of
    // exactly n objects (qelUtilities::Alloc; the caller owns the block and
    // the objects) made from the stack's own storage when they are most of
    // it (qelChunkChain::HandOverLast), so that a large gathered run never
    // exists twice; null, with nothing changed, otherwise or while a
    // debugger could need to see them popped (InPlaceReady).
    mivObject* HandOverTop(uint32_t n) {
        if (!InPlaceReady()) return nullptr;
        return reinterpret_cast<mivObject*>(chain_.HandOverLast(n));
    }
    // Pops an INT into out while the debug slot is empty and the top object
    // is an INT; false (nothing changed) otherwise, and the caller takes
    // the general Pop.
    bool TryPopInt(int32_t& out) noexcept {
        const mivObject* top = InPlaceRun(1);
        if (top == nullptr || top->GetType() != mivType::INT) return false;
        out = top->GetInt();
        PopInPlace(1);
        return true;
    }

    // --- in-place work on the top objects ---
    // (The in-place operations take slotSeenEmpty = true from a caller that
    // has seen the debug slot empty since anything that could fill it ran:
    // the execution loop's steps. They then do not test it again.)
    // The fast paths of the intrinsics and operators work on the objects
    // where they lie, with no temporaries: InPlaceRun gives the n top
    // objects (run[n - 1] is the top) while the debug slot is empty (the
    // debugger sees every push and pop of the general paths), the stack
    // has no cursor (the general removal keeps it up to date) and the n
    // objects follow each other in storage; null otherwise, and the caller
    // takes the general path. After a run was given, PopInPlace(k) for k
    // up to n removes the k top objects without destroying them (the
    // caller has moved their bytes or knows they own nothing); their bytes
    // stay readable in the storage until the next push.
    template <bool slotSeenEmpty = false>
    [[gnu::always_inline]] mivObject* InPlaceRun(uint32_t n) const noexcept {
        if ((!slotSeenEmpty && mivDebugSlot != nullptr) || chain_.cursor != -1) return nullptr;
        return TopRun(n);
    }
    [[gnu::always_inline]] void PopInPlace(uint32_t n) noexcept { chain_.RemoveLastKnown(n); }
    // Counts a pop of the top object and a push in its place, for a caller
    // that has made the new top where the old one lay (given by InPlaceRun).
    [[gnu::always_inline]] void NoteTopReplaced() noexcept { chain_.changes += 2; }
    // Whether InPlaceRun gives runs now (when the objects are there).
    template <bool slotSeenEmpty = false>
    [[gnu::always_inline]] bool InPlaceReady() const noexcept {
        return (slotSeenEmpty || mivDebugSlot == nullptr) && chain_.cursor == -1;
    }
    // Raw storage for a new top object while the debug slot is empty; the
    // caller must make an object in it at once (mivObject::MakePlainAt, a
    // byte copy of a plain object, or placement new). Null, with nothing
    // pushed, where the general Push must run.
    template <bool slotSeenEmpty = false>
    [[gnu::always_inline]] void* TryPushStorage() noexcept {
        if (!slotSeenEmpty && mivDebugSlot != nullptr) return nullptr;
        return chain_.TryAppendSlot();
    }
    // How many pushes in a row TryPushStorage takes in the storage block of
    // the top object (so that the objects pushed follow those there).
    [[gnu::always_inline]] uint32_t RoomOnTop() const noexcept { return chain_.RoomInLast(); }
    // Slots for up to n pushes at once while the debug slot is empty: k of
    // them (at least 1, at most n) side by side on top, the storage grown
    // as pushes onto a full stack grow it; the caller makes plain objects
    // in them at once (mivObject::MakePlainAt). Null, with nothing pushed,
    // where the general pushes must run.
    mivObject* TryPushRun(uint32_t n, uint32_t& k);
    // Pushes a fresh object of a plain type (mivObject::MakePlainAt) while
    // the debug slot is empty; false, with nothing pushed, otherwise.
    template <bool slotSeenEmpty = false>
    [[gnu::always_inline]] bool TryPushPlain(uint8_t type, uint64_t raw) noexcept {
        void* storage = TryPushStorage<slotSeenEmpty>();
        if (storage == nullptr) return false;
        mivObject::MakePlainAt(storage, type, raw);
        return true;
    }

    // --- dictionary look-ups (on the dictionary stack) ---
    // The newest entry with the name in the topmost dictionary that has one.
    mivDictEntry* FindDictEntry(std::u16string_view name) const;
    mivDictEntry* FindDictEntry(const mivNameKey& key) const;
    // The |n|-th entry with the name over all dictionaries: n > 0 from the
    // top dictionary down, each from its newest entry back; n < 0 from the
    // bottom up, each from its oldest entry on. n = 0 finds nothing.
    mivDictEntry* FindNthDictEntry(std::u16string_view name, int32_t n) const;
    // The same search, answering the dictionary that holds the entry and,
    // when depthOut is given, its depth + 1 (1 = top); entryIndexOut, when
    // given, receives the entry's index in that dictionary.
    mivDictionary* FindNthDictWith(std::u16string_view name, int32_t n, int32_t* depthOut = nullptr,
                                   int32_t* entryIndexOut = nullptr) const;
    // Depth + 1 of the |n|-th dictionary whose own name equals the name (an
    // empty name: unnamed dictionaries), from the top for n >= 0 (0 counts
    // as 1), from the bottom for n < 0; 0 when there is none.
    int32_t FindNthNamedDict(std::u16string_view dictName, int32_t n) const;
    // Executes a copy (operator=) of FindDictEntry(name)'s object with the
    // debugger's call depth raised by one meanwhile; NO_DICT_ITEM when no
    // dictionary has the name.
    [[nodiscard]] mivResult ExecuteDictEntry(std::u16string_view name, mivInterpreter& interpreter);
    // Adds an entry (a copy of the object) to the dictionary of the top
    // object. EMPTY_STACK when the stack is empty, BAD_OBJ_TYPE when the top
    // is not a DICT.
    [[nodiscard]] mivResult AddToTopDict(std::u16string_view name, const mivObject& object);

    // --- linking of stacked objects ---
    // Links the n top objects (all for n = -1 or n >= count), deepest first,
    // going on over SUCCESS, BAD_OBJ_TYPE and NO_DICT_ITEM; answers the last
    // code (SUCCESS when none).
    [[nodiscard]] mivResult LinkTop(mivObjectStack& dictStack, mivDictLinkTable& table, int32_t n);
    // The same with Unlink, going on over SUCCESS and BAD_OBJ_TYPE.
    [[nodiscard]] mivResult UnlinkTop(mivDictLinkTable& table, int32_t n);
    [[nodiscard]] mivResult LinkTop(mivInterpreter& interpreter, int32_t n);
    [[nodiscard]] mivResult UnlinkTop(mivInterpreter& interpreter, int32_t n);

    // --- chunked-array element operations ---
    void DestroyElement(void* element) override;
    const void* CopySource(const void* element) override;
    void CreateNew(qelChunkArray*& result) override;

private:
    // Push and Pop with the debugger's reports and abort check, and where
    // the fast way does not apply.
    [[nodiscard]] mivResult PushReported(mivObject& object);
    // Grows the storage as a push onto a full stack does: one flat block
    // of twice the count.
    void GrowForPush();
    [[nodiscard]] mivResult CopyAtGeneral(int32_t n);
    [[nodiscard]] mivResult SwapGeneral();
    [[nodiscard]] mivResult PopReported(mivObject& target);
    // The object at a position counted from the bottom (0 = bottom).
    mivObject* Slot(int32_t position) const noexcept {
        return static_cast<mivObject*>(GetAt(position));
    }
    mivObject scratch_;  // receives CopySource's deep copies; never owns them
};

// The dictionary stack: its elements are DICT objects (the dictionary push
// action puts them there).
class mivDictStack : public mivObjectStack {
public:
    // Compares a stacked DICT object's dictionary name with a name (a
    // const plat::String*), in the order the chunked array's Find passes
    // them (element, key): 0 when equal (ordinal, whole length), else the
    // sign of the order; a stacked object that is not a DICT sorts first.
    int32_t Compare(const void* dictObject, const void* name) override;
};
