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
#include "applib/LibraryApp.h"
#include "foundation/FatalError.h"

#define XMIV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

bool g_inert = true;

aLibraryApp* App() { return g_inert ? nullptr : aLibraryApp::Instance(); }

__attribute__((constructor)) void LoadLibraryShell() {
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
    aLibraryApp* app = App();
    if (app == nullptr) return nullptr;
    mivLibraryApi* api = nullptr;
    if (!qelGuardedEntry([&] { api = app->SetAppXMIV(version, callback, settings); })) {
        app->SetDebug(false);
        return nullptr;
    }
    return api;
}

XMIV_EXPORT void xmivRelease(void) {
    if (aLibraryApp* app = App()) qelGuardedEntry([app] { app->Release(); });
}

XMIV_EXPORT void xmivProcessMIVError(mivResultCode code) {
    if (aLibraryApp* app = App()) qelGuardedEntry([app, code] { app->ProcessMIVError(code); });
}

XMIV_EXPORT void xmivSetDebug(int32_t on) {
    if (aLibraryApp* app = App()) qelGuardedEntry([app, on] { app->SetDebugSwitch(on); });
}

XMIV_EXPORT void xmivShowAbout(void) {
    if (aLibraryApp* app = App()) qelGuardedEntry([app] { app->ShowAbout(); });
}
