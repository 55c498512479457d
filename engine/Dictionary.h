// mivDictionary: the named entries of DICT objects.
//
// A chunked array of mivDictEntry (index 0 the oldest), shared by a 32-bit
// reference count like mivSequence. Several entries may have one name; the
// newest (highest index) is found first. Names compare exactly (ordinal,
// whole length).
//
// Look-up by name does not scan: besides the character-sum hash that every
// entry keeps (the hash the language defines), the dictionary keeps an index
// from each name to its newest entry, with a chain to the older entries of
// the same name. The index is built on the first look-up, follows appends at
// no cost, and is rebuilt after an insertion or removal in the middle.
// Changes made through the dictionary's own members keep it right; code
// that changes entries through the bare chunked-array operations (other than
// appending) calls InvalidateIndex afterwards.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/CycleCollector.h"
#include "engine/Object.h"
#include "foundation/ChunkArray.h"
#include "platform/String.h"

class mivObjectStack;
class mivDictLinkTable;

// A name prepared for look-ups: its text with both hashes, computed once and
// used across all dictionaries of a stack.
struct mivNameKey {
    std::u16string_view text;
    uint32_t sum = 0;   // character-sum hash (qelUtilities::HashName)
    uint32_t mix = 0;   // well-spread hash of the index

    explicit mivNameKey(std::u16string_view name) noexcept;
};

class mivDictEntry {
public:
    // Empty name, NIL object.
    mivDictEntry() noexcept = default;
    // Clears the object and releases the name.
    ~mivDictEntry() = default;
    mivDictEntry(const mivDictEntry&) = delete;
    mivDictEntry& operator=(const mivDictEntry&) = delete;

    // Stores the name and its hashes and copies the object (operator=).
    void Set(std::u16string_view name, const mivObject& value);

    const plat::String& GetName() const noexcept { return name; }
    uint32_t GetHash() const noexcept { return hash; }

    // Those of the object.
    [[nodiscard]] mivResult Link(mivObjectStack& dictStack, mivDictLinkTable& table) {
        return object.Link(dictStack, table);
    }
    [[nodiscard]] mivResult Unlink(mivDictLinkTable& table) { return object.Unlink(table); }
    [[nodiscard]] mivResult Link(mivInterpreter& interpreter) { return object.Link(interpreter); }
    [[nodiscard]] mivResult Unlink(mivInterpreter& interpreter) { return object.Unlink(interpreter); }

    plat::String name;
    uint32_t hash = 0;      // qelUtilities::HashName of the name
    uint32_t mixHash = 0;   // the index hash of the name
    mivObject object;
};
static_assert(sizeof(mivDictEntry) == 40);

// The source of dictionary versions (mivDictionary::GetVersion).
inline uint64_t mivDictionaryVersionSource = 0;
// Moves on whenever the entries of a call dictionary (mivDictionary::
// callOwner set) are added, removed, renamed or reordered (an entry
// appended only when its name is not yet among mivCallEntryNames): names
// bound below such dictionaries hold while it stays (mivInterpreter).
inline uint64_t mivCallDictionaryEdits = 0;
// The names ever appended to call dictionaries (an XMIV call's after it was
// made, or one pushed as call dictionaries are), as a mask of
// two bits per name (bits of the name's index hash): a name whose bits are
// not all set here was never added to one since mivCallDictionaryEdits last
// moved.
inline uint64_t mivCallEntryNames[4] = {};
// The names appended once to dictionaries pushed as call dictionaries are
// (mivDictionary::callEntries 0), the same way: the second append of a name
// puts it among mivCallEntryNames.
inline uint64_t mivNotedEntryNames[4] = {};
// The names appended twice or more to such dictionaries: as
// mivCallEntryNames for the names bound below call dictionaries, apart so
// that the execution loop's names kept over XMIV calls are not refused.
inline uint64_t mivNotedCallNames[4] = {};
[[nodiscard]] inline bool mivMayBeNotedCallName(uint32_t mix) noexcept {
    const uint32_t a = mix & 255u;
    const uint32_t b = (mix >> 8) & 255u;
    return ((mivNotedCallNames[a >> 6] >> (a & 63)) & 1u) != 0 && ((mivNotedCallNames[b >> 6] >> (b & 63)) & 1u) != 0;
}
[[nodiscard]] inline bool mivMayBeCallEntryName(uint32_t mix) noexcept {
    const uint32_t a = mix & 255u;
    const uint32_t b = (mix >> 8) & 255u;
    return ((mivCallEntryNames[a >> 6] >> (a & 63)) & 1u) != 0 && ((mivCallEntryNames[b >> 6] >> (b & 63)) & 1u) != 0;
}

