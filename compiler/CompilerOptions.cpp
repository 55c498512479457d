/*
 * Turns command-line and argument-set texts into the compiler's options for one conversion run.
 * ProcessArgSet parses a text first as a command line naming argument files, which it reads and
 * follows in a loop, and otherwise as an argument set, which AcceptArgSet unpacks into the fields,
 * the log choice and the set's file list. Further argument files wait in the queue until
 * NextArgSet turns each back into command-line text. RunEditor feeds the editor's text to
 * ProcessArgSet, which can open the editor again.
 */
#include "compiler/CompilerOptions.h"

#include "compiler/CompilerApp.h"
#include "foundation/TextFile.h"
#include "platform/Chars.h"
#include "platform/File.h"

namespace {

// The values of a result entry (after its keyword).
std::vector<plat::String> ValuesOf(qelArgEntry entry) {
    // An entry is a null-ended array of strings with the keyword first: {"SRC_FILES=", "a.x",
    // "b.x", null} gives a.x and b.x, and an absent group gives none.
    std::vector<plat::String> values;
    if (entry == nullptr || entry[0] == nullptr) return values;
    for (int i = 1; entry[i] != nullptr; ++i) values.emplace_back(entry[i]);
    return values;
}

plat::String KeywordOf(qelArgEntry entry) {
    return entry != nullptr && entry[0] != nullptr ? plat::String(entry[0]) : plat::String();
}

// The error lines of a parser, each followed by CR LF.
plat::String ErrorLines(qelStringList& errors) {
    plat::String text;
    for (int32_t i = 0; i < errors.GetCount(); ++i) {
        text += errors.GetText(i);
        text += u"\r\n";
    }
    return text;
}

qelFilePath Absolute(const plat::String& path) { return qelFilePath(path).GetFullPath(); }

}  // namespace

aCompilerOptions::aCompilerOptions(aCompilerApp& app) : app_(app) {}

aCompilerOptions::~aCompilerOptions() = default;

// Reset comes first because each call reuses a parser; the result holds one entry per brace group
// of the syntax, in order.
qelArgEntry* aCompilerOptions::ParseText(qelNamedArgParser& parser, const plat::String& syntax,
                                         const plat::String& text) {
    parser.Reset();
    parser.flags |= qelArgParser::kRemoveComments;
    parser.syntax = syntax;
    parser.argumentText = text;
    return parser.Parse();
}

void aCompilerOptions::ReadStartMode(const plat::String& commandLine) {
    qelNamedArgParser parser;
    qelArgEntry* result = ParseText(parser, kCommandLineSyntax, commandLine);
    startMode = kStartNone;
    if (result == nullptr) return;
    const plat::String keyword = KeywordOf(result[2]);
    if (keyword == u"START") startMode = kStart;
    if (keyword == u"ABOUT") startMode = kAbout;
}

// Trimming applies only to a quoted value. "a b " with trim gives a b, while 'abc, which has no
// closing quote, keeps its quote and so is reported.
plat::String aCompilerOptions::UnquoteValue(const plat::String& value, bool trim) {
    plat::String result = value;
    const int n = value.GetLength();
    if (n > 0 && (value[0] == u'"' || value[0] == u'\'')) {
        if (n >= 2 && value[n - 1] == value[0]) result = value.Mid(1, n - 2);
        if (trim) result.TrimRight();
    }
    if (result.Find(u'"') >= 0 || result.Find(u'\'') >= 0) {
        app_.appErrorList.clear();
        app_.appErrorList.push_back(result);
        app_.ReportAppError(0x10000 - 20);
    }
    return result;
}

