// The run log: every message of a run, collected as time-stamped entries
// "[%d/%m/%Y %H:%M:%S] text\r\n" (local time) and appended to the log file
// once, at the end of the run.
//
// The file: the LOG_FILE= path, else "RunXMIV.log" on the desktop folder
// when one exists, else in the private state folder
// ($XDG_STATE_HOME/RunXMIV/, created 0700). Appending never rewrites what
// the file holds: the entries are written in the file's own encoding when
// they fit it (code page 1252, UTF-8, UTF-16, UTF-32), else as UTF-8; a new
// file is UTF-8. A file that is not text is refused (application error 11)
// and the entries go to the default place instead.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/String.h"

class aRunnerApp;

class aRunLog {
public:
    explicit aRunLog(aRunnerApp& app) : app_(app) {}

    // Adds an entry; the first one fixes the log file path.
    void AddEntry(const plat::String& text);
    plat::String ChooseLogPath();
    plat::String ChooseDesktopPath();
    // The file dialog that asks for a log path; empty when cancelled.
    plat::String AskLogPath();
    // Appends the entries to the file and empties them.
    void WriteLog();

    // The entry's line for a message at the present local time.
    static plat::String FormatLine(const plat::String& text);

    const std::vector<plat::String>& Entries() const { return entries_; }
    const plat::String& Path() const { return path_; }

    // Appends the text to the file by the encoding rule; false when the
    // file holds no text (nothing written). Raises qelFatalError when the
    // file cannot be read or written.
    static bool AppendText(const plat::String& path, const plat::String& text);

private:
    aRunnerApp& app_;
    std::vector<plat::String> entries_;
    plat::String path_;
};
