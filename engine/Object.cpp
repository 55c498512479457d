#include "engine/Object.h"

#include <new>
#include <utility>
#include <vector>

#include "engine/DebugSlot.h"
#include "engine/Dictionary.h"
#include "engine/Sequence.h"
#include "foundation/TextBuffer.h"
#include "foundation/Utilities.h"

// ---------------------------------------------------------------------------
// Custom-type handler slot
// ---------------------------------------------------------------------------

mivResult mivCustomTypeHandler::CheckAction(uint8_t, uint8_t) { return mivRC::BAD_OBJ_TYPE; }
void mivCustomTypeHandler::Copy(mivObject&, const mivObject&) {}
void mivCustomTypeHandler::DeepCopy(mivObject&, const mivObject&) {}
void mivCustomTypeHandler::SetDefaultAction(mivObject&, uint8_t) {}
void mivCustomTypeHandler::Destroy(mivObject&) {}
void mivCustomTypeHandler::AdvanceAction(mivObject&, uint8_t) {}
mivResult mivCustomTypeHandler::Execute(mivObject&, mivInterpreter&) { return mivRC::BAD_OBJ_TYPE; }

namespace {

mivCustomTypeHandler g_defaultHandler;
mivCustomTypeHandler* g_handler = &g_defaultHandler;

inline bool HasPayload(uint8_t type) noexcept { return mivObject::HasPayload(type); }

// Types whose release may release further objects (and so recurse).
inline bool MayNest(uint8_t type) noexcept {
    return type == mivType::SEQ || type == mivType::PROC || type == mivType::DICT ||
           type > mivType::LAST_BUILTIN;
}

// Release bound: nested releases deeper than this are deferred and finished
// by the outermost Clear, so releasing a deeply nested structure uses a
// bounded stack.
constexpr int kMaxReleaseDepth = 64;
int g_releaseDepth = 0;

struct DetachedBytes {
    alignas(mivObject) unsigned char bytes[sizeof(mivObject)];
};

std::vector<DetachedBytes>& DeferredReleases() {
    static std::vector<DetachedBytes> list;
    return list;
}

// Deep-copy bound: the current nesting and whether a copy below the
// outermost one ran past the bound.
int g_copyDepth = 0;
bool g_copyTooDeep = false;

inline void ReportCreation(const mivObject& object) {
    if (mivDebugHooks* debug = mivDebugSlot) debug->OnAction(object, mivDebugAction::CREA);
}

inline bool IsTextCode(uint32_t code) noexcept {
    return code == mivCreate::STR || code == mivCreate::CMD || code == mivCreate::OPR ||
           code == mivCreate::CMD_LABEL || code == mivCreate::OPR_LABEL;
}

}  // namespace

mivCustomTypeHandler& mivGetCustomTypeHandler() noexcept { return *g_handler; }

mivCustomTypeHandler* mivSetCustomTypeHandler(mivCustomTypeHandler* handler) noexcept {
    mivCustomTypeHandler* previous = g_handler;
    g_handler = handler ? handler : &g_defaultHandler;
    return previous;
}

// ---------------------------------------------------------------------------
// Release, move and copy
// ---------------------------------------------------------------------------

void mivObject::ReleasePayload(mivObject& detached) noexcept {
    switch (detached.type_) {
    case mivType::STR:
    case mivType::CMD:
    case mivType::OPR:
        detached.str_.~String();
        break;
    case mivType::SEQ:
    case mivType::PROC:
        if (mivSequence* sequence = detached.GetSequence()) sequence->Release();
        break;
    case mivType::DICT:
        if (mivDictionary* dictionary = detached.GetDictionary()) dictionary->Release();
        break;
    case mivType::MEM:
        if (qelTextBuffer* buffer = detached.GetTextBuffer()) buffer->Release();
        break;
    default:
        if (detached.type_ > mivType::LAST_BUILTIN) g_handler->Destroy(detached);
        break;
    }
    detached.type_ = mivType::NIL;
}

