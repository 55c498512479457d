// Result codes of the MIV engine.
//
// Every engine function and every command answers a 32-bit result code:
//   0            success;
//   0x0003xxxx   errors: they end the current object, are reported once and
//                travel up to the caller of the run entry;
//   0x8003xxxx   control codes (bit 31 set): they end the current object and
//                travel upward without being reported, until a construct
//                consumes them. EXIT_APP is also reported like an error.
// Scripts, custom-command libraries and host applications see the same codes
// and names, so the values are fixed.
#pragma once

#include <cstdint>

#include "platform/String.h"

using mivResult = uint32_t;

// The result codes, one list written once: X(NAME, value). The list is
// expanded into the constants of mivRC and into the name table.

// Success.
#define MIV_RC_SUCCESS(X) \
    X(SUCCESS, 0x00000000)

// General run-time errors.
#define MIV_RC_GENERAL_RUN_TIME_ERRORS(X) \
    X(UNDEFINED_CUST, 0x00030001) \
    X(EMPTY_STACK, 0x00030002) \
    X(FEW_STACK_ARGS, 0x00030003) \
    X(BAD_OBJ_TYPE, 0x00030004) \
    X(BAD_OBJ_VAL, 0x00030005) \
    X(NO_DICT_ITEM, 0x00030006) \
    X(FEW_SEQ_ELMS, 0x00030007) \
    X(GENERAL_ERR, 0x00030008)

// MIV text errors.
#define MIV_RC_MIV_TEXT_ERRORS(X) \
    X(BAD_MARK_VAL, 0x00030020) \
    X(BAD_INT, 0x00030021) \
    X(BAD_DEC, 0x00030022) \
    X(BAD_STRING, 0x00030023) \
    X(BAD_MEM_VAL, 0x00030024) \
    X(BAD_LABEL, 0x00030025) \
    X(BAD_OPR, 0x00030026) \
    X(BAD_CMD, 0x00030027) \
    X(BAD_INSTR, 0x00030028) \
    X(BAD_PPNAME, 0x00030029) \
    X(UNDEF_PPNAME, 0x0003002A) \
    X(UNEXPECTED_TOK, 0x0003002B) \
    X(UNEXPECTED_PREV_TOK, 0x0003002C) \
    X(BAD_END_SEQ_BRAK, 0x0003002D) \
    X(BAD_END_PROC_BRAK, 0x0003002E) \
    X(BAD_END_OPR_BRAK, 0x0003002F) \
    X(BAD_PP_OPR, 0x00030030) \
    X(EXPECTED_OPEN_BRAK, 0x00030031) \
    X(EXPECTED_CLOSE_BRAK, 0x00030032) \
    X(BAD_PP_OPERAND_NUM, 0x00030033) \
    X(NO_PP_THEN, 0x00030034) \
    X(BAD_PP_COMMAND, 0x00030035) \
    X(BAD_PP_THEN, 0x00030036) \
    X(UNEXPECTED_ELSE, 0x00030037) \
    X(UNEXPECTED_ELSEDEF, 0x00030038) \
    X(TOO_MANY_ENDIF, 0x00030039) \
    X(MISSING_ENDIF, 0x0003003A) \
    X(UNEXPECTED_THEN, 0x0003003B) \
    X(EXPECTED_THEN, 0x0003003C) \
    X(NOT_A_CMD, 0x0003003D) \
    X(NOT_A_CMD_LBL, 0x0003003E) \
    X(NOT_AN_OPR, 0x0003003F) \
    X(NOT_AN_OPR_LBL, 0x00030040) \
    X(BAD_TERM_TOK, 0x00030060) \
    X(BAD_COMMA_SCOPE, 0x00030061) \
    X(BAD_SEMICOLON_SCOPE, 0x00030062) \
    X(BAD_COMMA_POS, 0x00030063) \
    X(DUPL_COMMA, 0x00030064) \
    X(INVALID_LABEL, 0x00030065) \
    X(MISMATCHED_BRAKS, 0x00030066)

// XMIV instruction arguments.
#define MIV_RC_XMIV_INSTRUCTION_ARGUMENTS(X) \
    X(MISSING_ARG, 0x00030100) \
    X(BAD_ARG, 0x00030101) \
    X(BAD_SYNTAX, 0x00030102)

// XMIV block syntax.
#define MIV_RC_XMIV_BLOCK_SYNTAX(X) \
    X(BS_DATA, 0x00030105) \
    X(BS_FNT, 0x00030106) \
    X(BS_FNTCALL, 0x00030107) \
    X(BS_IF, 0x00030108) \
    X(BS_WHEN, 0x00030109) \
    X(BS_DO, 0x0003010A) \
    X(BS_EXITDO_DONEXT, 0x0003010B) \
    X(BS_SELN, 0x0003010C) \
    X(BS_SCASN, 0x0003010D) \
    X(BS_SCLASN, 0x0003010E) \
    X(BS_RES_WRD, 0x00030110)

