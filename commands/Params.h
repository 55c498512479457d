// The parameter objects of the custom-command library interface, as the
// engine sees them: each is the public head of include/xmiv/mivlib.h (table
// of operations, interface version) followed by its payload.
//
//   mivParamData        one MIV object (made holding NULL)
//   mivStringParamData  one text (made empty)
//   mivMemParamData     a shared MEM buffer and the last file error
//   mivSeqParamData     a shared sequence
//   mivDictParamData    a shared dictionary
//
// Parameters are made and freed only here: the New* functions make one, the
// Hold* functions fill a caller's holder (making the parameter when the
// holder is null, else reusing it and releasing what it held), the Free*
// functions end one. Every operation reached through a table catches what
// is thrown inside it (mivLibGuard): no exception leaves the engine through
// this interface.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/Object.h"
#include "engine/ResultCodes.h"
#include "foundation/FatalError.h"
#include "include/xmiv/mivlib.h"
#include "platform/String.h"

class mivSequence;
class mivDictionary;
class qelTextBuffer;

struct mivParamData : mivParam {
    mivObject object;
};
struct mivStringParamData : mivStringParam {
    plat::String text;
    int32_t bufferUnits = -1;  // units writable since GetBuffer; -1 when closed
};
struct mivMemParamData : mivMemParam {
    qelTextBuffer* buffer = nullptr;  // one reference owned
    int32_t lastError = 0;
};
struct mivSeqParamData : mivSeqParam {
    mivSequence* sequence = nullptr;  // one reference owned
};
struct mivDictParamData : mivDictParam {
    mivDictionary* dictionary = nullptr;  // one reference owned
};

// The engine's view of a public pointer (null stays null).
inline mivParamData* mivData(mivParam* p) noexcept { return static_cast<mivParamData*>(p); }
inline mivStringParamData* mivData(mivStringParam* p) noexcept {
    return static_cast<mivStringParamData*>(p);
}
inline mivMemParamData* mivData(mivMemParam* p) noexcept { return static_cast<mivMemParamData*>(p); }
inline mivSeqParamData* mivData(mivSeqParam* p) noexcept { return static_cast<mivSeqParamData*>(p); }
inline mivDictParamData* mivData(mivDictParam* p) noexcept {
    return static_cast<mivDictParamData*>(p);
}

// The tables of operations.
const mivParamOps* mivParamOperations() noexcept;
const mivStringParamOps* mivStringParamOperations() noexcept;
const mivMemParamOps* mivMemParamOperations() noexcept;
const mivSeqParamOps* mivSeqParamOperations() noexcept;
const mivDictParamOps* mivDictParamOperations() noexcept;

// --- making and freeing ---
// New parameters with their initial payload (NULL object, empty text, new
// empty buffer, sequence or dictionary).
mivParamData* mivNewParam(int32_t version);
mivStringParamData* mivNewStringParam(int32_t version);
mivMemParamData* mivNewMemParam(int32_t version);
mivSeqParamData* mivNewSeqParam(int32_t version);
mivDictParamData* mivNewDictParam(int32_t version);
// Release the payload and free the parameter (null does nothing).
void mivFreeParam(mivParam* p) noexcept;
void mivFreeStringParam(mivStringParam* p) noexcept;
void mivFreeMemParam(mivMemParam* p) noexcept;
void mivFreeSeqParam(mivSeqParam* p) noexcept;
void mivFreeDictParam(mivDictParam* p) noexcept;

// --- filling holders (holder must not be null) ---
// The holder's parameter refers to the payload (one more reference); the
// one it held before is released.
void mivHoldBuffer(mivMemParam** holder, int32_t version, qelTextBuffer* buffer);
void mivHoldSequence(mivSeqParam** holder, int32_t version, mivSequence* sequence);
void mivHoldDictionary(mivDictParam** holder, int32_t version, mivDictionary* dictionary);
// The holder's parameter takes the text / a payload-sharing copy of the
// object / the object moved in.
void mivHoldText(mivStringParam** holder, int32_t version, const plat::String& text);
void mivHoldObject(mivParam** holder, int32_t version, const mivObject& object);
void mivHoldMovedObject(mivParam** holder, int32_t version, mivObject& object);

// --- type-code sets (only the low byte of the argument counts) ---
inline uint8_t mivTypeByte(int32_t type) noexcept { return static_cast<uint8_t>(type & 0xFF); }
inline bool mivIsTextType(uint8_t t) noexcept {
    return t == mivType::STR || t == mivType::CMD || t == mivType::OPR;
}
inline bool mivIsSeqType(uint8_t t) noexcept { return t == mivType::SEQ || t == mivType::PROC; }
inline bool mivIsIntType(uint8_t t) noexcept {
    return t == mivType::INT || t == mivType::CMDI || t == mivType::OPRI || t == mivType::MARK ||
           t == mivType::NUL || t == mivType::EXE;
}

// --- making objects from interface values ---
// An object of a text type holding a copy of the text. False (object
// untouched) for another type, a text that is not well-formed UTF-16, or a
// null text with CMD or OPR; a null text with STR gives an empty STR.
bool mivMakeTextObject(mivObject& object, const char16_t* text, uint8_t type);
// An object of an integer-valued type: NULL always 0, MARK clamped to 0..7,
// EXE with the action EXINTR. False for another type.
bool mivMakeIntObject(mivObject& object, int32_t value, uint8_t type);
void mivMakeDecObject(mivObject& object, double value);
// Objects sharing a payload (one more reference), with their type's
// default action; a null payload makes a new empty one (a MEM buffer of
// capacity 1 byte).
void mivMakeSeqObject(mivObject& object, mivSequence* sequence, uint8_t type);
void mivMakeDictObject(mivObject& object, mivDictionary* dictionary);
void mivMakeMemObject(mivObject& object, qelTextBuffer* buffer);

// A zero-terminated text as a view (null gives an empty view).
inline std::u16string_view mivView(const char16_t* text) noexcept {
    return text != nullptr ? std::u16string_view(text) : std::u16string_view();
}

// --- the exception boundary ---
// Runs body; whatever it throws is reported once (a fatal error as such,
// anything else as the fatal error of an unexpected exception) and the
// result is `failure`.
template <class R, class Body>
R mivLibGuard(R failure, Body&& body) noexcept {
    R result = failure;
    if (!qelGuardedEntry([&] { result = body(); })) return failure;
    return result;
}
template <class Body>
void mivLibGuardVoid(Body&& body) noexcept {
    qelGuardedEntry([&] { body(); });
}
