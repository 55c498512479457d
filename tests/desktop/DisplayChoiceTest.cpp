// The program with a display that does not serve: a stale DISPLAY left by a
// closed SSH session, a display number nobody listens on, a name that is no
// display, a listener that is no X server, a Qt platform that is not there.
// The message box then goes to the batch back end and the run ends
// normally; no display value ends the process.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <netinet/in.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "RunProcess.h"
#include "TempDir.h"

namespace {

// Accepts connections and closes each at once: it answers, but it is no X
// server (as a forwarded port whose far end is gone).
class RefusingServer {
public:
    ~RefusingServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    bool ListenLocal(const std::string& name) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::memcpy(a.sun_path + 1, name.data(), name.size());  // abstract
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        return Start(fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), length) == 0);
    }
    bool ListenTcp(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return Start(fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0);
    }

private:
    bool Start(bool bound) {
        if (!bound || ::listen(fd_, 16) != 0) return false;
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 50) == 1) {
                    int c = ::accept(fd_, nullptr, nullptr);
                    if (c >= 0) ::close(c);
                }
            }
        });
        return true;
    }
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

bool TcpPortFree(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool free = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (fd >= 0) ::close(fd);
    return free;
}

class DisplayChoice : public xmivtest::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        Put("box.xmiv",
            "[*::10XMIV-SOURCE-V1::*]\n"
            "r := custom 180 \"Hello?\" \"Cap\" 4 ;\n"
            "custom 157 (\"Answer \" + r \"\\n\") ;\n");
    }
    // RunXMIV with the script, as a person starts it; `env` replaces (an
    // empty value removes) variables of the test's own environment.
    xmivtest::ProcessResult Run(std::map<std::string, std::string> env) {
        env.emplace("XMIV_UI", "");
        env.emplace("QT_QPA_PLATFORM", "");
        env.emplace("WAYLAND_DISPLAY", "");
        env["XDG_RUNTIME_DIR"] = Dir();
        const char* asan = std::getenv("ASAN_OPTIONS");
        env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
        return xmivtest::RunProgram(xmivtest::BinDir() + "/RunXMIV",
                                    {"NO_EXIT_MSG", "SCRIPTS=" + Native("box.xmiv")}, Dir(), env);
    }
};

}  // namespace

TEST_F(DisplayChoice, ADisplayThatDoesNotServeLeavesTheBoxToTheBatch) {
    // Display numbers nobody listens on, for this run.
    int remote = 0;
    for (int n = 10; n < 60 && !remote; ++n)
        if (TcpPortFree(6000 + n)) remote = n;
    ASSERT_NE(remote, 0);
    const int local = 31000 + static_cast<int>(::getpid() % 20000);
    // A listener that takes connections and drops them.
    RefusingServer fakeLocal;
    ASSERT_TRUE(fakeLocal.ListenLocal("/tmp/.X11-unix/X" + std::to_string(local + 1)));
    RefusingServer fakeRemote;
    int fakePort = 0;
    for (int n = remote + 1; n < 100 && !fakePort; ++n)
        if (TcpPortFree(6000 + n) && fakeRemote.ListenTcp(6000 + n)) fakePort = n;
    ASSERT_NE(fakePort, 0);

    struct Case {
        std::string display;
        std::string ui;
        std::string platform;
    };
    const std::string stale = "localhost:" + std::to_string(remote) + ".0";
    const Case cases[] = {
        {stale, "", ""},
        {stale, "desktop", ""},
        {":" + std::to_string(local), "", ""},
        {":" + std::to_string(local), "desktop", ""},
        {"garbage", "desktop", ""},
        {"::::", "desktop", ""},
        {":0.x", "", ""},
        {":" + std::to_string(local + 1), "", ""},
        {":" + std::to_string(local + 1), "desktop", "xcb"},
        {"localhost:" + std::to_string(fakePort), "", ""},
        {"localhost:" + std::to_string(fakePort), "desktop", "xcb"},
        {"", "desktop", "garbage"},
        {"", "desktop", "garbage:with=arguments;nothing"},
    };
    for (const Case& c : cases) {
        const std::string what = "DISPLAY=" + c.display + " XMIV_UI=" + c.ui + " QT_QPA_PLATFORM=" + c.platform;
        xmivtest::ProcessResult r = Run({{"DISPLAY", c.display}, {"XMIV_UI", c.ui}, {"QT_QPA_PLATFORM", c.platform}});
        EXPECT_EQ(r.status, 0) << what << "\n" << r.err;
        // The batch back end printed the box and answered No.
        EXPECT_NE(r.err.find("Hello?"), std::string::npos) << what << "\n" << r.err;
        EXPECT_EQ(r.out, "Answer 7\n") << what << "\n" << r.err;
    }
}

// The X client library writes its greeting as soon as it connects; a
// display that drops the connection first turns that write into SIGPIPE,
// which ended the process. The race goes either way, so the run is made
// many times.
TEST_F(DisplayChoice, ADisplayThatDropsTheConnectionNeverEndsTheRun) {
    const int local = 30000 + static_cast<int>(::getpid() % 20000);
    RefusingServer dropping;
    ASSERT_TRUE(dropping.ListenLocal("/tmp/.X11-unix/X" + std::to_string(local)));
    for (int run = 0; run < 40; ++run) {
        xmivtest::ProcessResult r =
            Run({{"DISPLAY", ":" + std::to_string(local)}, {"XMIV_UI", "desktop"}, {"QT_QPA_PLATFORM", "xcb"}});
        ASSERT_EQ(r.status, 0) << "run " << run << "\n" << r.err;
        ASSERT_EQ(r.out, "Answer 7\n") << "run " << run << "\n" << r.err;
    }
}

// A platform that can serve is still taken among those that cannot: the
// box is a window, and the step presses its Yes.
TEST_F(DisplayChoice, AUsablePlatformIsKeptAmongUnusableOnes) {
    xmivtest::ProcessResult r = Run({{"DISPLAY", "garbage"},
                                     {"XMIV_UI", "desktop"},
                                     {"QT_QPA_PLATFORM", "garbage;offscreen"},
                                     {"XMIV_DESKTOP_STEPS", "click=6"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Answer 6\n") << r.err;
    EXPECT_EQ(r.err.find("Hello?"), std::string::npos) << r.err;
}
