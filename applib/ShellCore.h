// The shell core: what every program of the system does around the engine.
//
// aShellApp owns the engine objects of a program (interpreter, translator,
// binary code reader) and performs the shared steps: the start-up checks
// (version record, language, version level, single instance), the engine
// paths (message texts, settings file), connecting the engine, the
// debugging switch, the settings file and the inclusion-directories file,
// the loader-script search, the script list and script running, and the
// text of a result code for the error reports.
//
// The programs differ only in their settings (aShellSettings: names,
// message texts, the rules that differ) and in where their messages go
// (LogMessage, OwnErrorText). The runner, the library and the compiler
// program each derive one class from aShellApp; none copies these steps.
//
// Contract:
//   - every step runs on the thread that made the object;
//   - RunScriptFile and RunListedScripts answer result codes; a file that
//     cannot be read raises qelFatalError (the caller's guarded entry
//     reports it);
//   - application errors travel as result codes with high word 0 and the
//     error number negated in the low word (AppErrorCode);
//   - debugging on fills the debug slot with the debug dialog, connects it
//     to the trace viewer and to the presenter that CreateDebugPresenter
//     gives (the terminal by default); while it is on, "_DEBUG" is among
//     the predefined symbols, once. Switching off while the dialog pauses
//     only aborts the script; the abort flag is cleared when the outermost
//     script returns, so the next one is not aborted too.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "applib/DebugPresenter.h"
#include "commands/AppInterpreter.h"
#include "engine/DebugDialog.h"
#include "engine/TraceViewer.h"
#include "engine/BinaryReader.h"
#include "engine/ResultCodes.h"
#include "engine/Translator.h"
#include "foundation/StringList.h"
#include "platform/String.h"

class aShellApp;

// The shell's engine subclasses.
class aRunInterpreter : public mivAppInterpreter {
public:
    explicit aRunInterpreter(aShellApp& shell) : shell_(shell) {}
    ~aRunInterpreter() override;
    // The loader's reason for a library a script could not load goes to
    // the shell's log.
    void LibraryNotLoaded(const plat::String& reason) override;
    // A script file that command 162 ran failed: the shell may report it.
    void ScriptFileFailed(const plat::String& path, mivResult result,
                          const mivCompileContext* compiler) override;
    // A script file that command 162 read: the shell notes it.
    void ScriptFileRead(const plat::String& path) override;

private:
    aShellApp& shell_;
};

// Inclusion errors of the translator go to the shell's log as well.
class aRunTranslator : public mivTranslator {
public:
    // The shell's error report names a missing inclusion file: the
    // translator does not show it first.
    explicit aRunTranslator(aShellApp& shell) : shell_(shell) { showMissingInclusion = false; }
    ~aRunTranslator() override;
    mivResult LoadInclusion(qelByteBuffer& output, const char16_t* name,
                            int32_t nameLength) override;

private:
    aShellApp& shell_;
};

class aRunBinaryReader : public mivBinaryReader {
public:
    ~aRunBinaryReader() override;
};

// A process-wide record of the version level; nothing reads it.
class aLevelSettings {
public:
    virtual ~aLevelSettings();
    // Stores the level; the value only when it is 0 (any other value
    // stores 0).
    void Set(int32_t level, int32_t value) noexcept;
    int32_t level = 0;
    int32_t value = 0;
    static aLevelSettings& Instance() noexcept;
};

// What makes one program's shell differ from another's.
struct aShellSettings {
    // Which start-up table of accepted systems applies.
    enum SystemTable { kLibraryTable, kProgramTable };

    plat::String applicationName;  // caption of every message box
    plat::String versionModule;    // version record read: "AppXMIV", or empty (the program)
    plat::String profileName;      // settings file beside the module; empty: "<program>.INI"
    plat::String lockName;         // single-instance lock
    SystemTable systemTable = kLibraryTable;
    // Start-up messages.
    plat::String versionMissing;  // version record missing or damaged
    plat::String wrongSystem;     // refused operating system
    plat::String alreadyRunning;  // another instance holds the lock
    plat::String cannotStart;     // the lock cannot be made
    // Inclusion-directories file messages; each "%s" takes the next of
    // (first, second): open (path, path), binary (path, path), not a
    // folder (line, path).
    plat::String incOpenFailed;
    plat::String incBinary;
    plat::String incNotFolder;
    // "APPXMIV" or "APP": the tag of "Application Error (%s:%ld)".
    plat::String errorTag;
    // Switching debugging on waits until no script runs (the library).
    bool debugWaitsForIdle = true;
    // The runner's rule for a single-quoted argument's final backslash.
    bool runnerArgumentRule = false;

    static aShellSettings Library();
    static aShellSettings Runner();
    // The inclusion-directories file messages of the programs, which name
    // the file by its command-line argument (INC_DIRS=...).
    void UseCommandLineInclusionTexts();
};

