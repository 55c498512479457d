// Single-instance locks: an flock on "<lock folder>/<name>.lock", held by the
// process until it ends. The lock folder is the one set by
// SetInstanceLockFolder, else $XDG_RUNTIME_DIR, else a per-user folder
// "/tmp/xmiv-<uid>" created 0700. Lock files are opened with O_NOFOLLOW, so
// a link planted in a shared folder is refused instead of followed.
//
// A lock taken by this process is held by its open file: a second Acquire
// of the same name in the same process answers kHeldElsewhere, as it does
// in another process.
#pragma once

#include "platform/String.h"

namespace plat {

enum class InstanceLockResult { kAcquired, kHeldElsewhere, kFailed };

// Takes the lock and keeps it until the process ends.
InstanceLockResult AcquireInstanceLock(const String& name);
// True when some process (this one included) holds the lock; nothing is
// kept.
bool IsInstanceLockHeld(const String& name);

// The folder for lock files (empty: the default choice).
void SetInstanceLockFolder(const String& folder);
String InstanceLockFolder();

}  // namespace plat
