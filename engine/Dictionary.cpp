#include "engine/Dictionary.h"

#include <cstring>
#include <new>
#include <utility>

#include "engine/LinkTable.h"
#include "engine/Operators.h"

namespace {

struct NameHashes {
    uint32_t sum;
    uint32_t mix;
};

// Both hashes of a name in one pass: the character sum the language defines
// and a well-spread hash (FNV-1a with a final mix) for the index.
NameHashes HashesOf(std::u16string_view text) noexcept {
    uint32_t sum = 0;
    uint32_t h = 2166136261u;
    for (char16_t c : text) {
        sum += c;
        h = (h ^ (c & 0xFFu)) * 16777619u;
        h = (h ^ (static_cast<uint32_t>(c) >> 8)) * 16777619u;
    }
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return {sum, h};
}

}  // namespace

mivNameKey::mivNameKey(std::u16string_view name) noexcept : text(name) {
    const NameHashes h = HashesOf(name);
    sum = h.sum;
    mix = h.mix;
}

void mivDictEntry::Set(std::u16string_view newName, const mivObject& value) {
    mivObject copy;
    copy = value;  // before anything changes: the value may live in this entry
    name = plat::String(newName);
    const NameHashes h = HashesOf(newName);
    hash = h.sum;
    mixHash = h.mix;
    object.TakeFrom(copy);
}

// ---------------------------------------------------------------------------
// Construction and sharing
// ---------------------------------------------------------------------------

mivDictionary::mivDictionary(uint32_t capacity) : mivCollectable(true) {
    SetElementSize(sizeof(mivDictEntry));
    if (capacity > kMaxBlockCapacity) capacity = kMaxBlockCapacity;
    SetBlockCapacity(capacity);
    version_ = ++mivDictionaryVersionSource;
}

mivDictionary::~mivDictionary() {
    for (int32_t i = GetCount() - 1; i >= 0; --i) EntryAt(i)->~mivDictEntry();
    for (const char16_t* kept : keptNames_)
        if (kept != nullptr) plat::String::Drop(kept);
    // The scratch entry's last copy belongs to an entry: disown it.
    new (&scratch_.name) plat::String();
    scratch_.object.SetType(mivType::NIL);
}

void mivDictionary::Release() noexcept {
    if (--refCount_ == 0) delete this;
}

// ---------------------------------------------------------------------------
// Entries
// ---------------------------------------------------------------------------

namespace {

uint64_t shapeSource = 0;
// Shapes are kept below 2^40 (a name binding packs one with an index).
constexpr uint64_t kMaxShape = (uint64_t{1} << 40) - 1;

// The remembered steps of mivShapeAfter, by the old shape and the text's
// address (each holds its text, so the address is not reused meanwhile).
struct ShapeStep {
    uint64_t from = 0;
    const char16_t* chars = nullptr;
    plat::String text;
    uint64_t to = 0;
    // The text's hashes (as the entry appended with it had them).
    uint32_t sum = 0;
    uint32_t mix = 0;
};
constexpr uint32_t kShapeSteps = 256;

[[gnu::always_inline]] inline ShapeStep& ShapeStepOf(uint64_t from, const char16_t* chars) {
    // Made once and kept to the end of the process.
    static ShapeStep* const steps = new ShapeStep[kShapeSteps];
    const auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(chars)) ^ (from * 0x9E3779B97F4A7C15u);
    return steps[(bits * 0x9E3779B97F4A7C15u) >> 56];
}
static_assert(kShapeSteps == 256);

}  // namespace

uint64_t mivNewDictShape() noexcept {
    if (shapeSource >= kMaxShape) return 0;
    return ++shapeSource;
}

namespace {

// mivShapeAfter for an appended entry, whose hashes the step keeps.
uint64_t ShapeAfterEntry(uint64_t from, const mivDictEntry& entry) {
    const char16_t* chars = entry.name.c_str();
    ShapeStep& step = ShapeStepOf(from, chars);
    if (step.from == from && step.chars == chars && step.to != 0) return step.to;
    const uint64_t to = mivNewDictShape();
    if (to == 0) return 0;
    step.text = entry.name;
    step.from = from;
    step.chars = chars;
    step.to = to;
    step.sum = entry.hash;
    step.mix = entry.mixHash;
    return to;
}

// The remembered step from shape `from` with the text (its chars), or null:
// its hashes are the text's (the step holds the text, so the address is
// that very text's).
[[gnu::always_inline]] inline const ShapeStep* KnownShapeStep(uint64_t from, const char16_t* chars) {
    const ShapeStep& step = ShapeStepOf(from, chars);
    return step.from == from && step.chars == chars && step.to != 0 ? &step : nullptr;
}

}  // namespace

