#include "foundation/BufferedFile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/FatalError.h"
#include "platform/UnfinishedFiles.h"

namespace {

// How long an append waits for another process that appends to the file.
constexpr int kAppendTurnWaitMilliseconds = 10000;

using plat::File;
using plat::FileError;
using plat::String;

// Removes blanks and dots from the end of a path's last name, as the
// platform does when it opens a file; a last name made only of dots ("."
// or "..") names a folder and stays.
String TrimPathEnd(const String& path) {
    std::u16string_view v = path.View();
    size_t nameStart = v.find_last_of(u"/\\");
    nameStart = nameStart == std::u16string_view::npos ? 0 : nameStart + 1;
    std::u16string_view name = v.substr(nameStart);
    if (name.find_first_not_of(u'.') == std::u16string_view::npos) return path;
    size_t end = v.size();
    while (end > nameStart && (v[end - 1] == u' ' || v[end - 1] == u'.')) --end;
    if (end == v.size()) return path;
    return String(v.substr(0, end));
}

// The most a pipe, a socket or a terminal (which have no size) is read to:
// an endless stream (a shell's "<(yes)") is refused as too large there
// instead of filling memory up to the buffer's limit. A script that large
// would need tens of gigabytes to translate.
constexpr uint32_t kMaxStreamBytes = 256u << 20;
static_assert(kMaxStreamBytes + 2 < qelByteBuffer::kMaxCapacity);

// Throws the fatal error `code` naming `path`, owning `cause`.
[[noreturn]] void Raise(int32_t code, const String& path, plat::Exception* cause = nullptr) {
    qelFatalError::Raise(code, 0, path, cause);
}

// Deletes a file, clearing its read-only attribute first; failures are
// ignored (used to clear away temporary files).
void RemoveQuietly(const String& path) {
    const uint32_t attributes = plat::GetFileAttributes(path);
    if (attributes == plat::INVALID_FILE_ATTRIBUTES) return;
    if (attributes & plat::FILE_ATTRIBUTE_DIRECTORY) return;
    if (attributes & plat::FILE_ATTRIBUTE_READONLY)
        plat::SetFileAttributes(path, attributes & ~plat::FILE_ATTRIBUTE_READONLY);
    plat::DeleteFile(path);
}

// Permission bits for a file that takes the place of `path`: those of the
// existing file, else the platform's default (0666 less the umask).
uint32_t PermissionsFor(const String& path, uint32_t fallback = 0) {
    const uint32_t p = plat::GetFilePermissions(path);
    return p != 0 ? (p & 07777) : fallback;
}

// The start of the temporary file's name beside `path`; a unique tail
// follows it.
String TempPrefixOf(const qelFilePath& path) { return path.Text() + u".~temp"; }

// A temporary file of the fixed name "<file>.~temp" that earlier versions
// used, left by a run that was killed, goes when it is the user's own plain
// file. Anything else under that name (a link, a file of another user) is
// left alone; it is never written.
void RemoveLeftoverTemp(const qelFilePath& path) {
    const String old = TempPrefixOf(path);
    String resolved;
    if (!plat::ResolveFileLinks(old, &resolved) || resolved != plat::FullFilePath(old)) return;
    plat::FileInfo info;
    if (!plat::GetFileInfo(old, &info) || !info.ownedByUser ||
        (info.attributes & plat::FILE_ATTRIBUTE_DIRECTORY) != 0)
        return;
    RemoveQuietly(old);
}

}  // namespace

// ---------------------------------------------------------------------------

plat::FileError& qelBufferedFile::SharedFileError() {
    // Lives as long as the program, in static storage: a library that holds
    // this code leaves nothing behind on the heap when it is unloaded.
    alignas(plat::FileError) static unsigned char storage[sizeof(plat::FileError)];
    static plat::FileError* record = [] {
        auto* r = new (storage) plat::FileError();
        r->SetAutoDelete(false);
        return r;
    }();
    return *record;
}

qelBufferedFile::qelBufferedFile() { ResetOpenFlags(); }

