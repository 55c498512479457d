#include "platform/AppendFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/Errors.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/WriteSignal.h"

namespace plat {

bool AppendFileAlone(const String& path, const void* bytes, size_t size, size_t unit) {
    // The system's own file service (never a replaced one: that belongs to
    // the thread that installed it) opens the file by its rules for writes:
    // no link that another user planted in a shared folder, on the way or
    // as the file, is followed, nor is another user's file there taken.
    // Its open never waits: a pipe that nobody reads would hold the calling
    // thread for ever. The writes then wait as usual.
    SystemFileSystem system;
    FileSystem::Handle handle = FileSystem::kNoHandle;
    if (system.Open(FullFilePath(path), FileSystem::Access::Write,
                    FileSystem::Disposition::OpenAlways, 0644, &handle) != ERROR_SUCCESS)
        return false;
    const int fd = static_cast<int>(handle);
    // Every write goes to the end, even past lines that another process
    // appends at the same time.
    const int status = ::fcntl(fd, F_GETFL);
    if (status == -1 || ::fcntl(fd, F_SETFL, status | O_APPEND) != 0) {
        ::close(fd);
        return false;
    }
    // Past the file-size limit the writes fail (EFBIG) instead of ending the
    // process.
    const WriteSignalGuard quiet;
    struct stat info {};
    if (unit > 1 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<size_t>(info.st_size) % unit != 0 &&
        ::ftruncate(fd, info.st_size - static_cast<off_t>(static_cast<size_t>(info.st_size) % unit)) != 0) {
        ::close(fd);
        return false;
    }
    const char* data = static_cast<const char*>(bytes);
    bool ok = true;
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return ::close(fd) == 0 && ok;
}

}  // namespace plat
