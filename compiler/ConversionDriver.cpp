// The conversion driver: one argument set's sources converted in its mode
// (BINARY, PACK, EXPACK, INSTR, PPROC, SYNTAX), outputs named after
// OUT_FILE and written by safe save, log records as it goes.
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "compiler/CompilerApp.h"
#include "compiler/CompilerTranslator.h"
#include "engine/BinaryReader.h"
#include "engine/DebugSlot.h"
#include "engine/Interpreter.h"
#include "engine/ParseList.h"
#include "foundation/FatalError.h"
#include "foundation/FieldString.h"
#include "foundation/PackedText.h"
#include "foundation/TextCodec.h"
#include "foundation/TextFile.h"
#include "platform/Chars.h"
#include "platform/File.h"

namespace {

// Turns compiled code back into MIV text: one token per line, each ended by
// ";" and CR LF; the language marker commands are left out.
class aTextSink : public mivBinaryReader {
public:
    explicit aTextSink(mivSourceFile& output) : output_(output) {}
    void TraceText(const plat::String& text) override {
        if (text == u"CMD:@@XMIV-V1@@" || text == u"CMD:@@MIV-V1@@") return;
        output_.AppendText(text.c_str(), text.GetLength());
        output_.AppendText(u";\r\n", 3);
    }

private:
    mivSourceFile& output_;
};

// The PPROC trailer: a comment that the source loader removes again.
constexpr char16_t kTrailer[] = {u'[', u'*', 0xFFFD, u'*', u']', 0};

// Two paths of one file: the same file on disk (through links, hard links
// included), or, where either is missing, the same full path.
bool SameFile(const qelFilePath& a, const qelFilePath& b) {
    const plat::String first = a.GetFullPath().Text();
    const plat::String second = b.GetFullPath().Text();
    return first == second || plat::IsSameFile(first, second);
}

// A path's full form and, when the file exists, its identity on disk, taken
// once: the checks of a set compare every output with all of the set's
// sources and earlier outputs, and asking the system again for each pair
// made a set of many sources slow by their square. Two keys name one file as
// SameFile finds it.
class aFileKey {
public:
    explicit aFileKey(const qelFilePath& path) : full_(path.GetFullPath().Text()) {
        exists_ = plat::GetFileInfo(full_, &info_);
    }
    bool Same(const aFileKey& other) const {
        return full_ == other.full_ || (exists_ && other.exists_ && info_.device == other.info_.device &&
                                        info_.inode == other.info_.inode);
    }
    const plat::String& Full() const { return full_; }
    bool Exists() const { return exists_; }
    std::pair<uint64_t, uint64_t> Identity() const { return {info_.device, info_.inode}; }

private:
    plat::String full_;
    plat::FileInfo info_;
    bool exists_ = false;
};

// Keys found by their full path or their identity: the value added with a
// key that names the same file, at once however many keys there are.
class aFileKeyIndex {
public:
    // The value of the first key added that names the same file, or -1.
    int32_t Find(const aFileKey& key) const {
        if (const auto at = byPath_.find(std::u16string(key.Full().View())); at != byPath_.end())
            return at->second;
        if (key.Exists())
            if (const auto at = byIdentity_.find(key.Identity()); at != byIdentity_.end())
                return at->second;
        return -1;
    }
    void Add(const aFileKey& key, int32_t value) {
        byPath_.emplace(std::u16string(key.Full().View()), value);
        if (key.Exists()) byIdentity_.emplace(key.Identity(), value);
    }

private:
    std::unordered_map<std::u16string, int32_t> byPath_;
    std::map<std::pair<uint64_t, uint64_t>, int32_t> byIdentity_;
};

// An output buffer that notes the full path of every inclusion file that
// its expansion reads (EXPACK and PACK expand the inclusions while packing).
class aNotingSourceFile : public mivSourceFile {
public:
    explicit aNotingSourceFile(std::vector<plat::String>& read) : read_(read) {}
    bool ReadInclusionFile(qelByteBuffer& output, const char16_t* name, int32_t nameLength) override {
        const bool ok = mivSourceFile::ReadInclusionFile(output, name, nameLength);
        if (ok)
            if (const auto* file = dynamic_cast<const mivSourceFile*>(&output))
                read_.push_back(file->inputPath.Text());
        return ok;
    }
    // Where an inclusion of that name is found (empty: nowhere).
    qelFilePath Find(const plat::String& name) { return FindInclusionPath(name); }

private:
    std::vector<plat::String>& read_;
};

}  // namespace

