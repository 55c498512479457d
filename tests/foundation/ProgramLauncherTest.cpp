// The program launcher: start without waiting, wait while pumping messages,
// wait with a time-out. A manual clock makes every wait step pass at once;
// children that would run on are ended by their ids.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "foundation/ProgramLauncher.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/MessageQueue.h"
#include "platform/Process.h"

namespace {

class ProgramLauncherTest : public ::testing::Test {
protected:
    void SetUp() override { plat::Messages().Clear(); }
    void TearDown() override {
        plat::Messages().Clear();
        EndAbandoned();
    }
    // Ends the children that the launcher left running, by their ids.
    static void EndAbandoned(const std::vector<pid_t>& keep = {}) {
        for (pid_t pid : plat::AbandonedProcessIds())
            if (std::find(keep.begin(), keep.end(), pid) == keep.end()) kill(pid, SIGKILL);
        for (int i = 0; i < 1000000 && plat::ReapAbandoned() > keep.size(); ++i) sched_yield();
    }

    plat::ManualClock clock;
    plat::ScopedClock scoped{&clock};
    qelProgramLauncher launcher;
};

TEST_F(ProgramLauncherTest, MissingProgramsGiveFileNotFoundFromEveryForm) {
    const plat::String line(u"/no/such/quebec-program arg");
    EXPECT_EQ(launcher.Start(line), plat::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(launcher.RunAndPump(line), plat::ERROR_FILE_NOT_FOUND);
    uint32_t code = 4242;
    EXPECT_EQ(launcher.RunWithTimeout(line, &code, 1, plat::INFINITE), plat::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(code, 4242u);  // not written
    EXPECT_EQ(launcher.RunWithTimeout(plat::String(u"quebec-no-such-program"), &code, 1, 0),
              plat::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(code, 4242u);
}

TEST_F(ProgramLauncherTest, StartReturnsAtOnceAndTheChildIsReaped) {
    EXPECT_EQ(launcher.Start(plat::String(u"/bin/true")), 0u);
    // The child ends by itself; the process service reaps it.
    for (int i = 0; i < 1000000 && plat::ReapAbandoned() != 0; ++i) sched_yield();
    EXPECT_EQ(plat::ReapAbandoned(), 0u);
}

TEST_F(ProgramLauncherTest, RunWithTimeoutReadsTheExitCode) {
    uint32_t code = 0;
    EXPECT_EQ(launcher.RunWithTimeout(plat::String(u"/bin/sh -c \"exit 5\""), &code, 1,
                                      plat::INFINITE),
              0u);
    EXPECT_EQ(code, 5u);
    EXPECT_EQ(launcher.RunWithTimeout(plat::String(u"/bin/true"), nullptr, 0, plat::INFINITE), 0u);
}

TEST_F(ProgramLauncherTest, ATimeOutDeliversStillActiveAndLeavesTheProgramRunning) {
    const std::vector<pid_t> before = plat::AbandonedProcessIds();
    uint32_t code = 0;
    EXPECT_EQ(launcher.RunWithTimeout(plat::String(u"/bin/sleep 30"), &code, 1, 0), 0u);
    EXPECT_EQ(code, plat::STILL_ACTIVE);
    EXPECT_EQ(launcher.RunWithTimeout(plat::String(u"/bin/sleep 30"), &code, 1, 250), 0u);
    EXPECT_EQ(code, plat::STILL_ACTIVE);
    EXPECT_GE(clock.TotalSlept(), 250u);  // on the manual clock, not in real time
    // Both programs still run, in the care of the process service.
    const std::vector<pid_t> after = plat::AbandonedProcessIds();
    EXPECT_EQ(after.size(), before.size() + 2);
    for (pid_t pid : after) {
        if (std::find(before.begin(), before.end(), pid) == before.end()) {
            EXPECT_EQ(kill(pid, 0), 0);
        }
    }
}

// A window that records its messages and, on the first one, creates a file
// that the waiting child looks for.
class SignalWindow : public plat::MessageWindow {
public:
    void WindowProcedure(const plat::Message& msg) override {
        received.push_back(msg.message);
        if (!flagFile.empty()) std::ofstream(flagFile) << "go";
    }
    std::vector<uint32_t> received;
    std::string flagFile;
};

TEST_F(ProgramLauncherTest, RunAndPumpDispatchesMessagesWhileWaiting) {
    xmivtest::TempDir dir;
    ASSERT_TRUE(dir.Made());
    SignalWindow window;
    window.flagFile = dir.Native("go");
    plat::Messages().PostQuitMessage(3);
    plat::Messages().PostMessage(&window, plat::WM_USER + 1);
    plat::Messages().PostMessage(&window, plat::WM_USER + 2);
    // The child ends once the window has seen a message (bounded, so it
    // cannot run on if that never happens), with a non-zero code.
    const std::string line = "/bin/sh -c \"i=0; while [ ! -e '" + window.flagFile +
                             "' ] && [ $i -lt 2000000 ]; do i=$((i+1)); done; exit 9\"";
    EXPECT_EQ(launcher.RunAndPump(plat::String::FromUtf8(line)), 0u);
    ASSERT_FALSE(window.received.empty());
    EXPECT_EQ(window.received[0], plat::WM_USER + 1u);
    EXPECT_TRUE(dir.Has("go"));
    // The quit message is there again for the caller's message loop.
    std::vector<uint32_t> left;
    plat::Message msg;
    while (plat::Messages().Peek(msg)) left.push_back(msg.message);
    EXPECT_NE(std::find(left.begin(), left.end(), plat::WM_QUIT), left.end());
    EXPECT_EQ(std::count(left.begin(), left.end(), plat::WM_QUIT), 1);
}

TEST_F(ProgramLauncherTest, RunAndPumpWithoutMessagesJustWaits) {
    EXPECT_EQ(launcher.RunAndPump(plat::String(u"/bin/sh -c \"exit 1\"")), 0u);
    EXPECT_TRUE(plat::Messages().Empty());
}

}  // namespace
