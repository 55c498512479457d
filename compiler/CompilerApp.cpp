/*
 * Runs the compiler program from start-up to exit status. Run performs the single-instance,
 * version-block, language and version-level checks, reads the start mode, and then passes the
 * command line to RunArgSets, which handles one argument set at a time. Reports share one path:
 * WriteLogRecord and ReportAppError build texts, Echo and WriteConsole send them to standard
 * output unless the run is quiet, and the log object takes entries or pending lines. errorsSeen
 * gathers every reported error and sets an exit status of 1, unless an aProcessExit caught in Run
 * carries its own status.
 */
#include "compiler/CompilerApp.h"

#include "compiler/CompilerDlg.h"
#include "applib/AboutDlg.h"
#include "foundation/VersionInfo.h"
#include "platform/Resources.h"
#include "platform/Viewer.h"
#include "engine/VersionLevel.h"
#include "foundation/FatalError.h"
#include "foundation/Utilities.h"
#include "platform/MessageBox.h"
#include "platform/Program.h"

namespace {

// Set by the first aCompilerApp constructed and cleared only by that same instance's destructor,
// so a later instance never replaces it.
aCompilerApp* g_app = nullptr;

// All four styles are task-modal and topmost and differ by icon; only kQuestionStyle adds Yes and
// No buttons, whose answer ReportEndOfRun compares with IDYES.
constexpr uint32_t kErrorStyle = plat::MB_ICONERROR | plat::MB_TASKMODAL | plat::MB_TOPMOST;
constexpr uint32_t kInfoStyle = plat::MB_ICONINFORMATION | plat::MB_TASKMODAL | plat::MB_TOPMOST;
constexpr uint32_t kQuestionStyle =
    plat::MB_YESNO | plat::MB_ICONQUESTION | plat::MB_TASKMODAL | plat::MB_TOPMOST;
constexpr uint32_t kWarningStyle =
    plat::MB_ICONWARNING | plat::MB_TASKMODAL | plat::MB_TOPMOST;

// A bounds-checked lookup: an index past the end gives an empty string, so a text that names more
// arguments than the list holds still formats, e.g. At({u"a"}, 1) is empty.
plat::String At(const std::vector<plat::String>& list, size_t i) {
    return i < list.size() ? list[i] : plat::String();
}

}  // namespace

// Null before the first instance is constructed and after it is destroyed.
aCompilerApp* aTheCompilerApp() { return g_app; }


// ---------------------------------------------------------------- start-up

aShellSettings aCompilerApp::ShellSettings() {
    // Built fresh on each call; the constructor hands the result to aShellApp before any member
    // exists, so this function uses no instance state.
    aShellSettings s;
    s.applicationName = kAppName;
    // Left empty; ShowAbout passes this value to the about dialog as its version module.
    s.versionModule = plat::String();
    s.profileName = u"XMIVCompiler.INI";
    s.lockName = u"XMIVCOMPILER";
    s.systemTable = aShellSettings::kProgramTable;
    s.versionMissing =
        u"The version information block of the XMIV Compiler program (XMIVCompiler.exe) is "
        u"missing or damaged. The program will not be started.";
    s.wrongSystem =
        u"The XMIV Compiler program (XMIVCompiler.exe) cannot run with the current operating "
        u"system.";
    s.alreadyRunning = u"The XMIV Compiler program (XMIVCompiler.exe) has already been started.";
    s.cannotStart =
        u"The XMIV Compiler program (XMIVCompiler.exe) cannot be started. Reason unknown. Try "
        u"again after closing other applications.";
    s.UseCommandLineInclusionTexts();
    s.errorTag = u"APP";
    s.debugWaitsForIdle = false;
    return s;
}

void aCompilerApp::RegisterVersionRecord() {
    // The shared record of the programs, with the compiler's file version.
    aRegisterVersionRecord(plat::String(), u"XMIV Compiler", u"XMIVCompiler");
    uint32_t error = 0;
    // Static, so the record outlives this call; its address is what gets registered below.
    static plat::VersionRecord record;
    // Copies the shared record found under the empty module name, if there is one, so every field
    // not overwritten below keeps that record's value; the error code is not examined.
    if (const plat::VersionRecord* shared = plat::FindVersionRecord(plat::String(), error)) {
        // Skips a self-assignment when the lookup returns this same static record.
        if (shared != &record) record = *shared;
    }
    // The file version becomes 2, 0, 6 whatever the copied record held.
    record.fileVersion[0] = 2;
    record.fileVersion[1] = 0;
    record.fileVersion[2] = 6;
    record.texts[3] = u"2-0-6-ena";
    plat::RegisterVersionRecord(plat::String(), &record);
}

