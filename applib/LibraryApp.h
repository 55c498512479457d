// AppXMIV's application object on the shell core: the load-time checks, the
// start-up run of xmivSetAppXMIV, the release, the application-error report
// of xmivProcessMIVError and the library log (each line appended at once,
// UTF-16 little-endian without a byte-order mark).
//
// The five exports (applib/AppXMIVExports.cpp) are thin guarded calls into
// one process-wide aLibraryApp, built when the library is loaded.
#pragma once

#include <cstdint>

#include "applib/ShellCore.h"
#include "include/xmiv/appxmiv.h"

class aLibraryApp : public aShellApp {
public:
    aLibraryApp();
    ~aLibraryApp() override;

    // The load-time checks (version record, language, version level);
    // false when the library must stay inert.
    bool InitInstance();

    // The exports' work.
    mivLibraryApi* SetAppXMIV(int32_t version, mivHostCallbackFn callback, xmivSettings* settings);
    void Release();
    void ProcessMIVError(mivResult code);
    void SetDebugSwitch(int32_t on);
    void ShowAbout();

    // The start-up run: loader script, inclusion folders, listed scripts.
    mivResult StartupRun();

    void LogMessage(const plat::String& text) override { WriteLogLine(text); }
    // Appends one log line to the library log (nothing without a path).
    void WriteLogLine(const plat::String& text);

    plat::String logPath;

    // The process-wide object, or null when none is loaded.
    static aLibraryApp* Instance();
    static void SetInstance(aLibraryApp* app);
};
