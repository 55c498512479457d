// Looking up a file whose name the system fixes (a settings file, the
// loader script): the exact name is tried first, then a name in the same
// folder that differs only in case.
#pragma once

#include "platform/String.h"

namespace plat {

// The path of an existing entry for the path: the path itself when it
// exists, else the first entry of its folder whose name equals the path's
// last part without regard to ASCII case (in the order the folder lists
// them, so the choice is stable for one folder). Empty when neither exists.
String ResolveFixedName(const String& path);

}  // namespace plat