class aShellApp {
public:
    // Flag word bits.
    static constexpr uint32_t kNoLoader = 0x1;
    static constexpr uint32_t kDebug = 0x2;
    static constexpr uint32_t kExclusive = 0x4;
    static constexpr uint32_t kSilent = 0x8;
    static constexpr uint32_t kStarted = 0x80000000u;

    // Application errors as result codes.
    static constexpr mivResult AppErrorCode(int number) {
        return static_cast<mivResult>(0x10000 - number) & 0xFFFFu;
    }
    static constexpr mivResult kNoScriptFile = 0x0000FFEC;   // error 20
    static constexpr mivResult kInclusionError = 0x0000FFEB; // error 21
    static constexpr mivResult kNativeStackTooSmall = 0x0000FFEA;  // error 22
    // The least native stack that the levels of a run may use above the
    // interpreter's reserve; with less, no script starts.
    static constexpr uintptr_t kMinNativeStackRoom = 64 * 1024;
    // True when the calling thread's stack leaves less than that room above
    // the interpreter's reserve (kNativeStackTooSmall then says so).
    static bool NativeStackTooSmall();
    static constexpr mivResult kQuietStop = 0x8000FFFF;
    // The application error number of a code (0 when it is none).
    static int AppErrorNumber(mivResult code);

    explicit aShellApp(aShellSettings settings);
    virtual ~aShellApp();
    aShellApp(const aShellApp&) = delete;
    aShellApp& operator=(const aShellApp&) = delete;

    const aShellSettings& Settings() const { return settings_; }

    // ---- start-up ----
    // The version record's check: false after the message box.
    bool CheckVersionBlock();
    // Whether a file version (major.minor.third) runs on a system kind of
    // the Windows-version probe (-1, 0, 1..9).
    static bool SystemAccepted(aShellSettings::SystemTable table, uint16_t major, uint16_t minor,
                               uint16_t third, int kind);
    // True when the record's language is the code ("ena" without a record).
    bool CheckLanguage(const plat::String& code);
    // -1 takes the numbers from the record (3 and 0 without one). False
    // when the level is not 1.0, 2.0 or 3.0 (the numbers become 3 and 0).
    bool SetVersionLevel(int32_t major, int32_t minor);
    // exclusive: takes the lock (refused when held); otherwise refuses only
    // while another holds it. False after the message box.
    bool CheckSingleInstance(bool exclusive);
    // The message-texts path and the settings-file path from the module
    // folder (the running program's folder); the translator becomes the
    // interpreter's compiler.
    bool InitEnginePaths();
    // The translator and the binary reader run into the interpreter; a
    // blank and the extra predefined symbols are appended (each call
    // appends again).
    void ConnectEngine();
    // Debugging on or off.
    void SetDebug(bool on);
    bool IsDebugOn() const { return debugOn_; }
    // The debug dialog and trace viewer while debugging is on (null when off).
    mivDebugDialog* GetDebugDialog() { return debugDialog_.get(); }
    mivTraceViewer& GetTraceViewer() { return traceViewer_; }
    // The presenter debugging uses; by default the terminal, keys from
    // standard input and the debugger's output on standard error (the
    // script's own output stays alone on standard output).
    virtual std::unique_ptr<aDebugPresenter> CreateDebugPresenter();

    // ---- settings and inclusion folders ----
    // A value of the settings file ("" when missing or above 4096 units).
    plat::String GetSetting(const plat::String& section, const plat::String& key);
    // Reads the inclusion-directories file into the list; false (after the
    // messages went to LogMessage) when the scripts may not run.
    bool ReadInclusionDirectories();

    // ---- loader script and script list ----
    bool FindLoaderScript(plat::String& path);
    // The last folder that the loader search tries (empty: none): the
    // library's data folder, where the loader for hosts is installed.
    virtual plat::String InstalledLoaderFolder() const { return plat::String(); }
    // The file dialog of the loader search; empty when cancelled.
    plat::String ChooseLoaderScript();
    // Splits each script command line into name and argument.
    void AddScriptLine(const plat::String& line);
    void SetScriptList(const char16_t* const* lines);
    static plat::String UnquoteValue(const plat::String& text, bool trim);
    plat::String DecodeArgument(const plat::String& text) const;
    plat::String CompleteScriptName(const plat::String& name) const;
    mivResult RunListedScripts();
    // argument null: an empty text is pushed.
    mivResult RunScriptFile(const plat::String& path, const plat::String* argument);
    // Runs the loader script with the loader argument. When a script file
    // that the loader runs (command 162) fails and the loader ends with its
    // error, the report names that script's place, as it does for a listed
    // script.
    mivResult RunLoaderScript(const plat::String& path);
    // Command 162's report of a failed script file (see aRunInterpreter).
    void NoteScriptFileFailure(const plat::String& path, mivResult result,
                               const mivCompileContext* compiler);
    // A file read as script text during the run (an inclusion, a script
    // that command 162 ran): noted, by its full path, as the script files
    // run are.
    void NoteScriptFileRead(const plat::String& path);

