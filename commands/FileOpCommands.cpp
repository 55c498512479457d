// File operations: 220 copy, 221 rename, 222 delete, 223 attributes and
// times. A failure of the file system is no error of the script: each
// command ends with 0 and pushes, last, a STR with the failure's message
// (empty on success); the same text stays in mivLastFileErrorText. Messages
// name the path concerned.
//
// On this platform:
//   - a copy replaces its target only once the new content is complete;
//     the target gets the source's permission bits, and a target that was
//     read-only stays read-only;
//   - a folder has no creation time that can be set: setting times sets
//     last access and last write, and the creation time read back is the
//     birth time where the file system keeps one, else the last write time;
//   - a time the file system cannot hold is a failure (see WriteFileTimes);
//   - there is no "delete at the next system start": option 1 of 222
//     deletes at once, which is what a script asking for it wants in the end.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "commands/CommandFrame.h"
#include "commands/Commands.h"
#include "commands/FileCommands.h"
#include "commands/AppInterpreter.h"
#include "engine/ObjectStack.h"
#include "foundation/BufferedFile.h"
#include "foundation/FatalError.h"
#include "foundation/FilePath.h"
#include "platform/Errors.h"
#include "platform/File.h"
#include "platform/Path.h"

namespace {


// Puts the message of a failed operation on `path` into the failure text.
void ReportFailure(uint32_t error, const plat::String& path) {
    plat::String text;
    plat::FileError(error, path).GetErrorMessage(text);
    mivLastFileErrorText = path.IsEmpty() ? text : path + u": " + text;
}

// The three file times (creation, last access, last write) in seconds.
struct FileTimes {
    std::time_t times[3] = {};
};

uint32_t ReadFileTimes(const plat::String& path, FileTimes& out) {
    const std::string native = plat::PathToNative(path);
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0) return plat::LastWinError();
    out.times[0] = st.st_mtim.tv_sec;
    out.times[1] = st.st_atim.tv_sec;
    out.times[2] = st.st_mtim.tv_sec;
#if defined(STATX_BTIME)
    struct statx sx {};
    if (::statx(AT_FDCWD, native.c_str(), 0, STATX_BTIME, &sx) == 0 &&
        (sx.stx_mask & STATX_BTIME) != 0)
        out.times[0] = static_cast<std::time_t>(sx.stx_btime.tv_sec);
#endif
    return 0;
}

// Sets last access and last write (a creation time cannot be set here).
// A file system that cannot hold a time (ext4 holds none past 2446, for
// instance) keeps another one without a word, so the times are read back: one
// that is later than asked, or earlier by a day or more (more than the
// rounding of the coarsest file system), was not set.
uint32_t WriteFileTimes(const plat::String& path, const FileTimes& in) {
    // A change of the file, as a write is: a link another user planted in a
    // shared folder leads it nowhere.
    plat::String resolved;
    if (!plat::ResolveFileLinks(path, &resolved)) return plat::GetLastError();
    const std::string native = plat::PathToNative(resolved);
    struct timespec times[2] {};
    times[0].tv_sec = in.times[1];
    times[1].tv_sec = in.times[2];
    if (::utimensat(AT_FDCWD, native.c_str(), times, 0) != 0) return plat::LastWinError();
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0) return plat::LastWinError();
    const auto kept = [](std::time_t asked, std::time_t stored) {
        return stored <= asked && asked - stored < 86400;
    };
    if (!kept(in.times[1], st.st_atim.tv_sec) || !kept(in.times[2], st.st_mtim.tv_sec))
        return plat::ERROR_NOT_SUPPORTED;
    return 0;
}

// Reads or writes the attributes of a path; answers the system error or 0
// and, on failure, leaves the message in the failure text.
uint32_t AccessAttributes(const plat::String& path, bool get, uint32_t& attributes) {
    mivLastFileErrorText.Empty();
    bool ok;
    if (get) {
        attributes = plat::GetFileAttributes(path);
        ok = attributes != plat::INVALID_FILE_ATTRIBUTES;
    } else {
        ok = plat::SetFileAttributes(path, attributes);
    }
    if (ok) return 0;
    const uint32_t error = plat::GetLastError();
    ReportFailure(error, path);
    return error;
}

// Reads or writes the three times of a path, as the file system keeps them.
uint32_t AccessTimes(const plat::String& path, bool get, FileTimes& times) {
    mivLastFileErrorText.Empty();
    const uint32_t error = get ? ReadFileTimes(path, times) : WriteFileTimes(path, times);
    if (error != 0) ReportFailure(error, path);
    return error;
}

// Removes blanks and dots from the end of a text.
plat::String TrimRightBlanksDots(const plat::String& text) {
    std::u16string_view v = text.View();
    size_t end = v.size();
    while (end > 0 && (v[end - 1] == u' ' || v[end - 1] == u'.')) --end;
    return end == v.size() ? text : plat::String(v.substr(0, end));
}