int aCompilerOptions::ProcessArgSet(const plat::String& firstText) {
    // An argument file that names the next one is followed in this loop, not
    // by a call per file: a chain of any length takes no more stack.
    plat::String text = firstText;
    for (;;) {
        // The current folder; none when it cannot be read (it was removed), and
        // the log then goes to its default place, never to the root folder.
        logBasePath = qelFilePath().GetFullPath();
        if (!logBasePath.IsEmpty()) logBasePath += u"/";

        qelNamedArgParser commandParser;
        qelArgEntry* command = ParseText(commandParser, kCommandLineSyntax, text);
        if (command != nullptr) {
            const std::vector<plat::String> paths = ValuesOf(command[0]);
            // A command line with no ARGS_PATH= values, such as START alone, opens the editor with
            // no argument file.
            if (paths.empty()) {
                argsPath = qelFilePath();
                return RunEditor() ? 0 : 2;
            }
            argsPath = UnquoteValue(paths[0], true);
            // Only ED_ARGS sets editorFlag; NO_ED_ARGS and a missing keyword both clear it.
            editorFlag = KeywordOf(command[1]).GetLength() > 0 && KeywordOf(command[1])[0] == u'E';
            if (!argsPath.Exists(1)) {
                app_.appErrorList.clear();
                app_.appErrorList.push_back(argsPath.Text());
                app_.ReportAppError(0x10000 - 10);
                return 1;
            }
            // Further files go in front of what is queued, in their order.
            for (size_t i = paths.size(); i-- > 1;) {
                const plat::String path = UnquoteValue(paths[i], true);
                queue.push_front((editorFlag ? plat::String(u"E") : plat::String(u" ")) + path);
            }
            plat::String fileText;
            // A file that cannot be read was reported; processing stops (the
            // previous set's text is not run again in its place), and the run
            // does not end as one without errors.
            if (!editor.ReadFile(fileText, argsPath.Text())) {
                app_.errorsSeen = true;
                return 1;
            }
            argumentText = fileText;
            if (editorFlag) {
                editor.SetText(argumentText);
                return RunEditor() ? 0 : 2;
            }
            // A file already seen this run ends the chain, so a file that names itself, directly
            // or through others, is read only once.
            if (!seen.insert(std::u16string(argsPath.Text().View())).second) return 0;
            text = argumentText;
            continue;
        }

        plat::String errorText =
            commandParser.GetUsage() + u"\r\n" + ErrorLines(commandParser.errorList);
        qelNamedArgParser setParser;
        qelArgEntry* set = ParseText(setParser, kArgSetSyntax, text);
        if (set != nullptr) return AcceptArgSet(set, text);

        // Only a log named by an earlier set needs the Desktop log here.
        if (!autoLog) logFilePath = app_.log.GetDesktopLogPath();
        errorText += u"\r\n";
        errorText += setParser.GetAllUsage();
        errorText += ErrorLines(setParser.errorList);
        app_.appErrorList.clear();
        // A set read from an argument file without the editor is reported with that file's path
        // first; otherwise the report carries the error text alone.
        if (!editorFlag && !argsPath.IsEmpty()) {
            app_.appErrorList.push_back(argsPath.Text());
            app_.appErrorList.push_back(errorText);
            app_.ReportAppError(0x10000 - 11);
        } else {
            app_.appErrorList.push_back(errorText);
            app_.ReportAppError(0x10000 - 12);
        }
        return 1;
    }
}

int aCompilerOptions::AcceptArgSet(qelArgEntry* result, const plat::String& text) {
    argumentText = text;

    // Group indices follow the braces of kArgSetSyntax: 0 mode, 1 CDIR, 2 INC_DIRS, 3 PPDEFS, 4
    // SRC_FILES, 5 OUT_FILE, 6 LIST_INCFILES, 7 QUIET_RUN, 8 exit message, 9 log. The LOG_FILE=
    // path is made absolute against the current folder at this point.
    if (KeywordOf(result[9]) == u"LOG_FILE=") {
        autoLog = false;
        const auto values = ValuesOf(result[9]);
        logFilePath = Absolute(UnquoteValue(values.empty() ? plat::String() : values[0], true));
    } else {
        autoLog = true;
    }

    badSyntaxOption = false;
    static const char16_t* const kModes[] = {u"BINARY", u"PACK", u"EXPACK",
                                             u"INSTR",  u"PPROC", u"SYNTAX"};
    const plat::String modeWord = KeywordOf(result[0]);
    // kModes[i] is mode i + 1, matching Mode: PACK at index 1 gives kPack, and a missing word
    // stays kBinary.
    mode = kBinary;
    for (int i = 0; i < 6; ++i)
        if (modeWord == kModes[i]) mode = i + 1;
    if (mode == kSyntax) {
        const auto values = ValuesOf(result[0]);
        const plat::String option = values.empty() ? plat::String() : values[0];
        if (!option.IsEmpty()) {
            // An option F: path names the warning filter: F: "w.txt" gives w.txt once F: is cut,
            // left space is trimmed and the quotes are removed. Any other option is kept for the
            // report.
            if (option.GetLength() >= 2 && option[0] == u'F' && option[1] == u':') {
                plat::String rest = option.Mid(2);
                rest.TrimLeft();
                warningFilterPath = UnquoteValue(rest, true);
            } else {
                badSyntaxOption = true;
                badSyntaxOptionText = option;
            }
        }
    }

    auto single = [&](int group) -> plat::String {
        const auto values = ValuesOf(result[group]);
        return values.empty() ? plat::String() : UnquoteValue(values[0], true);
    };
    cdirPath = single(1);
    incDirsPath = single(2);
    ppDefs = single(3);
    outFile = single(5);
    srcFiles.clear();
    for (const auto& v : ValuesOf(result[4])) srcFiles.push_back(UnquoteValue(v, true));

    listIncFiles = !KeywordOf(result[6]).IsEmpty();
    quietRun = !KeywordOf(result[7]).IsEmpty();
    noExitMsg = KeywordOf(result[8]) == u"NO_EXIT_MSG";

    if (!outFile.IsEmpty()) {
        logBasePath = outFile;
        // An OUT_FILE with no drive part is taken inside CDIR: CDIR /proj and OUT_FILE out/p.bin
        // give /proj/out/p.bin, and the log then goes in that file's folder.
        if (!cdirPath.IsEmpty() && outFile.GetDrive().IsEmpty()) {
            logBasePath = cdirPath;
            logBasePath.Append(outFile.Text());
        }
        logBasePath = logBasePath.GetFullPath();
    }

    if (!autoLog && (LogIsReadBySet() || qelTextFile::IsNoTextFile(logFilePath.Text()))) {
        // Never appended to: the Desktop log takes over until the next
        // accepted set, as for a log that cannot be created.
        const plat::String failing = logFilePath.Text();
        logFilePath = app_.log.GetDesktopLogPath();
        if (logFilePath.IsEmpty()) app_.log.disabled = true;
        app_.appErrorList.clear();
        app_.appErrorList.push_back(failing);
        app_.ReportAppError(0x10000 - 13);
    }

    // From here the log is checked against this set's files, not the last's.
    app_.setFilesRead = FilesReadBySet();
    app_.StartSetFilesRead();
    // The header record comes last, once setFilesRead holds this set's files and the log path is
    // settled.
    app_.WriteLogRecord(aLogRecord::kHeader, {argsPath.Text(), argumentText});
    return 0;
}

