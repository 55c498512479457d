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
// engine's inline commands; the functions here forward to them.
#pragma once

#include <cstdint>

#include "commands/InlineCommands.h"

class mivAppInterpreter;

// The signature of every command function.
using mivCommandFunction = mivResult (*)(mivAppInterpreter&);


// --- Debugging (ControlCommands.cpp) ---
[[nodiscard]] mivResult mivCmdDebugBreak(mivAppInterpreter& interpreter);  // 1

// --- Sequence splicing and name linking ---
[[nodiscard]] mivResult mivCmdSeqInsertSeq(mivAppInterpreter& interpreter);  // 2
[[nodiscard]] mivResult mivCmdSeqExtract(mivAppInterpreter& interpreter);  // 3
[[nodiscard]] mivResult mivCmdLinkNames(mivAppInterpreter& interpreter);  // 4
[[nodiscard]] mivResult mivCmdUnlinkNames(mivAppInterpreter& interpreter);  // 5

// --- System (ControlCommands.cpp) ---
[[nodiscard]] mivResult mivCmdSleep(mivAppInterpreter& interpreter);  // 6
[[nodiscard]] mivResult mivCmdRandom(mivAppInterpreter& interpreter);  // 7

// --- MEM values ---
[[nodiscard]] mivResult mivCmdMemGetChar(mivAppInterpreter& interpreter);  // 8
[[nodiscard]] mivResult mivCmdMemSetChar(mivAppInterpreter& interpreter);  // 9
[[nodiscard]] mivResult mivCmdMemGetByte(mivAppInterpreter& interpreter);  // 10
[[nodiscard]] mivResult mivCmdMemSetByte(mivAppInterpreter& interpreter);  // 11
[[nodiscard]] mivResult mivCmdMemGetInt16(mivAppInterpreter& interpreter);  // 12
[[nodiscard]] mivResult mivCmdMemSetInt16(mivAppInterpreter& interpreter);  // 13
[[nodiscard]] mivResult mivCmdMemGetInt32(mivAppInterpreter& interpreter);  // 14
[[nodiscard]] mivResult mivCmdMemSetInt32(mivAppInterpreter& interpreter);  // 15

// --- Name linking ---
[[nodiscard]] mivResult mivCmdListUndefinedNames(mivAppInterpreter& interpreter);  // 16

// --- Control and system (ControlCommands.cpp) ---
[[nodiscard]] mivResult mivCmdReturnCode(mivAppInterpreter& interpreter);  // 17
[[nodiscard]] mivResult mivCmdBeep(mivAppInterpreter& interpreter);  // 18
[[nodiscard]] mivResult mivCmdRandomize(mivAppInterpreter& interpreter);  // 19
[[nodiscard]] mivResult mivCmdRunProcBreakable(mivAppInterpreter& interpreter);  // 20
[[nodiscard]] mivResult mivCmdRunProcCatch(mivAppInterpreter& interpreter);  // 21
[[nodiscard]] mivResult mivCmdShift(mivAppInterpreter& interpreter);  // 22

// --- MEM values ---
[[nodiscard]] mivResult mivCmdMemGetFloat(mivAppInterpreter& interpreter);  // 23
[[nodiscard]] mivResult mivCmdMemSetFloat(mivAppInterpreter& interpreter);  // 24
[[nodiscard]] mivResult mivCmdMemGetDouble(mivAppInterpreter& interpreter);  // 25
[[nodiscard]] mivResult mivCmdMemSetDouble(mivAppInterpreter& interpreter);  // 26

// --- Values (MathCommands.cpp) ---
[[nodiscard]] mivResult mivCmdAbs(mivAppInterpreter& interpreter);  // 30
[[nodiscard]] mivResult mivCmdMin(mivAppInterpreter& interpreter);  // 31
[[nodiscard]] mivResult mivCmdMax(mivAppInterpreter& interpreter);  // 32
[[nodiscard]] mivResult mivCmdSeqSum(mivAppInterpreter& interpreter);  // 33
[[nodiscard]] mivResult mivCmdSeqProduct(mivAppInterpreter& interpreter);  // 34
[[nodiscard]] mivResult mivCmdSeqAverage(mivAppInterpreter& interpreter);  // 35
[[nodiscard]] mivResult mivCmdModulo(mivAppInterpreter& interpreter);  // 36

