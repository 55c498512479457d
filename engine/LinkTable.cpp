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

// Containers whose elements are being linked or unlinked, outermost first.
// A container met again inside its own walk (a sequence that contains
// itself) is already being handled and is passed over; nesting deeper than
// the bound ends the walk with BAD_OBJ_VAL instead of exhausting the stack.
constexpr size_t kMaxLinkDepth = 256;
std::vector<const void*> g_linkPath;

class LinkPathGuard {
public:
    // SUCCESS to go on; otherwise the code to answer at once (through
    // `stop`: 1 already on the path, 2 too deep).
    explicit LinkPathGuard(const void* container) {
        for (const void* at : g_linkPath) {
            if (at == container) {
                state_ = kOnPath;
                return;
            }
        }
        if (g_linkPath.size() >= kMaxLinkDepth) {
            state_ = kTooDeep;
            return;
        }
        g_linkPath.push_back(container);
        state_ = kEntered;
    }
    ~LinkPathGuard() {
        if (state_ == kEntered) g_linkPath.pop_back();
    }
    LinkPathGuard(const LinkPathGuard&) = delete;
    LinkPathGuard& operator=(const LinkPathGuard&) = delete;

    bool Entered() const noexcept { return state_ == kEntered; }
    [[nodiscard]] mivResult Refusal() const noexcept {
        return state_ == kTooDeep ? mivRC::BAD_OBJ_VAL : mivRC::SUCCESS;
    }

private:
    enum State { kEntered, kOnPath, kTooDeep };
    State state_ = kEntered;
};

// Runs `walk` over a container's elements (linking or unlinking them)
// unless the container is already on the path or too deep. The container
// is held meanwhile: handling an element may drop other references to it.
template <class Container, class Walk>
[[nodiscard]] mivResult WalkContainer(Container* container, Walk&& walk) {
    if (container == nullptr) return mivRC::SUCCESS;
    LinkPathGuard guard(container);
    if (!guard.Entered()) return guard.Refusal();
    container->AddRef();
    const mivResult result = walk(*container);
    container->Release();
    return result;
}

}  // namespace

mivResult mivObject::Link(mivObjectStack& dictStack, mivDictLinkTable& table) {
    const auto linkAll = [&](auto& container) { return container.LinkAll(dictStack, table); };
    switch (type_) {
    case mivType::SEQ:
    case mivType::PROC:
        return WalkContainer(GetSequence(), linkAll);
    case mivType::DICT:
        return WalkContainer(GetDictionary(), linkAll);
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
    const auto unlinkAll = [&](auto& container) { return container.UnlinkAll(table); };
    switch (type_) {
    case mivType::SEQ:
    case mivType::PROC:
        return WalkContainer(GetSequence(), unlinkAll);
    case mivType::DICT:
        return WalkContainer(GetDictionary(), unlinkAll);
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
