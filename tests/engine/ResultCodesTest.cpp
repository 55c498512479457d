/*
 * Tests for the result-code and vocabulary lookups, checked only through their public functions
 * and against literal tables of expected names and messages. Result codes are 32-bit values:
 * success is zero, ordinary codes sit under 0x00030000 and control codes under 0x80030000. Each
 * test is independent, and the loops wrap checks in SCOPED_TRACE so that a failure reports the
 * code being tested. The two Str overloads turn platform strings and raw UTF-16 pointers into
 * std::u16string so gtest can compare them.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/ResultCodes.h"
#include "engine/Vocabulary.h"

namespace {

// Converts a platform string through ToStd so that EXPECT_EQ compares plain std::u16string values.
std::u16string Str(const plat::String& s) { return s.ToStd(); }
// Maps a null pointer to the text "<null>", so a missing name shows as a readable mismatch instead
// of building a string from null.
std::u16string Str(const char16_t* s) { return s ? std::u16string(s) : std::u16string(u"<null>"); }

// Every code here must resolve to the same name through mivResultCodeName and
// mivResultCodeNameOrNull, because the two lookups must agree on known codes.
TEST(ResultCodes, NamesOfKnownCodes) {
    struct Case {
        mivResult code;
        const char16_t* name;
    };
    const Case cases[] = {
        {0x00000000, u"SUCCESS"},          {0x00030001, u"UNDEFINED_CUST"},
        {0x00030008, u"GENERAL_ERR"},      {0x00030020, u"BAD_MARK_VAL"},
        {0x0003002A, u"UNDEF_PPNAME"},     {0x00030040, u"NOT_AN_OPR_LBL"},
        {0x00030060, u"BAD_TERM_TOK"},     {0x00030066, u"MISMATCHED_BRAKS"},
        {0x00030100, u"MISSING_ARG"},      {0x00030102, u"BAD_SYNTAX"},
        {0x00030105, u"BS_DATA"},          {0x0003010A, u"BS_DO"},
        {0x0003010E, u"BS_SCLASN"},        {0x00030110, u"BS_RES_WRD"},
        {0x00030120, u"BA_SIZE"},          {0x00030126, u"BA_EXITDOIF_DONEXTIF"},
        {0x00030136, u"BA_DEC"},           {0x00030150, u"LIBERR"},
        {0x00030154, u"NO_APP_FNT"},       {0x00030200, u"NO_INCL_FILE"},
        {0x00030201, u"BAD_INCL_FILE"},    {0x80030001, u"BREAK"},
        {0x80030004, u"EXIT_APP"},         {0x80030005, u"ERR_BREAK"},
        {0x8003000A, u"DONEXT"},           {0x8003000B, u"EXITDO"},
        {0x80030010, u"ABORT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Str(mivResultCodeName(c.code)), std::u16string(c.name));
        EXPECT_EQ(Str(mivResultCodeNameOrNull(c.code)), std::u16string(c.name));
    }
}

// Scans low words 0 to 0x300 under both the 0x00030000 and 0x80030000 prefixes. Code 0 is checked
// on its own because low word 0 yields 0x00030000, not zero. The total of 101 only holds if no
// named code lies outside these ranges.
TEST(ResultCodes, TableHasExactly101Codes) {
    int named = 0;
    for (uint32_t low = 0; low <= 0x300; ++low) {
        if (mivResultCodeNameOrNull(0x00030000u | low)) ++named;
        if (mivResultCodeNameOrNull(0x80030000u | low)) ++named;
    }
    if (mivResultCodeNameOrNull(0)) ++named;
    EXPECT_EQ(named, 101);
}

// When no name exists, the raw value is printed as a signed 32-bit decimal. For example,
// 0x80030006 read as int32 is 0x80030006 minus 2^32, which is -2147287034, and 0xFFFFFFFF gives
// -1.
TEST(ResultCodes, UnknownCodesGiveSignedDecimal) {
    EXPECT_EQ(Str(mivResultCodeName(0x80030006)), u"-2147287034");
    EXPECT_EQ(Str(mivResultCodeName(0x00030103)), u"196867");
    EXPECT_EQ(Str(mivResultCodeName(0x00030009)), u"196617");
    EXPECT_EQ(Str(mivResultCodeName(0xFFFFFFFF)), u"-1");
    // Unlike mivResultCodeName, the OrNull variant gives no fallback text and returns null for
    // unnamed codes.
    EXPECT_EQ(mivResultCodeNameOrNull(0x00030103), nullptr);
}

// Shows how the classes split: BREAK is not an error, ABORT is a control code, and GO_END is not
// reported while EXIT_APP and EMPTY_STACK are.
TEST(ResultCodes, Classes) {
    EXPECT_FALSE(mivIsError(mivRC::SUCCESS));
    EXPECT_TRUE(mivIsError(mivRC::BAD_OBJ_TYPE));
    EXPECT_FALSE(mivIsError(mivRC::BREAK));
    EXPECT_TRUE(mivIsControlCode(mivRC::ABORT));
    EXPECT_TRUE(mivIsReported(mivRC::EXIT_APP));
    EXPECT_FALSE(mivIsReported(mivRC::GO_END));
    EXPECT_TRUE(mivIsReported(mivRC::EMPTY_STACK));
}

// The number in parentheses is the code's low word in decimal, for example 0x0003010A gives 266. A
// few codes, such as 0x00030100 to 0x00030102, have a message with no name suffix.
TEST(ResultCodes, ErrorMessages) {
    struct Case {
        mivResult code;
        const char16_t* message;
    };
    const Case cases[] = {
        {0x00030001, u"Syntax error (MIV:1): UNDEFINED_CUST"},
        {0x00030004, u"Syntax error (MIV:4): BAD_OBJ_TYPE"},
        {0x00030006, u"Syntax error (MIV:6): NO_DICT_ITEM"},
        {0x00030020, u"Syntax error (MIV:32): BAD_MARK_VAL"},
        {0x00030040, u"Syntax error (MIV:64): NOT_AN_OPR_LBL"},
        {0x00030066, u"Syntax error (MIV:102): MISMATCHED_BRAKS"},
        {0x00030002, u"XMIV error (MIV:2): EMPTY_STACK"},
        {0x00030008, u"XMIV error (MIV:8): GENERAL_ERR"},
        {0x00030153, u"XMIV error (MIV:339): NO_LIB_ACCESS"},
        {0x00030201, u"XMIV error (MIV:513): BAD_INCL_FILE"},
        {0x00030100, u"Missing instruction argument (XMIV:256)"},
        {0x00030101, u"Wrong type of instruction argument (XMIV:257)"},
        {0x00030102, u"Syntax error (XMIV:258)"},
        {0x0003010A, u"Syntax error (XMIV:266): BS_DO"},
        {0x00030110, u"Syntax error (XMIV:272): BS_RES_WRD"},
        {0x00030120, u"Bad argument type (XMIV:288): BA_SIZE"},
        {0x00030136, u"Bad argument type (XMIV:310): BA_DEC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The output is seeded with "old" so that a full overwrite is proven, not an append.
        plat::String out(u"old");
        EXPECT_TRUE(mivFormatErrorMessage(out, c.code));
        EXPECT_EQ(Str(out), std::u16string(c.message));
    }
}

// Codes with no message make the formatter return false and leave the output untouched. These
// include success, control codes and unnamed gaps such as 0x00030103.
TEST(ResultCodes, CodesWithoutMessageLeaveTextUnchanged) {
    const mivResult codes[] = {0,          0x00030103, 0x00030104, 0x0003010F, 0x00030041,
                               0x00030067, 0x00030137, 0x00030202, 0x80030004, 0x80030001,
                               0x80030010, 0x12345678};
    for (mivResult code : codes) {
        SCOPED_TRACE(code);
        plat::String out(u"unchanged");
        EXPECT_FALSE(mivFormatErrorMessage(out, code));
        EXPECT_EQ(Str(out), u"unchanged");
    }
}

TEST(Vocabulary, OperatorAndIntrinsicNames) {
    EXPECT_EQ(Str(mivOperatorName(1)), u"ADD");
    EXPECT_EQ(Str(mivOperatorName(7)), u"N_EQUAL");
    EXPECT_EQ(Str(mivOperatorName(14)), u"COMBINE");
    EXPECT_EQ(Str(mivOperatorName(100)), u"START_SEQ");
    EXPECT_EQ(Str(mivOperatorName(106)), u"ASN_DICT_ITEM");
    EXPECT_EQ(Str(mivOperatorName(122)), u"CUSTOM");
    EXPECT_EQ(Str(mivOperatorName(134)), u"BREAK");
    EXPECT_EQ(Str(mivOperatorName(147)), u"GET_CUR_ACT");
    // Sampled gaps and range edges must return null. The full count of 62 below confirms that the
    // named operators are sparse within 0 to 299.
    for (uint32_t code : {0u, 15u, 50u, 99u, 148u, 255u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(mivOperatorName(code), nullptr);
    }
    int named = 0;
    for (uint32_t code = 0; code < 300; ++code)
        if (mivOperatorName(code)) ++named;
    EXPECT_EQ(named, 62);
}

TEST(Vocabulary, TypeNames) {
    const char16_t* expected[] = {u"NIL", u"INT",  u"DEC",  u"STR", u"SEQ",  u"PROC",
                                  u"CMD", u"CMDL", u"CMDI", u"OPR", u"OPRL", u"OPRI",
                                  u"DICT", u"MARK", u"MEM", u"NULL", u"EXE"};
    for (uint32_t type = 0; type < 17; ++type) EXPECT_EQ(Str(mivTypeName(type)), expected[type]);
    EXPECT_EQ(Str(mivTypeName(17)), u"???");
    EXPECT_EQ(Str(mivTypeName(255)), u"???");
}

TEST(Vocabulary, ActionNames) {
    const char16_t* expected[] = {u"NOMACT", u"EXINTR", u"EXDICT", u"EXMEBS", u"POBSTK",
                                  u"POPSTK", u"PDKSTK", u"DESTRY", u"EXCUST"};
    for (uint32_t action = 0; action < 9; ++action)
        EXPECT_EQ(Str(mivActionName(action)), expected[action]);
    // Action names end at 8. Unlike mivTypeName, out-of-range actions return null.
    EXPECT_EQ(mivActionName(9), nullptr);
    EXPECT_EQ(mivActionName(255), nullptr);
}

}  // namespace
