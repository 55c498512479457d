// The message queue of the (one) user-interface thread: messages posted to
// windows or to the thread, taken one at a time ("pump what is pending"),
// and the quit message that ends a message loop. Windows are models of our
// own; a MessageWindow is the little that the queue and the waiting
// operations need of one.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

namespace plat {

constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_USER = 0x0400;

class MessageWindow;

struct Message {
    MessageWindow* window = nullptr;  // null: a thread message
    uint32_t message = WM_NULL;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// A window as the message queue sees it. Every live window is registered,
// so a message for a window destroyed in the meantime is dropped.
class MessageWindow {
public:
    MessageWindow();
    virtual ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    // The window procedure for dispatched messages.
    virtual void WindowProcedure(const Message& msg) { (void)msg; }
    // The default window procedure.
    virtual void DefaultProcedure(const Message& msg) { (void)msg; }
    // True when the window handles the message as a dialog message.
    virtual bool IsDialogMessage(const Message& msg) {
        (void)msg;
        return false;
    }
    // True when the window's pre-translation handles the message.
    virtual bool PreTranslateMessage(const Message& msg) {
        (void)msg;
        return false;
    }
    virtual MessageWindow* Parent() const { return nullptr; }
    virtual bool IsEnabled() const { return enabled_; }
    virtual void Enable(bool enable) { enabled_ = enable; }

    // True when `other` is this window or one of its descendants.
    bool IsSelfOrDescendant(const MessageWindow* other) const;

private:
    bool enabled_ = true;
};

// True while the window exists.
bool WindowExists(const MessageWindow* window) noexcept;

class MessageQueue {
public:
    void Post(const Message& msg);
    void PostMessage(MessageWindow* window, uint32_t message, uintptr_t wParam = 0,
                     intptr_t lParam = 0) {
        Post(Message{window, message, wParam, lParam});
    }
    void PostQuitMessage(int exitCode) {
        Post(Message{nullptr, WM_QUIT, static_cast<uintptr_t>(static_cast<intptr_t>(exitCode)), 0});
    }
    // Takes the oldest waiting message; false when none waits.
    bool Peek(Message& msg);
    bool Empty() const { return queue_.empty(); }
    size_t Size() const { return queue_.size(); }
    void Clear() { queue_.clear(); }
    // Hands a message to its window's procedure; a message for a window that
    // no longer exists, and a thread message, are dropped.
    static void Dispatch(const Message& msg);

private:
    std::deque<Message> queue_;
};

// The thread's queue.
MessageQueue& Messages();

// The application's main window (null when it has none).
MessageWindow* GetMainWindow() noexcept;
void SetMainWindow(MessageWindow* window) noexcept;

// The application's idle processing: called with a counter from 0 while it
// answers true (more to do).
using IdleHandler = std::function<bool(long count)>;
void SetIdleHandler(IdleHandler handler);
// Runs the idle handler until it asks for no more (at most `limit` calls, so
// a handler that always asks cannot hold the thread). Returns the calls.
long RunIdle(long limit = 1000000);

}  // namespace plat
