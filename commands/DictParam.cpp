// The operations of mivDictParam: the entries of a dictionary, shared with
// the DICT objects and dictionary-stack entries it came from or was pushed
// as. While names are linked to the dictionary's entry positions
// (mivDictionary::kLinkedFlag) no entry is removed and none is inserted
// anywhere but at the end.
#include <utility>

#include "commands/Chars.h"
#include "commands/LibraryApi.h"
#include "commands/ParamEntries.h"
#include "commands/Params.h"
#include "engine/Dictionary.h"
#include "engine/Interpreter.h"
#include "engine/Sequence.h"
#include "foundation/TextBuffer.h"

namespace {

// The dictionary behind a param's data. Every operation below reaches entries through it, so each
// one checks that the param is not null before calling it.
mivDictionary& D(mivDictParam* p) noexcept { return *mivData(p)->dictionary; }

// Index of the entry a position addresses (0.. or -3 the last), or -1.
int32_t EntryIndex(const mivDictionary& dict, int32_t position) noexcept {
    // Positions are 0-based from the first entry. Only -3 is accepted as a negative position, and
    // it means the last entry. With 4 entries, -3 gives 3, 2 gives 2, and 4 or -1 give -1. With no
    // entries, -3 also gives -1.
    const int32_t count = dict.GetCount();
    if (position == -3) return count > 0 ? count - 1 : -1;
    return (position >= 0 && position < count) ? position : -1;
}

// Shared lookup for all the Get operations. It returns GENERAL_ERR for a null param and
// NO_DICT_ITEM for a position EntryIndex rejects. Otherwise it points the object at the entry in
// place, and that pointer is only good while the entry stays in the dictionary.
[[nodiscard]] mivResult GetEntry(mivDictParam* self, int32_t position, const mivObject*& object) {
    if (self == nullptr) return mivRC::GENERAL_ERR;
    const int32_t index = EntryIndex(D(self), position);
    if (index < 0) return mivRC::NO_DICT_ITEM;
    object = &D(self).EntryAt(index)->object;
    return mivRC::SUCCESS;
}

// Hands the holder this param's own dictionary, through mivHoldDictionary and with this param's
// version. A null param or holder does nothing.
void ShareOut(mivDictParam* self, mivDictParam** holder) {
    mivLibGuardVoid([&] {
        if (self == nullptr || holder == nullptr) return;
        mivHoldDictionary(holder, self->version, mivData(self)->dictionary);
    });
}

void Clear(mivDictParam* self) {
    mivLibGuardVoid([&] {
        // A linked dictionary is left untouched, so names tied to entry positions keep pointing at
        // the same entries.
        if (self != nullptr && !D(self).IsLinked()) D(self).RemoveAll();
    });
}

// Returns what RemoveAt returns. It returns 0 when the param is null, the dictionary is linked or
// the position addresses nothing.
int32_t Remove(mivDictParam* self, int32_t position) {
    return mivLibGuard(0, [&]() -> int32_t {
        if (self == nullptr || D(self).IsLinked()) return 0;
        mivDictionary& dict = D(self);
        // Here -1 also means the first entry, index 0, as long as there is one. Other positions go
        // through EntryIndex, so -3 is the last entry. With an empty dictionary, -1 becomes index
        // -1 and nothing is removed.
        const int32_t index = position == -1 ? (dict.GetCount() > 0 ? 0 : -1) : EntryIndex(dict, position);
        if (index < 0) return 0;
        return dict.RemoveAt(index);
    });
}

// Deep-copies every entry into the holder's dictionary. A null holder gets a new param of this
// version.
void CopyOut(mivDictParam* self, mivDictParam** holder) {
    mivLibGuardVoid([&] {
        if (self == nullptr || holder == nullptr) return;
        mivDictionary* source = mivData(self)->dictionary;
        mivDictionary* target;
        if (*holder == nullptr) {
            *holder = mivNewDictParam(self->version);
            target = mivData(*holder)->dictionary;
        } else {
            mivDictParamData* h = mivData(*holder);
            // The holder already holds the source and nobody else holds it, so the copy would land
            // on itself and nothing is done.
            if (h->dictionary == source && source->GetRefCount() < 2) return;
            // The holder's own dictionary is emptied and reused only if no one else holds it and
            // no names are linked to it. Otherwise a fresh dictionary replaces it, so other
            // holders and linked names keep the old entries. If the old one was the source with a
            // count of 2 or more, it is still held elsewhere after the release, so the loop below
            // can still read it.
            if (h->dictionary != source && h->dictionary->GetRefCount() < 2 &&
                !h->dictionary->IsLinked()) {
                h->dictionary->RemoveAll();
            } else {
                mivDictionary* fresh = new mivDictionary();
                h->dictionary->Release();
                h->dictionary = fresh;
            }
            target = h->dictionary;
        }
        const int32_t n = source->GetCount();
        for (int32_t i = 0; i < n; ++i) {
            const mivDictEntry* entry = source->EntryAt(i);
            mivObject copy;
            // An entry whose deep copy fails is left out. The others keep their order and names,
            // so the target can end up with fewer entries than the source.
            if (copy.DeepCopy(entry->object) != mivRC::SUCCESS) continue;
            const plat::String name(entry->name);
            target->AddMoved(name.View(), copy);
        }
    });
}

[[nodiscard]] mivResult Execute(mivDictParam* self, int32_t position, mivLibraryApi* api) {
    return mivLibGuard(mivRC::GENERAL_ERR, [&]() -> mivResult {
        const mivObject* e = nullptr;
        // The position is resolved before the interpreter is checked. A bad position therefore
        // reports NO_DICT_ITEM even when no interpreter is given.
        const mivResult rc = GetEntry(self, position, e);
        if (rc != mivRC::SUCCESS) return rc;
        if (api == nullptr || api->interpreter == nullptr) return mivRC::GENERAL_ERR;
        // A copy runs, so that the run may change the entry.
        mivObject copy;
        copy = *e;
        return copy.Execute(*static_cast<mivInterpreter*>(api->interpreter));
    });
}

int32_t FindIndex(mivDictParam* self, const char16_t* name, int32_t n) {
    return mivLibGuard(-1, [&]() -> int32_t {
        if (self == nullptr || name == nullptr) return -1;
        // Returns -1 for a null param or name. It is also -1 when the guard catches a failure.
        return D(self).FindIndex(std::u16string_view(name), n);
    });
}

int32_t GetFlags(mivDictParam* self) {
    // Unlike most operations, this is not wrapped in a guard. It reads the flags directly and
    // gives 0 for a null param.
    return self == nullptr ? 0 : static_cast<int32_t>(D(self).flags);
}

void GetName(mivDictParam* self, mivStringParam** holder) {
    mivLibGuardVoid([&] {
        if (self == nullptr || holder == nullptr) return;
        // Holds the dictionary's own name, not an entry's.
        mivHoldText(holder, self->version, D(self).name);
    });
}

int32_t GetEntryName(mivDictParam* self, mivStringParam** holder, int32_t position) {
    return mivLibGuard(0, [&]() -> int32_t {
        if (self == nullptr || holder == nullptr) return 0;
        const int32_t index = EntryIndex(D(self), position);
        // The holder is created before the position is checked. So a bad position returns 0 but
        // still leaves a non-null holder.
        if (*holder == nullptr) *holder = mivNewStringParam(self->version);
        if (index < 0) return 0;
        mivHoldText(holder, self->version, D(self).EntryAt(index)->name);
        return 1;
    });
}

[[nodiscard]] mivResult GetDict(mivDictParam* self, int32_t position, mivDictParam** holder) {
    // Each typed Get has the same shape. mivGetMember resolves the position through GetEntry, and
    // the lambda then converts that entry into the holder or value, using this param's version
    // where a holder is made.
    return mivGetMember(self, position, GetEntry,
                        [&](const mivObject& e) { return mivReadDict(e, self->version, holder); });
}

[[nodiscard]] mivResult GetMem(mivDictParam* self, int32_t position, mivMemParam** holder) {
    return mivGetMember(self, position, GetEntry,
                        [&](const mivObject& e) { return mivReadMem(e, self->version, holder); });
}

[[nodiscard]] mivResult GetSeq(mivDictParam* self, int32_t position, mivSeqParam** holder, int32_t type) {
    return mivGetMember(self, position, GetEntry, [&](const mivObject& e) {
        return mivReadSeq(e, self->version, holder, type);
    });
}

[[nodiscard]] mivResult GetAny(mivDictParam* self, int32_t position, mivParam** holder) {
    return mivGetMember(self, position, GetEntry,
                        [&](const mivObject& e) { return mivReadAny(e, self->version, holder); });
}

[[nodiscard]] mivResult GetString(mivDictParam* self, int32_t position, mivStringParam** holder, int32_t type) {
    return mivGetMember(self, position, GetEntry, [&](const mivObject& e) {
        return mivReadString(e, self->version, holder, type);
    });
}

[[nodiscard]] mivResult GetDec(mivDictParam* self, int32_t position, double* value) {
    return mivGetMember(self, position, GetEntry,
                        [&](const mivObject& e) { return mivReadDec(e, value); });
}

[[nodiscard]] mivResult GetInt(mivDictParam* self, int32_t position, int32_t* value, int32_t type) {
    return mivGetMember(self, position, GetEntry,
                        [&](const mivObject& e) { return mivReadInt(e, value, type); });
}

// Takes the type pointer before the position, unlike the other Get operations.
[[nodiscard]] mivResult GetType(mivDictParam* self, uint8_t* type, int32_t position) {
    return mivGetMember(self, position, GetEntry,
                        [&](const mivObject& e) { return mivReadType(e, type); });
}

// The common steps of the Insert operations.
template <class Make>
int32_t InsertWith(mivDictParam* self, const char16_t* name, int32_t place, Make&& make) {
    // The object is made before the name's text is validated. An invalid name therefore costs a
    // make but adds nothing and returns 0.
    return mivLibGuard(0, [&]() -> int32_t {
        if (self == nullptr || name == nullptr) return 0;
        mivObject object;
        if (!make(object)) return 0;
        if (!mivIsValidText(name)) return 0;
        mivDictionary& dict = D(self);
        // Place -1 appends, which is allowed even on a linked dictionary because it moves no
        // existing entry. Any other place is refused while linked, and otherwise the result is
        // InsertAt's.
        if (place == -1) {
            dict.AddMoved(std::u16string_view(name), object);
            return 1;
        }
        if (dict.IsLinked()) return 0;
        return dict.InsertAt(std::u16string_view(name), object, place);
    });
}

// The common steps of the Set operations: the entry keeps its name.
template <class Make>
int32_t SetWith(mivDictParam* self, int32_t position, Make&& make) {
    // Works on linked dictionaries as well: the entry keeps its place and name, and only its
    // object changes.
    return mivLibGuard(0, [&]() -> int32_t {
        if (self == nullptr) return 0;
        const int32_t index = EntryIndex(D(self), position);
        if (index < 0) return 0;
        mivObject object;
        if (!make(object)) return 0;
        // The made object is moved into the entry, replacing the old object.
        D(self).EntryAt(index)->object.TakeFrom(object);
        return 1;
    });
}

int32_t InsertString(mivDictParam* s, const char16_t* name, const char16_t* text, int32_t type,
                     int32_t place) {
    return InsertWith(s, name, place, mivTextMaker(text, type));
}
int32_t InsertDict(mivDictParam* s, const char16_t* name, mivDictParam* dict, int32_t place) {
    return InsertWith(s, name, place, mivDictMaker(dict));
}
int32_t InsertMem(mivDictParam* s, const char16_t* name, mivMemParam* mem, int32_t place) {
    return InsertWith(s, name, place, mivMemMaker(mem));
}
int32_t InsertSeq(mivDictParam* s, const char16_t* name, mivSeqParam* seq, int32_t type,
                  int32_t place) {
    return InsertWith(s, name, place, mivSeqMaker(seq, type));
}
int32_t InsertAny(mivDictParam* s, const char16_t* name, mivParam* any, int32_t place) {
    return InsertWith(s, name, place, mivAnyMaker(any));
}
int32_t InsertStringParam(mivDictParam* s, const char16_t* name, mivStringParam* text,
                          int32_t type, int32_t place) {
    return InsertWith(s, name, place, mivTextParamMaker(text, type));
}
int32_t InsertDec(mivDictParam* s, const char16_t* name, double value, int32_t place) {
    return InsertWith(s, name, place, mivDecMaker(value));
}
int32_t InsertInt(mivDictParam* s, const char16_t* name, int32_t value, int32_t type,
                  int32_t place) {
    return InsertWith(s, name, place, mivIntMaker(value, type));
}

int32_t CountName(mivDictParam* self, const char16_t* name) {
    return mivLibGuard(0, [&]() -> int32_t {
        // Invalid text counts as no match, so the result is 0.
        if (self == nullptr || name == nullptr || !mivIsValidText(name)) return 0;
        return D(self).CountName(std::u16string_view(name));
    });
}

void SetFlags(mivDictParam* self, uint32_t value, uint32_t mask) {
    if (self == nullptr) return;
    // Only the low 16 bits of the mask count, and bits outside it are kept. Example: flags
    // 0x10003, value 0x1, mask 0x10003. Then m is 0x3, so the result is (0x10003 & ~0x3) | 0x1 =
    // 0x10001, and bit 16 survives even though it was in the mask.
    const uint32_t m = mask & 0xFFFFu;
    D(self).flags = (D(self).flags & ~m) | (value & m);
}

int32_t SetString(mivDictParam* s, int32_t position, const char16_t* text, int32_t type) {
    return SetWith(s, position, mivTextMaker(text, type));
}
int32_t SetDict(mivDictParam* s, int32_t position, mivDictParam* dict) {
    return SetWith(s, position, mivDictMaker(dict));
}
int32_t SetMem(mivDictParam* s, int32_t position, mivMemParam* mem) {
    return SetWith(s, position, mivMemMaker(mem));
}
int32_t SetSeq(mivDictParam* s, int32_t position, mivSeqParam* seq, int32_t type) {
    return SetWith(s, position, mivSeqMaker(seq, type));
}
int32_t SetAny(mivDictParam* s, int32_t position, mivParam* any) {
    return SetWith(s, position, mivAnyMaker(any));
}
int32_t SetStringParam(mivDictParam* s, int32_t position, mivStringParam* text, int32_t type) {
    return SetWith(s, position, mivTextParamMaker(text, type));
}
int32_t SetDec(mivDictParam* s, int32_t position, double value) {
    return SetWith(s, position, mivDecMaker(value));
}
int32_t SetInt(mivDictParam* s, int32_t position, int32_t value, int32_t type) {
    return SetWith(s, position, mivIntMaker(value, type));
}

void SetName(mivDictParam* self, const char16_t* text) {
    mivLibGuardVoid([&] {
        if (self == nullptr) return;
        // A null text empties the name, while invalid text leaves it unchanged.
        if (text == nullptr) {
            D(self).name.Empty();
            return;
        }
        if (!mivIsValidText(text)) return;
        D(self).name = plat::String(text);
    });
}

int32_t SetEntryName(mivDictParam* self, const char16_t* text, int32_t position) {
    return mivLibGuard(0, [&]() -> int32_t {
        // Returns what RenameEntry returns. It returns 0 for a null param, null or invalid text,
        // or a position that addresses nothing.
        if (self == nullptr || text == nullptr || !mivIsValidText(text)) return 0;
        const int32_t index = EntryIndex(D(self), position);
        if (index < 0) return 0;
        return D(self).RenameEntry(index, std::u16string_view(text));
    });
}

// Gives 0 for a null param, so an empty dictionary and a missing param look the same.
int32_t GetCount(mivDictParam* s) { return s == nullptr ? 0 : D(s).GetCount(); }

// Aggregate initialization fills the fields in declaration order. So this list must follow the
// field order of mivDictParamOps, and each operation is wrapped by mivChecked.
const mivDictParamOps kDictParamOps = {
    mivChecked<ShareOut>,
    mivChecked<Clear>,
    mivChecked<Remove>,
    mivChecked<CopyOut>,
    mivChecked<Execute>,
    mivChecked<FindIndex>,
    mivChecked<GetFlags>,
    mivChecked<GetName>,
    mivChecked<GetEntryName>,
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
    mivChecked<CountName>,
    mivChecked<SetFlags>,
    mivChecked<SetString>,
    mivChecked<SetDict>,
    mivChecked<SetMem>,
    mivChecked<SetSeq>,
    mivChecked<SetAny>,
    mivChecked<SetStringParam>,
    mivChecked<SetDec>,
    mivChecked<SetInt>,
    mivChecked<SetName>,
    mivChecked<SetEntryName>,
    mivChecked<GetCount>,
};

}  // namespace

// Returns the address of the one static table, so each call gives the same pointer.
const mivDictParamOps* mivDictParamOperations() noexcept { return &kDictParamOps; }
