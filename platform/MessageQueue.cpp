/*
 * Holds the process-wide state of the user-interface queue: a set of live windows that each
 * MessageWindow joins when constructed and leaves when destroyed, the main window pointer, the
 * idle handler and the one queue. Dispatch and IsSelfOrDescendant consult the live set, so a
 * message or parent link to a destroyed window is dropped rather than followed.
 */
#include "platform/MessageQueue.h"

#include <unordered_set>
#include <utility>

namespace plat {

namespace {

std::unordered_set<const MessageWindow*>& LiveWindows() {
    static std::unordered_set<const MessageWindow*> live;
    return live;
}

MessageWindow* g_mainWindow = nullptr;

IdleHandler& Idle() {
    static IdleHandler handler;
    return handler;
}

}  // namespace

MessageWindow::MessageWindow() { LiveWindows().insert(this); }

// Clears the main window too, so GetMainWindow does not go on returning this window once it is
// gone.
MessageWindow::~MessageWindow() {
    LiveWindows().erase(this);
    if (g_mainWindow == this) g_mainWindow = nullptr;
}

bool MessageWindow::IsSelfOrDescendant(const MessageWindow* other) const {
    // The parent chain is bounded by the number of live windows, so a cycle
    // in a faulty model cannot hold the loop.
    size_t steps = LiveWindows().size() + 1;
    // The pointer is compared with this before its life is checked, and a pointer that is no live
    // window ends the walk with false.
    for (const MessageWindow* w = other; w != nullptr && steps > 0; w = w->Parent(), --steps) {
        if (w == this) return true;
        if (!WindowExists(w)) return false;
    }
    return false;
}

bool WindowExists(const MessageWindow* window) noexcept {
    return window != nullptr && LiveWindows().count(window) != 0;
}

void MessageQueue::Post(const Message& msg) { queue_.push_back(msg); }

bool MessageQueue::Peek(Message& msg) {
    if (queue_.empty()) return false;
    msg = queue_.front();
    queue_.pop_front();
    return true;
}

void MessageQueue::Dispatch(const Message& msg) {
    if (WindowExists(msg.window)) msg.window->WindowProcedure(msg);
}

MessageQueue& Messages() {
    static MessageQueue queue;
    return queue;
}

MessageWindow* GetMainWindow() noexcept { return g_mainWindow; }

void SetMainWindow(MessageWindow* window) noexcept { g_mainWindow = window; }

void SetIdleHandler(IdleHandler handler) { Idle() = std::move(handler); }

// The handler sees 0, 1, 2, ... and the count returned includes the call that answered false: a
// handler done on its first call gives 1, while a limit of 0 or no handler gives 0.
long RunIdle(long limit) {
    IdleHandler& handler = Idle();
    if (!handler) return 0;
    long count = 0;
    while (count < limit) {
        bool more = handler(count);
        ++count;
        if (!more) break;
    }
    return count;
}

}  // namespace plat
