#include "engine/LinkTable.h"

#include <vector>

#include "engine/DebugSlot.h"
#include "engine/Dictionary.h"
#include "engine/ObjectStack.h"
#include "engine/Sequence.h"

// ---------------------------------------------------------------------------
// The link table
// ---------------------------------------------------------------------------

mivDictLinkTable::mivDictLinkTable() { ownershipMode = kOwnByDestroyItem; }

mivDictLinkTable::~mivDictLinkTable() {
    // The base destructor cannot reach DestroyItem: release here.
    ReleaseAll();
}

void mivDictLinkTable::DestroyItem(Item* slot) {
    const Item item = *slot;
    if (item != 0 && item != kEmptySlot) reinterpret_cast<mivDictionary*>(item)->Release();
}

qelPtrList::Item mivDictLinkTable::CopyItem(Item item) {
    if (item != 0 && item != kEmptySlot) reinterpret_cast<mivDictionary*>(item)->AddRef();
    return item;
}

mivDictionary* mivDictLinkTable::At(int32_t position) const {
    if (position < 0 || position >= GetCount()) return nullptr;
    const Item item = const_cast<mivDictLinkTable*>(this)->Get(position);
    return (item == 0 || item == kEmptySlot) ? nullptr : reinterpret_cast<mivDictionary*>(item);
}

int32_t mivDictLinkTable::PositionOf(const mivDictionary* dictionary) const {
    if (dictionary == nullptr) return -1;
    auto it = positions_.find(dictionary);
    if (it != positions_.end() && At(it->second) == dictionary) return it->second;
    // The list was changed around the index (or the dictionary is new):
    // rebuild it from the items.
    positions_.clear();
    int32_t found = -1;
    for (int32_t i = 0, n = GetCount(); i < n; ++i) {
        const mivDictionary* at = At(i);
        if (at == nullptr) continue;
        positions_.emplace(at, i);  // keeps the first position of a pointer
        if (at == dictionary && found < 0) found = i;
    }
    return found;
}

uint32_t mivDictLinkTable::MakeLink(mivDictionary* dictionary, int32_t entryIndex) {
    if (dictionary == nullptr) return 0;
    int32_t position = PositionOf(dictionary);
    if (position < 0) {
        dictionary->AddRef();
        position = AppendItem(reinterpret_cast<Item>(dictionary));
        positions_[dictionary] = position;
    }
    if (static_cast<uint32_t>(position) >= kMaxDictionaries) return 0;
    // An entry index that does not fit the 24-bit field gives no link
    // (masking it would point at another entry).
    if (entryIndex < 0 || entryIndex >= 0xFFFFFF) return 0;
    return (static_cast<uint32_t>(position) + 1) << 24 | (static_cast<uint32_t>(entryIndex) + 1);
}

mivDictionary* mivDictLinkTable::DictionaryOf(uint32_t link) const {
    const uint32_t field = link >> 24;
    return field == 0 ? nullptr : At(static_cast<int32_t>(field) - 1);
}

mivDictEntry* mivDictLinkTable::Resolve(uint32_t link) const {
    const uint32_t entryField = link & 0xFFFFFFu;
    if (entryField == 0) return nullptr;
    mivDictionary* dictionary = DictionaryOf(link);
    return dictionary ? dictionary->EntryAt(static_cast<int32_t>(entryField) - 1) : nullptr;
}

int32_t mivDictLinkTable::FindByName(std::u16string_view dictName) const {
    for (int32_t i = 0, n = GetCount(); i < n; ++i) {
        const mivDictionary* at = At(i);
        if (at != nullptr && at->name.View() == dictName) return i;
    }
    return -1;
}

void mivDictLinkTable::Assign(const mivDictLinkTable* other) {
    if (other == this) return;
    ReleaseAll();
    positions_.clear();
    if (other == nullptr) return;
    // Positions are what links refer to: keep them, empty slots included.
    for (int32_t i = 0, n = other->GetCount(); i < n; ++i) {
        mivDictionary* dictionary = other->At(i);
        if (dictionary == nullptr) {
            AppendItem(kEmptySlot);
            continue;
        }
        dictionary->AddRef();
        AppendItem(reinterpret_cast<Item>(dictionary));
    }
}

// ---------------------------------------------------------------------------
// Linking of objects
// ---------------------------------------------------------------------------

