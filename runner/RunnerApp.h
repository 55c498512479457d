// RunXMIV's application object: the run sequence on the shell core, the
// runner's application-error report and the end-of-run report.
//
// Run(arguments) does all the work of the program and answers its exit
// status: 0 when every script ran without an error, 1 otherwise (a refused
// command line or start-up check, any reported error, ABORT). EXIT_APP ends
// the run early with 0 unless an error came before it.
#pragma once

#include <cstdint>
#include <vector>

#include "applib/ShellCore.h"
#include "runner/RunLog.h"
#include "runner/RunOptions.h"

class aRunnerApp : public aShellApp {
public:
    aRunnerApp();
    ~aRunnerApp() override;

    // The whole program for the command-line arguments (without the program
    // name); the exit status.
    int Run(const std::vector<plat::String>& arguments);
    // The same for a command-line text.
    int RunCommandLine(const plat::String& commandLine);

    // The run sequence's steps after the start-up checks.
    mivResult RunSequence();
    // The report of a result code: 5 after a quiet stop, else 0.
    int ReportAppError(mivResult code);
    // The end-of-run report; with endProcess the process ends after it.
    void ReportEndOfRun(bool endProcess);
    // Ends the process with the exit status.
    void EndProcess();

    // Shows the about box.
    void ShowAbout();
    // Runs the main dialog; answers IDOK (Start) or IDCANCEL.
    int RunMainDialog();

    void LogMessage(const plat::String& text) override;
    bool OwnErrorText(int number, plat::String& text) override;

    aRunOptions& Options() { return options_; }
    aRunLog& Log() { return log_; }
    std::vector<plat::String>& MessageArguments() { return messageArguments_; }
    // Something went wrong: the exit status becomes 1.
    void NoteError() { failed_ = true; }
    int ExitStatus() const { return failed_ ? 1 : 0; }
    // Set when the process was to end (only seen when the exit hook
    // returns, in tests).
    bool Ended() const { return ended_; }

private:
    int Start(const plat::String& commandLine);

    aRunOptions options_;
    aRunLog log_;
    std::vector<plat::String> messageArguments_;
    bool failed_ = false;
    bool ended_ = false;
};
