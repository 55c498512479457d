// The built-in command library: one function per built-in command code.
//
// Each command takes the application interpreter and answers a 32-bit result
// code (0 SUCCESS, an error 0x0003xxxx, or a control code with bit 31 set).
// Its arguments are objects on the interpreter's object stack, popped top
// first; its results are pushed there, the last pushed on top.
//
// The command frame shared by every command:
//   - the first failing step fixes the result; nothing more is popped or
//     pushed after it; popped arguments are never put back;
//   - a pop on an empty stack gives EMPTY_STACK, a wrong type BAD_OBJ_TYPE,
//     a value out of range BAD_OBJ_VAL;
//   - an optional argument is decided by looking at the top object; a NULL
//     in its place means "not given" and is dropped;
//   - while the debugger aborts, pops and pushes answer ABORT and that code
//     is the command's result.
//
// The dispatcher (mivAppInterpreter::ExecuteCustom) reaches every command
// through MIV_BUILTIN_COMMANDS below. Commands not built yet answer
// UNDEFINED_CUST from commands/CommandStubs.cpp; a command family defines
// its functions in its own file and removes their placeholders there.
//
// The dispatcher's own commands (165 and 10274..10300) are served by the
// inline commands (commands/InlineCommands.h); the functions here forward to
// them.
#pragma once

#include <cstdint>

#include "commands/InlineCommands.h"

class mivAppInterpreter;

// The signature of every command function.
using mivCommandFunction = mivResult (*)(mivAppInterpreter&);


// --- Carried out by the dispatcher (commands/InlineCommands.cpp) ---
[[nodiscard]] inline mivResult mivCmdCallHost(mivAppInterpreter& interpreter) {  // 165
    return mivInlineHostCallback(interpreter);
}
[[nodiscard]] inline mivResult mivCmdDoLoop(mivAppInterpreter& interpreter) {  // 10274
    return mivInlineDoLoop(interpreter);
}
[[nodiscard]] inline mivResult mivCmdCloneTop(mivAppInterpreter& interpreter) {  // 10277
    return mivInlineDeepCopy(interpreter);
}
[[nodiscard]] inline mivResult mivCmdStrGetChar(mivAppInterpreter& interpreter) {  // 10279
    return mivInlineCharGet(interpreter);
}
[[nodiscard]] inline mivResult mivCmdSeqGetAtPath(mivAppInterpreter& interpreter) {  // 10280
    return mivInlineElementGet(interpreter);
}
[[nodiscard]] inline mivResult mivCmdSeqInsertAtPath(mivAppInterpreter& interpreter) {  // 10286
    return mivInlineElementInsert(interpreter);
}
[[nodiscard]] inline mivResult mivCmdSeqInsertSeqAtPath(mivAppInterpreter& interpreter) {  // 10287
    return mivInlineSequenceInsert(interpreter);
}
[[nodiscard]] inline mivResult mivCmdStrPutChar(mivAppInterpreter& interpreter) {  // 10289
    return mivInlineCharPut(interpreter);
}
[[nodiscard]] inline mivResult mivCmdSeqPutAtPath(mivAppInterpreter& interpreter) {  // 10290
    return mivInlineElementPut(interpreter);
}
[[nodiscard]] inline mivResult mivCmdSize(mivAppInterpreter& interpreter) {  // 10291
    return mivInlineSize(interpreter);
}
[[nodiscard]] inline mivResult mivCmdDropTop(mivAppInterpreter& interpreter) {  // 10300
    return mivInlineDrop(interpreter);
}

