#include "platform/AppendFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/Path.h"
#include "platform/WriteSignal.h"

namespace plat {

bool AppendFileAlone(const String& path, const void* bytes, size_t size, size_t unit) {
    const std::string name = PathToNative(path);
    // The open never waits: a pipe that nobody reads would hold the
    // calling thread for ever. The writes then wait as usual.
    const int fd = ::open(name.c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) return false;
    if (const int status = ::fcntl(fd, F_GETFL); status != -1)
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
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
