/*
 * Collects log entries in memory and appends them to a log file at each flush, choosing the file
 * and its encoding at that moment. Flush resolves the path through GetLogPath, creates a missing
 * file, refuses one the current set reads, and writes every pending entry in one append. A failing
 * path hands over to TakeOverByDesktopLog, and GetDesktopLogPath may end in ChooseLogPath's file
 * dialog. With no path at all the log is disabled and later flushes only discard. The options and
 * the error list are shared with aCompilerApp.
 */
#include "compiler/CompilerLog.h"

#include <cstddef>
#include <ctime>
#include <utility>

#include "compiler/CompilerApp.h"
#include "foundation/BufferedFile.h"
#include "foundation/FatalError.h"
#include "platform/Chars.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/File.h"
#include "platform/UserFolders.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/Program.h"

aCompilerLog::aCompilerLog(aCompilerApp& app) : app_(app) {}

aCompilerLog::~aCompilerLog() = default;

plat::String aCompilerLog::TimeStamp(int64_t when) {
    const std::tm t = plat::LocalTime(when);
    // tm_mon counts from 0 and tm_year from 1900, hence the additions: tm_mon 0 prints as 01.
    return plat::String::Format(u"[%02d/%02d/%04d %02d:%02d:%02d] ", int32_t{t.tm_mday},
                                int32_t{t.tm_mon + 1}, int32_t{t.tm_year + 1900},
                                int32_t{t.tm_hour}, int32_t{t.tm_min}, int32_t{t.tm_sec});
}

// All or nothing: the first character with no code page 1252 byte (a negative answer) drops the
// bytes gathered so far and the whole text goes out as UTF-8, so one flush never mixes the two
// encodings.
std::string aCompilerLog::EncodeFlush(const plat::String& text) {
    std::string single;
    single.reserve(static_cast<size_t>(text.GetLength()));
    for (char16_t c : text.View()) {
        const int b = plat::UnicodeToCp1252(c);
        if (b < 0) return text.ToUtf8();
        single.push_back(static_cast<char>(b));
    }
    return single;
}

int aCompilerLog::AddEntry(const plat::String& text, bool error, bool extraLineEnd, bool flush) {
    plat::String entry = TimeStamp(plat::Clock().Now());
    entry += text;
    if (extraLineEnd) entry += u"\r\n";
    pending.push_back(entry);
    // errorsSeen is set even when logging is disabled. The path goes on errorLogs only once, and
    // resolving it may already create the Desktop log or open the file dialog, as GetLogPath does.
    if (error) {
        app_.errorsSeen = true;
        if (!disabled) {
            const plat::String path = GetLogPath(app_.options.logBasePath).Text();
            bool listed = false;
            for (const auto& p : errorLogs) listed = listed || p == path;
            if (!listed && !path.IsEmpty()) errorLogs.push_back(path);
        }
    }
    if (flush) Flush();
    return 0;
}

plat::String aCompilerLog::JoinPending() {
    plat::String text;
    for (const auto& entry : pending) {
        text += entry;
        text += u"\r\n";
    }
    pending.clear();
    return text;
}

// The base path counts only with autoLog, and a folder that comes out empty gives ".". An empty
// result turns to the Desktop log, which is stored in logFilePath so that under LOG_FILE= later
// calls take it as it is.
qelFilePath aCompilerLog::GetLogPath(const qelFilePath& basePath) {
    aCompilerOptions& o = app_.options;
    qelFilePath path;
    if (!o.autoLog) {
        path = o.logFilePath;
    } else if (!basePath.IsEmpty()) {
        path = basePath.GetFolder(true);
        if (path.IsEmpty()) path = u".";
        path.Append(kLogName);
    }
    if (path.IsEmpty()) {
        path = GetDesktopLogPath();
        o.logFilePath = path;
    }
    return path;
}

void aCompilerLog::AppendToFile(const qelFilePath& path, const std::string& bytes, bool create) {
    qelBufferedFile file;
    file.outputPath = path;
    if (create) {
        // Create (empty) without truncating a file that appeared meanwhile.
        file.outputFlags = plat::File::modeCreate | plat::File::modeNoTruncate |
                           plat::File::modeWrite | plat::File::shareDenyWrite;
        if (!file.OpenOutput())
            qelFatalError::Raise(qelErrFileOpen, 0, path.Text());
        file.CloseOutput();
    }
    // Create-only calls pass no bytes and end here, once the file exists.
    if (bytes.empty()) return;
    file.AppendBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Only a full disk leaves the entry unwritten: the report says so.
    if (file.AppendOutput() != 0)
        qelFatalError::Raise(qelErrFileWrite, 0, path.Text(),
                             new plat::FileError(plat::ERROR_DISK_FULL,
                                                 plat::FullFilePath(path.Text())));
}