plat::String aCompilerApp::DefaultExtension(int32_t mode, const qelFilePath& source) {
    switch (mode) {
        case aCompilerOptions::kBinary: return u"bmiv";
        case aCompilerOptions::kPack:
        case aCompilerOptions::kExpack: return u"pmiv";
        case aCompilerOptions::kInstr: return u"miv";
        case aCompilerOptions::kPproc: return source.GetExtension() == u"bmiv" ? u"miv" : u"xmiv";
        default: return plat::String();
    }
}

mivResult aCompilerApp::ConvertArgSet() {
    qelFilePath remembered;
    remembered.SetToCurrentFolder();
    const int32_t mode = options.mode;
    // The argument file of the set, named against the folder it was named in.
    const qelFilePath argsFile =
        options.argsPath.IsEmpty() ? qelFilePath() : options.argsPath.GetFullPath();
    setFilesRead = options.FilesReadBySet();
    StartSetFilesRead();

    WriteLogRecord(aLogRecord::kBanner);
    if (options.badSyntaxOption)
        WriteLogRecord(aLogRecord::kBadSyntaxOption, {options.badSyntaxOptionText});
    WriteLogRecord(aLogRecord::kCurrentFolder, {remembered.Text()});

    if (!options.cdirPath.IsEmpty() && !options.cdirPath.MakeCurrent(false)) {
        WriteLogRecord(aLogRecord::kBadCdir, {options.cdirPath.Text()});
        return kLogged;
    }
    struct Restore {
        qelFilePath& folder;
        ~Restore() { folder.MakeCurrent(false); }
    } restore{remembered};

    if (!ReadInclusionDirs()) return 0;

    mivResult result = 0;
    int answer = 0;
    bool combine = false;
    qelFilePath outputPath;
    mivSourceFile combined;
    // The sources of the set converted so far, each with its output, and
    // the inclusion files read for them (each once).
    aFileKeyIndex writtenOutputs;  // to the index of the source written there
    std::vector<aFileKey> writtenSources;
    std::vector<plat::String> inclusionsRead;
    aFileKeyIndex inclusions;
    aFileKeyIndex sources;
    if (mode != aCompilerOptions::kSyntax)
        for (const auto& src : options.srcFiles) sources.Add(aFileKey(qelFilePath(src)), 0);
    for (int index = 0;; ++index) {
        qelFilePath sourcePath;
        answer = NextSource(sourcePath, outputPath, combine, index);
        if (answer != 0) break;

        WriteLogRecord(aLogRecord::kModeHeading + mode - 1, {}, {index + 1});
        WriteLogRecord(aLogRecord::kInput, {sourcePath.Text()});
        if (mode != aCompilerOptions::kSyntax)
            WriteLogRecord(aLogRecord::kOutput, {outputPath.Text()});

        // An output that would replace a source of this set is refused
        // before anything is written.
        if (mode != aCompilerOptions::kSyntax) {
            const aFileKey outputKey(outputPath);
            const aFileKey sourceKey(sourcePath);
            const bool clash = sources.Find(outputKey) >= 0;
            if (clash) {
                WriteLogRecord(aLogRecord::kOutputIsSource, {outputPath.Text()});
                result = kLogged;
                break;
            }
            // Nor is an output that an earlier, different source of the set
            // was written to (two sources of one base name from two
            // folders): the later one would silently take its place.
            const int32_t earlier = writtenOutputs.Find(outputKey);
            const bool taken = earlier >= 0 && !writtenSources[earlier].Same(sourceKey);
            if (taken) {
                WriteLogRecord(aLogRecord::kOutputOfEarlierSource, {outputPath.Text()});
                result = kLogged;
                break;
            }
            // The log is only ever appended to: an output in its place would
            // end its earlier entries and mix this run's into the output.
            auto isOutput = [&](const qelFilePath& file) {
                return !file.IsEmpty() && SameFile(file, outputPath);
            };
            if (!log.disabled &&
                (isOutput(log.GetLogPath(options.logBasePath)) || isOutput(log.logPath))) {
                WriteLogRecord(aLogRecord::kOutputIsLog, {outputPath.Text()});
                result = kLogged;
                break;
            }
            // Nor are the files the set reads besides its sources: its
            // argument file and its inclusion-directories file.
            if (isOutput(argsFile) || isOutput(qelFilePath(incDirsPath))) {
                WriteLogRecord(aLogRecord::kOutputIsSetFile, {outputPath.Text()});
                result = kLogged;
                break;
            }
        }

        currentSourcePath = sourcePath;
        mivSourceFile input;
        ReadSource(input, sourcePath);
        DetectSourceKind(input);
        if (input.kind == mivSourceFile::kNotAScript) {
            WriteLogRecord(aLogRecord::kNotAScript, {sourcePath.Text()});
            result = kLogged;
            if (mode == aCompilerOptions::kSyntax) continue;
            break;
        }

        aNotingSourceFile output(inclusionsRead);
        if (combine) output.flags |= mivSourceFile::kNoPack;
        result = ConvertSource(mode, output, input);
        // The inclusions that packing expanded count as read by the set.
        for (const plat::String& file : inclusionsRead) {
            plat::FileInfo info;
            if (plat::GetFileInfo(file, &info)) setReadIdentities.insert({info.device, info.inode});
        }
        if (mode != aCompilerOptions::kSyntax) {
            if (result != 0) break;
            // Nor may an output replace a file that the conversion included
            // (the sources' "::include" files, found as the conversion found
            // them).
            NoteInclusionsRead(inclusionsRead);
            for (const plat::String& file : inclusionsRead) {
                const aFileKey key{qelFilePath(file)};
                if (inclusions.Find(key) < 0) inclusions.Add(key, 0);
            }
            inclusionsRead.clear();
            const bool included = inclusions.Find(aFileKey(outputPath)) >= 0;
            if (included) {
                WriteLogRecord(aLogRecord::kOutputIsSource, {outputPath.Text()});
                result = kLogged;
                break;
            }
            if (combine) {
                combined.AppendBuffer(output);
                combined.kind = output.kind;
            } else {
                WriteOutputLogged(output, outputPath);
                const aFileKey writtenOutput(outputPath);
                if (writtenOutputs.Find(writtenOutput) < 0) {
                    writtenOutputs.Add(writtenOutput, static_cast<int32_t>(writtenSources.size()));
                    writtenSources.emplace_back(sourcePath);
                }
            }
        }
        if (options.listIncFiles) LogInclusionFiles();
        // A combined output succeeds only once it is written, below.
        const bool deferred = combine && mode != aCompilerOptions::kSyntax;
        if (result == 0 && !deferred) WriteLogRecord(aLogRecord::kSuccess);
    }

    if (result == 0 && answer != 1 && combine && mode != aCompilerOptions::kSyntax) {
        if (mode >= aCompilerOptions::kBinary && mode <= aCompilerOptions::kExpack &&
            !PackOutput(combined, true)) {
            result = kGeneralError;
        } else {
            WriteOutputLogged(combined, outputPath);
            WriteLogRecord(aLogRecord::kSuccess);
        }
    }
    return result;
}

