/*
 * Turns result codes into names and application messages: the MIV_RESULT_CODES list expands into a
 * switch of names, and mivFormatErrorMessage picks a message format by code range, adding the name
 * from mivResultCodeName, which falls back to the number.
 */
#include "engine/ResultCodes.h"

const char16_t* mivResultCodeNameOrNull(mivResult code) noexcept {
    switch (code) {
// Each X(NAME, value) becomes a case answering the stringized name as a UTF-16 literal.
#define MIV_RESULT_CODE_NAME(name, value) \
    case mivRC::name: return u## #name;
        MIV_RESULT_CODES(MIV_RESULT_CODE_NAME)
#undef MIV_RESULT_CODE_NAME
    default: return nullptr;
    }
}

plat::String mivResultCodeName(mivResult code) {
    if (const char16_t* name = mivResultCodeNameOrNull(code)) return plat::String(name);
    return plat::String::Format(u"%ld", static_cast<int32_t>(code));
}

bool mivFormatErrorMessage(plat::String& out, mivResult code) {
    const char16_t* format = nullptr;
    bool withName = true;
    // The ranges run BAD_MARK_VAL to NOT_AN_OPR_LBL and BAD_TERM_TOK to MISMATCHED_BRAKS.
    if (code == mivRC::UNDEFINED_CUST || code == mivRC::BAD_OBJ_TYPE || code == mivRC::BAD_OBJ_VAL ||
        code == mivRC::NO_DICT_ITEM || (code >= 0x00030020 && code <= 0x00030040) ||
        (code >= 0x00030060 && code <= 0x00030066)) {
        format = u"Syntax error (MIV:%ld): %s";
    } else if (code == mivRC::EMPTY_STACK || code == mivRC::FEW_STACK_ARGS ||
               code == mivRC::FEW_SEQ_ELMS || code == mivRC::GENERAL_ERR ||
               (code >= 0x00030150 && code <= 0x00030154) || code == mivRC::NO_INCL_FILE ||
               code == mivRC::BAD_INCL_FILE) {
        format = u"XMIV error (MIV:%ld): %s";
    } else if (code == mivRC::MISSING_ARG) {
        format = u"Missing instruction argument (XMIV:%ld)";
        withName = false;
    } else if (code == mivRC::BAD_ARG) {
        format = u"Wrong type of instruction argument (XMIV:%ld)";
        withName = false;
    } else if (code == mivRC::BAD_SYNTAX) {
        format = u"Syntax error (XMIV:%ld)";
        withName = false;
    } else if ((code >= 0x00030105 && code <= 0x0003010E) || code == mivRC::BS_RES_WRD) {
        format = u"Syntax error (XMIV:%ld): %s";
    } else if (code >= 0x00030120 && code <= 0x00030136) {
        format = u"Bad argument type (XMIV:%ld): %s";
    } else {
        return false;
    }
    // Only the low 16 bits are shown: BAD_STRING, 0x00030023, gives "Syntax error (MIV:35):
    // BAD_STRING".
    const int32_t number = static_cast<int32_t>(code & 0xFFFFu);
    out = withName ? plat::String::Format(format, number, mivResultCodeName(code))
                   : plat::String::Format(format, number);
    return true;
}
