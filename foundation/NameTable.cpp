/*
 * Implements the name table on top of the chunked array: entries are constructed in place in slots
 * the array hands out (EndItem, or GetAt after OpenSlots) and destroyed through DestroyElement on
 * removal and reset. Every path that stores a name also stores its HashName hash, which Find and
 * Compare test before the names. Inserting and copying take copies of the source entries first,
 * since a source may live in this same table.
 */
#include "foundation/NameTable.h"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "foundation/ByteBuffer.h"
#include "foundation/FatalError.h"
#include "foundation/PtrList.h"
#include "foundation/StringList.h"
#include "foundation/Utilities.h"

namespace {

// Storage for the one entry that CopySource hands out; each call constructs over it again, so the
// pointer it returns holds only until the next call.
alignas(qelNameEntry) unsigned char g_entryScratch[sizeof(qelNameEntry)];

uint32_t HashOf(const plat::String& name) { return qelUtilities::HashName(name.c_str()); }

}  // namespace

qelNameTable::qelNameTable() {
    SetElementSize(sizeof(qelNameEntry));
    Reset(0);
}

qelNameTable::~qelNameTable() { DestroyElements(); }

// Different hashes answer -1 whichever side is larger; only names with equal hashes are ordered,
// by the string comparison folded to -1, 0 or 1.
int32_t qelNameTable::Compare(const void* a, const void* b) {
    const auto* x = static_cast<const qelNameEntry*>(a);
    const auto* y = static_cast<const qelNameEntry*>(b);
    if (x->hash != y->hash) return -1;
    const int c = x->name.Compare(y->name);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void qelNameTable::DestroyElement(void* element) {
    if (element != nullptr) static_cast<qelNameEntry*>(element)->~qelNameEntry();
}

const void* qelNameTable::CopySource(const void* element) {
    // The caller takes the copy over by its bytes: the previous scratch
    // content belongs to someone else now and is not destroyed.
    const auto* entry = static_cast<const qelNameEntry*>(element);
    return new (g_entryScratch) qelNameEntry{entry->hash, entry->value, entry->name};
}

void qelNameTable::CreateNew(qelChunkArray*& result) { result = new qelNameTable(); }

qelNameEntry* qelNameTable::Add(const plat::String& name, int32_t value) {
    plat::String copy(name);  // the name may be one of this table's own
    const uint32_t hash = HashOf(copy);
    void* slot = EndItem(kAppend);
    return new (slot) qelNameEntry{hash, value, std::move(copy)};
}

// A linear scan from start, in which the hash test spares most string comparisons; a start at or
// beyond the count finds nothing and answers -1.
int32_t qelNameTable::Find(const plat::String& name, int32_t start) const {
    const uint32_t hash = HashOf(name);
    const int32_t n = GetCount();
    for (int32_t i = start < 0 ? 0 : start; i < n; ++i) {
        const qelNameEntry* entry = EntryAt(i);
        if (entry->hash == hash && entry->name == name) return i;
    }
    return -1;
}

void qelNameTable::RemoveAll() { Reset(0); }

int32_t qelNameTable::RemoveRange(int32_t start, int32_t count) {
    return qelRemoveRange(*this, start, count);
}

void qelNameTable::Truncate(int32_t n) { TruncateElements(n); }

// The self check matters: Reset(0) would otherwise destroy the very entries the loop then copies.
void qelNameTable::Assign(qelNameTable& other) {
    if (&other == this) return;
    Reset(0);
    const int32_t n = other.GetCount();
    for (int32_t i = 0; i < n; ++i) {
        const qelNameEntry* entry = other.EntryAt(i);
        new (EndItem(kAppend)) qelNameEntry{entry->hash, entry->value, entry->name};
    }
}

// Opens count unconstructed slots and answers the position of the first. Out of range they are
// appended and the answer is the old count (count 2 on 5 entries answers 5). Inside,
// InsertAtCursor runs with the cursor at position - 1; a saved cursor at or after position moves
// by count (cursor 4, position 3, count 2 gives 6).
int32_t qelNameTable::OpenSlots(int32_t position, int32_t count) {
    const int32_t n = GetCount();
    if (position < 0 || position >= n) {
        for (int32_t i = 0; i < count; ++i) EndItem(kAppend);
        return n;
    }
    const int32_t saved = GetCursor();
    SetCursor(position - 1);
    InsertAtCursor(count);
    // The cursor stays on the element it was on.
    SetCursor(saved >= position ? saved + count : saved);
    return position;
}

qelNameEntry* qelNameTable::InsertAt(const qelNameEntry* entry, int32_t position) {
    // Taken before the slot opens: the entry may be one of this table's.
    uint32_t hash = 0;
    plat::String name;
    if (entry != nullptr) {
        hash = entry->hash;
        name = entry->name;
    } else {
        hash = HashOf(name);
    }
    const int32_t at = OpenSlots(position, 1);
    return new (GetAt(at)) qelNameEntry{hash, 0, std::move(name)};
}

int32_t qelNameTable::InsertFrom(qelNameTable& other, int32_t position) {
    const int32_t n = other.GetCount();
    if (n == 0) return GetCount();
    // Copies taken before the slots open (other may be this table).
    std::vector<qelNameEntry> copies;
    copies.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const qelNameEntry* entry = other.EntryAt(i);
        copies.push_back(qelNameEntry{entry->hash, entry->value, entry->name});
    }
    const int32_t at = OpenSlots(position, n);
    for (int32_t i = 0; i < n; ++i)
        new (GetAt(at + i)) qelNameEntry(std::move(copies[static_cast<size_t>(i)]));
    return GetCount();
}

