#include "compiler/CompilerApp.h"

#include "compiler/CompilerDlg.h"
#include "compiler/CompilerUi.h"
#include "engine/VersionLevel.h"
#include "foundation/FatalError.h"
#include "foundation/Utilities.h"
#include "platform/MessageBox.h"
#include "platform/Program.h"

namespace {

aCompilerApp* g_app = nullptr;

constexpr uint32_t kErrorStyle = plat::MB_ICONERROR | plat::MB_TASKMODAL | plat::MB_TOPMOST;
constexpr uint32_t kInfoStyle = plat::MB_ICONINFORMATION | plat::MB_TASKMODAL | plat::MB_TOPMOST;
constexpr uint32_t kQuestionStyle =
    plat::MB_YESNO | plat::MB_ICONQUESTION | plat::MB_TASKMODAL | plat::MB_TOPMOST;
constexpr uint32_t kWarningStyle =
    plat::MB_ICONWARNING | plat::MB_TASKMODAL | plat::MB_TOPMOST;

plat::String At(const std::vector<plat::String>& list, size_t i) {
    return i < list.size() ? list[i] : plat::String();
}

}  // namespace

aCompilerApp* aTheCompilerApp() { return g_app; }

aCompilerApp::aCompilerApp() : options(*this), log(*this) {
    if (g_app == nullptr) g_app = this;
}

aCompilerApp::~aCompilerApp() {
    if (g_app == this) g_app = nullptr;
}

// ---------------------------------------------------------------- start-up

int aCompilerApp::Run(const plat::String& commandLine) {
    aCompilerDlg dialog;
    try {
        qelGuardedEntry([&] {
            plat::SetApplicationName(kAppName);
            if (!CheckSingleInstance()) throw aProcessExit{1};
            if (!InitEnginePaths(commandLine)) {
                ReportEndOfRun();
                return;
            }
            if (!CheckVersionBlock() || !CheckLanguage() || !SetVersionLevel(-1, -1)) {
                errorsSeen = true;
                return;
            }
            options.ReadStartMode(commandLine);
            if (RunStartMode(options.startMode, dialog) != 1) return;
            const mivResult r = RunArgSets(commandLine);
            if (r != 0 && ReportAppError(r) == 5) return;
            ReportEndOfRun();
        }, [&](qelFatalError& err) {
            errorsSeen = true;
            err.Report();
        });
    } catch (const aProcessExit& exit) {
        qelUtilities::ConsoleFree();
        return exit.status;
    }
    qelUtilities::ConsoleFree();
    return errorsSeen ? 1 : 0;
}

bool aCompilerApp::CheckSingleInstance() {
    // Until the shell core's instance lock is shared, every start runs.
    return true;
}

bool aCompilerApp::InitEnginePaths(const plat::String& commandLine) {
    options.rawCommandLine = commandLine;
    qelFilePath folder;
    folder.SetToModuleFolder();
    if (!folder.IsEmpty()) {
        qelFilePath messages = folder;
        messages.Append(u"../System/MsgTexts.txt");
        qelFatalError::SetMessageLibraryPath(messages.Text());
        settingsPath = folder;
        settingsPath.Append(u"XMIVCompiler.INI");
    }
    return true;
}

bool aCompilerApp::CheckVersionBlock() {
    // The version record comes from the build; this platform's version
    // probe answers 0 (not recognised), which every version accepts.
    return true;
}

bool aCompilerApp::CheckLanguage() { return true; }

bool aCompilerApp::SetVersionLevel(int32_t level, int32_t subLevel) {
    versionLevel = level == -1 ? fileVersion[0] : level;
    versionSubLevel = subLevel == -1 ? fileVersion[1] : subLevel;
    bool ok = true;
    if (versionLevel != 2 || versionSubLevel != 0) {
        versionLevel = 2;
        versionSubLevel = 0;
        ok = false;
    }
    qelPackSettings::Instance().Set(2, 0);
    mivTheVersionLevel.Set(3, 0);
    return ok;
}