uint64_t mivShapeAfter(uint64_t from, const plat::String& name) {
    mivDictEntry entry;
    entry.name = name;
    const mivNameKey key(name.View());
    entry.hash = key.sum;
    entry.mixHash = key.mix;
    return ShapeAfterEntry(from, entry);
}

// (Inline: its callers are all in this file.)
[[gnu::always_inline]] inline void* mivDictionary::NewEntryPlace() {
    // Entries gone through a bare truncation would be followed by new ones
    // at the indexed positions: notice it before the count grows back.
    if (static_cast<uint32_t>(GetCount()) < indexed_) Forget();
    // A new entry may hide an older one of its name.
    version_ = ++mivDictionaryVersionSource;
    // (Where the last block has room, its slot at once.)
    void* slot = chain_.TryAppendSlot();
    if (slot == nullptr) slot = AppendNew();
    return slot;
}

[[gnu::always_inline]] inline mivDictEntry* mivDictionary::NewEntrySlot() {
    // (The entry's value-initialization zero-fills the slot as AppendNew's
    // slot is.)
    return new (NewEntryPlace()) mivDictEntry();
}

void mivDictionary::Appended(const mivDictEntry& entry, uint64_t from, uint64_t known) {
    if (callOwner != nullptr) {
        // A name new among those added to call dictionaries may hide a
        // name bound below one (a name among them is never bound below
        // one: see mivCallEntryNames).
        const uint32_t a = entry.mixHash & 255u;
        const uint32_t b = (entry.mixHash >> 8) & 255u;
        const uint64_t bitA = uint64_t{1} << (a & 63);
        const uint64_t bitB = uint64_t{1} << (b & 63);
        uint64_t* const names = callEntries == 0 ? mivNotedCallNames : mivCallEntryNames;
        if ((names[a >> 6] & bitA) == 0 || (names[b >> 6] & bitB) == 0) {
            // A dictionary pushed as call dictionaries are (not made by a
            // call) may be one the script's names are defined in: a name
            // joins the mask at its second append to such dictionaries (a
            // local of a recursion, added to each call's fresh one), so
            // that a name defined once stays one that can be bound below.
            if (callEntries == 0 && ((mivNotedEntryNames[a >> 6] & bitA) == 0 ||
                                     (mivNotedEntryNames[b >> 6] & bitB) == 0)) {
                mivNotedEntryNames[a >> 6] |= bitA;
                mivNotedEntryNames[b >> 6] |= bitB;
            } else {
                names[a >> 6] |= bitA;
                names[b >> 6] |= bitB;
            }
            ++mivCallDictionaryEdits;
        }
    }
    // (A dictionary built up entry by entry past a call's few locals, as a
    // table is, stops having a shape: a step per entry is not worth it.)
    if (from != 0)
        SetShape(callEntries > 0 || GetCount() <= kMaxShapedLocals ? (known != 0 ? known : ShapeAfterEntry(from, entry))
                                                                    : 0);
}

void mivDictionary::DropCallEntries(int32_t n) {
    const int32_t count = GetCount();
    if (n < 0 || n >= count) return;
    for (int32_t i = count - 1; i >= n; --i) EntryAt(i)->~mivDictEntry();
    // (Without a cursor, the entries taken off the end at once: what
    // SetCount does then.)
    if (!chain_.TryRemoveLastN(static_cast<uint32_t>(count - n))) static_cast<void>(qelChunkArray::SetCount(n));
    // The index covers entries that are gone: made again when needed.
    if (indexed_ > static_cast<uint32_t>(n)) indexValid_ = false;
    version_ = ++mivDictionaryVersionSource;
}

mivObject* mivDictionary::AppendEntryLike(const mivDictEntry& like) {
    const uint64_t from = GetShape();
    mivDictEntry* entry = NewEntrySlot();
    entry->name = like.name;
    entry->hash = like.hash;
    entry->mixHash = like.mixHash;
    if (callOwner != nullptr || from != 0) Appended(*entry, from);
    return &entry->object;
}

