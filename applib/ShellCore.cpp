// The shared steps of the shells (see ShellCore.h).
#include "applib/ShellCore.h"

#include <algorithm>
#include <string>
#include <utility>

#include "commands/FileCommands.h"
#include "engine/SourceFile.h"
#include "engine/VersionLevel.h"
#include "foundation/FatalError.h"
#include "foundation/FilePath.h"
#include "foundation/TextFile.h"
#include "foundation/Utilities.h"
#include "foundation/VersionInfo.h"
#include "platform/Chars.h"
#include "platform/Clock.h"
#include "platform/FileDialog.h"
#include "platform/FixedName.h"
#include "platform/IniFile.h"
#include "platform/InstanceLock.h"
#include "platform/MessageBox.h"
#include "platform/MessageTexts.h"
#include "platform/NativeStack.h"
#include "platform/Program.h"

// ------------------------------------------------------------ engine parts

aRunInterpreter::~aRunInterpreter() = default;

void aRunInterpreter::LibraryNotLoaded(const plat::String& reason) {
    // The interpreter's report that a library could not be loaded goes to the shell's log with the
    // reason appended.
    shell_.LogMessage(plat::String(u"Library not loaded: ") + reason);
}
void aRunInterpreter::ScriptFileFailed(const plat::String& path, mivResult result,
                                       const mivCompileContext* compiler) {
    // Passes the failed file and its compiler on, so that a loader run can name the script that
    // failed rather than itself.
    shell_.NoteScriptFileFailure(path, result, compiler);
}
void aRunInterpreter::ScriptFileRead(const plat::String& path) { shell_.NoteScriptFileRead(path); }
aRunBinaryReader::~aRunBinaryReader() = default;
aRunTranslator::~aRunTranslator() = default;

mivResult aRunTranslator::LoadInclusion(qelByteBuffer& output, const char16_t* name,
                                        int32_t nameLength) {
    // The base class does the loading; this override only adds logging and, when noting is on,
    // records which file was read.
    const mivResult result = mivTranslator::LoadInclusion(output, name, nameLength);
    // A missing or unusable inclusion file writes the translator's inclusion message to the log,
    // whatever noting is set to.
    if (result == mivRC::NO_INCL_FILE || result == mivRC::BAD_INCL_FILE)
        shell_.LogMessage(inclusionMessage);
    if (result == 0 && shell_.noteScriptFiles) {
        // The file read, found again as the translator found it.
        class Finder : public mivSourceFile {
        public:
            using mivSourceFile::FindInclusionPath;
        } finder;
        // The finder searches the same directories the translator was given, so it resolves the
        // name to the file the translator actually used.
        finder.inclusionDirectories.CopyAll(inclusionDirectories);
        // A null name counts as empty, and a negative length means the name is zero-terminated, so
        // its length is measured.
        const int32_t length = name == nullptr ? 0
                               : nameLength < 0
                                   ? static_cast<int32_t>(std::char_traits<char16_t>::length(name))
                                   : nameLength;
        const qelFilePath found = finder.FindInclusionPath(plat::String(name, length));
        // An empty result means the name could not be resolved again; nothing is noted then.
        if (!found.IsEmpty()) shell_.NoteScriptFileRead(found.Text());
    }
    return result;
}

aLevelSettings::~aLevelSettings() = default;

// The level is stored as given.
void aLevelSettings::Set(int32_t newLevel, int32_t newValue) noexcept {
    level = newLevel;
    // Only 0 is ever stored: a value of 0 stays, any other becomes 0.
    (void)newValue;
    value = 0;
}

aLevelSettings& aLevelSettings::Instance() noexcept {
    // One instance for the whole process, created on first use; SetVersionLevel writes to it.
    static aLevelSettings settings;
    return settings;
}

// ----------------------------------------------------------------- settings

aShellSettings aShellSettings::Library() {
    aShellSettings s;
    s.applicationName = u"AppXMIV";
    s.versionModule = u"AppXMIV";
    s.profileName = u"RunXMIV.ini";
    s.lockName = u"APPXMIV";
    // The table decides which version rule SystemAccepted applies.
    s.systemTable = kLibraryTable;
    s.versionMissing =
        u"The version information block of the XMIV for Applications program (AppXMIV.dll) is "
        u"missing or damaged. The program will not be loaded.";
    s.wrongSystem =
        u"The XMIV for Applications program (AppXMIV.dll) cannot run with the current operating "
        u"system.";
    s.alreadyRunning = u"The XMIV for Applications program (AppXMIV.dll) is already running.";
    s.cannotStart =
        u"The XMIV for Applications program (AppXMIV.dll) cannot be started. Reason unknown. Try "
        u"again after closing other applications.";
    // The %s in these texts is filled with the inclusion file path by ReadInclusionDirectories.
    s.incOpenFailed = u"Cannot open the specified inclusion directories file (%s).";
    s.incBinary =
        u"The inclusion directories file (%s) appears to be a binary file (it should be a text "
        u"file).";
    s.incNotFolder =
        u"The file path (%s) specified inside the inclusion directories file (%s) is not a "
        u"directory path specification.";
    s.errorTag = u"APPXMIV";
    // With this set, SetDebug does not switch debugging on while a script is running.
    s.debugWaitsForIdle = true;
    // False: in DecodeArgument, a trailing backslash in a single-quoted argument drops the last
    // character in every case.
    s.runnerArgumentRule = false;
    return s;
}