int aCompilerApp::RunStartMode(int32_t startMode, aCompilerDlg& dialog) {
    if (startMode == aCompilerOptions::kAbout) {
        if (aCompilerUiInForce().RunAboutBox(true) == 2) return 2;
        startMode = aCompilerOptions::kStart;
    }
    if (startMode == aCompilerOptions::kStart) return dialog.DoModal();
    return 1;
}

plat::String aCompilerApp::GetSetting(const plat::String& section, const plat::String& key) {
    (void)section;
    (void)key;
    return plat::String();
}

mivResult aCompilerApp::RunArgSets(const plat::String& commandLine) {
    const plat::String incDirs = GetSetting(u"Settings", u"IncDirs");
    if (!incDirs.IsEmpty()) iniIncDirsPath = qelFilePath(incDirs).GetFullPath();
    plat::String text = commandLine;
    mivResult r = 0;
    for (;;) {
        const int a = options.ProcessArgSet(text);
        if (a == 0) r = ConvertArgSet();
        if (a == 1) break;
        if (r != 0 || !options.NextArgSet(text)) break;
    }
    return r;
}

// ---------------------------------------------------------------- reports

void aCompilerApp::Echo(const plat::String& text) {
    if (options.quietRun) return;
    qelGuardedEntry([&] { qelUtilities::ConsoleWrite(text); });
}

int aCompilerApp::ReportAppError(mivResult code) {
    plat::String text;
    bool shownOnly = false;
    int answer = 0;
    if ((code >> 28) == 0x8) {
        if ((code & 0xFFFF) == 0xFFFF) {
            appErrorList.clear();
            return 5;
        }
        if ((code & 0xFFFF) == 0xFFFE) {
            appErrorList.clear();
            return 0;
        }
    }
    const int16_t low = static_cast<int16_t>(code & 0xFFFF);
    bool general = false;
    if (code <= 0xFFFF && low < 0) {
        const int32_t n = -low;
        const plat::String a0 = At(appErrorList, 0);
        const plat::String a1 = At(appErrorList, 1);
        switch (n) {
            case 10:
                text = plat::String::Format(
                    u"Application Error (APP:%ld): The argument file path (%s) specified in the "
                    u"command line or in an argument file (ARGS_PATH=%s) does not exist. You need "
                    u"to specify an existing argument file path. The program will continue "
                    u"processing after you click the OK button.",
                    n, a0, a0);
                break;
            case 11:
                text = plat::String::Format(
                    u"Application Error (APP:%ld): The argument file path (%s) specified in the "
                    u"command line or in an argument file (ARGS_PATH=%s) contains invalid "
                    u"keyword-arguments as shown below. The program will continue processing "
                    u"after you click the OK button.\r\n\r\n%s",
                    n, a0, a0, a1);
                break;
            case 12:
                text = plat::String::Format(
                    u"Application Error (APP:%ld): The specified keyword-arguments on the command "
                    u"line or in an argument file are invalid as shown below.\r\n\r\n%s",
                    n, a0);
                break;
            case 13:
                text = plat::String::Format(
                    u"Application Error (APP:%ld): The log file path (%s) specified in the command "
                    u"line or in an argument file (LOG_FILE=%s) cannot be created. You need to "
                    u"specify a valid log file path. Log entries will be appended to file "
                    u"\"XMIVCompiler.log\" on the Desktop (if possible). The program will "
                    u"continue processing after you click the OK button.",
                    n, a0, a0);
                break;
            case 14:
                text = plat::String::Format(
                    u"Application Error (APP:%ld): Unable to access the Desktop to create a log "
                    u"file. The program will continue processing after you click the OK button.",
                    n);
                shownOnly = true;
                break;
            case 20:
                text = plat::String::Format(
                    u"Application Error (APP:%ld): Quote character is invalid within the following "
                    u"string in the command line: %s",
                    n, a0);
                break;
            default:
                general = true;
                break;
        }
    } else if (!mivFormatErrorMessage(text, code)) {
        general = code != 0;
    }
    if (general) {
        qelFatalError err(-(1000 + static_cast<int32_t>((code >> 16) & 0x0FFF)), 0,
                          plat::String::Format(u"%ld", static_cast<int32_t>(code & 0xFFFF)));
        if (err.GetMessageText()) text = err.displayText;
    }
    appErrorList.clear();
    if (text.IsEmpty()) return answer;
    errorsSeen = true;
    if (shownOnly) {
        plat::ShowMessageBox(text, plat::GetApplicationName(), kErrorStyle);
        return answer;
    }
    log.AddEntry(text, true, true, true);
    Echo(text + u"\r\n\r\n");
    plat::ShowMessageBox(text, plat::GetApplicationName(), kErrorStyle);
    if (code == 0x10000 - 20) {
        qelUtilities::ConsoleFree();
        ReportEndOfRun();
        throw aProcessExit{1};
    }
    return answer;
}

