// Per-user folders of the XDG base-directory layout that programs keep
// their own files in.
#pragma once

#include "platform/String.h"

namespace plat {

// "$XDG_STATE_HOME/<name>" (default "$HOME/.local/state/<name>"), created
// when missing; the folders created are private to the user (0700). Empty
// when there is no home or the folder cannot be made.
String PrivateStateFolder(const String& name);

}  // namespace plat
