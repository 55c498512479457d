// Whether a display answers: X display names read as the X client library
// reads them, and a display counts only when something accepts a
// connection there (a stale name left behind by a closed SSH session, or a
// socket file whose server is gone, does not).
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TempDir.h"
#include "platform/Desktop.h"

using namespace plat;

namespace {

// Sets environment variables for the life of the object, then restores
// them.
class ScopedEnv {
public:
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->had) setenv(it->name.c_str(), it->value.c_str(), 1);
            else unsetenv(it->name.c_str());
        }
    }
    void Set(const char* name, const std::string& value) {
        Save(name);
        setenv(name, value.c_str(), 1);
    }
    void Unset(const char* name) {
        Save(name);
        unsetenv(name);
    }

private:
    struct Saved {
        std::string name;
        bool had;
        std::string value;
    };
    void Save(const char* name) {
        const char* v = std::getenv(name);
        saved_.push_back({name, v != nullptr, v ? v : ""});
    }
    std::vector<Saved> saved_;
};

// A listening stream socket; closed with the object.
class Listener {
public:
    ~Listener() { Close(); }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    bool Local(const std::string& path, bool abstract) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const size_t offset = abstract ? 1 : 0;
        std::memcpy(a.sun_path + offset, path.data(), path.size());
        const socklen_t length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
        return fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), length) == 0 && ::listen(fd_, 4) == 0;
    }
    bool Tcp(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 4) == 0;
    }

private:
    int fd_ = -1;
};

// A display number n whose abstract X socket name is free in this process's
// network namespace (one per test run, so parallel runs do not meet).
int FreeLocalDisplay() { return 30000 + static_cast<int>(::getpid() % 20000); }

}  // namespace

TEST(DisplayName, ReadAsTheXClientLibraryReadsIt) {
    struct Case {
        const char* name;
        bool valid;
        bool local;
        const char* where;  // the socket path, or the host
        int port;
    };
    const Case cases[] = {
        {":0", true, true, "/tmp/.X11-unix/X0", 0},
        {":99.0", true, true, "/tmp/.X11-unix/X99", 0},
        {"unix:3", true, true, "/tmp/.X11-unix/X3", 0},
        {"unix/:5.1", true, true, "/tmp/.X11-unix/X5", 0},
        {"localhost:10.0", true, false, "localhost", 6010},
        {"tcp/localhost:10", true, false, "localhost", 6010},
        {"inet6/[::1]:2", true, false, "[::1]", 6002},
        {"example.org:0", true, false, "example.org", 6000},
        {"", false, false, "", 0},
        {"garbage", false, false, "", 0},
        {":", false, false, "", 0},
        {":x", false, false, "", 0},
        {":0.", false, false, "", 0},
        {":0.x", false, false, "", 0},
        {":0.0.0", false, false, "", 0},
        {"host:", false, false, "", 0},
        {"host:70000", false, false, "", 0},
        {"host:99999999999999999999", false, false, "", 0},
        {"foo/:0", false, false, "", 0},
        {"foo/host:0", false, false, "", 0},
    };
    for (const Case& c : cases) {
        XDisplayAddress a;
        ASSERT_EQ(ParseXDisplay(c.name, a), c.valid) << c.name;
        if (!c.valid) continue;
        EXPECT_EQ(a.local, c.local) << c.name;
        if (c.local) {
            EXPECT_EQ(a.socketPath, c.where) << c.name;
        } else {
            EXPECT_EQ(a.host, c.where) << c.name;
            EXPECT_EQ(a.port, c.port) << c.name;
        }
    }
}

TEST(DisplayAnswer, AnXDisplayCountsOnlyWhileItAcceptsConnections) {
    ScopedEnv env;
    env.Unset("WAYLAND_DISPLAY");
    const int n = FreeLocalDisplay();
    const std::string local = ":" + std::to_string(n);
    env.Set("DISPLAY", local);
    EXPECT_FALSE(XDisplayAnswers());
    EXPECT_FALSE(GraphicalSessionPresent());
    {
        // A server on the abstract socket the X client library tries first.
        Listener server;
        ASSERT_TRUE(server.Local("/tmp/.X11-unix/X" + std::to_string(n), true));
        EXPECT_TRUE(XDisplayAnswers());
        env.Set("DISPLAY", "unix" + local + ".0");
        EXPECT_TRUE(XDisplayAnswers());
        EXPECT_TRUE(GraphicalSessionPresent());
        server.Close();
        EXPECT_FALSE(XDisplayAnswers());
        // The kept answer goes with the display it was for.
        env.Set("DISPLAY", local);
        EXPECT_FALSE(GraphicalSessionPresent());
    }
    // A remote display (what SSH forwarding leaves behind): a TCP port.
    for (int display = 200; display < 400; ++display) {
        Listener server;
        if (!server.Tcp(6000 + display)) continue;
        env.Set("DISPLAY", "localhost:" + std::to_string(display) + ".0");
        EXPECT_TRUE(XDisplayAnswers());
        env.Set("DISPLAY", "127.0.0.1:" + std::to_string(display));
        EXPECT_TRUE(XDisplayAnswers());
        server.Close();
        EXPECT_FALSE(XDisplayAnswers());
        EXPECT_FALSE(GraphicalSessionPresent());
        break;
    }
    for (const char* bad : {"garbage", "::::", ":0.x", "tcp/:1", "localhost:70000"}) {
        env.Set("DISPLAY", bad);
        EXPECT_FALSE(XDisplayAnswers()) << bad;
        EXPECT_FALSE(GraphicalSessionPresent()) << bad;
    }
}

TEST(DisplayAnswer, AWaylandSocketFileWithoutItsServerDoesNotCount) {
    xmivtest::TempDir dir;
    ASSERT_TRUE(dir.Made());
    ScopedEnv env;
    env.Unset("DISPLAY");
    env.Set("XDG_RUNTIME_DIR", dir.Dir());
    env.Set("WAYLAND_DISPLAY", "wayland-test");
    EXPECT_FALSE(WaylandDisplayAnswers());
    Listener server;
    ASSERT_TRUE(server.Local(dir.Native("wayland-test"), false));
    EXPECT_TRUE(WaylandDisplayAnswers());
    EXPECT_TRUE(GraphicalSessionPresent());
    // An absolute name needs no runtime folder.
    env.Set("WAYLAND_DISPLAY", dir.Native("wayland-test"));
    env.Unset("XDG_RUNTIME_DIR");
    EXPECT_TRUE(WaylandDisplayAnswers());
    // The compositor is gone; its socket file stays behind.
    server.Close();
    EXPECT_FALSE(WaylandDisplayAnswers());
    EXPECT_FALSE(GraphicalSessionPresent());
}