qelBufferedFile::~qelBufferedFile() {
    CloseInput();
    CloseOutput();
}

void qelBufferedFile::ResetOpenFlags() {
    inputFlags = kDefaultInputFlags;
    outputFlags = kDefaultOutputFlags;
    SharedFileError().SetAutoDelete(false);
}

bool qelBufferedFile::OpenInput() {
    CloseInput();
    return inputFile.Open(inputPath.Text(), inputFlags, &SharedFileError());
}

bool qelBufferedFile::OpenOutput() {
    CloseOutput();
    outputPath.CreateFolders(-1);
    return outputFile.Open(outputPath.Text(), outputFlags, &SharedFileError());
}

void qelBufferedFile::CloseInput() {
    try {
        inputFile.Close();
    } catch (plat::Exception* e) {
        e->Delete();
    }
}

void qelBufferedFile::CloseOutput() {
    try {
        outputFile.Close();
    } catch (plat::Exception* e) {
        e->Delete();
    }
}

void qelBufferedFile::TrimOutputPath() {
    String trimmed = TrimPathEnd(outputPath.Text());
    if (trimmed.GetLength() != outputPath.Text().GetLength()) outputPath = trimmed;
}

// ---------------------------------------------------------------------------
// Reading

uint32_t qelBufferedFile::ReadInput() {
    if (!OpenInput()) Raise(qelErrFileOpen, inputPath.Text(), &SharedFileError());
    uint64_t length = 0;
    try {
        length = inputFile.GetLength();
    } catch (plat::Exception* e) {
        inputFile.Abort();
        Raise(qelErrFileRead, inputPath.Text(), e);
    }
    // The buffer holds at most kMaxCapacity bytes and needs two more for the
    // terminator: a longer file is refused, never wrapped.
    if (length > static_cast<uint64_t>(kMaxCapacity) - 2) {
        inputFile.Abort();
        Raise(qelErrFileRead, inputPath.Text(),
              new FileError(plat::ERROR_FILE_TOO_LARGE, inputPath.Text()));
    }
    uint32_t want = static_cast<uint32_t>(length);
    if (GetCapacity() == 0 || GetData() == nullptr) SetCapacity(kMinReadCapacity);
    if (want + 2 > GetCapacity()) SetCapacity(want + 2);
    uint32_t count = 0;
    try {
        // A pipe, a socket or a terminal has no size and no place to seek
        // to: its bytes are read as they come, to its end. One that gives
        // none (a named pipe that nobody writes) is the failed seek's error,
        // as before.
        struct SeekFailure {
            plat::Exception* e = nullptr;
            ~SeekFailure() {
                if (e != nullptr) e->Delete();
            }
        } seekFailure;
        bool stream = false;
        bool device = false;
        if (length == 0 && !inputFile.GetInfo().regular) {
            try {
                inputFile.SeekToBegin();
                device = true;
            } catch (plat::Exception* e) {
                seekFailure.e = e;
                stream = true;
            }
        } else {
            inputFile.SeekToBegin();
        }
        if (!stream) count = inputFile.Read(GetBytes(), want);
        // A device that has no size but can seek (zeros, random bytes, a
        // disk) may give bytes without end: one that gives any is refused.
        // One that ends at once (the null device) reads as an empty file.
        if (device) {
            uint8_t probe = 0;
            if (inputFile.Read(&probe, 1) != 0) {
                inputFile.Abort();
                Raise(qelErrFileRead, inputPath.Text(),
                      new FileError(plat::ERROR_INVALID_FUNCTION, inputPath.Text()));
            }
        }
        // An ordinary file that reports no size may still hold bytes (the
        // system's own files, such as /proc/cpuinfo): it is read to its end.
        if (stream || (length == 0 && inputFile.GetInfo().regular)) {
            for (;;) {
                // The room the buffer has first; it doubles when full.
                if (count + 2 >= GetCapacity() && count < kMaxStreamBytes)
                    SetCapacity(static_cast<uint32_t>(std::min<uint64_t>(
                        std::max<uint64_t>(uint64_t{GetCapacity()} * 2, kMinReadCapacity),
                        uint64_t{kMaxStreamBytes} + 2)));
                // At the limit one byte more says whether the stream ends
                // there; an endless one is not read further.
                if (count >= kMaxStreamBytes) {
                    uint8_t probe = 0;
                    if (inputFile.Read(&probe, 1) == 0) break;
                    inputFile.Abort();
                    Raise(qelErrFileRead, inputPath.Text(),
                          new FileError(plat::ERROR_FILE_TOO_LARGE, inputPath.Text()));
                }
                const uint32_t got = inputFile.Read(
                    GetBytes() + count, std::min(GetCapacity() - count - 2, kMaxStreamBytes - count));
                if (got == 0) break;
                count += got;
            }
        }
        if (stream && count == 0) {
            plat::Exception* failure = seekFailure.e;
            seekFailure.e = nullptr;
            throw failure;
        }
        // Fewer bytes than the size said: a file cut while it was read is
        // refused below. The system's own files of a fixed size (sysfs
        // reports a page for each value, which holds a few bytes) still
        // report that size after the read, and still end where the read
        // ended: their bytes are what was read. (A file written anew under
        // the read, its size back, has bytes past that end: refused.)
        if (count < want && inputFile.GetLength() == length) {
            uint8_t probe = 0;
            if (inputFile.Read(&probe, 1) == 0) want = count;
        }
    } catch (qelFatalError*) {
        throw;  // raised above with its own cause: kept as it is
    } catch (plat::Exception* e) {
        inputFile.Abort();
        Raise(qelErrFileRead, inputPath.Text(), e);
    }
    CloseInput();
    if (count < want) Raise(qelErrFileRead, inputPath.Text());
    SetLength(count);
    GetBytes()[count] = 0;
    GetBytes()[count + 1] = 0;
    return count;
}

