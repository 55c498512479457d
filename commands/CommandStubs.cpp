// Placeholders of the built-in commands that are not built yet: each
// answers UNDEFINED_CUST, as a code without a command does. A command family
// that builds its commands removes their placeholders from this file.
#include "commands/Commands.h"

#include "engine/ResultCodes.h"

namespace {
constexpr int32_t kNotBuilt = static_cast<int32_t>(mivRC::UNDEFINED_CUST);
}  // namespace

int32_t mivCmdMemGetChar(mivAppInterpreter&) { return kNotBuilt; }  // 8
int32_t mivCmdMemSetChar(mivAppInterpreter&) { return kNotBuilt; }  // 9
int32_t mivCmdMemGetByte(mivAppInterpreter&) { return kNotBuilt; }  // 10
int32_t mivCmdMemSetByte(mivAppInterpreter&) { return kNotBuilt; }  // 11
int32_t mivCmdMemGetInt16(mivAppInterpreter&) { return kNotBuilt; }  // 12
int32_t mivCmdMemSetInt16(mivAppInterpreter&) { return kNotBuilt; }  // 13
int32_t mivCmdMemGetInt32(mivAppInterpreter&) { return kNotBuilt; }  // 14
int32_t mivCmdMemSetInt32(mivAppInterpreter&) { return kNotBuilt; }  // 15
int32_t mivCmdMemGetFloat(mivAppInterpreter&) { return kNotBuilt; }  // 23
int32_t mivCmdMemSetFloat(mivAppInterpreter&) { return kNotBuilt; }  // 24
int32_t mivCmdMemGetDouble(mivAppInterpreter&) { return kNotBuilt; }  // 25
int32_t mivCmdMemSetDouble(mivAppInterpreter&) { return kNotBuilt; }  // 26
int32_t mivCmdReadFile(mivAppInterpreter&) { return kNotBuilt; }  // 150
int32_t mivCmdWriteFile(mivAppInterpreter&) { return kNotBuilt; }  // 151
int32_t mivCmdGetCurrentFolder(mivAppInterpreter&) { return kNotBuilt; }  // 152
int32_t mivCmdSetCurrentFolder(mivAppInterpreter&) { return kNotBuilt; }  // 153
int32_t mivCmdGetSpecialFolder(mivAppInterpreter&) { return kNotBuilt; }  // 154
int32_t mivCmdPathExists(mivAppInterpreter&) { return kNotBuilt; }  // 155
int32_t mivCmdConsoleReadLine(mivAppInterpreter&) { return kNotBuilt; }  // 156
int32_t mivCmdConsoleOpen(mivAppInterpreter&) { return kNotBuilt; }  // 157
int32_t mivCmdConsoleClose(mivAppInterpreter&) { return kNotBuilt; }  // 158
int32_t mivCmdListFolder(mivAppInterpreter&) { return kNotBuilt; }  // 159
int32_t mivCmdStartProgram(mivAppInterpreter&) { return kNotBuilt; }  // 160
int32_t mivCmdRunProgram(mivAppInterpreter&) { return kNotBuilt; }  // 161
int32_t mivCmdRunCode(mivAppInterpreter&) { return kNotBuilt; }  // 162
int32_t mivCmdLoadLibrary(mivAppInterpreter&) { return kNotBuilt; }  // 163
int32_t mivCmdFreeLibrary(mivAppInterpreter&) { return kNotBuilt; }  // 164
int32_t mivCmdDialogSetHandlers(mivAppInterpreter&) { return kNotBuilt; }  // 170
int32_t mivCmdDialogOperate(mivAppInterpreter&) { return kNotBuilt; }  // 171
int32_t mivCmdDialogControl(mivAppInterpreter&) { return kNotBuilt; }  // 172
int32_t mivCmdMessageBox(mivAppInterpreter&) { return kNotBuilt; }  // 180
int32_t mivCmdFileDialog(mivAppInterpreter&) { return kNotBuilt; }  // 181
int32_t mivCmdParseArguments(mivAppInterpreter&) { return kNotBuilt; }  // 190
int32_t mivCmdCreateFolder(mivAppInterpreter&) { return kNotBuilt; }  // 200
int32_t mivCmdGetTempFolder(mivAppInterpreter&) { return kNotBuilt; }  // 201
int32_t mivCmdGetLongPath(mivAppInterpreter&) { return kNotBuilt; }  // 202
int32_t mivCmdMakeUniqueFileName(mivAppInterpreter&) { return kNotBuilt; }  // 203
int32_t mivCmdCombinePath(mivAppInterpreter&) { return kNotBuilt; }  // 204
int32_t mivCmdSetExtension(mivAppInterpreter&) { return kNotBuilt; }  // 205
int32_t mivCmdGetFolderPart(mivAppInterpreter&) { return kNotBuilt; }  // 206
int32_t mivCmdGetExtension(mivAppInterpreter&) { return kNotBuilt; }  // 207
int32_t mivCmdGetFileName(mivAppInterpreter&) { return kNotBuilt; }  // 208
int32_t mivCmdGetBaseName(mivAppInterpreter&) { return kNotBuilt; }  // 209
int32_t mivCmdGetDrive(mivAppInterpreter&) { return kNotBuilt; }  // 210
int32_t mivCmdGetModuleFolder(mivAppInterpreter&) { return kNotBuilt; }  // 211
int32_t mivCmdCopyFile(mivAppInterpreter&) { return kNotBuilt; }  // 220
int32_t mivCmdRenameFile(mivAppInterpreter&) { return kNotBuilt; }  // 221
int32_t mivCmdDeleteFile(mivAppInterpreter&) { return kNotBuilt; }  // 222
int32_t mivCmdFileInfo(mivAppInterpreter&) { return kNotBuilt; }  // 223
int32_t mivCmdMemEncodeKind0(mivAppInterpreter&) { return kNotBuilt; }  // 230
int32_t mivCmdMemEncodeKind1(mivAppInterpreter&) { return kNotBuilt; }  // 231
int32_t mivCmdMemEncodeKind2(mivAppInterpreter&) { return kNotBuilt; }  // 232
int32_t mivCmdMemEncodeKind3(mivAppInterpreter&) { return kNotBuilt; }  // 233
int32_t mivCmdMemEncodeKind4(mivAppInterpreter&) { return kNotBuilt; }  // 234
int32_t mivCmdMemConvertText(mivAppInterpreter&) { return kNotBuilt; }  // 235
int32_t mivCmdMemTextQuery(mivAppInterpreter&) { return kNotBuilt; }  // 236
int32_t mivCmdMemPathText1(mivAppInterpreter&) { return kNotBuilt; }  // 237
int32_t mivCmdMemPathText2(mivAppInterpreter&) { return kNotBuilt; }  // 238
int32_t mivCmdMemReadChar(mivAppInterpreter&) { return kNotBuilt; }  // 240
int32_t mivCmdMemWriteChar(mivAppInterpreter&) { return kNotBuilt; }  // 241
int32_t mivCmdMemReadCodePoint(mivAppInterpreter&) { return kNotBuilt; }  // 242
int32_t mivCmdMemWriteCodePoint(mivAppInterpreter&) { return kNotBuilt; }  // 243
int32_t mivCmdMemReadWideString(mivAppInterpreter&) { return kNotBuilt; }  // 244
int32_t mivCmdMemWriteWideString(mivAppInterpreter&) { return kNotBuilt; }  // 245
int32_t mivCmdMemReadAnsiString(mivAppInterpreter&) { return kNotBuilt; }  // 246
int32_t mivCmdMemWriteAnsiString(mivAppInterpreter&) { return kNotBuilt; }  // 247
