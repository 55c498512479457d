// aCompilerLog: the compilation log. Every run appends to a log file; no
// file is ever truncated.
//
// Entries are collected in a pending list and appended to the file at each
// flush: timed entries are "[dd/mm/YYYY HH:MM:SS] " + text (+ CR LF with
// the extra line end), untimed ones are the text as it is; each is followed
// by CR LF in the file. One flush is appended in one encoding: code page
// 1252 when every character of it has a 1252 byte, otherwise UTF-8 without
// byte-order mark.
//
// Which file: with LOG_FILE= that file; otherwise "XMIVCompiler.log" in the
// folder of the options' log base path (the current folder, or the
// resolved OUT_FILE path); else the Desktop log (the XDG desktop folder,
// else the per-user state folder), else a path the user picks in a file
// dialog. A log file that cannot be created gives application error 13 and
// the Desktop log takes over until the next accepted argument set. When no
// log can be had at all, logging ends with one report and the run goes on
// without a log file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/FilePath.h"
#include "platform/String.h"

class aCompilerApp;

class aCompilerLog {
public:
    static constexpr const char16_t* kLogName = u"XMIVCompiler.log";
    static constexpr const char16_t* kLogFilter =
        u"XMIV Compiler Log Files (*.log)|*.log|All Files (*.*)|*.*||";

    explicit aCompilerLog(aCompilerApp& app);
    virtual ~aCompilerLog();

    // Adds a timed entry; with error the log path is put on the error-log
    // list; with flush the pending entries are written. Answers 0.
    int AddEntry(const plat::String& text, bool error, bool extraLineEnd, bool flush);
    // Adds an untimed entry.
    void AddPending(const plat::String& text) { pending.push_back(text); }
    // Writes the pending entries to the log file for the options' base path.
    int Flush();

    // The log path for a base path.
    qelFilePath GetLogPath(const qelFilePath& basePath);
    // The Desktop log (created when missing), or a path the user picks;
    // empty when there is none.
    qelFilePath GetDesktopLogPath();
    // Reports the refused log path (error 13) and turns to the Desktop log
    // until the next accepted set; an empty result disables the log.
    qelFilePath TakeOverByDesktopLog(const qelFilePath& refused);
    qelFilePath ChooseLogPath();

    // The text of the pending entries joined as the file gets them.
    plat::String JoinPending();

    // The bytes one flush appends for a text.
    static std::string EncodeFlush(const plat::String& text);
    // "[dd/mm/YYYY HH:MM:SS] " for a time stamp, in local time.
    static plat::String TimeStamp(int64_t when);

    qelFilePath logPath;                    // the path of the last flush
    std::vector<plat::String> pending;      // entries not yet written
    std::vector<plat::String> errorLogs;    // log files that got an error entry
    bool disabled = false;                  // no log could be had: logging ended
    // A set's header is held until its first timed entry: its sources and
    // their inclusions are read by then, and a log that is one of them is
    // refused before anything is appended. The number of pending entries
    // up to the held header (0: none held); they are encoded on their own.
    size_t heldEntries = 0;

private:
    bool refusingReadFile_ = false;
    // Appends the bytes to the file at path (creating it first when
    // missing). Throws qelFatalError on failure.
    static void AppendToFile(const qelFilePath& path, const std::string& bytes, bool create);

    aCompilerApp& app_;
};