    // ---- error texts ----
    // Steps 1 to 4 of the error report: the text of a result code (empty:
    // nothing to say). exitMark is set for EXIT_APP and ABORT, quiet for a
    // quiet stop.
    plat::String ErrorText(mivResult code, bool& exitMark, bool& quiet);
    // Where the last failing text script failed: " (file, line n)" text for
    // the report, empty when unknown.
    plat::String FailurePlace() const { return failurePlace_; }

    // ---- where messages go ----
    // A log line: "[%d/%m/%Y %H:%M:%S] " in local time, the text, "\r\n".
    static plat::String FormatLogLine(const plat::String& text);
    virtual void LogMessage(const plat::String& text) = 0;
    // The text of an own application error number; false: the general rule.
    virtual bool OwnErrorText(int number, plat::String& text);

    // ---- members the programs read and fill ----
    uint32_t flags = 0;
    int32_t versionMajor = 0;
    int32_t versionMinor = 0;
    plat::String incDirsPath;     // inclusion-directories file
    qelStringList incDirs;        // its folders
    plat::String settingsPath;    // the settings file
    plat::String loaderArgument;  // pushed before the loader script runs
    plat::String extraDefinitions;
    std::vector<plat::String> scriptNames;
    std::vector<plat::String> scriptArguments;
    std::vector<plat::String> filesWithoutCode;  // files that were no script
    // Every script file run, the loader included, when noted (a program's
    // one run notes them; a host's library, which runs scripts without end,
    // does not).
    bool noteScriptFiles = false;
    std::vector<plat::String> scriptFilesRun;
    plat::String lastScriptFile;  // the script file run last (always kept)
    // True when the path names a file this run reads as a script or setting
    // (a script file run or listed, an inclusion or a script of command 162
    // where noted, the loader's argument, the inclusion-directories file): a
    // log never appends to one.
    bool ReadsFile(const plat::String& path) const;
    // The files ReadsFile compares with, by the names the run uses (empty
    // names left out).
    std::vector<plat::String> FilesRead() const;
    // True when the path names one of the files (the same file, by any name).
    static bool IsOneOf(const plat::String& path, const std::vector<plat::String>& files);

    aRunInterpreter& Interpreter() { return *interpreter_; }
    aRunTranslator& Translator() { return *translator_; }
    aRunBinaryReader& BinaryReader() { return *reader_; }

    // Message box with the application name as caption.
    int ShowBox(const plat::String& text, uint32_t style);

protected:
    mivResult RunScriptFileInner(const plat::String& path, const plat::String* argument);
    // The place that the error report of a failed compilation of path
    // names: the file and line of the translator's last error (when it is
    // this result's) and, for a missing or unusable inclusion file, the
    // translator's inclusion message.
    void SetCompileFailurePlace(const mivTranslator& translator, mivResult result,
                                const plat::String& path);
    static plat::String CompileFailurePlace(const mivTranslator& translator, mivResult result,
                                            const plat::String& path);
    // The place of a failed inclusion that the report names: the file and
    // line of its "::include", then the message that names the inclusion.
    void SetInclusionFailurePlace(const plat::String& file, int32_t line,
                                  const plat::String& message);
    void ClearFailurePlace() { failurePlace_.Empty(); }
    // Releases every setting (the library's release).
    void ClearSettings();

private:
    aShellSettings settings_;
    bool debugOn_ = false;
    plat::String failurePlace_;
    // While the loader runs: the place and result of the last script file
    // that it ran and that failed (the outermost, as the last to end).
    bool loaderRunning_ = false;
    plat::String loadedScriptPlace_;
    mivResult loadedScriptResult_ = 0;
    std::unique_ptr<aRunInterpreter> interpreter_;
    std::unique_ptr<aRunTranslator> translator_;
    std::unique_ptr<aRunBinaryReader> reader_;
    mivTraceViewer traceViewer_;
    std::unique_ptr<aDebugPresenter> debugPresenter_;
    std::unique_ptr<mivDebugDialog> debugDialog_;
};

// The message-box styles of the shells.
namespace aBoxStyle {
constexpr uint32_t kError = 0x42010;
constexpr uint32_t kInformation = 0x42040;
constexpr uint32_t kQuestion = 0x42024;
constexpr uint32_t kWarning = 0x42030;
}  // namespace aBoxStyle

// Loads the two string tables (1000 languages, 1001 Windows versions) into
// the foundation's lookup tables.
void aLoadStringTables();
// Registers the version record of a module (the empty name: the program).
void aRegisterVersionRecord(const plat::String& module, const plat::String& description,
                            const plat::String& internalName);
