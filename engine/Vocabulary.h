// The vocabulary through which the engine names its values: type codes,
// action codes, operator and intrinsic-command codes, and their names.
// The names are part of the language (scripts and libraries see them).
#pragma once

#include <cstdint>

// Type byte of a mivObject.
namespace mivType {
inline constexpr uint8_t NIL = 0;
inline constexpr uint8_t INT = 1;
inline constexpr uint8_t DEC = 2;
inline constexpr uint8_t STR = 3;
inline constexpr uint8_t SEQ = 4;
inline constexpr uint8_t PROC = 5;
inline constexpr uint8_t CMD = 6;
inline constexpr uint8_t CMDL = 7;
inline constexpr uint8_t CMDI = 8;
inline constexpr uint8_t OPR = 9;
inline constexpr uint8_t OPRL = 10;
inline constexpr uint8_t OPRI = 11;
inline constexpr uint8_t DICT = 12;
inline constexpr uint8_t MARK = 13;
inline constexpr uint8_t MEM = 14;
inline constexpr uint8_t NUL = 15;  // the type named "NULL" (NULL itself is a C macro)
inline constexpr uint8_t EXE = 16;
inline constexpr uint8_t LAST_BUILTIN = 16;  // types above are the custom-type handler's
}  // namespace mivType

// Action byte of a mivObject: what executing it does.
namespace mivAction {
inline constexpr uint8_t NOMACT = 0;
inline constexpr uint8_t EXINTR = 1;
inline constexpr uint8_t EXDICT = 2;
inline constexpr uint8_t EXMEBS = 3;
inline constexpr uint8_t POBSTK = 4;
inline constexpr uint8_t POPSTK = 5;
inline constexpr uint8_t PDKSTK = 6;
inline constexpr uint8_t DESTRY = 7;
inline constexpr uint8_t EXCUST = 8;
}  // namespace mivAction

// Operator codes (value of an OPRI object).
namespace mivOp {
inline constexpr uint32_t ADD = 1;
inline constexpr uint32_t SUB = 2;
inline constexpr uint32_t DIV = 3;
inline constexpr uint32_t MULT = 4;
inline constexpr uint32_t POWER = 5;
inline constexpr uint32_t EQUAL = 6;
inline constexpr uint32_t N_EQUAL = 7;
inline constexpr uint32_t LESS = 8;
inline constexpr uint32_t GREAT = 9;
inline constexpr uint32_t LESS_EQ = 10;
inline constexpr uint32_t GREAT_EQ = 11;
inline constexpr uint32_t AND = 12;
inline constexpr uint32_t OR = 13;
inline constexpr uint32_t COMBINE = 14;
}  // namespace mivOp

// Intrinsic command codes (value of a CMDI object).
namespace mivIntrinsic {
inline constexpr uint32_t START_SEQ = 100;
inline constexpr uint32_t END_SEQ = 101;
inline constexpr uint32_t START_PROC = 102;
inline constexpr uint32_t END_PROC = 103;
inline constexpr uint32_t START_OP = 104;
inline constexpr uint32_t END_OP = 105;
inline constexpr uint32_t ASN_DICT_ITEM = 106;
inline constexpr uint32_t NEW_DICT_ITEM = 107;
inline constexpr uint32_t NEW_DICT = 108;
inline constexpr uint32_t NEG = 109;
inline constexpr uint32_t POP = 110;
inline constexpr uint32_t SWAP = 111;
inline constexpr uint32_t DUP_TOP = 112;
inline constexpr uint32_t COPY_TOP = 113;
inline constexpr uint32_t COPY = 114;
inline constexpr uint32_t COPY_ANY = 115;
inline constexpr uint32_t COPY_REL = 116;
inline constexpr uint32_t ROLL = 117;
inline constexpr uint32_t COUNT = 118;
inline constexpr uint32_t CLEAR = 119;
inline constexpr uint32_t CNT_TO_MARK = 120;
inline constexpr uint32_t GET_TYPE = 121;
inline constexpr uint32_t CUSTOM = 122;
inline constexpr uint32_t ASK_STACK = 123;
inline constexpr uint32_t SET_STACK = 124;
inline constexpr uint32_t EXEC = 125;
inline constexpr uint32_t IF_THEN = 126;
inline constexpr uint32_t SWITCH = 127;
inline constexpr uint32_t DO_FOR = 128;
inline constexpr uint32_t DO_REPEAT = 129;
inline constexpr uint32_t DO_LOOPS = 130;
inline constexpr uint32_t DO_WITH = 131;
inline constexpr uint32_t DO_WHILE = 132;
inline constexpr uint32_t DO_UNTIL = 133;
inline constexpr uint32_t BREAK = 134;
inline constexpr uint32_t GO_END = 135;
inline constexpr uint32_t END = 136;
inline constexpr uint32_t NOT = 137;
inline constexpr uint32_t NEW_APROC_A = 138;
inline constexpr uint32_t SET_APROC_A = 139;
inline constexpr uint32_t NEW_APROC_B = 140;
inline constexpr uint32_t SET_APROC_B = 141;
inline constexpr uint32_t GET = 142;
inline constexpr uint32_t PUT = 143;
inline constexpr uint32_t SIZE = 144;
inline constexpr uint32_t TRUNC = 145;
inline constexpr uint32_t SET_CUR_ACT = 146;
inline constexpr uint32_t GET_CUR_ACT = 147;
inline constexpr uint32_t FIRST = START_SEQ;
inline constexpr uint32_t LAST = GET_CUR_ACT;
}  // namespace mivIntrinsic

// Name of an operator (1..14) or intrinsic command (100..147); null for any
// other code. Callers storing it take null as an empty text.
const char16_t* mivOperatorName(uint32_t code) noexcept;

// Name of a type byte; "???" for any value without a name.
const char16_t* mivTypeName(uint32_t type) noexcept;

// Name of an action byte; null for any value without a name.
const char16_t* mivActionName(uint32_t action) noexcept;
