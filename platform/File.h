// Files: the platform's file object (open, read, write, seek, length, flush,
// close) and the file functions (rename, delete, attributes, free disk
// space). Failures carry the Windows error number the system shows.
//
// Every call reaches the operating system through one replaceable service,
// FileSystem. Tests install a FaultInjectingFileSystem to make any step fail
// (open, write, disk full after N bytes, flush, rename, ...) and prove that
// nothing is lost.
//
// Paths are plat::String; they are normalised ("\" read as "/") and cross to
// the system as UTF-8. Two open files name the same file when their full,
// normalised paths are equal, compared exactly.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/Exception.h"
#include "platform/String.h"

namespace plat {

// File attributes with their Windows values.
constexpr uint32_t FILE_ATTRIBUTE_READONLY = 0x01;
constexpr uint32_t FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr uint32_t FILE_ATTRIBUTE_SYSTEM = 0x04;
constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr uint32_t FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr uint32_t FILE_ATTRIBUTE_OFFLINE = 0x1000;
constexpr uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// The error record of a failed file operation (the platform's file
// exception): the kind of failure, the Windows error number and the file
// concerned. Thrown by pointer like every platform exception; the catcher
// ends it with Delete().
class FileError : public Exception {
public:
    enum Cause {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    FileError() = default;
    FileError(uint32_t winError, const String& fileName)
        : cause_(CauseOf(winError)), osError_(winError), fileName_(fileName) {}

    // Sets every field from a Windows error number.
    void Set(uint32_t winError, const String& fileName);
    void Clear();
    // Copies the fields (not the auto-delete mark) of another record.
    void CopyFrom(const FileError& other);

    Cause GetCause() const noexcept { return cause_; }
    uint32_t GetOsError() const noexcept { return osError_; }
    const String& GetFileName() const noexcept { return fileName_; }

    // The text explaining the failure: the system's text for the error
    // number, else a general one naming the file. False (empty text) when no
    // failure is recorded.
    bool GetErrorMessage(String& text) const override;

    static Cause CauseOf(uint32_t winError) noexcept;

private:
    Cause cause_ = none;
    uint32_t osError_ = 0;
    String fileName_;
};

// What the file service knows about a directory entry.
struct FileInfo {
    uint32_t attributes = INVALID_FILE_ATTRIBUTES;
    uint64_t size = 0;
    uint32_t permissions = 0;  // the POSIX permission bits (07777)
    uint32_t links = 1;        // names the file has (hard links)
    // The file's identity: two names with the same device and inode name
    // one file.
    uint64_t device = 0;
    uint64_t inode = 0;
    bool ownedByUser = false;  // the file belongs to the user running the program
    // An ordinary file: not a folder, a pipe, a socket or a device.
    bool regular = true;
};

// The operating system's file calls. Every operation answers a Windows error
// number, 0 for success. Paths arrive as full, normalised paths.
class FileSystem {
public:
    using Handle = intptr_t;
    static constexpr Handle kNoHandle = -1;
    enum class Access { Read, Write, ReadWrite };
    // CreateNew: creates a file that must not exist yet (ERROR_FILE_EXISTS),
    // never through a symbolic link.
    enum class Disposition { OpenExisting, OpenAlways, CreateAlways, CreateNew };
    // Added to the permissions of Open: a file the call creates gets exactly
    // these bits, not narrowed by the process's file-creation mask.
    static constexpr uint32_t kExactPermissions = 0x10000;