void aCompilerApp::NoteInclusionsRead(std::vector<plat::String>& read) {
    std::vector<plat::String> unused;
    aNotingSourceFile finder(unused);
    finder.inclusionDirectories.CopyAll(incDirs);
    for (int32_t i = 0; i < inclusionTable.GetCount(); ++i) {
        const mivInclusionEntry* entry = inclusionTable.EntryAt(i);
        if (entry == nullptr) continue;
        const qelFilePath found = finder.Find(entry->fileName);
        if (!found.IsEmpty()) read.push_back(found.GetFullPath().Text());
    }
}

void aCompilerApp::StartSetFilesRead() {
    setReadPaths.clear();
    setReadIdentities.clear();
    auto add = [this](const plat::String& path) {
        const aFileKey key{qelFilePath(path)};
        setReadPaths.emplace(key.Full().View());
        if (key.Exists()) setReadIdentities.insert(key.Identity());
    };
    for (const plat::String& read : setFilesRead) add(read);
}

bool aCompilerApp::IsReadBySetSoFar(const qelFilePath& path) {
    if (path.IsEmpty()) return false;
    const aFileKey key(path);
    return setReadPaths.count(std::u16string(key.Full().View())) != 0 ||
           (key.Exists() && setReadIdentities.count(key.Identity()) != 0);
}

bool aCompilerApp::IsReadBySetOrLog(const plat::String& path) {
    const qelFilePath file(path);
    if (IsReadBySetSoFar(file)) return true;
    if (log.disabled) return false;
    const qelFilePath current = log.GetLogPath(options.logBasePath);
    return (!current.IsEmpty() && SameFile(file, current)) ||
           (!log.logPath.IsEmpty() && SameFile(file, log.logPath));
}

