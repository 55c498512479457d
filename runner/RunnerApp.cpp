/*
 * Drives one RunXMIV run: Start parses the command line and passes the shell's start-up checks,
 * then RunSequence shows the about box or the main dialog, finds a loader script and runs it and
 * the listed scripts on the engine. Result codes go through ReportAppError, which logs and shows
 * their text and may end the process. ReportEndOfRun writes the run log and tells the user where
 * the errors are. Every failure calls NoteError, and that flag alone decides the exit status.
 * While the sequence runs, a process-exit hook makes an exit asked for elsewhere write the log
 * first.
 */
#include "runner/RunnerApp.h"

#include "applib/AboutDlg.h"
#include "foundation/FatalError.h"
#include "foundation/Utilities.h"
#include "platform/MessageBox.h"
#include "platform/ProcessExit.h"
#include "platform/Program.h"
#include "platform/Viewer.h"
#include "runner/RunXMIVDlg.h"

namespace {

// While a run goes on, a process end asked for elsewhere (a script
// dialog's failed handler) first puts its reason into the run log and
// writes the log, so the log holds the error that ended the run.
aRunnerApp* g_running = nullptr;
plat::ProcessExitHook g_outerHook = nullptr;

void ExitAfterLog(uint32_t exitCode) {
    aRunnerApp* app = g_running;
    // Cleared before the log is written, so an exit asked for while writing it skips the logging
    // block.
    g_running = nullptr;
    if (app != nullptr) {
        if (!plat::ExitReason().IsEmpty()) app->Log().AddEntry(plat::ExitReason());
        app->Log().WriteLog();
    }
    // The outer hook is put back around ExitProcess so the exit goes on through it instead of
    // calling this hook again; if ExitProcess returns, as in tests, this hook and the running app
    // are restored.
    const plat::ProcessExitHook outer = plat::SetProcessExitHook(g_outerHook);
    plat::ExitProcess(exitCode);
    plat::SetProcessExitHook(outer);
    g_running = app;
}

class LogBeforeExit {
public:
    // Saves the previous app and outer hook so a nested run unwinds to them; the hook replaced
    // here becomes the outer one that ExitAfterLog hands the exit to.
    explicit LogBeforeExit(aRunnerApp& app) : previousApp_(g_running), previousOuter_(g_outerHook) {
        g_running = &app;
        g_outerHook = plat::SetProcessExitHook(&ExitAfterLog);
    }
    ~LogBeforeExit() {
        // Reinstalls the hook saved at construction before g_outerHook is overwritten with the
        // older one; the reverse order would lose it.
        plat::SetProcessExitHook(g_outerHook);
        g_running = previousApp_;
        g_outerHook = previousOuter_;
    }
    LogBeforeExit(const LogBeforeExit&) = delete;
    LogBeforeExit& operator=(const LogBeforeExit&) = delete;

private:
    aRunnerApp* previousApp_;
    plat::ProcessExitHook previousOuter_;
};

}  // namespace

aRunnerApp::aRunnerApp() : aShellApp(aShellSettings::Runner()), log_(*this) {
    // The run log never appends to a script of the run.
    noteScriptFiles = true;
}

aRunnerApp::~aRunnerApp() = default;

int aRunnerApp::Run(const std::vector<plat::String>& arguments) {
    return RunCommandLine(aRunOptions::JoinArguments(arguments));
}

int aRunnerApp::RunCommandLine(const plat::String& commandLine) {
    bool completed = false;
    qelGuardedEntry([&] { completed = Start(commandLine) == 0; },
                    [&](qelFatalError& error) {
                        NoteError();
                        error.Report();
                    });
    (void)completed;
    // Start's return value is not used: each of its failure paths, and the fatal-error handler
    // here, calls NoteError, so ExitStatus alone gives 0 or 1.
    return ExitStatus();
}

void aRunnerApp::LogMessage(const plat::String& text) { log_.AddEntry(text); }