mivDictEntry* mivDictionary::Add(std::u16string_view entryName, const mivObject& object) {
    mivObject copy;
    copy = object;
    return AddMoved(entryName, copy);
}

namespace {
// Whether a name (its index hash) is already among those the masks note
// for an append to a call dictionary that made `callEntries` entries (the
// test of mivDictionary::Appended: such an append changes no mask).
[[gnu::always_inline]] inline bool NotedForAppend(int32_t callEntries, uint32_t mix) noexcept {
    const uint64_t* const names = callEntries == 0 ? mivNotedCallNames : mivCallEntryNames;
    const uint32_t a = mix & 255u;
    const uint32_t b = (mix >> 8) & 255u;
    return ((names[a >> 6] >> (a & 63)) & 1u) != 0 && ((names[b >> 6] >> (b & 63)) & 1u) != 0;
}
}  // namespace

mivDictEntry* mivDictionary::AddMovedShared(const plat::String& entryName, mivObject& object) {
    // (The name may live in this dictionary: an append moves no entry, so
    // it stays where it is.)
    const uint64_t from = GetShape();
    // (A step from this shape with this very text: the hashes and the next
    // shape as that step found them.)
    const ShapeStep* step = from != 0 ? KnownShapeStep(from, entryName.c_str()) : nullptr;
    const NameHashes h = step != nullptr ? NameHashes{step->sum, step->mix} : HashesOf(entryName.View());
    const uint64_t known = step != nullptr ? step->to : 0;
    const auto index = static_cast<uint32_t>(GetCount());
    mivDictEntry* entry;
    if (index < kKeptNames && keptNames_[index] == entryName.c_str()) {
        // The name the entry at this index had before EmptyForReuse: the
        // entry is made in its slot from its parts, the name's kept hold
        // moved in as raw bytes (as a container moves a string) instead of
        // an empty name made and then shared.
        entry = static_cast<mivDictEntry*>(NewEntryPlace());
        static_assert(sizeof(plat::String) == sizeof(const char16_t*));
        static_assert(sizeof(mivDictEntry) == sizeof(plat::String) + 2 * sizeof(uint32_t) + sizeof(mivObject));
        std::memcpy(static_cast<void*>(&entry->name), &keptNames_[index], sizeof(const char16_t*));
        keptNames_[index] = nullptr;
        new (&entry->object) mivObject();
    } else {
        entry = NewEntrySlot();
        entry->name.ShareOf(entryName);
    }
    entry->hash = h.sum;
    entry->mixHash = h.mix;
    entry->object.TakeFrom(object);
    // A step already known of a name already among those the masks note
    // (see Appended): only the shape follows.
    if (known != 0 && (callOwner == nullptr || NotedForAppend(callEntries, entry->mixHash))) {
        SetShape(callEntries > 0 || GetCount() <= kMaxShapedLocals ? known : 0);
        return entry;
    }
    if (callOwner != nullptr || from != 0) Appended(*entry, from, known);
    return entry;
}

mivDictEntry* mivDictionary::AddMoved(std::u16string_view entryName, mivObject& object) {
    // The name may live in this dictionary (an entry's or its own name):
    // take the text before the array grows.
    plat::String text(entryName);
    const NameHashes h = HashesOf(text.View());
    const uint64_t from = GetShape();
    mivDictEntry* entry = NewEntrySlot();
    entry->name = std::move(text);
    entry->hash = h.sum;
    entry->mixHash = h.mix;
    entry->object.TakeFrom(object);
    if (callOwner != nullptr || from != 0) Appended(*entry, from);
    return entry;
}

bool mivDictionary::InsertAt(std::u16string_view entryName, const mivObject& object,
                             int32_t position) {
    const int32_t count = GetCount();
    if (position < 0 || position > count) return false;
    if (position == count) {
        Add(entryName, object);
        return true;
    }
    // Copies first: the insertion moves entries, and the name or the
    // object may be one of them.
    mivObject copy;
    copy = object;
    plat::String text(entryName);
    const NameHashes h = HashesOf(text.View());

    const int32_t saved = GetCursor();
    SetCursor(position - 1);  // -1: insert at the front
    InsertAtCursor(1);
    chain_.cursor = saved >= position ? saved + 1 : saved;
    auto* entry = new (GetAt(position)) mivDictEntry();
    entry->name = std::move(text);
    entry->hash = h.sum;
    entry->mixHash = h.mix;
    entry->object.TakeFrom(copy);
    Forget();
    return true;
}

