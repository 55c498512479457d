// Placeholders of the built-in commands that are not built yet: each
// answers UNDEFINED_CUST, as a code without a command does. A command family
// that builds its commands removes their placeholders from this file.
#include "commands/Commands.h"

#include "engine/ResultCodes.h"

namespace {
constexpr int32_t kNotBuilt = static_cast<int32_t>(mivRC::UNDEFINED_CUST);
}  // namespace

int32_t mivCmdStartProgram(mivAppInterpreter&) { return kNotBuilt; }  // 160
int32_t mivCmdRunProgram(mivAppInterpreter&) { return kNotBuilt; }  // 161
int32_t mivCmdRunCode(mivAppInterpreter&) { return kNotBuilt; }  // 162
int32_t mivCmdDialogSetHandlers(mivAppInterpreter&) { return kNotBuilt; }  // 170
int32_t mivCmdDialogOperate(mivAppInterpreter&) { return kNotBuilt; }  // 171
int32_t mivCmdDialogControl(mivAppInterpreter&) { return kNotBuilt; }  // 172
int32_t mivCmdMessageBox(mivAppInterpreter&) { return kNotBuilt; }  // 180
int32_t mivCmdFileDialog(mivAppInterpreter&) { return kNotBuilt; }  // 181
int32_t mivCmdParseArguments(mivAppInterpreter&) { return kNotBuilt; }  // 190
