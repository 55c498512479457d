#include "platform/Console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/Errors.h"
#include "platform/WriteSignal.h"

namespace plat {

namespace {

// Bit fd set for each standard stream held by the null device.
unsigned g_heldStreams = 0;

bool FdValid(int fd) { return fd >= 0 && !IsStandardStreamHeld(fd) && fcntl(fd, F_GETFD) != -1; }

// A title with every control character removed, so that it cannot end the
// title sequence early or smuggle other sequences to the terminal.
std::string CleanTitle(const String& title) {
    std::u16string clean;
    clean.reserve(static_cast<size_t>(title.GetLength()));
    for (char16_t ch : title.View())
        if (ch >= 0x20 && ch != 0x7F && !(ch >= 0x80 && ch < 0xA0)) clean.push_back(ch);
    return Utf16ToUtf8(clean);
}

}  // namespace

void HoldClosedStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number, which is fd itself while the ones below it
        // are open; moved there otherwise.
        const int held = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (held < 0) return;
        if (held != fd) {
            const bool moved = ::dup3(held, fd, O_CLOEXEC) == fd;
            ::close(held);
            if (!moved) return;
        }
        g_heldStreams |= 1u << fd;
    }
}

bool IsStandardStreamHeld(int fd) { return fd >= 0 && fd <= 2 && (g_heldStreams & (1u << fd)) != 0; }

// ---- TerminalConsole ----

bool TerminalConsole::WriteBytes(const char* data, size_t size) {
    // A reader that has gone makes the write fail (EPIPE), never ends the
    // process.
    const WriteSignalGuard quiet;
    while (size > 0) {
        ssize_t n = ::write(outFd_, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            SetLastError(LastWinError());
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool TerminalConsole::Allocate(const String& title) {
    // Writing needs only standard output and reading only standard input
    // (each checks its own stream); without either there is no console.
    if (!FdValid(outFd_) && !FdValid(inFd_)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    allocated_ = true;
    title_ = title;
    return true;
}

bool TerminalConsole::SetTitle(const String& title) {
    title_ = title;
    if (isatty(outFd_) == 1) {
        std::string seq = "\x1b]0;" + CleanTitle(title) + "\x07";
        return WriteBytes(seq.data(), seq.size());
    }
    return true;
}

bool TerminalConsole::Write(std::u16string_view text) {
    if (!FdValid(outFd_)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    std::string bytes = Utf16ToUtf8(text);
    return WriteBytes(bytes.data(), bytes.size());
}

bool TerminalConsole::ReadLine(String& line, int maxUnits) {
    if (!FdValid(inFd_)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // One byte at a time, so nothing after the line is taken from the input
    // that a later reader (or another program) should see.
    std::string bytes;
    bool any = false;
    for (;;) {
        char c;
        ssize_t n = ::read(inFd_, &c, 1);
        if (n < 0) {
            if (errno == EINTR) continue;
            SetLastError(LastWinError());
            return false;
        }
        if (n == 0) break;
        any = true;
        if (c == '\n') break;
        // Keep a margin over the unit limit: a UTF-8 character is at most
        // four bytes; the text is cut to the limit below.
        if (bytes.size() < static_cast<size_t>(maxUnits) * 4u) bytes.push_back(c);
    }
    if (!any) {
        SetLastError(ERROR_HANDLE_EOF);
        return false;
    }
    if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
    std::u16string text = Utf8ToUtf16(bytes);
    if (maxUnits >= 0 && text.size() > static_cast<size_t>(maxUnits)) text.resize(static_cast<size_t>(maxUnits));
    line = String(std::u16string_view(text));
    return true;
}

void TerminalConsole::Free() {
    allocated_ = false;
    title_.Empty();
}

// ---- MemoryConsole ----

bool MemoryConsole::Allocate(const String& title) {
    if (failAllocate != 0) {
        SetLastError(failAllocate);
        return false;
    }
    allocated_ = true;
    ++allocations_;
    title_ = title;
    return true;
}

bool MemoryConsole::SetTitle(const String& title) {
    title_ = title;
    return true;
}

bool MemoryConsole::Write(std::u16string_view text) {
    if (failWrite != 0) {
        SetLastError(failWrite);
        return false;
    }
    output_.append(text);
    return true;
}

bool MemoryConsole::ReadLine(String& line, int maxUnits) {
    if (failRead != 0) {
        SetLastError(failRead);
        return false;
    }
    if (input_.empty()) {
        SetLastError(ERROR_HANDLE_EOF);
        return false;
    }
    std::u16string text = std::move(input_.front());
    input_.pop_front();
    if (maxUnits >= 0 && text.size() > static_cast<size_t>(maxUnits)) text.resize(static_cast<size_t>(maxUnits));
    line = String(std::u16string_view(text));
    return true;
}

void MemoryConsole::Free() {
    allocated_ = false;
    ++frees_;
}

// ---- The service in force ----

namespace {
ConsoleService* g_console = nullptr;
}

ConsoleService& Console() {
    if (g_console) return *g_console;
    static TerminalConsole terminal;
    return terminal;
}

ConsoleService* SetConsoleService(ConsoleService* service) {
    ConsoleService* previous = g_console;
    g_console = service;
    return previous;
}

}  // namespace plat
