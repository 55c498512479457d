// The texts of the XMIV translator: token table, word lists, patterns and
// templates (see TranslatorPatterns.h).
#include "engine/TranslatorPatterns.h"

// Rows of the token table. The texts ending in ¤ stand for the keyword nodes
// (code 101) that the passes make; a pattern literal found in this table
// matches by token code and value, never by a name's text.
const mivTokenTableRow mivTokenTableRows[42] = {
    {u"((", 100u << 16 | 1},   {u"))", 100u << 16 | 2},  {u":=", 20u << 16 | 1},
    {u":-", 20u << 16 | 2},    {u"(", 37u << 16 | 1},    {u")", 37u << 16 | 2},
    {u";", 38u << 16 | 0},     {u",", 39u << 16 | 0},    {u"=", 21u << 16 | 6},
    {u"!=", 21u << 16 | 7},    {u"<", 21u << 16 | 8},    {u"<=", 21u << 16 | 9},
    {u">", 21u << 16 | 10},    {u">=", 21u << 16 | 11},  {u"@=¤", 101u << 16 | 34},
    {u"+=¤", 101u << 16 | 35}, {u"-=¤", 101u << 16 | 36}, {u"*=¤", 101u << 16 | 37},
    {u"/=¤", 101u << 16 | 38}, {u"and=¤", 101u << 16 | 39}, {u"or=¤", 101u << 16 | 40},
    {u"{", 36u << 16 | 1},     {u"}", 36u << 16 | 2},    {u"[", 35u << 16 | 1},
    {u"]", 35u << 16 | 2},     {u".¤", 101u << 16 | 4},  {u"$¤", 101u << 16 | 5},
    {u"$$¤", 101u << 16 | 6},  {u"fnt:¤", 101u << 16 | 3}, {u"%¤", 101u << 16 | 7},
    {u"|¤", 101u << 16 | 1},   {u"#¤", 101u << 16 | 9},  {u"#*¤", 101u << 16 | 10},
    {u"endif¤", 101u << 16 | 16}, {u"endwhen¤", 101u << 16 | 17}, {u"++¤", 101u << 16 | 47},
    {u"--¤", 101u << 16 | 48}, {u"~¤", 101u << 16 | 11}, {u"@¤", 101u << 16 | 12},
    {u"if¤", 101u << 16 | 13}, {u"when¤", 101u << 16 | 14},
    {nullptr, 0},
};

const char16_t* const mivExcludedIdentifierWords[21] = {
    u"if",   u"then",   u"else", u"endif", u"when", u"is",     u"endwhen",
    u"do",   u"repeat", u"from", u"to",    u"step", u"with",   u"of",
    u"while", u"exitdo", u"exitdo_if", u"donext", u"donext_if", u"void", nullptr,
};

const char16_t* const mivReservedWords[23] = {
    u"data:", u"fnt:", u"exitdo_if", u"exitdo", u"donext_if", u"donext", u"if", u"endif",
    u"when",  u"endwhen", u"then",   u"else",   u"do",        u"is",     u"repeat", u"from",
    u"to",    u"step", u"with",      u"of",     u"while",     u"void",   nullptr,
};

