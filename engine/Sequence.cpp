#include "engine/Sequence.h"

#include <array>
#include <cstring>
#include <new>
#include <utility>

#include "engine/LinkTable.h"

namespace {

// mivObject::HasPayload of every type byte, as a table: the release walk
// below tests four elements with four loads and no branch each.
constexpr std::array<uint8_t, 256> kOwnsPayload = [] {
    std::array<uint8_t, 256> owns{};
    for (unsigned type = 0; type < owns.size(); ++type)
        owns[type] = mivObject::HasPayload(static_cast<uint8_t>(type)) ? 1 : 0;
    return owns;
}();

// Just past the last element of [block, past) that owns a payload; block
// when none does. Runs of plain elements are passed over four at a time
// (out of line: the short sequences' release keeps its few registers).
[[gnu::noinline]] mivObject* PastLastOwnerLong(mivObject* block, mivObject* past) noexcept {
    while (past - block >= 4 &&
           (kOwnsPayload[past[-1].GetType()] | kOwnsPayload[past[-2].GetType()] |
            kOwnsPayload[past[-3].GetType()] | kOwnsPayload[past[-4].GetType()]) == 0)
        past -= 4;
    while (past != block && !past[-1].HasPayload()) --past;
    return past;
}

// PastLastOwnerLong where at least eight elements are left and the last is
// plain; one at a time otherwise.
[[gnu::always_inline]] inline mivObject* PastLastOwner(mivObject* block, mivObject* past) noexcept {
    if (past - block >= 8 && !past[-1].HasPayload()) return PastLastOwnerLong(block, past);
    while (past != block && !past[-1].HasPayload()) --past;
    return past;
}

// Releases the texts of [block, past) from the last (past[-1] is one) down
// to the first element before them that owns something else (a text's
// release reaches no other object, so the block stays as it is); just past
// that element, or block. Out of line: the release of other sequences
// keeps its few registers.
[[gnu::noinline]] mivObject* ReleaseTexts(mivObject* block, mivObject* past) noexcept {
    do {
        past[-1].Clear();
        past = PastLastOwner(block, past - 1);
    } while (past != block && mivObject::IsTextType(past[-1].GetType()));
    return past;
}

}  // namespace

mivSequence::mivSequence(uint32_t capacity) : mivCollectable(false) {
    SetElementSize(sizeof(mivObject));
    if (capacity > kMaxBlockCapacity) capacity = kMaxBlockCapacity;
    SetBlockCapacity(capacity);
}

void mivSequence::Destroy() noexcept { delete this; }

mivSequence::~mivSequence() {
    // The elements are released from the last to the first; each Clear
    // detaches its bytes first, so a release that reaches back here cannot
    // see a half-destroyed element.
    // Block by block from the last: the elements of a block lie side by
    // side, and those that own nothing need no release (passed over where
    // they lie). A release other than a text's may reach back here, so
    // the block is found again after each of those.
    int32_t i = GetCount() - 1;
    while (i >= 0) {
        uint32_t first;
        auto* block = reinterpret_cast<mivObject*>(chain_.BlockHolding(static_cast<uint32_t>(i), first));
        mivObject* past = block + (static_cast<uint32_t>(i) - first) + 1;  // past the last that owns something
        past = PastLastOwner(block, past);
        if (past != block && mivObject::IsTextType(past[-1].GetType())) past = ReleaseTexts(block, past);
        i = static_cast<int32_t>(first) + static_cast<int32_t>(past - block) - 1;
        if (past == block) continue;
        past[-1].Clear();
        --i;
    }
    // The scratch object's last deep copy belongs to an element.
    scratch_.SetType(mivType::NIL);
}

