#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/Errors.h"
#include "platform/Path.h"
#include "platform/UserFolders.h"

namespace plat {

namespace {

String& FolderSlot() {
    static String folder;
    return folder;
}

void Note(String* problem, const std::string& folder, const String& why) {
    if (problem == nullptr) return;
    if (!problem->IsEmpty()) *problem += u"\r\n";
    *problem += u"The lock folder \"" + PathFromNative(folder) + u"\" " + why;
}

String ErrnoText(int error) { return SystemErrorText(WinErrorFromErrno(error)); }

// True when folder is a folder of this user's that no one else may write
// in (strict: nor read or enter); else notes why not.
bool Serves(const std::string& folder, bool strict, String* problem) {
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0) {
        Note(problem, folder, u"cannot be used: " + ErrnoText(errno));
        return false;
    }
    if (S_ISLNK(info.st_mode) && !strict && stat(folder.c_str(), &info) != 0) {
        Note(problem, folder, u"cannot be used: " + ErrnoText(errno));
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        Note(problem, folder, u"is not a folder.");
        return false;
    }
    if (info.st_uid != getuid()) {
        Note(problem, folder, u"belongs to another user.");
        return false;
    }
    if ((info.st_mode & (strict ? 0077 : 0022)) != 0) {
        Note(problem, folder, u"is open to other users.");
        return false;
    }
    return true;
}

// Opens (creating) the lock file; -1 on failure (problem: why).
int OpenLockFile(const String& name, String* problem) {
    const String folder = InstanceLockFolder(problem);
    if (folder.IsEmpty()) return -1;
    std::string path = PathToNative(folder);
    if (path.empty() || path.back() != '/') path += '/';
    path += PathToNative(name) + ".lock";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && problem != nullptr) {
        if (!problem->IsEmpty()) *problem += u"\r\n";
        *problem += u"The lock file \"" + PathFromNative(path) + u"\" cannot be opened: " +
                    ErrnoText(errno);
    }
    return fd;
}

}  // namespace

void SetInstanceLockFolder(const String& folder) { FolderSlot() = folder; }

String InstanceLockFolder(String* problem) {
    if (!FolderSlot().IsEmpty()) return FolderSlot();
    // The session's runtime folder, when it is one of the user's own.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        if (Serves(runtime, false, problem)) return PathFromNative(runtime);
    }
    // A per-user folder in /tmp. Another user may have made it first (the
    // name is known to all): it is passed over, never used.
    const std::string shared = "/tmp/xmiv-" + std::to_string(getuid());
    if (mkdir(shared.c_str(), 0700) != 0 && errno != EEXIST) {
        Note(problem, shared, u"cannot be made: " + ErrnoText(errno));
    } else if (Serves(shared, true, problem)) {
        return PathFromNative(shared);
    }
    // The user's private state folder, which no one else can take.
    const String state = PrivateStateFolder(u"xmiv-locks");
    if (state.IsEmpty()) {
        if (problem != nullptr) {
            if (!problem->IsEmpty()) *problem += u"\r\n";
            *problem += u"No private state folder can be made ($XDG_STATE_HOME or "
                        u"$HOME/.local/state).";
        }
        return String();
    }
    if (Serves(PathToNative(state), false, problem)) return state;
    return String();
}

InstanceLockResult AcquireInstanceLock(const String& name, String* problem) {
    if (problem != nullptr) problem->Empty();
    String why;
    const int fd = OpenLockFile(name, &why);
    if (fd < 0) {
        if (problem != nullptr) *problem = why;
        return InstanceLockResult::kFailed;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK) return InstanceLockResult::kHeldElsewhere;
        if (problem != nullptr) *problem = u"The lock cannot be taken: " + ErrnoText(error);
        return InstanceLockResult::kFailed;
    }
    // The descriptor stays open (and the lock held) until the process ends.
    return InstanceLockResult::kAcquired;
}

bool IsInstanceLockHeld(const String& name) {
    const int fd = OpenLockFile(name, nullptr);
    if (fd < 0) return false;
    // A shared lock fails only against an exclusive holder: probes running
    // at the same moment do not see each other as holders.
    const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);  // releases the probe's own lock, if it got one
    return held;
}

}  // namespace plat