uint32_t qelBufferedFile::ReadChunk(int32_t n) {
    uint32_t want = n < 0 ? GetLength() : static_cast<uint32_t>(n);
    if (!inputFile.IsOpen() ||
        plat::FullFilePath(inputPath.Text()) != inputFile.GetFilePath()) {
        if (!OpenInput()) Raise(qelErrFileOpen, inputPath.Text(), &SharedFileError());
    }
    if (GetData() == nullptr) SetCapacity(kMinReadCapacity);
    if (want > GetCapacity()) SetCapacity(want);
    uint32_t count = 0;
    try {
        count = inputFile.Read(GetBytes(), want);
    } catch (plat::Exception* e) {
        Raise(qelErrFileRead, inputPath.Text(), e);
    }
    SetLength(count);
    return count;
}

// ---------------------------------------------------------------------------
// Writing

uint32_t qelBufferedFile::WriteOpenOutput() {
    const uint32_t length = GetLength();
    uint64_t start = 0;
    // A write that returns has written every byte. Only after a full disk
    // does the file's position tell how much reached it (a device or a pipe
    // has no position that moves: /dev/null takes everything at 0).
    bool diskFull = false;
    try {
        start = outputFile.GetPosition();
        outputFile.Write(GetBytes(), length);
    } catch (FileError* e) {
        diskFull = true;
        if (e->GetCause() != FileError::diskFull) Raise(qelErrFileWrite, outputPath.Text(), e);
        e->Delete();
        // A full disk: continue behind what did reach the file with as much
        // as fits while leaving a little room; no byte is written twice.
        uint64_t done = 0;
        try {
            done = outputFile.GetPosition() - start;
        } catch (plat::Exception* e2) {
            Raise(qelErrFileWrite, outputPath.Text(), e2);
        }
        if (done > length) done = length;
        uint64_t freeBytes = 0;
        if (plat::GetDiskFreeSpace(outputFile.GetFilePath(), &freeBytes) &&
            freeBytes > kDiskReserve) {
            uint64_t more = freeBytes - kDiskReserve;
            if (more > length - done) more = length - done;
            // A failure of this second write is left to the caller.
            outputFile.Write(GetBytes() + done, static_cast<uint32_t>(more));
        }
    } catch (plat::Exception* e) {
        Raise(qelErrFileWrite, outputPath.Text(), e);
    }
    if (!diskFull) return 0;
    uint64_t written = 0;
    try {
        written = outputFile.GetPosition() - start;
    } catch (plat::Exception* e) {
        Raise(qelErrFileWrite, outputPath.Text(), e);
    }
    return written >= length ? 0 : static_cast<uint32_t>(length - written);
}