void mivObject::ClearPayload() noexcept {
    // (Clear has handled NIL, the types without payload and texts.)
    // A shared container that other objects still hold: one count down,
    // nothing is destroyed, so nothing nests.
    switch (type_) {
    case mivType::SEQ:
    case mivType::PROC:
        if (mivSequence* sequence = GetSequence(); sequence != nullptr && sequence->GetRefCount() > 1) {
            type_ = mivType::NIL;
            ResetPosition();
            sequence->Release();
            return;
        }
        break;
    case mivType::DICT:
        if (mivDictionary* dictionary = GetDictionary();
            dictionary != nullptr && dictionary->GetRefCount() > 1) {
            type_ = mivType::NIL;
            ResetPosition();
            dictionary->Release();
            return;
        }
        break;
    default: break;
    }
    // The bytes are detached before the release: the release may destroy
    // the container that holds this very object.
    mivObject detached;
    std::memcpy(static_cast<void*>(&detached), static_cast<const void*>(this), sizeof(mivObject));
    type_ = mivType::NIL;
    ResetPosition();

    if (!MayNest(detached.type_)) {
        ReleasePayload(detached);
        return;
    }
    if (g_releaseDepth >= kMaxReleaseDepth) {
        DetachedBytes saved;
        std::memcpy(saved.bytes, static_cast<const void*>(&detached), sizeof(mivObject));
        detached.type_ = mivType::NIL;
        DeferredReleases().push_back(saved);
        return;
    }
    ++g_releaseDepth;
    ReleasePayload(detached);
    --g_releaseDepth;
    if (g_releaseDepth == 0) {
        std::vector<DetachedBytes>& deferred = DeferredReleases();
        while (!deferred.empty()) {
            mivObject next;
            std::memcpy(static_cast<void*>(&next), deferred.back().bytes, sizeof(mivObject));
            deferred.pop_back();
            ++g_releaseDepth;
            ReleasePayload(next);
            --g_releaseDepth;
        }
    }
}

void mivObject::TakeFromOwner(mivObject& source) noexcept {
    // (TakeFrom has handled a source that is this object and a target
    // without payload.)
    // The source may live inside this object's payload: move it out first.
    mivObject temp;
    temp.MoveInto(source);
    Clear();
    MoveInto(temp);
}

void mivObject::SharePayload(const mivObject& source) {
    // This object holds source's bytes with type NIL; the type is set only
    // once the new reference exists.
    switch (source.type_) {
    case mivType::STR:
    case mivType::CMD:
    case mivType::OPR:
        new (&str_) plat::String(source.str_);
        break;
    case mivType::SEQ:
    case mivType::PROC:
        if (mivSequence* sequence = source.GetSequence()) sequence->AddRef();
        break;
    case mivType::DICT:
        if (mivDictionary* dictionary = source.GetDictionary()) dictionary->AddRef();
        break;
    case mivType::MEM:
        if (qelTextBuffer* buffer = source.GetTextBuffer()) buffer->AddRef();
        break;
    default:
        if (source.type_ > mivType::LAST_BUILTIN) {
            type_ = source.type_;
            g_handler->Copy(*this, source);
        }
        break;
    }
    type_ = source.type_;
}

mivObject& mivObject::CopyFrom(const mivObject& source) {
    if (&source == this) return *this;
    if (!HasPayload(type_)) {
        // Nothing to release here: copy straight in.
        std::memcpy(static_cast<void*>(this), static_cast<const void*>(&source), sizeof(mivObject));
        // The commonest shared payloads: one count up.
        switch (source.type_) {
        case mivType::SEQ:
        case mivType::PROC:
            if (mivSequence* sequence = source.GetSequence()) sequence->AddRef();
            return *this;
        case mivType::DICT:
            if (mivDictionary* dictionary = source.GetDictionary()) dictionary->AddRef();
            return *this;
        default: break;
        }
        if (HasPayload(source.type_)) {
            type_ = mivType::NIL;
            SharePayload(source);
        }
        return *this;
    }
    mivObject temp;
    std::memcpy(static_cast<void*>(&temp), static_cast<const void*>(&source), sizeof(mivObject));
    if (HasPayload(source.type_)) {
        temp.type_ = mivType::NIL;
        temp.SharePayload(source);
    }
    TakeFrom(temp);
    return *this;
}

