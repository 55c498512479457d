/*
 * Implements a tagged holder whose cell holds a raw pointer, an in-cell string or one owned
 * container, together with a chunked array of such holders. Each Set operation builds a deep copy
 * of the new content first and only then hands it to Install or constructs it in the cell, so
 * Clear never destroys a source that is still being read. Assign dispatches on the source's kind
 * to those setters, and Merge dispatches to appenders that refuse mismatched kinds. The array
 * constructs holders in its raw slots through AddNew and OpenSlots, and moves copies in with
 * Assign or Swap so that each slot owns its own content.
 */
#include "foundation/TaggedValue.h"

#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "foundation/PtrList.h"
#include "foundation/StringList.h"

namespace {

// A copied owner list must not release what the source list owns: a list
// of reference-counted objects takes a reference of its own to each copied
// item; any other owned kind becomes a list that owns nothing (the copy
// refers to the source's records).
void AdoptCopiedItems(qelPtrList& copy, qelPtrList& source, int32_t from) {
    // A copy that is not an owner list releases nothing, so there is nothing to adjust.
    auto* target = dynamic_cast<qelOwnerPtrList*>(&copy);
    if (target == nullptr) return;
    auto* owner = dynamic_cast<qelOwnerPtrList*>(&source);
    // A source that is not an owner list counts as owning nothing, which sends the copy to the
    // non-owning branch below.
    const int16_t sourceMode = owner ? owner->ownershipMode : qelOwnerPtrList::kNotOwned;
    if (target->ownershipMode == qelOwnerPtrList::kOwnRefCounted &&
        sourceMode == qelOwnerPtrList::kOwnRefCounted) {
        const int32_t n = target->GetCount();
        // Only items from index from onward are new; when merging, the earlier items already hold
        // their references, and starting at from avoids taking a second one.
        for (int32_t i = from; i < n; ++i) {
            const qelPtrList::Item item = target->Get(i);
            // Zero and the empty-slot marker are not objects, so they get no reference.
            if (item != 0 && item != qelPtrList::kEmptySlot)
                reinterpret_cast<qelRefCounted*>(item)->AddRef();
        }
        return;
    }
    // Any other pairing, such as a ref-counted copy of a plain source, ends here: the copy then
    // releases nothing and only refers to the records.
    target->ownershipMode = qelOwnerPtrList::kNotOwned;
}

// Appends copies of the first n items of source (CopyItem) to target; safe
// when both are the same list.
void AppendItemCopies(qelPtrList& target, qelPtrList& source, int32_t n) {
    // Because n is fixed by the caller before appending starts, the loop stops at the original
    // items even when it grows that same list. Each item goes through the source's CopyItem.
    for (int32_t i = 0; i < n; ++i) target.AppendItem(source.CopyItem(source.Get(i)));
}

// A new chunked array of the source's class, ready for elements of the
// source's size.
qelChunkArray* NewArrayLike(qelChunkArray& source) {
    qelChunkArray* made = nullptr;
    // made stays null when CreateNew creates nothing; null is then returned.
    source.CreateNew(made);
    // The element size is forced to match the source so that AppendCopy moves whole elements, and
    // Reset(0) follows the change, as in the tagged value array's constructor.
    if (made != nullptr && made->GetElementSize() != source.GetElementSize()) {
        made->SetElementSize(source.GetElementSize());
        made->Reset(0);
    }
    return made;
}

// Shared storage for CopySource: each call constructs a holder here, so the previous result is
// overwritten and must already have been taken over.
alignas(qelTaggedValue) unsigned char g_copyScratch[sizeof(qelTaggedValue)];

}  // namespace

// ---------------------------------------------------------------------------
// qelTaggedValue

qelTaggedValue::qelTaggedValue(const qelTaggedValue& other) : kind_(kEmpty) {
    // The cell must be a valid empty state before Assign, because Assign's setters Clear it first.
    cell_.pointer = nullptr;
    Assign(&other);
}

qelTaggedValue::~qelTaggedValue() { Clear(); }

void qelTaggedValue::Clear() noexcept {
    const int16_t kind = kind_;
    // The kind is reset before releasing, so the holder already reads as empty while its content
    // is destroyed.
    kind_ = kEmpty;
    // Only kinds 2 to 5 release anything; a kind 1 pointer is never freed.
    switch (kind) {
        case kString:
            // The string lives in the cell, so only its destructor runs and no holder memory is
            // freed.
            cell_.text.~String();
            break;
        case kValueArray:
            delete cell_.values;
            break;
        case kPtrList:
            delete cell_.list;
            break;
        case kChunkArray:
            delete cell_.array;
            break;
        default:
            break;
    }
    // The cell is left null for every kind, which keeps GetData and the typed accessors consistent
    // with kind 0.
    cell_.pointer = nullptr;
}