namespace {

// One container whose elements are being linked or unlinked: the next
// element and the code of the last one handled. The container is held
// meanwhile: handling an element may drop other references to it.
struct LinkFrame {
    qelChunkArray* container;
    bool dictionary;
    int32_t next;
    mivResult last;
};

mivObject* ElementAt(const LinkFrame& frame, int32_t index) {
    if (frame.dictionary) return &static_cast<mivDictionary*>(frame.container)->EntryAt(index)->object;
    return static_cast<mivSequence*>(frame.container)->EditAt(index);
}

// The container an object holds, or null.
qelChunkArray* ContainerOf(const mivObject& object, bool& dictionary) {
    dictionary = object.GetType() == mivType::DICT;
    if (dictionary) return object.GetDictionary();
    return object.IsSequence() ? object.GetSequence() : nullptr;
}

// Links (dictStack not null) or unlinks every element of the container and,
// level by level, of the containers inside it, in index order. Linking goes
// on over SUCCESS, BAD_OBJ_TYPE and NO_DICT_ITEM, unlinking over SUCCESS and
// BAD_OBJ_TYPE; any other code stops the container's walk and is its
// answer, else the code of its last element (SUCCESS when empty). A
// container met again inside its own walk (a sequence that contains itself)
// is already being handled and answers SUCCESS; nesting deeper than
// mivObject::kMaxNesting answers BAD_OBJ_VAL. The nesting is walked with a
// list of its own, never with native recursion.
mivResult WalkLinks(qelChunkArray* root, bool rootIsDictionary, mivObjectStack* dictStack,
                    mivDictLinkTable& table) {
    const auto goesOn = [dictStack](mivResult code) {
        return code == mivRC::SUCCESS || code == mivRC::BAD_OBJ_TYPE ||
               (dictStack != nullptr && code == mivRC::NO_DICT_ITEM);
    };
    std::vector<LinkFrame> path;
    const auto enter = [&](qelChunkArray* container, bool dictionary) {
        if (dictionary)
            static_cast<mivDictionary*>(container)->AddRef();
        else
            static_cast<mivSequence*>(container)->AddRef();
        container->Compact();
        path.push_back({container, dictionary, 0, mivRC::SUCCESS});
    };
    const auto leave = [&]() {
        LinkFrame frame = path.back();
        path.pop_back();
        if (frame.dictionary)
            static_cast<mivDictionary*>(frame.container)->Release();
        else
            static_cast<mivSequence*>(frame.container)->Release();
        return frame.last;
    };
    enter(root, rootIsDictionary);
    mivResult result = mivRC::SUCCESS;
    bool fromChild = false;  // result holds the code of a finished element
    while (!path.empty()) {
        LinkFrame& frame = path.back();
        if (fromChild) {
            frame.last = result;
            fromChild = false;
            if (!goesOn(result)) {
                result = leave();
                fromChild = true;
                continue;
            }
        }
        // An element's link never changes the count; it is re-read all the
        // same so that a change can never lead past the end.
        if (frame.next >= frame.container->GetCount()) {
            result = leave();
            fromChild = true;
            continue;
        }
        mivObject& element = *ElementAt(frame, frame.next++);
        bool dictionary = false;
        qelChunkArray* inner = ContainerOf(element, dictionary);
        fromChild = true;
        if (inner == nullptr) {
            result = dictStack != nullptr ? element.Link(*dictStack, table) : element.Unlink(table);
            continue;
        }
        bool onPath = false;
        for (const LinkFrame& at : path) onPath = onPath || at.container == inner;
        if (onPath) {
            result = mivRC::SUCCESS;
        } else if (static_cast<int>(path.size()) >= mivObject::kMaxNesting) {
            result = mivRC::BAD_OBJ_VAL;
        } else {
            enter(inner, dictionary);  // (frame is not used after)
            fromChild = false;
        }
    }
    return result;
}

}  // namespace

mivResult mivSequence::LinkAll(mivObjectStack& dictStack, mivDictLinkTable& table) {
    return WalkLinks(this, false, &dictStack, table);
}

mivResult mivSequence::UnlinkAll(mivDictLinkTable& table) {
    return WalkLinks(this, false, nullptr, table);
}

mivResult mivDictionary::LinkAll(mivObjectStack& dictStack, mivDictLinkTable& table) {
    return WalkLinks(this, true, &dictStack, table);
}

mivResult mivDictionary::UnlinkAll(mivDictLinkTable& table) {
    return WalkLinks(this, true, nullptr, table);
}

mivResult mivObject::Link(mivObjectStack& dictStack, mivDictLinkTable& table) {
    switch (type_) {
    case mivType::SEQ:
    case mivType::PROC:
        return GetSequence() != nullptr ? GetSequence()->LinkAll(dictStack, table)
                                        : mivRC::SUCCESS;
    case mivType::DICT:
        return GetDictionary() != nullptr ? GetDictionary()->LinkAll(dictStack, table)
                                          : mivRC::SUCCESS;
    case mivType::CMD:
    case mivType::OPR: {
        int32_t entryIndex = -1;
        mivDictionary* dictionary =
            dictStack.FindNthDictWith(GetString().View(), 1, nullptr, &entryIndex);
        if (dictionary == nullptr) return mivRC::NO_DICT_ITEM;
        const uint32_t link = table.MakeLink(dictionary, entryIndex);
        if (link == 0) return mivRC::SUCCESS;  // looked up by name at every execution
        const uint8_t action = action_;
        const uint16_t attached = attached_;
        const int32_t textOffset = textOffset_, tokenLength = tokenLength_,
                      sourceIndex = sourceIndex_;
        Set(type_ == mivType::CMD ? mivCreate::CMDL : mivCreate::OPRL, mivValue(link));
        action_ = action;
        attached_ = attached;
        SetPosition(textOffset, tokenLength, sourceIndex);
        dictionary->flags |= mivDictionary::kLinkedFlag;
        return mivRC::SUCCESS;
    }
    case mivType::CMDL:
    case mivType::CMDI:
    case mivType::OPRL:
    case mivType::OPRI:
        return mivRC::SUCCESS;
    default:
        return mivRC::BAD_OBJ_TYPE;
    }
}

