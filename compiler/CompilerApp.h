// aCompilerApp: the XMIVCompiler program's one application object. Run does
// the whole run: start-up checks, start mode (main dialog, about box), the
// argument sets of the command line and argument files with one conversion
// per set, application-error reports and the end-of-run report. Nothing
// executes scripts: the translator runs with execution off and compiled
// code is decoded with the run flag off.
//
// The program ends in one place (Run returns the exit status): 0 when no
// error was reported or logged during the run, 1 otherwise. Places where
// the program ends at once (the editor's Quit, application error 20, a log
// that cannot be appended to) unwind to Run through aProcessExit.
//
// Conversion (ConvertArgSet): each source of SRC_FILES is read, classified
// (text or compiled code, unpacked and converted to UTF-16 as needed) and
// converted in the set's mode; outputs are named after OUT_FILE (folder,
// name with "*" for the source's base name, extension, "?" for none; a name
// without "*" combines all sources into one output) and written by safe
// save. An output path equal to one of the set's sources is refused with
// an error record before anything is written.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "applib/ShellCore.h"
#include "compiler/CompilerLog.h"
#include "compiler/CompilerOptions.h"
#include "compiler/CompilerTranslator.h"
#include "engine/ResultCodes.h"
#include "engine/SourceFile.h"
#include "foundation/FilePath.h"
#include "foundation/StringList.h"
#include "platform/String.h"

// Unwinds to aCompilerApp::Run, which ends the program with the status.
struct aProcessExit {
    int status;
};

// Log record kinds.
namespace aLogRecord {
inline constexpr int kHeader = 1;         // variant 97 (argument file) or 98
inline constexpr int kArgFileSave = 2;
inline constexpr int kModeHeading = 10;   // 10..15 by mode
inline constexpr int kInput = 20;
inline constexpr int kOutput = 21;
inline constexpr int kInclusion = 22;
inline constexpr int kBanner = 28;
inline constexpr int kCurrentFolder = 29;
inline constexpr int kSuccess = 30;
inline constexpr int kSyntaxFailure = 40;
inline constexpr int kNoIncDirsFile = 60;
inline constexpr int kIncDirsNamesFile = 61;
inline constexpr int kNoSource = 62;
inline constexpr int kBadCdir = 63;
inline constexpr int kBadWarningFilter = 64;
inline constexpr int kBadSyntaxOption = 65;
inline constexpr int kBinaryIncDirs = 66;
inline constexpr int kOutputIsSource = 67;     // refused output path
inline constexpr int kNotAScript = 68;         // source neither text nor compiled code
inline constexpr int kNameNotStorable = 69;    // a name compiled code cannot hold
inline constexpr int kOutputNotWritten = 70;   // an output that could not be written
inline constexpr int kInclusionNotLoaded = 71;  // a missing or unusable inclusion file
inline constexpr int kOutputIsLog = 72;        // refused output path: the compilation log
inline constexpr int kOutputIsSetFile = 73;    // refused output path: an argument or folder-list file
inline constexpr int kOutputOfEarlierSource = 74;  // refused output path: an earlier source's output
}  // namespace aLogRecord

class aCompilerApp : public aShellApp {
public:
    static constexpr const char16_t* kAppName = u"XMIV Compiler";
    // The driver's "already logged" code and the quiet stop.
    static constexpr mivResult kLogged = 0x8000FFFEu;
    static constexpr mivResult kQuietStop = 0x8000FFFFu;
    static constexpr mivResult kGeneralError = 0x00030008u;

    aCompilerApp();
    ~aCompilerApp() override;
    aCompilerApp(const aCompilerApp&) = delete;
    aCompilerApp& operator=(const aCompilerApp&) = delete;

    // The whole run for a command line (the program's arguments joined by
    // blanks). Returns the exit status.
    int Run(const plat::String& commandLine);

    // The shell settings of the compiler program.
    static aShellSettings ShellSettings();
    // Registers the program's version record (file version 2.0.6).
    static void RegisterVersionRecord();

    // ---- start-up (the checks themselves are the shell core's) ----
    // -1 takes the numbers from the version record; false unless the level
    // is 2.0 (the numbers then become 2 and 0).
    bool SetVersionLevel(int32_t level, int32_t subLevel);
    // 2 ABOUT, 1 START, 0 none: answers 1 when the run goes on.
    int RunStartMode(int32_t startMode);
    void ShowAbout(bool withCancel, int* result = nullptr);
    // The identification line of the main dialog ("XMIVCompiler 2-0-6 ena").
    plat::String Identification();

    // ---- argument sets ----
    mivResult RunArgSets(const plat::String& commandLine);

