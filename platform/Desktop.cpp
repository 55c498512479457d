// Choosing the user-interface back end and loading the desktop module.
#include "platform/Desktop.h"

#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <netdb.h>
#include <poll.h>
#include <stddef.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/CodeFolder.h"
#include "platform/Library.h"
#include "platform/Program.h"

namespace plat {

namespace {

bool StdinRedirected() {
    struct stat st;
    if (::fstat(STDIN_FILENO, &st) != 0) return false;  // closed: nothing redirected
    // A terminal or /dev/null is a character device; a file or a pipe is
    // input somebody prepared.
    return !S_ISCHR(st.st_mode);
}

}  // namespace

namespace {

// How long a display may take to accept a connection (the name look-up of
// a remote host included) before it counts as not answering.
constexpr int kAnswerMilliseconds = 1000;

int64_t NowMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Connects a new socket of the family to the address and closes it again;
// true when the connection was accepted before the deadline.
bool ConnectsBefore(int family, int type, const sockaddr* address, socklen_t length, int64_t deadline) {
    int fd = ::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok = ::connect(fd, address, length) == 0;
    if (!ok && (errno == EINPROGRESS || errno == EAGAIN)) {
        for (;;) {
            int64_t left = deadline - NowMilliseconds();
            if (left <= 0) break;
            pollfd p{fd, POLLOUT, 0};
            int n = ::poll(&p, 1, static_cast<int>(left));
            if (n < 0 && errno == EINTR) continue;
            if (n == 1) {
                int error = 0;
                socklen_t size = sizeof error;
                ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
            }
            break;
        }
    }
    ::close(fd);
    return ok;
}

// A local stream socket: by its path, or in the abstract namespace.
bool LocalSocketAnswers(const std::string& path, bool abstract, int64_t deadline) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const size_t offset = abstract ? 1 : 0;
    if (path.empty() || path.size() + offset >= sizeof a.sun_path) return false;
    std::memcpy(a.sun_path + offset, path.data(), path.size());
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    return ConnectsBefore(AF_UNIX, SOCK_STREAM, reinterpret_cast<const sockaddr*>(&a), length, deadline);
}

// A TCP port of a host, the name looked up within the deadline. A look-up
// still running at the deadline is left to finish on its own: its records
// are never freed, since the resolver's thread may still write them.
bool TcpPortAnswers(const std::string& host, int port, int64_t deadline) {
    struct LookUp {
        std::string name;
        std::string service;
        addrinfo hints{};
        gaicb request{};
    };
    auto* q = new LookUp;
    q->name = host;
    // Brackets may enclose an IPv6 address.
    if (q->name.size() > 2 && q->name.front() == '[' && q->name.back() == ']') q->name = q->name.substr(1, q->name.size() - 2);
    q->service = std::to_string(port);
    q->hints.ai_family = AF_UNSPEC;
    q->hints.ai_socktype = SOCK_STREAM;
    q->request.ar_name = q->name.c_str();
    q->request.ar_service = q->service.c_str();
    q->request.ar_request = &q->hints;
    gaicb* list[1] = {&q->request};
    if (getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0) {
        delete q;
        return false;
    }
    while (gai_error(&q->request) == EAI_INPROGRESS) {
        int64_t left = deadline - NowMilliseconds();
        if (left <= 0) break;
        timespec wait{static_cast<time_t>(left / 1000), static_cast<long>(left % 1000) * 1000000};
        gai_suspend(list, 1, &wait);
    }
    int state = gai_error(&q->request);
    if (state == EAI_INPROGRESS) {
        const int cancel = gai_cancel(&q->request);
        if (cancel == EAI_NOTCANCELED) return false;  // left running
        state = gai_error(&q->request);
    }
    bool ok = false;
    if (state == 0 && q->request.ar_result) {
        for (addrinfo* a = q->request.ar_result; a && !ok; a = a->ai_next)
            ok = ConnectsBefore(a->ai_family, a->ai_socktype, a->ai_addr, a->ai_addrlen, deadline);
        freeaddrinfo(q->request.ar_result);
    }
    delete q;
    return ok;
}

const char* Env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

}  // namespace