// --- Math functions (MathCommands.cpp) ---
[[nodiscard]] mivResult mivCmdSin(mivAppInterpreter& interpreter);  // 40
[[nodiscard]] mivResult mivCmdCos(mivAppInterpreter& interpreter);  // 41
[[nodiscard]] mivResult mivCmdTan(mivAppInterpreter& interpreter);  // 42
[[nodiscard]] mivResult mivCmdSinh(mivAppInterpreter& interpreter);  // 43
[[nodiscard]] mivResult mivCmdCosh(mivAppInterpreter& interpreter);  // 44
[[nodiscard]] mivResult mivCmdTanh(mivAppInterpreter& interpreter);  // 45
[[nodiscard]] mivResult mivCmdAsin(mivAppInterpreter& interpreter);  // 46
[[nodiscard]] mivResult mivCmdAcos(mivAppInterpreter& interpreter);  // 47
[[nodiscard]] mivResult mivCmdAtan(mivAppInterpreter& interpreter);  // 48
[[nodiscard]] mivResult mivCmdLog(mivAppInterpreter& interpreter);  // 49
[[nodiscard]] mivResult mivCmdLog10(mivAppInterpreter& interpreter);  // 50
[[nodiscard]] mivResult mivCmdSqrt(mivAppInterpreter& interpreter);  // 51

// --- Time and date (TimeCommands.cpp) ---
[[nodiscard]] mivResult mivCmdSecondsOfDay(mivAppInterpreter& interpreter);  // 60
[[nodiscard]] mivResult mivCmdDaysSinceBaseDate(mivAppInterpreter& interpreter);  // 61
[[nodiscard]] mivResult mivCmdTimeRecordDate(mivAppInterpreter& interpreter);  // 62
[[nodiscard]] mivResult mivCmdSetBaseDate(mivAppInterpreter& interpreter);  // 63
[[nodiscard]] mivResult mivCmdTimeRecord(mivAppInterpreter& interpreter);  // 64
[[nodiscard]] mivResult mivCmdTimeRecordTime(mivAppInterpreter& interpreter);  // 65
[[nodiscard]] mivResult mivCmdTickCount(mivAppInterpreter& interpreter);  // 66

// --- Sequence functions ---
[[nodiscard]] mivResult mivCmdSeqPushRange(mivAppInterpreter& interpreter);  // 70
[[nodiscard]] mivResult mivCmdSeqMap(mivAppInterpreter& interpreter);  // 71
[[nodiscard]] mivResult mivCmdSeqMapPairs(mivAppInterpreter& interpreter);  // 72
[[nodiscard]] mivResult mivCmdSeqFilter(mivAppInterpreter& interpreter);  // 73
[[nodiscard]] mivResult mivCmdSeqReduce(mivAppInterpreter& interpreter);  // 80
[[nodiscard]] mivResult mivCmdSeqCombineAll(mivAppInterpreter& interpreter);  // 81
[[nodiscard]] mivResult mivCmdSeqExpandTree(mivAppInterpreter& interpreter);  // 82
[[nodiscard]] mivResult mivCmdSeqFindRow(mivAppInterpreter& interpreter);  // 83
[[nodiscard]] mivResult mivCmdSeqZipApply(mivAppInterpreter& interpreter);  // 84
[[nodiscard]] mivResult mivCmdSeqSelectRows(mivAppInterpreter& interpreter);  // 85

// --- Comparisons (MathCommands.cpp) ---
[[nodiscard]] mivResult mivCmdIsEqual(mivAppInterpreter& interpreter);  // 90
[[nodiscard]] mivResult mivCmdIsNotEqual(mivAppInterpreter& interpreter);  // 91
[[nodiscard]] mivResult mivCmdIsLess(mivAppInterpreter& interpreter);  // 92
[[nodiscard]] mivResult mivCmdIsLessEqual(mivAppInterpreter& interpreter);  // 93
[[nodiscard]] mivResult mivCmdIsGreater(mivAppInterpreter& interpreter);  // 94
[[nodiscard]] mivResult mivCmdIsGreaterEqual(mivAppInterpreter& interpreter);  // 95

// --- Arithmetic (MathCommands.cpp) ---
[[nodiscard]] mivResult mivCmdAdd(mivAppInterpreter& interpreter);  // 100
[[nodiscard]] mivResult mivCmdSub(mivAppInterpreter& interpreter);  // 101
[[nodiscard]] mivResult mivCmdMult(mivAppInterpreter& interpreter);  // 102
[[nodiscard]] mivResult mivCmdDiv(mivAppInterpreter& interpreter);  // 103
[[nodiscard]] mivResult mivCmdPower(mivAppInterpreter& interpreter);  // 104
[[nodiscard]] mivResult mivCmdCombine(mivAppInterpreter& interpreter);  // 105

