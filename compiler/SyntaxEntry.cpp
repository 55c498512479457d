// Entries of the syntax checker, their comparison and counts, and the names
// and messages of the checker's codes.
#include "compiler/SyntaxEntry.h"

namespace {

// Identifiers of the codes 1000..1067, then 2000..2007.
constexpr const char16_t* kErrorNames[] = {
    u"SYNTX_ERR",       u"SIZE_A_NONE",     u"SIZE_A_BAD",      u"DATA_A_NONE",
    u"FNT_A1_NONE",     u"FNT_AP_BAD",      u"FNT_A2_NONE",     u"FNTCALL_A1_BAD",
    u"FNTCALL_A2_NONE", u"SEACCESS_A1_BAD", u"SEACCESS_A2_BAD", u"SCACCESS_A1_BAD",
    u"SCACCESS_A2_BAD", u"SCLACCESS_A_BAD", u"NEG_A_BAD",       u"IF_A_NONE",
    u"IF_BAD",          u"IF_AC_BAD",       u"IF_B_NONE",       u"IF_E_NONE",
    u"WHEN_BAD",        u"WHEN_B_NONE",     u"WHEN_E_NONE",     u"DO_REPA_BAD",
    u"DOFOR_VAR_BAD",   u"DOFOR_FROMA_BAD", u"DOFOR_TOA_BAD",   u"DOFOR_STEPA_BAD",
    u"DOWITH_VAR_BAD",  u"DOWITH_OF_NONE",  u"DOWITH_OFA_BAD",  u"DOWHILE_A_BAD",
    u"DO_BODY_NONE",    u"EXITDO_SC_NONE",  u"DONEXT_SC_NONE",  u"EXITDOIF_A_BAD",
    u"DONEXTIF_A_BAD",  u"OBJINS_A1_BAD",   u"OBJINS_A2_BAD",   u"OBJINS_ASN_BAD",
    u"SEQINS_A1_BAD",   u"SEQINS_A2_BAD",   u"SEQINS_ASN_BAD",  u"SEASN_A1_BAD",
    u"SEASN_A2_BAD",    u"SEASN_ASN_BAD",   u"SEAP_A1_BAD",     u"SEAP_A2_BAD",
    u"SEAP_ASN_BAD",    u"COPYASN_A_BAD",   u"INC_A_BAD",       u"DEC_A_BAD",
    u"ADDAP_A_BAD",     u"SUBAP_A_BAD",     u"MULTAP_A_BAD",    u"DIVAP_A_BAD",
    u"ANDAP_A_BAD",     u"ORAP_A_BAD",      u"SEQAP_A_BAD",     u"COCOMB_A_BAD",
    u"SCASN_A1_BAD",    u"SCASN_A2_BAD",    u"SCLASN_A_BAD",    u"SCLASN_ASN_BAD",
    u"SELN_A1_BAD",     u"SELN_AML_BAD",    u"VOID_BAD",        u"PAREN_CMS_BAD",
};
// One name for each code 1000..1067. Adding a code without a name fails to compile.
static_assert(sizeof(kErrorNames) / sizeof(kErrorNames[0]) == 68);

constexpr const char16_t* kWarningNames[] = {
    u"SYNTX_WRN",   u"W_STMT_NESC", u"W_SEQ_DUP",   u"W_SEACC_REQ",
    u"W_PROC_CMS",  u"W_PROC_NLSC", u"W_OPEXP_WNO", u"W_OPEXP_WNA",
};
// One name for each code 2000..2007.
static_assert(sizeof(kWarningNames) / sizeof(kWarningNames[0]) == 8);

}  // namespace

// Answers only 0 or 1, never an ordering. start and end are ignored, so two entries with the same
// code on the same line of the same file, at different tokens, compare equal.
int32_t aSyntaxEntryArray::Compare(const aSyntaxEntry& a, const aSyntaxEntry& b) {
    if (a.code != b.code || a.line != b.line) return 1;
    return a.file.CompareNoCase(b.file.View()) == 0 ? 0 : 1;
}

// Linear search, so the first of several equal entries is found.
int32_t aSyntaxEntryArray::Find(const aSyntaxEntry& entry) const {
    for (int32_t i = 0; i < GetCount(); ++i)
        if (Compare(items_[static_cast<size_t>(i)], entry) == 0) return i;
    return -1;
}

// Uses aIsSyntaxError, so engine codes count as errors together with 1000..1999.
int32_t aSyntaxEntryArray::CountKind(bool errors) const {
    int32_t n = 0;
    for (const aSyntaxEntry& e : items_)
        if (aIsSyntaxError(e.code) == errors) ++n;
    return n;
}

// The range tests keep the index inside each table. For example, 1066 reads index 66, "VOID_BAD".
const char16_t* aSyntaxCheckerCodeName(int32_t code) noexcept {
    if (code >= 1000 && code <= 1067) return kErrorNames[code - 1000];
    if (code >= 2000 && code <= 2007) return kWarningNames[code - 2000];
    return nullptr;
}

// Codes 1068..1999 and 2008..2999 have no checker name and take the engine's name.
plat::String aSyntaxCodeName(int32_t code) {
    if (const char16_t* name = aSyntaxCheckerCodeName(code)) return plat::String(name);
    return mivResultCodeName(static_cast<mivResult>(code));
}

bool aFormatSyntaxMessage(plat::String& out, int32_t code) {
    // The 16-bit gate sends, for example, 66536 (low word 1000) to the engine's message instead of
    // the checker's.
    if (code >= 0 && code <= 0xFFFF) {
        if (code >= 1000 && code < 2000) {
            out = plat::String::Format(u"Error (XMIV:%ld): %s", code, aSyntaxCodeName(code));
            return true;
        }
        if (code >= 2000 && code < 3000) {
            out = plat::String::Format(u"Warning (XMIV:%ld): %s", code, aSyntaxCodeName(code));
            return true;
        }
    }
    // Codes outside the checker ranges may answer false here, and out is then left unchanged.
    return mivFormatErrorMessage(out, static_cast<mivResult>(code));
}
