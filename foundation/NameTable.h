// A chunked array of (name, value) entries with a hashed name look-up: each
// entry keeps the 32-bit character-sum hash of its name
// (qelUtilities::HashName), and a look-up compares the hash before the name.
// The table owns its entries and destroys them on removal, Reset and
// destruction; copies between tables are deep copies.
#pragma once

#include <cstdint>

#include "foundation/ChunkArray.h"
#include "platform/String.h"

class qelByteBuffer;
class qelPtrList;
class qelStringList;

struct qelNameEntry {
    uint32_t hash;
    int32_t value;
    plat::String name;
};

class qelNameTable : public qelChunkArray {
public:
    // Element size sizeof(qelNameEntry), with its first block.
    qelNameTable();
    // Destroys every entry.
    ~qelNameTable() override;

    // Equal hashes: the exact (case-sensitive) comparison of the names;
    // different hashes: -1.
    int32_t Compare(const void* a, const void* b) override;
    // Destroys the entry's name.
    void DestroyElement(void* element) override;
    // A freshly constructed copy of the entry in a process-wide scratch
    // entry; the caller takes it over by its bytes.
    const void* CopySource(const void* element) override;
    void CreateNew(qelChunkArray*& result) override;

    // Appends an entry (hash computed, name copied) and returns it.
    qelNameEntry* Add(const plat::String& name, int32_t value);
    // Position of the first entry from start whose hash and name equal the
    // name, else -1. A negative start counts as 0.
    // (The chunked array's Find by entry key stays reachable qualified, as
    // qelChunkArray::Find.)
    int32_t Find(const plat::String& name, int32_t start = 0) const;
    int32_t Find(const char16_t* name, int32_t start = 0) const {
        return Find(plat::String(name), start);
    }
    // The entry at a position, or null.
    qelNameEntry* EntryAt(int32_t position) const noexcept {
        return static_cast<qelNameEntry*>(GetAt(position));
    }

    // Destroys every entry (Reset(0)).
    void RemoveAll();
    // Removes count entries (negative: to the end) from start; the cursor
    // position is kept where it still exists. Nothing when start is at or
    // beyond the count. Returns the new count.
    int32_t RemoveRange(int32_t start, int32_t count);
    // Keeps the first n entries (n = 0: RemoveAll).
    void Truncate(int32_t n);
    // Reset(0), then copies of all of the other's entries (self: nothing).
    void Assign(qelNameTable& other);
    // A new entry before the position (at the end when the position is at or
    // beyond the count). With an entry given it takes that entry's hash and
    // name; its value is 0.
    qelNameEntry* InsertAt(const qelNameEntry* entry, int32_t position);
    // Copies of all entries of another table inserted before the position.
    // Returns the new count.
    int32_t InsertFrom(qelNameTable& other, int32_t position);
    // Keeps the entries whose position is not in the list; returns the new
    // count.
    int32_t RemovePositions(qelPtrList& positions);
    // Recomputes every entry's hash from its name.
    void Rehash();
    // Appends every name, each followed by the separator when one is given,
    // to the buffer as UTF-16 text, growing its capacity once; the text
    // stays zero-terminated.
    void JoinNames(qelByteBuffer& buffer, const char16_t* separator) const;
    // Adds an entry (value 0) for each item of the list from start (count
    // -1: to the end). Returns the number added.
    int32_t AddFromList(qelStringList& list, int32_t start, int32_t count);

private:
    int32_t OpenSlots(int32_t position, int32_t count);
};