// --- Strings ---
[[nodiscard]] mivResult mivCmdStrSubstring(mivAppInterpreter& interpreter);  // 110
[[nodiscard]] mivResult mivCmdStrOverwrite(mivAppInterpreter& interpreter);  // 111
[[nodiscard]] mivResult mivCmdPatternFind(mivAppInterpreter& interpreter);  // 112
[[nodiscard]] mivResult mivCmdPatternCaptures(mivAppInterpreter& interpreter);  // 113
[[nodiscard]] mivResult mivCmdStrInsert(mivAppInterpreter& interpreter);  // 114
[[nodiscard]] mivResult mivCmdStrCut(mivAppInterpreter& interpreter);  // 115
[[nodiscard]] mivResult mivCmdStrLength(mivAppInterpreter& interpreter);  // 116
[[nodiscard]] mivResult mivCmdStrTrim(mivAppInterpreter& interpreter);  // 117
[[nodiscard]] mivResult mivCmdStrLower(mivAppInterpreter& interpreter);  // 118
[[nodiscard]] mivResult mivCmdStrUpper(mivAppInterpreter& interpreter);  // 119
[[nodiscard]] mivResult mivCmdStrFind(mivAppInterpreter& interpreter);  // 120

// --- Fields of a string ---
[[nodiscard]] mivResult mivCmdFieldCount(mivAppInterpreter& interpreter);  // 121
[[nodiscard]] mivResult mivCmdFieldReplace(mivAppInterpreter& interpreter);  // 122
[[nodiscard]] mivResult mivCmdFieldGet(mivAppInterpreter& interpreter);  // 123
[[nodiscard]] mivResult mivCmdFieldFind(mivAppInterpreter& interpreter);  // 124
[[nodiscard]] mivResult mivCmdFieldPosition(mivAppInterpreter& interpreter);  // 125
[[nodiscard]] mivResult mivCmdFieldDelete(mivAppInterpreter& interpreter);  // 126
[[nodiscard]] mivResult mivCmdSetFieldDelimiters(mivAppInterpreter& interpreter);  // 127

// --- String conversions and characters ---
[[nodiscard]] mivResult mivCmdMemToStr(mivAppInterpreter& interpreter);  // 128
[[nodiscard]] mivResult mivCmdStrToInt(mivAppInterpreter& interpreter);  // 129
[[nodiscard]] mivResult mivCmdObjectName(mivAppInterpreter& interpreter);  // 130
[[nodiscard]] mivResult mivCmdStrToDec(mivAppInterpreter& interpreter);  // 131
[[nodiscard]] mivResult mivCmdStrUnescape(mivAppInterpreter& interpreter);  // 132
[[nodiscard]] mivResult mivCmdStrCharSpan(mivAppInterpreter& interpreter);  // 133
[[nodiscard]] mivResult mivCmdStrCharCount(mivAppInterpreter& interpreter);  // 134

// --- Dictionaries (DictCommands.cpp) ---
[[nodiscard]] mivResult mivCmdDictFindByName(mivAppInterpreter& interpreter);  // 140
[[nodiscard]] mivResult mivCmdDictGetByName(mivAppInterpreter& interpreter);  // 141
[[nodiscard]] mivResult mivCmdDictListNames(mivAppInterpreter& interpreter);  // 142

// --- Files, folders, console ---
[[nodiscard]] mivResult mivCmdReadFile(mivAppInterpreter& interpreter);  // 150
[[nodiscard]] mivResult mivCmdWriteFile(mivAppInterpreter& interpreter);  // 151
[[nodiscard]] mivResult mivCmdGetCurrentFolder(mivAppInterpreter& interpreter);  // 152
[[nodiscard]] mivResult mivCmdSetCurrentFolder(mivAppInterpreter& interpreter);  // 153
[[nodiscard]] mivResult mivCmdGetSpecialFolder(mivAppInterpreter& interpreter);  // 154
[[nodiscard]] mivResult mivCmdPathExists(mivAppInterpreter& interpreter);  // 155
[[nodiscard]] mivResult mivCmdConsoleReadLine(mivAppInterpreter& interpreter);  // 156
[[nodiscard]] mivResult mivCmdConsoleOpen(mivAppInterpreter& interpreter);  // 157
[[nodiscard]] mivResult mivCmdConsoleClose(mivAppInterpreter& interpreter);  // 158
[[nodiscard]] mivResult mivCmdListFolder(mivAppInterpreter& interpreter);  // 159

// --- Programs and code ---
[[nodiscard]] mivResult mivCmdStartProgram(mivAppInterpreter& interpreter);  // 160
[[nodiscard]] mivResult mivCmdRunProgram(mivAppInterpreter& interpreter);  // 161
[[nodiscard]] mivResult mivCmdRunCode(mivAppInterpreter& interpreter);  // 162

// --- Custom-command libraries ---
[[nodiscard]] mivResult mivCmdLoadLibrary(mivAppInterpreter& interpreter);  // 163
[[nodiscard]] mivResult mivCmdFreeLibrary(mivAppInterpreter& interpreter);  // 164