bool aRunnerApp::OwnErrorText(int number, plat::String& text) {
    // A missing argument formats as an empty string, so a message asked for without its arguments
    // still formats.
    auto argument = [&](size_t i) {
        return i < messageArguments_.size() ? messageArguments_[i] : plat::String();
    };
    switch (number) {
    case 10:
        text = plat::String::Format(
            u"Application Error (APP:%ld): The specified keyword-arguments (%s) on the command line "
            u"are invalid as shown below. The program will terminate after you click the OK "
            u"button.\r\n\r\n%s",
            int32_t{number}, argument(0), argument(1));
        return true;
    case 11:
        text = plat::String::Format(
            u"Application Error (APP:%ld): The log file path (%s) specified in the command line or "
            u"an argument file (LOG_FILE=%s) cannot be created. You need to specify a valid log "
            u"file path. Log entries will be appended to file \"RunXMIV.log\" on the Desktop (if "
            u"possible). The program will continue processing after you click the OK button.",
            int32_t{number}, argument(0), argument(1));
        return true;
    case 12:
        // Shown at once; it is not logged.
        NoteError();
        ShowBox(plat::String::Format(u"Application Error (APP:%ld): Unable to access the Desktop "
                                     u"to create a log file. The program will continue processing "
                                     u"after you click the OK button.",
                                     int32_t{number}),
                aBoxStyle::kError);
        // Empty text tells ReportAppError neither to log nor to show the message again.
        text.Empty();
        return true;
    case 20:
        text = plat::String::Format(
            u"Application Error (APP:%ld): The file (%s) does not contain valid XMIV code.",
            int32_t{number}, filesWithoutCode.empty() ? argument(0) : filesWithoutCode.front());
        return true;
    default:
        // Numbers not handled here fall back to the shell's own texts.
        return aShellApp::OwnErrorText(number, text);
    }
}

int aRunnerApp::ReportAppError(mivResult code) {
    bool exitMark = false;
    bool quiet = false;
    const plat::String text = ErrorText(code, exitMark, quiet);
    if (!text.IsEmpty()) {
        log_.AddEntry(text);
        ShowBox(text, aBoxStyle::kError);
    }
    if (exitMark) {
        // With exitMark set, the end-of-run report ends the process; only ABORT is marked as an
        // error here.
        if (code == mivRC::ABORT) NoteError();
        ReportEndOfRun(true);
    }
    // Cleared so the next message does not pick up this one's arguments or file names.
    messageArguments_.clear();
    filesWithoutCode.clear();
    // 5 tells Start that the run stopped quietly and needs no end-of-run report.
    return quiet ? 5 : 0;
}

void aRunnerApp::ReportEndOfRun(bool endProcess) {
    // Read before WriteLog; an empty path chooses the branch with no question about errors.
    const plat::String fixedPath = log_.Path();
    log_.WriteLog();
    if (fixedPath.IsEmpty()) {
        // A run that failed without a log entry (ABORT) says nothing.
        if (!options_.noExitMsg && ExitStatus() == 0)
            ShowBox(u"The Run XMIV Scripts program has finished with no errors.",
                    aBoxStyle::kInformation);
    } else {
        const int answer = ShowBox(
            u"The Run XMIV Scripts program has encountered errors.\r\n\r\nDo you want to view the "
            u"error messages?\r\n\r\nYES - View the error messages.\r\nNO - Do not view the error "
            u"messages and exit the program.",
            aBoxStyle::kQuestion);
        if (answer == plat::IDYES && !plat::ShowFileInViewer(fixedPath))
            ShowBox(u"Some errors could not be displayed.", aBoxStyle::kWarning);
        // Nobody could answer: the log's path is all that leads to the errors.
        if (answer != plat::IDYES && plat::MessageBoxes().AnswersAlone()) {
            // A log file named in the options is printed as given; otherwise the path the log
            // reported.
            const plat::String written = options_.logFile.IsEmpty() ? fixedPath
                                                                     : plat::String(options_.logFile);
            plat::WriteErrorLine(u"The error messages are in " + written);
        }
    }
    if (endProcess) EndProcess();
}

void aRunnerApp::EndProcess() {
    ended_ = true;
    // A failure to free the console is swallowed so the process still ends with its status.
    qelGuardedEntry([] { qelUtilities::ConsoleFree(); }, [](qelFatalError&) {});
    plat::ExitProcess(static_cast<uint32_t>(ExitStatus()));
}

void aRunnerApp::ShowAbout() {
    aAboutDlg about(Settings().applicationName, Settings().versionModule, true);
    about.Run();
}