// The base is built from ShellSettings() first; options and log then receive this object.
aCompilerApp::aCompilerApp() : aShellApp(ShellSettings()), options(*this), log(*this) {
    if (g_app == nullptr) g_app = this;
}

aCompilerApp::~aCompilerApp() {
    if (g_app == this) g_app = nullptr;
}

int aCompilerApp::Run(const plat::String& commandLine) {
    // -1 means no aProcessExit was caught; any status it carries (0 or more) takes precedence over
    // errorsSeen.
    int status = -1;
    // The first callback is the guarded body and the second receives a fatal error raised inside
    // it.
    qelGuardedEntry([&] {
        try {
            plat::SetApplicationName(kAppName);
            // A second running instance fails here, and the run ends with status 1 before any
            // string table or path is set up.
            if (!CheckSingleInstance(true)) {
                errorsSeen = true;
                return;
            }
            aLoadStringTables();
            options.rawCommandLine = commandLine;
            InitEnginePaths();
            // Only the language code ena is accepted; SetVersionLevel(-1, -1) fails when the
            // version info gives a level other than 2.0, and unreadable info falls back to 2.0 and
            // passes.
            if (!CheckVersionBlock() || !CheckLanguage(u"ena") || !SetVersionLevel(-1, -1)) {
                errorsSeen = true;
                return;
            }
            options.ReadStartMode(commandLine);
            // Any answer other than 1 (Cancel in the about box, or the main dialog closed without
            // Start) ends the run without an end-of-run report.
            if (RunStartMode(options.startMode) != 1) return;
            const mivResult r = RunArgSets(commandLine);
            // ReportAppError answers 5 only for a code with top nibble 8 and low half 0xFFFF, such
            // as kQuietStop, which skips the end-of-run report; other results fall through to it.
            // Error 20 throws instead and is caught below.
            if (r != 0 && ReportAppError(r) == 5) return;
            ReportEndOfRun();
        } catch (const aProcessExit& exit) {
            // The program ends here (Quit, application error 20, a log
            // that cannot be appended to).
            status = exit.status;
        }
    }, [&](qelFatalError& err) {
        // A fatal error always makes the status 1, because status stays -1 on this path.
        errorsSeen = true;
        // The records of the set so far reach the log before the run ends.
        if (!log.pending.empty()) {
            // aProcessExit from the flush is caught so that err.Report still runs afterwards.
            qelGuardedEntry([&] {
                try {
                    log.Flush();
                } catch (const aProcessExit&) {
                }
            });
        }
        err.Report();
    });
    // Releases the console on every path, including after a fatal error; a fatal error from the
    // release itself is ignored.
    qelGuardedEntry([] { qelUtilities::ConsoleFree(); }, [](qelFatalError&) {});
    if (status >= 0) return status;
    return errorsSeen ? 1 : 0;
}

// Trace: (-1, -1) with version info 2.0 stores 2 and 0 and returns true; with 3.1 it stores 2 and
// 0 and returns false; with unreadable info it uses 2 and 0 and returns true.
bool aCompilerApp::SetVersionLevel(int32_t level, int32_t subLevel) {
    if (level == -1 || subLevel == -1) {
        qelVersionInfo info;
        // Counts as read only when Read returns 0 and the fixed part was filled in.
        const bool read = info.Read(nullptr) == 0 && (info.flags & qelVersionInfo::kFixedRead) != 0;
        if (level == -1) level = read ? info.fileVersion[0] : 2;
        if (subLevel == -1) subLevel = read ? info.fileVersion[1] : 0;
    }
    versionLevel = level;
    versionSubLevel = subLevel;
    bool ok = true;
    if (versionLevel != 2 || versionSubLevel != 0) {
        versionLevel = 2;
        versionSubLevel = 0;
        ok = false;
    }
    // The pack settings and the engine's version level get fixed values whether or not the check
    // passed.
    qelPackSettings::Instance().Set(2, 0);
    mivTheVersionLevel.Set(3, 0);
    return ok;
}

