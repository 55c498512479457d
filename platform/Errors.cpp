/*
 * Translates errno values into Windows error numbers, keeps a per-thread last-error slot, and
 * gives English message texts by number. WinErrorFromErrno is the one table from errno.
 * LastWinError applies it to the thread's current errno without touching the slot, which changes
 * only through SetLastError. SystemErrorText looks text up by number alone, so numbers from the
 * table or from elsewhere can be shown, and every number the table can return has a text there.
 */
#include "platform/Errors.h"

#include <cerrno>

namespace plat {

// Several errno values share one number: EMFILE and ENFILE, EACCES and EPERM, ENOSPC and EDQUOT,
// EFBIG and EOVERFLOW. Any value not listed, such as ECONNRESET, falls to ERROR_GEN_FAILURE, so
// the result is 0 only when err is 0.
uint32_t WinErrorFromErrno(int err) noexcept {
    switch (err) {
        case 0: return ERROR_SUCCESS;
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        // ENOTDIR means a name on the way is not a folder, so it is the path that is missing, not
        // the file.
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EMFILE: case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
        case EACCES: case EPERM: return ERROR_ACCESS_DENIED;
        case EBADF: return ERROR_INVALID_HANDLE;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
        case EXDEV: return ERROR_NOT_SAME_DEVICE;
        case EROFS: return ERROR_WRITE_PROTECT;
        case ESPIPE: return ERROR_SEEK;
        case EIO: return ERROR_GEN_FAILURE;
        // A busy file and a running program's busy text file both come out as a sharing violation.
        case EBUSY: case ETXTBSY: return ERROR_SHARING_VIOLATION;
        case EDEADLK: return ERROR_LOCK_VIOLATION;
        case EEXIST: return ERROR_FILE_EXISTS;
        case EINVAL: return ERROR_INVALID_PARAMETER;
        case EPIPE: return ERROR_BROKEN_PIPE;
        case ENOSPC: case EDQUOT: return ERROR_DISK_FULL;
        case ENOSYS: return ERROR_CALL_NOT_IMPLEMENTED;
        case ERANGE: return ERROR_INSUFFICIENT_BUFFER;
        case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
        case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
        case EISDIR: return ERROR_DIRECTORY;
        case EFBIG: case EOVERFLOW: return ERROR_FILE_TOO_LARGE;
        case ETIMEDOUT: return ERROR_TIMEOUT;
        case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
        // EAGAIN, a resource that is momentarily unavailable, maps to ERROR_BUSY, not to a general
        // failure.
        case EAGAIN: return ERROR_BUSY;
        case ENOTSUP: return ERROR_NOT_SUPPORTED;
        default: return ERROR_GEN_FAILURE;
    }
}

// Reads errno as it stands, so call it straight after the failing system call, before anything
// else can change errno. It does not store its result in the last-error slot.
uint32_t LastWinError() noexcept { return WinErrorFromErrno(errno); }

namespace {
// Each thread has its own slot, which starts at 0 (ERROR_SUCCESS). Only SetLastError changes it,
// so a success never clears an earlier failure.
thread_local uint32_t g_lastError = 0;
}

uint32_t GetLastError() noexcept { return g_lastError; }
void SetLastError(uint32_t code) noexcept { g_lastError = code; }

// Numbers with no case, such as ERROR_BUFFER_OVERFLOW or ERROR_NOT_OWNER, give the empty string.
// ERROR_FILE_NOT_FOUND, which ENOENT maps to, gives "The system cannot find the file specified."
String SystemErrorText(uint32_t code) {
    const char16_t* t = nullptr;
    switch (code) {
        case ERROR_SUCCESS: t = u"The operation completed successfully."; break;
        case ERROR_INVALID_FUNCTION: t = u"Incorrect function."; break;
        case ERROR_FILE_NOT_FOUND: t = u"The system cannot find the file specified."; break;
        case ERROR_PATH_NOT_FOUND: t = u"The system cannot find the path specified."; break;
        case ERROR_TOO_MANY_OPEN_FILES: t = u"The system cannot open the file."; break;
        case ERROR_ACCESS_DENIED: t = u"Access is denied."; break;
        case ERROR_INVALID_HANDLE: t = u"The handle is invalid."; break;
        case ERROR_NOT_ENOUGH_MEMORY: t = u"Not enough memory resources are available to process this command."; break;
        case ERROR_BAD_FORMAT: t = u"An attempt was made to load a program with an incorrect format."; break;
        case ERROR_INVALID_DATA: t = u"The data is invalid."; break;
        case ERROR_OUTOFMEMORY: t = u"Not enough storage is available to complete this operation."; break;
        case ERROR_NOT_SAME_DEVICE: t = u"The system cannot move the file to a different disk drive."; break;
        case ERROR_NO_MORE_FILES: t = u"There are no more files."; break;
        case ERROR_WRITE_PROTECT: t = u"The media is write protected."; break;
        case ERROR_NOT_READY: t = u"The device is not ready."; break;
        case ERROR_SEEK: t = u"The drive cannot locate a specific area or track on the disk."; break;
        case ERROR_WRITE_FAULT: t = u"The system cannot write to the specified device."; break;
        case ERROR_READ_FAULT: t = u"The system cannot read from the specified device."; break;
        case ERROR_GEN_FAILURE: t = u"A device attached to the system is not functioning."; break;
        case ERROR_SHARING_VIOLATION: t = u"The process cannot access the file because it is being used by another process."; break;
        case ERROR_LOCK_VIOLATION: t = u"The process cannot access the file because another process has locked a portion of the file."; break;
        case ERROR_HANDLE_EOF: t = u"Reached the end of the file."; break;
        case ERROR_HANDLE_DISK_FULL: t = u"The disk is full."; break;
        case ERROR_NOT_SUPPORTED: t = u"The request is not supported."; break;
        case ERROR_FILE_EXISTS: t = u"The file exists."; break;
        case ERROR_INVALID_PARAMETER: t = u"The parameter is incorrect."; break;
        case ERROR_BROKEN_PIPE: t = u"The pipe has been ended."; break;
        case ERROR_OPEN_FAILED: t = u"The system cannot open the device or file specified."; break;
        case ERROR_DISK_FULL: t = u"There is not enough space on the disk."; break;
        case ERROR_CALL_NOT_IMPLEMENTED: t = u"This function is not supported on this system."; break;
        case ERROR_INSUFFICIENT_BUFFER: t = u"The data area passed to a system call is too small."; break;
        case ERROR_INVALID_NAME: t = u"The filename, directory name, or volume label syntax is incorrect."; break;
        case ERROR_MOD_NOT_FOUND: t = u"The specified module could not be found."; break;
        case ERROR_PROC_NOT_FOUND: t = u"The specified procedure could not be found."; break;
        case ERROR_DIR_NOT_EMPTY: t = u"The directory is not empty."; break;
        case ERROR_BUSY: t = u"The requested resource is in use."; break;
        case ERROR_ALREADY_EXISTS: t = u"Cannot create a file when that file already exists."; break;
        case ERROR_BAD_EXE_FORMAT: t = u"The program is not a valid application."; break;
        case ERROR_FILENAME_EXCED_RANGE: t = u"The filename or extension is too long."; break;
        case ERROR_FILE_TOO_LARGE: t = u"The file size exceeds the limit allowed and cannot be saved."; break;
        case ERROR_NO_DATA: t = u"The pipe is being closed."; break;
        case ERROR_DIRECTORY: t = u"The directory name is invalid."; break;
        case ERROR_TIMEOUT: t = u"This operation returned because the timeout period expired."; break;
        case ERROR_CANT_RESOLVE_FILENAME: t = u"The name of the file cannot be resolved by the system."; break;
        default: break;
    }
    // A null t means no case matched. The empty String returned then lets callers such as
    // FileError::GetErrorMessage fall back to their own text.
    return t ? String(t) : String();
}

}  // namespace plat