void aCompilerApp::WriteOutputLogged(mivSourceFile& buffer, const qelFilePath& path) {
    qelFatalError* failure = qelCatchFatal([&] { WriteOutput(buffer, path); });
    if (failure == nullptr) return;
    failure->GetMessageText();
    try {
        WriteLogRecord(aLogRecord::kOutputNotWritten, {path.Text(), failure->displayText});
    } catch (...) {
        failure->Delete();
        throw;
    }
    throw failure;
}

bool aCompilerApp::ReadInclusionDirs() {
    // The set's file, else the settings file's (the shell core's reader:
    // an empty path keeps the folders an earlier set loaded).
    incDirsPath = options.incDirsPath.Text();
    return ReadInclusionDirectories();
}

int aCompilerApp::NextSource(qelFilePath& sourcePath, qelFilePath& outputPath, bool& combine,
                             int index) {
    if (index < 0 || static_cast<size_t>(index) >= options.srcFiles.size()) return 2;
    const plat::String entry = options.srcFiles[static_cast<size_t>(index)];
    sourcePath = entry;
    if (!sourcePath.Exists(1)) {
        WriteLogRecord(aLogRecord::kNoSource, {entry});
        return 1;
    }
    sourcePath = sourcePath.GetFullPath();
    const plat::String base = sourcePath.GetBaseName();

    qelFilePath folder;
    plat::String name;
    plat::String extension;
    if (!options.outFile.IsEmpty()) {
        folder = options.outFile.GetFolder(true);
        name = options.outFile.GetBaseName();
        extension = options.outFile.GetExtension();
        // A name that ends with the folder separator names no file.
        if (options.outFile.GetFileName().IsEmpty()) name.Empty(), extension.Empty();
    }
    if (folder.IsEmpty()) folder.SetToCurrentFolder();
    // No current folder (it was removed): the output stays relative to it,
    // where it cannot be written, never in the root folder.
    if (folder.IsEmpty()) folder = u".";
    if (name.IsEmpty()) name = u"*";
    if (extension.IsEmpty()) extension = DefaultExtension(options.mode, sourcePath);
    else if (extension == u"?") extension.Empty();
    combine = name.Find(u'*') < 0;
    name.Replace(u"*", base.View());
    outputPath = folder;
    outputPath.Append(name);
    if (!extension.IsEmpty()) outputPath.AddExtension(extension);
    // A path with no full form keeps its name, for the error that names it.
    if (const qelFilePath full = outputPath.GetFullPath(); !full.IsEmpty()) outputPath = full;
    return 0;
}

void aCompilerApp::ReadSource(mivSourceFile& buffer, const qelFilePath& path) {
    buffer.inputPath = path;
    buffer.ReadInput();
}

int aCompilerApp::DetectSourceKind(mivSourceFile& buffer) {
    buffer.SetReadOffset(0);
    return buffer.DetectKind();
}

mivResult aCompilerApp::ConvertSource(int32_t mode, mivSourceFile& output, mivSourceFile& source) {
    inclusionTable.RemoveAll();
    ClearFailurePlace();
    const bool text = source.kind == mivSourceFile::kText;
    const bool code = source.kind == mivSourceFile::kCompiledCode;
    mivResult result = 0;
    switch (mode) {
        case aCompilerOptions::kBinary:
            if (text) result = CompileToBinary(output, source);
            else if (code) output.AppendBuffer(source);
            if (result != 0) return result;
            output.kind = mivSourceFile::kCompiledCode;
            PackOutput(output, false);
            return 0;
        case aCompilerOptions::kPack:
            if (text) {
                result = PreprocessSource(output, source, true);
                if (result == 0) output.AppendText(u"\r\n", 2);
            } else if (code) {
                result = DecodeToText(output, source);
            }
            if (result != 0) return result;
            output.kind = mivSourceFile::kText;
            PackOutput(output, false);
            return 0;
        case aCompilerOptions::kExpack:
            if (text) {
                output.AppendBuffer(source);
                output.kind = mivSourceFile::kText;
                output.inclusionDirectories.CopyAll(incDirs);
                // A missing inclusion file is reported once, below.
                output.showMissingInclusion = false;
                if (!PackOutput(output, false)) {
                    if (!output.missingInclusion.missing) return kGeneralError;
                    NoteMissingInclusion(output.missingInclusion);
                    return mivRC::NO_INCL_FILE;
                }
            } else if (code) {
                result = DecodeToText(output, source);
                if (result == 0) {
                    output.kind = mivSourceFile::kText;
                    PackOutput(output, false);
                }
            }
            return result;
        case aCompilerOptions::kInstr:
            if (text) {
                result = CompileToBinary(output, source);
                if (result == 0) {
                    mivSourceFile compiled;
                    MoveBuffer(compiled, output);
                    result = DecodeToText(output, compiled);
                }
            } else if (code) {
                result = DecodeToText(output, source);
            }
            if (result == 0) output.kind = mivSourceFile::kText;
            return result;
        case aCompilerOptions::kPproc:
            if (text) {
                result = PreprocessSource(output, source, true);
                if (result == 0) {
                    const uint32_t flags = output.flags;
                    output.flags |= mivSourceFile::kNoPack;
                    output.kind = mivSourceFile::kText;
                    PackOutput(output, false);
                    output.AppendText(kTrailer, 5);
                    output.flags = flags;
                }
            } else if (code) {
                result = DecodeToText(output, source);
            }
            if (result == 0) output.kind = mivSourceFile::kText;
            return result;
        case aCompilerOptions::kSyntax:
            if (text) return CheckSyntax(source);
            return 0;
        default:
            return 0;
    }
}

