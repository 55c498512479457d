#include "engine/ResultCodes.h"

const char16_t* mivResultCodeNameOrNull(mivResult code) noexcept {
    switch (code) {
    case mivRC::SUCCESS: return u"SUCCESS";
    case mivRC::UNDEFINED_CUST: return u"UNDEFINED_CUST";
    case mivRC::EMPTY_STACK: return u"EMPTY_STACK";
    case mivRC::FEW_STACK_ARGS: return u"FEW_STACK_ARGS";
    case mivRC::BAD_OBJ_TYPE: return u"BAD_OBJ_TYPE";
    case mivRC::BAD_OBJ_VAL: return u"BAD_OBJ_VAL";
    case mivRC::NO_DICT_ITEM: return u"NO_DICT_ITEM";
    case mivRC::FEW_SEQ_ELMS: return u"FEW_SEQ_ELMS";
    case mivRC::GENERAL_ERR: return u"GENERAL_ERR";
    case mivRC::BAD_MARK_VAL: return u"BAD_MARK_VAL";
    case mivRC::BAD_INT: return u"BAD_INT";
    case mivRC::BAD_DEC: return u"BAD_DEC";
    case mivRC::BAD_STRING: return u"BAD_STRING";
    case mivRC::BAD_MEM_VAL: return u"BAD_MEM_VAL";
    case mivRC::BAD_LABEL: return u"BAD_LABEL";
    case mivRC::BAD_OPR: return u"BAD_OPR";
    case mivRC::BAD_CMD: return u"BAD_CMD";
    case mivRC::BAD_INSTR: return u"BAD_INSTR";
    case mivRC::BAD_PPNAME: return u"BAD_PPNAME";
    case mivRC::UNDEF_PPNAME: return u"UNDEF_PPNAME";
    case mivRC::UNEXPECTED_TOK: return u"UNEXPECTED_TOK";
    case mivRC::UNEXPECTED_PREV_TOK: return u"UNEXPECTED_PREV_TOK";
    case mivRC::BAD_END_SEQ_BRAK: return u"BAD_END_SEQ_BRAK";
    case mivRC::BAD_END_PROC_BRAK: return u"BAD_END_PROC_BRAK";
    case mivRC::BAD_END_OPR_BRAK: return u"BAD_END_OPR_BRAK";
    case mivRC::BAD_PP_OPR: return u"BAD_PP_OPR";
    case mivRC::EXPECTED_OPEN_BRAK: return u"EXPECTED_OPEN_BRAK";
    case mivRC::EXPECTED_CLOSE_BRAK: return u"EXPECTED_CLOSE_BRAK";
    case mivRC::BAD_PP_OPERAND_NUM: return u"BAD_PP_OPERAND_NUM";
    case mivRC::NO_PP_THEN: return u"NO_PP_THEN";
    case mivRC::BAD_PP_COMMAND: return u"BAD_PP_COMMAND";
    case mivRC::BAD_PP_THEN: return u"BAD_PP_THEN";
    case mivRC::UNEXPECTED_ELSE: return u"UNEXPECTED_ELSE";
    case mivRC::UNEXPECTED_ELSEDEF: return u"UNEXPECTED_ELSEDEF";
    case mivRC::TOO_MANY_ENDIF: return u"TOO_MANY_ENDIF";
    case mivRC::MISSING_ENDIF: return u"MISSING_ENDIF";
    case mivRC::UNEXPECTED_THEN: return u"UNEXPECTED_THEN";
    case mivRC::EXPECTED_THEN: return u"EXPECTED_THEN";
    case mivRC::NOT_A_CMD: return u"NOT_A_CMD";
    case mivRC::NOT_A_CMD_LBL: return u"NOT_A_CMD_LBL";
    case mivRC::NOT_AN_OPR: return u"NOT_AN_OPR";
    case mivRC::NOT_AN_OPR_LBL: return u"NOT_AN_OPR_LBL";
    case mivRC::BAD_TERM_TOK: return u"BAD_TERM_TOK";
    case mivRC::BAD_COMMA_SCOPE: return u"BAD_COMMA_SCOPE";
    case mivRC::BAD_SEMICOLON_SCOPE: return u"BAD_SEMICOLON_SCOPE";
    case mivRC::BAD_COMMA_POS: return u"BAD_COMMA_POS";
    case mivRC::DUPL_COMMA: return u"DUPL_COMMA";
    case mivRC::INVALID_LABEL: return u"INVALID_LABEL";
    case mivRC::MISMATCHED_BRAKS: return u"MISMATCHED_BRAKS";
    case mivRC::MISSING_ARG: return u"MISSING_ARG";
    case mivRC::BAD_ARG: return u"BAD_ARG";
    case mivRC::BAD_SYNTAX: return u"BAD_SYNTAX";
    case mivRC::BS_DATA: return u"BS_DATA";
    case mivRC::BS_FNT: return u"BS_FNT";
    case mivRC::BS_FNTCALL: return u"BS_FNTCALL";
    case mivRC::BS_IF: return u"BS_IF";
    case mivRC::BS_WHEN: return u"BS_WHEN";
    case mivRC::BS_DO: return u"BS_DO";
    case mivRC::BS_EXITDO_DONEXT: return u"BS_EXITDO_DONEXT";
    case mivRC::BS_SELN: return u"BS_SELN";
    case mivRC::BS_SCASN: return u"BS_SCASN";
    case mivRC::BS_SCLASN: return u"BS_SCLASN";
    case mivRC::BS_RES_WRD: return u"BS_RES_WRD";
    case mivRC::BA_SIZE: return u"BA_SIZE";
    case mivRC::BA_SEACCESS: return u"BA_SEACCESS";
    case mivRC::BA_SCACCESS: return u"BA_SCACCESS";
    case mivRC::BA_SCLACCESS: return u"BA_SCLACCESS";
    case mivRC::BA_NEG: return u"BA_NEG";
    case mivRC::BA_DO: return u"BA_DO";
    case mivRC::BA_EXITDOIF_DONEXTIF: return u"BA_EXITDOIF_DONEXTIF";
    case mivRC::BA_OBJINS: return u"BA_OBJINS";
    case mivRC::BA_SEQINS: return u"BA_SEQINS";
    case mivRC::BA_COPYASN: return u"BA_COPYASN";
    case mivRC::BA_ADDAP: return u"BA_ADDAP";
    case mivRC::BA_SUBAP: return u"BA_SUBAP";
    case mivRC::BA_MULTAP: return u"BA_MULTAP";
    case mivRC::BA_DIVAP: return u"BA_DIVAP";
    case mivRC::BA_ANDAP: return u"BA_ANDAP";
    case mivRC::BA_ORAP: return u"BA_ORAP";
    case mivRC::BA_SEQAP: return u"BA_SEQAP";
    case mivRC::BA_COCOMB: return u"BA_COCOMB";
    case mivRC::BA_SEASN: return u"BA_SEASN";
    case mivRC::BA_SCASN: return u"BA_SCASN";
    case mivRC::BA_SCLASN: return u"BA_SCLASN";
    case mivRC::BA_INC: return u"BA_INC";
    case mivRC::BA_DEC: return u"BA_DEC";
    case mivRC::LIBERR: return u"LIBERR";
    case mivRC::NOT_LIB: return u"NOT_LIB";
    case mivRC::NO_LOADED_LIB: return u"NO_LOADED_LIB";
    case mivRC::NO_LIB_ACCESS: return u"NO_LIB_ACCESS";
    case mivRC::NO_APP_FNT: return u"NO_APP_FNT";
    case mivRC::NO_INCL_FILE: return u"NO_INCL_FILE";
    case mivRC::BAD_INCL_FILE: return u"BAD_INCL_FILE";
    case mivRC::BREAK: return u"BREAK";
    case mivRC::GO_END: return u"GO_END";
    case mivRC::END: return u"END";
    case mivRC::EXIT_APP: return u"EXIT_APP";
    case mivRC::ERR_BREAK: return u"ERR_BREAK";
    case mivRC::DONEXT: return u"DONEXT";
    case mivRC::EXITDO: return u"EXITDO";
    case mivRC::ABORT: return u"ABORT";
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
    const int32_t number = static_cast<int32_t>(code & 0xFFFFu);
    out = withName ? plat::String::Format(format, number, mivResultCodeName(code))
                   : plat::String::Format(format, number);
    return true;
}
