#include "engine/Vocabulary.h"

#include <iterator>

namespace {

// Indexed by code - 1 and code - 100; the tables are constant.
constexpr const char16_t* kOperatorNames[] = {
    u"ADD", u"SUB", u"DIV", u"MULT", u"POWER", u"EQUAL", u"N_EQUAL",
    u"LESS", u"GREAT", u"LESS_EQ", u"GREAT_EQ", u"AND", u"OR", u"COMBINE",
};

constexpr const char16_t* kIntrinsicNames[] = {
    u"START_SEQ",   u"END_SEQ",     u"START_PROC",  u"END_PROC",    u"START_OP",
    u"END_OP",      u"ASN_DICT_ITEM", u"NEW_DICT_ITEM", u"NEW_DICT", u"NEG",
    u"POP",         u"SWAP",        u"DUP_TOP",     u"COPY_TOP",    u"COPY",
    u"COPY_ANY",    u"COPY_REL",    u"ROLL",        u"COUNT",       u"CLEAR",
    u"CNT_TO_MARK", u"GET_TYPE",    u"CUSTOM",      u"ASK_STACK",   u"SET_STACK",
    u"EXEC",        u"IF_THEN",     u"SWITCH",      u"DO_FOR",      u"DO_REPEAT",
    u"DO_LOOPS",    u"DO_WITH",     u"DO_WHILE",    u"DO_UNTIL",    u"BREAK",
    u"GO_END",      u"END",         u"NOT",         u"NEW_APROC_A", u"SET_APROC_A",
    u"NEW_APROC_B", u"SET_APROC_B", u"GET",         u"PUT",         u"SIZE",
    u"TRUNC",       u"SET_CUR_ACT", u"GET_CUR_ACT",
};
static_assert(std::size(kOperatorNames) == mivOp::COMBINE);
static_assert(std::size(kIntrinsicNames) == mivIntrinsic::LAST - mivIntrinsic::FIRST + 1);

constexpr const char16_t* kTypeNames[] = {
    u"NIL", u"INT", u"DEC", u"STR", u"SEQ", u"PROC", u"CMD", u"CMDL", u"CMDI",
    u"OPR", u"OPRL", u"OPRI", u"DICT", u"MARK", u"MEM", u"NULL", u"EXE",
};
static_assert(std::size(kTypeNames) == mivType::LAST_BUILTIN + 1);

constexpr const char16_t* kActionNames[] = {
    u"NOMACT", u"EXINTR", u"EXDICT", u"EXMEBS", u"POBSTK",
    u"POPSTK", u"PDKSTK", u"DESTRY", u"EXCUST",
};
static_assert(std::size(kActionNames) == mivAction::EXCUST + 1);

}  // namespace

const char16_t* mivOperatorName(uint32_t code) noexcept {
    if (code >= mivOp::ADD && code <= mivOp::COMBINE) return kOperatorNames[code - 1];
    if (code >= mivIntrinsic::FIRST && code <= mivIntrinsic::LAST)
        return kIntrinsicNames[code - mivIntrinsic::FIRST];
    return nullptr;
}

const char16_t* mivTypeName(uint32_t type) noexcept {
    return type < std::size(kTypeNames) ? kTypeNames[type] : u"???";
}

const char16_t* mivActionName(uint32_t action) noexcept {
    return action < std::size(kActionNames) ? kActionNames[action] : nullptr;
}