bool aCompilerApp::PackOutput(mivSourceFile& buffer, bool whole) {
    if (whole) {
        if (qelPackedText::Pack(buffer) < 0) return false;
        buffer.kind = mivSourceFile::kNotAScript;
        return true;
    }
    if (buffer.kind == mivSourceFile::kText) {
        buffer.flags |= mivSourceFile::kCompactWhiteSpace | mivSourceFile::kStripComments;
        const bool ok = buffer.ExpandAndPack();
        if (ok && (buffer.flags & mivSourceFile::kNoPack) == 0) buffer.kind = mivSourceFile::kNotAScript;
        return ok;
    }
    if (buffer.kind == mivSourceFile::kCompiledCode) {
        const bool ok = buffer.Pack();
        if (ok && (buffer.flags & mivSourceFile::kNoPack) == 0) buffer.kind = mivSourceFile::kNotAScript;
        return ok;
    }
    return false;
}

void aCompilerApp::WriteOutput(mivSourceFile& buffer, const qelFilePath& path) {
    buffer.outputPath = path;
    if (buffer.kind != mivSourceFile::kText) {
        buffer.SafeSave(false, true);
        return;
    }
    const plat::String text(buffer.GetSourceText(), static_cast<int>(buffer.GetSourceLength()));
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.GetLength()));
    bool single = true;
    for (char16_t c : text.View()) {
        const int b = plat::UnicodeToCp1252(c);
        if (b < 0) {
            single = false;
            break;
        }
        bytes.push_back(static_cast<char>(b));
    }
    if (!single) bytes = "\xEF\xBB\xBF" + text.ToUtf8();
    qelBufferedFile file;
    file.AppendBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    file.outputPath = path;
    file.SafeSave(false, true);
}

void aCompilerApp::MoveBuffer(mivSourceFile& target, mivSourceFile& from) {
    const uint32_t length = from.GetLength();
    void* block = from.TakeBlock();
    target.Assign(block, length, false);
}

mivResult aCompilerApp::CompileToBinary(mivSourceFile& output, mivSourceFile& source) {
    aCompilerTranslator translator;
    aCompilerBinaryWriter writer;
    translator.inclusionNotes.read = &setReadIdentities;
    translator.inclusionDirectories.CopyAll(incDirs);
    translator.predefinedNames = u" " + options.ppDefs;
    translator.ForwardTo(&writer);

    writer.BeginModule();
    mivParseList tree;
    // The list runs right after it is made: plain MIV text may take the
    // compact form, whose records the run lets go statement by statement.
    tree.compactAllowed = true;
    // The source's text goes once the translator has its copy (a large
    // script would otherwise be held twice while it is translated).
    mivResult result = translator.TranslateText(source.GetSourceText(), tree, &source);
    NoteInclusionFailure(translator, result);
    if (result == 0) {
        result = translator.RunParseList(&tree, nullptr);
        result = mivCompileContext::FilterDriverResult(result);
    }
    writer.EndModule();
    if (result != 0) return result;
    if (writer.HasRefusedName()) {
        WriteLogRecord(aLogRecord::kNameNotStorable,
                       {writer.RefusedName(), currentSourcePath.Text()});
        return kLogged;
    }
    const qelRecordStream* stream = writer.GetOutput();
    output.SetLength(0);
    output.AppendBytes(stream->GetBytes(), stream->GetLength());
    inclusionTable.Assign(translator.inclusions);
    return 0;
}