// The Windows error number of a fatal error raised by the file layer.
uint32_t SystemErrorOf(const qelFatalError& err) {
    if (err.systemError != 0) return err.systemError;
    if (const auto* fileError = dynamic_cast<const plat::FileError*>(err.cause))
        if (fileError->GetOsError() != 0) return fileError->GetOsError();
    return plat::ERROR_GEN_FAILURE;
}

// Copies the file's content; answers the system error or 0. The target is
// replaced only when the whole content is in place.
uint32_t CopyContent(const plat::String& source, const plat::String& target) {
    uint32_t error = 0;
    qelGuardedEntry(
        [&] {
            qelBufferedFile copier;
            if (!copier.CopyFile(target, source, false)) error = plat::ERROR_DISK_FULL;
        },
        [&](qelFatalError& err) { error = SystemErrorOf(err); });
    return error;
}

// Whether two paths lead to the same file (by any name, link or hard link).
bool SameFile(const plat::String& first, const plat::String& second) {
    struct stat a {};
    struct stat b {};
    return ::stat(plat::PathToNative(first).c_str(), &a) == 0 &&
           ::stat(plat::PathToNative(second).c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// The steps of 220 after the arguments; leaves the message of the first
// failure in the failure text.
void CopyPath(const plat::String& sourceText, const plat::String& targetText, int32_t options) {
    const qelFilePath sourceGiven(sourceText);
    if (!sourceGiven.Exists(1)) {
        ReportFailure(plat::ERROR_FILE_NOT_FOUND, sourceText);
        return;
    }
    const qelFilePath source = sourceGiven.GetFullPath();
    const qelFilePath target = qelFilePath(TrimRightBlanksDots(targetText)).GetFullPath();
    const bool targetExists = target.Exists(1);
    if (!targetExists) target.CreateFolders(-1);

    if ((options & 1) != 0 && targetExists) {
        qelFilePath backup = target.GetFolder(true);
        backup.Append(target.GetBaseName() + u"~backup");
        backup.AddExtension(target.GetExtension());
        if (backup.Exists(1) && !plat::DeleteFile(backup.Text())) {
            ReportFailure(plat::GetLastError(), backup.Text());
            return;
        }
        // A link keeps its place and a file with other names keeps being
        // theirs: the backup is a copy of the content, and the copy below
        // writes through to the same file. So does a target that is the
        // source itself: moved aside, it would leave no source to copy.
        // Any other target moves aside.
        plat::String resolved;
        const bool linked = !plat::ResolveFileLinks(target.Text(), &resolved) ||
                            resolved != target.Text() ||
                            plat::GetFileLinkCount(target.Text()) > 1 ||
                            SameFile(source.Text(), target.Text());
        if (linked) {
            if (const uint32_t error = CopyContent(target.Text(), backup.Text())) {
                ReportFailure(error, backup.Text());
                return;
            }
        } else if (!plat::MoveFile(target.Text(), backup.Text())) {
            ReportFailure(plat::GetLastError(), target.Text());
            return;
        }
    }

    const uint32_t targetAttributes = plat::GetFileAttributes(target.Text());
    const bool targetWasReadOnly = targetAttributes != plat::INVALID_FILE_ATTRIBUTES &&
                                   (targetAttributes & plat::FILE_ATTRIBUTE_READONLY) != 0;
    const uint32_t error = CopyContent(source.Text(), target.Text());
    if (error != 0) {
        ReportFailure(error, target.Text());
        return;
    }
    // The copy has the source's permission bits, as a copied file has the
    // source's attributes; a read-only target stays read-only.
    uint32_t permissions = plat::GetFilePermissions(source.Text());
    if (targetWasReadOnly) permissions &= ~0222u;
    if (permissions != 0) plat::SetFilePermissions(target.Text(), permissions);

    if ((options & 2) == 0) return;
    uint32_t attributes = 0;
    if (AccessAttributes(target.Text(), true, attributes) != 0) return;
    if ((attributes & plat::FILE_ATTRIBUTE_READONLY) != 0) {
        uint32_t writable = attributes & ~plat::FILE_ATTRIBUTE_READONLY;
        if (AccessAttributes(target.Text(), false, writable) != 0) return;
    }
    FileTimes times;
    if (AccessTimes(source.Text(), true, times) != 0) return;
    if (AccessTimes(target.Text(), false, times) != 0) return;
    AccessAttributes(target.Text(), false, attributes);
}

void RenamePath(const plat::String& sourceText, const plat::String& newNameText) {
    const qelFilePath sourceGiven(sourceText);
    if (!sourceGiven.Exists(1) && !sourceGiven.Exists(2)) {
        ReportFailure(plat::ERROR_FILE_NOT_FOUND, sourceText);
        return;
    }
    const plat::String newName = TrimRightBlanksDots(newNameText);
    const qelFilePath source = sourceGiven.GetFullPath();
    qelFilePath renamed = source.GetFolder(true);
    renamed.Append(qelFilePath(newName).GetFileName());
    if (!plat::MoveFile(source.Text(), renamed.Text()))
        ReportFailure(plat::GetLastError(), newName);
}

// Whether the path itself is a symbolic link (whether or not it leads to
// anything).
bool IsSymbolicLink(const qelFilePath& path) {
    struct stat st {};
    return ::lstat(plat::PathToNative(path.Text()).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A symbolic link is deleted itself, never what it leads to, and a link that
// leads nowhere is still there to be deleted.
void DeletePath(const plat::String& pathText) {
    const qelFilePath given(pathText);
    const bool link = IsSymbolicLink(given.GetFullPath());
    if (!link && !given.Exists(1) && !given.Exists(2)) return;
    const qelFilePath path = given.GetFullPath();
    if (!link && path.Exists(2)) {
        // A folder is removed only by the rule of every change in a shared
        // folder: never through a link that another user planted on the way.
        plat::String reached;
        if (!plat::ResolveFileLinks(path.Text(), &reached))
            ReportFailure(plat::GetLastError(), path.Text());
        else if (::rmdir(plat::PathToNative(path.Text()).c_str()) != 0)
            ReportFailure(plat::LastWinError(), path.Text());
        return;
    }
    if (!plat::DeleteFile(path.Text())) ReportFailure(plat::GetLastError(), path.Text());
}

}  // namespace

// ---------------------------------------------------------------------------
// Date-time sequences

bool mivCalendarFromTime(std::time_t seconds, bool local, mivCalendarTime& out) {
    struct tm parts {};
    if ((local ? localtime_r(&seconds, &parts) : gmtime_r(&seconds, &parts)) == nullptr)
        return false;
    out.year = parts.tm_year + 1900;
    out.month = parts.tm_mon + 1;
    out.day = parts.tm_mday;
    out.hour = parts.tm_hour;
    out.minute = parts.tm_min;
    out.second = parts.tm_sec;
    return true;
}

void mivDateTimeToSeq(mivObject& out, const mivCalendarTime& time, bool valid) {
    mivMakeSequence(out, 6);
    mivSequence& sequence = *out.GetSequence();
    const int32_t fields[6] = {time.year, time.month, time.day, time.hour, time.minute, time.second};
    for (int32_t field : fields) mivAppendInt(sequence, valid ? field : -1);
}

int32_t mivSeqToCalendar(const mivSequence& sequence, mivCalendarTime& out) {
    int32_t fields[6] = {};
    for (int32_t i = 0; i < 6; ++i) {
        const mivObject* element = sequence.At(i);
        if (element == nullptr) return mivRC::FEW_SEQ_ELMS;
        if (element->GetType() != mivType::INT) return mivRC::BAD_OBJ_TYPE;
        fields[i] = static_cast<int32_t>(static_cast<uint16_t>(element->GetInt()));
    }
    out.year = fields[0];
    out.month = fields[1];
    out.day = fields[2];
    out.hour = fields[3];
    out.minute = fields[4];
    out.second = fields[5];
    return 0;
}

std::time_t mivCalendarToTime(const mivCalendarTime& time, bool local) {
    // The range of the platform's system time (years 1601..30827) and a
    // real day of the month, leap years included.
    const auto isLeap = [](int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
    static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool dayOk =
        time.year >= 1601 && time.year <= 30827 && time.month >= 1 && time.month <= 12 &&
        time.day >= 1 &&
        time.day <= kDays[time.month - 1] + (time.month == 2 && isLeap(time.year) ? 1 : 0) &&
        time.hour >= 0 && time.hour <= 23 && time.minute >= 0 && time.minute <= 59 &&
        time.second >= 0 && time.second <= 59;
    if (!dayOk) qelFatalError::Raise(qelErrPlatformCall, plat::ERROR_INVALID_PARAMETER);
    struct tm parts {};
    parts.tm_year = time.year - 1900;
    parts.tm_mon = time.month - 1;
    parts.tm_mday = time.day;
    parts.tm_hour = time.hour;
    parts.tm_min = time.minute;
    parts.tm_sec = time.second;
    parts.tm_isdst = -1;
    if (!local) return timegm(&parts);
    errno = 0;
    const std::time_t seconds = mktime(&parts);
    if (seconds == static_cast<std::time_t>(-1) && errno != 0)
        qelFatalError::Raise(qelErrPlatformCall, plat::LastWinError());
    return seconds;
}

// ---------------------------------------------------------------------------
// Commands

// 220: [STR source] [STR target] [INT options]? -> STR message
[[nodiscard]] mivResult mivCmdCopyFile(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivLastFileErrorText.Empty();
    int32_t options = 0;
    mivResult rc = mivPopOptionalInt(stack, options);
    if (rc != mivRC::SUCCESS) return rc;
    mivObject target;
    rc = mivPopTyped(stack, target, mivType::STR);
    if (rc != mivRC::SUCCESS) return rc;
    mivObject source;
    rc = mivPopTyped(stack, source, mivType::STR);
    if (rc != mivRC::SUCCESS) return rc;
    CopyPath(source.GetString(), target.GetString(), options);
    return mivPushString(stack, mivLastFileErrorText);
}

// 221: [STR new name] [STR source] -> STR message
[[nodiscard]] mivResult mivCmdRenameFile(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivLastFileErrorText.Empty();
    mivObject source;
    mivResult rc = mivPopTyped(stack, source, mivType::STR);
    if (rc != mivRC::SUCCESS) return rc;
    mivObject newName;
    rc = mivPopTyped(stack, newName, mivType::STR);
    if (rc != mivRC::SUCCESS) return rc;
    RenamePath(source.GetString(), newName.GetString());
    return mivPushString(stack, mivLastFileErrorText);
}

// 222: [STR path] [INT options]? -> STR message
[[nodiscard]] mivResult mivCmdDeleteFile(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivLastFileErrorText.Empty();
    int32_t options = 0;  // bit 0 (at the next start) deletes at once here
    mivResult rc = mivPopOptionalInt(stack, options);
    if (rc != mivRC::SUCCESS) return rc;
    mivObject path;
    rc = mivPopTyped(stack, path, mivType::STR);
    if (rc != mivRC::SUCCESS) return rc;
    DeletePath(path.GetString());
    return mivPushString(stack, mivLastFileErrorText);
}

// 223: [argument]? [STR path] [INT mode] -> [result]? STR message
[[nodiscard]] mivResult mivCmdFileInfo(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivLastFileErrorText.Empty();
    int32_t mode = 0;
    mivResult rc = mivPopInt(stack, mode);
    if (rc != mivRC::SUCCESS) return rc;
    mivObject pathObject;
    rc = mivPopTyped(stack, pathObject, mivType::STR);
    if (rc != mivRC::SUCCESS) return rc;

    uint32_t attributes = 0;
    FileTimes times;
    if (mode == 2) {
        int32_t value = 0;
        rc = mivPopInt(stack, value);
        if (rc != mivRC::SUCCESS) return rc;
        attributes = static_cast<uint32_t>(value);
    } else if (mode == 4 || mode == 6) {
        mivObject timesObject;
        rc = mivPopTyped(stack, timesObject, mivType::SEQ);
        if (rc != mivRC::SUCCESS) return rc;
        const mivSequence& list = *timesObject.GetSequence();
        for (int32_t i = 0; i < 3; ++i)
            if (list.At(i) == nullptr) return mivRC::FEW_SEQ_ELMS;
        for (int32_t i = 0; i < 3; ++i)
            if (list.At(i)->GetType() != mivType::SEQ) return mivRC::BAD_OBJ_TYPE;
        for (int32_t i = 0; i < 3; ++i) {
            mivCalendarTime calendar;
            const int32_t result = mivSeqToCalendar(*list.At(i)->GetSequence(), calendar);
            if (result != 0) return result;
            times.times[i] = mivCalendarToTime(calendar, mode == 6);
        }
    }

    const plat::String path = qelFilePath(pathObject.GetString()).GetFullPath().Text();
    switch (mode) {
        case 1: {
            const bool failed = AccessAttributes(path, true, attributes) != 0;
            rc = mivPushInt(stack, failed ? -1 : static_cast<int32_t>(attributes));
            if (rc != mivRC::SUCCESS) return rc;
            break;
        }
        case 2:
            AccessAttributes(path, false, attributes);
            break;
        case 3:
        case 5: {
            mivObject result;
            if (AccessTimes(path, true, times) != 0) {
                mivMakeSequence(result);
            } else {
                mivMakeSequence(result, 3);
                for (std::time_t seconds : times.times) {
                    mivCalendarTime calendar;
                    const bool valid = mivCalendarFromTime(seconds, mode == 5, calendar);
                    mivObject element;
                    mivDateTimeToSeq(element, calendar, valid);
                    result.GetSequence()->MoveIn(element);
                }
            }
            rc = stack.Push(result);
            if (rc != mivRC::SUCCESS) return rc;
            break;
        }
        case 4:
        case 6:
            AccessTimes(path, false, times);
            break;
        default:
            break;
    }
    return mivPushString(stack, mivLastFileErrorText);
}