int aRunnerApp::RunMainDialog() {
    auto dialog = aRunXMIVDlg::MakeDialog([this] { ShowAbout(); });
    return dialog->DoModal() == aRunXMIVDlg::kStart ? plat::IDOK : plat::IDCANCEL;
}

int aRunnerApp::Start(const plat::String& commandLine) {
    plat::SetApplicationName(Settings().applicationName);
    if (!options_.Parse(commandLine)) {
        // Nothing runs; no log file is written.
        messageArguments_ = {commandLine, options_.errorText};
        bool exitMark = false;
        bool quiet = false;
        const plat::String text = ErrorText(AppErrorCode(10), exitMark, quiet);
        messageArguments_.clear();
        NoteError();
        ShowBox(text, aBoxStyle::kError);
        return 1;
    }
    if (options_.solo && !CheckSingleInstance(true)) {
        NoteError();
        return 1;
    }
    aLoadStringTables();
    InitEnginePaths();
    if (!CheckVersionBlock() || !CheckLanguage(u"ena") || !SetVersionLevel(-1, -1)) {
        NoteError();
        return 1;
    }
    loaderArgument = DecodeArgument(options_.loaderArgument);
    for (const plat::String& script : options_.scripts) AddScriptLine(script);
    if (options_.debug) flags |= kDebug;

    mivResult result = 0;
    // From here until Start returns, an exit asked for elsewhere writes the run log first.
    LogBeforeExit logBeforeExit(*this);
    const bool ran = qelGuardedEntry([&] { result = RunSequence(); },
                                     [&](qelFatalError& error) {
                                         // The message also goes to the run log.
                                         error.GetMessageText();
                                         plat::String text = error.displayText;
                                         // Trailing line feeds are cut before logging and showing,
                                         // e.g. a text ending in two line feeds loses both.
                                         while (!text.IsEmpty() && text[text.GetLength() - 1] == u'\n')
                                             text = text.Left(text.GetLength() - 1);
                                         if (!text.IsEmpty()) log_.AddEntry(text);
                                         NoteError();
                                         ShowBox(text, aBoxStyle::kError);
                                     });
    // A result is reported only when the guarded call came back normally; a quiet stop returns at
    // once, skipping the end-of-run report and the console release.
    if (ran && result != 0 && ReportAppError(result) == 5) return 0;
    // The process is not ended here, so Start returns and the exit guard unwinds.
    ReportEndOfRun(false);
    qelGuardedEntry([] { qelUtilities::ConsoleFree(); }, [](qelFatalError&) {});
    return 0;
}

mivResult aRunnerApp::RunSequence() {
    bool shown = false;
    if (options_.about) {
        ShowAbout();
        return kQuietStop;
    }
    if (options_.start) {
        // Cancelling the main dialog stops quietly, without a report.
        if (RunMainDialog() != plat::IDOK) return kQuietStop;
        shown = true;
    }
    plat::String loaderPath;
    bool found = false;
    if (!options_.noLoader) {
        found = FindLoaderScript(loaderPath);
        if (!found) {
            // With no loader found, the user picks one, after the main dialog if it was not shown
            // yet; cancelling leaves found false and the run goes on without a loader.
            if (shown || RunMainDialog() == plat::IDOK) {
                loaderPath = ChooseLoaderScript();
                found = !loaderPath.IsEmpty();
            }
        }
    }
    extraDefinitions = options_.ppDefs;
    ConnectEngine();

    mivResult result = 0;
    try {
        // Debugging is turned off first, so the option's setting starts from a known state.
        SetDebug(false);
        SetDebug(options_.debug);
        incDirsPath = options_.incDirs;
        // When the inclusion directories cannot be read, no script runs and the result stays 0.
        if (ReadInclusionDirectories()) {
            Translator().inclusionDirectories.CopyAll(incDirs);
            if (!options_.noLoader && found) result = RunLoaderScript(loaderPath);
            // Listed scripts run only when the loader, if one ran, returned 0.
            if (result == 0) result = RunListedScripts();
        }
    } catch (...) {
        // Debugging is switched off on any exception, as on the normal path, before the exception
        // goes on to Start's guard.
        SetDebug(false);
        throw;
    }
    SetDebug(false);
    return result;
}