void aCompilerApp::ReportEndOfRun() {
    bool failedToShow = false;
    if (!log.errorLogs.empty()) {
        const int answer = plat::ShowMessageBox(
            u"The XMIV Compiler program has encountered errors.\r\n\r\nDo you want to view the "
            u"error messages?\r\n\r\nYES - View the error messages.\r\nNO - Do not view the error "
            u"messages and exit the program.",
            plat::GetApplicationName(), kQuestionStyle);
        if (answer == plat::IDYES) {
            for (const auto& path : log.errorLogs) {
                bool shown = false;
                qelGuardedEntry([&] {
                    qelUtilities::ConsoleWrite(u"Log file: " + path + u"\r\n");
                    shown = true;
                }, [](qelFatalError&) {});
                failedToShow = failedToShow || !shown;
            }
        }
    } else if (!options.noExitMsg && !errorsSeen) {
        // (Errors without a log to show get no "no errors" message.)
        plat::ShowMessageBox(u"The XMIV Compiler program has finished with no errors.",
                             plat::GetApplicationName(), kInfoStyle);
    }
    if (failedToShow)
        plat::ShowMessageBox(u"Some errors could not be displayed.", plat::GetApplicationName(),
                             kWarningStyle);
}

void aCompilerApp::WriteLogRecord(int kind, const std::vector<plat::String>& texts,
                                  const std::vector<int32_t>& numbers) {
    using namespace aLogRecord;
    const plat::String t0 = At(texts, 0);
    const plat::String t1 = At(texts, 1);
    const int32_t n0 = numbers.size() > 0 ? numbers[0] : 0;
    const int32_t n1 = numbers.size() > 1 ? numbers[1] : 0;
    plat::String text;
    bool timed = true;
    bool error = false;
    bool echo = true;
    bool extraLineEnd = true;
    switch (kind) {
        case kHeader:
            echo = false;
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
            log.AddPending(plat::String(u'=', 54));
            break;
        case kArgFileSave: text = u"ARG FILE SAVE: ARGS_PATH=" + t0; break;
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
        case kNotAScript:
            text = plat::String::Format(u"The file (%s) specified in the source file list is "
                                        u"neither a script text nor compiled code.", t0);
            error = true;
            break;
        case kNameNotStorable:
            text = plat::String::Format(u"The name (%s) used in the source file (%s) cannot be "
                                        u"stored in compiled code: names may only hold characters "
                                        u"up to U+00FF.", t0, t1);
            error = true;
            break;
        default:
            return;
    }
    if (text.IsEmpty()) return;
    if (echo) {
        plat::String shown = (kind >= 10 && kind <= 15) ? u"\r\n" + text : text;
        shown += u"\r\n";
        if (kind == kBadSyntaxOption) shown += u"\r\n";
        Echo(shown);
    }
    if (kind == kBanner) return;
    if (!timed) {
        log.AddPending(text);
        return;
    }
    if (kind >= 10 && kind <= 15) {
        log.AddPending(text);
        return;
    }
    log.AddEntry(text, error, extraLineEnd, true);
}