    virtual ~FileSystem() = default;
    // permissions: for a file that the call creates.
    virtual uint32_t Open(const String& path, Access access, Disposition disposition,
                          uint32_t permissions, Handle* handle) = 0;
    // Reads up to count bytes; fewer only at the end of the file.
    virtual uint32_t Read(Handle handle, void* buffer, uint64_t count, uint64_t* got) = 0;
    // Writes count bytes; on failure *written tells how many did reach the
    // file (the position has moved by that much).
    virtual uint32_t Write(Handle handle, const void* buffer, uint64_t count,
                           uint64_t* written) = 0;
    // whence: 0 begin, 1 current, 2 end.
    virtual uint32_t Seek(Handle handle, int64_t offset, int whence, uint64_t* position) = 0;
    virtual uint32_t GetLength(Handle handle, uint64_t* length) = 0;
    virtual uint32_t SetLength(Handle handle, uint64_t length) = 0;
    // Makes the content durable (fsync).
    virtual uint32_t Flush(Handle handle) = 0;
    virtual uint32_t Close(Handle handle) = 0;
    // replace false: fails with ERROR_ALREADY_EXISTS when the target exists.
    // Rename and Remove refuse (ERROR_ACCESS_DENIED) a path with a link on
    // the way that the rule of ResolveLinks does not follow.
    virtual uint32_t Rename(const String& from, const String& to, bool replace) = 0;
    virtual uint32_t Remove(const String& path) = 0;
    virtual uint32_t GetInfo(const String& path, FileInfo* info) = 0;
    // What GetInfo tells, of the file that an open handle holds.
    virtual uint32_t GetOpenInfo(Handle handle, FileInfo* info) = 0;
    // Sets the permission bits of the file the path leads to; a link on
    // the way is followed by the rule of ResolveLinks.
    virtual uint32_t SetPermissions(const String& path, uint32_t permissions) = 0;
    // Bytes free for this user on the volume holding the path.
    virtual uint32_t GetFreeSpace(const String& path, uint64_t* freeBytes) = 0;
    // Opens a folder for reading its entries: the handle is a descriptor
    // of the folder (closed with Close).
    virtual uint32_t OpenFolder(const String& path, Handle* handle) = 0;
    // The full path that a chain of symbolic links ends at (the path itself
    // when its last name is no link; the end need not exist). A loop or a
    // chain too long answers ERROR_CANT_RESOLVE_FILENAME. A link that sits in
    // a sticky folder that everyone may write (such as /tmp) is followed only
    // when it belongs to the user or to that folder's owner, else the answer
    // is ERROR_ACCESS_DENIED: another user cannot lead a write elsewhere.
    // The same holds for links met as folders on the way.
    virtual uint32_t ResolveLinks(const String& path, String* finalPath) = 0;
};

// The overrides of every FileSystem operation, declared once for the
// services that implement them all.
#define PLAT_FILE_SYSTEM_OVERRIDES                                                              \
    uint32_t Open(const String& path, Access access, Disposition disposition,                   \
                  uint32_t permissions, Handle* handle) override;                               \
    uint32_t Read(Handle handle, void* buffer, uint64_t count, uint64_t* got) override;         \
    uint32_t Write(Handle handle, const void* buffer, uint64_t count, uint64_t* written)        \
        override;                                                                               \
    uint32_t Seek(Handle handle, int64_t offset, int whence, uint64_t* position) override;      \
    uint32_t GetLength(Handle handle, uint64_t* length) override;                               \
    uint32_t SetLength(Handle handle, uint64_t length) override;                                \
    uint32_t Flush(Handle handle) override;                                                     \
    uint32_t Close(Handle handle) override;                                                     \
    uint32_t Rename(const String& from, const String& to, bool replace) override;               \
    uint32_t Remove(const String& path) override;                                               \
    uint32_t GetInfo(const String& path, FileInfo* info) override;                              \
    uint32_t GetOpenInfo(Handle handle, FileInfo* info) override;                               \
    uint32_t SetPermissions(const String& path, uint32_t permissions) override;                 \
    uint32_t GetFreeSpace(const String& path, uint64_t* freeBytes) override;                 \
    uint32_t ResolveLinks(const String& path, String* finalPath) override;                   \
    uint32_t OpenFolder(const String& path, Handle* handle) override;

// The real file service of the operating system.
class SystemFileSystem : public FileSystem {
public:
    PLAT_FILE_SYSTEM_OVERRIDES
};

// A file service that passes every call to another one, except the calls
// that the test's fault rules select, which fail with a chosen error.
class FaultInjectingFileSystem : public FileSystem {
public:
    enum class Op { Open, Read, Write, Seek, Length, SetLength, Flush, Close, Rename, Remove,
                    GetInfo, SetPermissions, FreeSpace, ResolveLinks, OpenFolder, kCount };
    struct Fault {
        Op op;
        uint32_t error;           // the Windows error the call answers
        int skip = 0;             // matching calls let through first
        int times = 1;            // matching calls that fail then; -1: all
        std::u16string pathPart;  // only calls on a path containing this (empty: any)
        uint64_t partial = 0;     // a failing write first passes this many bytes on
    };

