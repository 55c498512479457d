// Making, filling and freeing parameter objects; the operations of mivParam
// and mivStringParam.
#include "commands/Params.h"

#include <algorithm>
#include <cstring>

#include "commands/Chars.h"
#include "commands/LibraryApi.h"
#include "engine/Dictionary.h"
#include "engine/Sequence.h"
#include "foundation/StringOps.h"
#include "foundation/TextBuffer.h"

// ---------------------------------------------------------------------------
// Making and freeing
// ---------------------------------------------------------------------------

mivParamData* mivNewParam(int32_t version) {
    auto* p = new mivParamData();
    // The ops pointer refers to a table with static storage shared by every parameter of this
    // kind, so freeing a parameter never touches it; the object starts as NULL with value 0.
    p->ops = mivParamOperations();
    p->version = version;
    p->object.Set(mivCreate::NUL, mivValue(0));
    return p;
}

// The text starts empty and bufferUnits keeps its member default of -1, so a new string parameter
// has no open buffer.
mivStringParamData* mivNewStringParam(int32_t version) {
    auto* p = new mivStringParamData();
    p->ops = mivStringParamOperations();
    p->version = version;
    return p;
}

namespace {
// Parameters made around a payload that the caller hands in (AddRef'd here).
mivMemParamData* MakeMem(int32_t version, qelTextBuffer* buffer) {
    // A buffer handed in gets one more reference, which this parameter then owns and
    // mivFreeMemParam releases; with null a new buffer is made instead, and lastError keeps its
    // default of 0.
    auto* p = new mivMemParamData();
    p->ops = mivMemParamOperations();
    p->version = version;
    if (buffer != nullptr) buffer->AddRef();
    else buffer = new qelTextBuffer(1);
    p->buffer = buffer;
    return p;
}
mivSeqParamData* MakeSeq(int32_t version, mivSequence* sequence) {
    // Same pattern as MakeMem: the caller's sequence gains the one reference this parameter owns,
    // or a new empty sequence is made when none is given.
    auto* p = new mivSeqParamData();
    p->ops = mivSeqParamOperations();
    p->version = version;
    if (sequence != nullptr) sequence->AddRef();
    else sequence = new mivSequence();
    p->sequence = sequence;
    return p;
}
mivDictParamData* MakeDict(int32_t version, mivDictionary* dictionary) {
    // Same pattern again for dictionaries: AddRef a caller's dictionary, or make a new one for
    // null.
    auto* p = new mivDictParamData();
    p->ops = mivDictParamOperations();
    p->version = version;
    if (dictionary != nullptr) dictionary->AddRef();
    else dictionary = new mivDictionary();
    p->dictionary = dictionary;
    return p;
}
}  // namespace

// Passing null to the makers gives each new parameter its own fresh payload rather than a shared
// one.
mivMemParamData* mivNewMemParam(int32_t version) { return MakeMem(version, nullptr); }
mivSeqParamData* mivNewSeqParam(int32_t version) { return MakeSeq(version, nullptr); }
mivDictParamData* mivNewDictParam(int32_t version) { return MakeDict(version, nullptr); }

// mivData keeps null as null and deleting null does nothing, so a null parameter is accepted; the
// object member's destructor deals with whatever it holds.
void mivFreeParam(mivParam* p) noexcept { delete mivData(p); }
void mivFreeStringParam(mivStringParam* p) noexcept { delete mivData(p); }

void mivFreeMemParam(mivMemParam* p) noexcept {
    mivMemParamData* d = mivData(p);
    if (d == nullptr) return;
    // The parameter's single owned reference is given back before the head is deleted; the payload
    // itself lives on if others still refer to it.
    if (d->buffer != nullptr) d->buffer->Release();
    delete d;
}
void mivFreeSeqParam(mivSeqParam* p) noexcept {
    mivSeqParamData* d = mivData(p);
    if (d == nullptr) return;
    if (d->sequence != nullptr) d->sequence->Release();
    delete d;
}
void mivFreeDictParam(mivDictParam* p) noexcept {
    mivDictParamData* d = mivData(p);
    if (d == nullptr) return;
    if (d->dictionary != nullptr) d->dictionary->Release();
    delete d;
}