void qelTaggedValue::Install(Kind kind, void* owned) noexcept {
    // Clear runs first, so the prepared content must not already be owned by this holder.
    Clear();
    if (owned == nullptr) return;
    switch (kind) {
        case kValueArray:
            cell_.values = static_cast<qelTaggedValueArray*>(owned);
            break;
        case kPtrList:
            cell_.list = static_cast<qelPtrList*>(owned);
            break;
        case kChunkArray:
            cell_.array = static_cast<qelChunkArray*>(owned);
            break;
        default:
            // Any other kind leaves the holder empty, with kind_ still 0.
            return;
    }
    kind_ = kind;
}

void qelTaggedValue::SetPointer(void* const* address) {
    if (address == nullptr) {
        Clear();
        return;
    }
    // The pointer is read before Clear because address may point into this holder's own cell.
    void* pointer = *address;
    Clear();
    cell_.pointer = pointer;
    kind_ = kPointer;
}

void qelTaggedValue::SetString(const plat::String* text) {
    if (text == nullptr) {
        Clear();
        return;
    }
    plat::String copy(*text);  // before Clear: the text may be this holder's own
    Clear();
    // After Clear the cell holds no live string, so the string is constructed into it rather than
    // assigned.
    new (&cell_.text) plat::String(std::move(copy));
    kind_ = kString;
}

void qelTaggedValue::SetValueArray(qelTaggedValueArray* source) {
    if (source == nullptr) {
        Clear();
        return;
    }
    // The unique_ptr deletes the new array if copying throws, which leaves this holder's content
    // unchanged.
    std::unique_ptr<qelTaggedValueArray> made(new qelTaggedValueArray());
    made->Assign(*source);
    Install(kValueArray, made.release());
}

void qelTaggedValue::SetPtrList(qelPtrList* source) {
    if (source == nullptr) {
        Clear();
        return;
    }
    qelPtrList* made = nullptr;
    // The new list has the source's own class, so a string list or an owner list is copied as that
    // class.
    source->CreateNew(made);
    std::unique_ptr<qelPtrList> guard(made);
    // When CreateNew creates nothing, the holder keeps its old content.
    if (made == nullptr) return;
    auto* strings = dynamic_cast<qelStringList*>(source);
    auto* madeStrings = dynamic_cast<qelStringList*>(made);
    if (strings != nullptr && madeStrings != nullptr) {
        // A string list's items point into its own text: copy the text too.
        madeStrings->CopyAll(*strings);
    } else {
        // Every item is new here, so ownership is adjusted from index 0.
        AppendItemCopies(*made, *source, source->GetCount());
        AdoptCopiedItems(*made, *source, 0);
    }
    Install(kPtrList, guard.release());
}

void qelTaggedValue::SetChunkArray(qelChunkArray* source) {
    if (source == nullptr) {
        Clear();
        return;
    }
    // When NewArrayLike returns null, the holder keeps its old content.
    std::unique_ptr<qelChunkArray> made(NewArrayLike(*source));
    if (!made) return;
    if (source->GetCount() > 0) made->AppendCopy(*source);
    Install(kChunkArray, made.release());
}

void qelTaggedValue::Assign(const qelTaggedValue* other) {
    if (other == this) return;
    if (other == nullptr) {
        Clear();
        return;
    }
    switch (other->kind_) {
        case kPointer:
            SetPointer(&other->cell_.pointer);
            break;
        case kString:
            SetString(&other->cell_.text);
            break;
        case kValueArray:
            SetValueArray(other->cell_.values);
            break;
        case kPtrList:
            SetPtrList(other->cell_.list);
            break;
        case kChunkArray:
            SetChunkArray(other->cell_.array);
            break;
        default:
            Clear();
            break;
    }
}

bool qelTaggedValue::Merge(const qelTaggedValue* other) {
    if (other == nullptr) return false;
    switch (other->kind_) {
        case kString:
            return MergeString(&other->cell_.text);
        case kValueArray:
            return MergeValueArray(other->cell_.values);
        case kPtrList:
            return MergePtrList(other->cell_.list);
        case kChunkArray:
            return MergeChunkArray(other->cell_.array);
        default:
            return false;
    }
}

bool qelTaggedValue::MergeString(const plat::String* text) {
    if (text == nullptr) return false;
    if (kind_ == kEmpty) {
        SetString(text);
        return true;
    }
    if (kind_ != kString) return false;
    // Appending the held string to itself would read the target while it grows, hence the copy.
    plat::String copy(*text);  // the text may be the held string itself
    cell_.text += copy;
    return true;
}

