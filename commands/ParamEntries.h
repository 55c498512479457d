// What mivSeqParam and mivDictParam share about their members (elements or
// entries): reading one member into a caller's holder or value, and making
// the object that an Insert or Set operation stores.
#pragma once

#include <cstdint>

#include "commands/Params.h"
#include "engine/Object.h"
#include "engine/ResultCodes.h"

// --- reading a member ---
// The common steps of the Get operations: find the member (lookup answers
// the failure or fills the object pointer), then let read take it. Nothing
// thrown leaves.
template <class Self, class Lookup, class Read>
[[nodiscard]] mivResult mivGetMember(Self* self, int32_t position, Lookup&& lookup, Read&& read) {
    return mivLibGuard(mivRC::GENERAL_ERR, [&]() -> mivResult {
        const mivObject* e = nullptr;
        const mivResult rc = lookup(self, position, e);
        if (rc != mivRC::SUCCESS) return rc;
        return read(*e);
    });
}

// The readers: the member's payload or value, if it has the wanted type
// (BAD_OBJ_TYPE if not; GENERAL_ERR for a type code of the wrong kind or a
// null holder).
[[nodiscard]] inline mivResult mivReadDict(const mivObject& e, int32_t version, mivDictParam** holder) {
    if (e.GetType() != mivType::DICT) return mivRC::BAD_OBJ_TYPE;
    if (holder == nullptr) return mivRC::GENERAL_ERR;
    mivHoldDictionary(holder, version, e.GetDictionary());
    return mivRC::SUCCESS;
}
[[nodiscard]] inline mivResult mivReadMem(const mivObject& e, int32_t version, mivMemParam** holder) {
    if (e.GetType() != mivType::MEM) return mivRC::BAD_OBJ_TYPE;
    if (holder == nullptr) return mivRC::GENERAL_ERR;
    mivHoldBuffer(holder, version, e.GetTextBuffer());
    return mivRC::SUCCESS;
}
[[nodiscard]] inline mivResult mivReadSeq(const mivObject& e, int32_t version, mivSeqParam** holder,
                            int32_t type) {
    const uint8_t t = mivTypeByte(type);
    if (!mivIsSeqType(t)) return mivRC::GENERAL_ERR;
    if (e.GetType() != t) return mivRC::BAD_OBJ_TYPE;
    if (holder == nullptr) return mivRC::GENERAL_ERR;
    mivHoldSequence(holder, version, e.GetSequence());
    return mivRC::SUCCESS;
}
[[nodiscard]] inline mivResult mivReadAny(const mivObject& e, int32_t version, mivParam** holder) {
    if (holder == nullptr) return mivRC::GENERAL_ERR;
    mivHoldObject(holder, version, e);
    return mivRC::SUCCESS;
}
[[nodiscard]] inline mivResult mivReadString(const mivObject& e, int32_t version, mivStringParam** holder,
                               int32_t type) {
    const uint8_t t = mivTypeByte(type);
    if (!mivIsTextType(t)) return mivRC::GENERAL_ERR;
    if (e.GetType() != t) return mivRC::BAD_OBJ_TYPE;
    if (holder == nullptr) return mivRC::GENERAL_ERR;
    mivHoldText(holder, version, e.GetString());
    return mivRC::SUCCESS;
}
[[nodiscard]] inline mivResult mivReadDec(const mivObject& e, double* value) {
    if (e.GetType() != mivType::DEC) return mivRC::BAD_OBJ_TYPE;
    if (value == nullptr) return mivRC::GENERAL_ERR;
    *value = e.GetDec();
    return mivRC::SUCCESS;
}
[[nodiscard]] inline mivResult mivReadInt(const mivObject& e, int32_t* value, int32_t type) {
    const uint8_t t = mivTypeByte(type);
    if (!mivIsIntType(t)) return mivRC::GENERAL_ERR;
    if (e.GetType() != t) return mivRC::BAD_OBJ_TYPE;
    if (value == nullptr) return mivRC::GENERAL_ERR;
    *value = e.GetInt();
    return mivRC::SUCCESS;
}
[[nodiscard]] inline mivResult mivReadType(const mivObject& e, uint8_t* type) {
    if (type == nullptr) return mivRC::GENERAL_ERR;
    *type = e.GetType();
    return mivRC::SUCCESS;
}

// --- making a member ---
// Object makers shared by the Insert and Set operations: each fills the
// object and answers false to refuse.
inline auto mivTextMaker(const char16_t* text, int32_t type) {
    return [=](mivObject& o) { return mivMakeTextObject(o, text, mivTypeByte(type)); };
}
inline auto mivTextParamMaker(mivStringParam* text, int32_t type) {
    return [=](mivObject& o) {
        if (text == nullptr) return mivMakeTextObject(o, nullptr, mivTypeByte(type));
        const plat::String copy(mivData(text)->text);
        return mivMakeTextObject(o, copy.c_str(), mivTypeByte(type));
    };
}
inline auto mivDictMaker(mivDictParam* dict) {
    return [=](mivObject& o) {
        mivMakeDictObject(o, dict != nullptr ? mivData(dict)->dictionary : nullptr);
        return true;
    };
}
inline auto mivMemMaker(mivMemParam* mem) {
    return [=](mivObject& o) {
        mivMakeMemObject(o, mem != nullptr ? mivData(mem)->buffer : nullptr);
        return true;
    };
}
inline auto mivSeqMaker(mivSeqParam* seq, int32_t type) {
    return [=](mivObject& o) {
        const uint8_t t = mivTypeByte(type);
        if (!mivIsSeqType(t)) return false;
        mivMakeSeqObject(o, seq != nullptr ? mivData(seq)->sequence : nullptr, t);
        return true;
    };
}
inline auto mivAnyMaker(mivParam* any) {
    return [=](mivObject& o) {
        if (any == nullptr) return false;
        o = mivData(any)->object;
        return true;
    };
}
inline auto mivDecMaker(double value) {
    return [=](mivObject& o) {
        mivMakeDecObject(o, value);
        return true;
    };
}
inline auto mivIntMaker(int32_t value, int32_t type) {
    return [=](mivObject& o) { return mivMakeIntObject(o, value, mivTypeByte(type)); };
}