// Falls back to the bare program name when the version info cannot be read; otherwise, e.g., file
// version 2.0.6 with no language code gives "XMIVCompiler 2-0-6 ena".
plat::String aCompilerApp::Identification() {
    qelVersionInfo info;
    if (info.Read(nullptr) != 0 || (info.flags & qelVersionInfo::kFixedRead) == 0)
        return u"XMIVCompiler";
    return plat::String::Format(u"XMIVCompiler %u-%u-%u %s", uint32_t{info.fileVersion[0]},
                                uint32_t{info.fileVersion[1]}, uint32_t{info.fileVersion[2]},
                                info.languageCode.IsEmpty() ? plat::String(u"ena") : info.languageCode);
}

// result is optional; RunStartMode passes it and treats 2 as Cancel.
void aCompilerApp::ShowAbout(bool withCancel, int* result) {
    aAboutDlg about(Settings().applicationName, Settings().versionModule, true);
    if (withCancel) about.flags |= aAboutDlg::kShowCancel;
    const int r = about.Run();
    if (result != nullptr) *result = r;
}

// kAbout shows the about box with Cancel first: an answer of 2 stops the run, and any other answer
// continues into kStart's main dialog. Any other mode goes on with no dialog and answers 1.
int aCompilerApp::RunStartMode(int32_t startMode) {
    if (startMode == aCompilerOptions::kAbout) {
        int result = 1;
        ShowAbout(true, &result);
        if (result == 2) return 2;
        startMode = aCompilerOptions::kStart;
    }
    if (startMode == aCompilerOptions::kStart) {
        // The dialog's about action reopens the about box without Cancel and ignores its result.
        auto dialog = aCompilerDlg::MakeDialog(Identification(), [this] { ShowAbout(false); });
        return dialog->DoModal() == aCompilerDlg::kStart ? 1 : 2;
    }
    return 1;
}

// Every shell core message counts as an error: it marks the run, goes to the console with a line
// break, and becomes a log entry.
void aCompilerApp::LogMessage(const plat::String& text) {
    errorsSeen = true;
    Echo(text + u"\r\n");
    log.AddEntry(text, true, true, true);
}

// ProcessArgSet answering 0 means the set is converted, and 1 means stop after this set; other
// values skip conversion but go on to the next set. The loop stops at the first non-zero
// conversion result or when NextArgSet finds no more sets, and returns that result.
mivResult aCompilerApp::RunArgSets(const plat::String& commandLine) {
    plat::String text = commandLine;
    mivResult r = 0;
    for (;;) {
        const int a = options.ProcessArgSet(text);
        // A stack too small for the translator's deepest nesting is refused
        // before a source is read, as the runner refuses it, instead of
        // ending the process with an overflow midway.
        if (a == 0) r = NativeStackTooSmall() ? kNativeStackTooSmall : ConvertArgSet();
        // A set that logged nothing after its header still gets it.
        if (log.heldEntries != 0) log.Flush();
        // Tested after the flush, so the last set's held header still reaches the log.
        if (a == 1) break;
        if (r != 0 || !options.NextArgSet(text)) break;
    }
    return r;
}

// ---------------------------------------------------------------- reports

void aCompilerApp::Echo(const plat::String& text) {
    // In a quiet run every echo is dropped; WriteLogRecord writes errors to standard error
    // separately.
    if (options.quietRun) return;
    // The log's records break their lines with CR LF; standard output gets
    // LF alone.
    plat::String echoed = text;
    // e.g. "A\r\nB\r\n" is written as "A\nB\n".
    echoed.Replace(u"\r\n", u"\n");
    WriteConsole(echoed);
}

void aCompilerApp::WriteConsole(const plat::String& text) {
    // After the first failure all later output is dropped silently; that failure's fatal error is
    // reported and marks the run as failed instead of ending it.
    if (consoleFailed) return;
    qelGuardedEntry([&] { qelUtilities::ConsoleWrite(text); },
                    [this](qelFatalError& error) {
                        consoleFailed = true;
                        errorsSeen = true;
                        error.Report();
                    });
}