bool qelTaggedValue::MergeValueArray(qelTaggedValueArray* source) {
    if (source == nullptr) return false;
    if (kind_ == kEmpty) {
        SetValueArray(source);
        return true;
    }
    if (kind_ != kValueArray) return false;
    qelTaggedValueArray* held = cell_.values;
    const int32_t n = source->GetCount();
    if (source == held) {
        // Copy the original elements first: appending may move them.
        qelTaggedValueArray snapshot;
        snapshot.Assign(*source);
        // The appended elements are separate deep copies; the snapshot releases only its own
        // copies at scope end.
        held->InsertFrom(snapshot, held->GetCount());
    } else if (n > 0) {
        held->InsertFrom(*source, held->GetCount());
    }
    return true;
}

bool qelTaggedValue::MergePtrList(qelPtrList* source) {
    if (source == nullptr) return false;
    if (kind_ == kEmpty) {
        SetPtrList(source);
        return true;
    }
    if (kind_ != kPtrList) return false;
    qelPtrList* held = cell_.list;
    auto* heldStrings = dynamic_cast<qelStringList*>(held);
    auto* sourceStrings = dynamic_cast<qelStringList*>(source);
    // If either side is a string list, the merge takes this branch, so a mixed pair never reaches
    // the item-copy path.
    if (heldStrings != nullptr || sourceStrings != nullptr) {
        // String items are only meaningful with their text: both must be
        // string lists.
        if (heldStrings == nullptr || sourceStrings == nullptr) return false;
        heldStrings->AppendAll(*sourceStrings);
        return true;
    }
    auto* heldOwner = dynamic_cast<qelOwnerPtrList*>(held);
    // A holder list that owns nothing, or is not an owner list, accepts any items, since it never
    // releases them.
    if (heldOwner != nullptr && heldOwner->ownershipMode != qelOwnerPtrList::kNotOwned) {
        // Only reference-counted items can be shared by two owner lists.
        auto* sourceOwner = dynamic_cast<qelOwnerPtrList*>(source);
        if (heldOwner->ownershipMode != qelOwnerPtrList::kOwnRefCounted ||
            sourceOwner == nullptr ||
            sourceOwner->ownershipMode != qelOwnerPtrList::kOwnRefCounted)
            return false;
    }
    // from marks where the appended items begin, so that only those items take new references.
    const int32_t from = held->GetCount();
    AppendItemCopies(*held, *source, source->GetCount());
    if (heldOwner != nullptr && heldOwner->ownershipMode == qelOwnerPtrList::kOwnRefCounted)
        AdoptCopiedItems(*held, *source, from);
    return true;
}

bool qelTaggedValue::MergeChunkArray(qelChunkArray* source) {
    if (source == nullptr) return false;
    if (kind_ == kEmpty) {
        SetChunkArray(source);
        return true;
    }
    if (kind_ != kChunkArray) return false;
    qelChunkArray* held = cell_.array;
    // Arrays with different element sizes cannot share elements, so the merge is refused.
    if (held->GetElementSize() != source->GetElementSize()) return false;
    if (source->GetCount() == 0) return true;
    if (source == held) {
        // The snapshot holds the original elements, so appending to held never reads elements that
        // the append itself moves or adds.
        std::unique_ptr<qelChunkArray> snapshot(NewArrayLike(*source));
        snapshot->AppendCopy(*source);
        held->AppendCopy(*snapshot);
    } else {
        held->AppendCopy(*source);
    }
    return true;
}

void qelTaggedValue::Swap(qelTaggedValue& other) noexcept {
    if (&other == this) return;
    // Every cell content (the string included) moves as raw bytes.
    unsigned char buffer[sizeof(Cell)];
    // Copying raw bytes moves even the string without running its constructors. Each kind travels
    // with its bytes, so both cells are still read as the kind they hold.
    std::memcpy(buffer, static_cast<void*>(&cell_), sizeof(Cell));
    std::memcpy(static_cast<void*>(&cell_), static_cast<const void*>(&other.cell_), sizeof(Cell));
    std::memcpy(static_cast<void*>(&other.cell_), buffer, sizeof(Cell));
    std::swap(kind_, other.kind_);
}

void* qelTaggedValue::GetData() const noexcept {
    switch (kind_) {
        case kPointer:
            return cell_.pointer;
        case kString:
            // The getter is const but hands out a mutable address, hence the const_cast.
            return const_cast<plat::String*>(&cell_.text);
        case kValueArray:
            return cell_.values;
        case kPtrList:
            return cell_.list;
        case kChunkArray:
            return cell_.array;
        default:
            return nullptr;
    }
}

// ---------------------------------------------------------------------------
// qelTaggedValueArray

qelTaggedValueArray::qelTaggedValueArray() {
    // Slots are sized for whole holders; AddNew or OpenSlots constructs each one in place.
    SetElementSize(sizeof(qelTaggedValue));
    Reset(0);
}

