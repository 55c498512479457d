// mivSequence: the elements of SEQ and PROC objects.
//
// A chunked array of mivObject (index 0 first), shared by a 32-bit
// reference count: copying a SEQ or PROC object shares the sequence, and the
// last Release destroys it together with its elements. Element access,
// counting, appending, inserting and removing are those of qelChunkArray;
// the members below add the object-aware steps (moving objects in, copies
// that share or duplicate payloads).
//
// Element operations of the chunked array:
//   DestroyElement  clears the object;
//   CopySource      a deep copy of the element (the array copies its bytes
//                   into the new element, which then owns the copy), so
//                   array-level copies between sequences duplicate payloads;
//   Compare         0 when the element is EQUAL to the key (the element as
//                   the left operand), -1 otherwise: an equality test, so
//                   Find finds the first EQUAL element and IsEqual compares
//                   pairwise.
#pragma once

#include <cstdint>

#include "engine/CycleCollector.h"
#include "engine/Object.h"
#include "engine/ThreadedBody.h"
#include "foundation/ChunkArray.h"

class mivObjectStack;
class mivDictLinkTable;

class mivSequence : public qelChunkArray, public mivCollectable {
public:
    // Largest block capacity taken from a request; larger requests (a
    // script's capacity argument) only size blocks, so they are cut here.
    static constexpr uint32_t kMaxBlockCapacity = 65536;
    // Elements per block behind the first of a sequence grown by appends
    // (see NewSlot), where its own block capacity is smaller.
    static constexpr uint32_t kGrownBlockCapacity = 64;

    // Empty, reference count 1; capacity elements per block (0 = 10).
    explicit mivSequence(uint32_t capacity = 0);
    ~mivSequence() override;
    mivSequence(const mivSequence&) = delete;
    mivSequence& operator=(const mivSequence&) = delete;

    // --- sharing ---
    void AddRef() noexcept { ++refCount_; }
    // Count - 1; destroys the sequence (virtual destructor) at 0. (Inline
    // at every use, the execution loop's frame ends among them: only the
    // destruction is a call.)
    [[gnu::always_inline]] void Release() noexcept {
        if (--refCount_ == 0) [[unlikely]] Destroy();
    }
    uint32_t GetRefCount() const noexcept { return refCount_; }

    // --- elements ---
    // Element at index (0-based), or null outside 0..count-1; read only.
    // (The chain's slot read here: every run of a body or walk of a list
    // comes through here, and a call would cost as much as the read.)
    [[gnu::always_inline]] const mivObject* At(int32_t index) const noexcept {
        const uint32_t position = static_cast<uint32_t>(index);
        return position < chain_.Count() ? reinterpret_cast<const mivObject*>(chain_.Slot(position)) : nullptr;
    }
    const mivObject* Last() const noexcept { return At(GetCount() - 1); }
    // The element at index to be changed in place, or null outside
    // 0..count-1. The change count moves on: the threaded form and the
    // frames running the sequence take each element for what it was when
    // they decoded it as long as the count holds, so every change of an
    // element goes through here (or through the members that add, remove
    // or move elements). The pointer serves the change at hand only.
    mivObject* EditAt(int32_t index) noexcept {
        void* element = GetAt(index);
        if (element != nullptr) NoteElementChange();
        return static_cast<mivObject*>(element);
    }
    mivObject* EditLast() noexcept { return EditAt(GetCount() - 1); }
    // Appends a new NIL element and returns it.
    mivObject* AppendNil();
    // Moves the object in as a new last element (the object is left NIL).
    mivObject* MoveIn(mivObject& object);
    // Appends the bytes of n objects lying side by side at once when the
    // last block has room for them all: the objects' payloads then belong
    // to the elements, and the caller drops the n objects without
    // destroying them. False, with nothing done, otherwise.
    bool MoveInRun(const mivObject* run, int32_t n);
    // An empty sequence (without a cursor) takes over a block of exactly n
    // objects (qelUtilities::Alloc), n above 0, as its elements.
    void AdoptRun(mivObject* block, int32_t n);
    // Moves the object in as a new first element (the object is left NIL).
    mivObject* MoveInFront(mivObject& object);
    // Appends a copy (operator=, payloads shared) of the object.
    mivObject* AppendShared(const mivObject& object);

    // --- linking (see mivObject::Link) ---
    // Gathers the blocks, then links every element in index order; SUCCESS,
    // BAD_OBJ_TYPE and NO_DICT_ITEM let the walk go on, any other code stops
    // it. Answers the code of the last element linked (SUCCESS when empty).
    [[nodiscard]] mivResult LinkAll(mivObjectStack& dictStack, mivDictLinkTable& table);
    // The same walk with Unlink, going on over SUCCESS and BAD_OBJ_TYPE.
    [[nodiscard]] mivResult UnlinkAll(mivDictLinkTable& table);
    [[nodiscard]] mivResult LinkAll(mivInterpreter& interpreter);
    [[nodiscard]] mivResult UnlinkAll(mivInterpreter& interpreter);

    // --- the threaded form (engine/ThreadedBody.h) ---
    // The form when it is valid for the sequence as it stands; otherwise
    // makes it again, except at the first run of a sequence that never had
    // one (most sequences run once, as data or as a one-off body), which
    // answers null. Made by the execution loop (engine/Execute.cpp).
    [[gnu::always_inline]] mivThreadedBody* ValidThreadedForm() noexcept {
        mivThreadedBody* form = threaded_.get();
        if (form != nullptr && form->changes == GetChangeCount()) return form;
        return nullptr;
    }
    std::unique_ptr<mivThreadedBody>& ThreadedForm() noexcept { return threaded_; }
    // Whether the sequence has been run as a body before (set by the loop).
    bool HasRun() const noexcept { return hasRun_; }
    void MarkRun() noexcept { hasRun_ = true; }

    // --- chunked-array element operations ---
    int32_t Compare(const void* a, const void* b) override;
    void DestroyElement(void* element) override;
    const void* CopySource(const void* element) override;
    void CreateNew(qelChunkArray*& result) override;

private:
    // The element accessors of the array, which hand out elements to
    // change without moving the change count: EditAt serves instead.
    using qelChunkArray::GetAt;
    using qelChunkArray::GetItem;
    using qelChunkArray::ElementAt;
    using qelChunkArray::EndItem;
    using qelChunkArray::CursorItem;
    using qelChunkArray::AppendNew;
    using qelChunkArray::AppendBytes;
    // A slot for a new last element, not cleared.
    void* NewSlot();

    // The last Release's deletion (out of line: Release stays small).
    [[gnu::noinline]] void Destroy() noexcept;
    uint32_t refCount_ = 1;
    bool hasRun_ = false;
    std::unique_ptr<mivThreadedBody> threaded_;
    // Receives the deep copy that CopySource hands to the array; it never
    // owns what it holds (the new element does).
    mivObject scratch_;
};
