#include "applib/LibraryApp.h"

#include "applib/AboutDlg.h"
#include "commands/FileCommands.h"
#include "commands/LibraryApi.h"
#include "foundation/BufferedFile.h"
#include "foundation/FatalError.h"
#include "foundation/FilePath.h"
#include "foundation/TextFile.h"
#include "platform/CodeFolder.h"
#include "platform/Errors.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/ProcessExit.h"
#include "platform/Program.h"

namespace {
aLibraryApp* g_app = nullptr;

plat::String TextOf(const char16_t* text) { return text ? plat::String(text) : plat::String(); }
}  // namespace

aLibraryApp* aLibraryApp::Instance() { return g_app; }
void aLibraryApp::SetInstance(aLibraryApp* app) { g_app = app; }

aLibraryApp::aLibraryApp() : aShellApp(aShellSettings::Library()) {}

aLibraryApp::~aLibraryApp() = default;

bool aLibraryApp::InitInstance() {
    plat::SetApplicationName(Settings().applicationName);
    aRegisterVersionRecord(Settings().versionModule, u"XMIV for Applications", u"libAppXMIV.so");
    aLoadStringTables();
    basePredefined_ = Translator().predefinedNames.Text();
    return CheckVersionBlock() && CheckLanguage(u"ena") && SetVersionLevel(-1, -1);
}

