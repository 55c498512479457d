/*
 * Splits command lines, finds the program file and starts it with posix_spawnp, then follows the
 * child through waitpid without blocking. Each Process keeps one child's id, whether it has ended,
 * a sticky failure flag and the saved exit status. Poll is the only place that reaps, so the
 * status is read once and then kept. When a Process goes away, or starts again, while its child
 * still runs, the id moves to one process-wide list. ReapAbandoned clears that list at each start.
 */
#include "platform/Process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Path.h"

extern char** environ;

namespace plat {

namespace {

bool IsBlank(char16_t ch) noexcept { return ch == u' ' || ch == u'\t'; }

// Children whose Process objects went away before the children were reaped.
std::vector<pid_t>& Abandoned() {
    // A single list shared by every Process object, created on first use.
    static std::vector<pid_t> pids;
    return pids;
}

// Records the code in the last-error slot and returns it, so callers can return Fail(code)
// directly.
uint32_t Fail(uint32_t code) noexcept {
    SetLastError(code);
    return code;
}

// The folders of PATH that a bare program name is looked up in: absolute
// ones only, so neither an empty entry nor "." reaches the current folder.
std::vector<std::string> SearchFolders() {
    std::string path;
    if (const char* env = std::getenv("PATH")) {
        path = env;
    } else {
        // With PATH unset, the system's default path is used. confstr counts the ending null, so
        // the size is cut by one after copying.
        const size_t n = confstr(_CS_PATH, nullptr, 0);
        if (n > 0) {
            path.resize(n);
            confstr(_CS_PATH, path.data(), n);
            path.resize(n - 1);
        }
    }
    std::vector<std::string> folders;
    size_t start = 0;
    // Using "<=" lets a final empty entry be visited, where it is dropped. For example,
    // "/usr/bin::.:bin:/bin" gives "/usr/bin" and "/bin".
    while (start <= path.size()) {
        size_t colon = path.find(':', start);
        if (colon == std::string::npos) colon = path.size();
        std::string folder = path.substr(start, colon - start);
        if (!folder.empty() && folder[0] == '/') folders.push_back(std::move(folder));
        start = colon + 1;
    }
    return folders;
}

}  // namespace

std::vector<String> SplitCommandLine(const String& commandLine) {
    std::vector<String> args;
    const std::u16string_view line = commandLine.View();
    const size_t n = line.size();
    size_t i = 0;
    while (i < n && IsBlank(line[i])) ++i;
    // A line that is empty or all blanks gives no arguments.
    if (i >= n) return args;

    // The program: no escapes; a leading quote runs to the next quote.
    std::u16string arg;
    // An unclosed quote runs to the end of the line. Text right after the closing quote starts the
    // next argument: "a"b gives "a" and "b".
    if (line[i] == u'"') {
        ++i;
        while (i < n && line[i] != u'"') arg += line[i++];
        if (i < n) ++i;  // the closing quote
    } else {
        while (i < n && !IsBlank(line[i])) arg += line[i++];
    }
    args.emplace_back(arg);

    for (;;) {
        while (i < n && IsBlank(line[i])) ++i;
        if (i >= n) break;
        arg.clear();
        bool quoted = false;
        while (i < n) {
            const char16_t ch = line[i];
            if (IsBlank(ch) && !quoted) break;
            if (ch == u'\\') {
                size_t slashes = 0;
                while (i < n && line[i] == u'\\') {
                    ++slashes;
                    ++i;
                }
                // For example, three backslashes and a quote give one backslash and a literal
                // quote. Two backslashes and a quote give one backslash, and the quote then opens
                // or closes a quoted part.
                if (i < n && line[i] == u'"') {
                    arg.append(slashes / 2, u'\\');
                    if (slashes % 2 != 0) {
                        arg += u'"';
                        ++i;
                    }
                    // An even run leaves the quote to the next round.
                } else {
                    arg.append(slashes, u'\\');
                }
                continue;
            }
            if (ch == u'"') {
                // A doubled quote inside a quoted part gives one quote and keeps the part open. A
                // lone "" opens and closes at once, which yields an empty argument at the push
                // below.
                if (quoted && i + 1 < n && line[i + 1] == u'"') {
                    arg += u'"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
                continue;
            }
            arg += ch;
            ++i;
        }
        args.emplace_back(arg);
    }
    return args;
}

uint32_t FindProgram(const String& name, std::string& nativePath) {
    nativePath.clear();
    // An empty name is reported as not found.
    if (name.IsEmpty()) return ERROR_FILE_NOT_FOUND;
    bool hasFolder = false;
    // A name with any separator is used as the path as given, relative to the current folder when
    // it is not absolute, and is not checked here.
    for (char16_t ch : name.View()) hasFolder = hasFolder || IsPathSeparator(ch);
    if (hasFolder) {
        nativePath = PathToNative(name);
        return ERROR_SUCCESS;
    }
    const std::string file = name.ToUtf8();
    bool denied = false;
    for (const std::string& folder : SearchFolders()) {
        std::string candidate = folder;
        // SearchFolders gives only non-empty folders, so calling back() is valid here.
        if (candidate.back() != '/') candidate += '/';
        candidate += file;
        struct stat st;
        // Only ordinary files count; folders and missing names are skipped.
        if (stat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (access(candidate.c_str(), X_OK) == 0) {
            nativePath = std::move(candidate);
            return ERROR_SUCCESS;
        }
        // A file that exists but may not be run is remembered, so the failure says access denied
        // unless a later folder holds one that can run.
        denied = true;
    }
    return denied ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
}

Process::~Process() {
    // The second failed_ test reads the flag after Poll, so a child whose state could not be read
    // is not listed.
    if (pid_ > 0 && !ended_ && !failed_ && !Poll() && !failed_) Abandoned().push_back(pid_);
}

uint32_t Process::Start(const String& commandLine) {
    return Start(SplitCommandLine(commandLine));
}

uint32_t Process::Start(const std::vector<String>& arguments) {
    ReapAbandoned();
    // Hands a still-running earlier child to the list before the fields are reset, so reusing an
    // object keeps that child tracked.
    if (pid_ > 0 && !ended_ && !failed_ && !Poll() && !failed_) Abandoned().push_back(pid_);
    // Resetting the fields first means a failed start leaves IsStarted false.
    pid_ = -1;
    ended_ = false;
    failed_ = false;
    status_ = 0;

    if (arguments.empty()) return Fail(ERROR_FILE_NOT_FOUND);
    std::string program;
    if (const uint32_t err = FindProgram(arguments[0], program)) return Fail(err);

    // The UTF-8 strings must outlive argv, which points into them and ends with the null pointer
    // that spawn needs.
    std::vector<std::string> bytes;
    bytes.reserve(arguments.size());
    for (const String& arg : arguments) bytes.push_back(arg.ToUtf8());
    std::vector<char*> argv;
    argv.reserve(bytes.size() + 1);
    for (std::string& arg : bytes) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    // No open file of the caller beyond the standard streams reaches the
    // child; its signals start from the defaults with nothing blocked.
    int err = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    if (err == 0) err = posix_spawnattr_setsigmask(&attr, &none);
    if (err == 0) err = posix_spawnattr_setsigdefault(&attr, &all);
    // Without these flags the mask and default settings above would not be applied.
    if (err == 0)
        err = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    // The program path always holds a "/" here, so posix_spawnp does not search PATH again.
    if (err == 0) err = posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // The errno value from spawn is mapped to a Windows error number.
    if (err != 0) return Fail(WinErrorFromErrno(err));
    pid_ = pid;
    return ERROR_SUCCESS;
}

bool Process::Poll() {
    // Once failed_ is set, it stays set, and waitpid is not called again.
    if (pid_ <= 0 || failed_) return false;
    if (ended_) return true;
    for (;;) {
        int status = 0;
        // Without blocking, waitpid answers 0 while the child runs. A successful answer reaps the
        // child, so the status is kept at once.
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            ended_ = true;
            status_ = status;
            return true;
        }
        if (r == 0) return false;
        if (errno == EINTR) continue;
        // ECHILD: the child was reaped elsewhere (SIGCHLD ignored).
        failed_ = true;
        SetLastError(LastWinError());
        return false;
    }
}

Process::WaitResult Process::Wait(uint32_t timeout, uint32_t pollStep) {
    if (pid_ <= 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return kFailed;
    }
    // A step of 0 becomes 1, so the loop always sleeps between polls.
    if (pollStep == 0) pollStep = 1;
    const uint32_t start = GetTickCount();
    for (;;) {
        if (Poll()) return kEnded;
        if (failed_) return kFailed;
        uint32_t step = pollStep;
        if (timeout != INFINITE) {
            // Unsigned subtraction copes with the tick count wrapping. For example, a start of
            // 0xFFFFFFF0 and a current count of 0x10 give 32 ms elapsed.
            const uint32_t elapsed = GetTickCount() - start;
            if (elapsed >= timeout) return kTimedOut;
            // The last sleep is shortened to the time left. With a time-out of 10, a step of 4 and
            // 8 ms elapsed, it sleeps 2. A time-out of 0 polls once and then reports kTimedOut.
            step = std::min(step, timeout - elapsed);
        }
        Sleep(step);
    }
}

bool Process::GetExitCode(uint32_t& code) {
    if (pid_ <= 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (!Poll()) {
        if (failed_) return false;
        code = STILL_ACTIVE;
        return true;
    }
    if (WIFEXITED(status_))
        code = static_cast<uint32_t>(WEXITSTATUS(status_));
    else if (WIFSIGNALED(status_))
        code = 128u + static_cast<uint32_t>(WTERMSIG(status_));
    else
        code = 0;
    return true;
}

size_t ReapAbandoned() {
    std::vector<pid_t>& pids = Abandoned();
    pids.erase(std::remove_if(pids.begin(), pids.end(),
                              [](pid_t pid) {
                                  for (;;) {
                                      int status = 0;
                                      const pid_t r = waitpid(pid, &status, WNOHANG);
                                      // Entries stay while the child still runs. Any other answer
                                      // except EINTR, including a successful reap or ECHILD,
                                      // removes them.
                                      if (r == 0) return false;  // still running
                                      if (r < 0 && errno == EINTR) continue;
                                      return true;  // reaped, or not ours any more
                                  }
                              }),
               pids.end());
    return pids.size();
}

std::vector<pid_t> AbandonedProcessIds() {
    ReapAbandoned();
    // Returns a copy of the list after clearing the children that have ended.
    return Abandoned();
}

}  // namespace plat
