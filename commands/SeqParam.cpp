// The operations of mivSeqParam: the elements of a SEQ or PROC sequence,
// shared with the objects it was popped from or pushed as.
#include <new>
#include <utility>

#include "commands/LibraryApi.h"
#include "commands/ParamEntries.h"
#include "commands/Params.h"
#include "engine/Dictionary.h"
#include "engine/Sequence.h"
#include "foundation/TextBuffer.h"

namespace {

// Dereferences the param's sequence without a null check, so every caller tests the param for null
// first, as GetCount does.
mivSequence& Q(mivSeqParam* p) noexcept { return *mivData(p)->sequence; }

// Index of the element a position addresses (0.. or -3 the last), or -1.
int32_t ElementIndex(const mivSequence& seq, int32_t position) noexcept {
    // Position -3 names the last element, so an empty sequence has none; for example, with 4
    // elements, -3 gives 3, 2 gives 2, and 4 gives -1.
    const int32_t count = seq.GetCount();
    if (position == -3) return count > 0 ? count - 1 : -1;
    return (position >= 0 && position < count) ? position : -1;
}

// Index of a Set position: an element, or count for -1 (append); -1 for none.
int32_t SetIndex(const mivSequence& seq, int32_t position) noexcept {
    // Set accepts -1 as one past the end, so with 4 elements -1 gives 4, which StoreMoved turns
    // into an append; every other position resolves as in ElementIndex.
    if (position == -1) return seq.GetCount();
    return ElementIndex(seq, position);
}

// Index of an Insert place: 0..count, -3 for count - 1; -1 for none.
int32_t InsertIndex(const mivSequence& seq, int32_t place) noexcept {
    // Unlike ElementIndex, count itself is a valid place (an append), and -3 gives count - 1, so
    // the new element lands before the current last one: with 4 elements, -3 inserts at 3 and the
    // old last element moves to 4.
    const int32_t count = seq.GetCount();
    if (place == -3) return count > 0 ? count - 1 : -1;
    return (place >= 0 && place <= count) ? place : -1;
}

// Moves the object into a new element at index (0..count), keeping the
// sequence's cursor on its element.
void InsertMoved(mivSequence& seq, int32_t index, mivObject& object) {
    // An insert at the end needs no cursor work and goes through MoveIn.
    if (index == seq.GetCount()) {
        seq.MoveIn(object);
        return;
    }
    // The cursor is parked on the element before the new slot (-1 for the front), one slot is
    // opened, and the object is then constructed in that slot with placement new. A saved cursor
    // at or after the slot moves up by one so it stays on its element; for example, inserting at 3
    // turns a cursor of 5 into 6, while -1 stays -1.
    const int32_t saved = seq.GetCursor();
    seq.SetCursor(index == 0 ? -1 : index - 1);
    seq.InsertAtCursor(1);
    new (seq.EditAt(index)) mivObject(std::move(object));
    seq.SetCursor(saved >= index ? saved + 1 : saved);
}

// Puts the object at a Set index (count appends).
void StoreMoved(mivSequence& seq, int32_t index, mivObject& object) {
    // An existing element takes the object over in place, so Set replaces rather than shifts.
    if (index == seq.GetCount()) seq.MoveIn(object);
    else seq.EditAt(index)->TakeFrom(object);
}

// The common steps of the Get operations: the element, or the failure.
[[nodiscard]] mivResult GetElement(mivSeqParam* self, int32_t position, const mivObject*& element) {
    // A null param answers GENERAL_ERR and a position with no element answers FEW_SEQ_ELMS; only
    // on success is element set.
    if (self == nullptr) return mivRC::GENERAL_ERR;
    const int32_t index = ElementIndex(Q(self), position);
    if (index < 0) return mivRC::FEW_SEQ_ELMS;
    element = Q(self).At(index);
    return mivRC::SUCCESS;
}

// A nonzero share copies each element as a shared reference, while zero deep copies it; an element
// whose deep copy fails is skipped without any report. Null on either side does nothing.
void Append(mivSeqParam* self, mivSeqParam* other, int32_t share) {
    mivLibGuardVoid([&] {
        if (self == nullptr || other == nullptr) return;
        mivSequence& target = Q(self);
        mivSequence& source = Q(other);
        // Because the count is read once, appending a sequence to itself copies its first n
        // elements exactly once: 3 elements become 6 rather than growing for ever.
        const int32_t n = source.GetCount();  // the source may be the target
        for (int32_t i = 0; i < n; ++i) {
            mivObject copy;
            if (share != 0) copy = *source.At(i);
            else if (copy.DeepCopy(*source.At(i)) != mivRC::SUCCESS) continue;
            target.MoveIn(copy);
        }
    });
}

void ShareOut(mivSeqParam* self, mivSeqParam** holder) {
    mivLibGuardVoid([&] {
        if (self == nullptr || holder == nullptr) return;
        // The holder receives the very sequence of this param, tagged with this param's version,
        // rather than a copy.
        mivHoldSequence(holder, self->version, mivData(self)->sequence);
    });
}

void ClearAll(mivSequence& seq) {
    // With the cursor before the first element, removing GetCount elements empties the sequence
    // and leaves the cursor at -1.
    seq.SetCursor(-1);
    seq.RemoveAtCursor(seq.GetCount());
}

void Clear(mivSeqParam* self) {
    mivLibGuardVoid([&] {
        if (self != nullptr) ClearAll(Q(self));
    });
}

// Answers the element count left, kEmpty for a null or empty sequence, kBeyondEnd for a start
// outside it, and the unchanged count when count is 0 or less.
int32_t Remove(mivSeqParam* self, int32_t index, int32_t count) {
    return mivLibGuard(static_cast<int32_t>(qelChunkArray::kEmpty), [&]() -> int32_t {
        if (self == nullptr) return qelChunkArray::kEmpty;
        mivSequence& seq = Q(self);
        const int32_t n = seq.GetCount();
        int32_t from;
        // -3 starts at the last element and -1 at the first; for example, with 5 elements, -3
        // gives from = 4.
        if (index == -3) from = n - 1;
        else if (index == -1) from = 0;
        else from = index;
        if (from < 0 || from >= n) return n == 0 ? qelChunkArray::kEmpty : qelChunkArray::kBeyondEnd;
        if (count <= 0) return n;
        const int32_t saved = seq.GetCursor();
        seq.SetCursor(from);
        seq.RemoveAtCursor(count);
        // A cursor before the removed run still addresses its element, but any other position may
        // now be gone, so it is reset to -1.
        seq.SetCursor(saved < from ? saved : -1);
        return seq.GetCount();
    });
}

// Fills the holder with deep copies of this sequence's elements, creating a holder param of the
// same version when there is none; elements whose deep copy fails are skipped.
void CopyOut(mivSeqParam* self, mivSeqParam** holder) {
    mivLibGuardVoid([&] {
        if (self == nullptr || holder == nullptr) return;
        mivSequence* source = mivData(self)->sequence;
        mivSequence* target;
        if (*holder == nullptr) {
            *holder = mivNewSeqParam(self->version);
            target = mivData(*holder)->sequence;
        } else {
            mivSeqParamData* h = mivData(*holder);
            // A holder that already has this sequence with a reference count below 2 is left as it
            // is.
            if (h->sequence == source && source->GetRefCount() < 2) return;
            // The holder's own sequence is emptied and reused only when no other reference shares
            // it; otherwise the holder drops its reference and gets a fresh sequence, so other
            // sharers, including this param, keep their elements.
            if (h->sequence != source && h->sequence->GetRefCount() < 2) {
                ClearAll(*h->sequence);
            } else {
                mivSequence* fresh = new mivSequence();
                h->sequence->Release();
                h->sequence = fresh;
            }
            target = h->sequence;
        }
        const int32_t n = source->GetCount();
        for (int32_t i = 0; i < n; ++i) {
            mivObject copy;
            if (copy.DeepCopy(*source->At(i)) != mivRC::SUCCESS) continue;
            target->MoveIn(copy);
        }
    });
}

// Each Get resolves the position through GetElement, so out-of-range and null cases answer the
// same codes, and then hands the element to the matching reader along with this param's version.
[[nodiscard]] mivResult GetDict(mivSeqParam* self, mivDictParam** holder, int32_t position) {
    return mivGetMember(self, position, GetElement,
                        [&](const mivObject& e) { return mivReadDict(e, self->version, holder); });
}

[[nodiscard]] mivResult GetMem(mivSeqParam* self, mivMemParam** holder, int32_t position) {
    return mivGetMember(self, position, GetElement,
                        [&](const mivObject& e) { return mivReadMem(e, self->version, holder); });
}

[[nodiscard]] mivResult GetSeq(mivSeqParam* self, mivSeqParam** holder, int32_t type, int32_t position) {
    return mivGetMember(self, position, GetElement, [&](const mivObject& e) {
        return mivReadSeq(e, self->version, holder, type);
    });
}

[[nodiscard]] mivResult GetAny(mivSeqParam* self, mivParam** holder, int32_t position) {
    return mivGetMember(self, position, GetElement,
                        [&](const mivObject& e) { return mivReadAny(e, self->version, holder); });
}

[[nodiscard]] mivResult GetString(mivSeqParam* self, mivStringParam** holder, int32_t type, int32_t position) {
    return mivGetMember(self, position, GetElement, [&](const mivObject& e) {
        return mivReadString(e, self->version, holder, type);
    });
}

[[nodiscard]] mivResult GetDec(mivSeqParam* self, double* value, int32_t position) {
    return mivGetMember(self, position, GetElement,
                        [&](const mivObject& e) { return mivReadDec(e, value); });
}

[[nodiscard]] mivResult GetInt(mivSeqParam* self, int32_t* value, int32_t type, int32_t position) {
    return mivGetMember(self, position, GetElement,
                        [&](const mivObject& e) { return mivReadInt(e, value, type); });
}

[[nodiscard]] mivResult GetType(mivSeqParam* self, uint8_t* type, int32_t position) {
    return mivGetMember(self, position, GetElement,
                        [&](const mivObject& e) { return mivReadType(e, type); });
}

// The common steps of the Insert operations: resolve the place, make the
// object (make answers false to refuse), insert it.
template <class Make>
int32_t InsertWith(mivSeqParam* self, int32_t place, Make&& make) {
    // Answers 1 on success and 0 for a null param, a place that resolves to no index, or a maker
    // that refuses. The place is resolved before make runs, so a bad place never builds an object.
    return mivLibGuard(0, [&]() -> int32_t {
        if (self == nullptr) return 0;
        const int32_t index = InsertIndex(Q(self), place);
        if (index < 0) return 0;
        mivObject object;
        if (!make(object)) return 0;
        InsertMoved(Q(self), index, object);
        return 1;
    });
}

// The same for the Set operations.
template <class Make>
int32_t SetWith(mivSeqParam* self, int32_t position, Make&& make) {
    // Like InsertWith, but -1 appends and any other valid position overwrites that element instead
    // of shifting later ones.
    return mivLibGuard(0, [&]() -> int32_t {
        if (self == nullptr) return 0;
        const int32_t index = SetIndex(Q(self), position);
        if (index < 0) return 0;
        mivObject object;
        if (!make(object)) return 0;
        StoreMoved(Q(self), index, object);
        return 1;
    });
}

// The Insert and Set entry points differ only in the maker that turns their argument into an
// object.
int32_t InsertString(mivSeqParam* s, const char16_t* text, int32_t place, int32_t type) {
    return InsertWith(s, place, mivTextMaker(text, type));
}
int32_t InsertDict(mivSeqParam* s, mivDictParam* dict, int32_t place) {
    return InsertWith(s, place, mivDictMaker(dict));
}
int32_t InsertMem(mivSeqParam* s, mivMemParam* mem, int32_t place) {
    return InsertWith(s, place, mivMemMaker(mem));
}
int32_t InsertSeq(mivSeqParam* s, mivSeqParam* seq, int32_t place, int32_t type) {
    return InsertWith(s, place, mivSeqMaker(seq, type));
}
int32_t InsertAny(mivSeqParam* s, mivParam* any, int32_t place) {
    return InsertWith(s, place, mivAnyMaker(any));
}
int32_t InsertStringParam(mivSeqParam* s, mivStringParam* text, int32_t place, int32_t type) {
    return InsertWith(s, place, mivTextParamMaker(text, type));
}
int32_t InsertDec(mivSeqParam* s, double value, int32_t place) {
    return InsertWith(s, place, mivDecMaker(value));
}
int32_t InsertInt(mivSeqParam* s, int32_t value, int32_t place, int32_t type) {
    return InsertWith(s, place, mivIntMaker(value, type));
}
int32_t SetString(mivSeqParam* s, const char16_t* text, int32_t type, int32_t position) {
    return SetWith(s, position, mivTextMaker(text, type));
}
int32_t SetDict(mivSeqParam* s, mivDictParam* dict, int32_t position) {
    return SetWith(s, position, mivDictMaker(dict));
}
int32_t SetMem(mivSeqParam* s, mivMemParam* mem, int32_t position) {
    return SetWith(s, position, mivMemMaker(mem));
}
int32_t SetSeq(mivSeqParam* s, mivSeqParam* seq, int32_t type, int32_t position) {
    return SetWith(s, position, mivSeqMaker(seq, type));
}
int32_t SetAny(mivSeqParam* s, mivParam* any, int32_t position) {
    return SetWith(s, position, mivAnyMaker(any));
}
int32_t SetStringParam(mivSeqParam* s, mivStringParam* text, int32_t type, int32_t position) {
    return SetWith(s, position, mivTextParamMaker(text, type));
}
int32_t SetDec(mivSeqParam* s, double value, int32_t position) {
    return SetWith(s, position, mivDecMaker(value));
}
int32_t SetInt(mivSeqParam* s, int32_t value, int32_t type, int32_t position) {
    return SetWith(s, position, mivIntMaker(value, type));
}
// A null param counts as empty.
int32_t GetCount(mivSeqParam* s) { return s == nullptr ? 0 : Q(s).GetCount(); }

// Aggregate initialisation is positional, so the order of entries must match the member order of
// mivSeqParamOps.
const mivSeqParamOps kSeqParamOps = {
    mivChecked<Append>,
    mivChecked<ShareOut>,
    mivChecked<Clear>,
    mivChecked<Remove>,
    mivChecked<CopyOut>,
    mivChecked<GetDict>,
    mivChecked<GetMem>,
    mivChecked<GetSeq>,
    mivChecked<GetAny>,
    mivChecked<GetString>,
    mivChecked<GetDec>,
    mivChecked<GetInt>,
    mivChecked<GetType>,
    mivChecked<InsertString>,
    mivChecked<InsertDict>,
    mivChecked<InsertMem>,
    mivChecked<InsertSeq>,
    mivChecked<InsertAny>,
    mivChecked<InsertStringParam>,
    mivChecked<InsertDec>,
    mivChecked<InsertInt>,
    mivChecked<SetString>,
    mivChecked<SetDict>,
    mivChecked<SetMem>,
    mivChecked<SetSeq>,
    mivChecked<SetAny>,
    mivChecked<SetStringParam>,
    mivChecked<SetDec>,
    mivChecked<SetInt>,
    mivChecked<GetCount>,
};

}  // namespace

// The table has static storage duration, so the returned pointer stays valid for the whole run.
const mivSeqParamOps* mivSeqParamOperations() noexcept { return &kSeqParamOps; }