// ---------------------------------------------------------------------------
// Holders
// ---------------------------------------------------------------------------

void mivHoldBuffer(mivMemParam** holder, int32_t version, qelTextBuffer* buffer) {
    // An empty holder gets a new parameter whose maker takes the reference; otherwise the existing
    // parameter is reused and its version stays as it was.
    if (*holder == nullptr) {
        *holder = MakeMem(version, buffer);
        return;
    }
    mivMemParamData* d = mivData(*holder);
    buffer->AddRef();  // before the release: the buffer may be the held one
    if (d->buffer != nullptr) d->buffer->Release();
    d->buffer = buffer;
}

void mivHoldSequence(mivSeqParam** holder, int32_t version, mivSequence* sequence) {
    if (*holder == nullptr) {
        *holder = MakeSeq(version, sequence);
        return;
    }
    mivSeqParamData* d = mivData(*holder);
    // Same order as in mivHoldBuffer, so holding the sequence the parameter already holds keeps it
    // alive.
    sequence->AddRef();
    if (d->sequence != nullptr) d->sequence->Release();
    d->sequence = sequence;
}

void mivHoldDictionary(mivDictParam** holder, int32_t version, mivDictionary* dictionary) {
    if (*holder == nullptr) {
        *holder = MakeDict(version, dictionary);
        return;
    }
    mivDictParamData* d = mivData(*holder);
    // AddRef first, then Release the old dictionary, for the same reason as in the other two
    // holders.
    dictionary->AddRef();
    if (d->dictionary != nullptr) d->dictionary->Release();
    d->dictionary = dictionary;
}

void mivHoldText(mivStringParam** holder, int32_t version, const plat::String& text) {
    // A reused parameter keeps its earlier version; its previous text is simply replaced by a
    // copy.
    if (*holder == nullptr) *holder = mivNewStringParam(version);
    mivData(*holder)->text = text;
}

void mivHoldObject(mivParam** holder, int32_t version, const mivObject& object) {
    if (*holder == nullptr) *holder = mivNewParam(version);
    // Plain assignment, which the header describes as a copy sharing the object's payload, as
    // opposed to the move in mivHoldMovedObject.
    mivData(*holder)->object = object;
}

void mivHoldMovedObject(mivParam** holder, int32_t version, mivObject& object) {
    if (*holder == nullptr) *holder = mivNewParam(version);
    // TakeFrom moves the object's content in, so the deep copy made by ParamDeepCopyOut is not
    // copied a second time.
    mivData(*holder)->object.TakeFrom(object);
}

// ---------------------------------------------------------------------------
// Objects from interface values
// ---------------------------------------------------------------------------

bool mivMakeTextObject(mivObject& object, const char16_t* text, uint8_t type) {
    // Checks run in this order: type, then null (accepted only for STR), then well-formedness;
    // nothing is written to the object unless all pass. A null text with STR becomes an empty
    // string through mivView.
    if (!mivIsTextType(type)) return false;
    if (text == nullptr && type != mivType::STR) return false;
    if (!mivIsValidText(text)) return false;
    object.SetString(type, plat::String(mivView(text)));
    return true;
}

bool mivMakeIntObject(mivObject& object, int32_t value, uint8_t type) {
    if (!mivIsIntType(type)) return false;
    // NULL ignores the value given, and MARK is held to 0..7: 9 becomes 7, -3 becomes 0.
    if (type == mivType::NUL) value = 0;
    if (type == mivType::MARK) value = std::clamp(value, 0, 7);
    object.Set(type, mivValue(value));
    // The action is set after Set, so for EXE it replaces whatever Set gave the object.
    if (type == mivType::EXE) object.SetAction(mivAction::EXINTR);
    return true;
}

void mivMakeDecObject(mivObject& object, double value) { object.Set(mivCreate::DEC, mivValue(&value)); }

namespace {
void ShareInto(mivObject& object, void* payload, uint8_t type) {
    // The object is built in a temporary with action 0 and then moved into the target, replacing
    // what the target held; the caller must have added the reference the object now owns.
    mivObject made;
    made.SetValue(mivValue(payload));
    made.SetType(type);
    made.SetAction(0);
    object.TakeFrom(made);
}
}  // namespace

