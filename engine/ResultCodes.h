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

namespace mivRC {

inline constexpr mivResult SUCCESS = 0x00000000;

// General run-time errors.
inline constexpr mivResult UNDEFINED_CUST = 0x00030001;
inline constexpr mivResult EMPTY_STACK = 0x00030002;
inline constexpr mivResult FEW_STACK_ARGS = 0x00030003;
inline constexpr mivResult BAD_OBJ_TYPE = 0x00030004;
inline constexpr mivResult BAD_OBJ_VAL = 0x00030005;
inline constexpr mivResult NO_DICT_ITEM = 0x00030006;
inline constexpr mivResult FEW_SEQ_ELMS = 0x00030007;
inline constexpr mivResult GENERAL_ERR = 0x00030008;

// MIV text errors.
inline constexpr mivResult BAD_MARK_VAL = 0x00030020;
inline constexpr mivResult BAD_INT = 0x00030021;
inline constexpr mivResult BAD_DEC = 0x00030022;
inline constexpr mivResult BAD_STRING = 0x00030023;
inline constexpr mivResult BAD_MEM_VAL = 0x00030024;
inline constexpr mivResult BAD_LABEL = 0x00030025;
inline constexpr mivResult BAD_OPR = 0x00030026;
inline constexpr mivResult BAD_CMD = 0x00030027;
inline constexpr mivResult BAD_INSTR = 0x00030028;
inline constexpr mivResult BAD_PPNAME = 0x00030029;
inline constexpr mivResult UNDEF_PPNAME = 0x0003002A;
inline constexpr mivResult UNEXPECTED_TOK = 0x0003002B;
inline constexpr mivResult UNEXPECTED_PREV_TOK = 0x0003002C;
inline constexpr mivResult BAD_END_SEQ_BRAK = 0x0003002D;
inline constexpr mivResult BAD_END_PROC_BRAK = 0x0003002E;
inline constexpr mivResult BAD_END_OPR_BRAK = 0x0003002F;
inline constexpr mivResult BAD_PP_OPR = 0x00030030;
inline constexpr mivResult EXPECTED_OPEN_BRAK = 0x00030031;
inline constexpr mivResult EXPECTED_CLOSE_BRAK = 0x00030032;
inline constexpr mivResult BAD_PP_OPERAND_NUM = 0x00030033;
inline constexpr mivResult NO_PP_THEN = 0x00030034;
inline constexpr mivResult BAD_PP_COMMAND = 0x00030035;
inline constexpr mivResult BAD_PP_THEN = 0x00030036;
inline constexpr mivResult UNEXPECTED_ELSE = 0x00030037;
inline constexpr mivResult UNEXPECTED_ELSEDEF = 0x00030038;
inline constexpr mivResult TOO_MANY_ENDIF = 0x00030039;
inline constexpr mivResult MISSING_ENDIF = 0x0003003A;
inline constexpr mivResult UNEXPECTED_THEN = 0x0003003B;
inline constexpr mivResult EXPECTED_THEN = 0x0003003C;
inline constexpr mivResult NOT_A_CMD = 0x0003003D;
inline constexpr mivResult NOT_A_CMD_LBL = 0x0003003E;
inline constexpr mivResult NOT_AN_OPR = 0x0003003F;
inline constexpr mivResult NOT_AN_OPR_LBL = 0x00030040;
inline constexpr mivResult BAD_TERM_TOK = 0x00030060;
inline constexpr mivResult BAD_COMMA_SCOPE = 0x00030061;
inline constexpr mivResult BAD_SEMICOLON_SCOPE = 0x00030062;
inline constexpr mivResult BAD_COMMA_POS = 0x00030063;
inline constexpr mivResult DUPL_COMMA = 0x00030064;
inline constexpr mivResult INVALID_LABEL = 0x00030065;
inline constexpr mivResult MISMATCHED_BRAKS = 0x00030066;

// XMIV instruction arguments.
inline constexpr mivResult MISSING_ARG = 0x00030100;
inline constexpr mivResult BAD_ARG = 0x00030101;
inline constexpr mivResult BAD_SYNTAX = 0x00030102;

// XMIV block syntax.
inline constexpr mivResult BS_DATA = 0x00030105;
inline constexpr mivResult BS_FNT = 0x00030106;
inline constexpr mivResult BS_FNTCALL = 0x00030107;
inline constexpr mivResult BS_IF = 0x00030108;
inline constexpr mivResult BS_WHEN = 0x00030109;
inline constexpr mivResult BS_DO = 0x0003010A;
inline constexpr mivResult BS_EXITDO_DONEXT = 0x0003010B;
inline constexpr mivResult BS_SELN = 0x0003010C;
inline constexpr mivResult BS_SCASN = 0x0003010D;
inline constexpr mivResult BS_SCLASN = 0x0003010E;
inline constexpr mivResult BS_RES_WRD = 0x00030110;

// XMIV argument types.
inline constexpr mivResult BA_SIZE = 0x00030120;
inline constexpr mivResult BA_SEACCESS = 0x00030121;
inline constexpr mivResult BA_SCACCESS = 0x00030122;
inline constexpr mivResult BA_SCLACCESS = 0x00030123;
inline constexpr mivResult BA_NEG = 0x00030124;
inline constexpr mivResult BA_DO = 0x00030125;
inline constexpr mivResult BA_EXITDOIF_DONEXTIF = 0x00030126;
inline constexpr mivResult BA_OBJINS = 0x00030127;
inline constexpr mivResult BA_SEQINS = 0x00030128;
inline constexpr mivResult BA_COPYASN = 0x00030129;
inline constexpr mivResult BA_ADDAP = 0x0003012A;
inline constexpr mivResult BA_SUBAP = 0x0003012B;
inline constexpr mivResult BA_MULTAP = 0x0003012C;
inline constexpr mivResult BA_DIVAP = 0x0003012D;
inline constexpr mivResult BA_ANDAP = 0x0003012E;
inline constexpr mivResult BA_ORAP = 0x0003012F;
inline constexpr mivResult BA_SEQAP = 0x00030130;
inline constexpr mivResult BA_COCOMB = 0x00030131;
inline constexpr mivResult BA_SEASN = 0x00030132;
inline constexpr mivResult BA_SCASN = 0x00030133;
inline constexpr mivResult BA_SCLASN = 0x00030134;
inline constexpr mivResult BA_INC = 0x00030135;
inline constexpr mivResult BA_DEC = 0x00030136;

// Libraries and host.
inline constexpr mivResult LIBERR = 0x00030150;
inline constexpr mivResult NOT_LIB = 0x00030151;
inline constexpr mivResult NO_LOADED_LIB = 0x00030152;
inline constexpr mivResult NO_LIB_ACCESS = 0x00030153;
inline constexpr mivResult NO_APP_FNT = 0x00030154;

// Inclusion files.
inline constexpr mivResult NO_INCL_FILE = 0x00030200;
inline constexpr mivResult BAD_INCL_FILE = 0x00030201;

// Control codes.
inline constexpr mivResult BREAK = 0x80030001;
inline constexpr mivResult GO_END = 0x80030002;
inline constexpr mivResult END = 0x80030003;
inline constexpr mivResult EXIT_APP = 0x80030004;
inline constexpr mivResult ERR_BREAK = 0x80030005;
inline constexpr mivResult DONEXT = 0x8003000A;
inline constexpr mivResult EXITDO = 0x8003000B;
inline constexpr mivResult ABORT = 0x80030010;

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
