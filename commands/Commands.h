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

#include "engine/InlineCommands.h"

class mivAppInterpreter;

// The signature of every command function.
using mivCommandFunction = int32_t (*)(mivAppInterpreter&);


// --- Debugging (ControlCommands.cpp) ---
int32_t mivCmdDebugBreak(mivAppInterpreter& interpreter);  // 1

// --- Sequence splicing and name linking ---
int32_t mivCmdSeqInsertSeq(mivAppInterpreter& interpreter);  // 2
int32_t mivCmdSeqExtract(mivAppInterpreter& interpreter);  // 3
int32_t mivCmdLinkNames(mivAppInterpreter& interpreter);  // 4
int32_t mivCmdUnlinkNames(mivAppInterpreter& interpreter);  // 5

// --- System (ControlCommands.cpp) ---
int32_t mivCmdSleep(mivAppInterpreter& interpreter);  // 6
int32_t mivCmdRandom(mivAppInterpreter& interpreter);  // 7

// --- MEM values ---
int32_t mivCmdMemGetChar(mivAppInterpreter& interpreter);  // 8
int32_t mivCmdMemSetChar(mivAppInterpreter& interpreter);  // 9
int32_t mivCmdMemGetByte(mivAppInterpreter& interpreter);  // 10
int32_t mivCmdMemSetByte(mivAppInterpreter& interpreter);  // 11
int32_t mivCmdMemGetInt16(mivAppInterpreter& interpreter);  // 12
int32_t mivCmdMemSetInt16(mivAppInterpreter& interpreter);  // 13
int32_t mivCmdMemGetInt32(mivAppInterpreter& interpreter);  // 14
int32_t mivCmdMemSetInt32(mivAppInterpreter& interpreter);  // 15

// --- Name linking ---
int32_t mivCmdListUndefinedNames(mivAppInterpreter& interpreter);  // 16

// --- Control and system (ControlCommands.cpp) ---
int32_t mivCmdReturnCode(mivAppInterpreter& interpreter);  // 17
int32_t mivCmdBeep(mivAppInterpreter& interpreter);  // 18
int32_t mivCmdRandomize(mivAppInterpreter& interpreter);  // 19
int32_t mivCmdRunProcBreakable(mivAppInterpreter& interpreter);  // 20
int32_t mivCmdRunProcCatch(mivAppInterpreter& interpreter);  // 21
int32_t mivCmdShift(mivAppInterpreter& interpreter);  // 22

// --- MEM values ---
int32_t mivCmdMemGetFloat(mivAppInterpreter& interpreter);  // 23
int32_t mivCmdMemSetFloat(mivAppInterpreter& interpreter);  // 24
int32_t mivCmdMemGetDouble(mivAppInterpreter& interpreter);  // 25
int32_t mivCmdMemSetDouble(mivAppInterpreter& interpreter);  // 26

// --- Values (MathCommands.cpp) ---
int32_t mivCmdAbs(mivAppInterpreter& interpreter);  // 30
int32_t mivCmdMin(mivAppInterpreter& interpreter);  // 31
int32_t mivCmdMax(mivAppInterpreter& interpreter);  // 32
int32_t mivCmdSeqSum(mivAppInterpreter& interpreter);  // 33
int32_t mivCmdSeqProduct(mivAppInterpreter& interpreter);  // 34
int32_t mivCmdSeqAverage(mivAppInterpreter& interpreter);  // 35
int32_t mivCmdModulo(mivAppInterpreter& interpreter);  // 36

// --- Math functions (MathCommands.cpp) ---
int32_t mivCmdSin(mivAppInterpreter& interpreter);  // 40
int32_t mivCmdCos(mivAppInterpreter& interpreter);  // 41
int32_t mivCmdTan(mivAppInterpreter& interpreter);  // 42
int32_t mivCmdSinh(mivAppInterpreter& interpreter);  // 43
int32_t mivCmdCosh(mivAppInterpreter& interpreter);  // 44
int32_t mivCmdTanh(mivAppInterpreter& interpreter);  // 45
int32_t mivCmdAsin(mivAppInterpreter& interpreter);  // 46
int32_t mivCmdAcos(mivAppInterpreter& interpreter);  // 47
int32_t mivCmdAtan(mivAppInterpreter& interpreter);  // 48
int32_t mivCmdLog(mivAppInterpreter& interpreter);  // 49
int32_t mivCmdLog10(mivAppInterpreter& interpreter);  // 50
int32_t mivCmdSqrt(mivAppInterpreter& interpreter);  // 51