qelTaggedValueArray::~qelTaggedValueArray() { DestroyElements(); }

// Compare never reports equality, so a lookup by key finds nothing.
int32_t qelTaggedValueArray::Compare(const void*, const void*) { return -1; }

const void* qelTaggedValueArray::KeyOf(const void* element) { return element; }

void qelTaggedValueArray::DestroyElement(void* element) {
    // Non-virtual call: a slot that was only zero-filled (kind 0) is safe too.
    if (element != nullptr) static_cast<qelTaggedValue*>(element)->qelTaggedValue::~qelTaggedValue();
}

const void* qelTaggedValueArray::CopySource(const void* element) {
    // The caller takes the scratch copy over by its bytes, so the previous
    // scratch content is not destroyed here.
    auto* copy = new (g_copyScratch) qelTaggedValue();
    // Assign makes a deep copy, so the scratch holder owns content that the caller then takes over
    // by its bytes.
    copy->Assign(static_cast<const qelTaggedValue*>(element));
    return copy;
}

void qelTaggedValueArray::CreateNew(qelChunkArray*& result) { result = new qelTaggedValueArray(); }

qelTaggedValue* qelTaggedValueArray::AddNew() {
    // EndItem(kAppend) yields raw slot memory, and the holder must be constructed there before
    // use.
    void* slot = EndItem(kAppend);
    return new (slot) qelTaggedValue();
}

qelTaggedValue* qelTaggedValueArray::AddString(const plat::String& text) {
    plat::String copy(text);  // the text may live in this array
    qelTaggedValue* value = AddNew();
    value->SetString(&copy);
    return value;
}

void qelTaggedValueArray::RemoveAll() { Reset(0); }

int32_t qelTaggedValueArray::RemoveRange(int32_t start, int32_t count) {
    return qelRemoveRange(*this, start, count);
}

void qelTaggedValueArray::Truncate(int32_t n) { TruncateElements(n); }

void qelTaggedValueArray::Assign(qelTaggedValueArray& other) {
    if (&other == this) return;
    // Existing elements are released before the copies are appended.
    Reset(0);
    const int32_t n = other.GetCount();
    // n is read before the loop, and each copy is built in a freshly appended slot.
    for (int32_t i = 0; i < n; ++i) AddNew()->Assign(other.At(i));
}

int32_t qelTaggedValueArray::RemovePositions(qelPtrList& positions) {
    return RemoveElementsAt(positions);
}

int32_t qelTaggedValueArray::OpenSlots(int32_t position, int32_t count) {
    const int32_t n = GetCount();
    // A position that is out of range, negative included, appends instead, and the old count n is
    // the index of the first new element. For example, with 3 elements and position 7, two new
    // holders land at 3 and 4, and 3 is returned.
    if (position < 0 || position >= n) {
        for (int32_t i = 0; i < count; ++i) AddNew();
        return n;
    }
    const int32_t saved = GetCursor();
    // With the cursor one before position, InsertAtCursor opens the slots from position onward.
    // Those slots hold raw bytes, so they are constructed next.
    SetCursor(position - 1);
    InsertAtCursor(count);
    for (int32_t i = 0; i < count; ++i) new (GetAt(position + i)) qelTaggedValue();
    // The cursor stays on the element it was on.
    SetCursor(saved >= position ? saved + count : saved);
    return position;
}

qelTaggedValue* qelTaggedValueArray::InsertAt(const qelTaggedValue* value, int32_t position) {
    // Copy first: the value may be an element of this array, which moves.
    qelTaggedValue copy;
    // A null value inserts an empty holder.
    if (value != nullptr) copy.Assign(value);
    const int32_t at = OpenSlots(position, 1);
    // Swap moves the copy into the empty slot without a second deep copy, and the empty holder
    // left in copy is cleared at scope end.
    At(at)->Swap(copy);
    return At(at);
}

int32_t qelTaggedValueArray::InsertFrom(qelTaggedValueArray& other, int32_t position) {
    const int32_t n = other.GetCount();
    // With nothing to insert, the count is returned unchanged.
    if (n == 0) return GetCount();
    if (&other == this) {
        // Deep copies made before the slots open: the elements move.
        qelTaggedValueArray copies;
        copies.Assign(other);
        const int32_t at = OpenSlots(position, n);
        // Each copy is moved in by Swap, so copies then destroys only the emptied holders.
        for (int32_t i = 0; i < n; ++i) At(at + i)->Swap(*copies.At(i));
    } else {
        const int32_t at = OpenSlots(position, n);
        for (int32_t i = 0; i < n; ++i) At(at + i)->Assign(other.At(i));
    }
    return GetCount();
}
