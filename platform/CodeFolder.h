// Where the code that is running lies: the folder of the binary that holds
// this code, which is the program's file or, in a host application, the
// shared library the host loaded.
#pragma once

#include "platform/String.h"

namespace plat {

// The folder of the binary holding this code, without a trailing "/";
// empty when the system does not tell.
String CodeFolder();

}  // namespace plat
