// A small variant: one pointer-sized value cell and a 16-bit kind that says
// what the cell holds. Strings and lists are owned deep copies, so every
// holder owns what it holds, except a plain pointer.
//
//   kind 0  empty
//   kind 1  a plain pointer, stored unchanged, not owned
//   kind 2  a plat::String constructed in the cell itself
//   kind 3  a qelTaggedValueArray created by the holder
//   kind 4  a qelPtrList of the class of the list it was copied from
//   kind 5  a qelChunkArray of the class of the array it was copied from
//
// Every Set operation builds the new content before it releases the old one,
// so a holder may be set from something it owns (itself included).
//
// qelTaggedValueArray is a chunked array whose elements are tagged values
// constructed in place in its slots.
#pragma once

#include <cstdint>

#include "foundation/ChunkArray.h"
#include "platform/String.h"

class qelPtrList;
class qelTaggedValueArray;

class qelTaggedValue {
public:
    enum Kind : int16_t {
        kEmpty = 0,
        kPointer = 1,
        kString = 2,
        kValueArray = 3,
        kPtrList = 4,
        kChunkArray = 5,
    };

    qelTaggedValue() noexcept : kind_(kEmpty) { cell_.pointer = nullptr; }
    // A deep copy (Assign).
    qelTaggedValue(const qelTaggedValue& other);
    qelTaggedValue& operator=(const qelTaggedValue& other) {
        Assign(&other);
        return *this;
    }
    // Clear.
    virtual ~qelTaggedValue();

    // Releases what the holder owns (the string, or the list through its
    // virtual destructor); kind 0 afterwards.
    void Clear() noexcept;

    // address null: empty; else the pointer it holds, as kind 1.
    void SetPointer(void* const* address);
    // Convenience: SetPointer(&pointer).
    void SetPointerValue(void* pointer) { SetPointer(&pointer); }
    // A copy of the string as kind 2; null: empty.
    void SetString(const plat::String* text);
    void SetText(const plat::String& text) { SetString(&text); }
    // A new tagged value array holding copies of the source's elements, as
    // kind 3; null: empty.
    void SetValueArray(qelTaggedValueArray* source);
    // A new list of the source's own class (its CreateNew) holding copies of
    // its items (AppendCopies), as kind 4; null: empty.
    void SetPtrList(qelPtrList* source);
    // A new array of the source's own class (its CreateNew) holding copies of
    // its elements (AppendCopy), as kind 5; null: empty.
    void SetChunkArray(qelChunkArray* source);

    // The Set operation of the other's kind with the other's cell; a null
    // other, kind 0 or an unknown kind: Clear. Assigning a holder to itself
    // changes nothing.
    void Assign(const qelTaggedValue* other);

    // Extends this holder by the other's value: strings are joined, lists
    // get copies of the other's elements or items appended. An empty holder
    // takes a copy. A null other, kind 0 and kind 1 change nothing, and so
    // does a holder that is not empty and holds another kind than the other
    // (such a merge is refused). Returns true when the holder changed or took
    // the value.
    bool Merge(const qelTaggedValue* other);
    bool MergeString(const plat::String* text);
    bool MergeValueArray(qelTaggedValueArray* source);
    bool MergePtrList(qelPtrList* source);
    bool MergeChunkArray(qelChunkArray* source);

    // Exchanges the contents of two holders (no copy).
    void Swap(qelTaggedValue& other) noexcept;

    int16_t GetKind() const noexcept { return kind_; }
    bool IsEmpty() const noexcept { return kind_ == kEmpty; }
    // The cell's content: the pointer (kind 1), the address of the held
    // string (kind 2), the held list (kinds 3 to 5); null when empty.
    void* GetData() const noexcept;
    // Typed accessors; null when the holder is of another kind.
    void* GetPointer() const noexcept { return kind_ == kPointer ? cell_.pointer : nullptr; }
    const plat::String* GetString() const noexcept {
        return kind_ == kString ? &cell_.text : nullptr;
    }
    plat::String* GetString() noexcept { return kind_ == kString ? &cell_.text : nullptr; }
    qelTaggedValueArray* GetValueArray() const noexcept {
        return kind_ == kValueArray ? cell_.values : nullptr;
    }
    qelPtrList* GetPtrList() const noexcept { return kind_ == kPtrList ? cell_.list : nullptr; }
    qelChunkArray* GetChunkArray() const noexcept {
        return kind_ == kChunkArray ? cell_.array : nullptr;
    }

private:
    union Cell {
        Cell() noexcept : pointer(nullptr) {}
        ~Cell() {}
        void* pointer;
        plat::String text;
        qelTaggedValueArray* values;
        qelPtrList* list;
        qelChunkArray* array;
    };
    static_assert(sizeof(plat::String) == sizeof(void*), "the string must fit the cell");

    // Releases the old content and installs a prepared one (kinds 3 to 5).
    void Install(Kind kind, void* owned) noexcept;

    int16_t kind_;
    Cell cell_;
};

// A chunked array of tagged values constructed in place. Find never finds an
// element (Compare is always -1); copies between arrays are deep copies.
class qelTaggedValueArray : public qelChunkArray {
public:
    // Element size sizeof(qelTaggedValue), with its first block.
    qelTaggedValueArray();
    // Destroys every element.
    ~qelTaggedValueArray() override;

    int32_t Compare(const void* a, const void* b) override;
    const void* KeyOf(const void* element) override;
    // Runs the element's destructor in place (the memory stays the array's).
    void DestroyElement(void* element) override;
    // A constructed copy of the element in a process-wide scratch slot; the
    // caller takes it over by its bytes.
    const void* CopySource(const void* element) override;
    // A new empty qelTaggedValueArray, so copies of such an array keep
    // constructing and destroying their elements.
    void CreateNew(qelChunkArray*& result) override;

    // A new empty tagged value appended at the end.
    qelTaggedValue* AddNew();
    // Appends a tagged value holding a copy of the string (kind 2).
    qelTaggedValue* AddString(const plat::String& text);
    // The element at a position, null when there is none.
    qelTaggedValue* At(int32_t position) const noexcept {
        return static_cast<qelTaggedValue*>(GetAt(position));
    }

    // Destroys every element (Reset(0)).
    void RemoveAll();
    // Removes count elements (negative: to the end) from start; the cursor
    // position is kept where it still exists. Nothing when start is at or
    // beyond the count. Returns the new count.
    int32_t RemoveRange(int32_t start, int32_t count);
    // Keeps the first n elements (n = 0: RemoveAll).
    void Truncate(int32_t n);
    // Reset(0), then copies of all of the other's elements (self: nothing).
    void Assign(qelTaggedValueArray& other);
    // Keeps only the elements whose position is not in the list.
    int32_t RemovePositions(qelPtrList& positions);
    // A new tagged value before the position (at the end when the position
    // is at or beyond the count), assigned from value when one is given.
    qelTaggedValue* InsertAt(const qelTaggedValue* value, int32_t position);
    // Copies of all elements of other inserted before the position.
    int32_t InsertFrom(qelTaggedValueArray& other, int32_t position);

private:
    // Opens count constructed empty elements before position; returns the
    // position of the first one.
    int32_t OpenSlots(int32_t position, int32_t count);
};
