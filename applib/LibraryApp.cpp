#include "applib/LibraryApp.h"

#include "applib/AboutDlg.h"
#include "commands/LibraryApi.h"
#include "foundation/BufferedFile.h"
#include "foundation/FatalError.h"
#include "foundation/FilePath.h"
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
    return CheckVersionBlock() && CheckLanguage(u"ena") && SetVersionLevel(-1, -1);
}

mivLibraryApi* aLibraryApp::SetAppXMIV(int32_t version, mivHostCallbackFn callback,
                                       xmivSettings* settings) {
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
    const mivResult result = StartupRun();
    if (result != 0) {
        ProcessMIVError(result);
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
        if ((flags & kNoLoader) == 0 && found) result = RunScriptFile(loaderPath, &loaderArgument);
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

void aLibraryApp::SetDebugSwitch(int32_t on) { SetDebug((on & 0xFF) != 0); }

void aLibraryApp::ShowAbout() {
    aAboutDlg about(Settings().applicationName, Settings().versionModule, false);
    about.Run();
}

void aLibraryApp::WriteLogLine(const plat::String& text) {
    if (logPath.IsEmpty()) return;
    const plat::String line = FormatLogLine(text);
    qelGuardedEntry(
        [&] {
            qelBufferedFile file;
            file.outputPath = logPath;
            file.AppendBytes(line.c_str(), static_cast<uint32_t>(line.GetLength()) * 2u);
            if (qelFilePath(logPath).Exists(1)) {
                file.AppendOutput();
            } else {
                file.WriteOutput();
            }
            file.CloseOutput();
        },
        [](qelFatalError& error) { error.Report(); });
}