    // Wraps inner, else the service in force when it is made.
    explicit FaultInjectingFileSystem(FileSystem* inner = nullptr);

    void AddFault(const Fault& fault);
    // The (skip+1)-th call of an operation fails, once. Rename calls are
    // matched against "<from>|<to>".
    void FailNth(Op op, int skip, uint32_t error = ERROR_GEN_FAILURE) {
        AddFault(Fault{op, error, skip, 1, {}});
    }
    void ClearFaults() { faults_.clear(); }
    // The disk holds only this many more bytes: a write beyond writes what
    // fits and fails with ERROR_DISK_FULL; free space reports what is left.
    void SetDiskSpace(uint64_t bytes) {
        diskLimited_ = true;
        diskLeft_ = bytes;
    }
    void ClearDiskSpace() { diskLimited_ = false; }
    // Calls made of an operation so far (failed ones included).
    int Calls(Op op) const { return calls_[static_cast<int>(op)]; }
    int TotalCalls() const;
    int Failures() const { return failures_; }
    void ResetCounts();

    PLAT_FILE_SYSTEM_OVERRIDES

private:
    // The error a call answers by the rules (0: let it through); counts it.
    uint32_t Check(Op op, const String& path, uint64_t* partial = nullptr);
    uint32_t CheckHandle(Op op, Handle handle, uint64_t* partial = nullptr);

    FileSystem* inner_;
    std::vector<Fault> faults_;
    std::vector<int> matched_;
    int calls_[static_cast<int>(Op::kCount)] = {};
    int failures_ = 0;
    bool diskLimited_ = false;
    uint64_t diskLeft_ = 0;
    std::map<Handle, String> paths_;
};

// The service in force (the system's unless one is installed).
FileSystem& Files();
// Installs a service (null restores the system's); returns the previous one.
FileSystem* SetFileSystem(FileSystem* service);

class ScopedFileSystem {
public:
    explicit ScopedFileSystem(FileSystem* service) : previous_(SetFileSystem(service)) {}
    ~ScopedFileSystem() { SetFileSystem(previous_); }
    ScopedFileSystem(const ScopedFileSystem&) = delete;
    ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

private:
    FileSystem* previous_;
};

// The full form of a path: normalised, and made absolute against the
// current folder when it is not rooted. An empty path gives the current
// folder. A path that needs the current folder when it cannot be read (it
// was removed) gives the empty path.
String FullFilePath(const String& path);

// The platform's file object. Open answers false and fills an error record;
// the other operations throw a heap FileError* (auto-delete).
class File {
public:
    // Open flags with their Windows values.
    static constexpr uint32_t modeRead = 0x0000;
    static constexpr uint32_t modeWrite = 0x0001;
    static constexpr uint32_t modeReadWrite = 0x0002;
    static constexpr uint32_t shareCompat = 0x0000;
    static constexpr uint32_t shareExclusive = 0x0010;
    static constexpr uint32_t shareDenyWrite = 0x0020;
    static constexpr uint32_t shareDenyRead = 0x0030;
    static constexpr uint32_t shareDenyNone = 0x0040;
    static constexpr uint32_t modeNoInherit = 0x0080;
    static constexpr uint32_t modeCreate = 0x1000;
    static constexpr uint32_t modeNoTruncate = 0x2000;
    static constexpr uint32_t typeText = 0x4000;
    static constexpr uint32_t typeBinary = 0x8000;
    enum SeekPosition { begin = 0, current = 1, end = 2 };
    static constexpr FileSystem::Handle hFileNull = FileSystem::kNoHandle;