// Layouts of dictionaries ("shapes"): a number that stands for one sequence
// of entry names. Two dictionaries of one shape have entries of the same
// names in the same order, so a name's newest entry is at the same index in
// both. Shapes are given to call dictionaries (engine/XmivCall.h) and follow
// the entries they add; 0 is no shape.
// A new shape, never given before (0 once the numbers run out).
[[nodiscard]] uint64_t mivNewDictShape() noexcept;
// The shape of a dictionary of shape `from` once an entry named `name` is
// appended: the same for the same shape and the same shared text while
// that step is remembered, else a new one.
[[nodiscard]] uint64_t mivShapeAfter(uint64_t from, const plat::String& name);

class mivDictionary : public qelChunkArray, public mivCollectable {
public:
    // Set in flags when a link is made to one of the entries; never cleared.
    static constexpr uint32_t kLinkedFlag = 0x00010000;
    static constexpr uint32_t kMaxBlockCapacity = 65536;

    // Empty and unnamed, flags 0, reference count 1; capacity entries per
    // block (0 = 10, requests above kMaxBlockCapacity are cut).
    explicit mivDictionary(uint32_t capacity = 0);
    ~mivDictionary() override;
    mivDictionary(const mivDictionary&) = delete;
    mivDictionary& operator=(const mivDictionary&) = delete;

    // --- sharing ---
    void AddRef() noexcept { ++refCount_; }
    void Release() noexcept;
    uint32_t GetRefCount() const noexcept { return refCount_; }


    // --- entries ---
    mivDictEntry* EntryAt(int32_t index) const noexcept {
        return static_cast<mivDictEntry*>(GetAt(index));
    }
    // EntryAt with the chain's slot read in place, as the sequence's At
    // reads it (for the execution loop's binding of a call's entries,
    // where the compiler may not inline GetAt).
    [[gnu::always_inline]] mivDictEntry* EntryAtInline(int32_t index) const noexcept {
        const uint32_t position = static_cast<uint32_t>(index);
        return position < chain_.Count() ? reinterpret_cast<mivDictEntry*>(chain_.Slot(position)) : nullptr;
    }
    // Appends an entry with the name, its hash and a copy (operator=) of
    // the object; returns it.
    mivDictEntry* Add(std::u16string_view name, const mivObject& object);
    // Appends an entry and moves the object into it (the object is left NIL).
    mivDictEntry* AddMoved(std::u16string_view name, mivObject& object);
    // AddMoved with the entry sharing the name's text, for a call
    // dictionary being made, which nothing else reaches yet (its callOwner
    // still null, so mivCallDictionaryEdits stays).
    mivDictEntry* AddMovedShared(const plat::String& name, mivObject& object);
    // Appends an entry with the name and hashes of `like` and a NIL object
    // (deep copies fill it); returns that object.
    mivObject* AppendEntryLike(const mivDictEntry& like);
    // Inserts such an entry at index position (0 = first, count = append);
    // false, and nothing inserted, for a position outside 0..count.
    bool InsertAt(std::u16string_view name, const mivObject& object, int32_t position);
    // Removes (and destroys) the entry at index; false outside the entries.
    bool RemoveAt(int32_t index);
    // Removes every entry.
    void RemoveAll();
    // Gives the entry at index a new name; false outside the entries.
    bool RenameEntry(int32_t index, std::u16string_view name);

