/*
 * Tests the system-facing helpers of qelUtilities against platform test doubles: version codes,
 * console output and input through a plat::MemoryConsole installed by ScopedConsoleService, and
 * WaitWhile's message loop timed by a plat::ManualClock. Fatal failures arrive as thrown
 * qelFatalError pointers. The UtilitiesWait fixture empties the shared plat::Messages() queue
 * before and after each test and removes the idle handler, so no test sees what another left.
 */
#include <optional>
#include <cstdint>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/FatalError.h"
#include "foundation/Utilities.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Errors.h"
#include "platform/MessageQueue.h"
#include "platform/Program.h"

TEST(UtilitiesSystem, WindowsVersionCodes) {
    EXPECT_EQ(qelUtilities::GetWindowsVersion(), 0);  // Linux
    struct Case {
        uint32_t platform, major, minor;
        int code;
    };
    // Unlisted minor versions give 0, as do platform 3 and major 10; platform 0, and platform 2
    // with major 3, give -1, and 5.1 and 5.2 on platform 2 share code 6.
    const Case cases[] = {
        {0, 3, 1, -1},  {1, 4, 0, 1},  {1, 4, 10, 3}, {1, 4, 90, 4}, {1, 4, 50, 0},
        {2, 3, 51, -1}, {2, 4, 0, 2},  {2, 4, 1, 0},  {2, 5, 0, 5},  {2, 5, 1, 6},
        {2, 5, 2, 6},   {2, 5, 3, 0},  {2, 6, 0, 7},  {2, 6, 1, 8},  {2, 6, 2, 9},
        {2, 6, 3, 0},   {2, 10, 0, 0}, {3, 5, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qelUtilities::WindowsVersionCode(c.platform, c.major, c.minor), c.code)
            << c.platform << " " << c.major << "." << c.minor;
}

namespace {

// op must throw; the caught error has to carry code 51, the given system error and no message
// text, and is then released with Delete.
void ExpectConsoleError(void (*op)(), uint32_t systemError) {
    try {
        op();
        ADD_FAILURE() << "no fatal error";
    } catch (qelFatalError* err) {
        EXPECT_EQ(err->code, 51);
        EXPECT_EQ(err->systemError, systemError);
        EXPECT_TRUE(err->messageText.IsEmpty());
        err->Delete();
    }
}

}  // namespace

// The first write allocates the console and sets the given title, and the second reuses it; after
// ConsoleFree the next write allocates again and, with no title given, uses the application name.
TEST(UtilitiesConsole, WriteAllocatesOnceWithTheApplicationName) {
    plat::MemoryConsole console;
    plat::ScopedConsoleService scope(&console);
    qelUtilities::ConsoleWrite(u"hello ", u"My Title");
    EXPECT_EQ(console.Title(), u"My Title");
    qelUtilities::ConsoleWrite(u"world", nullptr);
    EXPECT_EQ(console.Output(), u"hello world");
    EXPECT_EQ(console.Allocations(), 1);

    qelUtilities::ConsoleFree();
    EXPECT_FALSE(console.HasConsole());
    qelUtilities::ConsoleWrite(u"again", nullptr);
    EXPECT_EQ(console.Allocations(), 2);
    EXPECT_EQ(console.Title(), plat::GetApplicationName());
}

// Each call writes the prompt, raises the console and reads one queued line; the 6000-unit line
// comes back cut to 5000.
TEST(UtilitiesConsole, ReadLinePromptsAndRaises) {
    plat::MemoryConsole console;
    plat::ScopedConsoleService scope(&console);
    console.AddInput(u"answer");
    console.AddInput(std::u16string(6000, u'x'));
    plat::String line;
    qelUtilities::ConsoleReadLine(line, u"Name? ");
    EXPECT_EQ(line, u"answer");
    EXPECT_EQ(console.Output(), u"Name? ");
    EXPECT_EQ(console.Raised(), 1);
    qelUtilities::ConsoleReadLine(line, u"");
    EXPECT_EQ(line.GetLength(), 5000);  // at most 5000 characters
}

TEST(UtilitiesConsole, FailuresThrowCode51WithTheLastError) {
    plat::MemoryConsole console;
    plat::ScopedConsoleService scope(&console);
    console.failAllocate = plat::ERROR_ACCESS_DENIED;
    ExpectConsoleError([] { qelUtilities::ConsoleWrite(u"x", nullptr); }, plat::ERROR_ACCESS_DENIED);
    // Each fault is cleared before the next is set, so every case fails at its own step rather
    // than at allocation.
    console.failAllocate = 0;
    console.failWrite = plat::ERROR_BROKEN_PIPE;
    ExpectConsoleError([] { qelUtilities::ConsoleWrite(u"x", nullptr); }, plat::ERROR_BROKEN_PIPE);
    console.failWrite = 0;
    console.failRead = plat::ERROR_INVALID_HANDLE;
    ExpectConsoleError(
        [] {
            plat::String line;
            qelUtilities::ConsoleReadLine(line, u"> ");
        },
        plat::ERROR_INVALID_HANDLE);
    console.failRead = 0;
    // The end of the input with nothing read ends the operation too, so a
    // script reading in a loop cannot spin for ever.
    ExpectConsoleError(
        [] {
            // No input was queued on this console, so the read meets the end at once.
            plat::String line;
            qelUtilities::ConsoleReadLine(line, u"> ");
        },
        plat::ERROR_HANDLE_EOF);
}

namespace {

// Records what reaches WindowProcedure and DefaultProcedure, clears the flag on WM_USER, and
// claims WM_USER + 1 as a dialog message and WM_USER + 2 in pre-translation; in the wait those two
// never reach WindowProcedure.
class FlagWindow : public plat::MessageWindow {
public:
    explicit FlagWindow(int* flag) : flag_(flag) {}
    void WindowProcedure(const plat::Message& msg) override {
        seen.push_back(msg.message);
        if (msg.message == plat::WM_USER) *flag_ = 0;
    }
    void DefaultProcedure(const plat::Message& msg) override { defaults.push_back(msg.message); }
    bool IsDialogMessage(const plat::Message& msg) override { return msg.message == plat::WM_USER + 1; }
    bool PreTranslateMessage(const plat::Message& msg) override { return msg.message == plat::WM_USER + 2; }
    std::vector<uint32_t> seen;
    std::vector<uint32_t> defaults;

private:
    int* flag_;
};

class UtilitiesWait : public ::testing::Test {
protected:
    void SetUp() override { plat::Messages().Clear(); }
    void TearDown() override {
        plat::Messages().Clear();
        plat::SetIdleHandler(nullptr);
    }
    plat::ManualClock clock_;
    plat::ScopedClock scope_{&clock_};
};

}  // namespace

TEST_F(UtilitiesWait, NullFlagWaitsForTheTimeout) {
    // Returns 0 at the timeout; sleeping in steps of 100 may pass 1000 by at most one step.
    EXPECT_EQ(qelUtilities::WaitWhile(nullptr, nullptr, false, 1000, 100, false), 0);
    EXPECT_GE(clock_.TotalSlept(), 1000u);
    EXPECT_LE(clock_.TotalSlept(), 1100u);
}

TEST_F(UtilitiesWait, ClearFlagEndsAtOnce) {
    int flag = 0;
    // A flag already at zero returns 1 before any sleep, even with the longest timeout.
    EXPECT_EQ(qelUtilities::WaitWhile(&flag, nullptr, false, 0xFFFFFFFFu, 50, false), 1);
    EXPECT_EQ(clock_.TotalSlept(), 0u);
}

TEST_F(UtilitiesWait, DispatchedMessageClearsTheFlag) {
    int flag = 1;
    FlagWindow window(&flag);
    plat::Messages().PostMessage(&window, plat::WM_USER + 1);  // taken as a dialog message
    plat::Messages().PostMessage(&window, plat::WM_USER + 2);  // pre-translated
    plat::Messages().PostMessage(&window, plat::WM_USER + 3);
    plat::Messages().PostMessage(&window, plat::WM_USER);
    // Of the four posted messages only WM_USER + 3 and WM_USER reach the window, in posting order,
    // and a single 10-tick sleep is taken.
    EXPECT_EQ(qelUtilities::WaitWhile(&flag, &window, false, 0xFFFFFFFFu, 10, false), 1);
    EXPECT_EQ(window.seen, (std::vector<uint32_t>{plat::WM_USER + 3, plat::WM_USER}));
    EXPECT_EQ(clock_.TotalSlept(), 10u);
}

TEST_F(UtilitiesWait, QuitIsPostedAgainAndEndsTheWait) {
    int flag = 1;
    plat::Messages().PostQuitMessage(3);
    // The quit ends the wait with 2 and is posted again with its exit code 3, so an outer loop
    // still sees it.
    EXPECT_EQ(qelUtilities::WaitWhile(&flag, nullptr, false, 5000, 10, false), 2);
    plat::Message msg;
    ASSERT_TRUE(plat::Messages().Peek(msg));
    EXPECT_EQ(msg.message, plat::WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(UtilitiesWait, MainWindowDisabledForTheWaitAndMouseMovesGoToItsDefault) {
    int flag = 1;
    FlagWindow main(&flag);
    plat::SetMainWindow(&main);
    plat::Messages().PostMessage(&main, plat::WM_MOUSEMOVE);
    bool wasDisabled = false;
    // The handler notes whether the main window is disabled while it runs, and on count 2 clears
    // the flag and asks for no more idle calls.
    plat::SetIdleHandler([&](long count) {
        wasDisabled = !main.IsEnabled();
        if (count == 2) flag = 0;  // the handler runs until it asks for no more
        return count < 2;
    });
    // With the third argument set the main window is disabled for the wait; the WM_MOUSEMOVE goes
    // to its DefaultProcedure, never to WindowProcedure.
    EXPECT_EQ(qelUtilities::WaitWhile(&flag, nullptr, true, 0xFFFFFFFFu, 10, true), 1);
    EXPECT_TRUE(wasDisabled);
    EXPECT_TRUE(main.IsEnabled());
    EXPECT_EQ(main.defaults, std::vector<uint32_t>{plat::WM_MOUSEMOVE});
    EXPECT_TRUE(main.seen.empty());
    plat::SetMainWindow(nullptr);

    // A main window that was disabled before stays disabled.
    FlagWindow other(&flag);
    other.Enable(false);
    plat::SetMainWindow(&other);
    EXPECT_EQ(qelUtilities::WaitWhile(nullptr, nullptr, true, 20, 10, false), 0);
    EXPECT_FALSE(other.IsEnabled());
    plat::SetMainWindow(nullptr);
}

TEST_F(UtilitiesWait, MessagesForDestroyedWindowsAreDropped) {
    int flag = 1;
    // The window is destroyed in place; its address then serves as a stale
    // handle, as a window handle outlives its window.
    std::optional<FlagWindow> window;
    window.emplace(&flag);
    FlagWindow* stale = &*window;
    plat::Messages().PostMessage(stale, plat::WM_USER);
    window.reset();
    EXPECT_FALSE(plat::WindowExists(stale));
    // The stale window no longer exists, so its WM_USER is dropped: the flag stays 1 and the wait
    // runs out with 0.
    EXPECT_EQ(qelUtilities::WaitWhile(&flag, stale, false, 100, 10, false), 0);
    EXPECT_EQ(flag, 1);
}

TEST_F(UtilitiesWait, TimeoutSurvivesTheTickCounterWrap) {
    // Starting at 0xFFFFFF00, a deadline 1000 ticks on wraps to 744, below the start, so comparing
    // raw tick values would end the wait at once.
    plat::ManualClock nearWrap(0xFFFFFF00u);
    plat::ScopedClock scope(&nearWrap);
    EXPECT_EQ(qelUtilities::WaitWhile(nullptr, nullptr, false, 1000, 100, false), 0);
    EXPECT_GE(nearWrap.TotalSlept(), 1000u);
    EXPECT_LE(nearWrap.TotalSlept(), 1100u);
}
