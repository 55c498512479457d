// The five exports of libAppXMIV.so (include/xmiv/appxmiv.h). Each runs its
// work inside a guarded entry, so no exception leaves the library; a fatal
// error is reported once and the call answers as it would on a failure.
//
// Loading the library builds the one application object and runs the
// load-time checks (the constructor below); a failed check leaves every
// export inert. Unloading releases everything (the destructor below). The
// library is linked so that this file's initialisation runs after that of
// every other part of it (CMakeLists.txt), so the checks meet the engine
// fully built.
//
// The library is for the thread that loaded it: the engine, its windows and
// its settings belong to that thread. A call from any other thread touches
// none of them: it answers application error 23 (in the settings record's
// result field for xmivSetAppXMIV) and writes its text to the library log
// with plain system calls, using copies of the log path and of the names of
// the files the run reads that the loading thread keeps under a lock. The
// line is refused where the loading thread's would be (a file the run reads,
// a file that is no text), and a "\" in the path is read as "/". The
// operations of the library API object and of the parameter objects that
// hosts and their callbacks are handed refuse such calls the same way.
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "applib/LibraryApp.h"
#include "commands/LibraryApi.h"
#include "foundation/FatalError.h"
#include "platform/AppendFile.h"
#include "platform/TextBlocks.h"

#define XMIV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

bool g_inert = true;
std::mutex g_logPathLock;
std::u16string g_logPath;  // the library log's path, for other threads
std::vector<std::u16string> g_filesRead;  // the files the run reads, likewise

aLibraryApp* App() { return g_inert ? nullptr : aLibraryApp::Instance(); }

// Set by the load before this file's other globals may be initialised, so
// it lives inside a function.
std::thread::id& LoadingThread() {
    static std::thread::id id;
    return id;
}

bool OnLoadingThread() { return std::this_thread::get_id() == LoadingThread(); }

// After each call on the loading thread: the log path other threads use,
// and the files their log line may not go into. Kept as standard strings,
// so that no text is shared between the threads.
void KeepLogPath(const aLibraryApp& app) {
    std::vector<std::u16string> files;
    for (const plat::String& file : app.FilesRead()) files.emplace_back(file.View());
    const std::lock_guard<std::mutex> lock(g_logPathLock);
    g_logPath.assign(app.logPath.View());
    g_filesRead = std::move(files);
}

// A call from another thread: the refusal's text into the library log (the
// record's log when the call names one). Nothing of the engine is touched.
void RefuseOtherThread(const char16_t* recordLog) {
    plat::String path;
    std::vector<plat::String> filesRead;
    {
        const std::lock_guard<std::mutex> lock(g_logPathLock);
        if (recordLog != nullptr && recordLog[0] != 0) path = recordLog;
        else path = plat::String(std::u16string_view(g_logPath));
        for (const std::u16string& file : g_filesRead) filesRead.emplace_back(std::u16string_view(file));
    }
    if (path.IsEmpty() || aLibraryApp::RefusesLogPath(path, filesRead)) return;
    const plat::String line = aShellApp::FormatLogLine(aLibraryApp::WrongThreadText());
    plat::AppendFileAlone(path, line.c_str(), static_cast<size_t>(line.GetLength()) * 2u, 2);
}

bool ApiCallAllowed() noexcept { return OnLoadingThread(); }

void RefuseApiCall() noexcept {
    try {
        RefuseOtherThread(nullptr);
    } catch (...) {
        // The refusal stands even when its log line cannot be written.
    }
}

constexpr mivLibraryApiCallerCheck kApiCallerCheck{ApiCallAllowed, RefuseApiCall,
                                                   aLibraryApp::kWrongThread};

__attribute__((constructor)) void LoadLibraryShell() {
    LoadingThread() = std::this_thread::get_id();
    // A host may unload the library and load it again: the short texts'
    // slabs go with it.
    plat::TextBlocks::GiveBackAtUnload();
    mivSetLibraryApiCallerCheck(&kApiCallerCheck);
    qelGuardedEntry([] {
        auto* app = new aLibraryApp();
        aLibraryApp::SetInstance(app);
        g_inert = !app->InitInstance();
    });
}

__attribute__((destructor)) void UnloadLibraryShell() {
    aLibraryApp* app = aLibraryApp::Instance();
    if (app == nullptr) return;
    qelGuardedEntry([app] {
        app->Release();
    });
    qelGuardedEntry([app] { delete app; }, [](qelFatalError&) {});
    aLibraryApp::SetInstance(nullptr);
    g_inert = true;
}

}  // namespace

XMIV_EXPORT mivLibraryApi* xmivSetAppXMIV(int32_t version, mivHostCallbackFn callback,
                                          xmivSettings* settings) {
    if (!OnLoadingThread()) {
        if (settings != nullptr) settings->result = static_cast<int32_t>(aLibraryApp::kWrongThread);
        RefuseOtherThread(settings != nullptr ? settings->logFile : nullptr);
        return nullptr;
    }
    aLibraryApp* app = App();
    if (app == nullptr) return nullptr;
    mivLibraryApi* api = nullptr;
    const bool completed =
        qelGuardedEntry([&] { api = app->SetAppXMIV(version, callback, settings); },
                        [&](qelFatalError& error) {
                            const mivResult code = app->ReportFatal(error);
                            if (settings != nullptr) settings->result = static_cast<int32_t>(code);
                        });
    KeepLogPath(*app);
    if (!completed) {
        app->SetDebug(false);
        return nullptr;
    }
    return api;
}

XMIV_EXPORT void xmivRelease(void) {
    if (!OnLoadingThread()) return RefuseOtherThread(nullptr);
    if (aLibraryApp* app = App()) {
        qelGuardedEntry([app] { app->Release(); });
        KeepLogPath(*app);
    }
}

XMIV_EXPORT void xmivProcessMIVError(mivResultCode code) {
    if (!OnLoadingThread()) return RefuseOtherThread(nullptr);
    if (aLibraryApp* app = App()) qelGuardedEntry([app, code] { app->ProcessMIVError(code); });
}

XMIV_EXPORT void xmivSetDebug(int32_t on) {
    if (!OnLoadingThread()) return RefuseOtherThread(nullptr);
    if (aLibraryApp* app = App()) qelGuardedEntry([app, on] { app->SetDebugSwitch(on); });
}

XMIV_EXPORT void xmivShowAbout(void) {
    if (!OnLoadingThread()) return RefuseOtherThread(nullptr);
    if (aLibraryApp* app = App()) qelGuardedEntry([app] { app->ShowAbout(); });
}