int32_t qelNameTable::RemovePositions(qelPtrList& positions) {
    return RemoveElementsAt(positions);
}

void qelNameTable::Rehash() {
    const int32_t n = GetCount();
    for (int32_t i = 0; i < n; ++i) {
        qelNameEntry* entry = EntryAt(i);
        entry->hash = HashOf(entry->name);
    }
}

void qelNameTable::JoinNames(qelByteBuffer& buffer, const char16_t* separator) const {
    const int32_t n = GetCount();
    size_t sepLength = 0;
    if (separator != nullptr)
        while (separator[sepLength] != 0) ++sepLength;
    // Bytes needed are 2 per UTF-16 unit of each name and separator, plus 2 for the terminator:
    // names "ab" and "c" with separator "," need 2 + 2*(2+1) + 2*(1+1) = 12.
    uint64_t total = 2;
    for (int32_t i = 0; i < n; ++i)
        total += 2ull * (static_cast<uint64_t>(EntryAt(i)->name.GetLength()) + sepLength);
    const uint64_t need = uint64_t{buffer.GetLength()} + total;
    // The capacity grows once, by the whole total over the old capacity, before any append; a
    // result past kMaxCapacity raises the fatal memory error instead.
    if (buffer.GetData() == nullptr || need > buffer.GetCapacity()) {
        const uint64_t grown = uint64_t{buffer.GetCapacity()} + total;
        if (grown > qelByteBuffer::kMaxCapacity) qelFatalError::Raise(qelErrMemoryRefused);
        buffer.SetCapacity(static_cast<uint32_t>(grown));
    }
    for (int32_t i = 0; i < n; ++i) {
        const plat::String& name = EntryAt(i)->name;
        buffer.AppendText(name.c_str(), name.GetLength());
        if (sepLength) buffer.AppendText(separator, static_cast<int32_t>(sepLength));
    }
    if (n == 0) buffer.AppendText(u"", 0);
}

int32_t qelNameTable::AddFromList(qelStringList& list, int32_t start, int32_t count) {
    const int32_t n = list.GetCount();
    if (start < 0 || start >= n || count == 0) return 0;
    // A negative count, or one that overruns the list, stops at its end: start 2 and count 10 on a
    // list of 5 add items 2 to 4 and answer 3.
    const int32_t end = (count < 0 || count > n - start) ? n : start + count;
    for (int32_t i = start; i < end; ++i) Add(plat::String(list.GetText(i)), 0);
    return end - start;
}