void mivObject::DuplicatePayload(const mivObject& source) {
    // As SharePayload, but buffers and custom payloads are duplicated
    // (containers are CopyTree's).
    switch (source.type_) {
    case mivType::STR:
    case mivType::CMD:
    case mivType::OPR:
        new (&str_) plat::String(source.str_);
        break;
    case mivType::MEM:
        if (const qelTextBuffer* from = source.GetTextBuffer()) {
            qelTextBuffer* copy = new qelTextBuffer(from->GetCapacity());
            copy->Assign(*from);
            ptr_ = copy;
        }
        break;
    default:
        if (source.type_ > mivType::LAST_BUILTIN) {
            type_ = source.type_;
            g_handler->DeepCopy(*this, source);
        }
        break;
    }
    type_ = source.type_;
}

namespace {

// One container of a deep copy: the source, the copy being filled and the
// next element to copy.
struct CopyFrame {
    const void* source;
    void* copy;
    int32_t next;
    int32_t count;
    bool dictionary;
};

}  // namespace

bool mivObject::CopyTree(mivObject& out, const mivObject& source, CopyMode mode) {
    // The walk keeps its own list of the containers being copied, so the
    // depth of the data never becomes depth of the native stack.
    std::vector<CopyFrame> path;
    const auto descends = [mode](const mivObject& from) {
        switch (from.type_) {
        case mivType::SEQ: return from.GetSequence() != nullptr;
        case mivType::PROC: return mode == CopyMode::kAll && from.GetSequence() != nullptr;
        case mivType::DICT: return from.GetDictionary() != nullptr;
        default: return false;
        }
    };
    // Makes `to` (NIL) a copy of `from`: at once for a value, as an empty
    // container (its elements to follow) for a container. False past the
    // bound.
    const auto start = [&](mivObject& to, const mivObject& from) -> bool {
        if (!descends(from)) {
            if (mode == CopyMode::kData && from.type_ != mivType::MEM) {
                to = from;
                return true;
            }
            std::memcpy(static_cast<void*>(&to), static_cast<const void*>(&from), sizeof(mivObject));
            if (!HasPayload(from.type_)) return true;
            to.type_ = mivType::NIL;
            // A custom payload's own deep copy may copy objects in turn: it
            // counts the levels above it.
            if (from.type_ > mivType::LAST_BUILTIN &&
                g_copyDepth + static_cast<int>(path.size()) >= kMaxNesting) {
                g_copyTooDeep = true;
                return false;
            }
            const int saved = g_copyDepth;
            g_copyDepth += static_cast<int>(path.size()) + 1;
            to.DuplicatePayload(from);
            g_copyDepth = saved;
            return !g_copyTooDeep;
        }
        if (g_copyDepth + static_cast<int>(path.size()) >= kMaxNesting) {
            g_copyTooDeep = true;
            return false;
        }
        std::memcpy(static_cast<void*>(&to), static_cast<const void*>(&from), sizeof(mivObject));
        to.type_ = mivType::NIL;
        if (from.type_ == mivType::DICT) {
            const mivDictionary* dictionary = from.GetDictionary();
            const int32_t count = dictionary->GetCount();
            auto* copy = new mivDictionary(static_cast<uint32_t>(count));
            to.ptr_ = copy;
            to.type_ = from.type_;
            copy->name = dictionary->name;
            path.push_back({dictionary, copy, 0, count, true});
        } else {
            const mivSequence* sequence = from.GetSequence();
            const int32_t count = sequence->GetCount();
            auto* copy = new mivSequence(static_cast<uint32_t>(count));
            to.ptr_ = copy;
            to.type_ = from.type_;
            path.push_back({sequence, copy, 0, count, false});
        }
        if (mode == CopyMode::kData) ReportCreation(to);
        return true;
    };

    bool ok = start(out, source);
    while (ok && !path.empty()) {
        CopyFrame& frame = path.back();
        if (frame.next >= frame.count) {
            path.pop_back();
            continue;
        }
        const int32_t i = frame.next++;
        const mivObject* from;
        mivObject* to;
        if (frame.dictionary) {
            const mivDictEntry& entry = *static_cast<const mivDictionary*>(frame.source)->EntryAt(i);
            from = &entry.object;
            to = static_cast<mivDictionary*>(frame.copy)->AppendEntryLike(entry);
        } else {
            from = static_cast<const mivSequence*>(frame.source)->At(i);
            to = static_cast<mivSequence*>(frame.copy)->AppendNil();
        }
        ok = start(*to, *from);  // (may add to the path: frame is not used after)
    }
    if (!ok) out.Clear();
    return ok;
}

