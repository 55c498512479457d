// aCompilerOptions: the compiler's keyword-argument processor.
//
// The command line follows a short syntax that names argument files and a
// start mode; argument sets follow the long syntax below, on the command
// line itself, in argument files (ARGS_PATH=) or typed into the editor.
// ProcessArgSet turns one text into the options of one conversion run:
//   0  an argument set was accepted: run the conversion driver;
//   1  an error was reported: stop processing argument sets;
//   2  nothing to run: go on with the next queued set.
// Argument files named by ARGS_PATH= are queued in front of what is
// already queued; a file processed without the editor is read only once
// per run (the seen list), so a file naming itself ends.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_set>
#include <vector>

#include "compiler/ArgEdit.h"
#include "foundation/ArgParser.h"
#include "foundation/ByteBuffer.h"
#include "foundation/FilePath.h"
#include "platform/String.h"

class aCompilerApp;

class aCompilerOptions {
public:
    static constexpr const char16_t* kCommandLineSyntax =
        u"{/ARGS_PATH=(#fpth,?)}{ED_ARGS/NO_ED_ARGS}{/START/ABOUT}";
    static constexpr const char16_t* kArgSetSyntax =
        u"{BINARY/PACK/EXPACK/INSTR/PPROC/SYNTAX($``F: warn-filt-path)}{/CDIR=(#dir-path)}"
        u"{/INC_DIRS=(#incl-dir-file)}{/PPDEFS=(#pp-defs)}{//SRC_FILES=(#src-file-path,?)}"
        u"{/OUT_FILE=(#out-file-path)}{/LIST_INCFILES}{/QUIET_RUN}{EXIT_MSG/NO_EXIT_MSG}"
        u"{AUTO_LOG/LOG_FILE=(#fpath)}";

    // Modes.
    enum Mode : int32_t { kNone = 0, kBinary = 1, kPack, kExpack, kInstr, kPproc, kSyntax };
    // Start modes.
    enum StartMode : int32_t { kStartNone = 0, kStart = 1, kAbout = 2 };

    explicit aCompilerOptions(aCompilerApp& app);
    virtual ~aCompilerOptions();

    void ReadStartMode(const plat::String& commandLine);
    int ProcessArgSet(const plat::String& text);
    bool NextArgSet(plat::String& text);
    bool RunEditor();
    // Removes one pair of enclosing quotes (and, with trim, trailing white
    // space); a quote left anywhere is application error 20, which ends the
    // program.
    plat::String UnquoteValue(const plat::String& value, bool trim);

    // The parse of a text against a syntax with comment blocks removed;
    // null when refused (errors in the parser).
    static qelArgEntry* ParseText(qelNamedArgParser& parser, const plat::String& syntax,
                                  const plat::String& text);

    plat::String rawCommandLine;
    plat::String argumentText;
    aArgEdit editor;
    std::deque<plat::String> queue;       // "E" or " " + path
    std::unordered_set<std::u16string> seen;  // files processed without the editor
    qelFilePath argsPath;
    qelFilePath logBasePath;
    int32_t mode = kNone;
    qelFilePath cdirPath;
    qelFilePath incDirsPath;
    plat::String ppDefs;
    std::vector<plat::String> srcFiles;
    qelFilePath outFile;
    bool listIncFiles = false;
    bool quietRun = false;
    bool noExitMsg = false;
    qelFilePath warningFilterPath;
    bool autoLog = true;
    qelFilePath logFilePath;
    bool editorFlag = true;
    int32_t startMode = kStartNone;
    bool badSyntaxOption = false;
    plat::String badSyntaxOptionText;

    // The full paths of the files the set reads besides its inclusions: its
    // sources and inclusion-directories file (from its CDIR folder when it
    // names one) and its argument file. Taken in the folder the set was
    // named in, before CDIR is made current.
    std::vector<plat::String> FilesReadBySet() const;

private:
    int AcceptArgSet(qelArgEntry* result, const plat::String& text);
    // True when the LOG_FILE= file is one the set reads (FilesReadBySet).
    bool LogIsReadBySet() const;
    aCompilerApp& app_;
};