    // The newest entry with the name, or null.
    mivDictEntry* Find(std::u16string_view name) { return Find(mivNameKey(name)); }
    mivDictEntry* Find(const mivNameKey& key);
    // Index of the |n|-th entry with the name: n > 0 from the newest entry
    // backwards, n < 0 from the oldest forwards; -1 for none and for n = 0.
    int32_t FindIndex(std::u16string_view name, int32_t n) { return FindIndex(mivNameKey(name), n); }
    int32_t FindIndex(const mivNameKey& key, int32_t n);
    // Number of entries with the name.
    int32_t CountName(std::u16string_view name) { return CountName(mivNameKey(name)); }
    int32_t CountName(const mivNameKey& key);

    // Executes a copy (operator=) of the object of Find(name); NO_DICT_ITEM
    // when there is none. (A copy, so that the run may change the
    // dictionary's entries without pulling the object from under itself.)
    [[nodiscard]] mivResult ExecuteName(std::u16string_view name, mivInterpreter& interpreter);

    // Linking over the entries' objects (as mivSequence::LinkAll/UnlinkAll).
    [[nodiscard]] mivResult LinkAll(mivObjectStack& dictStack, mivDictLinkTable& table);
    [[nodiscard]] mivResult UnlinkAll(mivDictLinkTable& table);
    [[nodiscard]] mivResult LinkAll(mivInterpreter& interpreter);
    [[nodiscard]] mivResult UnlinkAll(mivInterpreter& interpreter);

    bool IsLinked() const noexcept { return (flags & kLinkedFlag) != 0; }

    // Forgets the name index (after entries were changed through the bare
    // chunked-array operations); the next look-up rebuilds it.
    void InvalidateIndex() noexcept { Forget(); }
    // A number that changes whenever entries are added, removed, renamed
    // or reordered (and on InvalidateIndex), unique over all dictionaries
    // of the process: a name bound to an entry stays valid while the
    // versions of the dictionaries it was found through stay the same.
    uint64_t GetVersion() const noexcept { return version_; }

    // The dictionary's shape (see mivNewDictShape): 0 unless given one with
    // SetShape and changed since only by entries appended through Add,
    // AddMoved or AddMovedShared (any other change of the entries, their
    // order or storage, the bare chunked-array operations included, ends it).
    uint64_t GetShape() const noexcept { return GetChangeCount() == shapeChanges_ ? shape_ : 0; }
    [[nodiscard]] bool HasShape(uint64_t shape) const noexcept {
        return shape_ == shape && GetChangeCount() == shapeChanges_;
    }
    void SetShape(uint64_t shape) noexcept {
        shape_ = shape;
        shapeChanges_ = GetChangeCount();
    }
    // The shape a call dictionary was given when made, for its later calls
    // (kept with the dictionary, see engine/XmivCall.h).
    uint64_t callShape = 0;
    // The entries the call made ("@:~f" and the parameters).
    int32_t callEntries = 0;
    // The execution loop's last push of the dictionary as a call's: the
    // name stamp before it, the one it gave, and the dictionary's version
    // then (mivInterpreter::SetNameStamp; all 0: none).
    uint64_t pushStampBefore = 0;
    uint64_t pushStampAfter = 0;
    uint64_t pushStampVersion = 0;
    // While it is on the stack: the stamp that stands for the state its
    // push left with the locals its call has added since, and its version
    // with them (see mivInterpreter::SetNameStamp).
    uint64_t liveStamp = 0;
    uint64_t liveVersion = 0;
    // The last local added so by the execution loop: the stamp before it,
    // the shape and the entry it gave, and the stamp given for that state.
    uint64_t localBefore = 0;
    uint64_t localShape = 0;
    const void* localEntry = nullptr;
    uint64_t localAfter = 0;
    // The stamps the execution loop gave the states of a NEW_DICT
    // dictionary (kept over EmptyForReuse, so the next call's dictionary
    // made in its storage finds them): its push from the stamp
    // newDictBefore gave newDictAfter (its empty self hides no name); the
    // local added as entry i + 1 in the state of stamp `before`, leaving
    // the shape and the entry, gave `after` (see engine/Execute.cpp,
    // NewDictPushed and EntryAddedOnTop).
    uint64_t newDictBefore = 0;
    uint64_t newDictAfter = 0;
    struct AddedLocal {
        uint64_t before = 0;
        uint64_t shape = 0;
        const void* entry = nullptr;
        uint64_t after = 0;
    };
    static constexpr int32_t kAddedLocals = 4;
    AddedLocal addedLocals[kAddedLocals];
    // Destroys the entries from index n on, for a call dictionary that has
    // left the dictionary stack and that nothing else holds: the names
    // bound below call dictionaries stay bound (entries gone from a
    // dictionary off the stack hide nothing). Its version moves on.
    void DropCallEntries(int32_t n);
    // For a dictionary that has left the dictionary stack and that nothing
    // else holds (reference count 1, no link made): its entries destroyed
    // and every note of its past uses cleared, so that its storage serves
    // the next dictionary made as a fresh, empty one of the same block
    // capacity (its version moves on: no name bound to it stays bound).
    // False, with nothing changed, where it is not such a dictionary.
    bool EmptyForReuse();
    // The spare dictionary taken into use: named as NEW_DICT names it.
    void TakeIntoUse(const plat::String& newName) {
        name.ShareOf(newName);
        Forget();
    }