mivResult mivObject::DeepCopy(const mivObject& source, CopyMode mode) {
    if (g_copyDepth == 0) g_copyTooDeep = false;
    mivObject temp;
    if (!CopyTree(temp, source, mode) || g_copyTooDeep) {
        // Somewhere below the copy ran past the bound: it is incomplete.
        temp.Clear();
        g_copyTooDeep = g_copyDepth != 0;
        return kCopyTooDeep;
    }
    TakeFrom(temp);
    return mivRC::SUCCESS;
}

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

void mivObject::StoreText(plat::String&& text) noexcept { new (&str_) plat::String(std::move(text)); }

void mivObject::Set(uint32_t code, mivValue value) {
    code &= 0xFFu;
    if (code == mivCreate::NIL) {
        type_ = mivType::NIL;
        return;
    }
    uint8_t type = mivType::NIL;
    uint8_t action = action_;
    // The new payload is made before this object is cleared, so a value
    // that points into the old payload is still valid while it is read.
    switch (code) {
    case mivCreate::INT:
    case mivCreate::MARK:
    case mivCreate::NUL:
    case mivCreate::EXE:
    case mivCreate::CMDL:
    case mivCreate::CMDI:
    case mivCreate::OPRL:
    case mivCreate::OPRI:
    case mivCreate::CMDI_LABEL:
    case mivCreate::OPRI_LABEL: {
        const uint32_t plain = value.AsUInt();
        Clear();
        raw_ = plain;
        switch (code) {
        case mivCreate::INT: type = mivType::INT, action = mivAction::POBSTK; break;
        case mivCreate::MARK: type = mivType::MARK, action = mivAction::POBSTK; break;
        case mivCreate::NUL: type = mivType::NUL, action = mivAction::POBSTK; break;
        case mivCreate::EXE: type = mivType::EXE, action = mivAction::POBSTK; break;
        case mivCreate::CMDL: type = mivType::CMDL, action = mivAction::EXDICT; break;
        case mivCreate::CMDI: type = mivType::CMDI, action = mivAction::EXINTR; break;
        case mivCreate::OPRL: type = mivType::OPRL, action = mivAction::POPSTK; break;
        case mivCreate::OPRI: type = mivType::OPRI, action = mivAction::POPSTK; break;
        case mivCreate::CMDI_LABEL: type = mivType::CMDI, action = mivAction::POBSTK; break;
        default: type = mivType::OPRI, action = mivAction::POBSTK; break;
        }
        break;
    }
    case mivCreate::DEC: {
        const double* from = value.As<const double>();
        const double number = from ? *from : 0.0;
        Clear();
        SetDec(number);
        type = mivType::DEC;
        action = mivAction::POBSTK;
        break;
    }
    case mivCreate::STR:
    case mivCreate::CMD:
    case mivCreate::OPR:
    case mivCreate::CMD_LABEL:
    case mivCreate::OPR_LABEL: {
        const char16_t* from = value.As<const char16_t>();
        plat::String text(from ? from : u"");
        SetString(code, text);
        return;
    }
    case mivCreate::SEQ:
    case mivCreate::PROC: {
        mivSequence* sequence = new mivSequence(value.AsUInt());
        Clear();
        ptr_ = sequence;
        type = code == mivCreate::SEQ ? mivType::SEQ : mivType::PROC;
        action = code == mivCreate::SEQ ? mivAction::POBSTK : mivAction::EXMEBS;
        break;
    }
    case mivCreate::DICT: {
        mivDictionary* dictionary = new mivDictionary(value.AsUInt());
        Clear();
        ptr_ = dictionary;
        type = mivType::DICT;
        action = mivAction::PDKSTK;
        break;
    }
    case mivCreate::MEM:
    case mivCreate::MEM_TAKEOVER: {
        qelTextBuffer* buffer;
        if (code == mivCreate::MEM) {
            const uint32_t capacity = value.AsUInt();
            buffer = new qelTextBuffer(capacity ? capacity : 50000u);
        } else {
            qelByteBuffer* from = value.As<qelByteBuffer>();
            buffer = new qelTextBuffer();
            if (from) {
                // The handed-over buffer may be this object's own: then its
                // reference passes with it and is not released again below.
                if (type_ == mivType::MEM && ptr_ == static_cast<void*>(from)) type_ = mivType::NIL;
                buffer->TakeOver(from, true);
            }
        }
        Clear();
        ptr_ = buffer;
        type = mivType::MEM;
        action = mivAction::POBSTK;
        break;
    }
    default:
        Clear();
        break;
    }
    attached_ = 0;
    type_ = type;
    action_ = action;
    ReportCreation(*this);
}

