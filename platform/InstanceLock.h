// Single-instance locks: an flock on "<lock folder>/<name>.lock", held by the
// process until it ends. The lock folder is the one set by
// SetInstanceLockFolder, else the first that serves of: $XDG_RUNTIME_DIR, a
// per-user folder "/tmp/xmiv-<uid>" created 0700, and the private state
// folder "xmiv-locks" ($XDG_STATE_HOME, else ~/.local/state). A folder
// serves when it is a folder of the user's own that no one else may write
// in: one that another user made first, or that does not exist, is passed
// over. Lock files are opened with O_NOFOLLOW, so a link planted in a
// shared folder is refused instead of followed.
//
// A lock taken by this process is held by its open file: a second Acquire
// of the same name in the same process answers kHeldElsewhere, as it does
// in another process.
#pragma once

#include "platform/String.h"

namespace plat {

enum class InstanceLockResult { kAcquired, kHeldElsewhere, kFailed };

// Takes the lock (exclusive) and keeps it until the process ends. On
// kFailed, problem (when given) gets one line per folder tried, naming it
// and why it did not serve.
InstanceLockResult AcquireInstanceLock(const String& name, String* problem = nullptr);
// True when some process (this one included) holds the lock taken by
// AcquireInstanceLock; nothing is kept. The probe takes a shared lock for a
// moment, so probes never see each other.
bool IsInstanceLockHeld(const String& name);

// The folder for lock files (empty: the default choice).
void SetInstanceLockFolder(const String& folder);
// The folder that serves (empty when none does); problem as above.
String InstanceLockFolder(String* problem = nullptr);

}  // namespace plat
