// Other local users for tests of what one user can do to another on a shared
// machine (a link planted in /tmp, a file made under a name a program will
// use), and small file-system helpers for such tests: a shared sticky
// folder, a link owned by someone else, a small full disk.
//
// Only the superuser can make users, act as them and mount file systems:
// every helper answers false with the reason otherwise, and the test skips
// with that reason. Users are made with useradd as system users without a
// home or a login, and are kept: tests running alongside may use them too.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace xmivtest {

struct LocalUser {
    uid_t uid = 0;
    gid_t gid = 0;
};

// Runs a program (absolute path) with its output thrown away; its exit
// status, or -1.
inline int RunQuietly(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> text{program};
    text.insert(text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : text) argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The user of that name, made when it is not there yet.
inline bool GetLocalUser(const std::string& name, LocalUser* user, std::string* why) {
    if (::geteuid() != 0) {
        *why = "the tests do not run as root: no second user can be made";
        return false;
    }
    auto find = [&] {
        const struct passwd* pw = ::getpwnam(name.c_str());
        if (pw == nullptr) return false;
        user->uid = pw->pw_uid;
        user->gid = pw->pw_gid;
        return true;
    };
    if (find()) return true;
    std::string tool;
    for (const char* t : {"/usr/sbin/useradd", "/sbin/useradd", "/usr/bin/useradd"})
        if (tool.empty() && ::access(t, X_OK) == 0) tool = t;
    if (tool.empty()) {
        *why = "useradd is not available: no second user can be made";
        return false;
    }
    // A test running alongside may hold the user database for a moment.
    for (int attempt = 0; attempt < 30; ++attempt) {
        RunQuietly(tool, {"--system", "--no-create-home", "--shell", "/usr/sbin/nologin", name});
        if (find()) return true;
        ::usleep(100000);
    }
    *why = "useradd could not make the user " + name;
    return false;
}

// The usual pair: a user who plants things, and a user who is the victim.
inline bool GetPlanter(LocalUser* user, std::string* why) {
    return GetLocalUser("xmiv-test-planter", user, why);
}
inline bool GetVictim(LocalUser* user, std::string* why) {
    return GetLocalUser("xmiv-test-victim", user, why);
}

// A folder like /tmp: everyone may write it, and only owners may remove or
// rename what is in it.
inline bool MakeSharedFolder(const std::string& path) {
    return ::mkdir(path.c_str(), 0700) == 0 && ::chmod(path.c_str(), 01777) == 0;
}

// A symbolic link at path holding target, owned by user.
inline bool PlantLink(const std::string& target, const std::string& path, const LocalUser& user) {
    return ::symlink(target.c_str(), path.c_str()) == 0 &&
           ::lchown(path.c_str(), user.uid, user.gid) == 0;
}

// Runs work() in a child process as user and answers its exit status (-1
// when it did not end normally). work's result is the exit status.
inline int RunAsUser(const LocalUser& user, const std::function<int()>& work) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        int code = 120;
        if (::setgroups(0, nullptr) == 0 && ::setresgid(user.gid, user.gid, user.gid) == 0 &&
            ::setresuid(user.uid, user.uid, user.uid) == 0)
            code = work();
        ::_exit(code);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A small file system mounted at folder (made when missing) and unmounted
// when the object goes.
class SmallDisk {
public:
    SmallDisk(const std::string& folder, const std::string& size) : folder_(folder) {
        ::mkdir(folder.c_str(), 0755);
        if (::geteuid() != 0) {
            why_ = "the tests do not run as root: no file system can be mounted";
            return;
        }
        const std::string options = "size=" + size + ",mode=0755";
        if (::mount("xmiv-test", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            why_ = "a small tmpfs cannot be mounted here";
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Why() const { return why_; }

    // Fills the disk with a file of that name, then gives back `spare`
    // bytes. True when the disk was full.
    bool Fill(const std::string& name, off_t spare) const {
        const std::string path = folder_ + "/" + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) return false;
        static const char block[4096] = {};
        off_t size = 0;
        bool full = false;
        for (;;) {
            const ssize_t n = ::write(fd, block, sizeof block);
            if (n > 0) {
                size += n;
                continue;
            }
            full = n < 0 && errno == ENOSPC;
            break;
        }
        const bool ok = full && ::ftruncate(fd, size > spare ? size - spare : 0) == 0;
        ::close(fd);
        return ok;
    }

private:
    std::string folder_;
    std::string why_;
    bool mounted_ = false;
};

}  // namespace xmivtest
