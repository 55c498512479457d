#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/Path.h"

namespace plat {

namespace {

String& FolderSlot() {
    static String folder;
    return folder;
}

// Opens (creating) the lock file; -1 on failure.
int OpenLockFile(const String& name) {
    const String folder = InstanceLockFolder();
    if (folder.IsEmpty()) return -1;
    std::string path = PathToNative(folder);
    if (path.empty() || path.back() != '/') path += '/';
    path += PathToNative(name) + ".lock";
    return open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

}  // namespace

void SetInstanceLockFolder(const String& folder) { FolderSlot() = folder; }

String InstanceLockFolder() {
    if (!FolderSlot().IsEmpty()) return FolderSlot();
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
        return PathFromNative(runtime);
    const std::string folder = "/tmp/xmiv-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return String();
    // A folder that someone else owns, or that others may write, is no
    // place for our locks.
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
        (info.st_mode & 0077) != 0)
        return String();
    return PathFromNative(folder);
}

InstanceLockResult AcquireInstanceLock(const String& name) {
    const int fd = OpenLockFile(name);
    if (fd < 0) return InstanceLockResult::kFailed;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        return error == EWOULDBLOCK ? InstanceLockResult::kHeldElsewhere
                                    : InstanceLockResult::kFailed;
    }
    // The descriptor stays open (and the lock held) until the process ends.
    return InstanceLockResult::kAcquired;
}

bool IsInstanceLockHeld(const String& name) {
    const int fd = OpenLockFile(name);
    if (fd < 0) return false;
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);  // releases the probe's own lock, if it got one
    return held;
}

}  // namespace plat
