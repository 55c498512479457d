// The texts that drive the XMIV translator: its token table, the two word
// lists, and every token pattern and rewrite template the passes use.
//
// Patterns and templates are little programs of single-character elements
// that mivTranslator::MatchPattern and mivTranslator::Rewrite interpret
// directly, each time they are used. They are kept here, in one table, as
// UTF-16 literals: “ and ” (U+201C, U+201D) quote a literal, ¤ (U+00A4) ends
// the texts of the token-table rows that stand for keyword nodes.
#pragma once

#include <cstdint>
#include <string_view>

// One row of the token table: a text and its 32-bit code,
// token code << 16 | token value.
struct mivTokenTableRow {
    const char16_t* text;
    uint32_t code;
};

// The 41 rows, in order, followed by a null row.
extern const mivTokenTableRow mivTokenTableRows[42];
inline constexpr int32_t mivTokenTableRowCount = 41;

// The token code and value of a row's code.
inline constexpr uint16_t mivTokenCodeOf(uint32_t rowCode) { return static_cast<uint16_t>(rowCode >> 16); }
inline constexpr uint16_t mivTokenValueOf(uint32_t rowCode) { return static_cast<uint16_t>(rowCode & 0xFFFF); }

// The words that are no identifiers (20) and the reserved words (22), each
// followed by a null entry.
extern const char16_t* const mivExcludedIdentifierWords[21];
extern const char16_t* const mivReservedWords[23];

// Identifiers of the pattern and template texts, in table order.
enum class mivXT : int32_t {
    AssignmentOperators,
    PathTarget,
    OpenBlock,
    ValueIsCharAccess,
    PathAssignNop,
    PathAssignClose,
    VoidNotAssigned,
    Keyword,
    Size,
    IncDecNotAfterPath,
    GroupBeforeKeyword,
    GroupFollowing,
    FunctionDefinition,
    Dot1Pattern,
    Dot1Template,
    Dot2Pattern,
    Dot2Template,
    Dot3Pattern,
    Dot3Template,
    Dot4Pattern,
    Dot4Template,
    Dot5Pattern,
    Dot5Template,
    Dot6Pattern,
    Dot6Template,
    GroupOperands,
    ElementNotAssigned,
    CharNotAssigned,
    LastCharNotAssigned,
    GroupLastChar,
    GroupUpToSearch,
    GroupConditional,
    DoShape,
    DoOpen,
    DoClose,
    GroupInsertion,
    TargetNotElement,
    AssignedNext,
    GroupLastCharAssign,
    CheckSizeArgument,
    CheckSizeShape,
    CheckData,
    CheckFunction,
    CheckPath,
    CheckCall,
    CheckElement,
    CheckCallElement,
    CheckChar,
    CheckLastChar,
    CheckNeg,
    CheckIf,
    CheckWhen,
    CheckDo,
    CheckExit,
    CheckExitIf,
    CheckInsertion,
    AppendedNext,
    CheckTarget,
    CheckSequence,
    CheckCharAssign,
    LastCharAssignedNext,
    GenSize,
    GenReplace,
    GenCall,
    GenMoveReplace,
    GenLastChar,
    GenMoveReplaceDrop,
    GenDupl,
    GenAdd,
    GenOperate,
    GenCharAssign,
    GenLastCharAssign,
    GenElmAppend,
    GenLabelAfter,
    GenFntBrackets,
    GenFntParameter,
    GenPathSteps,
    GenPathAfterStep,
    GenPathIsCall,
    GenPathIsInc,
    GenPathIsDec,
    GenPathCall,
    GenPathIncDec,
    GenQuote,
    GenPathStep,
    GenPathOpen,
    GenPathClose,
    GenCondClose,
    GenCondNotPattern,
    GenCondNot,
    GenCondRestPattern,
    GenCondBlock,
    GenCondComma,
    GenCondOpen,
    GenWhenKeysPattern,
    GenRepeat,
    GenRepeatNull,
    GenFrom,
    GenTo,
    GenStep,
    GenWith,
    GenWhile,
    GenVariableLabel,
    GenWithVariable,
    IsName,
    IsBlock,
    PrepDefer,
    PrepEndsBlock,
    PrepRemove,
    PrepComma,
    PrepPlainSequence,
    PrepQuoteSequence,
    PrepUnquoted,
    Count
};

// The text of a pattern or template.
const char16_t* mivTranslatorText(mivXT id) noexcept;