// Fills text for the program's own error numbers from appErrorList: a0 is a path or the offending
// text, and a1 is the list of invalid arguments for 11; missing entries format as empty. Number 22
// goes to the base class, and unknown numbers answer false.
bool aCompilerApp::OwnErrorText(int n, plat::String& text) {
    const plat::String a0 = At(appErrorList, 0);
    const plat::String a1 = At(appErrorList, 1);
    switch (n) {
        case 10:
            text = plat::String::Format(
                u"Application Error (APP:%ld): The argument file path (%s) specified in the "
                u"command line or in an argument file (ARGS_PATH=%s) does not exist. You need "
                u"to specify an existing argument file path. The program will continue "
                u"processing after you click the OK button.",
                int32_t{n}, a0, a0);
            return true;
        case 11:
            text = plat::String::Format(
                u"Application Error (APP:%ld): The argument file path (%s) specified in the "
                u"command line or in an argument file (ARGS_PATH=%s) contains invalid "
                u"keyword-arguments as shown below. The program will continue processing "
                u"after you click the OK button.\r\n\r\n%s",
                int32_t{n}, a0, a0, a1);
            return true;
        case 12:
            text = plat::String::Format(
                u"Application Error (APP:%ld): The specified keyword-arguments on the command "
                u"line or in an argument file are invalid as shown below.\r\n\r\n%s",
                int32_t{n}, a0);
            return true;
        case 13:
            text = plat::String::Format(
                u"Application Error (APP:%ld): The log file path (%s) specified in the command "
                u"line or in an argument file (LOG_FILE=%s) cannot be created. You need to "
                u"specify a valid log file path. Log entries will be appended to file "
                u"\"XMIVCompiler.log\" on the Desktop (if possible). The program will "
                u"continue processing after you click the OK button.",
                int32_t{n}, a0, a0);
            return true;
        case 14:
            text = plat::String::Format(
                u"Application Error (APP:%ld): Unable to access the Desktop to create a log "
                u"file. The program will continue processing after you click the OK button.",
                int32_t{n});
            return true;
        case 20:
            text = plat::String::Format(
                u"Application Error (APP:%ld): Quote character is invalid within the following "
                u"string in the command line: %s",
                int32_t{n}, a0);
            return true;
        case 22:
            return aShellApp::OwnErrorText(n, text);
        default:
            return false;
    }
}

int aCompilerApp::ReportAppError(mivResult code) {
    // Only codes with top nibble 8 are checked for the two special low halves; e.g. kLogged,
    // 0x8000FFFE, has low half 0xFFFE and returns 0 without a word.
    if ((code & 0xF0000000u) == 0x80000000u) {
        // A quiet stop ends the run without a word; "already logged" says
        // nothing more.
        if ((code & 0xFFFF) == 0xFFFF || (code & 0xFFFF) == 0xFFFE) {
            // The list is cleared on every path, so its entries never reach a later error's text.
            appErrorList.clear();
            return (code & 0xFFFF) == 0xFFFF ? 5 : 0;
        }
    }
    bool exitMark = false;
    bool quiet = false;
    const plat::String text = ErrorText(code, exitMark, quiet);
    appErrorList.clear();
    // An empty text means nothing to report, and errorsSeen keeps its value.
    if (text.IsEmpty()) return 0;
    errorsSeen = true;
    const int number = AppErrorNumber(code);
    // Number 14 concerns the Desktop log file itself, so it is shown in a box only.
    if (number == 14) {
        // Shown once; neither logged nor echoed.
        ShowBox(text, kErrorStyle);
        return 0;
    }
    // Log, console, then box: the record is in the log before the modal box waits for an answer.
    log.AddEntry(text, true, true, true);
    Echo(text + u"\r\n\r\n");
    ShowBox(text, kErrorStyle);
    if (number == 20) {
        // The console is released and the end-of-run report is shown here, because the unwinding
        // to Run's catch skips ReportEndOfRun.
        qelGuardedEntry([] { qelUtilities::ConsoleFree(); }, [](qelFatalError&) {});
        ReportEndOfRun();
        throw aProcessExit{1};
    }
    return 0;
}

// With error logs present, a Yes/No box offers to open them. Otherwise a success box appears
// unless NO_EXIT_MSG was set or an error was seen.
void aCompilerApp::ReportEndOfRun() {
    bool failedToShow = false;
    if (!log.errorLogs.empty()) {
        const int answer = ShowBox(
            u"The XMIV Compiler program has encountered errors.\r\n\r\nDo you want to view the "
            u"error messages?\r\n\r\nYES - View the error messages.\r\nNO - Do not view the error "
            u"messages and exit the program.",
            kQuestionStyle);
        // Each path is tried even after an earlier failure, because the call is evaluated before
        // the ||.
        if (answer == plat::IDYES) {
            // The viewer rule: the desktop's viewer, else the path printed.
            for (const auto& path : log.errorLogs)
                failedToShow = !plat::ShowFileInViewer(path) || failedToShow;
        } else if (plat::MessageBoxes().AnswersAlone()) {
            // Nobody could answer: the logs' paths are all that lead to the
            // errors.
            for (const auto& path : log.errorLogs)
                plat::WriteErrorLine(u"The error messages are in " + path);
        }
    } else if (!options.noExitMsg && !errorsSeen) {
        // (Errors without a log to show get no "no errors" message.)
        ShowBox(u"The XMIV Compiler program has finished with no errors.", kInfoStyle);
    }
    // Shown once, however many logs failed to open.
    if (failedToShow)
        ShowBox(u"Some errors could not be displayed.", kWarningStyle);
}