mivResult mivObject::Unlink(mivDictLinkTable& table) {
    switch (type_) {
    case mivType::SEQ:
    case mivType::PROC:
        return GetSequence() != nullptr ? GetSequence()->UnlinkAll(table) : mivRC::SUCCESS;
    case mivType::DICT:
        return GetDictionary() != nullptr ? GetDictionary()->UnlinkAll(table) : mivRC::SUCCESS;
    case mivType::CMDL:
    case mivType::OPRL: {
        const mivDictEntry* entry = table.Resolve(GetUInt());
        if (entry == nullptr) return mivRC::NO_DICT_ITEM;
        const uint8_t action = action_;
        const uint16_t attached = attached_;
        SetString(type_ == mivType::CMDL ? mivCreate::CMD : mivCreate::OPR, entry->name);
        action_ = action;
        attached_ = attached;
        ResetPosition();
        return mivRC::SUCCESS;
    }
    case mivType::CMD:
    case mivType::CMDI:
    case mivType::OPR:
    case mivType::OPRI:
        return mivRC::SUCCESS;
    default:
        return mivRC::BAD_OBJ_TYPE;
    }
}

// ---------------------------------------------------------------------------
// The forms that take the interpreter. They need the interpreter class and
// the execution of objects, which come with engine/Interpreter.h.
// ---------------------------------------------------------------------------

#if __has_include("engine/Interpreter.h")
#include "engine/Interpreter.h"

mivResult mivObject::Link(mivInterpreter& interpreter) {
    return Link(interpreter.GetDictStack(), interpreter.GetLinkTable());
}

mivResult mivObject::Unlink(mivInterpreter& interpreter) {
    return Unlink(interpreter.GetLinkTable());
}

mivResult mivSequence::LinkAll(mivInterpreter& interpreter) {
    return LinkAll(interpreter.GetDictStack(), interpreter.GetLinkTable());
}

mivResult mivSequence::UnlinkAll(mivInterpreter& interpreter) {
    return UnlinkAll(interpreter.GetLinkTable());
}

mivResult mivDictionary::LinkAll(mivInterpreter& interpreter) {
    return LinkAll(interpreter.GetDictStack(), interpreter.GetLinkTable());
}

mivResult mivDictionary::UnlinkAll(mivInterpreter& interpreter) {
    return UnlinkAll(interpreter.GetLinkTable());
}

mivResult mivObjectStack::LinkTop(mivInterpreter& interpreter, int32_t n) {
    return LinkTop(interpreter.GetDictStack(), interpreter.GetLinkTable(), n);
}

mivResult mivObjectStack::UnlinkTop(mivInterpreter& interpreter, int32_t n) {
    return UnlinkTop(interpreter.GetLinkTable(), n);
}

namespace {

// Executes a copy of an entry's object with the debugger's call depth
// raised meanwhile.
[[nodiscard]] mivResult ExecuteEntryCopy(const mivDictEntry& entry, mivInterpreter& interpreter) {
    mivObject copy;
    copy = entry.object;
    if (mivDebugHooks* debug = mivDebugSlot) debug->AddDepth(1);
    const mivResult result = copy.Execute(interpreter);
    if (mivDebugHooks* debug = mivDebugSlot) debug->AddDepth(-1);
    return result;
}

}  // namespace

mivResult mivDictLinkTable::Execute(uint32_t link, mivInterpreter& interpreter) {
    const mivDictEntry* entry = Resolve(link);
    if (entry == nullptr) return mivRC::NO_DICT_ITEM;
    return ExecuteEntryCopy(*entry, interpreter);
}

mivResult mivObjectStack::ExecuteDictEntry(std::u16string_view entryName,
                                           mivInterpreter& interpreter) {
    const mivDictEntry* entry = FindDictEntry(entryName);
    if (entry == nullptr) return mivRC::NO_DICT_ITEM;
    return ExecuteEntryCopy(*entry, interpreter);
}

mivResult mivDictionary::ExecuteName(std::u16string_view entryName, mivInterpreter& interpreter) {
    const mivDictEntry* entry = Find(entryName);
    if (entry == nullptr) return mivRC::NO_DICT_ITEM;
    // A copy runs (sharing its payload): the entry itself may move or go
    // away while it runs (the script may insert, remove or relink entries).
    mivObject copy;
    copy = entry->object;
    return copy.Execute(interpreter);
}

#endif