// The code table: X(code, function) for every built-in command, in code
// order. Every code not listed answers UNDEFINED_CUST (codes with bit 31 set
// go to the custom-command library invoker instead).
#define MIV_BUILTIN_COMMANDS(X) \
    X(1u, mivCmdDebugBreak) \
    X(2u, mivCmdSeqInsertSeq) \
    X(3u, mivCmdSeqExtract) \
    X(4u, mivCmdLinkNames) \
    X(5u, mivCmdUnlinkNames) \
    X(6u, mivCmdSleep) \
    X(7u, mivCmdRandom) \
    X(8u, mivCmdMemGetChar) \
    X(9u, mivCmdMemSetChar) \
    X(10u, mivCmdMemGetByte) \
    X(11u, mivCmdMemSetByte) \
    X(12u, mivCmdMemGetInt16) \
    X(13u, mivCmdMemSetInt16) \
    X(14u, mivCmdMemGetInt32) \
    X(15u, mivCmdMemSetInt32) \
    X(16u, mivCmdListUndefinedNames) \
    X(17u, mivCmdReturnCode) \
    X(18u, mivCmdBeep) \
    X(19u, mivCmdRandomize) \
    X(20u, mivCmdRunProcBreakable) \
    X(21u, mivCmdRunProcCatch) \
    X(22u, mivCmdShift) \
    X(23u, mivCmdMemGetFloat) \
    X(24u, mivCmdMemSetFloat) \
    X(25u, mivCmdMemGetDouble) \
    X(26u, mivCmdMemSetDouble) \
    X(30u, mivCmdAbs) \
    X(31u, mivCmdMin) \
    X(32u, mivCmdMax) \
    X(33u, mivCmdSeqSum) \
    X(34u, mivCmdSeqProduct) \
    X(35u, mivCmdSeqAverage) \
    X(36u, mivCmdModulo) \
    X(40u, mivCmdSin) \
    X(41u, mivCmdCos) \
    X(42u, mivCmdTan) \
    X(43u, mivCmdSinh) \
    X(44u, mivCmdCosh) \
    X(45u, mivCmdTanh) \
    X(46u, mivCmdAsin) \
    X(47u, mivCmdAcos) \
    X(48u, mivCmdAtan) \
    X(49u, mivCmdLog) \
    X(50u, mivCmdLog10) \
    X(51u, mivCmdSqrt) \
    X(60u, mivCmdSecondsOfDay) \
    X(61u, mivCmdDaysSinceBaseDate) \
    X(62u, mivCmdTimeRecordDate) \
    X(63u, mivCmdSetBaseDate) \
    X(64u, mivCmdTimeRecord) \
    X(65u, mivCmdTimeRecordTime) \
    X(66u, mivCmdTickCount) \
    X(70u, mivCmdSeqPushRange) \
    X(71u, mivCmdSeqMap) \
    X(72u, mivCmdSeqMapPairs) \
    X(73u, mivCmdSeqFilter) \
    X(80u, mivCmdSeqReduce) \
    X(81u, mivCmdSeqCombineAll) \
    X(82u, mivCmdSeqExpandTree) \
    X(83u, mivCmdSeqFindRow) \
    X(84u, mivCmdSeqZipApply) \
    X(85u, mivCmdSeqSelectRows) \
    X(90u, mivCmdIsEqual) \
    X(91u, mivCmdIsNotEqual) \
    X(92u, mivCmdIsLess) \
    X(93u, mivCmdIsLessEqual) \
    X(94u, mivCmdIsGreater) \
    X(95u, mivCmdIsGreaterEqual) \
    X(100u, mivCmdAdd) \
    X(101u, mivCmdSub) \
    X(102u, mivCmdMult) \
    X(103u, mivCmdDiv) \
    X(104u, mivCmdPower) \
    X(105u, mivCmdCombine) \
    X(110u, mivCmdStrSubstring) \
    X(111u, mivCmdStrOverwrite) \
    X(112u, mivCmdPatternFind) \
    X(113u, mivCmdPatternCaptures) \
    X(114u, mivCmdStrInsert) \
    X(115u, mivCmdStrCut) \
    X(116u, mivCmdStrLength) \
    X(117u, mivCmdStrTrim) \
    X(118u, mivCmdStrLower) \
    X(119u, mivCmdStrUpper) \
    X(120u, mivCmdStrFind) \
    X(121u, mivCmdFieldCount) \
    X(122u, mivCmdFieldReplace) \
    X(123u, mivCmdFieldGet) \
    X(124u, mivCmdFieldFind) \
    X(125u, mivCmdFieldPosition) \
    X(126u, mivCmdFieldDelete) \
    X(127u, mivCmdSetFieldDelimiters) \
    X(128u, mivCmdMemToStr) \
    X(129u, mivCmdStrToInt) \
    X(130u, mivCmdObjectName) \
    X(131u, mivCmdStrToDec) \
    X(132u, mivCmdStrUnescape) \
    X(133u, mivCmdStrCharSpan) \
    X(134u, mivCmdStrCharCount) \
    X(140u, mivCmdDictFindByName) \
    X(141u, mivCmdDictGetByName) \
    X(142u, mivCmdDictListNames) \
    X(150u, mivCmdReadFile) \
    X(151u, mivCmdWriteFile) \
    X(152u, mivCmdGetCurrentFolder) \
    X(153u, mivCmdSetCurrentFolder) \
    X(154u, mivCmdGetSpecialFolder) \
    X(155u, mivCmdPathExists) \
    X(156u, mivCmdConsoleReadLine) \
    X(157u, mivCmdConsoleOpen) \
    X(158u, mivCmdConsoleClose) \
    X(159u, mivCmdListFolder) \
    X(160u, mivCmdStartProgram) \
    X(161u, mivCmdRunProgram) \
    X(162u, mivCmdRunCode) \
    X(163u, mivCmdLoadLibrary) \
    X(164u, mivCmdFreeLibrary) \
    X(165u, mivCmdCallHost) \
    X(170u, mivCmdDialogSetHandlers) \
    X(171u, mivCmdDialogOperate) \
    X(172u, mivCmdDialogControl) \
    X(180u, mivCmdMessageBox) \
    X(181u, mivCmdFileDialog) \
    X(190u, mivCmdParseArguments) \
    X(200u, mivCmdCreateFolder) \
    X(201u, mivCmdGetTempFolder) \
    X(202u, mivCmdGetLongPath) \
    X(203u, mivCmdMakeUniqueFileName) \
    X(204u, mivCmdCombinePath) \
    X(205u, mivCmdSetExtension) \
    X(206u, mivCmdGetFolderPart) \
    X(207u, mivCmdGetExtension) \
    X(208u, mivCmdGetFileName) \
    X(209u, mivCmdGetBaseName) \
    X(210u, mivCmdGetDrive) \
    X(211u, mivCmdGetModuleFolder) \
    X(220u, mivCmdCopyFile) \
    X(221u, mivCmdRenameFile) \
    X(222u, mivCmdDeleteFile) \
    X(223u, mivCmdFileInfo) \
    X(230u, mivCmdMemEncodeKind0) \
    X(231u, mivCmdMemEncodeKind1) \
    X(232u, mivCmdMemEncodeKind2) \
    X(233u, mivCmdMemEncodeKind3) \
    X(234u, mivCmdMemEncodeKind4) \
    X(235u, mivCmdMemConvertText) \
    X(236u, mivCmdMemTextQuery) \
    X(237u, mivCmdMemPathText1) \
    X(238u, mivCmdMemPathText2) \
    X(240u, mivCmdMemReadChar) \
    X(241u, mivCmdMemWriteChar) \
    X(242u, mivCmdMemReadCodePoint) \
    X(243u, mivCmdMemWriteCodePoint) \
    X(244u, mivCmdMemReadWideString) \
    X(245u, mivCmdMemWriteWideString) \
    X(246u, mivCmdMemReadAnsiString) \
    X(247u, mivCmdMemWriteAnsiString) \
    X(10274u, mivCmdDoLoop) \
    X(10277u, mivCmdCloneTop) \
    X(10279u, mivCmdStrGetChar) \
    X(10280u, mivCmdSeqGetAtPath) \
    X(10286u, mivCmdSeqInsertAtPath) \
    X(10287u, mivCmdSeqInsertSeqAtPath) \
    X(10289u, mivCmdStrPutChar) \
    X(10290u, mivCmdSeqPutAtPath) \
    X(10291u, mivCmdSize) \
    X(10300u, mivCmdDropTop)

// Number of codes in the table.
inline constexpr int kMivBuiltinCommandCount = 0
#define MIV_COUNT_COMMAND(code, function) +1
    MIV_BUILTIN_COMMANDS(MIV_COUNT_COMMAND);
#undef MIV_COUNT_COMMAND
static_assert(kMivBuiltinCommandCount == 167, "the code table has 167 commands");

// One function per built-in command, declared from the table. A command
// family defines its functions in its own file (ControlCommands.cpp,
// MathCommands.cpp, ...).
#define MIV_DECLARE_COMMAND(code, function) [[nodiscard]] mivResult function(mivAppInterpreter& interpreter);
MIV_BUILTIN_COMMANDS(MIV_DECLARE_COMMAND)
#undef MIV_DECLARE_COMMAND
