// The running program: its name as the application shows it (message-box
// captions) and where its file lies.
#pragma once

#include "platform/String.h"

namespace plat {

// The application's name; until one is set, the program file's name
// without its folder.
String GetApplicationName();
void SetApplicationName(const String& name);

// The full path of the running program's file (from /proc/self/exe); empty
// when it cannot be read.
String ProgramPath();
// The folder of the running program's file, without a trailing "/" (the
// root stays "/"); empty when the path cannot be read.
String ProgramFolder();

// The system the program runs on: the kernel's name and release as uname
// gives them ("Linux 6.1.0-18-amd64"); empty when uname fails.
String OperatingSystemName();

}  // namespace plat
