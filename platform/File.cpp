#include "platform/File.h"

#include <fcntl.h>
#include <sys/file.h>
#include <stdio.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/OrdinaryFile.h"
#include "platform/Path.h"
#include "platform/WriteSignal.h"

namespace plat {

// ---------------------------------------------------------------------------
// Error record

FileError::Cause FileError::CauseOf(uint32_t winError) noexcept {
    switch (winError) {
        case ERROR_SUCCESS: return none;
        case ERROR_FILE_NOT_FOUND: return fileNotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_DIRECTORY:
        case ERROR_CANT_RESOLVE_FILENAME: return badPath;
        case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_NOT_OWNER: return accessDenied;
        case ERROR_INVALID_HANDLE: return invalidFile;
        case ERROR_DIR_NOT_EMPTY: return removeCurrentDir;
        case ERROR_SEEK: return badSeek;
        case ERROR_WRITE_FAULT:
        case ERROR_READ_FAULT:
        case ERROR_GEN_FAILURE:
        case ERROR_NOT_READY: return hardIO;
        case ERROR_SHARING_VIOLATION: return sharingViolation;
        case ERROR_LOCK_VIOLATION: return lockViolation;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return diskFull;
        case ERROR_HANDLE_EOF: return endOfFile;
        default: return genericException;
    }
}

void FileError::Set(uint32_t winError, const String& fileName) {
    cause_ = CauseOf(winError);
    osError_ = winError;
    fileName_ = fileName;
}

void FileError::Clear() {
    cause_ = none;
    osError_ = 0;
    fileName_.Empty();
}

void FileError::CopyFrom(const FileError& other) {
    cause_ = other.cause_;
    osError_ = other.osError_;
    fileName_ = other.fileName_;
}

bool FileError::GetErrorMessage(String& text) const {
    text.Empty();
    if (cause_ == none && osError_ == 0) return false;
    if (osError_ != 0) text = SystemErrorText(osError_);
    if (text.IsEmpty()) {
        text = fileName_.IsEmpty()
                   ? String(u"An unknown error occurred while accessing a file.")
                   : String::Format(u"An unknown error occurred while accessing %s.", fileName_);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Paths

namespace {

// The current folder; empty when it cannot be read (it was removed while
// the program runs, say).
String CurrentFolder() {
    std::string buf(PATH_MAX, '\0');
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE || buf.size() > (1u << 20)) return String();
        buf.resize(buf.size() * 2);
    }
    buf.resize(std::strlen(buf.c_str()));
    return PathFromNative(buf);
}

// Folds "." and ".." in a rooted, normalised path, as the platform's
// full-path function does; ".." at the root stays at the root. A trailing
// "/" is kept.
String FoldDots(const String& rooted) {
    std::u16string_view v = rooted.View();
    std::vector<std::u16string_view> parts;
    size_t i = 0;
    while (i < v.size()) {
        while (i < v.size() && v[i] == u'/') ++i;
        size_t j = i;
        while (j < v.size() && v[j] != u'/') ++j;
        if (j > i) {
            std::u16string_view part = v.substr(i, j - i);
            if (part.compare(u".") == 0) {
            } else if (part.compare(u"..") == 0) {
                if (!parts.empty()) parts.pop_back();
            } else {
                parts.push_back(part);
            }
        }
        i = j;
    }
    std::u16string out;
    out.reserve(v.size());
    for (auto part : parts) {
        out += u'/';
        out += part;
    }
    const bool trailing = v.size() > 1 && v.back() == u'/';
    if (out.empty() || trailing) out += u'/';
    return String(out);
}

std::string Native(const String& path) { return PathToNative(path); }

// The folder part of a full path ("/" for a file in the root).
std::string NativeFolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

uint32_t ErrnoResult() { return WinErrorFromErrno(errno); }

// The error for a path that the system call `err` came from could not reach:
// for a missing entry, "path not found" when its folder is missing too, else
// "file not found".
uint32_t UnreachedResult(const std::string& native, int err) {
    if (err != ENOENT) return WinErrorFromErrno(err);
    struct stat folder;
    if (::stat(NativeFolderOf(native).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return ERROR_PATH_NOT_FOUND;
    return ERROR_FILE_NOT_FOUND;
}

}  // namespace

String FullFilePath(const String& path) {
    String norm = NormalizePath(path);
    if (norm.IsEmpty() || norm[0] != u'/') {
        // Without a current folder a relative path has no full form: the
        // empty path, which names no file (never a guess such as the root).
        String cwd = CurrentFolder();
        if (cwd.IsEmpty()) return cwd;
        if (norm.IsEmpty()) return FoldDots(cwd);
        if (cwd[cwd.GetLength() - 1] != u'/') cwd += u'/';
        norm = cwd + norm;
    }
    return FoldDots(norm);
}

// ---------------------------------------------------------------------------
// The system's file service

namespace {
uint32_t CheckFolderLinks(const std::string& path);
uint32_t WalkLinks(const String& path, String* finalPath, bool textMustNameFile);
}  // namespace

uint32_t SystemFileSystem::Open(const String& path, Access access, Disposition disposition,
                                uint32_t permissions, Handle* handle) {
    *handle = kNoHandle;
    const std::string native = Native(path);
    const bool writing = access != Access::Read;
    const bool createNew = disposition == Disposition::CreateNew;
    struct stat st;
    const bool exists = !createNew && ::stat(native.c_str(), &st) == 0;
    if (exists) {
        // A folder is no file, and a file that nobody may write is refused
        // to writers even for the superuser, as the read-only attribute is.
        if (S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
        if (writing && (st.st_mode & 0222) == 0) return ERROR_ACCESS_DENIED;
    }
    // The open itself never waits: a pipe without a writer (or reader) or
    // a device that waits for a line would hold the program there for
    // ever. Reads and writes of what was opened keep their usual blocking.
    int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    flags |= access == Access::Read ? O_RDONLY : access == Access::Write ? O_WRONLY : O_RDWR;
    if (disposition == Disposition::OpenAlways) flags |= O_CREAT;
    // A writer's CreateAlways empties the file only once it has passed the
    // check of shared folders below.
    const bool truncateLater = writing && disposition == Disposition::CreateAlways;
    if (disposition == Disposition::CreateAlways) flags |= truncateLater ? O_CREAT : O_CREAT | O_TRUNC;
    // A new file only: neither an existing file nor a link planted under
    // the name is ever opened.
    if (createNew) flags |= O_CREAT | O_EXCL | O_NOFOLLOW;
    // A writer never follows a link that another user planted in a shared
    // folder (the rule of ResolveLinks, whatever the kernel's own setting):
    // the trailing name is opened without following it, and a link there is
    // followed only once its chain has passed that rule. (The links passed
    // belong to the user or to their folder's owner, which other users
    // cannot replace in a sticky folder.)
    const bool checkLinks = writing && !createNew;
    // Nor does a link planted as one of the folders on the way.
    if (writing)
        if (const uint32_t r = CheckFolderLinks(native); r != ERROR_SUCCESS) return r;
    String resolved = path;
    int fd;
    int err = 0;
    for (int pass = 0;; ++pass) {
        const int passFlags = checkLinks && pass == 0 ? flags | O_NOFOLLOW : flags;
        do {
            fd = ::open(native.c_str(), passFlags, static_cast<mode_t>(permissions & 07777));
        } while (fd < 0 && errno == EINTR);
        err = errno;
        struct stat link;
        if (fd >= 0 || !checkLinks || pass != 0 || err != ELOOP || ::lstat(native.c_str(), &link) != 0 ||
            !S_ISLNK(link.st_mode))
            break;
        if (const uint32_t r = WalkLinks(path, &resolved, false); r != ERROR_SUCCESS) return r;
    }
    if (fd < 0) {
        if (err == EISDIR) return ERROR_ACCESS_DENIED;
        if (err == EEXIST) return ERROR_FILE_EXISTS;
        return UnreachedResult(native, err);
    }
    if (createNew && (permissions & kExactPermissions) != 0 &&
        ::fchmod(fd, static_cast<mode_t>(permissions & 07777)) != 0) {
        const uint32_t e = ErrnoResult();
        ::unlink(native.c_str());
        ::close(fd);
        return e;
    }
    struct stat opened {};
    const bool known = ::fstat(fd, &opened) == 0;
    if (known && S_ISDIR(opened.st_mode)) {
        ::close(fd);
        return ERROR_ACCESS_DENIED;
    }
    // A writer that would create the file never takes an existing ordinary
    // file that another user left under the name in a shared folder (the
    // rule of links above, and the kernel's for such files, whatever its
    // own setting): only the user's and the folder owner's files are
    // trusted there, as nobody else can replace those.
    if (writing && (flags & O_CREAT) != 0 && known && S_ISREG(opened.st_mode) &&
        opened.st_uid != ::geteuid()) {
        struct stat folder;
        if (::stat(NativeFolderOf(Native(resolved)).c_str(), &folder) != 0 ||
            ((folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0 &&
             opened.st_uid != folder.st_uid)) {
            ::close(fd);
            return ERROR_ACCESS_DENIED;
        }
    }
    if (truncateLater && known && S_ISREG(opened.st_mode)) {
        const WriteSignalGuard quiet;
        int r;
        do {
            r = ::ftruncate(fd, 0);
        } while (r != 0 && errno == EINTR);
        if (r != 0) {
            const uint32_t e = ErrnoResult();
            ::close(fd);
            return e;
        }
    }
    if (const int status = ::fcntl(fd, F_GETFL); status != -1 && (status & O_NONBLOCK) != 0)
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    *handle = fd;
    return ERROR_SUCCESS;
}

uint32_t SystemFileSystem::Read(Handle handle, void* buffer, uint64_t count, uint64_t* got) {
    *got = 0;
    auto* p = static_cast<char*>(buffer);
    while (*got < count) {
        const uint64_t rest = count - *got;
        const size_t chunk = rest > (1u << 30) ? (1u << 30) : static_cast<size_t>(rest);
        const ssize_t n = ::read(static_cast<int>(handle), p + *got, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno == EISDIR ? ERROR_ACCESS_DENIED : ErrnoResult();
        }
        if (n == 0) break;
        *got += static_cast<uint64_t>(n);
    }
    return ERROR_SUCCESS;
}

uint32_t SystemFileSystem::Write(Handle handle, const void* buffer, uint64_t count,
                                 uint64_t* written) {
    *written = 0;
    // Past the file-size limit, or to a pipe without a reader, the write
    // fails with EFBIG or EPIPE instead of ending the process.
    const WriteSignalGuard quiet;
    const auto* p = static_cast<const char*>(buffer);
    while (*written < count) {
        const uint64_t rest = count - *written;
        const size_t chunk = rest > (1u << 30) ? (1u << 30) : static_cast<size_t>(rest);
        const ssize_t n = ::write(static_cast<int>(handle), p + *written, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return ErrnoResult();
        }
        if (n == 0) return ERROR_DISK_FULL;
        *written += static_cast<uint64_t>(n);
    }
    return ERROR_SUCCESS;
}

uint32_t SystemFileSystem::Seek(Handle handle, int64_t offset, int whence, uint64_t* position) {
    const int how = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END;
    const off_t r = ::lseek(static_cast<int>(handle), static_cast<off_t>(offset), how);
    if (r < 0) return errno == EINVAL ? ERROR_SEEK : ErrnoResult();
    *position = static_cast<uint64_t>(r);
    return ERROR_SUCCESS;
}

uint32_t SystemFileSystem::GetLength(Handle handle, uint64_t* length) {
    struct stat st;
    if (::fstat(static_cast<int>(handle), &st) != 0) return ErrnoResult();
    *length = static_cast<uint64_t>(st.st_size);
    return ERROR_SUCCESS;
}

uint32_t SystemFileSystem::SetLength(Handle handle, uint64_t length) {
    if (length > static_cast<uint64_t>(INT64_MAX)) return ERROR_INVALID_PARAMETER;
    const WriteSignalGuard quiet;  // a length past the file-size limit fails with EFBIG
    int r;
    do {
        r = ::ftruncate(static_cast<int>(handle), static_cast<off_t>(length));
    } while (r != 0 && errno == EINTR);
    return r == 0 ? ERROR_SUCCESS : ErrnoResult();
}

uint32_t SystemFileSystem::Flush(Handle handle) {
    if (::fsync(static_cast<int>(handle)) == 0) return ERROR_SUCCESS;
    // Files that cannot be synchronised (pipes, some special files) have
    // nothing to flush.
    if (errno == EINVAL || errno == EROFS) return ERROR_SUCCESS;
    return ErrnoResult();
}

uint32_t SystemFileSystem::Close(Handle handle) {
    // The descriptor is released even when close reports an error; EINTR
    // must not be retried on Linux.
    if (::close(static_cast<int>(handle)) == 0 || errno == EINTR) return ERROR_SUCCESS;
    return ErrnoResult();
}

namespace {

// Makes a rename durable by synchronising the folder that holds the target.
void SyncFolderOf(const std::string& path) {
    const int fd = ::open(NativeFolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

uint32_t SystemFileSystem::Rename(const String& from, const String& to, bool replace) {
    const std::string a = Native(from);
    const std::string b = Native(to);
    // A rename changes both folders: a link that another user planted in a
    // shared folder on the way to either leads it nowhere (the rule of
    // ResolveLinks; the names themselves are moved, never followed).
    for (const std::string* path : {&a, &b})
        if (const uint32_t r = CheckFolderLinks(*path); r != ERROR_SUCCESS) return r;
    struct stat st;
    if (::lstat(a.c_str(), &st) != 0) return UnreachedResult(a, errno);
    if (replace) {
        if (::rename(a.c_str(), b.c_str()) != 0) {
            if (errno == EISDIR || errno == ENOTEMPTY || errno == EEXIST) return ERROR_ACCESS_DENIED;
            if (errno == ENOENT) return ERROR_PATH_NOT_FOUND;
            return ErrnoResult();
        }
        SyncFolderOf(b);
        return ERROR_SUCCESS;
    }
#ifdef SYS_renameat2
    if (::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), 1u /* NOREPLACE */) ==
        0) {
        SyncFolderOf(b);
        return ERROR_SUCCESS;
    }
    if (errno == EEXIST) return ERROR_ALREADY_EXISTS;
    if (errno == ENOENT) return ERROR_PATH_NOT_FOUND;
    if (errno != EINVAL && errno != ENOSYS && errno != EPERM) return ErrnoResult();
#endif
    // File systems without the no-replace rename: a hard link fails when the
    // target exists, and then the old name goes.
    if (::link(a.c_str(), b.c_str()) == 0) {
        ::unlink(a.c_str());
        SyncFolderOf(b);
        return ERROR_SUCCESS;
    }
    if (errno == EEXIST) return ERROR_ALREADY_EXISTS;
    if (errno == ENOENT) return ERROR_PATH_NOT_FOUND;
    // Folders and file systems without hard links: test, then rename.
    if (::lstat(b.c_str(), &st) == 0) return ERROR_ALREADY_EXISTS;
    if (::rename(a.c_str(), b.c_str()) != 0) return ErrnoResult();
    SyncFolderOf(b);
    return ERROR_SUCCESS;
}

uint32_t SystemFileSystem::Remove(const String& path) {
    const std::string native = Native(path);
    // Nor is a file removed through such a link on the way (a link as the
    // name itself is removed, never followed).
    if (const uint32_t r = CheckFolderLinks(native); r != ERROR_SUCCESS) return r;
    struct stat st;
    if (::lstat(native.c_str(), &st) != 0) return UnreachedResult(native, errno);
    if (S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
    if (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) return ERROR_ACCESS_DENIED;
    if (::unlink(native.c_str()) != 0) return ErrnoResult();
    return ERROR_SUCCESS;
}

namespace {

// The fields of FileInfo that a stat record gives (all but the attributes
// that depend on the name).
void FillInfo(const struct stat& st, uint32_t attributes, FileInfo* info) {
    if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if ((st.st_mode & 0222) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
    if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
    info->attributes = attributes;
    info->size = static_cast<uint64_t>(st.st_size);
    info->permissions = static_cast<uint32_t>(st.st_mode & 07777);
    info->links = static_cast<uint32_t>(st.st_nlink);
    info->regular = S_ISREG(st.st_mode);
    info->device = static_cast<uint64_t>(st.st_dev);
    info->inode = static_cast<uint64_t>(st.st_ino);
    info->ownedByUser = st.st_uid == ::geteuid();
}

}  // namespace

uint32_t SystemFileSystem::GetOpenInfo(Handle handle, FileInfo* info) {
    struct stat st;
    if (::fstat(static_cast<int>(handle), &st) != 0) return ErrnoResult();
    FillInfo(st, 0, info);
    return ERROR_SUCCESS;
}

uint32_t SystemFileSystem::GetInfo(const String& path, FileInfo* info) {
    const std::string native = Native(path);
    struct stat st;
    if (::stat(native.c_str(), &st) != 0) return UnreachedResult(native, errno);
    uint32_t attributes = 0;
    if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if ((st.st_mode & 0222) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
    // Hidden: the last name begins with a dot ("." and ".." are not names).
    std::string_view v(native);
    while (v.size() > 1 && v.back() == '/') v.remove_suffix(1);
    const size_t slash = v.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? v : v.substr(slash + 1);
    if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
    FillInfo(st, attributes, info);
    return ERROR_SUCCESS;
}

uint32_t SystemFileSystem::OpenFolder(const String& path, Handle* handle) {
    *handle = kNoHandle;
    const int fd = ::open(Native(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return ErrnoResult();
    *handle = fd;
    return ERROR_SUCCESS;
}

namespace {

// The rule the kernel applies to links in shared folders, applied to the
// links followed here (a save writes beside the file a link leads to, so the
// kernel never follows that link itself): a link in a sticky folder that
// everyone may write is followed only when it belongs to the user or to the
// folder's owner.
bool MayFollow(const std::string& link, const struct stat& linkInfo) {
    struct stat folder;
    if (::stat(NativeFolderOf(link).c_str(), &folder) != 0) return false;
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    if (!shared) return true;
    return linkInfo.st_uid == ::geteuid() || linkInfo.st_uid == folder.st_uid;
}

// The folders of a full path (all its names but the last) followed as the
// kernel follows them, links included: ERROR_ACCESS_DENIED when one of the
// links on the way is one that MayFollow refuses. What does not exist yet
// holds no link.
uint32_t CheckFolderLinks(const std::string& path) {
    if (path.empty() || path[0] != '/') return ERROR_SUCCESS;
    std::vector<std::string> names;  // the names still to walk, the next one last
    const auto push = [&names](const std::string& text) {
        std::vector<std::string> parts;
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find('/', start);
            if (end == std::string::npos) end = text.size();
            if (end > start) parts.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        names.insert(names.end(), parts.rbegin(), parts.rend());
    };
    push(NativeFolderOf(path));
    std::string at = "/";  // the folder reached, links resolved
    for (int hops = 0; !names.empty();) {
        const std::string name = names.back();
        names.pop_back();
        if (name == ".") continue;
        if (name == "..") {
            at = NativeFolderOf(at);
            continue;
        }
        const std::string next = at == "/" ? "/" + name : at + "/" + name;
        struct stat st;
        if (::lstat(next.c_str(), &st) != 0) return ERROR_SUCCESS;
        if (!S_ISLNK(st.st_mode)) {
            at = next;
            continue;
        }
        if (!MayFollow(next, st)) return ERROR_ACCESS_DENIED;
        // The system's own bound on links followed in one lookup.
        if (++hops > 40) return ERROR_CANT_RESOLVE_FILENAME;
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
        const ssize_t n = ::readlink(next.c_str(), target.data(), target.size());
        if (n < 0) return ErrnoResult();
        if (static_cast<size_t>(n) >= target.size()) return ERROR_CANT_RESOLVE_FILENAME;
        target.resize(static_cast<size_t>(n));
        if (!target.empty() && target[0] == '/') at = "/";
        push(target);
    }
    return ERROR_SUCCESS;
}

// Whether the text of a link (read from the folder that holds it) leads to
// the file that the system reaches through the link. Only the links of the
// process file system (/proc/self/fd/3, /proc/self/cwd) can differ: their
// text describes the file ("/tmp/a.txt (deleted)", "pipe:[1234]"), and
// a save at that text would make a stray file, or write another file that
// happens to have that name.
bool NamesTheFileItLeadsTo(const std::string& link, const std::string& text) {
    struct statfs volume;
    if (::statfs(NativeFolderOf(link).c_str(), &volume) != 0 ||
        volume.f_type != static_cast<decltype(volume.f_type)>(PROC_SUPER_MAGIC))
        return true;
    struct stat reached;
    if (::stat(link.c_str(), &reached) != 0) return true;
    struct stat named;
    return ::stat(text.c_str(), &named) == 0 && named.st_dev == reached.st_dev &&
           named.st_ino == reached.st_ino;
}

}  // namespace

namespace {

// The walk of ResolveLinks. An open that only checks the chain by the rule
// and then lets the system follow it (textMustNameFile false) takes the
// links of the process file system as they are.
uint32_t WalkLinks(const String& path, String* finalPath, bool textMustNameFile) {
    std::string native = Native(path);
    // The system's own bound on links followed in one lookup.
    for (int hops = 0; hops <= 40; ++hops) {
        // The folders on the way are followed by the same rule.
        if (const uint32_t r = CheckFolderLinks(native); r != ERROR_SUCCESS) return r;
        struct stat st;
        if (::lstat(native.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *finalPath = FullFilePath(PathFromNative(native));
            return ERROR_SUCCESS;
        }
        if (!MayFollow(native, st)) return ERROR_ACCESS_DENIED;
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
        const ssize_t n = ::readlink(native.c_str(), target.data(), target.size());
        if (n < 0) return ErrnoResult();
        if (static_cast<size_t>(n) >= target.size()) return ERROR_CANT_RESOLVE_FILENAME;
        target.resize(static_cast<size_t>(n));
        // A relative link is read from the folder that holds the link.
        std::string next = !target.empty() && target[0] == '/' ? target
                                                               : NativeFolderOf(native) + "/" + target;
        if (textMustNameFile && !NamesTheFileItLeadsTo(native, next)) return ERROR_FILE_NOT_FOUND;
        native = std::move(next);
    }
    return ERROR_CANT_RESOLVE_FILENAME;
}

}  // namespace

// A link of the process file system (/proc/self/fd/3) whose text names no
// file, or another file than the one the system reaches through it (a
// deleted file, a pipe), answers ERROR_FILE_NOT_FOUND: its text is no path
// to write at.
uint32_t SystemFileSystem::ResolveLinks(const String& path, String* finalPath) {
    return WalkLinks(path, finalPath, true);
}

uint32_t SystemFileSystem::SetPermissions(const String& path, uint32_t permissions) {
    // A change of a file, as a write is: a link another user planted in a
    // shared folder leads it nowhere (the rule of ResolveLinks).
    String resolved;
    if (const uint32_t r = ResolveLinks(path, &resolved); r != ERROR_SUCCESS) return r;
    if (::chmod(Native(resolved).c_str(), static_cast<mode_t>(permissions & 07777)) != 0)
        return ErrnoResult();
    return ERROR_SUCCESS;
}

uint32_t SystemFileSystem::GetFreeSpace(const String& path, uint64_t* freeBytes) {
    std::string native = Native(path);
    struct statvfs vfs;
    // The nearest existing folder of the path answers for it.
    for (;;) {
        if (::statvfs(native.c_str(), &vfs) == 0) break;
        if (errno != ENOENT && errno != ENOTDIR) return ErrnoResult();
        if (native == "/" || native.empty()) return ERROR_PATH_NOT_FOUND;
        native = NativeFolderOf(native);
    }
    *freeBytes = static_cast<uint64_t>(vfs.f_bavail) * static_cast<uint64_t>(vfs.f_frsize);
    return ERROR_SUCCESS;
}

// ---------------------------------------------------------------------------
// Fault injection

FaultInjectingFileSystem::FaultInjectingFileSystem(FileSystem* inner)
    : inner_(inner ? inner : &Files()) {}

void FaultInjectingFileSystem::AddFault(const Fault& fault) {
    faults_.push_back(fault);
    matched_.push_back(0);
}

int FaultInjectingFileSystem::TotalCalls() const {
    int n = 0;
    for (int c : calls_) n += c;
    return n;
}

void FaultInjectingFileSystem::ResetCounts() {
    for (int& c : calls_) c = 0;
    for (int& m : matched_) m = 0;
    failures_ = 0;
}

uint32_t FaultInjectingFileSystem::Check(Op op, const String& path, uint64_t* partial) {
    ++calls_[static_cast<int>(op)];
    uint32_t result = 0;
    for (size_t i = 0; i < faults_.size(); ++i) {
        const Fault& f = faults_[i];
        if (f.op != op) continue;
        if (!f.pathPart.empty() && path.View().find(f.pathPart) == std::u16string_view::npos)
            continue;
        const int n = ++matched_[i];
        if (result == 0 && n > f.skip && (f.times < 0 || n <= f.skip + f.times)) {
            result = f.error;
            if (partial) *partial = f.partial;
        }
    }
    if (result != 0) ++failures_;
    return result;
}

uint32_t FaultInjectingFileSystem::CheckHandle(Op op, Handle handle, uint64_t* partial) {
    auto it = paths_.find(handle);
    return Check(op, it == paths_.end() ? String() : it->second, partial);
}

uint32_t FaultInjectingFileSystem::Open(const String& path, Access access,
                                        Disposition disposition, uint32_t permissions,
                                        Handle* handle) {
    *handle = kNoHandle;
    if (uint32_t e = Check(Op::Open, path)) return e;
    const uint32_t r = inner_->Open(path, access, disposition, permissions, handle);
    if (r == 0) paths_[*handle] = path;
    return r;
}

uint32_t FaultInjectingFileSystem::Read(Handle handle, void* buffer, uint64_t count,
                                        uint64_t* got) {
    *got = 0;
    if (uint32_t e = CheckHandle(Op::Read, handle)) return e;
    return inner_->Read(handle, buffer, count, got);
}

uint32_t FaultInjectingFileSystem::Write(Handle handle, const void* buffer, uint64_t count,
                                         uint64_t* written) {
    *written = 0;
    uint64_t partial = 0;
    if (uint32_t e = CheckHandle(Op::Write, handle, &partial)) {
        // The failing write may first get some bytes to the file.
        if (partial > count) partial = count;
        if (diskLimited_ && partial > diskLeft_) partial = diskLeft_;
        if (partial > 0) {
            const uint32_t r = inner_->Write(handle, buffer, partial, written);
            if (diskLimited_) diskLeft_ -= *written;
            if (r != 0) return r;
        }
        return e;
    }
    if (!diskLimited_) return inner_->Write(handle, buffer, count, written);
    const uint64_t fits = count < diskLeft_ ? count : diskLeft_;
    const uint32_t r = fits ? inner_->Write(handle, buffer, fits, written) : 0;
    diskLeft_ -= *written;
    if (r != 0) return r;
    return fits < count ? ERROR_DISK_FULL : ERROR_SUCCESS;
}

uint32_t FaultInjectingFileSystem::Seek(Handle handle, int64_t offset, int whence,
                                        uint64_t* position) {
    if (uint32_t e = CheckHandle(Op::Seek, handle)) return e;
    return inner_->Seek(handle, offset, whence, position);
}

uint32_t FaultInjectingFileSystem::GetLength(Handle handle, uint64_t* length) {
    if (uint32_t e = CheckHandle(Op::Length, handle)) return e;
    return inner_->GetLength(handle, length);
}

uint32_t FaultInjectingFileSystem::SetLength(Handle handle, uint64_t length) {
    if (uint32_t e = CheckHandle(Op::SetLength, handle)) return e;
    return inner_->SetLength(handle, length);
}

uint32_t FaultInjectingFileSystem::Flush(Handle handle) {
    if (uint32_t e = CheckHandle(Op::Flush, handle)) return e;
    return inner_->Flush(handle);
}

uint32_t FaultInjectingFileSystem::Close(Handle handle) {
    const uint32_t e = CheckHandle(Op::Close, handle);
    // A failing close still releases the file, as the system's does.
    const uint32_t r = inner_->Close(handle);
    paths_.erase(handle);
    return e ? e : r;
}

uint32_t FaultInjectingFileSystem::Rename(const String& from, const String& to, bool replace) {
    if (uint32_t e = Check(Op::Rename, from + u"|" + to)) return e;
    return inner_->Rename(from, to, replace);
}

uint32_t FaultInjectingFileSystem::Remove(const String& path) {
    if (uint32_t e = Check(Op::Remove, path)) return e;
    return inner_->Remove(path);
}

uint32_t FaultInjectingFileSystem::GetInfo(const String& path, FileInfo* info) {
    if (uint32_t e = Check(Op::GetInfo, path)) return e;
    return inner_->GetInfo(path, info);
}

uint32_t FaultInjectingFileSystem::GetOpenInfo(Handle handle, FileInfo* info) {
    if (uint32_t e = CheckHandle(Op::GetInfo, handle)) return e;
    return inner_->GetOpenInfo(handle, info);
}

uint32_t FaultInjectingFileSystem::SetPermissions(const String& path, uint32_t permissions) {
    if (uint32_t e = Check(Op::SetPermissions, path)) return e;
    return inner_->SetPermissions(path, permissions);
}

uint32_t FaultInjectingFileSystem::OpenFolder(const String& path, Handle* handle) {
    *handle = kNoHandle;
    if (uint32_t e = Check(Op::OpenFolder, path)) return e;
    const uint32_t r = inner_->OpenFolder(path, handle);
    if (r == 0) paths_[*handle] = path;
    return r;
}

uint32_t FaultInjectingFileSystem::ResolveLinks(const String& path, String* finalPath) {
    if (uint32_t e = Check(Op::ResolveLinks, path)) return e;
    return inner_->ResolveLinks(path, finalPath);
}

uint32_t FaultInjectingFileSystem::GetFreeSpace(const String& path, uint64_t* freeBytes) {
    if (uint32_t e = Check(Op::FreeSpace, path)) return e;
    if (diskLimited_) {
        *freeBytes = diskLeft_;
        return ERROR_SUCCESS;
    }
    return inner_->GetFreeSpace(path, freeBytes);
}

// ---------------------------------------------------------------------------
// The service in force

namespace {

FileSystem* g_installed = nullptr;

// Never destroyed, so files closed during program exit still reach it.
// It lives in static storage, not on the heap: a library that holds this
// code leaves nothing behind when it is unloaded.
FileSystem& SystemFiles() {
    alignas(SystemFileSystem) static unsigned char storage[sizeof(SystemFileSystem)];
    static SystemFileSystem* system = new (storage) SystemFileSystem();
    return *system;
}

}  // namespace

FileSystem& Files() { return g_installed ? *g_installed : SystemFiles(); }

FileSystem* SetFileSystem(FileSystem* service) {
    FileSystem* previous = g_installed;
    g_installed = service;
    return previous;
}

// ---------------------------------------------------------------------------
// Sharing among the files this process holds open

namespace {

constexpr uint32_t kRead = 1;
constexpr uint32_t kWrite = 2;

struct OpenEntry {
    const File* file;
    uint32_t access;
    uint32_t deny;
};

// Never destroyed, so files closed during program exit still find it; in
// static storage, so that an unloaded library leaves nothing on the heap
// (an empty table holds no memory of its own).
std::map<std::u16string, std::vector<OpenEntry>>& OpenFiles() {
    using Table = std::map<std::u16string, std::vector<OpenEntry>>;
    alignas(Table) static unsigned char storage[sizeof(Table)];
    static auto* table = new (storage) Table();
    return *table;
}

bool Conflicts(const std::u16string& path, uint32_t access, uint32_t deny) {
    auto& table = OpenFiles();
    auto it = table.find(path);
    if (it == table.end()) return false;
    for (const OpenEntry& e : it->second) {
        if ((e.deny & access) != 0 || (deny & e.access) != 0) return true;
    }
    return false;
}

void Register(const std::u16string& path, const File* file, uint32_t access, uint32_t deny) {
    OpenFiles()[path].push_back(OpenEntry{file, access, deny});
}

bool Unregister(const std::u16string& path, const File* file, OpenEntry* removed) {
    auto& table = OpenFiles();
    auto it = table.find(path);
    if (it == table.end()) return false;
    auto& list = it->second;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].file == file) {
            if (removed) *removed = list[i];
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            if (list.empty()) table.erase(it);
            return true;
        }
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// File

File::~File() { Abort(); }

bool File::Open(const String& path, uint32_t flags, FileError* error, uint32_t permissions) {
    FileSystem::Disposition disposition = FileSystem::Disposition::OpenExisting;
    if (flags & modeCreate) {
        disposition = (flags & modeNoTruncate) ? FileSystem::Disposition::OpenAlways
                                               : FileSystem::Disposition::CreateAlways;
    }
    return OpenAs(path, flags, disposition, error, permissions);
}

namespace {

// Six characters for a unique name, from the system's random source (a mix
// of time, process and a counter where it has none).
std::u16string RandomNameTail() {
    static const char16_t kChars[] =
        u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6];
    static uint64_t counter = 0;
    ssize_t got = -1;
#ifdef SYS_getrandom
    got = ::syscall(SYS_getrandom, bytes, sizeof bytes, 0);
#endif
    if (got != static_cast<ssize_t>(sizeof bytes)) {
        struct timespec now;
        ::clock_gettime(CLOCK_REALTIME, &now);
        uint64_t x = static_cast<uint64_t>(now.tv_nsec) ^
                     (static_cast<uint64_t>(now.tv_sec) << 20) ^
                     (static_cast<uint64_t>(::getpid()) << 40) ^ (++counter * 0x9E3779B97F4A7C15ull);
        for (unsigned char& b : bytes) {
            x ^= x >> 29;
            x *= 0xBF58476D1CE4E5B9ull;
            b = static_cast<unsigned char>(x >> 56);
        }
    }
    std::u16string tail;
    for (unsigned char b : bytes) tail += kChars[b % 62];
    return tail;
}

}  // namespace

bool File::CreateUnique(const String& prefix, uint32_t flags, uint32_t permissions, String* made,
                        FileError* error) {
    // A taken name is passed over; so many taken names in a row mean the
    // folder refuses new names for another reason.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const String name = prefix + String(RandomNameTail());
        if (OpenAs(name, flags, FileSystem::Disposition::CreateNew, error, permissions)) {
            if (made) *made = path_;
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) return false;
    }
    return false;
}

bool File::OpenAs(const String& path, uint32_t flags, FileSystem::Disposition disposition,
                  FileError* error, uint32_t permissions) {
    Abort();
    if (error) error->Clear();
    auto fail = [&](uint32_t code, const String& name) {
        if (error) error->Set(code, name);
        SetLastError(code);
        return false;
    };
    uint32_t access;
    switch (flags & 3) {
        case modeRead: access = kRead; break;
        case modeWrite: access = kWrite; break;
        case modeReadWrite: access = kRead | kWrite; break;
        default: return fail(ERROR_INVALID_PARAMETER, path);
    }
    uint32_t deny;
    switch (flags & 0x70) {
        case shareCompat:
        case shareExclusive: deny = kRead | kWrite; break;
        case shareDenyWrite: deny = kWrite; break;
        case shareDenyRead: deny = kRead; break;
        case shareDenyNone: deny = 0; break;
        default: return fail(ERROR_INVALID_PARAMETER, path);
    }
    if (NormalizePath(path).IsEmpty()) return fail(ERROR_PATH_NOT_FOUND, path);
    String full = FullFilePath(path);
    if (full.IsEmpty()) return fail(ERROR_PATH_NOT_FOUND, path);
    if (full.GetLength() > 1 && full[full.GetLength() - 1] == u'/')
        return fail(ERROR_INVALID_NAME, full);
    const std::u16string key = full.ToStd();
    if (Conflicts(key, access, deny)) return fail(ERROR_SHARING_VIOLATION, full);

    FileSystem::Access how = access == kRead    ? FileSystem::Access::Read
                             : access == kWrite ? FileSystem::Access::Write
                                                : FileSystem::Access::ReadWrite;
    FileSystem::Handle h = hFileNull;
    if (uint32_t e = Files().Open(full, how, disposition, permissions, &h)) return fail(e, full);
    handle_ = h;
    path_ = full;
    flags_ = flags;
    Register(key, this, access, deny);
    return true;
}

void File::Throw(uint32_t error) const { throw new FileError(error, path_); }

uint32_t File::Read(void* buffer, uint32_t count) {
    if (!IsOpen()) Throw(ERROR_INVALID_HANDLE);
    if (count == 0) return 0;
    uint64_t got = 0;
    if (uint32_t e = Files().Read(handle_, buffer, count, &got)) Throw(e);
    return static_cast<uint32_t>(got);
}

void File::Write(const void* buffer, uint32_t count) {
    if (!IsOpen()) Throw(ERROR_INVALID_HANDLE);
    if (count == 0) return;
    uint64_t written = 0;
    if (uint32_t e = Files().Write(handle_, buffer, count, &written)) Throw(e);
    if (written < count) Throw(ERROR_DISK_FULL);
}

uint64_t File::Seek(int64_t offset, SeekPosition from) {
    if (!IsOpen()) Throw(ERROR_INVALID_HANDLE);
    uint64_t position = 0;
    if (uint32_t e = Files().Seek(handle_, offset, static_cast<int>(from), &position)) Throw(e);
    return position;
}

uint64_t File::GetPosition() const {
    if (!IsOpen()) Throw(ERROR_INVALID_HANDLE);
    uint64_t position = 0;
    if (uint32_t e = Files().Seek(handle_, 0, current, &position)) Throw(e);
    return position;
}

uint64_t File::GetLength() const {
    if (!IsOpen()) Throw(ERROR_INVALID_HANDLE);
    uint64_t length = 0;
    if (uint32_t e = Files().GetLength(handle_, &length)) Throw(e);
    return length;
}

FileInfo File::GetInfo() const {
    if (!IsOpen()) Throw(ERROR_INVALID_HANDLE);
    FileInfo info;
    if (uint32_t e = Files().GetOpenInfo(handle_, &info)) Throw(e);
    return info;
}

void File::SetLength(uint64_t length) {
    if (!IsOpen()) Throw(ERROR_INVALID_HANDLE);
    if (uint32_t e = Files().SetLength(handle_, length)) Throw(e);
}

void File::Flush() {
    if (!IsOpen()) return;
    if (uint32_t e = Files().Flush(handle_)) Throw(e);
}

bool File::LockAgainstProcesses(int waitMilliseconds) noexcept {
    if (!IsOpen()) return false;
    // Polled rather than waited for, so that a holder that never lets go
    // (a stopped process) cannot hold this one for ever.
    const int fd = static_cast<int>(handle_);
    for (int waited = 0;; waited += 10) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK || waited >= waitMilliseconds) return false;
        const timespec pause{0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}

void File::Unregister() noexcept { plat::Unregister(path_.ToStd(), this, nullptr); }

void File::Close() {
    if (!IsOpen()) return;
    Unregister();
    const uint32_t e = Files().Close(handle_);
    handle_ = hFileNull;
    String path = path_;
    path_.Empty();
    flags_ = 0;
    if (e) throw new FileError(e, path);
}

void File::Abort() noexcept {
    if (!IsOpen()) return;
    Unregister();
    (void)Files().Close(handle_);
    handle_ = hFileNull;
    path_.Empty();
    flags_ = 0;
}

void File::SetFilePath(const String& path) {
    String full = FullFilePath(path);
    if (IsOpen()) {
        OpenEntry entry{this, 0, 0};
        if (plat::Unregister(path_.ToStd(), this, &entry))
            Register(full.ToStd(), this, entry.access, entry.deny);
    }
    path_ = full;
}

// ---------------------------------------------------------------------------
// File functions

namespace {

bool Result(uint32_t e) {
    if (e) {
        SetLastError(e);
        return false;
    }
    return true;
}

}  // namespace

bool MoveFile(const String& from, const String& to) {
    return Result(Files().Rename(FullFilePath(from), FullFilePath(to), false));
}

bool MoveFileReplace(const String& from, const String& to) {
    return Result(Files().Rename(FullFilePath(from), FullFilePath(to), true));
}

bool DeleteFile(const String& path) { return Result(Files().Remove(FullFilePath(path))); }

uint32_t GetFileAttributes(const String& path) {
    if (NormalizePath(path).IsEmpty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    FileInfo info;
    if (!Result(Files().GetInfo(FullFilePath(path), &info))) return INVALID_FILE_ATTRIBUTES;
    return info.attributes;
}

bool SetFileAttributes(const String& path, uint32_t attributes) {
    const String full = FullFilePath(path);
    FileInfo info;
    if (!Result(Files().GetInfo(full, &info))) return false;
    uint32_t permissions = info.permissions;
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        permissions &= ~0222u;
    } else if ((permissions & 0222) == 0) {
        permissions |= 0200;
    }
    if (permissions == info.permissions) return true;
    return Result(Files().SetPermissions(full, permissions));
}

uint32_t GetFilePermissions(const String& path) {
    FileInfo info;
    if (!Result(Files().GetInfo(FullFilePath(path), &info))) return 0;
    return info.permissions;
}

bool SetFilePermissions(const String& path, uint32_t permissions) {
    return Result(Files().SetPermissions(FullFilePath(path), permissions));
}

bool GetDiskFreeSpace(const String& path, uint64_t* freeBytes) {
    uint64_t bytes = 0;
    if (!Result(Files().GetFreeSpace(FullFilePath(path), &bytes))) return false;
    if (freeBytes) *freeBytes = bytes;
    return true;
}

bool ResolveFileLinks(const String& path, String* finalPath) {
    String resolved;
    if (!Result(Files().ResolveLinks(FullFilePath(path), &resolved))) return false;
    *finalPath = resolved;
    return true;
}

bool GetFileInfo(const String& path, FileInfo* info) {
    FileInfo found;
    if (!Result(Files().GetInfo(FullFilePath(path), &found))) return false;
    if (info) *info = found;
    return true;
}

bool IsSameFile(const String& a, const String& b) {
    FileInfo first;
    FileInfo second;
    return GetFileInfo(a, &first) && GetFileInfo(b, &second) && first.device == second.device &&
           first.inode == second.inode;
}

uint32_t GetFileLinkCount(const String& path) {
    FileInfo info;
    if (!Result(Files().GetInfo(FullFilePath(path), &info))) return 0;
    return info.links;
}

std::FILE* OpenOrdinaryFileToRead(const std::string& nativePath) {
    struct stat info {};
    if (::stat(nativePath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
    // Without waiting, in case another kind of file took the name since.
    const int fd = ::open(nativePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) ::close(fd);
    return file;
}

}  // namespace plat
