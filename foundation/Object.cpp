#include "foundation/Object.h"

namespace {
// Hops of the notification now travelling; the system runs on one thread.
int g_notifyDepth = 0;
}  // namespace

void qelObject::OnNotify(uintptr_t a, uintptr_t b) { SendNotify(a, b); }

void qelObject::SendNotify(uintptr_t a, uintptr_t b) {
    if (notifyTarget == nullptr || g_notifyDepth >= kMaxNotifyDepth) return;
    struct DepthGuard {
        DepthGuard() { ++g_notifyDepth; }
        ~DepthGuard() { --g_notifyDepth; }
    } guard;
    notifyTarget->OnNotify(a, b);
}