void aShellSettings::UseCommandLineInclusionTexts() {
    // Each text takes the inclusion file path twice: once as the file and once as the value given
    // on the command line.
    incOpenFailed =
        u"Cannot open the inclusion directories file (%s) specified on the command line "
        u"(INC_DIRS=%s).";
    incBinary =
        u"The inclusion directories file (%s) specified on the command line (INC_DIRS=%s) appears "
        u"to be a binary file (it should be a text file).";
    incNotFolder =
        u"The file path (%s) specified inside the inclusion directories file (INC_DIRS=%s) is not "
        u"a directory path specification.";
}

aShellSettings aShellSettings::Runner() {
    aShellSettings s;
    s.applicationName = u"RunXMIV";
    // Empty, so version reads pass a null module.
    s.versionModule = plat::String();
    // Empty: the program's own file name with ".INI".
    s.profileName = plat::String();
    s.lockName = u"RUNXMIV";
    s.systemTable = kProgramTable;
    s.versionMissing =
        u"The version information block of the Run XMIV Scripts program (RunXMIV.exe) is missing "
        u"or damaged. The program will not be started.";
    s.wrongSystem =
        u"The Run XMIV Scripts program (RunXMIV.exe) cannot run with the current operating system.";
    s.alreadyRunning = u"The Run XMIV Scripts program (RunXMIV.exe) has already been started.";
    s.cannotStart =
        u"The Run XMIV Scripts program (RunXMIV.exe) cannot be started. Reason unknown. Try again "
        u"after closing other applications.";
    // The runner's inclusion errors refer to the command line setting.
    s.UseCommandLineInclusionTexts();
    s.errorTag = u"APP";
    s.debugWaitsForIdle = false;
    // True: the last character goes only when blanks follow the backslash.
    s.runnerArgumentRule = true;
    return s;
}

// -------------------------------------------------------------- the shell

int aShellApp::AppErrorNumber(mivResult code) {
    // Any bit set in the upper half gives 0. Otherwise the low half is read as a signed 16-bit
    // value, and only a negative value is an application error number. For example, 0x0000FFEC
    // gives -20, so 20 is returned, while 0x00000005 gives 0.
    if ((code & 0xFFFF0000u) != 0) return 0;
    const int16_t low = static_cast<int16_t>(code & 0xFFFFu);
    return low < 0 ? -low : 0;
}

aShellApp::aShellApp(aShellSettings settings)
    : settings_(std::move(settings)),
      interpreter_(std::make_unique<aRunInterpreter>(*this)),
      translator_(std::make_unique<aRunTranslator>(*this)),
      reader_(std::make_unique<aRunBinaryReader>()) {
    // Set again in ReadInclusionDirectories before the file is loaded.
    incDirs.tokenMode = true;
}

aShellApp::~aShellApp() {
    // The global debug slot is cleared only if it still points at this shell's dialog.
    if (mivDebugSlot == debugDialog_.get()) mivDebugSlot = nullptr;
    // Debug parts are torn down in the same order SetDebug uses when debugging is switched off.
    if (debugPresenter_) debugPresenter_->Close();
    traceViewer_.SetView(nullptr);
    debugDialog_.reset();
    debugPresenter_.reset();
    // The translator and the reader point at the interpreter: they go first.
    reader_.reset();
    translator_.reset();
    interpreter_.reset();
}

int aShellApp::ShowBox(const plat::String& text, uint32_t style) {
    return plat::ShowMessageBox(text, settings_.applicationName, style);
}

bool aShellApp::SystemAccepted(aShellSettings::SystemTable table, uint16_t major, uint16_t minor,
                               uint16_t third, int kind) {
    if (table == aShellSettings::kLibraryTable) {
        // In the library table, a file version 1.0.6 to 3.0.6 needs kind 0 or at least 6. Any
        // other version is accepted.
        if (third == 6 && minor == 0 && major >= 1 && major <= 3) return kind == 0 || kind >= 6;
        return true;
    }
    // In the program table, 1.0.3 needs kind 0 or at least 3, and 2.0.6 or 3.0.6 needs kind 0 or
    // at least 6. Everything else passes.
    if (major == 1 && minor == 0 && third == 3) return kind == 0 || kind >= 3;
    if ((major == 2 || major == 3) && minor == 0 && third == 6) return kind == 0 || kind >= 6;
    return true;
}