namespace {

struct TextRow {
    mivXT id;
    const char16_t* text;
};

constexpr TextRow kTexts[] = {
    {mivXT::AssignmentOperators, u"[“:-”“:=”“+=”“-=”“*=”“/=”“and=”“or=”“@=”]"}, // pass 2: an assignment of any kind
    {mivXT::PathTarget, u"P[{VP“.”}{[VI]P“#”PVP“.”}{“#*”PVP“.”}{“)”<“#”PVP“.”}]"}, // pass 2: the target is the last step of a path
    {mivXT::OpenBlock, u"{"},
    {mivXT::ValueIsCharAccess, u"N>“#”O"}, // pass 2
    {mivXT::PathAssignNop, u"MP;CN;}NL"}, // pass 2, names ("nop")
    {mivXT::PathAssignClose, u";}NL"}, // pass 2
    {mivXT::VoidNotAssigned, u"N~[“:=”“:-”]"}, // pass 3
    {mivXT::Keyword, u"R"}, // passes 3, 5, 6, 15, 16
    {mivXT::Size, u"(RS)NL"}, // pass 4
    {mivXT::IncDecNotAfterPath, u"P<~“.”"}, // passes 5, 6
    {mivXT::GroupBeforeKeyword, u"PB(OR)NL"}, // passes 5, 6, 22, 23
    {mivXT::GroupFollowing, u"(RNF)NLON"}, // passes 7, 14
    {mivXT::FunctionDefinition, u"(RN>F)NLON"}, // pass 8
    {mivXT::Dot1Pattern, u"P“)”<“$”P<~“.”OP"}, // pass 9: call followed by a path
    {mivXT::Dot1Template, u"PP<MR(PLOP"},
    {mivXT::Dot2Pattern, u"P<“%”P“)”<“$”P<~“.”OP"}, // pass 9: element of a call's result followed by a path
    {mivXT::Dot2Template, u"PP<RP<PB(PLOP"},
    {mivXT::Dot3Pattern, u"P<“%”P<~“.”OP"}, // pass 9: element access followed by a path
    {mivXT::Dot3Template, u"PP<MR(PLOP"},
    {mivXT::Dot4Pattern, u"NV(N“.”NV)N“$”N“(”F"}, // pass 9: path ending in a call
    {mivXT::Dot4Template, u"RPB(PLFP<RP<"},
    {mivXT::Dot5Pattern, u"N(VN“.”N)N[“++¤”“--¤”]"}, // pass 9: path ending in ++ or --
    {mivXT::Dot5Template, u"RPB(PLF"},
    {mivXT::Dot6Pattern, u"N(VN“.”N)F"}, // pass 9: plain path
    {mivXT::Dot6Template, u"RPB(PLFP<"},
    {mivXT::GroupOperands, u"M(RN>F)NLON>"}, // passes 10, 11, 12
    {mivXT::ElementNotAssigned, u"N>~[“:=”“+=”]"}, // pass 11
    {mivXT::CharNotAssigned, u"N>~“:=”"}, // pass 12
    {mivXT::LastCharNotAssigned, u"N~“:=”"}, // pass 13
    {mivXT::GroupLastChar, u"M(RNF)NLON"}, // pass 13
    {mivXT::GroupUpToSearch, u"(RSP)NLN"}, // pass 16
    {mivXT::GroupConditional, u"(RNSR)NLO"}, // passes 17, 18
    {mivXT::DoShape, u"N[{“repeat”N[{~“{”>}*]}{[V“with”“while”][{VN[{“from”N>}*][{“to”N>}*][{“step”N>}*]}*][{“with”N>“of”N>}*][{“while”N[{“not”N}*]>}*]}*]“{”F"}, // pass 19
    {mivXT::DoOpen, u"(R"}, // pass 19
    {mivXT::DoClose, u")NL"}, // pass 19
    {mivXT::GroupInsertion, u"PB(ORN>)NL"}, // passes 20, 21, 24, 25
    {mivXT::TargetNotElement, u"P<~“%”"}, // pass 23
    {mivXT::AssignedNext, u"N>“:=”"}, // passes 24, 27
    {mivXT::GroupLastCharAssign, u"PB(ORN)NL"}, // pass 26
    {mivXT::CheckSizeArgument, u"N~“|”"}, // pass 27, code 1
    {mivXT::CheckSizeShape, u"N(~[ID“;”“,”“|”]>)“|”"}, // code 1
    {mivXT::CheckData, u"N“{”"}, // code 2
    {mivXT::CheckFunction, u"N“(”(NV)N“)”N“{”"}, // code 3
    {mivXT::CheckPath, u"P[V“))”“)”]NN(VN“.”N)[“{”{VN~{[“++¤”“--¤”]N“))”N“.¤”}P}{“((”N~[“|¤”“~¤”]}]"}, // code 4
    {mivXT::CheckCall, u"NVN“(”"}, // code 5
    {mivXT::CheckElement, u"N[V{“[”F}{“{”F}{“((”N[“$¤”“%¤”{>“.¤”PB}]PF}{“(”F}]N[V{“[”F}{“((”N“$¤”PF}{“(”F}]"}, // code 7
    {mivXT::CheckCallElement, u"PB{“((”N“$¤”PF}NN[V{“[”F}{“((”N“$¤”PF}{“(”F}]"}, // code 8
    {mivXT::CheckChar, u"N[VT{“((”N[“$¤”“%¤”{>“.¤”PB}]PF}]N[IV{“((”N[“$¤”“|¤”“%¤”{>“.¤”PB}]PF}{“(”F}]"}, // code 9
    {mivXT::CheckLastChar, u"N[VT{“((”N[“$¤”“%¤”{>“.¤”PB}]PF}]"}, // code 10
    {mivXT::CheckNeg, u"N[VID{“((”N[“$¤”“|¤”“%¤”{>“.¤”PB}]PF}{“(”F}]"}, // code 11
    {mivXT::CheckIf, u"N[{“not”N}*]{~“endif¤”>“then”}ON([{“not”N}*][VI{“(”F}{“{”F}{“((”N[“$¤”“%¤”{>“.¤”PB}]PF}]N“then”N{“{”F}N)[{“else”N{“{”F}N}*]“endif¤”"}, // code 13
    {mivXT::CheckWhen, u"N>[“is”“=”“!=”“<”“>”“<=”“>=”]N~“endwhen¤”(~[“else”“endwhen¤”]>“then”N{“{”F}N)[{“else”N{“{”F}N}*]“endwhen¤”"}, // code 14
    {mivXT::CheckDo, u"N[{“repeat”N[{[IV{“((”N[“|¤”“$¤”“%¤”“~¤”{>“.¤”PB}]PF}{“(”F}{“((”N[“if¤”“when¤”]PF}]N}*]}{[{VN[{“from”N[IV{“((”N[“|¤”“$¤”“%¤”“~¤”{>“.¤”PB}]PF}{“(”F}{“{”F}{“((”N[“if¤”“when¤”]PF}]N}*][{“to”N[VI{“((”N[“|¤”“$¤”“%¤”“~¤”{>“.¤”PB}]PF}{“(”F}{“{”F}{“((”N[“if¤”“when¤”]PF}]N}*][{“step”N[IV{“((”N[“|¤”“$¤”“%¤”“~¤”{>“.¤”PB}]PF}{“(”F}{“{”F}{“((”N[“if¤”“when¤”]PF}]N}*]}*][{“with”NVN“of”N[V{“((”N[“$¤”“%¤”{>“.¤”PB}]PF}{“[”F}{“(”F}{“{”F}{“((”N[“if¤”“when¤”]PF}]N}*][{“while”N[{“not”N}*][VI{“(”F}{“{”F}{“((”N[“$¤”“%¤”{>“.¤”PB}]PF}{“((”N[“if¤”“when¤”]PF}]N}*]}]“{”>“))”"}, // code 15
    {mivXT::CheckExit, u"N“;”"}, // codes 28, 30
    {mivXT::CheckExitIf, u"N[{“not”N}*][VI{“(”F}{“{”F}{“((”N[“$¤”“%¤”{>“.¤”PB}]PF}]"}, // codes 29, 31
    {mivXT::CheckInsertion, u"PB[V{“((”N[“$¤”“%¤”{>“.¤”PB}]PF}{“[”F}{“(”F}{“{”F}{“((”N[“if¤”“when¤”]PF}]NN[V{“[”F}{“((”N“$¤”PF}{“(”F}]"}, // codes 32, 33, 43, 46
    {mivXT::AppendedNext, u"N>“+=”"}, // code 46
    {mivXT::CheckTarget, u"PV"}, // codes 34 to 40, 45, 47, 48
    {mivXT::CheckSequence, u"PB[V{“((”N[“$¤”“%¤”{>“.¤”PB}]PF}{“[”F}{“(”F}{“{”F}{“((”N[“if¤”“when¤”]PF}]"}, // codes 41, 42
    {mivXT::CheckCharAssign, u"PVNN[IV{“((”N[“$¤”“|¤”]PF}{“(”F}]"}, // code 44
    {mivXT::LastCharAssignedNext, u"N“:=”"}, // code 45
    {mivXT::GenSize, u"CPFPDO"}, // pass 28, code 1
    {mivXT::GenReplace, u"C"}, // codes 2, 3, 7, 9, 11, 12, 13, 14, 15, 28 to 31, 49
    {mivXT::GenCall, u"CNNFDONNDO"}, // code 5
    {mivXT::GenMoveReplace, u"MC"}, // codes 4, 8, 41, 42
    {mivXT::GenLastChar, u"CNF;?O"}, // code 10
    {mivXT::GenMoveReplaceDrop, u"MCN>>DO"}, // codes 32, 33, 43
    {mivXT::GenDupl, u"AC"}, // code 34
    {mivXT::GenAdd, u"AC;C;C"}, // code 35
    {mivXT::GenOperate, u"AC;C"}, // codes 36 to 40
    {mivXT::GenCharAssign, u"MCN`>>DO"}, // code 44
    {mivXT::GenLastCharAssign, u"MCN`N?"}, // code 45
    {mivXT::GenElmAppend, u"MCN>>CO"}, // code 46
    {mivXT::GenLabelAfter, u"MCN`"}, // codes 47, 48
    {mivXT::GenFntBrackets, u"N[F]NLBNDPFPD"}, // code 3
    {mivXT::GenFntParameter, u"T;,"}, // code 3
    {mivXT::GenPathSteps, u"N(VN“.”N)"}, // code 4
    {mivXT::GenPathAfterStep, u"VN"}, // code 4
    {mivXT::GenPathIsCall, u"“$$¤”"}, // code 4
    {mivXT::GenPathIsInc, u"“++¤”"}, // code 4
    {mivXT::GenPathIsDec, u"“--¤”"}, // code 4
    {mivXT::GenPathCall, u";}NNFDONNNDOMC{PL"}, // code 4
    {mivXT::GenPathIncDec, u";}PP`{NMCPL"}, // code 4
    {mivXT::GenQuote, u"`"}, // code 4, statement preparation
    {mivXT::GenPathStep, u"`N,"}, // code 4
    {mivXT::GenPathOpen, u"N[PPMC"}, // code 4
    {mivXT::GenPathClose, u"PDP]NL"}, // code 4
    {mivXT::GenCondClose, u"CPFP]D"}, // codes 13, 14
    {mivXT::GenCondNotPattern, u"*(~[“not”“]”]>)“not”"}, // code 13
    {mivXT::GenCondNot, u"{NF;}NL"}, // codes 13, 15
    {mivXT::GenCondRestPattern, u"*(“{”>)~“]”"}, // code 13
    {mivXT::GenCondBlock, u"{F;}NL"}, // codes 13, 14, 15
    {mivXT::GenCondComma, u"P;,N"}, // codes 13, 14
    {mivXT::GenCondOpen, u"N[PL"}, // codes 13, 14
    {mivXT::GenWhenKeysPattern, u"*([IDT“{”]>)~“]”"}, // code 14
    {mivXT::GenRepeat, u"“repeat”N"}, // code 15
    {mivXT::GenRepeatNull, u"P;?N"}, // code 15
    {mivXT::GenFrom, u"“from”N"}, // code 15
    {mivXT::GenTo, u"“to”N"}, // code 15
    {mivXT::GenStep, u"“step”N"}, // code 15
    {mivXT::GenWith, u"“with”N"}, // code 15
    {mivXT::GenWhile, u"“while”N"}, // code 15
    {mivXT::GenVariableLabel, u"`N"}, // code 15
    {mivXT::GenWithVariable, u"`ND>"}, // code 15
    {mivXT::IsName, u"V"}, // codes 4, 15
    {mivXT::IsBlock, u"“{”"}, // code 4
    {mivXT::PrepDefer, u"P;CN"}, // statement preparation, names ("@:Defr"); also quoting a label
    {mivXT::PrepEndsBlock, u"N“}”BN~[“;”“,”]"}, // statement preparation
    {mivXT::PrepRemove, u"DP"}, // statement preparation
    {mivXT::PrepComma, u","}, // statement preparation
    {mivXT::PrepPlainSequence, u"N(~[V“]”]~{“[”~@}[{“(”N}{>}])“]”"}, // statement preparation
    {mivXT::PrepQuoteSequence, u"{;,PFP;,N}`NLBN`PF"}, // statement preparation
    {mivXT::PrepUnquoted, u"[{VN[“:=”“:-”]P}“@:_ExitDoIf”“@:_DoNextIf”“@:_ExitDo”“@:_DoNext”“@:FntDef”]"}, // statement preparation
};

constexpr bool RowsInOrder() {
    int32_t i = 0;
    for (const TextRow& row : kTexts) {
        if (static_cast<int32_t>(row.id) != i++) return false;
    }
    return i == static_cast<int32_t>(mivXT::Count);
}
static_assert(RowsInOrder(), "the text table must list every id once, in order");

}  // namespace

const char16_t* mivTranslatorText(mivXT id) noexcept {
    const auto i = static_cast<uint32_t>(id);
    return i < static_cast<uint32_t>(mivXT::Count) ? kTexts[i].text : u"";
}