bool mivDictionary::RemoveAt(int32_t index) {
    if (index < 0 || index >= GetCount()) return false;
    const int32_t saved = GetCursor();
    SetCursor(index);
    RemoveAtCursor(1);
    const int32_t count = GetCount();
    int32_t cursor = saved > index ? saved - 1 : saved;
    if (cursor >= count) cursor = count - 1;
    chain_.cursor = count == 0 ? -1 : cursor;
    Forget();
    return true;
}

void mivDictionary::RemoveAll() {
    const int32_t count = GetCount();
    if (count == 0) return;
    // Detach the entries first: releasing an object may reach this
    // dictionary again (through another holder), which must then see an
    // empty dictionary, not half-destroyed entries.
    std::vector<unsigned char> bytes(static_cast<size_t>(count) * sizeof(mivDictEntry));
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(&bytes[static_cast<size_t>(i) * sizeof(mivDictEntry)], GetAt(i),
                    sizeof(mivDictEntry));
    SetCount(0);
    Forget();
    for (int32_t i = count - 1; i >= 0; --i)
        reinterpret_cast<mivDictEntry*>(&bytes[static_cast<size_t>(i) * sizeof(mivDictEntry)])
            ->~mivDictEntry();
}

bool mivDictionary::RenameEntry(int32_t index, std::u16string_view newName) {
    mivDictEntry* entry = EntryAt(index);
    if (entry == nullptr) return false;
    plat::String text(newName);
    const NameHashes h = HashesOf(text.View());
    entry->name = std::move(text);
    entry->hash = h.sum;
    entry->mixHash = h.mix;
    Forget();
    return true;
}

// ---------------------------------------------------------------------------
// Look-up
// ---------------------------------------------------------------------------

bool mivDictionary::Matches(const mivDictEntry& entry, const mivNameKey& key) const noexcept {
    if (entry.hash != key.sum || entry.mixHash != key.mix) return false;
    const std::u16string_view name = entry.name.View();
    if (name.size() != key.text.size()) return false;
    // The same shared text, or the same characters.
    return name.data() == key.text.data() ||
           std::memcmp(name.data(), key.text.data(), name.size() * sizeof(char16_t)) == 0;
}

void mivDictionary::GrowSlots() {
    size_t size = slots_.empty() ? 16 : slots_.size() * 2;
    while (size < static_cast<size_t>(used_) * 2 + 2) size *= 2;
    std::vector<int32_t> old(size, -1);
    old.swap(slots_);
    const size_t mask = size - 1;
    for (int32_t newest : old) {
        if (newest < 0) continue;
        size_t i = EntryAt(newest)->mixHash & mask;
        while (slots_[i] >= 0) i = (i + 1) & mask;
        slots_[i] = newest;
    }
}

void mivDictionary::IndexEntry(uint32_t index) {
    if ((used_ + 1) * 2 > slots_.size()) GrowSlots();
    const mivDictEntry& entry = *EntryAt(static_cast<int32_t>(index));
    const size_t mask = slots_.size() - 1;
    size_t i = entry.mixHash & mask;
    for (;;) {
        const int32_t at = slots_[i];
        if (at < 0) {
            slots_[i] = static_cast<int32_t>(index);
            older_[index] = -1;
            ++used_;
            return;
        }
        const mivDictEntry& other = *EntryAt(at);
        if (other.mixHash == entry.mixHash && other.hash == entry.hash &&
            other.name.View() == entry.name.View()) {
            older_[index] = at;
            slots_[i] = static_cast<int32_t>(index);
            return;
        }
        i = (i + 1) & mask;
    }
}

void mivDictionary::SyncIndex() {
    const uint32_t count = static_cast<uint32_t>(GetCount());
    if (!indexValid_ || indexed_ > count) {
        slots_.clear();
        used_ = 0;
        indexed_ = 0;
        older_.clear();
        indexValid_ = true;
    }
    if (indexed_ == count) return;
    older_.resize(count, -1);
    for (uint32_t i = indexed_; i < count; ++i) IndexEntry(i);
    indexed_ = count;
}