// XMIV argument types.
#define MIV_RC_XMIV_ARGUMENT_TYPES(X) \
    X(BA_SIZE, 0x00030120) \
    X(BA_SEACCESS, 0x00030121) \
    X(BA_SCACCESS, 0x00030122) \
    X(BA_SCLACCESS, 0x00030123) \
    X(BA_NEG, 0x00030124) \
    X(BA_DO, 0x00030125) \
    X(BA_EXITDOIF_DONEXTIF, 0x00030126) \
    X(BA_OBJINS, 0x00030127) \
    X(BA_SEQINS, 0x00030128) \
    X(BA_COPYASN, 0x00030129) \
    X(BA_ADDAP, 0x0003012A) \
    X(BA_SUBAP, 0x0003012B) \
    X(BA_MULTAP, 0x0003012C) \
    X(BA_DIVAP, 0x0003012D) \
    X(BA_ANDAP, 0x0003012E) \
    X(BA_ORAP, 0x0003012F) \
    X(BA_SEQAP, 0x00030130) \
    X(BA_COCOMB, 0x00030131) \
    X(BA_SEASN, 0x00030132) \
    X(BA_SCASN, 0x00030133) \
    X(BA_SCLASN, 0x00030134) \
    X(BA_INC, 0x00030135) \
    X(BA_DEC, 0x00030136)

// Libraries and host.
#define MIV_RC_LIBRARIES_AND_HOST(X) \
    X(LIBERR, 0x00030150) \
    X(NOT_LIB, 0x00030151) \
    X(NO_LOADED_LIB, 0x00030152) \
    X(NO_LIB_ACCESS, 0x00030153) \
    X(NO_APP_FNT, 0x00030154)

// Inclusion files.
#define MIV_RC_INCLUSION_FILES(X) \
    X(NO_INCL_FILE, 0x00030200) \
    X(BAD_INCL_FILE, 0x00030201)

// Control codes.
#define MIV_RC_CONTROL_CODES(X) \
    X(BREAK, 0x80030001) \
    X(GO_END, 0x80030002) \
    X(END, 0x80030003) \
    X(EXIT_APP, 0x80030004) \
    X(ERR_BREAK, 0x80030005) \
    X(DONEXT, 0x8003000A) \
    X(EXITDO, 0x8003000B) \
    X(ABORT, 0x80030010)

#define MIV_RESULT_CODES(X) \
    MIV_RC_SUCCESS(X) \
    MIV_RC_GENERAL_RUN_TIME_ERRORS(X) \
    MIV_RC_MIV_TEXT_ERRORS(X) \
    MIV_RC_XMIV_INSTRUCTION_ARGUMENTS(X) \
    MIV_RC_XMIV_BLOCK_SYNTAX(X) \
    MIV_RC_XMIV_ARGUMENT_TYPES(X) \
    MIV_RC_LIBRARIES_AND_HOST(X) \
    MIV_RC_INCLUSION_FILES(X) \
    MIV_RC_CONTROL_CODES(X)

namespace mivRC {
#define MIV_RESULT_CODE_CONSTANT(name, value) inline constexpr mivResult name = value;
MIV_RESULT_CODES(MIV_RESULT_CODE_CONSTANT)
#undef MIV_RESULT_CODE_CONSTANT
}  // namespace mivRC

// A control code: bit 31 set.
inline constexpr bool mivIsControlCode(mivResult code) { return (code & 0x80000000u) != 0; }
// An error: non-zero with bit 31 clear.
inline constexpr bool mivIsError(mivResult code) { return code != 0 && !mivIsControlCode(code); }
// What the failure report of an execution covers: errors and EXIT_APP.
inline constexpr bool mivIsReported(mivResult code) {
    return mivIsError(code) || code == mivRC::EXIT_APP;
}

// The name of a code from the table above, or null for a code not in it.
// Constant text; nothing is allocated.
const char16_t* mivResultCodeNameOrNull(mivResult code) noexcept;

// The name of a code; a code not in the table gives its value as a signed
// decimal number (0x80030006 gives "-2147287034").
plat::String mivResultCodeName(mivResult code);

// The application-facing message of a compile or run error. Answers true and
// writes `out`, or answers false and leaves `out` unchanged when the code has
// no message here (success, control codes, unknown codes).
bool mivFormatErrorMessage(plat::String& out, mivResult code);