    File() = default;
    ~File();  // closes, ignoring errors
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens (closing first what is open). Sharing is honoured among the
    // files this process holds open: a request that an open file denies, or
    // that would deny what an open file does, fails with
    // ERROR_SHARING_VIOLATION. permissions: for a file that is created.
    bool Open(const String& path, uint32_t flags, FileError* error = nullptr,
              uint32_t permissions = 0666);
    // Creates and opens a new file named prefix followed by six random
    // characters, which did not exist before (never a link, never a file
    // of someone else), with the access and sharing of flags and the
    // permission bits given (FileSystem::kExactPermissions added: exactly
    // those); a name that is taken is passed over. *made receives the full
    // path.
    bool CreateUnique(const String& prefix, uint32_t flags, uint32_t permissions, String* made,
                      FileError* error = nullptr);
    bool IsOpen() const noexcept { return handle_ != hFileNull; }
    FileSystem::Handle GetHandle() const noexcept { return handle_; }

    // Reads up to count bytes; fewer at the end of the file.
    uint32_t Read(void* buffer, uint32_t count);
    // Writes all count bytes or throws; after a failure the position has
    // moved by the bytes that reached the file.
    void Write(const void* buffer, uint32_t count);
    uint64_t Seek(int64_t offset, SeekPosition from);
    void SeekToBegin() { Seek(0, begin); }
    uint64_t SeekToEnd() { return Seek(0, end); }
    uint64_t GetPosition() const;
    uint64_t GetLength() const;
    void SetLength(uint64_t length);
    // What the file service knows of the open file (is it an ordinary
    // file, its size, its names).
    FileInfo GetInfo() const;
    // Makes the written content durable.
    void Flush();
    // Closes; a failure still leaves the object closed, then throws.
    void Close();
    // Closes, ignoring any failure.
    void Abort() noexcept;

    // Holds the open file against other processes that ask for it the same
    // way (an advisory lock of the whole file, given up when the file
    // closes), waiting at most about the given milliseconds for a process
    // that holds it. False when it was not had in time or the file service
    // takes no locks: the caller goes on without it.
    bool LockAgainstProcesses(int waitMilliseconds) noexcept;

    // The full path of the open file (empty when closed).
    const String& GetFilePath() const noexcept { return path_; }
    // Renames the open file's record after the file was renamed on disk.
    void SetFilePath(const String& path);

private:
    bool OpenAs(const String& path, uint32_t flags, FileSystem::Disposition disposition,
                FileError* error, uint32_t permissions);
    [[noreturn]] void Throw(uint32_t error) const;
    void Unregister() noexcept;

    FileSystem::Handle handle_ = hFileNull;
    String path_;
    uint32_t flags_ = 0;
};

// File functions. Each answers true on success; on failure it sets the
// last-error slot (plat::SetLastError) to the Windows error number.
// Renames without replacing an existing target (ERROR_ALREADY_EXISTS).
bool MoveFile(const String& from, const String& to);
// Renames, replacing an existing target.
bool MoveFileReplace(const String& from, const String& to);
// Deletes a file; a read-only one is refused (ERROR_ACCESS_DENIED).
bool DeleteFile(const String& path);
// The attributes, INVALID_FILE_ATTRIBUTES when the path does not exist. A
// name beginning with "." is hidden; a file nobody may write is read-only.
uint32_t GetFileAttributes(const String& path);
// Sets or clears read-only; the other attributes cannot be changed here.
bool SetFileAttributes(const String& path, uint32_t attributes);
// The POSIX permission bits of a file (0 when it does not exist).
uint32_t GetFilePermissions(const String& path);
bool SetFilePermissions(const String& path, uint32_t permissions);
// Bytes free for this user on the volume holding the path (the nearest
// existing folder of it).
bool GetDiskFreeSpace(const String& path, uint64_t* freeBytes);
// The full path that the path's symbolic links lead to (the full path itself
// when its last name is no link).
bool ResolveFileLinks(const String& path, String* finalPath);
// The number of names (hard links) of a file; 0 when it does not exist.
uint32_t GetFileLinkCount(const String& path);
// What the file service knows about the file that the path names (through
// its links).
bool GetFileInfo(const String& path, FileInfo* info);
// True when both paths exist and name one file (the same device and inode,
// after their links), whatever their texts.
bool IsSameFile(const String& a, const String& b);

}  // namespace plat