bool aShellApp::CheckVersionBlock() {
    qelVersionInfo info;
    const char16_t* module =
        settings_.versionModule.IsEmpty() ? nullptr : settings_.versionModule.c_str();
    const int kind = qelUtilities::GetWindowsVersion();
    // The system kind is stored before the version block is read, so it is set even when the check
    // fails.
    qelPackSettings::Instance().windowsVersion = kind;
    // The version block counts as valid only when the read succeeds and the fixed part was read.
    if (info.Read(module) != 0 || (info.flags & qelVersionInfo::kFixedRead) == 0) {
        ShowBox(settings_.versionMissing, aBoxStyle::kError);
        return false;
    }
    if (!SystemAccepted(settings_.systemTable, info.fileVersion[0], info.fileVersion[1],
                        info.fileVersion[2], kind)) {
        ShowBox(settings_.wrongSystem, aBoxStyle::kError);
        return false;
    }
    return true;
}

bool aShellApp::CheckLanguage(const plat::String& code) {
    // The locale is the system's own (no process locale is ever set): only
    // the check remains.
    qelVersionInfo info;
    const char16_t* module =
        settings_.versionModule.IsEmpty() ? nullptr : settings_.versionModule.c_str();
    // With a readable version block, the build's language code must match exactly. Without one,
    // only "ena" is accepted.
    if (info.Read(module) == 0 && (info.flags & qelVersionInfo::kFixedRead) != 0)
        return info.buildLanguageCode == code;
    return code == u"ena";
}

bool aShellApp::SetVersionLevel(int32_t major, int32_t minor) {
    // A value of -1 takes that part from the file version, or from 3.0 when the block cannot be
    // read.
    if (major == -1 || minor == -1) {
        qelVersionInfo info;
        const char16_t* module =
            settings_.versionModule.IsEmpty() ? nullptr : settings_.versionModule.c_str();
        if (info.Read(module) == 0 && (info.flags & qelVersionInfo::kFixedRead) != 0) {
            if (major == -1) major = info.fileVersion[0];
            if (minor == -1) minor = info.fileVersion[1];
        } else {
            if (major == -1) major = 3;
            if (minor == -1) minor = 0;
        }
    }
    versionMajor = major;
    versionMinor = minor;
    // The minor version goes in the upper half and the major in the lower half. For example, major
    // 2 and minor 0 give 2. Major 1 and minor 1 give 65537, which matches no level, so the shell
    // falls back to 3.0 and returns false.
    const uint32_t d = static_cast<uint32_t>(minor) * 65536u + (static_cast<uint32_t>(major) & 0xFFFFu);
    if (d == 1) {
        qelPackSettings::Instance().Set(2, 0);
        mivTheVersionLevel.Set(1, 0);
        aLevelSettings::Instance().Set(1, 0);
        return true;
    }
    if (d == 2) {
        qelPackSettings::Instance().Set(2, 0);
        mivTheVersionLevel.Set(2, 0);
        aLevelSettings::Instance().Set(2, 0);
        return true;
    }
    bool ok = true;
    if (d != 3) {
        versionMajor = 3;
        versionMinor = 0;
        ok = false;
    }
    // Level 3 and every unknown pair share these settings. The only difference is the returned
    // value.
    qelPackSettings::Instance().Set(2, 1);
    mivTheVersionLevel.Set(3, 0);
    aLevelSettings::Instance().Set(3, 0);
    return ok;
}

bool aShellApp::CheckSingleInstance(bool exclusive) {
    // An exclusive start takes the lock. A non-exclusive one only checks that no other process
    // holds it.
    if (exclusive) {
        plat::String problem;
        switch (plat::AcquireInstanceLock(settings_.lockName, &problem)) {
        case plat::InstanceLockResult::kAcquired: return true;
        case plat::InstanceLockResult::kHeldElsewhere:
            ShowBox(settings_.alreadyRunning, aBoxStyle::kError);
            return false;
        case plat::InstanceLockResult::kFailed:
            // The folders tried and why none served follow the text.
            ShowBox(problem.IsEmpty() ? settings_.cannotStart
                                      : settings_.cannotStart + u"\r\n\r\n" + problem,
                    aBoxStyle::kError);
            return false;
        }
    }
    if (plat::IsInstanceLockHeld(settings_.lockName)) {
        ShowBox(settings_.alreadyRunning, aBoxStyle::kError);
        return false;
    }
    return true;
}

bool aShellApp::InitEnginePaths() {
    qelFilePath folder;
    // With no module folder, neither the message file path nor settingsPath is set.
    folder.SetToModuleFolder();
    if (!folder.IsEmpty()) {
        qelFilePath texts(folder);
        // The message texts are expected in a System folder beside the module's folder.
        texts.Append(u"../System");
        texts.Append(plat::kMessageTextsFileName);
        qelFatalError::SetMessageLibraryPath(texts);
        qelFilePath profile(folder);
        profile.Append(settings_.profileName.IsEmpty()
                           ? qelFilePath(plat::ProgramPath()).GetBaseName() + u".INI"
                           : settings_.profileName);
        settingsPath = profile;
    }
    // The interpreter is given the translator as its compiler here. ConnectEngine later links the
    // translator and reader back to the interpreter.
    interpreter_->SetCompiler(translator_.get());
    return true;
}

void aShellApp::ConnectEngine() {
    translator_->SetInterpreter(interpreter_.get());
    reader_->SetInterpreter(interpreter_.get());
    // Each call appends a space and the extra definitions again, so this is meant to run once per
    // setup.
    translator_->predefinedNames.Text() += u" ";
    translator_->predefinedNames.Text() += extraDefinitions;
}