uint32_t qelBufferedFile::WriteOutput() {
    TrimOutputPath();
    if (!outputFile.IsOpen() ||
        plat::FullFilePath(outputPath.Text()) != outputFile.GetFilePath()) {
        if (!OpenOutput()) Raise(qelErrFileOpen, outputPath.Text(), &SharedFileError());
    }
    return WriteOpenOutput();
}

uint32_t qelBufferedFile::AppendOutput(bool durable, uint32_t unit) {
    struct RestoreFlags {
        uint32_t& flags;
        uint32_t saved;
        ~RestoreFlags() { flags = saved; }
    } restore{outputFlags, outputFlags};
    outputFlags = File::modeWrite | File::shareDenyWrite;
    TrimOutputPath();
    if (!OpenOutput()) Raise(qelErrFileOpen, outputPath.Text(), &SharedFileError());
    // Processes that append to one file at once take turns from finding
    // its end to their last byte, so none writes over another's bytes.
    (void)outputFile.LockAgainstProcesses(kAppendTurnWaitMilliseconds);
    uint64_t previous = 0;
    // A pipe, a socket or a terminal has no end to find and nothing to cut
    // back: the bytes go to it as they are, and a failed write is an error.
    bool seekable = true;
    try {
        previous = outputFile.SeekToEnd();
    } catch (plat::Exception* e) {
        bool regular = true;
        try {
            regular = outputFile.GetInfo().regular;
        } catch (plat::Exception* e2) {
            e2->Delete();
        }
        if (regular) Raise(qelErrFileWrite, outputPath.Text(), e);
        e->Delete();
        seekable = false;
    }
    if (!seekable) {
        try {
            outputFile.Write(GetBytes(), GetLength());
        } catch (plat::Exception* e) {
            Raise(qelErrFileWrite, outputPath.Text(), e);
        }
        return 0;
    }
    try {
        if (unit > 1 && previous % unit != 0) {
            previous -= previous % unit;
            outputFile.SetLength(previous);
            outputFile.Seek(static_cast<int64_t>(previous), File::begin);
        }
    } catch (plat::Exception* e) {
        Raise(qelErrFileWrite, outputPath.Text(), e);
    }
    // What did reach the file of an append that failed goes again, so the
    // file never ends in a piece of the content.
    auto cutBack = [&] {
        try {
            outputFile.SetLength(previous);
            outputFile.Seek(static_cast<int64_t>(previous), File::begin);
        } catch (plat::Exception* e) {
            e->Delete();
        }
    };
    uint32_t shortfall = 0;
    try {
        shortfall = WriteOutput();
        if (shortfall == 0 && durable) {
            try {
                outputFile.Flush();
            } catch (plat::Exception* e) {
                Raise(qelErrFileWrite, outputPath.Text(), e);
            }
        }
    } catch (...) {
        cutBack();
        throw;
    }
    if (shortfall != 0) cutBack();
    return shortfall;
}