void* mivSequence::NewSlot() {
    // The element is made in full right away, so the slot needs no
    // zero-fill: the block of the last element takes it when it has room.
    if (uint8_t* slot = chain_.TryAppendSlot()) return slot;
    // A sequence grown by appends past its first block takes blocks of at
    // least kGrownBlockCapacity from then on (its blocks behind the first
    // share one capacity, so an index still finds its block at once):
    // fewer blocks to make, chain and free per element.
    if (chain_.HasBlocks() && chain_.UsedBlockCount() == chain_.BlockCount() &&
        chain_.blockCapacity < kGrownBlockCapacity && chain_.Count() < qelChunkChain::kMaxCount) {
        chain_.AddBlock(chain_.BlockCount() == 1 ? kGrownBlockCapacity
                                                 : chain_.BlockCapacity(chain_.BlockCount() - 1));
        if (uint8_t* slot = chain_.TryAppendSlot()) return slot;
    }
    return AppendNew();
}

mivObject* mivSequence::AppendNil() { return new (NewSlot()) mivObject(); }

mivObject* mivSequence::MoveIn(mivObject& object) {
    // The slot in the last block taken here; NewSlot only when it is full.
    void* slot = chain_.TryAppendSlot();
    if (slot == nullptr) [[unlikely]]
        slot = NewSlot();
    // What the move constructor does, without its zeroing of the slot first
    // (which the compiler keeps, as the source might lie there).
    std::memcpy(slot, static_cast<const void*>(&object), sizeof(mivObject));
    object.SetType(mivType::NIL);
    object.ResetPosition();
    return std::launder(static_cast<mivObject*>(slot));
}

bool mivSequence::MoveInRun(const mivObject* run, int32_t n) {
    if (n <= 0) return n == 0;
    // The first block, as the first append would make it, or large enough
    // for the whole run: a sequence made at once from a run then lies in
    // one block, which a walk (DO_WITH compacts the sequence) or an index
    // then reads as it is, instead of gathering its blocks into a copy.
    if (!chain_.HasBlocks()) {
        const uint32_t usual = chain_.blockCapacity ? chain_.blockCapacity : 10;
        chain_.AddBlock(static_cast<uint32_t>(n) > usual ? static_cast<uint32_t>(n) : usual);
    }
    uint8_t* slots = chain_.TryAppendSlots(static_cast<uint32_t>(n));
    if (slots == nullptr) return false;
    std::memcpy(slots, static_cast<const void*>(run), static_cast<size_t>(n) * sizeof(mivObject));
    return true;
}

void mivSequence::AdoptRun(mivObject* block, int32_t n) {
    // Spare blocks are let go: the run is the one block.
    chain_.FreeBlocks();
    chain_.LinkBlock(reinterpret_cast<uint8_t*>(block), static_cast<uint32_t>(n), static_cast<uint32_t>(n));
    ++chain_.changes;
}

mivObject* mivSequence::MoveInFront(mivObject& object) {
    // Insert one element before the first: with no cursor the chunked array
    // inserts at the front. The cursor keeps pointing at its element.
    const int32_t saved = GetCursor();
    SetCursor(-1);
    InsertAtCursor(1);
    if (saved >= 0) SetCursor(saved + 1);
    return new (GetAt(0)) mivObject(std::move(object));
}

mivObject* mivSequence::AppendShared(const mivObject& object) {
    mivObject copy;
    copy = object;  // the reference exists before the array may grow
    return MoveIn(copy);
}

int32_t mivSequence::Compare(const void* a, const void* b) {
    return static_cast<const mivObject*>(a)->IsEqual(*static_cast<const mivObject*>(b)) ? 0 : -1;
}

void mivSequence::DestroyElement(void* element) { static_cast<mivObject*>(element)->Clear(); }

const void* mivSequence::CopySource(const void* element) {
    // Disown the previous copy (the element it went to owns it).
    scratch_.SetType(mivType::NIL);
    scratch_.ResetPosition();
    // A source nested too deep to copy leaves the copy NIL.
    static_cast<void>(scratch_.DeepCopy(*static_cast<const mivObject*>(element)));
    return &scratch_;
}

void mivSequence::CreateNew(qelChunkArray*& result) {
    auto* sequence = new mivSequence(GetBlockCapacity());
    sequence->Reset(0);
    result = sequence;
}