// Tries the Desktop folder, which must exist, then the per-user state folder; the log is created
// there by an empty append. A failed creation, or no folder at all (which is reported first),
// leaves the choice to ChooseLogPath, whose cancel gives an empty path.
qelFilePath aCompilerLog::GetDesktopLogPath() {
    qelFilePath folder;
    bool have = folder.SetToSpecialFolder(qelShellFolder::kDesktopDirectory) == 0 && folder.Exists(2);
    if (!have) {
        // No desktop folder: the per-user state folder.
        const plat::String state = plat::PrivateStateFolder(u"XMIVCompiler");
        if (!state.IsEmpty()) {
            folder = state;
            have = true;
        }
    }
    if (have) {
        qelFilePath path = folder;
        path.Append(kLogName);
        bool opened = false;
        qelGuardedEntry([&] {
            AppendToFile(path, std::string(), true);
            opened = true;
        });
        if (opened) return path;
    } else {
        app_.appErrorList.clear();
        app_.ReportAppError(0x10000 - 14);
    }
    return ChooseLogPath();
}

qelFilePath aCompilerLog::TakeOverByDesktopLog(const qelFilePath& refused) {
    const plat::String failing = refused.Text();
    aCompilerOptions& o = app_.options;
    // Turning autoLog off and setting logFilePath below makes GetLogPath answer the Desktop path
    // until AcceptArgSet sets both again.
    o.autoLog = false;
    o.logFilePath = qelFilePath();
    qelFilePath path = GetDesktopLogPath();
    o.logFilePath = path;
    if (path.IsEmpty()) disabled = true;
    app_.appErrorList.clear();
    app_.appErrorList.push_back(failing);
    app_.ReportAppError(0x10000 - 13);
    return path;
}

qelFilePath aCompilerLog::ChooseLogPath() {
    plat::FileDialog dialog;
    dialog.open = true;
    dialog.defaultExtension = u"log";
    dialog.fileName = kLogName;
    dialog.filter = kLogFilter;
    dialog.flags = plat::OFN_HIDEREADONLY | plat::OFN_CREATEPROMPT | plat::OFN_NOREADONLYRETURN;
    if (plat::MessageBoxes().RunFileDialog(dialog) != plat::IDOK) return qelFilePath();
    return qelFilePath(dialog.GetPathName());
}

int aCompilerLog::Flush() {
    // A disabled log drops the entries and any held header, so nothing queues up.
    if (disabled) {
        pending.clear();
        heldEntries = 0;
        return 0;
    }
    aCompilerOptions& o = app_.options;
    logPath = GetLogPath(o.logBasePath);
    // A missing file is created quietly, with the empty handler taking the failure; the takeover
    // reports it instead.
    if (!logPath.IsEmpty() && !logPath.Exists(1)) {
        bool created = false;
        qelGuardedEntry([&] {
            AppendToFile(logPath, std::string(), true);
            created = true;
        }, [](qelFatalError&) {});
        if (!created) {
            // The Desktop log takes over until the next accepted set.
            logPath = TakeOverByDesktopLog(logPath);
            if (disabled) {
                pending.clear();
                heldEntries = 0;
                return 0;
            }
        }
    }
    if (logPath.IsEmpty()) {
        // Neither a log file, nor the Desktop log, nor a chosen path: the
        // run goes on without a log, reported once.
        disabled = true;
        pending.clear();
        heldEntries = 0;
        plat::ShowMessageBox(u"The compilation log cannot be written: no log file could be "
                             u"created. The program continues without a log.",
                             plat::GetApplicationName(),
                             plat::MB_ICONWARNING | plat::MB_TASKMODAL | plat::MB_TOPMOST);
        return 0;
    }
    // refusingReadFile_ is true only while the takeover runs, so a Flush reached again during it
    // skips this check instead of starting a second takeover.
    if (!refusingReadFile_ && app_.IsReadBySetSoFar(logPath)) {
        // A file the set has read (an inclusion found since the set was
        // accepted, a source through a name found now): never appended to.
        // The Desktop log takes over until the next accepted set, as for a
        // log that cannot be created.
        refusingReadFile_ = true;
        logPath = TakeOverByDesktopLog(logPath);
        refusingReadFile_ = false;
        if (disabled) {
            pending.clear();
            heldEntries = 0;
            return 0;
        }
    }
    // The held header is encoded as the flush of its own that it was.
    std::string bytes;
    // With heldEntries 2 and five entries pending, entries 0 and 1 become one text and entries 2
    // to 4 another, so a UTF-8 character after the header leaves the header in code page 1252.
    // Both parts still go out in the one append below.
    if (heldEntries > 0 && heldEntries < pending.size()) {
        std::vector<plat::String> rest(pending.begin() + static_cast<std::ptrdiff_t>(heldEntries),
                                       pending.end());
        pending.resize(heldEntries);
        bytes = EncodeFlush(JoinPending());
        pending = std::move(rest);
    }
    heldEntries = 0;
    bytes += EncodeFlush(JoinPending());
    bool written = false;
    qelGuardedEntry([&] {
        AppendToFile(logPath, bytes, false);
        written = true;
    });
    // A log that cannot be appended to ends the program (reported above).
    if (!written) throw aProcessExit{1};
    return 0;
}