uint32_t qelBufferedFile::ReplaceWithContent(const qelFilePath& target, uint32_t permissions,
                                             bool keepOpen) {
    // The content goes to the file that the target's symbolic links lead
    // to, so a link stays a link and its file gets the content. A file with
    // more than one name is written where it is, so every name sees it.
    String resolved;
    if (!plat::ResolveFileLinks(target.Text(), &resolved)) {
        SharedFileError().Set(plat::GetLastError(), plat::FullFilePath(target.Text()));
        Raise(qelErrFileOpen, target.Text(), &SharedFileError());
    }
    const qelFilePath real(resolved);
    const uint32_t attributes = plat::GetFileAttributes(real.Text());
    if (attributes != plat::INVALID_FILE_ATTRIBUTES &&
        (attributes & plat::FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        plat::GetFileLinkCount(real.Text()) > 1)
        return UpdateInPlace(target, real, keepOpen);

    RemoveLeftoverTemp(real);
    CloseOutput();
    qelFilePath(real).CreateFolders(-1);
    // The temporary file is new, of a name no one can foresee, and gets the
    // previous file's permissions from the start (without one, the default
    // that the file-creation mask leaves).
    const uint32_t flags = (outputFlags & 0x70) | File::modeWrite;
    String tempText;
    const uint32_t bits = permissions ? (permissions | plat::FileSystem::kExactPermissions) : 0666;
    // Ctrl-C, Ctrl-\ or SIGTERM while the content is written removes the
    // file; one that comes while it is created waits until it is named.
    plat::UnfinishedFile unfinished;
    {
        const plat::InterruptsHeld held;
        if (!outputFile.CreateUnique(TempPrefixOf(real), flags, bits, &tempText,
                                     &SharedFileError()))
            Raise(qelErrFileOpen, target.Text(), &SharedFileError());
        unfinished.Name(tempText);
    }
    const qelFilePath temp(tempText);

    // Errors name the target while the temporary file is being written.
    const qelFilePath savedOutput = outputPath;
    outputPath = target;
    auto discard = [&] {
        outputFile.Abort();
        RemoveQuietly(temp.Text());
        outputPath = savedOutput;
    };
    uint32_t shortfall = 0;
    try {
        shortfall = WriteOpenOutput();
        if (shortfall == 0) {
            try {
                outputFile.Flush();
                if (!keepOpen) outputFile.Close();
            } catch (plat::Exception* e) {
                Raise(qelErrFileWrite, target.Text(), e);
            }
            if (!plat::MoveFileReplace(temp.Text(), real.Text()))
                Raise(qelErrFileWrite, target.Text(),
                      new FileError(plat::GetLastError(), target.Text()));
            unfinished.Finished();
        }
    } catch (...) {
        discard();
        throw;
    }
    if (shortfall != 0) {
        discard();
        return shortfall;
    }
    outputPath = savedOutput;
    if (keepOpen) outputFile.SetFilePath(real.Text());
    return 0;
}

uint32_t qelBufferedFile::UpdateInPlace(const qelFilePath& target, const qelFilePath& real,
                                        bool keepOpen) {
    // The previous content first: nothing is touched when it cannot be
    // read, and a failed write puts it back.
    qelBufferedFile previous;
    previous.inputPath = real;
    // Read beside this process's own readers of the file (the run log's
    // writer holds one against other runs while it writes the log anew).
    previous.inputFlags = File::modeRead | File::shareDenyWrite;
    previous.ReadInput();
    CloseOutput();
    const uint32_t flags = (outputFlags & 0x70) | File::modeWrite;
    if (!outputFile.Open(real.Text(), flags, &SharedFileError()))
        Raise(qelErrFileOpen, target.Text(), &SharedFileError());

    const uint32_t oldLength = previous.GetLength();
    const uint32_t newLength = GetLength();
    const uint32_t head = newLength < oldLength ? newLength : oldLength;
    bool headTouched = false;
    auto restore = [&] {
        try {
            outputFile.SetLength(oldLength);
            if (headTouched) {
                outputFile.SeekToBegin();
                outputFile.Write(previous.GetBytes(), oldLength);
            }
            outputFile.Flush();
        } catch (plat::Exception* e) {
            e->Delete();
        }
        outputFile.Abort();
    };
    // No temporary file stands in for this file, so nothing could put it
    // back after an interrupt in the middle: Ctrl-C, Ctrl-\, SIGTERM and
    // SIGHUP wait until it holds the new content whole or the previous one
    // again.
    const plat::InterruptsHeld held;
    try {
        try {
            // What grows the file goes first, behind the previous content:
            // when the disk is full, cutting it off again loses nothing.
            if (newLength > oldLength) {
                outputFile.Seek(oldLength, File::begin);
                try {
                    outputFile.Write(GetBytes() + oldLength, newLength - oldLength);
                } catch (FileError* e) {
                    if (e->GetCause() != FileError::diskFull) throw;
                    e->Delete();
                    restore();
                    return newLength - oldLength;
                }
            }
            // Then the bytes that take the place of the previous ones, which
            // need no more room.
            outputFile.SeekToBegin();
            headTouched = true;
            outputFile.Write(GetBytes(), head);
            outputFile.SetLength(newLength);
            outputFile.Flush();
            if (!keepOpen) outputFile.Close();
        } catch (plat::Exception* e) {
            Raise(qelErrFileWrite, target.Text(), e);
        }
    } catch (...) {
        restore();
        throw;
    }
    return 0;
}

int32_t qelBufferedFile::SafeSave(bool keepBackup, bool rethrow) {
    TrimOutputPath();
    CloseOutput();
    const qelFilePath target = outputPath;
    const String targetText = target.Text();

    // The save refused with the system error given, before anything, the
    // backup included, is written.
    const auto refuse = [&](uint32_t error) {
        SharedFileError().Set(error, plat::FullFilePath(targetText));
        auto* refused = new qelFatalError(qelErrFileOpen, 0, targetText, &SharedFileError());
        if (rethrow) throw refused;
        refused->Delete();
        return qelErrFileOpen;
    };
    // A link that may not be followed refuses the save.
    String resolved;
    if (!plat::ResolveFileLinks(targetText, &resolved)) return refuse(plat::GetLastError());
    // Nor is a device, a pipe or a socket ever replaced by an ordinary file
    // (that would end it for everyone who uses it, /dev/null included), and
    // it is never read for a backup either.
    plat::FileInfo special;
    if (plat::GetFileInfo(resolved, &special) && !special.regular &&
        (special.attributes & plat::FILE_ATTRIBUTE_DIRECTORY) == 0)
        return refuse(plat::ERROR_ACCESS_DENIED);

    // The backup of the previous file.
    qelFilePath backup;
    bool madeBackup = false;
    const bool exists = target.Exists(1);
    if (keepBackup) {
        backup = target.GetFullPath().GetFolder(true);
        backup.Append(target.GetBaseName() + u"~backup");
        backup.AddExtension(target.GetExtension());
        if (exists) {
            // Exceptions of the copy end the save at once; nothing else has
            // been touched yet.
            qelBufferedFile copier;
            if (copier.CopyFile(backup.Text(), targetText, false)) {
                madeBackup = true;
            } else {
                auto* err = new qelFatalError(qelErrSafeSaveCopy, 0, backup.Text());
                err->Report();
                err->Delete();
            }
        }
    }

    qelFatalError* failure = qelCatchFatal([&] {
        // A read-only file is not replaced, as the platform would refuse to
        // write it.
        const uint32_t attributes = plat::GetFileAttributes(targetText);
        if (attributes != plat::INVALID_FILE_ATTRIBUTES &&
            (attributes & (plat::FILE_ATTRIBUTE_READONLY | plat::FILE_ATTRIBUTE_DIRECTORY))) {
            SharedFileError().Set(plat::ERROR_ACCESS_DENIED, plat::FullFilePath(targetText));
            Raise(qelErrFileOpen, targetText, &SharedFileError());
        }
        // Only a full disk leaves part of the content unwritten: the report
        // says so, as every other failed write gives its reason.
        if (ReplaceWithContent(target, exists ? PermissionsFor(targetText) : 0, true) != 0)
            Raise(qelErrFileWrite, targetText,
                  new FileError(plat::ERROR_DISK_FULL, plat::FullFilePath(targetText)));
    });
    if (failure == nullptr) return 0;

    // The previous file was never touched; the copy made for this save
    // goes again.
    const int32_t code = failure->code;
    CloseOutput();
    if (madeBackup) RemoveQuietly(backup.Text());
    if (rethrow) throw failure;
    failure->Delete();
    return code;
}

bool qelBufferedFile::CopyFile(const String& destination, const String& source, bool append) {
    outputPath = destination;
    inputPath = source;
    // The source first: nothing is touched when it cannot be read.
    ReadInput();
    if (append && outputPath.Exists(1)) {
        qelBufferedFile previous;
        previous.inputPath = outputPath;
        previous.ReadInput();
        InsertFrom(previous, 0, 0, -1);
    }
    const uint32_t permissions = PermissionsFor(inputPath.Text(), 0666) | 0200;
    const bool ok = ReplaceWithContent(outputPath, permissions, false) == 0;
    if (ok) CopyPropertySets();
    CloseOutput();
    return ok;
}

// ---------------------------------------------------------------------------
// Property sets

bool qelBufferedFile::CopyPropertySets(int32_t* lastResult) {
    if (lastResult) *lastResult = 0;
    if (plat::FullFilePath(inputPath.Text()) == plat::FullFilePath(outputPath.Text())) return true;
    const uint32_t before = GetLength();
    const uint8_t zeros[2] = {0, 0};
    AppendBytes(zeros, 2);
    uint32_t start = 0;
    int32_t result = 0;
    bool ok = SavePropertySets(this, &start, &result);
    if (ok) ok = RestorePropertySets(this, &start, &result);
    SetLength(before);
    if (lastResult) *lastResult = result;
    return ok;
}

bool qelBufferedFile::SavePropertySets(qelByteBuffer* target, uint32_t* start, int32_t* result) {
    qelByteBuffer& out = target ? *target : *this;
    if (result) *result = 0;
    if (!inputPath.Exists(1)) return false;
    const uint32_t before = out.GetLength();
    StoreByte(out, 1);  // version
    StoreByte(out, 0);  // this platform keeps no property sets
    if (start) *start = before;
    return true;
}

bool qelBufferedFile::RestorePropertySets(qelByteBuffer* buffer, uint32_t* offset,
                                          int32_t* result) {
    const qelByteBuffer& in = buffer ? *buffer : *this;
    if (result) *result = 0;
    if (!outputPath.Exists(1)) return false;
    uint32_t at = offset ? *offset : 0;
    uint8_t version = 0;
    uint8_t sets = 0;
    at = LoadByte(in, at, version);
    if (at == kBadOffset || version != 1) return false;
    at = LoadByte(in, at, sets);
    if (at == kBadOffset) return false;
    // Walk the block (checking every field against the data); there is no
    // property storage here to apply it to.
    for (uint32_t s = 0; s < sets; ++s) {
        qelGuid guid;
        uint8_t properties = 0;
        at = LoadGuid(in, at, guid);
        if (at != kBadOffset) at = LoadByte(in, at, properties);
        if (at == kBadOffset) return false;
        for (uint32_t p = 0; p < properties; ++p) {
            uint32_t id = 0;
            uint32_t type = 0;
            qelPropValue value;
            at = LoadInt(in, at, 4, id);
            if (at != kBadOffset) at = LoadInt(in, at, 2, type);
            if (at != kBadOffset) at = LoadPropValue(in, at, static_cast<uint16_t>(type), value);
            if (at == kBadOffset) return false;
        }
    }
    if (offset) *offset = at;
    return true;
}

int32_t qelBufferedFile::CountPropertySets(const qelByteBuffer* buffer, uint32_t offset) const {
    const qelByteBuffer& in = buffer ? *buffer : *this;
    uint8_t version = 0;
    uint8_t sets = 0;
    uint32_t at = LoadByte(in, offset, version);
    if (at == kBadOffset || version != 1) return -1;
    at = LoadByte(in, at, sets);
    if (at == kBadOffset) return -1;
    return sets;
}

void qelBufferedFile::StoreByte(qelByteBuffer& buffer, uint8_t value) {
    buffer.AppendBytes(&value, 1);
}

void qelBufferedFile::StoreGuid(qelByteBuffer& buffer, const qelGuid& guid) {
    buffer.AppendBytes(guid.bytes, sizeof guid.bytes);
}

void qelBufferedFile::StoreInt(qelByteBuffer& buffer, uint32_t value, uint32_t size) {
    uint8_t bytes[4];
    if (size > 4) size = 4;
    for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    buffer.AppendBytes(bytes, size);
}

void qelBufferedFile::StorePropValue(qelByteBuffer& buffer, const qelPropValue& value) {
    if (value.type == qelPropValue::VT_LPSTR) {
        const char* text = value.narrow ? value.narrow : "";
        const size_t n = std::strlen(text) + 1;
        buffer.AppendBytes(text, static_cast<uint32_t>(n));
    } else if (value.type == qelPropValue::VT_LPWSTR) {
        const char16_t* text = value.wide ? value.wide : u"";
        size_t n = 0;
        while (text[n] != 0) ++n;
        buffer.AppendBytes(text, static_cast<uint32_t>((n + 1) * sizeof(char16_t)));
    }
}

uint32_t qelBufferedFile::LoadByte(const qelByteBuffer& buffer, uint32_t offset, uint8_t& value) {
    if (offset == kBadOffset || offset >= buffer.GetLength()) return kBadOffset;
    value = buffer.GetBytes()[offset];
    return offset + 1;
}

uint32_t qelBufferedFile::LoadGuid(const qelByteBuffer& buffer, uint32_t offset, qelGuid& guid) {
    if (offset == kBadOffset || offset > buffer.GetLength() ||
        buffer.GetLength() - offset < sizeof guid.bytes)
        return kBadOffset;
    std::memcpy(guid.bytes, buffer.GetBytes() + offset, sizeof guid.bytes);
    return offset + static_cast<uint32_t>(sizeof guid.bytes);
}

uint32_t qelBufferedFile::LoadInt(const qelByteBuffer& buffer, uint32_t offset, uint32_t size,
                                  uint32_t& value) {
    if (size > 4) size = 4;
    if (offset == kBadOffset || offset > buffer.GetLength() || buffer.GetLength() - offset < size)
        return kBadOffset;
    value = 0;
    for (uint32_t i = 0; i < size; ++i)
        value |= static_cast<uint32_t>(buffer.GetBytes()[offset + i]) << (8 * i);
    return offset + size;
}

uint32_t qelBufferedFile::LoadPropValue(const qelByteBuffer& buffer, uint32_t offset,
                                        uint16_t type, qelPropValue& value) {
    value = qelPropValue();
    value.type = type;
    if (offset == kBadOffset || offset > buffer.GetLength()) return kBadOffset;
    const uint8_t* data = buffer.GetBytes();
    const uint32_t length = buffer.GetLength();
    if (type == qelPropValue::VT_LPSTR) {
        for (uint32_t i = offset; i < length; ++i) {
            if (data[i] == 0) {
                value.narrow = reinterpret_cast<const char*>(data + offset);
                return i + 1;
            }
        }
        return kBadOffset;
    }
    if (type == qelPropValue::VT_LPWSTR) {
        for (uint32_t i = offset; length - i >= 2 && i < length; i += 2) {
            if (data[i] == 0 && data[i + 1] == 0) {
                value.wide = reinterpret_cast<const char16_t*>(data + offset);
                return i + 2;
            }
        }
        return kBadOffset;
    }
    return offset;
}

// ---------------------------------------------------------------------------

uint32_t qelBitmapFile::Load(const String& path) {
    inputPath = path;
    const uint32_t count = ReadInput();
    if (count < 58) return 0;
    const uint8_t* b = GetBytes();
    if (b[0] != 'B' || b[1] != 'M') return 0;
    const uint32_t infoSize = static_cast<uint32_t>(b[14]) | (static_cast<uint32_t>(b[15]) << 8) |
                              (static_cast<uint32_t>(b[16]) << 16) |
                              (static_cast<uint32_t>(b[17]) << 24);
    return infoSize == 40 ? count : 0;
}