bool mivDictionary::UseIndex() {
    const uint32_t count = static_cast<uint32_t>(GetCount());
    // Fewer entries than indexed: entries went without the dictionary
    // noticing (a truncation of the bare array); the index is stale.
    if (count < indexed_) Forget();
    if (count <= static_cast<uint32_t>(kIndexThreshold)) return false;
    SyncIndex();
    return true;
}

int32_t mivDictionary::Newest(const mivNameKey& key) const {
    if (slots_.empty()) return -1;
    const size_t mask = slots_.size() - 1;
    size_t i = key.mix & mask;
    for (;;) {
        const int32_t at = slots_[i];
        if (at < 0) return -1;
        if (Matches(*EntryAt(at), key)) return at;
        i = (i + 1) & mask;
    }
}

int32_t mivDictionary::FindIndex(const mivNameKey& key, int32_t n) {
    if (n == 0) return -1;
    const int32_t count = GetCount();
    uint32_t wanted = mivMagnitude(n);
    if (!UseIndex()) {
        if (n > 0) {
            for (int32_t i = count - 1; i >= 0; --i)
                if (Matches(*EntryAt(i), key) && --wanted == 0) return i;
        } else {
            for (int32_t i = 0; i < count; ++i)
                if (Matches(*EntryAt(i), key) && --wanted == 0) return i;
        }
        return -1;
    }
    const int32_t newest = Newest(key);
    if (newest < 0) return -1;
    if (n < 0) {
        // The |n|-th oldest is the (length - |n| + 1)-th newest.
        uint32_t length = 0;
        for (int32_t i = newest; i >= 0; i = older_[static_cast<size_t>(i)]) ++length;
        if (wanted > length) return -1;
        wanted = length - wanted + 1;
    }
    int32_t at = newest;
    while (--wanted != 0) {
        at = older_[static_cast<size_t>(at)];
        if (at < 0) return -1;
    }
    return at;
}

mivDictEntry* mivDictionary::Find(const mivNameKey& key) {
    // An index in step with the entries is used at once (what UseIndex
    // would decide after its checks).
    const uint32_t count = static_cast<uint32_t>(GetCount());
    if (indexValid_ && indexed_ == count && count > static_cast<uint32_t>(kIndexThreshold)) {
        const int32_t at = Newest(key);
        return at < 0 ? nullptr : EntryAt(at);
    }
    if (!UseIndex()) {
        for (int32_t i = GetCount() - 1; i >= 0; --i) {
            mivDictEntry* entry = EntryAt(i);
            if (Matches(*entry, key)) return entry;
        }
        return nullptr;
    }
    const int32_t at = Newest(key);
    return at < 0 ? nullptr : EntryAt(at);
}

int32_t mivDictionary::CountName(const mivNameKey& key) {
    const int32_t count = GetCount();
    int32_t found = 0;
    if (!UseIndex()) {
        for (int32_t i = 0; i < count; ++i)
            if (Matches(*EntryAt(i), key)) ++found;
        return found;
    }
    for (int32_t i = Newest(key); i >= 0; i = older_[static_cast<size_t>(i)]) ++found;
    return found;
}

// ---------------------------------------------------------------------------
// Chunked-array element operations
// ---------------------------------------------------------------------------

void mivDictionary::DestroyElement(void* element) {
    static_cast<mivDictEntry*>(element)->~mivDictEntry();
    Forget();
}

const void* mivDictionary::CopySource(const void* element) {
    // Make the scratch entry anew without releasing what it held: the entry
    // its bytes went to owns that.
    new (&scratch_.name) plat::String();
    scratch_.object.SetType(mivType::NIL);
    scratch_.object.ResetPosition();
    const auto* from = static_cast<const mivDictEntry*>(element);
    scratch_.name = from->name;
    scratch_.hash = from->hash;
    scratch_.mixHash = from->mixHash;
    // A source nested too deep to copy leaves the copy NIL.
    static_cast<void>(scratch_.object.DeepCopy(from->object));
    return &scratch_;
}

void mivDictionary::Sort() {
    qelChunkArray::Sort();
    Forget();
}

void mivDictionary::CreateNew(qelChunkArray*& result) {
    auto* dictionary = new mivDictionary(GetBlockCapacity());
    dictionary->Reset(0);
    result = dictionary;
}