// Builds one record's text from the kind and its arguments, then routes it. The header is held
// pending, untimed records and mode headings go pending, the banner is only echoed, and every
// other record becomes a log entry that carries the error and extra-line-end flags.
void aCompilerApp::WriteLogRecord(int kind, const std::vector<plat::String>& texts,
                                  const std::vector<int32_t>& numbers) {
    using namespace aLogRecord;
    const plat::String t0 = At(texts, 0);
    const plat::String t1 = At(texts, 1);
    // Missing numbers count as 0.
    const int32_t n0 = numbers.size() > 0 ? numbers[0] : 0;
    const int32_t n1 = numbers.size() > 1 ? numbers[1] : 0;
    plat::String text;
    // Defaults for most records: timed, not an error, echoed, with an extra line end; individual
    // cases override them.
    bool timed = true;
    bool error = false;
    bool echo = true;
    bool extraLineEnd = true;
    switch (kind) {
        case kHeader:
            echo = false;
            // An empty t0 selects the variant without the ARG FILE line.
            text = t0.IsEmpty()
                       ? plat::String::Format(
                             u"***** XMIV COMPILATION LOG *****\r\n"
                             u"======================================================\r\n\r\n"
                             u"CMD_LINE_ARGS=\r\n[\r\n%s\r\n]",
                             t1)
                       : plat::String::Format(
                             u"***** XMIV COMPILATION LOG *****\r\n"
                             u"======================================================\r\n\r\n"
                             u"ARG FILE=\"%s\"\r\nCMD_LINE_ARGS=\r\n[\r\n%s\r\n]",
                             t0, t1);
            // A 54-character rule of = goes pending before the header entry.
            log.AddPending(plat::String(u'=', 54));
            log.AddEntry(text, false, true, false);
            // heldEntries counts the pending header lines; RunArgSets flushes them after the set
            // even when nothing else was logged.
            log.heldEntries = log.pending.size();
            return;
        case kArgFileSave: text = u"ARG FILE SAVE: ARGS_PATH=" + t0; break;
        // Kinds 10 to 15 are mode headings numbered by n0; e.g. kind 15 with n0 = 3 gives "------
        // (3) Syntax checking ------".
        case 10: text = plat::String::Format(u"------ (%i) Compiling to binary MIV ------", n0); break;
        case 11: text = plat::String::Format(u"------ (%i) Compiling to packed file ------", n0); break;
        case 12:
            text = plat::String::Format(u"------ (%i) Compiling to expanded packed file ------", n0);
            break;
        case 13:
            text = plat::String::Format(u"------ (%i) Producing MIV text instructions ------", n0);
            break;
        case 14:
            text = plat::String::Format(u"------ (%i) Producing pre-processed MIV file ------", n0);
            break;
        case 15: text = plat::String::Format(u"------ (%i) Syntax checking ------", n0); break;
        case kInput: text = u"IN=\"" + t0 + u"\""; timed = false; break;
        case kOutput: text = u"OUT=\"" + t0 + u"\""; timed = false; break;
        case kInclusion: text = u"INCL=\"" + t0 + u"\""; timed = false; break;
        case kBanner:
            text = u"\r\n\r\n----------------------------\r\n***** XMIV COMPILATION *****\r\n"
                   u"----------------------------\r\n";
            break;
        case kCurrentFolder: text = u"CUR_DIR=\"" + t0 + u"\"\r\n"; timed = false; break;
        case kSuccess: text = u"*** SUCCESS ***"; break;
        case kSyntaxFailure:
            text = plat::String::Format(u"*** SYNTAX FAILURE *** (Errors: %i   Warnings: %i)", n0, n1);
            // A check that found errors is an error of the run (end-of-run
            // report, exit status); warnings alone are not.
            error = n0 > 0;
            break;
        case kNoIncDirsFile:
            text = plat::String::Format(u"Cannot open the inclusion directories file (%s) specified "
                                        u"on the command line (INC_DIRS=%s).", t0, t0);
            error = true;
            break;
        case kIncDirsNamesFile:
            text = plat::String::Format(u"The file path (%s) specified inside the inclusion "
                                        u"directories file (INC_DIRS=%s) is not a directory path "
                                        u"specification.", t0, t1);
            error = true;
            break;
        case kNoSource:
            text = plat::String::Format(u"The file (%s) specified in the source file list "
                                        u"(SRC_FILES=..., %s, ...) does not exist.", t0, t0);
            error = true;
            break;
        case kBadCdir:
            text = plat::String::Format(u"The directory (%s) specified for the current directory "
                                        u"(CDIR=%s) is invalid or does not exist.", t0, t0);
            error = true;
            break;
        case kBadWarningFilter:
            text = plat::String::Format(
                u"The file path (%s) specified for the syntax warning filter (SYNTAX F: %s) is "
                u"invalid or does not exist (the 'New warnings' check-box will be unavailable). A "
                u"new file will be created.", t0, t0);
            error = true;
            // The only record logged without the extra line end.
            extraLineEnd = false;
            break;
        case kBadSyntaxOption:
            text = plat::String::Format(
                u"Warning: The option (%s) specified for the syntax warning filter file (SYNTAX %s) "
                u"is invalid. The correct option format is: F: file-path", t0, t0);
            error = true;
            break;
        case kBinaryIncDirs:
            text = plat::String::Format(u"The inclusion directories file (%s) specified on the "
                                        u"command line (INC_DIRS=%s) appears to be a binary file "
                                        u"(it should be a text file).", t0, t0);
            error = true;
            break;
        case kOutputIsSource:
            text = plat::String::Format(u"The output file (%s) is one of the source files of the "
                                        u"set (SRC_FILES=...): nothing is written.", t0);
            error = true;
            break;
        case kOutputIsSetFile:
            text = plat::String::Format(u"The output file (%s) is the argument file or the "
                                        u"inclusion directories file of the set: nothing is "
                                        u"written.", t0);
            error = true;
            break;
        case kOutputOfEarlierSource:
            text = plat::String::Format(u"The output file (%s) was written for an earlier source "
                                        u"of the set (SRC_FILES=...) of the same name: nothing "
                                        u"is written.", t0);
            error = true;
            break;
        case kOutputIsLog:
            text = plat::String::Format(u"The output file (%s) is the compilation log file: "
                                        u"nothing is written.", t0);
            error = true;
            break;
        case kNotAScript:
            text = plat::String::Format(u"The file (%s) specified in the source file list is "
                                        u"neither a script text nor compiled code.", t0);
            error = true;
            break;
        case kInclusionNotLoaded:
            // t0 is the whole message as the caller built it; an empty one writes nothing, through
            // the check below.
            text = t0;
            error = true;
            break;
        case kOutputNotWritten:
            text = plat::String::Format(u"The output file (%s) cannot be written: %s", t0, t1);
            error = true;
            break;
        case kNameNotStorable:
            text = plat::String::Format(u"The name (%s) used in the source file (%s) cannot be "
                                        u"stored in compiled code: names may only hold characters "
                                        u"up to U+00FF.", t0, t1);
            error = true;
            break;
        default:
            // Unknown kinds write nothing at all.
            return;
    }
    if (text.IsEmpty()) return;
    // A quiet run echoes nothing, but an error still gets its one line on
    // standard error: in a batch run it is the only place that shows it.
    if (error && options.quietRun) {
        plat::String line = text;
        // e.g. a two-line message becomes one line, with a blank where each CR LF was.
        line.Replace(u"\r\n", u" ");
        plat::WriteErrorLine(line);
    }
    if (echo) {
        // Mode headings are echoed after a blank line; kBadSyntaxOption gets one more empty line
        // after it.
        plat::String shown = (kind >= 10 && kind <= 15) ? u"\r\n" + text : text;
        shown += u"\r\n";
        if (kind == kBadSyntaxOption) shown += u"\r\n";
        Echo(shown);
    }
    // The banner goes to the console only and never into the log.
    if (kind == kBanner) return;
    if (!timed) {
        log.AddPending(text);
        return;
    }
    // Mode headings stay pending, like the untimed lines, until a later entry or flush writes
    // them.
    if (kind >= 10 && kind <= 15) {
        log.AddPending(text);
        return;
    }
    // Only this path passes the record's error flag to the log.
    log.AddEntry(text, error, extraLineEnd, true);
}
