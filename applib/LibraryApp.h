// AppXMIV's application object on the shell core: the load-time checks, the
// start-up run of xmivSetAppXMIV, the release, the application-error report
// of xmivProcessMIVError and the library log (each line appended at once,
// UTF-16 little-endian without a byte-order mark).
//
// The five exports (applib/AppXMIVExports.cpp) are thin guarded calls into
// one process-wide aLibraryApp, built when the library is loaded.
#pragma once

#include <cstdint>
#include <vector>

#include "applib/ShellCore.h"
#include "foundation/FatalError.h"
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
    // A fatal error that ended a call: its text goes to the library log and,
    // unless silent, to a message box; the answer is the code that the
    // settings record's result field gets (the error's own code). The text
    // is also the last file-error text, so xmivProcessMIVError of that
    // code repeats it.
    mivResult ReportFatal(qelFatalError& error);

    // Application error 23: a call from a thread that did not load the
    // library.
    static constexpr mivResult kWrongThread = 0x0000FFE9;  // error 23
    // How deep xmivSetAppXMIV may nest inside itself (a host that calls it
    // from its callback while scripts run): as deep as command 162 may.
    static constexpr int32_t kMaxStartupNesting = 64;
    static plat::String WrongThreadText();
    bool OwnErrorText(int number, plat::String& text) override;

    // The library's data folder: the run-time library and the loader for
    // hosts, installed beside the library's folder (../share/xmiv from
    // lib/); empty when it does not exist.
    static plat::String DataFolder();
    plat::String InstalledLoaderFolder() const override { return DataFolder(); }

    void LogMessage(const plat::String& text) override { WriteLogLine(text); }
    // Appends one log line to the library log (nothing without a path).
    void WriteLogLine(const plat::String& text);
    // True when the library log may take no line at the path: one of the
    // files the run reads (filesRead, see FilesRead) or a file that is no
    // text. Touches nothing of the engine, so any thread may ask.
    static bool RefusesLogPath(const plat::String& path, const std::vector<plat::String>& filesRead);

    plat::String logPath;

    // The process-wide object, or null when none is loaded.
    static aLibraryApp* Instance();
    static void SetInstance(aLibraryApp* app);

private:
    plat::String basePredefined_;  // the translator's predefined symbols at load
    int32_t startupDepth_ = 0;     // xmivSetAppXMIV calls running, one inside another
};