    // ---- reports and log ----
    int ReportAppError(mivResult code);
    void ReportEndOfRun();
    // Writes a log record of a kind with its arguments (texts and numbers
    // in the order the record's text takes them).
    void WriteLogRecord(int kind, const std::vector<plat::String>& texts = {},
                        const std::vector<int32_t>& numbers = {});
    // Echoes a text to the console unless QUIET_RUN.
    void Echo(const plat::String& text);
    // Writes a text to standard output. The first failure (the reader has
    // gone) is reported and makes the run one with errors; nothing more is
    // written to standard output then.
    void WriteConsole(const plat::String& text);
    // The shell core's messages (inclusion-directories file): error records.
    void LogMessage(const plat::String& text) override;
    // The texts of the compiler's own application errors (10 to 14, 20),
    // from the strings on the application-error list.
    bool OwnErrorText(int number, plat::String& text) override;

    // ---- conversion ----
    mivResult ConvertArgSet();
    int NextSource(qelFilePath& sourcePath, qelFilePath& outputPath, bool& combine, int index);
    void ReadSource(mivSourceFile& buffer, const qelFilePath& path);
    int DetectSourceKind(mivSourceFile& buffer);
    mivResult ConvertSource(int32_t mode, mivSourceFile& output, mivSourceFile& source);
    bool PackOutput(mivSourceFile& buffer, bool whole);
    void WriteOutput(mivSourceFile& buffer, const qelFilePath& path);
    // WriteOutput; a write that fails is an error record naming the output
    // and the cause (written to the log at once), and its fatal error then
    // goes on and ends the run.
    void WriteOutputLogged(mivSourceFile& buffer, const qelFilePath& path);
    // Compiles the source text into output; the source's text is freed on
    // the way (once the translator has its copy).
    mivResult CompileToBinary(mivSourceFile& output, mivSourceFile& source);
    mivResult DecodeToText(mivSourceFile& output, mivSourceFile& source);
    mivResult PreprocessSource(mivSourceFile& output, mivSourceFile& source, bool withDefinitions);
    mivResult CheckSyntax(mivSourceFile& source);
    // A missing or unusable inclusion file: the error report of the result
    // names the file and the line that includes it.
    void NoteInclusionFailure(aCompilerTranslator& translator, mivResult result);
    // The same report for a missing inclusion file met while expanding the
    // inclusions of a source text (NO_INCL_FILE).
    void NoteMissingInclusion(const mivSourceFile::MissingInclusion& missing);
    static void MoveBuffer(mivSourceFile& target, mivSourceFile& from);
    bool ReadInclusionDirs();
    void LogInclusionFiles();

    // The default output extension of a mode for a source path.
    static plat::String DefaultExtension(int32_t mode, const qelFilePath& source);

    // ---- state (the inclusion folders are the shell core's incDirs) ----
    int32_t versionLevel = 2;
    int32_t versionSubLevel = 0;
    std::vector<plat::String> appErrorList;
    mivInclusionTable inclusionTable;
    aCompilerOptions options;
    aCompilerLog log;
    qelFilePath currentSourcePath;
    // The files the current set reads (its sources, argument file and
    // inclusion-directories file) as full paths, and whether the path names
    // one of them or the compilation log (through any name).
    std::vector<plat::String> setFilesRead;
    bool IsReadBySetOrLog(const plat::String& path);
    // True when path names a file of setFilesRead (through any name) or an
    // inclusion file that the set's conversions have read so far: the log
    // is never appended to one of them.
    bool IsReadBySetSoFar(const qelFilePath& path);
    // Starts the index below for a set.
    void StartSetFilesRead();
    // Adds the full paths of the inclusion table's files, found as the
    // conversion found them (the current folder, then the inclusion folders).
    void NoteInclusionsRead(std::vector<plat::String>& read);
    // IsReadBySetSoFar's index: the full paths of setFilesRead, and the
    // identities on disk of those files and of the inclusion files read
    // (noted by the translators as they find them, aInclusionNotes).
    std::unordered_set<std::u16string> setReadPaths;
    std::set<std::pair<uint64_t, uint64_t>> setReadIdentities;
    // An error was reported or logged: the exit status is 1.
    bool errorsSeen = false;
    // Standard output failed once: nothing more is written there.
    bool consoleFailed = false;
    // What the syntax checker answered for the last source: counts.
    int32_t syntaxErrors = 0;
    int32_t syntaxWarnings = 0;
};

// The process-wide pointers: the application object and its parts (null
// while none exists).
aCompilerApp* aTheCompilerApp();

// The call point of the syntax checker (compiler/SyntaxCheckCall.cpp):
// checks one source text and answers 0 when it passed, else non-zero,
// with the counts of errors and warnings found and the files it included.
struct aSyntaxCheckRequest {
    aCompilerApp& app;
    const char16_t* text;                // the source text (UTF-16, zero-terminated)
    const qelFilePath& sourcePath;       // full path of the source
    const plat::String& ppDefs;          // PPDEFS names
    qelStringList& inclusionDirs;        // inclusion folders
    const qelFilePath& warningFilterPath;
    mivInclusionTable& inclusions;       // out: the files included
    int32_t errors = 0;                  // out
    int32_t warnings = 0;                // out
    plat::String inclusionMessage;       // out: a missing or unusable inclusion file
};
mivResult aRunSyntaxCheck(aSyntaxCheckRequest& request);