mivResult aCompilerApp::DecodeToText(mivSourceFile& output, mivSourceFile& source) {
    aTextSink sink(output);
    mivInterpreter interpreter;
    sink.SetInterpreter(&interpreter);
    sink.traceFlag = 1;
    sink.runFlag = 0;
    mivScopedDebugSlot noDebugger(nullptr);
    source.SetReadOffset(0);
    const mivResult result = sink.ReadAndRun(source);
    // The text ends with a zero unit, as every text buffer does.
    output.AppendBytes(nullptr, 0);
    return result;
}

mivResult aCompilerApp::PreprocessSource(mivSourceFile& output, mivSourceFile& source,
                                         bool withDefinitions) {
    aCompilerTranslator translator;
    translator.inclusionNotes.read = &setReadIdentities;
    translator.inclusionDirectories.CopyAll(incDirs);
    qelFieldString names;
    names = u" " + options.ppDefs;
    translator.definitions.Clear();
    for (const std::u16string_view name : names.Fields())
        translator.definitions.Define(name, std::u16string_view(), 0);
    const int32_t predefined = translator.definitions.GetCount();

    mivLanguageStackGuard guard(translator.languageFlags);
    qelByteBuffer normalized;
    mivCompileContext::AppendNormalizedText(normalized, source.GetSourceText());
    qelByteBuffer wrapped;
    translator.WrapSourceText(wrapped, normalized.GetText());
    translator.currentText = wrapped.GetText();
    const mivResult result = translator.Preprocess(output, translator.definitions,
                                                   translator.inclusions, translator.currentText);
    NoteInclusionFailure(translator, result);
    translator.currentText = nullptr;
    if (result != 0) return result;
    inclusionTable.Assign(translator.inclusions);
    if (withDefinitions) {
        plat::String defines;
        for (int32_t i = predefined; i < translator.definitions.GetCount(); ++i) {
            const mivDefinitionEntry* e = translator.definitions.EntryAt(i);
            defines += plat::String::Format(u"::define %s %s\r\n", e->name, e->value);
        }
        if (!defines.IsEmpty()) {
            qelByteBuffer front;
            front.AppendText(defines.c_str(), defines.GetLength());
            output.InsertFrom(front, 0, 0, static_cast<int32_t>(front.GetLength()));
        }
    }
    return 0;
}

void aCompilerApp::NoteInclusionFailure(aCompilerTranslator& translator, mivResult result) {
    if (result != mivRC::NO_INCL_FILE && result != mivRC::BAD_INCL_FILE) return;
    translator.RecordErrorPlace(result);
    SetCompileFailurePlace(translator, result, currentSourcePath.Text());
}

void aCompilerApp::NoteMissingInclusion(const mivSourceFile::MissingInclusion& missing) {
    SetInclusionFailurePlace(
        missing.includer.IsEmpty() ? plat::String(currentSourcePath.Text()) : missing.includer,
        missing.line,
        plat::String::Format(u"XMIV inclusion file specified at '::include \"%s\"' not found.",
                             missing.name));
}

mivResult aCompilerApp::CheckSyntax(mivSourceFile& source) {
    aSyntaxCheckRequest request{*this,          source.GetSourceText(), currentSourcePath,
                                options.ppDefs, incDirs,          options.warningFilterPath,
                                inclusionTable, 0,                0,
                                {}};
    inclusionTable.RemoveAll();
    const mivResult result = aRunSyntaxCheck(request);
    syntaxErrors = request.errors;
    syntaxWarnings = request.warnings;
    if (result != 0) {
        // A missing or unusable inclusion file: its name (the listing gave
        // the line that includes it).
        if (!request.inclusionMessage.IsEmpty())
            WriteLogRecord(aLogRecord::kInclusionNotLoaded, {request.inclusionMessage});
        WriteLogRecord(aLogRecord::kSyntaxFailure, {}, {request.errors, request.warnings});
        // Record 40 is an error record when the check found errors;
        // warnings alone are no error of the run (exit status 0).
        return kLogged;
    }
    return 0;
}

void aCompilerApp::LogInclusionFiles() {
    for (int32_t i = 0; i < inclusionTable.GetCount(); ++i)
        if (const mivInclusionEntry* e = inclusionTable.EntryAt(i))
            WriteLogRecord(aLogRecord::kInclusion, {e->fileName});
}