void mivObject::SetString(uint32_t code, const plat::String& text) {
    code &= 0xFFu;
    if (!IsTextCode(code)) {
        Set(code, mivValue(text.c_str()));
        return;
    }
    plat::String keep(text);  // shares the text; safe if it is this object's own
    Clear();
    StoreText(std::move(keep));
    attached_ = 0;
    switch (code) {
    case mivCreate::STR: type_ = mivType::STR, action_ = mivAction::POBSTK; break;
    case mivCreate::CMD: type_ = mivType::CMD, action_ = mivAction::EXDICT; break;
    case mivCreate::OPR: type_ = mivType::OPR, action_ = mivAction::POPSTK; break;
    case mivCreate::CMD_LABEL: type_ = mivType::CMD, action_ = mivAction::POBSTK; break;
    default: type_ = mivType::OPR, action_ = mivAction::POBSTK; break;
    }
    ReportCreation(*this);
}

// ---------------------------------------------------------------------------
// Actions
// ---------------------------------------------------------------------------

uint8_t mivObject::DefaultAction(uint8_t type) noexcept {
    switch (type) {
    case mivType::PROC: return mivAction::EXMEBS;
    case mivType::CMD:
    case mivType::CMDL:
    case mivType::OPR:
    case mivType::OPRL: return mivAction::EXDICT;
    case mivType::CMDI:
    case mivType::OPRI: return mivAction::EXINTR;
    case mivType::DICT: return mivAction::PDKSTK;
    case mivType::INT:
    case mivType::DEC:
    case mivType::STR:
    case mivType::SEQ:
    case mivType::MARK:
    case mivType::MEM:
    case mivType::NUL:
    case mivType::EXE: return mivAction::POBSTK;
    default: return mivAction::NOMACT;
    }
}

void mivObject::StoreAction(uint8_t action) {
    if (action != mivAction::NOMACT) {
        action_ = action;
    } else if (type_ == mivType::NIL || type_ > mivType::LAST_BUILTIN) {
        g_handler->SetDefaultAction(*this, action);
    } else {
        action_ = DefaultAction(type_);
    }
}

void mivObject::AdvanceCustomAction(uint8_t action) { g_handler->AdvanceAction(*this, action); }

plat::String mivObject::DecText(double value) { return qelUtilities::FormatNumber(value, 15); }