void aShellApp::SetDebug(bool on) {
    qelFieldString& names = translator_->predefinedNames;
    if (on) {
        if (debugOn_) return;
        // The library switches on only between scripts.
        if (settings_.debugWaitsForIdle && interpreter_->GetSourceIndex() != -1) return;
        // _DEBUG becomes a predefined name for every script compiled while debugging is on.
        names.Text() += u" _DEBUG";
        debugOn_ = true;
        debugDialog_ = std::make_unique<mivDebugDialog>();
        debugPresenter_ = CreateDebugPresenter();
        traceViewer_.SetCompileContext(translator_.get());
        traceViewer_.SetView(debugPresenter_.get());
        // The trace viewer gets its compile context and view before it is created, and its
        // listener must exist before the dialog is attached.
        traceViewer_.CreateViewer(nullptr);
        debugDialog_->notifyChannel.notifyTarget = traceViewer_.GetListener();
        debugDialog_->Attach(interpreter_.get(), debugPresenter_.get());
        debugDialog_->SetCompiler(translator_.get());
        // The global slot points at the dialog until debugging is switched off or the shell is
        // destroyed.
        mivDebugSlot = debugDialog_.get();
        if (debugPresenter_) debugPresenter_->Open(*debugDialog_, traceViewer_);
        return;
    }
    if (!debugOn_) return;
    // Under the pause loop the dialog cannot go: the script is aborted.
    if (debugDialog_ && debugDialog_->IsInPauseLoop()) {
        debugDialog_->SetAbort(true);
        return;
    }
    if (mivDebugSlot == debugDialog_.get()) mivDebugSlot = nullptr;
    if (debugPresenter_) debugPresenter_->Close();
    traceViewer_.SetView(nullptr);
    debugDialog_.reset();
    debugPresenter_.reset();
    // "_DEBUG" was added once, as the last field: the last such field goes.
    for (int n = names.CountFields(); n >= 1; --n) {
        if (names.GetFields(n, 1).Text() == u"_DEBUG") {
            names.RemoveFields(n, 1);
            break;
        }
    }
    // Removing the field leaves the space that was added before it; TrimRight removes it.
    names.Text().TrimRight();
    debugOn_ = false;
}

plat::String aShellApp::GetSetting(const plat::String& section, const plat::String& key) {
    plat::String value;
    // With no settings path, or a path that does not resolve, every key reads as empty.
    if (settingsPath.IsEmpty()) return value;
    const plat::String resolved = plat::ResolveFixedName(settingsPath);
    if (resolved.IsEmpty()) return value;
    // The settings file may be in any encoding, as the other text files:
    // UTF-16 and UTF-32 become UTF-8 here; UTF-8 and single-byte text are
    // read as bytes (a byte that is not UTF-8 keeps its value in a name).
    qelTextFile file;
    file.inputPath = resolved;
    // Opening and closing first is only a readability check, so an unreadable file never enters
    // the guarded read.
    if (!file.OpenInput()) return value;  // unreadable: no settings
    file.CloseInput();
    bool found = false;
    qelGuardedEntry(
        [&] {
            file.ReadInput();
            file.DetectEncoding(true, false);
            const int32_t kind = file.GetKind();
            // A failed conversion returns from the lambda with found still false.
            if ((kind == qelTextKindUtf16 || kind == qelTextKindUtf32) && file.ConvertToUtf8() == nullptr)
                return;
            const std::string_view bytes(reinterpret_cast<const char*>(file.GetBytes()),
                                         file.GetLength());
            found = plat::FindIniValue(bytes, section, key, value);
        },
        [](qelFatalError&) {});  // a read that fails gives no settings, as a missing file
    // A missing key and a value longer than 4096 characters both give an empty string.
    if (!found || value.GetLength() > 4096) return plat::String();
    return value;
}

bool aShellApp::ReadInclusionDirectories() {
    // A path set beforehand wins. Otherwise it comes from the IncDirs key in the Settings section.
    if (incDirsPath.IsEmpty()) incDirsPath = GetSetting(u"Settings", u"IncDirs");
    // No inclusion file is not an error: there are simply no extra directories.
    if (incDirsPath.IsEmpty()) return true;
    const qelFilePath path(incDirsPath);
    if (!path.Exists(1)) {
        LogMessage(plat::String::Format(settings_.incOpenFailed.c_str(), incDirsPath, incDirsPath));
        return false;
    }
    incDirs.tokenMode = true;
    incDirs.LoadFile(incDirsPath, u"\r\n");
    // An unknown encoding is taken to mean a binary file.
    if (incDirs.GetFileEncoding() == qelTextKindUnknown) {
        LogMessage(plat::String::Format(settings_.incBinary.c_str(), incDirsPath, incDirsPath));
        return false;
    }
    for (int32_t i = 0; i < incDirs.GetCount();) {
        const char16_t* line = qelUtilities::SkipSpaces(incDirs.GetText(i));
        *incDirs.GetAt(i) = reinterpret_cast<qelPtrList::Item>(line);
        // Blank lines and lines starting with '*' are removed. i is not advanced, because the next
        // line has moved into slot i.
        if (line[0] == 0 || line[0] == u'*') {
            incDirs.RemoveRange(i, 1);
            continue;
        }
        // An entry for which Exists(1) holds is reported as not a folder, and reading stops at the
        // first such entry.
        if (qelFilePath(line).Exists(1)) {
            LogMessage(plat::String::Format(settings_.incNotFolder.c_str(), plat::String(line),
                                            incDirsPath));
            return false;
        }
        ++i;
    }
    return true;
}