void mivMakeSeqObject(mivObject& object, mivSequence* sequence, uint8_t type) {
    // A null sequence gives an object of the requested type with value 0 and no reference is
    // taken.
    if (sequence == nullptr) {
        object.Set(type, mivValue(0));
        return;
    }
    sequence->AddRef();
    ShareInto(object, sequence, type);
}

void mivMakeDictObject(mivObject& object, mivDictionary* dictionary) {
    // As for sequences: a null dictionary makes a DICT object with value 0 and takes no reference.
    if (dictionary == nullptr) {
        object.Set(mivCreate::DICT, mivValue(0));
        return;
    }
    dictionary->AddRef();
    ShareInto(object, dictionary, mivType::DICT);
}

void mivMakeMemObject(mivObject& object, qelTextBuffer* buffer) {
    // A null buffer makes a MEM object through Set with value 1u and takes no reference.
    if (buffer == nullptr) {
        object.Set(mivCreate::MEM, mivValue(1u));
        return;
    }
    buffer->AddRef();
    ShareInto(object, buffer, mivType::MEM);
}

// ---------------------------------------------------------------------------
// mivParam
// ---------------------------------------------------------------------------

namespace {

void ParamCopyOut(mivParam* self, mivParam** holder) {
    mivLibGuardVoid([&] {
        // A null parameter or holder makes this a silent no-op; otherwise the holder ends up
        // sharing this parameter's object payload.
        if (self == nullptr || holder == nullptr) return;
        mivHoldObject(holder, self->version, mivData(self)->object);
    });
}

void ParamDeepCopyOut(mivParam* self, mivParam** holder) {
    mivLibGuardVoid([&] {
        if (self == nullptr || holder == nullptr) return;
        mivObject copy;
        // If the deep copy fails the holder is left exactly as it was, so the caller never sees a
        // half-made copy.
        if (copy.DeepCopy(mivData(self)->object) != mivRC::SUCCESS) return;
        mivHoldMovedObject(holder, self->version, copy);
    });
}

// Aggregate initialisation is positional, so the entries must follow the field order of
// mivParamOps.
const mivParamOps kParamOps = {mivChecked<ParamCopyOut>, mivChecked<ParamDeepCopyOut>};

// ---------------------------------------------------------------------------
// mivStringParam
// ---------------------------------------------------------------------------

constexpr int32_t kMaxLength = 0x3FFFFFFF;

// The UTF-16 form of a code point; false for values above U+10FFFF and
// for the surrogate range.
bool EncodeCodePoint(uint32_t cp, char16_t (&units)[2], int& n) noexcept {
    // Example: U+1F600 minus 0x10000 is 0xF600; 0xF600 >> 10 is 0x3D, giving 0xD83D, and 0xF600 &
    // 0x3FF is 0x200, giving 0xDE00.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    if (cp < 0x10000) {
        units[0] = static_cast<char16_t>(cp);
        n = 1;
    } else {
        cp -= 0x10000;
        units[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
        units[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        n = 2;
    }
    return true;
}

// Piece [start, start + count) of a text, with start clamped to 0..L and
// count -1 (or more than remains) meaning to the end; other negative
// counts give an empty piece.
std::u16string_view Piece(std::u16string_view text, int32_t start, int32_t count) noexcept {
    const size_t length = text.size();
    // Example with a text of length 5: start 2, count 10 gives from 2 and n = min(3, 10) = 3;
    // start 7 gives from 5 and n 0; count -2 gives n 0.
    const size_t from = start <= 0 ? 0 : std::min<size_t>(static_cast<size_t>(start), length);
    size_t n = length - from;
    if (count >= 0) n = std::min<size_t>(n, static_cast<size_t>(count));
    else if (count != -1) n = 0;
    return text.substr(from, n);
}

mivStringParamData* S(mivStringParam* p) noexcept { return mivData(p); }

[[nodiscard]] mivResult StrAppendText(mivStringParam* self, const char16_t* text, int32_t start, int32_t count) {
    return mivLibGuard(mivRC::GENERAL_ERR, [&]() -> mivResult {
        if (self == nullptr) return mivRC::GENERAL_ERR;
        // A null text appends nothing and still reports success, unlike StrSetText where null
        // clears the text.
        if (text == nullptr) return mivRC::SUCCESS;
        const std::u16string_view piece = Piece(text, start, count);
        // Only the appended piece is checked, and only before appending, so a refused piece leaves
        // the text unchanged; a piece cut between the two halves of a surrogate pair is one such
        // case.
        if (!mivIsValidText(piece)) return mivRC::BAD_OBJ_VAL;
        S(self)->text += piece;
        return mivRC::SUCCESS;
    });
}

[[nodiscard]] mivResult StrAppendChar(mivStringParam* self, uint32_t cp) {
    return mivLibGuard(mivRC::GENERAL_ERR, [&]() -> mivResult {
        if (self == nullptr) return mivRC::GENERAL_ERR;
        char16_t units[2];
        int n = 0;
        if (!EncodeCodePoint(cp, units, n)) return mivRC::BAD_OBJ_VAL;
        // Appends the one or two units that EncodeCodePoint produced.
        S(self)->text.Append(units, n);
        return mivRC::SUCCESS;
    });
}

[[nodiscard]] mivResult StrAppendParam(mivStringParam* self, mivStringParam* other, int32_t start, int32_t count) {
    return mivLibGuard(mivRC::GENERAL_ERR, [&]() -> mivResult {
        if (self == nullptr) return mivRC::GENERAL_ERR;
        if (other == nullptr) return mivRC::SUCCESS;
        // Copy first: the other parameter may be this one.
        const plat::String piece(Piece(S(other)->text.View(), start, count));
        if (!mivIsValidText(piece.View())) return mivRC::BAD_OBJ_VAL;
        S(self)->text += piece;
        return mivRC::SUCCESS;
    });
}

[[nodiscard]] mivResult StrSetText(mivStringParam* self, const char16_t* text, int32_t start, int32_t count) {
    return mivLibGuard(mivRC::GENERAL_ERR, [&]() -> mivResult {
        if (self == nullptr) return mivRC::GENERAL_ERR;
        // Here a null text empties the parameter instead of leaving it unchanged.
        if (text == nullptr) {
            S(self)->text.Empty();
            return mivRC::SUCCESS;
        }
        const std::u16string_view piece = Piece(text, start, count);
        if (!mivIsValidText(piece)) return mivRC::BAD_OBJ_VAL;
        S(self)->text = plat::String(piece);
        return mivRC::SUCCESS;
    });
}

[[nodiscard]] mivResult StrSetParam(mivStringParam* self, mivStringParam* other, int32_t start, int32_t count) {
    return mivLibGuard(mivRC::GENERAL_ERR, [&]() -> mivResult {
        if (self == nullptr) return mivRC::GENERAL_ERR;
        if (other == nullptr) {
            S(self)->text.Empty();
            return mivRC::SUCCESS;
        }
        // The piece is built and checked before the assignment, so a refused piece leaves the old
        // text, and it stays correct when other is self.
        plat::String piece(Piece(S(other)->text.View(), start, count));
        if (!mivIsValidText(piece.View())) return mivRC::BAD_OBJ_VAL;
        S(self)->text = std::move(piece);
        return mivRC::SUCCESS;
    });
}

[[nodiscard]] mivResult StrDelete(mivStringParam* self, int32_t start, int32_t count) {
    return mivLibGuard(mivRC::GENERAL_ERR, [&]() -> mivResult {
        if (self == nullptr) return mivRC::GENERAL_ERR;
        plat::String& text = S(self)->text;
        const int32_t length = text.GetLength();
        // An out-of-range start, a zero count or a count below -1 changes nothing and still
        // succeeds.
        if (start < 0 || start >= length || count == 0 || count < -1) return mivRC::SUCCESS;
        // Example: length 5, start 3, count 9 gives n = 2; count -1 also gives 2.
        const int32_t n = (count == -1 || count > length - start) ? length - start : count;
        // Deleting from a copy means that a result which is no longer well-formed, for example
        // after half of a surrogate pair is removed, leaves the text intact.
        plat::String result(text);
        result.Delete(start, n);
        if (!mivIsValidText(result.View())) return mivRC::BAD_OBJ_VAL;
        text = std::move(result);
        return mivRC::SUCCESS;
    });
}

[[nodiscard]] mivResult StrReplace(mivStringParam* self, const char16_t* oldText, const char16_t* newText) {
    return mivLibGuard(mivRC::GENERAL_ERR, [&]() -> mivResult {
        if (self == nullptr) return mivRC::GENERAL_ERR;
        if (oldText == nullptr || newText == nullptr) return mivRC::SUCCESS;
        if (!mivIsValidText(oldText) || !mivIsValidText(newText)) return mivRC::BAD_OBJ_VAL;
        // An empty old text changes nothing; both texts have already been checked at this point.
        if (*oldText == 0) return mivRC::SUCCESS;
        qelStringReplaceAll(S(self)->text, plat::String(oldText), plat::String(newText));
        return mivRC::SUCCESS;
    });
}

uint32_t StrGetCharAt(mivStringParam* self, int32_t position) {
    return mivLibGuard(0u, [&]() -> uint32_t {
        if (self == nullptr) return 0;
        plat::String ch;
        // mivCharAt gives the character at the position as one or two units; a failure or an empty
        // result gives 0.
        if (mivCharAt(ch, S(self)->text, position) != mivRC::SUCCESS || ch.IsEmpty()) return 0;
        const uint32_t first = ch[0];
        // Example: 0xD83D, 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (ch.GetLength() == 2) return 0x10000 + ((first - 0xD800) << 10) + (ch[1] - 0xDC00u);
        return first;
    });
}

char16_t* StrGetBuffer(mivStringParam* self, int32_t minLength) {
    return mivLibGuard(static_cast<char16_t*>(nullptr), [&]() -> char16_t* {
        if (self == nullptr) return nullptr;
        // Room beyond the longest text is refused rather than cut short: a
        // host writes as many units as it asked for.
        if (minLength > kMaxLength) return nullptr;
        plat::String& text = S(self)->text;
        // A negative request counts as 0. bufferUnits is the larger of the request and the current
        // length: a text of 8 units with minLength 3 opens 8.
        const int32_t want = std::max(minLength, 0);
        char16_t* buffer = text.GetBuffer(want);
        S(self)->bufferUnits = std::max(want, text.GetLength());
        // The unit after the room handed out ends the text: a host that
        // fills the room and uses the parameter before releasing it leaves
        // no text that runs on past the block (the block always has it).
        buffer[S(self)->bufferUnits] = 0;
        return buffer;
    });
}

const char16_t* StrGetText(mivStringParam* self) {
    // A null parameter gives an empty literal, not a null pointer.
    if (self == nullptr) return u"";
    return S(self)->text.c_str();
}

[[nodiscard]] mivResult StrInsert(mivStringParam* self, int32_t position, const char16_t* text, int32_t width,
                    uint32_t pad) {
    return mivLibGuard(mivRC::GENERAL_ERR, [&]() -> mivResult {
        if (self == nullptr) return mivRC::GENERAL_ERR;
        // The pad has to fit in a single UTF-16 unit.
        if (pad > 0xFFFF) return mivRC::GENERAL_ERR;
        if (!mivIsValidText(text)) return mivRC::BAD_OBJ_VAL;
        // A negative position inserts nothing and succeeds; the text has already been checked for
        // well-formedness by this point.
        if (position < 0) return mivRC::SUCCESS;
        if (position > kMaxLength || width > kMaxLength) return mivRC::GENERAL_ERR;
        // The insert works on a copy and the result is checked before it is stored, so any refusal
        // leaves the text unchanged.
        plat::String result(S(self)->text);
        qelStringInsert(result, plat::String(mivView(text)), position, width,
                        static_cast<char16_t>(pad));
        if (!mivIsValidText(result.View())) return mivRC::BAD_OBJ_VAL;
        S(self)->text = std::move(result);
        return mivRC::SUCCESS;
    });
}

int32_t StrGetLength(mivStringParam* self) {
    return self == nullptr ? 0 : S(self)->text.GetLength();
}

[[nodiscard]] mivResult StrSetCharAt(mivStringParam* self, uint32_t cp, int32_t position) {
    return mivLibGuard(mivRC::GENERAL_ERR, [&]() -> mivResult {
        if (self == nullptr) return mivRC::GENERAL_ERR;
        char16_t units[2];
        int n = 0;
        if (!EncodeCodePoint(cp, units, n)) return mivRC::BAD_OBJ_VAL;
        // The code of mivSetCharAt is passed back as is, including its failures for the position.
        return mivSetCharAt(S(self)->text, position, std::u16string_view(units, static_cast<size_t>(n)));
    });
}

void StrReleaseBuffer(mivStringParam* self, int32_t newLength) {
    mivLibGuardVoid([&] {
        if (self == nullptr) return;
        plat::String& text = S(self)->text;
        // -1 ends the text at its first NUL; a length is never taken beyond
        // the units the buffer was opened with.
        const int32_t limit = S(self)->bufferUnits >= 0 ? S(self)->bufferUnits : text.GetLength();
        // The buffer is marked closed here, so a second release takes the current length as its
        // limit.
        S(self)->bufferUnits = -1;
        if (newLength < 0) {
            const char16_t* chars = text.c_str();
            int32_t nul = 0;
            while (nul < limit && chars[nul] != 0) ++nul;
            newLength = nul;
        }
        // Example: opened with 10 units, a length of 20 is cut to 10; with -1 and a NUL at unit 4,
        // the length becomes 4.
        text.ReleaseBuffer(std::min(newLength, limit));
    });
}

void StrTrim(mivStringParam* self, int32_t mode, const char16_t* set) {
    mivLibGuardVoid([&] {
        if (self == nullptr || set == nullptr) return;
        // Only the low 16 bits of mode are used, and only A, L, R and B are accepted; any other
        // mode leaves the text unchanged.
        const char16_t m = static_cast<char16_t>(mode & 0xFFFF);
        if (m != u'A' && m != u'L' && m != u'R' && m != u'B') return;
        qelStringTrim(S(self)->text, m, plat::String(set));
    });
}

int32_t StrCountChars(mivStringParam* self) {
    return self == nullptr ? 0 : mivCountChars(S(self)->text);
}

[[nodiscard]] mivResult StrUnitsOfChars(mivStringParam* self, uint32_t* units, int32_t start, int32_t count) {
    return mivLibGuard(mivRC::GENERAL_ERR, [&]() -> mivResult {
        if (self == nullptr || units == nullptr) return mivRC::GENERAL_ERR;
        int32_t n = 0;
        // units is written only on success; the result code of mivCharSpan is passed back either
        // way.
        const mivResult rc = mivCharSpan(n, start, count, S(self)->text.View());
        if (rc == mivRC::SUCCESS) *units = static_cast<uint32_t>(n);
        return rc;
    });
}

// These entries are positional too and must keep the field order of mivStringParamOps.
const mivStringParamOps kStringParamOps = {
    mivChecked<StrAppendText>, mivChecked<StrAppendChar>,       mivChecked<StrAppendParam>,
    mivChecked<StrSetText>,    mivChecked<StrSetParam>,         mivChecked<StrDelete>,
    mivChecked<StrReplace>,    mivChecked<StrGetCharAt, false>, mivChecked<StrGetBuffer>,
    mivChecked<StrGetText>,    mivChecked<StrInsert>,           mivChecked<StrGetLength>,
    mivChecked<StrSetCharAt>,  mivChecked<StrReleaseBuffer>,    mivChecked<StrTrim>,
    mivChecked<StrCountChars>, mivChecked<StrUnitsOfChars>,
};

}  // namespace

// Both return namespace-scope tables with static storage, so the pointers stay valid for the whole
// run.
const mivParamOps* mivParamOperations() noexcept { return &kParamOps; }
const mivStringParamOps* mivStringParamOperations() noexcept { return &kStringParamOps; }
