// Runs a piece of code in a child process whose standard input, output and
// error are a new pseudo-terminal, so a test can talk to it as a person at
// a terminal would: wait for a prompt, type an answer, read what it shows.
// The child's exit status carries its result. A child still running when
// the object goes is killed, so no test leaves one behind; every wait for
// output is bounded, so a missing prompt fails the test instead of hanging.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace xmivtest {

// For a child's body: enters folder and replaces the process with the built
// program of that name (from XMIV_BIN_DIR) and the arguments. Returns 126
// when the folder cannot be entered, 127 when the program cannot run.
inline int ExecBuiltProgram(const std::string& name, const std::string& folder,
                            const std::vector<std::string>& args) {
    if (chdir(folder.c_str()) != 0) return 126;
    const char* bin = std::getenv("XMIV_BIN_DIR");
    const std::string program = std::string(bin ? bin : ".") + "/" + name;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    return 127;
}

class PtyChild {
public:
    explicit PtyChild(const std::function<int()>& body) {
        std::fflush(nullptr);
        pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            int rc = 0;
            try {
                rc = body();
            } catch (...) {
                rc = 125;
            }
            std::fflush(nullptr);
            _exit(rc);
        }
    }
    ~PtyChild() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        if (master_ >= 0) close(master_);
    }
    PtyChild(const PtyChild&) = delete;
    PtyChild& operator=(const PtyChild&) = delete;

    bool Started() const { return pid_ > 0 && master_ >= 0; }

    // Reads the child's output until it holds `text` after what earlier
    // waits consumed; false when the child ends or nothing more comes for
    // timeoutMs milliseconds.
    bool WaitFor(const std::string& text, int timeoutMs = 20000) {
        for (;;) {
            const size_t at = output_.find(text, consumed_);
            if (at != std::string::npos) {
                consumed_ = at + text.size();
                return true;
            }
            if (!ReadSome(timeoutMs)) return false;
        }
    }

    // Types text as keys at the terminal.
    void Type(const std::string& text) {
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = write(master_, text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
    }
    // Sends the child a signal.
    void Kill(int signal) const {
        if (pid_ > 0 && !reaped_) kill(pid_, signal);
    }
    // The end-of-input key (Ctrl-D at the start of a line).
    void EndInput() {
        struct termios tio;
        char eof = 4;
        if (tcgetattr(master_, &tio) == 0) eof = static_cast<char>(tio.c_cc[VEOF]);
        Type(std::string(1, eof));
    }

    // Waits for the child to end, reading its last output; its exit status,
    // or -1 when it did not end normally.
    int Wait() {
        while (ReadSome(20000)) {
        }
        int status = 0;
        if (waitpid(pid_, &status, 0) != pid_) return -1;
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Waits at most timeoutMs milliseconds for the child to end, reading its
    // output meanwhile; its raw wait status (a signal's end included), or -1
    // when it is still running (the destructor then kills it).
    int WaitStatus(int timeoutMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            int status = 0;
            const pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                reaped_ = true;
                while (ReadSome(200)) {
                }
                return status;
            }
            if (done < 0 || std::chrono::steady_clock::now() >= end) return -1;
            // A closed terminal answers at once: the pause is kept anyway.
            if (!ReadSome(50)) usleep(50 * 1000);
        }
    }

    // The terminal's mode as the child has set it (the controlling side reads
    // it); false when it cannot be read.
    bool TerminalMode(struct termios& mode) const { return tcgetattr(master_, &mode) == 0; }

    // Everything the child has shown so far.
    const std::string& Output() const { return output_; }

private:
    bool ReadSome(int timeoutMs) {
        struct pollfd pfd = {master_, POLLIN, 0};
        if (poll(&pfd, 1, timeoutMs) <= 0) return false;
        char buf[512];
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) return false;  // EIO: the child closed the terminal
        output_.append(buf, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    bool reaped_ = false;
    std::string output_;
    size_t consumed_ = 0;
};

}  // namespace xmivtest
