// Placeholders of the built-in commands that are not built yet: each
// answers UNDEFINED_CUST, as a code without a command does. A command family
// that builds its commands removes their placeholders from this file.
#include "commands/Commands.h"

#include "engine/ResultCodes.h"

namespace {
constexpr mivResult kNotBuilt = mivRC::UNDEFINED_CUST;
}  // namespace

[[nodiscard]] mivResult mivCmdDialogSetHandlers(mivAppInterpreter&) { return kNotBuilt; }  // 170
[[nodiscard]] mivResult mivCmdDialogOperate(mivAppInterpreter&) { return kNotBuilt; }  // 171
[[nodiscard]] mivResult mivCmdDialogControl(mivAppInterpreter&) { return kNotBuilt; }  // 172
