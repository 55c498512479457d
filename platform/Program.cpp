/*
 * Reports the running program's file path from /proc/self/exe, derives its folder and bare file
 * name from that path, and names the kernel via uname. A name given to SetApplicationName is kept
 * in a function-local static and overrides the file name while it is non-empty.
 */
#include "platform/Program.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <string>

#include "platform/Path.h"

namespace plat {

namespace {

String& ApplicationNameSlot() {
    static String name;
    return name;
}

}  // namespace

String ProgramPath() {
    std::string buffer(256, '\0');
    for (;;) {
        // readlink writes no terminating zero; a count equal to the buffer size may be a truncated
        // path, so only a shorter count is taken as complete, and the buffer doubles from 256
        // until it reaches 1 MiB.
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return String();
        if (static_cast<size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<size_t>(n));
            return PathFromNative(buffer);
        }
        if (buffer.size() >= (1u << 20)) return String();
        buffer.resize(buffer.size() * 2);
    }
}

String ProgramFolder() {
    String path = ProgramPath();
    int slash = path.ReverseFind(u'/');
    if (slash < 0) return String();
    if (slash == 0) return String(u"/");
    return path.Left(slash);
}

String GetApplicationName() {
    const String& name = ApplicationNameSlot();
    if (!name.IsEmpty()) return name;
    String path = ProgramPath();
    return path.Mid(path.ReverseFind(u'/') + 1);
}

void SetApplicationName(const String& name) { ApplicationNameSlot() = name; }

String OperatingSystemName() {
    utsname names{};
    if (uname(&names) != 0) return String();
    return String::FromUtf8(std::string(names.sysname) + " " + names.release);
}

}  // namespace plat
