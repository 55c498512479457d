// The vocabulary through which the engine names its values: type codes,
// action codes, operator and intrinsic-command codes, and their names.
// The names are part of the language (scripts and libraries see them).
#pragma once

#include <cstdint>

// Each vocabulary is one list, written once: X(NAME, code). The lists are
// expanded into the enums below, into the name tables (the names are the
// identifiers as written) and into the dispatch tables of the engine.

// Type byte of a mivObject. NUL is the type named "NULL" (NULL itself is a
// C macro); types above EXE belong to the custom-type handler.
#define MIV_TYPES(X) \
    X(NIL, 0) X(INT, 1) X(DEC, 2) X(STR, 3) X(SEQ, 4) X(PROC, 5) X(CMD, 6) X(CMDL, 7) \
    X(CMDI, 8) X(OPR, 9) X(OPRL, 10) X(OPRI, 11) X(DICT, 12) X(MARK, 13) X(MEM, 14) \
    X(NUL, 15) X(EXE, 16)

// Action byte of a mivObject: what executing it does.
#define MIV_ACTIONS(X) \
    X(NOMACT, 0) X(EXINTR, 1) X(EXDICT, 2) X(EXMEBS, 3) X(POBSTK, 4) X(POPSTK, 5) \
    X(PDKSTK, 6) X(DESTRY, 7) X(EXCUST, 8)

// Operator codes (value of an OPRI object).
#define MIV_OPERATORS(X) \
    X(ADD, 1) X(SUB, 2) X(DIV, 3) X(MULT, 4) X(POWER, 5) X(EQUAL, 6) X(N_EQUAL, 7) \
    X(LESS, 8) X(GREAT, 9) X(LESS_EQ, 10) X(GREAT_EQ, 11) X(AND, 12) X(OR, 13) \
    X(COMBINE, 14)

// Intrinsic command codes (value of a CMDI object), dense from 100.
#define MIV_INTRINSICS(X) \
    X(START_SEQ, 100) X(END_SEQ, 101) X(START_PROC, 102) X(END_PROC, 103) \
    X(START_OP, 104) X(END_OP, 105) X(ASN_DICT_ITEM, 106) X(NEW_DICT_ITEM, 107) \
    X(NEW_DICT, 108) X(NEG, 109) X(POP, 110) X(SWAP, 111) X(DUP_TOP, 112) \
    X(COPY_TOP, 113) X(COPY, 114) X(COPY_ANY, 115) X(COPY_REL, 116) X(ROLL, 117) \
    X(COUNT, 118) X(CLEAR, 119) X(CNT_TO_MARK, 120) X(GET_TYPE, 121) X(CUSTOM, 122) \
    X(ASK_STACK, 123) X(SET_STACK, 124) X(EXEC, 125) X(IF_THEN, 126) X(SWITCH, 127) \
    X(DO_FOR, 128) X(DO_REPEAT, 129) X(DO_LOOPS, 130) X(DO_WITH, 131) X(DO_WHILE, 132) \
    X(DO_UNTIL, 133) X(BREAK, 134) X(GO_END, 135) X(END, 136) X(NOT, 137) \
    X(NEW_APROC_A, 138) X(SET_APROC_A, 139) X(NEW_APROC_B, 140) X(SET_APROC_B, 141) \
    X(GET, 142) X(PUT, 143) X(SIZE, 144) X(TRUNC, 145) X(SET_CUR_ACT, 146) \
    X(GET_CUR_ACT, 147)

#define MIV_VOCABULARY_ENUMERATOR(name, code) name = code,

namespace mivType {
enum Code : uint8_t { MIV_TYPES(MIV_VOCABULARY_ENUMERATOR) LAST_BUILTIN = EXE };
}  // namespace mivType

namespace mivAction {
enum Code : uint8_t { MIV_ACTIONS(MIV_VOCABULARY_ENUMERATOR) };
}  // namespace mivAction

namespace mivOp {
enum Code : uint32_t { MIV_OPERATORS(MIV_VOCABULARY_ENUMERATOR) };
}  // namespace mivOp

namespace mivIntrinsic {
enum Code : uint32_t { MIV_INTRINSICS(MIV_VOCABULARY_ENUMERATOR) FIRST = START_SEQ, LAST = GET_CUR_ACT };
}  // namespace mivIntrinsic

#undef MIV_VOCABULARY_ENUMERATOR

// Name of an operator (1..14) or intrinsic command (100..147); null for any
// other code. Callers storing it take null as an empty text.
const char16_t* mivOperatorName(uint32_t code) noexcept;

// Name of a type byte; "???" for any value without a name.
const char16_t* mivTypeName(uint32_t type) noexcept;

// Name of an action byte; null for any value without a name.
const char16_t* mivActionName(uint32_t action) noexcept;