std::vector<plat::String> aCompilerOptions::FilesReadBySet() const {
    std::vector<plat::String> files;
    auto add = [&files](const qelFilePath& file) {
        if (!file.IsEmpty()) files.push_back(file.GetFullPath().Text());
    };
    // The set reads its sources and inclusion-directories file from its CDIR
    // folder when it names one.
    auto fromCdir = [&](const plat::String& name) {
        // Empty names and names starting with / are kept as they are; the others go under CDIR
        // when it is set.
        if (name.IsEmpty() || name[0] == u'/' || cdirPath.IsEmpty()) return qelFilePath(name);
        qelFilePath path = cdirPath;
        path.Append(name);
        return path;
    };
    for (const plat::String& source : srcFiles) add(fromCdir(source));
    add(argsPath);
    add(fromCdir(incDirsPath.Text()));
    return files;
}

bool aCompilerOptions::LogIsReadBySet() const {
    if (logFilePath.IsEmpty()) return false;
    const plat::String log = logFilePath.Text();
    for (const plat::String& file : FilesReadBySet())
        if (plat::IsSameFile(log, file)) return true;
    return false;
}

bool aCompilerOptions::NextArgSet(plat::String& text) {
    if (queue.empty()) return false;
    const plat::String entry = queue.front();
    queue.pop_front();
    const plat::String path = entry.Mid(1);
    // An entry "Ea.args" becomes ARGS_PATH="a.args" ED_ARGS, ready for ProcessArgSet.
    text = plat::String::Format(entry[0] == u'E' ? u"ARGS_PATH=\"%s\" ED_ARGS"
                                                 : u"ARGS_PATH=\"%s\" NO_ED_ARGS",
                                path);
    return true;
}

// Reopens the editor while processing answers 1, so an error leaves the user in the editor to
// correct the set. Process answers true unless ProcessArgSet gave 2; Close answers false, and any
// other result answers true with no set processed. Quit ends the program with 1 when errors were
// seen.
bool aCompilerOptions::RunEditor() {
    int a = 0;
    bool answer = true;
    do {
        const int r = editor.DoModal();
        if (r == aArgEdit::kProcess) {
            argumentText = editor.GetText();
            a = ProcessArgSet(argumentText);
            answer = a != 2;
        } else if (r == aArgEdit::kQuit) {
            throw aProcessExit{app_.errorsSeen ? 1 : 0};
        } else if (r == aArgEdit::kClose) {
            a = 0;
            answer = false;
        } else {
            a = 0;
            answer = true;
        }
    } while (a == 1);
    return answer;
}
