// Root object of the foundation library: a notification hook that forwards
// notifications along a chain of targets until an object that overrides
// OnNotify handles them.
#pragma once

#include <cstdint>

class qelObject {
public:
    qelObject() noexcept = default;
    qelObject(const qelObject&) noexcept = default;
    qelObject& operator=(const qelObject&) noexcept = default;
    virtual ~qelObject() = default;

    // Default reaction: pass the notification on to the target.
    virtual void OnNotify(uintptr_t a, uintptr_t b);

    // Calls the target's OnNotify when a target is set; otherwise nothing.
    // A chain of targets that loops back on itself without a handler is cut
    // after kMaxNotifyDepth hops instead of recursing without end.
    void SendNotify(uintptr_t a, uintptr_t b);

    static constexpr int kMaxNotifyDepth = 256;

    // Target of notifications, or null; the owner sets it directly.
    qelObject* notifyTarget = nullptr;
};