mivLibraryApi* aLibraryApp::SetAppXMIV(int32_t version, mivHostCallbackFn callback,
                                       xmivSettings* settings) {
    // A call from the host's callback runs a start-up run inside the one
    // that called back; a host that does so at every call would nest them
    // without end (each level's script list longer than the last). Past the
    // bound the call is refused before it changes anything, and reported
    // as a failed start-up run is.
    if (startupDepth_ >= kMaxStartupNesting) {
        ProcessMIVError(mivInterpreter::kTooDeep);
        if (settings != nullptr) settings->result = static_cast<int32_t>(mivInterpreter::kTooDeep);
        return nullptr;
    }
    struct Level {
        int32_t& depth;
        explicit Level(int32_t& d) : depth(d) { ++depth; }
        ~Level() { --depth; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;
    } level(startupDepth_);
    if ((flags & kStarted) != 0) Release();
    if (IsDebugOn()) SetDebug(false);
    if (settings != nullptr) {
        // Only the four documented bits are taken.
        flags |= settings->flags & (kNoLoader | kDebug | kExclusive | kSilent);
        loaderArgument = TextOf(settings->loaderArgument);
        extraDefinitions = TextOf(settings->definitions);
        incDirsPath = TextOf(settings->incDirsFile);
        if (settings->scripts != nullptr) SetScriptList(settings->scripts);
        logPath = TextOf(settings->logFile);
        settings->result = 0;
    }
    if (!CheckSingleInstance((flags & kExclusive) != 0)) return nullptr;
    InitEnginePaths();
    aRunInterpreter& interpreter = Interpreter();
    mivLibraryApi* api = mivLibraryApiForVersion(version, interpreter.GetLibrarySlots());
    if (api != nullptr) {
        api->interpreter = &interpreter;
        interpreter.SetHostCallback(reinterpret_cast<mivHostCallback>(callback), api);
    } else {
        // Another interface version gets no callback at all.
        interpreter.SetHostCallback(nullptr, nullptr);
    }
    // Each call's predefined symbols: the translator's own and the record's
    // (not those of every earlier call, which would grow call after call).
    Translator().predefinedNames.Text() = basePredefined_;
    // A failed run hands nothing out, so what it left on the stacks can
    // never be used: they go back to their depths before it.
    mivObjectStack& objects = interpreter.GetObjectStack();
    mivDictStack& dictionaries = interpreter.GetDictStack();
    const int32_t objectDepth = objects.GetCount();
    const int32_t dictionaryDepth = dictionaries.GetCount();
    mivResult result = 0;
    bool reported = false;
    qelGuardedEntry([&] { result = StartupRun(); },
                    [&](qelFatalError& error) {
                        result = ReportFatal(error);
                        reported = true;
                    });
    if (result != 0) {
        if (!reported) ProcessMIVError(result);
        while (objects.GetCount() > objectDepth && objects.Drop() == 0) {}
        while (dictionaries.GetCount() > dictionaryDepth && dictionaries.Drop() == 0) {}
        api = nullptr;
        interpreter.SetHostCallback(nullptr, nullptr);
        if (settings != nullptr) settings->result = static_cast<int32_t>(result);
    }
    if (api != nullptr) flags |= kStarted;
    return api;
}

mivResult aLibraryApp::StartupRun() {
    plat::String loaderPath;
    bool found = false;
    if ((flags & kNoLoader) == 0) {
        found = FindLoaderScript(loaderPath);
        if (!found) {
            loaderPath = ChooseLoaderScript();
            found = !loaderPath.IsEmpty();
        }
    }
    ConnectEngine();
    mivResult result = 0;
    try {
        SetDebug((flags & kDebug) != 0);
        if (!ReadInclusionDirectories()) return kInclusionError;
        Translator().inclusionDirectories.CopyAll(incDirs);
        // Last among the inclusion folders: the data folder, so that
        // "::include "xmiv-runtime.miv"" finds the installed run-time library.
        if (const plat::String data = DataFolder(); !data.IsEmpty())
            Translator().inclusionDirectories.Append(data.c_str());
        if ((flags & kNoLoader) == 0 && found) result = RunLoaderScript(loaderPath);
        if (result == 0) result = RunListedScripts();
    } catch (...) {
        SetDebug(false);
        throw;
    }
    return result;
}

void aLibraryApp::Release() {
    Interpreter().SetHostCallback(nullptr, nullptr);
    ClearSettings();
    logPath.Empty();
    SetDebug(false);
}

void aLibraryApp::ProcessMIVError(mivResult code) {
    bool exitMark = false;
    bool quiet = false;
    const plat::String text = ErrorText(code, exitMark, quiet);
    if (!text.IsEmpty()) {
        WriteLogLine(text);
        if ((flags & kSilent) == 0) ShowBox(text, aBoxStyle::kError);
    }
    filesWithoutCode.clear();
    if (exitMark) {
        Release();
        plat::ExitProcess(code == mivRC::ABORT ? 1u : 0u);
    }
}

plat::String aLibraryApp::DataFolder() {
#ifdef XMIV_DATA_FROM_LIBDIR
    const plat::String code = plat::CodeFolder();
    if (code.IsEmpty()) return plat::String();
    qelFilePath folder(code);
    folder.Append(plat::String::FromUtf8(XMIV_DATA_FROM_LIBDIR));
    const qelFilePath full = folder.GetFullPath();
    if (!full.IsEmpty()) folder = full;
    if (!folder.Exists(2)) return plat::String();
    return folder;
#else
    return plat::String();
#endif
}

mivResult aLibraryApp::ReportFatal(qelFatalError& error) {
    error.GetMessageText();
    plat::String text = error.displayText;
    while (!text.IsEmpty() && text[text.GetLength() - 1] == u'\n') text = text.Left(text.GetLength() - 1);
    if (!text.IsEmpty()) {
        WriteLogLine(text);
        if ((flags & kSilent) == 0) ShowBox(text, aBoxStyle::kError);
    }
    mivLastFileErrorText = text;
    return error.code != 0 ? static_cast<mivResult>(error.code) : mivRC::GENERAL_ERR;
}

plat::String aLibraryApp::WrongThreadText() {
    return u"Application Error (APPXMIV:23): The XMIV for Applications program (AppXMIV.dll) "
           u"was called from a thread other than the one that loaded it. The call was refused.";
}

bool aLibraryApp::OwnErrorText(int number, plat::String& text) {
    if (number == 23) {
        text = WrongThreadText();
        return true;
    }
    return aShellApp::OwnErrorText(number, text);
}

void aLibraryApp::SetDebugSwitch(int32_t on) { SetDebug((on & 0xFF) != 0); }

void aLibraryApp::ShowAbout() {
    aAboutDlg about(Settings().applicationName, Settings().versionModule, false);
    about.Run();
}

bool aLibraryApp::RefusesLogPath(const plat::String& path, const std::vector<plat::String>& filesRead) {
    return IsOneOf(path, filesRead) || qelTextFile::IsNoTextFile(path);
}

void aLibraryApp::WriteLogLine(const plat::String& text) {
    if (logPath.IsEmpty()) return;
    const plat::String line = FormatLogLine(text);
    qelGuardedEntry(
        [&] {
            // A script or setting file of the run, or a file that is no
            // text, is never the log: the line is refused as by a file
            // that may not be written.
            if (RefusesLogPath(logPath, FilesRead()))
                qelFatalError::Raise(qelErrFileWrite, 0, logPath,
                                     new plat::FileError(plat::ERROR_ACCESS_DENIED,
                                                         plat::FullFilePath(logPath)));
            qelBufferedFile file;
            file.outputPath = logPath;
            file.AppendBytes(line.c_str(), static_cast<uint32_t>(line.GetLength()) * 2u);
            if (!qelFilePath(logPath).Exists(1)) {
                // Made without emptying it: a host that started at the same
                // time may have made it and written its line meanwhile.
                file.outputFlags = plat::File::modeCreate | plat::File::modeNoTruncate |
                                   plat::File::modeWrite | plat::File::shareDenyWrite;
                if (!file.OpenOutput())
                    qelFatalError::Raise(qelErrFileOpen, 0, logPath,
                                         &qelBufferedFile::SharedFileError());
                file.CloseOutput();
            }
            file.AppendOutput(false, 2);  // the log is UTF-16
            file.CloseOutput();
        },
        [this](qelFatalError& error) {
            // Silent means no message box, not even for the log itself.
            if ((flags & kSilent) == 0) error.Report();
        });
}