// --- Time and date (TimeCommands.cpp) ---
int32_t mivCmdSecondsOfDay(mivAppInterpreter& interpreter);  // 60
int32_t mivCmdDaysSinceBaseDate(mivAppInterpreter& interpreter);  // 61
int32_t mivCmdTimeRecordDate(mivAppInterpreter& interpreter);  // 62
int32_t mivCmdSetBaseDate(mivAppInterpreter& interpreter);  // 63
int32_t mivCmdTimeRecord(mivAppInterpreter& interpreter);  // 64
int32_t mivCmdTimeRecordTime(mivAppInterpreter& interpreter);  // 65
int32_t mivCmdTickCount(mivAppInterpreter& interpreter);  // 66

// --- Sequence functions ---
int32_t mivCmdSeqPushRange(mivAppInterpreter& interpreter);  // 70
int32_t mivCmdSeqMap(mivAppInterpreter& interpreter);  // 71
int32_t mivCmdSeqMapPairs(mivAppInterpreter& interpreter);  // 72
int32_t mivCmdSeqFilter(mivAppInterpreter& interpreter);  // 73
int32_t mivCmdSeqReduce(mivAppInterpreter& interpreter);  // 80
int32_t mivCmdSeqCombineAll(mivAppInterpreter& interpreter);  // 81
int32_t mivCmdSeqExpandTree(mivAppInterpreter& interpreter);  // 82
int32_t mivCmdSeqFindRow(mivAppInterpreter& interpreter);  // 83
int32_t mivCmdSeqZipApply(mivAppInterpreter& interpreter);  // 84
int32_t mivCmdSeqSelectRows(mivAppInterpreter& interpreter);  // 85

// --- Comparisons (MathCommands.cpp) ---
int32_t mivCmdIsEqual(mivAppInterpreter& interpreter);  // 90
int32_t mivCmdIsNotEqual(mivAppInterpreter& interpreter);  // 91
int32_t mivCmdIsLess(mivAppInterpreter& interpreter);  // 92
int32_t mivCmdIsLessEqual(mivAppInterpreter& interpreter);  // 93
int32_t mivCmdIsGreater(mivAppInterpreter& interpreter);  // 94
int32_t mivCmdIsGreaterEqual(mivAppInterpreter& interpreter);  // 95

// --- Arithmetic (MathCommands.cpp) ---
int32_t mivCmdAdd(mivAppInterpreter& interpreter);  // 100
int32_t mivCmdSub(mivAppInterpreter& interpreter);  // 101
int32_t mivCmdMult(mivAppInterpreter& interpreter);  // 102
int32_t mivCmdDiv(mivAppInterpreter& interpreter);  // 103
int32_t mivCmdPower(mivAppInterpreter& interpreter);  // 104
int32_t mivCmdCombine(mivAppInterpreter& interpreter);  // 105

// --- Strings ---
int32_t mivCmdStrSubstring(mivAppInterpreter& interpreter);  // 110
int32_t mivCmdStrOverwrite(mivAppInterpreter& interpreter);  // 111
int32_t mivCmdPatternFind(mivAppInterpreter& interpreter);  // 112
int32_t mivCmdPatternCaptures(mivAppInterpreter& interpreter);  // 113
int32_t mivCmdStrInsert(mivAppInterpreter& interpreter);  // 114
int32_t mivCmdStrCut(mivAppInterpreter& interpreter);  // 115
int32_t mivCmdStrLength(mivAppInterpreter& interpreter);  // 116
int32_t mivCmdStrTrim(mivAppInterpreter& interpreter);  // 117
int32_t mivCmdStrLower(mivAppInterpreter& interpreter);  // 118
int32_t mivCmdStrUpper(mivAppInterpreter& interpreter);  // 119
int32_t mivCmdStrFind(mivAppInterpreter& interpreter);  // 120

// --- Fields of a string ---
int32_t mivCmdFieldCount(mivAppInterpreter& interpreter);  // 121
int32_t mivCmdFieldReplace(mivAppInterpreter& interpreter);  // 122
int32_t mivCmdFieldGet(mivAppInterpreter& interpreter);  // 123
int32_t mivCmdFieldFind(mivAppInterpreter& interpreter);  // 124
int32_t mivCmdFieldPosition(mivAppInterpreter& interpreter);  // 125
int32_t mivCmdFieldDelete(mivAppInterpreter& interpreter);  // 126
int32_t mivCmdSetFieldDelimiters(mivAppInterpreter& interpreter);  // 127