bool ParseXDisplay(const std::string& name, XDisplayAddress& address) {
    address = XDisplayAddress();
    // "[protocol/]host:display[.screen]", as the X client library reads it.
    std::string protocol;
    std::string rest = name;
    if (size_t slash = rest.rfind('/'); slash != std::string::npos) {
        protocol = rest.substr(0, slash);
        rest = rest.substr(slash + 1);
    }
    size_t colon = rest.rfind(':');
    if (colon == std::string::npos) return false;
    std::string host = rest.substr(0, colon);
    std::string number = rest.substr(colon + 1);
    if (size_t dot = number.find('.'); dot != std::string::npos) {
        std::string screen = number.substr(dot + 1);
        if (screen.empty() || screen.find_first_not_of("0123456789") != std::string::npos) return false;
        number = number.substr(0, dot);
    }
    if (number.empty() || number.size() > 5 || number.find_first_not_of("0123456789") != std::string::npos) return false;
    const int display = std::stoi(number);
    if (protocol != "unix" && !host.empty() && host != "unix") {
        if (!protocol.empty() && protocol != "tcp" && protocol != "inet" && protocol != "inet6") return false;
        if (display > 65535 - 6000) return false;
        address.host = host;
        address.port = 6000 + display;
        return true;
    }
    if (!protocol.empty() && protocol != "unix") return false;
    address.local = true;
    address.socketPath = "/tmp/.X11-unix/X" + number;
    return true;
}

bool XDisplayAnswers() {
    const char* d = Env("DISPLAY");
    XDisplayAddress a;
    if (!d || !ParseXDisplay(d, a)) return false;
    const int64_t deadline = NowMilliseconds() + kAnswerMilliseconds;
    if (a.local) return LocalSocketAnswers(a.socketPath, true, deadline) || LocalSocketAnswers(a.socketPath, false, deadline);
    return TcpPortAnswers(a.host, a.port, deadline);
}

bool WaylandDisplayAnswers() {
    const char* w = Env("WAYLAND_DISPLAY");
    if (!w) return false;
    std::string path = w;
    if (w[0] != '/') {
        const char* run = Env("XDG_RUNTIME_DIR");
        if (!run) return false;
        path = std::string(run) + "/" + w;
    }
    return LocalSocketAnswers(path, false, NowMilliseconds() + kAnswerMilliseconds);
}

bool GraphicalSessionPresent() {
    // Asking a display takes a connection (and for a remote one up to the
    // time limit): the answer is kept for the same display variables.
    static std::mutex lock;
    static std::string askedFor;
    static bool asked = false;
    static bool answer = false;
    std::string key;
    for (const char* name : {"WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "DISPLAY"}) {
        const char* v = Env(name);
        key += v ? v : "";
        key += '\0';
    }
    std::lock_guard<std::mutex> guard(lock);
    if (!asked || key != askedFor) {
        answer = WaylandDisplayAnswers() || XDisplayAnswers();
        askedFor = key;
        asked = true;
    }
    return answer;
}

UiChoice ChooseUi() {
    if (const char* ui = std::getenv("XMIV_UI"); ui && *ui) {
        if (std::strcmp(ui, "desktop") == 0) return UiChoice::Desktop;
        if (std::strcmp(ui, "terminal") == 0) return UiChoice::Terminal;
        if (std::strcmp(ui, "batch") == 0) return UiChoice::Batch;
    }
    if (GraphicalSessionPresent() && !StdinRedirected()) return UiChoice::Desktop;
    if (isatty(STDIN_FILENO) && isatty(STDERR_FILENO)) return UiChoice::Terminal;
    return UiChoice::Batch;
}

String DesktopModulePath() {
    // Beside the binary that holds this code: the program, or the library
    // a host application loaded (its folder as found when it was loaded,
    // whatever the current folder is now).
    std::string folder = CodeFolder().ToUtf8();
    if (folder.empty()) folder = ProgramFolder().ToUtf8();
    if (folder.empty()) return String();
    if (folder.back() != '/') folder += '/';
    return String::FromUtf8(folder + kDesktopModuleName);
}

namespace {
bool g_loaded = false;
}

const DesktopModule* Desktop() {
    static const DesktopModule* module = [] () -> const DesktopModule* {
        String path = DesktopModulePath();
        void* handle = LoadLibrary(path);
        if (!handle) return nullptr;
        auto entry = reinterpret_cast<DesktopModuleEntry>(FindLibrarySymbol(handle, kDesktopModuleEntry));
        const DesktopModule* m = entry ? entry(kDesktopModuleVersion) : nullptr;
        // The module stays loaded for the life of the process even when it
        // cannot serve: Qt does not unload cleanly.
        g_loaded = true;
        if (!m || m->version != kDesktopModuleVersion) return nullptr;
        return m;
    }();
    return module;
}

bool DesktopLoaded() { return g_loaded; }

}  // namespace plat