    // --- chunked-array element operations ---
    void DestroyElement(void* element) override;
    const void* CopySource(const void* element) override;
    void Sort() override;
    void CreateNew(qelChunkArray*& result) override;

    // Bits 0-15 free for the command library; bit 16 kLinkedFlag.
    uint32_t flags = 0;
    // The dictionary's own name; empty for an unnamed dictionary.
    plat::String name;
    // The threaded form of the function body whose call made the
    // dictionary, which may keep it for the function's next calls
    // (engine/XmivCall.h), or the mark of a dictionary pushed as call
    // dictionaries are (mivInterpreter::PushNotedDictionary); null for every
    // other dictionary (copies too).
    const void* callOwner = nullptr;

private:
    // Dictionaries this small are searched directly (a few hash compares).
    static constexpr int32_t kIndexThreshold = 8;
    // The most entries a dictionary not made by a call keeps a shape for.
    static constexpr int32_t kMaxShapedLocals = 16;

    // The slot of a new entry, not yet made: the index and version kept
    // as a new entry needs them.
    void* NewEntryPlace();
    mivDictEntry* NewEntrySlot();
    // Brings the index up to date with the entries (builds it or adds the
    // entries appended since).
    void SyncIndex();
    // Whether look-ups go through the index (brought up to date); false for
    // dictionaries small enough to search directly.
    bool UseIndex();
    void IndexEntry(uint32_t index);
    void GrowSlots();
    // Newest index with the key, or -1 (index in sync).
    int32_t Newest(const mivNameKey& key) const;
    bool Matches(const mivDictEntry& entry, const mivNameKey& key) const noexcept;
    // The entries changed: the index goes and the version moves on.
    void Forget() noexcept {
        indexValid_ = false;
        version_ = ++mivDictionaryVersionSource;
        shape_ = 0;
        if (callOwner != nullptr) ++mivCallDictionaryEdits;
    }
    // After an entry was appended (named, its hashes set) to a dictionary
    // of shape `from`: the shape follows, and a call dictionary notes the
    // name (see mivCallEntryNames).
    // (`known`: the shape after, where the caller found it; else 0.)
    void Appended(const mivDictEntry& entry, uint64_t from, uint64_t known = 0);
    uint64_t version_ = 0;
    uint64_t shape_ = 0;
    uint64_t shapeChanges_ = 0;

    uint32_t refCount_ = 1;
    mivDictEntry scratch_;  // never owns what it holds (see CopySource)

    // The names of the first entries EmptyForReuse took off (index i the
    // entry i's), each a hold on its characters (plat::String::Detach's
    // kind) or null: the dictionary made again in the storage takes the
    // hold over where it appends the same text at that index (a recursion's
    // locals, added in the same order by every call), instead of a release
    // there and a new share here. Given up by the destructor.
    static constexpr int32_t kKeptNames = 4;
    const char16_t* keptNames_[kKeptNames] = {};

    // Name index: open addressing, each used slot holds the newest entry
    // index of one name; older_[i] is the next older entry with entry i's
    // name, or -1.
    std::vector<int32_t> slots_;
    std::vector<int32_t> older_;
    uint32_t indexed_ = 0;   // entries 0..indexed_-1 are in the index
    uint32_t used_ = 0;      // used slots
    bool indexValid_ = false;
};