bool aShellApp::FindLoaderScript(plat::String& path) {
    // On success, path receives the resolved name, not the candidate as written.
    auto exists = [](const plat::String& candidate, plat::String& found) {
        // The fixed name exactly, then without regard to case.
        const plat::String resolved = plat::ResolveFixedName(candidate);
        if (resolved.IsEmpty() || !qelFilePath(resolved).Exists(1)) return false;
        found = resolved;
        return true;
    };
    auto tryFolder = [&](const plat::String& folder) {
        qelFilePath source(folder);
        qelFilePath compiled(folder);
        // An empty folder stands for the current folder, so bare file names are tried.
        if (folder.IsEmpty()) {
            source = u"RunXMIV.xmiv";
            compiled = u"RunXMIV.bmiv";
        } else {
            source.Append(u"RunXMIV.xmiv");
            compiled.Append(u"RunXMIV");
            compiled.AddExtension(u"bmiv");
        }
        // Source comes before compiled in each folder.
        return exists(source, path) || exists(compiled, path);
    };
    qelFilePath module;
    module.SetToModuleFolder();
    // Search order: the module's folder, the current folder, the LoadDir setting, then the
    // installed loader folder. The first hit wins.
    if (!module.IsEmpty() && tryFolder(module)) return true;
    if (tryFolder(plat::String())) return true;
    const plat::String loadDir = GetSetting(u"Settings", u"LoadDir");
    if (!loadDir.IsEmpty() && tryFolder(loadDir)) return true;
    const plat::String installed = InstalledLoaderFolder();
    if (!installed.IsEmpty() && tryFolder(installed)) return true;
    // path is left empty when nothing is found.
    path.Empty();
    return false;
}

plat::String aShellApp::ChooseLoaderScript() {
    plat::FileDialog dialog;
    dialog.open = true;
    dialog.defaultExtension = u"xmiv";
    dialog.fileName = u"RunXMIV.xmiv";
    dialog.flags = 0x200B80C;
    dialog.filter =
        u"XMIV Script Files (*.xmiv)|*.xmiv|XMIV Binary Files (*.bmiv)|*.bmiv|All Files (*.*)|*.*||";
    dialog.title = settings_.applicationName + u" - Select Loader Script File";
    dialog.okLabel = u"Load";
    // A cancelled dialog gives an empty string.
    if (plat::RunFileDialog(dialog) != plat::IDOK) return plat::String();
    return dialog.GetPathName();
}

void aShellApp::AddScriptLine(const plat::String& line) {
    const char16_t* text = line.c_str();
    int nameLength = 0;
    // A quoted name ends where ScanBracketed ends it. If no end is found, the whole line is the
    // name.
    if (text[0] == u'"' || text[0] == u'\'') {
        nameLength = qelUtilities::ScanBracketed(text);
        if (nameLength <= 0) nameLength = line.GetLength();
    } else {
        // An unquoted name runs up to the first whitespace character.
        while (text[nameLength] != 0 && text[nameLength] != u' ' && text[nameLength] != u'\t' &&
               text[nameLength] != u'\v' && text[nameLength] != u'\f' &&
               text[nameLength] != u'\r' && text[nameLength] != u'\n')
            ++nameLength;
    }
    // Names and arguments are pushed together, so index i of each belongs to the same script.
    // RunListedScripts relies on this.
    scriptNames.push_back(UnquoteValue(line.Left(nameLength), true));
    const char16_t* rest = qelUtilities::SkipSpaces(text + nameLength);
    // For example, the line: "my job.xmiv"  -v gives the name my job.xmiv and the argument -v.
    scriptArguments.push_back(DecodeArgument(plat::String(rest)));
}

void aShellApp::SetScriptList(const char16_t* const* lines) {
    if (lines == nullptr) return;
    // The array ends with a null pointer.
    for (int i = 0; lines[i] != nullptr; ++i) AddScriptLine(plat::String(lines[i]));
}

plat::String aShellApp::UnquoteValue(const plat::String& text, bool trim) {
    // Text that does not start with a quote is returned unchanged.
    if (text.IsEmpty() || (text[0] != u'"' && text[0] != u'\'')) return text;
    plat::String copy = text;
    char16_t* buffer = copy.GetBuffer(copy.GetLength());
    char16_t* inner = qelUtilities::Unquote(buffer, true);
    if (trim) qelUtilities::TrimRightSpace(inner);
    // The result is copied out before ReleaseBuffer, because inner points into copy's buffer.
    plat::String result(inner);
    copy.ReleaseBuffer();
    return result;
}