// --- String conversions and characters ---
int32_t mivCmdMemToStr(mivAppInterpreter& interpreter);  // 128
int32_t mivCmdStrToInt(mivAppInterpreter& interpreter);  // 129
int32_t mivCmdObjectName(mivAppInterpreter& interpreter);  // 130
int32_t mivCmdStrToDec(mivAppInterpreter& interpreter);  // 131
int32_t mivCmdStrUnescape(mivAppInterpreter& interpreter);  // 132
int32_t mivCmdStrCharSpan(mivAppInterpreter& interpreter);  // 133
int32_t mivCmdStrCharCount(mivAppInterpreter& interpreter);  // 134

// --- Dictionaries (DictCommands.cpp) ---
int32_t mivCmdDictFindByName(mivAppInterpreter& interpreter);  // 140
int32_t mivCmdDictGetByName(mivAppInterpreter& interpreter);  // 141
int32_t mivCmdDictListNames(mivAppInterpreter& interpreter);  // 142

// --- Files, folders, console ---
int32_t mivCmdReadFile(mivAppInterpreter& interpreter);  // 150
int32_t mivCmdWriteFile(mivAppInterpreter& interpreter);  // 151
int32_t mivCmdGetCurrentFolder(mivAppInterpreter& interpreter);  // 152
int32_t mivCmdSetCurrentFolder(mivAppInterpreter& interpreter);  // 153
int32_t mivCmdGetSpecialFolder(mivAppInterpreter& interpreter);  // 154
int32_t mivCmdPathExists(mivAppInterpreter& interpreter);  // 155
int32_t mivCmdConsoleReadLine(mivAppInterpreter& interpreter);  // 156
int32_t mivCmdConsoleOpen(mivAppInterpreter& interpreter);  // 157
int32_t mivCmdConsoleClose(mivAppInterpreter& interpreter);  // 158
int32_t mivCmdListFolder(mivAppInterpreter& interpreter);  // 159

// --- Programs and code ---
int32_t mivCmdStartProgram(mivAppInterpreter& interpreter);  // 160
int32_t mivCmdRunProgram(mivAppInterpreter& interpreter);  // 161
int32_t mivCmdRunCode(mivAppInterpreter& interpreter);  // 162

// --- Custom-command libraries ---
int32_t mivCmdLoadLibrary(mivAppInterpreter& interpreter);  // 163
int32_t mivCmdFreeLibrary(mivAppInterpreter& interpreter);  // 164

// --- Script dialogs ---
int32_t mivCmdDialogSetHandlers(mivAppInterpreter& interpreter);  // 170
int32_t mivCmdDialogOperate(mivAppInterpreter& interpreter);  // 171
int32_t mivCmdDialogControl(mivAppInterpreter& interpreter);  // 172

// --- Message box and file dialog ---
int32_t mivCmdMessageBox(mivAppInterpreter& interpreter);  // 180
int32_t mivCmdFileDialog(mivAppInterpreter& interpreter);  // 181

// --- Argument parsing ---
int32_t mivCmdParseArguments(mivAppInterpreter& interpreter);  // 190

// --- Paths and folders ---
int32_t mivCmdCreateFolder(mivAppInterpreter& interpreter);  // 200
int32_t mivCmdGetTempFolder(mivAppInterpreter& interpreter);  // 201
int32_t mivCmdGetLongPath(mivAppInterpreter& interpreter);  // 202
int32_t mivCmdMakeUniqueFileName(mivAppInterpreter& interpreter);  // 203
int32_t mivCmdCombinePath(mivAppInterpreter& interpreter);  // 204
int32_t mivCmdSetExtension(mivAppInterpreter& interpreter);  // 205
int32_t mivCmdGetFolderPart(mivAppInterpreter& interpreter);  // 206
int32_t mivCmdGetExtension(mivAppInterpreter& interpreter);  // 207
int32_t mivCmdGetFileName(mivAppInterpreter& interpreter);  // 208
int32_t mivCmdGetBaseName(mivAppInterpreter& interpreter);  // 209
int32_t mivCmdGetDrive(mivAppInterpreter& interpreter);  // 210
int32_t mivCmdGetModuleFolder(mivAppInterpreter& interpreter);  // 211