// --- Script dialogs ---
[[nodiscard]] mivResult mivCmdDialogSetHandlers(mivAppInterpreter& interpreter);  // 170
[[nodiscard]] mivResult mivCmdDialogOperate(mivAppInterpreter& interpreter);  // 171
[[nodiscard]] mivResult mivCmdDialogControl(mivAppInterpreter& interpreter);  // 172

// --- Message box and file dialog ---
[[nodiscard]] mivResult mivCmdMessageBox(mivAppInterpreter& interpreter);  // 180
[[nodiscard]] mivResult mivCmdFileDialog(mivAppInterpreter& interpreter);  // 181

// --- Argument parsing ---
[[nodiscard]] mivResult mivCmdParseArguments(mivAppInterpreter& interpreter);  // 190

// --- Paths and folders ---
[[nodiscard]] mivResult mivCmdCreateFolder(mivAppInterpreter& interpreter);  // 200
[[nodiscard]] mivResult mivCmdGetTempFolder(mivAppInterpreter& interpreter);  // 201
[[nodiscard]] mivResult mivCmdGetLongPath(mivAppInterpreter& interpreter);  // 202
[[nodiscard]] mivResult mivCmdMakeUniqueFileName(mivAppInterpreter& interpreter);  // 203
[[nodiscard]] mivResult mivCmdCombinePath(mivAppInterpreter& interpreter);  // 204
[[nodiscard]] mivResult mivCmdSetExtension(mivAppInterpreter& interpreter);  // 205
[[nodiscard]] mivResult mivCmdGetFolderPart(mivAppInterpreter& interpreter);  // 206
[[nodiscard]] mivResult mivCmdGetExtension(mivAppInterpreter& interpreter);  // 207
[[nodiscard]] mivResult mivCmdGetFileName(mivAppInterpreter& interpreter);  // 208
[[nodiscard]] mivResult mivCmdGetBaseName(mivAppInterpreter& interpreter);  // 209
[[nodiscard]] mivResult mivCmdGetDrive(mivAppInterpreter& interpreter);  // 210
[[nodiscard]] mivResult mivCmdGetModuleFolder(mivAppInterpreter& interpreter);  // 211

// --- File operations ---
[[nodiscard]] mivResult mivCmdCopyFile(mivAppInterpreter& interpreter);  // 220
[[nodiscard]] mivResult mivCmdRenameFile(mivAppInterpreter& interpreter);  // 221
[[nodiscard]] mivResult mivCmdDeleteFile(mivAppInterpreter& interpreter);  // 222
[[nodiscard]] mivResult mivCmdFileInfo(mivAppInterpreter& interpreter);  // 223

// --- MEM text encodings ---
[[nodiscard]] mivResult mivCmdMemEncodeKind0(mivAppInterpreter& interpreter);  // 230
[[nodiscard]] mivResult mivCmdMemEncodeKind1(mivAppInterpreter& interpreter);  // 231
[[nodiscard]] mivResult mivCmdMemEncodeKind2(mivAppInterpreter& interpreter);  // 232
[[nodiscard]] mivResult mivCmdMemEncodeKind3(mivAppInterpreter& interpreter);  // 233
[[nodiscard]] mivResult mivCmdMemEncodeKind4(mivAppInterpreter& interpreter);  // 234
[[nodiscard]] mivResult mivCmdMemConvertText(mivAppInterpreter& interpreter);  // 235
[[nodiscard]] mivResult mivCmdMemTextQuery(mivAppInterpreter& interpreter);  // 236
[[nodiscard]] mivResult mivCmdMemPathText1(mivAppInterpreter& interpreter);  // 237
[[nodiscard]] mivResult mivCmdMemPathText2(mivAppInterpreter& interpreter);  // 238

// --- MEM characters and strings ---
[[nodiscard]] mivResult mivCmdMemReadChar(mivAppInterpreter& interpreter);  // 240
[[nodiscard]] mivResult mivCmdMemWriteChar(mivAppInterpreter& interpreter);  // 241
[[nodiscard]] mivResult mivCmdMemReadCodePoint(mivAppInterpreter& interpreter);  // 242
[[nodiscard]] mivResult mivCmdMemWriteCodePoint(mivAppInterpreter& interpreter);  // 243
[[nodiscard]] mivResult mivCmdMemReadWideString(mivAppInterpreter& interpreter);  // 244
[[nodiscard]] mivResult mivCmdMemWriteWideString(mivAppInterpreter& interpreter);  // 245
[[nodiscard]] mivResult mivCmdMemReadAnsiString(mivAppInterpreter& interpreter);  // 246
[[nodiscard]] mivResult mivCmdMemWriteAnsiString(mivAppInterpreter& interpreter);  // 247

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