plat::String aShellApp::DecodeArgument(const plat::String& text) const {
    if (text.IsEmpty()) return text;
    if (text[0] == u'\'') {
        plat::String inner = UnquoteValue(text, false);
        plat::String out;
        for (int i = 0; i < inner.GetLength(); ++i) {
            // A backslash directly before a single quote is dropped, and the quote is kept.
            if (inner[i] == u'\\' && i + 1 < inner.GetLength() && inner[i + 1] == u'\'') continue;
            out += inner[i];
        }
        int k = out.GetLength() - 1;
        while (k >= 0 && out[k] == u' ') --k;
        if (k >= 0 && out[k] == u'\\') {
            // The runner drops the final character only when blanks follow
            // the backslash; the library whenever the backslash is found.
            if (!settings_.runnerArgumentRule || k + 1 < out.GetLength())
                out = out.Left(out.GetLength() - 1);
        }
        return out;
    }
    if (text[0] == u'"') {
        const plat::String inner = UnquoteValue(text, false);
        // The first call only measures the unescaped length. A negative length returns the
        // argument still quoted.
        const int length = qelUtilities::Unescape(nullptr, inner.c_str(), false);
        if (length < 0) return text;
        plat::String out;
        char16_t* buffer = out.GetBufferSetLength(length);
        qelUtilities::Unescape(buffer, inner.c_str(), false);
        out.ReleaseBuffer(length);
        return out;
    }
    return text;
}

plat::String aShellApp::CompleteScriptName(const plat::String& name) const {
    const qelFilePath path(name);
    // A name that exists as given, or that has any extension, is used unchanged.
    if (path.Exists(1) || !path.GetExtension().IsEmpty()) return name;
    const bool sourceFirst = (flags & kDebug) != 0 || debugOn_;
    // While debugging, source is tried first. For example, job without debugging tries job.bmiv
    // and then job.xmiv.
    const char16_t* order[2] = {sourceFirst ? u"xmiv" : u"bmiv", sourceFirst ? u"bmiv" : u"xmiv"};
    for (const char16_t* extension : order) {
        qelFilePath candidate(name);
        candidate.AddExtension(extension);
        if (candidate.Exists(1)) return candidate;
    }
    // If neither file exists, the bare name is returned and the run fails later.
    return name;
}

mivResult aShellApp::RunListedScripts() {
    for (size_t i = 0; i < scriptNames.size(); ++i) {
        const plat::String path = CompleteScriptName(scriptNames[i]);
        const mivResult result = RunScriptFile(path, &scriptArguments[i]);
        // The first script with a nonzero result stops the list, and that result is returned.
        if (result != 0) return result;
    }
    return 0;
}

std::unique_ptr<aDebugPresenter> aShellApp::CreateDebugPresenter() {
    return aMakeDebugPresenter();
}

bool aShellApp::NativeStackTooSmall() {
    return plat::StackRoomAboveReserve(mivInterpreter::kMinStackReserve) < kMinNativeStackRoom;
}

mivResult aShellApp::RunScriptFile(const plat::String& path, const plat::String* argument) {
    // Nested runs, meaning scripts started by a running script, skip the stack check and keep any
    // pending abort.
    const bool outermost = interpreter_->GetSourceIndex() == -1;
    // A thread stack so small that the reserve leaves the levels too little
    // room would fail at the first line for no reason a user could see.
    if (outermost && NativeStackTooSmall()) return kNativeStackTooSmall;
    const mivResult result = RunScriptFileInner(path, argument);
    // An abort ends with the outermost script.
    if (outermost && debugDialog_) debugDialog_->SetAbort(false);
    return result;
}

mivResult aShellApp::RunScriptFileInner(const plat::String& path, const plat::String* argument) {
    // The failure place is reset for each file, so ErrorText reports the place of the last file
    // run.
    failurePlace_.Empty();
    if (noteScriptFiles) scriptFilesRun.push_back(path);
    lastScriptFile = path;
    mivSourceFile file;
    file.inputPath = path;
    file.ReadInput();
    const int kind = file.DetectKind();
    // A file with no recognizable script is recorded for error text 20.
    if (kind == mivSourceFile::kNotAScript) {
        filesWithoutCode.push_back(path);
        return kNoScriptFile;
    }
    // The argument, or an empty string, is handed to the interpreter before the file's code. A
    // nonzero result skips the file.
    mivResult result =
        interpreter_->RunText(mivCreate::STR, argument ? *argument : plat::String());
    if (result != 0) return result;
    if (kind == mivSourceFile::kText) {
        // The translator's last error is cleared, so CompileFailurePlace only matches errors from
        // this compile.
        translator_->lastError = mivCompileContext::ErrorRecord();
        translator_->sourceName = path;
        // The file's text goes once the compilation has its own copy.
        result = translator_->CompileGivenBuffer(file, file.GetText());
        SetCompileFailurePlace(*translator_, result, path);
    } else {
        result = reader_->ReadAndRun(file);
        // Binary files give only the file name as the place, because no line is known.
        if (mivIsError(result)) failurePlace_ = plat::String::Format(u"File: %s", path);
    }
    return result;
}