// --- File operations ---
int32_t mivCmdCopyFile(mivAppInterpreter& interpreter);  // 220
int32_t mivCmdRenameFile(mivAppInterpreter& interpreter);  // 221
int32_t mivCmdDeleteFile(mivAppInterpreter& interpreter);  // 222
int32_t mivCmdFileInfo(mivAppInterpreter& interpreter);  // 223

// --- MEM text encodings ---
int32_t mivCmdMemEncodeKind0(mivAppInterpreter& interpreter);  // 230
int32_t mivCmdMemEncodeKind1(mivAppInterpreter& interpreter);  // 231
int32_t mivCmdMemEncodeKind2(mivAppInterpreter& interpreter);  // 232
int32_t mivCmdMemEncodeKind3(mivAppInterpreter& interpreter);  // 233
int32_t mivCmdMemEncodeKind4(mivAppInterpreter& interpreter);  // 234
int32_t mivCmdMemConvertText(mivAppInterpreter& interpreter);  // 235
int32_t mivCmdMemTextQuery(mivAppInterpreter& interpreter);  // 236
int32_t mivCmdMemPathText1(mivAppInterpreter& interpreter);  // 237
int32_t mivCmdMemPathText2(mivAppInterpreter& interpreter);  // 238

// --- MEM characters and strings ---
int32_t mivCmdMemReadChar(mivAppInterpreter& interpreter);  // 240
int32_t mivCmdMemWriteChar(mivAppInterpreter& interpreter);  // 241
int32_t mivCmdMemReadCodePoint(mivAppInterpreter& interpreter);  // 242
int32_t mivCmdMemWriteCodePoint(mivAppInterpreter& interpreter);  // 243
int32_t mivCmdMemReadWideString(mivAppInterpreter& interpreter);  // 244
int32_t mivCmdMemWriteWideString(mivAppInterpreter& interpreter);  // 245
int32_t mivCmdMemReadAnsiString(mivAppInterpreter& interpreter);  // 246
int32_t mivCmdMemWriteAnsiString(mivAppInterpreter& interpreter);  // 247

// --- Carried out by the dispatcher (engine/InlineCommands.cpp) ---
inline int32_t mivCmdCallHost(mivAppInterpreter& interpreter) {  // 165
    return static_cast<int32_t>(mivInlineHostCallback(interpreter));
}
inline int32_t mivCmdDoLoop(mivAppInterpreter& interpreter) {  // 10274
    return static_cast<int32_t>(mivInlineDoLoop(interpreter));
}
inline int32_t mivCmdCloneTop(mivAppInterpreter& interpreter) {  // 10277
    return static_cast<int32_t>(mivInlineDeepCopy(interpreter));
}
inline int32_t mivCmdStrGetChar(mivAppInterpreter& interpreter) {  // 10279
    return static_cast<int32_t>(mivInlineCharGet(interpreter));
}
inline int32_t mivCmdSeqGetAtPath(mivAppInterpreter& interpreter) {  // 10280
    return static_cast<int32_t>(mivInlineElementGet(interpreter));
}
inline int32_t mivCmdSeqInsertAtPath(mivAppInterpreter& interpreter) {  // 10286
    return static_cast<int32_t>(mivInlineElementInsert(interpreter));
}
inline int32_t mivCmdSeqInsertSeqAtPath(mivAppInterpreter& interpreter) {  // 10287
    return static_cast<int32_t>(mivInlineSequenceInsert(interpreter));
}
inline int32_t mivCmdStrPutChar(mivAppInterpreter& interpreter) {  // 10289
    return static_cast<int32_t>(mivInlineCharPut(interpreter));
}
inline int32_t mivCmdSeqPutAtPath(mivAppInterpreter& interpreter) {  // 10290
    return static_cast<int32_t>(mivInlineElementPut(interpreter));
}
inline int32_t mivCmdSize(mivAppInterpreter& interpreter) {  // 10291
    return static_cast<int32_t>(mivInlineSize(interpreter));
}
inline int32_t mivCmdDropTop(mivAppInterpreter& interpreter) {  // 10300
    return static_cast<int32_t>(mivInlineDrop(interpreter));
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