void aShellApp::NoteScriptFileRead(const plat::String& path) {
    if (!noteScriptFiles || path.IsEmpty()) return;
    // By its full path: the run may change its current folder later. A file
    // read again (a loop that runs it) is noted once.
    const plat::String full = plat::FullFilePath(path);
    // Names pushed by RunScriptFileInner are not deduplicated here. Only names coming through this
    // method are.
    if (std::find(scriptFilesRun.begin(), scriptFilesRun.end(), full) == scriptFilesRun.end())
        scriptFilesRun.push_back(full);
}

bool aShellApp::ReadsFile(const plat::String& path) const { return IsOneOf(path, FilesRead()); }

std::vector<plat::String> aShellApp::FilesRead() const {
    std::vector<plat::String> files = scriptFilesRun;
    // Listed scripts are added under the name CompleteScriptName would run.
    for (const plat::String& script : scriptNames) files.push_back(CompleteScriptName(script));
    for (const plat::String* other : {&lastScriptFile, &loaderArgument, &incDirsPath})
        files.push_back(*other);
    // Empty entries are removed. Duplicates can remain, which does not matter to IsOneOf.
    std::erase_if(files, [](const plat::String& name) { return name.IsEmpty(); });
    return files;
}

bool aShellApp::IsOneOf(const plat::String& path, const std::vector<plat::String>& files) {
    return std::any_of(files.begin(), files.end(),
                       [&](const plat::String& other) { return plat::IsSameFile(path, other); });
}

void aShellApp::SetCompileFailurePlace(const mivTranslator& translator, mivResult result,
                                       const plat::String& path) {
    failurePlace_ = CompileFailurePlace(translator, result, path);
}

plat::String aShellApp::CompileFailurePlace(const mivTranslator& translator, mivResult result,
                                            const plat::String& path) {
    plat::String place;
    // A line is given only when the translator's recorded error is this very result. The file
    // named is the error's own, falling back to path.
    if (mivIsError(result) && translator.lastError.code == result) {
        const auto& error = translator.lastError;
        place = plat::String::Format(
            u"File: %s, line %ld", error.fileName.IsEmpty() ? path : error.fileName, error.line);
    }
    // A missing or unusable inclusion file: the report names it (the place
    // above is the line of the "::include").
    if ((result == mivRC::NO_INCL_FILE || result == mivRC::BAD_INCL_FILE) &&
        !translator.inclusionMessage.IsEmpty()) {
        if (!place.IsEmpty()) place += u"\r\n";
        place += translator.inclusionMessage;
    }
    return place;
}

mivResult aShellApp::RunLoaderScript(const plat::String& path) {
    loadedScriptPlace_.Empty();
    loadedScriptResult_ = 0;
    loaderRunning_ = true;
    // The guard resets loaderRunning_ however RunScriptFile leaves, including by an exception.
    struct Done {
        bool& running;
        ~Done() { running = false; }
    } done{loaderRunning_};
    const mivResult result = RunScriptFile(path, &loaderArgument);
    // The loader failed because a script it ran did (the loader hands that
    // script's error on): the report names the script, not the loader.
    if (mivIsError(result) && result == loadedScriptResult_ && !loadedScriptPlace_.IsEmpty())
        failurePlace_ = loadedScriptPlace_;
    loadedScriptPlace_.Empty();
    return result;
}

void aShellApp::NoteScriptFileFailure(const plat::String& path, mivResult result,
                                      const mivCompileContext* compiler) {
    // Outside a loader run, failures of nested scripts are not noted.
    if (!loaderRunning_) return;
    // A script run inside a script ends first: the last one noted is the
    // one the loader ran itself, whose place a listed script would give.
    loadedScriptResult_ = result;
    // No compiler means a binary file, so only its name is given. A foreign compiler gives no
    // place, and RunLoaderScript then keeps the loader's own place.
    if (compiler == nullptr)
        loadedScriptPlace_ = plat::String::Format(u"File: %s", path);
    else if (compiler == translator_.get())
        loadedScriptPlace_ = CompileFailurePlace(*translator_, result, path);
    else
        loadedScriptPlace_.Empty();
}

void aShellApp::SetInclusionFailurePlace(const plat::String& file, int32_t line,
                                         const plat::String& message) {
    failurePlace_ = plat::String::Format(u"File: %s, line %ld", file, line);
    if (!message.IsEmpty()) {
        failurePlace_ += u"\r\n";
        failurePlace_ += message;
    }
}

plat::String aShellApp::FormatLogLine(const plat::String& text) {
    const std::tm t = plat::LocalTime(plat::Clock().Now());
    // The format is [dd/mm/yyyy hh:mm:ss] followed by the text and CRLF. tm_mon counts from 0 and
    // tm_year from 1900, hence the +1 and +1900.
    return plat::String::Format(u"[%02ld/%02ld/%04ld %02ld:%02ld:%02ld] ", int32_t{t.tm_mday},
                                int32_t{t.tm_mon + 1}, int32_t{t.tm_year + 1900},
                                int32_t{t.tm_hour}, int32_t{t.tm_min}, int32_t{t.tm_sec}) +
           text + u"\r\n";
}

bool aShellApp::OwnErrorText(int number, plat::String& text) {
    if (number == 20) {
        // Only the first file without code is named, even if several were found.
        const plat::String file = filesWithoutCode.empty() ? plat::String() : filesWithoutCode[0];
        text = plat::String::Format(
            u"Application Error (%s:%ld): The file (%s) does not contain valid XMIV code.",
            settings_.errorTag, int32_t{number}, file);
        return true;
    }
    if (number == 22) {
        const plat::StackRange range = plat::CurrentStackRange();
        // A small stack keeps half as the reserve: the other half must hold
        // what is in use now and the room; rounded up to 64 KB.
        const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
        const uintptr_t used = range.high > here ? range.high - here : 0;
        // Twice the room plus what is used, rounded up to 64 KB. For example, a total of 100 KB
        // doubles to 200 KB and is rounded up to 256 KB.
        const uintptr_t least = (2 * (kMinNativeStackRoom + used) + 0xFFFF) & ~uintptr_t{0xFFFF};
        text = plat::String::Format(
            u"Application Error (%s:%ld): The native stack is too small to run scripts (native "
            u"stack too small: %ld KB; give the program at least %ld KB, for example with "
            u"ulimit -s).",
            settings_.errorTag, int32_t{number},
            static_cast<int32_t>((range.high - range.low) / 1024),
            static_cast<int32_t>(least / 1024));
        return true;
    }
    if (number == 21) {
        text = plat::String::Format(
            u"Application Error (%s:%ld): Inclusion file error - see error log for details.",
            settings_.errorTag, int32_t{number});
        return true;
    }
    return false;
}

plat::String aShellApp::ErrorText(mivResult code, bool& exitMark, bool& quiet) {
    exitMark = false;
    quiet = false;
    // Within the 0x8 family, exit and abort return no text and only set exitMark, and codes whose
    // low half is 0xFFFF are quiet.
    if ((code & 0xF0000000u) == 0x80000000u) {
        if (code == mivRC::EXIT_APP || code == mivRC::ABORT) {
            exitMark = true;
            return plat::String();
        }
        if ((code & 0xFFFFu) == 0xFFFFu) {
            quiet = true;
            return plat::String();
        }
    }
    plat::String text;
    bool general = false;
    // Application numbers without their own text fall back to the general text.
    if (const int number = AppErrorNumber(code); number != 0) {
        general = !OwnErrorText(number, text);
    } else if (mivFormatErrorMessage(text, code)) {
        // An engine text.
    } else if (code == 0) {
        // Code 0 gives no text at all.
        return plat::String();
    } else if (code == 10 || code == 12 || code == 13 || code == 22 || code == 33) {
        // These codes show the last file error text the engine kept.
        text = mivLastFileErrorText;
    } else {
        general = true;
    }
    if (general) {
        // The message library's text of the code's family, with the number.
        // A family without a text there shows the number itself, so the
        // report never ends after its head.
        qelGuardedEntry(
            [&] {
                // The family is bits 16 to 27 and the number is the low half. For example,
                // 0x00050007 gives family 5, number 7 and message 1005.
                const int32_t family = static_cast<int32_t>((code >> 16) & 0x0FFFu);
                const plat::String number =
                    plat::String::Format(u"%ld", static_cast<int32_t>(code & 0xFFFFu));
                qelFatalError error(-(1000 + family), 0, number);
                if (error.GetMessageText()) text = error.displayText;
                // When the library has no text for 1000 plus family, the fallback text with the
                // number replaces whatever the error produced.
                if (plat::LookupMessageText(qelFatalError::GetMessageLibraryPath(),
                                            static_cast<uint32_t>(1000 + family))
                        .IsEmpty())
                    text = plat::String::Format(u"Application Error (%ld): %s", 1000 + family,
                                                number);
            },
            [&](qelFatalError& error) {
                // If building the message throws, the caught error's own display text is shown
                // instead.
                error.GetMessageText();
                text = error.displayText;
            });
        // The display text ends with a line break that the report does not
        // need.
        while (!text.IsEmpty() && (text[text.GetLength() - 1] == u'\n'))
            text = text.Left(text.GetLength() - 1);
    }
    // The failure place is appended only to engine errors. Application errors already carry their
    // file in their own text.
    if (!text.IsEmpty() && !failurePlace_.IsEmpty() && mivIsError(code) &&
        AppErrorNumber(code) == 0) {
        text += u"\r\n";
        text += failurePlace_;
    }
    return text;
}

void aShellApp::ClearSettings() {
    // versionMajor, versionMinor, scriptFilesRun and lastScriptFile are not reset here.
    flags = 0;
    loaderArgument.Empty();
    extraDefinitions.Empty();
    incDirsPath.Empty();
    incDirs.Clear();
    scriptNames.clear();
    scriptArguments.clear();
    filesWithoutCode.clear();
    settingsPath.Empty();
}
